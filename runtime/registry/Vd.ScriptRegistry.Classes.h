#pragma once
// The class steps of the central registration, kept as tables of rows:
// - RegisterFmxBaseClasses: the framework's base classes, the script form class TForm with its
//   members, the names TScriptForm and TBaseForm, the basis form classes and the stubs under
//   the names of their design handlers;
// - RegisterComponentClasses: the component classes with the members they get by hand, then
//   the factory methods of TForm, then the integer constants.
//
// Rows name classes and handlers by text and are resolved when a scripter is prepared, through
// TVdScriptClassSupply: the component libraries sit above the runtime and supply their classes
// and handlers when they start. A row whose class or handler is not supplied is left out (and
// reported through the optional list), so the tables can list the whole script API today.
//
// TScriptForm and TBaseForm name the engine's script form class (TScriptForm, the framework
// form every script form is made of); see docs/runtime.md.

#include "diClasses.h"
#include "diRegistryTable.h"
#include "diRttiDefine.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <span>

class TdiCustomScripter;

enum class TVdRowKind : std::uint8_t { Method, ClassMethod, Property };

// One member of a class. Handler names without a class ("FormShowProc") belong to the class the
// table names as its handler owner; "TVdNativeFactory.ComboBoxAddItemProc" names its own.
struct TVdMemberRow {
    TVdRowKind Kind = TVdRowKind::Method;
    const char16_t *Name = nullptr;
    int Count = 0;                        // methods: arguments; properties: indexes
    int Optional = -1;                    // methods: trailing arguments that may be left out; -1: all
    TdiTypeKind Type = tkNone;            // result or property kind
    const char16_t *Handler = nullptr;    // method or getter; nullptr: write-only property
    const char16_t *Setter = nullptr;     // nullptr: read-only property
    const char16_t *ValueClass = nullptr; // script class of a tkClass result or property
    const char16_t *Hints = nullptr;
};

constexpr TVdMemberRow VdMethod(const char16_t *name, int args, TdiTypeKind result, const char16_t *handler,
                                const char16_t *hints = nullptr, const char16_t *resultClass = nullptr)
{
    return {TVdRowKind::Method, name, args, -1, result, handler, nullptr, resultClass, hints};
}
constexpr TVdMemberRow VdClassMethod(const char16_t *name, int args, TdiTypeKind result, const char16_t *handler,
                                     const char16_t *hints = nullptr, const char16_t *resultClass = nullptr)
{
    return {TVdRowKind::ClassMethod, name, args, -1, result, handler, nullptr, resultClass, hints};
}
// A method of which only the last `optional` arguments may be left out.
constexpr TVdMemberRow VdMethodOpt(const char16_t *name, int args, int optional, TdiTypeKind result,
                                   const char16_t *handler, const char16_t *hints)
{
    return {TVdRowKind::Method, name, args, optional, result, handler, nullptr, nullptr, hints};
}
constexpr TVdMemberRow VdProp(const char16_t *name, TdiTypeKind type, const char16_t *getter,
                              const char16_t *setter = nullptr, const char16_t *propertyClass = nullptr,
                              int indexes = 0)
{
    return {TVdRowKind::Property, name, indexes, 0, type, getter, setter, propertyClass, nullptr};
}

// Members defined on a class that is already registered under ClassName.
struct TVdMemberBlock {
    const char16_t *ClassName = nullptr;
    const char16_t *HandlerOwner = nullptr;
    std::span<const TVdMemberRow> Rows;
};

// A class defined from run-time type information, with members defined right after it.
struct TVdClassRow {
    const char16_t *HostName = nullptr;   // the name its host class is supplied under
    const char16_t *ScriptName = nullptr; // nullptr: the host name
    bool Recursive = false;
    TRedefineOption Redefine = roNone;
    TVdMemberBlock Members = {};          // Members.ClassName unused: the class just defined
};

class TVdScriptClassRegistry {
public:
    TVdScriptClassRegistry() = delete;

    // The framework's base classes and the script form class (the third registration step).
    static void RegisterFmxBaseClasses(TdiCustomScripter &scripter, QStringList *missing = nullptr);
    // Component classes, the factory methods of TForm, then the 304 constants (step fifteen).
    static void RegisterComponentClasses(TdiCustomScripter &scripter, QStringList *missing = nullptr);

    // The parts of those steps, in their order.
    static void RegisterFormClass(TdiCustomScripter &scripter, const char16_t *className, QStringList *missing);
    static void RegisterFormHandlerStubs(TdiCustomScripter &scripter, QStringList *missing);
    static void RegisterFormHandlerStub(TdiCustomScripter &scripter, const QString &className, const QString &name,
                                        int argCount);
    static void RegisterComponentFamilies(TdiCustomScripter &scripter, QStringList *missing);
    static void RegisterFactoryMethods(TdiCustomScripter &scripter, QStringList *missing);
    static void RegisterConstants(TdiCustomScripter &scripter);
    // Once every class is registered: the persistent parts the registered classes hand out
    // through their properties (a brush's gradient stops, a list view's appearance objects),
    // with their public methods. A part defined only when a script first meets it would offer
    // its properties alone.
    static void DefineHandedOutParts(TdiCustomScripter &scripter);

    // The string-list members (handlers of the bridge): the script string list gets them here,
    // the framework's TStrings and TStringList from the framework family.
    static TVdMemberBlock StringListMembers(const char16_t *className);
    // The 304 constants, in their order.
    static std::span<const TdiConstantRow> Constants();

    // --- Rows --------------------------------------------------------------------------------
    // Defines the class row and its members; nullptr when its host class is not supplied.
    static TdiClass *DefineClassRow(TdiCustomScripter &scripter, const TVdClassRow &row, QStringList *missing);
    // Defines every row the supply can serve on c, in order.
    static void DefineMemberRows(TdiCustomScripter &scripter, TdiClass &c, const TVdMemberBlock &block,
                                 QStringList *missing);
    // The block on its registered class; nothing (but a note) when the class is not registered.
    static void DefineMemberBlock(TdiCustomScripter &scripter, const TVdMemberBlock &block, QStringList *missing);
};
