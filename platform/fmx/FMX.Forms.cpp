#include "FMX.Forms.h"

#include <utility>
#include "FMX.Forms.Modal.h"

#include "FMX.ActnList.h"
#include "FMX.Ani.h"
#include "FMX.Colors.h"
#include "FMX.ComboEdit.h"
#include "FMX.DateTimeCtrls.h"
#include "FMX.Dialogs.h"
#include "FMX.Edit.h"
#include "FMX.Effects.h"
#include "FMX.Grid.h"
#include "FMX.Layouts.h"
#include "FMX.ListBox.h"
#include "FMX.Media.h"
#include "FMX.MediaLibrary.Actions.h"
#include "FMX.Memo.h"
#include "FMX.NumberBox.h"
#include "FMX.Objects.h"
#include "FMX.Platform.h"
#include "FMX.SearchBox.h"
#include "FMX.StdCtrls.h"
#include "FMX.WebBrowser.h"
#include "System.EventRaising.h"
#include "System.Sensors.Components.h"

#include <algorithm>
#include <utility>

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QEventLoop>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QSet>

// ---------------------------------------------------------------------------------------------
// Modality: which forms are modal while shown, and when each form was last shown

namespace {

struct TModalState {
    quint64 serials = 0;
    QHash<const TCommonCustomForm *, quint64> shownSerial; // visible forms
    QHash<const TCommonCustomForm *, quint64> activeSerial; // when each was last activated
    QSet<const TCommonCustomForm *> modalWhileShown;
    std::vector<TCommonCustomForm *> modalShown; // visible modal forms, the most recent last
};

TModalState &Modality()
{
    static TModalState state;
    return state;
}

void FormShown(TCommonCustomForm *form)
{
    TModalState &m = Modality();
    m.shownSerial[form] = ++m.serials;
    if (m.modalWhileShown.contains(form)) {
        std::erase(m.modalShown, form);
        m.modalShown.push_back(form);
    }
}

// Hidden (modality ends) or gone (forgotten altogether).
void FormLeft(TCommonCustomForm *form, bool gone)
{
    TModalState &m = Modality();
    std::erase(m.modalShown, form);
    m.modalWhileShown.remove(form);
    if (gone) {
        m.shownSerial.remove(form);
        m.activeSerial.remove(form);
    }
}

} // namespace

void SetFormModalWhileShown(TCommonCustomForm *form, bool modal)
{
    TModalState &m = Modality();
    if (!form || m.modalWhileShown.contains(form) == modal)
        return;
    if (!modal) {
        FormLeft(form, false);
        return;
    }
    m.modalWhileShown.insert(form);
    if (form->GetVisible())
        FormShown(form); // modal from now on: to every form on screen
}

bool FormModalWhileShown(const TCommonCustomForm *form)
{
    return Modality().modalWhileShown.contains(form);
}

TCommonCustomForm *ModalFormOver(const TCommonCustomForm *form)
{
    const TModalState &m = Modality();
    const quint64 mine = m.shownSerial.value(form);
    for (auto it = m.modalShown.rbegin(); it != m.modalShown.rend(); ++it)
        if (*it != form && m.shownSerial.value(*it) > mine)
            return *it;
    return nullptr;
}

void BringFormsAbove(TCommonCustomForm *below)
{
    const TModalState &m = Modality();
    std::vector<std::pair<quint64, QPointer<TCommonCustomForm>>> forms;
    for (auto it = m.shownSerial.cbegin(); it != m.shownSerial.cend(); ++it) {
        auto *form = const_cast<TCommonCustomForm *>(it.key());
        if (form == below || !form->GetVisible() || form->IsDestroying())
            continue;
        const bool modal = std::find(m.modalShown.begin(), m.modalShown.end(), form) != m.modalShown.end();
        const quint64 order = std::max(it.value(), m.activeSerial.value(form)) + (modal ? m.serials + 1 : 0);
        forms.emplace_back(order, form);
    }
    std::sort(forms.begin(), forms.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &entry : forms)
        if (entry.second && entry.second->GetVisible())
            entry.second->Activate();
}

// ---------------------------------------------------------------------------------------------
// The root item (the client area) and the window

// It also shows the form canvas's layer, behind the controls.
class TFormRootItem : public QGraphicsItem {
public:
    TFormRootItem() { setFlag(ItemHasNoContents); }
    ~TFormRootItem() override
    {
        // Cleared out of the scene with handBack set: the items under the root belong to
        // controls (and popups), which free them. They leave the scene here, after it has
        // forgotten all of its items in one go, so each leaving is cheap.
        if (handBack && scene())
            for (QGraphicsItem *child : childItems())
                scene()->removeItem(child);
    }
    bool handBack = false;
    QRectF boundingRect() const override { return QRectF(QPointF(0, 0), layer.size()); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        if (!layer.isNull())
            painter->drawImage(0, 0, layer);
    }
    // The picture drawn through the form's canvas (made on first use).
    QImage &Layer(QSize size)
    {
        if (layer.size() != size) {
            prepareGeometryChange();
            QImage grown(size, QImage::Format_ARGB32_Premultiplied);
            grown.fill(Qt::transparent);
            if (!layer.isNull()) {
                QPainter p(&grown);
                p.drawImage(0, 0, layer);
            }
            layer = grown;
            setFlag(ItemHasNoContents, false);
        }
        return layer;
    }
    QImage layer;
};

