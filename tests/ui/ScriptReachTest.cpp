// What a script of a fully prepared project reaches: the members each class must offer (a table
// kept beside the classes' interfaces), every published property type read and written back in
// each dialect, nil as the reference 0, and the classes met only through a property.

#include "UiScriptHost.h"
#include "Vd.LegacyForms.h"

#include "diRtti.h"
#include "diRttiValueTypes.h"

#include <QMetaProperty>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

enum class TReach { Property, Method, ClassMethod };

struct TMemberRow {
    const char16_t *Class;
    const char16_t *Member;
    TReach Kind;
    int Args; // a method's argument count as a script passes it (indexes for a property)
};

// The script members the classes offer, as their interfaces give them.
const TMemberRow kMembers[] = {
    // Forms: the published properties come from the form's ancestors too.
    {u"TFrmVandrelBasisForm", u"Name", TReach::Property, 0},
    {u"TFrmVandrelBasisForm", u"Left", TReach::Property, 0},
    {u"TFrmVandrelBasisForm", u"Top", TReach::Property, 0},
    {u"TFrmVandrelBasisForm", u"ClientWidth", TReach::Property, 0},
    {u"TFrmVandrelBasisForm", u"Visible", TReach::Property, 0},
    {u"TFrmVandrelBasisForm", u"Fill", TReach::Property, 0},
    {u"TFrmVandrelBasisForm", u"Padding", TReach::Property, 0},
    {u"TFrmVandrelBasisForm", u"OnShow", TReach::Property, 0},
    {u"TFrmVandrelBasisForm", u"OnClose", TReach::Property, 0},
    {u"TvdForm", u"Name", TReach::Property, 0},
    {u"TvdForm", u"Visible", TReach::Property, 0},
    {u"TvdGameForm", u"ClientWidth", TReach::Property, 0},
    {u"TFrmVandrelBasisForm", u"Run", TReach::Method, 0},
    {u"TFrmVandrelBasisForm", u"RunModal", TReach::Method, 0},
    {u"TFrmVandrelBasisForm", u"vdShow", TReach::Method, 0},
    {u"TFrmVandrelBasisForm", u"ApplyVolumeChrome", TReach::Method, 0},
    {u"TFrmVandrelBasisForm", u"ApplyStatusBarStyle", TReach::Method, 0},
    {u"TFrmVandrelBasisForm", u"SetTopBarVolume", TReach::Method, 1},
    {u"TFrmVandrelBasisForm", u"SetStatusBarStyle", TReach::Method, 1},
    {u"TvdPythonForm", u"SetTopBarVolume", TReach::Method, 1},
    // The drawing form's published components, list items included.
    {u"TvdDrawForm", u"ScreenshotButton", TReach::Property, 0},
    {u"TvdDrawForm", u"TakePhotoButton", TReach::Property, 0},
    {u"TvdDrawForm", u"BtnNoneDraw", TReach::Property, 0},
    {u"TvdDrawForm", u"BtnDrawClear", TReach::Property, 0},
    {u"TvdDrawForm", u"ListBoxItem1", TReach::Property, 0},
    {u"TvdDrawForm", u"ListBoxItem9", TReach::Property, 0},
    {u"TvdDrawForm", u"DrawApp", TReach::Method, 1},
    {u"TvdDrawForm", u"IconsListAddNewItemByBitmap", TReach::Method, 1},
    // Components of the service families.
    {u"TVDRest", u"Name", TReach::Property, 0},
    {u"TVDRest", u"Owner", TReach::Property, 0},
    {u"TvdMQTT", u"Name", TReach::Property, 0},
    {u"TvdMQTT", u"Owner", TReach::Property, 0},
    {u"TVDMemoryStream", u"Position", TReach::Property, 0},
    {u"TVDMemoryStream", u"Size", TReach::Property, 0},
    {u"TVdWebBrowser", u"Width", TReach::Property, 0},
    {u"TVdWebBrowser", u"ApplyLegacyNavigationFix", TReach::Method, 0},
    {u"TVDAES", u"Name", TReach::Property, 0},
    {u"TVDAES", u"Tag", TReach::Property, 0},
    {u"TVDAES", u"Owner", TReach::Property, 0},
    {u"TVDSHA2Hash", u"Name", TReach::Property, 0},
    {u"TVDJWT", u"Tag", TReach::Property, 0},
    {u"TVdJSonQuery", u"RecordCount", TReach::Property, 0},
    {u"TVdJSonQuery", u"Eof", TReach::Property, 0},
    {u"TVdJSonQuery", u"Active", TReach::Property, 0},
    {u"TVdJSonQuery", u"CreateFromJSON", TReach::ClassMethod, 1},
    {u"TVdJSonQuery", u"DataSetToJSONString", TReach::ClassMethod, 1},
    {u"TvdMQTT", u"Create", TReach::ClassMethod, 3},
    {u"TvdMQTT", u"Create", TReach::ClassMethod, 1},
    // The REST client's parameter, body and accessor members.
    {u"TVDRest", u"GetHeader", TReach::Method, 1},
    {u"TVDRest", u"RemoveHeader", TReach::Method, 1},
    {u"TVDRest", u"ListHeaders", TReach::Method, 0},
    {u"TVDRest", u"GetQuery", TReach::Method, 1},
    {u"TVDRest", u"RemoveQuery", TReach::Method, 1},
    {u"TVDRest", u"ListQuery", TReach::Method, 0},
    {u"TVDRest", u"AddUrlSegment", TReach::Method, 2},
    {u"TVDRest", u"GetUrlSegment", TReach::Method, 1},
    {u"TVDRest", u"RemoveUrlSegment", TReach::Method, 1},
    {u"TVDRest", u"ListUrlSegment", TReach::Method, 0},
    {u"TVDRest", u"AddStreamBody", TReach::Method, 2},
    {u"TVDRest", u"ClearBody", TReach::Method, 0},
    {u"TVDRest", u"ClearParams", TReach::Method, 0},
    {u"TVDRest", u"CompletedTrigger", TReach::Method, 0},
    {u"TVDRest", u"GetSecureProtocols", TReach::Method, 0},
    {u"TVDRest", u"SetSecureProtocols", TReach::Method, 1},
    {u"TVDRest", u"GetConnectTimeout", TReach::Method, 0},
    {u"TVDRest", u"SetConnectTimeout", TReach::Method, 1},
    {u"TVDRest", u"GetProxyPassword", TReach::Method, 0},
    {u"TVDRest", u"SetProxyPassword", TReach::Method, 1},
    {u"TVDRest", u"GetProxyPort", TReach::Method, 0},
    {u"TVDRest", u"SetProxyPort", TReach::Method, 1},
    {u"TVDRest", u"GetProxyServer", TReach::Method, 0},
    {u"TVDRest", u"SetProxyServer", TReach::Method, 1},
    {u"TVDRest", u"GetProxyUsername", TReach::Method, 0},
    {u"TVDRest", u"SetProxyUsername", TReach::Method, 1},
    {u"TVDRest", u"GetResource", TReach::Method, 0},
    {u"TVDRest", u"SetResource", TReach::Method, 1},
    {u"TVDRest", u"GetResponseHeaders", TReach::Method, 0},
    // The chat engine, the SOAP client and the MQTT streams.
    {u"TvdOpenAIEngine", u"API", TReach::Property, 0},
    {u"TvdOpenAIEngine", u"ChatMemo", TReach::Property, 0},
    {u"TvdOpenAIEngine", u"MemoQuery", TReach::Property, 0},
    {u"TvdOpenAIEngine", u"LastRequest", TReach::Property, 0},
    {u"TvdOpenAIEngine", u"ParentForm", TReach::Property, 0},
    {u"TvdOpenAIEngine", u"SetAPI", TReach::Method, 1},
    {u"TvdOpenAIEngine", u"SetChatId", TReach::Method, 1},
    {u"TvdMarvexServices", u"KorvaneService", TReach::Property, 0},
    {u"TvdMQTT", u"SendStream", TReach::Method, 1},
    {u"TvdMQTT", u"ReceivedStream", TReach::Property, 0},
    {u"TvdMQTTClient", u"SendStream", TReach::Method, 4},
    // The value box.
    {u"TvdValue", u"SourceValue", TReach::Property, 0},
    {u"TvdValue", u"AsVariant", TReach::Method, 0},
    {u"TvdValue", u"SetVariant", TReach::Method, 1},
    {u"TFrmVandrelBasisForm", u"BtnGoBackClick", TReach::Method, 1},
    {u"TFrmVandrelBasisForm", u"BtnFormMenuClick", TReach::Method, 1},
    {u"TVdStringList", u"VdTagInt", TReach::Property, 0},
    {u"TVdStringList", u"VdTagStr", TReach::Property, 0},
    {u"TVdInAppBrowserObject", u"Open", TReach::Method, 0},
    {u"TVdInAppBrowserObject", u"Open", TReach::Method, 1},
    // Constructors.
    {u"TVdProPanel", u"Create", TReach::ClassMethod, 1},
    {u"TVdProLabel", u"Create", TReach::ClassMethod, 1},
    {u"TVdProButton", u"Create", TReach::ClassMethod, 1},
    {u"TVdProEdit", u"Create", TReach::ClassMethod, 1},
    {u"TVdProSearchEdit", u"Create", TReach::ClassMethod, 1},
    {u"TVDProMemo", u"Create", TReach::ClassMethod, 1},
    {u"TVdProDateEdit", u"Create", TReach::ClassMethod, 1},
    {u"TVdProSwitch", u"Create", TReach::ClassMethod, 1},
    {u"TVdProRadioGroup", u"Create", TReach::ClassMethod, 1},
    {u"TBasisControl", u"Create", TReach::ClassMethod, 1},
    {u"TVDJSONValue", u"Create", TReach::ClassMethod, 1},
    {u"TVdTextSettings", u"Create", TReach::ClassMethod, 1},
    {u"TVdFontSettings", u"Create", TReach::ClassMethod, 1},
    {u"TVdFontSettings", u"AssignStyleFromVariant", TReach::Method, 1},
    {u"TVdFontSettings", u"StyleAsInt", TReach::Method, 0},
    {u"TVDJSONValue", u"Raw", TReach::Property, 0},
    {u"TVDJSONObject", u"Raw", TReach::Property, 0},
    {u"TVDJSONArray", u"Raw", TReach::Property, 0},
    {u"TVdProListViewDesignerPanel", u"Bindings", TReach::Property, 0},
    {u"TVdProListViewDesignerPanel", u"AddPanelObject", TReach::Method, 2},
};

