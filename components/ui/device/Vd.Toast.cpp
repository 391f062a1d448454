/*
 * Turns a message, with or without JSON options, into a toast entry and shows the entries one card
 * at a time. A request is parsed and put at the back of a queue; ShowNext takes the front one when
 * no card is current and builds a card in the target form's host. The card fades and slides in,
 * and a timer, a tap or a script call starts its fade-out. When that ends the card is freed from
 * the event loop, and its destructor clears the current card and queues ShowNext again. The queue
 * and the current card are shared by the whole program.
 */
#include "Vd.Toast.h"

#include "Vd.SystemGlobals.h"
#include "Vd.VandrelRttiBridge.h"

#include "FMX.Ani.h"
#include "FMX.Forms.h"
#include "System.JSON.h"
#include "System.SysUtils.Format.h"
#include "System.SysUtils.h"

#include <QCoreApplication>

#include <algorithm>
#include <deque>

namespace {

constexpr float kFadeSeconds = 0.22f;
constexpr float kSlide = 24;
constexpr float kGap = 12;
// Both sides together: the card keeps at least 16 free on the left and right while the host is
// wide enough.
constexpr float kSideInset = 32;
constexpr float kMaxWidth = 440;
constexpr float kMinWidth = 160;
// Also the right margin of the texts, and the lowest x at which LayoutInHost takes a label for a
// text and not for the icon.
constexpr float kTextIndent = 16;
// The icon covers x 12 to 40, so the text starts 8 after it.
constexpr float kIconIndent = 48;
const QString kHostName = QStringLiteral("VdToastHost");

struct TKind {
    const char *Name;
    TAlphaColor Background;
    const char16_t *Icon;
};

const TKind kKinds[] = {
    {"success", TAlphaColor(0xFF10B981), u"\u2713"},
    {"error", TAlphaColor(0xFFEF4444), u"\u2715"},
    {"warning", TAlphaColor(0xFFF59E0B), u"\u26A0"},
    {"info", TAlphaColor(0xFF3B82F6), u"\u2139"},
};
const TAlphaColor kNeutral(0xFF1E293B);

// A waiting request and the form it was made on (none when no form existed then).
struct TQueued {
    TVdToastEntry Entry;
    QPointer<TCommonCustomForm> Origin;
    // Origin turns null by itself when its form is destroyed; this flag tells that case from a
    // request that never had a form, which must not be dropped.
    bool HadOrigin = false;
};

std::deque<TQueued> &Queue()
{
    static std::deque<TQueued> queue;
    return queue;
}

// A guarded pointer, so a card destroyed along with its form never leaves a dangling address here.
QPointer<TVdToastCard> &Current()
{
    static QPointer<TVdToastCard> current;
    return current;
}

// A form that is being destroyed or released counts as gone although its pointer is still valid,
// so no card is put on it.
bool Alive(const TCommonCustomForm *form)
{
    return form && !form->IsDestroying() && !form->IsReleasing();
}

// The active form, else the main form, else nil.
TCommonCustomForm *TargetForm()
{
    TApplication *app = Application();
    if (TCommonCustomForm *active = app->ActiveForm(); Alive(active))
        return active;
    TCommonCustomForm *main = app->MainForm();
    return Alive(main) ? main : nullptr;
}

// Posts a step to the application's event loop, so it runs after the current handler has returned.
// Without an application object the step is dropped.
void Later(std::function<void()> step)
{
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [step = std::move(step)] { GuardedCall(step); }, Qt::QueuedConnection);
}

// Makes a label that the card owns. Its hit test is off, so a tap on the text reaches the card.
// Title and message pass width 0 because LayoutInHost sets their width from the card's.
TText *CardText(TVdToastCard *card, const QString &text, float x, float y, float width, float height, float size,
                TAlphaColor color)
{
    auto *label = new TText(card);
    label->SetParent(card);
    label->SetHitTest(false);
    label->SetBounds(x, y, width, height);
    label->SetText(text);
    label->TextSettings()->Font()->SetSize(size);
    label->TextSettings()->SetFontColor(color);
    return label;
}

// Returns the animation without starting it, so that a caller can attach a finish handler first.
// The card owns it.
TFloatAnimation *Animate(TVdToastCard *card, const char *property, float from, float to)
{
    auto *animation = new TFloatAnimation(card);
    animation->SetParent(card);
    animation->SetPropertyName(QString::fromLatin1(property));
    animation->SetStartValue(from);
    animation->SetStopValue(to);
    animation->SetDuration(kFadeSeconds);
    return animation;
}