class TFormView : public QGraphicsView {
public:
    TFormView(TCommonCustomForm *form, QGraphicsScene *scene) : QGraphicsView(scene), m_form(form)
    {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(true);
        setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    }

    bool resizingFromForm = false;

    // The form is going: the window may still be inside one of its own events, so it goes
    // later and forgets the form now.
    void Abandon()
    {
        m_form = nullptr;
        hide();
        deleteLater();
    }

protected:
    bool event(QEvent *e) override
    {
        if (!m_form)
            return QGraphicsView::event(e);
        if ((e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease || e->type() == QEvent::InputMethod) &&
            HeldByModal(false))
            return true;
        switch (e->type()) {
        case QEvent::InputMethod:
            return CommitInput(static_cast<QInputMethodEvent *>(e));
        case QEvent::KeyPress:
            m_form->HandleKeyPress(static_cast<QKeyEvent *>(e));
            return true; // Tab never reaches Qt's own focus chain
        case QEvent::KeyRelease:
            m_form->HandleKeyRelease(static_cast<QKeyEvent *>(e));
            return true;
        case QEvent::WindowActivate:
            // The window system made the window active: the form follows without asking the
            // window system again. Asking again answered a focus change that is already stale
            // when it arrives, and two windows that bring each other forward then took the focus
            // from one another for ever.
            if (m_form->GetVisible() && !m_form->GetActive())
                GuardedCall([this] { Application()->FormActivated(m_form); });
            break;
        default:
            break;
        }
        return QGraphicsView::event(e);
    }

    bool viewportEvent(QEvent *e) override
    {
        if (m_form) {
            switch (e->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
                if (HeldByModal(true) || !m_form->RaiseMouseEvent(*static_cast<QMouseEvent *>(e)))
                    return true;
                break;
            case QEvent::MouseButtonRelease:
            case QEvent::MouseMove:
                if (HeldByModal(false) || !m_form->RaiseMouseEvent(*static_cast<QMouseEvent *>(e)))
                    return true;
                break;
            case QEvent::Wheel:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
            case QEvent::Gesture:
                if (HeldByModal(false))
                    return true;
                break;
            default:
                break;
            }
        }
        return QGraphicsView::viewportEvent(e);
    }

    // An input method's committed text is typed as keys are: what the form's and the focused
    // control's key handlers leave of it goes on to the editor (the composition shows as it is).
    bool CommitInput(QInputMethodEvent *e)
    {
        if (e->commitString().isEmpty())
            return QGraphicsView::event(e);
        const QString kept = m_form->FilterCommittedText(e->commitString());
        if (!m_form)
            return true;
        QInputMethodEvent filtered(e->preeditString(), e->attributes());
        filtered.setCommitString(kept, e->replacementStart(), e->replacementLength());
        return QGraphicsView::event(&filtered);
    }

    // A modal form shown after this one holds its input; a press brings the modal form forward.
    bool HeldByModal(bool bringForward)
    {
        TCommonCustomForm *modal = ModalFormOver(m_form);
        if (!modal)
            return false;
        if (bringForward)
            GuardedCall([modal] { modal->Activate(); });
        return true;
    }

    void closeEvent(QCloseEvent *e) override
    {
        // The form decides (OnCloseQuery, OnClose) and hides or frees itself.
        e->ignore();
        if (m_form)
            m_form->WindowCloseRequested();
    }

    // The layouts a lazy form holds back run before it is drawn (they usually ran already, on
    // the turn of the event loop that comes before the paint).
    void paintEvent(QPaintEvent *e) override
    {
        if (m_form)
            GuardedCall([] { TFmxObject::RunHeldLayouts(); });
        QGraphicsView::paintEvent(e);
    }

    void resizeEvent(QResizeEvent *e) override
    {
        QGraphicsView::resizeEvent(e);
        if (m_form && !resizingFromForm) {
            const QSize s = viewport()->size();
            GuardedCall([&] { m_form->SetClientSize(s.width(), s.height()); });
        }
    }

private:
    TCommonCustomForm *m_form;
};

// ---------------------------------------------------------------------------------------------
// TCommonCustomForm

TCommonCustomForm::TCommonCustomForm(TComponent *owner)
    : TFmxObject(owner),
      m_scene(new QGraphicsScene),
      m_root(new TFormRootItem),
      m_fill(NewHeld<TBrush>(TBrushKind::None, TAlphaColors::White, [this] { ApplyFill(); })),
      m_padding(NewHeld<TBounds>([this] { Realign(); })),
      m_touch(NewHeld<TTouchManager>())
{
    Application(); // the application object exists before any form
    // Controls move, fade and carry effects all the time; the scene's spatial index would keep
    // stale entries for items freed after an effect widened their bounds (a crash at the next
    // paint), and a form's few hundred items are found fast enough without one.
    m_scene->setItemIndexMethod(QGraphicsScene::NoIndex);
    m_scene->addItem(m_root);
    m_scene->setSceneRect(0, 0, m_clientWidth, m_clientHeight);
    m_view = new TFormView(this, m_scene);
    m_view->resizingFromForm = true;
    m_view->resize(m_clientWidth, m_clientHeight);
    m_view->resizingFromForm = false;
    ApplyFill();
}

