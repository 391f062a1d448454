// Stand-ins for devices this machine lacks (media, sensors, share sheet, camera, file dialogs):
// the members scripts use, driven from the device side by the tests. Also the records scripts
// see as values.

#include "FMX.ActnList.h"
#include "FMX.Controls.h"
#include "FMX.Dialogs.h"
#include "FMX.Media.h"
#include "FMX.MediaLibrary.Actions.h"
#include "System.Sensors.Components.h"
#include "FmxInput.h"

#include <QMetaProperty>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Open judges by the suffix alone and touches no disk, so "song.mp3" need not exist. Any position
// is stored as given, so a clamp seen in a test comes from the player. The volume starts at -1,
// outside the usual range, to show whether anyone has set it.
struct FakeMediaDevice : IMediaDevice {
    bool Open(const QString &fileName) override { return fileName.endsWith(".mp3"); }
    void Close() override { playing = false; }
    void Play() override { playing = true; }
    void Stop() override { playing = false; }
    bool Playing() const override { return playing; }
    double Duration() const override { return 30; }
    double CurrentTime() const override { return position; }
    void SetCurrentTime(double s) override { position = s; }
    void SetVolume(float v) override { volume = v; }
    bool playing = false;
    double position = 0;
    float volume = -1;
};

TEST(StandIns, AMediaPlayerDrivesItsDevice)
{
    FakeMediaDevice *device = nullptr;
    // The raw pointer is taken before ownership moves to the caller, so device is valid only as
    // long as the player keeps its device.
    SetMediaDeviceFactory([&] {
        auto d = std::make_unique<FakeMediaDevice>();
        device = d.get();
        return d;
    });
    TMediaPlayer player;
    // The factory is put back at once, so only this player gets the fake and the later "silent" is
    // built with the default device. The lambda also refers to a local variable and must not stay
    // installed after the test.
    SetMediaDeviceFactory({});
    player.Play();
    EXPECT_EQ(player.GetState(), TMediaState::Unavailable) << "no media yet";
    player.SetFileName("song.wav");
    EXPECT_EQ(player.GetState(), TMediaState::Unavailable) << "the device refused it";
    // The volume is set while no media is open; the player has to carry it over to the device for
    // the next file, where 0.5 is read back.
    player.SetVolume(0.5f);
    player.SetFileName("song.mp3");
    EXPECT_FLOAT_EQ(device->volume, 0.5f);
    player.Play();
    EXPECT_EQ(player.GetState(), TMediaState::Playing);
    // The fake reports a duration of 30, so a seek to 99 has to end at 30.
    player.SetCurrentTime(99);
    EXPECT_EQ(player.GetCurrentTime(), 30) << "kept inside the media";
    player.Stop();
    EXPECT_EQ(player.GetState(), TMediaState::Stopped);
    player.Clear();
    EXPECT_EQ(player.GetState(), TMediaState::Unavailable);
    EXPECT_TRUE(player.GetFileName().isEmpty());

    TMediaPlayer silent; // this build's own device
    QTemporaryDir dir;
    // An empty file is enough: the default device is expected to play whatever exists under an
    // .mp3 name and to refuse a path with no file.
    QFile file(dir.filePath("a.mp3"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    silent.SetFileName(file.fileName());
    silent.Play();
    EXPECT_EQ(silent.GetState(), TMediaState::Playing);
    silent.SetFileName(dir.filePath("missing.mp3"));
    EXPECT_EQ(silent.GetState(), TMediaState::Unavailable);
}

struct SensorLog : TEventLog {
    int choose = 0;
    QStringList offered;
    // The index is an output: what is written here decides which of the offered sensors the
    // component takes. The names pile up over calls, so a second choice would show in offered.
    void Choosing(TObject *, const TSensorArray &sensors, int &index)
    {
        for (TCustomSensor *s : sensors)
            offered << s->GetName();
        index = choose;
    }
};

TEST(StandIns, SensorsComeFromTheManagerAndReportReadings)
{
    TMotionSensor motion;
    motion.SetActive(true);
    EXPECT_EQ(motion.Sensor(), nullptr) << "this machine has none";
    // Switched off here so that the later SetActive(true) is a real change and looks for a sensor
    // again, now that some are registered.
    motion.SetActive(false);

    // The manager takes ownership and its list is shared by the whole process, which is why the
    // test ends with Clear().
    TSensorManager::Add(std::make_unique<TCustomMotionSensor>("front"));
    TSensorManager::Add(std::make_unique<TCustomOrientationSensor>("compass", QStringList{"HeadingX", "HeadingY"}));
    TSensorManager::Add(std::make_unique<TCustomMotionSensor>("back"));
    SensorLog log;
    // The index counts within the offered list, not within the manager's. With "front" and "back"
    // offered, 1 means "back", although "compass" was the second one registered.
    log.choose = 1;
    motion.SetName("Motion");
    motion.SetOnSensorChoosing(TSensorChoosingEvent::Bind<&SensorLog::Choosing>(&log));
    motion.SetOnDataChanged(log.OnChange());
    motion.SetActive(true);
    EXPECT_EQ(log.offered, QStringList({"front", "back"})) << "motion sensors only";
    ASSERT_NE(motion.Sensor(), nullptr);
    EXPECT_EQ(motion.Sensor()->GetName(), "back");
    // One reading carries three axis values but raises a single change event, logged under the
    // component's name and not the sensor's.
    motion.Sensor()->SetReading(0.12, -0.5, 1);
    EXPECT_DOUBLE_EQ(motion.Sensor()->GetAccelerationX(), 0.12);
    EXPECT_EQ(log.lines, QStringList({"change:Motion"}));

    TOrientationSensor orientation;
    orientation.SetActive(true);
    ASSERT_NE(orientation.Sensor(), nullptr);
    // Property names are matched without regard to case: "headingx" finds the "HeadingX" given at
    // construction.
    EXPECT_TRUE(orientation.Sensor()->HasProperty("headingx"));
    EXPECT_FALSE(orientation.Sensor()->HasProperty("TiltX"));

    // The manager owns the sensor, so the component has to drop its pointer when the sensor is
    // removed; keeping it would leave it dangling.
    TSensorManager::Remove(motion.Sensor());
    EXPECT_EQ(motion.Sensor(), nullptr) << "a removed sensor is let go";
    TSensorManager::Clear();
    EXPECT_EQ(orientation.Sensor(), nullptr);
}

struct FakeShare : IShareSheetService {
    void Share(const QString &text, const QImage &picture) override
    {
        shared << text;
        sizes << picture.size();
    }
    QStringList shared;
    QList<QSize> sizes;
};

struct FakeCamera : ICameraService {
    // The callback is kept instead of being called, so a test decides when the photo arrives, even
    // after the action that asked for it is gone.
    void TakePhoto(int maxWidth, int maxHeight, bool, std::function<void(const QImage &)> done) override
    {
        limits = QSize(maxWidth, maxHeight);
        pending = std::move(done);
    }
    QSize limits;
    std::function<void(const QImage &)> pending;
};

struct PhotoLog : TEventLog {
    QList<QSize> photos;
    void Taken(TBitmap *bitmap) { photos << QSize(bitmap->GetWidth(), bitmap->GetHeight()); }
    // The cast holds only for a share action, so bind this to nothing else. The text it sets turns
    // up in the shared text, which proves that the handler runs before the message is read.
    void Before(TObject *sender) { static_cast<TShowShareSheetAction *>(sender)->SetTextMessage("filled in"); }
};

TEST(StandIns, ActionsRunWhenEnabledAndShareAndCameraGoThroughTheirServices)
{
    TActionList list;
    TEventLog log;
    auto *action = new TAction(&list);
    action->SetName("Act");
    action->SetActionList(&list);
    action->SetOnExecute(log.OnClick());
    EXPECT_EQ(list.ActionCount(), 1);
    EXPECT_TRUE(action->Execute());
    // Execute is called twice but the log holds one click: a disabled action returns false and
    // raises no event.
    action->SetEnabled(false);
    EXPECT_FALSE(action->Execute());
    EXPECT_EQ(log.lines, QStringList({"click:Act"}));
    TObject::Free(action);
    EXPECT_EQ(list.ActionCount(), 0) << "a freed action leaves its list";

    TShowShareSheetAction share;
    PhotoLog photoLog;
    share.SetOnBeforeExecute(TNotifyEvent::Bind<&PhotoLog::Before>(&photoLog));
    EXPECT_FALSE(share.Execute()) << "no share sheet on this machine";
    auto sheet = std::make_shared<FakeShare>();
    SetShareSheetService(sheet);
    share.Bitmap()->SetSize(8, 4);
    EXPECT_TRUE(share.Execute());
    // The service is global and has to be taken out for later tests. The local shared pointer
    // keeps the fake alive for the checks that follow.
    SetShareSheetService(nullptr);
    EXPECT_EQ(sheet->shared, QStringList({"filled in"}));
    EXPECT_EQ(sheet->sizes, QList<QSize>({QSize(8, 4)}));

    // Declared outside the block so that the camera and its stored callback outlive the action.
    auto camera = std::make_shared<FakeCamera>();
    {
        TTakePhotoFromCameraAction take;
        take.SetName("Camera");
        take.SetOnDidCancelTaking(photoLog.OnExit());
        take.SetOnDidFinishTaking(TOnDidFinishTaking::Bind<&PhotoLog::Taken>(&photoLog));
        // With no camera service installed the action reports a cancel, which the borrowed OnExit
        // handler logs as "exit:Camera".
        take.Execute();
        EXPECT_EQ(photoLog.lines, QStringList({"exit:Camera"})) << "no camera: cancelled";
        SetCameraService(camera);
        take.SetMaxWidth(100);
        take.Execute();
        // Only the width was set, so the height limit arrives as 0, which means no limit.
        EXPECT_EQ(camera->limits, QSize(100, 0));
        // The width limit of 100 scales 400 x 200 by a quarter, giving 100 x 50 with the
        // proportions kept.
        QImage photo(400, 200, QImage::Format_ARGB32);
        photo.fill(Qt::red);
        camera->pending(photo);
        EXPECT_EQ(photoLog.photos, QList<QSize>({QSize(100, 50)})) << "fitted into the limits";
        // Leaves a fresh callback waiting in the fake when the end of the block destroys the
        // action.
        take.Execute();
    }
    camera->pending(QImage()); // the action is gone: nothing happens
    SetCameraService(nullptr);
    // The one line is still the cancel from before the camera was installed; the late empty
    // picture added none.
    EXPECT_EQ(photoLog.lines.size(), 1);
}

struct FakeDialogs : IFileDialogs {
    // An empty answer stands for a cancelled dialog. The request is copied so that the test can
    // see what the dialog asked for.
    QString AskSaveFileName(const TSaveDialogRequest &request) override
    {
        asked = request;
        return answer;
    }
    QString answer;
    TSaveDialogRequest asked;
};

TEST(StandIns, ASaveDialogAsksThroughTheInstalledDialogs)
{
    auto dialogs = std::make_shared<FakeDialogs>();
    SetFileDialogs(dialogs);
    TSaveDialog dialog;
    dialog.SetTitle("Export");
    dialog.SetFilter("CSV (*.csv)|*.csv");
    dialog.SetDefaultExt(".csv");
    dialog.SetFileName("old.csv");
    // The answer is still empty here, so Execute returns false and the earlier file name has to
    // survive.
    EXPECT_FALSE(dialog.Execute()) << "cancelled";
    EXPECT_EQ(dialogs->asked.Title, "Export");
    EXPECT_EQ(dialog.GetFileName(), "old.csv");
    // The default extension was given with its dot, and the result still has just one. A name that
    // already has an extension, like "report.txt" below, is left as it is.
    dialogs->answer = "/tmp/report";
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.GetFileName(), "/tmp/report.csv") << "the default extension is added";
    dialogs->answer = "/tmp/report.txt";
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.GetFileName(), "/tmp/report.txt");
    SetFileDialogs(nullptr);
}

