// The class registry: definition versus redefinition, lookups, hints, by-reference arguments,
// propagation to registered descendants, value classes resolved on demand, copying.

#include "RegistryTestSupport.h"

#include "diConvert.h"
#include "diErrors.h"
#include "diRegistryTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <functional>
#include <thread>
#include <vector>

namespace {

// Drives a class registry through a fake host and checks what its lookups, copies and removals
// answer afterwards. Most tests take a fresh fixture, build classes by name or from Qt
// meta-objects, define methods and properties on them, then compare pointers, positions and
// handler addresses to tell a shared member from a copied one. Members flow from an ancestor to
// its descendants, stamped with the library name the host holds at that moment, so the order of
// naming, linking and defining matters throughout. Two tests replay fixed pseudo-random edits
// against a plain scan, and the last compares a deferred definition with an immediate one.
struct Registry : ::testing::Test {
    FakeScripter host;
    // Refers into host, so host has to stay declared above it: members are initialised in the
    // order they are declared.
    TdiClasses &classes = host.Classes;
    // Only the address counts. A handler built from it carries &dummy as its Data, so comparing
    // handlers shows which definition a member came from; the value is never read.
    int dummy = 0;

    // Appends an entry with a name and no host class. It does not look for an entry of that name
    // first, so calling it twice with one name gives two classes, which several tests rely on.
    TdiClass *Plain(const QString &name)
    {
        TdiClass *c = classes.Add();
        c->SetName(name);
        return c;
    }
};

// Each case defines a method with one argument and then again with two, under another spelling.
// DefineMethod turns the first member into the second, leaving one method; DefineNewMethod
// appends, leaving two, and the lookup has to pick the later one.
TEST_F(Registry, DefineRedefinesWhileDefineNewAppends)
{
    struct Case {
        bool defineNew;
        int expectedCount;
        int expectedArgs; // of MethodByName("SHOW")
        const char *expectedName;
    } cases[] = {{false, 1, 2, "show"}, {true, 2, 2, "show"}};
    for (const Case &c : cases) {
        // The flag becomes a digit, giving K0 and K1, so the second case does not start with the
        // methods of the first.
        TdiClass *k = Plain(QStringLiteral("K%1").arg(int(c.defineNew)));
        TdiMethod *first = k->DefineMethod("Show", 1, tkNone, nullptr, Handler(&dummy));
        TdiMethod *second = c.defineNew ? k->DefineNewMethod("show", 2, tkNone, nullptr, Handler(&dummy))
                                        : k->DefineMethod("show", 2, tkNone, nullptr, Handler(&dummy));
        EXPECT_EQ(k->Methods().Count(), c.expectedCount);
        TdiMethod *found = k->MethodByName(u"SHOW");
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found, second);
        EXPECT_EQ(found->ArgCount(), c.expectedArgs);
        // The argument entries have to grow with the count: after the redefinition from one
        // argument to two there are two entries, although no hints were given.
        EXPECT_EQ(found->ArgDefs().Count(), c.expectedArgs);
        // Looking up SHOW and reading back "show" proves that a redefinition also takes over the
        // new spelling of the name.
        EXPECT_EQ(found->Name(), QString::fromLatin1(c.expectedName));
        // A redefinition keeps the member object and its position.
        EXPECT_EQ(first == second, !c.defineNew);
    }
}

// Methods and properties are searched from the newest back, classes from the oldest on. The same
// pair of names that differ only in case therefore gives the second member but the first class.
TEST_F(Registry, LookupsPreferTheNewestMemberAndClassLookupsTheFirstClass)
{
    TdiClass *k = Plain("K");
    // The class method sits at position 0 and the instance method at 1. A plain lookup ignores the
    // kind and answers position 1; the class lookup has to pass over that one and go on to
    // position 0.
    TdiMethod *classM = k->AddMethod("Run", 0, tkNone, nullptr, Handler(&dummy), /*isClassMethod*/ true);
    TdiMethod *instM = k->AddMethod("run", 0, tkNone, nullptr, Handler(&dummy));
    EXPECT_EQ(k->MethodByName(u"RUN"), instM);
    EXPECT_EQ(k->ClassMethodByName(u"Run"), classM);
    EXPECT_EQ(k->Methods().IndexOf(u"rUn"), 1);
    EXPECT_EQ(k->MethodByName(u"Walk"), nullptr);
    EXPECT_EQ(k->Methods().IndexOf(u"Walk"), -1);

    TdiProperty *classP = k->AddProp("Count", tkInteger, Handler(&dummy), TGenericProc(), nullptr, true);
    TdiProperty *instP = k->AddProp("COUNT", tkInteger, Handler(&dummy), TGenericProc());
    EXPECT_EQ(k->PropertyByName(u"count"), instP);
    EXPECT_EQ(k->ClassPropertyByName(u"count"), classP);
    // The empty setter is what makes the property read-only.
    EXPECT_FALSE(instP->Writeable());

    // Only a-z fold: a dotless capital I does not match i, and é is not É.
    TdiClass *first = Plain("Thing");
    Plain("THING");
    EXPECT_EQ(classes.ClassByName(u"thing"), first);
    EXPECT_EQ(classes.IndexOf(u"ThİNG"), -1);
    k->AddMethod(QString::fromUtf8("é"), 0, tkNone, nullptr, Handler(&dummy));
    EXPECT_EQ(k->MethodByName(QString::fromUtf8("É")), nullptr);

    // Renaming and removing keep the index right.
    instP->SetName("Total");
    EXPECT_EQ(k->PropertyByName(u"total"), instP);
    // Once the newer property is called Total, the older class property is the last one named
    // Count again, so the rename has to uncover it rather than leave the name without an entry.
    EXPECT_EQ(k->PropertyByName(u"count"), classP);
    k->RemoveProperty(u"count");
    EXPECT_EQ(k->PropertyByName(u"count"), nullptr);
    // Removing the property at position 0 moves Total from 1 to 0. A name index that still held
    // the old position would miss it here.
    EXPECT_EQ(k->PropertyByName(u"TOTAL"), instP);
}

// Callers hold plain pointers to classes and methods. Growth by 2000 of each must not move the
// objects, or the pointers taken before the loop would dangle.
TEST_F(Registry, MembersStayPutWhileTheRegistryGrows)
{
    TdiClass *k = Plain("K");
    TdiMethod *m = k->DefineMethod("First", 0, tkNone, nullptr, Handler(&dummy));
    for (int i = 0; i < 2000; ++i) {
        k->DefineMethod(QStringLiteral("M%1").arg(i), 0, tkNone, nullptr, Handler(&dummy));
        Plain(QStringLiteral("C%1").arg(i));
    }
    EXPECT_EQ(k->MethodByName(u"first"), m);
    EXPECT_EQ(classes.ClassByName(u"k"), k);
    // K holds position 0 and C0 position 1, so C1999 ends up at 2000.
    EXPECT_EQ(classes.ClassByName(u"c1999")->Index(), 2000);
}

