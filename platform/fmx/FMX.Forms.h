#pragma once
// Forms and the application object.
//
// A form is a top-level window showing a graphics scene; its controls hang under the scene's
// root item. The form, not Qt, keeps the focused control and runs keyboard navigation: every
// key reaches the form's OnKeyDown first, then the focused control; Tab and Shift+Tab then
// move the focus, and any key left over goes to the focused control's embedded editor.
//
// The application tracks the active form itself (window activation is not reliable without
// a window system): showing a form activates it, hiding the active form activates the form
// shown before it.

#include "FMX.Controls.h"
#include "FMX.Types.h"

#include <QEvent>
#include <QImage>
#include <QPointer>

class QEventLoop;
class QGraphicsScene;
class QGraphicsView;
class QKeyEvent;
class QMouseEvent;
class TFormRootItem;
class TFormView;

// A phone's safe area (the insets its notch and home bar keep free) and its on-screen keyboard.
// The desktop has neither: the events fire only when something calls the form's trigger (a
// device service, or a test).
VD_EVENT_TYPE(TSafeAreaChangedEvent, TObject *, const TRectF &);
VD_EVENT_TYPE(TVirtualKeyboardEvent, TObject *, bool, const TRectF &);

class TCommonCustomForm : public TFmxObject, public IRoot {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ GetCaption WRITE SetCaption)
    Q_PROPERTY(int ClientWidth READ GetClientWidth WRITE SetClientWidth)
    Q_PROPERTY(int ClientHeight READ GetClientHeight WRITE SetClientHeight)
    Q_PROPERTY(int Width READ GetClientWidth WRITE SetClientWidth)
    Q_PROPERTY(int Height READ GetClientHeight WRITE SetClientHeight)
    Q_PROPERTY(int Left READ GetLeft WRITE SetLeft)
    Q_PROPERTY(int Top READ GetTop WRITE SetTop)
    Q_PROPERTY(Fmx::TFormPosition Position READ GetPosition WRITE SetPosition)
    Q_PROPERTY(Fmx::TFmxFormBorderStyle BorderStyle READ GetBorderStyle WRITE SetBorderStyle)
    Q_PROPERTY(Fmx::TWindowState WindowState READ GetWindowState WRITE SetWindowState)
    Q_PROPERTY(TBrush *Fill READ Fill)
    Q_PROPERTY(TBounds *Padding READ Padding)
    Q_PROPERTY(bool Visible READ GetVisible WRITE SetVisible)
    Q_PROPERTY(bool Active READ GetActive)
    Q_PROPERTY(int ModalResult READ GetModalResult WRITE SetModalResult)
    Q_PROPERTY(TControl *Focused READ GetFocused)
    Q_PROPERTY(TControl *ActiveControl READ GetFocused WRITE SetActiveControl)
    Q_PROPERTY(TNotifyEvent OnShow READ GetOnShow WRITE SetOnShow)
    Q_PROPERTY(TNotifyEvent OnHide READ GetOnHide WRITE SetOnHide)
    Q_PROPERTY(TNotifyEvent OnActivate READ GetOnActivate WRITE SetOnActivate)
    Q_PROPERTY(TNotifyEvent OnDeactivate READ GetOnDeactivate WRITE SetOnDeactivate)
    Q_PROPERTY(TNotifyEvent OnResize READ GetOnResize WRITE SetOnResize)
    Q_PROPERTY(TCloseEvent OnClose READ GetOnClose WRITE SetOnClose)
    Q_PROPERTY(TCloseQueryEvent OnCloseQuery READ GetOnCloseQuery WRITE SetOnCloseQuery)
    Q_PROPERTY(TKeyEvent OnKeyDown READ GetOnKeyDown WRITE SetOnKeyDown)
    Q_PROPERTY(TKeyEvent OnKeyUp READ GetOnKeyUp WRITE SetOnKeyUp)
    Q_PROPERTY(TMouseEvent OnMouseDown MEMBER m_onMouseDown)
    Q_PROPERTY(TMouseMoveEvent OnMouseMove MEMBER m_onMouseMove)
    Q_PROPERTY(TMouseEvent OnMouseUp MEMBER m_onMouseUp)
    Q_PROPERTY(TGestureEvent OnGesture READ GetOnGesture WRITE SetOnGesture)
    Q_PROPERTY(TNotifyEvent OnDestroy READ GetOnDestroy WRITE SetOnDestroy)

