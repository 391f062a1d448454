// The compiled image of a unit: the byte form of its code that the unit keeps after every
// compile and load, and that copies of the unit (script forms, script-based objects) and hosts
// load instead of compiling again. docs/compiler-interface.md describes the format.
//
// Images are produced by this engine and read back in the same process. The reader still
// trusts nothing it reads: every count and length is checked against the bytes that remain,
// every instruction code against the instruction set, and every jump target and variable slot
// against the code and the symbol table that were read, so a damaged image fails with
// "Unable to read stream (...)" instead of running wild.

#include "diDirova.h"
#include "diCodeVerifier.h"

#include "diErrors.h"
#include "diScripter.h"
#include "diVirtualMachine.h"

#include "System.SysUtils.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

// "riDiruze Executable File" and the code unit 26.
constexpr char16_t kSignature[] = u"riDiruze Executable File\x1A";
constexpr int kSignatureUnits = 25;
static_assert(sizeof(kSignature) / sizeof(char16_t) == kSignatureUnits + 1);
constexpr std::uint8_t kImageVersion = 4;

// Record sizes and field offsets of the format.
constexpr qsizetype kHeaderSize = 92;
constexpr qsizetype kVersionAt = 50, kImplicitRefCountAt = 52, kUsedUnitCountAt = 56, kScriptInfoSizeAt = 60;
constexpr qsizetype kClassRefSize = 28;
constexpr qsizetype kUsedUnitSize = 12;
constexpr qsizetype kDescriptorSize = TdiImageBytes::kInstructionRecordSize;

void PutI32(char *at, std::int32_t v) { qToLittleEndian(v, at); }
std::int32_t GetI32(const char *at) { return qFromLittleEndian<std::int32_t>(at); }
std::int64_t GetI64(const char *at) { return qFromLittleEndian<std::int64_t>(at); }

[[noreturn]] void Malformed(const QString &what)
{
    throw EReadError(what);
}

// Appends records and UTF-16LE strings to the target.
class ImageWriter {
public:
    explicit ImageWriter(TdiImageBytes &target) : m_out(target) {}

    void Record(const char *bytes, qsizetype size) { m_out.Append(bytes, std::size_t(size)); }
    void Text(const QString &text)
    {
        if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
            m_out.Append(reinterpret_cast<const char *>(text.constData()), std::size_t(text.size()) * 2);
        } else {
            for (QChar c : text) {
                char unit[2];
                qToLittleEndian(c.unicode(), unit);
                m_out.Append(unit, 2);
            }
        }
    }

private:
    TdiImageBytes &m_out;
};

// Reads records and strings, refusing to read past the end.
class ImageReader {
public:
    explicit ImageReader(const QByteArray &image) : m_data(image.constData()), m_size(image.size()) {}

    qsizetype Position() const { return m_pos; }
    qsizetype Remaining() const { return m_size - m_pos; }

    // The next n bytes; the reader moves past them.
    const char *Take(qsizetype n, const char *what)
    {
        if (n < 0 || n > Remaining())
            Malformed(QStringLiteral("%1 at byte %2 needs %3 bytes, %4 remain")
                          .arg(QLatin1String(what)).arg(m_pos).arg(n).arg(Remaining()));
        const char *at = m_data + m_pos;
        m_pos += n;
        return at;
    }

    // The bytes of a string of units code units; the reader moves past them.
    const char *TakeText(std::int32_t units, const char *what)
    {
        if (units < 0 || units > Remaining() / 2)
            Malformed(QStringLiteral("%1 of %2 characters at byte %3 does not fit in the %4 bytes that remain")
                          .arg(QLatin1String(what)).arg(units).arg(m_pos).arg(Remaining()));
        return Take(qsizetype(units) * 2, what);
    }

    // A string of units code units, as one block transfer.
    QString Text(std::int32_t units, const char *what)
    {
        const char *at = TakeText(units, what);
        if (units == 0)
            return QString();
        QString text(units, Qt::Uninitialized);
        std::memcpy(text.data(), at, std::size_t(units) * 2);
        if constexpr (Q_BYTE_ORDER != Q_LITTLE_ENDIAN) {
            for (QChar &c : text)
                c = QChar(qFromLittleEndian(c.unicode()));
        }
        return text;
    }

private:
    const char *m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
};