TEST_F(Registry, ParameterHintsNameTheArguments)
{
    // The three lists need argCount entries each, because the loop reads them by argument number.
    // The second case has more hints than arguments, and the surplus is dropped. In "c=x:y" the
    // colon follows the equals sign and so belongs to the default: the name is c, the type is
    // empty and the default is x:y.
    struct Case {
        int argCount;
        QString hints;
        QStringList names, types, defaults;
    } cases[] = {
        {2, "AText: string; ACount: Integer = 1", {"AText", "ACount"}, {"string", "Integer"}, {"", "1"}},
        {1, "AText: string; ACount: Integer = 1", {"AText"}, {"string"}, {""}},
        // Malformed entries still name their argument; "var" stays part of the name.
        {3, "  a;var b : TObject;c=x:y  ", {"a", "var b", "c"}, {"", "TObject", ""}, {"", "", "x:y"}},
        // Fewer hints than arguments leave the rest unnamed.
        {2, "only", {"only", ""}, {"", ""}, {"", ""}},
    };
    for (const Case &c : cases) {
        // Each case adds one more class named K. That does no harm, since the test uses the
        // returned pointer and never looks the class up by name.
        TdiClass *k = Plain("K");
        TdiMethod *m = k->DefineMethod("M", c.argCount, tkNone, nullptr, Handler(&dummy), false, 0, c.hints);
        // Stops the test before the loop reads entries that do not exist.
        ASSERT_EQ(m->ArgDefs().Count(), c.argCount) << c.hints.toStdString();
        for (int i = 0; i < c.argCount; ++i) {
            const TdiDataDef &d = m->ArgDefs().Items(i);
            EXPECT_EQ(d.Name, c.names[i]) << c.hints.toStdString();
            EXPECT_EQ(d.DataTypeName, c.types[i]) << c.hints.toStdString();
            EXPECT_EQ(d.DefaultValueText, c.defaults[i]) << c.hints.toStdString();
            // A type written in the hints is kept only as text: even "Integer" leaves the data
            // type at tkNone, and "var" in front of a name sets no modifier.
            EXPECT_EQ(d.DataType, tkNone);
            EXPECT_EQ(d.Modifier, moNone);
        }
    }

    // A redefinition keeps what the new hints do not overwrite, and keeps by-reference marks.
    TdiClass *k = Plain("R");
    TdiMethod *m = k->DefineMethod("M", 2, tkNone, nullptr, Handler(&dummy), false, 0, "x: Integer; y: string");
    // Positions count from 0, so this marks y. The redefinition below has the same two arguments
    // but names only the first, which is why y and its mark both have to survive.
    m->SetVarArgs({1});
    k->DefineMethod("m", 2, tkNone, nullptr, Handler(&dummy), false, 0, "first");
    EXPECT_EQ(m->ArgDefs().Items(0).Name, "first");
    EXPECT_EQ(m->ArgDefs().Items(1).Name, "y");
    EXPECT_TRUE(m->IsByRefArg(1));
    // The mark can be read from the argument and from the mask, and the two have to agree.
    EXPECT_TRUE(m->ByRefArgMask().Test(1));
}

// Methods registered with the same hints share their entries, which the hints fill when first
// read: a write to one method's entries (a redefinition, a by-reference mark) is its own, and
// threads reading entries nobody has read yet all see them filled.
TEST_F(Registry, SharedHintsAreReadOnFirstUseAndCopiedOnWrite)
{
    const QString hints = QStringLiteral("ALeft: Integer; ARight: string = 'r'");
    TdiClass *k = Plain("Shared");
    TdiMethod *a = k->DefineMethod("A", 2, tkNone, nullptr, Handler(&dummy), false, 0, hints);
    TdiMethod *b = k->DefineMethod("B", 2, tkNone, nullptr, Handler(&dummy), false, 0, hints);
    // Marks an argument of A before anyone has read the shared entries, so the write has to fill
    // them from the hints first and then separate A's entries from those of B.
    a->SetVarArgs({1});
    k->DefineMethod("A", 2, tkNone, nullptr, Handler(&dummy), false, 0, "X");
    EXPECT_EQ(a->ArgDefs().Items(0).Name, "X");
    // The new hints name argument 0 only, so argument 1 keeps the mark it was given before the
    // redefinition.
    EXPECT_EQ(a->ArgDefs().Items(1).Modifier, moVar);
    // B is read through a pointer to const, so the test itself asks for no write access, and B has
    // to show the hints as registered, untouched by either change to A.
    const TdiMethod *readOnly = b;
    EXPECT_EQ(readOnly->ArgDefs().Items(0).Name, "ALeft");
    EXPECT_EQ(readOnly->ArgDefs().Items(1).DefaultValueText, "'r'");
    EXPECT_EQ(readOnly->ArgDefs().Items(1).Modifier, moNone);

    // A text not used above, so its entries are still unread when the threads start. The last hint
    // has a name and no type.
    const QString fresh = QStringLiteral("P1: Integer; P2: Double; P3");
    std::vector<TdiMethod *> methods;
    for (int i = 0; i < 8; ++i)
        methods.push_back(k->DefineMethod(QStringLiteral("T%1").arg(i), 3, tkNone, nullptr, Handler(&dummy), false, 0, fresh));
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    // The method pointer is captured by value because the loop variable changes while earlier
    // threads still run. The counter can be captured by reference because all threads are joined
    // before it goes out of scope.
    for (const TdiMethod *m : methods)
        readers.emplace_back([m, &wrong] {
            const TdiDataDefs &defs = m->ArgDefs();
            // The whole chain of comparisons is evaluated before the addition, so a thread adds 1
            // if any entry is wrong and 0 otherwise. Items are read on a worker thread, where the
            // counter avoids a failure report from each reader.
            wrong += defs.Items(0).Name != "P1" || defs.Items(1).DataTypeName != "Double" || defs.Items(2).Name != "P3";
        });
    for (std::thread &t : readers)
        t.join();
    EXPECT_EQ(wrong, 0);
}

TEST_F(Registry, SetVarArgsMarksPositionsWithoutAliasing)
{
    TdiClass *k = Plain("K");
    TdiMethod *m = k->DefineMethod("M", 3, tkNone, nullptr, Handler(&dummy));
    m->SetVarArgs({0, 2});
    // Argument n is bit n: positions 0 and 2 give 1 + 4 = 5.
    EXPECT_EQ(m->ByRefArgMask().LowBits(), 5u);
    EXPECT_TRUE(m->IsByRefArg(0));
    EXPECT_FALSE(m->IsByRefArg(1));
    EXPECT_TRUE(m->IsByRefArg(2));
    // Position 3 is one past the last of three arguments. Asking about it answers false, whereas
    // marking it throws.
    EXPECT_FALSE(m->IsByRefArg(3));

    // A position at or above ArgCount is refused and changes nothing.
    EXPECT_THROW(m->SetVarArgs({1, 3}), EListError);
    // Position 1 in the refused list was valid, yet the mask is still 5 and not 7 or 2. The whole
    // list is therefore checked before the old marks are touched.
    EXPECT_EQ(m->ByRefArgMask().LowBits(), 5u);
    EXPECT_FALSE(m->IsByRefArg(1));

    // Argument 33 has a bit of its own: it is not argument 1.
    TdiMethod *wide = k->DefineMethod("Wide", 40, tkNone, nullptr, Handler(&dummy));
    // With a 32-bit mask whose shift count wraps, 33 would land on bit 1, since 33 - 32 = 1. The
    // checks on argument 1 below catch that.
    wide->SetVarArgs({33});
    EXPECT_TRUE(wide->IsByRefArg(33));
    EXPECT_TRUE(wide->ByRefArgMask().Test(33));
    EXPECT_FALSE(wide->IsByRefArg(1));
    EXPECT_FALSE(wide->ByRefArgMask().Test(1));

    // Arguments past the first 64 are kept apart from the rest of the method: they read back,
    // are copied and are cleared like the others.
    TdiMethod *wider = k->DefineMethod("Wider", 210, tkNone, nullptr, Handler(&dummy));
    // One position inside the first 64, the first one beyond them, and one far beyond, so that
    // both places of storage are in use at once.
    wider->SetVarArgs({3, 64, 200});
    TdiClass *copy = Plain("Copy");
    // Copies the whole list to another class. The loop below then asks the original and the copy
    // the same questions.
    copy->SetMethods(k->Methods());
    for (const TdiMethod *w : {wider, copy->MethodByName(u"Wider")}) {
        for (int n : {3, 64, 200})
            EXPECT_TRUE(w->ByRefArgMask().Test(n) && w->IsByRefArg(n)) << n;
        // Position 63 is the last of the first 64 and a direct neighbour of 64, and 201 is a
        // neighbour of 200: a mark must not spill over in either place.
        EXPECT_FALSE(w->ByRefArgMask().Test(63));
        EXPECT_FALSE(w->ByRefArgMask().Test(201));
    }
    wider->SetVarArgs({1});
    // Each call replaces the whole set. Only bit 1, value 2, is left, so comparing the complete
    // mask also shows that 64 and 200 are gone.
    EXPECT_EQ(wider->ByRefArgMask(), TdiArgMask::FromBits(2));
}

