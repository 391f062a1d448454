// The signed-out views against the platform stand-in: sign-in, registration with its checks,
// e-mail verification with its resend countdown, and the three stages of password recovery.

#include "AuthTestFixture.h"
#include "uSocialAuth.h"

#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

void TypeCode(TVerificationCodeRow *row, const QString &code)
{
    row->Clear();
    row->Input()->Editor()->insert(code);
}

// Sign in with Apple as this system would offer it: a token, a cancel, or no credential.
class FakeApple : public IAppleSignIn {
public:
    // Calls back before returning, so the completion runs inside the button's click. The name part
    // " Ada " has blanks around it and the last argument is empty, so joining the two without
    // trimming would leave stray blanks in the name that is sent.
    void Start(Completion done) override
    {
        if (cancel)
            done.Failed(CanceledCode);
        else
            done.Token(QStringLiteral("apple-token"), QStringLiteral("elma@x.io"), QStringLiteral(" Ada "), QString());
    }
    // Read at each Start(), so a test can switch the same registered object from handing out a
    // token to cancelling between two clicks.
    bool cancel = false;
};

TEST_F(AuthTest, SignInSendsTheTrimmedEmailAndThePasswordAsTyped)
{
    // The blanks belong to this member's password, while those typed around the e-mail below do
    // not. Trimming both fields alike would change the password.
    server.AddMemberWithToken("uye@vandrel.app", " gizli 1 ");
    TLoginView *login = shell->Login();
    login->EmailEdit()->SetText(QStringLiteral("  uye@vandrel.app \t"));
    login->PasswordEdit()->SetText(QStringLiteral(" gizli 1 "));
    login->LoginButton()->Click();
    EXPECT_FALSE(login->LoginButton()->GetEnabled()); // busy while the request runs
    EXPECT_FLOAT_EQ(login->LoginButton()->GetOpacity(), 0.6f);
    Settle();

    const QJsonObject body = LastBody("Auth/Login");
    EXPECT_EQ(body.value("user").toString(), QStringLiteral("uye@vandrel.app"));
    EXPECT_EQ(body.value("password").toString(), QStringLiteral(" gizli 1 "));
    // The shell reports the trimmed address, not the text that stood in the field.
    EXPECT_EQ(signedIn, QStringList({QStringLiteral("uye@vandrel.app")}));
    EXPECT_TRUE(TAppSession::HasToken());
    EXPECT_EQ(login->EmailEdit()->GetText(), QString()); // reset after signing in
    // "Beni hatırla" is ticked from the start: a plain sign-in is kept for the next start.
    EXPECT_TRUE(login->RememberOn());
    // SetUp() turned remembering off before it built the shell, so a true value here was set
    // afterwards.
    EXPECT_TRUE(TAppSession::Remember());
    EXPECT_TRUE(QFile::exists(TAppSession::SessionFilePath()));
}

TEST_F(AuthTest, OnlyASuccessfulSignInLeavesASessionFile)
{
    server.AddMemberWithToken("uye@vandrel.app", "parola1");
    TLoginView *login = shell->Login();
    login->SignIn(QStringLiteral("uye@vandrel.app"), QStringLiteral("parola1"));
    Settle();
    ASSERT_EQ(signedIn.size(), 1);
    // The file has to exist at this point, or its absence after the refused sign-in below would
    // prove nothing.
    EXPECT_TRUE(QFile::exists(TAppSession::SessionFilePath()));

    // A refused sign-in clears the stored session, and so does a cancelled one.
    login->SignIn(QStringLiteral("uye@vandrel.app"), QStringLiteral("yanlis1"));
    Settle();
    EXPECT_EQ(shell->StatusText(), QStringLiteral("E-posta veya şifre hatalı."));
    EXPECT_FALSE(TAppSession::Remember());
    EXPECT_FALSE(QFile::exists(TAppSession::SessionFilePath()));
    EXPECT_TRUE(login->LoginButton()->GetEnabled());
    EXPECT_TRUE(login->RememberOn()) << "the box stays as it was for the next try";

    // Signs in again to put the session file back, so that the cancelled Apple sign-in has
    // something to clear.
    login->SignIn(QStringLiteral("uye@vandrel.app"), QStringLiteral("parola1"));
    Settle();
    ASSERT_TRUE(QFile::exists(TAppSession::SessionFilePath()));
    FakeApple apple;
    apple.cancel = true;
    TSocialAuth::SetAppleSignIn(&apple);
    login->AppleButton()->Click();
    Settle();
    // The registered pointer refers to a local object, so it is taken back before that object goes
    // out of scope at the end of the test.
    TSocialAuth::SetAppleSignIn(nullptr);
    EXPECT_FALSE(TAppSession::Remember());
    EXPECT_FALSE(QFile::exists(TAppSession::SessionFilePath()));

    // Unticked, a sign-in lives in memory only.
    TAppSession::ClearSession();
    // The box was still ticked after the refusal above, so one click unticks it. The token must
    // then exist without a file beside it.
    login->RememberClick(nullptr);
    EXPECT_FALSE(login->RememberOn());
    login->SignIn(QStringLiteral("uye@vandrel.app"), QStringLiteral("parola1"));
    Settle();
    EXPECT_TRUE(TAppSession::HasToken());
    EXPECT_FALSE(QFile::exists(TAppSession::SessionFilePath()));
}