// The texts of the instructions being loaded. Most recur (a variable's name in each of its uses,
// a routine's name in its calls): a text met again shares the string made for it before instead
// of taking a copy of its own. The strings are kept in a small table by the hash of their bytes,
// a slot holding the last text that hashed there, so the table never grows and a text seen once
// costs one comparison.
class TLoadTexts {
public:
    void Read(ImageReader &in, std::int32_t units, QString &to)
    {
        const char *at = in.TakeText(units, "instruction text");
        if (units == 0)
            return; // the record's string is empty already
        const std::size_t bytes = std::size_t(units) * 2;
        QString &slot = m_slots[Hash(at, bytes) & (kSlots - 1)];
        if (slot.size() != units || !SameUnits(slot, at, bytes)) {
            QString text(units, Qt::Uninitialized);
            std::memcpy(text.data(), at, bytes);
            if constexpr (Q_BYTE_ORDER != Q_LITTLE_ENDIAN) {
                for (QChar &c : text)
                    c = QChar(qFromLittleEndian(c.unicode()));
            }
            slot = std::move(text);
        }
        to = slot;
    }

private:
    static constexpr std::size_t kSlots = 1024;

    static std::size_t Hash(const char *at, std::size_t bytes)
    {
        std::size_t h = 1469598103934665603ull ^ bytes;
        for (std::size_t i = 0; i < bytes; ++i) {
            h ^= std::uint8_t(at[i]);
            h *= 1099511628211ull;
        }
        return h ^ (h >> 29);
    }
    static bool SameUnits(const QString &text, const char *at, std::size_t bytes)
    {
        if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
            return std::memcmp(text.constData(), at, bytes) == 0;
        } else {
            for (qsizetype i = 0; i < text.size(); ++i) {
                if (text[i].unicode() != qFromLittleEndian<std::uint16_t>(at + 2 * i))
                    return false;
            }
            return true;
        }
    }

    QString m_slots[kSlots];
};

// ---------------------------------------------------------------------------------------------
// What the fields of each instruction mean to the reader's checks.

enum FieldRole : std::uint16_t {
    frNone = 0,
    frJump = 1 << 0,          // vInteger: target position
    frJump2 = 1 << 1,         // vInteger2: second target position
    frLocal = 1 << 2,         // vInteger: local slot
    frLocal1 = 1 << 3,        // vInteger1: local slot
    frLocal2 = 1 << 4,        // vInteger2: local slot
    frLocal3 = 1 << 5,        // vInteger3: local slot
    frGlobal = 1 << 6,        // vInteger: global slot
    frGlobal2 = 1 << 7,       // vInteger2: global slot
    frConst = 1 << 8,         // vByte: core constant
    frFrame = 1 << 9,         // vInteger: slots a frame reserves
    frNeverStored = 1 << 10,  // only ever made in memory
};

constexpr std::uint16_t RoleOf(TInstruction op)
{
    switch (op) {
    case inJump: case inJumpIfFalse: case inJumpIfTrue: case inTestIfFalse: case inTestIfTrue: case inCall:
        return frJump;
    case inTryFinally: case inTryExcept:
        return frJump | frJump2;
    case inVarTest: case inVarTestInteger: case inVarTestString:
        return frJump | frLocal2;
    case inVarTestDouble:
        return frJump | frLocal1;
    case inVarTestVar:
        return frJump | frLocal2 | frLocal3;
    case inStoreVar: case inStoreVarRef: case inStoreIdxVar: case inStoreIdxVarRef:
    case inStoreVarInteger: case inStoreVarRefInteger: case inStoreVarDouble: case inStoreVarRefDouble:
    case inStoreVarString: case inStoreVarRefString: case inStoreInput: case inPushVar: case inPushIdxVar:
    case inPushVarByRef: case inWithObject:
        return frLocal;
    case inStoreVarConst: case inStoreVarRefConst:
        return frLocal | frConst;
    case inCopyVar: case inCopyVarRef:
        return frLocal | frLocal2;
    case inStoreGlobalVar: case inStoreGlobalIdxVar: case inPushGlobalVar: case inPushGlobalIdxVar:
    case inPushGlobalVarByRef:
        return frGlobal;
    case inCopyGlobalVar:
        return frGlobal | frGlobal2;
    case inPushConst:
        return frConst;
    case inPrepare: case inGlobalPrepare:
        return frFrame;
    case inBreakPoint: // its handler is the debugger's, placed while the unit runs
        return frNeverStored;
    default:
        return frNone;
    }
}

