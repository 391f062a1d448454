// AddNewEvent: binding event kinds of controls to script routines and inline code, the event
// state the routines read, and the dispatchers of event properties scripts assign. Controls that
// come with the component library later are stood in for by small controls raising the events.

#include "ScriptFormHost.h"

#include "FMX.Grid.h"
#include "FMX.Layouts.h"
#include "FMX.ListView.h"
#include "FMX.Platform.Device.h"
#include "Vd.ScriptRegistry.h"

namespace {

// A pro grid as the binding sees it: the last clicked cell and two notify events.
class TStandInProGrid : public TControl {
    Q_OBJECT
    Q_PROPERTY(int SelectedRow MEMBER SelectedRow)
    Q_PROPERTY(int SelectedCol MEMBER SelectedCol)
    Q_PROPERTY(TNotifyEvent OnCellClick MEMBER OnCellClick)
    Q_PROPERTY(TNotifyEvent OnCellDblClick MEMBER OnCellDblClick)

public:
    using TControl::TControl;
    // The cell is stored before the event is raised, because a handler gets only the sender and
    // has to read the column and row from the grid.
    void ClickCell(int col, int row)
    {
        SelectedCol = col;
        SelectedRow = row;
        OnCellClick(this);
    }
    // No cell until the first click. Q_PROPERTY with MEMBER lets Qt's meta-object system read and
    // write these fields by name, without accessors.
    int SelectedRow = -1;
    int SelectedCol = -1;
    TNotifyEvent OnCellClick, OnCellDblClick;
};

// An MQTT client's message and connection.
class TStandInMqtt : public TComponent {
    Q_OBJECT
    Q_PROPERTY(TVDOnMessage OnMessage MEMBER OnMessage)
    Q_PROPERTY(TNotifyEvent OnConnected MEMBER OnConnected)

public:
    using TComponent::TComponent;
    // Takes the sender and three texts; the test below passes topic, payload and a third one in
    // that order.
    TVDOnMessage OnMessage;
    TNotifyEvent OnConnected;
};

// Scripts see the button as Btn through the host. A test binds events by running a unit, raises
// them from C++ on the real controls, and compares the messages the routines showed. GoogleTest
// builds a new fixture for each test, so no binding carries over.
class FormEventBinding : public testing::Test {
protected:
    void SetUp() override
    {
        RegisterScriptEventTypes();
        // Made without an owner, so TearDown has to free it.
        button = new TButton(nullptr);
        button->SetName(QStringLiteral("Btn"));
        // Switched off so that a test can tell whether a binding turned it on: a click binding
        // must, a refused one must not.
        button->SetHitTest(false);
        host.Expose("Btn", button);
    }
    void TearDown() override
    {
        TObject::Free(button);
        // Carries out postponed work, such as the release of a closed form, before the next test
        // begins.
        ProcessDeferred();
    }

    // Runs a unit with routines and a main block that makes form F; answers the form.
    TCommonCustomForm *Run(const QString &routines, const QString &main)
    {
        // F is shown before the main text runs, so the form is the first message even if a binding
        // shows something at once. An exception from the unit leaves through here, and the form
        // member is then not updated.
        host.Run(QStringLiteral("var F;\n") + routines +
                 QStringLiteral("\nbegin\n  F := TForm.Create(nil);\n  ShowMessage(F);\n") + main +
                 QStringLiteral("\nend."));
        // The message is the form's number as text; turning it back into a pointer gives the C++
        // side the very form the script made.
        form = FormFromText(host.Shown().at(0));
        return form;
    }

    // The messages after the form's number.
    QStringList Said() const { return host.Shown().mid(1); }

    TScriptFormHost host;
    TButton *button = nullptr;
    // Not owned by the fixture: a test that makes a form frees or closes it itself, and the
    // pointer must not be used after that.
    TCommonCustomForm *form = nullptr;
};

} // namespace

