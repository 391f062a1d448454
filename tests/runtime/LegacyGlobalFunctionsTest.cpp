// The legacy global routines through the real engine: texts, conversions with by-reference
// results, files, dates, the hook routines and the waiting input dialog.

#include "LegacyScripts.h"

#include "Vd.ScriptStringList.h"
#include "Vd.VandrelRttiBridge.h"

#include "FMX.Controls.h"
#include "System.DateUtils.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

// Calls the legacy global routines from Pascal units and compares the messages they show as one
// ordered list. Plain cases use RunPascal with a new scripter, while tests that need prepared
// dialog answers, extra classes or their own objects build a scripter and pass it to RunPascalIn.
// An uncaught error ends a unit, so a call expected to fail comes last or in a short unit of its
// own, and its text is read from the run's Error. The hook and dialog tests replace the runtime's
// side with lambdas and a dialog that the test closes itself.
TEST(LegacyGlobalFunctions, TextAndNumberRoutines)
{
    // Without the separator vdGetStringTo returns the whole text and vdGetStringAfter returns
    // nothing; with several, both split at the first, so 'a=b=c' gives a and b=c.
    // vdGetStringReplace ignores case, and UpperCase changes just the ASCII letters, leaving ç, ğ
    // and ı as they are.
    const TLegacyRun run = RunPascal(R"(
begin
  ShowMessage(vdGetStringTo('abc', 'x'));
  ShowMessage('[' + vdGetStringAfter('abc', 'x') + ']');
  ShowMessage(vdGetStringAfter('a=b=c', '='));
  ShowMessage(vdGetStringTo('a=b=c', '='));
  ShowMessage(vdGetStringReplace('aAa', 'a', 'b'));
  ShowMessage(vdStrToLan('Hello|Merhaba'));
  ShowMessage(vdStrToLan('Hello'));
  ShowMessage(UpperCase('çağrı'));
  ShowMessage(IntToStr(Round(2.5)) + ' ' + IntToStr(Round(3.5)) + ' ' + IntToStr(Round(-2.5)));
  ShowMessage(BoolToStr(True));
  ShowMessage(StrToBool('0'));
  ShowMessage(StrToBool('tRuE'));
  ShowMessage(QuotedStr('it''s'));
  ShowMessage(IfThenStr(False, 'yes', 'no'));
  ShowMessage(IfThenInt(True, 1, 2) + IfThenFloat(False, 1, 0.5));
  ShowMessage(IntToHex(-1, 2) + ' ' + IntToHex(255, 4));
  ShowMessage(StrToInt('0x1F') + StrToInt('$10'));
  ShowMessage(vdInteger('2.5'));
  ShowMessage(Ask('Sure?'));
  ShowMessage('[' + APISearchBooks('x') + ']');
end.
)");
    ASSERT_TRUE(run.Error.isEmpty()) << qPrintable(run.Error);
    // Round takes halves to the even neighbour: 2.5 gives 2 and 3.5 gives 4. IntToHex treats its
    // second argument as a minimum width, so -1 still shows eight digits. 0x1F and $10 are both
    // read as hexadecimal, 31 + 16 = 47.
    const QStringList expected = {"abc", "[]", "b=c", "a", "bbb", "Hello", "Hello", "çAğRı", "2 4 -2", "True",
                                  "False", "True", "'it''s'", "no", "1.5", "FFFFFFFF 00FF", "47", "2", "False", "[]"};
    EXPECT_EQ(run.Shown, expected);

    // A unit of its own, because the error ends the run and would hide the results above.
    const TLegacyRun bad = RunPascal("begin\n  StrToBool('yes');\nend.");
    EXPECT_TRUE(bad.Error.contains("not a valid boolean value")) << qPrintable(bad.Error);
}

