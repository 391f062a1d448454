// Every unit of tests/scripts/pas/runtime/ runs as a project's main unit through
// vdrun --runtime, with the component libraries a project has: NAME.pas prints what it finds
// with ShowMessage, and the runner's standard output must equal NAME.out beside it (line ends
// as LF). Each runs in an empty directory of its own and must end without an error.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString RunnerPath()
{
    return qEnvironmentVariable("VD_BINARY_DIR", QStringLiteral("../../build")) + QStringLiteral("/tools/vdrun/vdrun");
}

QString FixtureDir()
{
    const QString sources = qEnvironmentVariable("VD_SOURCE_DIR");
    const QString root = sources.isEmpty() ? QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../..")
                                           : sources;
    return root + QStringLiteral("/tests/scripts/pas/runtime");
}

QString ReadText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                                          : QString();
}

TEST(RuntimeUnitFixtures, PrintWhatTheyExpect)
{
    const QDir dir(FixtureDir());
    const QStringList names = dir.entryList({QStringLiteral("*.pas")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(names.isEmpty()) << "no units in " << dir.path().toStdString();
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString unit = dir.absoluteFilePath(name);
        const QString expected = ReadText(unit.chopped(4) + QStringLiteral(".out"));
        ASSERT_FALSE(expected.isEmpty()) << "no expected output";
        QTemporaryDir work;
        ASSERT_TRUE(work.isValid());
        QProcess runner;
        runner.setWorkingDirectory(work.path());
        runner.setStandardInputFile(QProcess::nullDevice());
        runner.start(RunnerPath(), {QStringLiteral("--runtime"), unit});
        ASSERT_TRUE(runner.waitForStarted(10000)) << "cannot start " << RunnerPath().toStdString();
        ASSERT_TRUE(runner.waitForFinished(60000)) << "the runner did not finish";
        const QString err = QString::fromUtf8(runner.readAllStandardError());
        EXPECT_EQ(QString::fromUtf8(runner.readAllStandardOutput()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
                  expected)
            << err.toStdString();
        EXPECT_EQ(runner.exitCode(), 0) << err.toStdString();
    }
}

} // namespace