struct RoleTable {
    std::uint16_t roles[256] = {};
    constexpr RoleTable()
    {
        for (int op = 0; op < 256; ++op)
            roles[op] = op < kInstructionCount ? RoleOf(TInstruction(op)) : std::uint16_t(frNeverStored);
    }
};
constexpr RoleTable kRoles;

// Every jump lands inside the code (or just after it), every call on a routine's entry, every
// slot names a variable of the frame it is used in, every constant is one of the core constants,
// and the code's flow is as the compiler lays it out. Records are given one by one as they are
// read; what depends on later records is checked once all are there.
class TLoadedCodeCheck {
public:
    explicit TLoadedCodeCheck(int globals) : m_globals(globals), m_limit(globals) {}

    // The record at index; routine is the one an inPrepare begins.
    void Record(int index, const TSimplifiedCode &code, const TdiRoutineInfo *routine)
    {
        const std::uint16_t roles = kRoles.roles[code.OpCode];
        m_entries.push_back(code.OpCode == inPrepare);
        if (roles & (frJump | frJump2))
            m_jumps.push_back(index);
        if (roles & frFrame) {
            if (code.vInteger < 0 || code.vInteger > TdiVirtualMachine::kStackSize)
                Bad("frame size", code.vInteger, index, code);
            // The frame of the routine the code belongs to: its arguments lie below the frame
            // base, its locals (and the slots its inPrepare reserves) from the base up.
            if (routine) {
                m_lowest = -routine->ArgCount;
                m_limit = std::max(code.vInteger, routine->LocalVarCount());
            }
        }
        const auto localOk = [&](std::int32_t slot) { return slot >= m_lowest && slot < m_limit; };
        const auto globalOk = [&](std::int32_t slot) { return slot >= 0 && slot < m_globals; };
        if ((roles & frLocal) && !localOk(code.vInteger))
            Bad("variable slot", code.vInteger, index, code);
        if ((roles & frLocal1) && !localOk(code.vInteger1))
            Bad("variable slot", code.vInteger1, index, code);
        if ((roles & frLocal2) && !localOk(code.vInteger2))
            Bad("variable slot", code.vInteger2, index, code);
        if ((roles & frLocal3) && !localOk(code.vInteger3))
            Bad("variable slot", code.vInteger3, index, code);
        if ((roles & frGlobal) && !globalOk(code.vInteger))
            Bad("global slot", code.vInteger, index, code);
        if ((roles & frGlobal2) && !globalOk(code.vInteger2))
            Bad("global slot", code.vInteger2, index, code);
        if ((roles & frConst) && code.vByte >= kCoreConstCount)
            Bad("constant", code.vByte, index, code);
    }

    // The whole code, as given record by record.
    void Finish(const std::vector<TSimplifiedCode *> &list) const
    {
        const int count = int(list.size());
        const auto jumpOk = [&](std::int32_t target) { return target >= 0 && target <= count; };
        for (const int index : m_jumps) {
            const TSimplifiedCode &code = *list[std::size_t(index)];
            const std::uint16_t roles = kRoles.roles[code.OpCode];
            if ((roles & frJump) && !jumpOk(code.vInteger))
                Bad("jump target", code.vInteger, index, code);
            if (code.OpCode == inCall && (code.vInteger == count || !m_entries[std::size_t(code.vInteger)]))
                Bad("routine entry", code.vInteger, index, code);
            if ((roles & frJump2) && !jumpOk(code.vInteger2))
                Bad("jump target", code.vInteger2, index, code);
        }
        // The execution loops take each instruction's values from the stack as the compiler laid
        // them out: code made any other way is refused here rather than run.
        if (const std::optional<QString> fault = VerifyCodeFlow(list))
            Malformed(*fault);
    }

private:
    [[noreturn]] static void Bad(const char *what, std::int32_t value, int index, const TSimplifiedCode &code)
    {
        Malformed(QStringLiteral("%1 %2 of instruction %3 (%4) is out of range")
                      .arg(QLatin1String(what)).arg(value).arg(index).arg(InstructionName(code.OpCode)));
    }

