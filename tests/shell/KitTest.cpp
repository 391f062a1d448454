// The widget kit: validation rules, responsive metrics, colours, the five-cell code entry, the
// focus and press looks, and a card with buttons drawn offscreen.

#include "ShellTestSupport.h"
#include "uAppUi.h"
#include "uAppValidation.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace {

TEST(Validation, PasswordAndEmailRules)
{
    struct Case {
        const char *text;
        bool password;
        bool email;
    } cases[] = {
        {"abc12", false, false},       // five characters are too few
        {"abcdef", false, false},      // letters only
        {"123456", false, false},      // digits only
        {"abc123", true, false},       // six, with a letter and a digit
        {" a 1  ", true, false},       // blanks count towards the length
        {"a@b.c", false, true},        // letters without a digit are no password
        {"  a@b.c \t", false, true},   // surrounding blanks are ignored by the e-mail rule
        {"@b.c", false, false},        // nothing before the at sign
        {"a@.c", false, false},        // nothing between the at sign and the last full stop
        {"a@b.", false, false},        // nothing after the last full stop
        {"a.b@c", false, false},       // the last full stop comes before the at sign
        {"ab@cd", false, false},       // no full stop
        {"", false, false},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(IsValidEmail(text), c.email) << c.text;
        EXPECT_EQ(IsValidPassword(text), c.password) << c.text;
    }
    // Letters and digits in the Unicode sense.
    EXPECT_TRUE(IsValidPassword(QStringLiteral("şifre١")));
}

TEST(Metrics, ColumnsPaddingAndColourScaling)
{
    const std::pair<float, int> columns[] = {{0, 1}, {599.9f, 1}, {600, 2}, {879.9f, 2}, {880, 3}, {1159, 3}, {1160, 4}};
    for (auto [width, expected] : columns)
        EXPECT_EQ(ColumnsForWidth(width), expected) << width;
    const std::pair<float, float> paddings[] = {{719, 16}, {720, 24}, {1023, 24}, {1024, 32}};
    for (auto [width, expected] : paddings)
        EXPECT_EQ(PagePaddingForWidth(width), expected) << width;
    EXPECT_EQ(ScaleColor(TAlphaColor(0xFF808080), 0.5f).Value, 0xFF404040u);
    EXPECT_EQ(ScaleColor(TAlphaColor(0x80FF0000), 2).Value, 0x80FF0000u); // red limited, alpha kept
    EXPECT_EQ(ScaleColor(TAlphaColor(0xFF102030), 0).Value, 0xFF000000u);
}

class CodeRowTest : public testing::Test {
protected:
    void SetUp() override
    {
        form.SetClientSize(304, 80);
        row = new TVerificationCodeRow(&form);
        row->Build(&form, &form, TRectF(0, 10, 304, 64));
        form.Show();
    }
    // Types one character as the keyboard would.
    void Type(const QString &chars)
    {
        for (QChar c : chars)
            row->Input()->Editor()->insert(QString(c));
    }
    TForm form;
    TVerificationCodeRow *row = nullptr;
};

TEST_F(CodeRowTest, PasteKeepsTheFirstFiveAndTypingUpperCases)
{
    row->Input()->Editor()->insert(QStringLiteral("123456789"));
    EXPECT_EQ(row->EnteredCode(), QStringLiteral("12345"));
    Type(QStringLiteral("7")); // a sixth character changes nothing
    EXPECT_EQ(row->EnteredCode(), QStringLiteral("12345"));

    row->Clear();
    Type(QStringLiteral("ab1"));
    EXPECT_EQ(row->EnteredCode(), QStringLiteral("AB1"));
    EXPECT_EQ(row->CellLabel(0)->GetText(), QStringLiteral("A"));
    EXPECT_EQ(row->CellLabel(2)->GetText(), QStringLiteral("1"));
    EXPECT_EQ(row->CellLabel(3)->GetText(), QString());

    // Separators, blanks and other letters are dropped among the first five characters.
    row->Clear();
    row->Input()->Editor()->insert(QStringLiteral("a-ç 9x"));
    EXPECT_EQ(row->EnteredCode(), QStringLiteral("A9"));
}

