#pragma once
// The flow check of code that comes from outside (a compiled image): before such code is bound,
// every path through it is followed, as a bytecode verifier does, so that what the execution
// loops take for granted holds for every input.

#include "diCode.h"

#include <QString>
#include <optional>
#include <span>

// Checks, along every path from the start of the code (the global initialisation, up to the
// first routine entry) and from every routine entry (inPrepare):
// - each instruction finds the values it takes on its routine's expression stack: nothing takes
//   a slot below it (the routine's locals, the caller's values);
// - wherever paths meet (a jump target, a try part) they bring the same number of values;
// - a call's output is read only after a call on every path to the read;
// - control never runs into another routine's entry, and never lands on a member call between
//   it and the with statement that gives that call its object.
// The code is the list in order (jump positions index it, unbound); the answer is empty when
// the code passes, else what is wrong and where.
std::optional<QString> VerifyCodeFlow(std::span<const TSimplifiedCode *const> code);
