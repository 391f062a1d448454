// Symbol tables: routines, variables, system types, stack indexes and live values.

#include "diScriptInfo.h"

#include "diErrors.h"
#include "diRecordBlocks.h"

#include <array>
#include <utility>

// ---------------------------------------------------------------------------------------------
// Built-in type names

namespace {

// One spelling of a built-in type with its number. Numbers need not be unique, for example "pchar"
// and "pwidechar" share 10, so a number can't be turned back into one name.
struct TypeNumber {
    const char16_t *name;
    int systemType;
};

// Compared in this order; the first equal name wins.
constexpr std::array<TypeNumber, 31> kTypeNames = {{
    {u"integer", 0},     {u"boolean", 1},    {u"char", 2},       {u"extended", 3},   {u"shortstring", 4},
    {u"pointer", 5},     {u"pchar", 10},     {u"pansichar", 6},  {u"tobject", 7},    {u"class", 8},
    {u"widechar", 9},    {u"pwidechar", 10}, {u"ansistring", 11}, {u"currency", 12}, {u"variant", 13},
    {u"interface", 14},  {u"widestring", 15}, {u"int64", 16},    {u"longint", 100},  {u"cardinal", 200},
    {u"longword", 300},  {u"single", 400},   {u"byte", 502},     {u"shortint", 602}, {u"word", 709},
    {u"smallint", 809},  {u"string", 17},    {u"double", 912},   {u"real", 1012},    {u"tdatetime", 1112},
    {u"comp", 1212},
}};

} // namespace

// Scans the table from the top, ignoring ASCII case: "Integer" matches the first entry and gives
// 0, while a name found nowhere in the table falls out of the loop.
int BuiltInSystemType(QStringView typeName)
{
    for (const TypeNumber &t : kTypeNames) {
        if (SameName(typeName, QStringView(t.name)))
            return t.systemType;
    }
    // The miss value is -2 because 0 is a real type number and -1 already means "unresolved" in
    // SystemType. Callers must compare with -2 and not test for zero or below.
    return -2;
}

// ---------------------------------------------------------------------------------------------
// Variables

void TdiVariableInfo::SetTypeFromString(const QString &typeName)
{
    // The class registry is reached through the table and its script unit, and either may be
    // absent. DeclaredClass then becomes nullptr, which also drops a class resolved earlier.
    TdiDirovaInfo *table = ScriptInfo();
    TdiClasses *classes = table && table->Script() ? table->Script()->ScripterClasses() : nullptr;
    DeclaredClass = classes ? classes->ClassByName(typeName) : nullptr;
    // SystemType is worked out from TypeDecl, which this method doesn't change. TypeDecl has to
    // hold the right text before the call.
    UpdateSystemType();
}

void TdiVariableInfo::UpdateSystemType()
{
    // A built-in name wins over a declared class: TypeDecl "Word" gives 709 even when
    // DeclaredClass is set. Otherwise a class gives 7, the same number as "tobject" in the table,
    // and no class gives -1.
    const int builtIn = BuiltInSystemType(TypeDecl);
    if (builtIn != -2)
        SystemType = builtIn;
    else
        SystemType = DeclaredClass ? 7 : -1;
}

// A variable list belongs either to a table (the globals) or to a routine, so the table is found
// directly or by way of the routine. The answer is nullptr for a variable without a list.
TdiDirovaInfo *TdiVariableInfo::ScriptInfo() const
{
    if (!m_owner)
        return nullptr;
    if (m_owner->OwnerTable())
        return m_owner->OwnerTable();
    return m_owner->OwnerRoutine() ? m_owner->OwnerRoutine()->ScriptInfo() : nullptr;
}

TdiRoutineInfo *TdiVariableInfo::Routine() const
{
    if (!m_owner)
        return nullptr;
    if (m_owner->OwnerRoutine())
        return m_owner->OwnerRoutine();
    // For the globals this is whatever MainRoutine holds now, possibly nullptr, so callers have to
    // check.
    return m_owner->OwnerTable() ? m_owner->OwnerTable()->MainRoutine : nullptr;
}

