// vdrun --runtime: a unit run as the main unit of a project, its used units found beside it in
// any dialect, the run log on standard error and ShowMessage on standard output.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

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

// The run is a project's: when it ends, what the script made and left is freed, the forms it made
// closed, and what it freed itself is not freed again.
TEST(VdrunRuntime, TheRunsEndFreesWhatTheScriptLeft)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QDir dir(temp.path());
    Write(dir, "left.pas", "var SL, J, MS, B, L, T, F, Freed;\nbegin\n  SL := TStringList.Create;\n"
                           "  J := TJSONObject.Create;\n  MS := TMemoryStream.Create;\n  B := TBitmap.Create(10, 10);\n"
                           "  L := TLabel.Create(nil);\n"
                           "  T := TTimer.Create(nil);\n  F := TForm.Create(nil);\n  L.Parent := F;\n"
                           "  Freed := TStringList.Create;\n  Freed.Free;\n  ShowMessage('done');\nend.\n");
    const TRun run = RunRuntime(dir, "left.pas");
    EXPECT_EQ(run.Code, 0) << qPrintable(run.Err);
    EXPECT_EQ(run.Out, QStringLiteral("done\n"));
    // The runtime's own object and the seven left.
    EXPECT_TRUE(run.Err.contains(QStringLiteral("[Session] Cleanup: 8 objects released\n"))) << qPrintable(run.Err);
    EXPECT_TRUE(run.Err.endsWith(QStringLiteral("[Session] Stopped\n"))) << qPrintable(run.Err);
}

// A form with web browsers that the project leaves open is closed after the run, when the
// program ends too: the pages go before the engine's profile (Qt used to warn of a page that
// outlived its profile, and the sanitizers caught the engine freeing it the wrong way).
TEST(VdrunRuntime, WebBrowsersLeftOpenEndWithTheProgram)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QDir dir(temp.path());
    Write(dir, "web.pas", "var F, W, H;\nbegin\n  F := TForm.Create(nil);\n  W := TVDProWebBrowser.Create(F);\n"
                          "  W.Parent := F;\n  H := TVDProWebBrowser.Create(F);\n  H.Parent := F;\n  F.Show;\n"
                          "  W.Navigate('about:blank');\n  H.LoadHTML('<p>local</p>');\n  ShowMessage('open');\nend.\n");
    const TRun run = RunRuntime(dir, "web.pas");
    EXPECT_EQ(run.Code, 0) << qPrintable(run.Err);
    EXPECT_EQ(run.Out, QStringLiteral("open\n"));
    EXPECT_FALSE(run.Err.contains(QStringLiteral("WebEnginePage still not deleted"))) << qPrintable(run.Err);
    EXPECT_TRUE(run.Err.contains(QStringLiteral("[Session] Stopped\n"))) << qPrintable(run.Err);
}

namespace {

// Fixtures that need the project's script API: tests/scripts/<dialect>/runtime/NAME.<dialect>,
// run by `vdrun --runtime` with NAME.out as the expected standard output; every run succeeds (a
// fixture prints the errors it provokes and catches). NAME.fmx beside it is its form design,
// which makes it a form unit. They live apart from the plain runner's fixtures, which run
// without the project's API.
class RuntimeFixtures : public testing::TestWithParam<const char *> {};

TEST_P(RuntimeFixtures, PrintTheirExpectedOutput)
{
    const QString dialect = QString::fromLatin1(GetParam());
    const QString sources = qEnvironmentVariable("VD_SOURCE_DIR");
    if (sources.isEmpty())
        GTEST_SKIP() << "VD_SOURCE_DIR is not set (run through ctest)";
    const QDir dir(sources + QStringLiteral("/tests/scripts/") + dialect + QStringLiteral("/runtime"));
    const QStringList names = dir.entryList({QStringLiteral("*.") + dialect}, QDir::Files, QDir::Name);
    ASSERT_FALSE(names.isEmpty()) << "no fixtures in " << qPrintable(dir.path());
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        QTemporaryDir temp;
        ASSERT_TRUE(temp.isValid());
        const QDir work(temp.path());
        ASSERT_TRUE(QFile::copy(dir.filePath(name), work.filePath(name)));
        const QString design = QFileInfo(name).completeBaseName() + QStringLiteral(".fmx");
        if (dir.exists(design)) {
            ASSERT_TRUE(QFile::copy(dir.filePath(design), work.filePath(design)));
        }
        QFile expectedFile(dir.filePath(QFileInfo(name).completeBaseName() + QStringLiteral(".out")));
        ASSERT_TRUE(expectedFile.open(QIODevice::ReadOnly)) << "no expected output";
        const QString expected = QString::fromUtf8(expectedFile.readAll());
        const TRun run = RunRuntime(work, name.toUtf8().constData());
        EXPECT_EQ(run.Code, 0) << qPrintable(run.Err);
        EXPECT_EQ(run.Out, expected) << qPrintable(run.Err);
    }
}

