// The global object's members that reach controls, the host and the event loop: SetAnchors,
// the JSON data sets, the asset and image-picker slots, the profile panel, SleepAndCall, the
// notification forwarders and the string list it hands out.

#include "Vd.ScriptStringList.h"
#include "Vd.SystemGlobals.h"
#include "Vd.VandrelRttiBridge.h"

#include "SystemGlobalsFixture.h"

#include "Data.DB.h"
#include "FMX.Forms.h"
#include "FMX.Layouts.h"
#include "FMX.Objects.h"
#include "FMX.StdCtrls.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace {

// The object hooks of the bridge, recording what passes through them.
class GlobalObjectMembers : public SystemGlobals {
protected:
    void SetUp() override
    {
        SystemGlobals::SetUp();
        // The class name is taken at creation because a script may free the object before the test
        // looks; m_created and m_createdClasses then stay parallel, so index 1 in both is the same
        // object.
        TVandrelRttiBridge::ObjectCreatedHook = [this](TObject *o) {
            m_created << o;
            m_createdClasses << o->ClassName();
        };
        // Stores the pointer for comparison only. TearDown relies on this list to know which
        // objects are already gone.
        TVandrelRttiBridge::ObjectDestroyedHook = [this](TObject *o) { m_destroyed << o; };
        // Records the routine name instead of running anything, so a test can check which routines
        // were asked for and in what order without defining them in a script.
        TVandrelRttiBridge::CallRoutineHook = [this](const QString &name) { m_calls << name; };
    }
    void TearDown() override
    {
        // Runs first, while the hooks are still in place, so whatever it reports as destroyed is
        // in m_destroyed before the loop below decides what to delete.
        TVandrelRttiBridge::ReleaseAll();
        // The fixture stands in for the session that owns handed-out objects: it deletes those no
        // destruction was reported for. Skipping the others avoids a double delete.
        for (TObject *o : std::as_const(m_created))
            if (!m_destroyed.contains(o))
                delete o;
        SystemGlobals::TearDown();
    }