bool TdiVariableInfo::IsGlobalSlot() const
{
    // Both conditions count. A Global flag on a routine's variable doesn't make it an absolute
    // slot, and neither does membership of the globals table without the flag.
    return Global && m_owner && m_owner->OwnerTable();
}

int TdiVariableInfo::VarIndex() const
{
    const int position = m_owner ? m_owner->PositionOf(this) : -1;
    if (IsGlobalSlot())
        return position;
    // Arguments sit below the frame base, locals from it up. A variable of the globals table
    // that is not marked Global counts against the main routine.
    const TdiRoutineInfo *routine = Routine();
    // With two arguments, positions 0 and 1 become -2 and -1, and the first local at position 2
    // becomes 0. This holds only while arguments come before locals in the list and ArgCount
    // matches them.
    return position - (routine ? routine->ArgCount : 0);
}

// Names are compared without regard to ASCII case and classes by pointer. TypeDecl, Global and the
// position in the list take no part in the comparison.
bool TdiVariableInfo::SameDeclaration(const TdiVariableInfo &other) const
{
    return SameName(m_varName, other.m_varName) && ArgIndex == other.ArgIndex && Modifier == other.Modifier &&
           DeclaredClass == other.DeclaredClass;
}

void TdiVariableInfo::SetVarName(const QString &name)
{
    // The comparison is exact, so a change of case alone still goes through and updates the stored
    // spelling.
    if (name == m_varName)
        return;
    // The new name is stored before the owner is told, because Renamed reads it from the variable
    // and gets just the old one as an argument.
    const QString oldName = std::exchange(m_varName, name);
    if (m_owner)
        m_owner->Renamed(this, oldName);
}

void TdiVariableInfo::Assign(const TdiVariableInfo &source)
{
    // Going through SetVarName keeps the target list's name index right; writing m_varName
    // directly would leave the entry under the old name.
    SetVarName(source.m_varName);
    DeclarationSourcePos = source.DeclarationSourcePos;
    ArgIndex = source.ArgIndex;
    Modifier = source.Modifier;
    // The class pointer is shared with the source, not copied, so both variables depend on the
    // same registry entry.
    DeclaredClass = source.DeclaredClass;
    Global = source.Global;
}

namespace {

TdiScriptInfoHost *HostOf(const TdiVariableInfo &v)
{
    TdiDirovaInfo *table = v.ScriptInfo();
    return table ? table->Script() : nullptr;
}

QString RoutineNameOf(const TdiRoutineInfo *r)
{
    return r ? r->Name() : QString();
}

// The routine entry the machine runs, when it is the variable's routine; raises otherwise.
// forWrite picks the wording of the "other routine runs" message.
Variant *LocalSlot(const TdiVariableInfo &v, TdiScriptInfoHost *host, bool forWrite)
{
    const QString routineName = RoutineNameOf(v.Routine());
    // HasMachine is asked first, so the running entry is requested only when there is a machine.
    // No host, no machine and no running routine all end in the same message.
    pSimplifiedCode running = host && host->HasMachine() ? host->RunningRoutineEntry() : nullptr;
    if (!running) {
        RaiseScriptInfoError(QStringLiteral("Variable '%1' is only available while routine '%2' is running")
                                 .arg(v.VarName(), routineName));
    }
    // The running routine is recognised by the name in its inPrepare entry, not by the entry's
    // address. The check keeps a frame offset of one routine from being applied to the frame of
    // another.
    if (running->OpCode != inPrepare || !SameName(running->vString, routineName)) {
        if (forWrite)
            RaiseScriptInfoError(QStringLiteral("Variable '%1' is not available during execution of routine '%2'")
                                     .arg(v.VarName(), routineName));
        RaiseScriptInfoError(
            QStringLiteral("Variable '%1' of routine '%2' is not available during execution of routine '%3'")
                .arg(v.VarName(), routineName, running->vString));
    }
    // VarIndex is relative to the frame here. With a stack base of 10 and two arguments, the first
    // argument is read from slot 8 and the first local from slot 10.
    return host->StackSlot(host->StackBase() + v.VarIndex());
}

} // namespace