TEST_F(CodeRowTest, CellsFollowFocusTextAndError)
{
    row->FocusInput();
    Type(QStringLiteral("K7"));
    // The active cell is the next one to fill; filled cells carry the accent outline.
    EXPECT_EQ(row->Cell(2)->Stroke()->GetColor().Value, ShellColors::Accent.Value);
    EXPECT_FLOAT_EQ(row->Cell(2)->Stroke()->GetThickness(), 1.5f);
    EXPECT_EQ(row->Cell(2)->Fill()->GetColor().Value, ShellColors::FocusFill.Value);
    EXPECT_EQ(row->Cell(0)->Stroke()->GetColor().Value, ShellColors::Accent.Value);
    EXPECT_FLOAT_EQ(row->Cell(0)->Stroke()->GetThickness(), 1);
    EXPECT_EQ(row->Cell(4)->Stroke()->GetColor().Value, ShellColors::Line.Value);

    row->SetError(true);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(row->Cell(i)->Stroke()->GetColor().Value, ShellColors::Error.Value) << i;
    Type(QStringLiteral("q")); // any change of the text takes the error look away
    EXPECT_FALSE(row->HasError());
    EXPECT_EQ(row->Cell(0)->Stroke()->GetColor().Value, ShellColors::Accent.Value);

    row->Clear();
    EXPECT_EQ(row->EnteredCode(), QString());
    EXPECT_EQ(row->CellLabel(0)->GetText(), QString());
}

