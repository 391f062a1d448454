#pragma once
// TVdLocationManager: the device's position for scripts, as one text "latitude|longitude".
//
// Each start asks for the location permission and, once granted, switches the location sensor
// on until the first fix, which is stored (the numbers written with the system's format
// settings, so "41,5|29,25" under Turkish settings) and switches the sensor off again: one fix
// per start. GetLocationInfo reads "0|0" until a fix of the current start has arrived.
//
// FetchLocationBlocking_BG starts a fix and waits for it. Meant for a thread other than the
// main one (the fix arrives on the main thread); called on the main thread it keeps the
// window's events flowing while it waits, so it never freezes the window and the fix can
// still arrive.

#include "System.Classes.h"

#include <QString>

#include <condition_variable>
#include <memory>
#include <mutex>

class TLocationSensor;
struct TLocationCoord2D;

// The last fix as the two texts scripts see.
struct TLocationInfo {
    QString Latitude;
    QString Longitude;
};

class TVdLocationManager : public TPersistent {
    Q_OBJECT

public:
    // Starts the sensor at once when isLocationActive is true.
    Q_INVOKABLE explicit TVdLocationManager(bool isLocationActive = false);
    ~TVdLocationManager() override;

    // Asks for a fix (permission first).
    Q_INVOKABLE void StartLocationSensor();
    Q_INVOKABLE void StopLocationSensor();
    // The same as StopLocationSensor, under its second name.
    Q_INVOKABLE void StopLocationProcess() { StopLocationSensor(); }
    // "latitude|longitude" of the last fix when permission was granted, else "0|0".
    Q_INVOKABLE QString GetLocationInfo() const;
    // Starts a fix and waits at most timeoutMs for it: the fix text, or "0|0" on time-out.
    Q_INVOKABLE QString FetchLocationBlocking_BG(uint TimeoutMs);

    bool LocationSensorActive() const { return FLocationSensorActive; }
    bool PermissionGranted() const { return FPermissionGranted; }

Q_SIGNALS:
    // The wait event was signalled (a fix, a refusal or no sensor); main thread.
    void Signalled();

private:
    void EnsureLocationSensor();
    void SetLocationActive(bool active);
    void LocationChanged(const TLocationCoord2D &newLocation);
    void SetLastValue(const QString &value);
    QString LastValue() const;
    void SetEvent();
    void ResetEvent();
    bool EventSet() const;

    // The manual-reset wait event.
    mutable std::mutex FWaitLock;
    std::condition_variable FWaitEvent;
    bool FWaitSignalled = false;
    QString FLastValue;
    bool FLocationSensorActive = false;
    bool FPermissionGranted = false;
    std::unique_ptr<TLocationSensor> FLocationSensor;
    bool FSensorTried = false;
    TLocationInfo FLocationInfo;
    // Answers to requests of an earlier manager's life never reach a freed one.
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};
