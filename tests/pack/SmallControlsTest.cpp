// The radio group, HTML text, memo and waiting indicator.

#include "../fmx/FmxInput.h"
#include "PackTestSupport.h"
#include "Ux.HTMLText.h"
#include "Ux.Memo.h"
#include "Ux.RadioGroup.h"
#include "Ux.WaitingIndicator.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The three items have indexes 0 to 2, and -1 stands for no choice. The log is attached after the
// items are added, so the single entry expected later comes from the first click.
TEST(RadioGroup, AClickChecksOneItemAndTellsOnce)
{
    TForm form;
    form.SetClientSize(240, 160);
    auto *group = new TUxRadioGroup(&form);
    group->SetParent(&form);
    group->SetBounds(0, 0, 240, 160);
    group->Title()->SetText("Size");
    for (const char *item : {"Small", "Medium", "Large"})
        group->AddItem(item);
    TEventLog log;
    group->SetOnChange(log.OnChange());
    form.Show();

    EXPECT_EQ(group->ItemIndex(), -1);
    // The items start at y 26 here, so one and a half item heights further down is the middle of
    // index 1.
    const float y = 26 + group->ItemHeight() * 1.5f; // under the title, the second item
    ClickAt(form, QPointF(40, y));
    EXPECT_EQ(group->ItemIndex(), 1);
    ClickAt(form, QPointF(40, y));
    EXPECT_EQ(log.lines.size(), 1) << "the same item again changes nothing";
    // At y 10 the click is above the first item, and index 3 is one past the last, so neither may
    // move the choice from 1.
    ClickAt(form, QPointF(40, 10)); // the title
    group->SetItemIndex(3);
    EXPECT_EQ(group->ItemIndex(), 1);
    group->Title()->SetVisible(false);
    EXPECT_EQ(group->ItemAt(40, 5), 0) << "without a title the items move up";
    group->ClearItems();
    EXPECT_EQ(group->ItemIndex(), -1);
    EXPECT_THROW(group->Item(0), EStringListError);
}

// The picture really exists on disk, so finding no red means it was not loaded, not that the file
// was missing. A failed save ends the test, since the colour check would then prove nothing.
TEST(HTMLText, LoadsNothingFromOutsideAndReportsLinks)
{
    QTemporaryDir dir;
    QImage red(40, 40, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString picture = dir.filePath("red.png");
    ASSERT_TRUE(red.save(picture));

    TForm form;
    form.SetClientSize(240, 120);
    auto *html = new TUxHTMLText(&form);
    html->SetParent(&form);
    html->SetBounds(0, 0, 240, 120);
    // Both %1 marks take the same path, so the file is tried once as a file URL and once as a bare
    // path.
    html->SetText(QStringLiteral("<p><b>Bold</b> and <a href=\"https://example.org/x\">a link</a></p>"
                                 "<img src=\"file://%1\" width=40 height=40><img src=\"%1\">").arg(picture));
    struct Anchors {
        QStringList hits;
        void Clicked(TObject *, const QString &a) { hits << a; }
    } anchors;
    html->SetOnAnchorClick(TUxAnchorClickEvent::Bind<&Anchors::Clicked>(&anchors));
    form.Show();
    const QImage image = form.MakeScreenshot();
    SaveGrab(image, "pack-htmltext-grab.png");

    EXPECT_TRUE(html->PlainText().startsWith("Bold and a link"));
    int redPixels = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            redPixels += ColourDistance(image.pixel(x, y), TAlphaColor(0xFFFF0000)) < 30;
    EXPECT_EQ(redPixels, 0) << "the picture on disk is not loaded";
    // A control that drew nothing would also show no red, so dark pixels are counted in the top
    // left corner.
    int inkPixels = 0;
    for (int x = 0; x < 60; ++x)
        for (int y = 0; y < 60; ++y)
            inkPixels += qGray(image.pixel(x, y)) < 100;
    EXPECT_GT(inkPixels, 20) << "the text is drawn";

    const QFontMetricsF metrics(TFont().ToQFont());
    // The x position is the width of the text before the link, plus 2 and a further 8 to land
    // inside it.
    ClickAt(form, QPointF(2 + metrics.horizontalAdvance("Bold and ") + 8, 38));
    EXPECT_EQ(anchors.hits, QStringList{"https://example.org/x"});
    ClickAt(form, QPointF(5, 100));
    EXPECT_EQ(anchors.hits.size(), 1);
}

TEST(Memo, LinesAndTextAreOneContent)
{
    TUxMemo memo;
    TEventLog log;
    memo.SetOnChange(log.OnChange());
    EXPECT_EQ(memo.LineCount(), 0);
    memo.Lines()->Add("");
    EXPECT_EQ(memo.LineCount(), 1) << "one empty line is a line";
    memo.Lines()->Add("second");
    memo.Lines()->Insert(0, "first");
    EXPECT_EQ(memo.Lines()->ToStringList(), QStringList({"first", "", "second"}));
    memo.Lines()->Put(1, "middle");
    // The lines are now first, middle, second; without index 0 the text joins the other two, with
    // no break at the end.
    memo.Lines()->Delete(0);
    EXPECT_EQ(memo.Text(), "middle\nsecond");
    // The higher index goes first, because deleting 0 would move the second line down to 0.
    memo.Lines()->Delete(1);
    memo.Lines()->Delete(0);
    EXPECT_EQ(memo.LineCount(), 0);
    EXPECT_THROW(memo.Lines()->Delete(0), EStringListError);

    // The pair \r\n counts as one break, and the final \n opens no fourth line.
    memo.SetText("a\r\nb\rc\n");
    EXPECT_EQ(memo.Lines()->ToStringList(), QStringList({"a", "b", "c"})) << "any line break; the last one closes a line";
    EXPECT_FALSE(log.lines.isEmpty());
    memo.Lines()->Clear();
    EXPECT_EQ(memo.Text(), "");
}

TEST(WaitingIndicator, TurnsOnlyWhileActiveAndPlaced)
{
    TForm form;
    form.SetClientSize(80, 80);
    auto *waiting = new TUxWaitingIndicator(&form);
    waiting->SetAlign(TAlignLayout::Center);
    waiting->SetActive(true);
    EXPECT_FALSE(waiting->IsTurning()) << "no parent yet";
    // Active was set before there was a parent, so gaining one must start the turning without a
    // second SetActive.
    waiting->SetParent(&form);
    EXPECT_TRUE(waiting->IsTurning());
    form.Show();
    const int phase = waiting->Phase();
    waiting->Step();
    // The modulo covers the wrap: from phase DotCount - 1 a step leads to 0.
    EXPECT_EQ(waiting->Phase(), (phase + 1) % TUxWaitingIndicator::DotCount);
    const QImage on = form.MakeScreenshot();
    waiting->SetActive(false);
    EXPECT_FALSE(waiting->IsTurning());
    const QImage off = form.MakeScreenshot();
    // Counts pixels with a grey value below 160, so the same measure serves both screenshots.
    auto dark = [](const QImage &image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += qGray(image.pixel(x, y)) < 160;
        return n;
    };
    EXPECT_GT(dark(on), 50);
    EXPECT_EQ(dark(off), 0) << "inactive, it draws nothing";
}

} // namespace
