// Every event a registered class publishes takes a script routine by name (`X.OnY := 'Name'`)
// and runs it with the event's own arguments: the registry's classes are swept for their
// writable event properties, each is bound by name, and one event of every event type is
// raised with its arguments checked (var parameters written back). Then the events as the
// classes raise them: a paint routine that draws, an MQTT message from a real broker, and a
// data set's events in the framework's order.

#include "LegacyScriptHost.h"
#include "MQTTBroker.h"

#include "Vd.VandrelRttiBridge.Events.h"

#include "Data.DB.h"
#include "FMX.Edit.h"
#include "FMX.Grid.h"
#include "FMX.ListView.h"
#include "FMX.MediaLibrary.Actions.h"
#include "FMX.WebBrowser.h"
#include "System.Sensors.Components.h"
#include "Ux.Grid.h"
#include "Ux.HTMLText.h"
#include "Ux.PageControl.h"
#include "diEvents.h"
#include "diRtti.h"

#include <QMetaProperty>
#include <QRegularExpression>

#include <functional>
#include <map>
#include <set>

namespace {

// The event properties that take no routine by name, with the reason.
const std::map<QString, QString> kEventsNotBoundByName = {
    {QStringLiteral("OnCalcContentBounds"),
     QStringLiteral("its routine could not change the ContentBounds record it is given, which is all the event is for")},
};

// An event property as one registered class offers it. PublishedEvents gathers these from the
// registry's meta-objects, and the first two tests turn them into script source that makes an
// object, binds a routine by name and reads the result back.
struct TPublishedEvent {
    QString ClassName; // as scripts name the class
    QMetaProperty Property;
    // Taken from the meta-object's ancestry (inherits TComponent). Classes without it still have
    // their adapter looked up, but no generated script tries to create them.
    bool Component = false; // a script can make it with an owner
    QString Name() const { return QString::fromLatin1(Property.name()); }
    // The metatype's name is the key that pairs a property with its row in FiringRows, compared as
    // plain text, so a row must spell the type exactly as it is registered.
    QString Type() const { return QString::fromLatin1(Property.metaType().name()); }
};

// Every writable event property of every class the registry defines under its own name.
std::vector<TPublishedEvent> PublishedEvents(const TdiCustomScripter &scripter)
{
    // The result keeps registry order and, within a class, property order. All events of one class
    // therefore lie side by side, which the binding test relies on to make one object per class.
    std::vector<TPublishedEvent> events;
    const TdiClasses &registry = scripter.Classes();
    for (int i = 0; i < registry.Count(); ++i) {
        const TdiClass *c = registry.Items(i);
        const QMetaObject *meta = c->ClassRef;
        // Entries without a meta-object have no properties to list. An entry whose script name
        // differs from its C++ class name is skipped as well, so a class registered under a second
        // name is not swept twice.
        if (!meta || c->Name() != QString::fromLatin1(meta->className()))
            continue;
        // Counting from 0 rather than from the class's own offset takes in inherited properties.
        // An event declared by a base class is thus listed again for each registered descendant,
        // and each of them has to accept the binding.
        for (int p = 0; p < meta->propertyCount(); ++p) {
            const QMetaProperty property = meta->property(p);
            if (property.isWritable() && IsMethodType(property.metaType()))
                events.push_back({c->Name(), property, meta->inherits(&TComponent::staticMetaObject)});
        }
    }
    return events;
}

// Builds a shift state from raw bits, so a row can expect the same number back as text: Shift(4)
// is passed in and the move routine prints 4.
TShiftState Shift(std::uint16_t bits)
{
    TShiftState s;
    s.Bits = bits;
    return s;
}

// Spells a bool as the script's VarToStr does, so that "back" lines written by the host and lines
// emitted by the routine read alike.
QString Flag(bool b)
{
    return b ? QStringLiteral("True") : QStringLiteral("False");
}

// One event of a type: the routine that receives it (its parameters and body, Pascal), how the
// host raises it on the sender and what then shows (%1: the sender's class name). What a routine
// assigns to its var parameters shows on a line "back ..." that the host writes after the event.
struct TFiringRow {
    // Compared with the property's metatype name by FiringRowOf. Two rows of one type would leave
    // the second unreachable, as the search stops at the first.
    const char *Type;
    // The event must be published under exactly this name for a class to be picked for the row;
    // another event of the same type does not count.
    const char *Property;
    // Pasted between the parentheses of the generated procedure. A semicolon, not a comma, comes
    // before each var group, as Pascal needs to separate parameters passed by reference from plain
    // ones.
    const char *Params;
    // Statements only: the test supplies the begin and end around them. Each Emit gives one output
    // line, and those lines must match Expected in number and order.
    const char *Body;
    // Receives the handler as an untyped TMethod and turns it into the typed event through
    // FromMethod before calling it. Whatever it adds to out lands behind the routine's own lines,
    // because the routine has finished by then.
    std::function<void(TObject *sender, const TMethod &handler, QStringList &out)> Raise;
    // The exact lines for one raise. Their count also tells the test how far to step through the
    // output to reach the next row, so a missing line here misaligns the rows after it.
    QStringList Expected;
};

// The table behind both Fire and the test that raises each type. A newly published event type
// needs a row here, or that test fails and names the type.
const std::vector<TFiringRow> &FiringRows()
{
    // Static, so the rows are built once and stay at the same address. FiringRowOf hands out
    // pointers into this vector, and the test keeps them while it builds and checks the script.
    static const std::vector<TFiringRow> rows = {
        {"TNotifyEvent", "OnClick", "Sender", "Emit('notify ' + Sender.ClassName);",
         [](TObject *s, const TMethod &m, QStringList &) { TNotifyEvent::FromMethod(m)(s); },
         {"notify %1"}},
        {"TMouseEvent", "OnMouseDown", "Sender, Button, Shift, X, Y",
         "Emit('mouse ' + Sender.ClassName + ' ' + VarToStr(Button) + ' ' + VarToStr(Shift) + ' ' + VarToStr(X) + ' ' + VarToStr(Y));",
         [](TObject *s, const TMethod &m, QStringList &) { TMouseEvent::FromMethod(m)(s, TMouseButton::mbRight, Shift(1), 4.5f, 6); },
         {"mouse %1 1 1 4.5 6"}},
        {"TMouseMoveEvent", "OnMouseMove", "Sender, Shift, X, Y",
         "Emit('move ' + Sender.ClassName + ' ' + VarToStr(Shift) + ' ' + VarToStr(X) + ' ' + VarToStr(Y));",
         [](TObject *s, const TMethod &m, QStringList &) { TMouseMoveEvent::FromMethod(m)(s, Shift(4), 7.5f, 8); },
         {"move %1 4 7.5 8"}},
        {"TKeyEvent", "OnKeyDown", "Sender; var Key; var KeyChar; Shift",
         "Emit('key ' + Sender.ClassName + ' ' + VarToStr(Key) + ' ' + KeyChar + ' ' + VarToStr(Shift)); Key := 13; KeyChar := 'z';",
         [](TObject *s, const TMethod &m, QStringList &out) {
             // The locals go in as 65 and 'a', which the routine prints before it assigns 13 and
             // 'z'. The event takes them by reference, so "back 13 z" proves that both var
             // parameters were written back and not just the first.
             Word key = 65;
             QChar keyChar = u'a';
             TKeyEvent::FromMethod(m)(s, key, keyChar, Shift(2));
             out << QStringLiteral("back %1 %2").arg(key).arg(keyChar);
         },
         {"key %1 65 a 2", "back 13 z"}},
        {"TCloseEvent", "OnClose", "Sender; var Action",
         "Emit('close ' + Sender.ClassName + ' ' + VarToStr(Action)); Action := 2;",
         [](TObject *s, const TMethod &m, QStringList &out) {
             // Enumerations travel as ordinals: caHide prints as 1, and the 2 the routine assigns
             // comes back as a TCloseAction that is cast to int for the line.
             TCloseAction action = TCloseAction::caHide;
             TCloseEvent::FromMethod(m)(s, action);
             out << QStringLiteral("back %1").arg(int(action));
         },
         {"close %1 1", "back 2"}},
        {"TCloseQueryEvent", "OnCloseQuery", "Sender; var CanClose",
         "Emit('close query ' + Sender.ClassName + ' ' + VarToStr(CanClose)); CanClose := False;",
         [](TObject *s, const TMethod &m, QStringList &out) {
             // Starts as True so that the routine's False is a visible change; a write-back that
             // did nothing would leave "back True".
             bool canClose = true;
             TCloseQueryEvent::FromMethod(m)(s, canClose);
             out << QStringLiteral("back ") + Flag(canClose);
         },
         {"close query %1 True", "back False"}},
        {"TMouseWheelEvent", "OnMouseWheel", "Sender, Shift, WheelDelta; var Handled",
         "Emit('wheel ' + Sender.ClassName + ' ' + VarToStr(Shift) + ' ' + VarToStr(WheelDelta) + ' ' + VarToStr(Handled)); Handled := True;",
         [](TObject *s, const TMethod &m, QStringList &out) {
             // The delta is negative, so a lost sign would show. Handled starts False and has to
             // come back True.
             bool handled = false;
             TMouseWheelEvent::FromMethod(m)(s, Shift(1), -120, handled);
             out << QStringLiteral("back ") + Flag(handled);
         },
         {"wheel %1 1 -120 False", "back True"}},
        {"TCanFocusEvent", "OnCanFocus", "Sender; var ACanFocus",
         "Emit('can focus ' + Sender.ClassName + ' ' + VarToStr(ACanFocus)); ACanFocus := False;",
         [](TObject *s, const TMethod &m, QStringList &out) {
             bool canFocus = true;
             TCanFocusEvent::FromMethod(m)(s, canFocus);
             out << QStringLiteral("back ") + Flag(canFocus);
         },
         {"can focus %1 True", "back False"}},
        {"TValidateTextEvent", "OnValidate", "Sender; var Text",
         "Emit('validate ' + Sender.ClassName + ' ' + Text); Text := Text + '!';",
         [](TObject *s, const TMethod &m, QStringList &out) {
             // The routine appends to the text it was given, so "back abc!" needs the value to
             // travel both ways: in as "abc" and out with the added mark.
             QString text = QStringLiteral("abc");
             TValidateTextEvent::FromMethod(m)(s, text);
             out << QStringLiteral("back ") + text;
         },
         {"validate %1 abc", "back abc!"}},
        {"TListViewItemEvent", "OnItemClick", "Sender, AItem", "Emit('item ' + Sender.ClassName + ' ' + AItem.Text);",
         [](TObject *s, const TMethod &m, QStringList &) {
             // The raise gets a plain TObject, while this event needs an item of a real list. A
             // failed ASSERT leaves only this lambda; the script goes on, and the missing line
             // then fails the comparison as well.
             auto *list = dynamic_cast<TListView *>(s);
             ASSERT_NE(list, nullptr);
             // The item is made by the list itself and given a text, since the routine reads
             // AItem.Text and so needs a live object rather than nil.
             TListViewItem *item = list->Items()->Add();
             item->SetText(QStringLiteral("second"));
             TListViewItemEvent::FromMethod(m)(s, item);
         },
         {"item %1 second"}},
        {"TCellClick", "OnCellClick", "Column, Row", "Emit('cell ' + Column.Header + ' ' + VarToStr(Row));",
         [](TObject *s, const TMethod &m, QStringList &) {
             auto *grid = dynamic_cast<TStringGrid *>(s);
             ASSERT_NE(grid, nullptr);
             // The grid is passed as the column's owner, so the column goes when the grid does.
             // This event hands over the column in place of a sender, which is why the expected
             // line has no class name in it.
             auto *column = new TColumn(grid);
             column->SetHeader(QStringLiteral("Qty"));
             TCellClick::FromMethod(m)(column, 4);
         },
         {"cell Qty 4"}},
        {"TGestureEvent", "OnGesture", "Sender, EventInfo; var Handled",
         "Emit('gesture ' + Sender.ClassName + ' ' + VarToStr(VarIsNull(EventInfo))); Handled := True;",
         [](TObject *s, const TMethod &m, QStringList &out) {
             // The gesture record reaches the routine as Null, hence the True after the class
             // name. The var parameter that follows it must still be written back.
             bool handled = false;
             TGestureEvent::FromMethod(m)(s, TGestureEventInfo(), handled);
             out << QStringLiteral("back ") + Flag(handled);
         },
         {"gesture %1 True", "back True"}},
        {"TPaintEvent", "OnPaint", "Sender, Canvas, ARect",
         "Emit('paint ' + Sender.ClassName + ' ' + VarToStr(Canvas = nil) + ' ' + VarToStr(VarIsNull(ARect)));",
         [](TObject *s, const TMethod &m, QStringList &) { TPaintEvent::FromMethod(m)(s, nullptr, TRectF(0, 0, 5, 5)); },
         {"paint %1 True True"}},
        {"TVDOnMessage", "OnMessage", "Sender, Topic, Payload, ClientID",
         "Emit('message ' + Sender.ClassName + ' ' + Topic + ' ' + Payload + ' ' + ClientID);",
         [](TObject *s, const TMethod &m, QStringList &) {
             // Three different texts, so that arguments delivered in the wrong order would change
             // the line.
             TVDOnMessage::FromMethod(m)(s, QStringLiteral("t/1"), QStringLiteral("hello"), QStringLiteral("me"));
         },
         {"message %1 t/1 hello me"}},
        {"TSensorChoosingEvent", "OnSensorChoosing", "Sender, Sensors; var ChoseSensorIndex",
         "Emit('choosing ' + Sender.ClassName + ' ' + VarToStr(VarArrayHighBound(Sensors, 1)) + ' ' + VarToStr(Sensors[0] = nil) + ' ' + VarToStr(ChoseSensorIndex)); ChoseSensorIndex := 1;",
         [](TObject *s, const TMethod &m, QStringList &out) {
             // An array of one null sensor arrives as a script array whose high bound is 0 and
             // whose element 0 is nil. The index starts at -1 and the routine sets it to 1; the
             // raise only reports the number and never indexes the array with it.
             int chosen = -1;
             TSensorChoosingEvent::FromMethod(m)(s, TSensorArray{nullptr}, chosen);
             out << QStringLiteral("back %1").arg(chosen);
         },
         {"choosing %1 0 True -1", "back 1"}},
        {"TOnDidFinishTaking", "OnDidFinishTaking", "Image", "Emit('taken ' + VarToStr(Image = nil));",
         [](TObject *, const TMethod &m, QStringList &) { TOnDidFinishTaking::FromMethod(m)(nullptr); },
         {"taken True"}},
        {"TWebBrowserShouldStartLoadWithRequest", "OnShouldStartLoadWithRequest", "Sender, URL",
         "Emit('load ' + Sender.ClassName + ' ' + URL);",
         [](TObject *s, const TMethod &m, QStringList &) {
             TWebBrowserShouldStartLoadWithRequest::FromMethod(m)(s, QStringLiteral("https://example.org/"));
         },
         {"load %1 https://example.org/"}},
        {"TSafeAreaChangedEvent", "OnSafeAreaChanged", "Sender, Insets",
         "Emit('safe area ' + Sender.ClassName + ' ' + VarToStr(VarIsNull(Insets)));",
         [](TObject *s, const TMethod &m, QStringList &) { TSafeAreaChangedEvent::FromMethod(m)(s, TRectF(1, 2, 3, 4)); },
         {"safe area %1 True"}},
        {"TVirtualKeyboardEvent", "OnVirtualKeyboardShown", "Sender, KeyboardVisible, Bounds",
         "Emit('keyboard ' + Sender.ClassName + ' ' + VarToStr(KeyboardVisible) + ' ' + VarToStr(VarIsNull(Bounds)));",
         [](TObject *s, const TMethod &m, QStringList &) { TVirtualKeyboardEvent::FromMethod(m)(s, true, TRectF()); },
         {"keyboard %1 True True"}},
        {"TDataSetNotifyEvent", "AfterScroll", "DataSet", "Emit('data set ' + DataSet.ClassName);",
         [](TObject *s, const TMethod &m, QStringList &) {
             // The event is typed to take a TDataSet, so the sender is cast first; the routine's
             // DataSet parameter is then the sender itself and prints its class name.
             auto *dataSet = dynamic_cast<TDataSet *>(s);
             ASSERT_NE(dataSet, nullptr);
             TDataSetNotifyEvent::FromMethod(m)(dataSet);
         },
         {"data set %1"}},
        {"TDataChangeEvent", "OnDataChange", "Sender, Field", "Emit('data change ' + Sender.ClassName + ' ' + VarToStr(Field = nil));",
         [](TObject *s, const TMethod &m, QStringList &) { TDataChangeEvent::FromMethod(m)(s, nullptr); },
         {"data change %1 True"}},
        {"TUxPageChangeEvent", "OnChangePage", "Sender, FromPage, ToPage",
         "Emit('page ' + Sender.ClassName + ' ' + VarToStr(FromPage) + ' ' + VarToStr(ToPage));",
         [](TObject *s, const TMethod &m, QStringList &) { TUxPageChangeEvent::FromMethod(m)(s, 0, 2); },
         {"page %1 0 2"}},
        {"TUxPageBeforeChangeEvent", "OnBeforeChangePage", "Sender, FromPage, ToPage; var AllowChange",
         "Emit('before page ' + Sender.ClassName + ' ' + VarToStr(FromPage) + ' ' + VarToStr(ToPage) + ' ' + VarToStr(AllowChange)); AllowChange := False;",
         [](TObject *s, const TMethod &m, QStringList &out) {
             // The pages are 1 and 3, distinct from each other, so swapped arguments would show.
             // AllowChange goes in True and must come back False.
             bool allow = true;
             TUxPageBeforeChangeEvent::FromMethod(m)(s, 1, 3, allow);
             out << QStringLiteral("back ") + Flag(allow);
         },
         {"before page %1 1 3 True", "back False"}},
        {"TUxGridCellEvent", "OnCellDblClick", "Sender, ACol, ARow",
         "Emit('grid cell ' + Sender.ClassName + ' ' + VarToStr(ACol) + ' ' + VarToStr(ARow));",
         [](TObject *s, const TMethod &m, QStringList &) { TUxGridCellEvent::FromMethod(m)(s, 3, 7); },
         {"grid cell %1 3 7"}},
        {"TUxAnchorClickEvent", "OnAnchorClick", "Sender, Href", "Emit('anchor ' + Sender.ClassName + ' ' + Href);",
         [](TObject *s, const TMethod &m, QStringList &) { TUxAnchorClickEvent::FromMethod(m)(s, QStringLiteral("https://a.example/")); },
         {"anchor %1 https://a.example/"}},
        {"TGetQRCodeEvent", "OnGetQRCode", "Sender, Bitmap", "Emit('qr code ' + Sender.ClassName + ' ' + VarToStr(Bitmap = nil));",
         [](TObject *s, const TMethod &m, QStringList &) { TGetQRCodeEvent::FromMethod(m)(s, nullptr); },
         {"qr code %1 True"}},
    };
    return rows;
}

// Looks a row up by type name, one after another. Gives null for a type without a row, which
// FireProc reports as a line and the test as a failure.
const TFiringRow *FiringRowOf(const QString &type)
{
    for (const TFiringRow &row : FiringRows())
        if (type == QLatin1String(row.Type))
            return &row;
    return nullptr;
}

// Adds the script procedure Fire to the scripting host, so a generated script can have the host
// raise an event in the middle of its run, between two of its own statements.
class EventAdapters : public LegacyScriptHost {
protected:
    void SetUp() override
    {
        // The base comes first: the next line already uses m_scripter.
        LegacyScriptHost::SetUp();
        // Two arguments and no result. The address of m_out is passed as the procedure's data, so
        // lines written by a raise join the same list as the script's Emit lines, in the order
        // they happen.
        m_scripter->DefineMethod("Fire", 2, tkNone, nullptr, TGenericProc{&FireProc, &m_out});
    }

