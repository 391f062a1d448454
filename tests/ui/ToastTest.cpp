// Toasts: how a request is read (kinds, options, colours, numbers, the message that looks like
// options), the card's size and place in its host, one card at a time, the tap, and requests
// of a form that is gone.

#include "UiScriptHost.h"

#include "Vd.Toast.h"

#include "FMX.Forms.h"
#include "System.SysUtils.Format.h"

#include <QPointer>

namespace {

// Colours are 0xAARRGGBB. kNeutral is the background expected whenever neither a known kind nor a
// readable colour was given, as with the type "nonsense" below; kWhite is the text colour when no
// textColor is given.
constexpr std::uint32_t kNeutral = 0xFF1E293B;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;

// A shown form for the cards to land on; everything is cleaned up afterwards.
class Toasts : public testing::Test {
protected:
    void SetUp() override
    {
        // The card on screen and the waiting requests belong to TVdToast itself, not to a form, so
        // they outlast a test. Without this, a card left over from an earlier test would keep the
        // first Show here waiting in the queue.
        TVdToast::ClearQueue();
        form = new TForm(nullptr);
        // At 400 wide a card is 368 wide, 16 free on each side; the check of the text widths
        // counts on that number.
        form->SetClientSize(400, 600);
        form->Show();
    }
    void TearDown() override
    {
        // The order matters: the queue is emptied first so that closing the form brings up no
        // waiting card, and the deferred frees run last, inside this test instead of the next one.
        TVdToast::ClearQueue();
        TObject::Free(form.data());
        ProcessDeferred();
        // The hook is global and may hold references to locals of the test body. Dropping it here
        // covers a body that a failed ASSERT left early.
        TVandrelRttiBridge::CallRoutineHook = nullptr;
    }

    // Found by component name, so this is null as long as the form has had no card, and also if
    // the component of that name is of another class.
    TVdToastHost *Host() const { return dynamic_cast<TVdToastHost *>(form->FindComponent(QStringLiteral("VdToastHost"))); }
    int CardsOnHost() const
    {
        // Children are counted by class, a successful cast adding 1; a form without a host counts
        // as 0 cards.
        int cards = 0;
        if (TVdToastHost *host = Host())
            for (TFmxObject *child : host->ChildList())
                cards += dynamic_cast<TVdToastCard *>(child) != nullptr;
        return cards;
    }
    // Fades the card on screen out and lets the queued steps run.
    void FinishCurrent()
    {
        // Two rounds are needed because a step run in the first may post another: once the card
        // has gone, the next request has to come up. After this call CurrentCard is the next
        // request's card, or null when none waits.
        TVdToast::Dismiss();
        ProcessDeferred();
        ProcessDeferred();
    }

    QPointer<TForm> form;
};

} // namespace

