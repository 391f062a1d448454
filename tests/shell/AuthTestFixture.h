#pragma once
// The signed-out views against the platform stand-in: a main form, the signed-out shell on it,
// the API pointed at the stand-in, an empty session, and helpers that let the main thread
// deliver results and read what the stand-in received or "mailed".

#include "../client/ServiceTestFixture.h"
#include "ShellTestSupport.h"
#include "uAuthShell.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

class AuthTest : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        TAppSession::SetRemember(false);
        host = new TForm;
        host->SetClientSize(390, 844);
        shell = new TAuthShell(host);
        shell->OnSignedIn = TAuthSignedInEvent::Bind<&AuthTest::SignedIn>(this);
        shell->Layout();
        shell->ShowLogin(nullptr);
        host->Show();
    }
    void TearDown() override
    {
        ServiceTest::TearDown();
        delete host;
        QCoreApplication::processEvents();
    }

    void SignedIn(const QString &email) { signedIn << email; }

    // The JSON body of the last request to path.
    QJsonObject LastBody(const QString &path) const
    {
        QJsonObject body;
        for (const auto &request : server.Requests())
            if (request.Path == path)
                body = QJsonDocument::fromJson(request.Body).object();
        return body;
    }
    TPlatformStandIn::Member MemberOf(const QString &email)
    {
        TPlatformStandIn::Member found;
        server.With([&](TPlatformStandIn::Data &d) {
            for (const auto &m : d.Members)
                if (m.Email.compare(email, Qt::CaseInsensitive) == 0)
                    found = m;
        });
        return found;
    }
    // Waits until every request has been answered and delivered, including the ones an answer
    // starts (a sign-in goes on to check the account type).
    void Settle()
    {
        do {
            DrainRequests();
            // A delivered answer may queue the next step before starting its request.
            for (int i = 0; i < 3; ++i)
                QCoreApplication::processEvents();
        } while (TApiClient::PendingRequests() > 0);
    }

    TForm *host = nullptr;
    TAuthShell *shell = nullptr;
    QStringList signedIn;
};
