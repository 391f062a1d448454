#pragma once
// The member's profile page: a coloured header card (initial, name, e-mail, status pill), the
// account card (full name, user code), the preferences card, the log-out and delete-account
// buttons and the version line. It only shows what the main form gives it (SetEmail,
// SetProfile) and reports its two buttons.

#include "FMX.Layouts.h"
#include "FMX.Objects.h"
#include "FMX.StdCtrls.h"
#include "uAppIcons.h"
#include "uAppUi.h"

#include <array>

class TProfileView : public TLayout {
    Q_OBJECT

public:
    explicit TProfileView(TComponent *AOwner = nullptr);

    // Shown until the member's own texts are known.
    static QString PlaceholderEmail();
    static QString DefaultName(); // "Vandrel Kullanıcısı"

    void SetEmail(const QString &AEmail);
    void SetProfile(const QString &ADisplayName, const QString &AUserName, const QString &AName, const QString &ASurname,
                    const QString &AUserCode, const QString &AMemberStatus, const QString &AMemberPoint,
                    const QString &ABiography, const QString &AWebsite);
    // Turns the version line into a link to the new version's address (https only).
    void SetUpdateAvailable(const QString &ANewVersion, const QString &AUrl);
    void RefreshLayout();

    TNotifyEvent OnLogout;
    TNotifyEvent OnDeleteAccount;
    TAppStatusEvent OnStatus; // the update link could not be opened

    // Press handlers (public for the shell's tests).
    void LogoutClick(TObject *Sender);
    void DeleteClick(TObject *Sender);
    void VersionClick(TObject *Sender);

    // For the shell's tests.
    TLayout *Column() const { return FCanvas; }
    TLabel *InitialLabel() const { return FInitial; }
    TLabel *NameLabel() const { return FNameLabel; }
    TLabel *EmailLabel() const { return FEmailLabel; }
    TRectangle *StatusPill() const { return FStatusPill; }
    TLabel *AccountValue(int i) const { return FAccountValues[i]; }
    TRectangle *LogoutButton() const { return FLogoutButton; }
    TRectangle *DeleteButton() const { return FDeleteButton; }
    TPath *LogoutIcon() const { return FLogoutIcon; }
    TLabel *LogoutText() const { return FLogoutText; }
    TPath *DeleteIcon() const { return FDeleteIcon; }
    TLabel *DeleteText() const { return FDeleteText; }
    TLabel *VersionLabel() const { return FVersion; }
    TVertScrollBox *ScrollBox() const { return FScroll; }

private:
    void BuildBar();
    void BuildPage();
    void BuildHero();
    TRectangle *BuildSectionCard(const QString &ACaption, TLabel *&ATitle);
    TLabel *AddAccountRow(TRectangle *ACard, TAppIcon AIcon, const QString &ATitle, const QString &AValue, bool ADivider);
    TRectangle *BuildActionButton(const QString &ACaption, TAppIcon AIcon, bool AFilled, TNotifyEvent AOnClick,
                                  TPath *&AIconControl, TLabel *&AText);
    void ShowInitial(const QString &AText);
    void PlaceIconAndCaption(TPath *AIcon, TLabel *ACaption, float AWidth, float AIconX);
    void ResetMemberTexts();
    void Resized(TObject *Sender);

    TRectangle *FAppBar = nullptr;
    TRectangle *FBarLine = nullptr;
    TLabel *FBarTitle = nullptr;
    TImage *FBarLogo = nullptr;
    TVertScrollBox *FScroll = nullptr;
    TLayout *FPage = nullptr;
    TLayout *FCanvas = nullptr;
    TRectangle *FHero = nullptr;
    TCircle *FHeroGlow = nullptr;
    TRectangle *FAvatar = nullptr;
    TLabel *FInitial = nullptr;
    TLabel *FNameLabel = nullptr;
    TLabel *FEmailLabel = nullptr;
    TRectangle *FStatusPill = nullptr;
    TLabel *FAccountTitle = nullptr;
    TRectangle *FAccountCard = nullptr;
    std::array<TLabel *, 2> FAccountValues{};
    TLabel *FPrefTitle = nullptr;
    TRectangle *FPrefCard = nullptr;
    TRectangle *FLogoutButton = nullptr;
    TPath *FLogoutIcon = nullptr;
    TLabel *FLogoutText = nullptr;
    TRectangle *FDeleteButton = nullptr;
    TPath *FDeleteIcon = nullptr;
    TLabel *FDeleteText = nullptr;
    TLabel *FVersion = nullptr;
    QString FUpdateUrl;

    // What the member's status allows: the pill shows only for a member who is not "0", and
    // every layout keeps to that.
    bool FStatusVisible = true;
    // The display name shown, once the profile has loaded one; a later SetEmail keeps it.
    QString FLoadedName;
    // The trimmed e-mail last given: another member's e-mail drops the loaded texts.
    QString FEmail;
};