TEST(LegacyGlobalFunctions, TryConversionsStoreOnlyOnSuccess)
{
    const TLegacyRun run = RunPascal(R"(
var v, ok;
begin
  v := 7;
  ok := TryStrToInt('12x', v);
  ShowMessage(VarToStr(ok) + ' ' + VarToStr(v));
  ok := TryStrToInt('$1F', v);
  ShowMessage(VarToStr(ok) + ' ' + VarToStr(v));
  ok := TryStrToInt('99999999999', v);
  ShowMessage(VarToStr(ok) + ' ' + VarToStr(v));
  ok := TryStrToFloat('nope', v);
  ShowMessage(VarToStr(ok) + ' ' + VarToStr(v));
  ok := TryStrToFloat('2.5', v);
  ShowMessage(VarToStr(ok) + ' ' + VarToStr(v));
end.
)");
    ASSERT_TRUE(run.Error.isEmpty()) << qPrintable(run.Error);
    // v starts at 7 and keeps it through '12x'. $1F stores 31, which then survives 99999999999,
    // too large for 32 bits, and 'nope'. The last call stores 2.5, so v can change from an integer
    // to a float.
    EXPECT_EQ(run.Shown, QStringList({"False 7", "True 31", "False 31", "False 31", "True 2.5"}));
}

TEST(LegacyGlobalFunctions, FilesKeepTheirByteOrderMarkOutOfTheText)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString path = QDir(temp.path()).filePath(QStringLiteral("note.txt"));
    // Both paths are filled in by a single arg call, so a percent sign within a path is not taken
    // for a placeholder. %1 is the full file name and %2 its folder.
    const TLegacyRun run = RunPascal(QStringLiteral(R"(
begin
  ShowMessage(vdSaveToFile('%1', 'çay'));
  ShowMessage(vdLoadFromFile('%1'));
  ShowMessage(vdFileExists('note.txt', '%2'));
  ShowMessage(vdFileExists('', '%2'));
  ShowMessage(vdFileExists('%1', ''));
  ShowMessage(vdFileExists('missing.txt', '%2'));
end.
)").arg(path, temp.path()));
    ASSERT_TRUE(run.Error.isEmpty()) << qPrintable(run.Error);
    // vdSaveToFile answers the path it wrote. vdFileExists joins the name to the folder, takes the
    // name as a full path when the folder is empty, and answers False for an empty name.
    EXPECT_EQ(run.Shown, QStringList({path, "çay", "True", "False", "True", "False"}));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Three bytes of UTF-8 mark, then C3 A7 for ç. The mark is in the file, yet the text loaded
    // above came back without it.
    EXPECT_TRUE(file.readAll().startsWith("\xEF\xBB\xBF\xC3\xA7"));

    const TLegacyRun missing = RunPascal(QStringLiteral("begin\n  vdLoadFromFile('%1/none');\nend.").arg(temp.path()));
    EXPECT_TRUE(missing.Error.contains("Cannot open file")) << qPrintable(missing.Error);
}

TEST(LegacyGlobalFunctions, DateArithmeticWorksInWholeUnits)
{
    const TLegacyRun run = RunPascal(R"(
var a, b;
begin
  a := EncodeDate(2024, 2, 28) + EncodeTime(23, 0, 0, 0);
  b := IncMinute(IncHour(a, 23), 59);
  ShowMessage(IntToStr(DaysBetween(a, b)) + ' ' + IntToStr(DaysBetween(b, a)) + ' ' + IntToStr(HoursBetween(b, a)));
  b := IncDay(a, 2);
  ShowMessage(IntToStr(YearOf(b)) + '-' + IntToStr(MonthOf(b)) + '-' + IntToStr(DayOf(b)) + ' ' + IntToStr(HourOf(b)));
  ShowMessage(DateToISO8601(IncSecond(a, 90)));
  ShowMessage(DateTimeToUnix(EncodeDate(1970, 1, 2)));
  ShowMessage(DateToISO8601(UnixToDateTime(86400)));
  ShowMessage(DateToISO8601(ISO8601ToDate('2024-03-01T10:00:00+02:00')));
  ShowMessage(SecondsBetween(ISO8601ToDate('2024-03-01T10:00:00Z'), ISO8601ToDate('2024-03-01T10:00:00.000')));
end.
)");
    ASSERT_TRUE(run.Error.isEmpty()) << qPrintable(run.Error);
    // 23 hours 59 minutes is no whole day, and swapping the arguments does not change the sign.
    // 2024 is a leap year, so two days after 28 February is 1 March, with hour 23 kept. 10:00 at
    // +02:00 becomes 08:00 UTC, and a text without a zone is read as UTC, hence 0 seconds between
    // the last two.
    EXPECT_EQ(run.Shown, QStringList({"0 0 23", "2024-3-1 23", "2024-02-28T23:01:30.000Z", "86400",
                                      "1970-01-02T00:00:00.000Z", "2024-03-01T08:00:00.000Z", "0"}));

    const TLegacyRun bad = RunPascal("begin\n  ISO8601ToDate('yesterday');\nend.");
    EXPECT_TRUE(bad.Error.contains("ISO 8601")) << qPrintable(bad.Error);
}