INSTANTIATE_TEST_SUITE_P(Dialects, RuntimeFixtures, testing::Values("mrv", "pas", "bas"),
                         [](const testing::TestParamInfo<const char *> &info) { return std::string(info.param); });

} // namespace

// A list's Items.Add runs as the list's AddItem, yet an error on such a line quotes the line as
// the author wrote it and places it where the same line without the call would be.
TEST(VdrunRuntime, AnErrorInAListAddLineQuotesTheLineAsWritten)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QDir dir(temp.path());
    const struct {
        const char *name;
        const char *head;
        const char *line;
        const char *tail;
    } cases[] = {
        {"items.pas", "var CB;\nbegin\n  CB := TComboBox.Create(nil);\n", "  CB.Items.Add(Missing1);", "\nend.\n"},
        {"items.mrv", "var CB;\n{\n  CB = TComboBox.Create(nil);\n", "  CB.Items  .  Add (Missing1);", "\n}\n"},
        {"items.bas", "Dim CB\r\nCB = TComboBox.Create(Nothing)\r\n", "CB.items.ADD(Missing1)", "\r\n"},
    };
    static const QRegularExpression position(QStringLiteral(R"(Source position: (\d+,\d+))"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray line(c.line);
        Write(dir, c.name, QByteArray(c.head + line + c.tail).constData());
        // The same line with a call the preparation leaves alone: the error's place to match.
        QByteArray plain = line;
        plain.replace("tems", "temz").replace("TEMS", "TEMZ");
        const QByteArray twin = QByteArray("twin_") + c.name;
        Write(dir, twin.constData(), QByteArray(c.head + plain + c.tail).constData());

        const TRun run = RunRuntime(dir, c.name);
        const TRun reference = RunRuntime(dir, twin.constData());
        EXPECT_EQ(run.Code, 1);
        EXPECT_TRUE(run.Err.contains(QStringLiteral(": ") + QString::fromLatin1(line).trimmed())) << qPrintable(run.Err);
        EXPECT_FALSE(run.Err.contains(QStringLiteral("AddItem"))) << qPrintable(run.Err);
        const QRegularExpressionMatch at = position.match(run.Err);
        const QRegularExpressionMatch expected = position.match(reference.Err);
        ASSERT_TRUE(at.hasMatch() && expected.hasMatch()) << qPrintable(run.Err) << qPrintable(reference.Err);
        EXPECT_EQ(at.captured(1), expected.captured(1));
    }
}

// A form unit (a design beside it) gets a directive line in front of its text: the errors it
// does not catch, at compile time and at run time, still name the line and column the author
// wrote, the same as the text run as a plain unit.
TEST(VdrunRuntime, UncaughtErrorsNameTheAuthorsLines)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QDir dir(temp.path());
    const struct {
        const char *name;
        const char *source;
    } cases[] = {
        {"compile", "var a;\nbegin\n  a := 1;\n  a := 1 +;\nend.\n"},
        {"run", "var a;\nbegin\n  a := 1;\n  a := StrToInt('x');\nend.\n"},
    };
    static const QRegularExpression position(QStringLiteral(R"(Source position: (\d+),(\d+))"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray form = QByteArray("form_") + c.name;
        Write(dir, (form + ".pas").constData(), c.source);
        Write(dir, (form + ".fmx").constData(), "object Form1: TForm1\n  Caption = 'x'\nend\n");
        const QByteArray plain = QByteArray("plain_") + c.name;
        Write(dir, (plain + ".pas").constData(), c.source);

        const TRun run = RunRuntime(dir, (form + ".pas").constData());
        const TRun reference = RunRuntime(dir, (plain + ".pas").constData());
        EXPECT_EQ(run.Code, 1);
        const QRegularExpressionMatch at = position.match(run.Err);
        ASSERT_TRUE(at.hasMatch()) << qPrintable(run.Err);
        EXPECT_EQ(at.captured(1), "4") << qPrintable(run.Err);
        EXPECT_EQ(at.captured(0), position.match(reference.Err).captured(0)) << qPrintable(reference.Err);
    }
}