TEST(Records, ScriptValuesAreGadgetsWithTheirFields)
{
    struct Case {
        QMetaType type;
        const char *name;
        QStringList fields;
    };
    // The lists are compared in order, so moving a property in its declaration fails this test as
    // surely as renaming it. TValue has to be a gadget too, but with no properties.
    const Case cases[] = {
        {QMetaType::fromType<TPointF>(), "TPointF", {"X", "Y"}},
        {QMetaType::fromType<TRectF>(), "TRectF", {"Left", "Top", "Right", "Bottom", "Width", "Height"}},
        {QMetaType::fromType<TPoint3D>(), "TPoint3D", {"X", "Y", "Z"}},
        {QMetaType::fromType<TGestureEventInfo>(), "TGestureEventInfo",
         {"GestureID", "Location", "Flags", "Angle", "InertiaVector", "Distance", "TapLocation"}},
        {QMetaType::fromType<TShiftState>(), "TShiftState",
         {"Bits", "ssShift", "ssAlt", "ssCtrl", "ssLeft", "ssRight", "ssMiddle", "ssDouble", "ssTouch", "ssPen",
          "ssCommand", "ssHorizontal"}},
        {QMetaType::fromType<TValue>(), "TValue", {}},
    };
    for (const Case &c : cases) {
        // Fatal on purpose: the lines below use the meta-object, which a type that is no gadget
        // may not have.
        ASSERT_TRUE(c.type.flags() & QMetaType::IsGadget) << c.name;
        const QMetaObject *meta = c.type.metaObject();
        EXPECT_STREQ(meta->className(), c.name);
        QStringList fields;
        for (int i = 0; i < meta->propertyCount(); ++i)
            fields << meta->property(i).name();
        EXPECT_EQ(fields, c.fields) << c.name;
    }

    // The shift state is one set: each field is one element's bit.
    TShiftState shift{TShiftStateItem::ssCtrl};
    const QMetaObject *meta = &TShiftState::staticMetaObject;
    // Ctrl is element 2 and alone gives 0b100; writing Shift, element 0, through its property adds
    // 0b001 and must keep the other bit, so Bits becomes 0b101.
    meta->property(meta->indexOfProperty("ssShift")).writeOnGadget(&shift, true);
    EXPECT_EQ(shift.Bits, 0b101);
    EXPECT_TRUE(shift.Has(2));
    // An index past the last element answers false instead of wrapping round to some other bit.
    EXPECT_FALSE(shift.Has(40));

    TRectF r(10, 20, 30, 60);
    EXPECT_EQ(r.Width(), 20);
    EXPECT_TRUE(r.Contains(TPointF(10, 20)));
    EXPECT_FALSE(r.Contains(TPointF(30, 20))) << "the right edge is outside";
    // The two overlap in a 1 x 1 corner, 29 to 30 by 59 to 60. In the next check they share only
    // the edge at x = 30, which does not count.
    EXPECT_TRUE(r.IntersectsWith(TRectF(29, 59, 40, 70)));
    EXPECT_FALSE(r.IntersectsWith(TRectF(30, 20, 40, 70)));
}

