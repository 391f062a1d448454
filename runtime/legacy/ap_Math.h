#pragma once
// The maths library "Math": the run-time library's mathematics for scripts (angles, hyperbolic
// functions, logarithms and powers, rounding, tolerant comparisons, random numbers, money
// functions and floating-point control) with its constants.
//
// Every routine is a thin wrapper over SystemMath (System.Math.h): it converts the script
// arguments, calls the routine and converts the result back. The class is in the engine's
// process-wide library list for explicit loading ("uses Math"); the central registration adds
// it to every project scripter as a default library, so project scripts reach it by bare name.

#include "diLibrary.h"

#include <QObject>

class TdiMathLibrary : public TdiDirovaerLibrary {
    Q_GADGET
public:
    TClass HostClass() const override { return &staticMetaObject; }
    using TdiDirovaerLibrary::TdiDirovaerLibrary;

    static QString ClassLibraryName() { return QStringLiteral("Math"); }
    QString LibraryName() const override { return ClassLibraryName(); }
    void Init() override;
};

// The script class of the maths routines' invalid-argument error ("EInvalidArgument"): it only
// makes the name known to scripts; the error itself travels as the C++ EInvalidArgument.
class TdiInvalidArgumentClass : public QObject {
    Q_OBJECT
};