public:
    explicit TCommonCustomForm(TComponent *owner = nullptr);
    ~TCommonCustomForm() override;

    QString GetCaption() const { return m_caption; }
    void SetCaption(const QString &caption);
    int GetClientWidth() const { return m_clientWidth; }
    void SetClientWidth(int w) { SetClientSize(w, m_clientHeight); }
    int GetClientHeight() const { return m_clientHeight; }
    void SetClientHeight(int h) { SetClientSize(m_clientWidth, h); }
    void SetClientSize(int w, int h);
    int GetLeft() const;
    void SetLeft(int left);
    int GetTop() const;
    void SetTop(int top);
    // Places the window and sizes its client area in one step.
    Q_INVOKABLE void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    TFormPosition GetPosition() const { return m_position; }
    void SetPosition(TFormPosition p) { m_position = p; }
    TFmxFormBorderStyle GetBorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TFmxFormBorderStyle style);
    TWindowState GetWindowState() const { return m_windowState; }
    void SetWindowState(TWindowState state);
    TBrush *Fill() const { return m_fill; }
    TBounds *Padding() const { return m_padding; }
    bool GetVisible() const { return m_visible; }
    void SetVisible(bool visible);
    bool GetActive() const;

    Q_INVOKABLE void Show();
    Q_INVOKABLE void Hide();
    // Shows the form and runs a nested event loop until ModalResult is set (or the form is
    // closed, which gives mrCancel); answers the modal result.
    Q_INVOKABLE int ShowModal();
    // Ends every modal run in progress (ShowModal returns mrCancel, or the result already set),
    // without asking the forms' close handlers: what a program or a project that must end now
    // does with the forms its script is waiting on.
    static void AbandonModalLoops();
    bool IsModal() const { return m_modalLoop != nullptr; }
    // Asks OnCloseQuery, then OnClose with the close action, and carries the action out.
    Q_INVOKABLE void Close();
    // True when the form may close (OnCloseQuery).
    virtual bool CloseQuery();
    // Frees the form once the current event has been handled.
    Q_INVOKABLE void Release();
    Q_INVOKABLE void Activate();
    Q_INVOKABLE void Invalidate();

    TModalResult GetModalResult() const { return m_modalResult; }
    void SetModalResult(TModalResult result);

    void SetActiveControl(TControl *control);

    // IRoot
    TControl *GetFocused() const override { return m_focused; }
    void SetFocused(TControl *control) override;
    void ControlLeaving(TControl *control) override;
    TFmxObject *GetObject() override { return this; }
    IRoot *AsRoot() override { return this; }
    QGraphicsItem *ChildHostItem() const override;

    // Keyboard entry points (the window calls them; tests and scripts may too). A key press runs
    // the form's OnKeyDown, the focused control's key handling, the default and cancel buttons,
    // Tab, and gives what is left to the focused control's editor; called from a script, the
    // key, the character and the shift state make that key press.
    Q_INVOKABLE virtual void KeyDown(Word &Key, QChar &KeyChar, TShiftState Shift);
    virtual void KeyUp(Word &key, QChar &keyChar, TShiftState shift);
    // Moves the focus to the next (or previous) control that takes it with Tab.
    void FocusNext(bool backward);

    // Mouse entry points: the window's press, move and release at X, Y of the client area. The
    // form's OnMouseDown, OnMouseMove or OnMouseUp runs first (for every press of the window,
    // over a control or not), then the control under the point takes it as a press of the user
    // (focus, pressed state, its own events; a release over the control pressed clicks it).
    // ssDouble in Shift makes a press the second of a double click. A handler's error goes to
    // the event exception handler, as for the user's press; a call made while a called press
    // is being handled raises EInvalidOperation.
    Q_INVOKABLE void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y);
    Q_INVOKABLE void MouseMove(TShiftState Shift, float X, float Y);
    Q_INVOKABLE void MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y);

    // The window, for embedding and for tests (grabbing, sending input).
    QGraphicsView *View() const;
    QGraphicsScene *Scene() const { return m_scene; }
    // The client area as an image.
    QImage MakeScreenshot();

    // Draws on a layer behind the controls; a scene commits it to the window.
    Q_INVOKABLE TCanvas *Canvas();
    Q_INVOKABLE TTouchManager *Touch() const { return m_touch; }
    // A gesture no control handled.
    virtual void Gesture(const TGestureEventInfo &info, bool &handled);

    TNotifyEvent GetOnShow() const { return m_onShow; }
    void SetOnShow(TNotifyEvent e) { m_onShow = e; }
    TNotifyEvent GetOnHide() const { return m_onHide; }
    void SetOnHide(TNotifyEvent e) { m_onHide = e; }
    TNotifyEvent GetOnActivate() const { return m_onActivate; }
    void SetOnActivate(TNotifyEvent e) { m_onActivate = e; }
    TNotifyEvent GetOnDeactivate() const { return m_onDeactivate; }
    void SetOnDeactivate(TNotifyEvent e) { m_onDeactivate = e; }
    TNotifyEvent GetOnResize() const { return m_onResize; }
    void SetOnResize(TNotifyEvent e) { m_onResize = e; }
    TCloseEvent GetOnClose() const { return m_onClose; }
    void SetOnClose(TCloseEvent e) { m_onClose = e; }
    TCloseQueryEvent GetOnCloseQuery() const { return m_onCloseQuery; }
    void SetOnCloseQuery(TCloseQueryEvent e) { m_onCloseQuery = e; }
    TKeyEvent GetOnKeyDown() const { return m_onKeyDown; }
    void SetOnKeyDown(TKeyEvent e) { m_onKeyDown = e; }
    TKeyEvent GetOnKeyUp() const { return m_onKeyUp; }
    void SetOnKeyUp(TKeyEvent e) { m_onKeyUp = e; }
    TGestureEvent GetOnGesture() const { return m_onGesture; }
    void SetOnGesture(TGestureEvent e) { m_onGesture = e; }
    TNotifyEvent GetOnDestroy() const { return m_onDestroy; }
    void SetOnDestroy(TNotifyEvent e) { m_onDestroy = e; }
    // Runs OnDestroy, once in the form's life: when it is freed (by Free, by its owner, by a
    // Release or a close that frees it coming due, also when that free has to wait for an event
    // the form raises), or when the project ends while the form stands. An exception of the
    // handler goes to the event exception handler; the form is freed all the same.
    void DoDestroy();
    void BeforeDeferredFree() override { DoDestroy(); }
    // OnDestroy is running: the form is still whole (its properties, children and components
    // as they were), though a Free that got it there already counts it as destroying.
    bool IsNotifyingDestroy() const { return m_notifyingDestroy; }
    TSafeAreaChangedEvent GetOnSafeAreaChanged() const { return m_onSafeAreaChanged; }
    void SetOnSafeAreaChanged(TSafeAreaChangedEvent e) { m_onSafeAreaChanged = e; }
    TVirtualKeyboardEvent GetOnVirtualKeyboardShown() const { return m_onVirtualKeyboardShown; }
    void SetOnVirtualKeyboardShown(TVirtualKeyboardEvent e) { m_onVirtualKeyboardShown = e; }
    TVirtualKeyboardEvent GetOnVirtualKeyboardHidden() const { return m_onVirtualKeyboardHidden; }
    void SetOnVirtualKeyboardHidden(TVirtualKeyboardEvent e) { m_onVirtualKeyboardHidden = e; }

    // Device triggers: the safe-area insets changed (a form class may take the insets first,
    // then fires OnSafeAreaChanged as this does); the on-screen keyboard showed or hid.
    virtual void SafeAreaChanged(const TRectF &insets) { m_onSafeAreaChanged(this, insets); }
    void VirtualKeyboardChanged(bool visible, const TRectF &bounds)
    {
        (visible ? m_onVirtualKeyboardShown : m_onVirtualKeyboardHidden)(this, visible, bounds);
    }

    // Release was called: the form is freed once the current event has been handled.
    bool IsReleasing() const { return m_releasing; }