QString RowName(const TMemberRow &row)
{
    return QString::fromUtf16(row.Class) + u'.' + QString::fromUtf16(row.Member);
}

// Empty when the class offers the member as the row says, else what differs.
QString Mismatch(const TdiCustomScripter &scripter, const TMemberRow &row)
{
    const TdiClass *c = scripter.ClassByName(row.Class);
    if (!c)
        return QStringLiteral("class missing");
    if (row.Kind == TReach::Property) {
        const TdiProperty *p = c->PropertyByName(row.Member);
        if (!p)
            return QStringLiteral("property missing");
        return p->IndexCount == row.Args ? QString() : QStringLiteral("%1 index(es)").arg(p->IndexCount);
    }
    const TdiMethod *m = c->MethodByName(row.Member);
    if (!m)
        return QStringLiteral("method missing");
    if (m->IsClassMethod != (row.Kind == TReach::ClassMethod))
        return m->IsClassMethod ? QStringLiteral("a class method") : QStringLiteral("an instance method");
    // Every overload's count compiles: the longest, down to the longest less the optional ones.
    if (row.Args > m->ArgCount() || row.Args < m->ArgCount() - m->DefArgCount)
        return QStringLiteral("takes %1 to %2 argument(s)").arg(m->ArgCount() - m->DefArgCount).arg(m->ArgCount());
    return QString();
}

