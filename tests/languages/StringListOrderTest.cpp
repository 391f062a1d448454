// A string list sorts, inserts and finds its lines in the order the script's AnsiCompareText
// (AnsiCompareStr when case-sensitive) gives: the user's language's, code points in the C locale.

#include "DialectHost.h"
#include "Languages.MRVPascal.h"

#include "System.Classes.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

struct TLocaleScope {
    QLocale saved;
    explicit TLocaleScope(const QLocale &locale) { QLocale::setDefault(locale); }
    ~TLocaleScope() { QLocale::setDefault(saved); }
};

// Sorts the lines, says whether every neighbour is in the order of the script's compare routine,
// then adds a line to the sorted list and looks a probe up.
QStringList SortRun(bool caseSensitive, const char *lines, const char *added, const char *probe)
{
    TDialectHost<TdiMRVPascalScript> host;
    host.Scripter->DefineClassByRTTI(&TStringList::staticMetaObject);
    const QString cs = caseSensitive ? QStringLiteral("True") : QStringLiteral("False");
    return host.Run(QStringLiteral("var SL, i, ordered;\n"
                                   "begin\n"
                                   "  SL := TStringList.Create;\n"
                                   "  SL.CaseSensitive := %1;\n"
                                   "  SL.CommaText := '%2';\n"
                                   "  SL.Sort;\n"
                                   "  ShowMessage(SL.CommaText);\n"
                                   "  ordered := True;\n"
                                   "  for i := 1 to SL.Count - 1 do\n"
                                   "    if %1 then ordered := ordered and (AnsiCompareStr(SL[i - 1], SL[i]) <= 0)\n"
                                   "    else ordered := ordered and (AnsiCompareText(SL[i - 1], SL[i]) <= 0);\n"
                                   "  if ordered then ShowMessage('in order') else ShowMessage('out of order');\n"
                                   "  SL.Sorted := True;\n"
                                   "  SL.Add('%3');\n"
                                   "  ShowMessage(SL.CommaText);\n"
                                   "  ShowMessage(SL.IndexOf('%4'));\n"
                                   "  SL.Free;\n"
                                   "end.\n")
                        .arg(cs, QString::fromUtf8(lines), QString::fromUtf8(added), QString::fromUtf8(probe)));
}

TEST(StringListOrder, SortsFindsAndInsertsAsTheCompareRoutinesOrder)
{
    const struct {
        QLocale locale;
        bool caseSensitive;
        const char *lines, *sorted, *added, *withAdded, *probe;
        int found;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), false, "apple,banana,ceviz,Zebra,Çay,Éclair",
         "apple,banana,Çay,ceviz,Éclair,Zebra", "çam", "apple,banana,çam,Çay,ceviz,Éclair,Zebra", "ÇAY", 3},
        // Turkish puts Ç after every c.
        {QLocale(QLocale::Turkish, QLocale::Turkey), false, "apple,banana,ceviz,Zebra,Çay,Éclair",
         "apple,banana,ceviz,Çay,Éclair,Zebra", "cam", "apple,banana,cam,ceviz,Çay,Éclair,Zebra", "ÇAY", 4},
        // With case the lower-case letter comes first; a probe in other letters is not found.
        {QLocale(QLocale::English, QLocale::UnitedStates), true, "b,B,a,A,Éclair,eclair",
         "a,A,b,B,eclair,Éclair", "ab", "a,A,ab,b,B,eclair,Éclair", "ÉCLAIR", -1},
        // The C locale orders by code point.
        {QLocale::c(), false, "apple,banana,ceviz,Zebra,Çay,Éclair", "apple,banana,ceviz,Zebra,Çay,Éclair", "Zed",
         "apple,banana,ceviz,Zebra,Zed,Çay,Éclair", "zEBRA", 3},
        {QLocale::c(), true, "b,B,a,A", "A,B,a,b", "C", "A,B,C,a,b", "c", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString() + (c.caseSensitive ? " case-sensitive " : " ") + c.lines);
        const TLocaleScope locale(c.locale);
        const QStringList shown = SortRun(c.caseSensitive, c.lines, c.added, c.probe);
        ASSERT_EQ(shown.size(), 4);
        EXPECT_EQ(shown[0], QString::fromUtf8(c.sorted));
        EXPECT_EQ(shown[1], QStringLiteral("in order"));
        EXPECT_EQ(shown[2], QString::fromUtf8(c.withAdded));
        EXPECT_EQ(shown[3], QString::number(c.found));
    }
}

} // namespace
