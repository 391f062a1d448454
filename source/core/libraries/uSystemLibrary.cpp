// The standard function library's registration: one table row per routine, in the order the
// routines are registered.

#include "uSystemLibrary.h"

#include "diScripter.h"
#include "uSystemLibrary.Routines.h"

#include "System.Classes.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace SystemLibrary;

// Registers the standard routines, the last-exception properties and the members shared by objects
// and components with a scripter. The rows of kSpecs are packed at compile time into kTables and
// kHandlers, which use the same row index; Init walks both together, then adds the properties and
// the root class members. A handler is reached through its own Thunk instantiation, which turns
// the machine pointer into a reference and ignores the data pointer. DefineComponentMembers does
// similar work for a class its caller supplies.
template <void (*Handler)(TdiVirtualMachine &)>
void Thunk(void *, TdiVirtualMachine *machine)
{
    Handler(*machine);
}

// A row as written below. The rows are read when the program is compiled into the tables the
// registration uses (kTexts, kRoutines, kHandlers): texts and numbers without pointers, so that
// only the handlers are relocated when the program is loaded.
struct TRoutineSpec {
    std::u16string_view Name;
    // Counts the optional arguments too.
    int ArgCount;
    // How many trailing arguments a script may leave out. Copy has 3 and 1, so it takes two or
    // three, and its handler checks InputArgCount to tell which.
    int DefArgCount;
    // Eight bits limit by-reference arguments to positions 0 to 7.
    std::uint8_t ByRef; // bit n: argument n is by reference
    TdiTypeKind Result;
    const char16_t *Hints; // nullptr: none
    TGenericProcCode Handler;
};

// Builds the script name and the handler address from one identifier, so the two cannot drift
// apart: Round becomes u"Round" and &Thunk<&Round>. A routine whose script name differs from its
// handler's, as EOF does from Eof, has to be written out as a full row.
#define R(name, args, defs, byRef, result, hints) {u## #name, args, defs, byRef, result, hints, &Thunk<&name>}

