#pragma once
// A signed-in member of one project on an in-process platform stand-in, the API pointed at it,
// and the English UI language.

#include "../client/ServiceTestFixture.h"
#include "../runtime/UiLanguage.h"

#include "PlatformStandIn.h"

class HostServiceTest : public ServiceTest {
protected:
    static constexpr const char *kFirm = "F1";
    static constexpr const char *kProject = "P1";

    void SetUp() override
    {
        ServiceTest::SetUp();
        // Signing in comes first: the lookup by e-mail below dereferences the member that this
        // call adds.
        TAppSession::SetSessionToken(server.AddMemberWithToken("m@x.y", "pw"));
        server.With([](TStandInData &d) {
            const QString member = d.FindMember("m@x.y")->Guid;
            d.Firms.append({kFirm, "Firm", "FIRMA"});
            d.Projects.append({kFirm, kProject, "Demo", "PROJE", {}, {}});
            TStandInMembership m;
            m.MemberGuid = member;
            m.ProjectGuid = kProject;
            m.UserGuid = "U1";
            d.Memberships.append(m);
        });
    }

    // A module row of the project.
    void AddRow(const char *module, const QString &guid, const QString &name, const QString &kind,
                const QString &text, bool deleted = false)
    {
        server.With([&](TStandInData &d) {
            TStandInModuleRow r;
            r.ProjectGuid = kProject;
            r.Module = QString::fromLatin1(module);
            r.ParamGuid = guid;
            r.ParamName = name;
            r.ValueStr = kind;
            r.ValueText = text;
            r.RecDeleted = deleted;
            d.ModuleRows.append(r);
        });
    }

    // As a member it holds the language from before SetUp until after TearDown.
    TPinnedUiLanguage english{English()};
};
