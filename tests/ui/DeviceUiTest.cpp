// The device-style helpers of the forms: keyboard panning, the chrome icons, the in-app
// browser sheet, and the desktop's image picker and barcode scanner answers.

#include "UiScriptHost.h"

#include "FakeWebBrowserViews.h"
#include "Vd.BarcodeScanner.h"
#include "Vd.FormChromeIcons.h"
#include "Vd.ImagePicker.h"
#include "Vd.InAppBrowser.h"
#include "Vd.KeyboardPan.h"
#include "Vd.NativeComponents.h"

#include "FMX.Edit.h"
#include "FMX.Forms.h"
#include "FMX.Graphics.h"

#include <QPointer>

namespace {

// A shown form that is freed afterwards.
struct TShownForm {
    // The client area is 400 by 700, and the keyboard numbers in the tests build on it: a keyboard
    // whose top is at 500 covers the lowest 200.
    TShownForm()
    {
        form = new TForm(nullptr);
        form->SetClientSize(400, 700);
        form->Show();
    }
    ~TShownForm()
    {
        TObject::Free(form.data());
        ProcessDeferred();
    }
    // A QPointer, so it turns null if the form is destroyed before this guard.
    QPointer<TForm> form;
};

// The keyboard's bounds in screen coordinates for a keyboard whose top edge is at y (client).
TRectF KeyboardFrom(const TForm *form, float clientTop)
{
    // The tests think in client coordinates while the form is told screen ones, so the corner is
    // converted first. The height is a fixed 300, so a keyboard starting below 400 runs past the
    // form's bottom edge; what it covers is then set by the form and not by the rectangle.
    const QPointF topLeft = TVdKeyboardPan::ClientToScreen(form, QPointF(0, clientTop));
    return TRectF(float(topLeft.x()), float(topLeft.y()), float(topLeft.x()) + 400, float(topLeft.y()) + 300);
}

} // namespace

// The box spans 100 to 500 in the form, so a keyboard at 400 starts at 300 inside it. The test
// raises and hides the keyboard twice: once for an edit that lies too low, and once for one too
// close to the box's top.
TEST(KeyboardPan, AFocusedEditInAScrollBoxScrollsAboveTheKeyboardAndBack)
{
    TShownForm shown;
    TForm *form = shown.form;
    auto *box = new TVertScrollBox(form);
    box->SetParent(form);
    box->SetBounds(0, 100, 400, 400);
    auto *spacer = new TLayout(form); // makes the content tall enough to scroll
    spacer->SetParent(box);
    spacer->SetBounds(0, 0, 10, 1200);
    auto *low = new TEdit(form);
    low->SetParent(box);
    low->SetBounds(10, 318, 200, 32); // bottom edge at 350 in the box
    auto *high = new TEdit(form);
    high->SetParent(box);
    high->SetBounds(10, 25, 200, 32);

    TVdKeyboardPan::SetEnabled(form, true);
    EXPECT_TRUE(TVdKeyboardPan::GetEnabled(form));
    TVdKeyboardPanState *state = TVdKeyboardPan::FindPanState(form);
    ASSERT_NE(state, nullptr);

    low->SetFocus();
    ASSERT_EQ(form->GetFocused(), low);
    // The low edit ends at 350 in the box, and the visible part ends at 300 - 16 = 284, so the
    // content has to scroll by 350 - 284 = 66.
    form->VirtualKeyboardChanged(true, KeyboardFrom(form, 100 + 300)); // 300 in the box
    EXPECT_EQ(state->AdjustedScrollBox(), box);
    EXPECT_FLOAT_EQ(state->Extra(), 140); // visible bottom 284
    EXPECT_FLOAT_EQ(box->GetViewportPosition().Y, 66);

    // An edit 5 below the box's top scrolls up by 7.
    form->VirtualKeyboardChanged(false, TRectF());
    // Hiding the keyboard undoes the scroll, so the second half starts from a known position
    // before it sets its own.
    EXPECT_FLOAT_EQ(box->GetViewportPosition().Y, 0);
    box->SetViewportPosition(TPointF(0, 20));
    high->SetFocus();
    form->VirtualKeyboardChanged(true, KeyboardFrom(form, 400));
    // The edit's top is at 25 in the content. Moving the viewport from 20 to 13 leaves it 12 below
    // the box's top instead of 5.
    EXPECT_FLOAT_EQ(box->GetViewportPosition().Y, 13);

    // Hidden: the viewport and the content-bounds handler come back.
    form->VirtualKeyboardChanged(false, TRectF());
    // Back to 20, where the viewport stood when the keyboard came up, and not to the top of the
    // content.
    EXPECT_FLOAT_EQ(box->GetViewportPosition().Y, 20);
    EXPECT_EQ(state->AdjustedScrollBox(), nullptr);
    EXPECT_FALSE(box->GetOnCalcContentBounds());
}

