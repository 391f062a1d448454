// The pro edit family: TVdProEdit with its inner framework edit, the search edit and the memo.

#include "Vd.ProComponents.h"

#include "Vd.DecimalMark.h"
#include "Vd.EditFocusTraversal.h"

#include "FMX.Clipboard.h"
#include "FMX.Layouts.h"
#include "System.DateUtils.Format.h"
#include "System.SysUtils.h"
#include "System.SysUtils.Format.h"

#include <QLineEdit>

namespace {

// Wraps a framework edit or memo in a styled pro control that passes text, focus, keys and events
// through, with the pro control as the sender. Keys go from the inner edit to InnerKeyDown, which
// handles decimal marks, filtering and Tab before the owner's OnKeyDown. Text changes go through
// InnerChangeTracking, which fixes the letter case and then reports. The search edit adds border
// and icon colours driven by its focus and pointer flags, and hands its text to a filter target.
// The inner control has to exist before settings are applied to it, so the constructors end with
// that step.
constexpr TAlphaColor kError{0xFFEF4444};
constexpr TAlphaColor kFocus{0xFF4C6FFF};
constexpr TAlphaColor kIconIdle{0xFF64748B};

// Two closed figures: the outline of the lens with its handle, then the inner circle of the lens.
// The icon's Fit wrap mode scales them to its 14 by 14 box.
const char16_t kMagnifier[] =
    u"M 10.5 3 C 6.358 3 3 6.358 3 10.5 C 3 14.642 6.358 18 10.5 18 C 12.048 18 13.486 17.531 14.682 16.728 "
    u"L 19.977 22.023 L 22.023 19.977 L 16.728 14.682 C 17.531 13.486 18 12.048 18 10.5 C 18 6.358 14.642 3 10.5 3 Z "
    u"M 10.5 5.75 C 13.124 5.75 15.25 7.876 15.25 10.5 C 15.25 13.124 13.124 15.25 10.5 15.25 C 7.876 15.25 5.75 "
    u"13.124 5.75 10.5 C 5.75 7.876 7.876 5.75 10.5 5.75 Z";

// Checks both forms, since a Tab may arrive as a key code or as character 9.
bool IsTab(Word key, QChar keyChar)
{
    return key == vkTab || keyChar == QChar(9);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TVdProInnerEdit

TVdProInnerEdit::TVdProInnerEdit(TVdProEdit *owner) : TEdit(owner), FProEdit(owner) {}

void TVdProInnerEdit::KeyDown(Word &key, QChar &keyChar, TShiftState shift)
{
    // A Tab is the pro edit's alone: its handler moves the focus (or leaves the key for the
    // form's own Tab handling when nothing took it) and fires the pro edit's OnKeyDown once.
    if (IsTab(key, keyChar) && FProEdit) {
        // The key and character are passed by reference, so when InnerKeyDown zeroes them the
        // caller sees the Tab as used.
        FProEdit->InnerKeyDown(this, key, keyChar, shift);
        return;
    }
    // Other keys reach InnerKeyDown too, but by way of the OnKeyDown event bound in the TVdProEdit
    // constructor.
    TEdit::KeyDown(key, keyChar, shift);
}

// ---------------------------------------------------------------------------------------------
// TVdProEdit

TVdProEdit::TVdProEdit(TComponent *owner) : TVdProVisualControl(owner)
{
    SetHeight(30);
    TVdProSettings *s = GetProSettings();
    // Groups the three settings into one update. FInnerEdit does not exist yet at this point,
    // which is why ApplyVisuals checks for it.
    s->BeginUpdate();
    s->SetIsFill(true);
    s->SetIsTransparent(false);
    s->SetFontHorzAlign(TVdFontAlign::faCenter);
    s->EndUpdate();
    // The outer control stays out of the focus order; the inner edit takes the focus in its place.
    SetCanFocus(false);

    FInnerEdit = new TVdProInnerEdit(this);
    FInnerEdit->SetParent(this);
    FInnerEdit->SetAlign(TAlignLayout::Client);
    FInnerEdit->SetTabStop(true);
    FInnerEdit->SetCanFocus(true);
    FInnerEdit->Margins()->SetBounds(6, 2, 6, 2);
    // The search edit extends this handler, and both the date and search edits extend the change
    // tracking one below, without binding these events again in their constructors.
    FInnerEdit->SetOnChange(TNotifyEvent::Bind<&TVdProEdit::InnerChange>(this));
    FInnerEdit->SetOnChangeTracking(TNotifyEvent::Bind<&TVdProEdit::InnerChangeTracking>(this));
    FInnerEdit->SetOnEnter(TNotifyEvent::Bind<&TVdProEdit::InnerEnter>(this));
    FInnerEdit->SetOnExit(TNotifyEvent::Bind<&TVdProEdit::InnerExit>(this));
    FInnerEdit->SetOnKeyUp(TKeyEvent::Bind<&TVdProEdit::InnerKeyUp>(this));
    FInnerEdit->SetOnKeyDown(TKeyEvent::Bind<&TVdProEdit::InnerKeyDown>(this));
    // The edit draws no frame of its own: the rectangle is the look.
    if (QLineEdit *editor = FInnerEdit->Editor()) {
        editor->setFrame(false);
        editor->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    }
    // Comes last because ApplyVisuals does nothing until the inner edit exists.
    ApplySettings();
}

TVdProEdit::~TVdProEdit()
{
    // Takes this edit off the other control's notification list, so that control does not later
    // notify an edit that is gone.
    if (FNextFocus)
        FNextFocus->RemoveFreeNotification(this);
}

void TVdProEdit::Notification(TComponent *component, TOperation operation)
{
    TVdProVisualControl::Notification(component, operation);
    // The next control may be freed first; without this reset the following Tab would use a
    // dangling pointer.
    if (operation == TOperation::opRemove && component == FNextFocus)
        FNextFocus = nullptr;
}

// Copies the font colour, font and horizontal alignment from the settings into the inner edit.
void TVdProEdit::ApplyVisuals()
{
    if (!FInnerEdit)
        return;
    const TVdProSettings &s = *GetProSettings();
    TTextSettings *ts = FInnerEdit->TextSettings();
    ts->SetFontColor(s.GetFontColor());
    ApplyFontFromSettings(s, *ts->Font());
    ts->SetHorzAlign(VdFontAlignToTextAlign(s.GetFontHorzAlign()));
}

// Handlers receive the pro edit as the sender, not the inner edit. The enter, exit and key
// handlers below do the same.
void TVdProEdit::InnerChange(TObject *)
{
    FOnChange(this);
}

// Applies the chosen letter case, then reports the change. If the text has to be altered, setting
// it raises the change again, and that nested call is the one that fires the event.
void TVdProEdit::InnerChangeTracking(TObject *)
{
    if (FCharCase != TEditCharCase::ecNormal && !FCasing) {
        const QString text = FInnerEdit->GetText();
        const QString cased = FCharCase == TEditCharCase::ecUpperCase ? text.toUpper() : text.toLower();
        if (cased != text) {
            FCasing = true;
            QLineEdit *editor = FInnerEdit->Editor();
            // QLineEdit::setText moves the caret to the end, so typing in the middle of a word
            // needs the position put back: "abC" with the caret at 2 becomes "ABC" with the caret
            // still at 2.
            const int caret = editor->cursorPosition();
            editor->setText(cased);
            editor->setCursorPosition(caret);
            FCasing = false;
            return; // the cased text reports itself
        }
    }
    FOnChangeTracking(this);
}

void TVdProEdit::InnerEnter(TObject *)
{
    GetOnEnter()(this);
}

void TVdProEdit::InnerExit(TObject *)
{
    GetOnExit()(this);
}

void TVdProEdit::InnerKeyUp(TObject *, Word &key, QChar &keyChar, TShiftState shift)
{
    GetOnKeyUp()(this, key, keyChar, shift);
}

// Runs the key through the decimal mark, the filter and Tab, in that order. The mark must come
// before the filter, because the filter of a number edit lists the comma but not the point.
void TVdProEdit::InnerKeyDown(TObject *, Word &key, QChar &keyChar, TShiftState shift)
{
    // 1. A number edit takes a comma or a point as its decimal separator, whichever of the two
    //    the format settings use; the filter then swallows a printable character it does not list.
    if ((FTypeOfField == 3 || FTypeOfField == 9) && IsDecimalMark(keyChar)) {
        TypeDecimalMark(FInnerEdit);
        // The mark has already been entered by TypeDecimalMark; zeroing the key keeps it from
        // being typed a second time. The return also skips the owner's OnKeyDown.
        key = 0;
        keyChar = QChar(0);
        return;
    }
    // Characters below 32 pass, so Backspace (8), Enter (13) and Tab (9) still work. In an integer
    // edit '7' passes, while 'a' is swallowed and does not reach OnKeyDown either.
    if (!FFilterChar.isEmpty() && keyChar.unicode() >= 32 && !FFilterChar.contains(keyChar)) {
        key = 0;
        keyChar = QChar(0);
        return;
    }
    // 2. Tab: the chosen next control, or (with Shift, or none chosen) the form's edits.
    if (IsTab(key, keyChar)) {
        const bool backward = shift.Contains(TShiftStateItem::ssShift);
        // FNextFocus counts only for a forward Tab; Shift+Tab goes back through the form's edits
        // even when a next control is chosen.
        bool moved = false;
        if (backward || !FNextFocus)
            moved = MoveEditFocus(FInnerEdit, backward);
        else
            moved = FocusFirstEdit(FNextFocus);
        // The key is cleared only if the focus really moved. Otherwise the Tab stays intact for
        // the form. After a move, the OnKeyDown below still fires, with a key of 0.
        if (moved) {
            key = 0;
            keyChar = QChar(0);
        }
    }
    // 3. The own OnKeyDown.
    GetOnKeyDown()(this, key, keyChar, shift);
}

QString TVdProEdit::GetText() const
{
    return FInnerEdit->GetText();
}

void TVdProEdit::SetText(const QString &text)
{
    FInnerEdit->SetText(text);
}

QString TVdProEdit::GetTextPrompt() const
{
    return FInnerEdit->GetTextPrompt();
}

void TVdProEdit::SetTextPrompt(const QString &prompt)
{
    FInnerEdit->SetTextPrompt(prompt);
}

bool TVdProEdit::GetReadOnly() const
{
    return FInnerEdit->GetReadOnly();
}

void TVdProEdit::SetReadOnly(bool value)
{
    FInnerEdit->SetReadOnly(value);
}

bool TVdProEdit::GetPassword() const
{
    return FInnerEdit->GetPassword();
}

void TVdProEdit::SetPassword(bool value)
{
    FInnerEdit->SetPassword(value);
}

// Codes 3, 4 and 5 have a type of their own. The others that SetVdTypeOfField can store, such as
// 6, 7 and 9, read back as cftString.
TVdFieldType TVdProEdit::GetFieldType() const
{
    switch (FTypeOfField) {
    case 3: return TVdFieldType::cftFloat;
    case 4: return TVdFieldType::cftInteger;
    case 5: return TVdFieldType::cftDate;
    default: return TVdFieldType::cftString;
    }
}

// Stores the numeric code that the rest of the class switches on; a type without its own case
// becomes 0, plain text.
void TVdProEdit::SetFieldType(TVdFieldType value)
{
    switch (value) {
    case TVdFieldType::cftInteger: FTypeOfField = 4; break;
    case TVdFieldType::cftFloat: FTypeOfField = 3; break;
    case TVdFieldType::cftDate: FTypeOfField = 5; break;
    default: FTypeOfField = 0; break;
    }
    ApplyFieldKind();
}

// Takes the raw code, which reaches kinds SetFieldType cannot set, such as 6, 7 and 9. An unlisted
// code behaves as plain text.
void TVdProEdit::SetVdTypeOfField(int code)
{
    FTypeOfField = code;
    ApplyFieldKind();
}

// Sets the on-screen keyboard and the typing filter for the current code. Both are reset first, so
// going from a number to text drops the digit filter. A keyboard chosen earlier with
// SetKeyboardType is replaced.
void TVdProEdit::ApplyFieldKind()
{
    FInnerEdit->SetKeyboardType(TVirtualKeyboardType::Default);
    FFilterChar.clear();
    switch (FTypeOfField) {
    case 3:
    case 9:
        // Only the comma is listed, because InnerKeyDown has already dealt with decimal marks
        // before it looks here.
        FFilterChar = QStringLiteral("0123456789,");
        FInnerEdit->SetKeyboardType(TVirtualKeyboardType::DecimalNumberPad);
        break;
    case 4:
        FFilterChar = QStringLiteral("0123456789");
        FInnerEdit->SetKeyboardType(TVirtualKeyboardType::NumberPad);
        break;
    case 5:
    case 6:
    case 7:
        // FFilterChar stays empty for these codes, so separators such as '.' or ':' can be typed.
        FInnerEdit->SetKeyboardType(TVirtualKeyboardType::NumbersAndPunctuation);
        break;
    default:
        break;
    }
}

// Means "no usable value", not just "empty": in a number edit both "" and "abc" are null while "0"
// is not. Plain text is null when nothing is left after trimming.
bool TVdProEdit::IsNull() const
{
    const QString text = GetText().trimmed();
    TDateTime moment = 0;
    switch (FTypeOfField) {
    case 3:
    case 4:
    case 9: {
        double number = 0;
        return !TryStrToFloat(text, number, FormatSettings());
    }
    case 5:
        return !TryStrToDate(text, moment, FormatSettings());
    case 6:
    case 7:
        return !TryStrToTime(text, moment, FormatSettings());
    default:
        return text.isEmpty();
    }
}

// Text that is not a number gives 0, whatever the field kind. In a number edit, IsNull tells a
// typed 0 from a missing value.
double TVdProEdit::GetAsFloat() const
{
    double number = 0;
    return TryStrToFloat(GetText().trimmed(), number, FormatSettings()) ? number : 0;
}

int TVdProEdit::GetMaxLength() const
{
    return FInnerEdit->GetMaxLength();
}

void TVdProEdit::SetMaxLength(int value)
{
    FInnerEdit->SetMaxLength(value);
}

TVirtualKeyboardType TVdProEdit::GetKeyboardType() const
{
    return FInnerEdit->GetKeyboardType();
}

void TVdProEdit::SetKeyboardType(TVirtualKeyboardType value)
{
    FInnerEdit->SetKeyboardType(value);
}

QString TVdProEdit::GetSelText() const
{
    return FInnerEdit->Editor()->selectedText();
}

// QLineEdit::insert replaces the selection, or inserts at the caret when nothing is selected.
void TVdProEdit::SetSelText(const QString &text)
{
    FInnerEdit->Editor()->insert(text);
}

bool TVdProEdit::GetAutoSelect() const
{
    return FInnerEdit->GetAutoSelect();
}

void TVdProEdit::SetAutoSelect(bool value)
{
    FInnerEdit->SetAutoSelect(value);
}

bool TVdProEdit::GetCheckSpelling() const
{
    return FInnerEdit->GetCheckSpelling();
}

void TVdProEdit::SetCheckSpelling(bool value)
{
    FInnerEdit->SetCheckSpelling(value);
}

bool TVdProEdit::GetHideSelectionOnExit() const
{
    return FInnerEdit->GetHideSelectionOnExit();
}

void TVdProEdit::SetHideSelectionOnExit(bool value)
{
    FInnerEdit->SetHideSelectionOnExit(value);
}

int TVdProEdit::GetStyledSettings() const
{
    return FInnerEdit->GetStyledSettings();
}

void TVdProEdit::SetStyledSettings(int value)
{
    FInnerEdit->SetStyledSettings(value);
}

bool TVdProEdit::GetKillFocusByReturn() const
{
    return FInnerEdit->GetKillFocusByReturn();
}

void TVdProEdit::SetKillFocusByReturn(bool value)
{
    FInnerEdit->SetKillFocusByReturn(value);
}

TReturnKeyType TVdProEdit::GetReturnKeyType() const
{
    return FInnerEdit->GetReturnKeyType();
}

void TVdProEdit::SetReturnKeyType(TReturnKeyType value)
{
    FInnerEdit->SetReturnKeyType(value);
}

TTextAlign TVdProEdit::GetTextAlign() const
{
    return FInnerEdit->TextSettings()->GetHorzAlign();
}

// Holds until the settings are next applied, since ApplyVisuals writes the horizontal alignment
// from them again.
void TVdProEdit::SetTextAlign(TTextAlign value)
{
    FInnerEdit->TextSettings()->SetHorzAlign(value);
}

TTextAlign TVdProEdit::GetVertTextAlign() const
{
    return FInnerEdit->TextSettings()->GetVertAlign();
}

void TVdProEdit::SetVertTextAlign(TTextAlign value)
{
    FInnerEdit->TextSettings()->SetVertAlign(value);
}

// Runs the tracking handler by hand so that text already present takes the new case at once. The
// change event can therefore fire even though the text stayed the same.
void TVdProEdit::SetCharCase(TEditCharCase value)
{
    FCharCase = value;
    InnerChangeTracking(FInnerEdit);
}

// QLineEdit has no selection start without a selection, so the caret stands in. With characters 2
// to 5 selected the result is 2, even if the caret is at the far end.
int TVdProEdit::GetSelStart() const
{
    const QLineEdit *editor = FInnerEdit->Editor();
    return editor->hasSelectedText() ? editor->selectionStart() : editor->cursorPosition();
}

// Moving the caret drops the selection, so a caller sets the start first and the length after it.
// Values outside the text are clamped to its ends.
void TVdProEdit::SetSelStart(int value)
{
    QLineEdit *editor = FInnerEdit->Editor();
    editor->setCursorPosition(std::clamp(value, 0, int(editor->text().size())));
}

int TVdProEdit::GetSelLength() const
{
    return int(FInnerEdit->Editor()->selectedText().size());
}

void TVdProEdit::SetSelLength(int value)
{
    QLineEdit *editor = FInnerEdit->Editor();
    const int start = GetSelStart();
    // Keeps the selection inside the text: with 10 characters and a start of 7, a length of 5
    // becomes 3. The start never exceeds the text size, so the upper bound is not negative.
    const int length = std::clamp(value, 0, int(editor->text().size()) - start);
    // A length of 0 clears the selection by placing the caret at its start.
    if (length == 0)
        editor->setCursorPosition(start);
    else
        editor->setSelection(start, length);
}

int TVdProEdit::GetCaretPosition() const
{
    return FInnerEdit->Editor()->cursorPosition();
}

void TVdProEdit::SetCaretPosition(int value)
{
    QLineEdit *editor = FInnerEdit->Editor();
    editor->setCursorPosition(std::clamp(value, 0, int(editor->text().size())));
}

// Without password mode the result is one null character, not an empty string; SetPasswordChar
// accepts that same value as "off".
QString TVdProEdit::GetPasswordChar() const
{
    return GetPassword() ? QStringLiteral("*") : QString(QChar(0));
}

// Acts as a switch: the character itself is not kept, so setting "#" turns password mode on and
// reading back gives "*".
void TVdProEdit::SetPasswordChar(const QString &value)
{
    SetPassword(!value.isEmpty() && value.at(0) != QChar(0));
}

TTextSettings *TVdProEdit::GetTextSettings() const
{
    return FInnerEdit->TextSettings();
}

// Assigns the values to the inner edit's own settings object instead of replacing it; null is
// ignored.
void TVdProEdit::SetTextSettings(TTextSettings *value)
{
    if (value)
        FInnerEdit->TextSettings()->Assign(value);
}

void TVdProEdit::SetVdTextSettings(TTextSettings *value)
{
    SetTextSettings(value);
}

// Puts the text in single quotes and doubles the quotes inside it: it's becomes 'it''s'. Numbers
// are quoted as well, and empty text gives a pair of quotes, not NULL.
QString TVdProEdit::SQLText() const
{
    QString text = GetText();
    text.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

bool TVdProEdit::GetProCanFocus() const
{
    // The null check covers a call made before the constructor has created the inner edit.
    return FInnerEdit && FInnerEdit->GetCanFocus();
}

void TVdProEdit::SetProCanFocus(bool value)
{
    // The outer control stays unfocusable whatever the value is; the setting applies to the inner
    // edit.
    SetCanFocus(false);
    FInnerEdit->SetCanFocus(value);
}

float TVdProEdit::GetContentMarginsLeft() const
{
    return FInnerEdit->Padding()->GetLeft();
}

void TVdProEdit::SetContentMarginsLeft(float value)
{
    FInnerEdit->Padding()->SetLeft(value);
    // The left and right paddings also have to be handed to the editor as content insets. The top
    // and bottom setters have no such step, because SetContentInsets takes only the two sides.
    ApplyContentInsets();
}

float TVdProEdit::GetContentMarginsTop() const
{
    return FInnerEdit->Padding()->GetTop();
}

void TVdProEdit::SetContentMarginsTop(float value)
{
    FInnerEdit->Padding()->SetTop(value);
}

float TVdProEdit::GetContentMarginsRight() const
{
    return FInnerEdit->Padding()->GetRight();
}

void TVdProEdit::SetContentMarginsRight(float value)
{
    FInnerEdit->Padding()->SetRight(value);
    ApplyContentInsets();
}

float TVdProEdit::GetContentMarginsBottom() const
{
    return FInnerEdit->Padding()->GetBottom();
}

void TVdProEdit::SetContentMarginsBottom(float value)
{
    FInnerEdit->Padding()->SetBottom(value);
}

void TVdProEdit::ApplyContentInsets()
{
    FInnerEdit->SetContentInsets(FInnerEdit->Padding()->GetLeft(), FInnerEdit->Padding()->GetRight());
}

void TVdProEdit::SetNextFocus(TControl *control)
{
    // Goes through SetWatchedControl instead of a plain assignment, because the destructor and
    // Notification count on a free notification being in place for FNextFocus.
    SetWatchedControl(FNextFocus, control);
}

void TVdProEdit::SetFocus()
{
    FInnerEdit->SetFocus();
}

void TVdProEdit::SelectAll()
{
    FInnerEdit->Editor()->selectAll();
}

void TVdProEdit::DeleteSelection()
{
    FInnerEdit->Editor()->del();
}

void TVdProEdit::CopyToClipboard()
{
    // With nothing selected the clipboard keeps its content. The service pointer may be null, and
    // then nothing happens.
    if (IFMXClipboardService *clipboard = TClipboardServices::Get(); clipboard && HasSelection())
        clipboard->SetClipboard(GetSelText());
}

void TVdProEdit::CutToClipboard()
{
    // The selection check is needed because QLineEdit::del removes the character right of the
    // caret when nothing is selected. Read-only is checked here since it stops the user's typing,
    // not calls made from code.
    if (GetReadOnly() || !HasSelection())
        return;
    CopyToClipboard();
    DeleteSelection();
}

void TVdProEdit::PasteFromClipboard()
{
    // Like del, QLineEdit::insert works on a read-only editor when called from code, so the flag
    // is tested first. A selection is replaced by the pasted text.
    if (IFMXClipboardService *clipboard = TClipboardServices::Get(); clipboard && !GetReadOnly())
        FInnerEdit->Editor()->insert(clipboard->GetClipboard());
}

void TVdProEdit::ResetSelection()
{
    QLineEdit *editor = FInnerEdit->Editor();
    // Setting the caret to where it already stands changes nothing but the selection, which it
    // drops.
    editor->setCursorPosition(editor->cursorPosition());
}

void TVdProEdit::GoToTextEnd()
{
    // Passing false moves the caret without extending the selection; home below works the same
    // way.
    FInnerEdit->Editor()->end(false);
}

void TVdProEdit::GoToTextBegin()
{
    FInnerEdit->Editor()->home(false);
}

void TVdProEdit::Undo()
{
    FInnerEdit->Editor()->undo();
}

bool TVdProEdit::HasSelection() const
{
    return FInnerEdit->Editor()->hasSelectedText();
}

// ---------------------------------------------------------------------------------------------
// TVdProSearchEdit

TVdProSearchEdit::TVdProSearchEdit(TComponent *owner) : TVdProEdit(owner)
{
    SetTextPrompt(QStringLiteral("Ara..."));
    FInnerEdit->Margins()->SetLeft(4);
    FInnerEdit->Margins()->SetRight(12);
    // These two replace the handlers bound by TVdProEdit, so SearchEnter and SearchExit have to
    // fire OnEnter and OnExit themselves.
    FInnerEdit->SetOnEnter(TNotifyEvent::Bind<&TVdProSearchEdit::SearchEnter>(this));
    FInnerEdit->SetOnExit(TNotifyEvent::Bind<&TVdProSearchEdit::SearchExit>(this));
    // The inner edit covers most of the surface and gets its own mouse events, so both it and the
    // outer control feed FPointerOver.
    FInnerEdit->SetOnMouseEnter(TNotifyEvent::Bind<&TVdProSearchEdit::InnerMouseEnter>(this));
    FInnerEdit->SetOnMouseLeave(TNotifyEvent::Bind<&TVdProSearchEdit::InnerMouseLeave>(this));

    FIconSlot = new TLayout(this);
    FIconSlot->SetParent(this);
    FIconSlot->SetAlign(TAlignLayout::Left);
    FIconSlot->SetWidth(22);
    FIconSlot->Margins()->SetLeft(4);
    FIconSlot->SetHitTest(false);
    FIconSlot->SetIndex(0); // before the inner edit: the icon takes the left first
    FIcon = new TPath(this);
    FIcon->SetParent(FIconSlot);
    FIcon->SetAlign(TAlignLayout::Center);
    FIcon->SetBounds(0, 0, 14, 14);
    FIcon->SetWrapMode(TPathWrapMode::Fit);
    FIcon->Fill()->SetKind(TBrushKind::Solid);
    FIcon->Fill()->SetColor(kIconIdle);
    FIcon->Stroke()->SetKind(TBrushKind::None);
    FIcon->SetHitTest(false);
    FIcon->Data()->SetData(QString::fromUtf16(kMagnifier));
    // The ApplySettings call in the TVdProEdit constructor runs before this class exists and
    // cannot reach its overrides, so the state colours are applied here, once the icon is
    // complete.
    ApplyStateColors();
}

void TVdProSearchEdit::ApplySettings()
{
    TVdProEdit::ApplySettings();
    // The state colours go on after the inherited step, so that the state has the last word on the
    // look. ApplyBorder below keeps the same order.
    ApplyStateColors();
}

void TVdProSearchEdit::ApplyBorder()
{
    TVdProEdit::ApplyBorder();
    ApplyStateColors();
}

// ApplyStateBorder colours the border from the two flags and returns the state it settled on; the
// icon then follows that state, so the two cannot disagree.
void TVdProSearchEdit::ApplyStateColors()
{
    // Settings or borders may be applied before the constructor has made the icon.
    if (!FIcon)
        return;
    TAlphaColor icon = kIconIdle;
    switch (ApplyStateBorder(FFocused, FPointerOver)) {
    case TBorderState::Error: icon = kError; break;
    case TBorderState::Focused:
    case TBorderState::PointerOver: icon = kFocus; break;
    case TBorderState::Idle: break;
    }
    AnimateColorTo(FIcon, QStringLiteral("Fill.Color"), icon);
}

void TVdProSearchEdit::SearchEnter(TObject *)
{
    // The flag is set before the colours, which read it, and the owner's event comes last, so a
    // handler finds the edit already in its focused look.
    FFocused = true;
    ApplyStateColors();
    GetOnEnter()(this);
}

void TVdProSearchEdit::SearchExit(TObject *)
{
    FFocused = false;
    ApplyStateColors();
    GetOnExit()(this);
}

void TVdProSearchEdit::InnerMouseEnter(TObject *)
{
    FPointerOver = true;
    ApplyStateColors();
}

void TVdProSearchEdit::InnerMouseLeave(TObject *)
{
    FPointerOver = false;
    ApplyStateColors();
}

void TVdProSearchEdit::DoMouseEnter()
{
    TVdProEdit::DoMouseEnter();
    // Needed besides InnerMouseEnter for the parts the inner edit does not cover, such as its
    // margins.
    FPointerOver = true;
    ApplyStateColors();
}

void TVdProSearchEdit::DoMouseLeave()
{
    TVdProEdit::DoMouseLeave();
    FPointerOver = false;
    ApplyStateColors();
}

void TVdProSearchEdit::InnerChange(TObject *sender)
{
    TVdProEdit::InnerChange(sender);
    FilterTarget();
}

void TVdProSearchEdit::InnerChangeTracking(TObject *sender)
{
    // The inherited step comes first because it may change the letter case; the target is then
    // filtered with the final text.
    TVdProEdit::InnerChangeTracking(sender);
    FilterTarget();
}

void TVdProSearchEdit::SetTargetListView(TControl *target)
{
    // Setting the same target again does nothing. A new one is filtered at once with the text
    // already typed, without waiting for the next key.
    if (FTarget == target)
        return;
    SetWatchedControl(FTarget, target);
    FilterTarget();
}

void TVdProSearchEdit::FilterTarget()
{
    // The cast gives null for a missing target as well as for a control that does not implement
    // the filter interface, and both are passed over quietly.
    if (auto *target = dynamic_cast<IVdProTextFilterTarget *>(FTarget))
        target->Filter(GetText());
}

void TVdProSearchEdit::Notification(TComponent *component, TOperation operation)
{
    TVdProEdit::Notification(component, operation);
    // Forgets a target that is being freed; otherwise the next change of text would filter through
    // a dangling pointer.
    if (operation == TOperation::opRemove && component == FTarget)
        FTarget = nullptr;
}

// ---------------------------------------------------------------------------------------------
// TVDProMemo

TVDProMemo::TVDProMemo(TComponent *owner) : TVdProVisualControl(owner)
{
    FMemo = new TMemo(this);
    FMemo->SetParent(this);
    FMemo->SetAlign(TAlignLayout::Client);
    FMemo->Margins()->SetBounds(10, 8, 10, 8);
    FMemo->SetOnChangeTracking(TNotifyEvent::Bind<&TVDProMemo::MemoChangeTracking>(this));
    FMemo->SetOnEnter(TNotifyEvent::Bind<&TVDProMemo::MemoEnter>(this));
    FMemo->SetOnExit(TNotifyEvent::Bind<&TVDProMemo::MemoExit>(this));
    FMemo->SetOnKeyDown(TKeyEvent::Bind<&TVDProMemo::MemoKeyDown>(this));
    FMemo->SetOnKeyUp(TKeyEvent::Bind<&TVDProMemo::MemoKeyUp>(this));
    // Runs after the memo has been created, because ApplyVisuals returns early without it.
    ApplySettings();
}

// Takes the font colour and font from the settings. Unlike TVdProEdit, the horizontal alignment of
// the settings is not applied here.
void TVDProMemo::ApplyVisuals()
{
    if (!FMemo)
        return;
    TTextSettings *ts = FMemo->TextSettings();
    ts->SetFontColor(GetProSettings()->GetFontColor());
    ApplyFontFromSettings(*GetProSettings(), *ts->Font());
}

void TVDProMemo::SetFocus()
{
    // The typing happens in the inner memo, so the focus is passed on to it.
    FMemo->SetFocus();
}

QString TVDProMemo::GetText() const
{
    return FMemo->GetText();
}

void TVDProMemo::SetText(const QString &text)
{
    FMemo->SetText(text);
}

bool TVDProMemo::GetReadOnly() const
{
    return FMemo->GetReadOnly();
}

void TVDProMemo::SetReadOnly(bool value)
{
    FMemo->SetReadOnly(value);
}

TTextSettings *TVDProMemo::GetVdTextSettings() const
{
    return FMemo->TextSettings();
}

void TVDProMemo::SetVdTextSettings(TTextSettings *value)
{
    // A null argument leaves the memo's settings as they are.
    if (value)
        FMemo->TextSettings()->Assign(value);
}

// Fires both events for each change, tracking first. OnChange therefore comes while the user
// types, and the memo binds no separate handler for a finished edit.
void TVDProMemo::MemoChangeTracking(TObject *)
{
    FOnChangeTracking(this);
    FOnChange(this);
}

void TVDProMemo::MemoEnter(TObject *)
{
    GetOnEnter()(this);
}

void TVDProMemo::MemoExit(TObject *)
{
    GetOnExit()(this);
}

// No filter or Tab handling here, unlike TVdProEdit. The references are passed on, so a handler
// can swallow a key by zeroing it.
void TVDProMemo::MemoKeyDown(TObject *, Word &key, QChar &keyChar, TShiftState shift)
{
    GetOnKeyDown()(this, key, keyChar, shift);
}

void TVDProMemo::MemoKeyUp(TObject *, Word &key, QChar &keyChar, TShiftState shift)
{
    GetOnKeyUp()(this, key, keyChar, shift);
}
