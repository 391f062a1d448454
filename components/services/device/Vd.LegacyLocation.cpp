// The location manager: permission, one fix per start, the blocking fetch.

#include "Vd.LegacyLocation.h"

#include "Vd.PermissionManager.h"

#include "System.Sensors.Components.h"
#include "System.SysUtils.Format.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <limits>

namespace {

// The answer wherever there is no usable position: no sensor, no permission, an error or a
// timeout.
const QString kNoFix = QStringLiteral("0|0");

// Without an application object every thread counts as the main one, so the fetch then starts the
// sensor directly instead of queueing the call.
bool OnMainThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

} // namespace

TVdLocationManager::TVdLocationManager(bool isLocationActive)
    : FLastValue(kNoFix), FLocationSensorActive(isLocationActive)
{
    if (isLocationActive)
        StartLocationSensor();
}

// The flag falls first, so a permission answer that comes after destruction returns before it
// touches any member.
TVdLocationManager::~TVdLocationManager()
{
    *FAlive = false;
    StopLocationSensor();
}

void TVdLocationManager::EnsureLocationSensor()
{
    if (FSensorTried)
        return;
    // Set before the availability check: a machine without a source is asked once, and
    // FLocationSensor stays null from then on.
    FSensorTried = true;
    auto sensor = std::make_unique<TLocationSensor>();
    sensor->UsageAuthorization = TAuthorizationType::atWhenInUse;
    sensor->ActivityType = TLocationActivityType::Other;
    if (!sensor->Available())
        return; // no position source on this machine: no sensor
    sensor->OnLocationChanged = [this](TObject *, const TLocationCoord2D &, const TLocationCoord2D &newLocation) {
        LocationChanged(newLocation);
    };
    // A source that fails gives no fix until the next start: whoever waits stops waiting.
    sensor->OnLocationError = [this](TObject *) {
        SetLocationActive(false);
        SetEvent();
    };
    FLocationSensor = std::move(sensor);
}

void TVdLocationManager::StartLocationSensor()
{
    EnsureLocationSensor();
    FLocationInfo = {};
    if (!FLocationSensor) {
        SetLastValue(kNoFix);
        SetEvent();
        return;
    }
    // The callback holds its own copy of FAlive, because it may run when this object is gone and
    // must not read the member then.
    TVdPermissionManager::RequestLocation([this, alive = FAlive](TVdPermissionStatus status) {
        if (!*alive)
            return;
        // Must be stored before SetLocationActive, which switches the sensor on only with
        // permission.
        FPermissionGranted = TVdPermissionStatusHelper::CanUse(status);
        if (FPermissionGranted) {
            SetLocationActive(true);
        } else {
            SetLocationActive(false);
            SetLastValue(kNoFix);
            SetEvent();
        }
    });
}

// Raises no event: a fetch that is waiting goes on until its timeout. The last fix stays readable.
void TVdLocationManager::StopLocationSensor()
{
    SetLocationActive(false);
}

void TVdLocationManager::SetLocationActive(bool active)
{
    FLocationSensorActive = active;
    if (FLocationSensor)
        FLocationSensor->SetActive(active && FPermissionGranted);
}

void TVdLocationManager::LocationChanged(const TLocationCoord2D &newLocation)
{
    FLocationInfo.Latitude = FloatToStr(newLocation.Latitude);
    FLocationInfo.Longitude = FloatToStr(newLocation.Longitude);
    // Latitude 12 and longitude 34 give "12|34". The value is stored before the event, so whoever
    // wakes reads this fix.
    SetLastValue(FLocationInfo.Latitude + u'|' + FLocationInfo.Longitude);
    SetEvent();
    SetLocationActive(false); // one fix per start
}

QString TVdLocationManager::GetLocationInfo() const
{
    if (!FPermissionGranted || FLocationInfo.Latitude.isEmpty() || FLocationInfo.Longitude.isEmpty())
        return kNoFix;
    return FLocationInfo.Latitude + u'|' + FLocationInfo.Longitude;
}

QString TVdLocationManager::FetchLocationBlocking_BG(uint TimeoutMs)
{
    SetLastValue(kNoFix);
    // Has to come before the start, which may signal at once; a later reset would wipe that signal
    // and the wait would run to its timeout.
    ResetEvent();
    const bool mainThread = OnMainThread();
    const auto start = [this] {
        StartLocationSensor();
        if (!FLocationSensor || !FLocationSensor->GetActive())
            SetEvent(); // refused, or no sensor: nothing to wait for
    };
    // A blocking queued call to an object of the calling thread would deadlock, hence the direct
    // call on the main thread.
    if (mainThread)
        start();
    else
        QMetaObject::invokeMethod(this, start, Qt::BlockingQueuedConnection);

    bool signalled = false;
    if (mainThread) {
        // The fix arrives through this thread's events: keep them flowing while waiting.
        if (!EventSet() && TimeoutMs > 0) {
            QEventLoop loop;
            QTimer timer;
            timer.setSingleShot(true);
            connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
            connect(this, &TVdLocationManager::Signalled, &loop, &QEventLoop::quit);
            // QTimer takes an int: 3000000000 ms is cut to 2147483647 instead of turning negative.
            timer.start(int(std::min<uint>(TimeoutMs, uint(std::numeric_limits<int>::max()))));
            // Checked again once connected: a quit sent before exec has no effect, so an earlier
            // signal would be missed.
            if (!EventSet())
                loop.exec();
        }
        signalled = EventSet();
    } else {
        std::unique_lock lock(FWaitLock);
        // The predicate is tested before sleeping, so a signal raised during the start returns at
        // once, and spurious wake-ups are ignored.
        signalled = FWaitEvent.wait_for(lock, std::chrono::milliseconds(TimeoutMs), [this] { return FWaitSignalled; });
    }
    const QString value = LastValue();
    return signalled && !value.isEmpty() ? value : kNoFix;
}

void TVdLocationManager::SetLastValue(const QString &value)
{
    std::lock_guard lock(FWaitLock);
    FLastValue = value;
}

QString TVdLocationManager::LastValue() const
{
    std::lock_guard lock(FWaitLock);
    return FLastValue;
}

// Wakes both kinds of waiter: the condition variable serves a worker thread, Signalled the main
// thread's event loop. The lock is released first, since those woken take it again to read the
// flag.
void TVdLocationManager::SetEvent()
{
    {
        std::lock_guard lock(FWaitLock);
        FWaitSignalled = true;
    }
    FWaitEvent.notify_all();
    Q_EMIT Signalled();
}

void TVdLocationManager::ResetEvent()
{
    std::lock_guard lock(FWaitLock);
    FWaitSignalled = false;
}

bool TVdLocationManager::EventSet() const
{
    std::lock_guard lock(FWaitLock);
    return FWaitSignalled;
}
