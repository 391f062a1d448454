#pragma once
// Translation between Qt's input vocabulary and the layer's: key codes, shift states,
// mouse buttons and cursors.

#include "System.UITypes.h"

#include <QChar>
#include <Qt>

class QKeyEvent;

// The virtual-key number of a Qt key (0 for keys that only type a character).
Word KeyCodeFromQt(int qtKey);

struct TKeyInput {
    Word Key = 0;
    QChar KeyChar;
    TShiftState Shift;
};
// Backtab arrives as Tab with Shift.
TKeyInput KeyInputFromQt(const QKeyEvent &event);

TShiftState ShiftStateFromQt(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons = Qt::NoButton);
// The other way: the Qt key of a virtual-key number (a key that only types a character: the
// character's key), and the modifiers and mouse buttons of a shift state.
int QtKeyFromKeyInput(Word key, QChar keyChar);
Qt::KeyboardModifiers ModifiersFromShiftState(TShiftState shift);
Qt::MouseButtons ButtonsFromShiftState(TShiftState shift);
TMouseButton MouseButtonFromQt(Qt::MouseButton button);
Qt::MouseButton QtMouseButton(TMouseButton button);
Qt::CursorShape CursorShapeFromCursor(TCursor cursor);