TEST_F(FormEventBinding, ARoutineNameWithBlanksBindsTheRoutineAndMakesTheControlClickable)
{
    // Blanks around and inside the name are dropped, so ' My Click ' finds MyClick.
    Run(QStringLiteral("procedure MyClick(Sender);\nbegin\n  ShowMessage('clicked ' + Sender.Name);\nend;"),
        QStringLiteral("F.AddNewEvent(Btn, 0, ' My Click ');"));
    EXPECT_TRUE(button->GetHitTest());
    button->Click();
    EXPECT_EQ(Said(), QStringList{"clicked Btn"});
    TObject::Free(form);
    button->Click(); // the slot went with the form and gave the event back
    EXPECT_EQ(Said(), QStringList{"clicked Btn"});
}

TEST_F(FormEventBinding, AnUnknownRoutineIsAnErrorAndInlineCodeRunsAsMirovan)
{
    // The lone word Mispelt is taken for a routine name and refused, whereas the text bound
    // further down is a statement and is compiled as code. The check uses contains because the
    // engine may put its own words around the message.
    try {
        Run(QString(), QStringLiteral("F.AddNewEvent(Btn, 0, 'Mispelt');"));
        FAIL() << "a misspelt routine name bound";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message.contains(QStringLiteral("AddNewEvent: 'Mispelt' adinda bir prosedur script icinde "
                                                      "tanimli degil. Once 'void Mispelt { ... }' ile tanimlayin.")))
            << qPrintable(e.Message);
    }
    // Mirovan code in braces, whatever the dialect of the unit that bound it.
    Run(QString(), QStringLiteral("F.AddNewEvent(Btn, 0, 'if (1 < 2) ShowMessage(''inline'')');"));
    // The doubled quotes in the Pascal literal become single ones, so the code that runs is if (1
    // < 2) ShowMessage('inline').
    button->Click();
    EXPECT_EQ(host.Shown().last(), "inline");
    TObject::Free(form);
}

// Kind 40 runs its routine inside the AddNewEvent call and leaves nothing bound. Kind 42 is passed
// over without an error, unlike the known kinds that a control cannot serve, which raise.
TEST_F(FormEventBinding, KindFortyRunsAtOnceAndUnknownKindsBindNothing)
{
    Run(QStringLiteral("procedure Now1(Sender);\nbegin\n  ShowMessage('now ' + Sender.Name);\nend;"),
        QStringLiteral("F.AddNewEvent(Btn, 42, 'Now1');\nF.AddNewEvent(Btn, 40, 'Now1');"));
    // The one message was shown while the unit ran; the button has not been clicked yet.
    EXPECT_EQ(Said(), QStringList{"now Btn"});
    button->Click();
    EXPECT_EQ(Said(), QStringList{"now Btn"}); // 42 bound nothing
    EXPECT_FALSE(button->GetHitTest());
    TObject::Free(form);
}

TEST_F(FormEventBinding, ACloseQueryRoutineVetoesEachAttempt)
{
    // Tries makes only the first attempt refuse. On the second the routine leaves vdCanClose
    // alone, so the form closes only if the False from the first attempt was not kept.
    Run(QStringLiteral("var Tries;\nprocedure AskClose;\nbegin\n  Tries := Tries + 1;\n"
                       "  if Tries = 1 then F.vdCanClose := False;\nend;"),
        QStringLiteral("Tries := 0;\nF.AddNewEvent(F, 11, 'AskClose');\nF.Show;"));
    // QPointer turns null when the form is destroyed, which allows the check after the release
    // without touching freed memory.
    QPointer<TCommonCustomForm> guard(form);
    form->Close();
    EXPECT_TRUE(form->GetVisible());
    EXPECT_TRUE(TVdFormBridge::HasOpenScriptForm());
    form->Close(); // the value was reset to True before the routine ran again
    EXPECT_FALSE(TVdFormBridge::HasOpenScriptForm());
    // Closing ends the form's open state at once, but the object itself is gone only after the
    // deferred work has run.
    ProcessDeferred();
    EXPECT_TRUE(guard.isNull());
}

