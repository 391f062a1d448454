// The typed arrays, "Application", the value box and the small core objects through the real
// engine, and the URL routines with the opened addresses captured.

#include "LegacyScripts.h"

#include "Vd.LegacyCore.h"
#include "Vd.LegacyValue.h"
#include "Vd.ScriptRegistry.h"
#include "Vd.VandrelRttiBridge.h"

#include "FMX.Forms.h"

#include <QClipboard>
#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {

// Runs Pascal units against the typed arrays, the application facade, the value box and the small
// core objects, and compares the collected messages as one ordered list. RunWithCoreObjects adds
// the core classes and two global objects to the legacy routines, while the last test gets them
// from the central registration instead. TCapturedUrls makes itself the URL handler for its
// lifetime, so addresses land in a list rather than being opened. The URL handler, the runtime
// hooks, the application title and the clipboard are shared by the whole process, so what one test
// sets there can reach the next.
class TCapturedUrls : public IVdUrlHandler {
public:
    TCapturedUrls() { TVdUrlHandler::Set(this); }
    // Sets null rather than an earlier handler, so keep one instance alive at a time.
    ~TCapturedUrls() override { TVdUrlHandler::Set(nullptr); }
    // The fully encoded form keeps escapes such as %20 and %2B visible, so the tests can compare
    // them literally.
    void Open(const QUrl &url) override { Opened << url.toString(QUrl::FullyEncoded); }
    QStringList Opened;
};

// A scripter with the core classes and the global objects older scripts use.
TLegacyRun RunWithCoreObjects(const char *source)
{
    TAnsweringDialogs dialogs;
    TVdScripter scripter;
    RegisterLegacyApi(scripter);
    TVdLegacyCore::RegisterScriptClasses(&scripter);
    TvdValue::RegisterScriptClass(&scripter);
    // Both objects live in this function and are registered by address, so the unit has to run
    // before the return. The result carries strings and no reference to them.
    TVandrelOS os;
    TVdMath math;
    scripter.AddObject(QStringLiteral("VandrelOS"), &os);
    scripter.AddObject(QStringLiteral("vdMath"), &math);
    return RunPascalIn(scripter, dialogs, QString::fromUtf8(source));
}

} // namespace

// Bad indexes answer a neutral value instead of raising, so the whole unit runs through and
// run.Error stays empty.
TEST(LegacyCompatibility, TypedArraysNeverFailOnABadIndex)
{
    const TLegacyRun run = RunPascal(R"(
var a, s, w;
begin
  a := TVdArrayInteger.Create;
  ShowMessage(IntToStr(a.Count) + ' ' + IntToStr(a.GetItem(0)) + ' ' + VarToStr(a.RemoveAt(0)));
  a.Add(10); a.Add(20); a.Add(30);
  ShowMessage(a.RemoveAt(1));
  ShowMessage(IntToStr(a.GetItem(0)) + ' ' + IntToStr(a.GetItem(1)) + ' ' + IntToStr(a.Count));
  ShowMessage(a.RemoveAt(2));
  ShowMessage(IntToStr(a.SetItem(5, 7)) + ' ' + IntToStr(a.GetItem(-1)) + ' ' + IntToStr(a.Count));
  ShowMessage(a.RemoveAll);
  ShowMessage(a.RemoveAll);
  a.Free;
  s := TVdArrayString.Create;
  s.Add('x');
  ShowMessage(s.GetItem(0) + '[' + s.GetItem(3) + ']');
  s.Free;
  w := TVdArrayWord.Create;
  w.Add(65535);
  ShowMessage(w.GetItem(0));
  w.Free;
end.
)");
    ASSERT_TRUE(run.Error.isEmpty()) << qPrintable(run.Error);
    // Reading the empty array gives 0 and removing from it gives False. Removing index 1 of 10,
    // 20, 30 leaves 10 and 30, so index 2 is then out of range. SetItem(5, 7) answers 7 but stores
    // nothing, as the count stays 2. RemoveAll answers True on an empty array too, a missing
    // string reads as empty text, and 65535 is the largest 16-bit word.
    EXPECT_EQ(run.Shown, QStringList({"0 0 False", "True", "10 30 2", "False", "7 0 2", "True", "True", "x[]", "65535"}));
}

