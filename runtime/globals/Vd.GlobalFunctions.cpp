/*
 * Carries out global script functions as static operations on plain values: random numbers, JSON
 * lookup, date differences, GUIDs, scrambled text, files, colours and paths. Scramble and
 * Unscramble are mirror images built from one key step and the Base64 pair, so a text can be read
 * back only while ScramblerKey returns the key it was written with. Bad input usually gives a
 * neutral result, such as empty text, 0, false or opaque black, but DateDiff and PathCombine raise
 * for some of it.
 */
#include "Vd.GlobalFunctions.h"

#include "Vd.SystemGlobals.h"
#include "Vd.UrlDownload.h"

#include "System.JSON.h"
#include "System.SysUtils.h"
#include "diVariant.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUuid>

#include <array>
#include <cmath>

#ifndef VD_SCRAMBLER_KEY
#error "VD_SCRAMBLER_KEY is set by runtime/CMakeLists.txt"
#endif

std::int32_t TVdGlobalFunctions::Random(std::int32_t minRange, std::int32_t maxRange)
{
    // Widened to 64 bits because the distance can exceed 32 bits: from -2147483648 to 2147483647
    // it is 4294967295. bounded leaves the top out, so Random(1, 4) gives 1, 2 or 3.
    const qint64 span = qint64(maxRange) - qint64(minRange);
    if (span <= 0)
        return minRange;
    return std::int32_t(minRange + QRandomGenerator::global()->bounded(span));
}

// ---------------------------------------------------------------------------------------------
// JSON path

namespace {

// A whole number written with digits only.
bool ReadIndex(const QString &key, int &index)
{
    // Nine digits at most keep the value within int, so toInt can't overflow; a sign fails the
    // digit test below.
    if (key.isEmpty() || key.size() > 9)
        return false;
    for (QChar c : key)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    index = key.toInt();
    return true;
}

QString TextOf(const TJSONValue &v)
{
    if (v.IsObject() || v.IsArray())
        return v.ToJSON();
    return v.Value();
}

} // namespace

// Walks down one key at a time; current points into the tree that root owns, so the text is taken
// before root goes. With {"a":[5,7]}, the path a.1 picks member a, then element 1, and gives 7. An
// object is asked first, so a key of digits is a member name there and an index only in an array.
// A key left over at a plain value gives empty text.
QString TVdGlobalFunctions::ParseJsonPath(const QString &json, const QString &keys)
{
    const std::unique_ptr<TJSONValue> root = TJSONValue::ParseJSONValue(json);
    if (!root)
        return {};
    const TJSONValue *current = root.get();
    if (!keys.isEmpty()) {
        for (const QString &key : keys.split(QLatin1Char('.'))) {
            if (const TJSONObject *object = current->AsObject()) {
                current = object->GetValue(key);
            } else if (const TJSONArray *array = current->AsArray()) {
                int index = -1;
                current = ReadIndex(key, index) && index < array->Count() ? array->Items(index) : nullptr;
            } else {
                current = nullptr;
            }
            if (!current)
                return {};
        }
    }
    return TextOf(*current);
}

// ---------------------------------------------------------------------------------------------
// Dates

std::int64_t TVdGlobalFunctions::DateDiff(const QString &datePart, double startDate, double endDate)
{
    struct TUnit {
        const char *Word;
        std::int64_t Milliseconds;
    };
    static constexpr std::array<TUnit, 15> kUnits{{
        {"d", 86400000}, {"dd", 86400000}, {"day", 86400000}, {"days", 86400000},
        {"hh", 3600000}, {"hour", 3600000}, {"hours", 3600000},
        {"n", 60000}, {"mi", 60000}, {"minute", 60000}, {"minutes", 60000},
        {"s", 1000}, {"ss", 1000}, {"second", 1000}, {"seconds", 1000},
    }};
    const QString part = Trim(datePart);
    for (const TUnit &unit : kUnits) {
        if (SameText(part, QLatin1String(unit.Word))) {
            // Rounded to whole milliseconds before the integer division, which drops the
            // remainder: 1.5 days is 129600000 ms, so "d" gives 1 and "hh" gives 36. Without the
            // rounding, a difference stored a hair under one hour would count as 0 hours.
            const double ms = std::fabs(endDate - startDate) * 86400000.0;
            if (!std::isfinite(ms) || ms >= 9.2e18)
                throw EConvertError(QStringLiteral("DateDiff: the dates are too far apart"));
            return std::llround(ms) / unit.Milliseconds;
        }
    }
    return 0;
}

QString TVdGlobalFunctions::CreateGuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// ---------------------------------------------------------------------------------------------
// Scrambling and Base64

QByteArray TVdGlobalFunctions::ScramblerKey()
{
    static const QByteArray builtIn = QByteArrayLiteral(VD_SCRAMBLER_KEY);
    static_assert(sizeof(VD_SCRAMBLER_KEY) == 24, "the scrambler key is 23 characters long");
    // Read anew on each call, so a changed variable takes effect at once; a value of another
    // length or with a byte above 127 is passed over for the built-in key.
    const QByteArray configured = qgetenv("VANDREL_SCRAMBLER_KEY");
    if (configured.size() == 23) {
        bool ascii = true;
        for (char c : configured)
            ascii = ascii && static_cast<unsigned char>(c) < 128;
        if (ascii)
            return configured;
    }
    return builtIn;
}