TCommonCustomForm::~TCommonCustomForm()
{
    AbandonModal();
    Application()->FormDestroyed(this);
    ReleaseControlItems();
    DeleteChildren();
    m_focused = nullptr;
    m_view->Abandon();
    m_canvas.reset(); // a scene left open paints on the root item's layer
    delete m_scene; // and the root item; the window lets go of it
    delete m_fill;
    delete m_padding;
    delete m_touch;
}

TCanvas *TCommonCustomForm::Canvas()
{
    if (!m_canvas)
        m_canvas = MakeHeld<TCanvas>(
            [this]() -> QPaintDevice * {
                if (m_clientWidth <= 0 || m_clientHeight <= 0)
                    return nullptr;
                return &m_root->Layer(QSize(m_clientWidth, m_clientHeight));
            },
            [this] { m_root->update(); });
    return m_canvas.get();
}

void TCommonCustomForm::Gesture(const TGestureEventInfo &info, bool &handled)
{
    m_onGesture(this, info, handled);
}

void TCommonCustomForm::DoDestroy()
{
    if (m_destroyNotified)
        return;
    m_destroyNotified = true;
    m_notifyingDestroy = true;
    const QPointer<TCommonCustomForm> self(this); // a handler may free a form whose free waits
    GuardedCall([this] { m_onDestroy(this); });
    if (self)
        m_notifyingDestroy = false;
}

void TCommonCustomForm::BeforeDestruction()
{
    DoDestroy();
    AbandonModal();
    if (m_visible) {
        m_visible = false;
        m_view->hide();
    }
    Application()->FormDestroyed(this);
    ReleaseControlItems();
    TFmxObject::BeforeDestruction();
}

void TCommonCustomForm::ReleaseControlItems()
{
    if (!m_root || m_root->childItems().isEmpty())
        return;
    // Polish the items still waiting for it first: removing an item still waiting searches the
    // whole waiting list. Then the scene forgets every item at once (clear), the
    // root hands the control items back as it goes, and a fresh root takes its place.
    PolishQueuedItems(m_scene);
    m_root->handBack = true;
    m_scene->clear();
    m_root = new TFormRootItem;
    m_scene->addItem(m_root);
}

QGraphicsView *TCommonCustomForm::View() const
{
    return m_view;
}

QGraphicsItem *TCommonCustomForm::ChildHostItem() const
{
    return m_root;
}

void TCommonCustomForm::ApplyFill()
{
    // No fill shows the plain window background. Gradients and bitmaps are laid over the
    // client area, so they follow its size.
    const QRectF client(0, 0, m_clientWidth, m_clientHeight);
    if (!m_fill->Paints()) {
        m_scene->setBackgroundBrush(QBrush(Qt::white));
    } else if (m_fill->GetKind() == TBrushKind::Bitmap && !client.isEmpty()) {
        QImage picture(m_clientWidth, m_clientHeight, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        QPainterPath area;
        area.addRect(client);
        m_fill->FillPath(painter, area, client);
        painter.end();
        m_scene->setBackgroundBrush(QBrush(picture));
    } else {
        m_scene->setBackgroundBrush(m_fill->ToQBrush(client));
    }
}

void TCommonCustomForm::SetCaption(const QString &caption)
{
    m_caption = caption;
    m_view->setWindowTitle(caption);
}

void TCommonCustomForm::SetClientSize(int w, int h)
{
    // The window draws through a buffer of its size: a side is held to what a bitmap may have
    // in all (8192 x 8192), so a script's Height := MaxInt takes megabytes, not petabytes.
    constexpr int kLargestSide = 8192;
    w = std::clamp(w, 0, kLargestSide);
    h = std::clamp(h, 0, kLargestSide);
    if (w == m_clientWidth && h == m_clientHeight)
        return;
    m_clientWidth = w;
    m_clientHeight = h;
    m_scene->setSceneRect(0, 0, w, h);
    if (m_fill->GetKind() == TBrushKind::Gradient || m_fill->GetKind() == TBrushKind::Bitmap)
        ApplyFill();
    if (m_view->viewport()->size() != QSize(w, h)) {
        m_view->resizingFromForm = true;
        m_view->resize(w, h);
        m_view->resizingFromForm = false;
    }
    Resize();
    Realign();
}

int TCommonCustomForm::GetLeft() const
{
    return m_view->x();
}

void TCommonCustomForm::SetLeft(int left)
{
    m_view->move(left, m_view->y());
    m_placed = true;
}

int TCommonCustomForm::GetTop() const
{
    return m_view->y();
}

void TCommonCustomForm::SetTop(int top)
{
    m_view->move(m_view->x(), top);
    m_placed = true;
}

void TCommonCustomForm::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    m_view->move(ALeft, ATop);
    m_placed = true;
    SetClientSize(AWidth, AHeight);
}

