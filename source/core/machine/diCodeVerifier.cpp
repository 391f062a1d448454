// The flow check of loaded code. Each instruction's effect on the value stack is fixed by its
// fields (the table below mirrors the handlers), so following every path from every entry gives
// each instruction one depth: the number of values on its routine's expression stack when it
// runs. Code whose paths disagree (a jump into the middle of an expression, a loop that leaves a
// value behind each turn) or that takes values it never pushed is refused before it runs; the
// fast loop's shortcuts then see the same stack as the stepping loop.

#include "diCodeVerifier.h"

#include <vector>

namespace {

struct TStackEffect {
    int takes = 0; // values the instruction needs on the stack (and removes)
    int gives = 0; // values it leaves there afterwards
};

// The path state at one instruction.
struct TFlowState {
    int depth = -1;        // -1: not reached yet
    bool outputs = false;  // a call came before on every path here
    bool initial = false;  // part of the global initialisation (which ends at the first entry)
};

class TFlowVerifier {
public:
    explicit TFlowVerifier(std::span<const TSimplifiedCode *const> code)
        : m_code(code), m_count(int(code.size())), m_states(code.size()), m_targeted(code.size() + 1, false)
    {
    }

    std::optional<QString> Run()
    {
        MarkTargets();
        // The global initialisation runs from the first instruction up to the first entry.
        if (m_count > 0 && m_code[0]->OpCode != inPrepare)
            Reach(0, TFlowState{0, false, true});
        for (int i = 0; i < m_count && !m_error; ++i) {
            if (m_code[std::size_t(i)]->OpCode == inPrepare) {
                // A routine starts with its locals reserved and nothing above them.
                m_states[std::size_t(i)] = TFlowState{0, false, false};
                m_work.push_back(i);
                Drain();
            }
        }
        Drain();
        return m_error;
    }

private:
    const TSimplifiedCode &At(int i) const { return *m_code[std::size_t(i)]; }

    QString Where(int i) const
    {
        return QStringLiteral("instruction %1 (%2)").arg(i).arg(InstructionName(At(i).OpCode));
    }

    void Fail(const QString &what)
    {
        if (!m_error)
            m_error = what;
    }

    static bool Jumps(TInstruction op)
    {
        switch (op) {
        case inJump: case inJumpIfFalse: case inJumpIfTrue: case inTestIfFalse: case inTestIfTrue:
        case inVarTest: case inVarTestInteger: case inVarTestDouble: case inVarTestString: case inVarTestVar:
            return true;
        default:
            return false;
        }
    }

    static bool IsTry(TInstruction op) { return op == inTryFinally || op == inTryExcept; }

    void MarkTarget(std::int32_t position)
    {
        if (position >= 0 && position <= m_count)
            m_targeted[std::size_t(position)] = true;
    }

    void MarkTargets()
    {
        for (int i = 0; i < m_count; ++i) {
            const TSimplifiedCode &code = At(i);
            if (Jumps(code.OpCode) || IsTry(code.OpCode))
                MarkTarget(code.vInteger);
            if (IsTry(code.OpCode))
                MarkTarget(code.vInteger2);
        }
    }

    // Whether the member call at i takes its object from the with statement right before it.
    bool TakesWithObject(int i) const { return i > 0 && At(i - 1).OpCode == inWithObject; }

    // The instruction's effect on the stack, as its handler has it; false for a count that no
    // handler accepts.
    bool EffectOf(int i, TStackEffect &e) const
    {
        const TSimplifiedCode &code = At(i);
        const auto count = [](std::int32_t n) { return n >= 0; };
        switch (code.OpCode) {
        case inPushInteger: case inPushDouble: case inPushString: case inPushConst: case inPushOutput:
        case inPushClass: case inPushVar: case inPushGlobalVar: case inPushVarByRef: case inPushGlobalVarByRef:
            e = {0, 1};
            return true;
        case inDuplicate:
            e = {1, 2};
            return true;
        case inDuplicate2:
            e = {2, 4};
            return true;
        case inSwap2:
            e = {2, 2};
            return true;
        case inDrop: case inSaveStackValue:
            e = {code.vInteger, 0};
            return count(code.vInteger);
        case inLoadStackValue:
            e = {0, code.vInteger};
            return count(code.vInteger);
        case inPushIdxVar: case inPushGlobalIdxVar:
            e = {code.vByte, 1};
            return true;
        case inStoreVar: case inStoreVarRef: case inStoreGlobalVar: case inJumpIfFalse: case inJumpIfTrue:
        case inVarTest:
            e = {1, 0};
            return true;
        case inStoreIdxVar: case inStoreIdxVarRef: case inStoreGlobalIdxVar:
            e = {code.vByte + 1, 0};
            return true;
        case inOperNE: case inOperGE: case inOperLE: case inOperEqual: case inOperGreater: case inOperLess:
        case inOperAdd: case inOperConcat: case inOperSub: case inOperOr: case inOperXor: case inOperMul:
        case inOperSlash: case inOperDiv: case inOperMod: case inOperAnd: case inOperShl: case inOperShr:
        case inOperExp: case inOperIs:
            e = {2, 1};
            return true;
        case inOperNeg: case inOperNot: case inCastClass: case inTestIfFalse: case inTestIfTrue:
            e = {1, 1};
            return true;
        case inInitArray:
            e = {1, 2};
            return true;
        case inArrayOf:
            e = {code.vInteger, 1};
            return count(code.vInteger);
        case inCall:
            e = {code.vByte, 0};
            return true;
        case inCallClassProc:
            e = {code.vInteger1 + code.vByte, 0};
            return count(code.vInteger1);
        case inCallProc: {
            // The object lies on the stack unless the call names a default instance or takes
            // the object of the with statement before it; a property write takes one value.
            const int object = code.vInteger == -1 && !TakesWithObject(i) ? 1 : 0;
            const int arguments = code.vByte == 255 ? 1 : code.vByte;
            e = {code.vInteger1 + arguments + object, 0};
            return count(code.vInteger1) && code.vInteger1 <= 0xFFFF;
        }
        default:
            // Frames, constant stores and copies, the constant case tests, try statements, with
            // statements, returns, aborts: none of them moves the stack top.
            e = {0, 0};
            return true;
        }
    }

