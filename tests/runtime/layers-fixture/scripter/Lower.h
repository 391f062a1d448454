#pragma once
// Lowest layer, wrongly reaching up.
#include "Upper.h"
