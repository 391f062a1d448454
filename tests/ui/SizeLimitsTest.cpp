// Sizes a script asks for are checked before any memory is taken: a bitmap past the largest
// picture, a memory stream past its ceiling (a huge number, or an object given as the size), a
// pro grid index at the top of the integer range, a web browser's page view (its frame buffer)
// past the largest view. And setting a memo's text costs time linear in
// its length, also for one long line without spaces, and a megabyte is set and shown in under a
// second.

#include "CollectedRuns.h"

#include "FakeWebBrowserViews.h"
#include "SanitizerBuild.h"
#include "Vd.NetworkComponents.h"
#include "Vd.ProComponents.Image.h"
#include "FMX.Forms.h"

#include <QElapsedTimer>
#include <QFile>
#include <QWidget>

#include <ctime>

namespace {

using SizeLimits = CollectedRuns;

TEST_F(SizeLimits, ABitmapPastTheLargestPictureIsRefusedAndKeepsItsPicture)
{
    QElapsedTimer timer;
    timer.start();
    const QStringList shown = Run(QStringLiteral(
        "var B;\nbegin\n  B := TBitmap.Create;\n  B.SetSize(10, 20);\n"
        "  try\n    B.SetSize(1, 2147483647);\n  except\n    ShowMessage(LastExceptionMessage);\n  end;\n"
        "  try\n    B.SetSize(40000, 1);\n  except\n    ShowMessage(LastExceptionMessage);\n  end;\n"
        "  try\n    B.Resize(20000, 20000);\n  except\n    ShowMessage(LastExceptionMessage);\n  end;\n"
        "  ShowMessage(IntToStr(B.Width) + 'x' + IntToStr(B.Height));\n"
        "  B.Resize(8192, 2);\n  ShowMessage(IntToStr(B.Width) + 'x' + IntToStr(B.Height));\n"
        "  B.Free;\nend."));
    EXPECT_LT(timer.elapsed(), 5000);
    ASSERT_EQ(shown.size(), 5) << shown.join(QStringLiteral(" | ")).toStdString();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(shown[i].startsWith(QStringLiteral("Bitmap size too big"))) << shown[i].toStdString();
    EXPECT_TRUE(shown[0].contains(QStringLiteral("2147483647")));
    EXPECT_EQ(shown[3], QStringLiteral("10x20"));
    EXPECT_EQ(shown[4], QStringLiteral("8192x2"));
}

TEST_F(SizeLimits, AMemoryStreamRefusesAHugeSizeBeforeAllocating)
{
    const QStringList shown = Run(QStringLiteral(
        "var S, B;\nbegin\n  S := TMemoryStream.Create;\n  S.Size := 5;\n  B := TBitmap.Create;\n"
        "  try\n    S.Size := 140737488355328;\n  except\n    ShowMessage(LastExceptionMessage);\n  end;\n"
        "  try\n    S.Size := B;\n    ShowMessage('object taken as ' + IntToStr(S.Size));\n"
        "  except\n    ShowMessage('object refused');\n  end;\n"
        "  ShowMessage(IntToStr(S.Size));\n  S.Size := 0;\n  ShowMessage(IntToStr(S.Size));\n"
        "  B.Free;\n  S.Free;\nend."));
    ASSERT_EQ(shown.size(), 4) << shown.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Out of memory while expanding memory stream"))) << shown[0].toStdString();
    EXPECT_EQ(shown[1], QStringLiteral("object refused"));
    EXPECT_EQ(shown.mid(2), (QStringList{"5", "0"}));
}

TEST_F(SizeLimits, AProGridIndexAtTheTopOfTheRangeIsRefusedWithoutOverflow)
{
    const QStringList shown = Run(QStringLiteral(
        "var F, G;\nbegin\n  F := TForm.Create(nil);\n  G := F.AddNewProGrid(F, 'G');\n"
        "  ShowMessage(IntToStr(G.ColumnCount) + '/' + IntToStr(G.RowCount));\n"
        "  try\n    G.Cells[2147483647, 0] := 'x';\n  except\n    ShowMessage(LastExceptionMessage);\n  end;\n"
        "  try\n    G.Cells[0, 2147483647] := 'x';\n  except\n    ShowMessage(LastExceptionMessage);\n  end;\n"
        "  try\n    G.ColumnWidths[2147483647] := 5;\n  except\n    ShowMessage(LastExceptionMessage);\n  end;\n"
        "  try\n    G.RowHeights[2147483647] := 5;\n  except\n    ShowMessage(LastExceptionMessage);\n  end;\n"
        "  ShowMessage(IntToStr(G.ColumnCount) + '/' + IntToStr(G.RowCount));\n"
        "  F.Free;\nend."));
    ASSERT_EQ(shown.size(), 6) << shown.join(QStringLiteral(" | ")).toStdString();
    for (int i = 1; i <= 4; ++i)
        EXPECT_TRUE(shown[i].contains(QStringLiteral("2147483647"))) << shown[i].toStdString();
    EXPECT_EQ(shown[5], shown[0]);
}

// A view like the engine's: a real widget the browser embeds and sizes, without a page.
class TWidgetWebBrowserView : public TFakeWebBrowserView {
public:
    using TFakeWebBrowserView::TFakeWebBrowserView;
    QWidget *Widget() const override { return m_widget.get(); }

private:
    std::unique_ptr<QWidget> m_widget = std::make_unique<QWidget>();
};

TEST_F(SizeLimits, AWebBrowsersPageViewStaysWithinTheLargestViewWhateverItsSize)
{
    std::vector<const TWidgetWebBrowserView *> views;
    auto alive = std::make_shared<bool>(false);
    SetWebBrowserViewFactory([&](IWebBrowserViewHost &viewHost) -> std::unique_ptr<IWebBrowserView> {
        auto view = std::make_unique<TWidgetWebBrowserView>(viewHost, alive);
        views.push_back(view.get());
        return view;
    });
    const struct {
        const char *Make;
        const char *Load;
    } browsers[] = {
        {"TVDProWebBrowser.Create(nil)", "W.LoadHTML('<p>hi</p>')"},
        {"TVdWebBrowser.Create(nil)", "W.LoadFromStrings('<p>hi</p>', '')"},
    };
    const struct {
        const char *Size;
        int Width, Height; // the view's, at most
    } sizes[] = {
        {"W.Height := 2147483647", 8192, 8192},
        {"W.Width := 2147483647", 8192, 8192},
        {"W.Width := 2147483647; W.Height := 2147483647", 8192, 2048},
        {"W.Width := 300; W.Height := 200", 300, 200},
    };
    for (const auto &browser : browsers) {
        for (const auto &size : sizes) {
            views.clear();
            const QStringList shown =
                Run(QStringLiteral("var W;\nbegin\n  W := %1;\n  W.Width := 300;\n  W.Height := 200;\n  %2;\n  %3;\n"
                                   "  ShowMessage(FloatToStr(W.Width) + 'x' + FloatToStr(W.Height));\n"
                                   "  ShowMessage(W);\nend.")
                        .arg(QString::fromLatin1(browser.Make), QString::fromLatin1(browser.Load),
                             QString::fromLatin1(size.Size)));
            ASSERT_EQ(shown.size(), 2) << browser.Make << " / " << size.Size << ": "
                                       << shown.join(QStringLiteral(" | ")).toStdString();
            ASSERT_EQ(views.size(), 1u) << browser.Make;
            const QSize view = views.front()->Widget()->size();
            EXPECT_LE(view.width(), size.Width) << browser.Make << " / " << size.Size;
            EXPECT_LE(view.height(), size.Height) << browser.Make << " / " << size.Size;
            EXPECT_LE(qint64(view.width()) * view.height(), kWebBrowserViewMaxPixels) << browser.Make << " / " << size.Size;
            EXPECT_GT(qint64(view.width()) * view.height(), 0) << browser.Make << " / " << size.Size;
            EXPECT_GE(view.height(), std::min(size.Height, 190)) << browser.Make << " / " << size.Size;
            TObject::Free(ObjectFromHandle<TObject>(shown[1].toLongLong()));
            ProcessDeferred();
        }
    }
    SetWebBrowserViewFactory({});
}

// The process's resident memory now, in MB.
qint64 ResidentMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * 4096 / (1024 * 1024) : 0;
}

