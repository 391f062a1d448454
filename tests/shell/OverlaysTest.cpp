// The shell's overlays: each exists only while shown, visibility events fire once per change,
// the error card never shows a raw platform reply but copies it, runtime errors are composed
// with their position and technical detail, and every text of the cards fits its label.

#include "FMX.Clipboard.h"
#include "FMX.Layouts.h"
#include "ShellTestSupport.h"
#include "uAppUi.h"
#include "uShellOverlays.h"

#include <QCoreApplication>
#include <QGraphicsView>
#include <QWheelEvent>
#include <QFontMetricsF>
#include <QPointer>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

class FakeClipboard : public IFMXClipboardService {
public:
    QString GetClipboard() override { return text; }
    void SetClipboard(const QString &t) override { text = t; }
    QString text;
};

struct VisibilityCounter {
    int count = 0;
    void Changed(TObject *) { ++count; }
};

class OverlaysTest : public testing::Test {
protected:
    void SetUp() override
    {
        host = new TForm;
        host->SetClientSize(420, 520);
        host->Fill()->SetKind(TBrushKind::Solid);
        host->Fill()->SetColor(TAlphaColor(0xFFF4F6FA));
        host->Show();
        overlays = new TShellOverlays(host);
        overlays->SetOnVisibilityChanged(TNotifyEvent::Bind<&VisibilityCounter::Changed>(&counter));
        TClipboardServices::Set(&clipboard);
    }
    void TearDown() override
    {
        TClipboardServices::Reset();
        delete host;
        QCoreApplication::processEvents();
    }
    // The text the error card shows as the explanation of the error.
    QString ShownDetail() const
    {
        std::function<QString(TFmxObject *)> find = [&](TFmxObject *o) -> QString {
            if (o->objectName() == QStringLiteral("ProjectErrorDetail"))
                return static_cast<TLabel *>(o)->GetText();
            for (TFmxObject *child : o->ChildList())
                if (QString t = find(child); !t.isNull())
                    return t;
            return QString();
        };
        return overlays->ProjectErrorCard() ? find(overlays->ProjectErrorCard()) : QString();
    }

    TForm *host = nullptr;
    TShellOverlays *overlays = nullptr;
    VisibilityCounter counter;
    FakeClipboard clipboard;
};

TEST_F(OverlaysTest, LoadingServiceAndRunningOverlaysComeAndGo)
{
    overlays->ShowServiceLoading();
    overlays->ShowServiceLoading();
    EXPECT_TRUE(overlays->IsServiceLoading());
    EXPECT_EQ(counter.count, 1); // twice shown: one overlay, one event
    GrabForm(*host, QStringLiteral("overlay-service"));

    overlays->ShowProjectLoading(QStringLiteral("Stok Takip"));
    EXPECT_FALSE(overlays->IsServiceLoading()); // project loading removes the service overlay
    EXPECT_EQ(counter.count, 3);
    const QPointer<TLayout> first(overlays->ProjectLoadingOverlay());
    overlays->ShowProjectLoading(QStringLiteral("Muhasebe"));
    EXPECT_FALSE(first); // replaced, not stacked
    EXPECT_NE(overlays->ProjectLoadingOverlay(), nullptr);
    EXPECT_EQ(counter.count, 5); // the old one hidden, the new one shown
    GrabForm(*host, QStringLiteral("overlay-project-loading"));

    overlays->HideProjectLoading();
    overlays->HideProjectLoading(); // nothing to hide: no event
    EXPECT_EQ(counter.count, 6);

    overlays->ShowServiceLoading();
    overlays->ShowProjectRunning();
    EXPECT_FALSE(overlays->IsServiceLoading());
    EXPECT_TRUE(overlays->IsProjectRunning());
    EXPECT_EQ(counter.count, 9);
    GrabForm(*host, QStringLiteral("overlay-running"));
    overlays->HideProjectRunning();
    EXPECT_FALSE(overlays->IsProjectRunning());
}

// One notch of the wheel turned at a point of the host's view, as the window system sends it.
void TurnWheel(TForm *host, QPointF at)
{
    QWidget *viewport = host->View()->viewport();
    QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &wheel);
}

