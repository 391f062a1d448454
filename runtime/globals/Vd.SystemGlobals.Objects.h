/*
 * Offers a set of fixed integers to scripts as read-only Qt properties, with no state behind them.
 */
#pragma once
// The constant object "vdProLVObjects": the numbers that name the caption, text, image and
// record-GUID elements of the pro list-view panels.

#include "System.Classes.h"

// The numbers run from 0 in declaration order. No property has a WRITE function, so Qt's property
// system refuses assignments.
class TVdProLVPanelObject : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(int vdCaption READ vdCaption)
    Q_PROPERTY(int vdText READ vdText)
    Q_PROPERTY(int vdText1 READ vdText1)
    Q_PROPERTY(int vdText2 READ vdText2)
    Q_PROPERTY(int vdText3 READ vdText3)
    Q_PROPERTY(int vdText4 READ vdText4)
    Q_PROPERTY(int vdText5 READ vdText5)
    Q_PROPERTY(int vdText6 READ vdText6)
    Q_PROPERTY(int vdImage1 READ vdImage1)
    Q_PROPERTY(int vdImage2 READ vdImage2)
    Q_PROPERTY(int vdRecord_GUID READ vdRecord_GUID)

public:
    int vdCaption() const { return 0; }
    int vdText() const { return 1; }
    int vdText1() const { return 2; }
    int vdText2() const { return 3; }
    int vdText3() const { return 4; }
    // The numbered texts follow the plain vdText at 1, so each number is the digit in the name
    // plus one: 4 + 1 = 5.
    int vdText4() const { return 5; }
    int vdText5() const { return 6; }
    int vdText6() const { return 7; }
    int vdImage1() const { return 8; }
    int vdImage2() const { return 9; }
    int vdRecord_GUID() const { return 10; }
};
