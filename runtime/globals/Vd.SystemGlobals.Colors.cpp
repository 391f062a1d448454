// The colour constants scripts see: 32-bit ARGB words, stored as signed 32-bit integers (so
// clWhite is -1 and clBlack is -16777216). The CSS colour keywords come in alphabetical order,
// with the six classic desktop colours between lightyellow and lime, framed by clAlpha and
// clNull. The rows themselves are in Vd.SystemGlobals.Colors.inc.

#include "Vd.SystemGlobals.Colors.h"

#include <iterator>

namespace {

const TVdColorConstant kColors[] = {
#define VD_COLOR(name, argb, isAlphaColorName) {u"cl" #name, argb, isAlphaColorName},
#include "Vd.SystemGlobals.Colors.inc"
#undef VD_COLOR
};
static_assert(std::size(kColors) == 155);

} // namespace

std::span<const TVdColorConstant> VdColorConstants()
{
    return kColors;
}