void TCommonCustomForm::SetBorderStyle(TFmxFormBorderStyle style)
{
    m_borderStyle = style;
    Qt::WindowFlags flags = Qt::Window;
    switch (style) {
    case TFmxFormBorderStyle::None:
        flags |= Qt::FramelessWindowHint;
        break;
    case TFmxFormBorderStyle::ToolWindow:
    case TFmxFormBorderStyle::SizeToolWin:
        flags = Qt::Tool;
        break;
    default:
        break;
    }
    const bool shown = m_view->isVisible();
    m_view->setWindowFlags(flags);
    if (shown)
        m_view->show();
}

void TCommonCustomForm::SetWindowState(TWindowState state)
{
    static constexpr Qt::WindowState qtStates[] = {Qt::WindowNoState, Qt::WindowMinimized, Qt::WindowMaximized};
    if (unsigned(state) >= std::size(qtStates))
        throw ERangeError(QStringLiteral("%1 is not a value of TWindowState").arg(int(state)));
    m_windowState = state;
    m_view->setWindowState(qtStates[int(state)]);
}

void TCommonCustomForm::SetVisible(bool visible)
{
    if (visible)
        Show();
    else
        Hide();
}

bool TCommonCustomForm::GetActive() const
{
    return Application()->ActiveForm() == this;
}

