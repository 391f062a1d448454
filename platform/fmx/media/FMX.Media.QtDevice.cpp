// The Qt Multimedia device: a module of its own, loaded the first time a program opens a sound,
// so that programs which play nothing never load Qt Multimedia.

#include "FMX.Media.Device.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <memory>

namespace {

// How long Open waits for the file to be read before it gives up.
constexpr int OpenTimeoutMs = 3000;

class TQtMediaDevice : public IMediaDevice {
public:
    bool Open(const QString &fileName) override
    {
        m_error.clear();
        const QFileInfo file(fileName);
        if (!file.isFile()) {
            m_error = QStringLiteral("The media file \"%1\" does not exist.").arg(fileName);
            return false;
        }
        // A fresh player per file: a player keeps the error of the file before.
        m_player = std::make_unique<QMediaPlayer>();
        QMediaPlayer &player = *m_player;
        // Without a sound device the FFmpeg back-end's audio renderer writes to nothing and
        // crashes, and without one its clock stands still: the device then keeps the time
        // itself and plays silently.
        m_silent = QMediaDevices::defaultAudioOutput().isNull();
        if (!m_silent)
            player.setAudioOutput(&m_output);
        player.setSource(QUrl::fromLocalFile(file.absoluteFilePath()));
        // Reading the file runs on the event loop; wait for it, bounded.
        QEventLoop loop;
        QTimer timeout;
        timeout.setSingleShot(true);
        QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(&player, &QMediaPlayer::mediaStatusChanged, &loop, [&loop](QMediaPlayer::MediaStatus) {
            loop.quit();
        });
        QObject::connect(&player, &QMediaPlayer::errorOccurred, &loop, &QEventLoop::quit);
        timeout.start(OpenTimeoutMs);
        while (timeout.isActive() && !Settled())
            loop.exec();
        if (player.error() != QMediaPlayer::NoError || player.mediaStatus() == QMediaPlayer::InvalidMedia) {
            m_error = QStringLiteral("The media file \"%1\" cannot be played: %2")
                          .arg(fileName, player.errorString().isEmpty() ? QStringLiteral("unknown format")
                                                                          : player.errorString());
            Close();
            return false;
        }
        if (!Settled()) {
            m_error = QStringLiteral("The media file \"%1\" could not be read in time.").arg(fileName);
            Close();
            return false;
        }
        return true;
    }

    void Close() override
    {
        if (m_player)
            m_player->stop();
        m_player.reset();
        m_running = false;
        m_startAt = 0;
    }

    void Play() override
    {
        if (!m_player)
            return;
        if (m_silent) {
            m_startAt = SilentPosition();
            m_running = true;
            m_clock.start();
        } else {
            m_player->play();
        }
    }
    void Stop() override
    {
        if (!m_player)
            return;
        if (m_silent) {
            m_startAt = SilentPosition();
            m_running = false;
        } else {
            m_player->stop();
        }
    }

    bool Playing() const override
    {
        if (!m_player)
            return false;
        if (m_silent)
            return m_running && SilentPosition() < Duration();
        return m_player->playbackState() == QMediaPlayer::PlayingState &&
               m_player->mediaStatus() != QMediaPlayer::EndOfMedia;
    }

    double Duration() const override { return m_player ? m_player->duration() / 1000.0 : 0; }
    double CurrentTime() const override
    {
        if (!m_player)
            return 0;
        return m_silent ? SilentPosition() : m_player->position() / 1000.0;
    }
    void SetCurrentTime(double seconds) override
    {
        if (!m_player)
            return;
        if (m_silent) {
            m_startAt = std::clamp(seconds, 0.0, Duration());
            if (m_running)
                m_clock.start();
        } else {
            m_player->setPosition(qint64(seconds * 1000.0 + 0.5));
        }
    }
    void SetVolume(float volume) override { m_output.setVolume(volume); }
    QString LastError() const override { return m_error; }

private:
    double SilentPosition() const
    {
        const double at = m_startAt + (m_running ? m_clock.elapsed() / 1000.0 : 0.0);
        return std::min(at, Duration());
    }

    bool Settled() const
    {
        const QMediaPlayer &player = *m_player;
        const auto status = player.mediaStatus();
        return player.error() != QMediaPlayer::NoError || status == QMediaPlayer::LoadedMedia ||
               status == QMediaPlayer::BufferedMedia || status == QMediaPlayer::BufferingMedia ||
               status == QMediaPlayer::InvalidMedia;
    }

    QAudioOutput m_output;
    std::unique_ptr<QMediaPlayer> m_player;
    QString m_error;
    // No sound device: the time is kept here.
    bool m_silent = false;
    bool m_running = false;
    double m_startAt = 0;
    QElapsedTimer m_clock;
};

} // namespace

extern "C" __attribute__((visibility("default"))) IMediaDevice *VdCreateQtMediaDevice()
{
    // Debian's Qt Multimedia ships two back-ends; the FFmpeg one needs no further plugins.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    return new TQtMediaDevice;
}
