// Members of the framework's own classes as project code calls them, one table of the authors'
// lines in the three dialects (with what each did before these members were there): the geometry
// records' constructors, the canvas's FillText with its flags, a form's OnDestroy, the fields
// list's Clear, the form's KeyDown and a data set's IndexFieldNames. Then what the lines draw
// and the ways a form goes.

#include "ScriptMemberTable.h"

#include "FMX.Forms.h"
#include "FMX.Graphics.h"

#include <QPointer>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// Each row runs inside a unit of its dialect that offers: Q, a JSON data set of the amounts 5, 40
// and 12 (read in that order); Rows, its amounts in the order shown; Gone, an OnDestroy handler
// showing 'destroy' and the form's name; FormKey, an OnKeyDown handler turning the character 'a'
// into 'b'; K and C, variables for KeyDown.
const char *const kPascal = R"(var Q, F, E, R, B, K, C;
function Rows;
begin
  Result := '';
  Q.First;
  while not Q.Eof do
  begin
    Result := Result + ' ' + Q.FieldByName('Amount').AsString;
    Q.Next;
  end;
end;
procedure Gone(Sender);
begin
  ShowMessage('destroy ' + Sender.Name);
end;
procedure FormKey(Sender; var Key; var KeyChar; Shift);
begin
  if KeyChar = 'a' then KeyChar := 'b';
end;
begin
  Q := TVdJSonQuery.CreateFromJSON('[{"Amount":5},{"Amount":40},{"Amount":12}]');
  try
%1
  except
    ShowMessage(LastExceptionMessage);
  end;
  Q.Free;
end.)";

// The same unit in brace style: = assigns and == compares, and a single closing brace after the
// except part ends the whole try. It has to offer the same routines, variables and data as the
// Pascal one, because a row has just one list of expected messages for all three dialects.
const char *const kMirovan = R"(var Q, F, E, R, B, K, C;
function Rows
{
  Result = '';
  Q.First;
  while (not Q.Eof) {
    Result = Result + ' ' + Q.FieldByName('Amount').AsString;
    Q.Next;
  }
}
void Gone(Sender)
{
  ShowMessage('destroy ' + Sender.Name);
}
void FormKey(Sender; var Key; var KeyChar; Shift)
{
  if (KeyChar == 'a') KeyChar = 'b';
}
{
  Q = TVdJSonQuery.CreateFromJSON('[{"Amount":5},{"Amount":40},{"Amount":12}]');
  try
%1
  except
    ShowMessage(LastExceptionMessage);
  }
  Q.Free;
})";

// The Basic form of the unit. A function returns by assigning to its own name, ByRef stands where
// the others write var, and a quote inside a string is doubled, so the JSON text is the same as in
// the other two. Rows written for this unit join their statements with colons, since they arrive
// at %1 as one line.
const char *const kBasic = R"(Dim Q, F, E, R, B, K, C
Function Rows
  Rows = ""
  Q.First
  Do While Not Q.Eof
    Rows = Rows & " " & Q.FieldByName("Amount").AsString
    Q.Next
  Loop
End Function
Sub Gone(Sender)
  ShowMessage("destroy " & Sender.Name)
End Sub
Sub FormKey(Sender, ByRef Key, ByRef KeyChar, Shift)
  If KeyChar = "a" Then KeyChar = "b"
End Sub
Q = TVdJSonQuery.CreateFromJSON("[{""Amount"":5},{""Amount"":40},{""Amount"":12}]")
Try
%1
Catch
  ShowMessage(LastExceptionMessage)
End Try
Q.Free)";

// One row of the table: the same statements in three dialects with one expected result. A change
// to one dialect's text needs the same change in the other two, or they can no longer share After.
struct TAuthorsLine {
    const char *Name;
    const char *Pascal;
    const char *Mirovan;
    const char *Basic;
    // Only printed in the trace of a failing row; nothing compares it with a result.
    const char *Before; // what the line did before (the first message, or the error it raised)
    // The messages in order. A row that is meant to fail lists its error text here, because the
    // unit's except part shows LastExceptionMessage like an ordinary message.
    QStringList After;  // what it shows now
};