TEST(LegacyGlobalFunctions, HookRoutinesCallTheRuntime)
{
    QStringList calls;
    QStringList results;
    TVandrelRttiBridge::CallRoutineHook = [&](const QString &name) { calls << name; };
    TVandrelRttiBridge::SetGlobalResultHook = [&](const QString &value) { results << value; };
    TVandrelRttiBridge::AskAndCallHook = [&](const QString &q, const QString &yes, const QString &no) {
        calls << q + '/' + yes + '/' + no;
    };

    TAnsweringDialogs dialogs;
    TVdScripter scripter;
    RegisterLegacyApi(scripter);
    dialogs.InputAnswer = QStringLiteral("typed");
    // The answer is set although the dialog is cancelled, which proves that the typed text is then
    // ignored in favour of the default.
    dialogs.InputConfirmed = false;
    const TLegacyRun cancelled = RunPascalIn(scripter, dialogs, R"(
begin
  ShowMessage(InputAndCall('Title', 'default', 'Main.OnOk', 'Main.OnCancel'));
  CallProc('Other.Go');
  AskAndCall('Sure?', 'Yes', 'No');
end.
)");
    ASSERT_TRUE(cancelled.Error.isEmpty()) << qPrintable(cancelled.Error);
    EXPECT_EQ(cancelled.Shown, QStringList({"default"}));
    // Cancelling runs the fourth argument's routine, and the unit then goes on with its next
    // calls. The global result stays untouched, as the next check shows.
    EXPECT_EQ(calls, QStringList({"Main.OnCancel", "Other.Go", "Sure?/Yes/No"}));
    EXPECT_TRUE(results.isEmpty());

    calls.clear();
    // The same dialogs object serves both runs and collects messages, so without this "default"
    // would show up again in the second result.
    dialogs.Shown.clear();
    dialogs.InputConfirmed = true;
    // A new scripter, so that the first unit is not part of the second run.
    TVdScripter second;
    RegisterLegacyApi(second);
    const TLegacyRun accepted =
        RunPascalIn(second, dialogs, "begin\n  ShowMessage(InputAndCall('T', 'd', 'OnOk', 'OnCancel'));\nend.");
    EXPECT_EQ(accepted.Shown, QStringList({"typed"}));
    EXPECT_EQ(calls, QStringList({"OnOk"}));
    // On confirmation the typed text is handed over as the global result as well as returned, so
    // the OnOk routine has a place to read it from.
    EXPECT_EQ(results, QStringList({"typed"}));
    TVandrelRttiBridge::ReleaseAll();
}

namespace {

// An input dialog that stays open until the test closes or destroys it.
class TOpenDialogs : public TAnsweringDialogs {
public:
    // Stores the callback without calling it, so the caller keeps waiting until the test acts.
    QObject *OpenInputQuery(const QString &, const QString &, const QString &,
                            std::function<void(bool, const QString &)> onClose) override
    {
        Window = new QObject;
        OnClose = std::move(onClose);
        return Window;
    }
    // Owned by the test, which deletes it after an answer or in place of one.
    QObject *Window = nullptr;
    std::function<void(bool, const QString &)> OnClose;
};

} // namespace

