#pragma once
// The media device that plays sounds through Qt Multimedia. Its module is loaded the first
// time a player opens a file, not when the factory is installed.

#include "FMX.Media.h"

// Makes devices that load the Qt Multimedia module on their first Open. A device whose module
// cannot be loaded opens nothing and says why in LastError.
TMediaDeviceFactory QtMediaDeviceFactory();
// Installs QtMediaDeviceFactory as the factory of the next players.
void InstallQtMediaDevice();
