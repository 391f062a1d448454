// Every script fixture of tests/scripts/<dialect>/ runs through the script runner: NAME.mrv
// (.pas, .bas) with its expected output NAME.out beside it, and NAME.in as standard input when
// it exists. The expected output is what the runner prints on standard output followed by its
// standard error (line ends as LF); a fixture whose output holds an error must make the runner
// fail, every other one must make it succeed. Each runs in an empty directory of its own, where
// it may write files under relative names.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

namespace {

QString BuildDir()
{
    // The test runs as build/tests/languages/test_languages.
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return QFileInfo(self).absoluteDir().absoluteFilePath(QStringLiteral("../.."));
}

QString SourceDir()
{
    const QString fromEnvironment = qEnvironmentVariable("VD_SOURCE_DIR");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    // Run by hand: the build tree names its source tree.
    QFile cache(BuildDir() + QStringLiteral("/CMakeCache.txt"));
    if (cache.open(QIODevice::ReadOnly)) {
        const QByteArray key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
        for (const QByteArray &line : cache.readAll().split('\n'))
            if (line.startsWith(key))
                return QString::fromUtf8(line.mid(key.size())).trimmed();
    }
    return QString();
}

QString RunnerPath()
{
    return BuildDir() + QStringLiteral("/tools/vdrun/vdrun");
}

QString ReadText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

QString WithLfLineEnds(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

void ExpectFixtureOutput(const QString &path, const QString &dialect)
{
    const QString base = path.left(path.size() - dialect.size() - 1);
    ASSERT_TRUE(QFile::exists(base + QStringLiteral(".out"))) << "no expected output";
    const QString expected = WithLfLineEnds(ReadText(base + QStringLiteral(".out")));

    QTemporaryDir workDir;
    ASSERT_TRUE(workDir.isValid());
    QProcess runner;
    runner.setWorkingDirectory(workDir.path());
    if (QFile::exists(base + QStringLiteral(".in")))
        runner.setStandardInputFile(base + QStringLiteral(".in"));
    else
        runner.setStandardInputFile(QProcess::nullDevice());
    runner.start(RunnerPath(), {path});
    ASSERT_TRUE(runner.waitForStarted(10000)) << "cannot start " << RunnerPath().toStdString();
    ASSERT_TRUE(runner.waitForFinished(30000)) << "the runner did not finish";

    const QString out = QString::fromUtf8(runner.readAllStandardOutput());
    const QString err = QString::fromUtf8(runner.readAllStandardError());
    EXPECT_EQ(WithLfLineEnds(out + err), expected);
    EXPECT_EQ(runner.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(runner.exitCode(), err.isEmpty() ? 0 : 1) << err.toStdString();
}

class ScriptFixtures : public testing::TestWithParam<const char *> {};

TEST_P(ScriptFixtures, PrintTheirExpectedOutput)
{
    const QString dialect = QString::fromLatin1(GetParam());
    const QString sources = SourceDir();
    ASSERT_FALSE(sources.isEmpty()) << "cannot find the source tree";
    const QDir dir(sources + QStringLiteral("/tests/scripts/") + dialect);
    const QStringList names = dir.entryList({QStringLiteral("*.") + dialect}, QDir::Files, QDir::Name);
    if (names.isEmpty())
        GTEST_SKIP() << "no fixtures in " << dir.path().toStdString();
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        ExpectFixtureOutput(dir.absoluteFilePath(name), dialect);
    }
}

INSTANTIATE_TEST_SUITE_P(Dialects, ScriptFixtures, testing::Values("mrv", "pas", "bas"),
                         [](const testing::TestParamInfo<const char *> &info) { return std::string(info.param); });

} // namespace
