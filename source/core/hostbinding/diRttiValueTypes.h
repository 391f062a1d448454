#pragma once
// The library value types that are none of Qt's own, in one table (diRttiDefine.Values.cpp): a
// colour travels as its number (tkInt64), a plain object reference as an object (tkClass).

#include "diClasses.h"

#include <QMetaType>

// The kind of such a type; tkNone for any other type.
TdiTypeKind RttiValueTypeKind(QMetaType type);