void TCommonCustomForm::PlaceOnScreen()
{
    if (m_placed)
        return;
    m_placed = true;
    QRect area;
    if (QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    const TCommonCustomForm *over = nullptr;
    switch (m_position) {
    case TFormPosition::MainFormCenter:
        over = Application()->MainForm();
        break;
    case TFormPosition::OwnerFormCenter:
        over = qobject_cast<TCommonCustomForm *>(Owner());
        break;
    case TFormPosition::ScreenCenter:
    case TFormPosition::DesktopCenter:
        break;
    default:
        return; // where the window system puts it, or where Left/Top say
    }
    if (over && over != this && over->GetVisible())
        area = over->m_view->geometry();
    if (area.isEmpty())
        return;
    m_view->move(area.center() - QPoint(m_clientWidth / 2, m_clientHeight / 2));
}

void TCommonCustomForm::Show()
{
    if (m_visible) {
        Activate();
        return;
    }
    PlaceOnScreen();
    m_visible = true;
    FormShown(this);
    m_view->show();
    QPointer<TCommonCustomForm> self(this);
    DoShow();
    if (self && m_visible)
        Activate();
}

void TCommonCustomForm::Hide()
{
    if (!m_visible)
        return;
    m_visible = false;
    m_view->hide();
    FormLeft(this, false);
    QPointer<TCommonCustomForm> self(this);
    DoHide();
    if (self)
        Application()->FormHidden(this);
}

void TCommonCustomForm::Activate()
{
    if (!m_visible)
        return;
    static const bool windowSystem = QGuiApplication::platformName() != QLatin1String("offscreen");
    // A window that is active already is left as it is: nothing re-activates it.
    if (windowSystem && !m_view->isActiveWindow()) {
        m_view->raise();
        m_view->activateWindow();
    }
    Application()->FormActivated(this);
}

void TCommonCustomForm::Invalidate()
{
    m_scene->update();
}

void TCommonCustomForm::DoShow()
{
    m_onShow(this);
}

void TCommonCustomForm::DoHide()
{
    m_onHide(this);
}

void TCommonCustomForm::DoActivate()
{
    m_onActivate(this);
}

void TCommonCustomForm::DoDeactivate()
{
    m_onDeactivate(this);
}

void TCommonCustomForm::DoClose(TCloseAction &action)
{
    m_onClose(this, action);
}

void TCommonCustomForm::Resize()
{
    m_onResize(this);
}

void TCommonCustomForm::DoRealign()
{
    AlignChildControls(*this, QSizeF(m_clientWidth, m_clientHeight), *m_padding, m_lastAlignSize);
}

bool TCommonCustomForm::CloseQuery()
{
    bool canClose = true;
    m_onCloseQuery(this, canClose);
    return canClose;
}

void TCommonCustomForm::Close()
{
    if (m_closing || IsDestroying())
        return;
    if (m_modalLoop) {
        SetModalResult(mrCancel);
        return;
    }
    // The handlers may free the form (a script freeing Self): check after each.
    QPointer<TCommonCustomForm> self(this);
    m_closing = true;
    // A handler that fails leaves the form closable again.
    struct TClosingReset {
        QPointer<TCommonCustomForm> &Form;
        ~TClosingReset()
        {
            if (Form)
                Form->m_closing = false;
        }
    } reset{self};
    const bool canClose = CloseQuery();
    TCloseAction action = TCloseAction::caHide;
    if (self && canClose)
        DoClose(action);
    if (!self)
        return;
    m_closing = false;
    if (!canClose)
        return;
    const bool isMainForm = Application()->MainForm() == this;
    switch (action) {
    case TCloseAction::caNone:
        return;
    case TCloseAction::caHide:
        Hide();
        break;
    case TCloseAction::caFree:
        Hide();
        Release();
        break;
    case TCloseAction::caMinimize:
        SetWindowState(TWindowState::wsMinimized);
        break;
    }
    if (isMainForm)
        Application()->Terminate();
}

void TCommonCustomForm::WindowCloseRequested()
{
    GuardedCall([this] { Close(); });
}

void TCommonCustomForm::Release()
{
    if (m_releasing)
        return;
    m_releasing = true;
    QPointer<TCommonCustomForm> self(this);
    // A handler that lets the loop run (ProcessMessages) may bring the free due while this form,
    // or a control on it, still raises its event: then it waits for the event to return.
    QMetaObject::invokeMethod(qApp, [self] {
        if (self && !self->IsDestroying())
            GuardedCall([&] { FreeQueued(self.data()); });
    }, Qt::QueuedConnection);
}

int TCommonCustomForm::ShowModal()
{
    if (m_modalLoop)
        throw EInvalidOperation(QStringLiteral("Cannot make a visible window modal"));
    TModalResult result = mrNone;
    QEventLoop loop;
    QPointer<TCommonCustomForm> self(this);
    m_modalResult = mrNone;
    m_modalEnded = false;
    m_modalOut = &result;
    m_modalLoop = &loop;
    m_modalCloseAction = TCloseAction::caHide;
    SetFormModalWhileShown(this, true);
    Show();
    if (!m_modalEnded)
        loop.exec();
    if (!self)
        return result; // freed while modal: the destructor ended the loop
    m_modalLoop = nullptr;
    m_modalOut = nullptr;
    Hide();
    if (m_modalCloseAction == TCloseAction::caFree)
        Release();
    return result;
}

void TCommonCustomForm::SetModalResult(TModalResult value)
{
    m_modalResult = value;
    if (!m_modalLoop || m_modalEnded || value == mrNone)
        return;
    // Ending a modal run asks the same questions as closing (whose handlers may free the form,
    // which ends the run by itself).
    QPointer<TCommonCustomForm> self(this);
    const bool canClose = CloseQuery();
    if (!self)
        return;
    if (!canClose) {
        m_modalResult = mrNone;
        return;
    }
    TCloseAction action = TCloseAction::caHide;
    DoClose(action);
    if (!self)
        return;
    if (action == TCloseAction::caNone) {
        m_modalResult = mrNone;
        return;
    }
    m_modalCloseAction = action;
    m_modalEnded = true;
    *m_modalOut = m_modalResult;
    m_modalLoop->exit(0);
}

void TCommonCustomForm::AbandonModal()
{
    if (!m_modalLoop)
        return;
    if (*m_modalOut == mrNone)
        *m_modalOut = m_modalResult != mrNone ? m_modalResult : mrCancel;
    m_modalEnded = true;
    m_modalLoop->exit(0);
    m_modalLoop = nullptr;
    m_modalOut = nullptr;
}

void TCommonCustomForm::AbandonModalLoops()
{
    QList<QPointer<TCommonCustomForm>> modal;
    for (const TCommonCustomForm *form : std::as_const(Modality().modalWhileShown))
        modal.append(const_cast<TCommonCustomForm *>(form));
    for (const QPointer<TCommonCustomForm> &form : modal)
        if (form && form->IsModal())
            form->AbandonModal();
}

// ---------------------------------------------------------------------------------------------
// Focus and keys

void TCommonCustomForm::SetFocused(TControl *control)
{
    if (control == m_focused)
        return;
    if (control && (control->Root() != this || control->IsDestroying()))
        return;
    QPointer<TControl> entering(control);
    const QPointer<TCommonCustomForm> self(this);
    // OnCanFocus may keep the focus away (and may free the control, or the form).
    if (control && (!control->QueryCanFocus() || !self || !entering || entering->IsDestroying() ||
                    control == m_focused))
        return;
    TControl *old = m_focused;
    m_focused = control;
    if (old)
        old->DoExit(); // may move the focus again, or free the control
    if (entering && m_focused == entering)
        entering->DoEnter();
}

void TCommonCustomForm::SetActiveControl(TControl *control)
{
    if (!control)
        SetFocused(nullptr);
    else
        control->SetFocus();
}

void TCommonCustomForm::ControlLeaving(TControl *control)
{
    if (!m_focused)
        return;
    for (TFmxObject *p = m_focused; p; p = p->Parent()) {
        if (p != control)
            continue;
        TControl *old = m_focused;
        m_focused = nullptr;
        if (!old->IsDestroying())
            GuardedCall([old] { old->DoExit(); });
        return;
    }
}

namespace {

// The controls Tab visits, in tree order: children in order, depth first.
void CollectTabStops(const TFmxObject &parent, std::vector<TControl *> &out)
{
    for (TFmxObject *child : parent.ChildList()) {
        auto *c = qobject_cast<TControl *>(child);
        if (!c || !c->GetVisible() || !c->GetEnabled())
            continue;
        if (c->GetTabStop() && c->CanTakeFocus())
            out.push_back(c);
        CollectTabStops(*c, out);
    }
}

// The first visible, enabled button under parent, in tree order, that Enter (Default) or Escape
// (Cancel) clicks.
TCustomButton *DialogKeyButton(const TFmxObject &parent, bool enter)
{
    for (TFmxObject *child : parent.ChildList()) {
        auto *c = qobject_cast<TControl *>(child);
        if (!c || !c->GetVisible() || !c->GetEnabled())
            continue;
        if (auto *b = qobject_cast<TCustomButton *>(c); b && (enter ? b->GetDefault() : b->GetCancel()))
            return b;
        if (TCustomButton *b = DialogKeyButton(*c, enter))
            return b;
    }
    return nullptr;
}

} // namespace

void TCommonCustomForm::FocusNext(bool backward)
{
    std::vector<TControl *> stops;
    CollectTabStops(*this, stops);
    if (stops.empty())
        return;
    const auto it = std::find(stops.begin(), stops.end(), m_focused);
    const int n = int(stops.size());
    int index;
    if (it == stops.end())
        index = backward ? n - 1 : 0;
    else
        index = (int(it - stops.begin()) + (backward ? n - 1 : 1)) % n;
    // A stop whose OnCanFocus refuses is passed over; the handlers may free controls.
    std::vector<QPointer<TControl>> guarded(stops.begin(), stops.end());
    const QPointer<TCommonCustomForm> self(this);
    for (int tried = 0; tried < n; ++tried) {
        TControl *stop = guarded[std::size_t(index)];
        if (stop && stop != m_focused && stop->CanTakeFocus()) {
            SetFocused(stop);
            if (!self || m_focused == stop)
                return;
        }
        index = (index + (backward ? n - 1 : 1)) % n;
    }
}

bool TCommonCustomForm::RaiseMouseEvent(const QMouseEvent &event)
{
    const QEvent::Type type = event.type();
    const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
    const bool assigned = type == QEvent::MouseMove ? m_onMouseMove.Assigned()
                          : press                  ? m_onMouseDown.Assigned()
                                                   : m_onMouseUp.Assigned();
    if (!assigned)
        return true;
    TShiftState shift = ShiftStateFromQt(event.modifiers(), event.buttons());
    if (type == QEvent::MouseButtonDblClick)
        shift.Include(TShiftStateItem::ssDouble);
    const float x = float(event.position().x()), y = float(event.position().y());
    QPointer<TCommonCustomForm> self(this);
    GuardedCall([&] {
        if (type == QEvent::MouseMove)
            m_onMouseMove(this, shift, x, y);
        else
            (press ? m_onMouseDown : m_onMouseUp)(this, MouseButtonFromQt(event.button()), shift, x, y);
    });
    return self && !self->IsDestroying() && !IsFreeDeferred(self);
}

namespace {
int g_sendingMouse = 0; // presses a script's call is delivering (main thread only)
}

void TCommonCustomForm::SendMouse(QEvent::Type type, TMouseButton button, TShiftState shift, float x, float y)
{
    if (g_sendingMouse > 0)
        throw EInvalidOperation(QStringLiteral("%1: the form is handling a mouse event already")
                                    .arg(QLatin1String(type == QEvent::MouseMove            ? "MouseMove"
                                                       : type == QEvent::MouseButtonRelease ? "MouseUp"
                                                                                            : "MouseDown")));
    QWidget *viewport = m_view->viewport();
    Qt::MouseButtons held = ButtonsFromShiftState(shift);
    const Qt::MouseButton which = type == QEvent::MouseMove ? Qt::NoButton : QtMouseButton(button);
    if (type == QEvent::MouseButtonRelease)
        held &= ~which;
    else
        held |= which;
    const QPointF at(x, y);
    QMouseEvent event(type, at, viewport->mapToGlobal(at), which, held, ModifiersFromShiftState(shift));
    ++g_sendingMouse;
    const auto done = qScopeGuard([] { --g_sendingMouse; });
    QCoreApplication::sendEvent(viewport, &event); // the form may be gone after it
}

void TCommonCustomForm::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y)
{
    const bool second = Shift.Contains(TShiftStateItem::ssDouble);
    Shift.Exclude(TShiftStateItem::ssDouble);
    SendMouse(second ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress, Button, Shift, X, Y);
}

