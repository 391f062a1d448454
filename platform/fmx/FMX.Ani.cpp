#include "FMX.Ani.h"

#include <QCoreApplication>
#include <QMetaProperty>
#include <QPointer>
#include <QSignalBlocker>
#include <QVariantAnimation>

namespace {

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
        if (found < 0)
            return false;
        const QMetaProperty prop = meta->property(found);
        if (i == parts.size() - 1) {
            property = prop.name();
            return true;
        }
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
    if (m_running)
        StopAtCurrent();
    if (!PrepareRun())
        return;
    m_running = true;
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
    if (m_inverse)
        t = 1 - t;
    ProcessAnimation(Easing().valueForProgress(t));
    m_onProcess(this);
}

void TAnimation::Finish()
{
    if (!m_running)
        return;
    m_running = false;
    m_onFinish(this);
}

void TAnimation::Stop()
{
    if (!m_running)
        return;
    m_delayTimer.stop();
    if (m_anim)
        m_anim->stop();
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

// ---------------------------------------------------------------------------------------------
// TFloatAnimation

bool TFloatAnimation::PrepareRun()
{
    QObject *target = nullptr;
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
    const double value = m_runStart + (double(m_stopValue) - m_runStart) * t;
    m_target->setProperty(m_targetProperty.constData(), value);
}

// ---------------------------------------------------------------------------------------------
// TAnimator

namespace {

// A finished helper animation frees itself once its finish handler has returned.
void FreeWhenIdle(void *, TObject *sender)
{
    QPointer<QObject> animation(dynamic_cast<QObject *>(sender));
    QMetaObject::invokeMethod(qApp, [animation] {
        if (animation)
            TObject::Free(dynamic_cast<TObject *>(animation.data()));
    }, Qt::QueuedConnection);
}

} // namespace

void TAnimator::AnimateFloat(TFmxObject *target, const QString &propertyName, float newValue, float duration,
                             TAnimationType type, TInterpolationType interpolation)
{
    if (!target)
        return;
    auto *ani = new TFloatAnimation(target);
    ani->SetParent(target);
    ani->SetPropertyName(propertyName);
    ani->SetStopValue(newValue);
    ani->SetStartFromCurrent(true);
    ani->SetDuration(duration);
    ani->SetAnimationType(type);
    ani->SetInterpolation(interpolation);
    ani->SetOnFinish(TNotifyEvent(&FreeWhenIdle, nullptr));
    ani->Start();
}
