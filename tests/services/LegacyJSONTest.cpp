// The legacy JSON library: paths, typed reads, copies on add, duplicate keys, files with a
// byte-order mark, the guards against huge and deeply nested texts, views that outlive their
// container, and the classes as scripts see them.

#include "FileSizeLimit.h"
#include "Vd.ComponentFamilies.h"
#include "Vd.LegacyJSON.h"
#include "Vd.ScriptRegistry.h"
#include "Vd.Scripter.h"

#include "diConvert.h"
#include "diVirtualMachine.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The factories and getters hand back raw pointers that the caller must free. Wrapping each one at
// once also frees it when an assertion leaves the test early.
template <typename T>
using Own = std::unique_ptr<T>;

// The literals hold Turkish letters, so the bytes are decoded as UTF-8. A literal that is not a
// JSON object raises here, before the test has anything to check.
Own<TVDJSONObject> Obj(const char *json)
{
    return Own<TVDJSONObject>(TVDJSONObject::CreateFromJSON(QString::fromUtf8(json)));
}

// The message a call raises; empty when it raises nothing.
template <typename Fn>
QString ErrorOf(Fn &&fn)
{
    // Only the library's Exception type is turned into text; other exceptions pass on to the test
    // framework. Since a quiet call gives an empty string, comparing with an expected message also
    // fails when nothing was raised.
    try {
        fn();
    } catch (const Exception &e) {
        return e.Message;
    }
    return {};
}

} // namespace

TEST(LegacyJSON, PathsWalkTheSameWayWhateverTheSeparators)
{
    // "items" occurs twice on purpose: as an array under "data", and at the top as an object whose
    // key is the digit "0".
    const Own<TVDJSONObject> doc = Obj(R"({"data":{"items":[{"name":"a"},{"name":"b"},{"name":"c"}]},
        "items":{"0":"zero"}, "müşteri":{"adı-soyadı":"Çağla Işık"}, "first-name":"Ann"})");
    // All four spellings come down to the steps data, items, [2], name. Dots, slashes, spaces and
    // quotes only part the tokens, while the brackets mark an index.
    for (const char *path : {"data.items[2].name", "data/items/[2]/name", "data items [2] name", " 'data'.\"items\"[2].name"}) {
        Own<TVDJSONValue> v(doc->GetValueByPath(QString::fromUtf8(path)));
        EXPECT_EQ(v->AsString(), "c") << path;
    }
    // Without brackets a number is a key, not an index, so this reads the member "0" of the
    // top-level object and gives "zero".
    EXPECT_EQ(Own<TVDJSONValue>(doc->GetValueByPath("items.0"))->AsString(), "zero");
    // Keys with letters beyond ASCII and hyphens are whole tokens.
    EXPECT_EQ(Own<TVDJSONValue>(doc->GetValueByPath(QString::fromUtf8("müşteri.adı-soyadı")))->AsString(),
              QString::fromUtf8("Çağla Işık"));
    EXPECT_EQ(Own<TVDJSONValue>(doc->GetValueByPath("first-name"))->AsString(), "Ann");
    // No tokens: the value itself.
    EXPECT_EQ(Own<TVDJSONValue>(doc->GetValueByPath(" ./ "))->ToString(), doc->ToJSONString());

    // The array has indexes 0 to 2, so [3] is the first one outside. An index too large for an
    // integer is reported as the raw token, brackets included. "Data" fails because keys are
    // case-sensitive.
    const struct {
        const char *path, *error;
    } failures[] = {
        {"[0]", "Expected array in JSON path"},
        {"data.items.name", "Expected object in JSON path"},
        {"data.items[3]", "JSON array index out of bounds: 3"},
        {"data.items[99999999999]", "JSON array index out of bounds: [99999999999]"},
        {"data.missing", "JSON path not found: missing"},
        {"Data", "JSON path not found: Data"},
    };
    for (const auto &f : failures)
        EXPECT_EQ(ErrorOf([&] { Own<TVDJSONValue>(doc->GetValueByPath(f.path)); }), f.error) << f.path;
}

