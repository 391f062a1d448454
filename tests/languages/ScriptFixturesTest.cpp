// Every script fixture of tests/scripts/<dialect>/ runs through the script runner: NAME.mrv
// (.pas, .bas) with its expected output NAME.out beside it, and NAME.in as standard input when
// it exists. The expected output is what the runner prints on standard output followed by its
// standard error (line ends as LF); a fixture whose output holds an error must make the runner
// fail, every other one must make it succeed.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Fixture {
    QString dialect;
    QString path; // the script
};

QString ScriptsDir()
{
    // This file lives in tests/languages; the fixtures in tests/scripts.
    return QFileInfo(QString::fromUtf8(__FILE__)).absoluteDir().absoluteFilePath(QStringLiteral("../scripts"));
}

QString RunnerPath()
{
    // The test runs from build/tests/languages; the runner is build/tools/vdrun/vdrun.
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return QFileInfo(self).absoluteDir().absoluteFilePath(QStringLiteral("../../tools/vdrun/vdrun"));
}

std::vector<Fixture> Fixtures()
{
    std::vector<Fixture> out;
    for (const char *dialect : {"mrv", "pas", "bas"}) {
        const QString d = QString::fromLatin1(dialect);
        QDir dir(ScriptsDir() + QLatin1Char('/') + d);
        for (const QString &name : dir.entryList({QStringLiteral("*.") + d}, QDir::Files, QDir::Name))
            out.push_back({d, dir.absoluteFilePath(name)});
    }
    return out;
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

class ScriptFixture : public testing::TestWithParam<Fixture> {};

TEST_P(ScriptFixture, PrintsItsExpectedOutput)
{
    const Fixture &fixture = GetParam();
    const QString base = fixture.path.left(fixture.path.size() - fixture.dialect.size() - 1);
    ASSERT_TRUE(QFile::exists(base + QStringLiteral(".out"))) << "no expected output for " << fixture.path.toStdString();
    const QString expected = WithLfLineEnds(ReadText(base + QStringLiteral(".out")));

    QProcess runner;
    if (QFile::exists(base + QStringLiteral(".in")))
        runner.setStandardInputFile(base + QStringLiteral(".in"));
    else
        runner.setStandardInputFile(QProcess::nullDevice());
    runner.start(RunnerPath(), {fixture.path});
    ASSERT_TRUE(runner.waitForStarted(10000)) << "cannot start " << RunnerPath().toStdString();
    ASSERT_TRUE(runner.waitForFinished(30000)) << "the runner did not finish";

    const QString out = QString::fromUtf8(runner.readAllStandardOutput());
    const QString err = QString::fromUtf8(runner.readAllStandardError());
    EXPECT_EQ(WithLfLineEnds(out + err), expected);
    EXPECT_EQ(runner.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(runner.exitCode(), err.isEmpty() ? 0 : 1) << err.toStdString();
}

std::string FixtureName(const testing::TestParamInfo<Fixture> &info)
{
    std::string name = (info.param.dialect + QLatin1Char('_') + QFileInfo(info.param.path).completeBaseName()).toStdString();
    for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptFixture, testing::ValuesIn(Fixtures()), FixtureName);

} // namespace
