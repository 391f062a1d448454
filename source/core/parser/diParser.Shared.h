#pragma once
// What the parser works out from a grammar, shared by every parser of the process that loads
// the same grammar. A project opens with one parser per unit, all loading one of three
// grammars: each rule body is cut into elements, and each grammar's openings found, once.
// What is shared never changes once made.

#include "diParser.Notation.h"
#include "diParser.Openings.h"

#include <QString>

#include <memory>
#include <vector>

class TNoTerminals;
class TStrings;

namespace diparser {

// One rule of a grammar text as loaded: its name, its body as written, the body with rule
// references turned into "<index>", and whether its children are scanned last first.
struct LoadedRule {
    QString name;
    QString text;
    QString syntax;
    bool reverse = false;
};
using LoadedGrammar = std::vector<LoadedRule>;

// The rules of a grammar text (one rule a line); raises EParserError when a body names a rule
// the text does not have.
std::shared_ptr<const LoadedGrammar> SharedGrammar(const TStrings &lines);

// The program of a compiled rule body.
std::shared_ptr<const Program> SharedProgram(const QString &syntax);

// The openings of the rules' bodies with that string delimiter.
std::shared_ptr<const Openings> SharedOpenings(const TNoTerminals &rules, char16_t delimiter);

} // namespace diparser
