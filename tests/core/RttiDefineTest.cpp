// Definitions from run-time type information: the reflection service, the plain and the
// extended class definitions, the generic handlers and records.

#include "RttiTestSupport.h"

#include "diErrors.h"

#include <System.Classes.h>

#include <gtest/gtest.h>

namespace {

// The text carries the variant's type where the expected strings show one, as in "Boolean:True" or
// "UnicodeString:Hello", so comparing it checks the type of a result as well as its value.
QString Text(const Variant &v)
{
    return VariantDebugText(v);
}

// Turns an error into text that a test can compare. A script runtime error answers its
// OriginalMessage, any other Exception its Message, and a run that ends normally answers "(no
// error)", which the conversion test below compares against. An exception of another type passes
// through to the test framework.
QString Failure(const std::function<void()> &run)
{
    try {
        run();
    } catch (const EdiDirovaerRuntime &e) {
        return e.OriginalMessage;
    } catch (const Exception &e) {
        return e.Message;
    }
    return QStringLiteral("(no error)");
}

// A name the class lacks gives an empty handler and no failure here, so a misspelt name first
// shows when the handler is called.
TGenericProc MethodProc(TdiClass *c, const char *name)
{
    TdiMethod *m = c->MethodByName(QString::fromLatin1(name));
    return m ? m->Proc : TGenericProc{};
}

} // namespace

TEST(RttiTest, ReflectionListsMembersWithKindsAccessAndVarParameters)
{
    struct KindCase {
        const char *Property;
        TdiTypeKind Kind;
    };
    // A bool counts as an enumeration, and the record property Origin counts as tkClass, the same
    // kind as the object pointer Buddy.
    const KindCase kinds[] = {
        {"Size", tkInteger}, {"Active", tkEnumeration}, {"Shade", tkEnumeration}, {"Styles", tkSet},
        {"Caption", tkUString}, {"Buddy", tkClass}, {"Origin", tkClass}, {"OnClick", tkMethod},
    };
    const QMetaObject *mo = &TRttiWidget::staticMetaObject;
    // The names are looked up in lower case, so each row also checks that the search ignores case.
    for (const KindCase &c : kinds)
        EXPECT_EQ(ScrTypeKind(RttiFindProperty(mo, QString::fromLatin1(c.Property).toLower()).metaType()), c.Kind) << c.Property;
    // The two kind functions differ on records: RttiTypeKind says tkRecord for TRttiPoint, while
    // ScrTypeKind said tkClass for the property of that type above. A QMetaObject pointer has no
    // script kind, which is why the method Kind returns Null in the handler test.
    EXPECT_EQ(RttiTypeKind(QMetaType::fromType<TRttiPoint>()), tkRecord);
    EXPECT_EQ(ScrTypeKind(QMetaType::fromType<const QMetaObject *>()), tkNone);

    // Fields are not published properties; QObject's own members never show.
    EXPECT_FALSE(RttiFindProperty(mo, u"FCount").isValid());
    // FCount is declared with Q_PROPERTY like the others; its entry in the "Fields" class info is
    // what makes it a field.
    EXPECT_TRUE(RttiFindField(mo, u"fcount").isValid());
    EXPECT_FALSE(RttiFindProperty(mo, u"objectName").isValid());
    EXPECT_TRUE(RttiMethodsByName(mo, u"deleteLater").empty());

    const std::vector<TRttiMethod> describe = RttiMethodsByName(mo, u"DESCRIBE");
    ASSERT_EQ(describe.size(), 2u);
    const std::vector<TRttiMethod> grow = RttiMethodsByName(mo, u"Grow");
    ASSERT_EQ(grow.size(), 1u);
    // A non-const reference makes a var parameter. Type then holds the bare QString, and only
    // IsVar tells that the argument has to be written back.
    EXPECT_TRUE(grow[0].Params[0].IsVar);
    EXPECT_TRUE(grow[0].Params[1].IsVar);
    EXPECT_EQ(grow[0].Params[1].Type, QMetaType::fromType<QString>());
    // An empty parameter list counts as a failure here instead of being indexed. The parameter is
    // a const QString reference, which is not a var parameter.
    EXPECT_FALSE(describe[1].Params.empty() ? true : describe[1].Params[0].IsVar);
    EXPECT_TRUE(RttiMethodsByName(mo, u"Twice")[0].IsClassMethod);
    EXPECT_EQ(RttiMethodsByName(mo, u"Hidden")[0].Visibility, mvProtected);
    // Constructors are found under the name Create. TRttiWidget has two, but only the one taking
    // an int is Q_INVOKABLE, so one is listed.
    const std::vector<TRttiMethod> create = RttiMethodsByName(mo, u"Create");
    ASSERT_EQ(create.size(), 1u);
    EXPECT_TRUE(create[0].IsConstructor);

    TRttiIndexedProperty items;
    ASSERT_TRUE(RttiFindIndexedProperty(mo, u"items", items));
    EXPECT_TRUE(items.IsDefault);
    EXPECT_EQ(items.PropType(), QMetaType::fromType<QString>());
}

