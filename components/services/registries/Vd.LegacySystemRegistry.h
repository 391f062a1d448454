#pragma once
// TVdLegacySystemRegistry: the runtime's utility classes, the streams, the printing, console,
// device and word-game services, the colour and component set-up classes and TVandrelOS for
// scripts, and the process-wide console as the global object "Console".
//
// The console is the process's: every scripter sees the same one, held (no script can free it)
// until the program ends. Later registration steps add the runtime's global object under
// "console"; names ignore case, so from then on both spellings reach that object, and the
// console class stays reachable as TvdConsole.

class TdiCustomScripter;
class TvdConsole;

class TVdLegacySystemRegistry {
public:
    TVdLegacySystemRegistry() = delete;
    static void RegisterTo(TdiCustomScripter *scripter);
    // The process's console, made on first use.
    static TvdConsole &Console();
};
