// What a project's scripts construct and leave is freed when the project closes: ownerless
// objects of every kind, in an order that cannot crash (timers stopped first, forms closed, an
// object its owner, parent or container frees left to it, an object already freed never freed
// again).

#include "../runtime/EngineTexts.h"
#include "../runtime/UiLanguage.h"
#include "Vd.EngineScriptRuntime.h"
#include "Vd.ProjectSession.h"
#include "Vd.VandrelRttiBridge.h"

#include "FMX.Forms.h"
#include "FMX.StdCtrls.h"
#include "FMX.Types.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace belongings {

// The main unit's common part: a timer handler that logs each tick.
const char kTick[] = "procedure Tick(Sender);\nbegin\n  VandrelLog('tick');\nend;\n\n";

const char kFormDesign[] = "object FormA: TFormA\n"
                           "  object Button1: TButton\n"
                           "    OnClick = Button1Click\n"
                           "  end\n"
                           "end\n";

// An object the script logged ("[Script] name=handle"), by name: its handle and the class it
// had when the script logged it, so that an address a new object took over is not taken for it.
struct TLoggedObject {
    std::int64_t Handle = 0;
    QString ClassName;

    TObject *Alive() const
    {
        TObject *object = TLiveObjects::Find(Handle);
        return object && object->ClassName() == ClassName ? object : nullptr;
    }
};

class ProjectBelongings : public testing::Test {
protected:
    void SetUp() override
    {
        runtime = TVdEngineScriptRuntime::Create();
        session = std::make_unique<TVdProjectSession>("F", "P", "Belongings", runtime);
        session->SetLogHandler([this](const QString &line) {
            log << line;
            // Where a logged object lives while it does: a handle no longer leads there once the
            // object is freed.
            if (line.startsWith(QLatin1String("[Script] ")) && line.contains(QLatin1Char('=')))
                if (const TObject *object = TLiveObjects::Find(line.section(QLatin1Char('='), 1).toLongLong()))
                    addresses.insert(line.mid(9).section(QLatin1Char('='), 0, 0), object);
        });
        session->Start();
    }
    void TearDown() override
    {
        session.reset();
        runtime.reset();
        TVandrelRttiBridge::ReleaseAll();
        Settle();
    }

    // Loads the units (name, code, design), compiles and runs "Main", then notes every object
    // it logged as NAME=<object>.
    void Run(const QList<std::array<QString, 3>> &units)
    {
        for (const auto &unit : units)
            session->LoadUnit(unit[0], unit[1], unit[2]);
        session->Compile();
        session->RunUnit("Main");
        NoteLogged();
    }

    void NoteLogged()
    {
        for (const QString &line : std::as_const(log)) {
            if (!line.startsWith(QLatin1String("[Script] ")) || !line.contains(QLatin1Char('=')))
                continue;
            const QString pair = line.mid(9);
            const QString name = pair.section(QLatin1Char('='), 0, 0);
            const std::int64_t handle = pair.section(QLatin1Char('='), 1).toLongLong();
            if (objects.contains(name))
                continue;
            // Freed since it was logged: no class, so it never reads as alive.
            TObject *object = TLiveObjects::Find(handle);
            objects.insert(name, {handle, object ? object->ClassName() : QStringLiteral("(freed)")});
        }
    }

    TObject *Alive(const char *name) const
    {
        EXPECT_TRUE(objects.contains(QLatin1String(name))) << name;
        return objects.value(QLatin1String(name)).Alive();
    }

    int Ticks() const { return int(log.count(QStringLiteral("[Script] tick"))); }

    // Runs the event loop for ms milliseconds (timers fire, forms released "later" go).
    static void Settle(int ms = 0)
    {
        QElapsedTimer clock;
        clock.start();
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        } while (clock.elapsed() < ms);
    }

    bool WaitForTick()
    {
        QDeadlineTimer deadline(5000);
        while (Ticks() == 0 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return Ticks() > 0;
    }

    TPinnedUiLanguage english{English()};
    TAnsweringDialogs dialogs;
    std::shared_ptr<TVdEngineScriptRuntime> runtime;
    std::unique_ptr<TVdProjectSession> session;
    QStringList log;
    QHash<QString, TLoggedObject> objects;
    QHash<QString, const TObject *> addresses; // by name, taken while the object lived
};

} // namespace belongings