TEST(LegacyJSON, TypedReadsAndOwnedValues)
{
    const Own<TVDJSONArray> a(TVDJSONArray::CreateFromJSON(R"([true, 2.9, -2.9, null, [1], "x", 12345678901])"));
    // Every call makes a new view that lives until the end of the full expression, so chained
    // reads such as item(0)->AsString() finish before it is freed.
    auto item = [&](int i) { return Own<TVDJSONValue>(a->GetItem(i)); };
    // AsString gives the Pascal spelling "True", whereas ToString writes the JSON literal "true".
    // A null reads as empty text, but an array has no text form and raises.
    EXPECT_EQ(item(0)->AsString(), "True");
    EXPECT_EQ(item(1)->AsString(), "2.9");
    EXPECT_EQ(item(3)->AsString(), "");
    EXPECT_EQ(ErrorOf([&] { item(4)->AsString(); }), "JSON value is not a string");
    // Fractions are cut toward zero: 2.9 gives 2 and -2.9 gives -2, where rounding down would give
    // -3.
    EXPECT_EQ(item(1)->AsInteger(), 2);
    EXPECT_EQ(item(2)->AsInteger(), -2);
    EXPECT_EQ(ErrorOf([&] { item(5)->AsFloat(); }), "JSON value is not a number");
    EXPECT_EQ(ErrorOf([&] { item(1)->AsBoolean(); }), "JSON value is not a boolean");
    EXPECT_FALSE(ErrorOf([&] { item(6)->AsInteger(); }).isEmpty()); // beyond Integer: an error, not a wrap
    EXPECT_EQ(ErrorOf([&] { a->GetItem(-1); }), "Index -1 is out of bounds");
    EXPECT_EQ(ErrorOf([&] { a->Remove(7); }), "Index 7 is out of bounds");
    EXPECT_TRUE(item(3)->IsNull());
    EXPECT_FALSE(TVDJSONValue().IsNull()); // no value is not JSON null
    EXPECT_EQ(TVDJSONValue().ToString(), "null");

    // A date-time goes out as UTC with milliseconds and comes back as the same instant.
    const TDateTime when = EncodeDateTime(2024, 2, 29, 23, 5, 7, 45);
    Own<TVDJSONValue> dt(TVDJSONValue::DT(when));
    EXPECT_EQ(dt->AsString(), "2024-02-29T23:05:07.045Z");
    EXPECT_TRUE(dt->IsDateTime());
    EXPECT_DOUBLE_EQ(dt->AsDateTime(), when);
    // The offset is taken off: 02:05:07.045 on 1 March less three hours is 23:05:07.045 on 29
    // February, so the instant also crosses the leap day.
    Own<TVDJSONValue> zoned(TVDJSONValue::Str("2024-03-01T02:05:07.045+03:00"));
    EXPECT_DOUBLE_EQ(zoned->AsDateTime(), when);
    Own<TVDJSONValue> bad(TVDJSONValue::Str("yesterday"));
    EXPECT_FALSE(bad->IsDateTime());
    EXPECT_EQ(ErrorOf([&] { bad->AsDateTime(); }), "Invalid ISO 8601 datetime: \"yesterday\"");
}

