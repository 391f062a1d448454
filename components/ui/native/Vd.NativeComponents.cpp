/*
 * Implements the behaviour that the wrappers add to their framework base classes. Input goes
 * through the override or click handler first and then to the base class, as with typed keys in
 * the edit and the step buttons of the number box. Settings that belong together are applied in
 * one place, so an input kind also sets filter and keyboard, and a change in an image's settings
 * object comes back through its change event to pick the wrap mode. The drawing wrapper holds only
 * a weak reference to its control and looks up the canvas on each call, so it does nothing once
 * the control is gone.
 */
#include "Vd.NativeComponents.h"

#include "Vd.DecimalMark.h"
#include "Vd.EditFocusTraversal.h"
#include "Vd.VandrelRttiBridge.h"

#include "System.DateUtils.Format.h"
#include "System.SysUtils.Format.h"
#include "Ux.ObjectJSON.h"

#include "FMX.Styles.h"

#include <QLineEdit>
#include <QPainter>

#include <algorithm>

// ---------------------------------------------------------------------------------------------
// TvdComboBox

TvdComboBox::TvdComboBox(TComponent *owner) : TComboBox(owner), FValues(new TStringList) {}

TvdComboBox::~TvdComboBox()
{
    // The list is created without an owner, so nothing else here frees it.
    delete FValues;
}

int TvdComboBox::AddItem(const QString &text, const QString &value)
{
    // Text and value are added in the same call, even when the value is empty, which keeps both
    // lists the same length. An item put straight into Items() has no value and shifts the pairing
    // of those added after it.
    const int index = Items().Add(text);
    FValues->Add(value);
    return index;
}

QString TvdComboBox::ValueByIndex(int index) const
{
    return index >= 0 && index < FValues->Count() ? FValues->Get(index) : QString();
}

QString TvdComboBox::GetItemIndex(int index) const
{
    // Items() is not const, hence the cast; the list is only read here.
    auto &items = const_cast<TvdComboBox *>(this)->Items();
    return index >= 0 && index < items.Count() ? items.Get(index) : QString();
}

void TvdComboBox::Clear()
{
    TComboBox::Clear();
    FValues->Clear();
    SetItemIndex(-1);
}

// ---------------------------------------------------------------------------------------------
// TvdButton

void TvdButton::Detach()
{
    // The button is not freed here, so a pointer to it stays valid after the call.
    SetParent(nullptr);
    SetVisible(false);
    TComponent::SetName(QString());
}

// ---------------------------------------------------------------------------------------------
// TvdEdit

TvdEdit::TvdEdit(TComponent *owner) : TEdit(owner)
{
    TextSettings()->SetHorzAlign(TTextAlign::Leading);
    TextSettings()->SetVertAlign(TTextAlign::Center);
}

void TvdEdit::SetVdTypeOfField(TVdTypeOfField value)
{
    // A new edit already has the kind taString, so setting that kind first returns here and leaves
    // the inherited filter and keyboard untouched.
    if (value == FVdTypeOfField)
        return;
    FVdTypeOfField = value;
    // Reset first, so a kind without a keyboard of its own does not keep the one of the previous
    // kind.
    SetKeyboardType(TVirtualKeyboardType::Default);
    switch (value) {
    case TVdTypeOfField::taFloat:
    case TVdTypeOfField::taForFloat:
        // The separator the text is parsed with, and a sign, so every number can be typed.
        SetFilterChar(QStringLiteral("0123456789") + FormatSettings().DecimalSeparator + u'-');
        SetKeyboardType(TVirtualKeyboardType::DecimalNumberPad);
        break;
    case TVdTypeOfField::taInteger:
        SetFilterChar(QStringLiteral("0123456789"));
        SetKeyboardType(TVirtualKeyboardType::NumberPad);
        break;
    case TVdTypeOfField::taDate:
    case TVdTypeOfField::taTime:
    case TVdTypeOfField::taShortTime:
        SetFilterChar(QString());
        SetKeyboardType(TVirtualKeyboardType::NumbersAndPunctuation);
        break;
    default:
        SetFilterChar(QString());
        break;
    }
}

QString TvdEdit::SQLText() const
{
    QString text = GetText();
    // Doubling comes before the outer quotes are added, or those would be doubled too. O'Hara
    // becomes 'O''Hara'. The kind plays no part: 5 in an integer edit gives '5'.
    text.replace(u'\'', QStringLiteral("''"));
    return u'\'' + text + u'\'';
}

bool TvdEdit::IsNull() const
{
    const QString text = GetText().trimmed();
    TDateTime moment = 0;
    // Integers go through the float test as well. "12" is a value, while a lone "-" does not parse
    // and counts as null.
    switch (FVdTypeOfField) {
    case TVdTypeOfField::taFloat:
    case TVdTypeOfField::taInteger:
    case TVdTypeOfField::taForFloat: {
        double number = 0;
        return !TryStrToFloat(text, number, FormatSettings());
    }
    case TVdTypeOfField::taDate:
        return !TryStrToDate(text, moment, FormatSettings());
    case TVdTypeOfField::taTime:
    case TVdTypeOfField::taShortTime:
        return !TryStrToTime(text, moment, FormatSettings());
    default:
        return text.isEmpty();
    }
}

