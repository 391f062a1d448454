// The registration spine: the order of its steps, the once-per-process steps, the family slots,
// what its own steps register, and the show methods of script form classes.

#include "EngineTexts.h"
#include "UiLanguage.h"
#include "Vd.EngineScriptRuntime.h"
#include "Vd.ScriptRegistry.h"
#include "Vd.VandrelRttiBridge.h"

#include "FMX.Forms.h"
#include "diEvents.h"
#include "diScripter.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

namespace {

// What RegisterTo did, step by step, on the scripters it was given.
struct TRecording {
    // For example, a first registration gives "RegisterEventDispatchers*", a later one in the same
    // process plain "RegisterEventDispatchers".
    QStringList Steps;    // each step's name, "*" appended when it did work
    QStringList Families; // the family slots called, with the scripter's tag
};
// The family slots hold plain function pointers that carry no context, so RecordFamily reaches the
// running fixture's recording through this global. SetUp points it at the fixture's member and
// TearDown clears it, so it never outlives that member.
TRecording *g_recording = nullptr;

// Each N makes a separate function with its own address, so a call tells which slot it came
// through. RecordFamily<1> called with the scripter tagged "first" appends "LegacyJSON@first". N
// indexes the eight names below, so it must stay within 0 to 7.
template <int N>
void RecordFamily(TdiCustomScripter *scripter)
{
    static const char *const names[] = {"NativeFmx",        "LegacyJSON", "LegacyCrypto", "LegacySensors",
                                        "LegacyInfrastructure", "LegacyDataAccess", "LegacyPack", "LegacySystem"};
    if (g_recording)
        g_recording->Families << QStringLiteral("%1@%2").arg(QLatin1String(names[N]), scripter->ClassName());
}

// A scripter that tells itself apart in the recording.
class TRecordingScripter : public TVdScripter {
public:
    explicit TRecordingScripter(QString tag) : FTag(std::move(tag)) {}
    // RecordFamily sees just a TdiCustomScripter pointer; this override is how the tag gets from
    // there into the recording.
    QString ClassName() const override { return FTag; }

private:
    QString FTag;
};

class ScriptRegistry : public testing::Test {
protected:
    void SetUp() override
    {
        // Families() hands out a reference to shared state, so the slots are copied here before
        // they are overwritten and put back in TearDown for whatever test runs next in the
        // process.
        saved = TVdScriptRegistry::Families();
        TVdScriptFamilies &f = TVdScriptRegistry::Families();
        // The initialisers go in by position, so the slot members' declaration order must match
        // the names array in RecordFamily; swapping two slots would make the recorded names come
        // out in the wrong order.
        f = {&RecordFamily<0>, &RecordFamily<1>, &RecordFamily<2>, &RecordFamily<3>,
             &RecordFamily<4>, &RecordFamily<5>, &RecordFamily<6>, &RecordFamily<7>};
        g_recording = &recording;
        TVdScriptRegistry::StepObserver = [this](QStringView step, bool didWork) {
            recording.Steps << step.toString() + (didWork ? QStringLiteral("*") : QString());
        };
    }
    void TearDown() override
    {
        // The observer captures the fixture by pointer and is reached through the registry, so it
        // has to be cleared before the fixture is destroyed.
        TVdScriptRegistry::StepObserver = nullptr;
        TVdScriptRegistry::Families() = saved;
        g_recording = nullptr;
    }

    // Drops the "*" mark, so that the order can be compared whether or not a step did work. The
    // once-per-process steps carry the mark only if no earlier test in the process has registered
    // a scripter.
    static QStringList Names(const QStringList &steps)
    {
        QStringList names;
        for (const QString &s : steps)
            names << (s.endsWith(u'*') ? s.chopped(1) : s);
        return names;
    }

    TVdScriptFamilies saved;
    TRecording recording;
};

// The tests below address this list by position: 0 and 1 are the once-per-process steps, 3 to 10
// the family slots, 13 is RegisterRttiHelpers and 15 RegisterRuntimeGlobals. A step inserted here
// shifts those numbers in the tests too.
const QStringList kStepOrder = {
    "RegisterEventDispatchers",
    "RegisterStreamingClasses",
    "RegisterFmxBaseClasses",
    "TVdNativeFmxRegistry.RegisterTo",
    "TVdLegacyJSONRegistry.RegisterTo",
    "TVdLegacyCryptoRegistry.RegisterTo",
    "TVdLegacySensorsRegistry.RegisterTo",
    "TVdLegacyInfrastructureRegistry.RegisterTo",
    "TVdLegacyDataAccessRegistry.RegisterTo",
    "TVdLegacyPackRegistry.RegisterTo",
    "TVdLegacySystemRegistry.RegisterTo",
    "TVdLegacyGlobalFunctions.RegisterTo",
    "TVdLegacyCompatibility.RegisterTo",
    "RegisterRttiHelpers",
    "RegisterComponentClasses",
    "RegisterRuntimeGlobals",
    "TVdSystemGlobals.RegisterTo",
};

} // namespace

