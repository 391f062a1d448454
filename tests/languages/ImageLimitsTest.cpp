// A compiled image is outside input: whatever positions and jumps it holds, loading it takes
// time in proportion to its size, and running it stays under the machine's hooks from its first
// instruction, so a step budget or a halt ends any loop it makes.

#include "DialectHost.h"
#include "Languages.MRVPascal.h"
#include "diClasses.h"

#include <QElapsedTimer>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// An image made by hand: the header, class references, no symbol table, then instructions.
class ImageBuilder {
public:
    ImageBuilder()
    {
        m_bytes = QByteArray(92, '\0');
        const char16_t signature[] = u"riDiruze Executable File\x1A";
        for (int i = 0; i < 25; ++i)
            qToLittleEndian(std::uint16_t(signature[i]), m_bytes.data() + 2 * i);
        m_bytes[50] = 4; // the format version
    }

    void ClassReference(std::int32_t elementClassIndex, const QString &elementClassName)
    {
        qToLittleEndian(qFromLittleEndian<std::int32_t>(m_bytes.constData() + 52) + 1, m_bytes.data() + 52);
        const QString className = QStringLiteral("TRef%1").arg(m_classRefs++);
        const QString member = QStringLiteral("Member");
        QByteArray record(28, '\0');
        qToLittleEndian(std::int32_t(1'700'000'000), record.data() + 0); // the class's own position
        qToLittleEndian(std::int32_t(1'700'000'001), record.data() + 4); // the member's
        qToLittleEndian(std::int32_t(className.size()), record.data() + 12);
        qToLittleEndian(std::int32_t(member.size()), record.data() + 16);
        qToLittleEndian(elementClassIndex, record.data() + 20);
        qToLittleEndian(std::int32_t(elementClassName.size()), record.data() + 24);
        // Class references come before every instruction.
        m_bytes.append(record);
        Text(className);
        Text(member);
        Text(elementClassName);
    }

    void Instruction(TInstruction op, std::int32_t vInteger = 0, const QString &text = QString(), std::uint8_t vByte = 0)
    {
        QByteArray record(40, '\0');
        qToLittleEndian(std::int32_t(text.size()), record.data() + 0);
        record[8] = char(op);
        record[9] = char(vByte);
        qToLittleEndian(vInteger, record.data() + 16);
        m_bytes.append(record);
        Text(text);
    }

    const QByteArray &Bytes() const { return m_bytes; }

private:
    void Text(const QString &text)
    {
        for (QChar c : text) {
            char unit[2];
            qToLittleEndian(c.unicode(), unit);
            m_bytes.append(unit, 2);
        }
    }

    QByteArray m_bytes;
    int m_classRefs = 0;
};

using PascalHost = TDialectHost<TdiMRVPascalScript>;

TEST(ImageLimits, ClassPositionsFarFromTheRegistryAreFoundWithoutWalkingTheDistance)
{
    PascalHost host;
    ASSERT_GT(host.Scripter->Classes().Count(), 0);
    const QString known = host.Scripter->Classes().Items(0)->Name();
    ImageBuilder image;
    for (int i = 0; i < 40; ++i)
        image.ClassReference(1'700'000'000 + i, known);
    image.Instruction(inPrepare);
    image.Instruction(inRet);
    QElapsedTimer clock;
    clock.start();
    try {
        host.Unit().LoadCodeFromStream(image.Bytes());
    } catch (const Exception &) {
        // The made-up member does not exist: what matters is how long finding the class took.
    }
    // Walking one position at a time took over a second per reference.
    EXPECT_LT(clock.elapsed(), 2000);
}

TEST(ImageLimits, ALoopInTheGlobalInitialisationStopsAtTheStepBudget)
{
    PascalHost host;
    ImageBuilder image;
    image.Instruction(inJump, 0); // instruction 0 jumps to itself
    image.Instruction(inPrepare);
    image.Instruction(inRet);
    host.Unit().LoadCodeFromStream(image.Bytes());

    TdiVirtualMachine *machine = host.Unit().VirtualMachine();
    int steps = 0;
    machine->OnExecHook = [&](TdiVirtualMachine *m) {
        if (++steps == 1000)
            m->Halt();
    };
    machine->SetCallExecHookEvent(true);
    try {
        machine->Execute();
    } catch (const Exception &) {
    }
    EXPECT_EQ(steps, 1000);
    EXPECT_FALSE(machine->Running());
    EXPECT_FALSE(machine->Initialized()); // the next run starts the initialisation again
}

// The loops take each instruction's values from the stack as the compiler laid them out; code
// laid out any other way is refused when it is read, before either loop could run it.
TEST(ImageLimits, CodeWhoseStackDoesNotAddUpIsRefused)
{
    struct Op {
        TInstruction op;
        std::int32_t vInteger = 0;
        std::uint8_t vByte = 0;
    };
    const struct {
        const char *what;
        std::vector<Op> code;
        const char *fault;
    } cases[] = {
        {"a jump into the middle of an expression",
         {{inPrepare}, {inPushInteger}, {inPushInteger}, {inOperAdd}, {inDrop, 1}, {inJump, 2}, {inRet}},
         "paths meet at instruction 2 (PushInteger) with 1 and 0 values"},
        {"a loop that leaves a value behind each turn",
         {{inPrepare}, {inPushInteger}, {inJump, 1}},
         "paths meet at instruction 1 (PushInteger) with 0 and 1 values"},
        {"an operator without its operands", {{inPrepare}, {inPushInteger}, {inOperAdd}, {inRet}},
         "instruction 2 (OperAdd) takes 2 values where 1 are on the stack"},
        {"a drop below the frame", {{inPrepare, 2}, {inDrop, 1}, {inRet}},
         "instruction 1 (Drop) takes 1 values where 0 are on the stack"},
        {"a member call without its object", {{inPrepare}, {inCallProc, -1}, {inRet}},
         "instruction 1 (CallProc) takes 1 values where 0"},
        {"an output read with no call before it", {{inPrepare}, {inPushOutput}, {inDrop, 1}, {inRet}},
         "instruction 1 (PushOutput) reads a call's output where no call came before"},
        {"an output read where only one path made a call",
         {{inPrepare}, {inPushConst, 0}, {inJumpIfFalse, 4}, {inCall, 0}, {inPushOutput}, {inDrop, 1}, {inRet}},
         "instruction 4 (PushOutput) reads a call's output"},
        {"a routine that runs into the next one", {{inPrepare}, {inPushInteger}, {inDrop, 1}, {inPrepare}, {inRet}},
         "control runs into the routine entry at instruction 3 (Prepare)"},
        {"a jump past the with statement onto its member call",
         {{inPrepare, 1}, {inWithObject, 0}, {inCallProc, -1}, {inJump, 2}},
         "instruction 2 (CallProc) is reached without the with statement"},
    };
    for (const auto &c : cases) {
        PascalHost host;
        ImageBuilder image;
        for (const Op &op : c.code)
            image.Instruction(op.op, op.vInteger, QString(), op.vByte);
        QString error;
        try {
            host.Unit().LoadCodeFromStream(image.Bytes());
        } catch (const Exception &e) {
            error = e.Message;
        }
        EXPECT_TRUE(error.startsWith(QStringLiteral("INTERNAL ERROR\r\nUnable to read stream (")) &&
                    error.contains(QLatin1String(c.fault)))
            << c.what << ": " << error.toStdString();
        EXPECT_FALSE(host.Unit().Compiled()) << c.what;
    }

    // The same shapes laid out soundly load: a loop, a call's output read after the call on
    // every path, a member call on the with statement's object.
    PascalHost host;
    ImageBuilder image;
    for (const Op &op : std::vector<Op>{{inPrepare, 1}, {inPushConst, 0}, {inJumpIfFalse, 5}, {inCall, 11},
                                        {inJump, 6}, {inCall, 11}, {inPushOutput}, {inStoreVar, 0},
                                        {inWithObject, 0}, {inCallProc, -1}, {inJump, 1}, {inPrepare},
                                        {inRet}})
        image.Instruction(op.op, op.vInteger, QString(), op.vByte);
    EXPECT_NO_THROW(host.Unit().LoadCodeFromStream(image.Bytes()));
}

} // namespace