// Rows puts a space before each amount, so a sorted list reads " 5 12 40" with a leading space. In
// the last row 7 is appended to 5, 12, 40 and moves to second place on Post: RecNo gives "2" and
// the whole message is "2 5 7 12 40". RecNo is read before Rows is called, since Rows walks the
// data set and moves its position. In the KeyDown row FormKey turns 'a' into 'b'; the edit
// receives 'b' and C comes back as 'b', hence "bb".
const TAuthorsLine kLines[] = {
    {"TRectF.Create with four numbers",
     "R := TRectF.Create(1, 2, 11, 22); ShowMessage(FloatToStr(R.Width) + ' ' + FloatToStr(R.Bottom));",
     "R = TRectF.Create(1, 2, 11, 22); ShowMessage(FloatToStr(R.Width) + ' ' + FloatToStr(R.Bottom));",
     "R = TRectF.Create(1, 2, 11, 22) : ShowMessage(FloatToStr(R.Width) & \" \" & FloatToStr(R.Bottom))",
     "Too many parameters for method 'Create'. Expected 0 parameters", {"10 22"}},
    {"TRectF.Create at a point with a size",
     "R := TRectF.Create(TPointF.Create(5, 6), 10, 20); ShowMessage(FloatToStr(R.Right) + ' ' + FloatToStr(R.Bottom));",
     "R = TRectF.Create(TPointF.Create(5, 6), 10, 20); ShowMessage(FloatToStr(R.Right) + ' ' + FloatToStr(R.Bottom));",
     "R = TRectF.Create(TPointF.Create(5, 6), 10, 20) : ShowMessage(FloatToStr(R.Right) & \" \" & FloatToStr(R.Bottom))",
     "Too many parameters for method 'Create'. Expected 0 parameters", {"15 26"}},
    {"TRectF.Create between two points",
     "R := TRectF.Create(TPointF.Create(1, 1), TPointF.Create(4, 5)); ShowMessage(FloatToStr(R.Height));",
     "R = TRectF.Create(TPointF.Create(1, 1), TPointF.Create(4, 5)); ShowMessage(FloatToStr(R.Height));",
     "R = TRectF.Create(TPointF.Create(1, 1), TPointF.Create(4, 5)) : ShowMessage(FloatToStr(R.Height))",
     "Too many parameters for method 'Create'. Expected 0 parameters", {"4"}},
    {"TRectF.Create with numbers where a point goes",
     "R := TRectF.Create(1, 2, 3);", "R = TRectF.Create(1, 2, 3);", "R = TRectF.Create(1, 2, 3)",
     "Too many parameters for method 'Create'. Expected 0 parameters",
     {"Class TRectF has no constructor that takes these arguments"}},
    {"TPointF.Create",
     "ShowMessage(FloatToStr(TPointF.Create(3, 4).Length));", "ShowMessage(FloatToStr(TPointF.Create(3, 4).Length));",
     "ShowMessage(FloatToStr(TPointF.Create(3, 4).Length))",
     "Too many parameters for method 'Create'. Expected 0 parameters", {"5"}},
    {"FillText with flags and both alignments",
     "B := TBitmap.Create(40, 20); B.Canvas.BeginScene; B.Canvas.FillText(TRectF.Create(0, 0, 40, 20), 'x', False, 1, 0, 1, 0); "
     "B.Canvas.EndScene; B.Free; ShowMessage('drawn');",
     "B = TBitmap.Create(40, 20); B.Canvas.BeginScene; B.Canvas.FillText(TRectF.Create(0, 0, 40, 20), 'x', False, 1, 0, 1, 0); "
     "B.Canvas.EndScene; B.Free; ShowMessage('drawn');",
     "B = TBitmap.Create(40, 20) : B.Canvas.BeginScene : B.Canvas.FillText(TRectF.Create(0, 0, 40, 20), \"x\", False, 1, 0, 1, 0) : "
     "B.Canvas.EndScene : B.Free : ShowMessage(\"drawn\")",
     "Too many parameters for method 'Create'. Expected 0 parameters", {"drawn"}},
    {"OnDestroy of a freed form",
     "F := TForm.Create(nil); F.Name := 'Main'; F.OnDestroy := 'Gone'; F.Free; ShowMessage('freed');",
     "F = TForm.Create(nil); F.Name = 'Main'; F.OnDestroy = 'Gone'; F.Free; ShowMessage('freed');",
     "F = TForm.Create(Nothing) : F.Name = \"Main\" : F.OnDestroy = \"Gone\" : F.Free : ShowMessage(\"freed\")",
     "Unknown property or method 'OnDestroy'", {"destroy Main", "freed"}},
    {"Fields.Clear of a closed data set",
     "Q.Close; Q.Fields.Clear; ShowMessage('cleared');", "Q.Close; Q.Fields.Clear; ShowMessage('cleared');",
     "Q.Close : Q.Fields.Clear : ShowMessage(\"cleared\")", "Unknown property or method 'Clear'", {"cleared"}},
    {"Fields.Clear of an open data set",
     "Q.Fields.Clear;", "Q.Fields.Clear;", "Q.Fields.Clear", "Unknown property or method 'Clear'",
     {"Cannot perform this operation on an open dataset"}},
    {"KeyDown typing into the focused edit",
     "F := TForm.Create(nil); F.OnKeyDown := 'FormKey'; E := TEdit.Create(F); E.Parent := F; F.Show; E.SetFocus; "
     "K := 0; C := 'a'; F.KeyDown(K, C, 0); ShowMessage(E.Text + C); F.Free;",
     "F = TForm.Create(nil); F.OnKeyDown = 'FormKey'; E = TEdit.Create(F); E.Parent = F; F.Show; E.SetFocus; "
     "K = 0; C = 'a'; F.KeyDown(K, C, 0); ShowMessage(E.Text + C); F.Free;",
     "F = TForm.Create(Nothing) : F.OnKeyDown = \"FormKey\" : E = TEdit.Create(F) : E.Parent = F : F.Show : E.SetFocus : "
     "K = 0 : C = \"a\" : F.KeyDown(K, C, 0) : ShowMessage(E.Text & C) : F.Free",
     "Unknown property or method 'KeyDown'", {"bb"}},
    {"IndexFieldNames ascending",
     "Q.IndexFieldNames := 'Amount'; ShowMessage(Rows);", "Q.IndexFieldNames = 'Amount'; ShowMessage(Rows);",
     "Q.IndexFieldNames = \"Amount\" : ShowMessage(Rows)", " 5 40 12", {" 5 12 40"}},
    {"IndexFieldNames descending",
     "Q.IndexFieldNames := 'Amount:D'; ShowMessage(Rows);", "Q.IndexFieldNames = 'Amount:D'; ShowMessage(Rows);",
     "Q.IndexFieldNames = \"Amount:D\" : ShowMessage(Rows)", "Field 'Amount:D' not found", {" 40 12 5"}},
    {"IndexFieldNames emptied",
     "Q.IndexFieldNames := 'Amount'; Q.IndexFieldNames := ''; ShowMessage(Rows);",
     "Q.IndexFieldNames = 'Amount'; Q.IndexFieldNames = ''; ShowMessage(Rows);",
     "Q.IndexFieldNames = \"Amount\" : Q.IndexFieldNames = \"\" : ShowMessage(Rows)", " 5 40 12", {" 5 40 12"}},
    {"IndexFieldNames naming no field",
     "Q.IndexFieldNames := 'Amount:X';", "Q.IndexFieldNames = 'Amount:X';", "Q.IndexFieldNames = \"Amount:X\"",
     "Field 'Amount:X' not found", {"Field 'Amount:X' not found"}},
    {"A posted row moves to its place",
     "Q.IndexFieldNames := 'Amount'; Q.Append; Q.FieldByName('Amount').AsFloat := 7; Q.Post; ShowMessage(IntToStr(Q.RecNo) + Rows);",
     "Q.IndexFieldNames = 'Amount'; Q.Append; Q.FieldByName('Amount').AsFloat = 7; Q.Post; ShowMessage(IntToStr(Q.RecNo) + Rows);",
     "Q.IndexFieldNames = \"Amount\" : Q.Append : Q.FieldByName(\"Amount\").AsFloat = 7 : Q.Post : ShowMessage(Q.RecNo & Rows)",
     "4 5 40 12 7", {"2 5 7 12 40"}},
};

} // namespace