// The first expectation is a precondition: Qt's type registry is shared by the whole process, so
// nothing may register TDeferredPart* before this test runs. Naming the class in another test
// could break it.
TEST(RttiTest, ClassPointerTypesOfADefinitionAreFoundByName)
{
    // A definition leaves the class pointer types of its properties for the first lookup by
    // name to enter with Qt; the lookups find them as if the definition had entered them.
    EXPECT_FALSE(QMetaType::fromName("TDeferredPart*").isValid());
    TRttiHost host;
    TdiClass *owner = host.Classes.AddClass(&TDeferredOwner::staticMetaObject);
    ASSERT_NE(owner->PropertyByName(u"Part"), nullptr);
    EXPECT_EQ(owner->PropertyByName(u"Part")->DataType, tkClass);
    EXPECT_EQ(owner->PropertyByName(u"Part")->FPropertyClass(), &TDeferredPart::staticMetaObject);
    EXPECT_EQ(DynArrayElementType(QMetaType::fromType<QList<TDeferredPart *>>()),
              QMetaType::fromType<TDeferredPart *>());
    // fromName finds only names already entered with Qt, so this passes because the lookups above
    // entered the type. It has to stay behind them.
    EXPECT_EQ(QMetaType::fromName("TDeferredPart*"), QMetaType::fromType<TDeferredPart *>());
}

TEST(RttiTest, PlainDefinitionPublishesPropertiesInNameOrderAndServesThem)
{
    TRttiHost host;
    TdiClass *c = host.Classes.AddClass(&TRttiWidget::staticMetaObject);
    QStringList names;
    for (const auto &p : c->Properties())
        names << p->Name();
    // FCount is absent because the plain definition leaves out fields; the extended definition
    // further down does publish it. Ready has no WRITE accessor, so it is listed but cannot be
    // written.
    EXPECT_EQ(names, (QStringList{"Active", "Buddy", "Caption", "OnClick", "Origin", "Ready", "Shade", "Size", "Styles"}));
    EXPECT_FALSE(c->PropertyByName(u"Ready")->Writeable());

    TRttiWidget w, buddy;
    struct Case {
        const char *Property;
        QString Push;
        const char *Read; // VariantDebugText after the write
    };
    // Rows run in order on the same widget: Active goes from false to true by text, then back to
    // false by the number 0, so both writes change something. Objects are pushed as their handle,
    // and a null Read means the result is compared as an object. Whole numbers are expected here
    // without a type prefix, unlike the "Integer:12" of the extended definition's getters, so
    // expected texts cannot be copied between the two tests.
    const Case cases[] = {
        {"Size", " PushInteger v=7\n", "7"},
        {"Active", " PushString s=true\n", "Boolean:True"},
        {"Active", " PushInteger v=0\n", "Boolean:False"},
        {"Shade", " PushString s=shDark\n", "1"},
        {"Styles", " PushInteger v=5\n", "5"},
        {"Caption", " PushString s=Hello\n", "UnicodeString:Hello"},
        {"Buddy", QStringLiteral(" PushInteger v=%1\n").arg(buddy.Handle()), nullptr},
    };
    for (const Case &k : cases) {
        TdiProperty *p = c->PropertyByName(QString::fromLatin1(k.Property));
        ASSERT_NE(p, nullptr) << k.Property;
        TMemberCall(p->Setter).Call(&w, QString::fromLatin1(k.Property), false, 1, k.Push);
        const Variant read = TMemberCall(p->Getter).Call(&w, QString::fromLatin1(k.Property), false, 0);
        if (k.Read)
            EXPECT_EQ(Text(read), QString::fromLatin1(k.Read)) << k.Property;
        else
            EXPECT_EQ(VariantToObject(read), &buddy);
    }
    // The pushed 5 is 1 + 4, that is stBold and stUnder without stItalic.
    EXPECT_EQ(w.m_styles, TRttiWidget::TStyles(TRttiWidget::stBold | TRttiWidget::stUnder));
    // An enumerator name that TShade lacks must raise an error quoting that name, not store some
    // default.
    EXPECT_TRUE(Failure([&] {
                    TMemberCall(c->PropertyByName(u"Shade")->Setter).Call(&w, "Shade", false, 1, " PushString s=shPurple\n");
                }).contains(QStringLiteral("shPurple")));
    // The kind filter leaves out what it does not list.
    TRttiHost filtered;
    // The filter holds one bit per type kind. Clearing the bit of tkMethod drops the event
    // property, and it is set before AddClass because that call reads the properties.
    filtered.Filter = ~(1u << tkMethod);
    EXPECT_EQ(filtered.Classes.AddClass(&TRttiWidget::staticMetaObject)->PropertyByName(u"OnClick"), nullptr);
}

