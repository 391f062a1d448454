// Menus and popups above everything: a field's edit menu (edit and memo) opens as a window of
// its own rather than inside the form's scene, where neighbouring controls covered it and the
// window's edge cut it; it goes with its field; a popup panel stays inside its form.

#include "FMX.Controls.h"
#include "FMX.Edit.h"
#include "FMX.Forms.h"
#include "FMX.Memo.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QGraphicsItem>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

// Right-clicks a widget of a field as the form's view hands the click on; the menu that opened.
QMenu *RightClick(QWidget *target)
{
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(100, 100));
    QCoreApplication::sendEvent(target, &click);
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

TEST(FieldMenu, EditAndMemoMenusAreWindowsOfTheirOwnAndGoWithTheirField)
{
    TForm form;
    form.SetClientSize(300, 200);
    auto *edit = new TEdit(&form);
    edit->SetParent(&form);
    edit->SetBounds(10, 10, 200, 30);
    auto *memo = new TMemo(&form);
    memo->SetParent(&form);
    memo->SetBounds(10, 50, 200, 100);
    form.Show();

    for (QWidget *target : {static_cast<QWidget *>(edit->Editor()), memo->Editor()->viewport()}) {
        QMenu *menu = RightClick(target);
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(menu->isWindow());
        EXPECT_EQ(menu->graphicsProxyWidget(), nullptr) << "embedded in the form's scene";
        EXPECT_FALSE(menu->actions().isEmpty());
        const QPointer<QMenu> gone(menu);
        menu->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(gone.isNull());
    }

    // The field goes while its menu is open: the menu goes too, and nothing is left to act on
    // the freed field.
    const QPointer<QMenu> open(RightClick(edit->Editor()));
    ASSERT_FALSE(open.isNull());
    TObject::Free(edit);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(open.isNull());
}

TEST(FieldMenu, APopupPanelStaysInsideItsForm)
{
    TForm form;
    form.SetClientSize(300, 200);
    auto *target = new TEdit(&form);
    target->SetParent(&form);
    target->SetBounds(250, 170, 40, 20);
    auto *popup = new TPopup(&form);
    popup->SetParent(&form);
    popup->SetBounds(0, 0, 120, 90);
    popup->SetPlacementTarget(target);
    form.Show();
    popup->Popup(); // below the field, which would put it past the form's right and bottom edges
    ASSERT_TRUE(popup->GetIsOpen());
    const QPointF at = popup->Item()->pos();
    EXPECT_EQ(at, QPointF(300 - 120, 200 - 90));
    popup->ClosePopup();
}

} // namespace