protected:
    friend class TFormView;
    friend class TApplication;

    void DoRealign() override;
    bool PlacesChildrenOnly() const override { return true; }
    void BeforeDestruction() override;
    virtual void DoShow();
    virtual void DoHide();
    virtual void DoClose(TCloseAction &action);
    virtual void Resize();
    void DoActivate();
    void DoDeactivate();

    // The window's own input: returns true when the key was used up.
    bool HandleKeyPress(QKeyEvent *event);
    // Raises the form's own event of a mouse press, move or release; false when its handler
    // let go of the form (the press goes no further).
    bool RaiseMouseEvent(const QMouseEvent &event);
    // Makes a press, move or release of the window at the point of the client area.
    void SendMouse(QEvent::Type type, TMouseButton button, TShiftState shift, float x, float y);
    bool HandleKeyRelease(QKeyEvent *event);
    // Text an input method commits: each character goes through KeyDown as a key press of that
    // character, and what the handlers leave is returned (a character is dropped or replaced).
    QString FilterCommittedText(const QString &text);
    // The user closes the window with its frame button.
    void WindowCloseRequested();

private:
    // The form is going: the scene lets go of every control's item at once, so the controls
    // that follow leave no scene one by one.
    void ReleaseControlItems();
    void PlaceOnScreen();
    void AbandonModal();
    void ApplyFill();

    TFormView *m_view = nullptr;
    QGraphicsScene *m_scene = nullptr;
    TFormRootItem *m_root = nullptr;
    TBrush *m_fill;
    TBounds *m_padding;
    QString m_caption;
    int m_clientWidth = 640;
    int m_clientHeight = 480;
    QSizeF m_lastAlignSize;
    TFormPosition m_position = TFormPosition::DefaultPosOnly;
    TFmxFormBorderStyle m_borderStyle = TFmxFormBorderStyle::Sizeable;
    TWindowState m_windowState = TWindowState::wsNormal;
    bool m_visible = false;
    bool m_placed = false;
    bool m_closing = false;
    bool m_releasing = false;
    bool m_destroyNotified = false;
    bool m_notifyingDestroy = false;
    // The key press being handled by the window (its editor gets it when it is left over).
    QKeyEvent *m_keyEvent = nullptr;
    bool m_keyUsed = false;
    // The committed text being filtered: KeyDown adds the character the handlers leave to it.
    QString *m_committedText = nullptr;
    TControl *m_focused = nullptr;
    TModalResult m_modalResult = mrNone;
    QEventLoop *m_modalLoop = nullptr;
    bool m_modalEnded = false;
    TModalResult *m_modalOut = nullptr;
    TCloseAction m_modalCloseAction = TCloseAction::caHide;

    TNotifyEvent m_onShow, m_onHide, m_onActivate, m_onDeactivate, m_onResize, m_onDestroy;
    TCloseEvent m_onClose;
    TCloseQueryEvent m_onCloseQuery;
    TKeyEvent m_onKeyDown, m_onKeyUp;
    TMouseEvent m_onMouseDown, m_onMouseUp;
    TMouseMoveEvent m_onMouseMove;
    TGestureEvent m_onGesture;
    TSafeAreaChangedEvent m_onSafeAreaChanged;
    TVirtualKeyboardEvent m_onVirtualKeyboardShown, m_onVirtualKeyboardHidden;
    TTouchManager *m_touch;
    std::unique_ptr<TCanvas> m_canvas;
};

