// Registered values (constants, enumerations, host variables, objects) read and written through
// the machine, default instances, implicit class references and used units.

#include "RegistryTestSupport.h"
#include "TestAssembler.h"

#include "diConvert.h"
#include "diErrors.h"

#include <gtest/gtest.h>

namespace {

// Calls a registered handler the way a script does: on a nil object, with one argument when
// one is given, and answers the handler's output.
Variant CallHandler(const TGenericProc &handler, const Variant *argument = nullptr)
{
    // Both listings have an empty main part and a routine that calls the handler and pushes its
    // output. They differ only in pushing the parameter and in the argument count, b=1 against
    // b=0, which must agree with the count given to DefineParams.
    TTestUnit unit(argument ? QStringLiteral(R"(
        Prepare 0
        Ret
      call:
        Prepare 0 s='Call'
        PushConst b=4
        PushVar -1
        CallProc b=1 i=-1 proc=handler
        PushOutput 0
        Ret
    )")
                            : QStringLiteral(R"(
        Prepare 0
        Ret
      call:
        Prepare 0 s='Call'
        PushConst b=4
        CallProc b=0 i=-1 proc=handler
        PushOutput 0
        Ret
    )"));
    unit.DefineParams(QStringLiteral("Call"), argument ? 1 : 0);
    // The capture copies the handler, so the unit's procedure passes the machine on together with
    // the data pointer the registry bound.
    unit.DefineProc(QStringLiteral("handler"), [handler](TdiVirtualMachine *m) { handler.Code(handler.Data, m); });
    TTestMachine machine(unit);
    return machine.ExecuteSubroutine(QStringLiteral("Call"), argument ? *argument : Variant::Null());
}

Variant Read(const TdiProperty *p)
{
    return CallHandler(p->Getter);
}

// The handler's output is dropped, but an exception raised by the setter still reaches the caller,
// which the failed conversion check needs.
void Write(const TdiProperty *p, const Variant &value)
{
    CallHandler(p->Setter, &value);
}

// GoogleTest builds a new fixture for each test, so no registration carries over. The host has to
// stand before k, whose initializer registers a class in it.
struct RegistryValues : ::testing::Test {
    FakeScripter host;
    TdiClass *k = host.Classes.AddClass(&TBaseThing::staticMetaObject);
};

TEST_F(RegistryValues, EnumerationsBecomeConstantsExceptTrueAndFalse)
{
    k->AddEnumeration(QMetaEnum::fromType<TColorHolder::TColorKind>());
    // Three enumerators less True leave two constants. The lookups below also use another letter
    // case than the declaration, as names are matched without regard to case.
    ASSERT_EQ(k->Properties().Count(), 2);
    EXPECT_EQ(k->PropertyByName(u"true"), nullptr);
    EXPECT_EQ(Read(k->PropertyByName(u"ALPHA")).RawInt64(), 0);
    EXPECT_EQ(Read(k->PropertyByName(u"gamma")).RawInt64(), 2);
    EXPECT_EQ(Read(k->PropertyByName(u"gamma")).VType(), varInteger);
    EXPECT_FALSE(k->PropertyByName(u"gamma")->Writeable());

    try {
        // A default constructed QMetaEnum describes no enumeration, so it has to be refused with
        // an error and not taken as an empty one.
        k->AddEnumeration(QMetaEnum());
        FAIL() << "expected an internal error";
    } catch (const EdiInternalError &e) {
        EXPECT_EQ(e.Message, "INTERNAL ERROR\r\nInvalid type information on call to AddEnumeration");
    }
}

TEST_F(RegistryValues, ConstantsAreRedefinedInPlaceAndReachDescendants)
{
    // The descendant is registered before the constant exists, so the constant has to be passed
    // down to classes already there.
    TdiClass *derived = host.Classes.AddClass(&TDerivedThing::staticMetaObject);
    TdiProperty *first = k->AddConstant("Limit", Variant(10));
    // The second definition differs in letter case, value and value type, yet must reuse the same
    // property, so that pointers handed out earlier stay good.
    TdiProperty *second = k->AddConstant("LIMIT", Variant(QStringLiteral("ten")));
    EXPECT_EQ(first, second);
    EXPECT_EQ(k->Properties().Count(), 1);
    EXPECT_EQ(Read(first).RawText(), "ten");
    // The descendant's copy answers the same value, through handlers bound to the first.
    TdiProperty *inherited = derived->PropertyByName(u"limit");
    ASSERT_NE(inherited, nullptr);
    // The inherited property is an object of its own, but its getter carries the first one as
    // data. That is why a redefinition made on the ancestor shows through the copy.
    EXPECT_EQ(inherited->Getter.Data, first);
    EXPECT_EQ(Read(inherited).RawText(), "ten");
}

TEST_F(RegistryValues, HostVariablesAreReadAndWrittenInPlace)
{
    std::int32_t i = 1;
    QByteArray shortText;
    double d = 0;
    float f = 0;
    long double e = 0;
    QString text;
    std::u16string wide;
    bool flag = false;
    Variant any;
    // Each property is bound to the local itself, so the locals must outlive every read and write
    // below. The C++ type of the local decides how a written value is converted.
    TdiProperty *pi = k->AddVariable("I", i);
    TdiProperty *ps = k->AddVariable("S", shortText);
    TdiProperty *pd = k->AddVariable("D", d);
    TdiProperty *pf = k->AddVariable("F", f);
    TdiProperty *pe = k->AddVariable("E", e);
    TdiProperty *pt = k->AddVariable("T", text);
    TdiProperty *pw = k->AddVariable("W", wide);
    TdiProperty *pb = k->AddVariable("B", flag);
    TdiProperty *pv = k->AddVariable("V", any);

    Write(pi, Variant(2.5));
    EXPECT_EQ(i, 2); // rounded half to even
    // Taken with 2.5 giving 2, this rules out two other conversions: truncation would give 3 here,
    // and rounding halves up would have given 3 above.
    Write(pi, Variant(3.5));
    EXPECT_EQ(i, 4);
    EXPECT_ANY_THROW(Write(pi, Variant(QStringLiteral("not a number"))));
    EXPECT_EQ(i, 4); // a failed conversion leaves the variable as it was
    // A change made by the host must show in the next read, so the getter may not answer from a
    // value kept at registration.
    i = 9;
    EXPECT_EQ(Read(pi).RawInt64(), 9);

    // A byte string variable behaves as a short string: of the 300 characters written, 255 are
    // kept.
    Write(ps, Variant(QString(300, u'x')));
    EXPECT_EQ(shortText.size(), 255);
    EXPECT_EQ(Read(ps).VType(), varString);
    EXPECT_EQ(Read(ps).RawText().size(), 255);

    Write(pd, Variant(QStringLiteral("2.75")));
    EXPECT_EQ(d, 2.75);
    Write(pf, Variant(0.1));
    EXPECT_EQ(f, 0.1f);
    EXPECT_EQ(Read(pf).VType(), varDouble);
    // The float nearest to 0.1 differs from the double nearest to 0.1, so the expected value has
    // to be the widened float and not plain 0.1.
    EXPECT_EQ(Read(pf).RawDouble(), double(0.1f));
    Write(pe, Variant(7));
    EXPECT_EQ(e, 7.0L);
    EXPECT_EQ(Read(pe).RawDouble(), 7.0);

    Write(pt, Variant(42));
    EXPECT_EQ(text, "42");
    EXPECT_EQ(Read(pt).RawText(), "42");
    Write(pw, Variant(QStringLiteral("wide")));
    EXPECT_EQ(wide, u"wide");
    EXPECT_EQ(Read(pw).VType(), varOleStr);

    Write(pb, Variant(1));
    EXPECT_TRUE(flag);
    Write(pb, Variant(0));
    EXPECT_FALSE(flag);

    // A Variant variable takes the value as it comes, so it can hold text now and an integer a few
    // lines on.
    Write(pv, Variant(QStringLiteral("anything")));
    EXPECT_EQ(any.RawText(), "anything");
    any = Variant(5);
    EXPECT_EQ(Read(pv).RawInt64(), 5);
    EXPECT_TRUE(pv->Writeable());
}

TEST_F(RegistryValues, ObjectsAnswerTheirReferenceWhileTheyLive)
{
    auto *object = new TOtherThing;
    TdiProperty *p = k->AddObject("Other", object);
    EXPECT_EQ(p->DataType, tkClass);
    EXPECT_EQ(p->FPropertyClass(), &TOtherThing::staticMetaObject);
    EXPECT_FALSE(p->Writeable());
    // A script sees an object as its handle, a 64-bit integer, and not as a pointer.
    EXPECT_EQ(Read(p).RawInt64(), object->Handle());
    EXPECT_EQ(Read(p).VType(), varInt64);
    // The property stays registered after its object is gone, so the getter has to notice the
    // death at each read. The local pointer must not be used past this point.
    TObject::Free(object);
    EXPECT_EQ(Read(p).RawInt64(), 0); // a dead object reads as nil

    try {
        k->AddObject("Nothing", nullptr);
        FAIL() << "expected a definition error";
    } catch (const EdiDefinitionError &e) {
        EXPECT_TRUE(e.Message.startsWith("Definition ERROR\r\n"));
    }
}

TEST_F(RegistryValues, DefaultInstances)
{
    TdiObjects &instances = host.Instances;
    try {
        instances.Add(nullptr);
        FAIL() << "expected a definition error";
    } catch (const EdiDefinitionError &e) {
        EXPECT_EQ(e.Message, "Definition ERROR\r\nInvalid riDiruze default instance");
    }

    TRunnerA a;
    TRunnerB b;
    TTestLib lib;
    TRunnerA later;
    TdiObject *oa = instances.Add(&a);
    // Asking for a class name other than the host class's own registers a new class under that
    // name, with the host class's registered class as its ancestor.
    TdiObject *ob = instances.Add(&b, "Bee", "BeeClass");
    TdiObject *ol = instances.Add(&lib);
    EXPECT_EQ(oa->Name(), "TRunnerA");
    EXPECT_EQ(oa->diClass(), host.Classes.ClassByName(u"TRunnerA"));
    EXPECT_EQ(ob->diClass()->Name(), "BeeClass");
    EXPECT_EQ(ob->diClass()->Ancestor, host.Classes.ClassByName(u"TRunnerB"));
    // Without a given name a library's entry drops the leading T of TTestLib, while the plain
    // object above keeps its full class name.
    EXPECT_EQ(ol->Name(), "TestLib");
    // A name already used answers the existing entry and keeps its object.
    EXPECT_EQ(instances.Add(&later, "trunnera"), oa);
    EXPECT_EQ(oa->Instance, &a);

    oa->diClass()->DefineMethod("Run", 0, tkNone, nullptr, Handler(&a));
    ob->diClass()->DefineMethod("run", 0, tkNone, nullptr, Handler(&b));
    TdiMethod *m = nullptr;
    // Both a (index 0) and b (index 1) have the method, and the library at index 2 has none. The
    // search favours the newest instance, so it answers 1 and hands out b's method.
    EXPECT_EQ(instances.FindInstanceByMethodName(u"RUN", m), 1);
    EXPECT_EQ(m->Proc.Data, &b);
    TdiProperty *p = nullptr;
    EXPECT_EQ(instances.FindInstanceByPropertyName(u"Missing", p), -1);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(instances.FindInstanceByClassName(u"beeclass"), ob);
    EXPECT_EQ(instances.FindInstanceByClassName(u"Nothing"), nullptr);
    EXPECT_TRUE(ob->diClass()->IsDefaultInstance());
    EXPECT_FALSE(k->IsDefaultInstance());

    // Writing the class takes the registry's class of that name.
    FakeScripter other;
    TdiClass *foreign = other.Classes.AddClass(&TBaseThing::staticMetaObject);
    // The class passed in belongs to another registry. Only its name is used, and TBaseThing in
    // the host's own registry is k.
    oa->SetdiClass(foreign);
    EXPECT_EQ(oa->diClass(), k);
    // TOtherThing is registered in the other registry but not in the host's, so the lookup by name
    // finds nothing and the write has to fail.
    TdiClass *unknown = other.Classes.AddClass(&TOtherThing::staticMetaObject);
    try {
        oa->SetdiClass(unknown);
        FAIL() << "expected a definition error";
    } catch (const EdiDefinitionError &e) {
        EXPECT_EQ(e.Message, "Definition ERROR\r\nUndefined default instance class 'TOtherThing'");
    }
}

// The searches keep their answers by name; every kind of change must be seen by the next search.
TEST_F(RegistryValues, DefaultInstanceSearchesFollowEveryChange)
{
    TdiObjects &instances = host.Instances;
    TRunnerA a;
    TRunnerB b;
    TdiObject *oa = instances.Add(&a);
    TdiObject *ob = instances.Add(&b);
    TdiClass *ca = oa->diClass();
    TdiClass *cb = ob->diClass();
    // Starts from a null method each time and checks that a negative index and a null method go
    // together, so every search in this test is verified on both answers.
    auto methodAt = [&](const char16_t *name) {
        TdiMethod *m = nullptr;
        const int at = instances.FindInstanceByMethodName(QStringView(name), m);
        EXPECT_EQ(at < 0, m == nullptr);
        return at;
    };
    auto propertyAt = [&](const char16_t *name) {
        TdiProperty *p = nullptr;
        return instances.FindInstanceByPropertyName(QStringView(name), p);
    };

    EXPECT_EQ(methodAt(u"Go"), -1); // a miss is kept too
    TdiMethod *onA = ca->DefineMethod("Go", 0, tkNone, nullptr, Handler(&a));
    EXPECT_EQ(methodAt(u"go"), 0);
    cb->DefineMethod("GO", 0, tkNone, nullptr, Handler(&b));
    EXPECT_EQ(methodAt(u"Go"), 1); // the newer instance wins
    // With the newer instance's method gone, the answer has to fall back to the older one at index
    // 0, not turn into a miss.
    cb->Methods().Remove(cb->MethodByName(u"Go"));
    EXPECT_EQ(methodAt(u"Go"), 0);
    // A rename touches two kept answers at once: the old name must become a miss and the new one a
    // hit.
    onA->SetName("Went");
    EXPECT_EQ(methodAt(u"Go"), -1);
    EXPECT_EQ(methodAt(u"Went"), 0);

    TRunnerA third;
    TdiObject *o3 = instances.Add(&third, "Third", "ThirdClass");
    o3->diClass()->DefineMethod("Went", 0, tkNone, nullptr, Handler(&third));
    EXPECT_EQ(methodAt(u"Went"), 2);
    // Here the entry's class changes while no class gains or loses a member, so watching member
    // changes alone would leave the stale answer 2.
    o3->SetClassDirect(cb); // takes a class without the method
    EXPECT_EQ(methodAt(u"Went"), 0);
    // Both remaining entries now use cb, which has no such method. Removal also shifts their
    // indexes down by one.
    instances.Remove(oa);
    EXPECT_EQ(methodAt(u"Went"), -1);

    EXPECT_EQ(propertyAt(u"Size"), -1);
    cb->AddConstant("Size", Variant(3));
    EXPECT_EQ(propertyAt(u"Size"), 1); // ob moved down to 0, the third instance (class cb) is 1
}

// A kept answer holds for the instances it saw: one added since must still be asked, also when
// it brings a class that changed no member; a change of another name leaves the answer alone.
TEST_F(RegistryValues, DefaultInstanceSearchesAskTheInstancesAddedSince)
{
    TdiObjects &instances = host.Instances;
    TRunnerA a, a2, a3;
    TRunnerB b;
    TdiObject *oa = instances.Add(&a);
    TdiClass *ca = oa->diClass();
    ca->DefineMethod("Go", 0, tkNone, nullptr, Handler(&a));
    TdiMethod *m = nullptr;
    // These two searches set up one kept hit and one kept miss, which the additions below then put
    // to the test.
    EXPECT_EQ(instances.FindInstanceByMethodName(u"Go", m), 0);
    EXPECT_EQ(instances.FindInstanceByMethodName(u"Gone", m), -1);

    instances.Add(&b); // a class without either name
    EXPECT_EQ(instances.FindInstanceByMethodName(u"go", m), 0);
    // Passing the name of ca makes the new entry share that class. The method found is the same as
    // before, but the index has to move from 0 to 2.
    instances.Add(&a2, "Second", ca->Name()); // the same class: no member changes
    EXPECT_EQ(instances.FindInstanceByMethodName(u"GO", m), 2);
    EXPECT_EQ(m, ca->MethodByName(u"Go"));
    instances.Items(1)->diClass()->DefineMethod("Other", 0, tkNone, nullptr, Handler(&b));
    EXPECT_EQ(instances.FindInstanceByMethodName(u"Go", m), 2);

    // The miss kept for this name must give way once the method exists, and the entry added next,
    // at index 3, is the newest one to have it.
    TdiMethod *gone = ca->DefineNewMethod("Gone", 0, tkNone, nullptr, Handler(&a));
    instances.Add(&a3, "Third", ca->Name());
    EXPECT_EQ(instances.FindInstanceByMethodName(u"Gone", m), 3);
    EXPECT_EQ(m, gone);
    ca->Methods().Remove(gone);
    // The variable still holds the removed method from the search before, so a miss has to
    // overwrite it with null and not just return -1.
    EXPECT_EQ(instances.FindInstanceByMethodName(u"Gone", m), -1);
    EXPECT_EQ(m, nullptr);
}

// The loading unit as an implicit class reference sees it.
class FakeLoader : public TdiLoadedCodeResolver {
public:
    // Both pointers are borrowed and must be set before a reference is resolved, since the lookups
    // below use Classes without a check.
    TdiClasses *Classes = nullptr;
    TdiClass *Internal = nullptr;
    TdiClasses *ScripterClasses() override { return Classes; }
    TdiClass *InternalClass() override { return Internal; }
    TdiClass *FindClassOfLoadedCode(int, const QString &name) override
    {
        if (TdiClass *c = Classes->ClassByName(name))
            return c;
        // The lookups throw instead of answering null. A reference being loaded wraps this text in
        // its own internal error, so the wording is part of what the test compares.
        throw EdiRuntimeError(QStringLiteral("Error in loaded compiled code: Class \"%1\" not registered").arg(name));
    }
    TdiMethod *FindMethodOfLoadedCode(TdiClass *c, int, const QString &name) override
    {
        if (TdiMethod *m = c->MethodByName(name))
            return m;
        throw EdiRuntimeError(QStringLiteral("Method \"%1.%2\" not registered").arg(c->Name(), name));
    }
    TdiProperty *FindPropertyOfLoadedCode(TdiClass *c, int, const QString &name) override
    {
        if (TdiProperty *p = c->PropertyByName(name))
            return p;
        throw EdiRuntimeError(QStringLiteral("Property \"%1.%2\" not registered").arg(c->Name(), name));
    }
};

TEST_F(RegistryValues, ImplicitClassReferencesRegisterTheirClassAgain)
{
    k->DefineMethod("MakeRunner", 0, tkClass, &TRunnerA::staticMetaObject, Handler(&host));
    TdiClass *internal = host.Classes.Add();
    // The number at the end marks an internal class, and it differs on purpose from the one the
    // second reference asks for.
    internal->SetName("TdiInternalObject12345");
    internal->DefineObjectProp("Runner", Handler(&host), TGenericProc(), &TRunnerB::staticMetaObject);
    FakeLoader loader;
    loader.Classes = &host.Classes;
    loader.Internal = internal;

    TdiClassRefs refs(&loader);
    // The flag chooses the kind of member that leads to the class: true looks for a method and
    // takes its result class, false looks for a property and takes its class.
    refs.Add(7, 0, 0, true, "RunnerAlias", "MakeRunner", "TBaseThing");
    // No class of this name is registered, so a lookup by name would throw. The reference has to
    // recognise an internal name and use the loader's InternalClass instead.
    refs.Add(8, 0, 3, false, "TRunnerB", "Runner", "TdiInternalObject999"); // another unit's number
    refs.Add(9, 0, 0, true, "Gone", "Nothing", "TBaseThing");
    refs.Add(9, 0, 0, false, "Gone", "Whatever", "TNoSuchClass");
    // Adding resolves nothing, so even the two references that cannot be loaded are accepted here
    // and fail only in CheckLoaded.
    ASSERT_EQ(refs.Count(), 4);

    refs.Items(0)->CheckLoaded(loader);
    TdiClass *alias = host.Classes.ClassByName(u"RunnerAlias");
    ASSERT_NE(alias, nullptr);
    // The class is registered under the reference's own name, RunnerAlias, while its host class is
    // the one MakeRunner returns.
    EXPECT_EQ(alias->ClassRef, &TRunnerA::staticMetaObject);
    refs.Items(1)->CheckLoaded(loader);
    EXPECT_NE(host.Classes.ClassByName(u"TRunnerB"), nullptr);

    // The entries belong to references 2 and 3, hence the i - 2 below: the first finds its class
    // but not the method, the second already fails on the class.
    const char *expected[] = {"INTERNAL ERROR\r\nError loading implicit class reference.\r\nMethod \"TBaseThing.Nothing\"",
                              "INTERNAL ERROR\r\nError loading implicit class reference.\r\nError in loaded compiled code: Class \"TNoSuchClass\""};
    for (int i = 2; i < 4; ++i) {
        try {
            refs.Items(i)->CheckLoaded(loader);
            // Unlike FAIL, this does not leave the test, so the second reference is still checked
            // when the first one does not throw.
            ADD_FAILURE() << "expected an internal error";
        } catch (const EdiInternalError &e) {
            EXPECT_TRUE(e.Message.startsWith(QString::fromLatin1(expected[i - 2]))) << e.Message.toStdString();
        }
    }
    EXPECT_TRUE(IsInternalClassName(u"TDIINTERNALOBJECT1"));
    // The bare prefix is no internal class name: a number has to follow it, while letter case does
    // not matter.
    EXPECT_FALSE(IsInternalClassName(u"TdiInternalObject"));
}

TEST_F(RegistryValues, UsedUnitsAreFoundByNameFirstToLast)
{
    TdiUsedUnits units(&host);
    TdiUsedUnit *a = units.Add();
    a->UnitName = "Utils";
    TdiUsedUnit *b = units.Add();
    // Two units may carry the same name apart from case. The search then answers the earlier one,
    // whereas default instances favour the newest.
    b->UnitName = "UTILS";
    b->IsScript = true;
    EXPECT_EQ(units.FindByName(u"utils"), a);
    EXPECT_EQ(units.FindByName(u"Other"), nullptr);
    EXPECT_EQ(units.Items(1), b);
    // Index 2 equals the count and is the first one out of range, where access has to throw and
    // not answer null.
    EXPECT_THROW(units.Items(2), EListError);
}

} // namespace
