// Every input that once made a fuzzing harness fail, replayed through the same harness body:
// tests/fuzz/crashes/<target>/<name>, target one of those FuzzTargets.h names. Each must now
// end normally (an engine error is a normal end) and leave nothing behind that a sanitizer
// build would report.

#include "FuzzTargets.h"

#include "FMX.Ani.h"
#include "FMX.Forms.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class QtAppEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "test_fuzz";
        static char *argv[] = {name, nullptr};
        new QApplication(argc, argv); // kept until the process ends: forms may outlive a test
        TAnimation::SetFinishAtOnce(true);
        RegisterFmxClasses();
    }
};

[[maybe_unused]] testing::Environment *const environment = testing::AddGlobalTestEnvironment(new QtAppEnvironment);

QString CrashesDir()
{
    return QStringLiteral(VD_FUZZ_CRASHES_DIR);
}

TEST(FuzzReplay, EveryFoundInputEndsNormally)
{
    const QDir crashes(CrashesDir());
    ASSERT_TRUE(crashes.exists()) << crashes.path().toStdString();
    // Scripts may write files under relative names: they go to a folder of the test's own.
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString saved = QDir::currentPath();
    QDir::setCurrent(work.path());
    int replayed = 0;
    for (const QString &target : crashes.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QDir dir(crashes.filePath(target));
        for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
            SCOPED_TRACE((target + QLatin1Char('/') + name).toStdString());
            QFile file(dir.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray input = file.readAll();
            EXPECT_TRUE(fuzz::RunTarget(target.toStdString(), reinterpret_cast<const std::uint8_t *>(input.constData()),
                                        std::size_t(input.size())))
                << "no harness named " << target.toStdString();
            ++replayed;
        }
    }
    QDir::setCurrent(saved);
    if (replayed == 0)
        GTEST_SKIP() << "no inputs to replay";
}

// Between inputs no event loop runs: each input's deferred deletes are done before the next one,
// or a long run would keep every form it read alive.
TEST(FuzzReplay, DeferredDeletesRunWithEachInput)
{
    bool destroyed = false;
    QObject *left = new QObject;
    QObject::connect(left, &QObject::destroyed, [&destroyed] { destroyed = true; });
    left->deleteLater();
    const QByteArray design = "object Form1: TForm\n  Caption = 'x'\nend\n";
    fuzz::RunTarget("design", reinterpret_cast<const std::uint8_t *>(design.constData()), std::size_t(design.size()));
    EXPECT_TRUE(destroyed);
}

} // namespace