using namespace belongings;

// Objects of every kind made without an owner and never freed: in the main block, in another
// unit's main block and in a form's event handler. A form's code does not make them the form's: they
// outlive the form and go with the project. The timer ticks until the project closes and never
// after.
TEST_F(ProjectBelongings, EveryOwnerlessObjectGoesWhenTheProjectCloses)
{
    const QString main = "uses Lib, FormA;\n" + QString::fromLatin1(kTick) +
                         "var SL, J, Items, MS, L, P, T, F, G;\nbegin\n"
                         "  SL := TStringList.Create;\n  SL.Add('a');\n"
                         "  J := TJSONObject.Create;\n  Items := TJSONArray.Create;\n"
                         "  J.AddPair('items', Items);\n  Items.Add('x');\n"
                         "  MS := TMemoryStream.Create;\n"
                         "  L := TLabel.Create(nil);\n  L.Text := 'free standing';\n"
                         "  P := TPanel.Create(nil);\n"
                         "  T := TTimer.Create(nil);\n  T.Interval := 1;\n"
                         "  F := TFormA.Create(nil);\n  G := TForm.Create(nil);\n  G.AddNewEvent(T, tbeOnTimer, 'Tick');\n"
                         "  VandrelLog('SL=' + VarToStr(SL)); VandrelLog('J=' + VarToStr(J));\n"
                         "  VandrelLog('Items=' + VarToStr(Items)); VandrelLog('MS=' + VarToStr(MS));\n"
                         "  VandrelLog('L=' + VarToStr(L)); VandrelLog('P=' + VarToStr(P));\n"
                         "  VandrelLog('T=' + VarToStr(T)); VandrelLog('F=' + VarToStr(F));\n"
                         "end.";
    const QString lib = "var LibList;\nbegin\n  LibList := TStringList.Create;\n"
                        "  VandrelLog('LibList=' + VarToStr(LibList));\nend.";
    const QString form = "var Made;\nprocedure Button1Click(Sender);\nbegin\n"
                         "  Made := TStringList.Create;\n  VandrelLog('Made=' + VarToStr(Made));\nend;\nbegin\nend.";
    Run({{"Lib", lib, ""}, {"FormA", form, kFormDesign}, {"Main", main, ""}});
    session->RunUnit("Lib");
    NoteLogged();
    ASSERT_EQ(objects.size(), 9) << qPrintable(log.join('\n'));

    auto *formA = dynamic_cast<TCommonCustomForm *>(Alive("F"));
    ASSERT_TRUE(formA);
    dynamic_cast<TButton *>(formA->FindComponent("Button1"))->Click();
    NoteLogged();
    ASSERT_TRUE(Alive("Made"));
    formA->Close(); // the form closes: what its code constructed stays
    Settle();
    EXPECT_FALSE(Alive("F"));
    EXPECT_TRUE(Alive("Made"));
    ASSERT_TRUE(WaitForTick()) << "the timer never fired while the project ran";

    const int objectsBefore = int(TLiveObjects::Count());
    session->Stop();
    const int ticks = Ticks();
    Settle(50);
    EXPECT_EQ(Ticks(), ticks) << "the timer fired after the project closed";
    for (const char *name : {"SL", "J", "Items", "MS", "L", "P", "T", "LibList", "Made", "F"})
        EXPECT_FALSE(Alive(name)) << name << " outlived its project";
    EXPECT_LT(int(TLiveObjects::Count()), objectsBefore);
    EXPECT_EQ(session->ObjectCount(), 0);
}

