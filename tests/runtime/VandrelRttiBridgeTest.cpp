// The bridge's argument readers, component naming and the free-notification relay.

#include "EngineTexts.h"
#include "Vd.VandrelRttiBridge.h"

#include "diConvert.h"
#include "diVirtualMachine.h"

#include <gtest/gtest.h>

namespace {

// Both lists grow by one entry per Probe call, so the same index in each gives two readings of one
// argument.
struct TProbe {
    QList<TObject *> objects;
    QStringList texts;
};

// The data pointer is the one registered with the procedure in TGenericProc, so the probe has to
// outlive the script's execution.
void ProbeProc(void *data, TdiVirtualMachine *machine)
{
    auto *probe = static_cast<TProbe *>(data);
    probe->objects << TVandrelRttiBridge::InputObject(machine, 0);
    probe->texts << TVandrelRttiBridge::InputString(machine, 0);
}

} // namespace

TEST(VandrelRttiBridge, InputObjectResolvesOnlyLiveObjects)
{
    TAnsweringDialogs dialogs;
    TVdScripter scripter;
    TProbe probe;
    scripter.DefineMethod(QStringLiteral("Probe"), 1, tkNone, nullptr, TGenericProc{&ProbeProc, &probe});
    auto *live = new TComponent(nullptr);
    scripter.AddObject(QStringLiteral("Live"), live);
    auto *gone = new TComponent(nullptr);
    // The number has to be taken while the object is alive; after the Free below it has the same
    // digits but no longer stands for a live object.
    const std::int64_t stale = VariantToInt64(ObjectToVariant(gone));
    TObject::Free(gone);

    TdiDirova *unit = scripter.AddScriptOf(slMRVPascal, QStringLiteral("begin\n  Probe(Live);\n  Probe(nil);\n  Probe(%1);\n  Probe(123456789);\nend.")
                                                              .arg(stale));
    scripter.SetCurrentScript(unit);
    scripter.Compile();
    scripter.Execute();
    ASSERT_EQ(probe.objects.size(), 4);
    EXPECT_EQ(probe.objects.at(0), live);
    EXPECT_EQ(probe.objects.at(1), nullptr);
    EXPECT_EQ(probe.objects.at(2), nullptr); // a stale number
    EXPECT_EQ(probe.objects.at(3), nullptr); // a forged one
    // The text reader still returns the digits of an argument that the object reader turned into
    // nullptr.
    EXPECT_EQ(probe.texts.at(3), "123456789");
    TObject::Free(live);
}

TEST(VandrelRttiBridge, SetComponentNameNamesOnlyWithAName)
{
    auto *owner = new TComponent(nullptr);
    auto *a = new TComponent(owner);
    auto *b = new TComponent(owner);
    TVandrelRttiBridge::SetComponentName(a, QString());
    EXPECT_TRUE(a->GetName().isEmpty());
    // A null component is accepted and ignored: an exception here would fail the test.
    TVandrelRttiBridge::SetComponentName(nullptr, QStringLiteral("X"));
    TVandrelRttiBridge::SetComponentName(a, QStringLiteral("Button1"));
    EXPECT_EQ(a->GetName(), "Button1");
    // The two components share an owner, within which a name may be used once; b therefore cannot
    // take the name a already has.
    EXPECT_THROW(TVandrelRttiBridge::SetComponentName(b, QStringLiteral("Button1")), Exception);
    TObject::Free(owner);
}

TEST(VandrelRttiBridge, FreeNotificationsReachTheDestroyedHookOnce)
{
    QList<TObject *> destroyed;
    // The hook is static and captures a local list by reference, so it must be cleared before this
    // test returns. ReleaseAll does that, and the last expectation checks it.
    TVandrelRttiBridge::ObjectDestroyedHook = [&](TObject *object) { destroyed << object; };
    auto *a = new TComponent(nullptr);
    auto *b = new TComponent(nullptr);
    TVandrelRttiBridge::RegisterForFreeNotification(a);
    TVandrelRttiBridge::RegisterForFreeNotification(b);
    TVandrelRttiBridge::RegisterForFreeNotification(nullptr);
    TObject::Free(a);
    EXPECT_EQ(destroyed, QList<TObject *>({a}));
    TObject::Free(b);
    // The list still holds a once, so freeing b did not report a again.
    EXPECT_EQ(destroyed, QList<TObject *>({a, b}));
    TVandrelRttiBridge::ReleaseAll();
    EXPECT_FALSE(TVandrelRttiBridge::ObjectDestroyedHook);
}
