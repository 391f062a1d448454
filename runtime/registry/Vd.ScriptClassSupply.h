#pragma once
// TVdScriptClassSupply: the host classes and native procedures that the registration tables
// name, found by name when a scripter is prepared.
//
// The component libraries live above the runtime, so the runtime cannot name their classes or
// their handlers. Each library hands them in once at start (an explicit call from the program
// entry, vdrun or a test; no static initialisers): a class under its script name, a handler
// under its qualified name ("TVdNativeFactory.ComboBoxAddItemProc"). The registration tables
// of the runtime refer to both by name; a row whose class or handler nobody supplied is left
// out of the scripter (and listed by TVdScriptClassRegistry::MissingRows), so a library that
// lands later only has to supply what it brings.
//
// The bridge's own procedures and the classes of the lower layers (the framework layer and the
// UI pack) are supplied by the runtime itself on first use. Main thread only.

#include "diCode.h"
#include "diRtti.h"

#include <QString>
#include <QStringView>

class TVdScriptClassSupply {
public:
    TVdScriptClassSupply() = delete;

    // A host class under a script class name (later calls replace earlier ones).
    static void AddClass(const QString &scriptName, TClass hostClass);
    // A native procedure under its qualified name, with the data it is called with.
    static void AddProc(const QString &qualifiedName, TGenericProcCode code, void *data = nullptr);
    // Forgets what was added by name (the built-in supply stays); for tests.
    static void RemoveClass(const QString &scriptName);
    static void RemoveProc(const QString &qualifiedName);

    // nullptr / an empty procedure when nothing is supplied under that name (ASCII case ignored).
    static TClass ClassOf(QStringView scriptName);
    static TGenericProc ProcOf(QStringView qualifiedName);
};
