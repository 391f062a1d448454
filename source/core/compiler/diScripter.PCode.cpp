// "PCode": the compiled image a stored scripter carries, so a loaded scripter runs without
// compiling. The stored form is a 4-byte size (little-endian) followed by the image bytes.

#include "diScripter.h"

#include <QtEndian>

#include <array>

namespace {

// Copies go in blocks of this size, so a size read from a damaged stream never asks for more
// memory than the stream really holds.
constexpr qint64 kCopyBlock = 1 << 20;

[[noreturn]] void RaiseShortStream(const QString &what)
{
    RaiseInternalError(QStringLiteral("Unable to read stream (%1)").arg(what));
}

} // namespace

bool TdiCustomScripter::StoresPCode(const TdiCustomScripter *ancestor) const
{
    if (!SaveCompiledCode || !FCurrentScript || !FCurrentScript->Compiled())
        return false;
    if (!ancestor || ancestor->FPCode.isEmpty())
        return true;
    return ancestor->FPCode.size() != FCurrentScript->CodeStream().size();
}

void TdiCustomScripter::WritePCode(QIODevice &stream)
{
    CheckCurrentScript();
    FPCode = FCurrentScript->SaveCodeToStream();
    std::array<uchar, 4> size{};
    qToLittleEndian<qint32>(qint32(FPCode.size()), size.data());
    stream.write(reinterpret_cast<const char *>(size.data()), qint64(size.size()));
    for (qint64 at = 0; at < FPCode.size(); at += kCopyBlock)
        stream.write(FPCode.constData() + at, std::min(kCopyBlock, qint64(FPCode.size()) - at));
}

void TdiCustomScripter::ReadPCode(QIODevice &stream)
{
    CheckCurrentScript();
    std::array<uchar, 4> sizeBytes{};
    if (stream.read(reinterpret_cast<char *>(sizeBytes.data()), qint64(sizeBytes.size())) != qint64(sizeBytes.size()))
        RaiseShortStream(QStringLiteral("the image size is missing"));
    const qint32 size = qFromLittleEndian<qint32>(sizeBytes.data());
    if (size < 0)
        RaiseShortStream(QStringLiteral("negative image size %1").arg(size));
    QByteArray image;
    while (image.size() < size) {
        const QByteArray block = stream.read(std::min(kCopyBlock, qint64(size) - image.size()));
        if (block.isEmpty())
            RaiseShortStream(QStringLiteral("%1 of %2 image bytes").arg(image.size()).arg(size));
        image += block;
    }
    FCurrentScript->LoadCodeFromStream(image);
    FPCode = image;
}
