// Malformed code (as a damaged stored image could hold) must fail with errors, never corrupt
// memory or hang: random instruction lists run to an error, an end, or a step limit.

#include "TestAssembler.h"

#include <gtest/gtest.h>
#include <random>

namespace {

TEST(MachineRobustnessTest, RandomCodeFailsCleanly)
{
    std::mt19937 random(20261214);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    int failures = 0, ends = 0;
    for (int program = 0; program < 400; ++program) {
        TTestUnit unit;
        TTestMachine machine(unit);
        // Rebuild the list by hand: random instructions after the main block's Prepare.
        QString text = QStringLiteral("main:\n Prepare 2\n");
        const int length = pick(5, 40);
        for (int i = 0; i < length; ++i) {
            const int op = pick(1, kInstructionCount - 1);
            text += QStringLiteral("%1 i=%2 i1=%3 i2=%4 i3=%5 b=%6 s=ab\n")
                        .arg(InstructionName(op))
                        .arg(pick(-4, length + 2))
                        .arg(pick(-3, 3))
                        .arg(pick(-3, length + 2))
                        .arg(pick(-3, 3))
                        .arg(pick(0, 6) == 6 ? 255 : pick(0, 3));
        }
        unit.Assemble(text);
        int steps = 0;
        machine.SetCallExecHookEvent(true);
        machine.OnExecHook = [&](TdiVirtualMachine *m) {
            if (++steps > 2000)
                m->Halt();
        };
        try {
            machine.Execute(Variant(QStringLiteral("input")));
            ++ends;
        } catch (const Exception &) {
            ++failures;
        }
        // The machine is idle and usable afterwards.
        EXPECT_FALSE(machine.Running());
        EXPECT_FALSE(machine.Halted());
        EXPECT_EQ(machine.DebugStackLevel(), 0);
    }
    EXPECT_GT(failures, 0);
    EXPECT_GT(ends, 0);
}

} // namespace