// Names whose order depends on how case and the underscore compare; two of them are fields,
// listed with blanks around them and in another case.
class TRttiNameOrder : public QObject {
    Q_OBJECT
    Q_CLASSINFO("Fields", " A ,\tzeta,")
    Q_PROPERTY(int b_c MEMBER v)
    Q_PROPERTY(int bC MEMBER v)
    Q_PROPERTY(int Zeta MEMBER v)
    Q_PROPERTY(int ab MEMBER v)
    Q_PROPERTY(int AB MEMBER v)
    Q_PROPERTY(int a MEMBER v)
    Q_PROPERTY(int _under MEMBER v)

public:
    // One member backs all the properties, since only their names matter here.
    int v = 0;
};

// Letters compare as capitals (so before the underscore), a name comes before the longer names
// it begins, and names equal but for case keep the order they were declared in. The fields the
// class lists are not published properties.
TEST(RttiTest, PublishedPropertiesSortByNameIgnoringCaseAndStably)
{
    TRttiHost host;
    TdiClass *c = host.Classes.AddClass(&TRttiNameOrder::staticMetaObject);
    QStringList names;
    for (const auto &p : c->Properties())
        names << p->Name();
    // Compared as capitals, 'C' (0x43) sorts before '_' (0x5F), so bC precedes b_c; compared in
    // lower case, 'c' (0x63) would reverse them. "ab" precedes "AB" only because it is declared
    // first, so an unstable sort could swap them.
    EXPECT_EQ(names, (QStringList{"ab", "AB", "bC", "b_c", "_under"}));
    QStringList fields;
    for (const QMetaProperty &f : RttiDeclaredFields(&TRttiNameOrder::staticMetaObject))
        fields << QString::fromLatin1(f.name());
    // The class info " A ,\tzeta," matches a and Zeta: blanks and tabs are trimmed, case is
    // ignored and the empty entry after the last comma adds nothing. The result has the declared
    // spelling and the declared order, not those of the list.
    EXPECT_EQ(fields, (QStringList{"Zeta", "a"}));
}

