// The everyday members that need a user or a clipboard, on a form a script made with the
// script's routines as handlers: Enter and Escape reaching the default and cancel buttons, the
// memo's and the edit's clipboard through the clipboard service (and with none), letter case
// of typed text, and a list box's multi-select clicks.

#include "UiScriptHost.h"

#include "FMX.Clipboard.h"
#include "FMX.Edit.h"
#include "FMX.Forms.h"
#include "FMX.ListBox.h"
#include "FMX.Memo.h"
#include "FMX.StdCtrls.h"

#include <QGraphicsView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

void PressKeyOn(TCommonCustomForm &form, int key, const QString &text = {})
{
    QPointer<QGraphicsView> view(form.View()); // a handler may free the form
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(view, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    if (view)
        QCoreApplication::sendEvent(view, &up);
}

void ClickItem(TCommonCustomForm &form, const TControl &control, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    const TRectF r = control.GetAbsoluteRect();
    const QPointF at((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    QWidget *viewport = form.View()->viewport();
    QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, mods);
    QCoreApplication::sendEvent(viewport, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, mods);
    QCoreApplication::sendEvent(viewport, &release);
}

class TMemberClipboard final : public IFMXClipboardService {
public:
    QString GetClipboard() override { return text; }
    void SetClipboard(const QString &t) override { text = t; }
    QString text;
};

// A shown form: a hidden default button before the visible one, a cancel button, an edit, a
// memo and a list box of six items; the buttons say when they are clicked.
const char *const kEverydayUnit = R"(var F, Hidden, Ok, Cancel, E, M, L, I;

procedure Clicked(Sender);
begin
  ShowMessage('clicked ' + Sender.Name);
end;

function Place(C, AName, Y);
begin
  Result := C;
  Result.Parent := F;
  Result.Name := AName;
  Result.SetBounds(10, Y, 150, 24);
end;

begin
  F := TForm.Create(nil);
  F.ClientWidth := 400;
  F.ClientHeight := 400;
  Hidden := Place(TButton.Create(F), 'Hidden', 0);
  Hidden.Default := True; Hidden.Visible := False; Hidden.OnClick := 'Clicked';
  Ok := Place(TButton.Create(F), 'Ok', 30);
  Ok.Default := True; Ok.OnClick := 'Clicked';
  Cancel := Place(TButton.Create(F), 'Cancel', 60);
  Cancel.Cancel := True; Cancel.OnClick := 'Clicked';
  E := Place(TEdit.Create(F), 'Edit', 90);
  M := Place(TMemo.Create(F), 'Memo', 120);
  M.Height := 60;
  L := Place(TListBox.Create(F), 'List', 200);
  L.Height := 150;
  for I := 0 to 5 do L.Items.Add('item' + IntToStr(I));
  F.Show;
  ShowMessage(F);
end.)";

class EverydayMembers : public testing::Test {
protected:
    void SetUp() override
    {
        host.Run(QString::fromLatin1(kEverydayUnit));
        formHandle = host.shown.last();
        form = host.Shown<TCommonCustomForm>(int(host.shown.size()) - 1);
        ASSERT_NE(form, nullptr);
        ProcessDeferred();
        host.shown.clear();
    }
    void TearDown() override
    {
        TClipboardServices::Reset();
        TObject::Free(form.data());
        ProcessDeferred();
    }
    template <typename T>
    T *Find(const char *name) const
    {
        return dynamic_cast<T *>(form->FindComponent(QString::fromLatin1(name)));
    }
    // Runs a unit against the form: F is the form, E the edit, M the memo, L the list box.
    void Script(const QString &body)
    {
        const QString error = host.RunForError(
            QStringLiteral("var F, E, M, L, P;\nbegin\n  F := %1;\n  E := F.FindComponent('Edit');\n"
                           "  M := F.FindComponent('Memo');\n  L := F.FindComponent('List');\n%2\nend.")
                .arg(formHandle, body));
        EXPECT_TRUE(error.isEmpty()) << qPrintable(error);
    }

    TUiScriptHost host;
    QString formHandle;
    QPointer<TCommonCustomForm> form;
};

} // namespace

// Enter clicks the first visible default button, Escape the cancel button, unless the focused
// control takes the key: a focused button clicks itself, a memo takes Enter as a line break. A
// disabled default button is passed over.
TEST_F(EverydayMembers, EnterAndEscapeClickTheDefaultAndCancelButtons)
{
    auto *edit = Find<TEdit>("Edit");
    auto *memo = Find<TMemo>("Memo");
    auto *cancel = Find<TButton>("Cancel");
    ASSERT_TRUE(edit && memo && cancel);
    edit->SetFocus();
    PressKeyOn(*form, Qt::Key_Return);
    PressKeyOn(*form, Qt::Key_Escape);
    EXPECT_EQ(host.shown, (QStringList{"clicked Ok", "clicked Cancel"}));

    host.shown.clear();
    cancel->SetFocus();
    PressKeyOn(*form, Qt::Key_Return);
    EXPECT_EQ(host.shown, QStringList{"clicked Cancel"}) << "the focused button clicks itself";

    host.shown.clear();
    memo->SetFocus();
    PressKeyOn(*form, Qt::Key_A, QStringLiteral("a"));
    PressKeyOn(*form, Qt::Key_Return, QStringLiteral("\r"));
    PressKeyOn(*form, Qt::Key_B, QStringLiteral("b"));
    EXPECT_TRUE(host.shown.isEmpty()) << qPrintable(host.shown.join(u','));
    EXPECT_EQ(memo->GetText(), "a\nb");

    host.shown.clear();
    edit->SetFocus();
    Script(QStringLiteral("  F.FindComponent('Ok').Enabled := False; F.FindComponent('Cancel').Cancel := False;"));
    PressKeyOn(*form, Qt::Key_Return);
    PressKeyOn(*form, Qt::Key_Escape);
    EXPECT_TRUE(host.shown.isEmpty()) << qPrintable(host.shown.join(u','));
}