// The JSON text of a member: a string's content, a number's text; empty when absent.
const TJSONValue *Member(const TJSONObject &options, const char *name)
{
    return options.GetValue(QString::fromLatin1(name));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Parsing

TAlphaColor ParseToastColor(const QString &text, TAlphaColor def)
{
    // "#10B981" has six digits, gets "FF" in front and becomes 0xFF10B981. More than eight digits
    // would not fit 32 bits and give def; signs are refused because toULongLong accepts them.
    QString s = Trim(text);
    if (s.isEmpty())
        return def;
    if (s.startsWith(QLatin1Char('#'))) {
        s = s.mid(1);
        if (s.size() == 6)
            s.prepend(QStringLiteral("FF"));
        bool ok = false;
        const quint64 value = s.toULongLong(&ok, 16);
        return ok && s.size() <= 8 && !s.contains(QLatin1Char('+')) && !s.contains(QLatin1Char('-'))
                   ? TAlphaColor(std::uint32_t(value))
                   : def;
    }
    // Signed and unsigned 32-bit spellings of a colour are both accepted: -1 and 4294967295 each
    // give 0xFFFFFFFF. Anything outside the two ranges gives def.
    qint64 value = 0;
    if (!TryStrToInt64(s, value) || value < INT32_MIN || value > qint64(UINT32_MAX))
        return def;
    return TAlphaColor(std::uint32_t(value));
}

TVdToastEntry ParseToastOptions(const QString &message, const QString &optionsJson, const QString &forcedType)
{
    TVdToastEntry entry;
    entry.Text = message;
    // A forced kind wins because "type" is read only while this is empty.
    QString kind = Trim(forcedType).toLower();
    bool backgroundSet = false;

    // Without options, a message written as a JSON object is the options (one that only starts
    // like an object stays the text). Such a message may come from outside (a server's reply
    // shown as it stands), so it never names a routine to run.
    const bool optionsGiven = !Trim(optionsJson).isEmpty();
    std::unique_ptr<TJSONValue> parsed;
    if (optionsGiven)
        parsed = TJSONValue::ParseJSONValue(Trim(optionsJson));
    else if (Trim(message).startsWith(QLatin1Char('{')))
        parsed = TJSONValue::ParseJSONValue(Trim(message));
    // After this, a result without given options is known to be an object. Given options that hold
    // no object leave the defaults and the message as they are.
    if (!optionsGiven && !(parsed && parsed->AsObject()))
        parsed.reset();
    const bool fromMessage = !optionsGiven && parsed;
    // The raw JSON must not appear as the text; only its "message" or "text" member fills it
    // again.
    if (fromMessage)
        entry.Text.clear();
    if (const TJSONObject *options = parsed ? parsed->AsObject() : nullptr) {
        // Sets present as well as returning the text, so a member that is there but empty differs
        // from one that is absent. Each use below calls it in the if's first part, before has is
        // tested. In the else branches the second name counts only when the first is absent:
        // "message" goes before "text", "backgroundColor" before "bgColor".
        auto text = [&](const char *name, bool &present) {
            const TJSONValue *v = Member(*options, name);
            present = v != nullptr;
            return v ? v->Value() : QString();
        };
        bool has = false;
        if (QString v = text("type", has); has && kind.isEmpty())
            kind = v;
        if (QString v = text("position", has); has)
            entry.Position = v;
        if (QString v = text("title", has); has)
            entry.Title = v;
        if (QString v = text("message", has); has)
            entry.Text = v;
        else if (QString t = text("text", has); has)
            entry.Text = t;
        // Text that is no whole number, or one beyond int, keeps the default of 2800. Zero and
        // negative values are kept and mean a card without a timer.
        if (QString v = text("durationMs", has); has) {
            qint64 ms = 0;
            if (TryStrToInt64(v, ms) && ms >= INT32_MIN && ms <= INT32_MAX)
                entry.DurationMs = int(ms);
        }
        // Has to be read before "iconColor", which falls back to the text colour when it is
        // unreadable.
        if (QString v = text("textColor", has); has)
            entry.TextColor = ParseToastColor(v, entry.TextColor);
        if (QString v = text("backgroundColor", has); has) {
            entry.Background = ParseToastColor(v, TAlphaColor());
            backgroundSet = true;
        } else if (QString b = text("bgColor", has); has) {
            entry.Background = ParseToastColor(b, TAlphaColor());
            backgroundSet = true;
        }
        if (QString v = text("icon", has); has) {
            entry.Icon = v;
            entry.ShowIcon = !v.isEmpty();
        }
        if (QString v = text("iconColor", has); has)
            entry.IconColor = ParseToastColor(v, entry.TextColor);
        if (QString v = text("borderRadius", has); has) {
            double radius = 0;
            // JSON numbers are written with a point, whatever the user's locale says.
            if (TryStrToFloat(Trim(v), radius, TFormatSettings::Invariant()) && std::isfinite(radius))
                entry.Radius = float(radius);
        }
        // Only "false", in any letter case, turns this off; any other value leaves the card
        // dismissible.
        if (QString v = text("dismissible", has); has)
            entry.Dismissible = !SameText(Trim(v), QStringLiteral("false"));
        if (QString v = text("onPress", has); has && !fromMessage)
            entry.OnPress = v;
    }

    // Normalised again because the kind may now come from "type": " Error " becomes "error". A
    // kind outside the table leaves known null, which gives the neutral background.
    kind = Trim(kind).toLower();
    const TKind *known = nullptr;
    for (const TKind &k : kKinds)
        if (kind == QLatin1String(k.Name))
            known = &k;
    if (!backgroundSet)
        entry.Background = known ? known->Background : kNeutral;
    // An empty icon takes the kind's glyph. Without a known kind there is no icon and the text
    // starts further left.
    if (entry.Icon.isEmpty()) {
        entry.Icon = known ? QString::fromUtf16(known->Icon) : QString();
        entry.ShowIcon = !entry.Icon.isEmpty();
    }
    // A value of 0 stands for no colour chosen, so the icon follows the text.
    if (entry.IconColor.Value == 0)
        entry.IconColor = entry.TextColor;
    // Any position other than "top" and "center", an empty one included, ends up as "bottom", so
    // the card code can compare exact lower-case words.
    entry.Position = Trim(entry.Position).toLower();
    if (entry.Position != u"top" && entry.Position != u"center")
        entry.Position = QStringLiteral("bottom");
    // An empty "message" in given options falls back to the argument. Options taken from the
    // message itself are left out, or the raw JSON would come back as the text.
    if (entry.Text.isEmpty() && !message.isEmpty() && !fromMessage)
        entry.Text = message;
    return entry;
}

// ---------------------------------------------------------------------------------------------
// Host

TVdToastHost::TVdToastHost(TComponent *owner) : TLayout(owner)
{
}

void TVdToastHost::Resize()
{
    TLayout::Resize();
    // Walks a copy of the child list, so a change to the list during a card's layout cannot
    // disturb the loop.
    for (TFmxObject *child : std::vector<TFmxObject *>(ChildList()))
        if (auto *card = dynamic_cast<TVdToastCard *>(child))
            card->LayoutInHost();
}

// ---------------------------------------------------------------------------------------------
// Card

TVdToastCard::TVdToastCard(TComponent *owner, const TVdToastEntry &entry) : TRectangle(owner), FEntry(entry)
{
    SetHitTest(true);
    Stroke()->SetKind(TBrushKind::None);
    Fill()->SetKind(TBrushKind::Solid);
    Fill()->SetColor(FEntry.Background);
    SetXRadius(FEntry.Radius);
    SetYRadius(FEntry.Radius);
    SetOnClick(TNotifyEvent::Bind<&TVdToastCard::CardClick>(this));

    float indent = kTextIndent;
    if (FEntry.ShowIcon) {
        TText *icon = CardText(this, FEntry.Icon, 12, 8, 28, 48, 18, FEntry.IconColor);
        icon->TextSettings()->SetHorzAlign(TTextAlign::Center);
        icon->TextSettings()->SetVertAlign(TTextAlign::Center);
        indent = kIconIndent;
    }
    const bool hasTitle = !FEntry.Title.isEmpty();
    if (hasTitle) {
        TText *title = CardText(this, FEntry.Title, indent, 10, 0, 22, 15, FEntry.TextColor);
        title->TextSettings()->Font()->SetStyle(TFontStyles(TFontStyle::fsBold));
        title->TextSettings()->SetVertAlign(TTextAlign::Center);
        title->TextSettings()->SetWordWrap(false);
    }
    // Under a title the message starts below it. Alone, it fills the icon's band (8 to 56) and
    // stands centred in it, level with the icon: at the top of the card it stood above an
    // icon drawn lower down.
    TText *text = CardText(this, FEntry.Text, indent, hasTitle ? 34 : 8, 0, hasTitle ? 40 : 48, 14, FEntry.TextColor);
    // The message runs from 34 to 74 in a card 84 high when there is a title, and from 8 to 56 in
    // one 64 high when there is none.
    text->TextSettings()->SetVertAlign(hasTitle ? TTextAlign::Leading : TTextAlign::Center);
    text->TextSettings()->SetWordWrap(true);

    // The owner is also the parent. This comes before LayoutInHost, which finds the host through
    // Parent and does nothing without one.
    if (auto *host = dynamic_cast<TFmxObject *>(owner))
        SetParent(host);
    // Computes FRestY, which the slide below needs as its end point.
    LayoutInHost();
    SetOpacity(0);

    Animate(this, "Opacity", 0, 1)->Start();
    // The card slides 24 towards its resting place from the nearer edge; a centred one only fades.
    // With a host 800 high, no title and no padding, a bottom card rests at 800 - 64 - 12 = 724
    // and starts at 748.
    const float from = FEntry.Position == u"top"      ? FRestY - kSlide
                       : FEntry.Position == u"bottom" ? FRestY + kSlide
                                                      : FRestY;
    Animate(this, "Position.Y", from, FRestY)->Start();

    // The time runs from here, so the fade-in is part of it. Without a timer the card stays until
    // a tap or a script dismisses it.
    if (FEntry.DurationMs > 0) {
        FTimer = new TTimer(this);
        FTimer->SetInterval(FEntry.DurationMs);
        FTimer->SetOnTimer(TNotifyEvent::Bind<&TVdToastCard::TimerTick>(this));
        FTimer->SetEnabled(true);
    }
}

TVdToastCard::~TVdToastCard()
{
    if (Current() == this)
        Current() = nullptr;
    // Posted and not called, because the card may be going down together with its host and form.
    Later(&TVdToast::ShowNext);
}

void TVdToastCard::LayoutInHost()
{
    auto *host = dynamic_cast<TControl *>(Parent());
    if (!host)
        return;
    const float hostWidth = host->GetWidth();
    const float hostHeight = host->GetHeight();
    // A host 400 wide gives 368, one 1000 wide gives 440. The minimum wins last, so a host 150
    // wide still gets a card of 160.
    const float width = std::max(kMinWidth, std::min(hostWidth - kSideInset, kMaxWidth));
    const float height = FEntry.Title.isEmpty() ? 64 : 84;
    float topGap = kGap;
    float bottomGap = kGap;
    // The form's padding is added to the gap: a bottom padding of 34 keeps the card 46 above the
    // host's lower edge.
    if (auto *form = dynamic_cast<TCommonCustomForm *>(host->Parent())) {
        topGap += form->Padding()->GetTop();
        bottomGap += form->Padding()->GetBottom();
    }
    if (FEntry.Position == u"top")
        FRestY = topGap;
    else if (FEntry.Position == u"center")
        FRestY = (hostHeight - height) / 2;
    else
        FRestY = hostHeight - height - bottomGap;
    SetBounds((hostWidth - width) / 2, FRestY, width, height);
    for (TFmxObject *child : ChildList()) {
        auto *text = dynamic_cast<TText *>(child);
        if (!text)
            continue;
        const float left = text->Position()->GetX();
        // The icon's label at x 12 is skipped and keeps its width. In a card 368 wide with an
        // icon, the texts get 368 - 48 - 16 = 304.
        if (left >= kTextIndent)
            text->SetWidth(width - left - kTextIndent);
    }
}

void TVdToastCard::DismissCard()
{
    // The timer, a tap and a script can each ask for this; one fade-out is enough.
    if (FClosing)
        return;
    FClosing = true;
    if (FTimer)
        FTimer->SetEnabled(false);
    TFloatAnimation *fade = Animate(this, "Opacity", GetOpacity(), 0);
    fade->SetOnFinish(TNotifyEvent::Bind<&TVdToastCard::FadeFinished>(this));
    fade->Start();
}

void TVdToastCard::CardClick(TObject *)
{
    // The routine runs before any dismissal, and also on a card that is not dismissible.
    if (!FEntry.OnPress.isEmpty() && TVandrelRttiBridge::CallRoutineHook)
        TVandrelRttiBridge::CallRoutineHook(FEntry.OnPress);
    if (FEntry.Dismissible)
        DismissCard();
}

void TVdToastCard::TimerTick(TObject *)
{
    DismissCard();
}

void TVdToastCard::FadeFinished(TObject *)
{
    // The animation calling this belongs to the card, so freeing the card here would destroy the
    // animation inside its own event. The guarded pointer covers a card that goes away before the
    // posted step runs.
    QPointer<TVdToastCard> self(this);
    Later([self] {
        if (self && Current() == self && !self->IsDestroying())
            TObject::Free(self.data());
    });
}

// ---------------------------------------------------------------------------------------------
// The queue

void TVdToast::Show(const QString &message, const QString &optionsJson, const QString &forcedType)
{
    TQueued request;
    request.Entry = ParseToastOptions(message, optionsJson, forcedType);
    // Taken now and not when the card is shown, since the active form may have changed by then.
    request.Origin = TargetForm();
    request.HadOrigin = request.Origin != nullptr;
    Queue().push_back(std::move(request));
    ShowNext();
}

void TVdToast::Dismiss()
{
    if (TVdToastCard *card = Current())
        card->DismissCard();
}

TVdToastCard *TVdToast::CurrentCard()
{
    return Current();
}

int TVdToast::QueuedCount()
{
    return int(Queue().size());
}

void TVdToast::ClearQueue()
{
    Queue().clear();
}

void TVdToast::ShowNext()
{
    // A card that is fading out still counts, so the next one waits until it has been freed.
    if (Current())
        return;
    // Only the front is checked. A request of a dead form further back stays in QueuedCount until
    // it reaches the front.
    auto &queue = Queue();
    // Requests of a form that is gone (its project closed) are dropped, never shown elsewhere.
    while (!queue.empty() && queue.front().HadOrigin && !Alive(queue.front().Origin))
        queue.pop_front();
    if (queue.empty())
        return;
    // The card goes on the form that is the target now; Origin decides only whether the request is
    // dropped.
    TCommonCustomForm *form = TargetForm();
    if (!form)
        return; // waits for a form
    // The host is found by name among the form's components. The form owns it, so it goes away
    // with the form.
    auto *host = dynamic_cast<TVdToastHost *>(form->FindComponent(kHostName));
    if (!host) {
        host = new TVdToastHost(form);
        host->SetName(kHostName);
        host->SetParent(form);
        host->SetAlign(TAlignLayout::Contents);
        // Clicks go through the host to the form; only a card takes them.
        host->SetHitTest(false);
        host->BringToFront();
    }
    // Copied, because pop_front destroys the element.
    const TVdToastEntry entry = queue.front().Entry;
    queue.pop_front();
    Current() = new TVdToastCard(host, entry);
    // Repeated for a host that already existed, since controls added to the form later may lie
    // above it.
    host->BringToFront();
}

// ---------------------------------------------------------------------------------------------
// The script object

void TVdToastObject::Show(const QString &message, const QString &optionsJson)
{
    // No forced kind, so the options' "type" decides.
    TVdToast::Show(message, optionsJson, QString());
}

void TVdToastObject::Success(const QString &message, const QString &optionsJson)
{
    TVdToast::Show(message, optionsJson, QStringLiteral("success"));
}

void TVdToastObject::Error(const QString &message, const QString &optionsJson)
{
    TVdToast::Show(message, optionsJson, QStringLiteral("error"));
}

void TVdToastObject::Warning(const QString &message, const QString &optionsJson)
{
    TVdToast::Show(message, optionsJson, QStringLiteral("warning"));
}

void TVdToastObject::Info(const QString &message, const QString &optionsJson)
{
    TVdToast::Show(message, optionsJson, QStringLiteral("info"));
}

void TVdToastObject::Dismiss()
{
    TVdToast::Dismiss();
}

void TVdToastObject::Hide()
{
    TVdToast::Dismiss();
}

void TVdToastObject::Install()
{
    // Static, so the pointer handed over stays valid until the program ends, and a repeated call
    // passes the same object.
    static TVdToastObject instance;
    TVdSystemGlobals::SetUtilityObject(QStringLiteral("Toast"), &instance);
}