class TCustomForm : public TCommonCustomForm {
    Q_OBJECT

public:
    explicit TCustomForm(TComponent *owner = nullptr) : TCommonCustomForm(owner) {}
};

class TForm : public TCustomForm {
    Q_OBJECT

public:
    explicit TForm(TComponent *owner = nullptr) : TCustomForm(owner) {}
};

class TApplication : public TComponent {
    Q_OBJECT
    Q_PROPERTY(TCommonCustomForm *MainForm READ MainForm WRITE SetMainForm)
    Q_PROPERTY(TCommonCustomForm *ActiveForm READ ActiveForm)
    Q_PROPERTY(QString Title READ GetTitle WRITE SetTitle)

public:
    explicit TApplication(TComponent *owner = nullptr);
    ~TApplication() override;

    TCommonCustomForm *MainForm() const { return m_mainForm; }
    void SetMainForm(TCommonCustomForm *form);
    TCommonCustomForm *ActiveForm() const { return m_activeForm; }
    QString GetTitle() const { return m_title; }
    void SetTitle(const QString &title) { m_title = title; }

    Q_INVOKABLE void ProcessMessages();
    Q_INVOKABLE void Terminate();
    bool Terminated() const { return m_terminated; }

    // Where exceptions from event handlers go (the global exception handler).
    void SetOnException(TExceptionHandler handler) { m_onException = std::move(handler); }
    const TExceptionHandler &OnException() const { return m_onException; }
    void HandleException(const std::exception_ptr &error);

    // The shown forms, the one shown or activated last at the end.
    const std::vector<TCommonCustomForm *> &ShownForms() const { return m_shownOrder; }

    // Forms report themselves here.
    void FormActivated(TCommonCustomForm *form);
    void FormHidden(TCommonCustomForm *form);
    void FormDestroyed(TCommonCustomForm *form);

private:
    TCommonCustomForm *m_mainForm = nullptr;
    TCommonCustomForm *m_activeForm = nullptr;
    std::vector<TCommonCustomForm *> m_shownOrder; // shown forms, the most recent last
    QString m_title;
    bool m_terminated = false;
    TExceptionHandler m_onException;
};

// The one application object, made on first use (a QApplication must exist).
TApplication *Application();

// Registers the layer's event and value types and its component classes by name.
void RegisterFmxClasses();
