// Members and calls: the instructions each source form of an element compiles to, the
// by-reference pushes of plain-variable arguments, method arity, casts, default properties and
// with statements, run against a host class TFoo.

#include "DialectHost.h"
#include "Languages.Basic.h"
#include "Languages.MRV.h"
#include "Languages.MRVPascal.h"
#include "diConvert.h"

#include <gtest/gtest.h>

#include <map>

// The host class of these tests: method M(a, b), Opt(a, b[, c]) and Swap(var a), the property
// P, the indexed default property Items, the property Next (the object itself) and the
// write-only property Sink; class method Create(n) and class property Count.
class TFoo : public QObject, public TObject {
    Q_OBJECT
public:
    QString ClassName() const override { return QStringLiteral("TFoo"); }
    int P = 0;
    std::map<int, int> Items;
    QStringList Calls;
};

class TBar : public QObject, public TObject {
    Q_OBJECT
public:
    QString ClassName() const override { return QStringLiteral("TBar"); }
};

// A class that scripts build with TObject.Create: its constructor is offered to them.
class TMade : public QObject, public TObject {
    Q_OBJECT
public:
    Q_INVOKABLE TMade() { ++Alive; }
    ~TMade() override { --Alive; }
    QString ClassName() const override { return QStringLiteral("TMade"); }
    static inline int Alive = 0;
};

