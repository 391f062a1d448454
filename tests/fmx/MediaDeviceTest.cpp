// The Qt Multimedia media device: a short WAV file written here opens with its length, plays,
// stops and seeks without a sound card; files that are missing or not media fail at once with
// a reason. Every wait is bounded.

#include "FMX.Media.Qt.h"
#include "SanitizerBuild.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// Writes a mono 16-bit PCM WAV file of a 440 Hz tone.
void WriteWav(const QString &path, int milliseconds, int sampleRate = 8000)
{
    const quint32 samples = quint32(sampleRate) * quint32(milliseconds) / 1000;
    const quint32 dataBytes = samples * 2;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + dataBytes);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << quint32(sampleRate) << quint32(sampleRate * 2) << quint16(2)
        << quint16(16);
    out.writeRawData("data", 4);
    out << dataBytes;
    for (quint32 i = 0; i < samples; ++i)
        out << qint16(8000 * std::sin(2 * M_PI * 440 * i / sampleRate));
}

// Runs the event loop until the condition holds or the time is up; the condition's last value.
template <typename Condition>
bool WaitFor(Condition condition, int milliseconds = 3000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

class QtMediaDeviceTest : public testing::Test {
protected:
    void SetUp() override
    {
        VD_SKIP_UNDER_SANITIZER("Qt Multimedia");
        ASSERT_TRUE(m_dir.isValid());
        m_wav = m_dir.filePath(QStringLiteral("tone.wav"));
        WriteWav(m_wav, 400);
    }

    QTemporaryDir m_dir;
    QString m_wav;
};

TEST_F(QtMediaDeviceTest, OpensAWavFileWithItsLengthAndPlaysStopsAndSeeks)
{
    auto device = QtMediaDeviceFactory()();
    ASSERT_TRUE(device->Open(m_wav)) << device->LastError().toStdString();
    EXPECT_TRUE(device->LastError().isEmpty());
    EXPECT_NEAR(device->Duration(), 0.4, 0.05);
    EXPECT_FALSE(device->Playing());
    EXPECT_EQ(device->CurrentTime(), 0);

    device->SetCurrentTime(0.1);
    EXPECT_TRUE(WaitFor([&] { return std::abs(device->CurrentTime() - 0.1) < 0.02; }))
        << device->CurrentTime();

    device->SetVolume(0.2f);
    device->Play();
    EXPECT_TRUE(WaitFor([&] { return device->Playing(); }));
    EXPECT_TRUE(WaitFor([&] { return device->CurrentTime() > 0.15; })) << device->CurrentTime();
    device->Stop();
    EXPECT_FALSE(device->Playing());

    // Played through to the end, the device no longer counts as playing.
    device->SetCurrentTime(0);
    device->Play();
    EXPECT_TRUE(WaitFor([&] { return !device->Playing(); })) << device->CurrentTime();

    device->Close();
    EXPECT_FALSE(device->Playing());
}

TEST_F(QtMediaDeviceTest, DrivesTheMediaPlayer)
{
    SetMediaDeviceFactory(QtMediaDeviceFactory());
    {
        TMediaPlayer player;
        EXPECT_EQ(player.GetState(), TMediaState::Unavailable);
        player.SetFileName(m_wav);
        ASSERT_EQ(player.GetState(), TMediaState::Stopped);
        EXPECT_NEAR(player.GetDuration(), 0.4, 0.05);
        player.Play();
        EXPECT_TRUE(WaitFor([&] { return player.GetState() == TMediaState::Playing; }));
        player.Stop();
        EXPECT_EQ(player.GetState(), TMediaState::Stopped);
        player.Clear();
        EXPECT_EQ(player.GetState(), TMediaState::Unavailable);
    }
    SetMediaDeviceFactory({});
}

TEST_F(QtMediaDeviceTest, FilesThatCannotBePlayedFailAtOnceWithAReason)
{
    const QString notMedia = m_dir.filePath(QStringLiteral("notes.wav"));
    {
        QFile file(notMedia);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("this is not a sound, only a few words of text\n");
    }
    const struct {
        QString path;
        const char *reason;
    } cases[] = {
        {m_dir.filePath(QStringLiteral("missing.wav")), "does not exist"},
        {m_dir.path(), "does not exist"},
        {notMedia, "cannot be played"},
    };
    for (const auto &c : cases) {
        auto device = QtMediaDeviceFactory()();
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(device->Open(c.path)) << c.path.toStdString();
        EXPECT_LT(clock.elapsed(), 3500) << c.path.toStdString();
        EXPECT_TRUE(device->LastError().contains(QLatin1String(c.reason))) << device->LastError().toStdString();
        EXPECT_FALSE(device->Playing());
        EXPECT_EQ(device->Duration(), 0);
        device->Play(); // nothing open: nothing happens
        EXPECT_FALSE(device->Playing());
    }
    // A failed file leaves the device usable for the next one.
    auto device = QtMediaDeviceFactory()();
    EXPECT_FALSE(device->Open(notMedia));
    EXPECT_TRUE(device->Open(m_wav)) << device->LastError().toStdString();
    EXPECT_TRUE(device->LastError().isEmpty());
}

} // namespace