TEST(RttiTest, ExtendedDefinitionRegistersMembersByVisibility)
{
    TRttiHost host;
    TdiClass *c = DefineClassByRTTI(host.Classes, &TRttiWidget::staticMetaObject);
    ASSERT_NE(c, nullptr);
    // Hidden is protected, and the default visibility filter leaves it out; the second host below
    // adds that bit and finds it.
    EXPECT_EQ(c->MethodByName(u"Hidden"), nullptr);
    TdiMethod *grow = c->MethodByName(u"Grow");
    ASSERT_NE(grow, nullptr);
    EXPECT_EQ(grow->ArgCount(), 2);
    EXPECT_TRUE(grow->IsByRefArg(0) && grow->IsByRefArg(1));
    EXPECT_EQ(grow->ArgDefs().Items(1).Name, QStringLiteral("log"));
    EXPECT_TRUE(c->MethodByName(u"Twice")->IsClassMethod);
    TdiMethod *create = c->MethodByName(u"Create");
    ASSERT_NE(create, nullptr);
    // A constructor is registered as a class method whose result is the class itself, so a script
    // calls it without an instance.
    EXPECT_TRUE(create->IsClassMethod);
    EXPECT_EQ(create->ResultDataType, tkClass);
    EXPECT_EQ(create->FResultClass(), &TRttiWidget::staticMetaObject);
    EXPECT_EQ(c->MethodByName(u"Shifted")->FResultClassName(), QStringLiteral("TRttiPoint"));
    EXPECT_EQ(c->PropertyByName(u"Origin")->FPropertyClassName(), QStringLiteral("TRttiPoint"));
    ASSERT_NE(host.Classes.ClassByName(u"TRttiPoint"), nullptr); // records a property uses
    EXPECT_EQ(c->DefaultProperty(), c->PropertyByName(u"Items"));
    EXPECT_EQ(c->PropertyByName(u"Items")->IndexCount, 1);
    // Here the field becomes a script property, which the plain definition does not do.
    EXPECT_NE(c->PropertyByName(u"FCount"), nullptr);

    // A second host is used so that the wider filter meets a class not yet defined. With the last
    // argument true, the enumerations of the class are also handed to the host's AddEnumeration.
    TRttiHost wide;
    TdiClass *all = DefineClassByRTTI(wide.Classes, &TRttiWidget::staticMetaObject, QString(),
                                      kDefaultVisibilityFilter | VisibilityBit(mvProtected), true);
    EXPECT_NE(all->MethodByName(u"Hidden"), nullptr);
    EXPECT_TRUE(wide.Enumerations.contains(QStringLiteral("TShade")));

    // An alias inherits the class's members and has none of its own.
    TdiClass *alias = DefineClassByRTTI(host.Classes, &TRttiWidget::staticMetaObject, QStringLiteral("Widget"));
    EXPECT_EQ(alias->Ancestor, c);
    EXPECT_NE(alias->MethodByName(u"Grow"), nullptr);
}

TEST(RttiTest, ClassInfoNamingAMissingMemberFailsTheDefinition)
{
    struct Case {
        const QMetaObject *Class;
        const char *Expected;
    };
    // The misspelt names in these classes are the data of the test and must stay. The first row
    // expects the whole sentence, the others a part of it. TMistypedDefault also leaves its setter
    // name empty ("GetItem,"), yet the error expected is about "Itemz", so an empty accessor is no
    // missing member.
    const Case cases[] = {
        {&TMistypedAccessor::staticMetaObject,
         "Class info \"IndexedProperty:Items\" of TMistypedAccessor names \"SetItme\", which is not a method of TMistypedAccessor"},
        {&TMistypedClassMethod::staticMetaObject, "names \"Twise\", which is not a method"},
        {&TMistypedDefault::staticMetaObject, "names \"Itemz\", which is not an indexed property"},
    };
    for (const Case &k : cases) {
        TRttiHost host;
        const QString failure = Failure([&] { DefineClassByRTTI(host.Classes, k.Class); });
        EXPECT_TRUE(failure.contains(QString::fromLatin1(k.Expected))) << failure.toStdString();
    }
}

