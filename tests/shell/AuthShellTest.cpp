// The signed-out shell: its two layouts, the status banner's cycle, the web page and built-in
// document views, and that only a sign-in the session store confirms reaches the main form.

#include "AuthTestFixture.h"
#include "SanitizerBuild.h"
#include "FakeWebBrowserViews.h"

#include <QFontMetricsF>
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

// The accent bar and the small shapes stay off the headline at every size: in desktop mode
// they moved down by the mode's shift only, while the headline moved with the centring offset
// too, so from about 850 high the bar ran through "İş" like a strike-through.
TEST_F(AuthTest, TheDecorationsStayOffTheHeadlineAtEverySize)
{
    TLabel *title = shell->HeroTitle();
    const QFontMetricsF metrics(title->TextSettings()->Font()->ToQFont());
    const float textWidth = float(metrics.horizontalAdvance(title->GetText()));
    const QSize sizes[] = {{390, 844}, {390, 900}, {760, 650}, {760, 844}, {760, 900},
                           {1000, 900}, {1280, 1024}, {1920, 1200}, {500, 1000}, {759, 900}};
    for (const QSize size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        host->SetClientSize(size.width(), size.height());
        shell->Layout();
        ASSERT_LE(textWidth, title->GetWidth()) << "the headline is one line in its label";
        // What the headline's text covers, on the window.
        const QPointF topLeft = title->LocalToAbsolute(QPointF(0, 0));
        const QPointF bottomRight = title->LocalToAbsolute(QPointF(textWidth, title->GetHeight()));
        const QRectF text(topLeft, bottomRight);
        for (size_t i = 0; i < shell->Decorations().size(); ++i) {
            const QRectF shape = shell->Decorations()[i]->GetAbsoluteRect().ToQRectF();
            EXPECT_FALSE(shape.intersects(text)) << "decoration " << i;
        }
        // The bar stays just under the headline, as in the design.
        const QRectF bar = shell->Decorations()[0]->GetAbsoluteRect().ToQRectF();
        if (shell->DesktopMode()) {
            EXPECT_GE(bar.top(), text.bottom());
            EXPECT_LT(bar.top() - text.bottom(), 10 * shell->Canvas()->Scale()->GetY());
        }
    }
    host->SetClientSize(760, 900);
    shell->Layout();
    GrabForm(*host, QStringLiteral("auth-desktop-760x900"));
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
    // A new text: the wait starts again, and the banner fades in anew from nothing.
    const TOpacityTrace trace =
        TraceOpacity(shell->Status(), [&] { shell->ShowStatus(nullptr, QStringLiteral("Hata oldu."), true); }, 400);
    EXPECT_EQ(timer->GetInterval(), 4000);
    EXPECT_LT(trace.Lowest, 0.2f);
    EXPECT_EQ(trace.Targets, QList<float>{1});
    EXPECT_FLOAT_EQ(trace.Final, 1);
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
    TFakeWebBrowserViews views;
    shell->RegisterTab()->Click();
    shell->LoginTab()->Click();
    EXPECT_EQ(views.Count(), 0) << "moving between views starts no web engine";
    shell->Login()->EmailEdit()->SetText(QStringLiteral("kalsin@x.io"));
    EXPECT_FALSE(shell->HandleHardwareBack()); // an in-card view does not answer it

    // Without a web engine the page cannot open: the member stays on the login with the reason
    // in the banner, which no page view covers.
    views.Unavailable = true;
    shell->Login()->OnTerms(shell->Login());
    EXPECT_EQ(shell->CurrentView(), shell->Login());
    EXPECT_FALSE(shell->WebLink()->GetVisible());
    EXPECT_EQ(shell->StatusText(), QStringLiteral("Sayfa açılamadı. Bağlantınızı kontrol edin."));
    EXPECT_TRUE(shell->StatusIsError());
    views.Unavailable = false;

    shell->Login()->OnTerms(shell->Login());
    EXPECT_EQ(shell->CurrentView(), shell->WebLink());
    EXPECT_EQ(shell->WebLink()->Title()->GetText(), QStringLiteral("Kullanım Koşulları"));
    shell->Login()->OnPrivacy(shell->Login()); // a second page replaces the first
    EXPECT_EQ(shell->WebLink()->Browser()->GetURL(), TAuthShell::PrivacyUrl);
    ASSERT_NE(views.Last(), nullptr);
    EXPECT_EQ(views.Last()->Calls,
              QStringList({"Navigate " + TAuthShell::TermsUrl, "Navigate " + TAuthShell::PrivacyUrl}));
    GrabForm(*host, QStringLiteral("auth-weblink"));

    EXPECT_TRUE(shell->HandleHardwareBack());
    EXPECT_EQ(shell->CurrentView(), shell->Login());
    EXPECT_EQ(views.Last()->Calls.mid(2), QStringList({"Stop", "Navigate about:blank"}));
    EXPECT_EQ(shell->WebLink()->Browser()->GetURL(), QStringLiteral("about:blank"));
    EXPECT_FALSE(shell->WebLink()->Browser()->GetVisible());
    EXPECT_EQ(shell->Login()->EmailEdit()->GetText(), QStringLiteral("kalsin@x.io"));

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

namespace {

// The banner's rectangle in the window's coordinates, and the card's.
QRectF WindowRect(TControl *control)
{
    return QRectF(control->LocalToAbsolute(QPointF(0, 0)),
                  control->LocalToAbsolute(QPointF(control->GetWidth(), control->GetHeight())));
}

} // namespace

TEST_F(AuthTest, TheBannerStaysInsideTheVisibleCardAtEveryWindowSizeAndView)
{
    const QSize sizes[] = {{390, 900}, {390, 844}, {390, 700}, {1280, 800}, {1100, 800}, {760, 650}, {1024, 1400}};
    const struct {
        const char *view;
        std::function<void()> open;
    } views[] = {
        {"login", [&] { shell->ShowLogin(nullptr); }},
        {"registration", [&] { shell->RegisterTab()->Click(); }},
        {"recovery", [&] { shell->Login()->OnRecover(shell->Login()); }},
        {"marketing", [&] { shell->Register()->OnMarketing(shell->Register()); }},
    };
    for (const QSize size : sizes) {
        host->SetClientSize(size.width(), size.height());
        shell->Layout();
        for (const auto &v : views) {
            SCOPED_TRACE(QStringLiteral("%1 at %2x%3").arg(v.view).arg(size.width()).arg(size.height()).toStdString());
            v.open();
            shell->ShowStatus(nullptr, QStringLiteral("Sunucuya ulaşılamadı."), true);
            const QRectF banner = WindowRect(shell->Status());
            const QRectF card = WindowRect(shell->Card());
            EXPECT_TRUE(card.contains(banner)) << RectText(banner) << " in " << RectText(card);
            EXPECT_TRUE(QRectF(0, 0, size.width(), size.height()).contains(banner)) << RectText(banner);
        }
    }
}

TEST_F(AuthTest, ASignInFailureShowsItsReasonInsideTheWindowPhoneAndDesktop)
{
    server.AddMemberWithToken(QStringLiteral("uye@vandrel.app"), QStringLiteral("dogru1"));
    for (const QSize size : {QSize(390, 900), QSize(1280, 800)}) {
        host->SetClientSize(size.width(), size.height());
        shell->Layout();
        shell->ShowLogin(nullptr);
        shell->Login()->SignIn(QStringLiteral("uye@vandrel.app"), QStringLiteral("yanlis1"));
        Settle();
        ASSERT_TRUE(shell->StatusIsError());
        ASSERT_FALSE(shell->StatusText().isEmpty());
        const QRectF banner = WindowRect(shell->Status());
        EXPECT_TRUE(WindowRect(shell->Card()).contains(banner)) << size.width();
        EXPECT_TRUE(QRectF(0, 0, size.width(), size.height()).contains(banner)) << size.width();
        GrabForm(*host, QStringLiteral("auth-banner-%1x%2").arg(size.width()).arg(size.height()));
    }
}

TEST_F(AuthTest, TheRegistrationViewScrollsToItsLastLine)
{
    host->SetClientSize(390, 900);
    shell->Layout();
    shell->RegisterTab()->Click();
    TVertScrollBox *scroll = shell->HostScroll();
    TRegisterView *view = shell->Register();
    ASSERT_GT(view->GetHeight(), scroll->GetHeight()) << "the view is taller than its window here";
    scroll->ScrollBy(0, -10000); // as far down as it goes
    const QRectF box = WindowRect(scroll);
    const QRectF lastLine = QRectF(view->LocalToAbsolute(QPointF(0, view->GetHeight() - 30)),
                                   view->LocalToAbsolute(QPointF(view->GetWidth(), view->GetHeight())));
    EXPECT_TRUE(box.contains(lastLine)) << RectText(lastLine) << " in " << RectText(box);
}

TEST_F(AuthTest, TheRegistrationViewsLastLinkIsWholeAtThePhoneSizeWithoutScrolling)
{
    host->SetClientSize(390, 900);
    shell->Layout();
    shell->RegisterTab()->Click();
    TLabel *last = nullptr;
    for (TFmxObject *child : shell->Register()->ChildList())
        if (auto *label = dynamic_cast<TLabel *>(child); label && label->GetText().startsWith("Zaten hesabın var mı?"))
            last = label;
    ASSERT_NE(last, nullptr);
    const QRectF box = WindowRect(shell->HostScroll());
    EXPECT_TRUE(box.contains(WindowRect(last))) << RectText(WindowRect(last)) << " in " << RectText(box);
    GrabForm(*host, QStringLiteral("auth-register-390x900"));
}

// Each signed-out view opens at its top, whatever the view before it was scrolled to.
TEST_F(AuthTest, EachSignedOutViewOpensAtItsTop)
{
    host->SetClientSize(390, 900);
    shell->Layout();
    TVertScrollBox *scroll = shell->HostScroll();
    const auto scrolledDown = [&] {
        scroll->ScrollBy(0, -144); // three notches of the wheel
        return scroll->GetViewportPosition().Y > 0;
    };
    shell->RegisterTab()->Click();
    ASSERT_TRUE(scrolledDown());
    shell->LoginTab()->Click();
    EXPECT_EQ(scroll->GetViewportPosition().Y, 0) << "login after registration";
    GrabForm(*host, QStringLiteral("auth-login-after-register-scrolled"));

    shell->RegisterTab()->Click();
    EXPECT_EQ(scroll->GetViewportPosition().Y, 0) << "registration after login";
    ASSERT_TRUE(scrolledDown());
    shell->Register()->OnLogin(shell->Register()); // its last link
    EXPECT_EQ(scroll->GetViewportPosition().Y, 0) << "login from the registration's link";

    // A sign-out shows the canvas again: the login view that stayed current opens at its top.
    host->SetClientSize(390, 700);
    shell->Layout();
    ASSERT_TRUE(scrolledDown());
    shell->HideCanvas();
    shell->ShowCanvas();
    shell->ShowLogin(nullptr);
    EXPECT_EQ(scroll->GetViewportPosition().Y, 0) << "login after a sign-out";
}

// The password field's open eye reads as an eye: its drawing is about twice as wide as high,
// not squeezed into its square (where the pupil became a "0" in an oval).
TEST_F(AuthTest, TheOpenEyeKeepsItsProportions)
{
    const QImage image = GrabForm(*host, QStringLiteral("auth-login-eye"));
    const QRect cell = WindowRect(shell->Login()->EyeIcon()).toAlignedRect().adjusted(-2, -2, 2, 2);
    QRect drawn;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x)
            if (ColorDistance(image.pixel(x, y), ShellColors::Accent) < 120)
                drawn |= QRect(x, y, 1, 1);
    ASSERT_FALSE(drawn.isEmpty());
    EXPECT_GT(drawn.width(), 1.6 * drawn.height()) << RectText(drawn);
}

