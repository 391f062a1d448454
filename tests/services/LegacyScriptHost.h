#pragma once
// A scripter with the whole script API registered (the component families included), for tests
// that drive the legacy service classes through real Pascal scripts: "Emit" collects what a
// script shows ("Out" is a Pascal word), Run answers those lines or "error: " and the message.

#include "Vd.ComponentFamilies.h"
#include "Vd.ScriptRegistry.h"
#include "Vd.Scripter.h"
#include "Vd.SystemGlobals.h"

#include "FMX.Ani.h"
#include "FMX.Forms.h"
#include "FMX.ScripterInit.h"
#include "diConvert.h"
#include "diVirtualMachine.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

class LegacyScriptHost : public testing::Test {
protected:
    void SetUp() override
    {
        // Once per process: a home of the run's own, the application object and the engine.
        static const bool started = [] {
            static QTemporaryDir home;
            qputenv("HOME", home.path().toUtf8());
            static int argc = 1;
            static char name[] = "test_services";
            static char *argv[] = {name, nullptr};
            if (!QCoreApplication::instance())
                new QApplication(argc, argv); // lives until the process ends
            TAnimation::SetFinishAtOnce(true);
            RegisterFmxClasses();
            InitializeScripterEngine();
            return true;
        }();
        (void)started;
        VdInstallComponentFamilies();
        m_scripter = std::make_unique<TVdScripter>(); // after the engine has started
        m_scripter->OptionExplicit = false;
        TVdScriptRegistry::RegisterTo(m_scripter.get());
        m_scripter->DefineMethod("Emit", 1, tkNone, nullptr, TGenericProc{&EmitProc, &m_out});
    }
    void TearDown() override { TVdSystemGlobals::ReleaseAll(); }

    QStringList Run(const QString &source)
    {
        m_out.clear();
        try {
            m_scripter->SetCurrentScript(m_scripter->AddScriptOf(slMRVPascal, source));
            m_scripter->Compile();
            m_scripter->Execute();
        } catch (const Exception &e) {
            m_out << QStringLiteral("error: ") + e.Message;
        }
        return m_out;
    }

    std::unique_ptr<TVdScripter> m_scripter;
    QStringList m_out;

private:
    static void EmitProc(void *data, TdiVirtualMachine *m)
    {
        static_cast<QStringList *>(data)->append(VariantToText(m->GetInputArg(0)));
    }
};