TEST_F(AuthTest, SignInChecksInputBeforeSending)
{
    TLoginView *login = shell->Login();
    // Each case has one fault, so the message and the marked box can be traced to it: the first
    // address lacks a dot after the @ but comes with a password, and the second address is valid
    // but its password is empty.
    const struct {
        const char *email, *password, *message;
        bool emailMarked;
    } cases[] = {
        {"uye@vandrel", "x", "Geçerli bir e-posta adresi girin.", true},
        {"uye@vandrel.app", "", "Lütfen şifrenizi girin.", false},
    };
    for (const auto &c : cases) {
        login->SignIn(QString::fromUtf8(c.email), QString::fromUtf8(c.password));
        EXPECT_EQ(shell->StatusText(), QString::fromUtf8(c.message));
        TRectangle *marked = c.emailMarked ? login->EmailBox() : login->PasswordBox();
        EXPECT_EQ(marked->Stroke()->GetColor().Value, ShellColors::Error.Value) << c.message;
        EXPECT_TRUE(login->LoginButton()->GetEnabled());
    }
    // Counted after both cases, so zero means that neither input reached the platform.
    EXPECT_EQ(server.CountRequests("Auth/Login"), 0);
    // One character is a password as far as signing in goes: it is sent.
    login->SignIn(QStringLiteral("uye@vandrel.app"), QStringLiteral("x"));
    // No member was added in this test, so what counts is that the request went out, not that the
    // sign-in succeeded.
    Settle();
    EXPECT_EQ(server.CountRequests("Auth/Login"), 1);
}

TEST_F(AuthTest, ADoubleClickSendsOneRequest)
{
    server.AddMemberWithToken("uye@vandrel.app", "parola1");
    // Holding the answer keeps the first request open while the second click and the Return key
    // arrive. Without it the answer could come early and the test would no longer cover the busy
    // state.
    server.Hold("Auth/Login");
    TLoginView *login = shell->Login();
    login->EmailEdit()->SetText(QStringLiteral("uye@vandrel.app"));
    login->PasswordEdit()->SetText(QStringLiteral("parola1"));
    login->LoginButton()->Click();
    login->LoginButton()->Click();
    Word key = 13;
    QChar ch(13);
    login->EditKeyDown(login->PasswordEdit(), key, ch, {}); // Return while busy: nothing either
    ASSERT_TRUE(server.WaitForHeld(1, 5000));
    // The held answer must be released before Settle(), which loops until no request is pending.
    server.ReleaseAll();
    Settle();
    EXPECT_EQ(server.CountRequests("Auth/Login"), 1);
    EXPECT_EQ(signedIn.size(), 1);
}