// What the script freed itself is not freed again, an address a new object took over is the new
// object's, and what it freed and then read again is reported gone.
TEST_F(ProjectBelongings, WhatTheScriptFreedItselfIsNotFreedAgain)
{
    const QString main = QString::fromLatin1(kTick) +
                         "var SL, SL2, MS, L, T, J, Msg;\nbegin\n"
                         "  SL := TStringList.Create;\n  MS := TMemoryStream.Create;\n"
                         "  L := TLabel.Create(nil);\n  T := TTimer.Create(nil);\n"
                         "  J := TJSONObject.Create;\n"
                         "  VandrelLog('SL=' + VarToStr(SL)); VandrelLog('L=' + VarToStr(L));\n"
                         "  VandrelLog('MS=' + VarToStr(MS)); VandrelLog('J=' + VarToStr(J));\n"
                         "  SL.Free;\n  L.Free;\n  T.Free;\n  MS.Free;\n"
                         "  SL2 := TStringList.Create;\n  VandrelLog('SL2=' + VarToStr(SL2));\n"
                         "  try\n    SL.Add('x');\n  except\n    Msg := LastExceptionMessage;\n  end;\n"
                         "  VandrelLog('read after free: ' + Msg);\nend.";
    Run({{"Main", main, ""}});
    if (objects.value("SL").Handle != objects.value("SL2").Handle) { // else the new list took its place
        EXPECT_FALSE(Alive("SL"));
    }
    EXPECT_FALSE(Alive("L"));
    EXPECT_TRUE(Alive("SL2"));
    EXPECT_TRUE(Alive("J"));
    // What the script freed left the session's account as it went: the runtime's own object, the
    // JSON object and the second list are left.
    EXPECT_EQ(session->ObjectCount(), 3);
    // The freed list's variable is reported, not followed.
    EXPECT_EQ(log.filter(QRegularExpression("read after free: .*'Add'")).size(), 1) << qPrintable(log.join('\n'));

    session->Stop();
    Settle();
    EXPECT_FALSE(Alive("SL2"));
    EXPECT_FALSE(Alive("J"));
    EXPECT_EQ(Ticks(), 0);
}

// Components a form owns, and what is parented inside the form, go with the form, after the
// project's close and not before: the form frees them, as always. Components owned by an
// ownerless component go with it.
TEST_F(ProjectBelongings, WhatAFormOwnsGoesWithTheForm)
{
    const QString main = QString::fromLatin1(kTick) +
                         "var F, L, T, P, Inner, Owned;\nbegin\n"
                         "  F := TForm.Create(nil);\n"
                         "  L := TLabel.Create(F);\n  L.Parent := F;\n"
                         "  T := TTimer.Create(F);\n  T.Interval := 1;\n  F.AddNewEvent(T, tbeOnTimer, 'Tick');\n"
                         "  P := TPanel.Create(nil);\n  P.Parent := F;\n"
                         "  Inner := TLabel.Create(nil);\n  Inner.Parent := P;\n"
                         "  Owned := TLabel.Create(P);\n"
                         "  VandrelLog('F=' + VarToStr(F)); VandrelLog('L=' + VarToStr(L));\n"
                         "  VandrelLog('T=' + VarToStr(T)); VandrelLog('P=' + VarToStr(P));\n"
                         "  VandrelLog('Inner=' + VarToStr(Inner)); VandrelLog('Owned=' + VarToStr(Owned));\nend.";
    Run({{"Main", main, ""}});
    ASSERT_TRUE(WaitForTick());

    session->Stop();
    // Closed and released: the form and what it owns or holds are still there until the event
    // loop's next turn, and the form's timer no longer fires.
    for (const char *name : {"F", "L", "T", "P", "Inner", "Owned"})
        EXPECT_TRUE(Alive(name)) << name << " was freed before its form";
    auto *timer = dynamic_cast<TTimer *>(Alive("T"));
    ASSERT_TRUE(timer);
    EXPECT_FALSE(timer->GetEnabled()) << "the form's timer still runs after the project closed";
    const int ticks = Ticks();
    Settle(50);
    EXPECT_EQ(Ticks(), ticks) << "the form's timer fired after the project closed";
    for (const char *name : {"F", "L", "T", "P", "Inner", "Owned"})
        EXPECT_FALSE(Alive(name)) << name << " outlived its form";
}

