#pragma once
// The host's services with a project open in the runner: the member of HostServiceTest, signed
// in, and the runner holding that project (built by a source that never answers, so no script
// runs).

#include "HostFixture.h"
#include "Vd.ProjectRunner.h"

// A project source whose build never answers: the runner keeps the identity, nothing runs.
class SilentSource : public IVdProjectSource {
public:
    void BuildProject(const QString &, const QString &, const QString &, std::function<void(const TVdProject &)>,
                      TFailed) override
    {
    }
    void FetchParam(const QString &, const QString &, const QString &, const QString &,
                    std::function<void(const TVdRemoteParamResult &)>, TFailed) override
    {
    }
    void FetchProjectUserData(const QString &, const QString &, const QString &, std::function<void(const QString &)>,
                              TFailed) override
    {
    }
};

class RunnerServiceTest : public HostServiceTest {
protected:
    static inline const QString kProjectUser = QStringLiteral("U1");

    void SetUp() override
    {
        HostServiceTest::SetUp();
        TApiClient::TrustCurrentToken();
        OpenProject(kFirm, kProject);
        server.ClearLog();
    }
    void TearDown() override
    {
        ProjectRunner().CloseProject();
        HostServiceTest::TearDown();
    }

    static void OpenProject(const QString &firm, const QString &project)
    {
        ProjectRunner().SetProjectSource(std::make_unique<SilentSource>());
        ProjectRunner().OpenProject(firm, project, QStringLiteral("Merhaba"), 1, {}, {}, {}, {});
    }

    // The requests of the path that reached the stand-in.
    QList<TPlatformStandIn::Request> RequestsTo(const QString &path) const
    {
        QList<TPlatformStandIn::Request> found;
        for (const TPlatformStandIn::Request &r : server.Requests())
            if (r.Path.compare(path, Qt::CaseInsensitive) == 0)
                found.append(r);
        return found;
    }
};