TEST_F(AuthTest, AppleSignInSendsTheComposedNameAndACancelShowsNothing)
{
    FakeApple apple;
    TSocialAuth::SetAppleSignIn(&apple);
    TLoginView *login = shell->Login();
    // Remembering is switched on first, so that finding it off after the refusal shows that the
    // failure cleared it.
    login->SetRememberOn(true);
    login->AppleButton()->Click();
    Settle();
    const QJsonObject body = LastBody("Auth/AppleLogin");
    EXPECT_EQ(body.value("idToken").toString(), QStringLiteral("apple-token"));
    EXPECT_EQ(body.value("displayName").toString(), QStringLiteral("Ada")); // no stray blank
    EXPECT_EQ(shell->StatusText(), QStringLiteral("Apple ile giriş doğrulanamadı."));
    EXPECT_FALSE(TAppSession::Remember());
    EXPECT_TRUE(signedIn.isEmpty());

    apple.cancel = true;
    // A known text goes into the banner before the cancel. If it is still there afterwards, the
    // cancel wrote nothing, not even an empty text.
    shell->ShowStatus(nullptr, QStringLiteral("önceki"), false);
    login->SetRememberOn(true);
    login->AppleButton()->Click();
    Settle();
    EXPECT_TRUE(login->AppleButton()->GetEnabled());
    EXPECT_FALSE(TAppSession::Remember());
    EXPECT_EQ(shell->StatusText(), QStringLiteral("önceki")); // a cancel shows nothing
    // Still the one request from the first click: the cancelled attempt ended before the platform
    // was asked.
    EXPECT_EQ(server.CountRequests("Auth/AppleLogin"), 1);
    TSocialAuth::SetAppleSignIn(nullptr);
}