// The descendants are registered before the base gets its members, so these definitions have to be
// pushed down to classes that already exist, including one two levels below.
TEST_F(Registry, DefinitionsReachRegisteredDescendantsExceptInternalAndLibraryClasses)
{
    TdiClass *base = classes.AddClass(&TBaseThing::staticMetaObject);
    TdiClass *derived = classes.AddClass(&TDerivedThing::staticMetaObject);
    TdiClass *grandChild = classes.AddClass(&TGrandChildThing::staticMetaObject);
    ASSERT_EQ(derived->Ancestor, base);
    ASSERT_EQ(grandChild->Ancestor, derived);
    // Internal and library classes hung below the base by hand.
    TdiClass *internal = classes.AddClass(&TTestInternal::staticMetaObject);
    TdiClass *library = classes.AddClass(&TTestLib::staticMetaObject);
    EXPECT_TRUE(internal->IsInternal());
    EXPECT_TRUE(library->IsLibrary());
    // Linked by hand so that both stand among the base's descendants. What keeps the members away
    // from them is then their kind and not a missing link.
    base->AddDescendant(internal);
    base->AddDescendant(library);

    // A descendant's own method of that name stays its own.
    int own = 0;
    // Defined before the base defines the same name, with other data and another argument count,
    // so that an overwrite from above would show in both.
    TdiMethod *derivedOwn = derived->DefineMethod("Keep", 0, tkNone, nullptr, Handler(&own));

    base->DefineMethod("Keep", 1, tkNone, nullptr, Handler(&dummy));
    base->DefineMethod("Added", 2, tkInteger, nullptr, Handler(&dummy), false, 1, "a; b");
    base->DefineProp("Size", tkInteger, Handler(&dummy), Handler(&dummy));

    struct Case {
        TdiClass *c;
        bool gets;
    } cases[] = {{derived, true}, {grandChild, true}, {internal, false}, {library, false}};
    for (const Case &c : cases) {
        TdiMethod *added = c.c->MethodByName(u"Added");
        EXPECT_EQ(added != nullptr, c.gets) << c.c->Name().toStdString();
        EXPECT_EQ(c.c->PropertyByName(u"Size") != nullptr, c.gets) << c.c->Name().toStdString();
        if (added) {
            // A descendant gets a member object of its own with the same content, not a pointer to
            // the one in the base.
            EXPECT_NE(added, base->MethodByName(u"Added"));
            EXPECT_EQ(added->ArgCount(), 2);
            EXPECT_EQ(added->DefArgCount, 1);
            EXPECT_EQ(added->ArgDefs().Items(1).Name, "b");
        }
    }
    EXPECT_EQ(derived->MethodByName(u"Keep"), derivedOwn);
    EXPECT_EQ(derivedOwn->Proc.Data, &own);
    EXPECT_EQ(derivedOwn->ArgCount(), 0);

    // By-reference marks follow to same-named methods with the same argument count.
    base->MethodByName(u"Added")->SetVarArgs({1});
    // The mark was set after the copies existed, and it still travels two levels down because name
    // and argument count match on the way.
    EXPECT_TRUE(grandChild->MethodByName(u"Added")->IsByRefArg(1));

    // An internal or library class passes nothing down to its own descendants.
    TdiClass *below = Plain("Below");
    // The new class hangs directly below the library class, so the method could arrive only
    // through this link.
    library->AddDescendant(below);
    library->DefineMethod("LibOnly", 0, tkNone, nullptr, Handler(&dummy));
    EXPECT_EQ(below->MethodByName(u"LibOnly"), nullptr);
}

TEST_F(Registry, ClassesBringTheirAncestorsAndCopiesOfTheirMembers)
{
    // The host's library name is stamped on classes and members while they are being made. Setting
    // it before each group of definitions is what lets the checks below tell the groups apart.
    host.LibName = "Lib1";
    TdiClass *base = classes.AddClass(&TBaseThing::staticMetaObject);
    EXPECT_EQ(base->LibContext, "Lib1");
    // Adding a class also registers its host ancestors, here up to QObject, although the test
    // never asked for that one.
    EXPECT_NE(classes.ClassByName(u"QObject"), nullptr);
    TdiMethod *m = base->DefineMethod("Hello", 0, tkNone, nullptr, Handler(&dummy));
    EXPECT_EQ(m->LibContext(), "Lib1");
    TdiProperty *items = base->DefineProp("Items", tkVariant, Handler(&dummy), TGenericProc(), nullptr, false, 1);
    base->SetDefaultProperty(items);

    host.LibName = "Lib2";
    // An alias registers the class under its own name and inherits its members.
    TdiClass *alias = classes.AddClass(&TDerivedThing::staticMetaObject, "Nick");
    // The alias call made two entries. The chain is now Nick, then TDerivedThing, then TBaseThing.
    TdiClass *own = classes.ClassByName(u"TDerivedThing");
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(alias->Ancestor, own);
    EXPECT_EQ(own->Ancestor, base);
    EXPECT_NE(alias->MethodByName(u"hello"), nullptr);
    // The inherited copy carries the library under which the descendant was registered, Lib2,
    // while the original in the base keeps Lib1.
    EXPECT_EQ(own->MethodByName(u"hello")->LibContext(), "Lib2");
    // The default property is translated as well: each class points at its own copy of Items and
    // not at the property in the base.
    EXPECT_EQ(own->DefaultProperty(), own->PropertyByName(u"Items"));
    EXPECT_EQ(alias->DefaultProperty(), alias->PropertyByName(u"Items"));

    // A redefinition keeps an earlier LibContext.
    base->DefineMethod("hello", 1, tkNone, nullptr, Handler(&dummy));
    // The host's library name is Lib2 by now, so a redefinition that stamped the member afresh
    // would show here.
    EXPECT_EQ(m->LibContext(), "Lib1");

    // An entry that already has its host class is answered unchanged.
    EXPECT_EQ(classes.AddClass(&TBaseThing::staticMetaObject), base);

    // The name is matched, ignoring case, against the class itself and its ancestors. TBaseThing
    // is two steps up, and a name that is not in the chain gives null.
    EXPECT_EQ(alias->CastFromString(u"tbasething"), base);
    EXPECT_EQ(alias->CastFromString(u"NICK"), alias);
    EXPECT_EQ(alias->CastFromString(u"TOtherThing"), nullptr);

    // Freeing a class unlinks it from both sides.
    classes.Remove(own);
    // The class below the removed one is left without an ancestor. It is not linked on to the next
    // one up.
    EXPECT_EQ(alias->Ancestor, nullptr);
    EXPECT_EQ(std::count(base->FDescendants.begin(), base->FDescendants.end(), own), 0);
    // Positions after the removal are those of the shortened list.
    for (int i = 0; i < classes.Count(); ++i)
        EXPECT_EQ(classes.At(i)->Index(), i);
    // The alias stood behind the removed class, so its stored position has to move down along with
    // the list.
    EXPECT_EQ(alias->Index(), classes.IndexOf(u"nick"));
}