// A new row needs a handler declared in uSystemLibrary.Routines.h; the counts, text offsets and
// handler table below follow from the rows by themselves. The masks must agree with the handlers
// that call SetInputArg: Delete writes argument 0 and has 0b1, Insert writes argument 1 and has
// 0b10.
constexpr TRoutineSpec kSpecs[] = {
    R(UpperCase, 1, 0, 0, tkString, u"S: string"),
    R(LowerCase, 1, 0, 0, tkString, u"S: string"),
    R(CompareStr, 2, 0, 0, tkInteger, u"S1:string;S2:string"),
    R(CompareText, 2, 0, 0, tkInteger, u"S1:string;S2:string"),
    R(AnsiUpperCase, 1, 0, 0, tkString, u"S: string"),
    R(AnsiLowerCase, 1, 0, 0, tkString, u"S: string"),
    R(AnsiCompareStr, 2, 0, 0, tkInteger, u"S1:string;S2:string"),
    R(AnsiCompareText, 2, 0, 0, tkInteger, u"S1:string;S2:string"),
    R(Trim, 1, 0, 0, tkString, u"S: string"),
    R(TrimLeft, 1, 0, 0, tkString, u"S: string"),
    R(TrimRight, 1, 0, 0, tkString, u"S: string"),
    R(IsValidIdent, 1, 0, 0, tkInteger, u"Ident: string"),
    R(IntToStr, 1, 0, 0, tkString, u"Value: integer"),
    R(IntToHex, 2, 0, 0, tkString, u"Value: integer; Digits: integer"),
    R(StrToInt, 1, 0, 0, tkInteger, u"S: string"),
    R(StrToIntDef, 2, 0, 0, tkInteger, u"S: string; Default: integer"),
    R(FloatToStr, 1, 0, 0, tkString, u"Value: extended"),
    R(Format, 2, 0, 0, tkString, u"Format: string; Args: VariantArray"),
    R(FormatFloat, 2, 0, 0, tkString, u"Format: string; Value: extended"),
    R(StrToFloat, 1, 0, 0, tkFloat, u"S: string"),
    R(EncodeDate, 3, 0, 0, tkFloat, u"Year: Word; Month: Word; Day: Word"),
    R(EncodeTime, 4, 0, 0, tkFloat, u"Hour: Word; Min: Word; Sec: Word; MSec: Word"),
    R(DecodeDate, 4, 0, 0b1110, tkInteger, u"DateTime: TDateTime; Year: Word; Month: Word; Day: Word"),
    R(DecodeTime, 5, 0, 0b11110, tkInteger, u"DateTime: TDateTime; Hour: Word; Min: Word; Sec: Word; MSec: Word"),
    R(DayOfWeek, 1, 0, 0, tkInteger, u"Datetime: TDateTime"),
    R(Date, 0, 0, 0, tkFloat, nullptr),
    R(Time, 0, 0, 0, tkFloat, nullptr),
    R(Now, 0, 0, 0, tkFloat, nullptr),
    R(IncMonth, 2, 0, 0, tkFloat, u"DateTime: TDateTime; NumberOfMonths: integer"),
    R(IsLeapYear, 1, 0, 0, tkInteger, u"Year: Word"),
    R(DateToStr, 1, 0, 0, tkString, u"DateTime: TDateTime"),
    R(TimeToStr, 1, 0, 0, tkString, u"DateTime: TDateTime"),
    R(DateTimeToStr, 1, 0, 0, tkString, u"DateTime: TDateTime"),
    R(StrToDate, 1, 0, 0, tkFloat, u"S: string"),
    R(StrToTime, 1, 0, 0, tkFloat, u"S: string"),
    R(StrToDateTime, 1, 0, 0, tkFloat, u"S: string"),
    R(FormatDateTime, 2, 0, 0, tkString, u"Format: string; DateTime: TDateTime"),
    R(Beep, 0, 0, 0, tkNone, nullptr),
    R(VarIsNull, 1, 0, 0, tkInteger, u"V: Variant"),
    R(Round, 1, 0, 0, tkInt64, u"X: Real"),
    R(Trunc, 1, 0, 0, tkInt64, u"X: Real"),
    R(Copy, 3, 1, 0, tkString, u"S: string; Index: integer; Count: integer"),
    R(Delete, 3, 0, 0b1, tkString, u"S: string; Index: integer; Count: integer"),
    R(Insert, 3, 0, 0b10, tkString, u"SubStr: string; Dest: string; Index: integer"),
    R(Pos, 2, 0, 0, tkInteger, u"SubStr: string; Str: string"),
    R(Length, 1, 0, 0, tkInteger, u"S: string or array"),
    R(ShowMessage, 1, 0, 0, tkString, u"Msg: string"),
    R(InputQuery, 3, 0, 0b100, tkString, u"ACaption: string; APrompt: string; Value: string"),
    R(Raise, 1, 0, 0, tkNone, u"ExceptionMsg: string"),
    R(CreateOleObject, 1, 0, 0, tkVariant, u"ClassName: string"),
    R(GetActiveOleObject, 1, 0, 0, tkVariant, u"ClassName: string"),
    R(VarToStr, 1, 0, 0, tkString, u"V: Variant"),
    R(Dec, 1, 0, 0b1, tkInteger, u"X: Ordinal"),
    R(Inc, 1, 0, 0b1, tkInteger, u"X: Ordinal"),
    R(High, 1, 0, 0, tkInteger, u"X: VariantArray or Array"),
    R(Low, 1, 0, 0, tkInteger, u"X: VariantArray or Array"),
    R(VarArrayHighBound, 2, 0, 0, tkInteger, u"A: variant; Dim: integer"),
    R(VarArrayLowBound, 2, 0, 0, tkInteger, u"A: variant; Dim: integer"),
    R(VarArrayCreate, 2, 0, 0, tkVariant, u"Bounds: VariantArray; AVarType: integer"),
    R(Random, 1, 1, 0, tkFloat, u"ARange: integer"),
    R(Machine, 0, 0, 0, tkClass, nullptr),
    R(Scripter, 0, 0, 0, tkClass, nullptr),
    R(Assigned, 1, 0, 0, tkInteger, u"P: Variant"),
    R(Interpret, 1, 0, 0, tkNone, u"ScriptCode: string"),
    R(SetOf, 1, 0, 0, tkSet, u"Values: VariantArray"),
    R(Sin, 1, 0, 0, tkFloat, u"X: extended"),
    R(Cos, 1, 0, 0, tkFloat, u"X: extended"),
    R(Abs, 1, 0, 0, tkFloat, u"X: Real"),
    R(ArcTan, 1, 0, 0, tkFloat, u"X: extended"),
    R(Chdir, 1, 0, 0, tkNone, u"S: string"),
    R(Chr, 1, 0, 0, tkString, u"X: Byte"),
    R(Exp, 1, 0, 0, tkFloat, u"X: extended"),
    R(Frac, 1, 0, 0, tkFloat, u"X: extended"),
    R(Int, 1, 0, 0, tkInteger, u"X: extended"),
    R(Ln, 1, 0, 0, tkFloat, u"X: extended"),
    R(Odd, 1, 0, 0, tkEnumeration, u"X: integer"),
    R(Ord, 1, 0, 0, tkInteger, u"X: Ordinal"),
    R(Sqr, 1, 0, 0, tkFloat, u"X: Real"),
    R(Sqrt, 1, 0, 0, tkFloat, u"X: extended"),
    R(AssignFile, 2, 0, 0b1, tkClass, u"F: File; FileName: string"),
    R(Reset, 1, 0, 0, tkNone, u"F: File"),
    R(Rewrite, 1, 0, 0, tkNone, u"F: File"),
    R(Append, 1, 0, 0, tkNone, u"F: File"),
    R(CloseFile, 1, 0, 0, tkNone, u"F: File"),
    R(Write, 2, 0, 0, tkNone, u"F: File; Value"),
    R(WriteLn, 2, 0, 0, tkNone, u"F: File; Value"),
    R(ReadLn, 1, 0, 0, tkVariant, u"F: File"),
    {u"EOF", 1, 0, 0, tkVariant, u"F: File", &Thunk<&Eof>},
    R(FilePos, 1, 0, 0, tkInteger, u"F: File"),
    R(FileSize, 1, 0, 0, tkInteger, u"F: File"),
};