TEST_F(AuthTest, RegistrationChecksFailInOrderThenVerificationLeadsToSignIn)
{
    shell->RegisterTab()->Click();
    TRegisterView *reg = shell->Register();
    // The steps build on each other and must run in this order, because each one repairs the
    // previous fault and leaves the next. "  A  " is five characters but one once trimmed,
    // "abcdef" is long enough but has no digit, and "abC123" differs from "abc123" by case alone.
    // The last two steps mark the same panel, so there the message tells which consent is missing.
    const struct {
        std::function<void()> fix; // what the member corrects before the next click
        const char *message;
        std::function<TRectangle *()> marked;
    } steps[] = {
        {[&] { reg->NameEdit()->SetText(QStringLiteral("  A  ")); }, "Ad soyad en az 2 karakter olmalı.",
         [&] { return reg->NameBox(); }},
        {[&] { reg->NameEdit()->SetText(QStringLiteral(" Ali Veli ")); reg->EmailEdit()->SetText("ali@"); },
         "Geçerli bir e-posta adresi girin.", [&] { return reg->EmailBox(); }},
        {[&] { reg->EmailEdit()->SetText(QStringLiteral(" ali@vandrel.app ")); reg->PasswordEdit()->SetText("abcdef"); },
         "Şifre en az 6 karakter, bir harf ve bir sayı içermeli.", [&] { return reg->PasswordBox(); }},
        {[&] { reg->PasswordEdit()->SetText("abc123"); reg->ConfirmEdit()->SetText("abC123"); },
         "Şifreler eşleşmiyor.", [&] { return reg->ConfirmBox(); }},
        {[&] { reg->ConfirmEdit()->SetText("abc123"); }, "Kullanım Koşulları'nı kabul edin.",
         [&] { return reg->TermsPanel(); }},
        {[&] { reg->ToggleCheck(reg->TermsBox()); }, "Gizlilik Politikası'nı kabul edin.",
         [&] { return reg->TermsPanel(); }},
    };
    for (const auto &step : steps) {
        step.fix();
        reg->CreateButton()->Click();
        EXPECT_EQ(reg->ErrorLabel()->GetText(), QString::fromUtf8(step.message));
        EXPECT_TRUE(reg->ErrorLabel()->GetVisible());
        EXPECT_EQ(step.marked()->Stroke()->GetColor().Value, ShellColors::Error.Value) << step.message;
    }
    // Six clicks on the button and no request: every one of these checks is made in the view.
    EXPECT_EQ(server.CountRequests("Auth/MemberRegister"), 0);
    GrabForm(*host, QStringLiteral("auth-register-error"));

    // Turning privacy on redraws the panel normal before the next click.
    reg->ToggleCheck(reg->PrivacyBox());
    EXPECT_NE(reg->TermsPanel()->Stroke()->GetColor().Value, ShellColors::Error.Value);

    // The error line's cycle: 4 s shown, a 220 ms fade, hidden.
    reg->ShowError(QStringLiteral("deneme"));
    // Calling the timer's handler by hand stands for the elapsed time, so the test does not wait.
    // The first call starts the fade and the second hides the line.
    reg->ErrorHideTimer()->GetOnTimer()(reg->ErrorHideTimer());
    EXPECT_EQ(reg->ErrorHideTimer()->GetInterval(), 220);
    reg->ErrorHideTimer()->GetOnTimer()(reg->ErrorHideTimer());
    EXPECT_FALSE(reg->ErrorLabel()->GetVisible());

    // Return in the invite-code field registers, once even when pressed twice.
    reg->RefCodeEdit()->SetText(QStringLiteral(" DAVET "));
    // The registration's answer is held so that the second Return arrives while the first request
    // is still open.
    server.Hold("Auth/MemberRegister");
    Word key = 13;
    QChar ch(13);
    reg->EditKeyDown(reg->RefCodeEdit(), key, ch, {});
    EXPECT_EQ(key, 0); // consumed
    // The handler takes the key by reference and set it to 0, so it has to be 13 again for the
    // second press to count as Return.
    key = 13;
    reg->EditKeyDown(reg->RefCodeEdit(), key, ch, {});
    ASSERT_TRUE(server.WaitForHeld(1, 5000));
    server.ReleaseAll();
    Settle();
    EXPECT_EQ(server.CountRequests("Auth/MemberRegister"), 1);
    const QJsonObject body = LastBody("Auth/MemberRegister");
    EXPECT_EQ(body.value("displayName").toString(), QStringLiteral("Ali Veli"));
    EXPECT_EQ(body.value("email").toString(), QStringLiteral("ali@vandrel.app"));
    // The invite code is trimmed before it is placed in the composed value: " DAVET " arrives as
    // DAVET directly after "RefCode:".
    EXPECT_EQ(body.value("inviterGuid").toString(), QStringLiteral("App:Vandrel;RefCode:DAVET"));

    // The shell asks for the mailed code, then signs in with what was registered.
    ASSERT_EQ(shell->CurrentView(), shell->Verification());
    EXPECT_EQ(shell->Verification()->EmailLabel()->GetText(), QStringLiteral("ali@vandrel.app"));
    EXPECT_EQ(reg->NameEdit()->GetText(), QString()); // the registration view was reset
    GrabForm(*host, QStringLiteral("auth-verification"));
    TypeCode(shell->Verification()->CodeRow(), MemberOf("ali@vandrel.app").ActivationCode);
    shell->Verification()->VerifyClick(nullptr);
    shell->Verification()->VerifyClick(nullptr); // a second click while verifying sends nothing
    Settle(); // the verification and the sign-in that follows it
    EXPECT_EQ(server.CountRequests("Auth/ValMemActCode"), 1);
    EXPECT_EQ(shell->CurrentView(), shell->Login());
    // Nobody typed the password again. The shell signed in with the credentials it kept from the
    // registration, and the next check shows that it dropped the password afterwards.
    EXPECT_EQ(signedIn, QStringList({QStringLiteral("ali@vandrel.app")}));
    EXPECT_FALSE(shell->HasPendingPassword());
}

TEST_F(AuthTest, BackFromVerificationForgetsThePendingCredentials)
{
    shell->RegisterTab()->Click();
    TRegisterView *reg = shell->Register();
    reg->NameEdit()->SetText(QStringLiteral("Ali Veli"));
    reg->EmailEdit()->SetText(QStringLiteral("veli@vandrel.app"));
    reg->PasswordEdit()->SetText(QStringLiteral("abc123"));
    reg->ConfirmEdit()->SetText(QStringLiteral("abc123"));
    reg->ToggleCheck(reg->TermsBox());
    reg->ToggleCheck(reg->PrivacyBox());
    reg->CreateClick(nullptr);
    Settle();
    ASSERT_EQ(shell->CurrentView(), shell->Verification());
    // Checked before going back, so that the empty value below shows the address was forgotten and
    // not that it was never kept.
    EXPECT_EQ(shell->PendingLoginEmail(), QStringLiteral("veli@vandrel.app"));
    shell->Verification()->BackClick(nullptr);
    EXPECT_EQ(shell->CurrentView(), shell->Register());
    EXPECT_EQ(shell->PendingLoginEmail(), QString());
    EXPECT_FALSE(shell->HasPendingPassword());
    // The countdown stops when the view is left, so it does not go on ticking behind the
    // registration form.
    EXPECT_FALSE(shell->Verification()->Timer()->GetEnabled());
}

