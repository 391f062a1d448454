#pragma once
// Which arguments of a method or routine are passed by reference.
//
// One bit per argument position. A call carries at most 254 arguments (its count is a byte and
// 255 marks the property-write form), so 256 bits cover every position a call can reach: an
// argument never shares its bit with another one (argument 33 is not argument 1).

#include <array>
#include <cstdint>

class TdiArgMask {
public:
    static constexpr int Capacity = 256;

    constexpr TdiArgMask() = default;
    // The mask of the first 32 arguments, as the classic 32-bit value.
    static constexpr TdiArgMask FromBits(std::uint64_t low)
    {
        TdiArgMask m;
        m.m_words[0] = low;
        return m;
    }

    static constexpr bool InRange(int n) { return n >= 0 && n < Capacity; }

    constexpr bool Test(int n) const
    {
        return InRange(n) && (m_words[std::size_t(n >> 6)] >> (n & 63)) & 1u;
    }
    // n must be InRange; callers refuse other positions before they get here.
    constexpr void Set(int n) { m_words[std::size_t(n >> 6)] |= std::uint64_t(1) << (n & 63); }
    constexpr void Reset(int n) { m_words[std::size_t(n >> 6)] &= ~(std::uint64_t(1) << (n & 63)); }
    constexpr void Clear() { m_words = {}; }
    constexpr bool IsEmpty() const { return (m_words[0] | m_words[1] | m_words[2] | m_words[3]) == 0; }

    // Bits 0..63.
    constexpr std::uint64_t LowBits() const { return m_words[0]; }
    constexpr std::uint64_t Word(int i) const { return m_words[std::size_t(i)]; }
    constexpr void SetWord(int i, std::uint64_t w) { m_words[std::size_t(i)] = w; }

    friend constexpr bool operator==(const TdiArgMask &a, const TdiArgMask &b) = default;

private:
    std::array<std::uint64_t, 4> m_words{};
};
