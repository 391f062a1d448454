// The pro control base, panel, label and button: the look the settings give, the error state,
// the size rule while updating, the panel's reveal layout, the button's state colours and its
// picture loading (local files and downloads over loopback), and the factory procedures that
// make them from a script.

#include "ProFormFixture.h"

#include "Vd.ProComponents.h"
#include "Vd.ProFactories.h"

#include "FMX.Ani.h"
#include "FMX.Forms.h"
#include "FMX.Graphics.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using ProFixture = ProFormFixture;

// Counts re-applies of a control.
class TCountingControl : public TVdProVisualControl {
public:
    using TVdProVisualControl::TVdProVisualControl;
    // The base version is not called, yet the copying test still expects the new fill colour on
    // this class. That colour must therefore reach the brush by some other path than this method.
    void ApplyVisuals() override { ++Applies; }
    int Applies = 0;
};

using ProBase = ProFixture;

// The test never asks for a re-apply itself. A write to the settings object alone has to reach the
// control's brushes, radii and shadow, so every expectation checks that notification as well as
// the value.
TEST_F(ProBase, ANewControlHasNoFillOrStrokeAndABackgroundColourGivesASolidFill)
{
    auto *c = Add<TVdProVisualControl>();
    EXPECT_EQ(c->Fill()->GetKind(), TBrushKind::None);
    EXPECT_EQ(c->Stroke()->GetKind(), TBrushKind::None);
    EXPECT_TRUE(c->GetAnimationsEnabled());

    // One write changes both kind and colour: a fill that was None becomes Solid, so a script does
    // not have to set the brush kind too.
    c->GetProSettings()->SetBackgroundColor(TAlphaColor(0xFF112233));
    EXPECT_EQ(c->Fill()->GetKind(), TBrushKind::Solid);
    EXPECT_EQ(c->Fill()->GetColor(), TAlphaColor(0xFF112233));

    c->GetProSettings()->SetBorderColor(TAlphaColor(0xFF445566)); // width becomes 1
    EXPECT_EQ(c->Stroke()->GetKind(), TBrushKind::Solid);
    EXPECT_EQ(c->Stroke()->GetColor(), TAlphaColor(0xFF445566));
    EXPECT_FLOAT_EQ(c->Stroke()->GetThickness(), 1);

    // Rounding is on by default here, so the radius is the larger of two sizes. With 8 against a
    // later round width of 11 the result is 11.
    c->GetProSettings()->SetCornerRadius(8);
    EXPECT_FLOAT_EQ(c->GetXRadius(), 8);
    c->GetProSettings()->SetRoundWidth(11); // IsRound: the larger rounding size wins
    EXPECT_FLOAT_EQ(c->GetYRadius(), 11);
    // With rounding off the round width of 11 no longer counts, and the corner radius of 8 stands
    // alone.
    c->GetProSettings()->SetIsRound(false);
    EXPECT_FLOAT_EQ(c->GetXRadius(), 8);

    c->GetProSettings()->SetShadowEnabled(true);
    EXPECT_TRUE(c->Shadow()->GetEnabled());
    EXPECT_FLOAT_EQ(c->Shadow()->GetDirection(), 90);
}

TEST_F(ProBase, TheErrorStateShowsItsTextUnderTheControlAndARedBorderOnlyWithABorder)
{
    auto *c = Add<TVdProVisualControl>();
    // The size matters for the caption's place: top 31 is the height 30 plus 1, left is an inset
    // of 2, and the width 116 is 120 less 2 on both sides.
    c->SetBounds(10, 10, 120, 30);
    c->SetHasError(true);
    EXPECT_EQ(c->Stroke()->GetKind(), TBrushKind::None); // no border: the text alone tells
    EXPECT_EQ(c->ErrorCaption(), nullptr);

    // The caption object is made late, when there is both an error and a text to show. Code that
    // reads ErrorCaption() must expect null before that.
    c->SetErrorText(QStringLiteral("Zorunlu alan"));
    TText *caption = c->ErrorCaption();
    ASSERT_NE(caption, nullptr);
    EXPECT_TRUE(caption->GetVisible());
    EXPECT_EQ(caption->GetText(), QStringLiteral("Zorunlu alan"));
    EXPECT_FLOAT_EQ(caption->Position()->GetY(), 31);
    EXPECT_FLOAT_EQ(caption->Position()->GetX(), 2);
    EXPECT_FLOAT_EQ(caption->GetWidth(), 116);
    EXPECT_EQ(caption->TextSettings()->GetFontColor(), TAlphaColor(0xFFEF4444));

    // The width is set while the error is on, so the border appears in the error colour and not in
    // the border colour of the settings.
    c->GetProSettings()->SetBorderWidth(2);
    EXPECT_EQ(c->Stroke()->GetColor(), TAlphaColor(0xFFEF4444));

    // Ending the error hides the caption and gives the stroke back the settings' own colour. The
    // error text needs no clearing for that.
    c->SetHasError(false);
    EXPECT_EQ(c->ErrorCaption(), caption); // kept for later use
    EXPECT_FALSE(caption->GetVisible());
    EXPECT_EQ(c->Stroke()->GetColor(), c->GetProSettings()->GetBorderColor());
}

