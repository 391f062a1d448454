#pragma once
// The 155 colour constants that the system globals register, in registration order.

#include <cstdint>
#include <span>

struct TVdColorConstant {
    const char16_t *Name;
    std::uint32_t Argb;
};

std::span<const TVdColorConstant> VdColorConstants();