TEST_F(OverlaysTest, AnOverlayTakesTheWheelAndTheListBeneathStaysWhereItWas)
{
    auto *list = new TVertScrollBox(host);
    list->SetParent(host);
    list->SetAlign(TAlignLayout::Client);
    auto *content = new TRectangle(host);
    content->SetParent(list);
    content->SetBounds(0, 0, 400, 4000);
    // Without an overlay the wheel scrolls the list.
    TurnWheel(host, QPointF(210, 260));
    ASSERT_GT(list->GetViewportPosition().Y, 0);
    list->ScrollToTop();

    const QString longDetail = QStringLiteral("Satır\n").repeated(60); // the detail box scrolls to its end and on
    struct Row {
        const char *overlay;
        std::function<void()> show;
        std::function<void()> hide;
    } rows[] = {
        {"service loading", [&] { overlays->ShowServiceLoading(); }, [&] { overlays->HideServiceLoading(); }},
        {"project loading", [&] { overlays->ShowProjectLoading(QStringLiteral("Stok Takip")); },
         [&] { overlays->HideProjectLoading(); }},
        {"project running", [&] { overlays->ShowProjectRunning(); }, [&] { overlays->HideProjectRunning(); }},
        {"error card", [&] { overlays->ShowProjectError(QStringLiteral("Stok Takip"), longDetail, QString(), false); },
         [&] { overlays->CloseProjectError(nullptr); }},
    };
    // The card's middle (its detail box on the error card), the dim below it, the running pill.
    const QPointF points[] = {{210, 260}, {210, 300}, {210, 505}, {210, 32}};
    for (const Row &row : rows) {
        row.show();
        for (const QPointF &at : points)
            for (int notch = 0; notch < 30; ++notch)
                TurnWheel(host, at);
        EXPECT_EQ(list->GetViewportPosition().Y, 0) << row.overlay;
        if (TLayout *card = overlays->ProjectErrorCard()) {
            // The card's own detail box still scrolls under the wheel.
            std::function<TFmxObject *(TFmxObject *)> find = [&](TFmxObject *o) -> TFmxObject * {
                if (o->objectName() == QStringLiteral("ProjectErrorDetail"))
                    return o;
                for (TFmxObject *child : o->ChildList())
                    if (TFmxObject *hit = find(child))
                        return hit;
                return nullptr;
            };
            TFmxObject *detail = find(card);
            ASSERT_NE(detail, nullptr);
            TVertScrollBox *box = nullptr;
            for (TFmxObject *up = detail->Parent(); up && !box; up = up->Parent())
                box = dynamic_cast<TVertScrollBox *>(up);
            ASSERT_NE(box, nullptr);
            EXPECT_GT(box->GetViewportPosition().Y, 0);
        }
        GrabForm(*host, QStringLiteral("overlay-wheel-%1").arg(QString::fromLatin1(row.overlay).replace(' ', '-')));
        row.hide();
        QCoreApplication::processEvents();
        list->ScrollToTop();
    }
}

TEST_F(OverlaysTest, ErrorDetailRules)
{
    const QString reply = QStringLiteral("  {\"status\":false,\"message\":\"Invalid MemberGuid\"}");
    const QString access = QStringLiteral("Bu projeye şu an erişilemiyor. Listeyi yenileyip tekrar deneyin.");
    struct Case {
        QString message;
        bool translator;
        QString expected;
    } cases[] = {
        {reply, false, access},                                         // a JSON reply after blanks
        {QStringLiteral("Bağlantı koptu."), false, QStringLiteral("Bağlantı koptu.")},
        {QStringLiteral("HATA: sunucu \"status\" alanı yok"), true, access}, // unknown error naming "status"
        {reply, true, access},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TShellOverlays::ProjectErrorDetail(c.message, c.translator), c.expected) << c.message.toStdString();
    // A recognised or unrecognised error without a platform reply is explained, not replaced.
    const QString plain = TShellOverlays::ProjectErrorDetail(QStringLiteral("ERROR: something odd"), true);
    EXPECT_NE(plain, access);
    EXPECT_FALSE(plain.isEmpty());
    // A text the translator leaves alone (no error word) stays as it is.
    EXPECT_EQ(TShellOverlays::ProjectErrorDetail(QStringLiteral("Proje kapandı."), true), QStringLiteral("Proje kapandı."));
}