// Globals and locals treat a missing machine differently: a global answers an empty Variant, while
// a local raises through LocalSlot, since it has no storage outside its routine's run.
Variant TdiVariableInfo::Value() const
{
    TdiScriptInfoHost *host = HostOf(*this);
    Variant *slot = nullptr;
    if (IsGlobalSlot()) {
        if (!host || !host->HasMachine())
            return Variant();
        // Reading a global can run script code, because the global initialisation is carried out
        // first if it is still due. Without it the slot would not yet hold its initial value.
        host->EnsureGlobalsInitialized();
        slot = host->StackSlot(VarIndex());
    } else {
        slot = LocalSlot(*this, host, false);
    }
    // Deref follows a reference held in the slot, so a by-reference argument answers the value it
    // refers to. A slot outside the stack arrives as nullptr and gives an empty Variant.
    return slot ? slot->Deref() : Variant();
}

void TdiVariableInfo::SetValue(const Variant &value)
{
    TdiScriptInfoHost *host = HostOf(*this);
    Variant *slot = nullptr;
    if (IsGlobalSlot()) {
        // Without a machine the write is dropped silently, matching the empty answer of Value for
        // a global.
        if (!host || !host->HasMachine())
            return;
        // Initialisation has to come before the write; if it ran afterwards, it could overwrite
        // the value just stored.
        host->EnsureGlobalsInitialized();
        slot = host->StackSlot(VarIndex());
    } else {
        slot = LocalSlot(*this, host, true);
    }
    // The slot itself is replaced, even when it held a reference.
    if (slot)
        *slot = value;
}

TdiVariableInfo *TdiVariablesInfo::GetItem(int index) const
{
    // The index is checked here, whereas At indexes the vector unchecked and suits loops that
    // already stay below Count.
    CheckListIndex(index, Count());
    return At(index);
}

using TVariableBlocks = TdiRecordBlocks<sizeof(TdiVariableInfo), alignof(TdiVariableInfo)>;
using TRoutineBlocks = TdiRecordBlocks<sizeof(TdiRoutineInfo), alignof(TdiRoutineInfo)>;

void *TdiVariableInfo::operator new(std::size_t size)
{
    // The pool hands out blocks of exactly sizeof(TdiVariableInfo), so a derived class with more
    // fields would not fit. The assertion catches that in builds where Q_ASSERT is active.
    Q_ASSERT(size == sizeof(TdiVariableInfo));
    (void)size;
    return TVariableBlocks::Take();
}

void TdiVariableInfo::operator delete(void *block)
{
    // The block goes back to the pool operator new took it from. The two operators must change
    // together, or memory would be returned to the wrong allocator.
    TVariableBlocks::Give(block);
}

void *TdiRoutineInfo::operator new(std::size_t size)
{
    // Routines have a pool of their own with their own block size, under the same rule as
    // variables: a larger derived class can't be allocated through it.
    Q_ASSERT(size == sizeof(TdiRoutineInfo));
    (void)size;
    return TRoutineBlocks::Take();
}

void TdiRoutineInfo::operator delete(void *block)
{
    TRoutineBlocks::Give(block);
}

TdiVariableInfo *TdiVariablesInfo::Add()
{
    if (m_items.empty())
        m_items.reserve(8); // a routine's arguments and locals: one block instead of four
    m_items.push_back(std::make_unique<TdiVariableInfo>(this));
    // The position is fixed at append time, which lets PositionOf answer without a search. It
    // stays valid because single items are never removed or moved.
    m_items.back()->m_position = Count() - 1;
    // A new variable has no name yet, so an existing index gets an entry under the empty name. The
    // SetVarName that follows then finds that entry and renames it.
    if (m_indexed)
        m_index.Add(QString(), Count() - 1);
    return m_items.back().get();
}

void TdiVariablesInfo::Clear()
{
    // This destroys the variables, so pointers handed out by Add or FindByName end here. Resetting
    // m_indexed makes the next lookup in a long list build the index afresh.
    m_items.clear();
    m_index.Clear();
    m_indexed = false;
}

void TdiVariablesInfo::Renamed(const TdiVariableInfo *v, const QString &oldName)
{
    // Before the first indexed lookup there is nothing to keep in step: the index will be built
    // from the names current at that time.
    if (!m_indexed)
        return;
    const int pos = PositionOf(v);
    if (pos >= 0)
        m_index.Rename(oldName, v->VarName(), pos);
}