TEST(ScriptReach, EveryListedMemberIsReachable)
{
    TUiScriptHost host;
    QStringList missing;
    for (const TMemberRow &row : kMembers) {
        const QString why = Mismatch(host.scripter, row);
        if (!why.isEmpty())
            missing << RowName(row) + QStringLiteral(": ") + why;
    }
    EXPECT_TRUE(missing.isEmpty()) << qPrintable(missing.join(u'\n'));
}

// Every published property of every class the prepared registry knows has a conversion: none
// reads as nothing for want of one.
TEST(ScriptReach, EveryPublishedPropertyTypeHasAConversion)
{
    TUiScriptHost host;
    QSet<QString> missing;
    const TdiClasses &classes = host.scripter.Classes();
    for (int i = 0; i < classes.Count(); ++i) {
        const QMetaObject *mo = classes.Items(i)->ClassRef;
        if (!mo)
            continue;
        for (int p = QObject::staticMetaObject.propertyCount(); p < mo->propertyCount(); ++p) {
            const QMetaProperty property = mo->property(p);
            if (RttiTypeKind(property.metaType()) == tkNone)
                missing.insert(QString::fromLatin1(property.typeName()) + QStringLiteral(" (") +
                               QString::fromLatin1(mo->className()) + u'.' + QString::fromLatin1(property.name()) + u')');
        }
    }
    QStringList sorted(missing.begin(), missing.end());
    sorted.sort();
    EXPECT_TRUE(sorted.isEmpty()) << qPrintable(sorted.join(u'\n'));
}

