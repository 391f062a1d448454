#include "System.Sensors.Components.h"

void TCustomSensor::SetState(TSensorState state)
{
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT StateChanged();
}

void TCustomMotionSensor::SetReading(double x, double y, double z)
{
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

std::vector<std::unique_ptr<TCustomSensor>> &TSensorManager::List()
{
    static std::vector<std::unique_ptr<TCustomSensor>> sensors;
    return sensors;
}

void TSensorManager::Add(std::unique_ptr<TCustomSensor> sensor)
{
    if (sensor)
        List().push_back(std::move(sensor));
}

void TSensorManager::Remove(TCustomSensor *sensor)
{
    auto &list = List();
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == sensor) {
            sensor->SetState(TSensorState::Removed);
            list.erase(it);
            return;
        }
}

void TSensorManager::Clear()
{
    List().clear();
}

// ---------------------------------------------------------------------------------------------
// TSensorComponent

void TSensorComponent::SetActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    if (!active) {
        Attach(nullptr);
        return;
    }
    const TSensorArray offered = Candidates();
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