int TdiVariablesInfo::PositionOf(const TdiVariableInfo *v) const
{
    // The owner test makes a variable of another list answer -1 and not its position over there.
    return v && v->m_owner == this ? v->m_position : -1;
}

int TdiVariablesInfo::IndexOf(QStringView name) const
{
    // Up to 16 variables are scanned from the end, so the last of several equal names wins, just
    // as m_index.Last does for longer lists. Both branches must agree, or a lookup would change
    // its answer when the 17th variable is added.
    if (Count() <= kScanLimit) {
        for (int i = Count() - 1; i >= 0; --i) {
            if (SameName(m_items[std::size_t(i)]->VarName(), name))
                return i;
        }
        return -1;
    }
    // This const lookup writes the mutable index on first use, so even simultaneous lookups in one
    // list need outside synchronisation.
    if (!m_indexed) {
        m_index.Clear();
        for (int i = 0; i < Count(); ++i)
            m_index.Add(m_items[std::size_t(i)]->VarName(), i);
        m_indexed = true;
    }
    return m_index.Last(name);
}

TdiVariableInfo *TdiVariablesInfo::FindByName(QStringView name) const
{
    const int i = IndexOf(name);
    return i < 0 ? nullptr : At(i);
}

void TdiVariablesInfo::Assign(const TdiVariablesInfo &source)
{
    // Without this test Clear would destroy the source's items before they were copied.
    if (&source == this)
        return;
    Clear();
    // Copies are appended in source order, which gives each the same position as its original and
    // so keeps stack offsets unchanged.
    for (const auto &v : source)
        Add()->Assign(*v);
}

// ---------------------------------------------------------------------------------------------
// Routines

TdiRoutineInfo::TdiRoutineInfo(TdiRoutinesInfo *owner) : m_owner(owner), m_variables(this, nullptr) {}

void TdiRoutineInfo::SetName(const QString &name)
{
    if (name == m_name)
        return;
    // As with variables, the new name is in place before the list is told, and the old one is
    // passed along so its entry can be found.
    const QString oldName = std::exchange(m_name, name);
    if (m_owner)
        m_owner->Renamed(this, oldName);
}

TdiDirovaInfo *TdiRoutineInfo::ScriptInfo() const
{
    return m_owner ? m_owner->ScriptInfo() : nullptr;
}

TdiClasses *TdiRoutineInfo::Classes() const
{
    TdiDirovaInfo *table = ScriptInfo();
    return table && table->Script() ? table->Script()->ScripterClasses() : nullptr;
}

void TdiRoutineInfo::SetResultTypeDecl(const QString &typeDecl)
{
    // The text is kept even when no class of that name is found, as with a plain type such as
    // Integer when the registry has no class for it.
    m_resultTypeDecl = typeDecl;
    SetResultClassName(typeDecl);
}

void TdiRoutineInfo::SetResultClassName(const QString &name)
{
    TdiClasses *classes = Classes();
    // The class is resolved once, at this call. A class registered later isn't picked up until the
    // name is set again, and a failed lookup clears the earlier class.
    m_resultClass = classes ? classes->ClassByName(name) : nullptr;
}

TdiVariableInfo *TdiRoutineInfo::DeclareVariable(const QString &name, int sourcePos, int argIndex,
                                                 TdiArgumentModifier modifier)
{
    // The check comes before Add, so a refused argument leaves neither a half-declared variable
    // nor a changed ArgCount behind.
    if (modifier == moVar && argIndex >= 0 && !TdiArgMask::InRange(argIndex)) {
        RaiseScriptInfoError(QStringLiteral("Argument '%1' of routine '%2' cannot be passed by reference: "
                                            "a routine has at most %3 such arguments")
                                 .arg(name, m_name)
                                 .arg(TdiArgMask::Capacity));
    }
    TdiVariableInfo *v = m_variables.Add();
    v->SetVarName(name);
    v->DeclarationSourcePos = sourcePos;
    v->ArgIndex = argIndex;
    v->Modifier = modifier;
    // Declare all arguments before the locals, since VarIndex subtracts ArgCount from positions.
    // Declaring A with index 0, B with index 1 as moVar and then a local gives ArgCount 2, mask
    // bit 1 set and offsets -2, -1 and 0. Offsets aren't final until the last argument is in.
    if (argIndex >= 0) {
        ++ArgCount;
        if (modifier == moVar)
            ByRefArgMask.Set(argIndex);
    }
    return v;
}