// Inherited members are copied when first asked for; what a class shows must be what copies
// made at link time would show, whatever changes its ancestors go through afterwards.
TEST_F(Registry, InheritedMembersReadBackAsCopiesMadeWhenLinked)
{
    // Marks the handlers of the later changes. A copy that shows &other where &dummy is expected
    // was taken from the changed ancestor.
    int other = 0;
    host.LibName = "BaseLib";
    TdiClass *base = Plain("TBase");
    base->DefineMethod("Hello", 0, tkNone, nullptr, Handler(&dummy));
    base->DefineMethod("Run", 1, tkInteger, nullptr, Handler(&dummy), false, 0, "ACount: Integer");
    base->DefineMethod("Make", 0, tkClass, nullptr, Handler(&dummy), true);
    base->DefineProp("Size", tkInteger, Handler(&dummy), Handler(&dummy));

    host.LibName = "MidLib";
    TdiClass *mid = Plain("TMid");
    // The library name at this moment, MidLib, is the one that the inherited copies of TMid have
    // to carry, however late they are made.
    mid->SetAncestorByName("TBase");
    mid->DefineMethod("Own", 0, tkNone, nullptr, Handler(&other));
    host.LibName = "LeafLib";
    TdiClass *leaf = Plain("TLeaf");
    leaf->SetAncestorByName("TMid"); // before TMid was asked for anything it inherits

    // Changes to the ancestor after the links reach no copy: a redefinition (here also
    // renaming by case), a new argument count, removal of a member.
    base->DefineMethod("HELLO", 2, tkNone, nullptr, Handler(&other));
    // Raises the argument count in the base from 1 to 3 and drops the result type. The descendants
    // still have to answer with one argument named ACount.
    base->DefineMethod("Run", 3, tkNone, nullptr, Handler(&other));
    base->Methods().Remove(base->MethodByName(u"Make"));
    base->DefineProp("Size", tkFloat, Handler(&other), TGenericProc());

    for (TdiClass *c : {mid, leaf}) {
        SCOPED_TRACE(c->Name().toStdString());
        ASSERT_GE(c->Methods().Count(), 4);
        QStringList names;
        for (const auto &m : c->Methods())
            names << m->Name();
        // Inherited members come first, in the ancestor's order, followed by the class's own.
        // Hello keeps its old spelling and Make is present although the base has lost it. For
        // TLeaf, Own is itself inherited from TMid.
        EXPECT_EQ(names.mid(0, 4), (QStringList{"Hello", "Run", "Make", "Own"}));
        TdiMethod *run = c->MethodByName(u"run");
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(run->diClass(), c);
        EXPECT_EQ(run->Index(), 1);
        EXPECT_EQ(run->ArgCount(), 1);
        EXPECT_EQ(run->ArgDefs().Items(0).Name, "ACount");
        EXPECT_TRUE(run->Proc == Handler(&dummy));
        // The host says LeafLib during both rounds, so the copies in TMid cannot take the current
        // name: they need the one in force when TMid was linked.
        EXPECT_EQ(run->LibContext(), c == mid ? "MidLib" : "LeafLib");
        EXPECT_EQ(c->MethodByName(u"hello")->ArgCount(), 0);
        EXPECT_NE(c->ClassMethodByName(u"Make"), nullptr);
        EXPECT_EQ(c->ClassMethodByName(u"Run"), nullptr);
        // The base has since become a float property without a setter. The copies still show the
        // integer property that could be written.
        EXPECT_EQ(c->PropertyByName(u"Size")->DataType, tkInteger);
        EXPECT_TRUE(c->PropertyByName(u"Size")->Writeable());
    }
    // The class's own definitions still shadow inherited ones, newest first.
    leaf->DefineNewMethod("Run", 2, tkNone, nullptr, Handler(&other));
    // The appended method has two arguments, the inherited Run has one. The newest wins, so the
    // count tells which of them was found.
    EXPECT_EQ(leaf->MethodByName(u"Run")->ArgCount(), 2);
    // Searching outward from position 0 meets the inherited Run at 1 before it reaches the new one
    // behind Own, so this lookup goes by distance and not by age.
    EXPECT_EQ(leaf->Methods().FindNear(0, u"Run"), 1);

    // Freeing the ancestors leaves the descendants whole.
    classes.Remove(base);
    classes.Remove(mid);
    // Own was defined in TMid, which no longer exists. TLeaf therefore needs a complete copy and
    // no pointer back into its ancestor.
    EXPECT_EQ(leaf->MethodByName(u"Own")->Proc, Handler(&other));
    EXPECT_EQ(leaf->MethodByName(u"Hello")->ArgCount(), 0);
}

TEST_F(Registry, TablesDefineMethodsAndConstants)
{
    // The rows leave trailing fields out where the defaults will do. In the Swap row 0b10 sets bit
    // 1, which marks argument 1 as by reference and leaves argument 0 by value.
    static const TdiMethodRow rows[] = {
        {u"Make", 2, tkClass, &NoOpHandler, true, 1, u"AOwner: TComponent; AName: string = ''", &TBaseThing::staticMetaObject},
        {u"Swap", 2, tkNone, &NoOpHandler, false, 0, nullptr, nullptr, 0b10},
        {u"Count", 0, tkInteger, &NoOpHandler},
    };
    // The second value needs more than 32 bits, so a constant cut down to an int on its way
    // through the table would not read back.
    static const TdiConstantRow constants[] = {{u"clRed", 0xFF}, {u"clHuge", 1LL << 40}};
    TdiClass *c = Plain("TTable");
    // The rows supply the code of each handler and this pointer supplies the data, which is why
    // Make compares equal to a handler built from &dummy.
    DefineMethodRows(*c, rows, &dummy);
    AddConstantRows(*c, constants);

    ASSERT_EQ(c->Methods().Count(), 3);
    TdiMethod *make = c->MethodByName(u"make");
    EXPECT_EQ(make->ArgCount(), 2);
    EXPECT_EQ(make->DefArgCount, 1);
    EXPECT_TRUE(make->IsClassMethod);
    EXPECT_EQ(make->FResultClass(), &TBaseThing::staticMetaObject);
    // Default values stay as source text: an empty string literal reads back as its two quote
    // characters.
    EXPECT_EQ(make->ArgDefs().Items(1).DefaultValueText, "''");
    EXPECT_TRUE(make->Proc == Handler(&dummy));
    TdiMethod *swap = c->MethodByName(u"Swap");
    EXPECT_FALSE(swap->IsByRefArg(0));
    EXPECT_TRUE(swap->IsByRefArg(1));
    EXPECT_EQ(c->MethodByName(u"Count")->ResultDataType, tkInteger);
    EXPECT_EQ(VariantToInt64(c->PropertyByName(u"clRed")->Value()), 0xFF);
    EXPECT_EQ(VariantToInt64(c->PropertyByName(u"CLHUGE")->Value()), 1LL << 40);
}

TEST_F(Registry, DefaultPropertyReachesDescendantsWithoutOne)
{
    TdiClass *base = classes.AddClass(&TBaseThing::staticMetaObject);
    TdiClass *derived = classes.AddClass(&TDerivedThing::staticMetaObject);
    TdiClass *grandChild = classes.AddClass(&TGrandChildThing::staticMetaObject);
    TdiProperty *p = base->DefineProp("Items", tkVariant, Handler(&dummy), TGenericProc(), nullptr, false, 1);
    // This class chooses its own default before the base does. The base's choice then has to fill
    // the gap in TDerivedThing and pass by this one.
    TdiProperty *ownDefault = grandChild->DefineProp("Lines", tkVariant, Handler(&dummy), TGenericProc());
    grandChild->SetDefaultProperty(ownDefault);
    base->SetDefaultProperty(p);
    EXPECT_EQ(derived->DefaultProperty(), derived->PropertyByName(u"items"));
    // The copy in the descendant is the default there, since a pointer to the base's property
    // would tie the two classes together.
    EXPECT_NE(derived->DefaultProperty(), p);
    EXPECT_EQ(grandChild->DefaultProperty(), ownDefault);
}

