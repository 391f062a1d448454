#pragma once
// What the parser works out from a grammar, shared by every parser of the process that loads
// the same grammar. A project opens with one parser per unit, all loading one of three
// grammars: each rule body is cut into elements, and each grammar's openings found, once.
// What is shared never changes once made.

#include "diParser.Notation.h"
#include "diParser.Openings.h"

#include <QString>

#include <memory>

class TNoTerminals;

namespace diparser {

// The program of a compiled rule body.
std::shared_ptr<const Program> SharedProgram(const QString &syntax);

// The openings of the rules' bodies with that string delimiter.
std::shared_ptr<const Openings> SharedOpenings(const TNoTerminals &rules, char16_t delimiter);

} // namespace diparser