TEST_F(AuthTest, ResendWaitsForTheCountdown)
{
    server.With([](TPlatformStandIn::Data &d) {
        TStandInMember m;
        m.Email = QStringLiteral("yeni@vandrel.app");
        m.Activated = false;
        d.Members << m;
    });
    TVerificationView *view = shell->Verification();
    view->ResetState();
    view->SetEmail(QStringLiteral("yeni@vandrel.app"));
    TTimer *timer = view->Timer();
    // One tick by hand takes the countdown from 60 to 59, which the label then shows.
    timer->GetOnTimer()(timer);
    EXPECT_EQ(view->ResendLabel()->GetText(), QStringLiteral("Yeni kod gönder (59 sn)"));
    view->ResendClick(nullptr); // still counting: nothing is sent
    EXPECT_EQ(server.CountRequests("Auth/ValMemResendActCode"), 0);

    // After the tick above 59 are left, so the loop should end when the timer disables itself. The
    // limit of 70 makes a countdown that never stops fail the checks below instead of hanging the
    // test.
    for (int i = 0; i < 70 && timer->GetEnabled(); ++i)
        timer->GetOnTimer()(timer);
    EXPECT_EQ(view->SecondsLeft(), 0);
    EXPECT_FALSE(timer->GetEnabled());
    EXPECT_EQ(view->ResendLabel()->GetText(), QStringLiteral("Yeni kod gönder"));
    EXPECT_EQ(view->ResendLabel()->TextSettings()->GetFontColor().Value, ShellColors::Accent.Value);

    view->ResendClick(nullptr);
    view->ResendClick(nullptr); // one resend at a time
    Settle();
    EXPECT_EQ(server.CountRequests("Auth/ValMemResendActCode"), 1);
    // A resend that succeeds starts the full wait again, so the next one is blocked for another 60
    // seconds.
    EXPECT_EQ(view->SecondsLeft(), 60);
    EXPECT_TRUE(timer->GetEnabled());
    EXPECT_EQ(view->ResendLabel()->GetText(), QStringLiteral("Yeni kod gönder (60 sn)"));
    EXPECT_EQ(shell->StatusText(), QStringLiteral("Doğrulama kodu yeniden gönderildi."));

    // A code shorter than five characters is refused without asking the platform.
    TypeCode(view->CodeRow(), QStringLiteral("AB1"));
    view->VerifyClick(nullptr);
    EXPECT_TRUE(view->CodeRow()->HasError());
    EXPECT_EQ(shell->StatusText(), QStringLiteral("Lütfen 5 karakterli doğrulama kodunu girin."));
    EXPECT_EQ(server.CountRequests("Auth/ValMemActCode"), 0);
}

