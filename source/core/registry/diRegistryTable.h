#pragma once
// Registrations as data: a static array of member rows that one call defines. A library that
// registers tens of factory methods and hundreds of constants keeps them as tables next to
// their handlers instead of a call per member (see docs/engine-registry.md).
//
//   const TdiMethodRow kFactories[] = {
//       {u"NewButton", 1, tkClass, &NewButtonProc, false, 0, u"AOwner: TComponent", &TvdButton::staticMetaObject},
//       {u"NewLabel", 2, tkClass, &NewLabelProc, false, 1, u"AOwner: TComponent; AText: string = ''"},
//   };
//   const TdiConstantRow kAlignments[] = {{u"alNone", 0}, {u"alTop", 1}};
//   scripter.DefineMethods(kFactories, this);
//   scripter.AddConstants(kAlignments);
//
// The texts of a row must live as long as the program (string literals do): the registry
// refers to them instead of copying them.

#include "diClasses.h"

#include <cstdint>
#include <span>

// One method: what TdiClass::DefineMethod takes, with the handler's data given per table.
struct TdiMethodRow {
    const char16_t *Name = nullptr;
    int ArgCount = 0;
    TdiTypeKind Result = tkNone;
    TGenericProcCode Handler = nullptr;
    bool IsClassMethod = false;
    int DefArgCount = 0;             // how many of the last arguments may be left out
    const char16_t *Hints = nullptr; // "name[: type][= default]; ..." or none
    TClass ResultClass = nullptr;    // the class of a tkClass result
    std::uint32_t ByRef = 0;         // bit n: argument n is passed by reference
};

// One integer constant.
struct TdiConstantRow {
    const char16_t *Name = nullptr;
    std::int64_t Value = 0;
};

// The number of parameters a hint text lists (items separated by ";"); 0 for no hint.
constexpr int HintArgCount(const char16_t *hints)
{
    if (!hints || !*hints)
        return 0;
    int count = 1;
    for (; *hints; ++hints)
        count += *hints == u';';
    return count;
}

// Defines (or redefines) every row as a method of c, its handler bound to data; rows are
// defined in order, so a later row of the same name redefines an earlier one.
void DefineMethodRows(TdiClass &c, std::span<const TdiMethodRow> rows, void *data);
// Adds every row as a constant of c.
void AddConstantRows(TdiClass &c, std::span<const TdiConstantRow> rows);
// A literal's text without a copy.
QString RowText(const char16_t *text);
