// The program's own message box: where it shows, what closes it, and that however one box
// ends, the next one shows.

#include "FMX.DialogService.h"
#include "FMX.Objects.h"
#include "FmxInput.h"

#include <QTimer>
#include <functional>
#include <memory>
#include <gtest/gtest.h>

namespace {

TCommonCustomForm *OpenBox()
{
    const QList<TCommonCustomForm *> boxes = TDialogService::OpenMessageBoxes();
    return boxes.isEmpty() ? nullptr : boxes.last();
}

QPointF OkCentre(TCommonCustomForm &box)
{
    auto *ok = qobject_cast<TControl *>(box.FindComponent(QStringLiteral("MessageOk")));
    EXPECT_NE(ok, nullptr);
    return ok ? QPointF(ok->Position()->GetX() + ok->GetWidth() / 2, ok->Position()->GetY() + ok->GetHeight() / 2)
              : QPointF();
}

// Runs `act` on each box as it opens (inside its nested loop), the n-th box getting act(n).
class BoxDriver {
public:
    explicit BoxDriver(std::function<void(int, TCommonCustomForm &)> act) : m_act(std::move(act))
    {
        TDialogService::BeforeShow = [this](const QString &text) { shown << text; };
        Arm();
    }
    ~BoxDriver()
    {
        *m_alive = false;
        TDialogService::BeforeShow = nullptr;
    }
    int seen = 0;
    QStringList texts; // as the boxes the driver met showed them
    QStringList shown; // every box asked for

private:
    void Arm()
    {
        QTimer::singleShot(0, [this, alive = m_alive] {
            if (!*alive)
                return;
            TCommonCustomForm *box = OpenBox();
            if (box && box->GetModalResult() != mrNone)
                box = nullptr; // answered already, on its way out
            if (!box) {
                Arm();
                return;
            }
            auto *text = qobject_cast<TTextControl *>(box->FindComponent(QStringLiteral("MessageText")));
            texts << (text ? text->GetText() : QString());
            m_act(seen++, *box);
            Arm();
        });
    }
    std::function<void(int, TCommonCustomForm &)> m_act;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

class MessageBox : public testing::Test {
protected:
    void SetUp() override
    {
        asking.SetClientSize(390, 600);
        asking.SetLeft(100);
        asking.SetTop(50);
        auto *area = new TRectangle(&asking);
        area->SetName(QStringLiteral("Area"));
        area->SetBounds(0, 0, 390, 600);
        area->SetParent(&asking);
        area->SetOnClick(log.OnClick());
        asking.Show();
    }
    void TearDown() override { TDialogService::CloseMessageBoxes(); }

    TForm asking;
    TEventLog log;
};

TEST_F(MessageBox, ShowsTheTextOverTheAskingFormWhichTakesNoClickUntilOk)
{
    QRect boxGeometry;
    bool closedByForm = false;
    BoxDriver driver([&](int, TCommonCustomForm &box) {
        boxGeometry = box.View()->geometry();
        ClickAt(asking, {50, 50}); // held while the box shows
        ClickAt(box, OkCentre(box));
        closedByForm = box.GetModalResult() == mrOk;
    });
    TDialogService::ShowMessage(QStringLiteral("Kayıt tamamlandı."));
    EXPECT_EQ(driver.texts, QStringList({"Kayıt tamamlandı."}));
    EXPECT_TRUE(closedByForm);
    EXPECT_TRUE(log.lines.isEmpty()) << log.lines.join(",").toStdString();
    const QPoint centre = asking.View()->geometry().center();
    EXPECT_NEAR(boxGeometry.center().x(), centre.x(), 1) << "centred on the form that asked";
    EXPECT_NEAR(boxGeometry.center().y(), centre.y(), 1);
    EXPECT_LE(boxGeometry.width(), 390);
    EXPECT_EQ(TDialogService::OpenMessageBoxes().size(), 0);
    ClickAt(asking, {50, 50});
    EXPECT_EQ(log.lines, QStringList({"click:Area"}));
}

// Enter on one box and a click at once where the next box's OK will be; then the next boxes:
// none of them is skipped, however the one before ended.
TEST_F(MessageBox, EveryBoxShowsHoweverTheOneBeforeEnded)
{
    BoxDriver driver([&](int n, TCommonCustomForm &box) {
        switch (n) {
        case 0: { // Enter, and at once a click where the next box's OK stands
            const QPointF ok = OkCentre(box);
            PressKey(box, Qt::Key_Return);
            QTimer::singleShot(0, [ok] {
                if (TCommonCustomForm *next = OpenBox())
                    ClickAt(*next, ok);
            });
            break;
        }
        case 1: // ended from outside (the project closing)
            TDialogService::CloseMessageBoxes();
            break;
        case 2: // freed under its caller
            TObject::Free(&box);
            break;
        default:
            ClickAt(box, OkCentre(box));
            break;
        }
    });
    const QStringList texts({"bir", "iki", "üç", "dört", "beş", "altı", "yedi"});
    for (const QString &text : texts)
        TDialogService::ShowMessage(text);
    EXPECT_EQ(driver.shown, texts);
    EXPECT_EQ(driver.texts.last(), "yedi") << "the last box showed and was answered";
    EXPECT_EQ(TDialogService::OpenMessageBoxes().size(), 0);
}

TEST_F(MessageBox, EscapeAndSpaceCloseItAndALongTextKeepsItsButtonInside)
{
    BoxDriver driver([&](int n, TCommonCustomForm &box) {
        auto *ok = qobject_cast<TControl *>(box.FindComponent(QStringLiteral("MessageOk")));
        ASSERT_NE(ok, nullptr);
        EXPECT_LE(ok->Position()->GetY() + ok->GetHeight(), float(box.GetClientHeight()));
        PressKey(box, n == 0 ? Qt::Key_Escape : Qt::Key_Space, Qt::NoModifier, n == 0 ? QString() : " ");
    });
    TDialogService::ShowMessage(QString(400, QLatin1Char('x')));
    TDialogService::ShowMessage(QStringLiteral("satır 1\nsatır 2\nsatır 3"));
    EXPECT_EQ(driver.seen, 2);
}

} // namespace
