#pragma once
// Engine start-up: the process-wide state of the engine and the defaults of the user-interface
// side. Call it once before the first scripter is made (later calls do nothing): it makes the
// core constants, the global event adapter and library lists (with the standard event adapters)
// and the generic variant class, and installs TScripterMachine as the default machine class,
// TScriptForm as the default script form class, TScriptBaseObject as the default class of
// script-based objects and one TFMXScriptFormFactory as the script
// form factory. The factory lives until the process ends.

void InitializeScripterEngine();
