#pragma once
// Sensors: the device sensors (TCustomMotionSensor, TCustomOrientationSensor), the manager
// that lists them, and the components scripts use (TMotionSensor, TOrientationSensor).
//
// The manager is the device side: on first use it offers the accelerometers Qt Sensors finds
// (as motion sensors fed by their readings); on a machine without one its list starts empty and
// a component finds none (Sensor stays nil, readings read 0). Tests add sensors to the manager
// and set their readings.
//
// TLocationSensor gives positions from Qt Positioning: the system's default position source,
// or the one a test installs (an NMEA log, say). A machine without a source is an ordinary
// state: the sensor reports it through Available and never fires.

#include "FMX.Types.h"

#include <QPointer>

#include <functional>

#include <memory>

class TCustomSensor : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(Fmx::TSensorState State READ GetState)
    Q_PROPERTY(QString Name READ GetName)

public:
    explicit TCustomSensor(QString name) : m_name(std::move(name)) {}
    TSensorState GetState() const { return m_state; }
    void SetState(TSensorState state);
    QString GetName() const { return m_name; }

Q_SIGNALS:
    void DataChanged();
    void StateChanged();

protected:
    void NotifyData() { Q_EMIT DataChanged(); }

private:
    QString m_name;
    TSensorState m_state = TSensorState::Ready;
};

// Accelerations in g along the device's axes.
class TCustomMotionSensor : public TCustomSensor {
    Q_OBJECT
    Q_PROPERTY(double AccelerationX READ GetAccelerationX)
    Q_PROPERTY(double AccelerationY READ GetAccelerationY)
    Q_PROPERTY(double AccelerationZ READ GetAccelerationZ)

public:
    using TCustomSensor::TCustomSensor;
    double GetAccelerationX() const { return m_x; }
    double GetAccelerationY() const { return m_y; }
    double GetAccelerationZ() const { return m_z; }
    // The device reports a reading.
    void SetReading(double x, double y, double z);

private:
    double m_x = 0, m_y = 0, m_z = 0;
};


// Tilt (degrees) and compass heading readings. AvailableProperties names the readings this
// sensor gives ("TiltX", "HeadingX", ...).
class TCustomOrientationSensor : public TCustomSensor {
    Q_OBJECT
    Q_PROPERTY(double TiltX READ GetTiltX)
    Q_PROPERTY(double TiltY READ GetTiltY)
    Q_PROPERTY(double TiltZ READ GetTiltZ)
    Q_PROPERTY(double HeadingX READ GetHeadingX)
    Q_PROPERTY(double HeadingY READ GetHeadingY)
    Q_PROPERTY(double HeadingZ READ GetHeadingZ)
    Q_PROPERTY(QStringList AvailableProperties READ GetAvailableProperties)

public:
    TCustomOrientationSensor(QString name, QStringList available)
        : TCustomSensor(std::move(name)), m_available(std::move(available)) {}
    double GetTiltX() const { return m_tilt[0]; }
    double GetTiltY() const { return m_tilt[1]; }
    double GetTiltZ() const { return m_tilt[2]; }
    double GetHeadingX() const { return m_heading[0]; }
    double GetHeadingY() const { return m_heading[1]; }
    double GetHeadingZ() const { return m_heading[2]; }
    QStringList GetAvailableProperties() const { return m_available; }
    Q_INVOKABLE bool HasProperty(const QString &name) const;
    void SetTilt(double x, double y, double z);
    void SetHeading(double x, double y, double z);

private:
    QStringList m_available;
    double m_tilt[3] = {0, 0, 0};
    double m_heading[3] = {0, 0, 0};
};

using TSensorArray = std::vector<TCustomSensor *>;

// The sensors the device offers; it owns them.
class TSensorManager {
public:
    static void Add(std::unique_ptr<TCustomSensor> sensor);
    // Removes and frees the sensor (components using it lose it).
    static void Remove(TCustomSensor *sensor);
    static void Clear();
    // The sensors of a kind, in the order they were added.
    template <typename T>
    static std::vector<TCustomSensor *> SensorsOf()
    {
        std::vector<TCustomSensor *> out;
        for (const auto &s : List())
            if (qobject_cast<T *>(s.get()))
                out.push_back(s.get());
        return out;
    }

private:
    static std::vector<std::unique_ptr<TCustomSensor>> &List();
};

VD_EVENT_TYPE(TSensorChoosingEvent, TObject *, const TSensorArray &, int &);
Q_DECLARE_METATYPE(TSensorChoosingEvent)