// The form has no scroll box here, so room is made in one of two ways. A client-aligned parent
// shrinks when the form's bottom padding grows, while a parent without alignment has to be moved
// itself.
TEST(KeyboardPan, WithoutAScrollBoxThePaddingOrTheTopControlMovesAndComesBackExactly)
{
    TShownForm shown;
    TForm *form = shown.form;
    form->Padding()->SetBottom(5);
    auto *client = new TLayout(form);
    client->SetParent(form);
    client->SetAlign(TAlignLayout::Client);
    auto *edit = new TEdit(form);
    edit->SetParent(client);
    edit->SetBounds(10, 600, 200, 32);
    TVdKeyboardPan::SetEnabled(form, true);
    edit->SetFocus();
    form->VirtualKeyboardChanged(true, KeyboardFrom(form, 500)); // covers 200
    // The form is 700 high and the keyboard starts at 500, so it covers 200. That is added to the
    // form's own padding of 5, which must survive the round trip.
    EXPECT_FLOAT_EQ(form->Padding()->GetBottom(), 205);
    form->VirtualKeyboardChanged(false, TRectF());
    EXPECT_FLOAT_EQ(form->Padding()->GetBottom(), 5);

    // A free-standing control moves up by what the keyboard hides plus 16.
    auto *panel = new TLayout(form);
    panel->SetParent(form);
    panel->SetBounds(0, 500, 400, 150);
    auto *low = new TEdit(form);
    low->SetParent(panel);
    low->SetBounds(10, 100, 200, 32); // bottom at 632 in the form
    low->SetFocus();
    form->VirtualKeyboardChanged(true, KeyboardFrom(form, 600));
    // The edit ends at 500 + 100 + 32 = 632, so 32 is hidden below 600. With the 16 added, the
    // panel moves up by 48, to 452.
    EXPECT_FLOAT_EQ(panel->Position()->GetY(), 500 - 48);
    form->VirtualKeyboardChanged(false, TRectF());
    EXPECT_FLOAT_EQ(panel->Position()->GetY(), 500);

    // Off: nothing moves, but the script's handlers still hear the keyboard.
    int heard = 0;
    struct TListener {
        int *Count;
        void Heard(TObject *, bool, const TRectF &) { ++*Count; }
    } listener{&heard};
    TVdKeyboardPan::SetShownHandler(form, TVirtualKeyboardEvent::Bind<&TListener::Heard>(&listener));
    TVdKeyboardPan::SetEnabled(form, false);
    form->VirtualKeyboardChanged(true, KeyboardFrom(form, 600));
    EXPECT_FLOAT_EQ(panel->Position()->GetY(), 500);
    // Panning is off, yet the handler has been called once: hearing the keyboard does not depend
    // on the panning switch.
    EXPECT_EQ(heard, 1);
    form->VirtualKeyboardChanged(false, TRectF());

    // The state leaves the script's own handler on the form when it goes.
    TObject::Free(TVdKeyboardPan::FindPanState(form));
    form->VirtualKeyboardChanged(true, KeyboardFrom(form, 600));
    // The count goes from 1 to 2 across one hide and one show, so hiding does not reach the shown
    // handler, and the handler still works with the pan state gone.
    EXPECT_EQ(heard, 2);
}

TEST(KeyboardPan, TheFormPropertyReachesTheService)
{
    TUiScriptHost host;
    TShownForm shown;
    host.Run(QStringLiteral("var F: TForm; begin\n  F := TvdForm.Create(nil);\n  ShowMessage(F);\n"
                            "  F.KeyboardPan := True;\n  ShowMessage(F.KeyboardPan);\nend."));
    auto *form = host.Shown<TForm>(0);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(host.shown.value(1), "True");
    EXPECT_TRUE(TVdKeyboardPan::GetEnabled(form));
    // The script created this form, so the TShownForm guard does not free it.
    TObject::Free(form);
}

