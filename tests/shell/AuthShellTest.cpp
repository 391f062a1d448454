// The signed-out shell: its two layouts, the status banner's cycle, the web page and built-in
// document views, and that only a sign-in the session store confirms reaches the main form.

#include "AuthTestFixture.h"
#include "Vd.UrlOpener.h"

#include <gtest/gtest.h>

namespace {

void Tick(TTimer *timer)
{
    timer->GetOnTimer()(timer);
}

TEST_F(AuthTest, DesktopModeFromSevenSixtyBySixFifty)
{
    const struct {
        int w, h;
        bool desktop;
    } cases[] = {{760, 650, true}, {759, 650, false}, {760, 649, false}, {1280, 900, true}, {390, 844, false}};
    for (const auto &c : cases) {
        host->SetClientSize(c.w, c.h);
        shell->Layout();
        EXPECT_EQ(shell->DesktopMode(), c.desktop) << c.w << "x" << c.h;
        if (c.desktop) {
            EXPECT_FLOAT_EQ(shell->Canvas()->GetWidth(), 760);
            EXPECT_FLOAT_EQ(shell->Card()->Position()->GetX(), 374);
            EXPECT_LE(shell->Canvas()->Scale()->GetX(), 1.0f);
        } else {
            EXPECT_FLOAT_EQ(shell->Canvas()->GetWidth(), 390);
            EXPECT_FLOAT_EQ(shell->Canvas()->Scale()->GetX(), c.w / 390.0f);
            EXPECT_FLOAT_EQ(shell->Card()->Position()->GetX(), 0);
        }
    }
    // The decorations that moved down entering desktop mode come back leaving it.
    host->SetClientSize(390, 844);
    shell->Layout();
    EXPECT_FLOAT_EQ(shell->HostScroll()->Position()->GetY(), 84);
    GrabForm(*host, QStringLiteral("auth-compact"));
    host->SetClientSize(1024, 820);
    shell->Layout();
    GrabForm(*host, QStringLiteral("auth-desktop"));
}

TEST_F(AuthTest, StatusBannerShowsForFourSecondsThenFades)
{
    TTimer *timer = shell->StatusHideTimer();
    shell->ShowStatus(nullptr, QStringLiteral("Kaydedildi."), false);
    EXPECT_TRUE(shell->Status()->GetVisible());
    EXPECT_EQ(shell->StatusText(), QStringLiteral("Kaydedildi."));
    EXPECT_TRUE(timer->GetEnabled());
    EXPECT_EQ(timer->GetInterval(), 4000);

    Tick(timer); // 4 s later: the fade starts
    EXPECT_EQ(timer->GetInterval(), 220);
    shell->ShowStatus(nullptr, QStringLiteral("Hata oldu."), true); // a new text: the wait starts again
    EXPECT_EQ(timer->GetInterval(), 4000);
    EXPECT_FLOAT_EQ(shell->Status()->GetOpacity(), 1);
    EXPECT_EQ(shell->StatusText(), QStringLiteral("Hata oldu."));
    EXPECT_TRUE(shell->StatusIsError());

    Tick(timer);
    Tick(timer);
    EXPECT_FALSE(shell->Status()->GetVisible());
    EXPECT_FALSE(timer->GetEnabled());
    EXPECT_EQ(timer->GetInterval(), 4000);
}

TEST_F(AuthTest, APlatformMessageCannotPassForASignIn)
{
    // A refused sign-in whose message imitates a success signal is only shown, as an error.
    server.Script("POST", "Auth/Login", TPlatformStandIn::Envelope(false, "LOGIN_OK:evil@x.io"));
    shell->Login()->SignIn(QStringLiteral("a@b.co"), QStringLiteral("pw1"));
    Settle();
    EXPECT_TRUE(signedIn.isEmpty());
    EXPECT_EQ(shell->StatusText(), QStringLiteral("LOGIN_OK:evil@x.io"));
    EXPECT_TRUE(shell->StatusIsError());

    // The view's word without a token in the session store is not a sign-in either.
    shell->Login()->OnSignedIn(shell->Login(), QStringLiteral("a@b.co"));
    EXPECT_TRUE(signedIn.isEmpty());
    EXPECT_EQ(shell->StatusText(), QStringLiteral("Giriş başarısız."));
}

TEST_F(AuthTest, WebPagesAndTheMarketingTextKeepWhatWasTyped)
{
    RecordingOpener opener;
    TUrlOpener::Set(&opener);
    shell->Login()->EmailEdit()->SetText(QStringLiteral("kalsin@x.io"));
    EXPECT_FALSE(shell->HandleHardwareBack()); // an in-card view does not answer it

    shell->Login()->OnTerms(shell->Login());
    EXPECT_EQ(shell->CurrentView(), shell->WebLink());
    EXPECT_EQ(shell->WebLink()->Title()->GetText(), QStringLiteral("Kullanım Koşulları"));
    shell->Login()->OnPrivacy(shell->Login()); // a second page replaces the first
    EXPECT_EQ(shell->WebLink()->Browser()->URL(), TAuthShell::PrivacyUrl);
    EXPECT_EQ(opener.opened, QStringList({TAuthShell::TermsUrl, TAuthShell::PrivacyUrl}));
    GrabForm(*host, QStringLiteral("auth-weblink"));

    EXPECT_TRUE(shell->HandleHardwareBack());
    EXPECT_EQ(shell->CurrentView(), shell->Login());
    EXPECT_EQ(shell->WebLink()->Browser()->URL(), QStringLiteral("about:blank"));
    EXPECT_FALSE(shell->WebLink()->Browser()->GetVisible());
    EXPECT_EQ(shell->Login()->EmailEdit()->GetText(), QStringLiteral("kalsin@x.io"));

    // A page that cannot be opened says so.
    opener.succeed = false;
    shell->Login()->OnTerms(shell->Login());
    EXPECT_EQ(shell->StatusText(), QStringLiteral("Sayfa açılamadı. Bağlantınızı kontrol edin."));
    TUrlOpener::Set(nullptr);

    // Registration → marketing text → back: the fields and consents stay.
    shell->RegisterTab()->Click();
    EXPECT_EQ(shell->CurrentView(), shell->Register());
    shell->Register()->NameEdit()->SetText(QStringLiteral("Ayşe Yılmaz"));
    shell->Register()->ToggleCheck(shell->Register()->TermsBox());
    shell->Register()->OnMarketing(shell->Register());
    EXPECT_EQ(shell->CurrentView(), shell->Terms());
    EXPECT_EQ(shell->Terms()->Document(), TTermsDocument::tdMarketing);
    GrabForm(*host, QStringLiteral("auth-marketing"));
    shell->Terms()->OnBack(shell->Terms());
    EXPECT_EQ(shell->CurrentView(), shell->Register());
    EXPECT_EQ(shell->Register()->NameEdit()->GetText(), QStringLiteral("Ayşe Yılmaz"));
    EXPECT_EQ(shell->Register()->TermsBox()->Fill()->GetColor().Value, ShellColors::Accent.Value);

    // The registration's own links come back to it.
    shell->Register()->OnTerms(shell->Register());
    EXPECT_TRUE(shell->HandleHardwareBack());
    EXPECT_EQ(shell->CurrentView(), shell->Register());
}

TEST_F(AuthTest, TabKeyWalksTheFieldsOfTheCurrentView)
{
    TLoginView *login = shell->Login();
    EXPECT_TRUE(shell->HandleTab(false));
    EXPECT_TRUE(login->EmailEdit()->IsFocused());
    EXPECT_TRUE(shell->HandleTab(false));
    EXPECT_TRUE(login->PasswordEdit()->IsFocused());
    EXPECT_TRUE(shell->HandleTab(true));
    EXPECT_TRUE(login->EmailEdit()->IsFocused());

    shell->RegisterTab()->Click();
    TRegisterView *reg = shell->Register();
    EXPECT_TRUE(shell->HandleTab(true)); // nothing focused, backwards: the invite code
    EXPECT_TRUE(reg->RefCodeEdit()->IsFocused());
    EXPECT_TRUE(shell->HandleTab(false)); // wraps to the name
    EXPECT_TRUE(reg->NameEdit()->IsFocused());

    shell->Register()->OnMarketing(shell->Register());
    EXPECT_FALSE(shell->HandleTab(false));
}

} // namespace