namespace {

TFoo &FooOf(TdiVirtualMachine *m)
{
    auto *foo = dynamic_cast<TFoo *>(m->CurrentObject());
    if (!foo)
        throw Exception(QStringLiteral("not a TFoo"));
    return *foo;
}

template <typename F>
TGenericProc Handler(F)
{
    static_assert(std::is_empty_v<F>, "a handler without captures");
    static int owner;
    return TGenericProc{[](void *, TdiVirtualMachine *m) { F{}(m); }, &owner};
}

// Registers TFoo and TBar (with a default property Cells of two indexes) on the scripter.
template <typename Host>
void RegisterFoo(Host &host)
{
    TdiClass *c = host.Scripter->DefineClass(&TFoo::staticMetaObject);
    c->DefineMethod(QStringLiteral("M"), 2, tkNone, nullptr, Handler([](TdiVirtualMachine *m) {
                        FooOf(m).Calls << QStringLiteral("M %1 %2").arg(m->GetInputArgAsInteger(0)).arg(m->GetInputArgAsInteger(1));
                    }));
    c->DefineMethod(QStringLiteral("Opt"), 3, tkInteger, nullptr,
                    Handler([](TdiVirtualMachine *m) { m->ReturnOutputArg(m->InputArgCount()); }), false, 1);
    c->DefineMethod(QStringLiteral("Swap"), 1, tkNone, nullptr, Handler([](TdiVirtualMachine *m) {
                        m->SetInputArg(0, m->GetInputArgAsInteger(0) + 1);
                    }))
        ->SetVarArgs({0});
    c->DefineProp(QStringLiteral("P"), tkInteger, Handler([](TdiVirtualMachine *m) { m->ReturnOutputArg(FooOf(m).P); }),
                  Handler([](TdiVirtualMachine *m) { FooOf(m).P = m->GetInputArgAsInteger(0); }));
    TdiProperty *items = c->DefineProp(
        QStringLiteral("Items"), tkInteger,
        Handler([](TdiVirtualMachine *m) { m->ReturnOutputArg(FooOf(m).Items[m->GetArrayIndexAsInteger(0)]); }),
        Handler([](TdiVirtualMachine *m) { FooOf(m).Items[m->GetArrayIndexAsInteger(0)] = m->GetInputArgAsInteger(0); }),
        nullptr, false, 1);
    c->SetDefaultProperty(items);
    c->DefineProp(QStringLiteral("Next"), tkClass, Handler([](TdiVirtualMachine *m) {
                      m->ReturnOutputArg(ObjectToVariant(&FooOf(m)));
                  }),
                  TGenericProc{}, &TFoo::staticMetaObject);
    c->DefineProp(QStringLiteral("Sink"), tkInteger, TGenericProc{}, Handler([](TdiVirtualMachine *) {}));
    c->DefineProp(QStringLiteral("Count"), tkInteger, Handler([](TdiVirtualMachine *m) { m->ReturnOutputArg(1); }),
                  Handler([](TdiVirtualMachine *) {}), nullptr, true);
    c->DefineMethod(QStringLiteral("Create"), 1, tkClass, &TFoo::staticMetaObject, Handler([](TdiVirtualMachine *m) {
                        static TFoo made;
                        made.P = m->GetInputArgAsInteger(0);
                        m->ReturnOutputArg(ObjectToVariant(&made));
                    }),
                    true);
    TdiClass *bar = host.Scripter->DefineClass(&TBar::staticMetaObject);
    bar->SetDefaultProperty(bar->DefineProp(QStringLiteral("Cells"), tkInteger,
                                            Handler([](TdiVirtualMachine *m) { m->ReturnOutputArg(0); }), TGenericProc{},
                                            nullptr, false, 2));
}

// One line per instruction with every field an element writes: the instruction, vInteger,
// then vByte (b), vSmallInt (m), vInteger1 (i), vInteger2 (r) when set, vString, and for calls
// of members the binding: the class of a bound member or "late" with the access kind.
QString ElementLine(const TSimplifiedCode &c)
{
    QString line = InstructionName(c.OpCode);
    if (c.OpCode == inPushInteger) {
        line += QLatin1Char(' ') + QString::number(c.valueInt64);
    } else {
        if (c.OpCode != inCall)
            line += QLatin1Char(' ') + QString::number(c.vInteger);
        if (c.vByte)
            line += QStringLiteral(" b%1").arg(c.vByte);
        if (c.vSmallInt)
            line += QStringLiteral(" m%1").arg(c.vSmallInt);
        if (c.vInteger1)
            line += QStringLiteral(" i%1").arg(c.vInteger1);
        if (c.OpCode != inPushDouble && c.vInteger2)
            line += QStringLiteral(" r%1").arg(c.vInteger2);
    }
    if (!c.vString.isEmpty())
        line += QLatin1Char(' ') + c.vString;
    if (c.OpCode == inCallProc || c.OpCode == inCallClassProc)
        line += c.vString2.isEmpty() ? QStringLiteral(" late%1").arg(c.vSave2 & 3) : QStringLiteral(" bound ") + c.vString2;
    return line;
}

// The instructions of the routine named routine, without its Prepare and Ret.
QStringList CodeOfRoutine(TdiDirova &unit, const QString &routine)
{
    QStringList lines;
    bool inRoutine = false;
    for (const TSimplifiedCode *c = unit.FirstInstruction(); c; c = c->Next) {
        if (inRoutine && (c->OpCode == inRet || c->OpCode == inPrepare))
            break;
        if (inRoutine)
            lines << ElementLine(*c);
        inRoutine = inRoutine || (c->OpCode == inPrepare && c->vString == routine);
        if (c == unit.LastInstruction())
            break;
    }
    return lines;
}

// The code of the statement in the body of routine Test, whose locals are y, v, obj (a TFoo,
// at index 2), x and z; F is a script routine with the parameters (a, var b).
QStringList PascalElementCode(const QString &statement)
{
    TDialectHost<TdiMRVPascalScript> host;
    RegisterFoo(host);
    const QString source = QStringLiteral("function F(a; var b); begin end;\n"
                                          "procedure Test;\nvar y, v; obj: TFoo; x, z;\nbegin\n  %1\nend;\n"
                                          "begin end.")
                               .arg(statement);
    const QString error = host.CompileErrorOf(source);
    return error.isEmpty() ? CodeOfRoutine(host.Unit(), QStringLiteral("Test")) : QStringList{error};
}

TEST(ElementCode, SourceFormsCompileToTheirInstructions)
{
    struct Case {
        const char *source;
        QStringList code;
    };
    // Bound calls name the class of the member; "late" calls give their access kind (1 read,
    // 2 write, 3 call). ShowMessage belongs to the standard library, default instance 1.
    const Case cases[] = {
        {"obj.M(1, x);", {"PushVar 2 obj", "PushInteger 1", "PushVar 3 x", "CallProc -1 b2 m1 M bound TFoo"}},
        {"y := obj.P;", {"PushVar 2 obj", "CallProc -1 P bound TFoo", "PushOutput 0", "StoreVar 0 y"}},
        {"obj.P := z;", {"PushVar 4 z", "PushVar 2 obj", "CallProc -1 b255 P bound TFoo"}},
        {"y := obj.Items[x];",
         {"PushVar 2 obj", "PushVar 3 x", "CallProc -1 i1 Items bound TFoo", "PushOutput 0", "StoreVar 0 y"}},
        {"obj.Items[x] := z;", {"PushVar 4 z", "PushVar 2 obj", "PushVar 3 x", "CallProc -1 b255 i1 Items bound TFoo"}},
        {"y := obj[x];",
         {"PushVar 3 x", "SaveStackValue 1", "PushVar 2 obj", "LoadStackValue 1", "CallProc -1 i1 Items bound TFoo",
          "PushOutput 0", "StoreVar 0 y"}},
        {"y := F(1, z);", {"PushInteger 1", "PushVarByRef 4 z", "Call b2 F", "PushOutput 0", "StoreVar 0 y"}},
        {"ShowMessage('Hi');", {"PushString 0 Hi", "CallProc 1 b1 m1 ShowMessage bound TdiSystemLibrary"}},
        {"y := TFoo.Create(nil);",
         {"PushConst 0 b4 NIL", "CallClassProc 8 b1 m1 Create bound TFoo", "PushOutput 0", "StoreVar 0 y"}},
        {"v.Run(1);", {"PushVar 1 v", "PushInteger 1", "CallProc -1 b1 m1 Run late3"}},
        {"y := v.Text;", {"PushVar 1 v", "CallProc -1 Text late1", "PushOutput 0", "StoreVar 0 y"}},
        {"v.Text := z;", {"PushVar 4 z", "PushVar 1 v", "CallProc -1 b255 Text late2"}},
        {"y := TFoo(x).P;", {"PushVarByRef 3 x", "CallProc -1 P bound TFoo", "PushOutput 0", "StoreVar 0 y"}},
        {"y := obj as TBar;", {"PushVar 2 obj", "CastClass 9 TBar", "StoreVar 0 y"}},
        // Class properties through a class reference; a chain reads its inner members.
        {"TFoo.Count := z;", {"PushVar 4 z", "CallClassProc 8 b1 Count bound TFoo"}},
        {"y := TFoo.Count;", {"CallClassProc 8 Count bound TFoo", "PushOutput 0", "StoreVar 0 y"}},
        {"obj.Next.P := z;",
         {"PushVar 4 z", "PushVar 2 obj", "CallProc -1 Next bound TFoo", "PushOutput 0", "CallProc -1 b255 P bound TFoo"}},
        // The with-object is pushed after the indexes of a default property are set aside.
        {"with obj do y := Next[x];",
         {"CopyVar 2 r5 obj#With1", "PushVar 3 x", "SaveStackValue 1", "WithObject 5 #With1",
          "CallProc -1 Next bound TFoo", "PushOutput 0", "LoadStackValue 1", "CallProc -1 i1 Items bound TFoo",
          "PushOutput 0", "StoreVar 0 y"}},
        {"v.Text;", {"PushVar 1 v", "CallProc -1 m1 Text late1"}},
        {"y := obj as TNowhere;", {"PushVar 2 obj", "CastClass -1 TNowhere", "StoreVar 0 y"}},
        // A plain variable stays by reference only for a var parameter; an expression never is.
        {"obj.Swap(x);", {"PushVar 2 obj", "PushVarByRef 3 x", "CallProc -1 b1 m1 Swap bound TFoo"}},
        {"obj.M((x), -x);",
         {"PushVar 2 obj", "PushVar 3 x", "PushVar 3 x", "OperNeg 0", "CallProc -1 b2 m1 M bound TFoo"}},
        {"F(x + 0, z);", {"PushVar 3 x", "PushInteger 0", "OperAdd 0", "PushVarByRef 4 z", "Call b2 F"}},
        // A cast on its own is dropped again.
        {"TFoo(obj);", {"PushVarByRef 2 obj", "Drop 1"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PascalElementCode(QString::fromLatin1(c.source)), c.code) << c.source;

    // Basic's New calls the class method Create.
    TDialectHost<TdiBasicScript> basic;
    RegisterFoo(basic);
    ASSERT_EQ(basic.CompileErrorOf(QStringLiteral("Dim y\ny = New TFoo(1)\n")), QString());
    EXPECT_EQ(CodeOfRoutine(basic.Unit(), QStringLiteral("___MAIN___")),
              QStringList({"PushInteger 1", "CallClassProc 8 b1 m1 Create bound TFoo", "PushOutput 0",
                           "StoreGlobalVar 0 y", "PushVar 0 Main"}));
}

TEST(ElementCode, MembersOfAHostObjectRun)
{
    TDialectHost<TdiMRVPascalScript> host;
    RegisterFoo(host);
    TFoo foo;
    foo.Items[2] = 20;
    host.Scripter->AddObject(QStringLiteral("Foo"), &foo);
    const QStringList shown = host.Run(QStringLiteral(
        "var obj: TFoo; x;\nbegin\n  obj := Foo;\n  obj.P := 5;\n  ShowMessage(obj.P);\n  ShowMessage(obj[2]);\n"
        "  obj[3] := 30;\n  with obj do P := 3;\n  x := 1;\n  obj.Swap(x);\n  obj.M(x, (x));\n  ShowMessage(x);\n"
        "  ShowMessage(obj.Opt(1, 2) + obj.Opt(1, 2, 3));\nend."));
    EXPECT_EQ(shown, QStringList({"5", "20", "2", "5"}));
    EXPECT_EQ(foo.P, 3);
    EXPECT_EQ(foo.Items[3], 30);
    EXPECT_EQ(foo.Calls, QStringList({"M 2 2"}));
    EXPECT_TRUE(host.RunErrorOf(QStringLiteral("var obj: TFoo; y;\nbegin\n  obj := Foo;\n  y := obj as TBar;\nend."))
                    .contains(QStringLiteral("Object is not of expected class")));
}

// An untyped variable holding the object reads its default property through the getter, as a
// store through it calls the setter; indexes beyond the property's go to the value read.
TEST(ElementCode, DefaultPropertiesOfUntypedVariables)
{
    TDialectHost<TdiMRVScript> host;
    RegisterFoo(host);
    TFoo foo;
    foo.Items[1] = 7;
    host.Scripter->AddObject(QStringLiteral("Foo"), &foo);
    TBar bar;
    host.Scripter->AddObject(QStringLiteral("Bar"), &bar);
    EXPECT_EQ(host.Run(QStringLiteral("var l, b, a;\n{\n  l = Foo;\n  ShowMessage(l[1]);\n  l[2] = l[1] * 3;\n"
                                      "  ShowMessage(l[2] + l[1]);\n  b = Bar;\n  ShowMessage(b[1, 2]);\n}\n")),
              QStringList({"7", "28", "0"}));
    EXPECT_EQ(foo.Items[2], 21);
    EXPECT_TRUE(host.RunErrorOf(QStringLiteral("var b;\n{\n  b = Bar;\n  ShowMessage(b[1]);\n}\n"))
                    .contains(QStringLiteral("Not enough indexes for the default property 'Cells'")));
    EXPECT_TRUE(host.RunErrorOf(QStringLiteral("var n;\n{\n  n = 5;\n  ShowMessage(n[1]);\n}\n"))
                    .contains(QStringLiteral("Variable is not an array")));
}

TEST(ElementCode, CompileErrors)
{
    struct Case {
        const char *statement; // in the body of Test (see PascalElementCode)
        const char *message;
    };
    const Case cases[] = {
        {"obj.Swap(1);", "Method 'Swap' expects variable reference.\r\nSource position: 5,12"},
        {"F(x, (z));", "Subroutine 'F' expects variable reference.\r\nSource position: 5,8"},
        {"obj.Opt(1);", "Not enough actual parameters for method 'Opt'. Expected 2 to 3 parameters.\r\nSource position: 5,13"},
        {"obj.Opt(1, 2, 3, 4);", "Too many parameters for method 'Opt'. Expected 3 parameters.\r\nSource position: 5,22"},
        {"obj.M(1);", "Not enough actual parameters for method 'M'. Expected 2 parameters.\r\nSource position: 5,11"},
        {"F(1);", "Not enough actual parameters for subroutine 'F'. Expected 2 parameters.\r\nSource position: 5,7"},
        // Keywords are no members: after a dot they are looked up in the class alone.
        {"obj.Exit;", "Unknown member identifier: 'Exit'.\r\nSource position: 5,11"},
        {"obj.Break;", "Unknown member identifier: 'Break'.\r\nSource position: 5,12"},
        {"y := obj.Nil;", "Unknown member identifier: 'Nil'.\r\nSource position: 5,15"},
        // Nothing would take the indexes, or the value, of a cast.
        {"y := TFoo(obj)[1];", "Class cast indexation as an array is not supported.\r\nSource position: 5,20"},
        {"TFoo(obj) := 1;", "Assign to class cast 'TFoo' is not allowed.\r\nSource position: 5,13"},
        // TBar's default property takes two indexes.
        {"y := TBar(obj).Cells[1];", "Invalid array indexing for property 'Cells'. Expected 2 dimensions.\r\nSource position: 5,26"},
        {"y := bar[1];", "Invalid array indexing for property 'Cells'. Expected 2 dimensions.\r\nSource position: 5,14"},
        {"y := F(1, z).P;", "Object required to access member: 'P'.\r\nSource position: 5,17"},
        {"F(1, z).M(1, 2);", "Object required to access member method: 'M'.\r\nSource position: 5,18"},
        {"Nowhere(1);", "Unknown method or routine: 'Nowhere'.\r\nSource position: 5,13"},
        {"y := obj.Sink;", "Property 'Sink' cannot be read.\r\nSource position: 5,16"},
        {"y := obj.P(1);", "Unknown member method: 'P'.\r\nSource position: 5,16"},
        {"obj.P;", "Property 'P' cannot be called as a method.\r\nSource position: 5,8"},
        {"y := obj.M(1, 2);", "Method 'M' not result any value.\r\nSource position: 5,19"},
        {"y := obj.Opt(1, 2).P;", "Method 'Opt' not result an object.\r\nSource position: 5,22"},
    };
    for (const Case &c : cases) {
        TDialectHost<TdiMRVPascalScript> host;
        RegisterFoo(host);
        const QString source = QStringLiteral("function F(a; var b); begin end;\n"
                                              "procedure Test;\nvar y, v; obj: TFoo; x, z; bar: TBar;\nbegin\n  %1\nend;\n"
                                              "begin end.")
                                   .arg(QString::fromLatin1(c.statement));
        EXPECT_EQ(host.CompileErrorOf(source), QStringLiteral("Unit Main: ") + QString::fromLatin1(c.message)) << c.statement;
    }
}

TEST(ElementCode, BasicWordsTheUnreadablePropertyItsOwnWay)
{
    TDialectHost<TdiBasicScript> host;
    RegisterFoo(host);
    EXPECT_EQ(host.CompileErrorOf(QStringLiteral("Dim obj As TFoo, y\ny = obj.Sink\n")),
              QStringLiteral("Unit Main: Property 'Sink' cannot be readed.\r\nSource position: 2,12"));
}

TEST(ElementCode, UnknownNamesAskTheHostThenDeclareOrFail)
{
    TDialectHost<TdiMRVPascalScript> host;
    int asked = 0;
    host.Scripter->OnUnknownElement = [&](TObject *, TElementContext &context) {
        ++asked;
        if (context.ElementName != QLatin1String("Later"))
            return;
        host.Scripter->DefineMethod(QStringLiteral("Later"), 0, tkInteger, nullptr,
                                    Handler([](TdiVirtualMachine *m) { m->ReturnOutputArg(7); }));
        context.RepeatChecking = true;
    };
    // Without OptionExplicit a name first assigned is declared in the routine.
    EXPECT_EQ(host.Run(QStringLiteral("begin\n  n := Later + 1;\n  ShowMessage(n);\nend.")), QStringList({"8"}));
    EXPECT_EQ(asked, 2); // Later, then n
    host.Scripter->OptionExplicit = true;
    EXPECT_EQ(host.CompileErrorOf(QStringLiteral("begin\n  n := 1;\nend.")),
              QStringLiteral("Unit Main: Unknown identifier or variable is not declared: 'n'.\r\nSource position: 2,5"));
}

TEST(ElementCode, ObjectsComeFromConstructorsScriptsMayCall)
{
    TDialectHost<TdiMRVPascalScript> host;
    RegisterFoo(host);
    host.Scripter->DefineClass(&TMade::staticMetaObject);
    host.Scripter->DefineMethod(QStringLiteral("Alive"), 0, tkInteger, nullptr,
                                Handler([](TdiVirtualMachine *m) { m->ReturnOutputArg(TMade::Alive); }));
    // The constructor runs, and the object lives until the script frees it.
    EXPECT_EQ(host.Run(QStringLiteral("var x;\nbegin\n  x := TMade.Create;\n  ShowMessage(Alive);\n  x.Free;\n"
                                      "  ShowMessage(Alive);\nend.")),
              QStringList({"1", "0"}));
    // A class's own Create comes first; one without a constructor scripts may call is refused.
    EXPECT_EQ(host.Run(QStringLiteral("begin\n  ShowMessage(TFoo.Create(4).P);\nend.")), QStringList({"4"}));
    EXPECT_TRUE(host.RunErrorOf(QStringLiteral("var x;\nbegin\n  x := TBar.Create;\nend."))
                    .contains(QStringLiteral("Class TBar has no constructor that scripts can call")));
}

} // namespace

#include "ElementCodeTest.moc"