// The colour's alpha is 0xC0, not full, so the test can tell the colour's own transparency from
// the soft edge of a dot.
TEST(ChromeIcons, TheDotsAndTheTintedChevron)
{
    TBitmap dots;
    DrawThreeDotIcon(&dots, TAlphaColor(0xC0102030));
    ASSERT_EQ(dots.GetWidth(), 64);
    ASSERT_EQ(dots.GetHeight(), 64);
    for (int cy : {16, 32, 48}) {
        EXPECT_EQ(dots.GetPixel(32, cy).A(), 0xC0) << cy;
        EXPECT_EQ(dots.GetPixel(32, cy).R(), 0x10);
    }
    EXPECT_EQ(dots.GetPixel(0, 0).A(), 0);
    EXPECT_EQ(dots.GetPixel(32, 24).A(), 0) << "between two dots";
    // This pixel's centre is (37.5, 16.5), which lies 5.5 right of and 0.5 below the dot's centre
    // at (32, 16), a distance of about 5.52. It must therefore be fainter than the dot's middle.
    const int edge = dots.GetPixel(37, 16).A(); // coverage 5.5 - 5.52 < 0.02 ... partial or none
    EXPECT_LT(edge, 0xC0);

    TBitmap chevron;
    LoadTintedChromeIcon(&chevron, TAlphaColor(0xFF0F172A));
    ASSERT_EQ(chevron.GetWidth(), 64);
    int covered = 0;
    // Only fully opaque pixels are checked for the exact tint, so blended edge pixels do not
    // count. The minimum of 100 below keeps an empty bitmap from passing.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (const TAlphaColor c = chevron.GetPixel(x, y); c.A() == 0xFF) {
                ++covered;
                EXPECT_EQ(c.Value, 0xFF0F172Au);
            }
    EXPECT_GT(covered, 100);
    EXPECT_EQ(chevron.GetPixel(60, 32).A(), 0) << "the chevron points left";
    // A null bitmap has to be accepted quietly by both functions; returning normally is the whole
    // check.
    LoadTintedChromeIcon(nullptr, TAlphaColor(0xFF000000));
    DrawThreeDotIcon(nullptr, TAlphaColor(0xFF000000));
}

TEST(InAppBrowser, AddressesAreNormalized)
{
    struct {
        const char *In, *Out;
    } cases[] = {
        {"  [Site](example.com/a)  ", "https://example.com/a"},
        {"[Site](http://example.com)", "http://example.com"},
        {"example.com", "https://example.com"},
        {"https://x.org/p?q=1", "https://x.org/p?q=1"},
        {"   ", ""},
        {"(a)", "https://(a)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NormalizeBrowserUrl(QString::fromUtf8(c.In)), QString::fromUtf8(c.Out)) << c.In;
}

TEST(InAppBrowser, TheSheetCoversTheActiveFormOpensOnlyWebPagesAndGoesWithItsBackButton)
{
    // Declared before the form, so it is destroyed after the form and the sheets the form owns.
    TFakeWebBrowserViews views;
    TShownForm shown;
    TForm *form = shown.form;
    form->Fill()->SetKind(TBrushKind::Solid);
    // The sheet's top bar is expected to take this colour from the form.
    form->Fill()->SetColor(TAlphaColor(0xFF223344));

    for (const char *refused : {"", "  ", "file:///etc/passwd", "javascript:alert(1)", "data:text/html,x", "ftp://x.org"})
        TVdInAppBrowser::Open(QString::fromUtf8(refused));
    // None of the refused addresses may leave a sheet behind, not even an empty one.
    EXPECT_EQ(TVdInAppBrowser::CurrentSheet(), nullptr);

    TVdInAppBrowser::Open(QStringLiteral("[Belge](example.com/belge)"));
    QPointer<TVdInAppSheet> first = TVdInAppBrowser::CurrentSheet();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Owner(), form);
    EXPECT_EQ(first->Parent(), form);
    ASSERT_NE(first->Browser(), nullptr);
    EXPECT_EQ(first->Browser()->GetURL(), "https://example.com/belge");
    ProcessDeferred(); // the first navigation is queued
    ASSERT_NE(views.Last(), nullptr);
    EXPECT_TRUE(views.Last()->Calls.contains(QStringLiteral("Navigate https://example.com/belge")));
    auto *bar = dynamic_cast<TRectangle *>(first->FindComponent(QStringLiteral("LytTopBar")));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->Fill()->GetColor().Value, 0xFF223344u);
    EXPECT_EQ(bar->GetHeight(), 52);

    // A second Open replaces the sheet.
    TVdInAppBrowser::Open(QStringLiteral("http://example.org"));
    // The replaced sheet is gone as soon as Open returns, with no deferred work in between.
    EXPECT_TRUE(first.isNull());
    QPointer<TVdInAppSheet> second = TVdInAppBrowser::CurrentSheet();
    ASSERT_NE(second, nullptr);

    // Its back button closes it once the click is handled.
    auto *back = dynamic_cast<TButton *>(second->FindComponent(QStringLiteral("BtnGoBack")));
    ASSERT_NE(back, nullptr);
    back->Click();
    // The click is still running inside a button that belongs to the sheet, so the sheet must
    // outlive Click() and go only when the deferred work runs.
    EXPECT_FALSE(second.isNull());
    ProcessDeferred();
    EXPECT_TRUE(second.isNull());
    EXPECT_EQ(TVdInAppBrowser::CurrentSheet(), nullptr);
    TVdInAppBrowser::Close(); // nothing to close
}

