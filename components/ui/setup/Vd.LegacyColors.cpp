/*
 * Translates colour names and hexadecimal text into alpha colours. The constructor fills one field
 * per name of the shared colour list through FieldColor, which asks IdentToAlphaColor and falls
 * back to fixed values; HexToColor works on its own, byte by byte.
 */
#include "Vd.LegacyColors.h"

#include "Vd.SystemGlobals.Colors.h"

#include "System.SysUtils.h"

namespace {

bool SameAscii(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0 && a.size() == b.size();
}

// The colour of the field "cl" + rest: the framework's "cla" + rest, else $FF000000 for
// "Alpha" and 0 for a name the framework lacks.
TAlphaColor FieldColor(QStringView rest)
{
    // Read only after a successful lookup, because a failed one leaves it unset.
    TAlphaColor color;
    if (TvdAlphaColor::IdentToAlphaColor(QString(QStringLiteral("cla") + rest.toString()), color))
        return color;
    return rest == u"Alpha" ? TAlphaColor{0xFF000000} : TAlphaColor{0};
}

// One byte from up to two characters: empty or not hexadecimal gives 0.
std::uint32_t HexByte(QStringView pair)
{
    if (pair.isEmpty())
        return 0;
    std::uint32_t value = 0;
    for (QChar c : pair) {
        // isDigit also accepts digits of other scripts, so the limit of 128 keeps the subtraction
        // of '0' meaningful.
        const int digit = c.isDigit() && c.unicode() < 128 ? c.unicode() - '0'
                          : (c >= u'a' && c <= u'f')      ? c.unicode() - 'a' + 10
                          : (c >= u'A' && c <= u'F')      ? c.unicode() - 'A' + 10
                                                          : -1;
        if (digit < 0)
            return 0;
        // "1E" gives 1 * 16 + 14 = 30; a lone "7" gives 7, not 112.
        value = value * 16 + std::uint32_t(digit);
    }
    return value;
}

} // namespace

bool TvdAlphaColor::IdentToAlphaColor(QStringView ident, TAlphaColor &color)
{
    // The length test comes first because first(3) needs three characters; it also turns away a
    // bare "cla".
    if (ident.size() < 4 || !SameAscii(ident.first(3), u"cla"))
        return false;
    const QStringView name = ident.mid(3);
    for (const TVdColorConstant &row : VdColorConstants()) {
        // Row names are "cl" + the keyword.
        if (row.IsAlphaColorName && SameAscii(QStringView(row.Name).mid(2), name)) {
            color = TAlphaColor(row.Argb);
            return true;
        }
    }
    return false;
}

// Each list entry expands to a comma and one initialiser, which is why the base class must stand
// before the include.
TvdAlphaColor::TvdAlphaColor()
    : TPersistent()
#define VD_COLOR(name, argb, isAlphaColorName) , cl##name(FieldColor(u"" #name))
#include "Vd.SystemGlobals.Colors.inc"
#undef VD_COLOR
{
}

TAlphaColor TvdAlphaColor::HexToColor(const QString &hexValue)
{
    QString text = Trim(hexValue);
    text.remove(u'#');
    text.remove(u'$');
    const QStringView digits(text);
    const std::uint32_t red = HexByte(digits.mid(0, 2));
    const std::uint32_t green = HexByte(digits.mid(2, 2));
    const std::uint32_t blue = HexByte(digits.mid(4, 2));
    return TAlphaColor(0xFF000000u | red << 16 | green << 8 | blue);
}
