#pragma once
// The signed-in home screen: a top bar, then a scrolling page with a greeting, a headline, a
// banner, a search box and a responsive grid of project cards, in three modes (all apps,
// favourites, recently used). It turns the member's project list into entries and cards,
// filters and sorts them, toggles favourites through the platform and reports taps to the main
// form, which opens projects and dialogs.
//
// Cards are built only for the rows in view and a margin around them: the grid's geometry is
// computed for every shown entry, and a pool of cards is bound to the entries that are in view,
// each card passed on to another entry as the page scrolls. A list of 50,000 projects costs its
// entries and a screenful of cards, not a card per project.

#include "FMX.Edit.h"
#include "FMX.Layouts.h"
#include "FMX.Objects.h"
#include "FMX.StdCtrls.h"
#include "System.DateUtils.h"
#include "uAppUi.h"

#include <QList>
#include <array>
#include <deque>
#include <functional>
#include <vector>

struct TMemberProject;

enum class TAppsMode { amAll, amFavorites, amRecent };

// One project as the shell shows it (also what the card events pass).
struct TAppEntry {
    QString Title;
    QString Badge; // the firm's activation code: searched, not shown
    QString FirmGuid;
    QString ProjectGuid;
    QString ProjectActivationCode;
    int MemberProfile = 0;
    QString MetaFileLink;
    QString IconLink;
    TAlphaColor Accent;
    bool Favorite = false;
    bool Recent = false;
    TDateTime LastAccess = 0;
};

// One card's controls, bound to the entry it shows (-1: none, the card is hidden in the pool).
struct TAppTile {
    TRectangle *Card = nullptr;
    TRectangle *Cover = nullptr;
    TLabel *Initial = nullptr;
    TLabel *Title = nullptr;
    TLabel *When = nullptr;
    TRectangle *FavButton = nullptr;
    TPath *FavIcon = nullptr;
    TRectangle *MoreButton = nullptr;
    std::array<TCircle *, 3> MoreDots{};
    TRectangle *Panel = nullptr;
    TRectangle *PanelDivider = nullptr;
    TRectangle *CodeButton = nullptr;
    TLabel *CodeLabel = nullptr;
    TRectangle *LeaveButton = nullptr;
    TLabel *LeaveLabel = nullptr;
    int Entry = -1;
    unsigned Stamp = 0; // the placing pass that last needed it
};

using TAppEntryEvent = std::function<void(const TAppEntry &AEntry)>;

class TAppsView : public TLayout {
    Q_OBJECT

public:
    explicit TAppsView(TComponent *AOwner = nullptr);
    ~TAppsView() override;

    // The accent colours given to the cards by position.
    static TAlphaColor AccentForIndex(int AIndex);
    // The entry a project record becomes at position AIndex of the list.
    static TAppEntry EntryFromProject(const TMemberProject &AProject, int AIndex);
    // The documentation site the banner's button opens.
    static QString DocumentationUrl();

    void SetProjects(const QList<TMemberProject> &AProjects);
    // The list could not be fetched (no connection, a server fault, a reply that cannot be
    // read). With no list shown yet, the page shows the failure and a retry in the place of
    // the empty state; a list shown before stays.
    void SetListFailed(const QString &AMessage);
    // The texts of the failed list's card.
    static QString ListFailedTitle() { return QStringLiteral("Projeler yüklenemedi"); }
    static QString RetryCaption() { return QStringLiteral("Tekrar dene"); }
    // A sign-out: no cards, no search text, and a favourite reply still on its way is dropped.
    void Forget();
    void ShowApplications();
    void ShowFavorites();
    void ShowRecent();
    void SetUser(const QString &AEmail);
    void RefreshLayout();
    // The main form takes the search field out of reach while an overlay or a dialog covers
    // the list (its text stays in view under the dim).
    void SetSearchEditReachable(bool AReachable);
    void SetRefreshEnabled(bool AEnabled);
    void SetListEnabled(bool AEnabled);
    bool FavoriteMode() const { return FMode == TAppsMode::amFavorites; }
    TAppsMode Mode() const { return FMode; }

    // Events.
    TNotifyEvent OnProfile;
    TAppEntryEvent OnOpenProject;
    TAppEntryEvent OnLeaveProject;
    // The code button of a card's panel (shown for a project with a join code).
    TAppEntryEvent OnActivationCode;
    TNotifyEvent OnRefresh;
    TNotifyEvent OnQuietRequest;
    TAppStatusEvent OnStatus;

    // The monotonic clock the scroll-tap guard reads, in nanoseconds (tests drive their own).
    static inline std::function<qint64()> TimeStamp;
    static qint64 DefaultTimeStamp();
    static constexpr qint64 TicksPerSecond = 1000000000;

    // Press handlers (public for the shell's tests; Sender carries the card's index as tag).
    void CardClick(TObject *Sender);
    void FavoriteClick(TObject *Sender);
    void MoreClick(TObject *Sender);
    void LeaveClick(TObject *Sender);
    void CodeClick(TObject *Sender);
    void AvatarClick(TObject *Sender);
    void RefreshClick(TObject *Sender);
    void BannerClick(TObject *Sender);

