#pragma once
// The services of the project host against the platform stand-in: a member of one project,
// signed in, with that project open in the runner (built by a source that never answers, so
// no script runs).

#include "../client/ServiceTestFixture.h"
#include "Vd.ProjectRunner.h"

#include <QJsonDocument>
#include <QJsonObject>

inline const QString kFirm = QStringLiteral("0b7e4c1a-2d35-4f3e-9a61-7d1f2c3b4a01");
inline const QString kProject = QStringLiteral("1c8f5d2b-3e46-4a4f-8b72-8e2a3d4c5b01");
inline const QString kProjectUser = QStringLiteral("7c1e8a5e-6b79-4d72-be05-b15d6a7e8f01");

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

class HostServiceTest : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        const QString token = server.AddMemberWithToken(QStringLiteral("host@vandrel.app"), QStringLiteral("pw"));
        server.With([](TStandInData &d) {
            const QString member = d.FindMember(QStringLiteral("host@vandrel.app"))->Guid;
            d.Firms.append({kFirm, QStringLiteral("Demir Yazılım"), QStringLiteral("DMRYZ")});
            d.Projects.append({kFirm, kProject, QStringLiteral("Merhaba"), QStringLiteral("HELLO"), {}, {}});
            d.Memberships.append({member, kProject, kProjectUser, 1, false, {}});
        });
        TAppSession::SetSessionToken(token);
        TApiClient::TrustCurrentToken();
        OpenProject(kFirm, kProject);
        server.ClearLog();
    }
    void TearDown() override
    {
        ProjectRunner().CloseProject();
        ServiceTest::TearDown();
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
