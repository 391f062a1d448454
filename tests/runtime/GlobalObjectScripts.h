#pragma once
// A scripter with the system globals registered, for tests that drive the global object
// through real scripts: HOME in a private folder, the globals afresh, "Out" collecting what a
// script shows, and the objects scripts are handed kept as a project session would keep them.

#include "SystemGlobalsFixture.h"
#include "Vd.VandrelGlobalObj.h"
#include "Vd.VandrelRttiBridge.h"

#include <QFile>

#include <memory>
#include <vector>

// The system globals' fixture, with the objects scripts are handed kept as a project session
// would keep them.
class GlobalObjectScripts : public SystemGlobals {
protected:
    void SetUp() override
    {
        SystemGlobals::SetUp();
        TVandrelRttiBridge::ObjectCreatedHook = [this](TObject *object) { m_owned.emplace_back(object); };
    }
    void TearDown() override
    {
        TVandrelRttiBridge::ObjectCreatedHook = nullptr;
        m_owned.clear();
        SystemGlobals::TearDown();
    }

    QString Path(const QString &relative) const { return m_home.filePath(relative); }
    TVandrelGlobalObj &Global() const { return *TVdSystemGlobals::GlobalObject(); }

    static QByteArray Header(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.read(16) : QByteArray();
    }

    std::vector<std::unique_ptr<TObject>> m_owned;
};