TEST_F(Registry, VariantPropertiesNeedAHandlerOrAClassToBeDefined)
{
    TdiClass *k = Plain("K");
    EXPECT_EQ(k->DefineProp("V", tkVariant, TGenericProc(), TGenericProc()), nullptr);
    // Code without data does not count as a handler here, so this definition is refused just like
    // one with no handler at all.
    EXPECT_EQ(k->DefineNewProp("V", tkVariant, TGenericProc{&NoOpHandler, nullptr}, TGenericProc()), nullptr);
    k->DefineVariantProp("V", TGenericProc(), TGenericProc());
    EXPECT_EQ(k->Properties().Count(), 0);
    // The Add calls skip the check that the Define calls make, so the same arguments now create
    // the property.
    k->AddVariantProp("V", TGenericProc(), TGenericProc());
    ASSERT_EQ(k->Properties().Count(), 1);
    EXPECT_EQ(k->Properties().Items(0)->DataType, tkVariant);

    // Booleans are integers and strings are long strings.
    k->DefineBooleanProp("B", Handler(&dummy), TGenericProc());
    k->DefineStringProp("S", Handler(&dummy), Handler(&dummy));
    EXPECT_EQ(k->PropertyByName(u"b")->DataType, tkInteger);
    EXPECT_EQ(k->PropertyByName(u"s")->DataType, tkLString);
    EXPECT_TRUE(k->PropertyByName(u"s")->Writeable());
}

TEST_F(Registry, ValueClassesResolveOnDemandAndAreCachedUntilRedefined)
{
    TdiClass *k = Plain("K");
    k->DefineObjectProp("Other", Handler(&dummy), TGenericProc(), &TOtherThing::staticMetaObject);
    TdiProperty *q = k->PropertyByName(u"other");
    ASSERT_NE(q, nullptr);
    // Taken after the property was defined, so the growth measured below comes from resolving the
    // class and not from naming it.
    const int before = classes.Count();
    // The first request registers the host class and remembers the result in the property.
    TdiClass *resolved = q->UpdateObjectInfo();
    ASSERT_NE(resolved, nullptr);
    EXPECT_EQ(resolved->Name(), "TOtherThing");
    EXPECT_EQ(resolved->ClassRef, &TOtherThing::staticMetaObject);
    EXPECT_TRUE(resolved->IsImplicit());
    // An implicitly registered class records which member brought it in: here property 0 of K,
    // named Other. Names are stored beside the positions.
    const TdiClassRef *ref = resolved->ImplicitClassRef();
    EXPECT_EQ(ref->ClassIndex, resolved->Index());
    EXPECT_EQ(ref->FClassName, "TOtherThing");
    EXPECT_EQ(ref->ElementIndex, 0);
    EXPECT_EQ(ref->FElementName, "Other");
    EXPECT_FALSE(ref->ElementIsMethod);
    EXPECT_EQ(ref->ElementClassIndex, k->Index());
    EXPECT_EQ(ref->FElementClassName, "K");

    // The second call answers the cache without registering anything.
    const int after = classes.Count();
    // Checked as growth and not as an exact number, because registering a class can bring in its
    // ancestors too.
    EXPECT_GT(after, before);
    EXPECT_EQ(q->UpdateObjectInfo(), resolved);
    EXPECT_EQ(classes.Count(), after);

    // Redefining the member with another class drops the cached one.
    k->DefineObjectProp("Other", Handler(&dummy), TGenericProc(), &TBaseThing::staticMetaObject);
    // The pointer q is still good after the redefinition, because redefining keeps the member
    // object. Only the remembered class has to go.
    EXPECT_EQ(q->UpdateObjectInfo()->ClassRef, &TBaseThing::staticMetaObject);

    // A method's result works the same way; a registered class is found, not re-registered.
    TdiMethod *m = k->DefineMethod("Make", 0, tkClass, &TBaseThing::staticMetaObject, Handler(&dummy));
    TdiClass *baseClass = m->UpdateObjectInfo();
    EXPECT_EQ(baseClass, classes.ClassByName(u"TBaseThing"));
    EXPECT_TRUE(baseClass->IsImplicit()); // registered by the property above
    // The record still names the property that met the class first. A later request by a method
    // does not overwrite it.
    EXPECT_FALSE(baseClass->ImplicitClassRef()->ElementIsMethod);

    // Other kinds.
    struct Case {
        TdiTypeKind kind;
        TClass hostClass;
        bool defer;
        TdiClass *expected;
    } cases[] = {
        {tkInteger, nullptr, false, nullptr},
        {tkVariant, nullptr, false, GenericVariantClass()},
        {tkClass, nullptr, false, GenericVariantClass()},
        {tkClass, &TRunnerA::staticMetaObject, true, GenericVariantClass()},
    };
    for (const Case &c : cases) {
        host.Defer = c.defer;
        // Every round redefines the same method X, so an answer remembered from the round before
        // would turn up as a wrong result, for example the null of the integer case in the variant
        // case after it.
        TdiMethod *x = k->DefineMethod("X", 0, c.kind, c.hostClass, Handler(&dummy));
        EXPECT_EQ(x->UpdateObjectInfo(), c.expected);
    }
    // With deferring on, the request was answered by the generic variant class, and the host class
    // must not have been registered on the side.
    EXPECT_EQ(classes.ClassByName(u"TRunnerA"), nullptr);
}

TEST_F(Registry, ClassesMetOnDemandUseTheRttiDefinitionWhenAskedTo)
{
    host.AutoRtti = true;
    TdiClass *k = Plain("K");
    TdiMethod *m = k->DefineMethod("Make", 0, tkClass, &TRunnerB::staticMetaObject, Handler(&dummy));
    TdiClass *c = m->UpdateObjectInfo();
    // The definition has to come through the host's own routine, exactly once, instead of through
    // a bare registration.
    EXPECT_EQ(host.RttiDefinitions, 1);
    EXPECT_EQ(c, classes.ClassByName(u"TRunnerB"));
}

TEST_F(Registry, ResultTypeNames)
{
    TdiClass *k = Plain("K");
    struct Case {
        TdiTypeKind kind;
        const char *expected;
    } cases[] = {{tkString, "string"}, {tkUString, "string"}, {tkWString, "string"}, {tkLString, "string"},
                 {tkInteger, "Integer"}, {tkInt64, "Integer"}, {tkFloat, "Double"}, {tkClass, ""},
                 {tkNone, ""}};
    for (const Case &c : cases)
        EXPECT_EQ(k->DefineMethod("M", 0, c.kind, nullptr, Handler(&dummy))->ResultTypeName(), c.expected);
    TdiMethod *m = k->MethodByName(u"M");
    // The last case left the method with kind tkNone and an empty type name, so the answer that
    // follows comes from the class name alone.
    m->SetResultClassName("TPoint");
    EXPECT_EQ(m->ResultTypeName(), "TPoint");
    m->SetResultType(QMetaType::fromType<double>());
    // The result type is set while a class name was already given, and from then on it decides the
    // answer.
    EXPECT_EQ(m->ResultTypeName(), "double");

    m->SetResultClass(&TTestLib::staticMetaObject);
    // The answer follows the current result class, so it changes back when the next line sets an
    // ordinary one.
    EXPECT_TRUE(m->ReturnsLibrary());
    m->SetResultClass(&TBaseThing::staticMetaObject);
    EXPECT_FALSE(m->ReturnsLibrary());
}

