#pragma once
// The global routines that scripts of earlier platform generations call: text and file
// helpers, a question and an input dialog that call script routines by name, float animations,
// conversions with by-reference results and date arithmetic. They keep those scripts compiling
// and running; new scripts use the routines whose names begin with "Vandrel".
//
// The routines live on the scripter's own global object, so where one shares its name with a
// routine of the standard library (Round, UpperCase, IntToStr, ...) a script reaches this one.

#include "System.Classes.h"

#include <QString>
#include <QStringList>

#include <memory>

class TdiCustomScripter;

// A record of two free integers and a list of lines, as older scripts pass them around.
class TVdSuperRecord : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(int X READ GetX WRITE SetX)
    Q_PROPERTY(int Y READ GetY WRITE SetY)
    // The record's own list. Assigning a list copies its lines into it (nil empties it): the
    // record never takes a list the script still holds and may free.
    Q_PROPERTY(TStringList *Def READ GetDef WRITE SetDef)

public:
    Q_INVOKABLE TVdSuperRecord();
    // A copy of source (X, Y and the lines of Def); nil gives an empty record.
    Q_INVOKABLE explicit TVdSuperRecord(TVdSuperRecord *source);

    QString ClassName() const override { return QStringLiteral("TSuperRecord"); }

    int GetX() const { return FX; }
    void SetX(int x) { FX = x; }
    int GetY() const { return FY; }
    void SetY(int y) { FY = y; }
    TStringList *GetDef() const { return FDef.get(); }
    void SetDef(const TStringList *lines);
    TStringList &DefList() { return *FDef; }

    Q_INVOKABLE TVdSuperRecord *ObjToRec() { return this; }

private:
    int FX = 0;
    int FY = 0;
    std::unique_ptr<TStringList> FDef;
};

class TVdLegacyGlobalFunctions {
public:
    TVdLegacyGlobalFunctions() = delete;

    // Defines "TSuperRecord" and the 55 routines on scripter.
    static void RegisterTo(TdiCustomScripter *scripter);
};

// Asks for a text through the dialog service and waits, keeping the application's events and
// other threads' queued calls flowing. value comes in as the proposed text and holds the
// entered one on OK; it stays as it was on cancel. The wait also ends, as a cancel, when the
// dialog goes away without an answer (its window destroyed, the service gone quiet).
bool VdWaitInputQuery(const QString &caption, const QString &prompt, QString &value);
