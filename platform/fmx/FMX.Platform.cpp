/*
 * Translates keyboard, mouse and cursor values between Qt and the framework's own codes.
 * KeyInputFromQt builds a whole key input from a Qt event with the help of KeyCodeFromQt and
 * ShiftStateFromQt, and QtKeyFromKeyInput leads back to a Qt key. The functions keep no state;
 * both key directions search the same constant table first and then work out digits, letters and
 * function keys by offset.
 */
#include "FMX.Platform.h"

#include <QKeyEvent>

namespace {

struct KeyPair {
    int qt;
    Word vk;
};

// Order matters where two Qt keys share a code, because the way back takes the first match: vkTab
// gives Key_Tab and not Key_Backtab, vkReturn gives Key_Return and not Key_Enter.
constexpr KeyPair keyTable[] = {
    {Qt::Key_Backspace, vkBack}, {Qt::Key_Tab, vkTab},         {Qt::Key_Backtab, vkTab},
    {Qt::Key_Return, vkReturn},  {Qt::Key_Enter, vkReturn},    {Qt::Key_Shift, vkShift},
    {Qt::Key_Control, vkControl}, {Qt::Key_Alt, vkMenu},       {Qt::Key_Pause, vkPause},
    {Qt::Key_CapsLock, vkCapital}, {Qt::Key_Escape, vkEscape}, {Qt::Key_Space, vkSpace},
    {Qt::Key_PageUp, vkPrior},   {Qt::Key_PageDown, vkNext},   {Qt::Key_End, vkEnd},
    {Qt::Key_Home, vkHome},      {Qt::Key_Left, vkLeft},       {Qt::Key_Up, vkUp},
    {Qt::Key_Right, vkRight},    {Qt::Key_Down, vkDown},       {Qt::Key_Insert, vkInsert},
    {Qt::Key_Delete, vkDelete},  {Qt::Key_Back, vkHardwareBack},
};

} // namespace

Word KeyCodeFromQt(int qtKey)
{
    for (const KeyPair &p : keyTable)
        if (p.qt == qtKey)
            return p.vk;
    // These ranges are consecutive on both sides, so an offset is enough: Key_C is Key_A + 2 and
    // becomes vkA + 2.
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return Word(vk0 + (qtKey - Qt::Key_0));
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return Word(vkA + (qtKey - Qt::Key_A));
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return Word(vkF1 + (qtKey - Qt::Key_F1));
    // 0 means that the key has no code here; KeyInputFromQt can still pass its character on.
    return 0;
}

int QtKeyFromKeyInput(Word key, QChar keyChar)
{
    // Input that carries only a character uses its upper-case code, since Qt numbers its Latin
    // letter keys that way: 'a' becomes 65, which is Key_A.
    if (key == 0)
        return keyChar.isNull() ? 0 : int(keyChar.toUpper().unicode());
    for (const KeyPair &p : keyTable)
        if (p.vk == key)
            return p.qt;
    if (key >= vk0 && key <= vk0 + 9)
        return Qt::Key_0 + (key - vk0);
    if (key >= vkA && key <= vkA + 25)
        return Qt::Key_A + (key - vkA);
    if (key >= vkF1 && key <= vkF1 + 23)
        return Qt::Key_F1 + (key - vkF1);
    return keyChar.isNull() ? 0 : int(keyChar.toUpper().unicode());
}

// A TShiftState mixes modifier keys and mouse buttons. This reads the keys and
// ButtonsFromShiftState the buttons, each ignoring the other's items.
Qt::KeyboardModifiers ModifiersFromShiftState(TShiftState shift)
{
    Qt::KeyboardModifiers m;
    if (shift.Contains(TShiftStateItem::ssShift))
        m |= Qt::ShiftModifier;
    if (shift.Contains(TShiftStateItem::ssAlt))
        m |= Qt::AltModifier;
    if (shift.Contains(TShiftStateItem::ssCtrl))
        m |= Qt::ControlModifier;
    if (shift.Contains(TShiftStateItem::ssCommand))
        m |= Qt::MetaModifier;
    return m;
}

Qt::MouseButtons ButtonsFromShiftState(TShiftState shift)
{
    Qt::MouseButtons b;
    if (shift.Contains(TShiftStateItem::ssLeft))
        b |= Qt::LeftButton;
    if (shift.Contains(TShiftStateItem::ssRight))
        b |= Qt::RightButton;
    if (shift.Contains(TShiftStateItem::ssMiddle))
        b |= Qt::MiddleButton;
    return b;
}

TShiftState ShiftStateFromQt(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    TShiftState s;
    if (modifiers & Qt::ShiftModifier)
        s.Include(TShiftStateItem::ssShift);
    if (modifiers & Qt::AltModifier)
        s.Include(TShiftStateItem::ssAlt);
    if (modifiers & Qt::ControlModifier)
        s.Include(TShiftStateItem::ssCtrl);
    if (modifiers & Qt::MetaModifier)
        s.Include(TShiftStateItem::ssCommand);
    if (buttons & Qt::LeftButton)
        s.Include(TShiftStateItem::ssLeft);
    if (buttons & Qt::RightButton)
        s.Include(TShiftStateItem::ssRight);
    if (buttons & Qt::MiddleButton)
        s.Include(TShiftStateItem::ssMiddle);
    return s;
}

TKeyInput KeyInputFromQt(const QKeyEvent &event)
{
    TKeyInput in;
    in.Key = KeyCodeFromQt(event.key());
    in.Shift = ShiftStateFromQt(event.modifiers());
    // Qt reports Shift+Tab as a key of its own, which the table turns into vkTab. Adding ssShift
    // makes sure that it still differs from a plain Tab.
    if (event.key() == Qt::Key_Backtab)
        in.Shift.Include(TShiftStateItem::ssShift);
    const QString text = event.text();
    // Enter, Escape and the like arrive with control characters as text. They are not printable,
    // so such keys are known by their Key alone.
    if (!text.isEmpty() && text[0].isPrint())
        in.KeyChar = text[0];
    return in;
}

TMouseButton MouseButtonFromQt(Qt::MouseButton button)
{
    switch (button) {
    case Qt::RightButton:
        return TMouseButton::mbRight;
    case Qt::MiddleButton:
        return TMouseButton::mbMiddle;
    // Extra buttons, and no button at all, count as the left one.
    default:
        return TMouseButton::mbLeft;
    }
}

Qt::MouseButton QtMouseButton(TMouseButton button)
{
    switch (button) {
    case TMouseButton::mbRight:
        return Qt::RightButton;
    case TMouseButton::mbMiddle:
        return Qt::MiddleButton;
    case TMouseButton::mbLeft:
        break;
    }
    return Qt::LeftButton;
}

Qt::CursorShape CursorShapeFromCursor(TCursor cursor)
{
    switch (cursor) {
    case crCross: return Qt::CrossCursor;
    case crIBeam: return Qt::IBeamCursor;
    // BDiag is the diagonal that rises to the right, from south-west to north-east.
    case crSizeNESW: return Qt::SizeBDiagCursor;
    case crSizeNS: return Qt::SizeVerCursor;
    case crSizeNWSE: return Qt::SizeFDiagCursor;
    case crSizeWE: return Qt::SizeHorCursor;
    case crUpArrow: return Qt::UpArrowCursor;
    case crHourGlass: return Qt::WaitCursor;
    case crNo: return Qt::ForbiddenCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    case crSizeAll: return Qt::SizeAllCursor;
    // Cursors without a case above show as the arrow.
    default: return Qt::ArrowCursor;
    }
}
