/*
 * Gives scripts the methods and properties of string lists, as native procedures bound through two
 * tables. Each procedure casts the machine's current object to a list, reads its arguments or
 * array index, and hands any result back with ReturnOutputArg. When the object is not a list of
 * the needed type, a getter still returns a neutral value (0, False, empty text) and a setter or
 * procedure does nothing. DefineMembers turns both tables into class members, and RegisterTo
 * applies them to three classes. The destructor at the end reports a dying list to the bridge's
 * hook.
 */
#include "Vd.ScriptStringList.h"

#include "Vd.ScriptArgs.h"
#include "Vd.VandrelRttiBridge.h"

#include "System.Classes.h"
#include "diConvert.h"
#include "diRegistryTable.h"
#include "diScripter.h"
#include "diVirtualMachine.h"

#include <QFile>
#include <QStringConverter>

namespace {

using M = TdiVirtualMachine;
using namespace VdArgs;

// The engine counts a handler as set only with both halves: the procedures carry this as data.
int g_dataTag;
// The procedures ignore this pointer; it only has to be non-null.
void *const kData = &g_dataTag;

// The object the running call was made on, or nullptr when it is not a list. It is looked up anew
// on each call, so no list pointer outlives the call that used it.
TStrings *List(M *m)
{
    return dynamic_cast<TStrings *>(m->CurrentObject());
}

// Sorting belongs to TStringList and not to its base TStrings, so the members that need it cast
// further down. A list of another kind gives nullptr here although List accepts it.
TStringList *SortedList(M *m)
{
    return dynamic_cast<TStringList *>(m->CurrentObject());
}

// --- Methods ---------------------------------------------------------------------------------

void AddProc(void *, M *m)
{
    // The return value is the index that Add reports, or -1 when there is no list.
    TStrings *list = List(m);
    m->ReturnOutputArg(Variant(list ? list->Add(Str(m, 0)) : -1));
}

void InsertProc(void *, M *m)
{
    if (TStrings *list = List(m))
        list->Insert(Int(m, 0), Str(m, 1));
}

void DeleteProc(void *, M *m)
{
    if (TStrings *list = List(m))
        list->Delete(Int(m, 0));
}

// Clear takes no arguments, so its table row carries no hint text.
void ClearProc(void *, M *m)
{
    if (TStrings *list = List(m))
        list->Clear();
}

void IndexOfProc(void *, M *m)
{
    TStrings *list = List(m);
    m->ReturnOutputArg(Variant(list ? list->IndexOf(Str(m, 0)) : -1));
}

// Files are UTF-8; reading drops a byte-order mark and splits at CR, LF and CR LF.
void SaveToFileProc(void *, M *m)
{
    TStrings *list = List(m);
    if (!list)
        return;
    const QString fileName = Str(m, 0);
    QFile file(fileName);
    // Truncate empties an existing file at opening, so its old content is gone even if the write
    // then fails. The two-argument arg() replaces both places in one pass, so a file name that
    // itself contains "%2" stays intact in the message.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
    const QByteArray bytes = list->GetText().toUtf8();
    // A short write counts as a failure too: the number of bytes written must match the encoded
    // size, not the number of characters.
    if (file.write(bytes) != bytes.size())
        throw EWriteError(QStringLiteral("Stream write error: %1").arg(file.errorString()));
}

void LoadFromFileProc(void *, M *m)
{
    TStrings *list = List(m);
    if (!list)
        return;
    const QString fileName = Str(m, 0);
    QFile file(fileName);
    // The error is raised before the list is touched, so a file that cannot be opened leaves the
    // old lines in place.
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    QString text = QString::fromUtf8(file.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    list->SetText(text);
}

// --- Properties --------------------------------------------------------------------------------

void CountGetProc(void *, M *m)
{
    TStrings *list = List(m);
    m->ReturnOutputArg(Variant(list ? list->Count() : 0));
}

void CapacityGetProc(void *, M *m)
{
    TStringList *list = SortedList(m);
    m->ReturnOutputArg(Variant(list ? list->Count() : 0));
}

// Assigning Capacity is accepted and has no effect; reading it back gives the line count.
void CapacitySetProc(void *, M *) {}

void SortedGetProc(void *, M *m)
{
    TStringList *list = SortedList(m);
    m->ReturnOutputArg(Variant(list && list->GetSorted()));
}

// Only a TStringList takes the flag; on any other list the assignment is ignored.
void SortedSetProc(void *, M *m)
{
    if (TStringList *list = SortedList(m))
        list->SetSorted(m->GetInputArgAsBoolean(0));
}

void TextGetProc(void *, M *m)
{
    TStrings *list = List(m);
    m->ReturnOutputArg(Variant(list ? list->GetText() : QString()));
}

void TextSetProc(void *, M *m)
{
    if (TStrings *list = List(m))
        list->SetText(m->GetInputArgAsString(0));
}

// An index outside the list reads as empty text and writes nothing.
void StringsGetProc(void *, M *m)
{
    TStrings *list = List(m);
    const int index = VariantToInteger(m->GetArrayIndex(0));
    m->ReturnOutputArg(Variant(list && index >= 0 && index < list->Count() ? list->Get(index) : QString()));
}

// For an indexed property the index comes from GetArrayIndex and the assigned value is input
// argument 0. With three lines, indexes 0 to 2 are written, while -1 and 3 are dropped, so an
// assignment never lengthens the list.
void StringsSetProc(void *, M *m)
{
    TStrings *list = List(m);
    const int index = VariantToInteger(m->GetArrayIndex(0));
    if (list && index >= 0 && index < list->Count())
        list->Put(index, m->GetInputArgAsString(0));
}

void ValuesGetProc(void *, M *m)
{
    TStrings *list = List(m);
    m->ReturnOutputArg(Variant(list ? list->Values(VariantToText(m->GetArrayIndex(0))) : QString()));
}

// The array index is a name here, not a number: in Values['a'] := 'b' the index is "a" and input
// argument 0 is "b".
void ValuesSetProc(void *, M *m)
{
    if (TStrings *list = List(m))
        list->SetValue(VariantToText(m->GetArrayIndex(0)), m->GetInputArgAsString(0));
}

void NamesGetProc(void *, M *m)
{
    TStrings *list = List(m);
    // The same range check as for Strings: an index outside the list gives empty text.
    const int index = VariantToInteger(m->GetArrayIndex(0));
    m->ReturnOutputArg(Variant(list && index >= 0 && index < list->Count() ? list->Names(index) : QString()));
}

void DelimiterGetProc(void *, M *m)
{
    TStrings *list = List(m);
    m->ReturnOutputArg(Variant(list ? QString(list->Delimiter) : QString()));
}

// Only the first character counts, so ";," sets ";". Empty text has no first character and leaves
// the delimiter as it was.
void DelimiterSetProc(void *, M *m)
{
    const QString text = m->GetInputArgAsString(0);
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

// The number after the flag says how many trailing arguments may be left out. SaveToFile and
// LoadFromFile take two and allow one to be omitted, the Encoding, which their procedures do not
// read. Insert may omit both, which then read as index 0 and empty text.
const TdiMethodRow kMethods[] = {
    {u"SaveToFile", 2, tkNone, &SaveToFileProc, false, 1, u"FileName:String;Encoding:TObject"},
    {u"LoadFromFile", 2, tkNone, &LoadFromFileProc, false, 1, u"FileName:String;Encoding:TObject"},
    {u"Add", 1, tkInteger, &AddProc, false, 1, u"S:String"},
    {u"Insert", 2, tkNone, &InsertProc, false, 2, u"Index:Integer;S:String"},
    {u"Delete", 1, tkNone, &DeleteProc, false, 1, u"Index:Integer"},
    {u"Clear", 0, tkNone, &ClearProc, false, 0, nullptr},
    {u"IndexOf", 1, tkInteger, &IndexOfProc, false, 1, u"S:String"},
};

// One row per script property; IndexCount is 0 for a plain property and 1 for one read with an
// index in brackets.
struct TProperty {
    const char16_t *Name;
    TdiTypeKind Kind;
    TGenericProcCode Getter;
    TGenericProcCode Setter; // nullptr: read-only
    int IndexCount;
};

const TProperty kProperties[] = {
    {u"Count", tkInteger, &CountGetProc, nullptr, 0},
    {u"Capacity", tkInteger, &CapacityGetProc, &CapacitySetProc, 0},
    {u"Sorted", tkVariant, &SortedGetProc, &SortedSetProc, 0},
    {u"Text", tkString, &TextGetProc, &TextSetProc, 0},
    {u"Strings", tkString, &StringsGetProc, &StringsSetProc, 1},
    {u"Values", tkString, &ValuesGetProc, &ValuesSetProc, 1},
    {u"Names", tkString, &NamesGetProc, nullptr, 1},
    {u"Delimiter", tkString, &DelimiterGetProc, &DelimiterSetProc, 0},
    {u"StrictDelimiter", tkVariant, &StrictDelimiterGetProc, &StrictDelimiterSetProc, 0},
    {u"DelimitedText", tkString, &DelimitedTextGetProc, &DelimitedTextSetProc, 0},
    {u"CommaText", tkString, &CommaTextGetProc, &CommaTextSetProc, 0},
};

void DefineMembers(TdiClass &c)
{
    // A row without a setter passes an empty TGenericProc, with neither code nor data, which is
    // what makes Count and Names read-only.
    DefineMethodRows(c, kMethods, kData);
    for (const TProperty &p : kProperties) {
        TdiProperty *property = c.DefineProp(RowText(p.Name), p.Kind, TGenericProc{p.Getter, kData},
                                             p.Setter ? TGenericProc{p.Setter, kData} : TGenericProc{}, nullptr,
                                             false, p.IndexCount);
        // "List[i]" reads and writes the lines.
        if (p.Getter == &StringsGetProc)
            c.SetDefaultProperty(property);
    }
}

} // namespace

// The slot may be empty, so it is tested first. The hook runs before the base classes are
// destroyed, so the pointer still refers to an existing list during the call.
TVdStringList::~TVdStringList()
{
    if (TVandrelRttiBridge::ObjectDestroyedHook)
        TVandrelRttiBridge::ObjectDestroyedHook(this);
}

void TVdScriptStringList::RegisterTo(TdiCustomScripter *scripter)
{
    // All three classes share the same tables. That works because each procedure checks the real
    // type of its object when called, so Sorted on a list that is no TStringList simply reads
    // False.
    DefineMembers(*scripter->DefineClass(&TStrings::staticMetaObject));
    DefineMembers(*scripter->DefineClass(&TStringList::staticMetaObject));
    DefineMembers(*scripter->DefineClass(&TVdStringList::staticMetaObject));
}
