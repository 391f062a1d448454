#pragma once
// Rule bodies compiled into flat element lists.
//
// The matcher walks a rule body element by element; cutting groups out of the text and
// splitting alternatives at every attempt would cost more than the matching itself, so each
// body is cut once, when the rule is first matched, into the same pieces the text describes:
// a body is a run of elements, and every group (repetition, optional group, alternative,
// quoted literal) refers to a body of its own. Element positions keep the 1-based offsets of
// the body text so that failures still report where in the syntax they happened.
//
// A malformed group becomes a Malformed element: the error is raised only when matching
// reaches it, like the elements before it matching normally.

#include <QString>
#include <cstdint>
#include <span>
#include <vector>

namespace diparser {

enum class Op : std::uint8_t {
    Blank,          // " ": any run, possibly empty, of characters <= 32
    BlankBreak,     // " \": a run that holds a line break
    BlankNoBreak,   // " ^": a run without a line break
    Literal,        // "text": its characters one by one (sub-match)
    Digit,          // #
    Letter,         // @
    StringToken,    // $
    AnyChar,        // %
    Lexeme,         // &k: a character of custom lexeme k
    AcceptChar,     // &: a character the rule's OnAcceptCharacter accepts
    WordEnd,        // ~
    Repeat,         // ( body ): one or more times
    Optional,       // [ body ]
    Alternatives,   // { a | b | ... }
    RuleRef,        // <index>
    Char,           // any other character, ASCII case ignored
    Malformed,      // a group the text does not close, or an empty one
};

enum class Fault : std::uint8_t { LiteralNotTerminated, GroupNotTerminated, GroupEmpty, BadReference };

struct Element {
    Op op;
    Fault fault = Fault::GroupEmpty; // Malformed only
    char16_t ch = 0;                 // Char: as written
    char16_t up = 0;                 // Char: ASCII upper-cased
    int start = 0;                   // 1-based offset of the element in its body text
    int end = 0;                     // 1-based offset just past it
    int arg = 0;   // Lexeme: digit; RuleRef: rule index; Repeat/Optional/Literal: body id;
                   // Alternatives: first entry in Program::alternatives
    int count = 0; // Alternatives: number of alternatives
};

struct Body {
    int first = 0; // first element in Program::elements
    int count = 0;
    // When the body opens with a character (itself or inside quoted words): that character
    // upper-cased, the syntax position a mismatch on it reports, and the matches it takes to
    // get there. openingUp is 0 otherwise.
    char16_t openingUp = 0;
    int missSyntaxPos = 0;
    int missAttempts = 0;
    // The same for a body that opens with a blank run and then such a character.
    char16_t blankOpeningUp = 0;
    int blankMissSyntaxPos = 0;
    int blankMissAttempts = 0;
    // Bodies that take exactly one character: a single one-character element (CharStep), or a
    // single choice among such bodies (CharChoice). The matcher tells their outcome without
    // walking them (see TdiSyntaxParser::MatchGroup).
    enum class Shape : std::uint8_t { General, CharStep, CharChoice };
    Shape shape = Shape::General;
};

// What the matcher reads of a rule body. The parts live in a CompiledProgram, or in the tables
// a built-in grammar is compiled into with the program (diParser.Built.h).
struct Program {
    std::span<const Element> elements;
    std::span<const Body> bodies;      // body 0 is the rule body itself
    std::span<const int> alternatives; // body ids, per Alternatives element
};

// A compiled rule body (references already turned into "<index>") cut into a program that
// holds its own parts. Neither copied nor moved: the views refer to its own vectors.
struct CompiledProgram : Program {
    explicit CompiledProgram(const QString &syntax);
    CompiledProgram(const CompiledProgram &) = delete;
    CompiledProgram &operator=(const CompiledProgram &) = delete;

    std::vector<Element> ownElements;
    std::vector<Body> ownBodies;
    std::vector<int> ownAlternatives;
};

// The message of a Malformed element, for the rule named ruleName.
QString FaultMessage(Fault fault, const QString &ruleName);

} // namespace diparser
