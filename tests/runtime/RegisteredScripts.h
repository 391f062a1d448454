#pragma once
// A project scripter with the whole script API registered (the central registration), HOME in
// a private folder and the system globals afresh, and Pascal units run in it with what they
// showed collected.

#include "EngineTexts.h"
#include "Vd.ScriptRegistry.h"
#include "Vd.SystemGlobals.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

class RegisteredScripts : public testing::Test {
protected:
    void SetUp() override
    {
        m_savedHome = qgetenv("HOME");
        qputenv("HOME", m_home.path().toUtf8());
        TVdSystemGlobals::ReleaseAll();
        TVdScriptRegistry::RegisterTo(&m_scripter);
    }
    void TearDown() override
    {
        TVdSystemGlobals::ReleaseAll();
        qputenv("HOME", m_savedHome);
    }

    // Runs a Pascal unit; what it showed, then "error: " and the message if it failed.
    QStringList Run(const QString &source)
    {
        m_dialogs.Shown.clear();
        TdiDirova *unit = m_scripter.AddScriptOf(slMRVPascal, source);
        m_scripter.SetCurrentScript(unit);
        try {
            m_scripter.Compile();
            m_scripter.Execute();
        } catch (const Exception &e) {
            m_dialogs.Shown << QStringLiteral("error: ") + e.Message;
        }
        return m_dialogs.Shown;
    }

    QTemporaryDir m_home;
    QByteArray m_savedHome;
    TAnsweringDialogs m_dialogs;
    TVdScripter m_scripter;
};