// Puts each row's text into the unit of its dialect and runs all three. Every script makes its own
// Q and frees it after the try, so an index or a posted record of one row can't reach the next.
TEST(FrameworkCalls, TheAuthorsLinesWorkInEachDialect)
{
    for (const TAuthorsLine &line : kLines) {
        // Both traces last for one turn of the loop, so a failure inside the shared helper still
        // names the row it belongs to.
        SCOPED_TRACE(line.Name);
        SCOPED_TRACE(std::string("before: ") + line.Before);
        // The finished sources need names of their own: the scripts below keep only bare pointers
        // from constData(), which would dangle if these byte arrays were temporaries.
        const QByteArray sources[] = {
            QString::fromUtf8(kPascal).arg(QString::fromUtf8(line.Pascal)).toUtf8(),
            QString::fromUtf8(kMirovan).arg(QString::fromUtf8(line.Mirovan)).toUtf8(),
            QString::fromUtf8(kBasic).arg(QString::fromUtf8(line.Basic)).toUtf8(),
        };
        // The order must match the sources above, as each language is paired with its text by
        // index alone.
        const TDialectScript scripts[] = {
            {slMRVPascal, sources[0].constData()},
            {slMirovan, sources[1].constData()},
            {slBasic, sources[2].constData()},
        };
        ExpectEachShows(scripts, line.After);
        // Work that a row put off is carried out here, before the next row starts.
        ProcessDeferred();
    }
}

