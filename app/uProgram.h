#pragma once
// The program's start-up steps, in their order, shared by the program entry and the start-up
// benchmark:
//   1. the units' own set-up has run (static objects, the client's pools on first use);
//   2. StoreAppVersion puts the app version into the configuration;
//   3. the application object is made (TVdApplication);
//   4. CreateMainWindow installs the global exception handler and the toolkit's own texts in the
//      interface language (InstallToolkitTranslations: standard buttons, the fields' context
//      menus), fills what the script runtime
//      calls upward (InstallScriptServices: the registry's component families and the form
//      bridge's picture, image-picker and scanner seams, and the Qt Multimedia device that
//      media players use, loaded on the first sound), makes the main form (which
//      builds the shell and asks for the version check), shows it and installs the
//      first-click patch;
//   5. the event loop runs.

#include <QString>

class TFrmMain;

void StoreAppVersion();
void InstallScriptServices();
// The language of the shell's screens ("tr"), which the toolkit's own texts follow whatever
// the operating system's locale.
QString InterfaceLanguage();
// Loads the toolkit's translations for the interface language (Debian's qt6-translations-l10n);
// false when there are none for it. Once per process.
bool InstallToolkitTranslations();
TFrmMain *CreateMainWindow();