    int m_globals;
    int m_lowest = 0;
    int m_limit;
    std::vector<bool> m_entries; // by position: an inPrepare
    std::vector<int> m_jumps;    // positions of the records that jump or call
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Writing

void TdiDirova::SaveImage()
{
    WriteImage({});
}

void TdiDirova::WriteImage(QByteArrayView symbolTable)
{
    try {
        ExpandDebugInfo(false);

        std::vector<const TdiClass *> implicitClasses;
        if (FScripter) {
            FScripter->Classes().ForEachImplicit([&](const TdiClass *c) { implicitClasses.push_back(c); });
        }

        ForgetImage();
        ImageWriter out(FImageBytes);

        char header[kHeaderSize] = {};
        for (int i = 0; i < kSignatureUnits; ++i)
            qToLittleEndian(std::uint16_t(kSignature[i]), header + 2 * i);
        header[kVersionAt] = char(kImageVersion);
        PutI32(header + kImplicitRefCountAt, std::int32_t(implicitClasses.size()));
        PutI32(header + kUsedUnitCountAt, FUsedUnits->Count());
        // The symbol table's size is known once it is written: patched in below.
        out.Record(header, kHeaderSize);

        for (const TdiClass *c : implicitClasses) {
            const TdiClassRef &ref = *c->ImplicitClassRef();
            char record[kClassRefSize] = {};
            PutI32(record + 0, c->Index());
            PutI32(record + 4, ref.ElementIndex);
            record[8] = ref.ElementIsMethod ? 1 : 0;
            PutI32(record + 12, std::int32_t(c->Name().size()));
            PutI32(record + 16, std::int32_t(ref.FElementName.size()));
            PutI32(record + 20, ref.ElementClassIndex);
            PutI32(record + 24, std::int32_t(ref.FElementClassName.size()));
            out.Record(record, kClassRefSize);
            out.Text(c->Name());
            out.Text(ref.FElementName);
            out.Text(ref.FElementClassName);
        }

        for (const auto &unit : *FUsedUnits) {
            char record[kUsedUnitSize] = {};
            PutI32(record + 0, std::int32_t(unit->UnitName.size()));
            record[4] = unit->IsDefault ? 1 : 0;
            record[5] = unit->IsScript ? 1 : 0;
            PutI32(record + 8, unit->DeclSourcePos);
            out.Record(record, kUsedUnitSize);
            out.Text(unit->UnitName);
        }

        const std::size_t scriptInfoAt = FImageBytes.Size();
        if (symbolTable.isEmpty())
            FScriptInfo->SaveTo(FImageBytes);
        else
            FImageBytes.Append(symbolTable.data(), std::size_t(symbolTable.size()));
        char scriptInfoSize[4];
        PutI32(scriptInfoSize, std::int32_t(FImageBytes.Size() - scriptInfoAt));
        FImageBytes.Patch(kScriptInfoSizeAt, scriptInfoSize, 4);

        for (const TSimplifiedCode *code = FFirstInstruction; code; code = code->Next) {
            std::int64_t save1 = code->vSave1;
            std::int64_t save2 = code->vSave2;
            // Bound member calls hold their handler where the binding word was: store the word
            // the compiler recorded, never an address of this process.
            if (FSolvedAddressing && (code->OpCode == inCallProc || code->OpCode == inCallClassProc)) {
                save1 = 0;
                if (!BindingWordOf(code, save2))
                    save2 = 0;
            }
            TdiImageInstruction record;
            record.OpCode = std::uint8_t(code->OpCode);
            record.Byte = code->vByte;
            record.SmallInt = code->vSmallInt;
            record.DebugInfo = code->vDebugInfo;
            record.Integer = code->vInteger;
            record.Integer1 = code->vInteger1;
            record.Save1 = save1;
            record.Save2 = save2;
            FImageBytes.AppendInstruction(record, code->vString, code->vString2);
            if (code == FLastInstruction)
                break;
        }
    } catch (const Exception &e) {
        RaiseInternalError(QStringLiteral("Unable to write stream (%1)").arg(e.Message));
    }
}

const QByteArray &TdiDirova::CodeStream() const
{
    if (FCodeStream.isEmpty() && FImageBytes.Size() > 0) {
        FCodeStream = FImageBytes.ToByteArray();
        FImageBytes.Clear();
    }
    return FCodeStream;
}

void TdiDirova::ForgetImage()
{
    FImageBytes.Clear();
    FCodeStream = QByteArray(); // inline, where clear() is a call into Qt for an empty array too
}

// ---------------------------------------------------------------------------------------------
// Code kept as its image

// After a compile the image holds everything the records do before binding: the records go,
// save the routines' entries, which the symbol table points at (the debugger, code insight and
// the refactor read them), and which become part of the list again when it is made.
std::atomic<int> &TdiDirova::ImageOnlyFrom()
{
    static std::atomic<int> from{256};
    return from;
}

void TdiDirova::KeepCodeInImage()
{
    if (FCodeInImage || FRunsOnceCompiled || !FFirstInstruction || FImageBytes.Size() == 0 || FIsDebugScript ||
        !FVirtualMachine || FCodeLine + 1 < ImageOnlyFrom().load(std::memory_order_relaxed))
        return;
    std::vector<const TSimplifiedCode *> entries;
    for (const auto &routine : FScriptInfo->Routines()) {
        if (routine->DeclarationInstruction)
            entries.push_back(routine->DeclarationInstruction);
    }
    std::sort(entries.begin(), entries.end(), std::less<>());
    entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
    // Each entry's list position; an entry outside the list keeps the records as they are.
    std::vector<int> positions(entries.size(), -1);
    std::size_t found = 0;
    int position = 0;
    for (const TSimplifiedCode *code = FFirstInstruction; code; code = code->Next, ++position) {
        const auto it = std::lower_bound(entries.begin(), entries.end(), code, std::less<>());
        if (it != entries.end() && *it == code && positions[std::size_t(it - entries.begin())] < 0) {
            positions[std::size_t(it - entries.begin())] = position;
            ++found;
        }
        if (code == FLastInstruction)
            break;
    }
    if (found != entries.size() || position != FCodeLine)
        return;
    // The kept entries in list order.
    std::vector<std::size_t> order(entries.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return positions[a] < positions[b]; });
    std::vector<std::size_t> slotOf(entries.size());
    FEntries = std::make_unique<TSimplifiedCode[]>(entries.size());
    FEntryPositions.resize(entries.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        FEntries[k] = *entries[order[k]];
        FEntries[k].Next = nullptr;
        FEntryPositions[k] = positions[order[k]];
        slotOf[order[k]] = k;
    }
    for (const auto &routine : FScriptInfo->Routines()) {
        if (!routine->DeclarationInstruction)
            continue;
        const auto it = std::lower_bound(entries.begin(), entries.end(), routine->DeclarationInstruction, std::less<>());
        routine->DeclarationInstruction = &FEntries[slotOf[std::size_t(it - entries.begin())]];
    }
    FImageCodeAt = FImageBytes.PlainSize();
    FBindingWords = {};
    FCodePool.Clear();
    FFirstInstruction = nullptr;
    FLastInstruction = nullptr;
    FCodeInImage = true;
}