TEST(Gestures, AnUnhandledGestureRisesToTheFormAndClicksAreTaps)
{
    struct Log : TEventLog {
        int gestureId = 0;
        bool handle = false;
        void Gesture(TObject *sender, const TGestureEventInfo &info, bool &handled)
        {
            Add("gesture", sender);
            gestureId = info.GestureID;
            handled = handle;
        }
    } log;
    TForm form;
    form.SetName("Form");
    form.SetClientSize(100, 100);
    auto *panel = new TControl(&form);
    panel->SetName("Panel");
    panel->SetBounds(0, 0, 100, 100);
    panel->SetParent(&form);
    // Owned by the form but parented to the panel. The gesture climbs through parents, so the
    // panel hears it before the form does.
    auto *inner = new TControl(&form);
    inner->SetName("Inner");
    inner->SetBounds(10, 10, 50, 50);
    inner->SetParent(panel);
    inner->SetOnTap(log.OnClick());
    panel->SetOnGesture(TGestureEvent::Bind<&Log::Gesture>(&log));
    form.SetOnGesture(TGestureEvent::Bind<&Log::Gesture>(&log));

    TGestureEventInfo info;
    info.GestureID = igiLongTap;
    bool handled = false;
    inner->Gesture(info, handled);
    EXPECT_EQ(log.lines, QStringList({"gesture:Panel", "gesture:Form"}));
    EXPECT_EQ(log.gestureId, igiLongTap);
    log.lines.clear();
    // Once the panel marks the gesture as handled, the climb stops and the form is not told.
    log.handle = true;
    handled = false;
    inner->Gesture(info, handled);
    EXPECT_EQ(log.lines, QStringList({"gesture:Panel"}));

    log.lines.clear();
    form.Show();
    // The point lies within Inner, which spans 10 to 60 both ways. The tap handler logs it as
    // "click:Inner", and no gesture event is raised for a plain click.
    ClickAt(form, {20, 20});
    EXPECT_EQ(log.lines, QStringList({"click:Inner"}));
    inner->Touch()->AddGesture(5);
    inner->Touch()->AddGesture(9);
    EXPECT_EQ(inner->Touch()->GetInteractiveGestures(), TInteractiveGestures(TInteractiveGesture::LongTap));
}

} // namespace
