// Host methods with several overloads and with C++ default arguments, registered by hand and
// from run-time type information: every overload's argument count compiles, and the call runs
// the overload that takes that many.

#include "DialectHost.h"
#include "Languages.MRV.h"

#include <gtest/gtest.h>

// Constructors (), (start) and (start, step) - the middle one from the default argument - and
// methods overloaded by hand (Name) and by a default argument (Sum).
class TOverloaded : public QObject, public TObject {
    Q_OBJECT
public:
    Q_INVOKABLE TOverloaded() = default;
    Q_INVOKABLE explicit TOverloaded(int start, int step = 1) : Start(start), Step(step) {}
    QString ClassName() const override { return QStringLiteral("TOverloaded"); }

    Q_INVOKABLE int Sum(int a, int b, int c = 0) const { return Start + a + b + c; }
    Q_INVOKABLE QString Name() const { return QStringLiteral("nobody"); }
    Q_INVOKABLE QString Name(const QString &first, const QString &last) const { return first + QLatin1Char(' ') + last; }

    int Start = 0;
    int Step = 1;
};

namespace {

using MirovanHost = TDialectHost<TdiMRVScript>;

TEST(RegistryOverloadTest, RttiOverloadsAndDefaultArgumentsCompileAndPickByCount)
{
    MirovanHost host;
    TdiClass *c = host.Scripter->DefineClassByRTTI(&TOverloaded::staticMetaObject);
    TdiMethod *sum = c->MethodByName(u"Sum");
    ASSERT_NE(sum, nullptr);
    EXPECT_EQ(sum->ArgCount(), 3);
    EXPECT_EQ(sum->DefArgCount, 1);
    EXPECT_EQ(c->MethodByName(u"Create")->ArgCount(), 2);
    EXPECT_EQ(c->MethodByName(u"Create")->DefArgCount, 2);

    TOverloaded obj(10);
    host.Scripter->AddObject(QStringLiteral("Obj"), &obj);
    // Obj is known to the compiler, o is not: both paths pick the overload.
    EXPECT_EQ(host.Run(QStringLiteral(
                  "var o, a, b, d;\n"
                  "{\n"
                  "  ShowMessage(Obj.Sum(1, 2)); ShowMessage(Obj.Sum(1, 2, 3));\n"
                  "  ShowMessage(Obj.Name()); ShowMessage(Obj.Name('Ada', 'King'));\n"
                  "  o = Obj; ShowMessage(o.Sum(1, 2)); ShowMessage(o.Sum(1, 2, 3)); ShowMessage(o.Name('A', 'B'));\n"
                  "  a = TOverloaded.Create(); b = TOverloaded.Create(7); d = TOverloaded.Create(7, 3);\n"
                  "  ShowMessage(a.Sum(1, 1)); ShowMessage(b.Sum(1, 1)); ShowMessage(d.Sum(1, 1));\n"
                  "  a.Free; b.Free; d.Free;\n"
                  "}")),
              (QStringList{"13", "16", "nobody", "Ada King", "13", "16", "A B", "2", "9", "9"}));
    EXPECT_TRUE(host.CompileErrorOf(QStringLiteral("{ Obj.Sum(1); }"))
                    .startsWith(QStringLiteral("Unit Main: Not enough actual parameters for method 'Sum'. Expected 2 to 3 parameters")));
}

TEST(RegistryOverloadTest, OverloadsRegisteredByHandAreChosenByArgumentCount)
{
    MirovanHost host;
    TdiClass *c = host.Scripter->DefineClass(&TOverloaded::staticMetaObject);
    auto answer = [](const char *text) {
        return TGenericProc{[](void *data, TdiVirtualMachine *m) {
                                m->ReturnOutputArg(Variant(QString::fromLatin1(static_cast<const char *>(data)) +
                                                           QString::number(m->InputArgCount())));
                            },
                            const_cast<char *>(text)};
    };
    c->DefineNewMethod(QStringLiteral("Pick"), 1, tkString, nullptr, answer("one:"));
    c->DefineNewMethod(QStringLiteral("Pick"), 3, tkString, nullptr, answer("three:"), false, 1);
    TOverloaded obj;
    host.Scripter->AddObject(QStringLiteral("Obj"), &obj);
    EXPECT_EQ(host.Run(QStringLiteral("var o; { ShowMessage(Obj.Pick(1)); ShowMessage(Obj.Pick(1, 2));"
                                      " ShowMessage(Obj.Pick(1, 2, 3)); o = Obj; ShowMessage(o.Pick(1)); }")),
              (QStringList{"one:1", "three:2", "three:3", "one:1"}));
    EXPECT_TRUE(host.CompileErrorOf(QStringLiteral("{ Obj.Pick(1, 2, 3, 4); }"))
                    .startsWith(QStringLiteral("Unit Main: Too many parameters for method 'Pick'. Expected 3 parameters")));
}

// The binding word keeps 15 bits for a member's position: one further back is bound by name.
TEST(RegistryOverloadTest, MembersBeyondTheBindingWordAreFoundByName)
{
    MirovanHost host;
    TdiClass *c = host.Scripter->DefineClass(&TOverloaded::staticMetaObject);
    const TGenericProcCode answer = [](void *data, TdiVirtualMachine *m) {
        m->ReturnOutputArg(Variant(int(reinterpret_cast<std::intptr_t>(data))));
    };
    for (int i = 0; i < 32800; ++i)
        c->DefineNewMethod(QStringLiteral("M%1").arg(i), 0, tkInteger, nullptr,
                           TGenericProc{answer, reinterpret_cast<void *>(std::intptr_t(i))});
    TOverloaded obj;
    host.Scripter->AddObject(QStringLiteral("Obj"), &obj);
    EXPECT_EQ(host.Run(QStringLiteral("{ ShowMessage(Obj.M32790()); ShowMessage(Obj.M5()); }")),
              (QStringList{"32790", "5"}));
}

} // namespace

#include "RegistryOverloadTest.moc"
