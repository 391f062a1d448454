/*
 * Gives scripts the members of three string-list classes. RegisterTo applies the same two tables,
 * kMethods and kProperties, to TStrings, TStringList and TVdStringList, then adds the Duplicates
 * constants to the system library if there is one. When a script uses a member, the engine calls
 * the procedure in its row, which finds the list through the machine's current object and reads
 * the index and value from the machine. Some rows point at the bridge's procedures, the others at
 * those defined here. The TVdStringList destructor reports the dying list to the bridge.
 */
#include "Vd.ScriptStringList.h"

#include "Vd.ScriptArgs.h"
#include "Vd.VandrelRttiBridge.h"

#include "System.Classes.h"
#include "diConvert.h"
#include "diRegistryTable.h"
#include "diScripter.h"
#include "diVirtualMachine.h"

namespace {

using M = TdiVirtualMachine;
using namespace VdArgs;

// The engine counts a handler as set only with both halves: the procedures carry this as data.
int g_dataTag;
// Just the address counts: the procedures here ignore their first argument, and the int itself is
// not read.
void *const kData = &g_dataTag;

TStrings *List(M *m)
{
    // Gives null when the current object is not a TStrings, so each caller tests the result; the
    // getters then answer with an empty string or false, and the setters do nothing.
    return dynamic_cast<TStrings *>(m->CurrentObject());
}

// The members the bridge also gives the framework's list classes are the bridge's own
// procedures (Vd.VandrelRttiBridge.Members): this step runs after the bridge's, and a second
// copy here would shadow them.
using B = TVandrelRttiBridge;

// --- Properties of this step's own -------------------------------------------------------------

void ValuesGetProc(void *, M *m)
{
    TStrings *list = List(m);
    m->ReturnOutputArg(Variant(list ? list->Values(VariantToText(m->GetArrayIndex(0))) : QString()));
}

void ValuesSetProc(void *, M *m)
{
    // The bracket index holds the name and input argument 0 the new value: Values['a'] := 'b'
    // becomes SetValue("a", "b").
    if (TStrings *list = List(m))
        list->SetValue(VariantToText(m->GetArrayIndex(0)), m->GetInputArgAsString(0));
}

// Out of range raises as the list's other indexed members do.
void NamesGetProc(void *, M *m)
{
    TStrings *list = List(m);
    m->ReturnOutputArg(Variant(list ? list->Names(VariantToInteger(m->GetArrayIndex(0))) : QString()));
}

void DelimiterGetProc(void *, M *m)
{
    TStrings *list = List(m);
    m->ReturnOutputArg(Variant(list ? QString(list->Delimiter) : QString()));
}

void DelimiterSetProc(void *, M *m)
{
    const QString text = m->GetInputArgAsString(0);
    // An empty string leaves the delimiter as it was, since at(0) needs a character. From a longer
    // text the first character is taken: ";," sets ";".
    if (TStrings *list = List(m); list && !text.isEmpty())
        list->Delimiter = text.at(0);
}

void StrictDelimiterGetProc(void *, M *m)
{
    TStrings *list = List(m);
    m->ReturnOutputArg(Variant(list && list->StrictDelimiter));
}

void StrictDelimiterSetProc(void *, M *m)
{
    if (TStrings *list = List(m))
        list->StrictDelimiter = m->GetInputArgAsBoolean(0);
}

void DelimitedTextGetProc(void *, M *m)
{
    TStrings *list = List(m);
    m->ReturnOutputArg(Variant(list ? list->GetDelimitedText() : QString()));
}

void DelimitedTextSetProc(void *, M *m)
{
    if (TStrings *list = List(m))
        list->SetDelimitedText(m->GetInputArgAsString(0));
}

void CommaTextGetProc(void *, M *m)
{
    TStrings *list = List(m);
    m->ReturnOutputArg(Variant(list ? list->GetCommaText() : QString()));
}

void CommaTextSetProc(void *, M *m)
{
    if (TStrings *list = List(m))
        list->SetCommaText(m->GetInputArgAsString(0));
}

const TdiMethodRow kMethods[] = {
    {u"SaveToFile", 2, tkNone, &B::StringsSaveToFileProc, false, 1, u"FileName:String;Encoding:TObject"},
    {u"LoadFromFile", 2, tkNone, &B::StringsLoadFromFileProc, false, 1, u"FileName:String;Encoding:TObject"},
    {u"Add", 1, tkInteger, &B::StringsAddProc, false, 1, u"S:String"},
    {u"Insert", 2, tkNone, &B::StringListInsertProc, false, 2, u"Index:Integer;S:String"},
    {u"Delete", 1, tkNone, &B::StringsDeleteProc, false, 1, u"Index:Integer"},
    {u"Clear", 0, tkNone, &B::StringsClearProc, false, 0, nullptr},
    {u"IndexOf", 1, tkInteger, &B::StringsIndexOfProc, false, 1, u"S:String"},
};

// One row of kProperties. IndexCount is the number of bracket indexes a script writes: 0 for
// Count, 1 for Strings[i] or Values['a'].
struct TProperty {
    const char16_t *Name;
    TdiTypeKind Kind;
    TGenericProcCode Getter;
    TGenericProcCode Setter; // nullptr: read-only
    int IndexCount;
};

const TProperty kProperties[] = {
    {u"Count", tkInteger, &B::StringsCountGetProc, nullptr, 0},
    {u"Capacity", tkInteger, &B::StringListCapacityGetProc, &B::StringListCapacitySetProc, 0},
    {u"Sorted", tkVariant, &B::StringListSortedGetProc, &B::StringListSortedSetProc, 0},
    {u"Text", tkString, &B::StringsTextGetProc, &B::StringsTextSetProc, 0},
    {u"Strings", tkString, &B::StringsItemGetProc, &B::StringsItemSetProc, 1},
    {u"Values", tkString, &ValuesGetProc, &ValuesSetProc, 1},
    {u"Names", tkString, &NamesGetProc, nullptr, 1},
    {u"Delimiter", tkString, &DelimiterGetProc, &DelimiterSetProc, 0},
    {u"StrictDelimiter", tkVariant, &StrictDelimiterGetProc, &StrictDelimiterSetProc, 0},
    {u"DelimitedText", tkString, &DelimitedTextGetProc, &DelimitedTextSetProc, 0},
    {u"CommaText", tkString, &CommaTextGetProc, &CommaTextSetProc, 0},
};

// The Duplicates values, as the list's Duplicates property numbers them.
const TdiConstantRow kDuplicatesConstants[] = {
    {u"dupIgnore", int(TDuplicates::dupIgnore)},
    {u"dupAccept", int(TDuplicates::dupAccept)},
    {u"dupError", int(TDuplicates::dupError)},
};

void DefineMembers(TdiClass &c)
{
    DefineMethodRows(c, kMethods, kData);
    for (const TProperty &p : kProperties) {
        // A row without a setter gets an empty handler instead of a null procedure paired with
        // kData, so neither half is set and the property stays read-only.
        TdiProperty *property = c.DefineProp(RowText(p.Name), p.Kind, TGenericProc{p.Getter, kData},
                                             p.Setter ? TGenericProc{p.Setter, kData} : TGenericProc{}, nullptr,
                                             false, p.IndexCount);
        // "List[i]" reads and writes the lines.
        if (p.Getter == &B::StringsItemGetProc)
            c.SetDefaultProperty(property);
    }
}

} // namespace

TVdStringList::~TVdStringList()
{
    // This body runs before the TStringList part is destroyed, so the memory is still in use when
    // the hook receives the address.
    if (TVandrelRttiBridge::ObjectDestroyedHook)
        TVandrelRttiBridge::ObjectDestroyedHook(this);
}

void TVdScriptStringList::RegisterTo(TdiCustomScripter *scripter)
{
    // The members are defined on each class by itself, so a new row in either table reaches all
    // three.
    DefineMembers(*scripter->DefineClass(&TStrings::staticMetaObject));
    DefineMembers(*scripter->DefineClass(&TStringList::staticMetaObject));
    DefineMembers(*scripter->DefineClass(&TVdStringList::staticMetaObject));
    if (TdiClass *system = scripter->SystemLibrary())
        AddConstantRows(*system, kDuplicatesConstants);
}
