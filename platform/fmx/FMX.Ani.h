#pragma once
// Animations. An animation is a child of the object it animates and drives one of its float
// properties, named by a path such as "Opacity" or "Position.Y".
//
// Tests (and anything else that must not wait) can make every animation finish at once:
// with TAnimation::SetFinishAtOnce(true), Start sets the end value, reports one step and
// finishes before it returns.

#include "FMX.Graphics.h"
#include "FMX.Types.h"

#include <QEasingCurve>
#include <QPointer>

class QVariantAnimation;

class TAnimation : public TFmxObject {
    Q_OBJECT
    Q_PROPERTY(float Duration READ GetDuration WRITE SetDuration)
    Q_PROPERTY(float Delay READ GetDelay WRITE SetDelay)
    Q_PROPERTY(bool Enabled READ GetEnabled WRITE SetEnabled)
    Q_PROPERTY(bool Loop READ GetLoop WRITE SetLoop)
    Q_PROPERTY(bool AutoReverse READ GetAutoReverse WRITE SetAutoReverse)
    Q_PROPERTY(bool Inverse READ GetInverse WRITE SetInverse)
    Q_PROPERTY(Fmx::TInterpolationType Interpolation READ GetInterpolation WRITE SetInterpolation)
    Q_PROPERTY(Fmx::TAnimationType AnimationType READ GetAnimationType WRITE SetAnimationType)
    Q_PROPERTY(bool Running READ GetRunning)
    Q_PROPERTY(QString Trigger READ GetTrigger WRITE SetTrigger)
    Q_PROPERTY(QString TriggerInverse READ GetTriggerInverse WRITE SetTriggerInverse)
    Q_PROPERTY(TNotifyEvent OnProcess READ GetOnProcess WRITE SetOnProcess)
    Q_PROPERTY(TNotifyEvent OnFinish READ GetOnFinish WRITE SetOnFinish)

public:
    explicit TAnimation(TComponent *owner = nullptr);
    ~TAnimation() override;

    static void SetFinishAtOnce(bool atOnce);
    static bool FinishAtOnce();

    float GetDuration() const { return m_duration; }
    void SetDuration(float seconds) { m_duration = std::max(0.0f, seconds); }
    float GetDelay() const { return m_delay; }
    void SetDelay(float seconds) { m_delay = std::max(0.0f, seconds); }
    bool GetEnabled() const { return m_enabled; }
    // Enabling starts the animation, disabling stops it.
    void SetEnabled(bool enabled);
    bool GetLoop() const { return m_loop; }
    void SetLoop(bool loop) { m_loop = loop; }
    bool GetAutoReverse() const { return m_autoReverse; }
    void SetAutoReverse(bool autoReverse) { m_autoReverse = autoReverse; }
    bool GetInverse() const { return m_inverse; }
    void SetInverse(bool inverse) { m_inverse = inverse; }
    TInterpolationType GetInterpolation() const { return m_interpolation; }
    void SetInterpolation(TInterpolationType t) { m_interpolation = t; }
    TAnimationType GetAnimationType() const { return m_animationType; }
    void SetAnimationType(TAnimationType t) { m_animationType = t; }
    bool GetRunning() const { return m_running; }
    // Conditions on the parent's Boolean properties, such as "IsMouseOver=true;IsPressed=false":
    // when all hold after one of them changed, the animation starts (backwards for the inverse
    // trigger).
    QString GetTrigger() const { return m_trigger; }
    void SetTrigger(const QString &trigger) { m_trigger = trigger; }
    QString GetTriggerInverse() const { return m_triggerInverse; }
    void SetTriggerInverse(const QString &trigger) { m_triggerInverse = trigger; }
    // The parent's state named state changed: starts the animations among its children whose
    // trigger names it and holds.
    static void StartTriggerAnimations(TFmxObject *parent, QStringView state);

    Q_INVOKABLE void Start();
    // Stops and jumps to the end value.
    Q_INVOKABLE void Stop();
    // Stops where it is.
    Q_INVOKABLE void StopAtCurrent();