// SetvdProSettings has copy semantics: the control keeps its own settings object for life and
// takes over the values. Null and self-assignment return early, without a re-apply.
TEST_F(ProBase, CopyingSettingsInReappliesOnceAndNilOrTheOwnObjectChangeNothing)
{
    auto *c = Add<TCountingControl>();
    // Construction may already have applied the look, so the count starts again here.
    c->Applies = 0;
    c->SetvdProSettings(nullptr);
    c->SetvdProSettings(c->GetProSettings());
    EXPECT_EQ(c->Applies, 0);

    // A stack object on purpose: it dies with the test, so a control that kept its address would
    // be left with a dangling pointer.
    TVdProSettings other;
    other.SetBackgroundColor(TAlphaColor(0xFF00FF00));
    other.SetFontSize(20);
    // Two values differ, background and font size. Setting them one by one could re-apply twice;
    // copying them in has to end in a single re-apply.
    c->SetvdProSettings(&other);
    EXPECT_EQ(c->Applies, 1);
    EXPECT_NE(c->GetProSettings(), &other);
    EXPECT_EQ(c->Fill()->GetColor(), TAlphaColor(0xFF00FF00));
}

TEST_F(ProBase, AClientAlignedControlInAnUpdateReportsItsParentsContentSize)
{
    auto *outer = Add<TVdProPanel>();
    // With the padding and margins below, the width is 300 - (10 + 20) - (3 + 7) = 260 and the
    // height 200 - (5 + 5) - (2 + 2) = 186.
    outer->SetBounds(0, 0, 300, 200);
    outer->Padding()->SetBounds(10, 5, 20, 5);
    auto *inner = Add<TVdProVisualControl>(outer);
    inner->SetAlign(TAlignLayout::Client);
    inner->Margins()->SetBounds(3, 2, 7, 2);
    // An open update holds the parent's alignment back, so the child's stored bounds stay at
    // whatever was last written. The size getters have to work the size out from the parent
    // instead.
    outer->BeginUpdate();
    inner->SetBounds(0, 0, 50, 40); // stale while updating
    EXPECT_FLOAT_EQ(inner->GetWidth(), 300 - 30 - 10);
    EXPECT_FLOAT_EQ(inner->GetHeight(), 200 - 10 - 4);
    outer->EndUpdate();

    // A Top-aligned panel on the form in an update: the form's client width less the margins.
    auto *top = Add<TVdProPanel>();
    top->SetAlign(TAlignLayout::Top);
    top->Margins()->SetLeft(20);
    // Here the update is the panel's own, not its parent's. The expected 380 is a client width of
    // 400 less the left margin of 20.
    top->BeginUpdate();
    EXPECT_FLOAT_EQ(top->GetWidth(), 380);
    top->EndUpdate();
}

// The child is added after the control was built, yet it takes index 0 and the shadow moves behind
// it. Code that walks the children by index may count on the shadow being at the end.
TEST_F(ProBase, TheShadowStaysTheLastChild)
{
    auto *c = Add<TVdProVisualControl>();
    auto *child = Add<TVdProVisualControl>(c);
    EXPECT_EQ(c->Shadow()->Index(), c->ChildrenCount() - 1);
    EXPECT_EQ(child->Index(), 0);
}

