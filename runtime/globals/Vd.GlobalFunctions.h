#pragma once
// TVdGlobalFunctions: what the global script functions and their twins on the global object
// do, as plain native operations (the script handlers only read arguments and return results).

#include <QByteArray>
#include <QString>

#include <cstdint>

class TVdGlobalFunctions {
public:
    TVdGlobalFunctions() = delete;

    // minRange plus a random r with 0 <= r < maxRange - minRange; minRange when the range is
    // empty or reversed.
    static std::int32_t Random(std::int32_t minRange, std::int32_t maxRange);

    // The value a dotted key path reaches in a JSON text ("a.b.1.c": members by exact name,
    // array elements by index): a string's content, a number's or literal's spelling, or an
    // object's or array's JSON text. Empty text when the JSON does not parse or the path does
    // not lead anywhere; an empty path gives the whole value.
    static QString ParseJsonPath(const QString &json, const QString &keys);

    // The whole days, hours, minutes or seconds between two date-times (in either order). The
    // unit is a whole word, compared ignoring case: "d", "dd", "day", "days"; "hh", "hour",
    // "hours"; "n", "mi", "minute", "minutes"; "s", "ss", "second", "seconds". Any other gives 0.
    static std::int64_t DateDiff(const QString &datePart, double startDate, double endDate);

    // A new random GUID: 36 upper-case characters in groups of 8-4-4-4-12, no braces.
    static QString CreateGuid();

    // The text scrambler: UTF-8 bytes XORed with the key, in Base64 lines. The key is a setting
    // of 23 ASCII characters (see ScramblerKey); both directions use the same one.
    static QString Scramble(const QString &text);
    static QString Unscramble(const QString &text);
    // The key: the environment's VANDREL_SCRAMBLER_KEY when it is 23 ASCII characters, else the
    // value the program was built with.
    static QByteArray ScramblerKey();

    // Standard Base64 with padding in lines of 76 characters separated by CR LF.
    static QString ToBase64Lines(const QByteArray &bytes);
    // Decodes Base64, ignoring line breaks.
    static QByteArray FromBase64(const QString &base64);

    // Deletes the file at path when one exists; true when it existed and is gone.
    static bool DeleteFileFromPath(const QString &path);

    // Empties the program's own temporary folder (made when missing): its files, then its
    // folders with their content. A link inside is removed, never followed.
    static void ClearTemporary();

    // Downloads url into localPath (http and https only); true on status 200. Never raises;
    // a failed download leaves an existing file as it was.
    static bool UrlImageDownload(const QString &url, const QString &localPath);

    // "#RRGGBB", "RRGGBB" (opaque), "#AARRGGBB", "$AARRGGBB" as an ARGB colour; opaque black
    // when the text is no hexadecimal number.
    static std::int32_t HexToColor(const QString &text);

    // combinePath and fileName joined with the path delimiter; an empty part gives the other,
    // a rooted fileName is returned as it is. A NUL character raises EArgumentException.
    static QString PathCombine(const QString &fileName, const QString &combinePath);
};