void TdiDirova::MakeCode()
{
    if (!FCodeInImage)
        return;
    FCodeInImage = false;
    struct Maker {
        TdiDirova *unit;
        std::size_t nextEntry = 0;
        int position = 0;
    } maker{this};
    const auto visit = [](void *context, const TdiImageInstruction &record, QString &&text, QString &&text2) {
        Maker &m = *static_cast<Maker *>(context);
        TdiDirova &u = *m.unit;
        TSimplifiedCode *code;
        if (m.nextEntry < u.FEntryPositions.size() && u.FEntryPositions[m.nextEntry] == m.position)
            code = &u.FEntries[m.nextEntry++];
        else
            code = u.FCodePool.Add();
        code->OpCode = TInstruction(record.OpCode);
        code->vByte = record.Byte;
        code->vSmallInt = record.SmallInt;
        code->vDebugInfo = record.DebugInfo;
        code->vInteger = record.Integer;
        code->vInteger1 = record.Integer1;
        code->vSave1 = record.Save1;
        code->vSave2 = record.Save2;
        code->vString = std::move(text);
        code->vString2 = std::move(text2);
        code->Next = nullptr;
        if (u.FLastInstruction)
            u.FLastInstruction->Next = code;
        else
            u.FFirstInstruction = code;
        u.FLastInstruction = code;
        ++m.position;
    };
    if (FImageBytes.Size() > 0)
        FImageBytes.ReadInstructions(&maker, visit);
    else
        TdiImageBytes::ReadExpandedInstructions(FCodeStream.constData() + FImageCodeAt,
                                                FCodeStream.constData() + FCodeStream.size(), &maker, visit);
    if (maker.position != FCodeLine + 1 || maker.nextEntry != FEntryPositions.size())
        RaiseInternalError(QStringLiteral("The code of unit '%1' does not match its image").arg(FUnitName));
    RecordBindingWords();
    if (FSolvedAddressing && FVirtualMachine) {
        // Binding was asked for while the records were away.
        FSolvedAddressing = false;
        FVirtualMachine->SolveAbsoluteAddressing();
    }
}