TEST_F(OverlaysTest, AJsonReplyShowsTheAccessTextAndTheCopyButtonCopiesTheRawText)
{
    const QString reply = QStringLiteral("{\"status\":false,\"message\":\"Invalid ProjectGuid\"}");
    overlays->ShowProjectError(QStringLiteral("Stok Takip"), reply, QString(), false);
    EXPECT_EQ(ShownDetail(), QStringLiteral("Bu projeye şu an erişilemiyor. Listeyi yenileyip tekrar deneyin."));
    EXPECT_EQ(overlays->ProjectErrorCopyLabel()->GetText(), QStringLiteral("Hatayı Kopyala"));
    GrabForm(*host, QStringLiteral("overlay-error"));

    overlays->CopyProjectError(nullptr);
    EXPECT_EQ(clipboard.text, reply);
    EXPECT_EQ(overlays->ProjectErrorCopyLabel()->GetText(), QStringLiteral("Kopyalandı"));

    // A given copy text wins over the message; no clipboard service: "Kopyalanamadı".
    overlays->ShowProjectError(QStringLiteral("Stok Takip"), reply, QStringLiteral("ayrıntı"), false);
    EXPECT_EQ(overlays->ProjectErrorText(), QStringLiteral("ayrıntı"));
    TClipboardServices::SetNone();
    overlays->CopyProjectError(nullptr);
    EXPECT_EQ(overlays->ProjectErrorCopyLabel()->GetText(), QStringLiteral("Kopyalanamadı"));
    EXPECT_EQ(clipboard.text, reply);

    // OK closes the card; it is freed once the click has returned.
    QPointer<TLayout> card(overlays->ProjectErrorCard());
    overlays->CloseProjectError(nullptr);
    EXPECT_EQ(overlays->ProjectErrorCard(), nullptr);
    EXPECT_TRUE(card); // still there inside the click
    QCoreApplication::processEvents();
    EXPECT_FALSE(card);
    EXPECT_EQ(counter.count, 0); // the error card fires no visibility event
}

TEST_F(OverlaysTest, RuntimeErrorComposesPositionAndDetailOnce)
{
    overlays->ShowRuntimeError(QStringLiteral("  Sıfıra bölme.  "), QStringLiteral(" Division by zero "),
                               QStringLiteral(" Satır 4 "));
    const QString composed = QStringLiteral("Sıfıra bölme.\n\nKonum: Satır 4\n\nTeknik ayrıntı:\nDivision by zero");
    EXPECT_EQ(overlays->ProjectErrorText(), composed); // the copy button copies all of it
    GrabForm(*host, QStringLiteral("overlay-runtime-error"));
    std::function<bool(TFmxObject *)> hasTitle = [&](TFmxObject *o) {
        if (auto *l = dynamic_cast<TLabel *>(o); l && l->GetText() == QStringLiteral("Kod çalışırken hata oluştu"))
            return true;
        for (TFmxObject *c : o->ChildList())
            if (hasTitle(c))
                return true;
        return false;
    };
    EXPECT_TRUE(hasTitle(overlays->ProjectErrorCard()));

    overlays->ShowRuntimeError(QStringLiteral("Hata.\n\nTeknik ayrıntı:\nx"), QStringLiteral("y"), QString());
    EXPECT_EQ(overlays->ProjectErrorText(), QStringLiteral("Hata.\n\nTeknik ayrıntı:\nx"));
}

void CollectLabels(TFmxObject *object, QList<TLabel *> &labels)
{
    if (auto *label = dynamic_cast<TLabel *>(object); label && !label->GetText().isEmpty())
        labels << label;
    for (TFmxObject *child : object->ChildList())
        CollectLabels(child, labels);
}

