// The native-call interface as handlers see it through compiled scripts.

#include "TinyGrammar.h"

#include "diErrors.h"
#include "diNativeCall.h"

#include <gtest/gtest.h>

namespace {

// A handler made of a test's lambda.
struct Handler {
    std::function<void(TdiVirtualMachine &)> Body;
    TGenericProc Proc()
    {
        TGenericProc proc;
        proc.Data = this;
        proc.Code = [](void *data, TdiVirtualMachine *machine) { static_cast<Handler *>(data)->Body(*machine); };
        return proc;
    }
};

class NativeCallTest : public ::testing::Test {
protected:
    TTinyHost host;
};

TEST_F(NativeCallTest, VarArgumentsAreWrittenBackOnlyThroughReferences)
{
    Handler bump{[](TdiVirtualMachine &m) { m.SetInputArgIfByRef(0, m.GetInputArgAsInteger(0) + 10); }};
    host.Scripter->DefineMethod(QStringLiteral("Bump"), 1, tkNone, nullptr, bump.Proc());
    host.Run(QStringLiteral("n := 1; Inc(@n); Bump(@n); Bump(5); Print(n)"));
    EXPECT_EQ(host.Printed, QStringList{QStringLiteral("12")});

    try {
        host.Run(QStringLiteral("Inc(5)"));
        FAIL() << "wrote into a literal";
    } catch (const EdiDirovaerRuntime &e) {
        EXPECT_TRUE(e.OriginalMessage.startsWith(
            QStringLiteral("File library Main: Method expects argument 0 as variable reference")))
            << e.OriginalMessage.toStdString();
    }
}

// A property write passes one value though it counts 255; what lies beyond reads as empty,
// never as a slot left over from an earlier call.
TEST_F(NativeCallTest, ThePropertyWriteFormHasExactlyOneArgument)
{
    host.Run(QStringLiteral("c := Counter; Print(c.Add(100, 200, 300)); c.Probe := 7"));
    EXPECT_EQ(host.Counter.ProbeCount, 255);
    EXPECT_EQ(VarToInt32(host.Counter.ProbeArg0), 7);
    EXPECT_TRUE(host.Counter.ProbeArg1.IsEmpty());
}

TEST_F(NativeCallTest, ReadersBeyondTheArgumentsGiveEmptyValues)
{
    Variant beyond = Variant(1);
    Handler probe{[&](TdiVirtualMachine &m) { beyond = m.GetInputArg(m.InputArgCount()); }};
    host.Scripter->DefineMethod(QStringLiteral("Two"), 2, tkNone, nullptr, probe.Proc());
    host.Run(QStringLiteral("Print(Counter.Add(5, 6, 7)); Two(1, 2)"));
    EXPECT_TRUE(beyond.IsEmpty());
}

TEST_F(NativeCallTest, TheCallKnowsItsObjectClassAndMember)
{
    TObject *object = nullptr;
    TdiClass *c = nullptr;
    QString method;
    Handler context{[&](TdiVirtualMachine &m) {
        object = m.CurrentObject();
        c = GetCurrentClass(m);
        method = m.CurrentMethodName();
    }};
    host.WidgetClass->DefineMethod(QStringLiteral("Who"), 0, tkNone, nullptr, context.Proc());
    host.Run(QStringLiteral("Counter.Who()"));
    EXPECT_EQ(object, &host.Counter);
    EXPECT_EQ(c, host.WidgetClass);
    EXPECT_EQ(method, QStringLiteral("Who"));
}

TEST_F(NativeCallTest, ClassArgumentsAreOnlyOurOwnClasses)
{
    QList<TClass> seen;
    Handler classArg{[&](TdiVirtualMachine &m) { seen << GetInputArgAsClass(m, 0); }};
    host.Scripter->DefineMethod(QStringLiteral("Take"), 1, tkNone, nullptr, classArg.Proc());
    Handler widgetClass{[&](TdiVirtualMachine &m) {
        m.ReturnOutputArg(Variant(qint64(reinterpret_cast<std::intptr_t>(host.WidgetClass))));
    }};
    host.Scripter->DefineProp(QStringLiteral("WidgetClassRef"), tkInteger, widgetClass.Proc(), TGenericProc());
    host.Run(QStringLiteral("Take(WidgetClassRef); Take(0); Take(12345); Take('text')"));
    EXPECT_EQ(seen, (QList<TClass>{&TTestWidget::staticMetaObject, nullptr, nullptr, nullptr}));
}

} // namespace
