#pragma once
// The window tweak that lets the first click on an inactive window reach the clicked control.
// Qt's windows here already pass that click on, so there is nothing to install.

void InstallFirstMousePatch();