#undef R

constexpr std::size_t kRoutineCount = std::size(kSpecs);

// A routine without hints has a null pointer here, which a string_view must not be built from, so
// it counts as length 0.
constexpr std::size_t TextLength(const char16_t *text)
{
    return text ? std::u16string_view(text).size() : 0;
}

// Every name and hint text, one after the other.
constexpr std::size_t kTextLength = [] {
    // Terminators are not counted, since the packed texts are stored without them. The UpperCase
    // row adds 9 for its name and 9 for "S: string", 18 in all.
    std::size_t n = 0;
    for (const TRoutineSpec &r : kSpecs)
        n += r.Name.size() + TextLength(r.Hints);
    return n;
}();

// The packed form of a TRoutineSpec: texts are given as offset and length into
// TRoutineTables::Texts, and the handler is kept apart in kHandlers under the same index.
struct TRoutine {
    std::uint16_t NameAt;
    std::uint16_t NameLength;
    std::uint16_t HintsAt;
    std::uint16_t HintsLength;
    // Keeps "no hints" distinct from an empty hint text, as both have length 0.
    bool HasHints;
    std::uint8_t ByRef;
    int ArgCount;
    int DefArgCount;
    TdiTypeKind Result;
};

// Both arrays are sized from kSpecs, so they fit the rows exactly. The texts lie end to end with
// no separator, and only the offsets and lengths in Routines tell where one stops.
struct TRoutineTables {
    std::array<char16_t, kTextLength> Texts {};
    std::array<TRoutine, kRoutineCount> Routines {};
};

constexpr TRoutineTables kTables = [] {
    // An offset can be as large as kTextLength itself, when the last row has no hints, so this
    // bound is what keeps the casts to 16 bits in put from losing digits.
    static_assert(kTextLength <= 0xFFFF, "the routine texts outgrow their offsets");
    TRoutineTables t;
    // The next free position in Texts, shared by the calls of put through its reference capture.
    std::size_t at = 0;
    // Records where the text starts before copying it, then leaves at just behind it. The first
    // row gets its name at 0 and its hints at 9, so the second name starts at 18.
    const auto put = [&](std::u16string_view text, std::uint16_t &offset, std::uint16_t &length) {
        offset = std::uint16_t(at);
        length = std::uint16_t(text.size());
        for (char16_t c : text)
            t.Texts[at++] = c;
    };
    for (std::size_t i = 0; i < kRoutineCount; ++i) {
        const TRoutineSpec &r = kSpecs[i];
        TRoutine &row = t.Routines[i];
        // The texts stored here must be the ones kTextLength adds up. Storing more would write
        // past the array, which stops the compilation; storing fewer would leave unused zeros at
        // the end.
        put(r.Name, row.NameAt, row.NameLength);
        row.HasHints = r.Hints != nullptr;
        // Absent hints go in as an empty text: the offset is valid, the length is 0 and nothing is
        // copied.
        put(r.Hints ? std::u16string_view(r.Hints) : std::u16string_view(), row.HintsAt, row.HintsLength);
        row.ByRef = r.ByRef;
        row.ArgCount = r.ArgCount;
        row.DefArgCount = r.DefArgCount;
        row.Result = r.Result;
    }
    return t;
}();

