#pragma once
// The strict reading of a number, beside the engine's lenient numeric family (diConvert.h).

#include "diVariant.h"

#include <cstdint>

// As VariantToFloat, but a text must be a number as a whole (blanks around it allowed, the first
// comma a decimal point): '12abc', 'abc' and '' raise the conversion error. For the readers that
// refuse what is no number: date-times, the maths library's float arguments, and the host
// properties and arguments of number types.
double VariantToFloatStrict(const Variant &v);
// As VariantToInt64Rounded, with the same strictness for text; errors name Int64.
std::int64_t VariantToInt64RoundedStrict(const Variant &v);
