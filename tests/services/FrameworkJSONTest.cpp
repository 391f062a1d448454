// The framework's JSON classes as scripts see them: the REST client's JSONResponse read from a
// script through TJSONObject/TJSONArray/TJSONValue, trees a script makes and frees, faces of
// removed values, the response's faces going at the next execution, and the canvas's JSON
// stream members.

#include "LegacyScriptHost.h"
#include "Vd.FrameworkJSON.h"
#include "Vd.NativeComponents.h"
#include "uRest.h"

#include <httplib.h>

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

private:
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
  A.Free;
  O.Free;
end.)"));
    ASSERT_EQ(out.size(), 6) << out.join('\n').toStdString();
    EXPECT_EQ(out[0], R"({"ad":"Çağrı","liste":["bir",2,true],"oran":0.5})");
    EXPECT_EQ(out[1], "4 3");
    EXPECT_EQ(out[2], "20");
    EXPECT_EQ(out[3], "True");
    EXPECT_EQ(out[4], "kept");
    EXPECT_EQ(out[5], "[10,20]");
}

TEST(FrameworkJSONFaces, RemovedValuesReadAsNullAndFacesOutliveNothing)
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

    object->RemovePair(QStringLiteral("a"));
    EXPECT_TRUE(a->Null());
    EXPECT_TRUE(b->Null());
    EXPECT_EQ(b->ToJSON(), "null");
    EXPECT_EQ(a->FindValue(QStringLiteral("b")), nullptr);
    auto *c = dynamic_cast<TVdJSONArrayFace *>(object->GetValue(QStringLiteral("c")));
    ASSERT_TRUE(c);
    c->Remove(1);
    EXPECT_TRUE(d->Null());
    EXPECT_THROW(c->Get(1), Exception);
    EXPECT_EQ(object->ToJSON(), R"({"c":[1]})");

    // The tree stays while a face of it does, even after its first owner let go.
    root.reset();
    EXPECT_EQ(c->ToJSON(), "[1]");
    QPointer<TVdJSONFace> child(c);
    face.reset();
    EXPECT_TRUE(child.isNull()); // faces belong to the face they were reached from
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

} // namespace
