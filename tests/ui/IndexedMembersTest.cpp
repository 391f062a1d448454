// Every indexed member a script reaches, read and written out of range: the registry's indexed
// properties and the methods whose first argument is an item's index, each on the class that
// brings it, at -1, Count, Count + 5 and 2147483647. Out of range they raise the lists' error
// ("List index out of bounds (i)", EListError or its string-list kind) and change nothing; the
// members whose own rule answers otherwise are listed below with that rule and its answer.

#include "UiScriptHost.h"

#include "FakeWebBrowserViews.h"
#include "System.EventRaising.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>

namespace {

// How a script gets an object of the class in a known state: statements that set O (the form F
// is there to own controls), and the expression of its item count.
struct TFixture {
    // Matched without regard to case against a member's class and then its ancestors, so a
    // descendant without a row of its own is built by its nearest ancestor's row.
    const char16_t *Class;
    const char *Make;
    // Evaluated twice, once into N before the accesses and once after them, so it must still be
    // valid at the end. It also sets the probed positions: with 1 they are -1, 1, 6 and
    // 2147483647.
    const char *Count;
};

// A class that brings an indexed member needs a row here, on itself or on an ancestor, unless the
// member's name is in kPassed; otherwise the test reports "no fixture makes one". The order of
// rows does not matter while class names stay unique, because FixtureFor climbs the ancestry and
// searches the whole table at each step.
const TFixture kFixtures[] = {
    {u"TStrings", "O := TStringList.Create; O.CommaText := 'a=1,b=2,c=3';", "O.Count"},
    {u"TComponent", "O := TLayout.Create(F); TButton.Create(O);", "O.ComponentCount"},
    {u"TControl", "O := TLayout.Create(F); P := TButton.Create(F); P.Parent := O;", "O.ControlsCount"},
    {u"TFmxChildrenList", "P := TLayout.Create(F); O := TButton.Create(F); O.Parent := P; O := P.Children;", "O.Count"},
    {u"TGradientPoints", "P := TRectangle.Create(F); O := P.Fill.Gradient.Points;", "O.Count"},
    {u"TMultiResBitmap", "P := TImage.Create(F); O := P.MultiResBitmap;", "O.Count"},
    {u"TListBox", "O := TListBox.Create(F); O.Items.Add('a');", "O.Count"},
    {u"TListView", "O := TListView.Create(F); O.Items.Add;", "O.Items.Count"},
    {u"TAppearanceListViewItems", "P := TListView.Create(F); P.Items.Add; O := P.Items;", "O.Count"},
    {u"TItemAppearanceObjects", "P := TListView.Create(F); O := P.ItemAppearanceObjects;", "O.ObjectCount"},
    {u"TStringGrid", "O := TStringGrid.Create(F); P := TColumn.Create(O); P.Parent := O; O.RowCount := 1;", "1"},
    {u"TDataSet", "O := VandrelDataSetFromJSON('[{\"a\":1,\"b\":2}]');", "O.FieldCount"},
    {u"TFields", "P := VandrelDataSetFromJSON('[{\"a\":1,\"b\":2}]'); O := P.Fields;", "O.Count"},
    {u"TFieldDefsList", "P := VandrelDataSetFromJSON('[{\"a\":1,\"b\":2}]'); O := P.FieldDefs;", "O.Count"},
    {u"TFDParams", "P := TFDQuery.Create(F); P.SQL.Text := 'select :a, :b'; O := P.Params;", "O.Count"},
    {u"TUxChartSeries", "P := TVDChart.Create(F); P.vdLoadDataFromJSONStr('[1,2,3]'); O := P.Series;", "O.Count"},
    {u"TUxChartSerie", "P := TVDChart.Create(F); P.vdLoadDataFromJSONStr('[1,2,3]'); O := P.Series.Items(0);",
     "O.PointCount"},
    {u"TUxPageControlPages", "P := TVdPageControl.Create(F); P.Pages.Add; O := P.Pages;", "O.Count"},
    {u"TUxRadioGroup", "O := TVdRadioGroup.Create(F); O.AddItem('a');", "O.Count"},
    {u"TVdJSONArrayFace", "O := TJSONArray.Create; O.Add(1);", "O.Count"},
    {u"TVdJSONObjectFace", "O := TJSONObject.Create; O.AddPair('a', 1);", "O.Count"},
    {u"TVDJSONArray", "O := TVDJSONArray.CreateFromJSON('[1]');", "O.Count"},
    {u"TVDJSONObject", "O := TVDJSONObject.Create; O.AddPair('a', 1);", "O.Count"},
    {u"TVdProBindings", "P := TVdProListViewDesignerPanel.Create(F); O := P.Bindings;", "O.Count"},
    {u"TvdComboBox", "O := TvdComboBox.Create(F); O.AddItem('a', 'x');", "O.Count"},
    {u"TVDProComboBox", "O := TVDProComboBox.Create(F); O.AddItem('a', 'x');", "1"},
    {u"TVdArrayInteger", "O := TVdArrayInteger.Create; O.Add(1);", "O.Count"},
    {u"TVdArrayString", "O := TVdArrayString.Create; O.Add('a');", "O.Count"},
    {u"TVdArrayDouble", "O := TVdArrayDouble.Create; O.Add(1);", "O.Count"},
    {u"TVdArrayBoolean", "O := TVdArrayBoolean.Create; O.Add(True);", "O.Count"},
    {u"TVdArraySingle", "O := TVdArraySingle.Create; O.Add(1);", "O.Count"},
    {u"TVdArrayWord", "O := TVdArrayWord.Create; O.Add(1);", "O.Count"},
    {u"TVdArrayExtended", "O := TVdArrayExtended.Create; O.Add(1);", "O.Count"},
    {u"TvdListView", "O := TvdListView.Create(F);", "2"},
    {u"TVDProGrid", "O := TVDProGrid.Create(F); O.ColumnCount := 1; O.RowCount := 1;", "1"},
    {u"TVandrelGlobalObj", "O := TVandrelGlobalObj.Create(nil);", "0"},
    {u"TVdShaderBuilder",
     "P := TvdGameForm.Create(F); P.vdBuildShader(1, 'uniform float t; half4 main(float2 p) { return half4(t); }');"
     " O := P.FormShaderBuild1;",
     "O.UniformCount"},
};

// The members whose own rule answers out of range, with that answer: what every read (or call)
// at each of the four indexes shows ("value X" for a value that shows as X, a nil object as 0;
// "done" for a call without one; %1 stands for the index), and what a write shows when it is not
// "done". Their writes change no count.
struct TKept {
    // A row holds for this class and its descendants. Rows of a class whose name starts with
    // TVdArray also hold for the other typed arrays.
    const char16_t *Class;
    const char16_t *Member;
    // A regular expression that must match the whole shown line once %1 is replaced, so literal
    // parentheses and dots need a backslash. For example, "value (0|False|)" accepts "value 0",
    // "value False" and "value " with nothing after it.
    const char *Answer;
    const char *Rule;
    // A pattern like Answer, used just for the assignment to a writable property. A method that
    // writes, such as SetItem, is still judged by Answer.
    const char *Write = "done";
};

// The trailing space is part of the answer: Show puts 'value ' before an empty text, and the match
// covers the whole line.
constexpr const char *kEmpty = "value ";
constexpr const char *kNil = "value 0";
// The pro grid's setters grow the grid, up to its size cap.
constexpr const char *kGrows = "done|ERangeError TVDProGrid: .* izin verilen boyutu aşıyor .*";
// The string grid's Cells grows the grid as well; a negative index raises.
constexpr const char *kStringGridGrows =
    "done|EArgumentOutOfRangeException Argument out of range|ERangeError TStringGrid: .* izin verilen boyutu aşıyor .*";

// One pattern is tested at all four indexes, so a member that answers differently by index needs
// alternatives, as kGrows has "done" beside the size error. KeptRule takes the first row that
// fits; if a class and its ancestor both had a row for one member, the descendant's would have to
// come first.
const TKept kKept[] = {
    {u"TStrings", u"Strings", kEmpty, "the string lists' Strings reads empty and writes nothing out of range"},
    {u"TvdComboBox", u"Items", kEmpty, "the combo box's item texts are empty out of range"},
    {u"TvdComboBox", u"GetItemIndex", kEmpty, "the combo box's item texts are empty out of range"},
    {u"TvdComboBox", u"GetValueIndex", kEmpty, "the combo box's item values are empty out of range"},
    {u"TvdComboBox", u"ValueByIndex", kEmpty, "the combo box's item values are empty out of range"},
    {u"TVDProComboBox", u"Items", kEmpty, "the pro combo box's item texts are empty out of range"},
    {u"TVDProComboBox", u"ItemByIndex", kEmpty, "the pro combo box's item texts are empty out of range"},
    {u"TVDProComboBox", u"GetItemIndex", kEmpty, "the pro combo box's item texts are empty out of range"},
    {u"TVDProComboBox", u"GetValueIndex", kEmpty, "the pro combo box's item values are empty out of range"},
    {u"TVDProComboBox", u"ValueByIndex", kEmpty, "the pro combo box's item values are empty out of range"},
    {u"TVdArrayInteger", u"GetItem", "value (0|False|)", "typed arrays answer the element type's default"},
    {u"TVdArrayInteger", u"SetItem", "value (1|True|w)", "typed arrays ignore a write out of range and answer the value"},
    {u"TVdArrayInteger", u"RemoveAt", "value False", "typed arrays answer False for a removal out of range"},
    {u"TVDProGrid", u"Cells", kEmpty, "the pro grid's cells read empty outside the grid", kGrows},
    {u"TVDProGrid", u"FontNames", kEmpty, "the pro grid's cells read their neutral value outside", kGrows},
    {u"TVDProGrid", u"HorzAlignments", "value 1", "the pro grid's cells read their neutral value outside", kGrows},
    {u"TVDProGrid", u"VertAlignments", "value 1", "the pro grid's cells read their neutral value outside", kGrows},
    {u"TVDProGrid", u"Colors", "value 0", "the pro grid's cells read their neutral value outside", kGrows},
    {u"TVDProGrid", u"FontColors", "value 0", "the pro grid's cells read their neutral value outside", kGrows},
    {u"TVDProGrid", u"FontSizes", "value 0", "the pro grid's cells read their neutral value outside", kGrows},
    {u"TVDProGrid", u"FontStyles", "value 0", "the pro grid's cells read their neutral value outside", kGrows},
    {u"TVDProGrid", u"ColumnWidths", "value 0", "the pro grid's columns read 0 outside", kGrows},
    {u"TVDProGrid", u"RowHeights", "value 0", "the pro grid's rows read 0 outside", kGrows},
    {u"TStringGrid", u"Cells", kEmpty, "documented: read and written as the pro grid's (empty outside)",
     kStringGridGrows},
    {u"TControl", u"Controls", kNil, "documented: nil out of range"},
    {u"TControl", u"ControlAt", kNil, "documented: the Controls property's reader, nil out of range"},
    {u"TListBox", u"ListItems", kNil, "documented: nil out of range"},
    {u"TListBox", u"ItemByIndex", kNil, "documented: nil out of range"},
    {u"TStringGrid", u"Columns", kNil, "documented: nil out of range"},
    {u"TStringGrid", u"ColumnByIndex", kNil, "documented: nil out of range"},
    {u"TDataSet", u"Fields", kNil, "documented: a data set's Fields(i) is nil out of range"},
    {u"TFields", u"Fields", kNil, "documented: Fields[i] is nil out of range"},
    {u"TFields", u"GetField", kNil, "documented: the Fields property's reader, nil out of range"},
    {u"TListView", u"ScrollTo", "done", "documented: an index out of range scrolls nowhere"},
    {u"TvdListView", u"vdGetItem", kNil, "the list view's text objects: nil for any other index"},
    {u"TvdListView", u"GetCheckedItem", kEmpty, "the list view's checked identifiers: empty out of range"},
    {u"TVDJSONArray", u"GetItem", "Exception Index %1 is out of bounds", "the legacy JSON array's own error"},
    {u"TVDJSONArray", u"Remove", "Exception Index %1 is out of bounds", "the legacy JSON array's own error"},
    {u"TVDJSONObject", u"GetValueAsPair", "Exception Pair index %1 is out of bounds", "the legacy JSON object's own error"},
    {u"TVandrelGlobalObj", u"GetGlobalVarStringListItemString",
     "EArgumentOutOfRangeException GetGlobalVarStringListItemString: indeks aralık dışında \\(%1\\)\\.",
     "the global object's own error"},
};

// Members taken by something other than an item's position, or not an item accessor at all.
struct TPassed {
    // Compared by name alone, so a row takes the member out of the sweep on whichever class brings
    // it. Check that no other class has a true position-indexed member of the same name before
    // adding one.
    const char16_t *Member;
    const char *Why;
};

// These are left out before a fixture is looked up, so they need none, and they do not appear in
// the list of swept members printed at the end.
const TPassed kPassed[] = {
    {u"Values", "indexed by a name"},
    {u"FieldValues", "indexed by a field name"},
    {u"ParamValues", "indexed by a parameter name"},
    {u"Data", "indexed by a name"},
    {u"Insert", "an insertion takes 0 to Count"},
    {u"InsertObject", "an insertion takes 0 to Count"},
    {u"PlayGameSound", "plays a sound by its number (no list)"},
    // Before the list the framework reads an empty value and a write adds a line: the fixtures
    // indexes_out_of_range.* show both sides, past the end the list's error.
    {u"ValueFromIndex", "before the list, the framework's empty value and added line"},
    {u"GetValueFromIndex", "before the list, the framework's empty value"},
    {u"SetValueFromIndex", "before the list, the framework's added line"},
};

// The first argument of a method names an item's position.
bool TakesAnIndex(const TdiMethod &m)
{
    // Anchored at both ends: Index, AIndex, Idx, APairIndex and SelectedIndex match, while a name
    // such as ColumnIndex or IndexCount does not. A method whose position argument has another
    // name stays out of the sweep until the pattern knows it.
    static const QRegularExpression index(QStringLiteral("^(a|apair|selected)?(index|idx)$"),
                                          QRegularExpression::CaseInsensitiveOption);
    // The count is tested first because Items(0) below needs an argument to exist. Class methods
    // are left out; the probe calls through the instance O.
    if (m.ArgCount() < 1 || m.IsClassMethod)
        return false;
    // Both the type and the name must fit, so an argument called Index that takes a text is not
    // probed with integers.
    const TdiDataDef &arg = m.ArgDefs().Items(0);
    return (arg.DataTypeName == QLatin1String("int") || arg.DataTypeName.compare(QLatin1String("Integer"), Qt::CaseInsensitive) == 0) &&
           index.match(arg.Name).hasMatch();
}

// Filled by position with braces in IndexedMembers, so reordering these fields or adding one in
// the middle means changing both initializers there.
struct TMember {
    QString Class;
    QString Name;
    // Stays 1 for methods. With 2, Accesses also reads with the probed index in second place.
    int Indexes = 1;      // a property's index count
    bool Property = false;
    bool Writable = false; // a property with a setter
    QString Extra;         // a method's further arguments, or the value a property is given
    // Decides whether a method call is shown as a value or followed by 'done'. Accesses does not
    // look at it for properties.
    bool Returns = false;
};

// The value passed for an argument of the given type name.
QString ValueFor(const QString &type)
{
    // Any type name with a capital T in front counts as an object here, as a pointer does, and nil
    // spares the probe from building a second object.
    if (type.contains(u'*') || type.startsWith(u'T'))
        return QStringLiteral("nil");
    // The type must be exactly QString, or String in any case. Other spellings fall through to the
    // number at the end.
    if (type == QLatin1String("QString") || type.compare(QLatin1String("String"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("'w'");
    if (type == QLatin1String("bool"))
        return QStringLiteral("True");
    // Whatever is not recognised above, numeric types included, gets 1.
    return QStringLiteral("1");
}

// The topmost registered ancestor with the same indexed member.
QString ValueOfKind(TdiTypeKind kind)
{
    // Gives the value assigned in a property's write probe. The single letter suits the character
    // kinds as well as the string kinds.
    switch (kind) {
    case tkString: case tkLString: case tkWString: case tkUString: case tkChar: case tkWChar:
        return QStringLiteral("'w'");
    case tkClass:
        return QStringLiteral("nil");
    default:
        return QStringLiteral("1");
    }
}

// With indexes above 0 it looks for a property with that many indexes, and with 0 for a method.
// The walk goes on to the root even past an ancestor that lacks the member, so the highest match
// wins, and classes that inherit a member all name the same owner. When no ancestor has it, the
// class itself is returned.
const TdiClass *Declaring(const TdiClass *c, const QString &name, int indexes)
{
    const TdiClass *top = c;
    for (const TdiClass *a = c->Ancestor; a; a = a->Ancestor) {
        const TdiProperty *p = indexes ? a->PropertyByName(name) : nullptr;
        // A property of the same name with a different index count is another member and does not
        // move the owner up.
        if (indexes ? p && p->IndexCount == indexes : a->MethodByName(name) != nullptr)
            top = a;
    }
    return top;
}

// The indexed members of every registered class, each once, on the class that brings it.
std::vector<TMember> IndexedMembers(const TdiClasses &classes)
{
    // Keyed by "Class.Member", which drops the repeats that inheritance brings and gives the sweep
    // and its report a sorted order that does not depend on the order of registration.
    std::map<QString, TMember> found;
    for (int i = 0; i < classes.Count(); ++i) {
        const TdiClass *c = classes.Items(i);
        // A class without a ClassRef has no native name to compare with and is kept.
        if (c->ClassRef && c->Name() != QString::fromLatin1(c->ClassRef->className()))
            continue; // another name of a class met under its own
        for (int p = 0; p < c->Properties().Count(); ++p) {
            const TdiProperty *property = c->Properties().Items(p);
            if (property->IndexCount < 1)
                continue;
            const TdiClass *owner = Declaring(c, property->Name(), property->IndexCount);
            // The class name is the owner's, while the setter flag and the value's type are read
            // from the property of the class being visited.
            TMember m{owner->Name(), property->Name(), property->IndexCount, true, property->Writeable(),
                      ValueOfKind(property->DataType), true};
            // emplace leaves an existing entry alone, so the first class that leads to an owner's
            // member settles its details.
            found.emplace(m.Class + u'.' + m.Name, m);
        }
        for (int k = 0; k < c->Methods().Count(); ++k) {
            const TdiMethod *method = c->Methods().Items(k);
            if (!TakesAnIndex(*method))
                continue;
            // The 0 makes Declaring search methods instead of properties.
            const TdiClass *owner = Declaring(c, method->Name(), 0);
            TMember m{owner->Name(), method->Name(), 1, false, false, {}, method->ResultDataType != tkNone};
            // Starts at 1 because argument 0 is the index, which the probe passes as I.
            for (int a = 1; a < method->ArgCount(); ++a)
                m.Extra += QStringLiteral(", ") + ValueFor(method->ArgDefs().Items(a).DataTypeName);
            found.emplace(m.Class + u'.' + m.Name, m);
        }
    }
    std::vector<TMember> members;
    for (auto &[key, m] : found)
        members.push_back(m);
    return members;
}

// The fixture of the class or of its nearest ancestor that has one.
const TFixture *FixtureFor(const TdiClasses &classes, const QString &name)
{
    // The ancestry is the outer loop, so the nearest class with a row wins wherever the row stands
    // in the table. An unknown name gives a null class, no turn of the loop and a null result.
    for (const TdiClass *c = classes.ClassByName(name); c; c = c->Ancestor)
        for (const TFixture &f : kFixtures)
            if (c->Name().compare(QString::fromUtf16(f.Class), Qt::CaseInsensitive) == 0)
                return &f;
    return nullptr;
}

// Null means that the lists' error is expected. Here the table is the outer loop, unlike in
// FixtureFor, so table order decides between rows. For example, TVdArrayString.GetItem finds the
// TVdArrayInteger row, whose empty alternative covers a text element's default.
const TKept *KeptRule(const TdiClasses &classes, const TMember &m)
{
    for (const TKept &k : kKept) {
        if (m.Name.compare(QString::fromUtf16(k.Member), Qt::CaseInsensitive) != 0)
            continue;
        for (const TdiClass *c = classes.ClassByName(m.Class); c; c = c->Ancestor)
            if (c->Name().compare(QString::fromUtf16(k.Class), Qt::CaseInsensitive) == 0)
                return &k;
        // The typed arrays share one rule.
        if (m.Class.startsWith(QLatin1String("TVdArray")) && QString::fromUtf16(k.Class).startsWith(QLatin1String("TVdArray")))
            return &k;
    }
    return nullptr;
}

// The access at index I (the other index of a two-index property at 0).
QStringList Accesses(const TMember &m)
{
    // The order of the list is a contract with the test, which takes the second access of a
    // writable property for the write. A new kind of access must go after it.
    QStringList r;
    if (!m.Property) {
        const QString call = QStringLiteral("O.%1(I%2)").arg(m.Name, m.Extra);
        // A method without a result cannot be assigned to R, so the fixed word 'done' shows that
        // the call came back without raising.
        r << (m.Returns ? QStringLiteral("R := %1; ShowMessage(Show(R));").arg(call)
                        : QStringLiteral("%1; ShowMessage('done');").arg(call));
        return r;
    }
    const QString at = m.Indexes == 2 ? QStringLiteral("[I, 0]") : QStringLiteral("[I]");
    r << QStringLiteral("R := O.%1%2; ShowMessage(Show(R));").arg(m.Name, at);
    // This runs after the reads at [I] and on the same object, so whatever a write changes is what
    // a later [0, I] read meets.
    if (m.Writable)
        r << QStringLiteral("O.%1%2 := %3; ShowMessage('done');").arg(m.Name, at, m.Extra);
    // The second index is probed by reading; writes vary the first one.
    if (m.Indexes == 2)
        r << QStringLiteral("R := O.%1[0, I]; ShowMessage(Show(R));").arg(m.Name);
    return r;
}

// Builds a script that shows four lines per access, then the count after the accesses, then the
// count before them. The test finds lines by position, so this order and number must match what it
// expects.
QString ProbeUnit(const TMember &m, const TFixture &f)
{
    QString body;
    // The try stands inside the loop, so an index that raises shows its error as its one line and
    // the next index still runs. An access shows its value or 'done' last, which keeps it to one
    // line whether it raises or not.
    for (const QString &access : Accesses(m))
        body += QStringLiteral("  for K := 0 to 3 do begin\n    I := At(K, N);\n    try\n      %1\n"
                               "    except\n      ShowMessage(LastExceptionClassName + ' ' + LastExceptionMessage);\n"
                               "    end;\n  end;\n")
                    .arg(access);
    // With N = 3, At gives -1, 3, 8 and 2147483647, and the test's own index array must repeat the
    // same four. The arg call with three strings fills the places in a single pass, so a percent
    // sign inside a fixture or the body is not taken for a place.
    return QStringLiteral("var F, O, P, R, N, I, K;\n"
                          "function At(K, N);\nbegin\n"
                          "  case K of 0: Result := -1; 1: Result := N; 2: Result := N + 5; else Result := 2147483647; end;\n"
                          "end;\n"
                          "function Show(V): string;\nbegin\n  Result := 'value ' + VarToStr(V);\nend;\n"
                          "begin\n  F := TForm.Create(nil);\n  %1\n  N := %2;\n%3  ShowMessage('count ' + IntToStr(%2));\n"
                          "  ShowMessage('before ' + IntToStr(N));\n  F.Free;\nend.\n")
        .arg(QString::fromLatin1(f.Make), QString::fromLatin1(f.Count), body);
}

} // namespace

// Problems are gathered as text and judged once at the end, so a single run reports all members
// that differ instead of stopping at the first.
TEST(IndexedMembers, OutOfRangeRaiseTheListErrorUnlessTheirRuleAnswersOtherwise)
{
    TUiScriptHost host;
    TFakeWebBrowserViews views;
    const TdiClasses &classes = host.scripter.Classes();
    QStringList faults, swept;
    for (const TMember &m : IndexedMembers(classes)) {
        const QString name = m.Class + u'.' + m.Name;
        if (std::any_of(std::begin(kPassed), std::end(kPassed),
                        [&](const TPassed &p) { return m.Name.compare(QString::fromUtf16(p.Member), Qt::CaseInsensitive) == 0; }))
            continue;
        const TFixture *fixture = FixtureFor(classes, m.Class);
        // A missing fixture counts as a fault, not as a skip, so a newly registered class cannot
        // drop out of the sweep unnoticed.
        if (!fixture) {
            faults << name + QStringLiteral(": no fixture makes one");
            continue;
        }
        // Errors raised by the probed accesses are caught in the script and shown. A text returned
        // here means that the unit failed outside those try blocks, for instance in its fixture.
        const QString error = host.RunAlone(ProbeUnit(m, *fixture));
        // No event loop turns between probes, so deferred deletions are carried out by hand;
        // otherwise the objects of one probe would linger into the next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FreeDeferredObjects();
        if (!error.isEmpty()) {
            faults << name + QStringLiteral(": ") + error;
            continue;
        }
        swept << name;
        const QStringList &shown = host.shown;
        const int accesses = int(Accesses(m).size());
        // A method gives 1 * 4 + 2 = 6 lines, a writable property with one index 10, and a
        // writable one with two indexes 14. With any other number the positions below would be
        // wrong, so the whole output is reported instead. The check relies on host.shown holding
        // just this probe's lines.
        if (shown.size() != accesses * 4 + 2) {
            faults << name + QStringLiteral(": ") + shown.join(QStringLiteral(" | "));
            continue;
        }
        // Cuts off "count " (6 characters) and "before " (7). The count after the accesses is the
        // last line but one.
        const QString count = shown.at(shown.size() - 2).mid(6), before = shown.last().mid(7);
        const TKept *kept = KeptRule(classes, m);
        QStringList wrong;
        for (int a = 0; a < accesses; ++a) {
            const qint64 n = before.toLongLong();
            const qint64 at[] = {-1, n, n + 5, 2147483647};
            for (int k = 0; k < 4; ++k) {
                const QString &line = shown.at(a * 4 + k);
                // Writable has to be tested too: in a read-only property with two indexes the
                // second access is the [0, I] read.
                const bool write = m.Property && m.Writable && a == 1;
                const QString expected =
                    !kept ? QStringLiteral("E(String)?ListError List index out of bounds \\(%1\\)").arg(at[k])
                          : QString::fromUtf8(write ? kept->Write : kept->Answer).replace(QLatin1String("%1"), QString::number(at[k]));
                // The pattern is anchored, so a line with anything extra fails; otherwise kEmpty
                // would also accept "value x".
                if (!QRegularExpression(QRegularExpression::anchoredPattern(expected)).match(line).hasMatch())
                    wrong << line;
            }
        }
        // Catches a member that answers as expected and yet adds or removes an item on the way.
        if (count != before)
            wrong << QStringLiteral("count %1 became %2").arg(before, count);
        if (!wrong.isEmpty())
            faults << name + QStringLiteral(": ") + wrong.join(QStringLiteral(" | "));
    }
    EXPECT_TRUE(faults.isEmpty()) << qPrintable(faults.join(u'\n'));
    std::printf("%d indexed members swept: %s\n", int(swept.size()), qPrintable(swept.join(QStringLiteral(", "))));
}