    // Fire(X, 'OnY'): raises X's event OnY as its type's row does.
    static void FireProc(void *data, TdiVirtualMachine *m)
    {
        // The pointer registered in SetUp, which stays valid because the list is a member of the
        // fixture.
        auto &out = *static_cast<QStringList *>(data);
        TObject *sender = VariantToObject(m->GetInputArg(0));
        // Properties are found through QObject, so the script's object is cast across to it. A nil
        // argument or an object that is no QObject gives null here and leads to the "cannot raise"
        // line below.
        auto *object = dynamic_cast<QObject *>(sender);
        const QMetaProperty property =
            object ? TdiDirovaerEventBroker::EventProperty(object, VariantToText(m->GetInputArg(1))) : QMetaProperty();
        // The row is chosen by the property's type alone; the property's name plays no part, so
        // Fire works for any event whose type has a row.
        const TFiringRow *row = property.isValid() ? FiringRowOf(QString::fromLatin1(property.metaType().name())) : nullptr;
        if (!row) {
            // Written in place of a raise. No row expects such a line, so it makes the comparison
            // of the whole output fail and names the event.
            out << QStringLiteral("cannot raise ") + VariantToText(m->GetInputArg(1));
            return;
        }
        // The handler is read back out of the property rather than built here. What runs is
        // therefore what the assignment of a routine name stored, and binding and calling are
        // tested together.
        row->Raise(sender, TdiDirovaerEventBroker::GetEventMethod(object, property), out);
    }
};

TEST_F(EventAdapters, EveryWritableEventPropertyOfEveryClassTakesARoutineByName)
{
    const std::vector<TPublishedEvent> events = PublishedEvents(*m_scripter);
    // Guards against an empty or badly shrunken sweep, in which the loops below would have nothing
    // to check and pass.
    ASSERT_GT(events.size(), 200u);
    // The adapter of each property's type, component or not.
    for (const TPublishedEvent &e : events) {
        // Adds the class and event, such as TEdit.OnClick, to any failure inside the loop body.
        SCOPED_TRACE((e.ClassName + QLatin1Char('.') + e.Name()).toStdString());
        // The exceptions are keyed by the event's name only, so an entry applies to each class
        // that has an event of that name. Those must be refused, not just left untested.
        if (kEventsNotBoundByName.count(e.Name()))
            EXPECT_THROW(GlobalEventAdapters().AdapterByPropInfo(e.Property), Exception);
        else
            EXPECT_NO_THROW(GlobalEventAdapters().AdapterByPropInfo(e.Property)) << qPrintable(e.Type());
    }
    // Bound by name from a script on an object of each class a script can make: the property
    // then reads the routine's label.
    QString unit = QStringLiteral("var F, X;\nprocedure H(Sender);\nbegin\nend;\nbegin\n  F := TForm.Create(nil);\n");
    QStringList expected;
    // One object serves all events of a class: a new one is made only when the class name changes,
    // which works because the list is grouped by class.
    QString lastClass;
    for (const TPublishedEvent &e : events) {
        if (!e.Component)
            continue;
        if (e.ClassName != lastClass) {
            // A class that cannot be created leaves X nil, so its bindings are skipped, and says
            // so in one line that the check below uses to drop its expectations. F owns the
            // objects that are made.
            unit += QStringLiteral("  try X := %1.Create(F); except X := nil; Emit('not made %1'); end;\n").arg(e.ClassName);
            lastClass = e.ClassName;
        }
        const QString member = e.ClassName + QLatin1Char('.') + e.Name();
        // Each binding has its own try block, so a refusal becomes one output line and the script
        // carries on with the next event. H declares only Sender, yet it is bound to events of all
        // signatures.
        unit += QStringLiteral("  if X <> nil then\n    try\n      X.%1 := 'H';\n      Emit('%2 ' + X.%1);\n"
                               "    except\n      Emit('%2 ' + LastExceptionMessage);\n    end;\n")
                    .arg(e.Name(), member);
        // An excepted event must fail with the message that names both property and type; any
        // other event must read back as the routine's name.
        const auto notBound = kEventsNotBoundByName.find(e.Name());
        expected << member + QLatin1Char(' ') +
                        (notBound == kEventsNotBoundByName.end()
                             ? QStringLiteral("H")
                             : QStringLiteral("Event adapter not defined for '%1' property (%2)").arg(e.Name(), e.Type()));
    }
    // Freeing the form also frees the objects it owns, which is how the script disposes of all it
    // made.
    unit += QStringLiteral("  F.Free;\nend.\n");
    QStringList out = Run(unit);
    // A label is "[id]Routine": the id names the binding unit.
    for (QString &line : out)
        line.replace(QRegularExpression(QStringLiteral(" \\[\\d+\\]H$")), QStringLiteral(" H"));
    QStringList bound;
    for (const QString &line : out) {
        // "not made " is 9 characters long, so mid(9) is the class name. The dot is added before
        // matching so that leaving out TEdit drops "TEdit.OnClick" but not the lines of a class
        // whose name merely begins with TEdit.
        if (line.startsWith(QStringLiteral("not made ")))
            expected.removeIf([&](const QString &x) { return x.startsWith(line.mid(9) + QLatin1Char('.')); });
        else
            bound << line;
    }
    // Compared as whole lists: a binding that failed, went missing or came out of order shows up
    // here.
    EXPECT_EQ(bound, expected);
    // Expectations of classes that could not be made have been removed above, so without a lower
    // bound the comparison would still pass if hardly any class could be created.
    EXPECT_GT(bound.size(), 150);
}

TEST_F(EventAdapters, OneEventOfEveryTypeRunsItsRoutineWithItsArguments)
{
    // The event types the registry publishes, each raised once on an object of a class that
    // publishes it under the row's property.
    // A type's classes in registry order; the first a script can make raises it.
    std::map<QString, QStringList> classesOfType;
    // Holds each bindable type found, even where only a class that is no component publishes it.
    // Comparing it with classesOfType afterwards reveals the types that would otherwise go
    // unraised.
    std::set<QString> published;
    for (const TPublishedEvent &e : PublishedEvents(*m_scripter)) {
        if (kEventsNotBoundByName.count(e.Name()))
            continue;
        published.insert(e.Type());
        const TFiringRow *row = FiringRowOf(e.Type());
        // An expectation rather than an assertion, so one run names all the types that lack a row.
        EXPECT_NE(row, nullptr) << "an event type with no row here: " << qPrintable(e.Type());
        if (row && e.Component && e.Name() == QLatin1String(row->Property))
            classesOfType[e.Type()] << e.ClassName;
    }
    // A type gets here without a class when it has no row, or when no component publishes it under
    // the row's property name.
    for (const QString &type : published)
        EXPECT_TRUE(classesOfType.count(type)) << "no component publishes the row's event of " << qPrintable(type);
    // Kept apart because the procedures must stand before the main block, whose statements collect
    // in body.
    QString routines, body;
    std::vector<const TFiringRow *> order;
    // The map iterates by type name, not by registry order. The order vector records that
    // sequence, so that output lines can be paired with their rows later.
    for (const auto &[type, classes] : classesOfType) {
        // Safe to dereference, since a type only enters classesOfType when its row was found.
        const TFiringRow &row = *FiringRowOf(type);
        const int n = int(order.size());
        order.push_back(&row);
        // The number is filled in first, then parameters and body together. With n = 5 the key row
        // becomes "procedure R5(Sender; var Key; var KeyChar; Shift);" followed by its body.
        routines += QStringLiteral("procedure R%1(%2);\nbegin\n  %3\nend;\n")
                        .arg(n)
                        .arg(QString::fromLatin1(row.Params), QString::fromLatin1(row.Body));
        // X is reset for each type, or the object of the previous one would be taken for this
        // one's.
        body += QStringLiteral("  X := nil;\n");
        // One attempt per class, each made only while X is still nil. A class that raises in
        // Create is passed over in favour of the next.
        for (const QString &className : classes)
            body += QStringLiteral("  if X = nil then\n    try X := %1.Create(F); except X := nil; end;\n").arg(className);
        // The class name is emitted first because only the script knows which class could be made;
        // the check needs it to fill in %1. Binding comes before Fire, which reads the handler
        // from the property.
        body += QStringLiteral("  if X = nil then Emit('made nothing') else begin\n    Emit('made ' + X.ClassName);\n"
                               "    X.%1 := 'R%2';\n    Fire(X, '%1');\n  end;\n")
                    .arg(QString::fromLatin1(row.Property))
                    .arg(n);
    }
    // Keeps the test from passing on a handful of types if the registry sweep came back nearly
    // empty.
    EXPECT_GE(order.size(), 20u);
    const QStringList out =
        Run(QStringLiteral("var F, X;\n") + routines + QStringLiteral("begin\n  F := TForm.Create(nil);\n") + body +
            QStringLiteral("  F.Free;\nend.\n"));
    // Each row's lines after the class it was raised on.
    QStringList expected;
    // Walks the output row by row. For the key row on a TEdit, "made TEdit" is read, mid(5) gives
    // "TEdit", the expected lines become "key TEdit 65 a 2" and "back 13 z", and i moves on by 3
    // in all. A row that wrote too few or too many lines shifts the rest and fails the comparison.
    for (qsizetype i = 0, row = 0; i < out.size() && row < qsizetype(order.size()); ++row) {
        const QString made = out[i++];
        expected << made;
        for (const QString &line : order[std::size_t(row)]->Expected)
            expected << QString(line).replace(QStringLiteral("%1"), made.mid(5));
        i += order[std::size_t(row)]->Expected.size();
    }
    EXPECT_EQ(out, expected);
    // States the cause directly when no class of a type could be created, which the list
    // comparison would only show as a mismatch.
    EXPECT_FALSE(out.contains(QStringLiteral("made nothing")));
}

// A paint routine that declares the sender and the canvas only draws on the canvas it is given.
TEST_F(EventAdapters, APaintRoutineOfSenderAndCanvasDraws)
{
    // The box covers 10 to 40 in both directions on a panel of 100 by 100, so pixel (20, 20) lies
    // inside it and (60, 60) outside. Taking the screenshot makes the box paint, and so runs the
    // routine, before the pixel line is emitted. Both routines declare fewer parameters than the
    // event has.
    const QStringList out = Run(QStringLiteral(R"(var F, P, B, Shot;
procedure Paint(Sender; Canvas);
begin
  Canvas.Fill.Color := $FF000080;
  Canvas.FillRect(TRectF.Create(0, 0, Sender.Width, Sender.Height), 0, 0, [], 1);
  Emit('painted ' + Sender.Name);
end;
procedure PaintNothing(Sender);
begin
  Emit('asked ' + Sender.Name);
end;
begin
  F := TForm.Create(nil);
  P := TPanel.Create(F);
  P.Parent := F;
  P.SetBounds(0, 0, 100, 100);
  B := TPaintBox.Create(F);
  B.Name := 'Box';
  B.SetBounds(10, 10, 30, 30);
  B.Parent := P;
  B.OnPaint := 'Paint';
  Shot := P.MakeScreenshot;
  Emit(IntToStr(Shot.GetPixel(20, 20)) + ' ' + IntToStr(Shot.GetPixel(60, 60)));
  Shot.Free;
  B.OnPaint := 'PaintNothing';
  Shot := P.MakeScreenshot;
  Emit(IntToStr(Shot.GetPixel(20, 20)));
  Shot.Free;
  F.Free;
end.)"));
    // Must stop the test when it fails, as the lines are indexed below. Four lines also mean that
    // each screenshot ran its routine exactly once.
    ASSERT_EQ(out.size(), 4) << out.join('\n').toStdString();
    EXPECT_EQ(out[0], "painted Box");
    const QStringList pixels = out[1].split(' ');
    // The script prints the colour as a signed number: $FF000080 appears as -16777088. The
    // constant is cast to 32 signed bits to match, as the unsigned value would not fit what toInt
    // returns.
    EXPECT_EQ(pixels[0].toInt(), std::int32_t(0xFF000080)) << "the box drawn navy";
    EXPECT_NE(pixels[1].toInt(), std::int32_t(0xFF000080)) << "outside the box";
    EXPECT_EQ(out[2], "asked Box");
    // The second routine draws nothing, so the navy must be gone: the new screenshot carries
    // nothing over from the first.
    EXPECT_NE(out[3].toInt(), std::int32_t(0xFF000080));
}

// The MQTT client's OnMessage bound by name gets the topic and payload of what the broker
// delivers; a routine of two parameters gets the sender and the topic only.
TEST_F(EventAdapters, AnMQTTMessageFromARealBrokerReachesARoutineBoundByName)
{
    // Declared before the script runs, so it is still there when Finish frees the client at the
    // end and is destroyed only after that.
    MQTTBroker broker;
    ASSERT_TRUE(broker.Start()) << qPrintable(broker.Errors());
    // The client subscribes and publishes to itself once connected. The first message makes the
    // routine publish a second, which matches 'events/#' too; the check on the payload keeps the
    // second from causing a third. C is a variable of the unit, so the routines still reach it
    // after the main block has ended.
    const QStringList out = Run(QStringLiteral(R"(var C;
procedure Connected(Sender);
begin
  Sender.Subscribe('events/#', 0);
  Sender.Publish('events/a', 'payload one', 0);
end;
procedure Finish;
begin
  C.OnMessage := '';
  C.Free;
end;
procedure Arrived(Sender, Topic, Payload);
begin
  Emit('message ' + Sender.ClassName + ' ' + Topic + ' ' + Payload);
  if Payload = 'payload one' then
    Sender.Publish('events/b', 'payload two', 0);
end;
begin
  C := TvdMQTTClient.Create(nil);
  C.BrokerHost := '127.0.0.1';
  C.Port := %1;
  C.OnConnected := 'Connected';
  C.OnMessage := 'Arrived';
  C.Connect;
end.)")
                                    .arg(broker.Port()));
    // The main block ends right after Connect, before any message has come in. Messages are
    // delivered only while events are pumped below.
    EXPECT_TRUE(out.isEmpty()) << out.join('\n').toStdString();
    // Waits for both messages and stops the test with what did arrive if they do not come in time.
    ASSERT_TRUE(PumpUntil([&] { return m_out.size() >= 2; }, 20000)) << m_out.join('\n').toStdString();
    EXPECT_EQ(m_out, (QStringList{"message TvdMQTTClient events/a payload one", "message TvdMQTTClient events/b payload two"}));
    // The client was created without an owner, so it has to be freed explicitly. Running a script
    // routine for it works because the unit and its variable C outlive the main run.
    m_scripter->ExecuteSubroutine(QStringLiteral("Finish"), Variant::Null());
}

// A data set raises its events in the framework's order; a Before handler that raises stops the
// operation and nothing changes.
TEST_F(EventAdapters, ADataSetRaisesItsEventsInTheFrameworksOrder)
{
    // Log writes its line before it may raise, so a refused event still appears in the output,
    // followed by the message. RecNo is printed with each event to show whether the record pointer
    // has moved yet at that point.
    QString unit = QStringLiteral("var T, Refuse;\nprocedure Log(DataSet; Name);\nbegin\n  Emit(Name + ' ' + IntToStr(DataSet.RecNo));\n"
                                  "  if Name = Refuse then\n    Raise('refused');\nend;\n");
    const QStringList events = {"BeforeOpen",   "AfterOpen",    "BeforeClose", "AfterClose",  "BeforeInsert",
                                "AfterInsert",  "BeforeEdit",   "AfterEdit",   "BeforePost",  "AfterPost",
                                "BeforeCancel", "AfterCancel",  "BeforeDelete", "AfterDelete", "BeforeScroll",
                                "AfterScroll",  "BeforeRefresh", "AfterRefresh", "OnNewRecord"};
    // A handler is told only which data set raised it, not which event. Each event therefore gets
    // a routine of its own that carries the name as a literal.
    for (const QString &e : events)
        unit += QStringLiteral("procedure %1(DataSet);\nbegin\n  Log(DataSet, '%1');\nend;\n").arg(e);
    // Mark divides the output into one section per operation. Add appends and posts a record
    // without a mark, so its lines directly follow those of the preceding "cancel" section.
    unit += QStringLiteral("procedure Mark(Name);\nbegin\n  Emit('-- ' + Name);\nend;\n"
                           "procedure Add(N);\nbegin\n  T.Append;\n  T.FieldByName('N').AsInteger := N;\n  T.Post;\nend;\n"
                           "begin\n  Refuse := '';\n  T := TFDMemTable.Create(nil);\n  T.FieldDefs.Add('N', ftInteger);\n");
    // Bound before the table is opened, so that BeforeOpen and AfterOpen are caught as well.
    for (const QString &e : events)
        unit += QStringLiteral("  T.%1 := '%1';\n").arg(e);
    // Each step depends on the position left by the one before: two records exist after Add(2),
    // Next reaches the second and then fails to move, and Delete removes it and leaves one. The
    // two refusals work on that last record, which must survive them.
    unit += QStringLiteral(R"(  Mark('open'); T.CreateDataSet;
  Mark('append'); T.Append;
  Mark('set'); T.FieldByName('N').AsInteger := 1;
  Mark('post'); T.Post;
  Mark('insert'); T.Insert;
  Mark('cancel'); T.Cancel;
  Add(2);
  Mark('edit'); T.Edit;
  Mark('cancel edit'); T.Cancel;
  Mark('first'); T.First;
  Mark('next'); T.Next;
  Mark('next at the end'); T.Next;
  Mark('delete'); T.Delete;
  Mark('refresh'); T.Refresh;
  Refuse := 'BeforePost';
  Mark('refused post'); T.Edit; T.FieldByName('N').AsInteger := 9;
  try T.Post; except Emit(LastExceptionMessage); end;
  Emit('state ' + IntToStr(Ord(T.State)) + ' ' + T.FieldByName('N').AsString);
  Refuse := '';
  T.Cancel;
  Refuse := 'BeforeDelete';
  Mark('refused delete');
  try T.Delete; except Emit(LastExceptionMessage); end;
  Emit('records ' + IntToStr(T.RecordCount));
  Refuse := '';
  Mark('close'); T.Close;
  T.Free;
end.)");
    // Points that are easily broken: cancelling an insert scrolls, cancelling an edit does not;
    // Next on the last record raises BeforeScroll without AfterScroll. OnNewRecord already sees
    // the new position, 2 for the append where BeforeInsert still saw 1. After the refused post
    // the state is still 2, editing, with the unsaved 9 in the field, and Cancel then runs its
    // usual pair.
    EXPECT_EQ(Run(unit), (QStringList{
                             "-- open", "BeforeOpen 0", "AfterOpen 0",
                             "-- append", "BeforeInsert 0", "BeforeScroll 0", "OnNewRecord 1", "AfterInsert 1", "AfterScroll 1",
                             "-- set",
                             "-- post", "BeforePost 1", "AfterPost 1",
                             "-- insert", "BeforeInsert 1", "BeforeScroll 1", "OnNewRecord 1", "AfterInsert 1", "AfterScroll 1",
                             "-- cancel", "BeforeCancel 1", "BeforeScroll 1", "AfterCancel 1", "AfterScroll 1",
                             "BeforeInsert 1", "BeforeScroll 1", "OnNewRecord 2", "AfterInsert 2", "AfterScroll 2",
                             "BeforePost 2", "AfterPost 2",
                             "-- edit", "BeforeEdit 2", "AfterEdit 2",
                             "-- cancel edit", "BeforeCancel 2", "AfterCancel 2",
                             "-- first", "BeforeScroll 2", "AfterScroll 1",
                             "-- next", "BeforeScroll 1", "AfterScroll 2",
                             "-- next at the end", "BeforeScroll 2",
                             "-- delete", "BeforeDelete 2", "BeforeScroll 2", "AfterDelete 1", "AfterScroll 1",
                             "-- refresh", "BeforeRefresh 1", "AfterRefresh 1",
                             "-- refused post", "BeforeEdit 1", "AfterEdit 1", "BeforePost 1", "refused", "state 2 9",
                             "BeforeCancel 1", "AfterCancel 1",
                             "-- refused delete", "BeforeDelete 1", "refused", "records 1",
                             "-- close", "BeforeClose 1", "AfterClose 0"}));
}

// A handler may free the data set that raises its event, in any of its events: the data set
// finishes the operation whole, and the script meets it as gone afterwards.
TEST_F(EventAdapters, AHandlerMayFreeTheDataSetThatRaisesAnyOfItsEvents)
{
    const QStringList events = {"BeforeOpen",   "AfterOpen",   "BeforeClose",  "AfterClose",  "BeforeInsert",
                                "AfterInsert",  "BeforeEdit",  "AfterEdit",    "BeforePost",  "AfterPost",
                                "BeforeCancel", "AfterCancel", "BeforeDelete", "AfterDelete", "BeforeScroll",
                                "AfterScroll",  "BeforeRefresh", "AfterRefresh", "OnNewRecord"};
    // Freed lets the handler free the set just once, even if its event comes round again. Exercise
    // runs through operations that between them raise every listed event; once the set is gone the
    // next use of T raises, and the try block ends the sequence there.
    QString unit = QStringLiteral("var T, Freed;\nprocedure Gone(DataSet);\nbegin\n  if not Freed then\n  begin\n"
                                  "    Freed := True;\n    DataSet.Free;\n  end;\nend;\n"
                                  "procedure Exercise;\nbegin\n  try\n"
                                  "    T.CreateDataSet; T.Append; T.FieldByName('N').AsInteger := 1; T.Post;\n"
                                  "    T.Append; T.Cancel; T.Edit; T.Post; T.Insert; T.FieldByName('N').AsInteger := 2; T.Post;\n"
                                  "    T.First; T.Next; T.Refresh; T.Delete; T.Close;\n"
                                  "  except\n  end;\nend;\nbegin\n");
    QStringList expected;
    // Each event gets a new table with only that one event bound, so the set is freed at a known
    // point of a known operation and no earlier case affects the next.
    for (const QString &e : events) {
        unit += QStringLiteral("  Freed := False;\n  T := TFDMemTable.Create(nil);\n  T.FieldDefs.Add('N', ftInteger);\n"
                               "  T.%1 := 'Gone';\n  Exercise;\n  if Freed then Emit('%1 freed') else Emit('%1 kept');\n")
                    .arg(e);
        // "kept" instead would mean that the event was never raised or its handler did not run, so
        // the list also proves that Exercise reaches each event.
        expected << e + QStringLiteral(" freed");
    }
    unit += QStringLiteral("end.\n");
    EXPECT_EQ(Run(unit), expected);
}

} // namespace