TEST_F(FormEventBinding, AProGridClickPassesGridColumnAndRowByTheRoutinesParameters)
{
    auto *grid = new TStandInProGrid(nullptr);
    grid->SetName(QStringLiteral("Grid"));
    host.Expose("Grid", grid);
    // The number of parameters decides what a routine receives: three get grid, column and row,
    // one gets the grid. Three also prints the form's state, which holds the same cell.
    Run(QStringLiteral("procedure Three(G, C, R);\nbegin\n  ShowMessage(G.Name + ' ' + IntToStr(C) + ' ' + IntToStr(R) + "
                       "' ' + IntToStr(F.vdSenderRow) + ' ' + IntToStr(F.vdSenderCol));\nend;\n"
                       "procedure One(G);\nbegin\n  ShowMessage('one ' + G.Name);\nend;\n"
                       "procedure Two(G, C);\nbegin\n  ShowMessage('two');\nend;"),
        QStringLiteral("F.AddNewEvent(Grid, 30, 'Three');\nF.AddNewEvent(Grid, 31, 'One');"));
    // Column 2 and row 5 give "Grid 2 5 5 2": the arguments come column first, while the routine
    // prints the state row first.
    grid->ClickCell(2, 5);
    grid->OnCellDblClick(grid);
    EXPECT_EQ(Said(), (QStringList{"Grid 2 5 5 2", "one Grid"}));

    Run(QStringLiteral("procedure Two(G, C);\nbegin\n  ShowMessage('two ' + VarToStr(G));\nend;"),
        QStringLiteral("F.AddNewEvent(Grid, 30, 'Two');"));
    // Drops the number of the second form, so the whole list can be compared below instead of
    // Said().
    host.dialogs.Shown.clear();
    grid->ClickCell(1, 1);
    EXPECT_EQ(host.Shown(), QStringList{"two "}); // two parameters: run without arguments
    TObject::Free(form);
    TObject::Free(grid);
}

// Each kind here is known but does not fit a button. The error must name the class and the missing
// property or required form, and the attempt must leave both the form and the button as they were.
TEST_F(FormEventBinding, BindingFailuresNameTheClassAndBindNothing)
{
    struct TCase {
        int kind;
        const char *message;
    };
    const TCase cases[] = {
        {23, "AddNewEvent: TButton sanal klavye olayi icin TForm olmali"},
        {24, "AddNewEvent: TButton sanal klavye olayi icin TForm olmali"},
        {4, "AddNewEvent: TButton sinifinda OnChange (TNotifyEvent) property'si yok"},
        {10, "AddNewEvent: TButton sinifinda OnClose (TCloseEvent) property'si yok"},
        {25, "AddNewEvent: TButton sinifinda OnCellClick (TCellClick) property'si yok"},
        {34, "AddNewEvent: TButton sinifinda OnMessage (TVDOnMessage) property'si yok"},
        {36, "AddNewEvent: TButton sinifinda desteklenen web yukleme olayi yok"},
    };
    // BindKind takes the kind as an argument, so one unit serves all the cases and each binding is
    // tried by calling the routine from C++.
    Run(QStringLiteral("procedure P;\nbegin\nend;\nprocedure BindKind(K);\nbegin\n  F.AddNewEvent(Btn, K, 'P');\nend;"),
        QString());
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.kind);
        // Taken before each attempt and compared afterwards, so a refused binding cannot leave a
        // component behind in the form.
        const int owned = form->ComponentCount();
        try {
            host.unit->VirtualMachine()->ExecuteSubroutine(QStringLiteral("BindKind"), Variant(c.kind));
            // ADD_FAILURE records the failure and goes on, so the remaining kinds are still tried.
            ADD_FAILURE() << "bound";
        } catch (const Exception &e) {
            EXPECT_TRUE(e.Message.contains(QString::fromUtf8(c.message))) << qPrintable(e.Message);
        }
        EXPECT_EQ(form->ComponentCount(), owned);
    }
    EXPECT_FALSE(button->GetHitTest());
    TObject::Free(form);
}

