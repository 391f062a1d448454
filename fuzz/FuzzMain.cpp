// One libFuzzer program per target: VD_FUZZ_TARGET names it (see FuzzTargets.h).
//
// Scripts may write files and change the working directory, so the program runs in a folder
// of its own and, when started as root, as the unprivileged user "nobody".

#include "FuzzTargets.h"

#include "FMX.Ani.h"
#include "FMX.Forms.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

const std::string kTarget = VD_FUZZ_TARGET;

// VD_FUZZ_IMAGE_SEEDS="<scripts folder> <output folder>": writes the image of every script of
// the folder that compiles (the image target's seeds) and ends the program.
void WriteImageSeeds(const char *spec)
{
    const QStringList parts = QString::fromLocal8Bit(spec).split(QLatin1Char(' '));
    if (parts.size() != 2)
        std::exit(2);
    QDir(parts[1]).mkpath(QStringLiteral("."));
    int written = 0;
    for (const QString &dialect : {QStringLiteral("mrv"), QStringLiteral("pas"), QStringLiteral("bas")}) {
        const QDir dir(parts[0] + QLatin1Char('/') + dialect);
        for (const QFileInfo &info : dir.entryInfoList({QStringLiteral("*.") + dialect}, QDir::Files)) {
            QFile source(info.filePath());
            if (!source.open(QIODevice::ReadOnly))
                continue;
            const std::string image = fuzz::ImageOfScript(dialect.toStdString(), source.readAll().toStdString());
            if (image.empty())
                continue;
            QFile out(parts[1] + QLatin1Char('/') + dialect + QLatin1Char('-') + info.completeBaseName());
            if (out.open(QIODevice::WriteOnly) && out.write(image.data(), qsizetype(image.size())) == qsizetype(image.size()))
                ++written;
        }
    }
    std::printf("%d image seeds written\n", written);
    std::exit(written > 0 ? 0 : 1);
}

void DropPrivileges()
{
    if (geteuid() != 0)
        return;
    constexpr uid_t kNobody = 65534;
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) {
        std::perror("dropping privileges");
        std::exit(2);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication *app = new QApplication(*argc, *argv);
    (void)app;
    TAnimation::SetFinishAtOnce(true);
    RegisterFmxClasses();
    if (const char *seeds = std::getenv("VD_FUZZ_IMAGE_SEEDS"))
        WriteImageSeeds(seeds);
    if (const char *work = std::getenv("VD_FUZZ_WORK_DIR")) {
        if (chdir(work) != 0) {
            std::perror("VD_FUZZ_WORK_DIR");
            std::exit(2);
        }
    }
    DropPrivileges();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::RunTarget(kTarget, data, size);
    return 0;
}
