// Location, permissions and sensors: the location manager fed by NMEA sentences (Qt
// Positioning's NMEA source over a buffer, in simulation mode), its one fix per start, the
// blocking fetch from a worker and from the main thread, the desktop permissions, the global
// object's location, and the motion sensor's Active for scripts.

#include "LegacyScriptHost.h"

#include "Vd.LegacyLocation.h"
#include "Vd.NativeComponents.h"
#include "Vd.PermissionManager.h"
#include "Vd.SystemGlobals.h"
#include "Vd.VandrelGlobalObj.h"

#include "System.Sensors.Components.h"
#include "System.SysUtils.Format.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QLocale>
#include <QNmeaPositionInfoSource>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <thread>

namespace {

// One RMC sentence with its checksum: a valid fix at lat/lon (degrees, north and east).
QByteArray Rmc(const char *time, double lat, double lon, bool valid = true)
{
    const auto part = [](double degrees, int width) {
        const int whole = int(degrees);
        return QStringLiteral("%1%2").arg(whole, width, 10, QLatin1Char('0')).arg((degrees - whole) * 60, 7, 'f', 4,
                                                                                    QLatin1Char('0'));
    };
    // Without a fix the sentence carries no position at all.
    const QByteArray body = (valid ? QStringLiteral("GPRMC,%1,A,%2,N,%3,E,0.0,0.0,151226,,,A")
                                         .arg(QLatin1String(time), part(lat, 2), part(lon, 3))
                                   : QStringLiteral("GPRMC,%1,V,,,,,,,151226,,,N").arg(QLatin1String(time)))
                                .toLatin1();
    char sum = 0;
    for (const char c : body)
        sum ^= c;
    return '$' + body + '*' + QByteArray::number(uchar(sum), 16).toUpper().rightJustified(2, '0') + "\r\n";
}

// Installs a source factory for the sensors made while it lives: each sensor reads its own
// copy of the sentences (empty: a source that never gives a fix; "none": no source at all).
class TNmeaSource {
public:
    explicit TNmeaSource(QByteArray sentences, bool none = false)
    {
        TLocationSensor::SetSourceFactory([sentences, none](QObject *parent) -> QGeoPositionInfoSource * {
            if (none)
                return nullptr;
            auto *source = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::SimulationMode, parent);
            auto *buffer = new QBuffer(source);
            buffer->setData(sentences);
            buffer->open(QIODevice::ReadOnly);
            source->setDevice(buffer);
            return source;
        });
    }
    ~TNmeaSource() { TLocationSensor::SetSourceFactory({}); }
};

// Runs the main thread's events until done() or the time is up.
template <typename F>
bool PumpUntil(F done, int ms = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// FetchLocationBlocking_BG on a worker thread while the main thread runs its events.
QString FetchOnWorker(TVdLocationManager &manager, uint timeoutMs)
{
    std::atomic<bool> finished = false;
    QString fetched;
    std::thread worker([&] {
        fetched = manager.FetchLocationBlocking_BG(timeoutMs);
        finished = true;
    });
    PumpUntil([&] { return finished.load(); }, int(timeoutMs) + 3000);
    worker.join();
    return fetched;
}

// No fix yet, then a fix a second later, then another one.
const QByteArray kLateFix = Rmc("120000.00", 0, 0, false) + Rmc("120001.00", 41.5, 29.25);
const QByteArray kTwoFixes = kLateFix + Rmc("120002.00", 10.0, 20.0);

} // namespace

class LocationSensors : public LegacyScriptHost {};

TEST_F(LocationSensors, OneFixPerStartInTheSystemNumberFormat)
{
    TNmeaSource source(kTwoFixes);
    TFormatSettingsScope turkish(TFormatSettings::Create(QLocale(QLocale::Turkish, QLocale::Turkey)));
    TVdLocationManager manager;
    EXPECT_EQ(manager.GetLocationInfo(), "0|0"); // new, before any fix
    manager.StartLocationSensor();
    EXPECT_TRUE(manager.PermissionGranted()); // the desktop grants at once
    EXPECT_EQ(manager.GetLocationInfo(), "0|0"); // started, no fix yet
    ASSERT_TRUE(PumpUntil([&] { return manager.GetLocationInfo() != "0|0"; }));
    EXPECT_EQ(manager.GetLocationInfo(), "41,5|29,25");
    // The fix switched the sensor off: the second sentence never arrives.
    EXPECT_FALSE(manager.LocationSensorActive());
    PumpUntil([] { return false; }, 1200);
    EXPECT_EQ(manager.GetLocationInfo(), "41,5|29,25");
}

TEST_F(LocationSensors, TheBlockingFetchWaitsOnAWorkerAndKeepsTheWindowAliveOnTheMainThread)
{
    TNmeaSource source(kLateFix);
    TFormatSettingsScope invariant(TFormatSettings::Invariant());
    {
        TVdLocationManager manager;
        EXPECT_EQ(FetchOnWorker(manager, 5000), "41.5|29.25");
    }
    {
        // On the main thread the wait runs the events: the fix arrives, and a timer of the
        // window fires meanwhile.
        TVdLocationManager manager;
        int ticks = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
        tick.start(10);
        EXPECT_EQ(manager.FetchLocationBlocking_BG(5000), "41.5|29.25");
        EXPECT_GT(ticks, 0);
    }
}