// Copy, cut and paste go through the clipboard service; what is pasted can be undone; without a
// service, and in a read-only or password field, nothing changes.
TEST_F(EverydayMembers, TheClipboardMembersUseTheClipboardService)
{
    TMemberClipboard clipboard;
    TClipboardServices::Set(&clipboard);
    Script(QStringLiteral(R"(
  M.Text := 'one' + #10 + 'two';
  M.SelStart := 2; M.SelLength := 3; M.CopyToClipboard;
  ShowMessage(M.SelText);
  M.GoToTextEnd; M.PasteFromClipboard; ShowMessage(M.Lines.CommaText);
  M.UnDo; ShowMessage(M.Lines.CommaText);
  M.SelStart := 0; M.SelLength := 4; M.CutToClipboard; ShowMessage(M.Text);
  E.Text := 'secret'; E.SelectAll; E.CopyToClipboard;
  E.Password := True; E.SelStart := 0; E.SelLength := 2; E.CopyToClipboard; E.CutToClipboard;
  ShowMessage(E.Text);
  E.Password := False; E.ReadOnly := True; E.PasteFromClipboard; ShowMessage(E.Text);
  E.ReadOnly := False; E.GoToTextEnd; E.PasteFromClipboard; ShowMessage(E.Text);)"));
    EXPECT_EQ(host.shown, (QStringList{"e\nt", "one,twoe,t", "one,two", "two", "secret", "secret", "secretsecret"}));
    EXPECT_EQ(clipboard.text, "secret");

    host.shown.clear();
    TClipboardServices::SetNone();
    Script(QStringLiteral(R"(
  M.Text := 'abc'; M.SelectAll; M.CutToClipboard; M.PasteFromClipboard; ShowMessage(M.Text);
  E.Text := 'xyz'; E.SelectAll; E.CutToClipboard; E.PasteFromClipboard; ShowMessage(E.Text);)"));
    EXPECT_EQ(host.shown, (QStringList{"abc", "xyz"}));
}

// Typed and pasted text takes the edit's letter case as it comes in.
TEST_F(EverydayMembers, TypedTextTakesTheEditsLetterCase)
{
    TMemberClipboard clipboard;
    clipboard.text = QStringLiteral("MiXeD");
    TClipboardServices::Set(&clipboard);
    auto *edit = Find<TEdit>("Edit");
    ASSERT_NE(edit, nullptr);
    Script(QStringLiteral("  E.CharCase := ecUpperCase;"));
    edit->SetFocus();
    for (const QChar c : QStringLiteral("ab"))
        PressKeyOn(*form, c.toUpper().unicode(), QString(c));
    EXPECT_EQ(edit->GetText(), "AB");
    Script(QStringLiteral("  E.CharCase := ecLowerCase; E.GoToTextEnd; E.PasteFromClipboard; ShowMessage(E.Text);"));
    EXPECT_EQ(host.shown, QStringList{"abmixed"});
}

// Default: each click adds an item or takes it away. Extended: a click chooses one alone,
// Ctrl+click adds, Shift+click selects the range from the current item.
TEST_F(EverydayMembers, MultiSelectClicksFollowTheStyle)
{
    auto *list = Find<TListBox>("List");
    ASSERT_NE(list, nullptr);
    const auto selected = [&] {
        QString marks;
        for (int i = 0; i < list->Count(); ++i)
            marks += list->ItemByIndex(i)->GetIsSelected() ? u'x' : u'.';
        return marks + u' ' + QString::number(list->GetItemIndex());
    };
    Script(QStringLiteral("  L.MultiSelectStyle := 'Default';"));
    ClickItem(*form, *list->ItemByIndex(1));
    ClickItem(*form, *list->ItemByIndex(3));
    EXPECT_EQ(selected(), ".x.x.. 3");
    ClickItem(*form, *list->ItemByIndex(1));
    EXPECT_EQ(selected(), "...x.. 3");
    ClickItem(*form, *list->ItemByIndex(3));
    EXPECT_EQ(selected(), "...... -1");

    Script(QStringLiteral("  L.MultiSelectStyle := 'Extended';"));
    ClickItem(*form, *list->ItemByIndex(1));
    ClickItem(*form, *list->ItemByIndex(4), Qt::ShiftModifier);
    EXPECT_EQ(selected(), ".xxxx. 4");
    ClickItem(*form, *list->ItemByIndex(2), Qt::ControlModifier);
    EXPECT_EQ(selected(), ".x.xx. 4");
    ClickItem(*form, *list->ItemByIndex(0));
    EXPECT_EQ(selected(), "x..... 0");
    Script(QStringLiteral("  L.SelectAll; L.MultiSelectStyle := 'None';"));
    EXPECT_EQ(selected(), "x..... 0");
}
