#pragma once
// Toast notifications: short cards over the active form, a rounded coloured card with an
// optional icon, an optional bold title and a message, that fade and slide in, stay a while,
// fade out, and may run a script routine when tapped.
//
// One card is on screen at a time; further requests wait in a queue and appear one after the
// other. A request belongs to the form that was active when it was made: once that form is
// gone (its project closed), its waiting requests are dropped, so they never appear over
// another screen. Each form gets one transparent host layout ("VdToastHost") on first use;
// clicks pass through it except on a card.
//
// Scripts reach it through the global object "Toast" (TVdToastObject): Show, Success, Error,
// Warning and Info (a message and an optional options object as JSON text), Dismiss and Hide.
// Without options, a message written as a JSON object is read as the options, all but the
// routine to run on a tap ("onPress"), which only the options argument names.
//
// Main thread only; freeing a finished card and showing the next one are queued to the main
// thread so they run after the current event handler.

#include "FMX.Controls.h"
#include "FMX.Layouts.h"
#include "FMX.Objects.h"

#include <QPointer>

class TTimer;
class TCommonCustomForm;

struct TVdToastEntry {
    QString Text;
    QString Title;
    QString Position = QStringLiteral("bottom");
    int DurationMs = 2800;
    TAlphaColor Background;
    TAlphaColor TextColor{0xFFFFFFFF};
    QString Icon;
    TAlphaColor IconColor;
    float Radius = 16;
    bool Dismissible = true;
    QString OnPress;
    bool ShowIcon = false;
};

// A request parsed into an entry (message, options as JSON text, a kind that wins over the
// options' "type" when not empty).
TVdToastEntry ParseToastOptions(const QString &message, const QString &optionsJson, const QString &forcedType);
// A colour text: "#RRGGBB" (alpha FF) or "#AARRGGBB", else an integer (decimal, or hex after
// "$"); empty or unreadable gives def.
TAlphaColor ParseToastColor(const QString &text, TAlphaColor def);

// The per-form host: a layout over the form's contents that a click goes through except on a
// card; it lays its cards out again when it resizes.
class TVdToastHost : public TLayout {
    Q_OBJECT

public:
    explicit TVdToastHost(TComponent *owner = nullptr);

protected:
    void Resize() override;
};

class TVdToastCard : public TRectangle {
    Q_OBJECT

public:
    TVdToastCard(TComponent *owner, const TVdToastEntry &entry);
    ~TVdToastCard() override;

    const TVdToastEntry &Entry() const { return FEntry; }
    bool IsClosing() const { return FClosing; }
    float RestY() const { return FRestY; }
    // Sizes and places the card in its host.
    void LayoutInHost();
    // Starts the fade-out (nothing when it already runs).
    void DismissCard();
    // The tap: runs the entry's routine when there is one, then dismisses a dismissible card.
    void CardClick(TObject *sender);

private:
    void TimerTick(TObject *sender);
    void FadeFinished(TObject *sender);

    TVdToastEntry FEntry;
    TTimer *FTimer = nullptr;
    bool FClosing = false;
    float FRestY = 0;
};

class TVdToast {
public:
    TVdToast() = delete;

    // Parses and queues a request and shows the next card when none is shown.
    static void Show(const QString &message, const QString &optionsJson, const QString &forcedType);
    // Starts the fade-out of the card on screen, if any.
    static void Dismiss();
    // The card on screen (nil when none) and the number of requests waiting.
    static TVdToastCard *CurrentCard();
    static int QueuedCount();
    // Shows the first waiting request when no card is on screen.
    static void ShowNext();
    // Drops every waiting request (the card on screen stays).
    static void ClearQueue();
};

// The script object "Toast".
class TVdToastObject : public TPersistent {
    Q_OBJECT
    Q_CLASSINFO("Scriptable", "true")

public:
    Q_INVOKABLE void Show(const QString &message, const QString &optionsJson = QString());
    Q_INVOKABLE void Success(const QString &message, const QString &optionsJson = QString());
    Q_INVOKABLE void Error(const QString &message, const QString &optionsJson = QString());
    Q_INVOKABLE void Warning(const QString &message, const QString &optionsJson = QString());
    Q_INVOKABLE void Info(const QString &message, const QString &optionsJson = QString());
    Q_INVOKABLE void Dismiss();
    Q_INVOKABLE void Hide();

    // Hands the one instance to the system globals under "Toast" (once).
    static void Install();
};