// The application object as a project sees it: the project's title, its main form (none here)
// and Terminate, which reaches the project host's hook and never the program's application.
TEST(LegacyCompatibility, ApplicationIsTheProjectsFacade)
{
    // A marker on the program's own application object: the script must read an empty title
    // instead of this one, and the title it sets must not arrive here.
    Application()->SetTitle(QStringLiteral("Shell title"));
    int terminations = 0;
    TVdLegacyCompatibility::TerminateHook = [&] { ++terminations; };
    const TLegacyRun run = RunPascal("begin\n  Application.ProcessMessages;\n  ShowMessage(Application.Title);\n"
                                     "  Application.Title := 'Orders';\n  ShowMessage(Application.Title);\n"
                                     "  ShowMessage(VarToStr(Assigned(Application.MainForm)));\n"
                                     "  ShowMessage(VarToStr(Application.Terminated));\n  Application.Terminate;\n"
                                     "  Application.Terminate;\n  ShowMessage(VarToStr(Application.Terminated));\nend.");
    // Reset before the assertions, because a failed ASSERT leaves the test at once and the hook
    // refers to a local counter.
    TVdLegacyCompatibility::TerminateHook = nullptr;
    ASSERT_TRUE(run.Error.isEmpty()) << qPrintable(run.Error);
    EXPECT_EQ(run.Shown, QStringList({"", "Orders", "False", "False", "True"}));
    // The script calls Terminate twice; the second call finds the project already terminated and
    // does not reach the hook.
    EXPECT_EQ(terminations, 1);
    EXPECT_FALSE(Application()->Terminated());
    EXPECT_EQ(Application()->GetTitle(), QStringLiteral("Shell title"));

    // A new project starts afresh; the shell's own objects stay out of reach.
    const TLegacyRun next = RunPascal("begin\n  ShowMessage(VarToStr(Application.Terminated) + Application.Title);\n"
                                      "  Application.Free;\nend.");
    // The message joins Terminated and Title, so a bare "False" shows both back at their starting
    // values. Free raises after the message, which is why there is a shown line as well as an
    // error.
    EXPECT_EQ(next.Shown, QStringList({"False"}));
    EXPECT_TRUE(next.Error.contains(QStringLiteral("not owned by the script"))) << qPrintable(next.Error);
    // Reading ActiveForm ends the unit with an error, unlike MainForm, which reads as nil.
    const TLegacyRun active = RunPascal("begin\n  ShowMessage(VarToStr(Application.ActiveForm));\nend.");
    EXPECT_FALSE(active.Error.isEmpty());
}