TEST_F(AuthTest, TheWebLinkViewShowsARealPage)
{
    VD_SKIP_UNDER_SANITIZER("Qt WebEngine");
    // The real engine, with a page from the stand-in on 127.0.0.1 in place of the legal site.
    server.Route("GET", "kullanim-kosullari", [](const TPlatformStandIn::Request &) {
        return TPlatformStandIn::Reply(
            200,
            QStringLiteral("<!DOCTYPE html><html><head><meta charset='utf-8'><title>Kullanım Koşulları</title></head>"
                           "<body style='margin:0;font-family:sans-serif;background:#eff6ff'>"
                           "<h1 style='background:#1d4ed8;color:#fff;margin:0;padding:24px'>Kullanım Koşulları</h1>"
                           "<p style='padding:0 24px'>Hizmeti kullanırken hesabınızı güvende tutun.</p></body></html>")
                .toUtf8(),
            0, "text/html; charset=utf-8");
    });
    host->SetClientSize(390, 844);
    shell->Layout();
    TWebLinkView *page = shell->WebLink();
    bool loaded = false;
    struct TLoaded : QObject {
        bool *Flag;
        void Finished(TObject *) { *Flag = true; }
    } listener;
    listener.Flag = &loaded;
    page->Browser()->SetOnDidFinishLoad(TNotifyEvent::Bind<&TLoaded::Finished>(&listener));
    ASSERT_TRUE(page->Open(QStringLiteral("Kullanım Koşulları"), server.BaseUrl() + "/kullanim-kosullari"));
    page->SetVisible(true);
    page->BringToFront();
    ASSERT_TRUE(WaitUntil([&] { return loaded; }, 30000)) << page->Browser()->LastError().toStdString();
    EXPECT_EQ(page->Browser()->EvaluateJavaScriptAndWait("document.title").toString(), "Kullanım Koşulları");
    // The heading's blue band shows below the view's title bar.
    QImage shot;
    EXPECT_TRUE(WaitUntil([&] {
        shot = host->MakeScreenshot();
        return CountNear(shot, QRect(0, 60, 390, 60), TAlphaColor(0xFF1D4ED8), 30) > 5000;
    }, 10000));
    shot.save(GrabFolder() + QStringLiteral("/auth-weblink-real.png"));
    page->DeactivateBrowser();
    EXPECT_EQ(page->Browser()->GetURL(), "about:blank");
}