// Filled in the order of kSpecs, as kTables.Routines is, because Init pairs the two by index.
// Sorting or filtering one of them alone would attach routines to the wrong handlers.
constexpr std::array<TGenericProcCode, kRoutineCount> kHandlers = [] {
    std::array<TGenericProcCode, kRoutineCount> handlers {};
    for (std::size_t i = 0; i < kRoutineCount; ++i)
        handlers[i] = kSpecs[i].Handler;
    return handlers;
}();

// Has a getter and no setter; Init passes an empty TGenericProc where the setter would go.
struct TReadOnlyProperty {
    const char16_t *Name;
    TdiTypeKind Kind;
    TGenericProcCode Getter;
};

// These names are ordinary terminated literals rather than entries of the packed table, which is
// why StaticText can measure them.
const TReadOnlyProperty kProperties[] = {
    {u"LastExceptionMessage", tkString, &Thunk<&LastExceptionMessage>},
    {u"LastExceptionHelpContext", tkInteger, &Thunk<&LastExceptionHelpContext>},
    {u"LastExceptionClassName", tkString, &Thunk<&LastExceptionClassName>},
    {u"LastExceptionLine", tkInteger, &Thunk<&LastExceptionLine>},
    {u"LastExceptionCol", tkInteger, &Thunk<&LastExceptionCol>},
};

// A name or hint text of the tables above as a QString that refers to the table instead of
// copying it: the tables live as long as the program, and a scripter's creation then allocates
// nothing for the texts of its standard routines.
QString StaticText(const char16_t *text)
{
    // The length is found by looking for the terminating zero, so this must not be used on a text
    // inside kTables.
    return QString::fromRawData(reinterpret_cast<const QChar *>(text), qsizetype(std::char_traits<char16_t>::length(text)));
}

QString RoutineText(std::uint16_t at, std::uint16_t length)
{
    // The character after the text belongs to the next entry, not to a terminator. Whoever uses
    // the string must go by its size and not treat its data as zero-terminated.
    return QString::fromRawData(reinterpret_cast<const QChar *>(kTables.Texts.data() + at), qsizetype(length));
}

} // namespace