TEST(LegacyJSON, AddsCopyAndObjectsKeepDuplicateKeys)
{
    TVDJSONObject o;
    Own<TVDJSONValue> one(TVDJSONValue::Int(1));
    // AddPair appends without looking for the key, so the second "a" below stands beside this one.
    // The value is copied, which is why a temporary that dies at the end of its statement can be
    // passed. A null pointer is stored as JSON null.
    o.AddPair("a", one.get());
    o.AddPair("b", nullptr);
    o.AddPair("a", Own<TVDJSONValue>(TVDJSONValue::Str("ü")).get());
    EXPECT_EQ(o.ToJSONString(), QString::fromUtf8(R"({"a":1,"b":null,"a":"ü"})"));
    EXPECT_EQ(one->ToString(), "1"); // the argument stays the caller's

    // SetValue moves the key to the end; RemovePair takes the first one.
    o.SetValue("a", Own<TVDJSONValue>(TVDJSONValue::Bool(true)).get());
    // Only the first "a", the 1, was taken out before true was appended; the later duplicate "ü"
    // kept its place. RemovePair("a") then takes "ü", and removing the absent "zz" does nothing.
    EXPECT_EQ(o.ToJSONString(), QString::fromUtf8(R"({"b":null,"a":"ü","a":true})"));
    o.RemovePair("a");
    o.RemovePair("zz");
    EXPECT_EQ(o.ToJSONString(), R"({"b":null,"a":true})");
    EXPECT_EQ(ErrorOf([&] { o.GetValue("A"); }), "Key \"A\" not found");
    // Two pairs are left, at indexes 0 and 1, so 2 is the first index outside.
    EXPECT_EQ(ErrorOf([&] { o.GetValueAsPair(2); }), "Pair index 2 is out of bounds");
    Own<TVDJSONPair> pair(o.GetValueAsPair(1));
    EXPECT_EQ(pair->Key(), "a");
    EXPECT_EQ(Own<TVDJSONValue>(pair->Value())->ToString(), "true");

    // Merge: the other object's values win and move to the end; merging with itself is safe.
    const Own<TVDJSONObject> x = Obj(R"({"k":1,"m":2,"n":3})");
    // Key "m" is dropped from the middle and appended again with 20, followed by the new "z", so
    // the order becomes k, n, m, z.
    x->Merge(Obj(R"({"m":20,"z":0})").get());
    EXPECT_EQ(x->ToJSONString(), R"({"k":1,"n":3,"m":20,"z":0})");
    x->Merge(x.get());
    EXPECT_EQ(x->ToJSONString(), R"({"k":1,"n":3,"m":20,"z":0})");
    // Merging with null changes nothing, so the clone taken next still has all four pairs.
    // Clearing the source afterwards must not reach the clone.
    x->Merge(nullptr);
    Own<TVDJSONObject> copy(x->Clone());
    x->Clear();
    EXPECT_EQ(x->Count(), 0);
    EXPECT_EQ(copy->Count(), 4);

    // Arrays: RemoveValue takes the later of two equal values.
    const Own<TVDJSONArray> a(TVDJSONArray::CreateFromJSON(R"([{"v":1},2,{"v":1},3])"));
    Own<TVDJSONValue> first(a->GetItem(0));
    // The argument points at element 0, yet the element at index 2 is the one removed: the match
    // is made by content, not by address, and the last equal element wins.
    a->RemoveValue(Own<TVDJSONValue>(TVDJSONValue::ViewOf(first->Raw(), nullptr)).get());
    EXPECT_EQ(a->ToJSONString(), R"([{"v":1},2,3])");
    EXPECT_EQ(first->ToString(), R"({"v":1})"); // the view of the earlier one still stands
    EXPECT_EQ(ErrorOf([&] { a->RemoveValue(Own<TVDJSONValue>(TVDJSONValue::Int(9)).get()); }), "Value not found in array");
    EXPECT_EQ(ErrorOf([&] { a->RemoveValue(nullptr); }), "Value not found in array");
    // Merge appends copies of the elements, so three become six. AddArray below adds the whole
    // array as one nested element, which makes seven.
    a->Merge(a.get());
    EXPECT_EQ(a->ToJSONString(), R"([{"v":1},2,3,{"v":1},2,3])");
    a->AddArray(a.get());
    EXPECT_EQ(a->Count(), 7);

    // Text of the wrong kind and text that does not parse give the same message, so callers cannot
    // tell the two apart by it.
    EXPECT_EQ(ErrorOf([] { TVDJSONArray::CreateFromJSON("{}"); }), "Invalid JSON array");
    EXPECT_EQ(ErrorOf([] { TVDJSONObject::CreateFromJSON("[1]"); }), "Invalid JSON object");
    EXPECT_EQ(ErrorOf([] { TVDJSONObject::CreateFromJSON("{"); }), "Invalid JSON object");
    EXPECT_TRUE(TVDJSON::IsValidJSON(" 5 "));
    EXPECT_FALSE(TVDJSON::IsValidJSON("{'a':1}"));
    EXPECT_EQ(TVDJSON::ParseObjectToString(nullptr), "");
}

TEST(LegacyJSON, FilesRoundTripWithAByteOrderMark)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("doc.json");
    const Own<TVDJSONObject> doc = Obj(R"({"ad":"Şule","n":[1,2.50,{"x":null}]})");
    TVDJSON::SaveObjectToFile(doc.get(), path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF{\"ad\":\"\xC5\x9Eule\""));
    Own<TVDJSONObject> back(TVDJSON::LoadObjectFromFile(path));
    EXPECT_EQ(back->ToJSONString(), doc->ToJSONString());

    EXPECT_EQ(ErrorOf([&] { TVDJSON::SaveObjectToFile(nullptr, path); }), "JSON object is nil");
    EXPECT_TRUE(ErrorOf([&] { TVDJSON::LoadObjectFromFile(dir.filePath("none.json")); }).startsWith("Cannot open file"));
    // Missing parent folders are not created; the save raises instead. Below, a directory's own
    // path exists but still cannot be opened as a file.
    EXPECT_TRUE(ErrorOf([&] { TVDJSON::SaveObjectToFile(doc.get(), dir.filePath("no/such/dir/x.json")); })
                    .startsWith("Cannot write file"));
    EXPECT_TRUE(ErrorOf([&] { TVDJSON::LoadObjectFromFile(dir.path()); }).startsWith("Cannot open file"));
}