TEST(RttiTest, RedefineOptions)
{
    // A handler that does nothing, with a data pointer of 1 that is never followed. It serves as a
    // mark: comparing a method's Proc with it tells whether the hand-made method is still there.
    const TGenericProc custom{[](void *, TdiVirtualMachine *) {}, reinterpret_cast<void *>(1)};
    struct Case {
        TRedefineOption Option;
        bool CustomKept;     // a hand-made "Describe" survives
        bool ExtraKept;      // a hand-made "Extra" survives
        bool CreateReplaced; // the constructor replaces a hand-made "Create"
    };
    // roNone leaves all three hand-made methods alone. roInclude keeps Describe and Extra but
    // gives Create back to the constructor. roOverwrite also replaces Describe and removes Extra,
    // which the host class does not have.
    const Case cases[] = {
        {roNone, true, true, false},
        {roInclude, true, true, true},
        {roOverwrite, false, false, true},
    };
    for (const Case &k : cases) {
        TRttiHost host;
        TdiClass *c = DefineClassByRTTI(host.Classes, &TRttiWidget::staticMetaObject);
        c->DefineMethod("Describe", 0, tkString, nullptr, custom);
        c->DefineMethod("Extra", 0, tkNone, nullptr, custom);
        c->DefineMethod("Create", 0, tkClass, nullptr, custom, true);
        // The second definition works on the class already registered, so c stays the pointer to
        // look at afterwards.
        DefineClassByRTTI(host.Classes, &TRttiWidget::staticMetaObject, QString(), kDefaultVisibilityFilter, false, k.Option);
        EXPECT_EQ(c->MethodByName(u"Describe")->Proc == custom, k.CustomKept) << int(k.Option);
        EXPECT_EQ(c->MethodByName(u"Extra") != nullptr, k.ExtraKept) << int(k.Option);
        EXPECT_EQ(c->MethodByName(u"Create")->Proc == custom, !k.CreateReplaced) << int(k.Option);
        EXPECT_NE(c->MethodByName(u"Grow"), nullptr);
    }
}