void TCommonCustomForm::MouseMove(TShiftState Shift, float X, float Y)
{
    SendMouse(QEvent::MouseMove, TMouseButton::mbLeft, Shift, X, Y);
}

void TCommonCustomForm::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y)
{
    SendMouse(QEvent::MouseButtonRelease, Button, Shift, X, Y);
}

// Each handler may free the form: check before going on.
void TCommonCustomForm::KeyDown(Word &Key, QChar &KeyChar, TShiftState Shift)
{
    // The window's key press is this call's own; a KeyDown a handler calls makes its own.
    QKeyEvent *pressed = std::exchange(m_keyEvent, nullptr);
    QString *committed = std::exchange(m_committedText, nullptr);
    const Word pressedKey = Key;
    const QChar pressedChar = KeyChar;
    const bool tab = Key == vkTab;
    QPointer<TCommonCustomForm> self(this);
    m_onKeyDown(this, Key, KeyChar, Shift);
    if (!self)
        return;
    if ((Key != 0 || !KeyChar.isNull()) && m_focused)
        m_focused->KeyDown(Key, KeyChar, Shift);
    if (!self)
        return;
    // Enter and Escape the focused control left click the form's default or cancel button (a
    // memo takes Enter as a line break).
    const bool enter = Key == vkReturn && !qobject_cast<TMemo *>(m_focused);
    if (enter || Key == vkEscape) {
        if (TCustomButton *button = DialogKeyButton(*this, enter)) {
            Key = 0;
            KeyChar = QChar();
            button->Click();
            return;
        }
    }
    const bool plainTab = !Shift.Contains(TShiftStateItem::ssCtrl) && !Shift.Contains(TShiftStateItem::ssAlt);
    if (Key == vkTab && plainTab) {
        Key = 0;
        FocusNext(Shift.Contains(TShiftStateItem::ssShift));
    }
    // What is left goes to the focused control's editor: the window's own key press as the
    // handlers left it, else one made of what they left (a cleared KeyChar types nothing, another
    // one types itself, a cleared Key leaves the key's own action out).
    const bool leftOver = !tab && (Key != 0 || !KeyChar.isNull());
    if (committed) {
        if (leftOver && !KeyChar.isNull())
            committed->append(KeyChar);
        return;
    }
    if (!leftOver || !m_focused) {
        if (pressed)
            m_keyUsed = !leftOver;
        return;
    }
    if (pressed && Key == pressedKey && KeyChar == pressedChar) {
        m_keyUsed = m_focused->ForwardKey(pressed);
        return;
    }
    const Qt::KeyboardModifiers modifiers = pressed ? pressed->modifiers() : ModifiersFromShiftState(Shift);
    QKeyEvent made(QEvent::KeyPress, QtKeyFromKeyInput(Key, KeyChar), modifiers,
                   KeyChar.isNull() ? QString() : QString(KeyChar));
    const bool used = m_focused->ForwardKey(&made);
    if (pressed)
        m_keyUsed = used;
}