TEST_F(FormEventBinding, DeviceAndServiceEventsFillTheFormsEventState)
{
    // The grid gets two columns because the state holds a column's index and not the column
    // itself: the second one must arrive as 1, which a default of 0 could not imitate.
    auto *grid = new TStringGrid(nullptr);
    auto *column = new TStringColumn(nullptr);
    column->SetParent(grid);
    column = new TStringColumn(nullptr);
    column->SetParent(grid); // index 1
    auto *mqtt = new TStandInMqtt(nullptr);
    host.Expose("Grid", grid);
    host.Expose("Mqtt", mqtt);
    Run(QStringLiteral("procedure Said(What);\nbegin\n  ShowMessage(What);\nend;\n"
                       "procedure Cell;\nbegin\n  Said('cell ' + IntToStr(F.vdSenderRow) + ' ' + VarToStr(F.vdSenderCol));\nend;\n"
                       "procedure Msg;\nbegin\n  Said(F.vdTopic);\nend;\n"
                       "procedure Bg(Sender);\nbegin\n  Said('background');\nend;\n"
                       "procedure Bye(Sender);\nbegin\n  Said('terminate');\nend;\n"
                       "procedure Kb(Sender);\nbegin\n  Said('keyboard');\nend;\n"
                       "procedure Move;\nbegin\n  Said('move ' + VarToStr(F.vdSenderMousePosX));\nend;\n"
                       "procedure Key;\nbegin\n  Said('key ' + VarToStr(F.vdSenderKey));\nend;"),
        QStringLiteral("F.AddNewEvent(Grid, 25, 'Cell');\nF.AddNewEvent(Mqtt, 34, 'Msg');\n"
                       "F.AddNewEvent(F, 17, 'Bg');\nF.AddNewEvent(F, 18, 'Bye');\nF.AddNewEvent(F, 23, 'Kb');\n"
                       "F.AddNewEvent(Btn, 28, 'Move');\nF.AddNewEvent(F, 15, 'Key');\nF.Show;"));
    grid->GetOnCellClick()(column, 7);
    mqtt->OnMessage(mqtt, QStringLiteral("t/1"), QStringLiteral("payload"), QStringLiteral("c1"));
    // No routine is bound to this event and it must stay silent: eight events are raised here, but
    // seven messages are expected.
    SendApplicationEvent(TApplicationEvent::BecameActive);
    SendApplicationEvent(TApplicationEvent::EnteredBackground);
    SendApplicationEvent(TApplicationEvent::WillTerminate);
    // The rectangle runs from 500 to 800, which gives the height of 300 read from the state below.
    form->VirtualKeyboardChanged(true, TRectF(0, 500, 390, 800));
    button->GetOnMouseMove()(button, TShiftState(), 12.5f, 3);
    Word key = TVdFormBridge::kHardwareBackKey;
    QChar keyChar;
    form->KeyDown(key, keyChar, TShiftState());
    EXPECT_EQ(Said(), (QStringList{"cell 7 1", "t/1", "background", "terminate", "keyboard", "move 12.5", "key 0"}));

    // Read before ProcessDeferred: the back key has already closed the form, and its state must
    // not be touched once the form is released.
    TVdFormEventState *state = TVdEventBridge::GetFormEventState(form, false);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(VariantToInteger(state->GetValue(QStringLiteral("vdVKBoundsHeight"))), 300);
    EXPECT_EQ(VariantToText(state->GetValue(QStringLiteral("vdPayload"))), "payload");
    EXPECT_FALSE(TVdFormBridge::HasOpenScriptForm()); // the back key closed the form
    ProcessDeferred();
    SendApplicationEvent(TApplicationEvent::EnteredBackground); // the slots went with the form
    EXPECT_EQ(Said().size(), 7);
    TObject::Free(grid);
    TObject::Free(mqtt);
}