// The controls and forms that draw through a buffer of their size, made as large as a script can
// ask, shown and painted: each either refuses the size with a clear error or keeps its buffers
// within the largest picture, and goes on being used and freed.
TEST_F(SizeLimits, AHugeSizeTakesNoGigabytesInAControlOrFormThatDrawsThroughABuffer)
{
    TFakeWebBrowserViews views;
    const char *makes[] = {
        "C := TPaintBox.Create(F); C.Parent := F",
        "C := TvdPaintBox.Create(F); C.Parent := F",
        "C := F.AddNewImage(F, 'I'); C.Bitmap.SetSize(64, 64)",
        "C := TVdImage.Create(F); C.Parent := F",
        "C := F.AddNewProImage(F, 'P')",
        "C := F.AddNewChart(F, 'C', 'Line')",
        "C := F.AddNewQRCodeGenerator(F, 'Q', 'hello')",
        "C := TVdAnimatedImage.Create(F); C.Parent := F",
        "C := F.AddNewProWebBrowser(F, 'W'); C.LoadHTML('<p>hi</p>')",
        "C := TVdWebBrowser.Create(F); C.Parent := F; C.LoadFromStrings('<p>hi</p>', '')",
        "C := F",
        "F.Free; F := TvdDrawForm.Create(nil); F.Show; C := F",
        "F.Free; F := TvdGameForm.Create(nil); F.Show; C := F",
    };
    for (const char *make : makes) {
        const qint64 before = ResidentMb();
        QElapsedTimer timer;
        timer.start();
        const QStringList shown = Run(QStringLiteral(
            "var F, C;\nbegin\n  F := TForm.Create(nil);\n  F.Show;\n  %1;\n"
            "  try\n    C.Height := 2147483647;\n    C.Width := 2147483647;\n  except\n"
            "    ShowMessage(LastExceptionMessage);\n  end;\n"
            "  Application.ProcessMessages;\n  ShowMessage(IntToStr(0));\n"
            "  C.Width := 100;\n  C.Height := 80;\n  Application.ProcessMessages;\n  F.Free;\n"
            "  ShowMessage('gone');\nend.")
                                          .arg(QString::fromLatin1(make)));
        const qint64 grown = ResidentMb() - before;
        ASSERT_FALSE(shown.isEmpty()) << make;
        EXPECT_EQ(shown.last(), QStringLiteral("gone")) << make << ": " << shown.join(QStringLiteral(" | ")).toStdString();
        if (shown.size() == 3) { // refused: a clear error says why
            EXPECT_TRUE(shown[0].contains(QStringLiteral("too big"))) << make << ": " << shown[0].toStdString();
        }
        EXPECT_LT(grown, 400) << make;
        EXPECT_LT(timer.elapsed(), 20000) << make;
        std::printf("%s: %lld MB, %lld ms: %s\n", make, static_cast<long long>(grown), static_cast<long long>(timer.elapsed()),
                    qPrintable(shown.join(QStringLiteral(" | "))));
        ProcessDeferred();
    }
}

