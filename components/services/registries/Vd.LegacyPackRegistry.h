#pragma once
// TVdLegacyPackRegistry: the component pack's page control, memo, radio group and chart classes
// for scripts, under their own names.

class TdiCustomScripter;

class TVdLegacyPackRegistry {
public:
    TVdLegacyPackRegistry() = delete;
    static void RegisterTo(TdiCustomScripter *scripter);
};
