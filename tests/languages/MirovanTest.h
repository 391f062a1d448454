#pragma once
// Host objects that the Mirovan tests register with a scripter.

#include "System.Object.h"

#include <QObject>

// A tally: property Value, read-only property Twice and method Add(n).
class TTally : public QObject, public TObject {
    Q_OBJECT
public:
    QString ClassName() const override { return QStringLiteral("TTally"); }
    int Value = 0;
};