void TvdEdit::KeyDown(Word &key, QChar &keyChar, TShiftState shift)
{
    // Tab is consumed only when the focus really moved; otherwise it goes on to the base class.
    // Both arguments are references, and zeroing them tells the caller that the key is used up.
    if ((key == vkTab || keyChar == QChar(9)) && MoveEditFocus(this, shift.Contains(TShiftStateItem::ssShift))) {
        key = 0;
        keyChar = QChar(0);
        return;
    }
    // The base class runs first and may change keyChar, so the test below sees what it left there.
    // A character it has cleared is not typed again as a decimal mark.
    TEdit::KeyDown(key, keyChar, shift);
    const bool number = FVdTypeOfField == TVdTypeOfField::taFloat || FVdTypeOfField == TVdTypeOfField::taForFloat;
    if (number && IsDecimalMark(keyChar)) {
        TypeDecimalMark(this);
        key = 0;
        keyChar = QChar(0);
    }
}

// ---------------------------------------------------------------------------------------------
// TVdNumberBox

namespace {

// The box is both owner and parent of the button. The sign of the tag is the step direction that
// StepClick reads, and without focus or a tab stop a click leaves the focus where it was.
TButton *MakeStepButton(TVdNumberBox *box, const QString &text, qint64 tag, TAlignLayout align)
{
    auto *button = new TButton(box);
    button->SetParent(box);
    button->SetText(text);
    button->SetTag(tag);
    button->SetAlign(align);
    button->SetWidth(20);
    button->SetCanFocus(false);
    button->SetTabStop(false);
    return button;
}

} // namespace

TVdNumberBox::TVdNumberBox(TComponent *owner)
    : TNumberBox(owner),
      FBtnIncrease(MakeStepButton(this, QStringLiteral("+"), 1, TAlignLayout::MostRight)),
      FBtnDecrease(MakeStepButton(this, QStringLiteral("-"), -1, TAlignLayout::Left))
{
    FBtnIncrease->SetOnClick(TNotifyEvent::Bind<&TVdNumberBox::StepClick>(this));
    FBtnDecrease->SetOnClick(TNotifyEvent::Bind<&TVdNumberBox::StepClick>(this));
    SetKeyboardType(TVirtualKeyboardType::NumberPad);
    TextSettings()->SetHorzAlign(TTextAlign::Center);
    TextSettings()->SetVertAlign(TTextAlign::Center);
    // The typing area stays clear of the two buttons.
    SetEditorInsets(20, 20);
}

void TVdNumberBox::StepClick(TObject *sender)
{
    const auto *button = dynamic_cast<TComponent *>(sender);
    const double step = GetHorzIncrement() > 0 ? GetHorzIncrement() : 1.0;
    // One handler serves both buttons. With value 9.5, step 1 and maximum 10, "+" gives 10.5,
    // which is cut to 10 below. A sender that is no component steps down.
    double value = button && button->GetTag() > 0 ? GetValue() + step : GetValue() - step;
    if (value > GetMax())
        value = GetMax();
    else if (value < GetMin())
        value = GetMin();
    SetValue(value);
}

// ---------------------------------------------------------------------------------------------
// TVdImage

TVdImage::TVdImage(TComponent *owner) : TImage(owner), FVdProSettings(NewHeld<TVdProSettings>())
{
    // Later edits to the settings object reach the image through this event. The constructor does
    // not apply the wrap mode itself, so the base class's mode stays until the first change or
    // assignment.
    FVdProSettings->OnChange = TNotifyEvent::Bind<&TVdImage::SettingsChanged>(this);
}

TVdImage::~TVdImage()
{
    // Unhooked before the delete, so a late notification cannot call into an image that is being
    // destroyed.
    FVdProSettings->OnChange = {};
    delete FVdProSettings;
}

void TVdImage::SetvdProSettings(TVdProSettings *settings)
{
    if (settings && settings != FVdProSettings)
        FVdProSettings->Assign(settings); // notifies, which applies
    else
        ApplyWrapMode();
}

void TVdImage::SettingsChanged(TObject *)
{
    ApplyWrapMode();
}

void TVdImage::ApplyWrapMode()
{
    if (FVdProSettings->GetPictureStretch())
        SetWrapMode(TImageWrapMode::Stretch);
    else if (FVdProSettings->GetPictureAutoFit())
        SetWrapMode(TImageWrapMode::Fit);
    else
        SetWrapMode(TImageWrapMode::Original);
    Repaint();
}

// ---------------------------------------------------------------------------------------------
// Small ones

