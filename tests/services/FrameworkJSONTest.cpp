// The framework's JSON classes as scripts see them: the REST client's JSONResponse read from a
// script through TJSONObject/TJSONArray/TJSONValue, trees a script makes and frees, containers
// adopting what they are given, removed values handed to their new owner, the response's faces
// going at the next execution, the canvas's JSON stream members, and every JSON reader (the
// framework's, the legacy library, the data set, a REST reply, the chart) reading one value to
// the character.

#include "LegacyScriptHost.h"
#include "Vd.JsonQuery.h"
#include "Vd.LegacyJSON.h"
#include "Vd.FrameworkJSON.h"
#include "Vd.NativeComponents.h"
#include "uRest.h"

#include <httplib.h>

#include <mutex>
#include <string>
#include <thread>

namespace {

class TJsonService {
public:
    TJsonService()
    {
        m_server.Get("/doc", [](const httplib::Request &, httplib::Response &res) {
            res.set_content(R"({"ok":true,"items":[{"id":1,"ad":"çay"},{"id":2,"ad":"su","etiket":null}],"n":1.50})",
                            "application/json");
        });
        m_server.Get("/text", [](const httplib::Request &, httplib::Response &res) {
            res.set_content("<p>not json</p>", "text/html");
        });
        m_server.Get("/raw", [this](const httplib::Request &, httplib::Response &res) {
            const std::lock_guard<std::mutex> lock(m_rawLock);
            res.set_content(m_raw, "application/json");
        });
        m_server.set_keep_alive_max_count(1); // a kept connection would hold the server's stop
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::yield();
    }
    ~TJsonService()
    {
        m_server.stop();
        m_thread.join();
    }
    QString Base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    // The bytes "/raw" answers from now on.
    void SetRaw(const QByteArray &bytes)
    {
        const std::lock_guard<std::mutex> lock(m_rawLock);
        m_raw.assign(bytes.constData(), size_t(bytes.size()));
    }

private:
    std::mutex m_rawLock;
    std::string m_raw;
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

class FrameworkJSONTest : public LegacyScriptHost {};

TEST_F(FrameworkJSONTest, AScriptReadsTheRestClientsJSONResponse)
{
    TJsonService service;
    const QStringList out = Run(QStringLiteral(R"(var F, R, O, A, V, I;
begin
  F := TForm.Create(nil);
  R := F.NewRest('Api');
  R.BaseURL := '%1';
  R.Resource := 'doc';
  R.Execute;
  O := TJSONObject(R.JSONResponse);
  Emit(IntToStr(O.Count));
  Emit(O.GetValue('ok').Value + ' ' + O.GetValue('n').Value);
  A := TJSONArray(O.GetValue('items'));
  Emit(IntToStr(A.Count));
  for I := 0 to A.Count - 1 do
    Emit(TJSONObject(A.Get(I)).GetValue('ad').Value);
  Emit(O.FindValue('items[1].ad').Value);
  Emit(O.FindValue('items[1].etiket').Null);
  Emit(not Assigned(O.FindValue('items[7].ad')));
  Emit(not Assigned(O.GetValue('missing')));
  Emit(A.Get(0).ToJSON);
  Emit(O.PairName(2));
  R.Resource := 'text';
  try R.Execute; except Emit(LastExceptionMessage); end;
  Emit(not Assigned(R.JSONResponse));
  F.Free;
end.)")
                                    .arg(service.Base()));
    EXPECT_EQ(out, QStringList({"3", "true 1.50", "2", "çay", "su", "su", "True", "True",
                                "True", R"({"id":1,"ad":"\u00E7ay"})", "n",
                                "Error executing request: The text is not valid JSON", "True"}));
}

TEST_F(FrameworkJSONTest, ScriptsBuildTreesAndCannotFreeWhatTheyReached)
{
    const QStringList out = Run(QStringLiteral(R"(var O, A, P, V;
begin
  O := TJSONObject.Create;
  A := TJSONArray.Create;
  A.Add('bir').Add(2).Add(True);
  O.AddPair('ad', 'Çağrı').AddPair('liste', A).AddPair('oran', 0.5);
  A.Add('sonra');
  Emit(O.ToString);
  Emit(IntToStr(A.Count) + ' ' + IntToStr(TJSONArray(O.GetValue('liste')).Count));
  P := TJSONObject.ParseJSONValue('{"a":{"b":[10,20]}}');
  Emit(P.FindValue('a.b[1]').Value);
  Emit(not Assigned(TJSONObject.ParseJSONValue('{bad')));
  V := P.FindValue('a');
  try
    V.Free;
  except
    Emit('kept');
  end;
  Emit(P.FindValue('a.b').ToJSON);
  P.Free;
  O.Free;
end.)"));
    ASSERT_EQ(out.size(), 6) << out.join('\n').toStdString();
    // The array lives on inside the object: what is added to it later is in the object too.
    EXPECT_EQ(out[0], R"({"ad":"Çağrı","liste":["bir",2,true,"sonra"],"oran":0.5})");
    EXPECT_EQ(out[1], "4 4");
    EXPECT_EQ(out[2], "20");
    EXPECT_EQ(out[3], "True");
    EXPECT_EQ(out[4], "kept");
    EXPECT_EQ(out[5], "[10,20]");
}

// A tree read from text holds its values in blocks; changing it keeps every value a script
// holds: an element or member read before the change, one inside a removed value, and the
// removed value itself when RemovePair hands it back.
TEST_F(FrameworkJSONTest, ValuesOfAReadTreeStayWhileItChanges)
{
    const QStringList out = Run(QStringLiteral(R"(var A, O, First, Inner, Last, P, V, I;
begin
  A := TJSONArray(TJSONObject.ParseJSONValue('[{"a":[1,2],"b":"long text of a member"},3,"x"]'));
  First := TJSONObject(A.Items[0]);
  Inner := TJSONArray(First.GetValue('a'));
  Last := A.Items[2];
  for I := 1 to 100 do
    A.Add(I);
  Emit(IntToStr(A.Count) + ' ' + First.ToJSON + ' ' + Inner.ToJSON + ' ' + Last.Value);
  Inner.Add('y');
  First.AddPair('c', True);
  Emit(First.ToJSON);
  V := A.Remove(0);
  Emit(V.ToJSON + ' ' + Inner.ToJSON + ' ' + IntToStr(A.Count) + ' ' + A.Items[0].ToJSON);
  P := TJSONObject(V).RemovePair('b');
  Emit(P.JsonValue.Value + ' ' + V.ToJSON);
  Inner.Add(4);
  Emit(V.ToJSON);
  P.Free;
  V.Free;
  O := TJSONObject(TJSONObject.ParseJSONValue('{"k":{"n":1},"k":2}'));
  P := O.RemovePair('k');
  Emit(P.ToJSON + ' ' + O.ToJSON);
  O.AddPair(P);
  Emit(O.ToJSON);
  O.Free;
  A.Free;
end.)"));
    EXPECT_EQ(out, QStringList({R"(103 {"a":[1,2],"b":"long text of a member"} [1,2] x)",
                                R"({"a":[1,2,"y"],"b":"long text of a member","c":true})",
                                R"({"a":[1,2,"y"],"b":"long text of a member","c":true} [1,2,"y"] 102 3)",
                                R"(long text of a member {"a":[1,2,"y"],"c":true})",
                                R"({"a":[1,2,"y",4],"c":true})",
                                R"("k":{"n":1} {"k":2})",
                                R"({"k":2,"k":{"n":1}})"}));
}

// Rows whose every object brings names of its own, more than a text keeps shapes for: the last
// rows, which keep their names with them, read, change and write as the first ones do.
TEST_F(FrameworkJSONTest, RowsOfNamesOfTheirOwnReadAsRowsThatShareThem)
{
    const QStringList out = Run(QStringLiteral(R"(var S, A, First, Last, V, I;
begin
  S := '[';
  for I := 0 to 4999 do
  begin
    if I > 0 then S := S + ',';
    S := S + '{"k' + IntToStr(I) + '":' + IntToStr(I) + ',"s":"shared name","k":[]}';
  end;
  A := TJSONArray(TJSONObject.ParseJSONValue(S + ']'));
  Emit(IntToStr(A.Count) + ' ' + BoolToStr(A.ToJSON = S + ']'));
  First := TJSONObject(A.Items[0]);
  Last := TJSONObject(A.Items[4999]);
  Emit(First.Pairs[0].JsonString.Value + ' ' + Last.Pairs[0].JsonString.Value + ' ' + Last.GetValue('k4999').Value);
  V := Last.GetValue('s');
  Last.AddPair('added', 1);
  TJSONArray(Last.GetValue('k')).Add(V.Value);
  Emit(Last.ToJSON + ' ' + V.Value);
  Emit(Last.RemovePair('k4999').ToJSON + ' ' + IntToStr(Last.Count) + ' ' + Last.Pairs[0].JsonString.Value);
  Emit(First.ToJSON);
  A.Free;
end.)"));
    EXPECT_EQ(out, QStringList({"5000 True", "k0 k4999 4999",
                                R"({"k4999":4999,"s":"shared name","k":["shared name"],"added":1} shared name)",
                                R"("k4999":4999 3 s)", R"({"k0":0,"s":"shared name","k":[]})"}));
}

// An order saved with its lines: the container adopts the values it is given, as the framework's
// does, and everything that could free one value twice or use a freed one is refused.
TEST_F(FrameworkJSONTest, ContainersAdoptWhatTheyAreGiven)
{
    const QStringList out = Run(QStringLiteral(R"(var Order, Items, Line, Other, P, V, C, T, N;
begin
  Order := TJSONObject.Create;
  Items := TJSONArray.Create;
  Order.AddPair('id', 7);
  Order.AddPair('items', Items);
  Line := TJSONObject.Create;
  Items.Add(Line);
  Line.AddPair('sku', 'A-1').AddPair('qty', 2);
  Items.AddElement(TJSONObject.Create.AddPair('sku', 'B-2'));
  Emit(Order.ToJSON);
  Emit(IntToStr(Items.Count) + ' ' + TJSONObject(Items.Items[1]).GetValue('sku').Value + ' ' + Items.Get(0).ToJSON);
  Emit(Order.Pairs[1].JsonString.Value + ' ' + Order.Get('id').JsonValue.Value + ' ' + Order.Get(0).ToJSON);
  try Line.Free; except Emit(Pos('not owned by the script', LastExceptionMessage) > 0); end;
  Other := TJSONObject.Create;
  try Other.AddPair('x', Items); except Emit(LastExceptionMessage); end;
  try Order.AddPair('self', Order); except Emit(LastExceptionMessage); end;
  try Items.Add(Order); except Emit(LastExceptionMessage); end;
  Other.Free;
  P := Order.RemovePair('items');
  Emit(P.JsonString.Value + ' ' + IntToStr(Items.Count) + ' ' + Order.ToJSON);
  try Items.Add('gone'); except Emit(LastExceptionMessage); end;
  Items := TJSONArray(P.JsonValue);
  Items.Add('more');
  Emit(P.ToJSON);
  V := Items.Remove(0);
  Emit(V.ToJSON + ' ' + Line.ToJSON);
  C := V.Clone;
  Order.AddPair('first', V);
  P.Free;
  P := Order.RemovePair('id');
  Order.AddPair(P);
  try P.Free; except Emit(Pos('not owned by the script', LastExceptionMessage) > 0); end;
  Order.AddPair('s', TJSONString.Create).AddPair('n', 1.5);
  Order.AddPair('t', TJSONTrue.Create).AddPair('z', TJSONNull.Create).AddPair('f', TJSONFalse.Create).AddPair('b', True);
  Emit(Order.ToJSON);
  Emit(IntToStr(TJSONNumber(Order.GetValue('id')).AsInt + 1) + ' ' + FloatToStr(TJSONNumber(Order.GetValue('n')).AsDouble));
  Emit(TJSONBool(Order.GetValue('b')).AsBoolean);
  Emit(BoolToStr(Order.GetValue('z').Null) + ' ' + BoolToStr(TJSONBool(Order.GetValue('t')).AsBoolean) + ' ' + Order.Get('id').ToJSON);
  if Order.TryGetValue('first.qty', T) then Emit('qty ' + T);
  Emit(Order.TryGetValue('first.none', T));
  Emit(C.Format(2));
  C.Free;
  Order.Free;
end.)"));
    const QStringList expected = {
        R"({"id":7,"items":[{"sku":"A-1","qty":2},{"sku":"B-2"}]})",
        R"(2 B-2 {"sku":"A-1","qty":2})",
        R"(items 7 "id":7)",
        "True", // Free of an adopted value is refused
        "The JSON value already belongs to another JSON value (add its Clone instead)",
        "A JSON value cannot be added to its own document",
        "A JSON value cannot be added to its own document",
        R"(items 0 {"id":7})", // a face of the removed value shows nothing, as after Remove
        "The JSON value is no longer part of its document",
        R"("items":[{"sku":"A-1","qty":2},{"sku":"B-2"},"more"])",
        R"({"sku":"A-1","qty":2} null)",
        "True",
        R"({"first":{"sku":"A-1","qty":2},"id":7,"s":"","n":1.5,"t":true,"z":null,"f":false,"b":true})",
        "8 1.5",
        "True",
        "True True \"id\":7",
        "qty 2",
        "False",
        "{\n  \"sku\": \"A-1\",\n  \"qty\": 2\n}",
    };
    EXPECT_EQ(out, expected) << out.join('\n').toStdString();
}

TEST(FrameworkJSONFaces, RemovedValuesGoToTheirNewOwnerAndFacesOutliveNothing)
{
    auto root = std::shared_ptr<TJSONValue>(TJSONValue::ParseJSONValue(QStringLiteral(R"({"a":{"b":1},"c":[1,{"d":2}]})")));
    std::unique_ptr<TVdJSONFace> face = TVdJSONFace::OfRoot(root);
    auto *object = dynamic_cast<TVdJSONObjectFace *>(face.get());
    ASSERT_TRUE(object);
    TVdJSONFace *a = object->GetValue(QStringLiteral("a"));
    TVdJSONFace *b = a->FindValue(QStringLiteral("b"));
    TVdJSONFace *d = object->FindValue(QStringLiteral("c[1].d"));
    EXPECT_EQ(object->GetValue(QStringLiteral("a")), a); // one face per value
    EXPECT_EQ(b->Value(), "1");

    // The removed pair is the caller's, with the faces of what it holds; the removed value's
    // own face shows nothing, as after Remove.
    std::unique_ptr<TVdJSONPairFace> pair(object->RemovePair(QStringLiteral("a")));
    ASSERT_TRUE(pair);
    EXPECT_NE(pair->JsonValue(), a);
    EXPECT_TRUE(a->Null());
    EXPECT_EQ(pair->JsonValue()->ToJSON(), R"({"b":1})");
    EXPECT_EQ(b->Value(), "1");
    EXPECT_EQ(pair->ToJSON(), R"("a":{"b":1})");
    EXPECT_EQ(object->RemovePair(QStringLiteral("a")), nullptr);
    QPointer<TVdJSONFace> bLeft(b);
    pair.reset();
    EXPECT_TRUE(bLeft.isNull());
    EXPECT_EQ(a->ToJSON(), "null");

    auto *c = dynamic_cast<TVdJSONArrayFace *>(object->GetValue(QStringLiteral("c")));
    ASSERT_TRUE(c);
    TVdJSONFace *element = c->Get(1);
    std::unique_ptr<TVdJSONFace> removed(c->Remove(1));
    EXPECT_TRUE(element->Null()); // the removed value's own face is the new one
    EXPECT_EQ(element->ToJSON(), "null");
    EXPECT_EQ(d->Value(), "2");
    EXPECT_EQ(removed->ToJSON(), R"({"d":2})");
    EXPECT_FALSE(TLiveObjects::IsHeld(removed.get()));
    EXPECT_THROW(c->Get(1), Exception);
    EXPECT_EQ(object->ToJSON(), R"({"c":[1]})");
    QPointer<TVdJSONFace> dLeft(d);
    removed.reset();
    EXPECT_TRUE(dLeft.isNull());

    // A shared root is never adopted: the C++ owner still holds it.
    TVdJSONObjectFace other;
    EXPECT_THROW(other.AddPair(QStringLiteral("x"), QVariant::fromValue(qint64(face->Handle()))),
                 EJSONException);

    // The tree stays while a face of it does, even after its first owner let go.
    root.reset();
    EXPECT_EQ(c->ToJSON(), "[1]");
    QPointer<TVdJSONFace> child(c);
    face.reset();
    EXPECT_TRUE(child.isNull()); // faces belong to the face they were reached from
}

// Adopted trees deep and wide, freed through their owners only (run under the sanitizers).
TEST_F(FrameworkJSONTest, DeepAdoptedTreesGoWithTheirOwner)
{
    const QStringList out = Run(QStringLiteral(R"(var Root, At, Next, I, P;
begin
  Root := TJSONObject.Create;
  At := Root;
  for I := 1 to 300 do
  begin
    Next := TJSONObject.Create;
    At.AddPair('n', Next);
    At.AddPair('k', TJSONArray.Create.Add(I));
    At := Next;
  end;
  Emit(Root.FindValue('n.n.n.k[0]').Value);
  P := TJSONObject(Root.GetValue('n')).RemovePair('n');
  Emit(P.JsonValue.FindValue('n.k[0]').Value);
  Root.Free;
  Emit(TJSONObject(P.JsonValue).Count);
  P.Free;
end.)"));
    EXPECT_EQ(out, QStringList({"4", "4", "2"})) << out.join('\n').toStdString();
}

TEST_F(FrameworkJSONTest, TheResponsesFacesGoAtTheNextExecution)
{
    TJsonService service;
    TVDRest rest;
    rest.SetBaseURL(service.Base());
    rest.SetResource(QStringLiteral("doc"));
    rest.Execute();
    TVdJSONFace *first = rest.ScriptJSONResponse();
    ASSERT_TRUE(first);
    EXPECT_EQ(rest.ScriptJSONResponse(), first);
    EXPECT_TRUE(TLiveObjects::IsHeld(first));
    QPointer<TVdJSONFace> item(dynamic_cast<TVdJSONObjectFace *>(first)->FindValue(QStringLiteral("items[0]")));
    ASSERT_FALSE(item.isNull());
    rest.Execute();
    EXPECT_TRUE(item.isNull());
    ASSERT_TRUE(rest.ScriptJSONResponse());
    EXPECT_EQ(rest.ScriptJSONResponse()->FindValue(QStringLiteral("items[0].ad"))->Value(), "çay");
}

TEST_F(FrameworkJSONTest, TheCanvasSavesAndLoadsItsJSONThroughStreams)
{
    const QStringList out = Run(QStringLiteral(R"(var F, C, S, Before;
begin
  F := TForm.Create(nil);
  C := F.NewCanvas;
  S := TMemoryStream.Create;
  C.SaveToJSONStream(S);
  Emit(S.Size > 0);
  Before := C.JSON;
  S.Position := 0;
  C.LoadFromJSONStream(S);
  Emit(C.JSON = Before);
  try
    C.SaveToJSONStream(nil);
  except
    Emit('no stream');
  end;
  S.Free;
end.)"));
    EXPECT_EQ(out, QStringList({"True", "True", "no stream"})) << out.join('\n').toStdString();
}

TEST_F(FrameworkJSONTest, AnObjectPublishingItsOwnJSONLeavesItOut)
{
    // The canvas publishes its JSON as a property: writing it must not read it again without end.
    TvdCanvas canvas;
    const QString json = canvas.ToJSON();
    EXPECT_TRUE(json.startsWith('{')) << json.toStdString();
    EXPECT_FALSE(json.contains(QStringLiteral("\"JSON\""))) << json.toStdString();
    canvas.FromJSON(json);
    canvas.FromJSON(QStringLiteral(R"({"JSON":"{\"JSON\":\"{}\"}"})")); // read, nothing to do
    EXPECT_EQ(canvas.ToJSON(), json);
}

// Half a surrogate pair in text a script made (not the escape "\\ud800", which the readers
// refuse) reads as U+FFFD in every JSON reader: the framework's parser, the legacy library and
// the JSON data set; a whole pair stays whole.
TEST(JSONReaders, HalfASurrogatePairReadsAsTheReplacementCharacterEverywhere)
{
    const QChar high(0xD800), low(0xDC00), fffd(0xFFFD);
    const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80");
    const struct {
        const char *What;
        QString Text, Read;
    } cases[] = {
        {"a high half between letters", QStringLiteral("a") + high + QStringLiteral("b"), QStringLiteral("a") + fffd + QStringLiteral("b")},
        {"a low half alone", QString(low), QString(fffd)},
        {"a high half last", QStringLiteral("a") + high, QStringLiteral("a") + fffd},
        {"a high half before a whole pair", QString(high) + pair, QString(fffd) + pair},
        {"the halves the wrong way round", QString(low) + high, QString(fffd) + fffd},
        {"a whole pair", pair, pair},
    };
    const auto member = [](const TJSONValue *root) {
        const auto *object = (root ? root->AsObject() : nullptr);
        const TJSONValue *value = object ? object->GetValue(QStringLiteral("s")) : nullptr;
        return value ? value->Value() : QStringLiteral("(nothing read)");
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        const QString json = QStringLiteral(R"({"s":")") + c.Text + QStringLiteral(R"("})");
        EXPECT_EQ(member(TJSONValue::ParseJSONValue(json).get()), c.Read) << "framework parser";
        EXPECT_EQ(member(TVDJSON::Parse(json).get()), c.Read) << "legacy JSON library";
        const std::unique_ptr<TVdJsonQuery> rows(TVdJsonQuery::CreateFromJSON(QLatin1Char('[') + json + QLatin1Char(']')));
        EXPECT_EQ(rows->FieldByName(QStringLiteral("s"))->AsString(), c.Read) << "JSON data set";
    }
}

// The same reading as a script meets it, through each reader's script face.
TEST_F(FrameworkJSONTest, AScriptsHalfSurrogateReadsTheSameInEveryReader)
{
    const QStringList out = Run(QStringLiteral(R"(var S, P, L, Q;
begin
  S := '{"s":"a' + Chr($D800) + 'b"}';
  P := TJSONObject.ParseJSONValue(S);
  Emit(P.GetValue('s').Value);
  P.Free;
  L := TVDJSONObject.CreateFromJSON(S);
  Emit(L.GetValueByPath('s').AsString);
  L.Free;
  Q := TVdJsonQuery.CreateFromJSON('[' + S + ']');
  Emit(Q.FieldByName('s').AsString);
  Q.Free;
end.)"));
    const QString read = QStringLiteral("a") + QChar(0xFFFD) + QStringLiteral("b");
    EXPECT_EQ(out, QStringList({read, read, read}));
}

// A text as a Pascal expression: printable ASCII inside quotes, every other character as #code.
QString PascalText(QStringView text)
{
    QString out;
    bool quoted = false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 32 && u < 127) {
            if (!quoted)
                out += QLatin1Char('\'');
            quoted = true;
            out += c;
            if (c == QLatin1Char('\''))
                out += c;
        } else {
            if (quoted)
                out += QLatin1Char('\'');
            quoted = false;
            out += QLatin1Char('#') + QString::number(u);
        }
    }
    if (quoted)
        out += QLatin1Char('\'');
    return out.isEmpty() ? QStringLiteral("''") : out;
}

// Characters above 127 as the \u escapes ToJSON writes.
QString Escaped(const QString &text)
{
    QString out;
    for (const QChar c : text)
        out += c.unicode() > 127 ? QStringLiteral("\\u") + QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0') : QString(c);
    return out;
}

// Exactly one JSON value, read to the character. A U+FEFF inside the text, raw or escaped, at
// the start, in the middle or at the end of a string or a member name, is a character like any
// other: "\ufeffk" is not "k". Only one before the whole text is a byte-order mark and skipped.
// A NUL is a character only as the escape "\u0000"; a raw one, like anything but white space
// after the value, refuses the text. Every reader reads the same: the framework's parser, the
// legacy library, the JSON data set, a REST reply and the chart (which reads points: one here).
TEST_F(FrameworkJSONTest, EveryReaderKeepsAMarkInsideTheTextAndRefusesAnythingAfterTheValue)
{
    using namespace std::string_view_literals;
    const struct {
        const char *What;
        std::u16string_view Text;
        std::u16string_view Read; // as ToJSON writes it; empty: refused
        std::u16string_view K;    // the first row's member "k"
    } cases[] = {
        {"a raw mark starting a string", u"[{\"n\":1,\"k\":\"\uFEFFab\"}]"sv, u"[{\"n\":1,\"k\":\"\\uFEFFab\"}]", u"\uFEFFab"},
        {"an escaped mark starting a string", u"[{\"n\":1,\"k\":\"\\ufeffab\"}]"sv, u"[{\"n\":1,\"k\":\"\\uFEFFab\"}]", u"\uFEFFab"},
        {"marks in the middle and at the end", u"[{\"n\":1,\"k\":\"a\uFEFFb\\uFEFF\"}]"sv, u"[{\"n\":1,\"k\":\"a\\uFEFFb\\uFEFF\"}]", u"a\uFEFFb\uFEFF"},
        {"two marks, then a mark alone", u"[{\"n\":1,\"k\":\"\uFEFF\\ufeffx\",\"s\":\"\uFEFF\"}]"sv, u"[{\"n\":1,\"k\":\"\\uFEFF\\uFEFFx\",\"s\":\"\\uFEFF\"}]", u"\uFEFF\uFEFFx"},
        {"a raw mark starting a name beside the name without",  u"[{\"n\":1,\"\uFEFFk\":\"1\",\"k\":\"2\"}]"sv, u"[{\"n\":1,\"\\uFEFFk\":\"1\",\"k\":\"2\"}]", u"2"},
        {"an escaped mark starting a name", u"[{\"n\":1,\"\\ufeffk\":\"1\",\"k\":\"2\"}]"sv, u"[{\"n\":1,\"\\uFEFFk\":\"1\",\"k\":\"2\"}]", u"2"},
        {"marks ending and inside names, a name that is a mark", u"[{\"n\":1,\"k\uFEFF\":\"1\",\"k\\ufeffk\":\"2\",\"\uFEFF\":\"3\",\"k\":\"4\"}]"sv, u"[{\"n\":1,\"k\\uFEFF\":\"1\",\"k\\uFEFFk\":\"2\",\"\\uFEFF\":\"3\",\"k\":\"4\"}]", u"4"},
        {"a mark before the whole text", u"\uFEFF[{\"n\":1,\"k\":\"a\"}]"sv, u"[{\"n\":1,\"k\":\"a\"}]", u"a"},
        {"two marks before the text", u"\uFEFF\uFEFF[{\"n\":1,\"k\":\"a\"}]"sv, {}, {}},
        {"a mark after white space before the text", u" \uFEFF[{\"n\":1,\"k\":\"a\"}]"sv, {}, {}},
        {"a mark after the text", u"[{\"n\":1,\"k\":\"a\"}]\uFEFF"sv, {}, {}},
        {"escaped NULs in a string and a name", u"[{\"n\":1,\"k\":\"a\\u0000b\",\"\\u0000k\":\"c\"}]"sv, u"[{\"n\":1,\"k\":\"a\\u0000b\",\"\\u0000k\":\"c\"}]", u"a\0b"sv},
        {"a NUL, then a second value", u"[{\"n\":1,\"k\":\"a\"}]\0[{\"n\":2}]"sv, {}, {}},
        {"a NUL, then garbage", u"[{\"n\":1,\"k\":\"a\"}]\0garbage"sv, {}, {}},
        {"a NUL at the end", u"[{\"n\":1,\"k\":\"a\"}]\0"sv, {}, {}},
        {"a NUL between white space at the end", u"[{\"n\":1,\"k\":\"a\"}] \0 "sv, {}, {}},
        {"a NUL before the text", u"\0[{\"n\":1,\"k\":\"a\"}]"sv, {}, {}},
        {"a raw NUL inside a string", u"[{\"n\":1,\"k\":\"a\0b\"}]"sv, {}, {}},
        {"a raw NUL inside a name", u"[{\"n\":1,\"\0k\":\"a\"}]"sv, {}, {}},
        {"white space after the text", u"[{\"n\":1,\"k\":\"a\"}] \r\n\t "sv, u"[{\"n\":1,\"k\":\"a\"}]", u"a"},
        {"a letter after the text", u"[{\"n\":1,\"k\":\"a\"}] x"sv, {}, {}},
        {"a second value after the text", u"[{\"n\":1,\"k\":\"a\"}][{\"n\":2}]"sv, {}, {}},
    };
    TJsonService service;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        const QString text = QStringView(c.Text).toString();
        service.SetRaw(TJSONValue::Utf8Of(text));
        const QStringList out = Run(QStringLiteral(R"(var F, S, P, L, V, W, Q, R, C;
begin
  S := %1;
  P := TJSONObject.ParseJSONValue(S);
  if P = nil then
    Emit('nil')
  else
  begin
    Emit(P.ToJSON);
    Emit(P.Get(0).GetValue('k').Value);
    P.Free;
  end;
  try
    L := TVDJSONArray.CreateFromJSON(S);
    Emit(L.ToJSONString);
    V := L.GetItem(0);
    W := V.GetValueByPath('k');
    Emit(W.AsString);
    W.Free;
    V.Free;
    L.Free;
  except
    Emit(LastExceptionMessage);
  end;
  Emit(TVDJSON.IsValidJSON(S));
  try
    Q := TVdJsonQuery.CreateFromJSON(S);
    Emit(Q.GetJSONString);
    Emit(Q.FieldByName('k').AsString);
    Q.Free;
  except
    Emit(LastExceptionMessage);
  end;
  F := TForm.Create(nil);
  R := F.NewRest('Api');
  R.BaseURL := '%2';
  R.Resource := 'raw';
  try
    R.Execute;
    Emit(R.JSONResponse.ToJSON);
    Emit(R.JSONResponse.Get(0).GetValue('k').Value);
  except
    Emit(LastExceptionMessage);
  end;
  R.Free;
  C := F.AddNewChart(F, 'C1', '');
  try
    C.vdLoadDataFromJSONStr(S);
    Emit(C.Series.Items(0).PointCount);
  except
    Emit(LastExceptionMessage);
  end;
  F.Free;
end.)")
                                        .arg(PascalText(text), service.Base()));
        QStringList expected;
        if (!c.Read.empty()) {
            const QString read = QStringView(c.Read).toString(), k = QStringView(c.K).toString();
            expected = {read, k, read, k, "True", read, k, read, k, "1"};
        } else {
            expected = {"nil", "Invalid JSON array", "False", "The text is not valid JSON",
                        "Error executing request: The text is not valid JSON",
                        QStringLiteral("vdLoadDataFromJSONStr: geçersiz JSON verisi.")};
        }
        QStringList shown = out;
        if (!c.Read.empty() && shown.size() > 2)
            shown[2] = Escaped(shown[2]); // the legacy library writes characters above 127 as they are
        EXPECT_EQ(shown, expected) << out.join('\n').toStdString();
    }
}

// The faces of a removed value read alike, whether RemovePair or Remove took it out and
// whether the tree was read from text or built by the script: a face reached before reads as
// JSON null, what the removal hands back holds the value, and faces inside it move along.
TEST_F(FrameworkJSONTest, FacesOfRemovedValuesReadAsNullAlike)
{
    const struct {
        const char *What;
        const char *Build; // makes O: {"a":{"b":1},"c":[{"d":2}]}
    } trees[] = {
        {"read from text", R"(O := TJSONObject.ParseJSONValue('{"a":{"b":1},"c":[{"d":2}]}');)"},
        {"built by the script", "O := TJSONObject.Create;\n"
                                "  O.AddPair('a', TJSONObject.Create.AddPair('b', 1));\n"
                                "  O.AddPair('c', TJSONArray.Create.Add(TJSONObject.Create.AddPair('d', 2)));"},
    };
    for (const auto &t : trees) {
        SCOPED_TRACE(t.What);
        const QStringList out = Run(QStringLiteral(R"(var O, A, B, E, D, P, V;
begin
  %1
  A := O.GetValue('a');
  B := A.GetValue('b');
  E := O.GetValue('c').Get(0);
  D := E.GetValue('d');
  P := O.RemovePair('a');
  Emit(A.Null);
  Emit(A.ToJSON);
  Emit(P.ToJSON);
  Emit(P.JsonValue.ToJSON);
  Emit(B.Value);
  V := O.GetValue('c').Remove(0);
  Emit(E.Null);
  Emit(E.ToJSON);
  Emit(V.ToJSON);
  Emit(D.Value);
  Emit(O.ToJSON);
  P.Free;
  V.Free;
  O.Free;
end.)")
                                        .arg(QString::fromUtf8(t.Build)));
        EXPECT_EQ(out, QStringList({"True", "null", R"("a":{"b":1})", R"({"b":1})", "1", "True", "null",
                                    R"({"d":2})", "2", R"({"c":[]})"}))
            << out.join('\n').toStdString();
    }
}

// The chart keeps a mark in the names and texts it reads (its value member, its labels, the
// member named in its errors) and gives the depth cap's reason for text nested too deep, which
// leaves the points it had.
TEST_F(FrameworkJSONTest, TheChartReadsMarksToTheCharacterAndGivesTheDepthCapsReason)
{
    const QString deepest = QString(TJSONValue::MaxDepth, QLatin1Char('[')) + QString(TJSONValue::MaxDepth, QLatin1Char(']'));
    const QString tooDeep = QLatin1Char('[') + deepest + QLatin1Char(']');
    const QString tooDeepObjects = QStringLiteral("{\"a\":").repeated(TJSONValue::MaxDepth + 1) + QStringLiteral("1") + QString(TJSONValue::MaxDepth + 1, QLatin1Char('}'));
    const QString mark(QChar(0xFEFF));
    const auto text = [](const char16_t *t) { return QStringView(t).toString(); }; // fromUtf16 would drop a leading mark
    const QString notNumber = QStringLiteral("vdLoadDataFromJSONStr: \"%1\" alanı sayısal değil (öğe %2).");
    const QString deeper = QStringLiteral("vdLoadDataFromJSONStr: JSON nesting is deeper than 1000 levels");
    const struct {
        const char *What;
        QString ValueMember, Json;
        QStringList Read; // the error, then the points as label=value
    } cases[] = {
        {"the first numeric member is the marked one", {}, text(u"{\"data\":[{\"\uFEFFv\":1,\"v\":2,\"s\":\"\uFEFFa\"}]}"), {mark + "a=1"}},
        {"the member named without the mark", "v", text(u"{\"data\":[{\"\uFEFFv\":1,\"v\":2,\"s\":\"\uFEFFa\"}]}"), {mark + "a=2"}},
        {"the member named with the mark", mark + "v", text(u"{\"data\":[{\"\uFEFFv\":1,\"v\":2,\"s\":\"\\ufeffa\"}]}"), {mark + "a=1"}},
        {"a marked number text is no number", "v", text(u"[{\"v\":\"\uFEFF12\"}]"), {notNumber.arg("v").arg(0)}},
        {"the error names the marked member", {}, text(u"[{\"\uFEFFv\":1},{\"v\":2}]"), {notNumber.arg(mark + "v").arg(1), "1=1"}},
        {"1,000 levels are read", {}, deepest, {QStringLiteral("vdLoadDataFromJSONStr: desteklenmeyen öğe türü (öğe 0).")}},
        {"1,001 levels of arrays leave the points", {}, tooDeep, {deeper, "1=7"}},
        {"1,001 levels of objects leave the points", {}, tooDeepObjects, {deeper, "1=7"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        const QStringList out = Run(QStringLiteral(R"(var F, C, I;
begin
  F := TForm.Create(nil);
  C := F.AddNewChart(F, 'C1', '');
  C.vdLoadDataFromJSONStr('[7]');
  C.ChartItemsValue := %1;
  C.XAxisText := 's';
  try
    C.vdLoadDataFromJSONStr(%2);
  except
    Emit(LastExceptionMessage);
  end;
  for I := 0 to C.Series.Items(0).PointCount - 1 do
    Emit(C.Series.Items(0).Points(I).XValueText + '=' + FloatToStr(C.Series.Items(0).Points(I).YValue));
  F.Free;
end.)")
                                        .arg(PascalText(c.ValueMember), PascalText(c.Json)));
        EXPECT_EQ(out, c.Read) << out.join('\n').toStdString();
    }
}

} // namespace