void TdiRoutineInfo::PrepareExternalClass()
{
    TdiDirovaInfo *table = ScriptInfo();
    // With a script unit the error is reported at the parser's position; a table standing alone
    // has no parser, so the bare exception is thrown.
    if (table && table->Script())
        table->Script()->ReportCompileError(QStringLiteral("Dll calls not allowed in this platform."));
    else
        throw EdiCompileError(QStringLiteral("Dll calls not allowed in this platform."));
}

void TdiRoutineInfo::Assign(const TdiRoutineInfo &source)
{
    // Copying the variables doesn't count arguments or set mask bits, as DeclareVariable would, so
    // ArgCount and ByRefArgMask are taken over separately below.
    m_variables.Assign(source.m_variables);
    SetName(source.m_name);
    DeclarationInstruction = source.DeclarationInstruction;
    IsFunction = source.IsFunction;
    ArgCount = source.ArgCount;
    ByRefArgMask = source.ByRefArgMask;
    ResultIndex = source.ResultIndex;
    CallingConvention = source.CallingConvention;
    ExternalDll = source.ExternalDll;
    ExternalName = source.ExternalName;
    m_resultTypeDecl = source.m_resultTypeDecl;
    m_resultClass = source.m_resultClass;
}

TdiRoutineInfo *TdiRoutinesInfo::Add()
{
    return m_list.Append(std::make_unique<TdiRoutineInfo>(this));
}

void TdiRoutinesInfo::GetNames(QStringList &names) const
{
    names.clear();
    for (const auto &r : m_list)
        names.append(r->Name());
}

void TdiRoutinesInfo::Assign(const TdiRoutinesInfo &source)
{
    if (&source == this)
        return;
    // The old routines are destroyed here, so pointers to them, a table's MainRoutine included,
    // have to be set again by the caller.
    m_list.Clear();
    for (const auto &r : source)
        Add()->Assign(*r);
}

// ---------------------------------------------------------------------------------------------
// The table

TdiDirovaInfo::TdiDirovaInfo(TdiScriptInfoHost *script)
    : m_script(script), m_routines(this), m_globals(nullptr, this)
{
}

TdiDirovaInfo::~TdiDirovaInfo() = default;

void TdiDirovaInfo::Clear()
{
    // MainRoutine points into the routine list and must not outlive it. The script unit and the
    // code size are left as they are.
    MainRoutine = nullptr;
    m_routines.Clear();
    m_globals.Clear();
    FormResource.clear();
    ScriptClassName.clear();
    Behavior = sbNormal;
    UnitName.clear();
}

TdiRoutineInfo *TdiDirovaInfo::RoutineByName(QStringView name) const
{
    // With equal names the first routine is found, whereas a variable lookup answers the last one.
    const int i = m_routines.IndexOf(name);
    return i < 0 ? nullptr : m_routines.At(i);
}

TdiRoutineInfo *TdiDirovaInfo::DeclareRoutine(const QString &name, pSimplifiedCode entry, bool isFunction)
{
    TdiRoutineInfo *r = m_routines.Add();
    r->SetName(name);
    r->DeclarationInstruction = entry;
    r->IsFunction = isFunction;
    return r;
}

TdiRoutineInfo *TdiDirovaInfo::RebuildRoutineEntry(pSimplifiedCode entry)
{
    TdiRoutineInfo *r = RoutineByName(entry->vString);
    // An entry whose routine is already in the table reuses it and keeps its variables and flags;
    // only the name's spelling and the entry are replaced. A missing routine starts with default
    // values.
    if (!r)
        r = m_routines.Add();
    r->SetName(entry->vString);
    r->DeclarationInstruction = entry;
    return r;
}