TEST_F(ScriptRegistry, RunsItsStepsInTheFixedOrderWithTheFamiliesInTheirSlots)
{
    TRecordingScripter first(QStringLiteral("first"));
    TRecordingScripter second(QStringLiteral("second"));
    TVdScriptRegistry::RegisterTo(&first);
    const QStringList firstSteps = recording.Steps;
    // Only the steps are cleared between the two runs; the family calls pile up, which is why the
    // expected list further down holds both tags.
    recording.Steps.clear();
    TVdScriptRegistry::RegisterTo(&second);

    EXPECT_EQ(Names(firstSteps), kStepOrder);
    EXPECT_EQ(Names(recording.Steps), kStepOrder);
    // Every family slot was called once per scripter, in its order, with that scripter.
    QStringList expected;
    for (const char *tag : {"first", "second"})
        for (const char *family : {"NativeFmx", "LegacyJSON", "LegacyCrypto", "LegacySensors", "LegacyInfrastructure",
                                   "LegacyDataAccess", "LegacyPack", "LegacySystem"})
            expected << QStringLiteral("%1@%2").arg(QLatin1String(family), QLatin1String(tag));
    EXPECT_EQ(recording.Families, expected);
    // The second scripter gets everything again except the once-per-process steps.
    EXPECT_EQ(recording.Steps.mid(0, 2), QStringList({"RegisterEventDispatchers", "RegisterStreamingClasses"}));
    for (const QString &s : recording.Steps.mid(3, 8) + QStringList{recording.Steps[13], recording.Steps[15]})
        EXPECT_TRUE(s.endsWith(u'*')) << qPrintable(s);
    EXPECT_TRUE(TVdScriptRegistry::DispatchersRegistered());
    EXPECT_TRUE(TVdScriptRegistry::StreamingClassesRegistered());
}

TEST_F(ScriptRegistry, ANilScripterRegistersNothing)
{
    // Not even the observer is told of a step, so the nil check has to come before the first one.
    TVdScriptRegistry::RegisterTo(nullptr);
    EXPECT_TRUE(recording.Steps.isEmpty());
    EXPECT_TRUE(recording.Families.isEmpty());
}

TEST_F(ScriptRegistry, EmptyFamilySlotsDoNothing)
{
    // An empty initialiser sets the eight slots to null. Their steps are still expected to run
    // without the "*" mark, since there is no function to call.
    TVdScriptRegistry::Families() = {};
    TVdScripter scripter;
    TVdScriptRegistry::RegisterTo(&scripter);
    EXPECT_EQ(recording.Steps.mid(3, 8).filter(QStringLiteral("*")), QStringList());
    EXPECT_TRUE(recording.Families.isEmpty());
}

