#pragma once
// A small assembler that turns text into an instruction list, so tests can drive the machine
// without the compiler.
//
// One instruction a line: an optional "label:", the instruction's name without "in", then
// fields. A bare first operand is vInteger. Fields: i= i1= i2= i3= (32-bit integers, or @label
// for a label's position), b= (vByte), sm= (vSmallInt), d= (vDouble), v= (valueInt64),
// u= (valueUInt64, sets vByte 1), s= and s2= (text, in single quotes when it holds blanks;
// '' is a quote), line= and col= (source position, by default the text line and column 1),
// proc= (the handler a CallProc is bound to, see DefineProc). ";" starts a comment.
//
//     GlobalPrepare 1
//     PushInteger v=5
//     StoreGlobalVar 0
//   main:
//     Prepare 0
//     PushGlobalVar 0
//     Ret
//
// The unit also plays the scripter and a tiny class registry: named handlers, classes with a
// parent, objects of those classes, and default-property setters.

#include "diMachineHost.h"
#include "diVirtualMachine.h"

#include <QHash>
#include <QString>
#include <deque>
#include <functional>
#include <map>
#include <memory>

class TTestUnit : public IdiScriptHost, public IdiClassResolver {
public:
    using THandler = std::function<void(TdiVirtualMachine *)>;

    TTestUnit() = default;
    explicit TTestUnit(const QString &source) { Assemble(source); }

    // Replaces the code; raises std::invalid_argument for text it cannot read.
    void Assemble(const QString &source);
    TSimplifiedCode &At(int position) { return m_code[std::size_t(position)]; }

    void DefineProc(const QString &name, THandler handler);
    void DefineParams(const QString &label, int count, std::vector<bool> isVar = {});
    // A registry class (answered as a 64-bit reference); parent may be 0.
    std::int64_t DefineClass(const QString &name, std::int64_t parent = 0);
    void SetObjectClass(const TObject *object, std::int64_t registryClass);
    void SetDefaultProperty(std::int64_t registryClass, const QString &name, int indexCount, THandler setter);

    // IdiScriptHost
    pSimplifiedCode FirstInstruction() const override;
    int InstructionCount() const override { return int(m_code.size()); }
    bool AddressesSolved() const override { return m_solved; }
    void SetAddressesSolved(bool solved) override { m_solved = solved; }
    bool HasRoutine(const QString &label) const override;
    int ParameterCount(const QString &label) const override;
    bool IsVarParameter(const QString &label, int index) const override;
    IdiClassResolver *Classes() override { return this; }
    bool DoDebugHook() override;
    std::function<bool()> DebugHook;

    // IdiClassResolver
    std::int64_t FindClass(const QString &name) override;
    std::int64_t ClassByIndex(int index) override;
    bool ObjectIsA(TObject *object, std::int64_t registryClass) override;
    bool FindDefaultPropertySetter(TObject *object, DefaultProperty &property) override;
    void BindMember(TdiVirtualMachine &machine, TSimplifiedCode &code) override;

private:
    struct ClassInfo {
        QString Name;
        std::int64_t Parent = 0;
        QString DefaultName;
        int DefaultIndexCount = 0;
        THandler *DefaultSetter = nullptr;
    };
    TGenericProc ProcOf(THandler *handler);

    std::deque<TSimplifiedCode> m_code;
    std::map<int, QString> m_procOf; // position -> handler name
    std::deque<THandler> m_handlers;
    QHash<QString, THandler *> m_handlerByName;
    QHash<QString, std::pair<int, std::vector<bool>>> m_params;
    std::deque<ClassInfo> m_classes; // a class reference is 1 + its index
    QHash<const TObject *, std::int64_t> m_objectClass;
    bool m_solved = false;
};

// A machine for tests: TBaseScripterMachine over a test unit.
class TTestMachine : public TBaseScripterMachine {
public:
    explicit TTestMachine(TTestUnit &unit) : TBaseScripterMachine(&unit) {}
};