TEST(RttiTest, GenericHandlersInvokeReadWriteAndWriteBack)
{
    TRttiHost host;
    TdiClass *c = DefineClassByRTTI(host.Classes, &TRttiWidget::staticMetaObject);
    // Class calls name the test unit's class 0, whose reference is 1 + 0 = 1. Without this entry
    // the host would answer null for it, and Twice and Create would have no calling class.
    host.Refs.insert(1, c);
    TRttiWidget w(3);

    // Overloads by argument count; a count no overload takes is an error naming both.
    TMemberCall describe(MethodProc(c, "Describe"));
    EXPECT_EQ(Text(describe.Call(&w, "Describe", true, 0)), QStringLiteral("UnicodeString:size 3"));
    EXPECT_EQ(Text(describe.Call(&w, "Describe", true, 1, " PushString s=w:\n")), QStringLiteral("UnicodeString:w:size 3"));
    EXPECT_EQ(Failure([&] { describe.Call(&w, "Describe", true, 2, " PushInteger v=1\n PushInteger v=2\n"); }),
              QStringLiteral("Method 'Describe' has no overload that takes 2 argument(s)"));

    // Var parameters come back into the script's variables.
    TMemberCall grow(MethodProc(c, "Grow"));
    // Slot 0 starts at 10 and slot 1 at "log". Grow adds the widget's size, 10 + 3 = 13, and
    // appends "+". The tail lines replace the usual PushOutput and join both slots, so the text
    // "13log+" shows that both variables were written back.
    EXPECT_EQ(Text(grow.Call(&w, "Grow", true, 2,
                             " StoreVarInteger 0 v=10\n PushString s=log\n StoreVar 1\n PushVarByRef 0\n PushVarByRef 1\n", 0, 2,
                             " PushVar 0\n PushVar 1\n OperConcat\n")),
              QStringLiteral("UnicodeString:13log+"));

    // Class methods and constructors run on the calling class.
    EXPECT_EQ(Text(TMemberCall(MethodProc(c, "Twice")).Call(nullptr, "Twice", true, 1, " PushInteger v=21\n")),
              QStringLiteral("Integer:42"));
    const Variant made = TMemberCall(MethodProc(c, "Create")).Call(nullptr, "Create", true, 1, " PushInteger v=9\n");
    // The test takes ownership of the constructed object and deletes it.
    std::unique_ptr<TRttiWidget> created(dynamic_cast<TRttiWidget *>(VariantToObject(made)));
    ASSERT_TRUE(created);
    EXPECT_EQ(created->GetSize(), 9);

    // Among constructors taking as many arguments, the one whose parameter kinds they fit.
    TRttiHost kindsHost;
    // Reference 1 can stand for one class per host, so the second class needs a host of its own.
    TdiClass *kinds = DefineClassByRTTI(kindsHost.Classes, &TRttiKinds::staticMetaObject);
    kindsHost.Refs.insert(1, kinds);
    const auto construct = [&](int count, const QString &pushes) {
        const Variant v = TMemberCall(MethodProc(kinds, "Create")).Call(nullptr, "Create", true, count, pushes);
        std::unique_ptr<TRttiKinds> k(dynamic_cast<TRttiKinds *>(VariantToObject(v)));
        return k ? k->Made : QStringLiteral("(none)");
    };
    EXPECT_EQ(construct(1, " PushString s=abc\n"), QStringLiteral("text abc"));
    EXPECT_EQ(construct(1, " PushInteger v=7\n"), QStringLiteral("integer 7"));
    EXPECT_EQ(construct(1, " PushDouble d=2.5\n"), QStringLiteral("float 2.5"));
    // A handle is pushed as a whole number, just like the 7 above, yet it selects the constructor
    // taking a widget. The number itself decides: one that belongs to a live widget is taken as
    // the object, another goes to qint64. The text "widget 3" needs w to keep its size until here;
    // it becomes 12 only further down.
    EXPECT_EQ(construct(1, QStringLiteral(" PushInteger v=%1\n").arg(w.Handle())), QStringLiteral("widget 3"));
    EXPECT_EQ(Failure([&] { construct(2, " PushInteger v=1\n PushInteger v=2\n"); }),
              QStringLiteral("Class TRttiKinds has no constructor that takes 2 argument(s)"));

    // Booleans from numbers; enumerations by ordinal or name, as their properties take them, and
    // nothing else; class references return nothing.
    TMemberCall isOn(MethodProc(c, "IsOn"));
    EXPECT_EQ(Text(isOn.Call(&w, "IsOn", true, 1, " PushInteger v=0\n")), QStringLiteral("Boolean:False"));
    EXPECT_EQ(Text(isOn.Call(&w, "IsOn", true, 1, " PushInteger v=5\n")), QStringLiteral("Boolean:True"));
    TMemberCall shade(MethodProc(c, "ShadeOrdinal"));
    EXPECT_EQ(Text(shade.Call(&w, "ShadeOrdinal", true, 1, " PushInteger v=1\n")), QStringLiteral("Integer:1"));
    EXPECT_EQ(Text(shade.Call(&w, "ShadeOrdinal", true, 1, " PushString s=shDark\n")), QStringLiteral("Integer:1"));
    EXPECT_TRUE(Failure([&] { shade.Call(&w, "ShadeOrdinal", true, 1, " PushInteger v=2\n"); })
                    .startsWith(QStringLiteral("ShadeOrdinal, shade: 2 is not a value of TShade when evaluating")));
    EXPECT_TRUE(TMemberCall(MethodProc(c, "Kind")).Call(&w, "Kind", true, 0).IsNull());

    // Properties, indexed properties and fields.
    TdiProperty *size = c->PropertyByName(u"Size");
    TMemberCall(size->Setter).Call(&w, "Size", false, 1, " PushString s=12\n");
    EXPECT_EQ(Text(TMemberCall(size->Getter).Call(&w, "Size", false, 0)), QStringLiteral("Integer:12"));
    TdiProperty *items = c->PropertyByName(u"Items");
    // The value is pushed before the index, and the two are counted apart: one argument and one
    // index. The read below pushes the index alone, with no arguments.
    TMemberCall(items->Setter).Call(&w, "Items", false, 1, " PushString s=two\n PushInteger v=2\n", 1);
    EXPECT_EQ(Text(TMemberCall(items->Getter).Call(&w, "Items", false, 0, " PushInteger v=2\n", 1)), QStringLiteral("UnicodeString:two"));
    TdiProperty *count = c->PropertyByName(u"FCount");
    TMemberCall(count->Setter).Call(&w, "FCount", false, 1, " PushInteger v=4\n");
    EXPECT_EQ(w.FCount, 4);
    EXPECT_EQ(Text(TMemberCall(count->Getter).Call(&w, "FCount", false, 0)), QStringLiteral("Integer:4"));

    // A nil object is a runtime error, not a crash.
    EXPECT_EQ(Failure([&] { TMemberCall(size->Getter).Call(nullptr, "Size", false, 0); }),
              QStringLiteral("Cannot access 'Size' of a nil object"));
}