    // Pumps the event loop until the routine calls number count, for at most a second.
    void WaitForCalls(int count)
    {
        QElapsedTimer clock;
        clock.start();
        // Running out of time is not reported here, so callers must check m_calls afterwards. The
        // limit is 10000 ms, which leaves room for the 3000 ms delay used below.
        while (m_calls.size() < count && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }

    // Pointers in either list may already dangle; dereference one from m_created only when the
    // script cannot have freed it.
    QList<TObject *> m_created, m_destroyed;
    QStringList m_createdClasses;
    QStringList m_calls;
};

TEST_F(GlobalObjectMembers, SetAnchorsDropsTheAlignmentAndAnchorsTheNamedSides)
{
    TLayout parent;
    parent.SetBounds(0, 0, 200, 100);
    auto *box = new TRectangle(&parent);
    box->SetBounds(20, 10, 50, 30);
    // Starts out aligned so that the later check for None shows SetAnchors cleared it.
    box->SetAlign(TAlignLayout::Top);
    box->SetParent(&parent);
    m_scripter.AddObject("Box", box);

    // The flags come in the order left, top, right, bottom, worth 1, 2, 4 and 8, so True, True,
    // True, False gives 1 + 2 + 4 = 7. The call with nil must pass silently: an error would add to
    // the output.
    EXPECT_EQ(Run("{ Vandrel.SetAnchors(Box, True, True, True, False); Vandrel.SetAnchors(nil, True); "
                  "Out(Box.Anchors); }"),
              QStringList({"7"})); // scripts see the set as its bit mask
    EXPECT_EQ(box->GetAlign(), TAlignLayout::None);
    EXPECT_EQ(box->GetAnchors(), TAnchorKind::akLeft | TAnchorKind::akTop | TAnchorKind::akRight);
    // Taken after the script ran, so the comparison covers only the resize. With left and right
    // both anchored, widening the parent from 200 to 300 keeps x and adds the 100 to the width.
    const QRectF before = box->BoundsRect();
    parent.SetBounds(0, 0, 300, 100);
    EXPECT_EQ(box->BoundsRect(), QRectF(before.x(), before.y(), before.width() + 100, before.height()));

    // Left-out flags are False: no side at all.
    Run("{ Vandrel.SetAnchors(Box); }");
    EXPECT_EQ(box->GetAnchors(), TAnchors());
    EXPECT_TRUE(Contains(Run("{ Vandrel.SetAnchors(Vandrel, True, True, False, False); }"), "Invalid class typecast"));
    // The mask also works when written: 12 is 4 + 8, right and bottom.
    Run("{ Box.Anchors = 12; }");
    EXPECT_EQ(box->GetAnchors(), TAnchorKind::akRight | TAnchorKind::akBottom);
}

TEST_F(GlobalObjectMembers, JsonDataSetsAreHandedToTheSession)
{
    // The script drops both results, yet the objects must survive for the checks below; they
    // arrive in call order, the JSON rows first and the parameter's empty set second.
    EXPECT_EQ(Run(R"({ Vandrel.VdDataSetFromJSON('[{"a":1},{"a":2}]'); Vandrel.GetProjectUserDefParam('x'); })"),
              QStringList());
    ASSERT_EQ(m_created.size(), 2);
    auto *rows = dynamic_cast<TDataSet *>(m_created[0]);
    auto *empty = dynamic_cast<TDataSet *>(m_created[1]);
    ASSERT_TRUE(rows && empty);
    EXPECT_EQ(rows->RecordCount(), 2);
    EXPECT_EQ(empty->RecordCount(), 0);
    EXPECT_EQ(m_createdClasses[1], "TVdJsonQuery");
}

TEST_F(GlobalObjectMembers, AssetsGoThroughTheHostsSlotsForTheObjectsOwnFolder)
{
    // No host: an empty list and an empty text.
    EXPECT_EQ(Run("var L; { L = Vandrel.GetAssets(); Out(L.Count); Out(Vandrel.AddAsset('a.png', 'b.png')); }"),
              QStringList({"0", ""}));

    QStringList asked;
    TVdSystemGlobals::ListAssetsHandler = [&](const QString &folder) {
        asked << "list " + folder;
        return QStringList({folder + "a.png", folder + "b.png"});
    };
    TVdSystemGlobals::AddAssetHandler = [&](const QString &folder, const QString &source, const QString &name) {
        asked << "add " + folder + " " + source + " " + name;
        return folder + name;
    };
    // Set before the path is read, so the expected folder and the one the script's calls use come
    // from the same identity.
    TVdSystemGlobals::SetProjectIdentity("F", "P", "Demo");
    const QString project = TVdSystemGlobals::CurrentAppFilesPath();
    // L[1] is the second entry, as the list counts from 0. The TVanApp made by the script does not
    // share the global object's project folder: its asset goes under Assets/Projects/.
    EXPECT_EQ(Run("var L, V; { L = Vandrel.GetAssets(); Out(L.Count); Out(L[1]); "
                  "Out(Vandrel.AddAsset('/tmp/x.png', 'y.png')); "
                  "V = TVanApp.Create(nil); Out(V.AddAsset('s', 'n')); V.Free; }"),
              QStringList({"2", project + "b.png", project + "y.png", Documents() + "/Assets/Projects/n"}));
    // A single "list" entry shows that Count and L[1] read the returned list without asking the
    // host again.
    EXPECT_EQ(asked, QStringList({"list " + project, "add " + project + " /tmp/x.png y.png",
                                  "add " + Documents() + "/Assets/Projects/ s n"}));
    // The TVanApp was created after the list, yet the list is still last: an object the script
    // constructs itself does not pass through the creation hook.
    EXPECT_EQ(m_createdClasses.last(), "TVdStringList") << "the list goes to the session";
}

TEST_F(GlobalObjectMembers, ImageChooserChecksItsArgumentsBeforeThePicker)
{
    TForm form;
    auto *image = new TImage(&form);
    auto *label = new TLabel(&form);
    m_scripter.AddObject("Frm", &form);
    m_scripter.AddObject("Img", image);
    m_scripter.AddObject("Lbl", label);

    // A left-out second argument gives the same message as one of the wrong class, and nil the
    // same as a non-form.
    const struct {
        const char *script, *message;
    } errors[] = {
        {"{ Vandrel.ImageChooser(nil, Img); }", "ImageChooser: ilk parametre TForm olmalıdır."},
        {"{ Vandrel.ImageChooser(Img, Img); }", "ImageChooser: ilk parametre TForm olmalıdır."},
        {"{ Vandrel.ImageChooser(Frm, Lbl); }", "ImageChooser: ikinci parametre TImage olmalıdır."},
        {"{ Vandrel.ImageChooser(Frm); }", "ImageChooser: ikinci parametre TImage olmalıdır."},
    };
    QList<QPair<TCommonCustomForm *, TImage *>> picks;
    // Installed before the failing calls, so an empty picks afterwards proves the arguments are
    // checked before the handler is reached.
    TVdSystemGlobals::PickImageHandler = [&](TCommonCustomForm *f, TImage *i) { picks.append({f, i}); };
    for (const auto &c : errors)
        EXPECT_TRUE(Contains(Run(QString::fromUtf8(c.script)), QString::fromUtf8(c.message))) << c.script;
    EXPECT_TRUE(picks.isEmpty());

    EXPECT_EQ(Run("{ Vandrel.ImageChooser(Frm, Img); }"), QStringList());
    ASSERT_EQ(picks.size(), 1);
    EXPECT_EQ(picks[0].first, &form);
    EXPECT_EQ(picks[0].second, image);
    TVdSystemGlobals::PickImageHandler = nullptr;
    EXPECT_EQ(Run("{ Vandrel.ImageChooser(Frm, Img); }"), QStringList()) << "no picker: nothing happens";
}

TEST_F(GlobalObjectMembers, CallUserProfileShowsThePanelOnTheGivenFormOnly)
{
    TForm form;
    auto *image = new TImage(&form);
    m_scripter.AddObject("Frm", &form);
    m_scripter.AddObject("Img", image);
    // The identity is given as id, then name, while the panel handler receives name, then id; the
    // expected "form|Ayşe|U-7" pins that swap.
    TVdSystemGlobals::SetUserIdentity("U-7", "Ayşe", 1);
    QStringList shown;
    TVdSystemGlobals::ShowUserProfilePanel = [&](TObject *f, const QString &name, const QString &guid) {
        shown << QString(f == &form ? "form" : "other") + "|" + name + "|" + guid;
    };
    EXPECT_EQ(Run("{ Vandrel.CallUserProfile(Frm); }"), QStringList());
    EXPECT_EQ(shown, QStringList({"form|Ayşe|U-7"}));
    // nil falls back to the object called on, the global object, which is no form.
    for (const char *script : {"{ Vandrel.CallUserProfile(nil); }", "{ Vandrel.CallUserProfile(Img); }"})
        EXPECT_TRUE(Contains(Run(script), "Invalid class typecast")) << script;
    // Still the one entry from the valid call, so the two refused calls never reached the handler.
    EXPECT_EQ(shown.size(), 1);
}

TEST_F(GlobalObjectMembers, SleepAndCallRunsTheBeforeRoutineNowAndTheAfterOneLater)
{
    EXPECT_TRUE(Contains(Run("{ Vandrel.SleepAndCall(-1, 'Before', 'After'); }"),
                         "SleepAndCall: bekleme süresi negatif olamaz."));
    EXPECT_TRUE(m_calls.isEmpty()) << "a negative time calls neither routine";

    // Without an after routine the call blocks for the time.
    QElapsedTimer clock;
    clock.start();
    // The blanks around the name are trimmed before the hook sees it, hence plain "Before" below.
    Run("{ Vandrel.SleepAndCall(40, ' Before ', ''); }");
    EXPECT_GE(clock.elapsed(), 40);
    EXPECT_EQ(m_calls, QStringList({"Before"}));

    // With one, it returns at once (not after the 3 s); the routines come due in the order of
    // their times.
    m_calls.clear();
    clock.restart();
    // The longer delay is queued first, so First arriving before Second shows that due time
    // decides, not call order. Only Now is recorded on return, since the delayed routines need the
    // event loop to run.
    Run("{ Vandrel.SleepAndCall(3000, '', 'Second'); Vandrel.SleepAndCall(10, 'Now', 'First'); }");
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_EQ(m_calls, QStringList({"Now"}));
    // The count includes Now, already recorded, so this waits for the two delayed calls.
    WaitForCalls(3);
    EXPECT_EQ(m_calls, QStringList({"Now", "First", "Second"}));

    // A call that comes due after the project stopped finds no routine hook.
    m_calls.clear();
    // A delay of 0 is still deferred to the event loop, which leaves time to clear the hook before
    // the call comes due. The hook is looked up at that moment, not when the call is queued.
    Run("{ Vandrel.SleepAndCall(0, '', 'Late'); }");
    TVandrelRttiBridge::CallRoutineHook = nullptr;
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_calls.isEmpty());
}

