/*
 * Implements string and integer helpers on top of QString. Case folding works on single UTF-16
 * units and leaves a text's length alone; the case-blind comparison and replacement and the
 * hexadecimal parsing build on it, while the locale-aware comparisons go through collators cached
 * per thread. The substring helpers take 1-based positions and shift them by one for Qt's 0-based
 * calls. Integer parsing is layered: the 64-bit reader does the scanning, the 32-bit one adds
 * stricter blanks and a narrower range, and the StrTo forms turn a false result into an exception
 * or a default.
 */
#include "System.SysUtils.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

const char *Exception::what() const noexcept
{
    // The text is kept in a member because the returned pointer must outlive this call. Each call
    // refills it from Message, so a pointer from an earlier call should not be kept.
    m_what = Message.toStdString();
    return m_what.c_str();
}

QChar UpCase(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') ? QChar(char16_t(u - 32)) : c;
}

QChar LoCase(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') ? QChar(char16_t(u + 32)) : c;
}

QString UpperCase(const QString &s)
{
    QString r = s;
    for (QChar &c : r)
        c = UpCase(c);
    return r;
}

QString LowerCase(const QString &s)
{
    QString r = s;
    for (QChar &c : r)
        c = LoCase(c);
    return r;
}

// Letters are folded to upper case before ordering, which matters for the characters between 'Z'
// and 'a': '_' sorts after every ASCII letter. When one text is a prefix of the other, the shorter
// comes first.
int CompareText(const QString &a, const QString &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    const QChar *pa = a.constData();
    const QChar *pb = b.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ca = UpCase(pa[i]).unicode();
        const char16_t cb = UpCase(pb[i]).unicode();
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool SameText(const QString &a, const QString &b)
{
    // Folding never changes the length, so texts of different sizes can be told apart without
    // reading them.
    return a.size() == b.size() && CompareText(a, b) == 0;
}

int CompareStr(const QString &a, const QString &b)
{
    const int r = QString::compare(a, b, Qt::CaseSensitive);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

namespace {

// One collator per case setting, made again when the default locale changes; comparing
// through it allocates nothing.
const QCollator &AnsiCollator(bool caseSensitive)
{
    struct TCollators {
        QLocale locale;
        QCollator withCase;
        QCollator withoutCase;
    };
    // Each thread owns its pair of collators, so rebuilding needs no lock. The returned reference
    // holds until the same thread calls again after the default locale has changed.
    thread_local std::optional<TCollators> collators;
    const QLocale locale;
    if (!collators || collators->locale != locale) {
        collators.emplace(TCollators{locale, QCollator(locale), QCollator(locale)});
        collators->withCase.setCaseSensitivity(Qt::CaseSensitive);
        collators->withoutCase.setCaseSensitivity(Qt::CaseInsensitive);
    }
    return caseSensitive ? collators->withCase : collators->withoutCase;
}

// Reduces a collator's result to the -1, 0 or 1 that callers are promised.
int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

} // namespace

int AnsiCompareStr(const QString &a, const QString &b)
{
    return Sign(AnsiCollator(true).compare(a, b));
}

int AnsiCompareText(const QString &a, const QString &b)
{
    return Sign(AnsiCollator(false).compare(a, b));
}

QString Trim(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 32)
        ++b;
    // The lower bound is b, not 0, so a text of blanks alone ends with b equal to e and gives an
    // empty result.
    while (e > b && s[e - 1].unicode() <= 32)
        --e;
    return s.mid(b, e - b);
}

QString TrimLeft(const QString &s)
{
    qsizetype b = 0;
    while (b < s.size() && s[b].unicode() <= 32)
        ++b;
    return s.mid(b);
}

QString TrimRight(const QString &s)
{
    qsizetype e = s.size();
    while (e > 0 && s[e - 1].unicode() <= 32)
        --e;
    return s.left(e);
}

QString Copy(const QString &s, qsizetype index, qsizetype count)
{
    // Only the index is raised to 1; count stays as it is, so Copy("abc", -1, 2) gives "ab".
    if (index < 1)
        index = 1;
    if (count <= 0 || index > s.size())
        return QString();
    return s.mid(index - 1, count);
}

QString Copy(const QString &s, qsizetype index)
{
    return Copy(s, index, std::numeric_limits<qsizetype>::max() / 2);
}

qsizetype Pos(const QString &sub, const QString &s, qsizetype offset)
{
    if (sub.isEmpty() || offset < 1 || offset > s.size())
        return 0;
    // The result counts from the start of s, not from offset: Pos("b", "abcb", 3) is 4. An absent
    // text gives -1 from indexOf, which the addition turns into 0.
    return s.indexOf(sub, offset - 1, Qt::CaseSensitive) + 1;
}

void Insert(const QString &source, QString &s, qsizetype index)
{
    if (source.isEmpty())
        return;
    if (index < 1)
        index = 1;
    // A position past the end appends.
    if (index > s.size())
        index = s.size() + 1;
    s.insert(index - 1, source);
}

void Delete(QString &s, qsizetype index, qsizetype count)
{
    if (index < 1 || index > s.size() || count <= 0)
        return;
    s.remove(index - 1, count);
}

QString StringOfChar(QChar c, qsizetype count)
{
    return count > 0 ? QString(count, c) : QString();
}

QString StringReplaceAll(const QString &s, const QString &from, const QString &to, bool ignoreCase)
{
    if (from.isEmpty())
        return s;
    if (!ignoreCase) {
        QString r = s;
        return r.replace(from, to, Qt::CaseSensitive);
    }
    // Matches are found in folded copies but the text between them is taken from s, keeping its
    // case. This relies on folding preserving length, so that one index fits both strings.
    // Inserted text is never searched again.
    const QString us = UpperCase(s), uf = UpperCase(from);
    QString r;
    qsizetype i = 0;
    for (;;) {
        const qsizetype j = us.indexOf(uf, i);
        if (j < 0)
            break;
        r += QStringView(s).mid(i, j - i);
        r += to;
        i = j + from.size();
    }
    r += QStringView(s).mid(i);
    return r;
}

QString IntToStr(qint64 value)
{
    return IntToStr(QStringView(), value);
}

QString IntToStr(QStringView prefix, qint64 value)
{
    char16_t digits[20];
    int count = 0;
    // Negating in unsigned arithmetic also works for the lowest qint64, whose magnitude,
    // 9223372036854775808, has no signed form.
    std::uint64_t n = value < 0 ? 0 - std::uint64_t(value) : std::uint64_t(value);
    do {
        digits[count++] = char16_t(u'0' + n % 10);
        n /= 10;
    } while (n != 0);
    const qsizetype sign = value < 0 ? 1 : 0;
    // The buffer starts uninitialized, so its size must equal exactly what is written below:
    // prefix "L" with -42 needs 1 + 1 + 2 = 4 units. The digits were collected last first and are
    // copied out backwards.
    QString text(prefix.size() + sign + count, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    out = std::copy(prefix.utf16(), prefix.utf16() + prefix.size(), out);
    if (sign)
        *out++ = u'-';
    while (count > 0)
        *out++ = digits[--count];
    return text;
}

QString IntToHex(quint64 value, int digits)
{
    QString r = QString::number(value, 16).toUpper();
    // The width is a minimum: 255 with four digits gives "00FF", and longer numbers are not cut.
    if (r.size() < digits)
        r.prepend(QString(digits - r.size(), QLatin1Char('0')));
    return r;
}

bool TryStrToInt64(const QString &text, qint64 &value)
{
    const QString s = Trim(text);
    if (s.isEmpty())
        return false;
    qsizetype i = 0;
    bool negative = false;
    if (s[0] == QLatin1Char('-') || s[0] == QLatin1Char('+')) {
        negative = s[0] == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    if (i < s.size() && s[i] == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == QLatin1Char('0') && LoCase(s[i + 1]) == QLatin1Char('x')) {
        base = 16;
        i += 2;
    }
    // A sign or a base prefix without digits after it is no number.
    if (i >= s.size())
        return false;
    quint64 acc = 0;
    // The negative side reaches one further, so -9223372036854775808 can be read.
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    for (; i < s.size(); ++i) {
        const char16_t c = LoCase(s[i]).unicode();
        int d;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else
            return false;
        // Tests before multiplying, so acc cannot wrap. For a positive decimal at acc =
        // 922337203685477580, a next digit of 7 passes, while 8 lowers the quotient to
        // 922337203685477579 and is refused.
        if (acc > (limit - quint64(d)) / quint64(base))
            return false;
        acc = acc * quint64(base) + quint64(d);
    }
    value = negative ? qint64(0 - acc) : qint64(acc);
    return true;
}

qint64 StrToInt64(const QString &s)
{
    qint64 v = 0;
    if (!TryStrToInt64(s, v))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(s));
    return v;
}

// As the framework reads an integer, blanks may come before the number and nothing after it
// (' 42' is 42, '42 ' no integer).
bool TryStrToInt(const QString &s, int &value)
{
    qsizetype first = 0;
    while (first < s.size() && s[first] == QLatin1Char(' '))
        ++first;
    // These blanks must be refused here, since TryStrToInt64 trims both ends and would accept
    // them. Control characters such as a tab are refused in front as well.
    if (first == s.size() || s[first] < QLatin1Char(' ') || s.back() <= QLatin1Char(' '))
        return false;
    qint64 v = 0;
    if (!TryStrToInt64(s, v))
        return false;
    if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()) {
        value = int(v);
        return true;
    }
    // Beyond the range only a hexadecimal word of the top bit set is taken, as its signed self.
    const QString t = Trim(s);
    // A signed text does not start with the prefix and so gets no reinterpretation. "$FFFFFFFF" is
    // read as 4294967295 and becomes -1, while the same value in decimal fails.
    const bool hex = t.startsWith(QLatin1Char('$')) || t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
    if (!hex || v > qint64(std::numeric_limits<quint32>::max()))
        return false;
    value = int(std::int32_t(std::uint32_t(v)));
    return true;
}

int StrToInt(const QString &s)
{
    int v = 0;
    if (!TryStrToInt(s, v))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(s));
    return v;
}

int StrToIntDef(const QString &s, int def)
{
    int v = 0;
    return TryStrToInt(s, v) ? v : def;
}

QString QuotedStr(const QString &s, QChar quote)
{
    QString r;
    r.reserve(s.size() + 2);
    r += quote;
    for (QChar c : s) {
        r += c;
        // A quote inside is written twice: it's becomes 'it''s'.
        if (c == quote)
            r += quote;
    }
    r += quote;
    return r;
}

QString AnsiDequotedStr(const QString &s, QChar quote)
{
    // Text that does not open with the quote is returned as it is.
    if (s.size() < 2 || s[0] != quote)
        return s;
    QString r;
    qsizetype i = 1;
    while (i < s.size()) {
        if (s[i] == quote) {
            if (i + 1 < s.size() && s[i + 1] == quote) {
                r += quote;
                i += 2;
                continue;
            }
            // Whatever follows the closing quote is dropped: 'ab'cd gives ab.
            return r; // closing quote
        }
        r += s[i++];
    }
    return s; // unterminated: unchanged, like the classic routine
}