namespace {

// XOR with the same key undoes itself, so this one step serves both directions. The key repeats:
// byte 23 meets key[0] again. The parameter is a copy, so the caller's bytes stay unchanged.
QByteArray XorWithKey(QByteArray bytes)
{
    const QByteArray key = TVdGlobalFunctions::ScramblerKey();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(bytes[i] ^ key[i % key.size()]);
    return bytes;
}

} // namespace

QString TVdGlobalFunctions::Scramble(const QString &text)
{
    if (text.isEmpty())
        return {};
    return ToBase64Lines(XorWithKey(text.toUtf8()));
}

QString TVdGlobalFunctions::Unscramble(const QString &text)
{
    if (text.isEmpty())
        return {};
    return QString::fromUtf8(XorWithKey(FromBase64(text)));
}

QString TVdGlobalFunctions::ToBase64Lines(const QByteArray &bytes)
{
    // A text longer than scripts may hold is refused before it is built.
    const std::int64_t flatSize = (std::int64_t(bytes.size()) + 2) / 3 * 4;
    // Each 3 bytes, or part of 3, become 4 characters, with 2 more for a line break per 76: 58
    // bytes give 80 + 2 = 82.
    CheckTextLength(flatSize + flatSize / 76 * 2);
    const QByteArray flat = bytes.toBase64();
    QString out;
    out.reserve(flat.size() + flat.size() / 76 * 2);
    for (qsizetype i = 0; i < flat.size(); i += 76) {
        if (i > 0)
            out += QLatin1String("\r\n");
        out += QLatin1String(flat.mid(i, 76));
    }
    return out;
}

QByteArray TVdGlobalFunctions::FromBase64(const QString &base64)
{
    // Characters outside the alphabet (the line breaks among them) are skipped.
    return QByteArray::fromBase64(base64.toLatin1());
}

// ---------------------------------------------------------------------------------------------
// Files

bool TVdGlobalFunctions::DeleteFileFromPath(const QString &path)
{
    // exists follows links, so a link whose target is gone gives false and stays.
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || info.isDir())
        return false;
    return QFile::remove(path);
}

void TVdGlobalFunctions::ClearTemporary()
{
    const QString folder = TVdSystemGlobals::TemporaryPath();
    QDir dir(folder);
    if (!dir.exists())
        return;
    const QDir::Filters all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    // Files (and links of any kind) first, then folders with their content.
    for (const QFileInfo &entry : dir.entryInfoList(all)) {
        // isDir answers for a link's target, so both loops ask isSymLink too: here the link itself
        // is removed, and below removeRecursively is kept away from a linked folder's content. An
        // entry that can't be removed is left without an error.
        if (entry.isSymLink() || !entry.isDir())
            QFile::remove(entry.filePath());
    }
    for (const QFileInfo &entry : dir.entryInfoList(all)) {
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
    }
}

bool TVdGlobalFunctions::UrlImageDownload(const QString &url, const QString &localPath)
{
    return TVdUrlDownload::ToFile(url, localPath).Ok;
}

// ---------------------------------------------------------------------------------------------
// Colours and paths

std::int32_t TVdGlobalFunctions::HexToColor(const QString &text)
{
    constexpr std::int32_t kOpaqueBlack = std::int32_t(0xFF000000u);
    QString hex;
    // Only 6 digits without a $ gain an opaque alpha: #FF8000 becomes FFFF8000. Text after $ is
    // taken as it stands, so $FF8000 has alpha 0.
    if (text.startsWith(QLatin1Char('#'))) {
        hex = text.mid(1);
        hex = (hex.size() == 6 ? QStringLiteral("FF") : QString()) + hex;
    } else if (!text.startsWith(QLatin1Char('$'))) {
        hex = (text.size() == 6 ? QStringLiteral("FF") : QString()) + text;
    } else {
        hex = text.mid(1);
    }
    if (hex.isEmpty() || hex.size() > 8)
        return kOpaqueBlack;
    // Hexadecimal digits only: no sign, blank or "0x" prefix.
    for (QChar c : hex)
        if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && !(c >= QLatin1Char('a') && c <= QLatin1Char('f')) &&
            !(c >= QLatin1Char('A') && c <= QLatin1Char('F')))
            return kOpaqueBlack;
    bool ok = false;
    const quint32 value = hex.toUInt(&ok, 16);
    return ok ? std::int32_t(value) : kOpaqueBlack;
}

QString TVdGlobalFunctions::PathCombine(const QString &fileName, const QString &combinePath)
{
    if (fileName.contains(QChar(0)) || combinePath.contains(QChar(0)))
        throw EArgumentException(QStringLiteral("Illegal characters in path."));
    if (combinePath.isEmpty())
        return fileName;
    if (fileName.isEmpty())
        return combinePath;
    if (QDir::isAbsolutePath(fileName))
        return fileName;
    if (combinePath.endsWith(QLatin1Char('/')))
        return combinePath + fileName;
    return combinePath + QLatin1Char('/') + fileName;
}
