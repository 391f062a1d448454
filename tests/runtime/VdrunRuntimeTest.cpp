// vdrun --runtime: a unit run as the main unit of a project, its used units found beside it in
// any dialect, the run log on standard error and ShowMessage on standard output.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString RunnerPath()
{
    return qEnvironmentVariable("VD_BINARY_DIR", QStringLiteral("../../build")) + QStringLiteral("/tools/vdrun/vdrun");
}

void Write(const QDir &dir, const char *name, const char *text)
{
    QFile file(dir.filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

struct TRun {
    int Code = -1;
    QString Out;
    QString Err;
};

TRun RunRuntime(const QDir &dir, const char *file, const QByteArray &input = QByteArray())
{
    QProcess runner;
    runner.setWorkingDirectory(dir.path());
    runner.start(RunnerPath(), {QStringLiteral("--runtime"), dir.filePath(QString::fromLatin1(file))});
    if (!runner.waitForStarted(10000))
        return {};
    runner.write(input);
    runner.closeWriteChannel();
    if (!runner.waitForFinished(30000))
        return {};
    return {runner.exitCode(), QString::fromUtf8(runner.readAllStandardOutput()),
            QString::fromUtf8(runner.readAllStandardError())};
}

} // namespace

TEST(VdrunRuntime, RunsAProjectThroughTheRuntime)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QDir dir(temp.path());
    Write(dir, "hello.pas", "uses Lib, Greeter;\nbegin\n  VandrelLog('hi');\n  ShowMessage(Twice(21));\n  Greet('Ann');\n"
                            "  VandrelAskAndCall('Go on?', 'Greeter.SayYes', 'Greeter.SayNo');\nend.\n");
    Write(dir, "Lib.mrv", "function Twice(n)\n{\n  Result = n * 2;\n}\n");
    Write(dir, "Greeter.bas", "Sub Greet(name)\n  ShowMessage(\"hello \" & name)\nEnd Sub\n"
                              "Sub SayYes\n  ShowMessage(\"yes\")\nEnd Sub\nSub SayNo\n  ShowMessage(\"no\")\nEnd Sub\n");

    const TRun yes = RunRuntime(dir, "hello.pas", "y\n");
    EXPECT_EQ(yes.Code, 0) << qPrintable(yes.Err);
    EXPECT_EQ(yes.Out, "42\nhello Ann\nGo on?\nyes\n");
    EXPECT_TRUE(yes.Err.contains(QStringLiteral("[Runtime] Script engine ready\n"))) << qPrintable(yes.Err);
    EXPECT_TRUE(yes.Err.contains(QStringLiteral("[Script] hi\n"))) << qPrintable(yes.Err);

    const TRun endOfInput = RunRuntime(dir, "hello.pas"); // no answer is no
    EXPECT_EQ(endOfInput.Out, "42\nhello Ann\nGo on?\nno\n");
}

TEST(VdrunRuntime, FailuresExitWithOne)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QDir dir(temp.path());
    Write(dir, "broken.pas", "begin\n  x := ;\nend.\n");
    Write(dir, "failing.pas", "begin\n  StrToInt('x');\nend.\n");

    const TRun broken = RunRuntime(dir, "broken.pas");
    EXPECT_EQ(broken.Code, 1);
    EXPECT_TRUE(broken.Err.contains(QStringLiteral("Compile failed: 1 unit(s) have errors."))) << qPrintable(broken.Err);

    const TRun failing = RunRuntime(dir, "failing.pas");
    EXPECT_EQ(failing.Code, 1);
    EXPECT_TRUE(failing.Err.contains(QStringLiteral("[Runtime] Error (RunUnit Main): RUNTIME ERROR"))) << qPrintable(failing.Err);

    EXPECT_EQ(RunRuntime(dir, "missing.pas").Code, 2);
}