// Inline code bound while a Basic unit runs is compiled in the running routine as Basic: no
// statement end is added that Basic would read as a syntax error.
TEST_F(FormEventBinding, InlineCodeWhileABasicUnitRunsIsBasic)
{
    // Goes to the host directly because Run() wraps its text in Pascal. Kind 40 runs the code
    // during the call, so "basic inline" has to come before "after".
    host.Run(QStringLiteral("Dim F\nF = TForm.Create(0)\n"
                            "F.AddNewEvent(Btn, 40, \"ShowMessage(\"\"basic inline\"\")\")\n"
                            "ShowMessage(\"after\")\n"
                            "F.Free\n"),
             slBasic);
    EXPECT_EQ(host.Shown(), (QStringList{"basic inline", "after"}));
}

TEST_F(FormEventBinding, GesturesItemClicksAndTheSenderReachTheState)
{
    auto *list = new TListView(nullptr);
    list->SetName(QStringLiteral("List"));
    // Two items, so that clicking the second gives row 1 and differs from an unset 0.
    list->Items()->Add()->SetText(QStringLiteral("a"));
    TListViewItem *second = list->Items()->Add();
    host.Expose("List", list);
    // The two flags are printed together to show that they are separate and stay set: the button's
    // gesture gives " True" with the form's flag still blank, and the form's gesture then gives
    // "True True".
    Run(QStringLiteral("procedure Said(What);\nbegin\n  ShowMessage(What);\nend;\n"
                       "procedure Gest;\nbegin\n  Said(VarToStr(F.vdFormGestureEvent) + ' ' + VarToStr(F.vdObjectGestureEvent));\nend;\n"
                       "procedure Item;\nbegin\n  Said('item ' + IntToStr(F.vdSenderRow) + ' ' + F.VdSender.Name);\nend;"),
        QStringLiteral("F.AddNewEvent(F, 26, 'Gest');\nF.AddNewEvent(Btn, 26, 'Gest');\nF.AddNewEvent(List, 3, 'Item');\n"
                       "F.AddNewEvent(Btn, 40, 'Said(''inline while running'')');"));
    TGestureEventInfo info;
    info.GestureID = igiPan;
    bool handled = false;
    // The button has to come first; with the form first, the blank in the expected text would be
    // on the other side.
    button->GetOnGesture()(button, info, handled);
    form->GetOnGesture()(form, info, handled);
    list->OnItemClick()(list, second);
    EXPECT_EQ(Said(), (QStringList{"inline while running", " True", "True True", "item 1 List"}));
    // The test never selects an item itself, so the index of 1 comes from handling the click.
    EXPECT_EQ(list->ItemIndex(), 1);
    TVdFormEventState *state = TVdEventBridge::GetFormEventState(form, false);
    EXPECT_EQ(VariantToInteger(state->GetValue(QStringLiteral("vdObjectGestureEvent_GestureID"))), igiPan);
    TObject::Free(form);
    TObject::Free(list);
}

TEST_F(FormEventBinding, TheDispatchersRunRoutinesAssignedToEventProperties)
{
    TVdScripter registered; // the registry installs the dispatchers once per process
    TVdScriptRegistry::RegisterTo(&registered);
    EXPECT_TRUE(TVdScriptRegistry::DispatchersRegistered());
    host.Run(QStringLiteral("procedure Clicked(Sender);\nbegin\n  ShowMessage('clicked ' + Sender.Name);\nend;\n"
                            "procedure Down(Sender, Button, Shift, X, Y);\nbegin\n"
                            "  ShowMessage('down ' + IntToStr(Button) + ' ' + IntToStr(Shift) + ' ' + VarToStr(X));\nend;\n"
                            "begin\n  Btn.OnClick := 'Clicked';\n  Btn.OnMouseDown := 'Down';\nend."));
    TEvent<TObject *> click = button->GetOnClick();
    // Comparing the code pointers shows that the script's assignment went through the registered
    // dispatcher and not some other handler.
    EXPECT_EQ(reinterpret_cast<void *>(click.Code), reinterpret_cast<void *>(&TVdNotifyEventDispatcher::Invoke));
    button->Click();
    TShiftState shift;
    // The routine receives the shift state and the button as plain numbers: Bits of 1 and mbRight
    // both print as 1, followed by X as 4.
    shift.Bits = 1;
    button->GetOnMouseDown()(button, TMouseButton::mbRight, shift, 4, 5);
    EXPECT_EQ(host.Shown(), (QStringList{"clicked Btn", "down 1 1 4"}));
}