TEST(LegacyJSON, AShortWriteRaisesAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("doc.json");
    const Own<TVDJSONObject> small = Obj(R"({"a":1})");
    TVDJSON::SaveObjectToFile(small.get(), path);
    // The text is 65,536 letters plus 8 characters of JSON around them, four times the 16 KB
    // limit, so the write has to stop part way.
    const std::string bigText = "{\"t\":\"" + std::string(64 * 1024, 'x') + "\"}";
    const Own<TVDJSONObject> big = Obj(bigText.c_str());
    {
        // The inner scope ends the limit object's life right after the failing save, before the
        // file is read back.
        TFileSizeLimit limit(16 * 1024);
        EXPECT_TRUE(ErrorOf([&] { TVDJSON::SaveObjectToFile(big.get(), path); }).startsWith("Cannot write file"));
    }
    // The earlier small document must still load whole: a failed save may neither truncate nor
    // replace what was there.
    Own<TVDJSONObject> back(TVDJSON::LoadObjectFromFile(path));
    EXPECT_EQ(back->ToJSONString(), small->ToJSONString());
}

TEST(LegacyJSON, HugeAndDeepTextsGiveClearErrors)
{
    // 100,000 levels are far past the limit of 1000. The depth must be refused with an ordinary
    // error, since unbounded recursion over such text could exhaust the stack.
    const QString deep = QString(100000, u'[') + QString(100000, u']');
    EXPECT_EQ(ErrorOf([&] { TVDJSONArray::CreateFromJSON(deep); }), "JSON nesting is deeper than 1000 levels");
    EXPECT_FALSE(TVDJSON::IsValidJSON(deep));

    // A text over the limit is refused before anything is parsed.
    const QString huge = QLatin1Char('"') + QString(int(TVDJSON::MaxTextBytes), u'a') + QLatin1Char('"');
    // With its two quotes the text is just over the limit. It is a string, not an array, so
    // parsing it would have ended in "Invalid JSON array"; the size message shows that the size is
    // checked first.
    EXPECT_EQ(ErrorOf([&] { TVDJSONArray::CreateFromJSON(huge); }), "JSON text is larger than 64 MB");

    // Nothing the library builds can outgrow the same depth either.
    Own<TVDJSONArray> nested(TVDJSONArray::CreateFromJSON(QString(999, u'[') + QString(999, u']')));
    TVDJSONArray outer;
    // 999 levels plus the outer array make exactly 1000, which is still allowed. Adding this to
    // another array would make 1001, and the refused add leaves that array empty.
    outer.AddArray(nested.get()); // depth 1000
    TVDJSONArray top;
    EXPECT_EQ(ErrorOf([&] { top.AddArray(&outer); }), "JSON nesting is deeper than 1000 levels");
    EXPECT_EQ(top.Count(), 0);
}