// What the two components share: Active picks a sensor of the kind (OnSensorChoosing may
// choose another index among those offered; an index outside them picks none) and follows
// its readings (OnDataChanged) and state (OnStateChanged).
class TSensorComponent : public TFmxObject {
    Q_OBJECT
    Q_PROPERTY(bool Active READ GetActive WRITE SetActive)
    Q_PROPERTY(TSensorChoosingEvent OnSensorChoosing READ GetOnSensorChoosing WRITE SetOnSensorChoosing)
    Q_PROPERTY(TNotifyEvent OnDataChanged READ GetOnDataChanged WRITE SetOnDataChanged)
    Q_PROPERTY(TNotifyEvent OnStateChanged READ GetOnStateChanged WRITE SetOnStateChanged)

public:
    using TFmxObject::TFmxObject;

    bool GetActive() const { return m_active; }
    void SetActive(bool active);
    TSensorChoosingEvent GetOnSensorChoosing() const { return m_onSensorChoosing; }
    void SetOnSensorChoosing(TSensorChoosingEvent e) { m_onSensorChoosing = e; }
    TNotifyEvent GetOnDataChanged() const { return m_onDataChanged; }
    void SetOnDataChanged(TNotifyEvent e) { m_onDataChanged = e; }
    TNotifyEvent GetOnStateChanged() const { return m_onStateChanged; }
    void SetOnStateChanged(TNotifyEvent e) { m_onStateChanged = e; }

protected:
    virtual TSensorArray Candidates() const = 0;
    TCustomSensor *CurrentSensor() const { return m_sensor; }

private:
    void Attach(TCustomSensor *sensor);

    bool m_active = false;
    QPointer<TCustomSensor> m_sensor;
    TSensorChoosingEvent m_onSensorChoosing;
    TNotifyEvent m_onDataChanged, m_onStateChanged;
};

class TMotionSensor : public TSensorComponent {
    Q_OBJECT
    Q_PROPERTY(TCustomMotionSensor *Sensor READ Sensor)

public:
    explicit TMotionSensor(TComponent *owner = nullptr) : TSensorComponent(owner) {}
    TCustomMotionSensor *Sensor() const { return qobject_cast<TCustomMotionSensor *>(CurrentSensor()); }

protected:
    TSensorArray Candidates() const override { return TSensorManager::SensorsOf<TCustomMotionSensor>(); }
};

class TOrientationSensor : public TSensorComponent {
    Q_OBJECT
    Q_PROPERTY(TCustomOrientationSensor *Sensor READ Sensor)

public:
    explicit TOrientationSensor(TComponent *owner = nullptr) : TSensorComponent(owner) {}
    TCustomOrientationSensor *Sensor() const { return qobject_cast<TCustomOrientationSensor *>(CurrentSensor()); }

protected:
    TSensorArray Candidates() const override { return TSensorManager::SensorsOf<TCustomOrientationSensor>(); }
};

// ---------------------------------------------------------------------------------------------
// Location

class QGeoPositionInfoSource;
class QGeoPositionInfo;

struct TLocationCoord2D {
    double Latitude = 0;
    double Longitude = 0;
};

enum class TLocationActivityType { Other, Automotive, Fitness, OtherNavigation, Airborne };
enum class TAuthorizationType { atNone, atUnauthorized, atWhenInUse, atAlways };

// A source of positions. Active asks the source for updates; Inactive stops them. Each update
// calls OnLocationChanged with the previous and the new coordinates, on the main thread.
class TLocationSensor : public TFmxObject {
    Q_OBJECT
    Q_PROPERTY(bool Active READ GetActive WRITE SetActive)

public:
    // Makes the position source for a sensor (parented to it); nullptr: none on this machine.
    using TSourceFactory = std::function<QGeoPositionInfoSource *(QObject *parent)>;
    using TLocationChanged = std::function<void(TObject *sender, const TLocationCoord2D &oldLocation,
                                                const TLocationCoord2D &newLocation)>;
    using TLocationError = std::function<void(TObject *sender)>;

    explicit TLocationSensor(TComponent *owner = nullptr);
    ~TLocationSensor() override;

    // Replaces the factory every sensor made from now on uses; an empty one puts back the
    // system's default source. For tests and for the program's own choice.
    static void SetSourceFactory(TSourceFactory factory);

    bool GetActive() const { return m_active; }
    void SetActive(bool active);
    // False when the machine offers no position source.
    bool Available();
    TLocationActivityType ActivityType = TLocationActivityType::Other;
    TAuthorizationType UsageAuthorization = TAuthorizationType::atWhenInUse;
    TLocationChanged OnLocationChanged;
    // The source failed (no access, closed, ...): no position will come until the next start.
    TLocationError OnLocationError;

private:
    void EnsureSource();
    void PositionUpdated(const QGeoPositionInfo &info);

    bool m_active = false;
    bool m_sourceMade = false;
    QPointer<QGeoPositionInfoSource> m_source;
    TLocationCoord2D m_last;
};