using ProPanel = ProFixture;

// The layout happens in the change from hidden to visible, so everything is set up first and the
// panel is shown last. Height comes from the panel's children, position from its visible siblings.
TEST_F(ProPanel, ShowingAHiddenTopPanelGrowsItAndPlacesItUnderTheVisibleTopSiblings)
{
    auto *first = Add<TVdProPanel>();
    first->SetAlign(TAlignLayout::Top);
    first->SetHeight(40);
    // This sibling takes 5 + 40 + 5 = 50 of the form's height, margins included.
    first->Margins()->SetBounds(0, 5, 0, 5);
    auto *hiddenSibling = Add<TVdProPanel>();
    hiddenSibling->SetAlign(TAlignLayout::Top);
    // A hidden sibling must add nothing. If it were counted, the panel would end up lower than 53.
    hiddenSibling->SetVisible(false);
    auto *panel = Add<TVdProPanel>();
    panel->SetAlign(TAlignLayout::Top);
    // A small starting height, so that the growth to 54 can be told from a height that was simply
    // kept.
    panel->SetHeight(10);
    panel->Margins()->SetTop(3);
    panel->SetVisible(false);
    auto *a = Add<TVdProLabel>(panel);
    a->SetAlign(TAlignLayout::Top);
    a->SetHeight(30);
    auto *b = Add<TVdProLabel>(panel);
    // MostTop children count like Top ones: 30 for the first label, 20 + 4 for this one with its
    // bottom margin, 54 together.
    b->SetAlign(TAlignLayout::MostTop);
    b->SetHeight(20);
    b->Margins()->SetBottom(4);

    panel->SetVisible(true);
    EXPECT_FLOAT_EQ(panel->GetHeight(), 54);
    EXPECT_FLOAT_EQ(panel->Position()->GetY(), 50 + 3);
}

using ProLabel = ProFixture;

TEST_F(ProLabel, TheCaptionFollowsTheSettings)
{
    auto *l = Add<TVdProLabel>();
    EXPECT_FLOAT_EQ(l->GetWidth(), 200);
    EXPECT_FLOAT_EQ(l->GetHeight(), 25);
    // Without hit testing the label takes no clicks, so whatever lies under it still gets them.
    EXPECT_FALSE(l->GetHitTest());
    l->SetText(QStringLiteral("Merhaba"));
    EXPECT_EQ(l->CaptionText()->GetText(), QStringLiteral("Merhaba"));
    TVdProSettings *s = l->GetProSettings();
    s->SetFontColor(TAlphaColor(0xFF123456));
    s->SetFontHorzAlign(TVdFontAlign::faTrailing);
    s->SetFontWeight(600);
    s->SetFontSize(17);
    // The text settings are fetched once, after the writes, and read again further down. The
    // weight change below must therefore show in this same object.
    TTextSettings *ts = l->CaptionText()->TextSettings();
    EXPECT_EQ(ts->GetFontColor(), TAlphaColor(0xFF123456));
    EXPECT_EQ(ts->GetHorzAlign(), TTextAlign::Trailing);
    EXPECT_EQ(ts->Font()->GetWeight(), 600);
    EXPECT_FLOAT_EQ(ts->Font()->GetSize(), 17);
    // Weight 1 maps to framework weight 0, as the table test below shows, so boldness has to
    // travel through the font style instead.
    s->SetFontWeight(1);
    EXPECT_TRUE(ts->Font()->GetStyle().testFlag(TFontStyle::fsBold));
}