TEST(LegacyJSON, ViewsTurnToNothingWhenTheirElementGoes)
{
    auto doc = Obj(R"({"a":{"b":[1,2,3]},"c":"keep"})");
    // Four views are taken at different depths: the number 2, the object "a", the number 3 reached
    // through another view, and "c", which lies outside the branch replaced below.
    Own<TVDJSONValue> inner(doc->GetValueByPath("a.b[1]"));
    Own<TVDJSONValue> branch(doc->GetValue("a"));
    Own<TVDJSONValue> deeper(branch->GetValueByPath("b[2]")); // a view of a view
    Own<TVDJSONValue> kept(doc->GetValue("c"));
    EXPECT_EQ(deeper->AsInteger(), 3);

    doc->SetValue("a", nullptr); // frees the old "a" and everything in it
    // Views at every depth of the freed branch lose their element, not just the view of "a"
    // itself. They stay usable objects: ToString gives "null", while a typed read raises the usual
    // type error.
    EXPECT_EQ(inner->Raw(), nullptr);
    EXPECT_EQ(branch->Raw(), nullptr);
    EXPECT_EQ(deeper->ToString(), "null");
    EXPECT_EQ(ErrorOf([&] { deeper->AsInteger(); }), "JSON value is not a number");
    EXPECT_EQ(kept->AsString(), "keep");

    doc.reset(); // the container goes: its remaining view reads nothing
    EXPECT_EQ(kept->Raw(), nullptr);
    EXPECT_EQ(ErrorOf([&] { Own<TVDJSONValue>(kept->GetValueByPath("x")); }), "Expected object in JSON path");

    // Views of an owned value, and of array elements that are removed or cleared.
    Own<TVDJSONValue> owned(TVDJSONValue::Str("s"));
    // An empty path gives a view of the value itself, so it must go blank once that value is
    // freed.
    Own<TVDJSONValue> self(owned->GetValueByPath(""));
    owned.reset();
    EXPECT_EQ(self->Raw(), nullptr);
    TVDJSONArray a;
    a.AddValue(nullptr);
    a.AddObject(Obj(R"({"q":1})").get());
    Own<TVDJSONValue> q(Own<TVDJSONValue>(a.GetItem(1))->GetValueByPath("q")); // outlives the view it came from
    Own<TVDJSONValue> zero(a.GetItem(0));
    // Removing index 0 moves the object from index 1 to 0. The view q still reads 1, because a
    // view follows its element and not the position.
    a.Remove(0);
    EXPECT_EQ(zero->Raw(), nullptr);
    EXPECT_EQ(q->AsInteger(), 1);
    a.Clear();
    EXPECT_EQ(q->Raw(), nullptr);
    // A view freed first leaves nothing behind in its container.
    a.AddValue(nullptr);
    // The view is freed at the end of this statement, before its element is. Clear must then find
    // no trace of it, or it would write to freed memory.
    Own<TVDJSONValue>(a.GetItem(0));
    a.Clear();
}

namespace {

// "Out": collects what a script shows.
void OutProc(void *data, TdiVirtualMachine *m)
{
    // The data pointer is the one given to DefineMethod, here the test's string list.
    static_cast<QStringList *>(data)->append(VariantToText(m->GetInputArg(0)));
}

void LastErrorProc(void *, TdiVirtualMachine *m)
{
    m->ReturnOutputArg(Variant(m->LastExceptionMessage()));
}

} // namespace

TEST(LegacyJSON, ScriptsReachTheClasses)
{
    TVdScripter scripter;
    // The script assigns o, v and the others without declaring them, which needs this option off.
    scripter.OptionExplicit = false;
    VdInstallComponentFamilies();
    // The classes and the two helper methods have to be registered before Compile, which resolves
    // the names the script uses.
    TVdScriptRegistry::Families().LegacyJSON(&scripter);
    QStringList out;
    scripter.DefineMethod("Out", 1, tkNone, nullptr, TGenericProc{&OutProc, &out});
    scripter.DefineMethod("LastError", 0, tkString, nullptr, TGenericProc{&LastErrorProc, &out});
    // The script frees what it creates or is handed, as the C++ callers do. Here v is a view into
    // o, so after o.Free it shows "null", while n was copied into o and p and is still freed on
    // its own. The brace after LastError() closes the try block; the last one closes the script.
    scripter.SetSourceCode(QString::fromUtf8(R"({
        o = TVDJSONObject.CreateFromJSON('{"a":[1,2,{"ad":"Işık"}]}');
        v = o.GetValueByPath('a[2].ad');
        Out(v.AsString);
        n = TVDJSONValue.Int(7);
        o.AddPair('n', n);
        arr = TVDJSONArray.Create;
        arr.AddObject(o);
        f = TVDJSONValue.Num(2.5);
        arr.AddValue(f);
        Out(TVDJSON.ParseArrayToString(arr));
        Out(TVDJSON.IsValidJSON('[1'));
        p = TVDJSONPair.Create('k', n);
        pv = p.Value;
        Out(p.Key + '=' + pv.ToString);
        o.Free;
        Out(v.ToString);
        try TVDJSONArray.CreateFromJSON('{}'); except Out(LastError()); }
        v.Free; n.Free; arr.Free; f.Free; p.Free; pv.Free;
    })"));
    try {
        scripter.Compile();
        scripter.Execute();
    } catch (const Exception &e) {
        // An error joins the output, so a failed compile or run shows its message in the
        // comparison below.
        out << QStringLiteral("error: ") + e.Message;
    }
    EXPECT_EQ(out, QStringList({QString::fromUtf8("Işık"),
                                QString::fromUtf8(R"([{"a":[1,2,{"ad":"Işık"}],"n":7},2.5])"), "False", "k=7",
                                "null", "Invalid JSON array"}));
}
