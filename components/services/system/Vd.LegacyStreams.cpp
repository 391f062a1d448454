/*
 * Encodes a whole stream as Base64 lines, rewinding it first.
 */
#include "Vd.LegacyStreams.h"

#include "Vd.GlobalFunctions.h"

#include "System.SysUtils.h"

QString TVDMemoryStream::AsBase64()
{
    SetPosition(0);
    return TVdGlobalFunctions::ToBase64Lines(Data());
}

QString TVDFileStream::AsBase64()
{
    SetPosition(0);
    const qint64 size = GetSize();
    if (size > TMemoryStream::MaxFileBytes)
        throw EOutOfMemory(QStringLiteral("Out of memory"));
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    qint64 done = 0;
    // Read may deliver less than asked, so each round continues at done.
    while (done < size) {
        const qint64 n = Read(bytes.data() + done, size - done);
        if (n <= 0)
            break; // the file shrank meanwhile
        done += n;
    }
    // Drops the tail that was never filled, since the buffer starts uninitialised.
    bytes.truncate(qsizetype(done));
    return TVdGlobalFunctions::ToBase64Lines(bytes);
}