    TNotifyEvent GetOnProcess() const { return m_onProcess; }
    void SetOnProcess(TNotifyEvent e) { m_onProcess = e; }
    TNotifyEvent GetOnFinish() const { return m_onFinish; }
    void SetOnFinish(TNotifyEvent e) { m_onFinish = e; }

protected:
    // Called with the normalised time t (0..1, already eased and reversed as asked).
    virtual void ProcessAnimation(double t) = 0;
    // Called when a run begins (to read start values).
    virtual bool PrepareRun() { return true; }
    QEasingCurve Easing() const;

private:
    void Run();
    void Step(double progress);
    void Finish();

    void StartTriggered(bool inverse);

    QVariantAnimation *m_anim = nullptr;
    QTimer m_delayTimer;
    float m_duration = 0.2f;
    float m_delay = 0;
    bool m_enabled = false;
    bool m_loop = false;
    bool m_autoReverse = false;
    bool m_inverse = false;
    bool m_running = false;
    bool m_runInverse = false; // this run goes backwards (an inverse trigger started it)
    QString m_trigger, m_triggerInverse;
    TInterpolationType m_interpolation = TInterpolationType::Linear;
    TAnimationType m_animationType = TAnimationType::In;
    TNotifyEvent m_onProcess, m_onFinish;
};

class TFloatAnimation : public TAnimation {
    Q_OBJECT
    Q_PROPERTY(QString PropertyName READ GetPropertyName WRITE SetPropertyName)
    Q_PROPERTY(float StartValue READ GetStartValue WRITE SetStartValue)
    Q_PROPERTY(float StopValue READ GetStopValue WRITE SetStopValue)
    Q_PROPERTY(bool StartFromCurrent READ GetStartFromCurrent WRITE SetStartFromCurrent)

public:
    explicit TFloatAnimation(TComponent *owner = nullptr) : TAnimation(owner) {}

    QString GetPropertyName() const { return m_propertyName; }
    void SetPropertyName(const QString &path) { m_propertyName = path; }
    float GetStartValue() const { return m_startValue; }
    void SetStartValue(float v) { m_startValue = v; }
    float GetStopValue() const { return m_stopValue; }
    void SetStopValue(float v) { m_stopValue = v; }
    bool GetStartFromCurrent() const { return m_startFromCurrent; }
    void SetStartFromCurrent(bool v) { m_startFromCurrent = v; }

protected:
    bool PrepareRun() override;
    void ProcessAnimation(double t) override;

private:
    QPointer<QObject> m_target;
    QByteArray m_targetProperty;
    QString m_propertyName;
    float m_startValue = 0;
    float m_stopValue = 0;
    float m_runStart = 0;
    bool m_startFromCurrent = false;
};

// Drives a colour property (such as "Fill.Color" or "Stroke.Color").
class TColorAnimation : public TAnimation {
    Q_OBJECT
    Q_PROPERTY(QString PropertyName READ GetPropertyName WRITE SetPropertyName)
    Q_PROPERTY(TAlphaColor StartValue READ GetStartValue WRITE SetStartValue)
    Q_PROPERTY(TAlphaColor StopValue READ GetStopValue WRITE SetStopValue)
    Q_PROPERTY(bool StartFromCurrent READ GetStartFromCurrent WRITE SetStartFromCurrent)

public:
    explicit TColorAnimation(TComponent *owner = nullptr) : TAnimation(owner) {}

    QString GetPropertyName() const { return m_propertyName; }
    void SetPropertyName(const QString &path) { m_propertyName = path; }
    TAlphaColor GetStartValue() const { return m_startValue; }
    void SetStartValue(TAlphaColor v) { m_startValue = v; }
    TAlphaColor GetStopValue() const { return m_stopValue; }
    void SetStopValue(TAlphaColor v) { m_stopValue = v; }
    bool GetStartFromCurrent() const { return m_startFromCurrent; }
    void SetStartFromCurrent(bool v) { m_startFromCurrent = v; }

    // Each channel moves on its own, straight from start to stop.
    static TAlphaColor Interpolate(TAlphaColor from, TAlphaColor to, double t);

protected:
    bool PrepareRun() override;
    void ProcessAnimation(double t) override;

private:
    QPointer<QObject> m_target;
    QByteArray m_targetProperty;
    QString m_propertyName;
    TAlphaColor m_startValue = TAlphaColors::White;
    TAlphaColor m_stopValue = TAlphaColors::White;
    TAlphaColor m_runStart;
    bool m_startFromCurrent = false;
};