// ---------------------------------------------------------------------------------------------
// Reading

void TdiDirova::LoadImage(const QByteArray &image, bool defineFormAndClass)
{
    RequireMachine();
    if (MachineRunning())
        RaiseScripterFatal(QStringLiteral("Cannot load code from stream while script is running."));
    // The image may be this unit's own code stream, which loading renews: keep a reference.
    const QByteArray stream = image;
    Clear();
    if (FScripter)
        FScripter->DoBeforeLoadCode();

    TdiClassRefs classRefs(this);
    QByteArrayView symbolTable;
    try {
        symbolTable = ReadImage(stream, classRefs, defineFormAndClass);
    } catch (const EdiInternalError &) {
        AbandonLoad();
        throw;
    } catch (const EAbort &) {
        AbandonLoad();
        throw;
    } catch (const Exception &e) {
        AbandonLoad();
        RaiseInternalError(QStringLiteral("Unable to read stream (%1)").arg(e.Message));
    }

    // The symbol table just read is the one the unit would write: its bytes go to the image as
    // they are.
    WriteImage(symbolTable);
    // Positions in the image are those of the writer's registry: the first binding checks
    // every class and member by name.
    FCheckNamesWhenBinding = true;
}

// A load that failed leaves no half-read code behind.
void TdiDirova::AbandonLoad()
{
    try {
        Clear();
    } catch (...) {
        // Only a running machine refuses, and loading never starts one.
    }
    ForgetImage();
}

QByteArrayView TdiDirova::ReadImage(const QByteArray &stream, TdiClassRefs &classRefs, bool defineFormAndClass)
{
    QByteArrayView symbolTable;
    ImageReader in(stream);

    const char *header = in.Take(kHeaderSize, "header");
    for (int i = 0; i < kSignatureUnits; ++i) {
        if (qFromLittleEndian<std::uint16_t>(header + 2 * i) != kSignature[i])
            RaiseInternalError(QStringLiteral("Invalid executable file signature"));
    }
    const int version = std::uint8_t(header[kVersionAt]);
    if (version != kImageVersion)
        RaiseInternalError(QStringLiteral("%1 not is a valid executable file version, expected %2")
                               .arg(version).arg(kImageVersion));
    const std::int32_t implicitRefCount = GetI32(header + kImplicitRefCountAt);
    const std::int32_t usedUnitCount = GetI32(header + kUsedUnitCountAt);
    const std::int32_t scriptInfoSize = GetI32(header + kScriptInfoSizeAt);
    if (implicitRefCount < 0 || usedUnitCount < 0 || scriptInfoSize < 0)
        Malformed(QStringLiteral("negative count in the header"));

    // Each record is read only when its bytes are there, so a huge count fails at the end of
    // the stream without reserving anything for it.
    for (std::int32_t i = 0; i < implicitRefCount; ++i) {
        const char *record = in.Take(kClassRefSize, "class reference");
        const QString className = in.Text(GetI32(record + 12), "class name");
        const QString elementName = in.Text(GetI32(record + 16), "member name");
        const QString elementClassName = in.Text(GetI32(record + 24), "member class name");
        classRefs.Add(GetI32(record + 0), GetI32(record + 4), GetI32(record + 20), record[8] != 0, className,
                      elementName, elementClassName);
    }

    for (std::int32_t i = 0; i < usedUnitCount; ++i) {
        const char *record = in.Take(kUsedUnitSize, "used unit");
        TdiUsedUnit *unit = FUsedUnits->Add();
        unit->UnitName = in.Text(GetI32(record + 0), "unit name");
        unit->IsDefault = record[4] != 0;
        unit->IsScript = record[5] != 0;
        unit->DeclSourcePos = GetI32(record + 8);
    }

    if (scriptInfoSize > 0) {
        const char *bytes = in.Take(scriptInfoSize, "symbol table");
        symbolTable = QByteArrayView(bytes, scriptInfoSize);
        FScriptInfo->LoadFromBytes(QByteArray::fromRawData(bytes, scriptInfoSize));
        CheckLoadedScriptInfo();
        if (defineFormAndClass) {
            if (FScriptInfo->Behavior == sbClass)
                DefineScriptClass();
            else if (FScriptInfo->Behavior == sbForm)
                DefineScriptForm();
        }
    }

    for (const auto &ref : classRefs)
        ref->CheckLoaded(*this);

    // Each record is checked, and the entry of its routine set, as it is read, while it is at
    // hand; what needs the whole code (jumps, calls, the flow) is checked from the list after.
    std::vector<TSimplifiedCode *> list;
    list.reserve(std::size_t(in.Remaining() / kDescriptorSize)); // pages are backed only as written
    TLoadTexts texts;
    TLoadedCodeCheck check(FScriptInfo->Globals().Count());
    FBindingWords.clear();
    while (in.Remaining() >= 2) {
        const char *record = in.Take(kDescriptorSize, "instruction");
        const std::uint8_t opCode = std::uint8_t(record[8]);
        if (kRoles.roles[opCode] & frNeverStored)
            Malformed(QStringLiteral("invalid instruction code %1 at instruction %2").arg(opCode).arg(FCodeLine + 1));
        TSimplifiedCode *code = AppendInstruction(TInstruction(opCode));
        code->vByte = std::uint8_t(record[9]);
        code->vSmallInt = qFromLittleEndian<std::int16_t>(record + 10);
        code->vDebugInfo = GetI32(record + 12);
        code->vInteger = GetI32(record + 16);
        code->vInteger1 = GetI32(record + 20);
        code->vSave1 = GetI64(record + 24);
        code->vSave2 = GetI64(record + 32);
        texts.Read(in, GetI32(record + 0), code->vString);
        texts.Read(in, GetI32(record + 4), code->vString2);
        check.Record(int(list.size()), *code, code->OpCode == inPrepare ? FScriptInfo->RebuildRoutineEntry(code) : nullptr);
        list.push_back(code);
        if (code->OpCode == inCallProc || code->OpCode == inCallClassProc)
            FBindingWords.emplace_back(code, code->vSave2);
    }
    FScriptInfo->SetCodeSize(int(list.size()));
    check.Finish(list);

    if (FScripter) {
        for (const auto &unit : *FUsedUnits)
            LoadLibrary(unit->UnitName, unit->IsDefault);
    }

    FCompiled = true;
    FSilentCompiled = true;
    FExpandedDebugInfo = true;
    FSolvedAddressing = false;
    for (const auto &routine : FScriptInfo->Routines()) {
        if (!routine->ExternalDll.isEmpty())
            routine->PrepareExternalClass();
    }
    SortBindingWords();
    return symbolTable;
}

