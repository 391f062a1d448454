/*
 * Registers the colour and shift-state types with Qt's meta-type system once per process, along
 * with the conversions that let a colour pass as a quint32, qint64 or int.
 */
#include "System.UITypes.h"

void RegisterUITypes()
{
    static const bool done = [] {
        qRegisterMetaType<TAlphaColor>("TAlphaColor");
        qRegisterMetaType<TShiftState>("TShiftState");
        // Colours travel as integers in scripts and form text.
        QMetaType::registerConverter<TAlphaColor, quint32>([](TAlphaColor c) { return c.Value; });
        QMetaType::registerConverter<quint32, TAlphaColor>([](quint32 v) { return TAlphaColor(v); });
        QMetaType::registerConverter<TAlphaColor, qint64>([](TAlphaColor c) { return qint64(c.Value); });
        QMetaType::registerConverter<qint64, TAlphaColor>([](qint64 v) { return TAlphaColor(quint32(v)); });
        // The cast keeps the bit pattern: -1 becomes $FFFFFFFF, opaque white.
        QMetaType::registerConverter<int, TAlphaColor>([](int v) { return TAlphaColor(quint32(v)); });
        return true;
    }();
    (void)done;
}
