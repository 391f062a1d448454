// The native-call interface as handlers see it through compiled scripts.

#include "TinyGrammar.h"

#include "diConvert.h"
#include "diErrors.h"
#include "diNativeCall.h"

#include <gtest/gtest.h>

namespace {

// A handler made of a test's lambda.
struct Handler {
    std::function<void(TdiVirtualMachine &)> Body;
    // The result holds a bare pointer to this Handler and does not own it, so the Handler has to
    // stay alive and at the same address for as long as a script can call the routine. That is why
    // the tests keep handlers as named locals rather than temporaries.
    TGenericProc Proc()
    {
        TGenericProc proc;
        proc.Data = this;
        // The lambda captures nothing; the Handler comes back through the data pointer, so the
        // cast must match what was stored in Data just above.
        proc.Code = [](void *data, TdiVirtualMachine *machine) { static_cast<Handler *>(data)->Body(*machine); };
        return proc;
    }
};

class NativeCallTest : public ::testing::Test {
protected:
    // googletest builds a new fixture for each test, so routines, properties and printed lines
    // from one test are not seen by another.
    TTinyHost host;
};

TEST_F(NativeCallTest, VarArgumentsAreWrittenBackOnlyThroughReferences)
{
    // Computes the sum for either kind of argument, but the write takes effect only for a
    // reference: Bump(5) works out 15 and the value goes nowhere.
    Handler bump{[](TdiVirtualMachine &m) { m.SetInputArgIfByRef(0, m.GetInputArgAsInteger(0) + 10); }};
    host.Scripter->DefineMethod(QStringLiteral("Bump"), 1, tkNone, nullptr, bump.Proc());
    // n goes 1, then 2 after Inc, then 12 after Bump(@n). The last Bump gets a literal and must
    // leave n at 12.
    host.Run(QStringLiteral("n := 1; Inc(@n); Bump(@n); Bump(5); Print(n)"));
    EXPECT_EQ(host.Printed, QStringList{QStringLiteral("12")});

    // Unlike Bump, Inc insists on a reference, so a literal has to raise a script error. Only the
    // start of the message is compared; whatever follows it may vary.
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
    // Add goes first so that three argument values have been in use before the write. If the write
    // exposed old slots, ProbeArg1 could show one of those numbers instead of being empty.
    host.Run(QStringLiteral("c := Counter; Print(c.Add(100, 200, 300)); c.Probe := 7"));
    EXPECT_EQ(host.Counter.ProbeCount, 255);
    EXPECT_EQ(VarToInt32(host.Counter.ProbeArg0), 7);
    EXPECT_TRUE(host.Counter.ProbeArg1.IsEmpty());
}

TEST_F(NativeCallTest, ReadersBeyondTheArgumentsGiveEmptyValues)
{
    // Starts out non-empty, so the final check can pass only if the handler ran and stored an
    // empty value over the 1.
    Variant beyond = Variant(1);
    // Indexes count from zero, so the argument count is itself the first index past the end: 2 for
    // Two(1, 2).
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
    // Defined on the class and not on the scripter, so the call has an object in front of it and
    // all three lookups have something to report.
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
    // Hands the script the address of the class entry as a plain integer, the form in which Take
    // receives a class reference.
    Handler widgetClass{[&](TdiVirtualMachine &m) {
        m.ReturnOutputArg(Variant(qint64(reinterpret_cast<std::intptr_t>(host.WidgetClass))));
    }};
    host.Scripter->DefineProp(QStringLiteral("WidgetClassRef"), tkInteger, widgetClass.Proc(), TGenericProc());
    // Only the first argument is the address of a known class. Zero, an arbitrary number and text
    // must each come back as a null class, without raising an error that would end the script
    // early.
    host.Run(QStringLiteral("Take(WidgetClassRef); Take(0); Take(12345); Take('text')"));
    // The parentheses keep the commas inside the braces from being taken as separate macro
    // arguments.
    EXPECT_EQ(seen, (QList<TClass>{&TTestWidget::staticMetaObject, nullptr, nullptr, nullptr}));
}

// A call finds its object, arguments and result slot alike whether the object was resolved a
// moment ago or not; once the object dies, a handle held in a variable names nil, even though
// the same handle was resolved by the call before.
TEST_F(NativeCallTest, EveryCallShapeFindsItsObjectUntilItDies)
{
    auto *widget = new TTestWidget;
    QStringList seen;
    // Compares addresses only and reads nothing through the pointer, so it does not depend on the
    // object being alive.
    auto nameOf = [&](const TObject *o) {
        return QString::fromLatin1(o == widget ? "widget" : o == &host.Counter ? "counter" : o ? "other" : "nil");
    };
    auto who = [&](TdiVirtualMachine &m) { return nameOf(m.CurrentObject()); };
    // The getter hands out the number taken while the widget lived (the widget itself is gone
    // by the last run).
    const Variant widgetHandle = ObjectToVariant(widget);
    Handler held{[&](TdiVirtualMachine &m) { m.ReturnOutputArg(widgetHandle); }};
    Handler method{[&](TdiVirtualMachine &m) {
        seen << who(m) + QStringLiteral(" M ") + m.GetInputArgAsString(0);
        m.ReturnOutputArg(Variant(m.GetInputArgAsInt64(0) * 2));
    }};
    // Returns 7 whatever was assigned before, so a 7 arriving at a setter can be traced to this
    // getter.
    Handler getter{[&](TdiVirtualMachine &m) {
        seen << who(m) + QStringLiteral(" get");
        m.ReturnOutputArg(Variant(7));
    }};
    // Tries the argument as an object first and falls back to its text: w is logged as "widget",
    // while 3 names no object and is logged as "3".
    Handler setter{[&](TdiVirtualMachine &m) {
        const TObject *value = m.GetInputArgAsObject(0);
        seen << who(m) + QStringLiteral(" set ") + (value ? nameOf(value) : m.GetInputArgAsString(0));
    }};
    host.Scripter->DefineProp(QStringLiteral("Held"), tkClass, held.Proc(), TGenericProc(), &TTestWidget::staticMetaObject);
    host.WidgetClass->DefineMethod(QStringLiteral("Twice"), 1, tkInteger, nullptr, method.Proc());
    host.WidgetClass->DefineProp(QStringLiteral("Tag"), tkInteger, getter.Proc(), setter.Proc());

    // The calls switch between w and Counter and mix methods, reads and writes, so an object
    // remembered from the previous call is sometimes the right one and sometimes not.
    const QString calls = QStringLiteral("Print(w.Twice(5)); w.Tag := 3; Print(w.Tag); Print(Counter.Twice(1)); Counter.Tag := w.Tag; Counter.Tag := w");
    // w is assigned once and the sequence runs twice, so the second pass starts with objects that
    // were already used.
    host.Run(QStringLiteral("w := Held; ") + calls + QStringLiteral("; ") + calls);
    const QStringList once{
        QStringLiteral("widget M 5"), QStringLiteral("widget set 3"), QStringLiteral("widget get"),
        QStringLiteral("counter M 1"), QStringLiteral("widget get"), QStringLiteral("counter set 7"),
        QStringLiteral("counter set widget"),
    };
    // The order matters too: in Counter.Tag := w.Tag the read is logged before the write, giving
    // "widget get" and then "counter set 7".
    EXPECT_EQ(seen, once + once);
    const QStringList printed{QStringLiteral("10"), QStringLiteral("7"), QStringLiteral("2")};
    EXPECT_EQ(host.Printed, printed + printed);

    // w's members are bound late, by name on the object at hand: there is none now.
    seen.clear();
    // From here on the widget pointer is dangling and may only be compared, while Held still hands
    // out the old handle.
    TObject::Free(widget);
    try {
        host.Run(QStringLiteral("w := Held; w.Twice(4)"));
        FAIL() << "called a member of a dead object";
    } catch (const EdiDirovaerRuntime &e) {
        EXPECT_TRUE(e.OriginalMessage.contains(QStringLiteral("Object required to access method: 'Twice'")))
            << e.OriginalMessage.toStdString();
    }
    // The log was cleared before this run, so an empty list shows that the error came before the
    // handler was entered; otherwise it would hold an entry ending in "M 4".
    EXPECT_TRUE(seen.isEmpty());
}

// The readers convert the argument where it lies; what they give (or the error they raise)
// must be what converting a copy of the argument gives, for every kind, by value or by
// reference, and beyond the supplied arguments.
TEST_F(NativeCallTest, ArgumentReadersAgreeWithTheGeneralConversions)
{
    // Folds a returned value or a raised error into one QVariant, so two reads agree only when
    // both give equal values or both fail with the same message.
    auto outcome = [](auto read) {
        try {
            return QVariant::fromValue(read());
        } catch (const Exception &e) {
            return QVariant(QStringLiteral("error: ") + e.Message);
        }
    };
    QStringList mismatches;
    // Collects differences instead of failing at once, so one run lists every kind and reader that
    // disagrees.
    auto compare = [&](const QString &what, const QVariant &fast, const QVariant &general) {
        if (fast != general)
            mismatches << what + QStringLiteral(": ") + fast.toString() + QStringLiteral(" vs ") + general.toString();
    };
    // current and label are shared with the handlers by reference; the loop below must set both
    // before each run.
    Variant current;
    QString label;
    Handler value{[&](TdiVirtualMachine &m) { m.ReturnOutputArg(current); }};
    int reads = 0;
    Handler read{[&](TdiVirtualMachine &m) {
        ++reads;
        for (int i = 0; i < 2; ++i) { // argument 1 is beyond the one supplied
            const QString at = label + QStringLiteral(" #") + QString::number(i);
            // The left side reads the argument in place, the right side converts the Variant from
            // GetInputArg. Both are cast to one type so that the comparison is between like
            // values.
            compare(at + QStringLiteral(" Int64"), outcome([&] { return qint64(m.GetInputArgAsInt64(i)); }),
                    outcome([&] { return qint64(VariantToInt64Rounded(m.GetInputArg(i))); }));
            compare(at + QStringLiteral(" Integer"), outcome([&] { return m.GetInputArgAsInteger(i); }),
                    outcome([&] { return VariantToInteger(m.GetInputArg(i)); }));
            compare(at + QStringLiteral(" Boolean"), outcome([&] { return m.GetInputArgAsBoolean(i); }),
                    outcome([&] { return VariantToBoolean(m.GetInputArg(i)); }));
            compare(at + QStringLiteral(" Float"), outcome([&] { return m.GetInputArgAsFloat(i); }),
                    outcome([&] { return VariantToFloat(m.GetInputArg(i)); }));
            compare(at + QStringLiteral(" String"), outcome([&] { return m.GetInputArgAsString(i); }),
                    outcome([&] { return VariantToText(m.GetInputArg(i)); }));
            compare(at + QStringLiteral(" UInt64"), outcome([&] { return quint64(m.GetInputArgAsUInt64(i)); }),
                    outcome([&] { return quint64(VariantToUInt64(m.GetInputArg(i))); }));
            // Objects are compared by address, as integers that a QVariant can hold.
            compare(at + QStringLiteral(" Object"),
                    outcome([&] { return quintptr(m.GetInputArgAsObject(i)); }),
                    outcome([&] { return quintptr(VariantToObject(m.GetInputArg(i))); }));
        }
    }};
    host.Scripter->DefineProp(QStringLiteral("Value"), tkVariant, value.Proc(), TGenericProc());
    host.Scripter->DefineMethod(QStringLiteral("Read"), 1, tkNone, nullptr, read.Proc());

    // No expected results are listed, because the general conversion is the yardstick. The values
    // sit where conversions tend to differ: 1 << 40 does not fit 32 bits, UINT64_MAX does not fit
    // a signed 64-bit integer, and 2.5 lies halfway between two integers.
    const struct {
        const char *label;
        Variant value;
    } cases[] = {
        {"Integer", Variant(-7)},
        {"Int64 beyond 32 bits", Variant(static_cast<long long>(1) << 40)},
        {"UInt64 beyond Int64", Variant(static_cast<unsigned long long>(UINT64_MAX))},
        {"Double half", Variant(2.5)},
        {"Double huge", Variant(1e300)},
        {"Boolean", Variant(true)},
        {"text number", Variant(QStringLiteral("12,5"))},
        {"text", Variant(QStringLiteral("abc"))},
        {"Empty", Variant()},
        {"Null", Variant::Null()},
        {"object", ObjectToVariant(&host.Counter)},
    };
    for (const auto &c : cases) {
        current = c.value;
        label = QString::fromLatin1(c.label);
        // Each case is read twice, first by value straight from the property, then by reference
        // through v.
        host.Run(QStringLiteral("Read(Value); v := Value; Read(@v)"));
    }
    // Eleven cases read twice make 22 calls. Without this check an empty mismatch list could also
    // mean that Read was never called.
    EXPECT_EQ(reads, 2 * int(std::size(cases)));
    EXPECT_TRUE(mismatches.isEmpty()) << mismatches.join(QLatin1Char('\n')).toStdString();
}

} // namespace