TEST_F(Registry, AssignCopiesAndRebindsHandlers)
{
    // A second host, so that a copy between registries can show whether a handler bound to the
    // first one was redirected.
    FakeScripter otherHost;
    TdiClass *src = Plain("Src");
    TdiClass *dst = otherHost.Classes.Add();
    dst->SetName("Dst");

    int foreign = 0;
    TdiMethod *m = src->DefineMethod("M", 2, tkClass, &TBaseThing::staticMetaObject, Handler(&host), true, 1, "a;b");
    m->SetVarArgs({1});
    m->SetResultClassName("NotCopied");
    m->SetLibContext("NotCopiedEither");
    TdiMethod *selfBound = src->DefineMethod("Self", 0, tkNone, nullptr, TGenericProc());
    // Set in a second step because the handler points at the method itself, whose address is known
    // only once the method exists.
    selfBound->Proc = Handler(selfBound);
    TdiMethod *foreignBound = src->DefineMethod("Foreign", 0, tkNone, nullptr, Handler(&foreign));

    // Copying decides by what the handler's data points at. The source's host becomes the target's
    // host, the source member becomes its copy, and any other pointer, such as &foreign, stays as
    // it is.
    dst->SetMethods(src->Methods());
    ASSERT_EQ(dst->Methods().Count(), 3);
    TdiMethod *c = dst->MethodByName(u"m");
    EXPECT_EQ(c->Proc.Data, &otherHost);
    EXPECT_EQ(c->Proc.Code, m->Proc.Code);
    EXPECT_EQ(c->ArgCount(), 2);
    EXPECT_EQ(c->DefArgCount, 1);
    EXPECT_TRUE(c->IsClassMethod);
    EXPECT_TRUE(c->IsByRefArg(1));
    EXPECT_EQ(c->ByRefArgMask(), m->ByRefArgMask());
    EXPECT_EQ(c->ArgDefs().Items(1).Name, "b");
    EXPECT_EQ(c->FResultClass(), &TBaseThing::staticMetaObject);
    // The result class is copied, but the result class name and the library name are not.
    EXPECT_TRUE(c->FResultClassName().isEmpty());
    EXPECT_TRUE(c->LibContext().isEmpty());
    EXPECT_EQ(c->diClass(), dst);
    EXPECT_EQ(dst->MethodByName(u"self")->Proc.Data, dst->MethodByName(u"self"));
    EXPECT_EQ(dst->MethodByName(u"foreign")->Proc.Data, &foreign);
    (void)foreignBound;

    TdiProperty *p = src->DefineProp("Answer", tkVariant, TGenericProc(), TGenericProc(), nullptr);
    // AddProp accepts a variant property without a handler. The handler follows on the next line
    // because it has to point at the property itself.
    p = src->AddProp("Answer", tkVariant, TGenericProc(), TGenericProc());
    p->SetHandlers(Handler(p), TGenericProc(), Variant(42));
    TdiProperty *hostBound = src->DefineProp("H", tkInteger, Handler(&host), Handler(&host));
    hostBound->SetPropertyClassName("NotCopied");
    dst->SetProperties(src->Properties());
    TdiProperty *pc = dst->PropertyByName(u"answer");
    EXPECT_EQ(pc->Getter.Data, pc);
    EXPECT_EQ(pc->Getter.Code, p->Getter.Code);
    // The stored value is copied along with the handlers.
    EXPECT_EQ(pc->Value().RawInt64(), 42);
    TdiProperty *hc = dst->PropertyByName(u"h");
    EXPECT_EQ(hc->Getter.Data, &otherHost);
    EXPECT_EQ(hc->Setter.Data, &otherHost);
    EXPECT_TRUE(hc->FPropertyClassName().isEmpty());
}

TEST_F(Registry, AssignOverAMemberResetsWhatTheSourceLacks)
{
    // The target's rarely set fields (result class, entry address, stored value, published
    // description) are replaced by the source's unset ones, not kept.
    TdiClass *k = classes.AddClass(&TBaseThing::staticMetaObject);
    int entry = 0;
    // Fills the fields that a plain method lacks: entry address, result class and, in the lines
    // below, result type and cached value class. Each has to be empty again after the assignment.
    TdiMethod *rich = k->SetProc("Rich", &entry, 0, tkClass, Handler(&dummy), &TBaseThing::staticMetaObject, false, 0,
                                 QString());
    rich->SetResultType(QMetaType::fromType<double>());
    rich->SetResultVirtualClass(k);
    TdiMethod *plain = k->DefineMethod("Plain", 0, tkNone, nullptr, Handler(&dummy));
    rich->Assign(*plain);
    EXPECT_EQ(rich->Code(), nullptr);
    EXPECT_EQ(rich->FResultClass(), nullptr);
    EXPECT_EQ(rich->FResultVirtualClass(), nullptr);
    EXPECT_FALSE(rich->ResultType().isValid());

    TdiProperty *valued = k->AddConstant("Answer", Variant(42));
    valued->SetPropInfo(QObject::staticMetaObject.property(0)); // objectName
    // Makes sure that there is a description to lose. Otherwise the check after the assignment
    // would pass without proving anything.
    ASSERT_TRUE(valued->PropInfo().isValid());
    valued->SetPropertyClass(&TBaseThing::staticMetaObject);
    TdiProperty *bare = k->DefineProp("Bare", tkInteger, Handler(&dummy), TGenericProc());
    valued->Assign(*bare);
    EXPECT_TRUE(valued->Value().IsEmpty());
    EXPECT_FALSE(valued->PropInfo().isValid());
    EXPECT_EQ(valued->FPropertyClass(), nullptr);
    EXPECT_EQ(valued->DataType, tkInteger);
}

TEST_F(Registry, MemberLookupsAgreeWithAPlainScanThroughAddsRenamesAndRemovals)
{
    // A fixed pseudo-random run over one class's methods, some of them class methods, with names
    // that repeat and differ only in case; after every step each lookup must answer what a
    // backward scan of the list finds.
    const QStringList pool = {"Run", "RUN", "walk", "Walk", "x", "X1", "Ünit", "ünit", "a_b", "Z", ""};
    TdiClass *k = Plain("K");
    // The seed is fixed, so the step number in a failure message can be reached again by running
    // the test once more.
    std::uint32_t seed = 777;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        // The lowest bits of such a generator repeat after very few steps, so they are shifted out
        // before the remainder is taken. n must not be 0.
        return (seed >> 8) % n;
    };
    auto pick = [&] { return pool[qsizetype(next(std::uint32_t(pool.size())))]; };
    TdiMethods &methods = k->Methods();
    for (int step = 0; step < 300; ++step) {
        // An empty list forces an add. The other branches take the count as a divisor or pick an
        // existing item, and neither works with none.
        const std::uint32_t what = methods.Count() == 0 ? 0 : next(9);
        std::vector<TdiMethod *> some;
        if (what == 7) { // several at once, from anywhere, one of them named twice
            for (int i = 0; i < methods.Count(); ++i)
                if (next(3) == 0)
                    some.push_back(methods.Items(i));
            // Repeats one pointer so that the removal has to cope with a member listed twice,
            // which must not be freed or counted a second time.
            if (!some.empty())
                some.push_back(some.front());
        } else if (what == 8) { // several from the end: the index follows without a rebuild
            // Starts up to three places before the last item. On a short list the negative
            // positions are clamped to 0: with two items and a draw of 3, i runs from -2 to 1 and
            // names items 0, 0, 0 and 1.
            for (int i = methods.Count() - 1 - int(next(4)); i < methods.Count(); ++i)
                some.push_back(methods.Items(std::max(i, 0)));
        }
        if (what >= 7)
            methods.RemoveEach(some);
        else if (what <= 3)
            k->AddMethod(pick(), 0, tkNone, nullptr, Handler(&dummy), next(2) == 0);
        else if (what == 4)
            methods.Items(int(next(std::uint32_t(methods.Count()))))->SetName(pick());
        else if (what == 5)
            methods.Remove(methods.Items(int(next(std::uint32_t(methods.Count())))));
        else // the last one leaves: the index follows without a rebuild
            methods.Remove(methods.Items(methods.Count() - 1));
        // Checked before the lookups, because the class method comparison below relies on the
        // stored positions being right.
        for (int i = 0; i < methods.Count(); ++i)
            ASSERT_EQ(methods.Items(i)->Index(), i) << step;
        for (const QString &probe : pool) {
            int last = -1, lastClass = -1;
            for (int i = 0; i < methods.Count(); ++i) {
                // Overwriting the result on each match leaves the last one, just as a backward
                // scan would. The pair with a leading umlaut counts as two names, since only a-z
                // fold.
                if (SameText(methods.Items(i)->Name(), probe)) {
                    last = i;
                    if (methods.Items(i)->IsClassMethod)
                        lastClass = i;
                }
            }
            ASSERT_EQ(methods.IndexOf(probe), last) << step << " " << probe.toStdString();
            const TdiMethod *classMethod = k->ClassMethodByName(probe);
            ASSERT_EQ(classMethod ? classMethod->Index() : -1, lastClass) << step << " " << probe.toStdString();
        }
    }
}