// The symbol table must describe frames the machine can hold.
void TdiDirova::CheckLoadedScriptInfo() const
{
    constexpr int kSlots = TdiVirtualMachine::kStackSize;
    if (FScriptInfo->Globals().Count() > kSlots)
        Malformed(QStringLiteral("%1 globals").arg(FScriptInfo->Globals().Count()));
    for (const auto &routine : FScriptInfo->Routines()) {
        const int variables = routine->Variables().Count();
        if (routine->ArgCount < 0 || routine->ArgCount > variables || variables > kSlots)
            Malformed(QStringLiteral("routine '%1' declares %2 arguments and %3 variables")
                          .arg(routine->Name()).arg(routine->ArgCount).arg(variables));
    }
}

// ---------------------------------------------------------------------------------------------
// The image as hosts see it

void TdiDirova::LoadCodeFromStream(const QByteArray &stream)
{
    LoadImage(stream, true);
}

// Compiles this very unit when needed (never whichever unit happens to be the scripter's
// current one), then hands out a copy of its code stream.
QByteArray TdiDirova::SaveCodeToStream()
{
    if (!FCompiled)
        Compile();
    return CodeStream();
}

void TdiDirova::SaveCodeToFile(const QString &fileName)
{
    const QByteArray image = SaveCodeToStream();
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(image) != image.size())
        RaiseInternalError(QStringLiteral("Unable to save file %1").arg(fileName));
}

// A file may hold anything: it goes through the same checked reader as a stream, so a damaged
// or foreign file fails with the reader's errors and never runs.
void TdiDirova::LoadCodeFromFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    LoadCodeFromStream(file.readAll());
}

// A class or form unit loaded from an image defines its class or form again; the dialects that
// carry the directives know how.
void TdiDirova::DefineScriptClass() {}
void TdiDirova::DefineScriptForm() {}
