#pragma once
// TMediaPlayer: plays a sound or video file through a media device.
//
// The device is a seam: the player asks the installed factory for one. Without a factory the
// player gets a silent device: it opens any existing file and keeps the state, the position
// stays 0. The program installs the Qt Multimedia device (FMX.Media.Qt.h); tests install their
// own device to drive the player.

#include "FMX.Media.Device.h"
#include "FMX.Types.h"

#include <functional>
#include <memory>

using TMediaDeviceFactory = std::function<std::unique_ptr<IMediaDevice>()>;
// Installs the factory the next players use; an empty one restores the silent device.
void SetMediaDeviceFactory(TMediaDeviceFactory factory);

class TMediaPlayer : public TFmxObject {
    Q_OBJECT
    Q_PROPERTY(QString FileName READ GetFileName WRITE SetFileName)
    Q_PROPERTY(Fmx::TMediaState State READ GetState)
    Q_PROPERTY(double Duration READ GetDuration)
    Q_PROPERTY(double CurrentTime READ GetCurrentTime WRITE SetCurrentTime)
    Q_PROPERTY(float Volume READ GetVolume WRITE SetVolume)

public:
    explicit TMediaPlayer(TComponent *owner = nullptr);
    ~TMediaPlayer() override;

    QString GetFileName() const { return m_fileName; }
    // Opens the file; one that cannot be played leaves the player Unavailable.
    void SetFileName(const QString &fileName);
    TMediaState GetState() const;
    double GetDuration() const;
    double GetCurrentTime() const;
    void SetCurrentTime(double seconds);
    float GetVolume() const { return m_volume; }
    void SetVolume(float volume);

    // Nothing happens while no media is open.
    Q_INVOKABLE void Play();
    Q_INVOKABLE void Stop();
    // Closes the media and forgets the file.
    Q_INVOKABLE void Clear();

private:
    std::unique_ptr<IMediaDevice> m_device;
    QString m_fileName;
    bool m_open = false;
    float m_volume = 1;
};
