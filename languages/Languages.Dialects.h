#pragma once
// The three dialects by their file extension ("mrv", "pas", "bas"): the one place that maps a
// script file to the unit class that compiles it.

#include "diDirova.h"

#include <QStringView>

struct TdiDialect {
    const char *Extension;           // lower case, without the dot
    TdiScriptClass (*ScriptClass)();
};

// The known dialects, in the order tools list them.
const TdiDialect *Dialects(int &count);

// The unit class of the dialect with that extension (any case), or an empty class.
TdiScriptClass ScriptClassOfExtension(QStringView extension);
