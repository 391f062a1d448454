#pragma once
// The instruction records of one script unit: made one at a time while compiling, never moved
// (bound instructions point at each other) and freed all at once.

#include "diCode.h"
#include "diRecordPool.h"

using TdiCodePool = TdiRecordPool<TSimplifiedCode>;