// The first registration in a process does the once-per-process steps; the adapter list then
// holds one adapter per event type, however many scripters follow. Run in a fresh process.
TEST(ScriptRegistryProcess, TheFirstRegistrationDoesTheOncePerProcessStepsOnce)
{
    // In this style the child runs the test binary anew instead of going on from a fork, so it
    // does not inherit registrations made by earlier tests in the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child's findings reach the parent only through its exit code and its stderr text, so the
    // block gathers them in one flag rather than using EXPECT macros.
    EXPECT_EXIT(
        {
            QStringList steps;
            TVdScriptRegistry::StepObserver = [&](QStringView step, bool didWork) {
                // Unlike the fixture's observer, this one drops steps that did no work, so finding
                // a name in the list means that the step really ran.
                if (didWork)
                    steps << step.toString();
            };
            auto adaptersFor = [](const char *type) {
                int n = 0;
                const TdiEventAdapters &list = GlobalEventAdapters();
                // Counts the adapters whose type matches, so an adapter added again by the second
                // scripter would give 2 instead of 1.
                for (int i = 0; i < list.Count(); ++i)
                    n += list.Items(i)->FRttiInfo == QMetaType::fromName(type);
                return n;
            };
            bool ok = !TVdScriptRegistry::DispatchersRegistered() && !TVdScriptRegistry::StreamingClassesRegistered();
            TVdScripter a;
            TVdScriptRegistry::RegisterTo(&a);
            ok = ok && steps.mid(0, 2) == QStringList({"RegisterEventDispatchers", "RegisterStreamingClasses"});
            steps.clear();
            TVdScripter b;
            TVdScriptRegistry::RegisterTo(&b);
            ok = ok && !steps.contains(QStringLiteral("RegisterEventDispatchers")) &&
                 !steps.contains(QStringLiteral("RegisterStreamingClasses"));
            for (const char *type : {"TNotifyEvent", "TMouseEvent", "TMouseMoveEvent"})
                ok = ok && adaptersFor(type) == 1;
            std::cerr << (ok ? "once" : "again") << std::endl;
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "once");
}

TEST_F(ScriptRegistry, RegistersTheBaseTypesAndTheRuntimeGlobals)
{
    TVdScripter scripter;
    TVdScriptRegistry::RegisterTo(&scripter);
    for (const char *name : {"TGestureEventInfo", "TRectF", "TPointF", "TPoint3D", "TValue", "TPath", "TShiftState",
                             "TBounds", "TGradient", "TBrush", "TFont"})
        EXPECT_NE(scripter.ClassByName(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_NE(scripter.ClassByName(u"TPointF")->PropertyByName(u"X"), nullptr);
    EXPECT_NE(scripter.ClassByName(u"TRectF")->MethodByName(u"Contains"), nullptr);

    TdiMethod *stress = nullptr;
    // The lookup answers an index, negative when nothing is found, and fills the pointer; ASSERT
    // stops the test before a null pointer is used.
    ASSERT_GE(scripter.FindGlobalMethod(u"VandrelRunStressTest", stress), 0);
    EXPECT_EQ(stress->ArgCount(), 2);
    // As many defaults as arguments means that a script may leave out both.
    EXPECT_EQ(stress->DefArgCount, 2);
    EXPECT_TRUE(stress->IsClassMethod);
    TdiMethod *show = nullptr;
    TdiMethod *task = nullptr;
    ASSERT_GE(scripter.FindGlobalMethod(u"ShowMessage", show), 0);
    ASSERT_GE(scripter.FindGlobalMethod(u"TaskDialogMessage", task), 0);
    // Both names lead to the same handler, so a change to one of them changes the other.
    EXPECT_EQ(show->Proc.Code, task->Proc.Code);
}

// ---------------------------------------------------------------------------------------------
// Through the runtime

namespace {

class RegistryThroughRuntime : public testing::Test {
protected:
    void SetUp() override
    {
        runtime = TVdEngineScriptRuntime::Create();
        runtime->SetLogHandler([this](const QString &line) { log << line; });
    }
    void TearDown() override
    {
        // The runtime's log handler writes to this fixture's log, so the runtime is let go here,
        // while the log still exists, and before the bridge is emptied.
        runtime.reset();
        TVandrelRttiBridge::ReleaseAll();
    }
    TdiCustomScripter &Scripter() const { return *runtime->Scripter(); }

    TPinnedUiLanguage english{English()};
    TAnsweringDialogs dialogs;
    std::shared_ptr<TVdEngineScriptRuntime> runtime;
    QStringList log;
};

// The class name after the colon is the one the script class is looked up and created by.
const char *const kForm2Design = "object Form2: TForm2\n"
                                 "  Caption = 'Second'\n"
                                 "end\n";

// Does nothing when called; its address serves as a mark to recognise a method that was not
// replaced.
void MarkerProc(void *, TdiVirtualMachine *) {}

} // namespace

TEST_F(RegistryThroughRuntime, EveryArgumentOfTheRuntimeGlobalsMayBeLeftOut)
{
    QStringList stress;
    // Joins both arguments into one text, so the call with 'A,B' alone shows up as "A,B/0": the
    // count left out arrives as 0.
    TVandrelRttiBridge::RunStressTestHook = [&](const QString &units, int count) {
        stress << units + QLatin1Char('/') + QString::number(count);
    };
    runtime->Prepare();
    runtime->AddUnit(QStringLiteral("Main"),
                     QStringLiteral("begin\n  VandrelLog;\n  VandrelRunStressTest('A,B');\n"
                                    "  TaskDialogMessage('t');\n  ShowMessage('s');\nend."),
                     QString());
    runtime->Compile();
    runtime->RunUnit(QStringLiteral("Main"));
    // Looks for a whole line, not a part of one: VandrelLog without a text logs the bare prefix
    // with its trailing blank.
    EXPECT_TRUE(log.contains(QStringLiteral("[Script] "))) << qPrintable(log.join('\n'));
    EXPECT_EQ(stress, QStringList({"A,B/0"}));
    EXPECT_EQ(dialogs.Shown, QStringList({"t", "s"}));
}

TEST_F(RegistryThroughRuntime, AFormUnitsClassAnswersShowShowModalAndTaskDialogMessage)
{
    runtime->Prepare();
    runtime->AddUnit(QStringLiteral("Form2"), QStringLiteral("begin\nend."), QString::fromLatin1(kForm2Design));
    // The class is already there after AddUnit, before anything is compiled, so the show methods
    // can be inspected at this point.
    TdiClass *form = Scripter().ClassByName(u"TForm2");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->MethodByName(u"ShowModal")->ResultDataType, tkInteger);
    EXPECT_EQ(form->MethodByName(u"TaskDialogMessage")->ArgCount(), 1);
    ASSERT_NE(form->MethodByName(u"Show"), nullptr);

    // ShowModal runs the form modally and answers its modal result.
    runtime->AddUnit(QStringLiteral("Main"),
                     QStringLiteral("uses Form2;\nvar F;\nbegin\n  F := TForm2.Create(nil);\n"
                                    "  ShowMessage(F.ShowModal);\n  F.TaskDialogMessage('done');\nend."),
                     QString());
    runtime->Compile();
    // RunUnit blocks inside ShowModal, so the answer must be queued beforehand. The timer fires
    // once the modal form's event loop runs, and setting the modal result lets the script go on.
    QTimer::singleShot(0, [] {
        if (TCommonCustomForm *shown = Application()->ActiveForm())
            shown->SetModalResult(mrOk);
    });
    runtime->RunUnit(QStringLiteral("Main"));
    EXPECT_EQ(dialogs.Shown, QStringList({QString::number(mrOk), "done"}));
}

TEST_F(RegistryThroughRuntime, FormShowMethodsKeepTheClassesOwnAndIgnoreBlankOrUnknownNames)
{
    runtime->Prepare();
    TdiClass *own = Scripter().Classes().AddClass(nullptr, QStringLiteral("TOwnForm"));
    own->DefineMethod(QStringLiteral("Show"), 0, tkNone, nullptr, TGenericProc{&MarkerProc, own});
    // Taken after TOwnForm is added, to show at the end that an unknown name did not create a
    // class.
    const int before = Scripter().Classes().Count();

    TVdScriptRegistry::RegisterFormShowMethods(&Scripter(), QStringLiteral("  "));
    TVdScriptRegistry::RegisterFormShowMethods(&Scripter(), QStringLiteral("TNoSuchForm"));
    TVdScriptRegistry::RegisterFormShowMethods(nullptr, QStringLiteral("TOwnForm"));
    // The third call above names a real class but passes no scripter, so this covers it along with
    // the blank and unknown names.
    EXPECT_EQ(own->MethodByName(u"ShowModal"), nullptr);
    // The lower-case spelling still has to find TOwnForm: class names are matched without regard
    // to case.
    TVdScriptRegistry::RegisterFormShowMethods(&Scripter(), QStringLiteral("townform"));

    // Methods are added one by one where missing: the class's own Show keeps its handler while the
    // other two are filled in.
    EXPECT_EQ(own->MethodByName(u"Show")->Proc.Code, &MarkerProc);
    EXPECT_NE(own->MethodByName(u"ShowModal"), nullptr);
    EXPECT_NE(own->MethodByName(u"TaskDialogMessage"), nullptr);
    EXPECT_EQ(Scripter().Classes().Count(), before);
}

TEST_F(RegistryThroughRuntime, ShowModalOnAnObjectThatIsNoFormAnswersZero)
{
    runtime->Prepare();
    // "Self" is a plain component: give its class the show methods and call them on it.
    TdiClass *component = Scripter().ClassByName(u"TComponent");
    ASSERT_NE(component, nullptr);
    TVdScriptRegistry::RegisterFormShowMethods(&Scripter(), QStringLiteral("TComponent"));
    runtime->AddUnit(QStringLiteral("Main"), QStringLiteral("begin\n  Self.Show;\n  ShowMessage(Self.ShowModal);\nend."),
                     QString());
    runtime->Compile();
    runtime->RunUnit(QStringLiteral("Main"));
    // A single "0" covers both calls: had Self.Show raised, the script would not have reached
    // ShowMessage.
    EXPECT_EQ(dialogs.Shown, QStringList({"0"}));
}
