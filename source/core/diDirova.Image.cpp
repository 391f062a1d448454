// The compiled code of a unit as a stream: what the unit keeps after a compile and how hosts
// save and load it. The image's byte format is written and read by SaveImage and LoadImage.

#include "diDirova.h"

#include "diErrors.h"
#include "diScripter.h"
#include "diVirtualMachine.h"

#include <QFile>

void TdiDirova::SaveImage(QByteArray &stream)
{
    // The image writer fills the stream; until a unit has an image format, its code stream
    // stays empty and the unit is reloaded only by compiling its source again.
    stream.clear();
}

void TdiDirova::LoadCodeFromStream(const QByteArray &stream)
{
    (void)stream;
    RequireMachine();
    if (MachineRunning())
        RaiseScripterFatal(QStringLiteral("Cannot load code from stream while script is running."));
    RaiseInternalError(QStringLiteral("This engine cannot load compiled images"));
}

// Compiles this very unit when needed (never whichever unit happens to be the scripter's
// current one), then hands out a copy of its code stream.
QByteArray TdiDirova::SaveCodeToStream()
{
    if (!FCompiled)
        Compile();
    return FCodeStream;
}

void TdiDirova::SaveCodeToFile(const QString &fileName)
{
    const QByteArray image = SaveCodeToStream();
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(image) != image.size())
        RaiseInternalError(QStringLiteral("Unable to save file %1").arg(fileName));
}

void TdiDirova::LoadCodeFromFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    LoadCodeFromStream(file.readAll());
}