TEST(InAppBrowser, TheGlobalObjectOpensAndClosesTheSheet)
{
    TFakeWebBrowserViews views;
    TUiScriptHost host;
    TShownForm shown;
    host.Run(QStringLiteral("begin\n  InAppBrowser.Open('example.com');\nend."));
    ASSERT_NE(TVdInAppBrowser::CurrentSheet(), nullptr);
    host.Run(QStringLiteral("begin\n  InAppBrowser.Close;\nend."));
    // The script's Close takes effect at once: no sheet is current even before the deferred work
    // has run.
    EXPECT_EQ(TVdInAppBrowser::CurrentSheet(), nullptr);
}

TEST(DesktopDevices, TheImagePickerRefusesAndTheScannerOnlyInforms)
{
    TUiScriptHost host; // answers the message dialog
    TShownForm shown;
    auto *image = new TImage(shown.form);
    // Counted after the image is created, so the later comparisons show only what the picker or
    // the scanner adds to the form.
    const int owned = shown.form->ComponentCount();
    // Gives "ClassName: message" for a raised exception and an empty string when nothing is
    // raised, so a call that wrongly succeeds fails its comparison too.
    auto messageOf = [](auto call) {
        try {
            call();
        } catch (const Exception &e) {
            return QString::fromLatin1(e.ClassName()) + QStringLiteral(": ") + e.Message;
        }
        return QString();
    };
    EXPECT_EQ(messageOf([&] { TVdImagePicker::Pick(nullptr, image); }),
              "EArgumentNilException: ImageChooser: sahip form boş olamaz.");
    EXPECT_EQ(messageOf([&] { TVdImagePicker::Pick(shown.form, nullptr); }),
              "EArgumentNilException: ImageChooser: hedef görsel boş olamaz.");
    EXPECT_EQ(messageOf([&] { TVdImagePicker::Pick(shown.form, image); }),
              "ENotSupportedException: ImageChooser: bu platformda görsel seçici desteklenmiyor.");
    EXPECT_EQ(shown.form->ComponentCount(), owned) << "no session is left behind";

    // Unlike the picker, the scanner ignores a missing form or target without raising or showing
    // anything.
    TVdBarcodeScanner::Scan(nullptr, image, QString());
    TVdBarcodeScanner::Scan(shown.form, nullptr, QString());
    EXPECT_TRUE(host.shown.isEmpty());
    TVdBarcodeScanner::Scan(shown.form, image, QStringLiteral("  Done  "));
    // The text passed in, "Done", has no part in the message: the desktop answers with the same
    // notice that scanning needs a mobile device with a camera.
    EXPECT_EQ(host.shown, QStringList({"Barkod okuyucu kamera destekli Android ve iOS cihazlarda kullanılabilir."}));
    EXPECT_EQ(shown.form->ComponentCount(), owned);
}
