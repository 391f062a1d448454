// Script fixtures that need the runtime (forms, controls, the component library): every
// tests/scripts/runtime/<dialect>/NAME.<dialect> runs as a project's main unit through
// `vdrun --runtime`, and what it shows (standard output) must be NAME.out beside it. Each runs
// in an empty directory of its own and must succeed.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

namespace {

// VD_BINARY_DIR names the build tree, so a value of /b gives /b/tools/vdrun/vdrun. The fallback
// applies only when the variable is unset; one set to an empty text is used as it is.
QString RunnerPath()
{
    return qEnvironmentVariable("VD_BINARY_DIR", QStringLiteral("../../build")) + QStringLiteral("/tools/vdrun/vdrun");
}

// A file that cannot be opened reads as an empty text, the same as an empty file, so the caller
// checks that the file exists first. CRLF becomes LF to keep line ends out of the comparison.
QString ReadText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                                       : QString();
}

// A failed ASSERT returns from this helper only, so the caller's loop goes on with the next
// fixture.
void ExpectFixtureOutput(const QString &path, const QString &dialect)
{
    // Drops the dialect and its dot: "a/x.mrv" has 7 characters, 7 - 3 - 1 = 3, which leaves
    // "a/x".
    const QString base = path.left(path.size() - dialect.size() - 1);
    ASSERT_TRUE(QFile::exists(base + QStringLiteral(".out"))) << "no expected output";
    QTemporaryDir workDir;
    ASSERT_TRUE(workDir.isValid());
    QProcess runner;
    runner.setWorkingDirectory(workDir.path());
    // A script that reads its input meets the end of file at once instead of waiting for a
    // terminal.
    runner.setStandardInputFile(QProcess::nullDevice());
    runner.start(RunnerPath(), {QStringLiteral("--runtime"), path});
    ASSERT_TRUE(runner.waitForStarted(10000)) << "cannot start " << RunnerPath().toStdString();
    ASSERT_TRUE(runner.waitForFinished(60000)) << "the runner did not finish";
    const QString out = QString::fromUtf8(runner.readAllStandardOutput()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QString err = QString::fromUtf8(runner.readAllStandardError());
    EXPECT_EQ(out, ReadText(base + QStringLiteral(".out"))) << err.toStdString();
    EXPECT_EQ(runner.exitCode(), 0) << err.toStdString();
}

class RuntimeFixtures : public testing::TestWithParam<const char *> {};

// The parameter serves twice, as the folder's name and as the file extension. An empty folder
// fails the test, since the loop would otherwise pass without running anything.
TEST_P(RuntimeFixtures, ShowTheirExpectedOutput)
{
    const QString dialect = QString::fromLatin1(GetParam());
    const QString sources = qEnvironmentVariable("VD_SOURCE_DIR");
    ASSERT_FALSE(sources.isEmpty()) << "VD_SOURCE_DIR is not set";
    const QDir dir(sources + QStringLiteral("/tests/scripts/runtime/") + dialect);
    const QStringList names = dir.entryList({QStringLiteral("*.") + dialect}, QDir::Files, QDir::Name);
    ASSERT_FALSE(names.isEmpty()) << "no fixtures in " << dir.path().toStdString();
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        ExpectFixtureOutput(dir.absoluteFilePath(name), dialect);
    }
}

INSTANTIATE_TEST_SUITE_P(Dialects, RuntimeFixtures, testing::Values("mrv", "pas", "bas"),
                         [](const testing::TestParamInfo<const char *> &info) { return std::string(info.param); });

} // namespace
