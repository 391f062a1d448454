// TPopup and TStyleBook.

#include "FMX.Controls.h"

#include "FMX.Forms.h"

#include <QFile>
#include <QGraphicsItem>
#include <QGraphicsProxyWidget>
#include <QGraphicsSceneMouseEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>

// A transparent sheet over the whole form under an open popup: a press on it closes the popup.
class TPopupDismissItem : public QGraphicsItem {
public:
    TPopupDismissItem(QGraphicsItem *parent, QRectF area, TPopup *popup) : QGraphicsItem(parent), m_area(area), m_popup(popup)
    {
        setZValue(1e6 - 1);
    }
    QRectF boundingRect() const override { return m_area; }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override
    {
        event->accept();
        QPointer<TPopup> popup(m_popup);
        GuardedCall([&] {
            if (popup)
                popup->ClosePopup(); // deletes this item
        });
    }

private:
    QRectF m_area;
    TPopup *m_popup;
};

namespace {

TCommonCustomForm *FormOf(const TFmxObject &object)
{
    IRoot *root = object.Root();
    return root ? qobject_cast<TCommonCustomForm *>(root->GetObject()) : nullptr;
}

} // namespace

TPopup::TPopup(TComponent *owner) : TControl(owner)
{
    SetBounds(0, 0, 160, 120);
    Item()->setVisible(false);
}

TPopup::~TPopup()
{
    delete m_dismiss;
}

void TPopup::BeforeDestruction()
{
    ClosePopup();
    TControl::BeforeDestruction();
}

void TPopup::SetPlacementTarget(TControl *target)
{
    if (m_target)
        m_target->RemoveFreeNotification(this);
    m_target = target;
    if (m_target)
        m_target->FreeNotification(this);
}

void TPopup::Notification(TComponent *component, TOperation operation)
{
    TControl::Notification(component, operation);
    if (operation == TOperation::opRemove && component == m_target)
        m_target = nullptr;
}

void TPopup::ParentChanged()
{
    if (m_open)
        ClosePopup();
    TControl::ParentChanged();
    Item()->setVisible(false);
}

// The top-left corner of the open popup in form coordinates.
QPointF TPopup::PlacementPoint() const
{
    const TControl *target = m_target ? m_target : ParentControl();
    QRectF t = target ? QRectF(target->LocalToAbsolute(QPointF(0, 0)), QSizeF(target->GetWidth(), target->GetHeight()))
                      : QRectF();
    const qreal w = GetWidth(), h = GetHeight();
    QPointF p;
    switch (m_placement) {
    case TPlacement::Bottom: p = t.bottomLeft(); break;
    case TPlacement::Top: p = QPointF(t.left(), t.top() - h); break;
    case TPlacement::Left: p = QPointF(t.left() - w, t.top()); break;
    case TPlacement::Right: p = t.topRight(); break;
    case TPlacement::Center: p = t.center() - QPointF(w / 2, h / 2); break;
    case TPlacement::BottomCenter: p = QPointF(t.center().x() - w / 2, t.bottom()); break;
    case TPlacement::TopCenter: p = QPointF(t.center().x() - w / 2, t.top() - h); break;
    case TPlacement::LeftCenter: p = QPointF(t.left() - w, t.center().y() - h / 2); break;
    case TPlacement::RightCenter: p = QPointF(t.right(), t.center().y() - h / 2); break;
    default: p = Position()->Point(); break; // Absolute and the mouse kinds: where Position says
    }
    return p + QPointF(m_hOffset, m_vOffset);
}

void OpenFieldMenu(QMenu *menu, const QPoint &screenPos)
{
    if (!menu)
        return;
    // A window made under a field inside the form's scene is embedded in the scene at once, to
    // be drawn among the controls: it is taken out again and leaves the field, so it opens as
    // a window of its own (it stays no longer than the field does).
    if (QGraphicsProxyWidget *embedded = menu->graphicsProxyWidget()) {
        embedded->setWidget(nullptr);
        delete embedded;
    }
    QWidget *field = menu->parentWidget();
    menu->setParent(nullptr, menu->windowFlags() | Qt::BypassGraphicsProxyWidget);
    if (field)
        QObject::connect(field, &QObject::destroyed, menu, &QObject::deleteLater);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(screenPos); // placed to fit on the screen
}

void TPopup::Popup()
{
    if (m_open)
        return;
    TCommonCustomForm *form = FormOf(*this);
    if (!form)
        return;
    m_open = true;
    QGraphicsItem *top = form->ChildHostItem();
    m_dismiss = new TPopupDismissItem(top, QRectF(0, 0, form->GetClientWidth(), form->GetClientHeight()), this);
    Item()->setParentItem(top);
    Item()->setZValue(1e6);
    // Inside the form: a popup that would run past an edge is moved back in.
    QPointF at = PlacementPoint();
    at.setX(std::clamp(at.x(), 0.0, std::max(0.0, form->GetClientWidth() - qreal(GetWidth()))));
    at.setY(std::clamp(at.y(), 0.0, std::max(0.0, form->GetClientHeight() - qreal(GetHeight()))));
    Item()->setPos(at);
    Item()->setVisible(GetVisible());
    m_onPopup(this);
}

void TPopup::ClosePopup()
{
    if (!m_open)
        return;
    m_open = false;
    delete m_dismiss;
    m_dismiss = nullptr;
    // The focus goes back to what opened the popup.
    if (IRoot *root = Root())
        if (TControl *focused = root->GetFocused())
            for (TFmxObject *p = focused; p; p = p->Parent())
                if (p == this) {
                    root->SetFocused(nullptr);
                    if (TControl *target = m_target ? m_target : ParentControl())
                        target->SetFocus();
                    break;
                }
    Item()->setVisible(false);
    TControl::ParentChanged(); // back under the parent
    Item()->setPos(Position()->Point());
    if (!IsDestroying())
        m_onClosePopup(this);
}

void TPopup::Paint(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(LocalRect().adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    painter.fillPath(path, Qt::white);
    painter.setPen(QPen(QColor(0xB0, 0xB0, 0xB0), 1));
    painter.drawPath(path);
}

// ---------------------------------------------------------------------------------------------
// TStyleBook

void TStyleBook::SetFileName(const QString &fileName)
{
    m_fileName = fileName;
    if (!fileName.isEmpty() && QFile::exists(fileName))
        LoadFromFile(fileName);
}

void TStyleBook::LoadFromFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    m_resource = QString::fromUtf8(file.readAll());
}
