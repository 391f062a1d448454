#pragma once
// The two icons of the form top-bar buttons, drawn at 64 x 64 in one colour: the back button's
// left-pointing chevron and the menu button's three stacked dots. The top-bar chrome of the
// bridge draws its buttons with them once the component library is installed.

#include "System.UITypes.h"

class TBitmap;

// The back chevron (white on transparent), every covered pixel then given colour's red, green
// and blue with its own alpha kept. A nil bitmap: nothing.
void LoadTintedChromeIcon(TBitmap *bitmap, TAlphaColor color);
// Three dots stacked vertically, centred at (32, 16), (32, 32) and (32, 48) with radius 5.5,
// edges smoothed by pixel coverage; every pixel is written (transparent outside the dots). A
// nil bitmap: nothing.
void DrawThreeDotIcon(TBitmap *bitmap, TAlphaColor color);

// Makes the bridge's chrome buttons use these icons (once).
void InstallFormChromeIcons();