// Blends a bitmap property (such as "Bitmap" or "Fill.Bitmap.Bitmap") from one picture to another.
class TBitmapAnimation : public TAnimation {
    Q_OBJECT
    Q_PROPERTY(QString PropertyName READ GetPropertyName WRITE SetPropertyName)
    Q_PROPERTY(TBitmap *StartValue READ GetStartValue WRITE SetStartValue)
    Q_PROPERTY(TBitmap *StopValue READ GetStopValue WRITE SetStopValue)

public:
    explicit TBitmapAnimation(TComponent *owner = nullptr);
    ~TBitmapAnimation() override;

    QString GetPropertyName() const { return m_propertyName; }
    void SetPropertyName(const QString &path) { m_propertyName = path; }
    TBitmap *GetStartValue() const { return m_startValue; }
    void SetStartValue(TBitmap *b);
    TBitmap *GetStopValue() const { return m_stopValue; }
    void SetStopValue(TBitmap *b);

protected:
    bool PrepareRun() override;
    void ProcessAnimation(double t) override;

private:
    QPointer<TBitmap> m_target;
    QString m_propertyName;
    TBitmap *m_startValue;
    TBitmap *m_stopValue;
};

// Shows the frames of a picture strip one after another in a bitmap property. The strip holds
// AnimationCount frames of equal size in AnimationRowCount rows, read row by row.
class TBitmapListAnimation : public TAnimation {
    Q_OBJECT
    Q_PROPERTY(QString PropertyName READ GetPropertyName WRITE SetPropertyName)
    Q_PROPERTY(TBitmap *AnimationBitmap READ GetAnimationBitmap WRITE SetAnimationBitmap)
    Q_PROPERTY(int AnimationCount READ GetAnimationCount WRITE SetAnimationCount)
    Q_PROPERTY(int AnimationRowCount READ GetAnimationRowCount WRITE SetAnimationRowCount)

public:
    explicit TBitmapListAnimation(TComponent *owner = nullptr);
    ~TBitmapListAnimation() override;

    QString GetPropertyName() const { return m_propertyName; }
    void SetPropertyName(const QString &path) { m_propertyName = path; }
    TBitmap *GetAnimationBitmap() const { return m_strip; }
    void SetAnimationBitmap(TBitmap *b);
    int GetAnimationCount() const { return m_count; }
    void SetAnimationCount(int n) { m_count = std::max(1, n); }
    int GetAnimationRowCount() const { return m_rows; }
    void SetAnimationRowCount(int n) { m_rows = std::max(1, n); }
    // The frame shown at normalised time t.
    int FrameAt(double t) const;

protected:
    bool PrepareRun() override;
    void ProcessAnimation(double t) override;

private:
    QPointer<TBitmap> m_target;
    QString m_propertyName;
    TBitmap *m_strip;
    int m_count = 1;
    int m_rows = 1;
    int m_lastFrame = -1;
};

// Finds the object and property a path such as "Position.Y" names, starting at root
// (property names compare ignoring ASCII case). False when the path leads nowhere.
bool ResolvePropertyPath(QObject *root, const QString &path, QObject *&object, QByteArray &property);

class TAnimator {
public:
    // Animates a float property of target from its current value to newValue; the
    // animation frees itself when it ends.
    static void AnimateFloat(TFmxObject *target, const QString &propertyName, float newValue,
                             float duration = 0.2f,
                             TAnimationType type = TAnimationType::In,
                             TInterpolationType interpolation = TInterpolationType::Linear);
    // The same after delay seconds; answers the animation (freed once it ends), nullptr for no
    // target.
    static TFloatAnimation *AnimateFloatDelay(TFmxObject *target, const QString &propertyName, float newValue,
                                              float duration, float delay, TAnimationType type,
                                              TInterpolationType interpolation);
    static void AnimateColor(TFmxObject *target, const QString &propertyName, TAlphaColor newValue,
                             float duration = 0.2f,
                             TAnimationType type = TAnimationType::In,
                             TInterpolationType interpolation = TInterpolationType::Linear);
};