TEST_F(GlobalObjectMembers, NotificationsForwardToTheBridge)
{
    // Must run before the hook is installed below: with none set, the call answers False and
    // leaves its reason for GetLastNotificationError.
    EXPECT_EQ(Run("{ Out(Vandrel.SendNotification('T', 'B', 'U')); Out(Vandrel.GetLastNotificationError()); }"),
              QStringList({"False", "Bildirim alt sistemi şu an bağlı değil (proje henüz tam açılmamış ya da kapanıyor "
                                    "olabilir)."}));
    QStringList sent;
    // The user list arrives as one text, "U1,U2", and the hook's return value becomes the script's
    // answer.
    TVandrelRttiBridge::SendNotifyAllUsersHook = [&](const QString &t, const QString &b, const QString &w) {
        sent << t + "|" + b + "|" + w;
        return true;
    };
    EXPECT_EQ(Run("{ Out(console.SendNotifyAllUsers('T', 'B', 'U1,U2')); }"), QStringList({"True"}));
    EXPECT_EQ(sent, QStringList({"T|B|U1,U2"}));
}

TEST_F(GlobalObjectMembers, StringListNewTellsTheSessionWhenAScriptFreesIt)
{
    EXPECT_EQ(Run("var L; { L = Vandrel.StringListNew(); L.Add('x'); Out(L.Count); Out(L[0]); L.Free; }"),
              QStringList({"1", "x"}));
    EXPECT_EQ(m_createdClasses, QStringList({"TVdStringList"}));
    // Equal lists mean the one list created was reported destroyed exactly once, which also keeps
    // TearDown from deleting it again.
    EXPECT_EQ(m_destroyed, m_created);
}

} // namespace
