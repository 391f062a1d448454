/*
 * Carries readings from device sensors to the components that scripts use. Sensor objects store a
 * value and then signal. A process-wide list owns them, filled on first use with the
 * accelerometers that start. A component that turns active picks one sensor from that list and
 * turns its signals into event calls, keeping only a guarded pointer to it. Location works apart
 * from the list: each location sensor makes its own position source on first need and passes on
 * valid fixes while it is active.
 */
#include "System.Sensors.Components.h"

#include <QAccelerometer>
#include <QGeoPositionInfo>
#include <QGeoPositionInfoSource>
#include <QSensor>

void TCustomSensor::SetState(TSensorState state)
{
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT StateChanged();
}

void TCustomMotionSensor::SetReading(double x, double y, double z)
{
    // All three axes are stored before the signal, so a handler never sees a mix of old and new
    // values.
    m_x = x;
    m_y = y;
    m_z = z;
    NotifyData();
}

bool TCustomOrientationSensor::HasProperty(const QString &name) const
{
    for (const QString &p : m_available)
        if (SameText(p, name))
            return true;
    return false;
}

void TCustomOrientationSensor::SetTilt(double x, double y, double z)
{
    m_tilt[0] = x;
    m_tilt[1] = y;
    m_tilt[2] = z;
    NotifyData();
}

void TCustomOrientationSensor::SetHeading(double x, double y, double z)
{
    m_heading[0] = x;
    m_heading[1] = y;
    m_heading[2] = z;
    NotifyData();
}

// ---------------------------------------------------------------------------------------------
// TSensorManager

namespace {

// A motion sensor fed by one of the machine's accelerometers (readings in m/s², reported in g).
class TQtMotionSensor final : public TCustomMotionSensor {
public:
    explicit TQtMotionSensor(const QByteArray &identifier)
        : TCustomMotionSensor(QString::fromLatin1(identifier))
    {
        // The identifier has to be set before Start() connects the back end, because that is when
        // Qt uses it to pick the device.
        m_accelerometer.setIdentifier(identifier);
        // The lambda captures this without a context object; that holds because the accelerometer
        // is a member, so the connection ends with it. A reading of 4.903325 m/s² is passed on as
        // 0.5 g.
        QObject::connect(&m_accelerometer, &QSensor::readingChanged, [this] {
            constexpr double kGravity = 9.80665;
            if (const QAccelerometerReading *r = m_accelerometer.reading())
                SetReading(r->x() / kGravity, r->y() / kGravity, r->z() / kGravity);
        });
    }
    // True when the back end is there and gives readings: a back end whose device or service
    // is missing does not start.
    bool Start() { return m_accelerometer.connectToBackend() && m_accelerometer.start() && m_accelerometer.isActive(); }

private:
    QAccelerometer m_accelerometer;
};

} // namespace

std::vector<std::unique_ptr<TCustomSensor>> &TSensorManager::List()
{
    static std::vector<std::unique_ptr<TCustomSensor>> sensors;
    // The machine's own sensors, once, on first use: none here without an accelerometer.
    static const bool discovered = [] {
        for (const QByteArray &id : QSensor::sensorsForType(QAccelerometer::sensorType)) {
            if (id.startsWith("dummy.")) // Qt's stand-in back end, not a device
                continue;
            auto sensor = std::make_unique<TQtMotionSensor>(id);
            // A sensor that does not start is freed at the end of this pass and never listed.
            if (sensor->Start())
                sensors.push_back(std::move(sensor));
        }
        return true;
    }();
    (void)discovered;
    return sensors;
}

void TSensorManager::Add(std::unique_ptr<TCustomSensor> sensor)
{
    // List() runs discovery first, so added sensors come after the machine's own. Null is ignored.
    if (sensor)
        List().push_back(std::move(sensor));
}

void TSensorManager::Remove(TCustomSensor *sensor)
{
    auto &list = List();
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == sensor) {
            // Listeners hear of the removal while the sensor still exists; the erase then frees it
            // and clears the components' QPointers.
            sensor->SetState(TSensorState::Removed);
            list.erase(it);
            return;
        }
}