// Fills two classes of the scripter: the library's own class receives the routines and properties,
// and the class for QObject receives what objects inherit. FScripter must be set before the call,
// and this is stored as the data of the registered procedures.
void TdiSystemLibrary::Init()
{
    TdiClass *own = FScripter->DefineClass(&TdiSystemLibrary::staticMetaObject);
    for (std::size_t i = 0; i < kRoutineCount; ++i) {
        const TRoutine &r = kTables.Routines[i];
        const TGenericProcCode handler = kHandlers[i];
        // The result class is given only for AssignFile, recognised by comparing thunk addresses.
        // Other rows with a tkClass result, such as Machine and Scripter, are registered without
        // one.
        TdiMethod *method =
            own->DefineMethod(RoutineText(r.NameAt, r.NameLength), r.ArgCount, r.Result,
                              handler == &Thunk<&AssignFile> ? &TFileClass::staticMetaObject : nullptr,
                              TGenericProc{handler, this}, false, r.DefArgCount,
                              r.HasHints ? RoutineText(r.HintsAt, r.HintsLength) : QString());
        // A row whose mask is 0 skips SetVarArgs altogether.
        if (r.ByRef) {
            std::vector<std::uint8_t> positions;
            // Unpacks the mask into ascending argument positions: 0b1110 for DecodeDate becomes 1,
            // 2, 3, leaving argument 0, the date, by value.
            for (std::uint8_t n = 0; n < 8; ++n) {
                if (r.ByRef & (1u << n))
                    positions.push_back(n);
            }
            method->SetVarArgs(positions);
        }
    }
    for (const TReadOnlyProperty &p : kProperties)
        own->DefineProp(StaticText(p.Name), p.Kind, TGenericProc{p.Getter, this}, TGenericProc{});

    // Every registered class inherits the members of TObject. Host classes all descend from
    // QObject, so the root class carries them, and "TObject" is the name scripts know it by.
    // ClassName, ClassNameIs, InheritsFrom and ClassParent answer for a class too
    // (TButton.ClassName).
    TdiClass *root = FScripter->DefineClass(&QObject::staticMetaObject);
    // Pairs a thunk with this library as its data, the same pairing the routines above get.
    const auto proc = [this](TGenericProcCode code) { return TGenericProc{code, this}; };
    // The final true marks a member that also answers for a class, which Create needs because no
    // object exists yet. Free, Destroy, Equals and ToString lack it and work on an object.
    root->DefineMethod(QStringLiteral("Create"), 0, tkClass, nullptr, proc(&Thunk<&ObjectCreate>), true);
    root->DefineMethod(QStringLiteral("Free"), 0, tkNone, nullptr, proc(&Thunk<&ObjectFree>));
    // A second name for the handler of Free, so both calls behave alike.
    root->DefineMethod(QStringLiteral("Destroy"), 0, tkNone, nullptr, proc(&Thunk<&ObjectFree>));
    root->DefineMethod(QStringLiteral("ClassName"), 0, tkString, nullptr, proc(&Thunk<&ObjectClassName>), true);
    // The 0 before the hint text is the number of optional arguments; it is spelled out because
    // the hints come after it in the parameter list.
    root->DefineMethod(QStringLiteral("ClassNameIs"), 1, tkEnumeration, nullptr, proc(&Thunk<&ObjectClassNameIs>),
                       true, 0, QStringLiteral("Name:String"));
    root->DefineMethod(QStringLiteral("InheritsFrom"), 1, tkEnumeration, nullptr, proc(&Thunk<&ObjectInheritsFrom>),
                       true, 0, QStringLiteral("AClass:TClass"));
    root->DefineMethod(QStringLiteral("ClassParent"), 0, tkInt64, nullptr, proc(&Thunk<&ObjectClassParent>), true);
    root->DefineMethod(QStringLiteral("Equals"), 1, tkEnumeration, nullptr, proc(&Thunk<&ObjectEquals>), false, 0,
                       QStringLiteral("Obj:TObject"));
    root->DefineMethod(QStringLiteral("ToString"), 0, tkString, nullptr, proc(&Thunk<&ObjectToString>));
    // The first DefineClass call for this meta-object gave no name; this one supplies the name
    // once the members are in place.
    FScripter->DefineClass(&QObject::staticMetaObject, QStringLiteral("TObject"));
}

// Adds the component members to a class owned by the caller. The data pointer comes in as a
// parameter because this is a free function with no library object of its own to pass.
void DefineComponentMembers(TdiClass *component, void *data)
{
    const auto proc = [data](TGenericProcCode code) { return TGenericProc{code, data}; };
    // Given as the result class of both FindComponent and Components, so the two describe what
    // they return in the same way.
    TClass componentClass = &TComponent::staticMetaObject;
    component->DefineMethod(QStringLiteral("FindComponent"), 1, tkClass, componentClass,
                            proc(&Thunk<&ComponentFindComponent>), false, 0, QStringLiteral("AName:String"));
    // The empty second procedure leaves the property without a setter. Scripts change the list
    // through InsertComponent, RemoveComponent and DestroyComponents instead.
    component->DefineProp(QStringLiteral("Components"), tkClass, proc(&Thunk<&ComponentComponents>), TGenericProc{},
                          componentClass, false, 1);
    component->DefineMethod(QStringLiteral("InsertComponent"), 1, tkNone, nullptr,
                            proc(&Thunk<&ComponentInsertComponent>), false, 0, QStringLiteral("AComponent:TComponent"));
    component->DefineMethod(QStringLiteral("RemoveComponent"), 1, tkNone, nullptr,
                            proc(&Thunk<&ComponentRemoveComponent>), false, 0, QStringLiteral("AComponent:TComponent"));
    component->DefineMethod(QStringLiteral("DestroyComponents"), 0, tkNone, nullptr,
                            proc(&Thunk<&ComponentDestroyComponents>));
}