TEST_F(Registry, ClassesLeavingFromTheEndKeepLookupsAndCachedValueClassesAreForgotten)
{
    // A project that closes frees its classes from the last: the name index follows each
    // removal, and a member that cached a leaving class as its value class forgets it.
    TdiClass *first = Plain("Dup");
    // The positions are Dup 0, Other 1, Holder 2, dup 3 and Value 4. The removals below first take
    // 4 and 3 from the end and later 0 from the front.
    TdiClass *other = Plain("Other");
    TdiClass *holder = Plain("Holder");
    TdiMethod *make = holder->DefineMethod("Make", 0, tkClass, nullptr, Handler(&dummy));
    TdiProperty *item = holder->DefineProp("Item", tkInteger, Handler(&dummy), TGenericProc());
    TdiClass *second = Plain("dup");
    TdiClass *value = Plain("Value");
    make->SetResultVirtualClass(value);
    item->SetVirtualClass(second);
    // A class knows whether some member has remembered it. Other was never set as a value class
    // and so must not claim it.
    EXPECT_TRUE(value->IsCachedValueClass());
    EXPECT_FALSE(other->IsCachedValueClass());

    classes.Remove(value);
    EXPECT_EQ(make->FResultVirtualClass(), nullptr);
    // Removing one value class clears only the members that point at it. The property still holds
    // the class that remains.
    EXPECT_EQ(item->FVirtualClass(), second);
    EXPECT_EQ(classes.ClassByName(u"Value"), nullptr);
    classes.Remove(second);
    EXPECT_EQ(item->FVirtualClass(), nullptr);
    EXPECT_EQ(classes.ClassByName(u"DUP"), first);
    TdiClass *again = Plain("Value"); // the freed position is taken again
    EXPECT_EQ(classes.ClassByName(u"value"), again);
    // Two of five classes have left, so three remain and the next one takes position 3.
    EXPECT_EQ(again->Index(), 3);
    classes.Remove(again);
    classes.Remove(first); // not the last: positions move
    EXPECT_EQ(classes.ClassByName(u"dup"), nullptr);
    EXPECT_EQ(classes.ClassByName(u"Other"), other);
    EXPECT_EQ(classes.ClassByName(u"Holder"), holder);
    // With the first class gone, Other moves to 0 and Holder from 2 to 1.
    EXPECT_EQ(holder->Index(), 1);
    classes.Remove(holder);
    classes.Remove(other);
    EXPECT_EQ(classes.Count(), 0);
    EXPECT_EQ(classes.ClassByName(u"Other"), nullptr);
}

TEST(RegistrySharedText, EachThreadReadsBackWhatItSet)
{
    // Library names are shared process-wide; stamping from several threads at once must neither
    // mix them up nor lose one.
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &wrong] {
            TdiSharedText text;
            for (int i = 0; i < 2000; ++i) {
                // Each thread goes through seven texts of its own, 28 in all, so names are set
                // again and again while other threads are adding theirs.
                const QString expected = QStringLiteral("Lib%1_%2").arg(t).arg(i % 7);
                text.Set(expected);
                wrong += text.Get() != expected;
            }
            text.Set(QString());
            // An empty text has to replace the last name and not leave it standing.
            wrong += !text.Get().isEmpty();
        });
    }
    for (std::thread &th : threads)
        th.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(Registry, FindNearTriesThePositionThenWalksOutward)
{
    // Classes: A B X C X D  (positions 0..5)
    for (const char *n : {"A", "B", "X", "C", "X", "D"})
        Plain(QString::fromLatin1(n));
    struct Case {
        int index;
        const char *name;
        int expected;
    } cases[] = {
        {1, "b", 1},   // at its position
        {0, "B", 1},   // one further up
        {3, "X", 4},   // X at 2 and 4: the higher one wins
        {5, "A", 0},   // far below
        {9, "C", 3},   // a position beyond the list still finds it
        {-4, "D", 5},  // and one before it
        {2, "Z", -1},  // nowhere
    };
    // In the fourth case both X entries, at 2 and 4, are one step away from 3, so the result shows
    // how a tie is broken. For positions outside the list the nearest match is the one closest to
    // that end.
    for (const Case &c : cases)
        EXPECT_EQ(classes.FindNear(c.index, QString::fromLatin1(c.name)), c.expected) << c.index << c.name;

    TdiClass *k = classes.At(0);
    k->AddMethod("Run", 0, tkNone, nullptr, Handler(&dummy));
    k->AddMethod("Walk", 0, tkNone, nullptr, Handler(&dummy));
    EXPECT_EQ(k->Methods().FindNear(0, u"walk"), 1);
    // A position a stored image gives may lie anywhere: far from the list it answers at once.
    EXPECT_EQ(k->Methods().FindNear(INT_MAX, u"run"), 0);
    // A walk from here one place at a time would need about two billion steps before it reached
    // the list, and a step below INT_MIN would overflow.
    EXPECT_EQ(k->Methods().FindNear(INT_MIN, u"walk"), 1);
    EXPECT_EQ(k->Methods().FindNear(INT_MAX, u"fly"), -1);
    k->AddProp("Size", tkInteger, Handler(&dummy), TGenericProc());
    EXPECT_EQ(k->Properties().FindNear(3, u"size"), 0);
}