    // For the shell's tests.
    const std::vector<TAppEntry> &Entries() const { return FEntries; }
    // The cards built, bound or waiting in the pool; a reference stays valid until the next list.
    const std::deque<TAppTile> &Tiles() const { return FTiles; }
    // The card that shows an entry now, or null when the entry is out of view (or filtered out).
    const TAppTile *TileOf(int AEntryIndex) const;
    // Whether an entry passes the current filter.
    bool EntryShown(int AEntryIndex) const;
    int ExpandedIndex() const { return FExpandedIndex; }
    bool FavoriteBusy() const { return FFavoriteBusy; }
    int Columns() const { return FColumns; }
    // The shown cards' indexes in the order they are laid out.
    const std::vector<int> &LayoutOrder() const { return FOrder; }
    TLayout *Column() const { return FCanvas; }
    TEdit *SearchEdit() const { return FSearchEdit; }
    TVertScrollBox *ScrollBox() const { return FScroll; }
    TRectangle *Banner() const { return FBanner; }
    TLabel *BannerTitle() const { return FBannerTitle; }
    TRectangle *RefreshButton() const { return FRefreshButton; }
    TRectangle *AvatarButton() const { return FAvatar; }
    TLabel *AvatarText() const { return FAvatarText; }
    TLabel *Greeting() const { return FGreeting; }
    TLabel *Headline() const { return FHeadline; }
    TLabel *SectionTitle() const { return FSectionTitle; }
    TLabel *CountText() const { return FCountText; }
    TLayout *EmptyBox() const { return FEmptyBox; }
    TLabel *EmptyTitle() const { return FEmptyTitle; }
    TLabel *EmptyText() const { return FEmptyText; }
    TRectangle *RetryButton() const { return FRetryButton; }

private:
    void BuildBar();
    void BuildPage();
    void BuildBanner();
    void BuildSearch();
    void BuildEmptyState();
    int NewTile();
    void BindTile(int ATile, int AEntry);
    void ReleaseTile(int ATile);
    TAppTile *BoundTile(int AEntry);
    // Binds cards to the shown entries whose rows are in view (and a margin), releases the rest
    // to the pool and places them.
    void PlaceVisibleTiles();
    void PlaceVisibleTilesOnce();
    float RowTop(int ARow) const;
    int RowAt(float AY) const;
    void ClearTiles();
    void RenderList();
    void SwitchMode(TAppsMode AMode);
    void LayoutTileContent(const TAppEntry &AEntry, TAppTile &ATile, float AWidth, float ABaseHeight);
    void LayoutTilePanel(TAppTile &ATile, float AWidth, float ABaseHeight);
    void CollapseExpanded();
    void UpdateFavoriteIcon(int AIndex);
    void UpdateMoreButton(int AIndex);
    void FavoriteReplied(int AIndex, const QString &AProjectGuid, bool ANewValue);
    void FavoriteFailed(const QString &AMessage);
    void LeaveSearch();
    // A tap on a button of a card's panel: the panel closes; the card's entry when the tap is valid.
    bool TakePanelEntry(TObject *Sender, TAppEntry &AEntry);
    bool ValidTag(TObject *Sender, int &AIndex) const;
    void SearchChanged(TObject *Sender);
    void ViewportChanged(TObject *Sender);
    void Resized(TObject *Sender);
    void ScrollResized(TObject *Sender);

    TRectangle *FAppBar = nullptr;
    TRectangle *FBarLine = nullptr;
    TImage *FBrandBadge = nullptr;
    TLabel *FBrandTitle = nullptr;
    TRectangle *FAvatar = nullptr;
    TLabel *FAvatarText = nullptr;
    TRectangle *FRefreshButton = nullptr;
    TPath *FRefreshIcon = nullptr;
    TVertScrollBox *FScroll = nullptr;
    TLayout *FPage = nullptr;
    TLayout *FCanvas = nullptr;
    TLabel *FGreeting = nullptr;
    TLabel *FHeadline = nullptr;
    TRectangle *FBanner = nullptr;
    TLabel *FBannerTitle = nullptr;
    TLabel *FBannerText = nullptr;
    TRectangle *FBannerButton = nullptr;
    TRectangle *FSearchBox = nullptr;
    TPath *FSearchIcon = nullptr;
    TEdit *FSearchEdit = nullptr;
    TLabel *FSectionTitle = nullptr;
    TLabel *FCountText = nullptr;
    TLayout *FEmptyBox = nullptr;
    TCircle *FEmptyDisc = nullptr;
    TPath *FEmptyIcon = nullptr;
    TLabel *FEmptyTitle = nullptr;
    TLabel *FEmptyText = nullptr;
    TRectangle *FRetryButton = nullptr;
    // Whether a list has come: before the first one (and after a sign-out) the page shows no
    // empty state; a failed request with no list shown shows the failure instead.
    enum class TListState { Waiting, Loaded, Failed };
    TListState FListState = TListState::Waiting;
    QString FListError;
    std::vector<TAppEntry> FEntries;
    std::vector<unsigned char> FShown; // per entry: passes the filter
    std::deque<TAppTile> FTiles;
    std::vector<int> FTileOfEntry; // per entry: its card in FTiles, or -1
    std::vector<int> FFreeTiles;
    unsigned FPlaceStamp = 0;
    bool FPlacing = false;
    bool FPlaceAgain = false;
    TAppsMode FMode = TAppsMode::amAll;
    QString FUserEmail;
    qint64 FLastScrollTick = 0;
    int FExpandedIndex = -1;
    bool FFavoriteBusy = false;
    // Moves on with every Forget: favourite replies of an earlier member are stale.
    quint64 FMemberGeneration = 0;

    // Layout bookkeeping: the grid of the shown entries. Rows are FRowPitch apart, except that
    // the row of an open panel is FExpandedExtra taller.
    int FColumns = 1;
    std::vector<int> FOrder;
    float FLastViewportY = 0;
    float FCardsTop = 0;
    float FColumnWidth = 240;
    float FBaseHeight = 58;
    float FRowPitch = 66;
    int FRowCount = 0;
    int FExpandedRow = -1;
    float FExpandedExtra = 0;
    size_t FLastRowStart = 0;
    float FLastRowShift = 0;
};