TEST_F(AuthTest, RecoveryInThreeStagesAndAWrongCodeReturnsToTheCodeStage)
{
    server.AddMemberWithToken("unutkan@vandrel.app", "eski123");
    shell->Login()->OnRecover(shell->Login());
    TRecoverView *recover = shell->Recover();
    ASSERT_EQ(shell->CurrentView(), recover);

    recover->EmailEdit()->SetText(QStringLiteral("unutkan@"));
    recover->FindClick(nullptr);
    EXPECT_EQ(shell->StatusText(), QStringLiteral("Geçerli bir e-posta adresi girin."));
    recover->EmailEdit()->SetText(QStringLiteral(" unutkan@vandrel.app "));
    recover->FindClick(nullptr);
    // Without the guard for a running request this click would send a second recovery request, and
    // the count below would be 2.
    recover->FindClick(nullptr); // while the request runs: ignored
    Settle();
    EXPECT_EQ(server.CountRequests("Auth/RecoverPassword"), 1);
    EXPECT_EQ(LastBody("Auth/RecoverPassword").value("email").toString(), QStringLiteral("unutkan@vandrel.app"));
    ASSERT_EQ(recover->Stage(), TRecoverView::TStage::Code);
    EXPECT_EQ(recover->CodeSubtitle()->GetText(),
              QStringLiteral("unutkan@vandrel.app adresine gönderdiğimiz 5 karakterli kodu gir."));
    EXPECT_EQ(shell->StatusText(), QStringLiteral("Doğrulama kodu e-posta adresine gönderildi."));

    // Four characters are refused here; the platform checks a full code only with the password.
    TypeCode(recover->CodeRow(), QStringLiteral("AB12"));
    recover->ContinueClick(nullptr);
    EXPECT_EQ(recover->Stage(), TRecoverView::TStage::Code);
    EXPECT_TRUE(recover->CodeRow()->HasError());
    const QString code = MemberOf("unutkan@vandrel.app").RecoveryCode;
    const QString wrong = code == QStringLiteral("ZZZZZ") ? QStringLiteral("YYYYY") : QStringLiteral("ZZZZZ");
    TypeCode(recover->CodeRow(), wrong + QStringLiteral("9")); // a sixth character is cut off
    EXPECT_EQ(recover->CodeRow()->EnteredCode(), wrong);
    // Five characters are enough to go on, so even the wrong code opens the password stage. Its
    // refusal comes later, when the password is saved.
    recover->ContinueClick(nullptr);
    ASSERT_EQ(recover->Stage(), TRecoverView::TStage::Password);
    EXPECT_EQ(shell->StatusText(), QString()); // the code stage's complaint does not stay over this one

    // "yenisi" has the required six characters and letters but no digit, so it fails on that rule
    // alone.
    recover->PasswordEdit()->SetText(QStringLiteral("yenisi"));
    recover->SaveClick(nullptr);
    EXPECT_EQ(shell->StatusText(), QStringLiteral("Yeni şifre en az 6 karakter, bir harf ve bir sayı içermeli."));
    recover->PasswordEdit()->SetText(QStringLiteral("yeni123"));
    // A valid password this time, with a confirmation that differs in its last digit, so the
    // mismatch is the one fault left.
    recover->ConfirmationEdit()->SetText(QStringLiteral("yeni124"));
    recover->SaveClick(nullptr);
    EXPECT_EQ(shell->StatusText(), QStringLiteral("Yeni şifreler eşleşmiyor."));
    recover->ConfirmationEdit()->SetText(QStringLiteral("yeni123"));
    // Both passwords are now in order, so this save gets past the view's checks and sends the
    // wrong code to the platform.
    recover->SaveClick(nullptr);
    Settle();
    EXPECT_EQ(recover->Stage(), TRecoverView::TStage::Code); // refused: back to the code, in red
    EXPECT_TRUE(recover->CodeRow()->HasError());
    EXPECT_TRUE(shell->StatusIsError());
    EXPECT_TRUE(recover->SaveButton()->GetEnabled());
    GrabForm(*host, QStringLiteral("auth-recover-code"));

    TypeCode(recover->CodeRow(), code);
    // Entering a new code takes the red marking away at once, before the member continues.
    EXPECT_FALSE(recover->CodeRow()->HasError());
    recover->ContinueClick(nullptr);
    EXPECT_EQ(shell->StatusText(), QString());
    // The passwords are not typed again: both fields kept "yeni123" through the return to the code
    // stage, so correcting the code is enough.
    recover->SaveClick(nullptr);
    Settle();
    EXPECT_EQ(shell->CurrentView(), shell->Login());
    EXPECT_EQ(shell->StatusText(), QStringLiteral("Şifren başarıyla yenilendi."));
    EXPECT_FALSE(shell->StatusIsError());

    // Signing in with the new password shows that the platform really changed it, and not just
    // that the view reported success.
    shell->Login()->SignIn(QStringLiteral("unutkan@vandrel.app"), QStringLiteral("yeni123"));
    Settle();
    EXPECT_EQ(signedIn, QStringList({QStringLiteral("unutkan@vandrel.app")}));
}

} // namespace
