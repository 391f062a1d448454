// Member binding and late-bound dispatch: members the compiler knew are bound to their own
// handlers once; members it did not know are looked up by name on every run.

#include "TinyGrammar.h"

#include "diBinding.h"
#include "diConvert.h"
#include "diErrors.h"

#include <gtest/gtest.h>

// A descendant of the registered widget class that nobody registered.
class TUnlistedWidget : public TTestWidget {
    Q_OBJECT
};

// A class nobody registered, and one opted in by class info.
class TStrayObject : public QObject, public TObject {
    Q_OBJECT
    Q_PROPERTY(int Size MEMBER Size)
public:
    int Size = 3;
};

class TScriptableObject : public QObject, public TObject {
    Q_OBJECT
    Q_CLASSINFO("Scriptable", "true")
    Q_PROPERTY(int Size MEMBER Size)
public:
    int Size = 4;
};

namespace {

class BindingTest : public ::testing::Test {
protected:
    TTinyHost host;

    // The run-time error text of a script, without the "File library Main: " prefix.
    QString RunError(const QString &source)
    {
        try {
            host.Run(source);
        } catch (const EdiDirovaerRuntime &e) {
            const QString prefix = QStringLiteral("File library Main: ");
            return e.OriginalMessage.startsWith(prefix) ? e.OriginalMessage.mid(prefix.size()) : e.OriginalMessage;
        }
        return QStringLiteral("<no error>");
    }
};

TEST_F(BindingTest, EarlyAndLateBoundMembersReachTheSameHandlers)
{
    host.Run(QStringLiteral("Counter.Caption := 'early'; Print(Counter.Caption); Print(Counter.Add(1, 2));"
                            "Print(Counter.Add(1, 2, 3));"
                            "c := Counter; c.Caption := 'late'; Print(c.Caption); Print(c.Add(4, 5))"));
    EXPECT_EQ(host.Printed, (QStringList{QStringLiteral("early"), QStringLiteral("3"), QStringLiteral("6"),
                                         QStringLiteral("late"), QStringLiteral("9")}));
    EXPECT_EQ(host.Counter.Caption, QStringLiteral("late"));
    // The first four member accesses were known to the compiler, the last three were not.
    int early = 0;
    int late = 0;
    for (const TSimplifiedCode *code = host.Unit().FirstInstruction(); code; code = code->Next) {
        std::int64_t word = 0;
        if (code->OpCode != inCallProc || code->vString == QLatin1String("Counter") ||
            code->vString == QLatin1String("Print") || !host.Unit().BindingWordOf(code, word))
            continue;
        (word <= 3 ? late : early) += 1;
    }
    EXPECT_EQ(early, 4);
    EXPECT_EQ(late, 3);
}

// The late-bound handlers' failures, each with the position of the access.
TEST_F(BindingTest, LateBoundFailuresNameTheMemberAndThePosition)
{
    struct Row {
        const char *source;
        const char *error;
    };
    const Row rows[] = {
        {"c := Counter; c.Add(1)",
         "Not enough actual parameters for method 'Add'. Expected 2 to 3 parameters.\r\nSource position: 1,15"},
        {"c := Counter; c.Add(1, 2, 3, 4)", "Too many parameters for method 'Add'. Expected 3 parameters.\r\nSource position: 1,15"},
        {"x := 0;\nPrint(x.Caption)", "Object or Record required to access property: 'Caption'.\r\nSource position: 2,7"},
        {"x := 0; x.Caption := 'a'", "Object or Record required to access property: 'Caption'.\r\nSource position: 1,9"},
        {"x := 0; x.Add(1, 2)", "Object required to access method: 'Add'.\r\nSource position: 1,9"},
        {"c := Counter; c.Nope := 1", "Unknown property: 'Nope'.\r\nSource position: 1,15"},
        {"c := Counter; c.Add := 1", "Assign to method 'Add' is not allowed.\r\nSource position: 1,15"},
        {"c := Counter; Print(c.Nope)", "Unknown property or method: 'Nope'.\r\nSource position: 1,21"},
        {"c := Counter; c.Nope(1)", "Unknown method: 'Nope'.\r\nSource position: 1,15"},
        {"c := Counter; Print(c.Probe)", "Property 'Probe' cannot be readed.\r\nSource position: 1,21"},
        // A method read by name is checked against its registration like a call.
        {"c := Counter; Print(c.Add)",
         "Not enough actual parameters for method 'Add'. Expected 2 to 3 parameters.\r\nSource position: 1,21"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(RunError(QString::fromLatin1(row.source)), QString::fromLatin1(row.error)) << row.source;
}

TEST_F(BindingTest, EarlyBoundMembersWithoutAHandlerSaySo)
{
    EXPECT_EQ(RunError(QStringLiteral("Print(Counter.Probe)")),
              QStringLiteral("Property 'Probe' cannot be readed.\r\nSource position: 1,7"));
}

TEST_F(BindingTest, AFailedBindReportsTheSameErrorEveryTime)
{
    host.Scripter->SetSourceCode(QStringLiteral("Print(Counter.Caption); Print(Counter.Add(1, 2))"));
    host.Scripter->Compile();
    // The class loses its method after the code was compiled against it.
    host.WidgetClass->Methods().Clear();
    const QString expected = QStringLiteral("File library Main: Error in loaded compiled code: Method \"TTestWidget.Add\" not registered");
    for (int run = 0; run < 2; ++run) {
        try {
            host.Scripter->Execute();
            FAIL() << "bound a missing method";
        } catch (const EdiDirovaerRuntime &e) {
            EXPECT_EQ(e.OriginalMessage, expected) << "run " << run;
        }
        EXPECT_FALSE(host.Unit().AddressesSolved());
    }
    EXPECT_TRUE(host.Printed.isEmpty());
}

// Objects met at run time are known by their class only when it is registered or opted in;
// otherwise by their nearest registered ancestor, or not at all.
TEST_F(BindingTest, ObjectsOfUnregisteredClassesShowNoMembers)
{
    TUnlistedWidget unlisted;
    TStrayObject stray;
    TScriptableObject scriptable;
    TObject *objects[] = {&unlisted, &stray, &scriptable};
    host.Scripter->DefineMethod(QStringLiteral("Make"), 1, tkVariant, nullptr,
                                TGenericProc{[](void *data, TdiVirtualMachine *m) {
                                                 auto *made = static_cast<TObject **>(data);
                                                 m->ReturnOutputArg(ObjectToVariant(made[m->GetInputArgAsInteger(0)]));
                                             },
                                             objects});
    host.Run(QStringLiteral("o := Make(0); o.Caption := 'sub'; Print(o.Caption); s := Make(2); Print(s.Size)"));
    EXPECT_EQ(host.Printed, (QStringList{QStringLiteral("sub"), QStringLiteral("4")}));
    EXPECT_EQ(unlisted.Caption, QStringLiteral("sub"));
    EXPECT_EQ(RunError(QStringLiteral("o := Make(1); Print(o.Size)")),
              QStringLiteral("Unknown property or method: 'Size'.\r\nSource position: 1,21"));
    EXPECT_EQ(host.Scripter->ClassByName(u"TStrayObject"), nullptr);
    EXPECT_EQ(host.Scripter->ClassByName(u"TUnlistedWidget"), nullptr);
}

} // namespace

#include "BindingTest.moc"
