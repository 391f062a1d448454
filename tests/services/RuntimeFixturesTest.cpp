// The framework-class fixtures of tests/scripts/runtime/ (json_*.pas, data_*.pas) run through
// vdrun --runtime, the way a project's unit runs: each prints NAME.out on standard output and
// the run succeeds.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Gives a null string when the file cannot be opened. QString compares that equal to an empty one,
// so a fixture without its .out file fails once it prints anything.
QString ReadText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// One test covers all fixtures: a failed EXPECT goes on to the next script, a failed ASSERT ends
// the loop.
TEST(RuntimeFixtures, PrintTheirExpectedOutput)
{
    const QString sources = qEnvironmentVariable("VD_SOURCE_DIR");
    const QString binaries = qEnvironmentVariable("VD_BINARY_DIR");
    if (sources.isEmpty() || binaries.isEmpty())
        GTEST_SKIP() << "run through ctest (VD_SOURCE_DIR, VD_BINARY_DIR)";
    const QString runner = binaries + QStringLiteral("/tools/vdrun/vdrun");
    if (!QFile::exists(runner))
        GTEST_SKIP() << "vdrun is not built";
    const QDir dir(sources + QStringLiteral("/tests/scripts/runtime"));
    const QStringList names = dir.entryList({QStringLiteral("json_*.pas"), QStringLiteral("data_*.pas")}, QDir::Files, QDir::Name);
    // With no names the loop would not run and the test would pass.
    ASSERT_FALSE(names.isEmpty());
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        QTemporaryDir work;
        ASSERT_TRUE(work.isValid());
        QProcess run;
        run.setWorkingDirectory(work.path());
        // A script that reads input meets end of file instead of waiting.
        run.setStandardInputFile(QProcess::nullDevice());
        // The path is absolute because the process starts in the temporary directory.
        run.start(runner, {QStringLiteral("--runtime"), dir.absoluteFilePath(name)});
        ASSERT_TRUE(run.waitForStarted(10000));
        ASSERT_TRUE(run.waitForFinished(60000));
        // Kept in a variable: reading empties the buffer, and both checks print it.
        const QString err = QString::fromUtf8(run.readAllStandardError());
        // chopped(4) drops ".pas", so json_a.pas is compared with json_a.out.
        EXPECT_EQ(QString::fromUtf8(run.readAllStandardOutput()),
                  ReadText(dir.absoluteFilePath(name.chopped(4) + QStringLiteral(".out"))))
            << err.toStdString();
        EXPECT_EQ(run.exitCode(), 0) << err.toStdString();
    }
}

} // namespace
