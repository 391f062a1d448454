/*
 * Changes properties of a parent object over time. A start, direct or by trigger, has PrepareRun
 * resolve the property path and the start value, then waits out the delay and lets a Qt animation
 * report progress from 0 to 1. Step turns that progress into an eased t, passes it to the
 * subclass's ProcessAnimation and fires OnProcess; Finish ends the run and fires OnFinish. Both do
 * nothing unless m_running is set. TAnimator builds one-off animations on the same path and has
 * them freed after they finish.
 */
#include "FMX.Ani.h"

#include "FMX.Graphics.h"
#include "System.EventRaising.h"

#include <QCoreApplication>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QPainter>
#include <QPointer>
#include <QSignalBlocker>
#include <QVariantAnimation>

namespace {

// Shared by all animations and read when a run starts, so changing it leaves runs already under
// way alone.
bool finishAtOnce = false;

// Easing curves by interpolation and direction (In, Out, InOut).
constexpr QEasingCurve::Type curves[][3] = {
    {QEasingCurve::Linear, QEasingCurve::Linear, QEasingCurve::Linear},
    {QEasingCurve::InQuad, QEasingCurve::OutQuad, QEasingCurve::InOutQuad},
    {QEasingCurve::InCubic, QEasingCurve::OutCubic, QEasingCurve::InOutCubic},
    {QEasingCurve::InQuart, QEasingCurve::OutQuart, QEasingCurve::InOutQuart},
    {QEasingCurve::InQuint, QEasingCurve::OutQuint, QEasingCurve::InOutQuint},
    {QEasingCurve::InSine, QEasingCurve::OutSine, QEasingCurve::InOutSine},
    {QEasingCurve::InExpo, QEasingCurve::OutExpo, QEasingCurve::InOutExpo},
    {QEasingCurve::InCirc, QEasingCurve::OutCirc, QEasingCurve::InOutCirc},
    {QEasingCurve::InElastic, QEasingCurve::OutElastic, QEasingCurve::InOutElastic},
    {QEasingCurve::InBack, QEasingCurve::OutBack, QEasingCurve::InOutBack},
    {QEasingCurve::InBounce, QEasingCurve::OutBounce, QEasingCurve::InOutBounce},
};

} // namespace

namespace {

// The object a method without arguments named name answers, nullptr when there is none.
QObject *CallAccessor(QObject *object, const QString &name)
{
    const QMetaObject *meta = object->metaObject();
    for (int m = 0; m < meta->methodCount(); ++m) {
        const QMetaMethod method = meta->method(m);
        // Signals and slots have other method types and are passed over; only invokable methods
        // that return a QObject pointer qualify.
        if (method.methodType() != QMetaMethod::Method || method.parameterCount() != 0 ||
            !(method.returnMetaType().flags() & QMetaType::PointerToQObject) ||
            !SameText(QString::fromLatin1(method.name()), name))
            continue;
        QObject *result = nullptr;
        // Slot 0 of the argument array receives the return value; with no parameters there is
        // nothing after it.
        void *args[] = {&result};
        QMetaObject::metacall(object, QMetaObject::InvokeMetaMethod, m, args);
        return result;
    }
    return nullptr;
}

} // namespace