// The same with the real web engine: the page sees a window of at most the largest view, and the
// process does not take the frame buffer a browser of the integer range's height would need
// (gigabytes before).
TEST_F(SizeLimits, AHugeWebBrowserAsksTheEngineForNoGigabytes)
{
    VD_SKIP_UNDER_SANITIZER("Qt WebEngine");
    for (int kind = 0; kind < 2; ++kind) {
        TForm form;
        form.SetClientSize(400, 300);
        form.Show();
        TControl *control = nullptr;
        TWebBrowser *engine = nullptr;
        if (kind == 0) {
            auto *pro = new TVDProWebBrowser(&form);
            control = pro;
            engine = pro->Browser();
        } else {
            engine = new TVdWebBrowser(&form);
            control = engine;
        }
        control->SetParent(&form);
        control->SetBounds(0, 0, 300, 200);
        const QString name = QStringLiteral("W%1").arg(kind);
        host.scripter.AddObject(name, control);
        Run(QStringLiteral("begin %1.%2('<html><body>hi</body></html>'); end.")
                .arg(name, kind == 0 ? QStringLiteral("LoadHTML") : QStringLiteral("LoadFromStrings")));
        QElapsedTimer timer;
        timer.start();
        while (engine->EvaluateJavaScriptAndWait(QStringLiteral("document.readyState"), 5000).toString() != "complete" &&
               timer.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        const qint64 before = ResidentMb();
        EXPECT_EQ(Run(QStringLiteral("begin %1.Height := 2147483647; %1.Width := 2147483647; ShowMessage('set'); end.")
                          .arg(name)),
                  QStringList{"set"});
        timer.restart();
        while (timer.elapsed() < 1500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        bool answered = false;
        const QStringList inner =
            engine->EvaluateJavaScriptAndWait(QStringLiteral("window.innerWidth + 'x' + window.innerHeight"), 10000, &answered)
                .toString()
                .split(u'x');
        EXPECT_TRUE(answered) << kind;
        ASSERT_EQ(inner.size(), 2) << kind;
        EXPECT_LE(inner[0].toInt(), kWebBrowserViewMaxSide) << kind;
        EXPECT_LE(inner[1].toInt(), kWebBrowserViewMaxSide) << kind;
        EXPECT_GT(inner[1].toInt(), 200) << kind; // the view did grow, up to the bound
        const qint64 grown = ResidentMb() - before;
        EXPECT_LT(grown, 600) << kind;
        std::printf("browser %d: view %s, %lld MB more\n", kind, qPrintable(inner.join(u'x')), static_cast<long long>(grown));
    }
    ProcessDeferred();
}

// The time of setting a text of 2^doublings 'a's (one line, no spaces) on a control the script
// makes with make; the text reads back whole.
qint64 SetLongLine(TUiScriptHost &host, const char *make, int doublings)
{
    host.shown.clear();
    QElapsedTimer timer;
    timer.start();
    host.Run(QStringLiteral("var F, C, T, i;\nbegin\n  F := TForm.Create(nil);\n  F.Show;\n  C := %1;\n"
                            "  T := 'a';\n  for i := 1 to %2 do\n    T := T + T;\n  C.Text := T;\n"
                            "  ShowMessage(IntToStr(Length(C.Text)));\n  F.Free;\nend.")
                 .arg(QString::fromLatin1(make))
                 .arg(doublings));
    const qint64 elapsed = timer.elapsed();
    EXPECT_EQ(host.shown, QStringList{QString::number(1 << doublings)}) << make;
    return elapsed;
}

TEST_F(SizeLimits, ALongLineWithoutSpacesIsSetInLinearTime)
{
    const char *makes[] = {
        "F.AddNewMemo(F, 'M', '')",
        "F.AddNewSyntaxMemo(F, 'S')",
        "F.AddNewProMemo(F, 'P', '')",
        "F.AddNewHTMLText(F, 'H', ''); C.AutoSize := True; C.WordWrap := True",
    };
    for (const char *make : makes) {
        // Sixteen times the text: linear costs about sixteen times as much, quadratic some 250.
        const qint64 small = std::max<qint64>(SetLongLine(host, make, 14), 20);
        const qint64 large = SetLongLine(host, make, 18);
        EXPECT_LT(large, 40 * small) << make << ": " << small << " ms for 16K, " << large << " ms for 256K";
        ProcessDeferred();
    }
}

// A megabyte in one line without spaces, or of words, replaced by nothing, by a short text and by
// the other megabyte, on each memo on a shown form: each text reads back as set. Replacing the
// line without spaces used to lay it out again word by word (minutes) before it went.
TEST_F(SizeLimits, AMemosMegabyteIsReplacedByAnyText)
{
    const char *makes[] = {
        "TMemo.Create(F); C.Parent := F",
        "F.AddNewMemo(F, 'M', '')",
        "F.AddNewProMemo(F, 'P', '')",
        "F.AddNewSyntaxMemo(F, 'S')",
    };
    for (const char *make : makes) {
        const QStringList shown = Run(QStringLiteral(
            "var F, C, A, W, i;\n"
            "procedure Put(T);\nbegin\n  C.Text := T;\n  Application.ProcessMessages;\n"
            "  if C.Text = T then\n    ShowMessage(IntToStr(Length(T)))\n  else\n"
            "    ShowMessage('changed: ' + IntToStr(Length(C.Text)));\nend;\n"
            "begin\n  F := TForm.Create(nil);\n  F.Show;\n  C := %1;\n"
            "  A := 'a';\n  W := 'abcdefg ';\n  for i := 1 to 20 do\n    A := A + A;\n"
            "  for i := 1 to 17 do\n    W := W + W;\n"
            "  Put(A);\n  Put('');\n  Put(A);\n  Put('short');\n  Put(A);\n  Put(W);\n  Put(A);\n"
            "  Put(W);\n  Put('');\n  Put(W);\n  Put('short');\n  F.Free;\nend.")
                                          .arg(QString::fromLatin1(make)));
        EXPECT_EQ(shown, (QStringList{"1048576", "0", "1048576", "5", "1048576", "1048576", "1048576", "1048576",
                                      "0", "1048576", "5"}))
            << make;
        ProcessDeferred();
    }
}

// Tells when each message was shown, in processor time of the running thread: the time the
// work itself takes, which a busy machine stretches far less than the time on the clock.
class TTimedHost : public TUiScriptHost {
public:
    void ShowMessage(const QString &msg) override
    {
        TUiScriptHost::ShowMessage(msg);
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        at << qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    }
    QList<qint64> at;
};

// A layout that grows with the square of the text took minutes for a megabyte; a linear one
// takes a fraction of a second (bench/ measures it). The bound leaves the room a loaded machine
// needs (a second of processor time was once exceeded there) and still catches the square.
TEST(SizeLimitsOfText, AMegabyteIsSetOnAShownMemoOrHtmlTextAndShownWithoutALayoutOfMinutes)
{
    TTimedHost host;
    struct Control {
        const char *make, *count;
    } controls[] = {
        {"TMemo.Create(F); C.Parent := F", "C.LineCount"},
        {"F.AddNewMemo(F, 'M', '')", "C.LineCount"},
        {"F.AddNewSyntaxMemo(F, 'S')", "C.LineCount"},
        {"F.AddNewProMemo(F, 'P', '')", "0"},
        {"F.AddNewHTMLText(F, 'H', ''); C.AutoSize := True; C.WordWrap := True", "0"},
    };
    // 2^20 characters: one line without spaces, one line of words, 131072 short lines.
    struct Text {
        const char *seed;
        int doublings;
        int lines;
    } texts[] = {{"'a'", 20, 1}, {"'abcdefg '", 17, 1}, {"#10 + 'abcdefg'", 17, 131073}};
    for (const Control &control : controls) {
        for (const Text &text : texts) {
            // The best of up to five: the page faults and caches of a busy machine still show.
            qint64 best = std::numeric_limits<qint64>::max();
            for (int attempt = 0; attempt < 3 && best >= 10000; ++attempt) {
                host.shown.clear();
                host.at.clear();
                host.Run(QStringLiteral(
                             "var F, C, T, i;\nbegin\n  F := TForm.Create(nil);\n  F.Show;\n  C := %1;\n  T := %2;\n"
                             "  for i := 1 to %3 do\n    T := T + T;\n  ShowMessage(IntToStr(Length(T)));\n"
                             "  C.Text := T;\n  Application.ProcessMessages;\n"
                             "  if C.Text = T then\n    ShowMessage('same')\n  else\n    ShowMessage('changed');\n"
                             "  ShowMessage(IntToStr(%4));\n  F.Free;\nend.")
                             .arg(QString::fromLatin1(control.make), QString::fromLatin1(text.seed))
                             .arg(text.doublings)
                             .arg(QString::fromLatin1(control.count)));
                ASSERT_EQ(host.shown.size(), 3) << control.make;
                EXPECT_EQ(host.shown[0], QString::number(1 << 20)) << text.seed;
                EXPECT_EQ(host.shown[1], QStringLiteral("same")) << control.make << " / " << text.seed;
                if (qstrcmp(control.count, "0") != 0) {
                    EXPECT_EQ(host.shown[2], QString::number(text.lines)) << control.make << " / " << text.seed;
                }
                best = std::min(best, host.at[2] - host.at[0]);
                ProcessDeferred();
            }
            EXPECT_LT(best, 10000) << control.make << " / " << text.seed;
            std::printf("%s / %s: %lld ms\n", control.make, text.seed, static_cast<long long>(best));
        }
    }
}

} // namespace
