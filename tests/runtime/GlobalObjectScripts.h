#pragma once
// A scripter with the system globals registered, for tests that drive the global object
// through real scripts: HOME in a private folder, the globals afresh, "Out" collecting what a
// script shows, and the objects scripts are handed kept as a project session would keep them.

#include "Vd.Scripter.h"
#include "Vd.SystemGlobals.h"
#include "Vd.VandrelGlobalObj.h"
#include "Vd.VandrelRttiBridge.h"

#include "diConvert.h"
#include "diVirtualMachine.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

inline void OutProc(void *data, TdiVirtualMachine *m)
{
    static_cast<QStringList *>(data)->append(VariantToText(m->GetInputArg(0)));
}

// HOME in a private folder, the globals afresh, a scripter with the system globals and "Out";
// objects the scripts are handed are collected as a project session would.
class GlobalObjectScripts : public testing::Test {
protected:
    void SetUp() override
    {
        m_savedHome = qgetenv("HOME");
        qputenv("HOME", m_home.path().toUtf8());
        TVdSystemGlobals::ReleaseAll();
        m_scripter.OptionExplicit = false;
        TVdSystemGlobals::RegisterTo(&m_scripter);
        m_scripter.DefineMethod("Out", 1, tkNone, nullptr, TGenericProc{&OutProc, &m_out});
        TVandrelRttiBridge::ObjectCreatedHook = [this](TObject *object) { m_owned.emplace_back(object); };
    }
    void TearDown() override
    {
        TVandrelRttiBridge::ObjectCreatedHook = nullptr;
        m_owned.clear();
        TVdSystemGlobals::ReleaseAll();
        qputenv("HOME", m_savedHome);
    }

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

    QString Path(const QString &relative) const { return m_home.filePath(relative); }
    TVandrelGlobalObj &Global() const { return *TVdSystemGlobals::GlobalObject(); }

    static QByteArray Header(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.read(16) : QByteArray();
    }

    QTemporaryDir m_home;
    QByteArray m_savedHome;
    TVdScripter m_scripter;
    QStringList m_out;
    std::vector<std::unique_ptr<TObject>> m_owned;
};