// One property of every distinct published type, written and read back, in each dialect: an
// integer, a float, a text, a Boolean, an enumeration, a set, a colour, a class met only through a
// property (the position), an object, nil, an event with a handler and one without.
const QStringList kRoundTrip = {"7", "2.5", "Box", "False", "1", "5", "4294901760", "True", "10",
                                "True", "True", "True", "True"};

TEST(ScriptReach, EveryPropertyTypeReadsBackWhatWasWritten)
{
    const struct {
        TVdScriptLanguage Dialect;
        const char *Source;
    } scripts[] = {
        {slMRVPascal, R"(var F, R, B;
procedure Clicked(Sender);
begin
end;
begin
  F := TForm.Create(nil);
  R := TRectangle.Create(F);
  B := TRectangle.Create(F);
  R.Parent := F;
  R.Tag := 7; ShowMessage(R.Tag);
  R.XRadius := 2.5; ShowMessage(R.XRadius);
  R.Name := 'Box'; ShowMessage(R.Name);
  R.Visible := False; ShowMessage(R.Visible);
  R.Align := 1; ShowMessage(R.Align);
  R.Sides := 5; ShowMessage(R.Sides);
  R.Fill.Color := 4294901760; ShowMessage(R.Fill.Color); ShowMessage(R.Fill.Color = 4294901760);
  R.Position.X := 10; ShowMessage(R.Position.X);
  ShowMessage(R.Owner = F);
  ShowMessage(B.Parent = nil);
  R.OnClick := 'Clicked'; ShowMessage(Pos('Clicked', R.OnClick) > 0);
  ShowMessage(R.OnPaint = '');
  F.Free;
end.)"},
        {slMirovan, R"(var F, R, B;
void Clicked(Sender)
{
}
{
  F = TForm.Create(nil);
  R = TRectangle.Create(F);
  B = TRectangle.Create(F);
  R.Parent = F;
  R.Tag = 7; ShowMessage(R.Tag);
  R.XRadius = 2.5; ShowMessage(R.XRadius);
  R.Name = 'Box'; ShowMessage(R.Name);
  R.Visible = False; ShowMessage(R.Visible);
  R.Align = 1; ShowMessage(R.Align);
  R.Sides = 5; ShowMessage(R.Sides);
  R.Fill.Color = 4294901760; ShowMessage(R.Fill.Color); ShowMessage(R.Fill.Color == 4294901760);
  R.Position.X = 10; ShowMessage(R.Position.X);
  ShowMessage(R.Owner == F);
  ShowMessage(B.Parent == nil);
  R.OnClick = 'Clicked'; ShowMessage(Pos('Clicked', R.OnClick) > 0);
  ShowMessage(R.OnPaint == '');
  F.Free;
})"},
        {slBasic, R"(Sub Clicked(Sender)
End Sub
Dim F, R, B
F = TForm.Create(Nothing)
R = TRectangle.Create(F)
B = TRectangle.Create(F)
R.Parent = F
R.Tag = 7 : ShowMessage(R.Tag)
R.XRadius = 2.5 : ShowMessage(R.XRadius)
R.Name = "Box" : ShowMessage(R.Name)
R.Visible = False : ShowMessage(R.Visible)
R.Align = 1 : ShowMessage(R.Align)
R.Sides = 5 : ShowMessage(R.Sides)
R.Fill.Color = 4294901760 : ShowMessage(R.Fill.Color) : ShowMessage(R.Fill.Color = 4294901760)
R.Position.X = 10 : ShowMessage(R.Position.X)
ShowMessage(R.Owner = F)
ShowMessage(B.Parent = Nothing)
R.OnClick = "Clicked" : ShowMessage(Pos("Clicked", R.OnClick) > 0)
ShowMessage(R.OnPaint = "")
F.Free
)"},
    };
    for (const auto &script : scripts) {
        SCOPED_TRACE(int(script.Dialect));
        TUiScriptHost host;
        TdiDirova *unit = host.scripter.AddScriptOf(script.Dialect, QString::fromUtf8(script.Source));
        host.scripter.SetCurrentScript(unit);
        try {
            host.scripter.Compile();
            host.scripter.Execute();
        } catch (const std::exception &e) {
            ADD_FAILURE() << e.what();
        }
        EXPECT_EQ(host.shown, kRoundTrip);
    }
}

