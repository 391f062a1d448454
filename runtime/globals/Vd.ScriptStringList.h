#pragma once
// The string list as scripts see it: the classes "TStrings" and "TStringList" (the run-time
// library's lists) with the members scripts use. "TStringList.Create" makes a list the script
// owns and frees. "TVdStringList" is the list the runtime hands out (StringListNew).

#include "System.Classes.h"

class TdiCustomScripter;

// A string list that the project session may track: when a script frees it, it tells the
// bridge's object-destroyed hook, so the session forgets it before its address is reused.
class TVdStringList : public TStringList {
    Q_OBJECT
    // Free storage for scripts; nothing in the system reads them.
    Q_PROPERTY(int VdTagInt MEMBER VdTagInt)
    Q_PROPERTY(QString VdTagStr MEMBER VdTagStr)

public:
    Q_INVOKABLE TVdStringList() = default;
    ~TVdStringList() override;

    QString ClassName() const override { return QStringLiteral("TVdStringList"); }

    int VdTagInt = 0;
    QString VdTagStr;
};

class TVdScriptStringList {
public:
    TVdScriptStringList() = delete;

    // Defines the three classes and their members in scripter (again: the definitions are kept).
    static void RegisterTo(TdiCustomScripter *scripter);
};
