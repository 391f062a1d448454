#pragma once
// Member binding and late-bound dispatch.
//
// Binding gives every member call of a unit the native handler that serves it once per compile:
// the property's getter or setter or the method's handler, taken from the class registry by
// the indexes the compiler recorded. Members the compiler did not know are bound to the three
// late-bound handlers below, which look the member up by name on the object at hand every time
// they run and then call its own handler with the same registers.

#include "diCode.h"

#include <cstdint>

class TdiVirtualMachine;

// The member-binding word a member call keeps (vSave2) until it is bound: the access kind in
// bits 0-1, the member's position in its class's method or property list in bits 2-16 and the
// class's position in the registry in bits 17-31. A unit of tens of thousands of routines has
// positions beyond those 15 bits: the member's next 16 bits go to bits 32-47 and the class's next
// 15 to bits 48-62. Words of smaller positions keep their upper half zero, as the words of every
// stored image do, so an image reads the same whichever side of the limit it was written on.
namespace memberword {
constexpr int kMaxClass = 0x3FFFFFFF;

constexpr std::int64_t Make(int kind, int member, int classIndex)
{
    const auto m = std::uint64_t(std::uint32_t(member));
    const auto c = std::uint64_t(std::uint32_t(classIndex));
    return std::int64_t(std::uint64_t(kind & 3) | (m & 0x7FFF) << 2 | (c & 0x7FFF) << 17 | (m >> 15) << 32 |
                        (c >> 15) << 48);
}
constexpr int Member(std::int64_t word)
{
    const auto w = std::uint64_t(word);
    return int((w >> 2 & 0x7FFF) | (w >> 32 & 0xFFFF) << 15);
}
constexpr int Class(std::int64_t word)
{
    const auto w = std::uint64_t(word);
    return int((w >> 17 & 0x7FFF) | (w >> 48 & 0x7FFF) << 15);
}
} // namespace memberword

// The late-bound handlers, as TGenericProc values bound to the machine.
TGenericProc ReadMemberDynamicProc(TdiVirtualMachine *machine);
TGenericProc WriteMemberDynamicProc(TdiVirtualMachine *machine);
TGenericProc CallMethodDynamicProc(TdiVirtualMachine *machine);

// The late-bound handlers themselves (the member name is the current instruction's vString).
void ReadMemberDynamic(TdiVirtualMachine &machine);
void WriteMemberDynamic(TdiVirtualMachine &machine);
void CallMethodDynamic(TdiVirtualMachine &machine);