void TSensorManager::Clear()
{
    // Discovery has run by now and does not repeat, so the machine's own sensors do not come back.
    List().clear();
}

// ---------------------------------------------------------------------------------------------
// TSensorComponent

void TSensorComponent::SetActive(bool active)
{
    if (active == m_active)
        return;
    // Active stays true even if no sensor is found; another search needs it turned off and on
    // again.
    m_active = active;
    if (!active) {
        Attach(nullptr);
        return;
    }
    const TSensorArray offered = Candidates();
    // The handler may change the index by reference. With two sensors offered, leaving 0 takes the
    // first, 1 the second, and -1 or 2 attaches none.
    int chosen = offered.empty() ? -1 : 0;
    if (!offered.empty())
        m_onSensorChoosing(this, offered, chosen);
    Attach(chosen >= 0 && chosen < int(offered.size()) ? offered[std::size_t(chosen)] : nullptr);
}

void TSensorComponent::Attach(TCustomSensor *sensor)
{
    if (m_sensor)
        QObject::disconnect(m_sensor, nullptr, this, nullptr);
    m_sensor = sensor;
    if (!sensor)
        return;
    QObject::connect(sensor, &TCustomSensor::DataChanged, this, [this] { GuardedCall([this] { m_onDataChanged(this); }); });
    QObject::connect(sensor, &TCustomSensor::StateChanged, this,
                     [this] { GuardedCall([this] { m_onStateChanged(this); }); });
}

// ---------------------------------------------------------------------------------------------
// TLocationSensor

namespace {

TLocationSensor::TSourceFactory &SourceFactory()
{
    static TLocationSensor::TSourceFactory factory;
    return factory;
}

} // namespace

TLocationSensor::TLocationSensor(TComponent *owner) : TFmxObject(owner) {}

TLocationSensor::~TLocationSensor()
{
    if (m_source)
        m_source->stopUpdates();
}

void TLocationSensor::SetSourceFactory(TSourceFactory factory)
{
    SourceFactory() = std::move(factory);
}

void TLocationSensor::EnsureSource()
{
    if (m_sourceMade)
        return;
    // Set before the attempt, so a machine without a source is asked only once, and a factory
    // installed later does not affect this sensor.
    m_sourceMade = true;
    const TSourceFactory &factory = SourceFactory();
    m_source = factory ? factory(this) : QGeoPositionInfoSource::createDefaultSource(this);
    if (!m_source)
        return;
    connect(m_source, &QGeoPositionInfoSource::positionUpdated, this,
            [this](const QGeoPositionInfo &info) { GuardedCall([&] { PositionUpdated(info); }); });
    connect(m_source, &QGeoPositionInfoSource::errorOccurred, this, [this](QGeoPositionInfoSource::Error error) {
        // A timeout is not reported as a failure.
        if (error == QGeoPositionInfoSource::NoError || error == QGeoPositionInfoSource::UpdateTimeoutError)
            return;
        GuardedCall([&] {
            if (OnLocationError)
                OnLocationError(this);
        });
    });
}

bool TLocationSensor::Available()
{
    EnsureSource();
    return m_source != nullptr;
}

void TLocationSensor::SetActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    EnsureSource();
    if (!m_source)
        return;
    if (active)
        m_source->startUpdates();
    else
        m_source->stopUpdates();
}

void TLocationSensor::PositionUpdated(const QGeoPositionInfo &info)
{
    // An update that arrives after deactivation is dropped here.
    if (!m_active || !info.isValid() || !info.coordinate().isValid())
        return;
    // The first fix reports 0, 0 as the old location; after 52.5, 13.4 the next one reports that
    // pair. The last fix is kept across a stop and restart.
    const TLocationCoord2D previous = m_last;
    m_last = {info.coordinate().latitude(), info.coordinate().longitude()};
    if (OnLocationChanged)
        OnLocationChanged(this, previous, m_last);
}