namespace {

// Where the ink of a picture lies: the leftmost and rightmost columns with a visible pixel.
std::pair<int, int> InkColumns(const QImage &image)
{
    // Start values that any visible pixel replaces. A picture without ink gives back {width, -1},
    // so a caller has to look at last before it trusts either number.
    int first = image.width(), last = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    // Both columns are inclusive: ink in columns 3 to 9 gives {3, 9}.
    return {first, last};
}

} // namespace

// Leading text starts at the left edge, or with ftRightToLeft (the integer mask 1) at the right
// one.
TEST(FrameworkCalls, FillTextRightToLeftRunsFromTheRightEdge)
{
    TUiScriptHost host;
    host.Run(QStringLiteral(R"(var I, B;
begin
  for I := 0 to 1 do
  begin
    B := TBitmap.Create(200, 20);
    B.Canvas.BeginScene;
    B.Canvas.Fill.Color := $FF000000;
    B.Canvas.FillText(TRectF.Create(0, 0, 200, 20), 'iii', False, 1, I, 1);
    B.Canvas.EndScene;
    ShowMessage(B);
  end;
end.)"));
    ASSERT_EQ(host.shown.size(), 2);
    for (int i = 0; i < 2; ++i) {
        TBitmap *bitmap = host.Shown<TBitmap>(i);
        ASSERT_NE(bitmap, nullptr);
        const auto [first, last] = InkColumns(bitmap->Image());
        // Without this check an empty picture would pass both tests below: its last is -1, which
        // is less than 100, and its first is 200, which is greater than 100.
        ASSERT_GE(last, 0) << "no text drawn";
        if (i == 0)
            EXPECT_LT(last, 100) << "leading text at the left";
        else
            EXPECT_GT(first, 100) << "right to left, leading text at the right";
        // The script shows its bitmaps but does not free them, so the test does, once their pixels
        // have been read.
        TObject::Free(bitmap);
    }
}

// OnDestroy runs once however the form goes; a handler that raises or frees the form again does
// not keep it from going, and the error reaches the event exception handler.
TEST(FrameworkCalls, OnDestroyRunsOnceHoweverTheFormGoes)
{
    // The handler below holds this list by reference, so that handler must be replaced before the
    // test returns.
    QStringList errors;
    Application(); // made first: making it installs the program's own handler
    // An exception_ptr can't be read directly; rethrowing it is the way to get at the message.
    SetEventExceptionHandler([&errors](const std::exception_ptr &e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception &x) {
            errors << QString::fromUtf8(x.what());
        }
    });
    TUiScriptHost host;
    // Three forms go in three ways: the handler of 'Raises' fails, the one of 'Again' tries to
    // free its sender while it is already being freed, and 'Released' goes by Release instead of
    // Free. The last form is shown at the end so that the test can get hold of it while its
    // release is still pending.
    host.Run(QStringLiteral(R"(var F;
procedure Gone(Sender);
begin
  ShowMessage('destroy ' + Sender.Name);
end;
procedure Raising(Sender);
begin
  ShowMessage('raising ' + Sender.Name);
  Raise('boom');
end;
procedure FreeAgain(Sender);
begin
  try
    Sender.Free;
  except
    ShowMessage('again: ' + LastExceptionMessage);
  end;
end;
function NewForm(AName, Handler);
begin
  Result := TForm.Create(nil);
  Result.Name := AName;
  Result.OnDestroy := Handler;
end;
begin
  F := NewForm('Raises', 'Raising');
  F.Free;
  F := NewForm('Again', 'FreeAgain');
  F.Free;
  F := NewForm('Released', 'Gone');
  F.Release;
  ShowMessage(F);
end.)"));
    // The form is the last thing the script showed. A QPointer turns null when its object is
    // destroyed, which makes the moment of the release visible without touching a dead form.
    const QPointer<TCommonCustomForm> released(host.Shown<TCommonCustomForm>(int(host.shown.size()) - 1));
    ASSERT_TRUE(released);
    // Takes the form's own entry out, leaving just the routines' messages for the comparison
    // below.
    host.shown.removeLast();
    // Release only schedules the end of the form; this call carries it out, and 'destroy Released'
    // is shown during it.
    ProcessDeferred();
    EXPECT_FALSE(released) << "the release came due";
    // Each form appears once. The second Free inside FreeAgain is refused with an error and does
    // not start another OnDestroy.
    EXPECT_EQ(host.shown, (QStringList{"raising Raises", "again: Free: TForm is not owned by the script", "destroy Released"}));
    // Only 'boom' gets here. FreeAgain catches its own error in the script, so that one ends up as
    // a message instead.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("boom"))) << qPrintable(errors[0]);
    // Hands errors back to the application's own handling. Left in place, the earlier lambda would
    // write to a list that no longer exists once this test has ended.
    SetEventExceptionHandler([](const std::exception_ptr &e) { Application()->HandleException(e); });
}
