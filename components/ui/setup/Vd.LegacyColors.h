#pragma once
// TvdAlphaColor: the colour-name object scripts know as "vdAlphaColor". One public colour per
// name of the script globals' colour list (Vd.SystemGlobals.Colors.inc, the one list both use),
// each filled from the framework's alpha-colour names when the object is made: "cl" + X takes
// the colour named "cla" + X, so the CSS keywords hold their colours, clAlpha is $FF000000 and
// the six classic desktop names (clLtGray ... clCream), which the framework lacks, are 0.
// Scripts read and write the colours as 32-bit numbers ($AARRGGBB), signed as the globals'
// colour constants are, so vdAlphaColor.clRed = clRed.
//
// vdHexToColor reads "#RRGGBB" (also "$RRGGBB" or bare digits) as an opaque colour.

#include "System.Classes.h"
#include "System.UITypes.h"

#include <QString>
#include <QStringView>

class TvdAlphaColor : public TPersistent {
    Q_OBJECT
#define VD_COLOR(name, argb, isAlphaColorName) Q_PROPERTY(qint32 cl##name READ Get_cl##name WRITE Set_cl##name)
#include "Vd.SystemGlobals.Colors.inc"
#undef VD_COLOR

public:
    Q_INVOKABLE TvdAlphaColor();

    // The text trimmed, every "#" and "$" removed; characters 1-2, 3-4 and 5-6 are red, green
    // and blue (a pair that is missing or no hexadecimal number gives 0); alpha is always $FF
    // and anything after the sixth character is ignored. Never fails.
    static TAlphaColor HexToColor(const QString &hexValue);
    // The same for scripts, as a number.
    Q_INVOKABLE qint32 vdHexToColor(const QString &AHexValue) const { return qint32(HexToColor(AHexValue).Value); }

    // The framework's alpha-colour name table: "cla" + a CSS keyword (either spelling of grey),
    // or "claNull"; ASCII case ignored. False for any other name.
    static bool IdentToAlphaColor(QStringView ident, TAlphaColor &color);

#define VD_COLOR(name, argb, isAlphaColorName)                                  \
    TAlphaColor cl##name;                                                       \
    qint32 Get_cl##name() const { return qint32(cl##name.Value); }              \
    void Set_cl##name(qint32 value) { cl##name = TAlphaColor(quint32(value)); }
#include "Vd.SystemGlobals.Colors.inc"
#undef VD_COLOR
};