TEST(RegistryNameIndex, AgreesWithAPlainScanThroughAddsAndRenames)
{
    // A fixed pseudo-random run of appends and renames over a small name pool (so names repeat
    // and differ only in case), checked against a backward and a forward scan after every step.
    const QStringList pool = {"Run", "RUN", "walk", "Walk", "x", "X1", "Ünit", "ünit", "a_b", "A_B", "", "Z"};
    TdiNameIndex index;
    std::vector<QString> names;
    std::uint32_t seed = 12345;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    for (int step = 0; step < 400; ++step) {
        // About two steps in three append, so the list keeps growing while names are changed. The
        // empty list has to append, as there is nothing to rename.
        if (names.empty() || next(3) != 0) {
            names.push_back(pool[qsizetype(next(std::uint32_t(pool.size())))]);
            // The name is stored first, so its position is the new size less one.
            index.Add(names.back(), int(names.size() - 1));
        } else {
            const int pos = int(next(std::uint32_t(names.size())));
            const QString renamed = pool[qsizetype(next(std::uint32_t(pool.size())))];
            // The index needs the old name to find the entry it has to move, so this call comes
            // before the list is overwritten. Old and new name may be the same.
            index.Rename(names[std::size_t(pos)], renamed, pos);
            names[std::size_t(pos)] = renamed;
        }
        for (const QString &probe : pool) {
            int first = -1, last = -1;
            for (int i = 0; i < int(names.size()); ++i) {
                if (SameText(names[std::size_t(i)], probe)) {
                    if (first < 0)
                        first = i;
                    last = i;
                }
            }
            // One index has to answer both directions: classes are looked up by first match,
            // members by last.
            ASSERT_EQ(index.First(probe), first) << step << " " << probe.toStdString();
            ASSERT_EQ(index.Last(probe), last) << step << " " << probe.toStdString();
        }
    }
}

} // namespace

namespace {

// Everything a registry answers about its classes, in order, as text.
QString Dump(const TdiClasses &classes)
{
    QString out;
    for (const auto &c : classes) {
        // All five values go in with a single call, so a percent sign inside a name cannot be
        // taken for a placeholder by a later one.
        out += QStringLiteral("%1 [%2] <%3> lib=%4 default=%5\n")
                   .arg(c->Name(), HostClassName(c->ClassRef), c->Ancestor ? c->Ancestor->Name() : QString(),
                        c->LibContext, c->DefaultProperty() ? c->DefaultProperty()->Name() : QString());
        for (TdiMethod *m : c->Methods())
            out += QStringLiteral("  m %1/%2 lib=%3 data=%4 var=%5\n")
                       .arg(m->Name())
                       .arg(m->ArgCount())
                       .arg(m->LibContext())
                       .arg(quintptr(m->Proc.Data))
                       .arg(m->IsByRefArg(0));
        // Handler data is printed as an address. Two registries can still give equal text, because
        // the test binds the handlers of both to the same two variables.
        for (TdiProperty *p : c->Properties())
            out += QStringLiteral("  p %1 lib=%2 data=%3\n").arg(p->Name(), p->LibContext()).arg(quintptr(p->Getter.Data));
    }
    return out;
}

} // namespace

TEST(RegistryDeferred, ADeferredDefinitionAnswersAsIfItHadRunAtOnce)
{
    // Two registries alike up to a definition that one runs at once and the other defers; then
    // the first touch that must run it, while a library registers. Both must answer the same.
    int data = 0, other = 0;
    struct Touch {
        const char *Name;
        std::function<void(TdiClasses &, TdiClass *root, TdiClass *unrelated)> Run;
    };
    // Each entry is one action that a pending definition must not outlive: reading the registry,
    // adding a class, or changing a class that the definition inherits from.
    const Touch touches[] = {
        {"lookup", [](TdiClasses &c, TdiClass *, TdiClass *) { (void)c.ClassByName(u"TDerivedThing"); }},
        {"count", [](TdiClasses &c, TdiClass *, TdiClass *) { (void)c.Count(); }},
        {"walk", [](TdiClasses &c, TdiClass *, TdiClass *) { (void)Dump(c); }},
        {"class added", [](TdiClasses &c, TdiClass *, TdiClass *) { c.AddClass(&TGrandChildThing::staticMetaObject); }},
        {"ancestor gets a method", [&](TdiClasses &, TdiClass *root, TdiClass *) {
             // The pending class inherits from this root. If the definition ran only after the
             // change, the method would reach it as an inherited copy instead of being pushed
             // down, and with a different place in the list.
             root->DefineMethod("Late", 1, tkNone, nullptr, Handler(&other));
         }},
        {"ancestor redefines a method", [&](TdiClasses &, TdiClass *root, TdiClass *) {
             root->DefineMethod("Free", 0, tkNone, nullptr, Handler(&other));
         }},
        {"ancestor's method takes a var argument", [](TdiClasses &, TdiClass *root, TdiClass *) {
             root->MethodByName(u"Take")->SetVarArgs({0});
         }},
        {"ancestor gets a default property", [&](TdiClasses &, TdiClass *root, TdiClass *) {
             root->SetDefaultProperty(root->DefineProp("Items", tkInteger, Handler(&other), Handler(&other)));
         }},
        {"ancestor's member removed", [](TdiClasses &, TdiClass *root, TdiClass *) {
             // Run after this removal, the definition would find no Take to inherit, while the
             // registry that defined at once has its copy already.
             root->Methods().Remove(root->MethodByName(u"Take"));
         }},
        {"class renamed to an ancestor's name", [](TdiClasses &, TdiClass *, TdiClass *unrelated) {
             // The definition brings in an ancestor of this very name, so the class has to be
             // registered before another one takes the name.
             unrelated->SetName("TBaseThing");
         }},
        {"ancestor removed", [](TdiClasses &c, TdiClass *root, TdiClass *) { c.Remove(root); }},
    };
    for (const Touch &touch : touches) {
        // Every touch gets two new hosts, so no definition left over from the previous one can be
        // counted.
        FakeScripter now, later;
        int definitions = 0;
        // Counts its own runs, which is how the test sees when the deferred one takes place. Both
        // hosts go through the same code, so any difference comes from the timing alone.
        const auto define = [&](FakeScripter &host) {
            ++definitions;
            host.Classes.AddClass(&TDerivedThing::staticMetaObject)
                ->DefineMethod("Make", 1, tkClass, nullptr, Handler(&data), true, 0, "AOwner:TComponent");
        };
        TdiClass *roots[2], *unrelated[2];
        FakeScripter *hosts[2] = {&now, &later};
        for (int i = 0; i < 2; ++i) {
            roots[i] = hosts[i]->Classes.AddClass(&QObject::staticMetaObject);
            roots[i]->DefineMethod("Free", 0, tkNone, nullptr, Handler(&data));
            roots[i]->DefineMethod("Take", 1, tkNone, nullptr, Handler(&data));
            unrelated[i] = hosts[i]->Classes.AddClass(&TOtherThing::staticMetaObject);
        }
        define(now);
        // The callback refers to local variables of this round, so it has to run or be dropped
        // before the round ends.
        later.Classes.DefineWhenAsked(&TDerivedThing::staticMetaObject, [&] { define(later); });
        for (int i = 0; i < 2; ++i) {
            // Set after the immediate definition has run. The deferred one runs later, under this
            // new name, and still has to carry the library name from before.
            hosts[i]->LibName = QStringLiteral("Lib");
            // Changes to classes the definition does not inherit from leave it deferred.
            unrelated[i]->DefineMethod("Own", 0, tkNone, nullptr, Handler(&other));
            unrelated[i]->DefineProp("Size", tkInteger, Handler(&other), Handler(&other));
            // Going through the implicit classes does not count as a touch either, so it leaves
            // the definition pending.
            hosts[i]->Classes.ForEachImplicit([](const TdiClass *) {});
        }
        // The single run is the immediate one. A second would mean that the preparations had
        // already set off the deferred definition, and the touch would prove nothing.
        ASSERT_EQ(definitions, 1) << touch.Name;
        for (int i = 0; i < 2; ++i)
            touch.Run(hosts[i]->Classes, roots[i], unrelated[i]);
        // Checked before the dumps are compared, because walking the registry would itself run a
        // definition that was still pending and hide that the touch had not done so.
        EXPECT_EQ(definitions, 2) << touch.Name;
        EXPECT_EQ(Dump(later.Classes).toStdString(), Dump(now.Classes).toStdString()) << touch.Name;
    }
}