TEST(RttiTest, RecordsAreWrappersOwnedByTheScripter)
{
    TRttiHost host;
    TdiClass *point = DefineRecordByRTTI(host.Classes, QMetaType::fromType<TRttiPoint>());
    // Only the record needs a reference, for the class call of Create; the widget's Shifted is
    // called on an instance.
    host.Refs.insert(1, point);
    TdiClass *widget = DefineClassByRTTI(host.Classes, &TRttiWidget::staticMetaObject);

    // TRttiPoint declares no constructor, yet its script class has Create, which answers a wrapper
    // around a default record. The wrapper belongs to host.Wrappers, so it is held by a plain
    // pointer and must not be deleted here.
    const Variant made = TMemberCall(MethodProc(point, "Create")).Call(nullptr, "Create", true, 0);
    auto *wrapper = dynamic_cast<TGenericRecordWrapper *>(VariantToObject(made));
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->ClassName(), QStringLiteral("TRttiPoint"));
    TdiProperty *x = point->PropertyByName(u"X");
    EXPECT_EQ(Text(TMemberCall(x->Getter).Call(wrapper, "X", false, 0)), QStringLiteral("Integer:0"));
    TMemberCall(x->Setter).Call(wrapper, "X", false, 1, " PushInteger v=4\n");
    TMemberCall(MethodProc(point, "Move")).Call(wrapper, "Move", true, 1, " PushInteger v=3\n");
    // X was set to 4 and moved by 3, and Y is still 0, so the sum of 7 shows that setter, method
    // and getter work on the record inside the wrapper and not on a copy.
    EXPECT_EQ(Text(TMemberCall(MethodProc(point, "Sum")).Call(wrapper, "Sum", true, 0)), QStringLiteral("Integer:7"));

    // A record result is a new wrapper; a record argument is a copy of the wrapper's value.
    TRttiWidget w;
    const Variant shifted = TMemberCall(MethodProc(widget, "Shifted"))
                                .Call(&w, "Shifted", true, 2, QStringLiteral(" PushInteger v=%1\n PushInteger v=10\n").arg(wrapper->Handle()));
    auto *copy = dynamic_cast<TGenericRecordWrapper *>(VariantToObject(shifted));
    ASSERT_NE(copy, nullptr);
    // The argument's X of 7 plus 10 gives 17 in the new wrapper, while the original keeps 7.
    EXPECT_EQ(static_cast<TRttiPoint *>(copy->Rec())->X, 17);
    EXPECT_EQ(static_cast<TRttiPoint *>(wrapper->Rec())->X, 7);
    // One wrapper comes from Create and one from the result of Shifted; passing the record as an
    // argument adds none.
    EXPECT_EQ(host.Wrappers.Count(), 2);

    // Field access on something else answers nothing; a record method there is an error.
    EXPECT_TRUE(TMemberCall(x->Getter).Call(&w, "X", false, 0).IsNull());
    EXPECT_EQ(Failure([&] { TMemberCall(MethodProc(point, "Sum")).Call(&w, "Sum", true, 0); }),
              QStringLiteral("Cannot execute record method. No type info available."));

    // Free frees once; a second Free of the same number finds nothing.
    TMemberCall freeCall(MethodProc(point, "Free"));
    // The handle is read before Free, since copy points to a deleted object afterwards.
    const std::int64_t handle = copy->Handle();
    freeCall.Call(copy, "Free", true, 0);
    EXPECT_EQ(host.Wrappers.Count(), 1);
    EXPECT_EQ(TLiveObjects::Find(handle), nullptr);
    EXPECT_EQ(host.Wrappers.Free(VariantToObject(Variant(static_cast<long long>(handle)))), false);
    EXPECT_EQ(host.Wrappers.Count(), 1);
}