// JSON values a method hands to the script (a parse, a clone, a removed pair or element) are the
// script's like what it constructs: left unfreed, they go with the project; one the script gave
// to a container is the container's, and goes with it, once.
TEST_F(ProjectBelongings, JSONValuesHandedToTheScriptGoWithTheProject)
{
    const QString main = "var Doc, Copy, Kept, Pair, Elem, Arr;\nbegin\n"
                         "  Doc := TJSONObject.ParseJSONValue('{\"a\":1,\"b\":[1,2],\"c\":true}');\n"
                         "  Copy := Doc.Clone;\n  Kept := Doc.Clone;\n"
                         "  Pair := Doc.RemovePair('a');\n"
                         "  Arr := TJSONArray(Doc.GetValue('b'));\n  Elem := Arr.Remove(0);\n"
                         "  Doc.AddPair('kept', Kept);\n"
                         "  VandrelLog('Doc=' + VarToStr(Doc)); VandrelLog('Copy=' + VarToStr(Copy));\n"
                         "  VandrelLog('Kept=' + VarToStr(Kept)); VandrelLog('Pair=' + VarToStr(Pair));\n"
                         "  VandrelLog('Elem=' + VarToStr(Elem));\n"
                         "  VandrelLog(Doc.ToString);\nend.";
    Run({{"Main", main, ""}});
    ASSERT_EQ(objects.size(), 5) << qPrintable(log.join('\n'));
    for (const char *name : {"Doc", "Copy", "Kept", "Pair", "Elem"})
        ASSERT_TRUE(Alive(name)) << name;
    EXPECT_EQ(log.filter("[Script] {\"b\":[2],\"c\":true,\"kept\":").size(), 1) << qPrintable(log.join('\n'));

    session->Stop();
    Settle();
    for (const char *name : {"Doc", "Copy", "Kept", "Pair", "Elem"})
        EXPECT_FALSE(Alive(name)) << name << " outlived its project";
    EXPECT_EQ(session->ObjectCount(), 0);
}

// What a method hands to the script (a list, a stream, a data set) is counted as the script's:
// freed by the script, it leaves the session's account at once and the project's close does not
// free it again. Freeing one used to leave its address in the account, and the close followed it.
TEST_F(ProjectBelongings, WhatAMethodHandedOutAndTheScriptFreedLeavesTheAccount)
{
    const QString main = "var F, B, L, S, G, Q, Kept;\nbegin\n"
                         "  F := TForm.Create(nil);\n  B := F.AddNewButton(F, 'B1', 'Hi');\n"
                         "  L := F.vdIsIntersectsList(B, F);\n  VandrelLog('L=' + VarToStr(L));\n"
                         "  S := Vandrel.Base64ToStream('AAEC');\n  VandrelLog('S=' + VarToStr(S));\n"
                         "  G := VandrelBase64ToStream('AAEC');\n  VandrelLog('G=' + VarToStr(G));\n"
                         "  Q := Vandrel.VdDataSetFromJSON('[{\"a\":1}]');\n  VandrelLog('Q=' + VarToStr(Q));\n"
                         "  Kept := Vandrel.Base64ToStream('AAEC');\n  VandrelLog('Kept=' + VarToStr(Kept));\n"
                         "  L.Free;\n  S.Free;\n  G.Free;\n  Q.Free;\n"
                         "  VandrelLog('freed');\nend.";
    Run({{"Main", main, ""}});
    ASSERT_TRUE(log.contains("[Script] freed")) << qPrintable(log.join('\n'));
    ASSERT_TRUE(Alive("Kept"));
    for (const char *name : {"L", "S", "G", "Q"}) {
        EXPECT_FALSE(Alive(name)) << name;
        ASSERT_TRUE(addresses.contains(QLatin1String(name))) << name;
        EXPECT_FALSE(session->IsTracked(addresses.value(QLatin1String(name)))) << name << " stayed in the account after the script freed it";
    }
    session->Stop();
    Settle();
    EXPECT_FALSE(Alive("Kept"));
    EXPECT_EQ(session->ObjectCount(), 0);
}
