#pragma once
// The 155 colour constants that the system globals register, in registration order. The list
// itself is Vd.SystemGlobals.Colors.inc, shared with the legacy colour object of the UI library.

#include <cstdint>
#include <span>

struct TVdColorConstant {
    const char16_t *Name;
    std::uint32_t Argb;
    // "cla" + the name after "cl" is one of the framework's alpha-colour names.
    bool IsAlphaColorName;
};

std::span<const TVdColorConstant> VdColorConstants();
