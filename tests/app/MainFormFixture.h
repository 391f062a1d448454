#pragma once
// The main form against an in-process platform stand-in: the API and the version check point
// at it, the session starts empty, and helpers let the main thread deliver what the platform
// answered.

#include "../client/ServiceTestFixture.h"
#include "uMainForm.h"

#include <memory>

class MainFormTest : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        TAppSession::SetRemember(false);
        TAppSession::DeleteSessionFile();
    }
    void TearDown() override
    {
        form.reset();
        ServiceTest::TearDown();
        TAppSession::SetRemember(false);
        TAppSession::DeleteSessionFile();
    }

    // Creates the main form and waits for its version check (and what that starts).
    void Start()
    {
        form = std::make_unique<TFrmMain>();
        form->Show();
        Settle();
    }

    // Waits until the version check and every request have been answered and delivered,
    // including the ones an answer starts.
    void Settle()
    {
        do {
            WaitUntil([this] { return !form->VersionCheckRunning(); });
            DrainRequests();
            for (int i = 0; i < 3; ++i)
                QCoreApplication::processEvents();
        } while (TApiClient::PendingRequests() > 0 || form->VersionCheckRunning());
    }

    // A member whose token the session file remembers.
    QString RememberMember(const QString &email)
    {
        const QString token = server.AddMemberWithToken(email, QStringLiteral("secret1"));
        TAppSession::SetRemember(true);
        TAppSession::SetSessionEmail(email);
        TAppSession::SetSessionToken(token);
        return token;
    }

    // Makes the member belong to one project "Demo" of firm "FIRMA" (project code "PROJE").
    void AddProject(const QString &email)
    {
        server.With([&](TStandInData &d) {
            d.Firms.append({"F1", "Firm", "FIRMA"});
            d.Projects.append({"F1", "P1", "Demo", "PROJE", {}, {}});
            TStandInMembership m;
            m.MemberGuid = d.FindMember(email)->Guid;
            m.ProjectGuid = "P1";
            m.UserGuid = "U1";
            d.Memberships.append(m);
        });
    }

    void RequireUpdate()
    {
        server.Script("POST", "Projects/VersControl",
                      {200, R"({"status":true,"data":{"platform":"MacOS","isUpdateRequired":true,)"
                            R"("title":"Yeni sürüm","message":"Güncelleyin.","storeUrl":"https://store.example/app"}})"});
    }

    bool LoginShown() const { return form->Auth()->Canvas()->GetVisible() && !form->AppRoot()->GetVisible(); }
    bool AppsShown() const { return !form->Auth()->Canvas()->GetVisible() && form->AppRoot()->GetVisible(); }

    std::unique_ptr<TFrmMain> form;
};