// Why a label's text does not fit it at the given multiple of its font size (empty: it fits).
// A text fits on one line or its label wraps it; no line may run past the label's right edge,
// and at the program's own size the lines must fit the label's height too. A name cut with an
// ellipsis fits by construction.
QString WhyItDoesNotFit(TLabel *label, double scale)
{
    TTextSettings *settings = label->TextSettings();
    if (settings->GetTrimming() != TTextTrimming::None)
        return QString();
    QFont font = settings->Font()->ToQFont();
    font.setPixelSize(std::max(1, qRound(settings->Font()->GetSize() * scale)));
    const QFontMetricsF metrics(font);
    const QString text = label->GetText();
    const qreal width = label->GetWidth();
    const QString where = QStringLiteral("\"%1\" at %2x in %3 x %4: ").arg(text).arg(scale).arg(width).arg(label->GetHeight());
    if (!settings->GetWordWrap())
        return metrics.horizontalAdvance(text) <= width ? QString() : where + QStringLiteral("one line too wide");
    for (const QString &word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        if (metrics.horizontalAdvance(word) > width)
            return where + QStringLiteral("the word \"%1\" is wider").arg(word);
    const qreal height = metrics.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, text).height();
    return scale == 1 && height > label->GetHeight() ? where + QStringLiteral("the lines are taller") : QString();
}

TEST_F(OverlaysTest, EveryTextOfTheCardsFitsOrWrapsAtTheFontAndAtOneAndAHalfTimesIt)
{
    const auto expectFits = [](TLayout *overlay, const QString &card) {
        ASSERT_NE(overlay, nullptr) << card.toStdString();
        QList<TLabel *> labels;
        CollectLabels(overlay, labels);
        EXPECT_GE(labels.size(), 1) << card.toStdString();
        for (TLabel *label : labels)
            for (const double scale : {1.0, 1.5}) {
                const QString why = WhyItDoesNotFit(label, scale);
                EXPECT_TRUE(why.isEmpty()) << card.toStdString() << ": " << why.toStdString();
            }
    };
    overlays->ShowServiceLoading();
    expectFits(overlays->ServiceLoadingOverlay(), QStringLiteral("service"));
    overlays->ShowProjectLoading(QStringLiteral("Çok uzun bir adı olan stok takip ve muhasebe projesi"));
    expectFits(overlays->ProjectLoadingOverlay(), QStringLiteral("loading"));
    overlays->HideProjectLoading();
    overlays->ShowProjectRunning();
    expectFits(overlays->ProjectRunningOverlay(), QStringLiteral("running"));
    overlays->HideProjectRunning();

    // The three titles of the error card, the longest first.
    overlays->ShowProjectRunError(QStringLiteral("Stok Takip"), QStringLiteral("Division by zero"), QString());
    expectFits(overlays->ProjectErrorCard(), QStringLiteral("error while running"));
    GrabForm(*host, QStringLiteral("overlay-error-while-running"));
    overlays->ShowRuntimeError(QStringLiteral("Sıfıra bölme."), QStringLiteral("Division by zero"), QStringLiteral("Satır 4"));
    expectFits(overlays->ProjectErrorCard(), QStringLiteral("runtime error"));
    overlays->ShowProjectError(QStringLiteral("Stok Takip"), QStringLiteral("Bir şey oldu."), QString(), false);
    expectFits(overlays->ProjectErrorCard(), QStringLiteral("project error"));

    // The card still holds its rows: the buttons sit inside it, below the detail.
    TControl *card = overlays->ProjectErrorBox();
    ASSERT_NE(card, nullptr);
    float lowest = 0;
    for (TFmxObject *child : card->ChildList())
        if (auto *c = dynamic_cast<TControl *>(child))
            lowest = std::max(lowest, c->Position()->GetY() + c->GetHeight());
    EXPECT_FLOAT_EQ(card->GetHeight(), lowest + 22);
}

TEST_F(OverlaysTest, TheErrorCardCoversAnActiveScriptForm)
{
    auto *script = new TForm;
    script->SetClientSize(300, 400);
    script->Show();
    ASSERT_EQ(Application()->ActiveForm(), script);
    overlays->ShowProjectError(QStringLiteral("Stok Takip"), QStringLiteral("Bir şey oldu."), QString(), false);
    ASSERT_NE(overlays->ProjectErrorCard(), nullptr);
    EXPECT_EQ(overlays->ProjectErrorCard()->Parent(), script);
    EXPECT_FLOAT_EQ(overlays->ProjectErrorCard()->GetWidth(), 300);
    // The script's form closes and frees the card with it: the overlays forget it.
    delete script;
    EXPECT_EQ(overlays->ProjectErrorCard(), nullptr);
    overlays->CopyProjectError(nullptr); // nothing left to copy from: no crash
}

} // namespace