void TCommonCustomForm::KeyUp(Word &key, QChar &keyChar, TShiftState shift)
{
    QPointer<TCommonCustomForm> self(this);
    m_onKeyUp(this, key, keyChar, shift);
    if (self && (key != 0 || !keyChar.isNull()) && m_focused)
        m_focused->KeyUp(key, keyChar, shift);
}

bool TCommonCustomForm::HandleKeyPress(QKeyEvent *event)
{
    const TKeyInput in = KeyInputFromQt(*event);
    Word key = in.Key;
    QChar keyChar = in.KeyChar;
    QPointer<TCommonCustomForm> self(this);
    m_keyEvent = event;
    m_keyUsed = true; // a handler that raised, or a form class's KeyDown that took the key
    GuardedCall([&] { KeyDown(key, keyChar, in.Shift); });
    if (!self)
        return true;
    m_keyEvent = nullptr;
    return m_keyUsed;
}

QString TCommonCustomForm::FilterCommittedText(const QString &text)
{
    QString kept;
    kept.reserve(text.size());
    QPointer<TCommonCustomForm> self(this);
    const TShiftState shift = ShiftStateFromQt(QGuiApplication::keyboardModifiers());
    for (const QChar c : text) {
        if (!c.isPrint()) { // half of a pair or a control character: no key carries it
            kept.append(c);
            continue;
        }
        Word key = 0;
        QChar keyChar = c;
        QString left;
        m_committedText = &left;
        GuardedCall([&] { KeyDown(key, keyChar, shift); });
        if (!self)
            return QString();
        m_committedText = nullptr;
        kept.append(left);
    }
    return kept;
}

bool TCommonCustomForm::HandleKeyRelease(QKeyEvent *event)
{
    const TKeyInput in = KeyInputFromQt(*event);
    Word key = in.Key;
    QChar keyChar = in.KeyChar;
    QPointer<TCommonCustomForm> self(this);
    GuardedCall([&] { KeyUp(key, keyChar, in.Shift); });
    if (!self || in.Key == vkTab || (key == 0 && keyChar.isNull()))
        return true;
    return m_focused && m_focused->ForwardKey(event);
}