TEST_F(LocationSensors, TheBlockingFetchGivesZeroOnTimeOutOrWithoutASource)
{
    {
        TNmeaSource silent{QByteArray()};
        TVdLocationManager manager;
        int ticks = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
        tick.start(10);
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(manager.FetchLocationBlocking_BG(300), "0|0");
        EXPECT_GE(clock.elapsed(), 250);
        EXPECT_GT(ticks, 5); // the window kept running while it waited
    }
    {
        TNmeaSource none(QByteArray(), true);
        TVdLocationManager manager;
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(manager.FetchLocationBlocking_BG(5000), "0|0"); // nothing to wait for
        EXPECT_EQ(FetchOnWorker(manager, 5000), "0|0");
        EXPECT_LT(clock.elapsed(), 2000);
    }
}

TEST_F(LocationSensors, TheDesktopGrantsEveryPermissionOnTheMainThread)
{
    for (int k = 0; k <= int(TVdPermissionKind::Contacts); ++k) {
        const auto kind = TVdPermissionKind(k);
        EXPECT_EQ(TVdPermissionManager::GetStatus(kind), TVdPermissionStatus::Granted);
        EXPECT_TRUE(TVdPermissionManager::IsGranted(kind));
        QList<TVdPermissionStatus> answers;
        TVdPermissionManager::Request(kind, [&](TVdPermissionStatus s) { answers << s; });
        EXPECT_EQ(answers, QList<TVdPermissionStatus>{TVdPermissionStatus::Granted}); // at once on the main thread
    }
    EXPECT_TRUE(TVdPermissionStatusHelper::CanUse(TVdPermissionStatus::Limited));
    EXPECT_FALSE(TVdPermissionStatusHelper::CanUse(TVdPermissionStatus::Denied));
    TVdPermissionManager::RequestCamera(nullptr); // nothing to call: nothing happens

    // From a worker the answer is queued to the main thread.
    std::atomic<bool> onMain = false, answered = false;
    std::thread worker([&] {
        TVdPermissionManager::RequestLocation([&](TVdPermissionStatus) {
            onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
            answered = true;
        });
    });
    worker.join();
    EXPECT_TRUE(PumpUntil([&] { return answered.load(); }));
    EXPECT_TRUE(onMain);
}

TEST_F(LocationSensors, TheGlobalObjectStartsItsManagerAndStopsItOnReset)
{
    TNmeaSource source(kTwoFixes);
    TFormatSettingsScope invariant(TFormatSettings::Invariant());
    EXPECT_EQ(Run(QStringLiteral("var m;\nbegin\n  Emit(Vandrel.LocationValue); Vandrel.GetCurrentLocation;\n"
                                 "  Emit(Vandrel.LocationIsActive); m := Vandrel.LocationManager;\n"
                                 "  Emit(m.GetLocationInfo);\nend.")),
              (QStringList{"0|0", "True", "0|0"}));
    TVandrelGlobalObj *global = TVdSystemGlobals::GlobalObject();
    ASSERT_NE(global, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return global->LocationValue() != "0|0"; }));
    EXPECT_EQ(Run(QStringLiteral("var m;\nbegin\n  Emit(Vandrel.LocationValue); m := Vandrel.LocationManager;\n"
                                 "  Emit(m.GetLocationInfo);\nend.")),
              (QStringList{"41.5|29.25", "41.5|29.25"}));
    // The manager is the process's: a script cannot free it.
    EXPECT_TRUE(Run(QStringLiteral("var m;\nbegin\n  m := Vandrel.LocationManager; m.Free;\nend."))
                    .value(0)
                    .contains("not owned"));

    global->ResetProjectState(TVdSystemGlobals::AssetsProjectsRoot());
    EXPECT_FALSE(global->property("LocationIsActive").toBool());
    auto *manager = dynamic_cast<TVdLocationManager *>(global->LocationManager());
    ASSERT_NE(manager, nullptr);
    EXPECT_FALSE(manager->LocationSensorActive());
}

TEST_F(LocationSensors, ScriptsSwitchAMotionSensorThroughActive)
{
    // This machine has no accelerometer: Qt Sensors' stand-in back ends are not offered.
    EXPECT_TRUE(TSensorManager::SensorsOf<TCustomMotionSensor>().empty());
    TSensorManager::Add(std::make_unique<TCustomMotionSensor>(QStringLiteral("accelerometer")));
    TVdMotionSensor sensor;
    m_scripter->AddObject(QStringLiteral("S"), &sensor);
    EXPECT_EQ(Run(QStringLiteral("begin S.Active := True; Emit(S.Active); end.")), QStringList{"True"});
    EXPECT_NE(sensor.Sensor(), nullptr);
    EXPECT_EQ(Run(QStringLiteral("begin S.Active := False; Emit(S.Active); end.")), QStringList{"False"});
    EXPECT_FALSE(sensor.GetActive());
    EXPECT_EQ(sensor.Sensor(), nullptr);
    // A machine without sensors: Active takes, no sensor is found, readings stay 0.
    TSensorManager::Clear();
    EXPECT_EQ(Run(QStringLiteral("begin S.Active := True; Emit(S.SensorAccelerationX); end.")), QStringList{"0"});
    EXPECT_EQ(sensor.Sensor(), nullptr);
    sensor.SetActive(false);
    EXPECT_EQ(Run(QStringLiteral("var L: TVdLocationManager;\nbegin\n  L := TVdLocationManager.Create(False);\n"
                                 "  Emit(L.GetLocationInfo); L.Free;\nend.")),
              QStringList{"0|0"});
}