QString TVdDateEdit::DateStr() const
{
    return DateTimeToStr(GetDate(), FormatSettings());
}

double TVdMotionSensor::SensorAccelerationX() const
{
    const TCustomMotionSensor *sensor = Sensor();
    // Zero lies between the thresholds, so a missing sensor also reads as direction 0.
    return sensor ? sensor->GetAccelerationX() : 0.0;
}

double TVdMotionSensor::SensorAccelerationY() const
{
    const TCustomMotionSensor *sensor = Sensor();
    return sensor ? sensor->GetAccelerationY() : 0.0;
}

int TVdMotionSensor::GetDirectionX() const
{
    const double v = SensorAccelerationX() * 100;
    // An acceleration of -0.2 becomes -20 and gives 1, 0.2 gives 2, and 0.05 stays at 0.
    return v < -11 ? 1 : v > 11 ? 2 : 0;
}

int TVdMotionSensor::GetDirectionY() const
{
    const double v = SensorAccelerationY() * 100;
    // The signs are the reverse of X: here the positive side gives 1.
    return v > 11 ? 1 : v < -11 ? 2 : 0;
}

void TvdStringGrid::Paint(QPainter &painter)
{
    DefaultStyle::UseFont(); // once per process
    QFont font(TFont::DefaultFamily());
    // Pixel sizes are whole numbers in QFont, so the default size is rounded. The font must be on
    // the painter before the base class draws the cells.
    font.setPixelSize(qRound(TFont::DefaultSize));
    painter.setFont(font);
    TStringGrid::Paint(painter);
}

QString TvdStringGrid::GetCellValue(int column, int row) const
{
    if (column < 0 || column >= ColumnCount() || row < 0 || row >= GetRowCount())
        return QString();
    return Cells(column, row);
}

void TvdGIFImage::LoadFromFile(const QString &fileName)
{
    Bitmap()->LoadFromFile(fileName);
}

// ---------------------------------------------------------------------------------------------
// TvdCanvas

TvdCanvas::~TvdCanvas()
{
    // The hook is optional. It runs before the members and base class are destroyed, so it still
    // receives a whole TvdCanvas.
    if (TVandrelRttiBridge::ObjectDestroyedHook)
        TVandrelRttiBridge::ObjectDestroyedHook(this);
}

TCanvas *TvdCanvas::Canvas() const
{
    // The control's paint canvas while it paints, else its form's canvas; none off a form.
    return FMyControlValue ? FMyControlValue->Canvas() : nullptr;
}

void TvdCanvas::AssignControl(TControl *control)
{
    // Null is ignored and keeps the earlier binding; only the control's destruction clears it.
    if (control)
        FMyControlValue = control;
}

void TvdCanvas::BeginScene()
{
    if (TCanvas *canvas = Canvas())
        canvas->BeginScene();
}

void TvdCanvas::EndScene()
{
    // An EndScene without an open scene does nothing. Since the canvas is looked up again here,
    // keep both calls of a pair within the same paint.
    if (TCanvas *canvas = Canvas(); canvas && canvas->InScene())
        canvas->EndScene();
}

void TvdCanvas::DrawArc(const TPointF &center, const TPointF &radius, float startAngle, float sweepAngle, float opacity)
{
    if (TCanvas *canvas = Canvas())
        canvas->DrawArc(center, radius, startAngle, sweepAngle, opacity);
}

void TvdCanvas::DrawEllipse(const TRectF &rect, float opacity)
{
    if (TCanvas *canvas = Canvas())
        canvas->DrawEllipse(rect, opacity);
}

void TvdCanvas::DrawLine(const TPointF &pt1, const TPointF &pt2, float opacity)
{
    if (TCanvas *canvas = Canvas())
        canvas->DrawLine(pt1, pt2, opacity);
}

void TvdCanvas::DrawRect(const TRectF &rect, float xRadius, float yRadius, Fmx::TCorners corners, float opacity)
{
    if (TCanvas *canvas = Canvas())
        canvas->DrawRect(rect, xRadius, yRadius, corners, opacity);
}

QString TvdCanvas::ToJSON() const
{
    // The JSON property reads through this method and writes through FromJSON.
    return TUxObjectJSON::ToJSON(this);
}

QString TvdCanvas::ToJSON(const QStringList &excludedProperties) const
{
    return TUxObjectJSON::ToJSON(this, excludedProperties);
}

void TvdCanvas::FromJSON(const QString &value)
{
    TUxObjectJSON::FromJSON(this, value);
}

void TvdCanvas::Log() const
{
    TUxObjectJSON::Log(this);
}

void TvdCanvas::SaveToJSONFile(const QString &fileName) const
{
    TUxObjectJSON::SaveToJSONFile(this, fileName);
}

void TvdCanvas::LoadFromJSONFile(const QString &fileName)
{
    // Loads into this existing object; no new one is made.
    TUxObjectJSON::LoadFromJSONFile(this, fileName);
}