QImage TCommonCustomForm::MakeScreenshot()
{
    RunHeldLayouts();
    QImage image(std::max(1, m_clientWidth), std::max(1, m_clientHeight), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    const QRectF area(0, 0, m_clientWidth, m_clientHeight);
    m_scene->render(&painter, area, area);
    return image;
}

// ---------------------------------------------------------------------------------------------
// TApplication

TApplication::TApplication(TComponent *owner) : TComponent(owner) {}

TApplication::~TApplication() = default;

TApplication *Application()
{
    static TApplication *app = [] {
        RegisterFmxClasses();
        SetEventExceptionHandler([](const std::exception_ptr &e) { Application()->HandleException(e); });
        return new TApplication; // lives as long as the process
    }();
    return app;
}

void TApplication::SetMainForm(TCommonCustomForm *form)
{
    m_mainForm = form;
}

void TApplication::ProcessMessages()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TApplication::Terminate()
{
    m_terminated = true;
    QCoreApplication::quit();
}

void TApplication::HandleException(const std::exception_ptr &error)
{
    if (m_onException) {
        m_onException(error);
        return;
    }
    LogException(error);
}

void TApplication::FormActivated(TCommonCustomForm *form)
{
    Modality().activeSerial[form] = ++Modality().serials;
    auto it = std::find(m_shownOrder.begin(), m_shownOrder.end(), form);
    if (it != m_shownOrder.end())
        m_shownOrder.erase(it);
    m_shownOrder.push_back(form);
    if (m_activeForm == form)
        return;
    TCommonCustomForm *previous = m_activeForm;
    m_activeForm = form;
    if (previous)
        previous->DoDeactivate();
    if (m_activeForm == form)
        form->DoActivate();
}

void TApplication::FormHidden(TCommonCustomForm *form)
{
    auto it = std::find(m_shownOrder.begin(), m_shownOrder.end(), form);
    if (it != m_shownOrder.end())
        m_shownOrder.erase(it);
    if (m_activeForm != form)
        return;
    m_activeForm = nullptr;
    form->DoDeactivate();
    if (!m_activeForm && !m_shownOrder.empty())
        FormActivated(m_shownOrder.back());
}

void TApplication::FormDestroyed(TCommonCustomForm *form)
{
    FormLeft(form, true);
    auto it = std::find(m_shownOrder.begin(), m_shownOrder.end(), form);
    if (it != m_shownOrder.end())
        m_shownOrder.erase(it);
    if (m_mainForm == form)
        m_mainForm = nullptr;
    if (m_activeForm == form) {
        m_activeForm = nullptr;
        if (!m_shownOrder.empty())
            GuardedCall([this] { FormActivated(m_shownOrder.back()); });
    }
}

// ---------------------------------------------------------------------------------------------
// Class registration

void RegisterFmxTypes()
{
    static const bool done = [] {
        qRegisterMetaType<TPointF>("TPointF");
        qRegisterMetaType<TRectF>("TRectF");
        qRegisterMetaType<TPoint3D>("TPoint3D");
        qRegisterMetaType<TValue>("TValue");
        qRegisterMetaType<TGestureEventInfo>("TGestureEventInfo");
        qRegisterMetaType<TCaretPosition>("TCaretPosition");
        qRegisterMetaType<TGestureEvent>("TGestureEvent");
        qRegisterMetaType<TMouseWheelEvent>("TMouseWheelEvent");
        qRegisterMetaType<TCanFocusEvent>("TCanFocusEvent");
        qRegisterMetaType<TValidateTextEvent>("TValidateTextEvent");
        qRegisterMetaType<TPaintEvent>("TPaintEvent");
        qRegisterMetaType<TOnCalcContentBoundsEvent>("TOnCalcContentBoundsEvent");
        qRegisterMetaType<TSensorChoosingEvent>("TSensorChoosingEvent");
        qRegisterMetaType<TOnDidFinishTaking>("TOnDidFinishTaking");
        qRegisterMetaType<TWebBrowserShouldStartLoadWithRequest>("TWebBrowserShouldStartLoadWithRequest");
        return true;
    }();
    (void)done;
}

void RegisterFmxClasses()
{
    RegisterUITypes();
    RegisterEventTypes();
    RegisterFmxTypes();
    // Visual classes
    RegisterClass<TLayout>();
    RegisterClass<TScaledLayout>();
    RegisterClass<TFlowLayout>();
    RegisterClass<TGridLayout>();
    RegisterClass<TScrollBox>();
    RegisterClass<TVertScrollBox>();
    RegisterClass<THorzScrollBox>();
    RegisterClass<TFramedScrollBox>();
    RegisterClass<TRectangle>();
    RegisterClass<TCircle>();
    RegisterClass<TPath>();
    RegisterClass<TText>();
    RegisterClass<TImage>();
    RegisterClass<TPaintBox>();
    RegisterClass<TLabel>();
    RegisterClass<TButton>();
    RegisterClass<TPanel>();
    RegisterClass<TToolBar>();
    RegisterClass<TCheckBox>();
    RegisterClass<TRadioButton>();
    RegisterClass<TSwitch>();
    RegisterClass<TTrackBar>();
    RegisterClass<TExpander>();
    RegisterClass<TPopup>();
    RegisterClass<TEdit>();
    RegisterClass<TMemo>();
    RegisterClass<TNumberBox>();
    RegisterClass<TSearchBox>();
    RegisterClass<TStringGrid>();
    RegisterClass<TComboEdit>();
    RegisterClass<TComboBox>();
    RegisterClass<TListBox>();
    RegisterClass<TListBoxItem>();
    RegisterClass<TDateEdit>();
    RegisterClass<TComboColorBox>();
    RegisterClass<TWebBrowser>();
    RegisterClass<TForm>();
    // Non-visual classes
    RegisterClass<TComponent>();
    RegisterClass<TTimer>();
    RegisterClass<TFloatAnimation>();
    RegisterClass<TColorAnimation>();
    RegisterClass<TBitmapAnimation>();
    RegisterClass<TBitmapListAnimation>();
    RegisterClass<TShadowEffect>();
    RegisterClass<TStyleBook>();
    RegisterClass<TMediaPlayer>();
    RegisterClass<TMotionSensor>();
    RegisterClass<TOrientationSensor>();
    RegisterClass<TActionList>();
    RegisterClass<TAction>();
    RegisterClass<TShowShareSheetAction>();
    RegisterClass<TTakePhotoFromCameraAction>();
    RegisterClass<TSaveDialog>();
}
