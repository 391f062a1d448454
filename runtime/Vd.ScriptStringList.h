#pragma once
// The string list as scripts see it: the classes "TStrings" and "TStringList" (the run-time
// library's lists) with the members scripts use. "TStringList.Create" makes a list the script
// owns and frees.

class TdiCustomScripter;

class TVdScriptStringList {
public:
    TVdScriptStringList() = delete;

    // Defines both classes and their members in scripter (again: the definitions are kept).
    static void RegisterTo(TdiCustomScripter *scripter);
};
