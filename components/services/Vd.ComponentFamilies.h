#pragma once
// VdInstallComponentFamilies: the one call through which a program makes the component
// libraries visible to scripts. It fills every slot of TVdScriptRegistry::Families() with the
// family's RegisterTo; the program entry, vdrun-runtime and the tests call it once at start,
// before the first scripter is prepared. Calling it again changes nothing.
//
// Main thread only.

void VdInstallComponentFamilies();
