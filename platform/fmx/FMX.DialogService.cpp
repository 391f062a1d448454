/*
 * Builds a small borderless form in code and runs it modally, one form per message. ShowMessage
 * calls the hook, then puts a box object on the stack whose constructor lays the form out and
 * whose Run blocks in ShowModal. While a box runs, its form stands in a shared list, through which
 * CloseMessageBoxes and OpenMessageBoxes reach it. The button, the keys and CloseMessageBoxes end
 * a box by setting its modal result; control then returns to Run, and the box's destructor frees
 * the form.
 */
#include "FMX.DialogService.h"

#include "FMX.Forms.h"
#include "FMX.Objects.h"
#include "FMX.Styles.h"

#include <QFontMetricsF>
#include <QGraphicsView>
#include <QPointer>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPadding = 22;
constexpr float kButtonWidth = 104;
constexpr float kButtonHeight = 38;
constexpr float kGap = 18;
constexpr float kTextSize = 14;

// The entries are weak: a form freed while it is listed reads as null instead of dangling. A box
// opened from within another is appended behind it, which keeps the newest last.
QList<QPointer<TCommonCustomForm>> &OpenBoxes()
{
    static QList<QPointer<TCommonCustomForm>> boxes;
    return boxes;
}

// One box: its form, the OK button's handler and the keys that close it.
class TMessageBox {
public:
    explicit TMessageBox(const QString &text)
    {
        DefaultStyle::UseFont();
        // The form that asked: the active one, else the main form.
        TCommonCustomForm *asking = Application()->ActiveForm();
        // A hidden active form counts as none, since the box would be sized and centred on
        // something the user can't see.
        if (!asking || !asking->GetVisible())
            asking = Application()->MainForm();
        const QRect over = asking && asking->GetVisible() && asking->View() ? asking->View()->geometry() : QRect();

        float width = 340;
        // Leaves 24 on either side of the asking form within the limits: a form 360 wide gives
        // 312, one 200 wide gives 240 and one 1000 wide gives 340.
        if (!over.isEmpty())
            width = std::clamp(float(over.width()) - 48, 240.0f, 340.0f);
        QFont font(DefaultStyle::FontFamily());
        font.setPixelSize(int(kTextSize));
        const QFontMetricsF metrics(font);
        const float textWidth = width - 2 * kPadding;
        // The height of 100000 is mere room, letting the wrapped text decide its own height.
        // Wrapping anywhere breaks a word longer than the line, which would otherwise run out of
        // the box.
        const QRectF measured = metrics.boundingRect(QRectF(0, 0, textWidth, 100000),
                                                     Qt::TextWordWrap | Qt::TextWrapAnywhere, text);
        // A text measuring 17 high gets 21, which makes the form 22 + 21 + 18 + 38 + 22 = 121
        // high; at the limit of 520 it is 620.
        const float textHeight = std::clamp(float(std::ceil(measured.height())) + 4, 20.0f, 520.0f);
        const int height = int(std::ceil(kPadding + textHeight + kGap + kButtonHeight + kPadding));

        m_form = new TForm(nullptr);
        m_form->SetName(QStringLiteral("MessageBox"));
        m_form->SetCaption(Application()->GetTitle());
        m_form->SetBorderStyle(TFmxFormBorderStyle::None);
        m_form->SetClientSize(int(width), height);
        m_form->Fill()->SetKind(TBrushKind::Solid);
        m_form->Fill()->SetColor(DefaultStyle::Face);
        // The handlers are bound to this object, not to the form, so the object must stay alive as
        // long as the form can call them.
        m_form->SetOnKeyDown(TKeyEvent::Bind<&TMessageBox::Key>(this));
        m_form->SetOnClose(TCloseEvent::Bind<&TMessageBox::Closing>(this));

        auto *frame = new TRectangle(m_form);
        frame->SetParent(m_form);
        frame->SetAlign(TAlignLayout::Contents);
        frame->SetHitTest(false);
        frame->Fill()->SetKind(TBrushKind::None);
        frame->Stroke()->SetColor(DefaultStyle::Line);
        frame->Stroke()->SetThickness(1);

        auto *label = new TText(m_form);
        label->SetName(QStringLiteral("MessageText"));
        label->SetParent(m_form);
        label->SetHitTest(false);
        label->SetBounds(kPadding, kPadding, textWidth, textHeight);
        label->TextSettings()->Font()->SetFamily(DefaultStyle::FontFamily());
        label->TextSettings()->Font()->SetSize(kTextSize);
        label->TextSettings()->SetFontColor(DefaultStyle::Ink);
        label->TextSettings()->SetWordWrap(true);
        label->TextSettings()->SetHorzAlign(TTextAlign::Leading);
        label->TextSettings()->SetVertAlign(TTextAlign::Leading);
        label->SetText(text);

        auto *ok = new TRectangle(m_form);
        ok->SetName(QStringLiteral("MessageOk"));
        ok->SetParent(m_form);
        ok->SetBounds(width - kPadding - kButtonWidth, float(height) - kPadding - kButtonHeight, kButtonWidth,
                      kButtonHeight);
        ok->SetXRadius(DefaultStyle::Radius);
        ok->SetYRadius(DefaultStyle::Radius);
        ok->Fill()->SetColor(DefaultStyle::Accent);
        ok->Stroke()->SetKind(TBrushKind::None);
        ok->SetCursor(crHandPoint);
        ok->SetOnClick(TNotifyEvent::Bind<&TMessageBox::OkClick>(this));
        auto *caption = new TText(m_form);
        caption->SetParent(ok);
        caption->SetAlign(TAlignLayout::Client);
        // The caption covers the whole button; if it took the mouse, clicks would land on it and
        // not on the rectangle that has the handler.
        caption->SetHitTest(false);
        caption->TextSettings()->Font()->SetFamily(DefaultStyle::FontFamily());
        caption->TextSettings()->Font()->SetSize(14);
        caption->TextSettings()->Font()->SetStyle(TFontStyle::fsBold);
        caption->TextSettings()->SetFontColor(DefaultStyle::Face);
        caption->TextSettings()->SetHorzAlign(TTextAlign::Center);
        caption->SetText(TDialogService::OkText());

        if (!over.isEmpty()) {
            const QPoint centre = over.center();
            m_form->SetLeft(centre.x() - int(width) / 2);
            m_form->SetTop(centre.y() - height / 2);
        } else {
            m_form->SetPosition(TFormPosition::ScreenCenter);
        }
    }