    void Reach(int position, const TFlowState &incoming)
    {
        if (position >= m_count)
            return; // the end of the code ends the routine
        if (At(position).OpCode == inPrepare) {
            // The initialisation ends at the first entry; a routine never runs into another.
            if (!incoming.initial)
                Fail(QStringLiteral("control runs into the routine entry at %1").arg(Where(position)));
            return;
        }
        TFlowState &state = m_states[std::size_t(position)];
        if (state.depth < 0) {
            state = incoming;
            m_work.push_back(position);
            return;
        }
        if (state.depth != incoming.depth) {
            Fail(QStringLiteral("paths meet at %1 with %2 and %3 values on the stack")
                     .arg(Where(position)).arg(state.depth).arg(incoming.depth));
            return;
        }
        if (state.initial != incoming.initial) {
            Fail(QStringLiteral("%1 is part of both the initialisation and a routine").arg(Where(position)));
            return;
        }
        if (state.outputs && !incoming.outputs) {
            state.outputs = false;
            m_work.push_back(position);
        }
    }

    void Drain()
    {
        while (!m_work.empty() && !m_error) {
            const int i = m_work.back();
            m_work.pop_back();
            Step(i);
        }
    }

    void Step(int i)
    {
        const TSimplifiedCode &code = At(i);
        TFlowState state = m_states[std::size_t(i)];
        TStackEffect effect;
        if (!EffectOf(i, effect))
            return Fail(QStringLiteral("%1 has a count out of range").arg(Where(i)));
        if (effect.takes > state.depth)
            return Fail(QStringLiteral("%1 takes %2 values where %3 are on the stack")
                            .arg(Where(i)).arg(effect.takes).arg(state.depth));
        if (code.OpCode == inPushOutput && !state.outputs)
            return Fail(QStringLiteral("%1 reads a call's output where no call came before").arg(Where(i)));
        if (code.OpCode == inCallProc && TakesWithObject(i) && m_targeted[std::size_t(i)])
            return Fail(QStringLiteral("%1 is reached without the with statement before it").arg(Where(i)));
        state.depth += effect.gives - effect.takes;
        if (code.OpCode == inCall || code.OpCode == inCallProc || code.OpCode == inCallClassProc)
            state.outputs = true;

        switch (code.OpCode) {
        case inRet: case inAbort: case inExecFun:
            return;
        case inJump:
            return ReachTarget(code.vInteger, state);
        case inTryFinally: case inTryExcept:
            // The handler part starts, and the statement ends, with the stack the try found.
            ReachTarget(code.vInteger, state);
            ReachTarget(code.vInteger2, state);
            break;
        default:
            if (Jumps(code.OpCode))
                ReachTarget(code.vInteger, state);
            break;
        }
        Reach(i + 1, state);
    }

    void ReachTarget(std::int32_t position, const TFlowState &state)
    {
        if (position < 0 || position > m_count)
            return Fail(QStringLiteral("jump target %1 is outside the code").arg(position));
        Reach(position, state);
    }

    std::span<const TSimplifiedCode *const> m_code;
    const int m_count;
    std::vector<TFlowState> m_states;
    std::vector<bool> m_targeted;
    std::vector<int> m_work;
    std::optional<QString> m_error;
};

} // namespace

std::optional<QString> VerifyCodeFlow(std::span<const TSimplifiedCode *const> code)
{
    TFlowVerifier verifier(code);
    return verifier.Run();
}