// A list view's item click, a grid's cell click, a gesture and a paint run the routines set on
// them by name: the item, the column and row, the canvas reach the routine; a gesture's Handled
// flows back; a record argument reaches it as Null. OnCalcContentBounds has no adapter.
TEST_F(FormEventBinding, ListGridGestureAndPaintEventsRunRoutinesSetByName)
{
    TVdScripter registered; // the registry installs the dispatchers once per process
    TVdScriptRegistry::RegisterTo(&registered);
    auto *list = new TListView(nullptr);
    list->SetName(QStringLiteral("List"));
    list->Items()->Add()->SetText(QStringLiteral("a"));
    TListViewItem *second = list->Items()->Add();
    second->SetText(QStringLiteral("b"));
    auto *grid = new TStringGrid(nullptr);
    grid->SetName(QStringLiteral("Grid"));
    auto *column = new TColumn(grid);
    column->SetHeader(QStringLiteral("Qty"));
    auto *box = new TVertScrollBox(nullptr);
    host.Expose("List", list);
    host.Expose("Grid", grid);
    host.Expose("Box", box);
    // The last assignment is expected to fail, so the script catches it and shows the message.
    // That happens while the unit runs, before any event is raised, which is why it stands first
    // in the expected list.
    host.Run(QStringLiteral(
        "procedure Item(Sender, AItem);\nbegin\n  ShowMessage('item ' + Sender.Name + ' ' + AItem.Text);\nend;\n"
        "procedure Cell(Column, Row);\nbegin\n  ShowMessage('cell ' + Column.Header + ' ' + IntToStr(Row));\nend;\n"
        "procedure Gest(Sender, EventInfo; var Handled);\nbegin\n"
        "  ShowMessage('gesture ' + Sender.Name + ' ' + VarToStr(VarIsNull(EventInfo)));\n  Handled := True;\nend;\n"
        "procedure Paint(Sender, Canvas, ARect);\nbegin\n  ShowMessage('paint ' + Sender.Name + ' ' + VarToStr(Canvas = nil));\nend;\n"
        "procedure Bounds(Sender; var ContentBounds);\nbegin\nend;\n"
        "begin\n  List.OnItemClick := 'Item';\n  Grid.OnCellClick := 'Cell';\n  Btn.OnGesture := 'Gest';\n"
        "  Btn.OnPaint := 'Paint';\n"
        "  try\n    Box.OnCalcContentBounds := 'Bounds';\n  except\n    ShowMessage(LastExceptionMessage);\n  end;\nend."));
    list->OnItemClick()(list, second);
    grid->GetOnCellClick()(column, 4);
    TGestureEventInfo info;
    bool handled = false;
    // Handled is passed by reference; the routine's var parameter must write True back into this
    // variable.
    button->GetOnGesture()(button, info, handled);
    EXPECT_TRUE(handled);
    // Without a canvas the routine must see nil, so Canvas = nil prints True.
    button->GetOnPaint()(button, nullptr, TRectF(0, 0, 10, 10));
    EXPECT_EQ(host.Shown(),
              (QStringList{"Event adapter not defined for 'OnCalcContentBounds' property (TOnCalcContentBoundsEvent)",
                           "item List b", "cell Qty 4", "gesture Btn True", "paint Btn True"}));
    TObject::Free(list);
    TObject::Free(grid);
    TObject::Free(box);
}

#include "FormEventBindingTest.moc"