    ~TMessageBox()
    {
        // The form may already be gone, which makes the pointer null, or be in the middle of its
        // destruction; freeing it then would destroy it twice.
        if (m_form && !m_form->IsDestroying())
            TObject::Free(m_form.data());
    }

    void Run()
    {
        const QPointer<TCommonCustomForm> form(m_form.data());
        OpenBoxes().append(form);
        m_form->ShowModal(); // returns also when the form is freed meanwhile
        // If the form was freed meanwhile, this pointer is null by now and matches the null
        // entries. The second call drops null entries when this form is still alive.
        OpenBoxes().removeAll(form);
        OpenBoxes().removeAll(QPointer<TCommonCustomForm>());
    }

    void OkClick(TObject *) { End(); }

    void Key(TObject *, Word &key, QChar &keyChar, TShiftState)
    {
        // The character is tested too, for a space that comes without its key code. Clearing both
        // values marks the stroke as used.
        if (key == vkReturn || key == vkEscape || key == vkSpace || keyChar == QLatin1Char(' ')) {
            key = 0;
            keyChar = QChar();
            End();
        }
    }

    // Closing only hides the form. Its memory stays with the destructor, so Run can still return
    // through it.
    void Closing(TObject *, TCloseAction &action) { action = TCloseAction::caHide; }

private:
    void End()
    {
        // A result is set only while the form runs modally, so a second click or key after the end
        // changes nothing.
        if (m_form && m_form->IsModal())
            m_form->SetModalResult(mrOk);
    }

    QPointer<TForm> m_form;
};

} // namespace

void TDialogService::ShowMessage(const QString &text)
{
    // The hook is optional, and calling an empty std::function would throw.
    if (BeforeShow)
        GuardedCall([&] { BeforeShow(text); });
    TMessageBox box(text);
    box.Run();
}

void TDialogService::CloseMessageBoxes()
{
    // Walks a copy, because Run takes entries out of the shared list as boxes end.
    const QList<QPointer<TCommonCustomForm>> boxes = OpenBoxes();
    for (const QPointer<TCommonCustomForm> &form : boxes)
        if (form && form->IsModal())
            form->SetModalResult(mrOk);
}

// The pointers returned are plain ones: they hold no form alive and are good only until the box
// ends.
QList<TCommonCustomForm *> TDialogService::OpenMessageBoxes()
{
    QList<TCommonCustomForm *> out;
    for (const QPointer<TCommonCustomForm> &form : OpenBoxes())
        if (form)
            out.append(form.data());
    return out;
}
