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