TEST(RttiTest, OnlyRegisteredOrOptedInClassesAreDefinedOnDemand)
{
    // Registration has to come before the definition on demand of TRegisteredButton below.
    // TRttiWidget is neither registered nor marked "Scriptable", so it is refused and leaves no
    // class behind.
    RegisterClass<TRegisteredButton>();
    TRttiHost host;
    EXPECT_EQ(host.DefineClassOnDemandByRTTI(&TRttiWidget::staticMetaObject, QString()), nullptr);
    EXPECT_EQ(host.Classes.ClassByName(u"TRttiWidget"), nullptr);
    EXPECT_NE(host.DefineClassOnDemandByRTTI(&TRttiOptedIn::staticMetaObject, QString()), nullptr);
    TdiClass *button = host.DefineClassOnDemandByRTTI(&TRegisteredButton::staticMetaObject, QString());
    ASSERT_NE(button, nullptr);
    EXPECT_NE(button->PropertyByName(u"Name"), nullptr); // inherited from the registered ancestor chain
}

// The generic handlers pass plain values (whole numbers, floats, Booleans, texts) without a
// QVariant; what they hand over and give back must be exactly what the general conversions
// make, or a method would see another value depending on its parameter types.
TEST(RttiTest, PlainValuesConvertLikeTheGeneralPath)
{
    // The inputs sit where two conversions could part: a number beyond 32 bits whose low half is
    // 5, halves that depend on the rounding rule (2.5, 3.5, -0.5), a text with a decimal comma, a
    // text that is no number, and Null beside an empty variant.
    const Variant inputs[] = {Variant(7),           Variant(-3),
                              Variant(static_cast<long long>(0x1'0000'0005LL)),
                              Variant(2.5),         Variant(3.5),
                              Variant(-0.5),        Variant(QStringLiteral("12,5")),
                              Variant(QStringLiteral("abc")), Variant(true),
                              Variant::Null(),      Variant()};
    const QMetaType types[] = {QMetaType::fromType<int>(), QMetaType::fromType<qint64>(), QMetaType::fromType<double>(),
                               QMetaType::fromType<bool>(), QMetaType::fromType<QString>()};
    for (const QMetaType type : types) {
        const TdiPlainType plain = ScrPlainType(type);
        ASSERT_NE(plain, ptOther) << type.name();
        for (const Variant &input : inputs) {
            SCOPED_TRACE(std::string(type.name()) + " from " + Text(input).toStdString());
            // A value the general path refuses is refused the same way.
            QVariant general;
            const QString generalError = Failure([&] { general = ScrPrepareValue(nullptr, type, input); });
            TdiPlainValue value;
            // Both paths must give the same message, or both "(no error)". After a refusal there
            // is no value to compare, so the loop goes on to the next input.
            EXPECT_EQ(Failure([&] { ScrPreparePlain(plain, input, value); }), generalError);
            if (generalError != QStringLiteral("(no error)"))
                continue;
            EXPECT_TRUE(type.equals(general.constData(), value.Data()));
            // The way back is compared too: the plain value and the QVariant must give the script
            // the same variant type and value.
            EXPECT_EQ(Text(ScrPlainValueOf(plain, value.Data())), Text(ScrValueOf(nullptr, general)));
        }
    }
    // The storage changes type cleanly (a text made and dropped, numbers zeroed).
    TdiPlainValue reused;
    ScrPreparePlain(ptString, Variant(QStringLiteral("text")), reused);
    ScrPreparePlain(ptInt64, Variant(9), reused);
    EXPECT_EQ(*static_cast<const qint64 *>(reused.Data()), 9);
    EXPECT_EQ(ScrPlainType(QMetaType::fromType<QStringList>()), ptOther);
    // An invalid QMetaType maps to ptVoid and not to ptOther, so having no type is kept apart from
    // a type that needs the general path, such as QStringList.
    EXPECT_EQ(ScrPlainType(QMetaType()), ptVoid);
}

#include "RttiDefineTest.moc"
