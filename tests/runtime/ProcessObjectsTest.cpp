// Objects the process holds and hands to scripts (globals, utility objects, members of the
// global object, the database pack's lists) are never the script's to free, whatever way the
// script reached them: Free is refused with the engine's error, the process lives on and the
// object still works. What a script makes itself it still frees.

#include "RegisteredScripts.h"

using ProcessObjects = RegisteredScripts;

TEST_F(ProcessObjects, FreeIsRefusedOnEveryObjectTheProcessHolds)
{
    const QString db = m_home.filePath("held.db");
    ASSERT_EQ(Run(QStringLiteral("begin Vandrel.DBSQLiteConnect('%1', ''); ShowMessage('up'); end.").arg(db)),
              QStringList{"up"});
    const struct {
        const char *Reached; // how the script reaches the object
        const char *Use;     // a use of the object afterwards, shown
        const char *Expected;
    } cases[] = {
        {"Vandrel", "Vandrel.GlobalVariableString + 'ok'", "ok"},
        {"VanApp", "VanApp.GlobalVariableString + 'ok'", "ok"},
        {"Application", "VarToStr(Application.Title <> '#')", "True"},
        {"vdMath", "vdMath.GenerateRandom(4, 5)", "4"},
        {"vdUtils", "'ok'", "ok"},
        {"VandrelOS", "'ok'", "ok"},
        {"Platform", "VarToStr(Platform.OS = Platform.OS)", "True"},
        {"Notification", "VarToStr(Notification.GetDeviceInfo <> '#')", "True"},
        {"vdProLVObjects", "IntToStr(vdProLVObjects.vdText1 - vdProLVObjects.vdText)", "1"},
        {"Vandrel.GlobalVariableStringList", "IntToStr(Vandrel.GlobalVariableStringList.Add('a'))", "0"},
        {"Vandrel.CommonResultJSON", "IntToStr(Vandrel.CommonResultJSON.Count)", "0"},
        {"Vandrel.GlobalBitmap", "IntToStr(Vandrel.GlobalBitmap.Width)", "0"},
        {"Vandrel.DBSQLiteConnection", "VarToStr(Vandrel.DBSQLiteExec('create table if not exists t(a)'))", "True"},
        {"Vandrel.DBSQLiteConnection.Params", "IntToStr(Vandrel.DBSQLiteConnection.Params.IndexOf('DriverID=SQLite'))",
         "0"},
        {"Vandrel.DBSQLiteQuery", "VarToStr(Vandrel.DBSQLiteQuery.Active)", "False"},
        {"Vandrel.DBSQLiteQuery.SQL", "IntToStr(Vandrel.DBSQLiteQuery.SQL.Count)", "0"},
        {"Vandrel.DBSQLServerConnection", "VarToStr(Vandrel.DBSQLServerConnection.Connected)", "False"},
        {"Vandrel.DBSQLServerQuery", "VarToStr(Vandrel.DBSQLServerQuery.Active)", "False"},
    };
    for (const auto &c : cases) {
        const QString reached = QString::fromLatin1(c.Reached);
        // Reached directly, then through a variable: the same object each time.
        const QStringList direct = Run(QStringLiteral("begin %1.Free; end.").arg(reached));
        ASSERT_EQ(direct.size(), 1) << c.Reached;
        EXPECT_TRUE(direct[0].contains("not owned by the script")) << c.Reached << ": " << direct[0].toStdString();
        const QStringList held = Run(QStringLiteral("var o;\nbegin\n  o := %1;\n"
                                                    "  try\n    o.Free;\n  except\n    ShowMessage('refused');\n  end;\n"
                                                    "  ShowMessage(%2);\nend.")
                                         .arg(reached, QString::fromLatin1(c.Use)));
        EXPECT_EQ(held, (QStringList{"refused", QString::fromLatin1(c.Expected)})) << c.Reached;
    }
}

TEST_F(ProcessObjects, WhatTheScriptMakesItFrees)
{
    const QStringList shown = Run(QStringLiteral(
        "var l;\nbegin\n  l := TStringList.Create;\n  l.Add('x');\n  l.Free;\n"
        "  l := Vandrel.StringListNew;\n  l.Free;\n  ShowMessage('freed');\nend."));
    EXPECT_EQ(shown, QStringList{"freed"});
}
