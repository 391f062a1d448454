#pragma once
// The host class of the engine benchmarks: one method and one property, registered with the
// scripter the way a component's members are.

#include "System.Object.h"

#include <QObject>

class TBenchCounter : public QObject, public TObject {
    Q_OBJECT
public:
    QString ClassName() const override { return QStringLiteral("TBenchCounter"); }
    std::int64_t Value = 0;
};

// The same counter described by run-time type information only: its method and property are
// registered by the extended definition, with the generic handlers.
class TBenchRttiCounter : public QObject, public TObject {
    Q_OBJECT
    Q_PROPERTY(qint64 Value READ GetValue WRITE SetValue)
public:
    QString ClassName() const override { return QStringLiteral("TBenchRttiCounter"); }
    Q_INVOKABLE void Bump(int n) { m_value += n; }
    qint64 GetValue() const { return m_value; }
    void SetValue(qint64 v) { m_value = v; }

private:
    qint64 m_value = 0;
};
