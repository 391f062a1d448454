// Binding: every instruction gets its handler, every jump its target instruction, every class
// reference its registry class and every member call its handler, once per compile or load.

#include "diVirtualMachine.h"

#include <vector>

void TdiVirtualMachine::SolveAbsoluteAddressing()
{
    if (FScript->AddressesSolved())
        return;
    if (!FScript->IsCompiled())
        FScript->Compile();

    std::vector<pSimplifiedCode> table;
    table.reserve(std::size_t(std::max(FScript->InstructionCount(), 0)));
    for (pSimplifiedCode code = FScript->FirstInstruction(); code; code = code->Next)
        table.push_back(code);
    const int count = int(table.size());
    // A position that is not smaller than the instruction count binds to nil.
    auto at = [&](int position) { return position >= 0 && position < count ? table[std::size_t(position)] : nullptr; };

    IdiClassResolver *classes = FScript->Classes();
    for (int i = 0; i < count; ++i) {
        TSimplifiedCode *code = table[std::size_t(i)];
        if (code->OpCode >= kInstructionCount)
            RaiseInternalError(QStringLiteral("Invalid instruction code %1").arg(int(code->OpCode)));
        code->Dummy = i; // the list position: the try instructions tell their parts by it
        code->Compute = FComputeProcs[code->OpCode];
        // A debug script calls routines of the script it runs in: the compiler put the entry
        // there already and marked the call with position -1.
        if (code->OpCode == inCall && code->vInteger == kForeignCallTarget)
            continue;
        code->vPointer = 0;
        switch (code->OpCode) {
        case inJump: case inJumpIfFalse: case inJumpIfTrue: case inTestIfFalse: case inTestIfTrue:
        case inVarTest: case inVarTestInteger: case inVarTestDouble: case inVarTestString: case inVarTestVar:
        case inCall:
            code->SetTarget(at(code->vInteger));
            break;
        case inTryFinally: case inTryExcept:
            code->SetTarget(at(code->vInteger));
            code->SetTarget2(at(code->vInteger2));
            break;
        case inPushClass: case inCastClass:
            if (code->vInteger != -1 && classes)
                classes->BindMember(*this, *code);
            break;
        case inCallProc: case inCallClassProc:
            // The handler's code half shares its storage with fields these instructions do not
            // use; clearing it leaves "no handler" unless the registry binds one.
            code->vSave1 = 0;
            if (classes)
                classes->BindMember(*this, *code);
            break;
        default:
            break;
        }
        if (code->OpCode == inStoreVarString || code->OpCode == inStoreVarRefString || code->OpCode == inVarTestString)
            code->vString2 = code->vString.left(code->vInteger3);
    }
    for (TSimplifiedCode *code : table)
        BindFusedGroup(code);
    FScript->SetAddressesSolved(true);
    FFastSolving = true;
}
