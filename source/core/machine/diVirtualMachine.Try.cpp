// Try statements at run time.
//
// The protected part and the handler part each run in a nested loop on the same frame. Code is
// laid out as: the try instruction, the protected part, the handler part (starting at the
// instruction's first target), then the statement's end (its second target). Control that leaves
// a part by a jump (exit, break, continue) or by ending the routine still runs the finally part
// and then goes where the jump was going; a halt runs the finally part and goes on unwinding.
// A stopped script (EdiScriptStopped, see diRunWatch.h) runs neither part: it only unwinds.

#include "diVirtualMachine.h"

#include <climits>
#include <exception>
#include <new>

void TdiVirtualMachine::RunTry(bool except)
{
    const pSimplifiedCode tryCode = FCurrentInstruction;
    const pSimplifiedCode handler = tryCode->Target();
    const pSimplifiedCode end = tryCode->Target2();
    const int stackTop = FStackTop;
    const int handlerPos = handler ? handler->Dummy : INT_MAX;
    const int endPos = end ? end->Dummy : INT_MAX;

    // The protected part.
    std::exception_ptr failure;
    bool generalFailure = false;
    pSimplifiedCode failing = nullptr;
    FStopInstruction = handler;
    if (except)
        ++FInTryExcept;
    try {
        try {
            RunRange(handler, except ? end : handler, tryCode->Dummy + 1, handlerPos);
        } catch (const Exception &) {
            TdiRunWatch::ThrowIfStopping(); // a failure the stop caused is the stop
            throw;
        }
    } catch (const Exception &e) {
        failure = std::current_exception();
        generalFailure = true;
        failing = FCurrentInstruction;
        RecordException(e);
        FStackTop = stackTop;
    } catch (const std::bad_alloc &) {
        // A failed allocation is the script's "Out of memory", handled like any other error.
        const EOutOfMemory e(QStringLiteral("Out of memory"));
        failure = std::make_exception_ptr(e);
        generalFailure = true;
        failing = FCurrentInstruction;
        RecordException(e);
        FStackTop = stackTop;
    } catch (const EdiScriptStopped &) {
        // A stopped script runs neither handler nor finally part: either could hold it for ever.
        if (except)
            --FInTryExcept;
        FStopInstruction = nullptr;
        throw;
    } catch (...) {
        failure = std::current_exception();
        failing = FCurrentInstruction;
    }
    if (except)
        --FInTryExcept;

    const bool halted = !failure && FCurrentInstruction == nullptr;
    const pSimplifiedCode reached = FNextInstruction;
    const bool normalEnd = !failure && !halted && (reached == handler || (except && reached == end));
    if (!failure && !halted && !normalEnd)
        FStackTop = stackTop; // leaving by a jump: the part's own values go

    // Where control goes once the handler part (if any) is done.
    pSimplifiedCode continueAt = normalEnd ? end : (halted ? nullptr : reached);

    auto runHandlerPart = [&]() {
        FStopInstruction = end;
        FNextInstruction = handler;
        try {
            RunRange(end, end, handlerPos, endPos);
        } catch (...) {
            FStopInstruction = nullptr;
            throw;
        }
        if (FCurrentInstruction == nullptr) // halted in the handler part
            continueAt = nullptr;
        else if (FNextInstruction != end) // the handler part itself left by a jump or an exit
            continueAt = FNextInstruction;
    };

    if (except) {
        if (failure && !generalFailure) {
            FStopInstruction = nullptr;
            std::rethrow_exception(failure);
        }
        if (failure) {
            runHandlerPart(); // the exception is swallowed
            if (FCurrentInstruction != nullptr && FNextInstruction == end)
                continueAt = end;
        }
    } else {
        if (normalEnd) {
            FLastExceptionMessage.clear();
            FLastExceptionClassName.clear();
            FLastExceptionHelpContext = FLastExceptionLine = FLastExceptionCol = 0;
        }
        runHandlerPart();
        if (failure) {
            FStopInstruction = nullptr;
            FCurrentInstruction = failing; // the error names the instruction that failed
            std::rethrow_exception(failure);
        }
    }
    FNextInstruction = continueAt;
    if (halted && !continueAt)
        FCurrentInstruction = nullptr;
    FStopInstruction = nullptr;
}