// On success object is the owner of the last property, not the property's value: "Position.Y"
// gives the Position object and "Y". On failure object may be left null or part of the way along,
// and property is untouched.
bool ResolvePropertyPath(QObject *root, const QString &path, QObject *&object, QByteArray &property)
{
    object = root;
    const QStringList parts = path.split(QLatin1Char('.'));
    for (qsizetype i = 0; object && i < parts.size(); ++i) {
        const QMetaObject *meta = object->metaObject();
        int found = -1;
        for (int p = 0; p < meta->propertyCount() && found < 0; ++p)
            if (SameText(QString::fromLatin1(meta->property(p).name()), parts[i]))
                found = p;
        if (found < 0) {
            // An object reached through an accessor method (a brush's Bitmap or Gradient).
            if (i == parts.size() - 1)
                return false;
            // A null answer ends the loop through its condition, and the path fails.
            object = CallAccessor(object, parts[i]);
            continue;
        }
        const QMetaProperty prop = meta->property(found);
        if (i == parts.size() - 1) {
            // Takes the declared spelling, because setProperty and property compare case while the
            // path need not match it.
            property = prop.name();
            return true;
        }
        // A property that holds no object reads as null here, so a path that goes on past a plain
        // value fails.
        object = prop.read(object).value<QObject *>();
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// TAnimation

TAnimation::TAnimation(TComponent *owner) : TFmxObject(owner)
{
    m_delayTimer.setSingleShot(true);
    QObject::connect(&m_delayTimer, &QTimer::timeout, this, [this] { GuardedCall([this] { Run(); }); });
}

TAnimation::~TAnimation()
{
    // A handler called from the running Qt animation may free us: let Qt's object go once it
    // has returned.
    if (m_anim) {
        // Without the disconnect, the Qt animation could still report to this object between now
        // and its deferred deletion.
        QObject::disconnect(m_anim, nullptr, this, nullptr);
        m_anim->deleteLater();
    }
}

void TAnimation::SetFinishAtOnce(bool atOnce)
{
    finishAtOnce = atOnce;
}

bool TAnimation::FinishAtOnce()
{
    return finishAtOnce;
}

QEasingCurve TAnimation::Easing() const
{
    return QEasingCurve(curves[int(m_interpolation)][int(m_animationType)]);
}

// Acts on a change only. A run that ends by itself leaves m_enabled true, so enabling again does
// nothing until it has been disabled; Start works regardless.
void TAnimation::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (enabled)
        Start();
    else
        Stop();
}

void TAnimation::Start()
{
    m_runInverse = false;
    StartTriggered(false);
}

void TAnimation::StartTriggered(bool inverse)
{
    // The old run ends first, with its OnFinish, so that PrepareRun then reads the value it had
    // reached as the current one.
    if (m_running)
        StopAtCurrent();
    // When the target can't be resolved nothing starts and neither handler fires.
    if (!PrepareRun())
        return;
    m_runInverse = inverse;
    // Must be set before Step and Finish, which return at once when it is false.
    m_running = true;
    // A zero duration with a delay does not end here: it waits for the timer and then runs for the
    // one millisecond minimum set in Run.
    if (finishAtOnce || (m_duration <= 0 && m_delay <= 0)) {
        Step(1);
        Finish();
        return;
    }
    if (m_delay > 0)
        m_delayTimer.start(int(m_delay * 1000));
    else
        Run();
}

void TAnimation::Run()
{
    if (!m_anim) {
        // Made on the first run and reused later. It has no Qt parent, so the destructor has to
        // release it.
        m_anim = new QVariantAnimation;
        QObject::connect(m_anim, &QVariantAnimation::valueChanged, this,
                         [this](const QVariant &v) { GuardedCall([&] { Step(v.toDouble()); }); });
        QObject::connect(m_anim, &QVariantAnimation::finished, this, [this] { GuardedCall([this] { Finish(); }); });
    }
    {
        // Setting these may report a value already; only the running animation reports.
        const QSignalBlocker quiet(m_anim);
        m_anim->stop();
        m_anim->setStartValue(0.0);
        m_anim->setEndValue(1.0);
        m_anim->setDuration(std::max(1, int(m_duration * 1000)));
        // -1 repeats without end, so a looping run lasts until it is stopped or started anew.
        m_anim->setLoopCount(m_loop ? -1 : 1);
    }
    m_anim->start(); // reports the first step at once: its handler may free this animation
}

// progress runs 0..1 over one run; with AutoReverse the second half goes back.
void TAnimation::Step(double progress)
{
    if (!m_running)
        return;
    double t = progress;
    if (m_autoReverse)
        t = progress <= 0.5 ? progress * 2 : (1 - progress) * 2;
    // Inverse and an inverse trigger cancel each other out: with both set the run goes forwards.
    if (m_inverse != m_runInverse)
        t = 1 - t;
    // Easing comes after the reversal, so the way back retraces the same curve. Elastic and back
    // curves can leave 0..1, which ProcessAnimation has to cope with.
    ProcessAnimation(Easing().valueForProgress(t));
    m_onProcess(this);
}

void TAnimation::Finish()
{
    if (!m_running)
        return;
    // Cleared before the handler is called, so the handler can start a new run without that run
    // first stopping this one.
    m_running = false;
    m_onFinish(this);
}

void TAnimation::Stop()
{
    if (!m_running)
        return;
    // The run may still be in its delay, when only the timer is active.
    m_delayTimer.stop();
    if (m_anim)
        m_anim->stop();
    // Step has to come before Finish, which clears m_running and would turn Step into a no-op.
    Step(1);
    Finish();
}

void TAnimation::StopAtCurrent()
{
    if (!m_running)
        return;
    m_delayTimer.stop();
    if (m_anim)
        m_anim->stop();
    Finish();
}

namespace {

// True when trigger names state and every "Name=true|false" condition in it holds on object.
bool TriggerHolds(const QString &trigger, QStringView state, const QObject *object)
{
    if (trigger.isEmpty())
        return false;
    bool named = false;
    for (const QString &part : trigger.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        // One part without "=" makes the whole trigger fail, even if the others hold.
        if (eq < 0)
            return false;
        const QString name = part.left(eq).trimmed();
        // Any word other than "true" counts as false.
        const bool wanted = SameText(part.mid(eq + 1).trimmed(), QStringLiteral("true"));
        QObject *owner = nullptr;
        QByteArray property;
        if (!ResolvePropertyPath(const_cast<QObject *>(object), name, owner, property))
            return false;
        if (owner->property(property.constData()).toBool() != wanted)
            return false;
        // The changed state must appear among the conditions: "IsMouseOver=true;IsPressed=false"
        // can fire on a change of either, but not when some other property changes while both
        // hold.
        named = named || SameText(name, state.toString());
    }
    return named;
}

} // namespace

void TAnimation::StartTriggerAnimations(TFmxObject *parent, QStringView state)
{
    if (!parent)
        return;
    QPointer<TFmxObject> guard(parent);
    // Starting an animation can run handlers that alter the child list, so the loop goes over a
    // copy, and guard tells when the parent itself has gone.
    for (TFmxObject *child : std::vector<TFmxObject *>(parent->ChildList())) {
        if (!guard || parent->IsDestroying())
            return;
        auto *ani = qobject_cast<TAnimation *>(child);
        if (!ani || ani->IsDestroying())
            continue;
        if (TriggerHolds(ani->m_trigger, state, parent))
            ani->StartTriggered(false);
        else if (TriggerHolds(ani->m_triggerInverse, state, parent))
            ani->StartTriggered(true);
    }
}

// ---------------------------------------------------------------------------------------------
// TFloatAnimation

bool TFloatAnimation::PrepareRun()
{
    QObject *target = nullptr;
    // The path is resolved anew for each run, so a changed parent or PropertyName takes effect at
    // the next start.
    if (!Parent() || !ResolvePropertyPath(Parent(), m_propertyName, target, m_targetProperty))
        return false;
    m_target = target;
    m_runStart = m_startFromCurrent ? m_target->property(m_targetProperty.constData()).toFloat() : m_startValue;
    return true;
}

void TFloatAnimation::ProcessAnimation(double t)
{
    if (!m_target)
        return;
    // From 10 to 20, t 0.25 gives 12.5. An overshooting curve with t 1.1 gives 21, past the stop
    // value, as nothing is clamped here.
    const double value = m_runStart + (double(m_stopValue) - m_runStart) * t;
    m_target->setProperty(m_targetProperty.constData(), value);
}

// ---------------------------------------------------------------------------------------------
// TColorAnimation

TAlphaColor TColorAnimation::Interpolate(TAlphaColor from, TAlphaColor to, double t)
{
    // The clamp keeps an overshooting t from spilling into the neighbouring channel: 100 to 250 at
    // t 1.1 is 265 and becomes 255. The unsigned result lets alpha be shifted into the top byte.
    auto mix = [t](int a, int b) { return std::uint32_t(std::clamp(qRound(a + (b - a) * t), 0, 255)); };
    return TAlphaColor(mix(from.A(), to.A()) << 24 | mix(from.R(), to.R()) << 16 | mix(from.G(), to.G()) << 8 |
                       mix(from.B(), to.B()));
}

bool TColorAnimation::PrepareRun()
{
    QObject *target = nullptr;
    if (!Parent() || !ResolvePropertyPath(Parent(), m_propertyName, target, m_targetProperty))
        return false;
    m_target = target;
    m_runStart = m_startFromCurrent ? m_target->property(m_targetProperty.constData()).value<TAlphaColor>() : m_startValue;
    return true;
}

void TColorAnimation::ProcessAnimation(double t)
{
    if (m_target)
        m_target->setProperty(m_targetProperty.constData(), QVariant::fromValue(Interpolate(m_runStart, m_stopValue, t)));
}

// ---------------------------------------------------------------------------------------------
// TBitmapAnimation, TBitmapListAnimation

namespace {

// The bitmap a path such as "Fill.Bitmap.Bitmap" names under root.
TBitmap *ResolveBitmap(QObject *root, const QString &path)
{
    QObject *owner = nullptr;
    QByteArray property;
    if (!root || !ResolvePropertyPath(root, path, owner, property))
        return nullptr;
    return qobject_cast<TBitmap *>(owner->property(property.constData()).value<QObject *>());
}

} // namespace

TBitmapAnimation::TBitmapAnimation(TComponent *owner)
    : TAnimation(owner), m_startValue(NewHeld<TBitmap>()), m_stopValue(NewHeld<TBitmap>())
{
}

TBitmapAnimation::~TBitmapAnimation()
{
    delete m_startValue;
    delete m_stopValue;
}

void TBitmapAnimation::SetStartValue(TBitmap *b)
{
    // Assigns into the held bitmap instead of replacing it, so the pointer GetStartValue gave out
    // stays valid.
    m_startValue->Assign(b);
}

void TBitmapAnimation::SetStopValue(TBitmap *b)
{
    m_stopValue->Assign(b);
}

bool TBitmapAnimation::PrepareRun()
{
    m_target = ResolveBitmap(Parent(), m_propertyName);
    return m_target != nullptr;
}

void TBitmapAnimation::ProcessAnimation(double t)
{
    if (!m_target)
        return;
    const QImage &from = m_startValue->Image(), &to = m_stopValue->Image();
    // The blend has the size of the nearer picture, or of the other one if that is null. From
    // 100x50 to 40x40 it is 100x50 at t 0.3 and 40x40 at t 0.6, with both pictures stretched to
    // fit.
    const QSize size = (t < 0.5 ? from : to).isNull() ? (from.isNull() ? to.size() : from.size()) : (t < 0.5 ? from : to).size();
    // Reached when neither picture has any content: the target is emptied.
    if (size.isEmpty()) {
        m_target->SetSize(0, 0);
        return;
    }
    QImage blend(size, QImage::Format_ARGB32_Premultiplied);
    blend.fill(Qt::transparent);
    QPainter painter(&blend);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF area(QPointF(0, 0), size);
    if (!from.isNull()) {
        painter.setOpacity(1 - t);
        painter.drawImage(area, from);
    }
    if (!to.isNull()) {
        painter.setOpacity(t);
        painter.drawImage(area, to);
    }
    // Painting must be over before the image is handed on.
    painter.end();
    m_target->SetImage(blend);
}

TBitmapListAnimation::TBitmapListAnimation(TComponent *owner) : TAnimation(owner), m_strip(NewHeld<TBitmap>()) {}

TBitmapListAnimation::~TBitmapListAnimation()
{
    delete m_strip;
}

void TBitmapListAnimation::SetAnimationBitmap(TBitmap *b)
{
    m_strip->Assign(b);
}

int TBitmapListAnimation::FrameAt(double t) const
{
    // With 8 frames, t 0.5 gives frame 4, while t 1 would give 8 and is held at 7. The setter
    // keeps m_count at 1 or more, so the bounds are in order.
    return std::clamp(int(t * m_count), 0, m_count - 1);
}

bool TBitmapListAnimation::PrepareRun()
{
    m_target = ResolveBitmap(Parent(), m_propertyName);
    // No frame has this number, so the first step of a run draws even if the last run ended on the
    // same frame.
    m_lastFrame = -1;
    return m_target != nullptr && !m_strip->IsEmpty();
}

void TBitmapListAnimation::ProcessAnimation(double t)
{
    const int frame = FrameAt(t);
    // Many steps fall on one frame; the picture is copied only when the frame changes.
    if (!m_target || frame == m_lastFrame)
        return;
    m_lastFrame = frame;
    // Rounded up, so the last row may be partly filled: 10 frames in 3 rows make 4 columns, and
    // frame 6 is in column 2 of row 1, counting from 0.
    const int columns = (m_count + m_rows - 1) / m_rows;
    const int w = m_strip->GetWidth() / columns, h = m_strip->GetHeight() / m_rows;
    if (w <= 0 || h <= 0)
        return;
    m_target->SetImage(m_strip->Image().copy((frame % columns) * w, (frame / columns) * h, w, h));
}

// ---------------------------------------------------------------------------------------------
// TAnimator

namespace {

// A finished helper animation frees itself once its finish handler has returned.
void FreeWhenIdle(void *, TObject *sender)
{
    // The animation may be destroyed, for example with its target, before the queued call runs;
    // the pointer is then null and nothing is freed twice.
    QPointer<QObject> animation(dynamic_cast<QObject *>(sender));
    QMetaObject::invokeMethod(qApp, [animation] {
        if (animation)
            FreeQueued(dynamic_cast<TObject *>(animation.data()));
    }, Qt::QueuedConnection);
}

} // namespace

namespace {

// A one-off animation of target's property from its current value that frees itself.
template <typename Animation, typename Value>
Animation *AnimateOnce(TFmxObject *target, const QString &propertyName, Value newValue, float duration,
                       TAnimationType type, TInterpolationType interpolation, float delay = 0)
{
    if (!target)
        return nullptr;
    auto *ani = new Animation(target);
    // PrepareRun resolves the path from the parent, so this has to precede Start.
    ani->SetParent(target);
    ani->SetPropertyName(propertyName);
    ani->SetStopValue(newValue);
    ani->SetStartFromCurrent(true);
    ani->SetDuration(duration);
    ani->SetDelay(delay);
    ani->SetAnimationType(type);
    ani->SetInterpolation(interpolation);
    ani->SetOnFinish(TNotifyEvent(&FreeWhenIdle, nullptr));
    // Comes last because Start may run the whole animation before it returns. Even then the result
    // can be handed back, as the freeing is queued.
    ani->Start();
    return ani;
}

} // namespace

void TAnimator::AnimateFloat(TFmxObject *target, const QString &propertyName, float newValue, float duration,
                             TAnimationType type, TInterpolationType interpolation)
{
    AnimateOnce<TFloatAnimation>(target, propertyName, newValue, duration, type, interpolation);
}

TFloatAnimation *TAnimator::AnimateFloatDelay(TFmxObject *target, const QString &propertyName, float newValue,
                                              float duration, float delay, TAnimationType type,
                                              TInterpolationType interpolation)
{
    return AnimateOnce<TFloatAnimation>(target, propertyName, newValue, duration, type, interpolation, delay);
}

void TAnimator::AnimateColor(TFmxObject *target, const QString &propertyName, TAlphaColor newValue, float duration,
                             TAnimationType type, TInterpolationType interpolation)
{
    AnimateOnce<TColorAnimation>(target, propertyName, newValue, duration, type, interpolation);
}