TEST(ToastOptions, RequestsReadAsTheKindsAndOptionsSay)
{
    // An empty Options or Forced stands for one not given. Forced wins over the type in the
    // options: {"type":"success"} with "error" gives the red card with the cross. Kinds and
    // positions are read without regard to case or outer blanks, and an unknown position such as
    // "middle" falls back to "bottom". "[1,2]" is valid JSON but no object, so only the forced
    // kind counts there.
    struct Case {
        const char *Message, *Options, *Forced;
        std::uint32_t Background;
        const char16_t *Icon;
        const char *Text, *Title, *Position;
    } cases[] = {
        {"Merhaba", "", "", kNeutral, u"", "Merhaba", "", "bottom"},
        {"Kaydedildi", "", "success", 0xFF10B981, u"\u2713", "Kaydedildi", "", "bottom"},
        {"x", R"({"type":"error","position":"top","title":"Hata"})", "", 0xFFEF4444, u"\u2715", "x", "Hata", "top"},
        {"x", R"({"type":"success"})", "error", 0xFFEF4444, u"\u2715", "x", "", "bottom"},
        {"x", R"({"type":"WARNING"})", "", 0xFFF59E0B, u"\u26A0", "x", "", "bottom"},
        {"x", "", " Info ", 0xFF3B82F6, u"\u2139", "x", "", "bottom"},
        {"m", R"({"message":"from json","bgColor":"#123456"})", "", 0xFF123456, u"", "from json", "", "bottom"},
        {"m", R"({"text":"the text","backgroundColor":"#80FF0000"})", "", 0x80FF0000, u"", "the text", "", "bottom"},
        {"m", R"({"position":"middle"})", "", kNeutral, u"", "m", "", "bottom"},
        {"m", R"({"position":" Center "})", "", kNeutral, u"", "m", "", "center"},
        {"m", R"({"type":"nonsense","icon":"*"})", "", kNeutral, u"*", "m", "", "bottom"},
        {"m", "not json at all", "", kNeutral, u"", "m", "", "bottom"},
        {"m", "[1,2]", "success", 0xFF10B981, u"\u2713", "m", "", "bottom"},
    };
    for (const Case &c : cases) {
        const TVdToastEntry e = ParseToastOptions(QString::fromUtf8(c.Message), QString::fromUtf8(c.Options),
                                                  QString::fromUtf8(c.Forced));
        const QString label = QStringLiteral("%1 / %2 / %3").arg(c.Message, c.Options, c.Forced);
        EXPECT_EQ(e.Background.Value, c.Background) << label.toStdString();
        EXPECT_EQ(e.Icon, QString::fromUtf16(c.Icon)) << label.toStdString();
        // ShowIcon follows the icon's text, not the kind: "*" is shown although its type is
        // unknown.
        EXPECT_EQ(e.ShowIcon, !e.Icon.isEmpty()) << label.toStdString();
        EXPECT_EQ(e.Text, QString::fromUtf8(c.Text)) << label.toStdString();
        EXPECT_EQ(e.Title, QString::fromUtf8(c.Title)) << label.toStdString();
        EXPECT_EQ(e.Position, QString::fromUtf8(c.Position)) << label.toStdString();
        EXPECT_EQ(e.TextColor.Value, kWhite);
        EXPECT_EQ(e.IconColor.Value, kWhite) << "the icon takes the text colour";
    }
    // The defaults of a request that sets nothing; 2800 and 16 come back below as what an
    // unreadable number falls back to.
    const TVdToastEntry plain = ParseToastOptions(QStringLiteral("m"), QString(), QString());
    EXPECT_EQ(plain.DurationMs, 2800);
    EXPECT_EQ(plain.Radius, 16);
    EXPECT_TRUE(plain.Dismissible);
    EXPECT_TRUE(plain.OnPress.isEmpty());
}

TEST(ToastOptions, WithoutOptionsAMessageWrittenAsAnObjectIsTheOptionsButRunsNothing)
{
    // The blanks around the object are deliberate: the message has to be recognised as an object
    // in spite of them.
    const TVdToastEntry ok = ParseToastOptions(QStringLiteral(R"(  {"message":"Kaydedildi","type":"success"} )"), QString(), QString());
    EXPECT_EQ(ok.Text, "Kaydedildi");
    EXPECT_EQ(ok.Background.Value, 0xFF10B981u);
    EXPECT_EQ(ok.Icon, QString::fromUtf16(u"\u2713"));

    const TVdToastEntry named = ParseToastOptions(QStringLiteral(R"({"onPress":"DeleteAll","type":"error","title":"Hata"})"),
                                                  QString(), QString());
    EXPECT_TRUE(named.OnPress.isEmpty()) << "a message never names a routine";
    EXPECT_TRUE(named.Text.isEmpty()) << "the object is no text to show";
    EXPECT_EQ(named.Title, "Hata");
    EXPECT_EQ(named.Background.Value, 0xFFEF4444u);

    // A message that only starts like an object is no options: it is shown as it stands.
    for (const char *text : {"{not json", "{Kaydedildi}"}) {
        // The second text even closes its brace, so looking at the first and last characters is
        // not enough; only a message that parses as an object is taken as options.
        const TVdToastEntry broken = ParseToastOptions(QString::fromUtf8(text), QString(), QString());
        EXPECT_EQ(broken.Text, QString::fromUtf8(text));
        EXPECT_EQ(broken.Background.Value, kNeutral);
    }

    // With options of their own the message is text, whatever it looks like; onPress comes from them.
    const TVdToastEntry o = ParseToastOptions(QStringLiteral(R"({"type":"error"})"), QStringLiteral(R"( {"onPress":"Confirm"} )"), QString());
    EXPECT_EQ(o.OnPress, "Confirm");
    EXPECT_EQ(o.Text, R"({"type":"error"})");
    EXPECT_EQ(o.Background.Value, kNeutral);
}

TEST(ToastOptions, NumbersAreReadWithAPointWhateverTheLocaleAndBadOnesKeepTheirDefaults)
{
    // The format settings are shared by the whole process, so they are put back before the first
    // expectation and later tests do not see the comma.
    const TFormatSettings saved = FormatSettings();
    TFormatSettings comma = saved;
    comma.DecimalSeparator = QLatin1Char(',');
    comma.ThousandSeparator = QLatin1Char('.');
    SetFormatSettings(comma);
    // A duration of 0 is a value of its own and must not be taken for a missing one. The radii
    // 12.5 and 8.25 are exact in binary, which is why they can be compared with EXPECT_EQ.
    const TVdToastEntry a = ParseToastOptions(QStringLiteral("m"), QStringLiteral(R"({"borderRadius":12.5,"durationMs":0})"),
                                              QString());
    const TVdToastEntry b = ParseToastOptions(QStringLiteral("m"), QStringLiteral(R"({"borderRadius":"8.25","durationMs":"abc"})"),
                                              QString());
    // Under the settings in force "12,5" would read as 12.5, so getting 16 shows they are not
    // consulted. A duration of 1.5 is not cut to 1 but dropped for the default.
    const TVdToastEntry c = ParseToastOptions(QStringLiteral("m"), QStringLiteral(R"({"borderRadius":"12,5","durationMs":1.5})"),
                                              QString());
    SetFormatSettings(saved);
    EXPECT_EQ(a.Radius, 12.5f);
    EXPECT_EQ(a.DurationMs, 0);
    EXPECT_EQ(b.Radius, 8.25f);
    EXPECT_EQ(b.DurationMs, 2800);
    EXPECT_EQ(c.Radius, 16) << "a comma is no JSON number";
    EXPECT_EQ(c.DurationMs, 2800);

    // The word false in any case and the JSON false both switch it off; the number 0 is neither
    // and leaves the default, true.
    const TVdToastEntry d = ParseToastOptions(QStringLiteral("m"), QStringLiteral(R"({"dismissible":"FALSE"})"), QString());
    EXPECT_FALSE(d.Dismissible);
    const TVdToastEntry e = ParseToastOptions(QStringLiteral("m"), QStringLiteral(R"({"dismissible":false})"), QString());
    EXPECT_FALSE(e.Dismissible);
    const TVdToastEntry f = ParseToastOptions(QStringLiteral("m"), QStringLiteral(R"({"dismissible":0})"), QString());
    EXPECT_TRUE(f.Dismissible);
}

TEST(ToastOptions, ColoursReadHashHexDollarHexAndDecimal)
{
    // A colour that no row spells out, so getting it back can only mean that the text was refused.
    const TAlphaColor def(0x11223344);
    // Six digits get full opacity, #FF0000 becoming 0xFFFF0000, while eight bring their own alpha.
    // Plain digits are decimal: 4278190335 is 0xFF0000FF. Ten hex digits are refused, not cut to
    // eight.
    struct {
        const char *Text;
        std::uint32_t Expected;
    } cases[] = {
        {"#FF0000", 0xFFFF0000}, {"  #80112233 ", 0x80112233}, {"$FF00FF00", 0xFF00FF00}, {"4278190335", 0xFF0000FF},
        {"", 0x11223344},        {"red", 0x11223344},         {"#GG0000", 0x11223344},  {"#1234567890", 0x11223344},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ParseToastColor(QString::fromUtf8(c.Text), def).Value, c.Expected) << c.Text;
    // The icon's fallback is the text colour of this same request, black here, and not the white
    // default, so the text colour has to be settled first.
    const TVdToastEntry e = ParseToastOptions(QStringLiteral("m"),
                                              QStringLiteral(R"({"textColor":"#000000","iconColor":"zz","icon":"!"})"), QString());
    EXPECT_EQ(e.TextColor.Value, 0xFF000000u);
    EXPECT_EQ(e.IconColor.Value, 0xFF000000u) << "an unreadable icon colour takes the text colour";
}

TEST_F(Toasts, CardsAreSizedByTheirHostAndPlacedByPosition)
{
    // The card takes the host's width less 32, held between 160 and 440: 300 gives 268, 1000 gives
    // 968 and is cut to 440, 150 gives 118 and is raised to 160.
    struct {
        int HostWidth;
        float CardWidth;
    } widths[] = {{300, 268}, {1000, 440}, {150, 160}};
    for (const auto &w : widths) {
        form->SetClientSize(w.HostWidth, 600);
        TVdToast::Show(QStringLiteral("Kısa"), QString(), QString());
        TVdToastCard *card = TVdToast::CurrentCard();
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->GetWidth(), w.CardWidth) << w.HostWidth;
        EXPECT_EQ(card->GetHeight(), 64);
        // The card is centred even when it is wider than its host: at 150 it starts at (150 - 160)
        // / 2 = -5.
        EXPECT_EQ(card->Position()->GetX(), (w.HostWidth - w.CardWidth) / 2);
        EXPECT_EQ(card->Position()->GetY(), 600 - 64 - 12) << "bottom, 12 above the edge";
        EXPECT_EQ(card->GetOpacity(), 1);
        // The card has to go before the next width is tried, or the next Show would only queue and
        // CurrentCard would still be this one.
        FinishCurrent();
        EXPECT_EQ(TVdToast::CurrentCard(), nullptr);
    }

    // The error card at the top with a title: red, the cross, 84 high, 12 below the top
    // edge plus the form's top padding.
    form->SetClientSize(400, 600);
    form->Padding()->SetTop(20);
    TVdToast::Show(QStringLiteral("Olmadı"), QStringLiteral(R"({"type":"error","position":"top","title":"Hata"})"), QString());
    TVdToastCard *card = TVdToast::CurrentCard();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->Fill()->GetColor().Value, 0xFFEF4444u);
    EXPECT_EQ(card->GetHeight(), 84);
    EXPECT_EQ(card->Position()->GetY(), 32);
    // The texts right of the icon span the card less their indent and 16.
    int texts = 0;
    // The icon is a TText too, but starts left of 16, so the test on X leaves just the title and
    // the message. Both start at 48 and are 368 - 48 - 16 = 304 wide.
    for (TFmxObject *child : card->ChildList())
        if (auto *text = dynamic_cast<TText *>(child); text && text->Position()->GetX() >= 16) {
            EXPECT_EQ(text->Position()->GetX(), 48);
            EXPECT_EQ(text->GetWidth(), 368 - 48 - 16);
            ++texts;
        }
    EXPECT_EQ(texts, 2);
    // The host follows its form: a resize lays the card out again.
    form->SetClientSize(1000, 600);
    EXPECT_EQ(card->GetWidth(), 440);
}

// A message toast without a title: its text stands level with its icon (it stood at the top,
// the icon lower down); under a title the message starts below the title.
TEST_F(Toasts, TheMessageStandsLevelWithTheIconWithoutATitle)
{
    const auto middle = [](TText *t) { return t->Position()->GetY() + t->GetHeight() / 2; };
    for (const char *options : {"", R"({"title":"Kaydedildi"})"}) {
        SCOPED_TRACE(options);
        TVdToast::Show(QStringLiteral("Kayıt eklendi"), QString::fromLatin1(options), QStringLiteral("success"));
        TVdToastCard *card = TVdToast::CurrentCard();
        ASSERT_NE(card, nullptr);
        TText *icon = nullptr;
        TText *message = nullptr;
        for (TFmxObject *child : card->ChildList())
            if (auto *text = dynamic_cast<TText *>(child)) {
                // The message is known by its text and the icon by its place left of 16. A title
                // matches neither and is passed over, so it cannot be mistaken for the icon.
                if (text->GetText() == QStringLiteral("Kayıt eklendi"))
                    message = text;
                else if (text->Position()->GetX() < 16)
                    icon = text;
            }
        ASSERT_TRUE(icon && message);
        // True for the pass whose options are not empty, the one with a title.
        if (*options) {
            EXPECT_EQ(message->Position()->GetY(), 34);
            EXPECT_EQ(message->TextSettings()->GetVertAlign(), TTextAlign::Leading);
        } else {
            // Middles are compared, not tops, since the two texts may differ in height.
            EXPECT_FLOAT_EQ(middle(message), middle(icon));
            EXPECT_EQ(message->TextSettings()->GetVertAlign(), TTextAlign::Center);
        }
        FinishCurrent();
    }
}

TEST_F(Toasts, QuickRequestsAppearOneAfterAnother)
{
    TVdToast::Show(QStringLiteral("bir"), QString(), QString());
    TVdToast::Show(QStringLiteral("iki"), QString(), QString());
    TVdToast::Show(QStringLiteral("üç"), QString(), QString());
    QStringList seen;
    for (int i = 0; i < 3; ++i) {
        // Only "bir" is on screen at first; each FinishCurrent brings up the next, so the texts
        // are gathered in the order they were asked for.
        ASSERT_NE(TVdToast::CurrentCard(), nullptr) << i;
        EXPECT_EQ(CardsOnHost(), 1) << "never two at once";
        seen << TVdToast::CurrentCard()->Entry().Text;
        FinishCurrent();
    }
    EXPECT_EQ(seen, QStringList({"bir", "iki", "üç"}));
    EXPECT_EQ(TVdToast::CurrentCard(), nullptr);
    EXPECT_EQ(CardsOnHost(), 0);
    // Clicks go through the host: only the cards take them.
    ASSERT_NE(Host(), nullptr);
    EXPECT_FALSE(Host()->GetHitTest());
}

TEST_F(Toasts, ATapRunsTheRoutineAndDismissesOnlyADismissibleCard)
{
    QStringList called;
    TVandrelRttiBridge::CallRoutineHook = [&](const QString &name) { called << name; };
    // A duration of 0 sets no time limit, so only a tap or Dismiss could end this card, and
    // "dismissible" given as text rules out the tap.
    TVdToast::Show(QStringLiteral("a"), QStringLiteral(R"({"onPress":"Detay","durationMs":0,"dismissible":"false"})"), QString());
    TVdToastCard *sticky = TVdToast::CurrentCard();
    ASSERT_NE(sticky, nullptr);
    sticky->Click();
    ProcessDeferred();
    EXPECT_EQ(called, QStringList({"Detay"}));
    // The same pointer is expected, not just some card: the tap must not have replaced it.
    EXPECT_EQ(TVdToast::CurrentCard(), sticky) << "stays until Dismiss";
    FinishCurrent();
    EXPECT_EQ(TVdToast::CurrentCard(), nullptr);

    TVandrelRttiBridge::CallRoutineHook = nullptr;
    TVdToast::Show(QStringLiteral("b"), QStringLiteral(R"({"onPress":"Detay"})"), QString());
    TVdToast::CurrentCard()->Click(); // no hook: only dismissed
    ProcessDeferred();
    ProcessDeferred();
    EXPECT_EQ(TVdToast::CurrentCard(), nullptr);
    // Still the one call of the first card: without a hook the routine's name leads nowhere, yet
    // the tap dismisses as usual.
    EXPECT_EQ(called.size(), 1);
}

TEST_F(Toasts, RequestsOfAFormThatIsGoneNeverAppearOnAnotherForm)
{
    auto *shell = new TForm(nullptr);
    shell->Show();
    auto *project = new TForm(nullptr);
    project->Show(); // the project's form is active
    // Show is given no form; the card goes to the one active at the time of the request, and the
    // waiting requests belong to that form as well.
    TVdToast::Show(QStringLiteral("bir"), QString(), QString());
    TVdToast::Show(QStringLiteral("iki"), QString(), QString());
    TVdToast::Show(QStringLiteral("üç"), QString(), QString());
    EXPECT_EQ(TVdToast::CurrentCard()->Owner(), project->FindComponent(QStringLiteral("VdToastHost")));
    // The card on screen does not count as queued, so three requests leave two.
    EXPECT_EQ(TVdToast::QueuedCount(), 2);

    TObject::Free(project); // the project closes: its card goes with its form
    ProcessDeferred();
    ProcessDeferred();
    EXPECT_EQ(TVdToast::CurrentCard(), nullptr);
    EXPECT_EQ(TVdToast::QueuedCount(), 0);
    // A host stays on its form after its last card has gone, so finding none shows that no card
    // was ever put on the shell, not even briefly.
    EXPECT_EQ(shell->FindComponent(QStringLiteral("VdToastHost")), nullptr);
    TObject::Free(shell);
}

TEST(ToastScript, TheGlobalObjectShowsAndDismissesCards)
{
    // There is no fixture here, so the test clears the queue and frees its form itself.
    TUiScriptHost host;
    auto *form = new TForm(nullptr);
    form->Show();
    // Success forces its kind from the method's name, while Show takes it from the JSON in its
    // second argument. The second request waits behind the first.
    host.Run(QStringLiteral("begin\n  Toast.Success('Kaydedildi');\n  Toast.Show('x', '{\"type\":\"info\"}');\nend."));
    TVdToastCard *card = TVdToast::CurrentCard();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->Entry().Text, "Kaydedildi");
    EXPECT_EQ(card->Fill()->GetColor().Value, 0xFF10B981u);
    EXPECT_EQ(TVdToast::QueuedCount(), 1);
    // A second script run works on the same queue: Hide dismisses the green card, and the two
    // rounds after it bring up the waiting info card with its blue background.
    host.Run(QStringLiteral("begin\n  Toast.Hide;\nend."));
    ProcessDeferred();
    ProcessDeferred();
    ASSERT_NE(TVdToast::CurrentCard(), nullptr);
    EXPECT_EQ(TVdToast::CurrentCard()->Entry().Background.Value, 0xFF3B82F6u);
    TVdToast::ClearQueue();
    TObject::Free(form);
    ProcessDeferred();
    EXPECT_EQ(TVdToast::CurrentCard(), nullptr);
}

TEST(ToastScript, AMessageWrittenAsOptionsGivesItsCardButNoRoutine)
{
    TUiScriptHost host;
    auto *form = new TForm(nullptr);
    form->Show();
    QStringList called;
    // The hook is set so that a call would be recorded; without it the empty list at the end would
    // prove nothing.
    TVandrelRttiBridge::CallRoutineHook = [&](const QString &name) { called << name; };
    // With a single argument the message itself is read as the options: its text and kind are
    // used, but "onPress" is dropped.
    host.Run(QStringLiteral("begin\n  Toast.Show('{\"message\":\"Kaydedildi\",\"type\":\"success\",\"onPress\":\"Sil\"}');\nend."));
    TVdToastCard *card = TVdToast::CurrentCard();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->Entry().Text, "Kaydedildi");
    EXPECT_EQ(card->Fill()->GetColor().Value, 0xFF10B981u);
    card->Click();
    ProcessDeferred();
    EXPECT_TRUE(called.isEmpty());
    // The hook refers to the local list, so it must be gone before the test returns.
    TVandrelRttiBridge::CallRoutineHook = nullptr;
    TVdToast::ClearQueue();
    TObject::Free(form);
    ProcessDeferred();
}