// Escapes are made from the UTF-8 bytes: ç is C3 A7 and gives two of them. A blank becomes %20 and
// a plus sign %2B, so the two stay distinct. The tilde is escaped, while @, parentheses and
// !$'*-._ pass through.
TEST(LegacyCore, UrlComponentsAreEncodedByteWise)
{
    const struct {
        const char *Text;
        const char *Encoded;
    } cases[] = {
        {"(x)", "(x)"},
        {"ç", "%C3%A7"},
        {"a b+c", "a%20b%2Bc"},
        {"me@host.com", "me@host.com"},
        {"!$'*-._~&=?/", "!$'*-._%7E%26%3D%3F%2F"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(EncodeUrlComponent(QString::fromUtf8(c.Text)), QLatin1String(c.Encoded)) << c.Text;
}

TEST(LegacyCore, VandrelOSOpensOnlyMessageWebAndPhoneAddresses)
{
    TCapturedUrls urls;
    const TLegacyRun run = RunWithCoreObjects(R"(
begin
  VandrelOS.OpenSMS('123', 'a b+c');
  VandrelOS.OpenSMS('123', '');
  VandrelOS.Dial('+90 555');
  VandrelOS.OpenEmail('me@host.com');
  VandrelOS.OpenURL('https://example.com/a?b=1');
  VandrelOS.OpenURL('   ');
  VandrelOS.OpenURL('file:///etc/passwd');
  VandrelOS.OpenURL('javascript:alert(1)');
  VandrelOS.OpenURL('/usr/bin/xterm');
  VandrelOS.OpenEmail('x@y.z?bcc=all@y.z', 'Hi there', 'Body');
  TVandrelOS.Dial('1');
end.
)");
    ASSERT_TRUE(run.Error.isEmpty()) << qPrintable(run.Error);
    // Eleven calls give seven addresses. The blank, file, javascript and plain path addresses are
    // dropped silently, without an error in the script. An empty SMS text leaves out the body
    // part, while a mail keeps empty subject and body fields. The ? and = inside the mail address
    // are escaped, so "bcc" stays part of the address and does not become a field. The last call
    // goes through the class name instead of the global object.
    EXPECT_EQ(urls.Opened, QStringList({"sms:123?body=a%20b%2Bc", "sms:123", "tel:%2B90%20555",
                                        "mailto:me@host.com?subject=&body=", "https://example.com/a?b=1",
                                        "mailto:x@y.z%3Fbcc%3Dall@y.z?subject=Hi%20there&body=Body", "tel:1"}));
}

TEST(LegacyCore, ValueBoxKeepsTheKindItWasGiven)
{
    const TLegacyRun run = RunWithCoreObjects(R"(
var v, failed;
begin
  v := TvdValue.Create;
  ShowMessage(v.ToString);
  ShowMessage(VarIsNull(v.AsVariant));
  v.SetVariant('text');
  ShowMessage(v.AsString);
  failed := False;
  try v.AsObject; except failed := True; end;
  ShowMessage(failed);
  v.SourceValue := 42;
  ShowMessage(IntToStr(v.AsInteger + v.ToInteger) + ' ' + IntToStr(v.AsInt64) + ' ' + v.ToString);
  failed := False;
  try v.AsString; except failed := True; end;
  ShowMessage(failed);
  v.SetVariant(Null);
  ShowMessage(VarIsNull(v.SourceValue));
  v.SetVariant(True);
  ShowMessage(v.AsBoolean);
  v.Free;
end.
)");
    ASSERT_TRUE(run.Error.isEmpty()) << qPrintable(run.Error);
    // The As readers insist on the stored kind: AsObject raises on a text and AsString raises on
    // the number 42, although ToString writes that number. 84 is AsInteger plus ToInteger. Setting
    // Null brings the box back to reading as Null.
    EXPECT_EQ(run.Shown, QStringList({"(empty)", "True", "text", "True", "84 42 42", "True", "True", "True"}));
}

TEST(LegacyCore, GenerateRandomNeverReachesItsUpperBound)
{
    TVdMath math;
    // An empty or reversed range answers the first bound instead of failing.
    EXPECT_EQ(math.GenerateRandom(5, 5), 5);
    EXPECT_EQ(math.GenerateRandom(7, 3), 7);
    bool seen[2] = {false, false};
    // With two equally likely values, 200 draws practically cannot miss one of them. The ASSERT in
    // the loop also guards the index into seen.
    for (int i = 0; i < 200; ++i) {
        const int r = math.GenerateRandom(0, 2);
        ASSERT_TRUE(r == 0 || r == 1) << r;
        seen[r] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1]);
    // The distance between these bounds is 4294967295, which does not fit a signed 32-bit integer,
    // so the range must be worked out in a wider type.
    const int wide = math.GenerateRandom(INT32_MIN, INT32_MAX);
    EXPECT_LT(wide, INT32_MAX);
}

TEST(LegacyCore, UnitRunExposesTheCallerFormThenRunsTheUnit)
{
    QStringList calls;
    TvdUnit unit;
    unit.SetUnitName(QStringLiteral("Second"));
    unit.Run(); // outside a runtime: only the name is settled
    EXPECT_EQ(unit.GetCallerFormNameAs(), "CallerForm");

    TComponent form(nullptr);
    unit.SetCallerForm(&form);
    // Emptied so that Run has to fill in the default name again, this time with a form to expose.
    unit.SetCallerFormNameAs(QString());
    TVandrelRttiBridge::ExposeFormHook = [&](TComponent *f, const QString &name) {
        calls << QStringLiteral("expose %1 %2").arg(f == &form).arg(name);
    };
    TVandrelRttiBridge::RunUnitHook = [&](const QString &name) { calls << QStringLiteral("run ") + name; };
    unit.Run();
    // The form is exposed before the unit runs, so the unit can already find its caller by name.
    // The 1 is the result of comparing the form pointers.
    EXPECT_EQ(calls, QStringList({"expose 1 CallerForm", "run Second"}));
    TVandrelRttiBridge::ReleaseAll();
}

TEST(LegacyCore, ClipboardTakesTextWithItsBlanks)
{
    // A marker that shows whether the blank text below replaced the clipboard's content.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    TVdUtils utils;
    utils.SaveToClipBoard(QStringLiteral("   "));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
    utils.SaveToClipBoard(QStringLiteral("  kept  "));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "  kept  ");
}

