#pragma once
// The fixture of the system globals' tests: HOME in a private folder (so Documents is the
// test's own), the globals afresh, and a scripter with the system globals registered plus
// "Out", which collects what a script shows.

#include "Vd.Scripter.h"
#include "Vd.SystemGlobals.h"
#include "Vd.SystemSeams.h"

#include "diConvert.h"
#include "diVirtualMachine.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// "Out": collects what a script shows.
inline void OutProc(void *data, TdiVirtualMachine *m)
{
    static_cast<QStringList *>(data)->append(VariantToText(m->GetInputArg(0)));
}

class SystemGlobals : public testing::Test {
protected:
    void SetUp() override
    {
        m_savedHome = qgetenv("HOME");
        qputenv("HOME", m_home.path().toUtf8());
        TVdSystemGlobals::ReleaseAll();
        m_scripter.OptionExplicit = false;
        TVdSystemGlobals::RegisterTo(&m_scripter);
        m_scripter.DefineMethod("Out", 1, tkNone, nullptr, TGenericProc{&OutProc, &m_out});
    }
    void TearDown() override
    {
        TVdSystemGlobals::ReleaseAll();
        TVdSystemSeams::SetClipboard(nullptr);
        TVdSystemSeams::SetShell(nullptr);
        qputenv("HOME", m_savedHome);
    }

    // Runs a Mirovan program; the lines it showed, or "error: " and the message.
    QStringList Run(const QString &source)
    {
        m_out.clear();
        try {
            m_scripter.SetSourceCode(source);
            m_scripter.Compile();
            m_scripter.Execute();
        } catch (const Exception &e) {
            m_out << QStringLiteral("error: ") + e.Message;
        }
        return m_out;
    }

    QString Documents() const { return m_home.filePath("Documents"); }

    QTemporaryDir m_home;
    QByteArray m_savedHome;
    TVdScripter m_scripter;
    QStringList m_out;
};

inline bool Contains(const QStringList &lines, const QString &text)
{
    return !lines.isEmpty() && lines.last().contains(text);
}