TEST(ProFontWeight, TheCssWeightsMapToTenFrameworkWeights)
{
    // The rows sit on the edges of the bands. An upper edge belongs to the lower band: 150 still
    // gives 100, while 151 gives 200. Between 300 and 400 there is an extra step, so 375 gives
    // 350.
    const struct {
        int Css;
        int Weight;
    } rows[] = {{0, 0}, {1, 0}, {2, 100}, {150, 100}, {151, 200}, {325, 300}, {375, 350}, {450, 400},
                {550, 500}, {650, 600}, {750, 700}, {850, 800}, {851, 900}, {900, 900}};
    // The input weight is streamed into the message, since otherwise a failing row could not be
    // told from the others.
    for (const auto &row : rows)
        EXPECT_EQ(TVdProVisualControl::FontWeightFor(row.Css), row.Weight) << row.Css;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Button

// The pointer entry points, public for the test.
class TTestButton : public TVdProButton {
public:
    using TVdProButton::TVdProButton;
    using TVdProButton::DoMouseEnter;
    using TVdProButton::DoMouseLeave;
    using TVdProButton::MouseDown;
    using TVdProButton::MouseUp;
};

using ProButton = ProFixture;

// One button is walked through its states in order, and later steps rely on earlier ones: the
// pointer stays inside from DoMouseEnter until DoMouseLeave, which is why releasing and selecting
// both show hover colours.
TEST_F(ProButton, StateColoursFollowPointerPressAndSelection)
{
    auto *b = Add<TTestButton>();
    EXPECT_FLOAT_EQ(b->GetWidth(), 100);
    EXPECT_FLOAT_EQ(b->GetHeight(), 30);
    EXPECT_EQ(b->Fill()->GetKind(), TBrushKind::None); // no background until one is set
    TVdProButtonSettings *s = b->ButtonSettings();
    s->SetBackgroundColor(TAlphaColor(0xFF111111));
    EXPECT_EQ(b->Fill()->GetKind(), TBrushKind::Solid);

    b->DoMouseEnter(); // no hover colour: the background stays
    EXPECT_EQ(b->Fill()->GetColor(), TAlphaColor(0xFF111111));
    // The pointer is already over the button, so setting the hover colour must recolour it at
    // once, without a new enter event.
    s->SetHoverColor(TAlphaColor(0xFF222222));
    s->SetPressedColor(TAlphaColor(0xFF333333));
    EXPECT_EQ(b->Fill()->GetColor(), TAlphaColor(0xFF222222));
    // Pressed wins over hover while the button is down. The final scale can be read straight away
    // because animations finish at once in this fixture; the next test switches that off.
    b->MouseDown(TMouseButton::mbLeft, {}, 5, 5);
    EXPECT_EQ(b->Fill()->GetColor(), TAlphaColor(0xFF333333));
    EXPECT_FLOAT_EQ(b->Scale()->GetX(), 0.985f);
    b->MouseUp(TMouseButton::mbLeft, {}, 5, 5);
    EXPECT_FLOAT_EQ(b->Scale()->GetY(), 1);
    EXPECT_EQ(b->Fill()->GetColor(), TAlphaColor(0xFF222222));

    b->SetSelected(true);
    // Selection has a colour set of its own, and hover still applies within it. The plain selected
    // colour shows up after the pointer leaves.
    EXPECT_EQ(b->Fill()->GetColor(), s->GetSelectedHoverColor());
    EXPECT_EQ(b->CaptionText()->TextSettings()->GetFontColor(), s->GetSelectedFontColor());
    s->SetSelectedBorderWidth(2);
    EXPECT_EQ(b->Stroke()->GetColor(), s->GetSelectedBorderColor());
    b->DoMouseLeave();
    EXPECT_EQ(b->Fill()->GetColor(), s->GetSelectedColor());

    // Disabled and selected: the disabled fill, the caption colour as it was.
    b->SetEnabled(false);
    s->SetFontColor(TAlphaColor(0xFF0000AA)); // re-applies
    EXPECT_EQ(b->Fill()->GetColor(), s->GetDisabledColor());
    EXPECT_EQ(b->CaptionText()->TextSettings()->GetFontColor(), TAlphaColor(0xFF0000AA));
}

TEST_F(ProButton, WithoutAnimationsColoursAndScaleChangeAtOnce)
{
    // Animations now take their real time. If the button started one in spite of its setting, the
    // colour read right after MouseDown would not yet be the final one.
    TAnimation::SetFinishAtOnce(false);
    auto *b = Add<TTestButton>();
    b->SetAnimationsEnabled(false);
    b->ButtonSettings()->SetBackgroundColor(TAlphaColor(0xFF101010));
    b->ButtonSettings()->SetPressedColor(TAlphaColor(0xFF202020));
    b->MouseDown(TMouseButton::mbLeft, {}, 1, 1);
    EXPECT_EQ(b->Fill()->GetColor(), TAlphaColor(0xFF202020));
    EXPECT_FLOAT_EQ(b->Scale()->GetX(), 1); // no press animation
    // This flag is static and shared by the tests of the process, so it has to be put back. The
    // EXPECT checks above do not return early, and this line is reached even when one fails.
    TAnimation::SetFinishAtOnce(true);
}

// A loopback server that answers pictures and counts requests.
class TPictureServer {
public:
    // The picture is encoded and the routes are set before the server thread starts. From then on
    // the handlers read the bytes without a lock, because nothing writes them any more.
    TPictureServer()
    {
        // Width and height differ, so a test that reads 4 or 3 also notices swapped dimensions.
        QImage image(4, 3, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QBuffer buffer(&m_png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        m_server.Get("/pic.png", [this](const httplib::Request &, httplib::Response &res) {
            ++Gets;
            res.set_content(m_png.constData(), std::size_t(m_png.size()), "image/png");
        });
        m_server.Get("/missing.png", [this](const httplib::Request &, httplib::Response &res) {
            ++Gets;
            res.status = 404;
        });
        // 64 * 1024 = 65536 bytes, far above the 1024 the limits test allows. The content is no
        // picture either, as the download should stop before decoding.
        m_server.Get("/big.png", [this](const httplib::Request &, httplib::Response &res) {
            ++Gets;
            res.set_content(std::string(64 * 1024, 'x'), "image/png");
        });
        // The first address is plain http, so checking the scheme before the request is not
        // enough; the redirect target needs the same check.
        m_server.Get("/to-file", [this](const httplib::Request &, httplib::Response &res) {
            ++Gets;
            res.set_redirect("file:///etc/hostname");
        });
        // 500 rounds of 10 ms hold the answer back for about 5 seconds, unless the destructor
        // releases it sooner.
        m_server.Get("/slow.png", [this](const httplib::Request &, httplib::Response &res) {
            ++Gets;
            // Holds the answer back until the test is over (at most a few seconds).
            for (int i = 0; i < 500 && !m_release; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            res.set_content(m_png.constData(), std::size_t(m_png.size()), "image/png");
        });
        // The system picks a free port, so parallel runs do not collide. Binding happens before
        // the thread starts, which means m_port is known as soon as the constructor is done.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // Waits for the listening loop. Stopping a server that is not running yet has no effect,
        // and the join in the destructor could then wait for good.
        while (!m_server.is_running())
            std::this_thread::yield();
    }
    ~TPictureServer()
    {
        // The order counts: release the slow handler, stop listening, then join. Without the
        // release the join would wait for the slow answer, and without the join destroying the
        // thread object would end the process.
        m_release = true;
        m_server.stop();
        m_thread.join();
    }
    // The path must bring its own leading slash, as the port is followed by it directly.
    QString Url(const char *path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path); }
    const QByteArray &Png() const { return m_png; }

    // Atomic, because handlers raise it on server threads while the test reads it on its own.
    std::atomic<int> Gets{0};

private:
    QByteArray m_png;
    std::atomic<bool> m_release{false};
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
};

TEST_F(ProButton, vdSetImageLoadsTheSameAddressAgainButAReapplyDoesNot)
{
    TPictureServer server;
    auto *b = Add<TVdProButton>();
    b->vdSetImage(server.Url("/pic.png"));
    // Loading is synchronous: counter and bitmap are checked right after the call, with no event
    // loop in between.
    EXPECT_EQ(server.Gets, 1);
    EXPECT_EQ(b->Picture()->Bitmap()->GetWidth(), 4);
    b->vdSetImage(server.Url("/pic.png"));
    EXPECT_EQ(server.Gets, 2);
    // Two kinds of re-apply, a direct one and one caused by a setting. Neither may fetch again, as
    // the source is unchanged.
    b->ApplySettings();
    b->ButtonSettings()->SetFontSize(20);
    EXPECT_EQ(server.Gets, 2);

    // An empty source clears the picture.
    b->ButtonSettings()->SetPictureSource(QString());
    EXPECT_TRUE(b->Picture()->Bitmap()->IsEmpty());
}

// A failure leaves no bitmap, so "no picture yet" cannot serve as the sign to load. The button has
// to remember the source it tried, or each font change would cost another request.
TEST_F(ProButton, AFailedSourceIsNotFetchedAgainOnEveryReapplyUntilItChanges)
{
    TPictureServer server;
    auto *b = Add<TVdProButton>();
    b->ButtonSettings()->SetPictureSource(server.Url("/missing.png"));
    EXPECT_EQ(server.Gets, 1);
    for (int i = 0; i < 3; ++i)
        b->ButtonSettings()->SetFontSize(float(13 + i)); // each one re-applies the button
    EXPECT_EQ(server.Gets, 1);
    b->ButtonSettings()->SetPictureSource(server.Url("/pic.png"));
    EXPECT_EQ(server.Gets, 2);
    EXPECT_FALSE(b->Picture()->Bitmap()->IsEmpty());
    b->vdSetImage(server.Url("/missing.png")); // asked for: tried again
    EXPECT_EQ(server.Gets, 3);
}

TEST(ProPictureLoading, DownloadsAreHttpOnlyCappedAndTimedOut)
{
    TPictureServer server;
    TBitmap bitmap;
    // Blanks around the address and a scheme in capitals.
    QString address = server.Url("/pic.png");
    address.replace(QLatin1String("http://"), QLatin1String("HTTP://"));
    EXPECT_TRUE(LoadBitmapFromSource(QStringLiteral(" \t") + address + QStringLiteral("\n"), QString(), &bitmap));
    EXPECT_EQ(bitmap.GetHeight(), 3);

    // The limits are one shared object returned by reference. A copy is taken here and written
    // back at the end, so later tests meet the usual values.
    const TVdPictureDownloadLimits saved = PictureDownloadLimits();
    PictureDownloadLimits().MaxBytes = 1024;
    TBitmap big;
    EXPECT_FALSE(DownloadPicture(server.Url("/big.png"), &big)); // over the cap
    // A refused download must leave the target bitmap untouched; this one started out empty.
    EXPECT_TRUE(big.IsEmpty());
    EXPECT_FALSE(DownloadPicture(server.Url("/to-file"), &big)); // a redirect out of http(s)
    EXPECT_FALSE(DownloadPicture(QStringLiteral("ftp://127.0.0.1/x.png"), &big));
    // 250 ms is far below the 5 seconds of the slow route. The bound of 3000 ms leaves room for a
    // busy machine and still proves that the client gave up first.
    PictureDownloadLimits().TotalTimeoutMs = 250;
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(DownloadPicture(server.Url("/slow.png"), &big));
    EXPECT_LT(timer.elapsed(), 3000); // well before the server would answer
    PictureDownloadLimits() = saved;
}

// Two kinds of failure are kept apart: no usable source or no target gives false, while a file
// that exists but cannot be decoded throws.
TEST(ProPictureLoading, RelativePathsResolveUnderTheBaseFolderAndBareNamesFailQuietly)
{
    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("icons")));
    QImage image(5, 5, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    const QString file = folder.filePath(QStringLiteral("icons/ok.png"));
    ASSERT_TRUE(image.save(file));

    TBitmap bitmap;
    EXPECT_TRUE(LoadBitmapFromSource(QStringLiteral("icons/ok.png"), folder.path(), &bitmap));
    EXPECT_EQ(bitmap.GetWidth(), 5);
    TBitmap other;
    EXPECT_TRUE(LoadBitmapFromSource(file, QStringLiteral("/nowhere"), &other)); // "/" ignores the base
    // The second bitmap still holds the picture from the line above; just the return value is of
    // interest from here on.
    EXPECT_FALSE(LoadBitmapFromSource(QStringLiteral("no-such-asset.png"), folder.path(), &other));
    EXPECT_FALSE(LoadBitmapFromSource(QStringLiteral("  "), folder.path(), &other));
    // The file exists and would load, so the missing target alone is what makes this false.
    EXPECT_FALSE(LoadBitmapFromSource(file, QString(), nullptr));

    // A local file that is no picture raises.
    QFile junk(folder.filePath(QStringLiteral("junk.png")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture");
    junk.close();
    EXPECT_THROW(LoadBitmapFromSource(QStringLiteral("junk.png"), folder.path(), &other), std::exception);
}
