// An error, at compile time or run time, stands on the line of the statement that caused it in
// every dialect; a Basic statement's own line end does not carry it to the next line.

#include "DialectHost.h"
#include "Languages.Basic.h"
#include "Languages.MRV.h"
#include "Languages.MRVPascal.h"

#include <gtest/gtest.h>

namespace {

enum class TDialect { Mirovan, Pascal, Basic };

// The "Source position: row,col" of the error that compiling, then running, source raises.
template <typename TScript>
QString PositionOfError(const QString &source)
{
    TDialectHost<TScript> host;
    QString error = host.CompileErrorOf(source);
    if (error.isEmpty())
        error = host.RunErrorOf(source);
    const qsizetype at = error.indexOf(QStringLiteral("Source position: "));
    return at < 0 ? error : error.mid(at).section(u'\r', 0, 0).section(u'\n', 0, 0);
}

QString PositionOfError(TDialect dialect, const char *source)
{
    const QString text = QString::fromLatin1(source);
    switch (dialect) {
    case TDialect::Mirovan:
        return PositionOfError<TdiMRVScript>(text);
    case TDialect::Pascal:
        return PositionOfError<TdiMRVPascalScript>(text);
    case TDialect::Basic:
        break;
    }
    return PositionOfError<TdiBasicScript>(text);
}

TEST(ErrorPositions, StandOnTheLineOfTheStatementThatCausedThem)
{
    const struct {
        TDialect dialect;
        const char *source;
        const char *position;
    } cases[] = {
        // A call with too few arguments, the last thing on its line.
        {TDialect::Basic, "Dim t\nt = \"abc\"\nt = Copy(t)\nShowMessage(t)\n", "Source position: 3,11"},
        {TDialect::Basic, "Dim t\nt = \"abc\"\nCopy(t)\n\n\nShowMessage(t)\n", "Source position: 3,7"},
        {TDialect::Basic, "Dim t\nt = \"abc\"\nt = Copy(t) : t = 1\nShowMessage(t)\n", "Source position: 3,13"},
        {TDialect::Basic, "Dim t\nt = \"abc\"\nt = Copy(t)", "Source position: 3,11"},
        {TDialect::Pascal, "var t;\nbegin\n  t := Copy(t);\n  ShowMessage(t);\nend.\n", "Source position: 3,15"},
        {TDialect::Pascal, "var t;\nbegin\n  t := Copy(t)\n\n  ;\nend.\n", "Source position: 3,14"},
        {TDialect::Mirovan, "var t;\n{\n  t = Copy(t);\n  ShowMessage(t);\n}\n", "Source position: 3,14"},
        // Failures while running.
        {TDialect::Basic, "Dim t\nt = \"x\"\nt = StrToInt(t)\nShowMessage(t)\n", "Source position: 3,16"},
        {TDialect::Basic, "Dim t\nt = \"x\"\nIf StrToInt(t) > 0 Then\n  ShowMessage(t)\nEnd If\n", "Source position: 3,15"},
        {TDialect::Pascal, "var t;\nbegin\n  t := 'x';\n  t := StrToInt(t);\nend.\n", "Source position: 4,19"},
        {TDialect::Mirovan, "var t;\n{\n  t = 'x';\n  t = StrToInt(t);\n}\n", "Source position: 4,18"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(PositionOfError(c.dialect, c.source), QString::fromLatin1(c.position));
    }
}

} // namespace