// As the member meets it: "11111" in the row, a click in its middle, Backspace six times and
// "82517" typed. The caret stays after the last character, so the old digits all go and the
// new ones fill the cells from the first; a selection made by a double click goes the same way.
TEST_F(CodeRowTest, TypingFillsTheCurrentCellAndBackspaceEmptiesFromTheEnd)
{
    QLineEdit *editor = row->Input()->Editor();
    const auto key = [editor](int code, const QString &text = QString()) {
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
        QCoreApplication::sendEvent(editor, &press);
        QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
        QCoreApplication::sendEvent(editor, &release);
    };
    const auto typeKeys = [&](const QString &chars) {
        for (QChar c : chars)
            key(c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_A + (c.toUpper().unicode() - 'A'), QString(c));
    };
    const auto mouse = [editor](QEvent::Type type) {
        const QPointF middle(editor->width() / 2.0, editor->height() / 2.0);
        QMouseEvent event(type, middle, editor->mapToGlobal(middle), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(editor, &event);
    };

    row->FocusInput();
    typeKeys(QStringLiteral("11111"));
    ASSERT_EQ(row->EnteredCode(), QStringLiteral("11111"));
    mouse(QEvent::MouseButtonPress);
    mouse(QEvent::MouseButtonRelease);
    EXPECT_EQ(editor->cursorPosition(), 5) << "the caret went back to the end";
    for (int i = 0; i < 6; ++i)
        key(Qt::Key_Backspace);
    EXPECT_EQ(row->EnteredCode(), QString());
    typeKeys(QStringLiteral("825"));
    EXPECT_EQ(row->CellLabel(2)->GetText(), QStringLiteral("5"));
    EXPECT_FLOAT_EQ(row->Cell(3)->Stroke()->GetThickness(), 1.5f) << "the next cell is shown as current";
    typeKeys(QStringLiteral("17"));
    EXPECT_EQ(row->EnteredCode(), QStringLiteral("82517"));

    // A double click selects a word in a plain field; here the caret stays at the end, so
    // Backspace takes the last character only.
    mouse(QEvent::MouseButtonPress);
    mouse(QEvent::MouseButtonDblClick);
    mouse(QEvent::MouseButtonRelease);
    key(Qt::Key_Backspace);
    EXPECT_EQ(row->EnteredCode(), QStringLiteral("8251"));
    typeKeys(QStringLiteral("9"));
    EXPECT_EQ(row->EnteredCode(), QStringLiteral("82519"));
}

TEST(Kit, FieldLooksFollowFocusAndPressFeedbackFollowsThePointer)
{
    TForm form;
    form.SetClientSize(320, 200);
    TRectangle *box = nullptr;
    TEdit *edit = CreateInputField(&form, &form, QStringLiteral("E-posta adresi"), TRectF(8, 8, 312, 56), box, false);
    TRectangle *other = nullptr;
    TEdit *second = CreateInputField(&form, &form, QStringLiteral("Şifre"), TRectF(8, 70, 312, 118), other, true);
    form.Show();
    ASSERT_EQ(edit->Parent(), box);
    EXPECT_TRUE(second->GetPassword());
    EXPECT_EQ(box->Fill()->GetColor().Value, ShellColors::FieldFill.Value);

    edit->SetFocus();
    EXPECT_EQ(box->Fill()->GetColor().Value, ShellColors::FocusFill.Value);
    EXPECT_EQ(box->Stroke()->GetColor().Value, ShellColors::Accent.Value);
    second->SetFocus();
    EXPECT_EQ(box->Fill()->GetColor().Value, ShellColors::White.Value); // left: white, grey outline
    EXPECT_EQ(box->Stroke()->GetColor().Value, ShellColors::Line.Value);
    SetCellError(box, true);
    EXPECT_EQ(box->Stroke()->GetColor().Value, ShellColors::Error.Value);
    EXPECT_FLOAT_EQ(box->Stroke()->GetThickness(), 1.5f);

    TRectangle *button = CreatePrimaryButton(&form, &form, QStringLiteral("Giriş Yap"), TRectF(8, 130, 312, 184), {});
    TUiHooks *hooks = TUiHooks::Instance();
    hooks->PressEnter(button);
    EXPECT_FLOAT_EQ(button->GetOpacity(), 0.94f);
    hooks->PressDown(button, TMouseButton::mbLeft, {}, 0, 0);
    EXPECT_FLOAT_EQ(button->GetOpacity(), 0.78f);
    hooks->PressUp(button, TMouseButton::mbLeft, {}, 0, 0); // the pointer is not over it
    EXPECT_FLOAT_EQ(button->GetOpacity(), 1);
    hooks->PressDown(&form, TMouseButton::mbLeft, {}, 0, 0); // not a control: nothing happens
    EXPECT_EQ(ButtonCaption(button)->GetText(), QStringLiteral("Giriş Yap"));
}

// A card with the kit's buttons, fields and a check box, drawn offscreen: the primary button is
// accent blue with a white caption, the secondary white with a grey outline, the card white.
TEST(Kit, CardWithButtonsGrab)
{
    TForm form;
    form.SetClientSize(360, 360);
    form.Fill()->SetKind(TBrushKind::Solid);
    form.Fill()->SetColor(TAlphaColor(0xFFE9EEF5));
    TRectangle *card = CreateCard(&form, &form, TRectF(20, 20, 340, 340), 18);
    AddShadow(card, TAlphaColor(0xFF143336), 0.14f, 3, 90, 0.26f);
    CreateLabel(&form, card, QStringLiteral("Hoş geldin & devam et"), TRectF(16, 12, 304, 44), ShellColors::Ink,
                true, TTextAlign::Leading, 18);
    TRectangle *box = nullptr;
    CreateInputField(&form, card, QStringLiteral("E-posta adresi"), TRectF(16, 56, 304, 104), box, false);
    TPath *check = nullptr;
    TRectangle *checkBox = CreateCheckBox(&form, card, TRectF(16, 118, 34, 136), check);
    SetBoxLook(checkBox, ShellColors::Accent, ShellColors::Accent, 1);
    check->SetVisible(true);
    CreateLabel(&form, card, QStringLiteral("Beni hatırla"), TRectF(42, 114, 304, 140), ShellColors::Muted, false,
                TTextAlign::Leading, 12);
    CreatePrimaryButton(&form, card, QStringLiteral("Giriş Yap"), TRectF(16, 156, 304, 210), {});
    CreateSecondaryButton(&form, card, QStringLiteral("Google ile devam et"), TRectF(16, 222, 304, 276), {});
    TRectangle *gradient = CreateCard(&form, card, TRectF(16, 288, 304, 306), 6);
    ApplyGradient(gradient, ShellColors::Accent, TAlphaColor(0xFFEF7E64), false);
    form.Show();

    const QImage image = GrabForm(form, QStringLiteral("kit-card"));
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(CountNear(image, QRect(40, 180, 80, 20), ShellColors::Accent, 20), 1000); // primary fill
    EXPECT_GT(CountNear(image, QRect(100, 176, 130, 30), ShellColors::White, 40), 20);   // its caption
    EXPECT_GT(CountNear(image, QRect(40, 246, 40, 20), ShellColors::White, 10), 600);   // secondary fill
    EXPECT_GT(CountNear(image, QRect(100, 260, 160, 20), ShellColors::Ink, 90), 10);    // its caption
    EXPECT_GT(CountNear(image, QRect(36, 138, 18, 18), ShellColors::Accent, 30), 100);  // checked box
    EXPECT_GT(CountNear(image, QRect(36, 138, 18, 18), ShellColors::White, 60), 4);     // its tick
}

} // namespace