// What a project scripter gets from the central registration: the maths library by bare name,
// the legacy routines, the typed arrays and the global objects of this part.
TEST(LegacyCore, TheCentralRegistrationBringsItAll)
{
    TCapturedUrls urls;
    TAnsweringDialogs dialogs;
    TVdScripter scripter;
    // This one call stands in for the separate registrations in RunWithCoreObjects.
    TVdScriptRegistry::RegisterTo(&scripter);
    const TLegacyRun run = RunPascalIn(scripter, dialogs, R"(
var q, r, v, a;
begin
  ShowMessage(RoundTo(2.5, 0));
  ShowMessage(SimpleRoundTo(-2.5, 0));
  ShowMessage(Min(2.5, 3));
  ShowMessage(DegNormalize(-90));
  ShowMessage(IsNan(Power(-8, 1/3)));
  ShowMessage(FutureValue(0.1, 2, -100, 0, 0));
  DivMod(7, 2, q, r);
  ShowMessage(IntToStr(q) + ' ' + IntToStr(r));
  v := 5;
  ShowMessage(VarToStr(TryStrToInt('$1F', v)) + ' ' + VarToStr(v));
  ShowMessage(VarToStr(TryStrToInt('12x', v)) + ' ' + VarToStr(v));
  a := TVdArrayInteger.Create;
  a.Add(10); a.Add(20); a.Add(30);
  ShowMessage(VarToStr(a.RemoveAt(1)) + ' ' + VarToStr(a.RemoveAt(2)));
  a.Free;
  VandrelOS.OpenSMS('123', 'a b+c');
  ShowMessage(vdMath.GenerateRandom(4, 5));
  ShowMessage('[' + Platform.OS + ']');
end.
)");
    ASSERT_TRUE(run.Error.isEmpty()) << qPrintable(run.Error);
    // The failed TryStrToInt leaves 31 in v. After the first RemoveAt two items remain, so index 2
    // answers False. GenerateRandom(4, 5) can give nothing but 4, as the upper bound is excluded.
    // The platform name differs between machines and is therefore compared with the object's own
    // answer.
    EXPECT_EQ(run.Shown, QStringList({"2", "-3", "2", "270", "True", "210", "3 1", "True 31", "False 31",
                                      "True False", "4", "[" + TVdPlatformInfo().GetOS() + "]"}));
    EXPECT_EQ(urls.Opened, QStringList({"sms:123?body=a%20b%2Bc"}));
}
