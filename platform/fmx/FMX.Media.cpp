/*
 * Drives one media device per player and supplies a silent one when no factory is installed. The
 * player tracks whether a file is open, and its calls reach the device only while one is;
 * otherwise they do nothing or answer 0 or Unavailable. SetFileName closes the old file before it
 * opens the next, so the device never holds two.
 */
#include "FMX.Media.h"

#include <QFileInfo>

namespace {

// This machine plays no media: the silent device keeps the state only.
class TSilentMediaDevice : public IMediaDevice {
public:
    bool Open(const QString &fileName) override { return QFileInfo(fileName).isFile(); }
    void Close() override { m_playing = false; }
    void Play() override { m_playing = true; }
    void Stop() override { m_playing = false; }
    bool Playing() const override { return m_playing; }
    double Duration() const override { return 0; }
    double CurrentTime() const override { return 0; }
    void SetCurrentTime(double) override {}
    void SetVolume(float) override {}

private:
    bool m_playing = false;
};

TMediaDeviceFactory &Factory()
{
    // A local static is built on first use, so a factory can be installed even during static
    // initialization.
    static TMediaDeviceFactory factory;
    return factory;
}

} // namespace

void SetMediaDeviceFactory(TMediaDeviceFactory factory)
{
    Factory() = std::move(factory);
}

// The device is chosen here for the player's whole life; a factory installed later does not reach
// it.
TMediaPlayer::TMediaPlayer(TComponent *owner)
    : TFmxObject(owner), m_device(Factory() ? Factory()() : std::make_unique<TSilentMediaDevice>())
{
}

TMediaPlayer::~TMediaPlayer()
{
    if (m_open)
        m_device->Close();
}

void TMediaPlayer::SetFileName(const QString &fileName)
{
    if (m_open)
        m_device->Close();
    m_fileName = fileName;
    m_open = !fileName.isEmpty() && m_device->Open(fileName);
    // A volume set while nothing was open is only stored, so it is handed over here.
    if (m_open)
        m_device->SetVolume(m_volume);
}

TMediaState TMediaPlayer::GetState() const
{
    if (!m_open)
        return TMediaState::Unavailable;
    return m_device->Playing() ? TMediaState::Playing : TMediaState::Stopped;
}

double TMediaPlayer::GetDuration() const
{
    return m_open ? m_device->Duration() : 0;
}

double TMediaPlayer::GetCurrentTime() const
{
    return m_open ? m_device->CurrentTime() : 0;
}

void TMediaPlayer::SetCurrentTime(double seconds)
{
    // With a duration of 10, 12 becomes 10 and -3 becomes 0. The inner max keeps the upper bound
    // from falling below the lower one, which std::clamp does not allow.
    if (m_open)
        m_device->SetCurrentTime(std::clamp(seconds, 0.0, std::max(0.0, m_device->Duration())));
}

void TMediaPlayer::SetVolume(float volume)
{
    m_volume = std::clamp(volume, 0.0f, 1.0f);
    if (m_open)
        m_device->SetVolume(m_volume);
}

void TMediaPlayer::Play()
{
    if (m_open)
        m_device->Play();
}

void TMediaPlayer::Stop()
{
    if (m_open)
        m_device->Stop();
}

void TMediaPlayer::Clear()
{
    if (m_open)
        m_device->Close();
    m_open = false;
    m_fileName.clear();
}
