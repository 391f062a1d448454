#pragma once
// The signed-in shell's views against the platform stand-in: a member with a token and five
// projects in three firms (two favourites, two used before), a main form to put views on, and
// helpers that let the main thread deliver results.

#include "../client/ServiceTestFixture.h"
#include "ShellTestSupport.h"
#include "Vd.ProjectService.h"
#include "Vd.UrlOpener.h"

#include <QList>

class UrlRecorder : public IUrlOpener {
public:
    bool Open(const QString &url) override
    {
        opened << url;
        return succeed;
    }
    QStringList opened;
    bool succeed = true; // false: as on a machine with no browser
};

// Counts the calls of a notify event bound to it.
struct EventCounter {
    int Count = 0;
    void Hit(TObject *) { ++Count; }
    TNotifyEvent Event() { return TNotifyEvent::Bind<&EventCounter::Hit>(this); }
};

class SignedInTest : public ServiceTest {
protected:
    // WaitUntil that also lets objects freed "later" go, as the application's own event loop
    // does between events (closed script forms are freed that way).
    static bool Await(const std::function<bool()> &done, int ms = 10000)
    {
        return WaitUntil(
            [&] {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return done();
            },
            ms);
    }

    struct SeedProject {
        const char *Firm;
        const char *Guid;
        const char *Name;
        bool Favorite;
        const char *LastAccess; // "" when never opened
    };
    static constexpr const char *kEmail = "uye@ornek.com";
    // In list order, as the stand-in returns them.
    static constexpr SeedProject kProjects[] = {
        {"F1", "P1", "Satış", false, ""},
        {"F1", "P2", "Stok", false, ""},
        {"F2", "P3", "Kasa", true, ""},
        {"F3", "P4", "Depo Sayımı", false, "2026-03-01T09:30:00Z"},
        {"F2", "P5", "Bordro", true, "2026-05-02T14:00:00Z"},
    };

    void SetUp() override
    {
        ServiceTest::SetUp();
        TAppSession::SetSessionToken(server.AddMemberWithToken(kEmail, "pw"));
        TApiClient::TrustCurrentToken();
        server.With([](TStandInData &d) {
            const QString member = d.FindMember(kEmail)->Guid;
            d.Firms.append({"F1", "Anadolu", "ANDLU"});
            d.Firms.append({"F2", "Beta Yazılım", "BETA2"});
            d.Firms.append({"F3", "Depo", "DEPO3"});
            int user = 0;
            for (const SeedProject &p : kProjects) {
                d.Projects.append({p.Firm, p.Guid, QString::fromUtf8(p.Name), "PRJ0" + QString::number(user), {}, {}});
                TStandInMembership m;
                m.MemberGuid = member;
                m.ProjectGuid = p.Guid;
                m.UserGuid = "U" + QString::number(++user);
                m.Profile = user;
                m.Favorite = p.Favorite;
                m.LastAccess = p.LastAccess;
                d.Memberships.append(m);
            }
        });
        host = new TForm;
        host->SetClientSize(390, 844);
        host->Show();
    }
    void TearDown() override
    {
        TUrlOpener::Set(nullptr);
        ServiceTest::TearDown();
        delete host;
        QCoreApplication::processEvents();
    }

    // Waits until every request has been answered and delivered, including the ones an answer
    // starts.
    static void Settle()
    {
        do {
            DrainRequests();
            for (int i = 0; i < 3; ++i)
                QCoreApplication::processEvents();
        } while (TApiClient::PendingRequests() > 0);
    }

    // The member's project list as the platform gives it now.
    QList<TMemberProject> LoadProjects()
    {
        QList<TMemberProject> list;
        bool done = false;
        TProjectService::GetMemberProjects(
            [&](const QList<TMemberProject> &projects) {
                list = projects;
                done = true;
            },
            [&](const QString &message) {
                ADD_FAILURE() << message.toStdString();
                done = true;
            });
        EXPECT_TRUE(WaitUntil([&] { return done; }));
        return list;
    }

    TStandInMembership MembershipOf(const QString &project)
    {
        TStandInMembership found;
        server.With([&](TStandInData &d) {
            for (const auto &m : d.Memberships)
                if (m.ProjectGuid == project)
                    found = m;
        });
        return found;
    }

    TForm *host = nullptr;
};