TEST(LegacyGlobalFunctions, WaitingInputEndsWithTheAnswerOrTheDialog)
{
    TOpenDialogs dialogs;
    // Has to be queued before the call below, which does not return until the dialog ends. The
    // timer fires once events are processed, and by then OpenInputQuery has stored the callback.
    QTimer::singleShot(0, [&] { dialogs.OnClose(true, QStringLiteral("entered")); });
    QString value = QStringLiteral("start");
    EXPECT_TRUE(VdWaitInputQuery(QStringLiteral("Caption"), QString(), value));
    EXPECT_EQ(value, "entered");
    delete dialogs.Window;

    // Destroyed without an answer: the wait ends as a cancel and the value stays.
    QTimer::singleShot(0, [&] { delete dialogs.Window; });
    // The timer above captures dialogs by reference and reads Window when it fires. By then the
    // second call has put a new object there, so the one already deleted is not touched again.
    value = QStringLiteral("start");
    EXPECT_FALSE(VdWaitInputQuery(QStringLiteral("Caption"), QString(), value));
    EXPECT_EQ(value, "start");
}

// Def is the record's own string list: read as text, filled by line, assigned by copy, and
// never the script's to free.
TEST(LegacyGlobalFunctions, SuperRecordCopiesItsLines)
{
    TAnsweringDialogs dialogs;
    TVdScripter scripter;
    RegisterLegacyApi(scripter);
    // The unit creates a TStringList itself, so that class is registered in addition to the legacy
    // routines.
    TVdScriptStringList::RegisterTo(&scripter);
    const TLegacyRun run = RunPascalIn(scripter, dialogs, R"(
var a, b, l;
begin
  a := TSuperRecord.Create;
  a.X := 3;
  a.Def.Add('one');
  a.Def.Add('two');
  b := TSuperRecord.Create(a);
  a.X := 4;
  a.Def.Text := 'changed';
  ShowMessage(IntToStr(b.X) + ' ' + IntToStr(b.Y) + ' ' + IntToStr(b.Def.Count));
  ShowMessage(b.ObjToRec.X);
  ShowMessage(b.Def.CommaText);
  l := TStringList.Create;
  l.Add('given');
  a.Def := l;
  l.Free;
  ShowMessage(Trim(a.Def.Text));
  a.Def := nil;
  ShowMessage(IntToStr(a.Def.Count));
  try
    b.Def.Free;
  except
    ShowMessage('refused');
  end;
  ShowMessage(IntToStr(b.Def.Count));
  a.Free;
  b.Free;
end.
)");
    ASSERT_TRUE(run.Error.isEmpty()) << qPrintable(run.Error);
    // b was copied while a.X was 3 and Def held two lines, so later changes to a do not show in
    // it. 'given' outlives l.Free because the lines were copied. Assigning nil empties Def but
    // leaves a usable list with count 0. Freeing Def raises, and its two lines are still there
    // afterwards.
    EXPECT_EQ(run.Shown, QStringList({"3 0 2", "3", "one,two", "given", "0", "refused", "2"}));
}

TEST(LegacyGlobalFunctions, AnimationsTakeOnlyFrameworkObjects)
{
    TAnsweringDialogs dialogs;
    TVdScripter scripter;
    RegisterLegacyApi(scripter);
    // A control and a bare component, to separate what the animation routines accept from what
    // they refuse.
    TControl control(nullptr);
    TComponent plain(nullptr);
    scripter.AddObject(QStringLiteral("Box"), &control);
    scripter.AddObject(QStringLiteral("Plain"), &plain);
    const TLegacyRun run = RunPascalIn(scripter, dialogs, R"(
begin
  vdAnimateFloatWait(Box, 'Opacity', 0.25, 0.1, 0, 0);
  ShowMessage(Box.Opacity);
  vdAnimateFloat(nil, 'Opacity', 1, 0.1, 0, 0);
  vdAnimateFloatDelay(Plain, 'Opacity', 1, 0.1, 0.1, 0, 0);
end.
)");
    // The waiting form returns with the end value in place, so 0.25 can be read at once. nil is
    // passed over silently, and the plain component then ends the unit, so an error is expected
    // here and there is no check for an empty one.
    EXPECT_EQ(run.Shown, QStringList({"0.25"}));
    EXPECT_TRUE(run.Error.contains("Invalid class typecast")) << qPrintable(run.Error);
}
