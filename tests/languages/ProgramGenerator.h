#pragma once
// Random script programs for differential testing: a seed gives a terminating program from a
// small grammar (integers, texts, Booleans, an array, routines with parameters and results,
// some recursive, if/case/for/while/repeat, break/continue/exit, try-except and try-finally
// with Raise), which prints as Mirovan, Pascal and Basic source, and a reference evaluator of
// its own tells what the program shows. A reducer shrinks a failing program while a predicate
// still holds.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gen {

enum class Type { Int, Str, Bool };
enum class Dialect { Mirovan, Pascal, Basic };

struct Expr {
    enum Kind { IntLit, StrLit, BoolLit, Var, Elem, Vector, Binary, Not, Neg, Call, IntToStr, LastMessage } kind = IntLit;
    Type type = Type::Int;
    std::int64_t value = 0;  // IntLit, BoolLit
    std::string text;        // StrLit; Var: the name; Binary: the operator ("+", "div", "<", "and", ...)
    int routine = -1;        // Call
    std::vector<Expr> args;  // operands, arguments, Elem's index, Vector's items
};

struct Stmt;
using Block = std::vector<Stmt>;

struct Stmt {
    enum Kind {
        Assign,     // name := e
        SetElem,    // arr[args[0]] := e
        SetResult,  // the function's result := e
        Print,      // ShowMessage(e)
        If,         // if e then blocks[0] else blocks[1] (no else when blocks[1] is empty)
        Case,       // case e of labels[i] (a list): blocks[i] ... else blocks.back() when hasElse
        For,        // for name := args[0] to/downto args[1] do blocks[0]
        While,      // name := 0; while name < count do begin name := name + 1; blocks[0] end
        Repeat,     // name := 0; repeat name := name + 1; blocks[0] until name >= count
        Break, Continue, Exit,
        TryExcept,  // try blocks[0] except blocks[1] end
        TryFinally, // try blocks[0] finally blocks[1] end
        Raise,      // Raise(e)
        CallStmt,   // routine(args)
    } kind = Print;
    std::string name;
    Expr e;
    std::vector<Expr> args;
    std::vector<Block> blocks;
    std::vector<std::vector<int>> labels;
    bool hasElse = false;
    bool downto = false;
    int count = 0;
    // Jumps: the kind of the innermost loop (For, While or Repeat) for Basic's Exit For / Exit Do;
    // Exit: whether the routine is a function.
    Kind loop = For;
    bool inFunction = false;
};

struct Param {
    std::string name;
    Type type;
    bool byRef = false; // the argument is a variable of the caller's, which the routine may set
};

struct Routine {
    std::string name;
    bool isFunction = false; // functions answer an integer
    // A function of integers alone: integer parameters and locals, no text, Boolean variables,
    // globals, elements, messages, errors or case; it calls only such functions.
    bool integersOnly = false;
    std::vector<Param> params;
    std::vector<std::string> locals; // every local the body uses, of any type
    Block body;
};

struct Program {
    std::vector<std::string> globals;
    std::vector<Routine> routines;
    Block main;
    bool usesContinue = false; // Basic has no continue: such a program is not printed as Basic
};

// A program from seed.
Program Generate(std::uint64_t seed);

// The program's source in dialect.
std::string Print(const Program &program, Dialect dialect);

// What running the program shows: the shown texts, and when an error ends it, the error's
// text. valid is false when the program reads a value before it is set, computes values beyond
// the range the grammar keeps to, or runs too long: such a program says nothing.
struct Outcome {
    bool valid = true;
    std::vector<std::string> shown;
    bool failed = false;
    std::string error;
};
Outcome Evaluate(const Program &program);

// Shrinks program while fails(candidate) holds: drops statements and routines, replaces
// compound statements by their parts and expressions by literals. Candidates the reference
// refuses are not taken.
Program Reduce(const Program &program, const std::function<bool(const Program &)> &fails);

} // namespace gen