// What a project author meets first: the published properties a class inherits, the members of
// a class met only through a property, the constructors, and nil that compares equal to nil.
TEST(ScriptReach, AProjectAuthorsFirstLinesRun)
{
    TUiScriptHost host;
    const QString error = host.RunForError(QStringLiteral(R"(var F, B, P, J, R, S, L, Item, Img, Q;
begin
  F := TvdForm.Create(nil);
  F.Name := 'Main'; ShowMessage(F.Name);
  F.Visible := False; ShowMessage(F.Visible);
  B := TButton.Create(F);
  B.Position.X := 10; ShowMessage(B.Position.X);
  P := TVdProButton.Create(F); ShowMessage(P.Owner = F);
  J := TVDJSONValue.Create(nil); ShowMessage(J.ToString); J.Free;
  R := TVDRest.Create(F); R.Name := 'Api'; ShowMessage(R.Name);
  S := TVDMemoryStream.Create; S.Size := 5; S.Position := 3; ShowMessage(S.Position); S.Free;
  L := TVdProListView.Create(F);
  Item := L.vdSelectedItem;
  if Item = nil then ShowMessage('no item') else ShowMessage(Item.Text);
  ShowMessage(F.vdFindComponent('Nobody') = nil);
  F.LytTopBar.Fill.Color := 4278190335; ShowMessage(F.LytTopBar.Fill.Color);
  ShowMessage(F.FormVdListView.Items.Count);
  Img := TVdProImage.Create(F); Img.Properties.AutoSize := True; ShowMessage(Img.Properties.AutoSize);
  Q := TVdJSonQuery.CreateFromJSON('[{"a":1},{"a":2}]'); ShowMessage(Q.RecordCount);
  ShowMessage(TVdJSonQuery.DataSetToJSONString(Q)); Q.Free;
  F.Free;
end.)"));
    EXPECT_TRUE(error.isEmpty()) << qPrintable(error);
    EXPECT_EQ(host.shown, (QStringList{"Main", "False", "10", "True", "null", "Api", "3", "no item", "True", "4278190335",
                                       "0", "True", "2", "[{\"a\":1},{\"a\":2}]"}));
}

// A form of the basis family runs, shows and runs modally its own way: "Run" and "vdShow"
// stack it once on the family's stack and on the navigation history; "RunModal" returns only
// once the form is closed. Its chrome members reach the form's own.
TEST(ScriptReach, ABasisFormRunsShowsAndRunsModallyItsOwnWay)
{
    TUiScriptHost host;
    TVdFormBridge::ClearFormNavHistory();
    // Closes the modal form from inside its modal run, as the user's back button would.
    QTimer::singleShot(0, [&host] {
        for (TObject *object : host.created) {
            auto *form = dynamic_cast<TFrmVandrelBasisForm *>(object);
            if (form && form->IsModalRun()) {
                host.shown << QStringLiteral("closing");
                form->GetBtnGoBack()->Click();
            }
        }
    });
    const QString error = host.RunForError(QStringLiteral(R"(var F, M;
begin
  F := TvdForm.Create(nil);
  ShowMessage(F);
  F.Run;
  F.vdShow;
  F.SetStatusBarStyle(' Dark ');
  F.SetTopBarVolume(False);
  ShowMessage(F.vdTopBarVolume);
  F.ApplyVolumeChrome;
  F.ApplyStatusBarStyle;
  ShowMessage(F.BtnGoBack.Position.X);
  M := TvdGameForm.Create(nil);
  M.RunModal;
  ShowMessage('after');
end.)"));
    ASSERT_TRUE(error.isEmpty()) << qPrintable(error);
    EXPECT_EQ(host.shown.mid(1), (QStringList{"False", "8", "closing", "after"}));
    QPointer<TFrmVandrelBasisForm> form = host.Shown<TFrmVandrelBasisForm>(0);
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->GetVisible());
    EXPECT_EQ(std::count(TFrmVandrelBasisForm::BasisFormStack().begin(), TFrmVandrelBasisForm::BasisFormStack().end(),
                         form.data()),
              1);
    EXPECT_EQ(TVdFormBridge::FormNavHistory(), (QList<TCommonCustomForm *>{form.data()}));
    EXPECT_EQ(form->EffectiveStatusBarStyle(), u"dark");
    TObject::Free(form.data());
    ProcessDeferred();
}

// The drawing form's buttons and list items reach the script as what they are: the tool
// list's items and the icon list's first nine, each with its own members.
TEST(ScriptReach, TheDrawingFormsButtonsAndItemsCarryTheirClasses)
{
    TUiScriptHost host;
    const QString error = host.RunForError(QStringLiteral(R"(var D;
begin
  D := TvdDrawForm.Create(nil);
  D.ScreenshotButton.Text := 'Shot'; ShowMessage(D.ScreenshotButton.Text);
  ShowMessage(D.BtnDrawPen.Text);
  ShowMessage(D.BtnDrawClear.Text);
  ShowMessage(D.ListBoxItem1.Text + ' ' + D.ListBoxItem9.Text);
  D.BtnDrawLine.IsSelected := True;
  ShowMessage(D.DrawListBox.ItemIndex);
  D.Free;
end.)"));
    EXPECT_TRUE(error.isEmpty()) << qPrintable(error);
    EXPECT_EQ(host.shown, (QStringList{"Shot", "Pen", "Clear", "ListBoxItem1 ListBoxItem9", "2"}));
}

// The text and font settings are views of the settings object given to their constructor; a
// nil owner, or one freed since, reads the defaults and takes writes without effect.
TEST(ScriptReach, TheTextAndFontSettingsViewTheirOwnerOrNothing)
{
    TUiScriptHost host;
    const QString error = host.RunForError(QStringLiteral(R"(var S, T, Fo, N, E;
begin
  S := TVdProSettings.Create;
  T := TVdTextSettings.Create(S); T.WordWrap := True; ShowMessage(S.WordWrap);
  Fo := TVdFontSettings.Create(S); Fo.AssignStyleFromVariant(3); ShowMessage(Fo.StyleAsInt);
  ShowMessage(S.FontStyle);
  N := TVdFontSettings.Create(nil); N.Size := 12; N.AssignStyleFromVariant(1);
  ShowMessage(N.Size); ShowMessage(N.StyleAsInt);
  E := TVdTextSettings.Create(nil); E.Font.Size := 3; E.WordWrap := True; ShowMessage(E.WordWrap);
  S.Free;
  ShowMessage(T.WordWrap); ShowMessage(Fo.StyleAsInt);
  T.Free; Fo.Free; N.Free; E.Free;
end.)"));
    EXPECT_TRUE(error.isEmpty()) << qPrintable(error);
    EXPECT_EQ(host.shown, (QStringList{"True", "3", "3", "0", "0", "False", "False", "0"}));
}

// The JSON wrappers' Raw reads as a framework JSON value of a copy and takes one; the designer
// panel's Bindings list the bound controls with their field numbers.
TEST(ScriptReach, TheJSONWrappersRawAndTheDesignerPanelsBindings)
{
    TUiScriptHost host;
    const QString error = host.RunForError(QStringLiteral(R"(var F, O, A, V, R, P, L, B;
begin
  O := TVDJSONObject.CreateFromJSON('{"a":1}');
  R := O.Raw; ShowMessage(R.ToJSON); R.Free;
  R := TJSONObject.ParseJSONValue('{"b":[true]}'); O.Raw := R; R.Free; ShowMessage(O.ToJSONString);
  A := TVDJSONArray.CreateFromJSON('[1,2]'); R := A.Raw; ShowMessage(R.ToJSON); R.Free;
  V := TVDJSONValue.Create(nil); ShowMessage(V.Raw = nil);
  R := TJSONValue.ParseJSONValue('"x"'); V.Raw := R; R.Free; ShowMessage(V.AsString);
  O.Free; A.Free; V.Free;
  F := TForm.Create(nil);
  P := TVdProListViewDesignerPanel.Create(F);
  L := TLabel.Create(F);
  P.AddPanelObject(L, 2);
  P.AddPanelObject(TLabel.Create(F), 5);
  ShowMessage(P.Bindings.Count);
  B := P.Bindings.Items[1]; ShowMessage(B.Key = L); ShowMessage(B.Value); ShowMessage(P.Bindings.Items[0].Key = L);
  F.Free;
end.)"));
    EXPECT_TRUE(error.isEmpty()) << qPrintable(error);
    EXPECT_EQ(host.shown, (QStringList{"{\"a\":1}", "{\"b\":[true]}", "[1,2]", "True", "x", "2", "False", "5", "True"}));
    // An object where an array belongs is refused by name.
    const QString refused = host.RunForError(QStringLiteral(R"(var A, R;
begin
  A := TVDJSONArray.CreateFromJSON('[]');
  R := TJSONObject.ParseJSONValue('{}');
  try
    A.Raw := R;
  finally
    A.Free; R.Free;
  end;
end.)"));
    EXPECT_TRUE(refused.contains(u"Raw: the value is not a JSON array")) << qPrintable(refused);
}

} // namespace
