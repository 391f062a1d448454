// Keeping the focused edit above an on-screen keyboard: the scroll box of the signed-out shell
// and the join dialog's card.

#include "MainFormFixture.h"

#include "FMX.Edit.h"
#include "uVirtualKeyboard.h"

#include <QGraphicsView>

namespace {

struct KeyboardService : IVirtualKeyboardService {
    QList<bool> transient;
    int hides = 0;
    void SetTransientState(bool value) override { transient << value; }
    void HideVirtualKeyboard() override { ++hides; }
};

class KeyboardTest : public MainFormTest {
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        TVirtualKeyboardServices::Set(&service);
        Start();
    }
    void TearDown() override
    {
        TVirtualKeyboardServices::Set(nullptr);
        MainFormTest::TearDown();
    }

    // The keyboard's rectangle, in screen coordinates, from a top in form coordinates.
    TRectF KeyboardAt(float formTop) const
    {
        const QPoint global = form->View()->viewport()->mapToGlobal(QPoint(0, int(formTop)));
        return TRectF(global.x(), global.y(), global.x() + 390, global.y() + 300);
    }
    void ShowKeyboard(float formTop)
    {
        form->VirtualKeyboardChanged(true, KeyboardAt(formTop));
        QCoreApplication::processEvents();
    }

    KeyboardService service;
};

} // namespace

TEST_F(KeyboardTest, ScrollBoxGrowsAndEveryShiftIsUndoneWhenTheKeyboardGoes)
{
    TVertScrollBox *box = form->Auth()->HostScroll();
    ASSERT_GE(box->GetHeight(), 96);
    TEdit *email = form->Auth()->Login()->EmailEdit();
    email->SetFocus();
    EXPECT_EQ(service.transient, QList<bool>{true});
    EXPECT_TRUE(form->KeyboardFocusTimer()->GetEnabled());

    // A keyboard below the box: visibleBottom is the box height less 16, the extra 16 + 24.
    ShowKeyboard(5000);
    EXPECT_EQ(form->KeyboardScrollBox(), box);
    EXPECT_FLOAT_EQ(form->KeyboardExtraContent(), 40);

    // A very tall keyboard: the visible part never goes below 80.
    ShowKeyboard(-1000);
    EXPECT_FLOAT_EQ(form->KeyboardExtraContent(), box->GetHeight() - 80 + 24);

    // Hidden and shown again at once (the focus moving on): nothing is restored in between.
    form->VirtualKeyboardChanged(false, TRectF());
    EXPECT_TRUE(form->KeyboardHideTimer()->GetEnabled());
    ShowKeyboard(5000);
    EXPECT_FALSE(form->KeyboardHideTimer()->GetEnabled());
    EXPECT_EQ(form->KeyboardScrollBox(), box);

    // The focus leaves the edits: the hide timer hides the keyboard and restores the box.
    form->Auth()->FocusRoot();
    ASSERT_TRUE(WaitUntil([this] { return !form->KeyboardVisible(); }, 2000));
    EXPECT_EQ(form->KeyboardScrollBox(), nullptr);
    EXPECT_FLOAT_EQ(form->KeyboardExtraContent(), 0);
    EXPECT_EQ(service.hides, 1);
    EXPECT_EQ(service.transient.last(), false);
}

TEST_F(KeyboardTest, JoinCardIsLiftedAboveTheKeyboardAndLoweredWhenItCloses)
{
    form->JoinDialog()->Show();
    TRectangle *card = form->JoinDialog()->Card();
    const float originalY = float(card->Position()->Point().y());
    TEdit *firm = form->JoinDialog()->FirmEdit();
    firm->SetFocus();
    const float editBottom = float(firm->LocalToAbsolute(QPointF(0, firm->GetHeight())).y());

    ShowKeyboard(editBottom - 50); // covers the edit: lift it 50 + 16 clear of the keyboard
    EXPECT_EQ(form->KeyboardShiftControl(), card);
    EXPECT_NEAR(card->Position()->Point().y(), originalY - 66, 0.5);

    // A keyboard that covers nothing: lift 0, back to the original place.
    ShowKeyboard(5000);
    EXPECT_NEAR(card->Position()->Point().y(), originalY, 0.5);

    ShowKeyboard(editBottom - 50);
    form->JoinDialog()->Close(nullptr);
    EXPECT_EQ(form->KeyboardShiftControl(), nullptr);
    EXPECT_EQ(service.hides, 1);
}
