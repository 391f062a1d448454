#pragma once
// Variant: the script value. Every stack slot, variable, argument, result, constant and array
// element of the machine is one of these.
//
// Kind codes follow the OLE variant standard (plus 256 for the 8-bit string and 258 for the
// UTF-16 string), with the array flag $2000 and the by-reference flag $4000.
//
// Representation: a 16-bit kind and an 24-byte payload. Numbers live inline (no heap); the three
// text kinds hold a QString (a copy is a reference-count bump); arrays hold a reference-counted
// block that is copied on write, so arrays have value semantics while copies stay cheap. A
// by-reference variant (kind varByRef | varVariant) holds the address of another variant and
// owns nothing.

#include <QString>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

using TVarType = std::uint16_t;

enum : TVarType {
    varEmpty = 0x0000,
    varNull = 0x0001,
    varSmallint = 0x0002,
    varInteger = 0x0003,
    varSingle = 0x0004,
    varDouble = 0x0005,
    varCurrency = 0x0006,
    varDate = 0x0007,
    varOleStr = 0x0008,
    varDispatch = 0x0009,
    varError = 0x000A,
    varBoolean = 0x000B,
    varVariant = 0x000C,
    varUnknown = 0x000D,
    varShortInt = 0x0010,
    varByte = 0x0011,
    varWord = 0x0012,
    varLongWord = 0x0013,
    varInt64 = 0x0014,
    varUInt64 = 0x0015,
    varString = 0x0100,  // 8-bit string
    varUString = 0x0102, // UTF-16 string
    varTypeMask = 0x0FFF,
    varArray = 0x2000,
    varByRef = 0x4000,
    // A text argument lent to a routine that only reads it: a by-reference variant pointing at
    // the caller's slot that owns the text, taken and given back without counting the text's
    // references (diVirtualMachine.Binding.cpp, LentArguments). It owns nothing and reads as
    // what it points at; nothing but the argument slots of script calls ever holds one.
    varLentText = varByRef | varUString,
};

// One dimension of a variant array, in the classic layout.
struct TVarArrayBound {
    std::int32_t ElementCount;
    std::int32_t LowBound;
};

class Variant;

// The longest text a script value may hold, in UTF-16 units. A longer text is refused with
// EOutOfMemory ("Out of memory") before anything is allocated: a script that doubles a text
// in a loop ends with the script's own, catchable error instead of taking the machine's memory.
// Hosts (and tests) may lower it.
extern std::atomic<std::int64_t> g_maxTextLength; // read through MaxTextLength
inline std::int64_t MaxTextLength() { return g_maxTextLength.load(std::memory_order_relaxed); }
void SetMaxTextLength(std::int64_t units);
void CheckTextLength(std::int64_t units);
// The same ceiling for any other block a script asks for at once (an array, a file read, a
// reserved list): more bytes than the longest text takes raise EOutOfMemory.
inline std::int64_t MaxBlockBytes() { return MaxTextLength() * std::int64_t(sizeof(char16_t)); }
void CheckBlockSize(std::int64_t bytes);

struct VariantArrayData;

class Variant {
public:
    Variant() noexcept : m_type(varEmpty) { m_u.i64 = 0; }
    Variant(const Variant &other)
    {
        if (!IsManaged(other.m_type)) {
            m_type = other.m_type;
            m_u.i64 = other.m_u.i64; // see PlainPayload
        } else {
            CopyFrom(other);
        }
    }
    Variant(Variant &&other) noexcept { StealFrom(other); }
    ~Variant() { Release(); }

    Variant &operator=(const Variant &other)
    {
        if (!IsManaged(m_type) && !IsManaged(other.m_type)) [[likely]] {
            m_type = other.m_type;
            m_u.i64 = other.m_u.i64; // see PlainPayload
        } else {
            AssignManaged(other);
        }
        return *this;
    }
    Variant &operator=(Variant &&other) noexcept
    {
        if (!IsManaged(m_type)) [[likely]] {
            if (this != &other)
                StealFrom(other);
        } else {
            MoveAssignManaged(other);
        }
        return *this;
    }

    // Host values. The integer constructors pick the kind of the host type: int → Integer,
    // 64-bit → Int64, unsigned 32-bit → LongWord, unsigned 64-bit → UInt64.
    Variant(bool v) noexcept : m_type(varBoolean) { m_u.i64 = 0; m_u.b = v; }
    Variant(int v) noexcept : m_type(varInteger) { m_u.i64 = v; }
    Variant(unsigned v) noexcept : m_type(varLongWord) { m_u.u64 = v; }
    Variant(long v) noexcept : m_type(varInt64) { m_u.i64 = v; }
    Variant(long long v) noexcept : m_type(varInt64) { m_u.i64 = v; }
    Variant(unsigned long v) noexcept : m_type(varUInt64) { m_u.u64 = v; }
    Variant(unsigned long long v) noexcept : m_type(varUInt64) { m_u.u64 = v; }
    Variant(double v) noexcept : m_type(varDouble) { m_u.d = v; }
    Variant(float v) noexcept : m_type(varSingle) { m_u.i64 = 0; m_u.f = v; }
    Variant(const QString &s) : m_type(varUString) { new (m_u.str) QString(s); }
    Variant(QString &&s) noexcept : m_type(varUString) { new (m_u.str) QString(std::move(s)); }
    Variant(const char16_t *s) : Variant(QString::fromUtf16(s)) {}
    Variant(const char *s) : Variant(QString::fromUtf8(s)) {}
    // Pointers travel as 64-bit integers through ObjectToVariant/PointerToVariant, never silently
    // as a Boolean.
    Variant(const void *) = delete;

    // Kinds that have no host type of their own.
    static Variant Null() noexcept { Variant v; v.m_type = varNull; return v; }
    static Variant OfKind(TVarType kind, std::int64_t bits) noexcept; // a numeric kind from raw bits
    static Variant SmallInt(std::int16_t v) noexcept { return OfKind(varSmallint, v); }
    static Variant ShortInt(std::int8_t v) noexcept { return OfKind(varShortInt, v); }
    static Variant Byte(std::uint8_t v) noexcept { return OfKind(varByte, v); }
    static Variant Word(std::uint16_t v) noexcept { return OfKind(varWord, v); }
    static Variant LongWord(std::uint32_t v) noexcept { return OfKind(varLongWord, v); }
    static Variant Error(std::int32_t code) noexcept { return OfKind(varError, code); }
    // Currency is a fixed-point number with four decimals, kept scaled by 10,000.
    static Variant CurrencyScaled(std::int64_t scaled) noexcept { return OfKind(varCurrency, scaled); }
    static Variant Currency(double value); // rounded half to even to four decimals
    static Variant Date(double dateTime) noexcept;
    static Variant Single(float v) noexcept { return Variant(v); }
    static Variant AnsiString(const QString &s); // the 8-bit string kind (characters above 255 are cut to 8 bits)
    static Variant OleStr(const QString &s);
    static Variant Dispatch(void *p) noexcept;
    static Variant Unknown(void *p) noexcept;
    // A by-reference variant pointing at target as given (VariantByRef follows chains).
    static Variant ByRef(Variant *target) noexcept;
    // A one-dimensional array low .. high of empty elements.
    static Variant Array(std::int32_t low, std::int32_t high);
    // A multi-dimensional array; bounds[0] is dimension 1.
    static Variant Array(const std::vector<TVarArrayBound> &bounds);

    // Kind.
    TVarType VType() const noexcept { return m_type; }
    TVarType BaseType() const noexcept { return m_type & varTypeMask; }
    bool IsEmpty() const noexcept { return m_type == varEmpty; }
    bool IsNull() const noexcept { return m_type == varNull; }
    bool IsByRef() const noexcept { return (m_type & varByRef) != 0; }
    bool IsArray() const noexcept { return (m_type & varArray) != 0 && !(m_type & varByRef); }
    bool IsText() const noexcept { return m_type == varUString || m_type == varString || m_type == varOleStr; }

    // Reading through exactly one level of reference.
    const Variant &Deref() const noexcept { return IsByRef() ? *m_u.ref : *this; }
    Variant &Deref() noexcept { return IsByRef() ? *m_u.ref : *this; }
    Variant *RefTarget() const noexcept { return IsByRef() ? m_u.ref : nullptr; }

    // Raw payload; valid only for the matching kinds.
    std::int64_t RawInt64() const noexcept { return m_u.i64; }
    std::uint64_t RawUInt64() const noexcept { return m_u.u64; }
    double RawDouble() const noexcept { return m_u.d; }
    float RawSingle() const noexcept { return m_u.f; }
    bool RawBool() const noexcept { return m_u.b; }
    void *RawPointer() const noexcept { return m_u.ptr; }
    const QString &RawText() const noexcept { return *reinterpret_cast<const QString *>(m_u.str); }

    void Clear() noexcept { Release(); m_type = varEmpty; m_u.i64 = 0; }
    // In-place writes of the kinds the machine makes most; the same as assigning Variant(v).
    void SetInteger(std::int32_t v) noexcept { Release(); m_type = varInteger; m_u.i64 = v; }
    void SetInt64(std::int64_t v) noexcept { Release(); m_type = varInt64; m_u.i64 = v; }
    void SetBoolean(bool v) noexcept { Release(); m_type = varBoolean; m_u.i64 = 0; m_u.b = v; }
    void SetDouble(double v) noexcept { Release(); m_type = varDouble; m_u.d = v; }
    // SetInt64 on a value that owns nothing (IsPlain), where the caller has just seen its kind.
    void SetPlainInt64(std::int64_t v) noexcept { m_type = varInt64; m_u.i64 = v; }
    void SetPlainInteger(std::int32_t v) noexcept { m_type = varInteger; m_u.i64 = v; }
    // A copy of other, which owns nothing (IsPlain, a lent text among them), over a value that owns
    // nothing either, where the caller has seen both kinds: its bits (see PlainPayload).
    void SetPlainCopy(const Variant &other) noexcept { m_type = other.m_type; m_u.i64 = other.m_u.i64; }
    // Whether the value owns nothing (a number, Boolean, empty, Null or reference): copying it
    // is copying its bits.
    bool IsPlain() const noexcept { return !IsManaged(m_type); }
    // Appends text to a text value in place (the value's kind stays); the value must be text.
    void AppendText(const QString &text)
    {
        QString &target = *reinterpret_cast<QString *>(m_u.str);
        CheckTextLength(std::int64_t(target.size()) + text.size());
        target.append(text);
    }
    // AppendText's common case without a call into Qt: the value's text is its own and has room
    // at its end. Returns false, having done nothing, when the text must be copied first (it is
    // shared, a copy taken earlier keeps its value) or grown; AppendText does both. The caller
    // has checked the length against MaxTextLength; text must not be the value's own text.
    [[gnu::always_inline]] bool AppendTextInPlace(const QString &text) noexcept
    {
        QString::DataPointer &d = reinterpret_cast<QString *>(m_u.str)->data_ptr();
        const qsizetype n = text.size();
        if (d.needsDetach() || d.freeSpaceAtEnd() < n)
            return false;
        char16_t *end = d.data() + d.size;
        const char16_t *from = text.data_ptr().data();
        if (n == 1)
            *end = *from;
        else if (n > 1)
            std::memcpy(end, from, std::size_t(n) * sizeof(char16_t));
        d.size += n;
        end[n] = u'\0'; // a text's storage keeps one unit past its capacity for the terminator
        return true;
    }
    // Replaces character at (0-based, inside the text) of a text value in place.
    void SetTextCharAt(qsizetype at, QChar c) { (*reinterpret_cast<QString *>(m_u.str))[at] = c; }
    void SetNull() noexcept { Release(); m_type = varNull; m_u.i64 = 0; }
    // Lends owner's text (owner holds a text of its own): see varLentText.
    void LendText(Variant *owner) noexcept { Release(); m_type = varLentText; m_u.ref = owner; }
    bool IsLentText() const noexcept { return m_type == varLentText; }
    void Swap(Variant &other) noexcept
    {
        std::swap(m_type, other.m_type);
        std::swap(m_u, other.m_u);
    }

    // Arrays. Dimensions are 1-based as in the classic routines. Element access raises
    // EVariantBadIndexError outside the bounds and EVariantInvalidArgError on a non-array.
    int ArrayDimCount() const;
    std::int32_t ArrayLowBound(int dim) const;
    std::int32_t ArrayHighBound(int dim) const;
    std::int32_t ArrayElementCount() const; // all elements of all dimensions
    // Element addressed by one index per dimension (indices[0] for dimension 1), read as a
    // value: the elements of a packed array (see VariantArrayData) are no variants to point at.
    Variant ArrayElement(const std::int32_t *indices) const;
    Variant ArrayItem(std::int32_t flat) const; // flat 0-based position
    // Stores value into an element, unsharing the array first; numbers keep a packed array packed.
    void ArraySetElement(const std::int32_t *indices, const Variant &value);
    void ArraySetItem(std::int32_t flat, const Variant &value);
    // The element itself, to change in place: unshares the array and turns packed elements into
    // variants first. ArraySetElement and ArraySetItem keep a packed array packed.
    Variant &ArrayElementForWrite(const std::int32_t *indices);
    Variant &ArrayItemForWrite(std::int32_t flat);
    // The machine's direct paths for one index into a one-dimensional array. Each answers
    // false (nullptr), having changed nothing, when this value is no such array or index lies
    // outside it; the accesses above then tell which error it is. The value is not dereferenced.
    // Array1DRead: the element into out (out lies outside the array).
    bool Array1DRead(std::int32_t index, Variant &out) const;
    // Array1DPeek: the element's kind and its first 8 payload bytes, which are its value when
    // the kind owns nothing (see PlainPayload), without copying it.
    bool Array1DPeek(std::int32_t index, TVarType &kind, std::int64_t &payload) const noexcept;
    // Array1DWritePlain: value, which owns nothing, into the element (the array unshared first).
    bool Array1DWritePlain(std::int32_t index, const Variant &value);
    // The element itself (the array unshared and unpacked first).
    Variant *Array1DElementForWrite(std::int32_t index);

private:
    // The numbers and the other plain kinds all lie at or below varUInt64; only the OLE string
    // among them owns anything. One comparison settles the common case.
    static bool IsManaged(TVarType t) noexcept
    {
        if (t <= varUInt64) [[likely]]
            return t == varOleStr;
        return t == varUString || t == varString || (t & (varArray | varByRef)) == varArray;
    }
    void CopyFrom(const Variant &other);
    void AssignManaged(const Variant &other);
    void MoveAssignManaged(Variant &other) noexcept;
    void StealFrom(Variant &other) noexcept
    {
        m_type = other.m_type;
        m_u = other.m_u; // a QString and the array pointer are both relocatable
        other.m_type = varEmpty;
        other.m_u.i64 = 0;
    }
    void Release() noexcept
    {
        if (IsManaged(m_type))
            ReleaseManaged();
    }
    void ReleaseManaged() noexcept;
    VariantArrayData *ArrayData() const;
    VariantArrayData *ArrayDataForWrite(); // unshared, not unpacked
    VariantArrayData *ArrayItemsForWrite(); // unshared and unpacked
    void UnshareArray();
    void UnpackArray();
    void StorePacked(std::size_t offset, const Variant &value);
    void SetItemAt(std::size_t offset, const Variant &value);

    TVarType m_type;
    // PlainPayload: a kind that owns nothing keeps its value in the first 8 bytes (i64 .. ref),
    // and a copy takes only those (a move, which may carry text, takes the whole payload).
    // Copying the whole payload would also read the 16 bytes a text needs, which a number just
    // written with one 8-byte store does not cover: the processor then waits for that store to
    // land before it can read them.
    union Payload {
        std::int64_t i64;
        std::uint64_t u64;
        double d;
        float f;
        bool b;
        void *ptr;
        Variant *ref;
        VariantArrayData *arr;
        alignas(QString) unsigned char str[sizeof(QString)];
    } m_u;
};

// The shared block of a variant array. Copy-on-write: a variant that wants to change an
// element first makes its own block when others share it.
//
// Packed: a one-dimensional array starts with its elements packed in 8-byte cells, and stays so
// while every element stored is empty or of one kind that owns nothing (CellKind: Integer,
// Int64, Double, Boolean ...). A cell holds 0 for an empty element, else the value's payload
// (PlainPayload) xor kPackedMark; a payload equal to the mark has no cell and unpacks the
// array. The array is unpacked into Items, once and for good, when a value of another kind is
// stored or an element is asked for as a Variant& (ArrayElementForWrite); only the variant
// that owns the block alone does either, so readers on other threads of a shared block see no
// change. A million numbers then take 8 MB instead of 32, and a fresh array's cells are memory
// the system hands out zeroed, not written at creation.
struct VariantArrayData {
    static constexpr std::uint64_t kPackedMark = 0x7FF5A5C3E1D2B4F7ull; // a NaN's bits, no likely integer
    static constexpr TVarType kNoCellKind = 0xFFFF; // packed, nothing but empty elements stored yet

    VariantArrayData() = default;
    VariantArrayData(const VariantArrayData &) = delete;
    VariantArrayData &operator=(const VariantArrayData &) = delete;
    ~VariantArrayData();

    std::atomic<int> Refs{1};
    // Dimension 1 once more, for the direct access to one-dimensional arrays. Count1 is 0 when
    // the array has more dimensions, so that no index passes the direct bounds check.
    std::int32_t Low1 = 0;
    std::int32_t Count1 = 0;
    TVarType CellKind = kNoCellKind;
    std::uint64_t *Cells = nullptr; // the packed elements; nullptr once unpacked (or never packed)
    std::int32_t Count = 0;         // elements of all dimensions
    std::vector<TVarArrayBound> Bounds;
    std::vector<Variant> Items; // the elements once unpacked
};

inline bool Variant::Array1DPeek(std::int32_t index, TVarType &kind, std::int64_t &payload) const noexcept
{
    if ((m_type & (varArray | varByRef)) != varArray)
        return false;
    const VariantArrayData *data = m_u.arr;
    const std::uint64_t offset = std::uint64_t(std::int64_t(index) - data->Low1);
    if (offset >= std::uint32_t(data->Count1))
        return false;
    if (const std::uint64_t *cells = data->Cells) [[likely]] {
        const std::uint64_t cell = cells[offset];
        kind = cell ? data->CellKind : TVarType(varEmpty);
        payload = cell ? std::int64_t(cell ^ VariantArrayData::kPackedMark) : 0;
        return true;
    }
    const Variant &element = data->Items[offset];
    kind = element.m_type;
    payload = element.m_u.i64;
    return true;
}

inline bool Variant::Array1DRead(std::int32_t index, Variant &out) const
{
    if ((m_type & (varArray | varByRef)) != varArray)
        return false;
    const VariantArrayData *data = m_u.arr;
    const std::uint64_t offset = std::uint64_t(std::int64_t(index) - data->Low1);
    if (offset >= std::uint32_t(data->Count1))
        return false;
    if (const std::uint64_t *cells = data->Cells) [[likely]] {
        const std::uint64_t cell = cells[offset];
        Variant value;
        if (cell) {
            value.m_type = data->CellKind;
            value.m_u.u64 = cell ^ VariantArrayData::kPackedMark;
        }
        out = value;
        return true;
    }
    out = data->Items[offset];
    return true;
}

inline bool Variant::Array1DWritePlain(std::int32_t index, const Variant &value)
{
    if ((m_type & (varArray | varByRef)) != varArray)
        return false;
    const std::uint64_t offset = std::uint64_t(std::int64_t(index) - m_u.arr->Low1);
    if (offset >= std::uint32_t(m_u.arr->Count1))
        return false;
    if (m_u.arr->Refs.load(std::memory_order_acquire) != 1) [[unlikely]]
        UnshareArray();
    VariantArrayData *data = m_u.arr;
    if (std::uint64_t *cells = data->Cells) [[likely]] {
        const std::uint64_t cell = value.m_u.u64 ^ VariantArrayData::kPackedMark;
        if (value.m_type == data->CellKind && cell != 0) [[likely]]
            cells[offset] = cell;
        else
            StorePacked(offset, value);
        return true;
    }
    data->Items[offset] = value;
    return true;
}

inline Variant *Variant::Array1DElementForWrite(std::int32_t index)
{
    if ((m_type & (varArray | varByRef)) != varArray)
        return nullptr;
    const std::uint64_t offset = std::uint64_t(std::int64_t(index) - m_u.arr->Low1);
    if (offset >= std::uint32_t(m_u.arr->Count1))
        return nullptr;
    if (m_u.arr->Refs.load(std::memory_order_acquire) != 1) [[unlikely]]
        UnshareArray();
    if (m_u.arr->Cells) [[unlikely]]
        UnpackArray();
    return m_u.arr->Items.data() + offset;
}

// The variant operations of the platform that the machine relies on. All read their operands
// through one level of reference. Their rules, written down as one decision table in
// diVariant.Operations.cpp:
//   Null in arithmetic gives Null; empty counts as 0 (as '' next to text); Boolean True is -1;
//   text + text concatenates, other text is read as a number ("." decimal point only);
//   integers stay integers (32-bit while both operands and the result fit, else 64-bit);
//   a date plus or minus a number stays a date; currency stays currency next to integers;
//   everything else is a double. Arrays, objects of the OLE kinds and error codes fail.
Variant VarAdd(const Variant &a, const Variant &b);
Variant VarSub(const Variant &a, const Variant &b);

// Fast paths for the common case of two Integer or Int64 operands (the kinds script constants and
// the integer operators make): false, with result untouched, when they do not apply or overflow.
inline bool VarBothPlainIntegers(const Variant &a, const Variant &b)
{
    const TVarType ta = a.VType(), tb = b.VType();
    return (ta == varInt64 || ta == varInteger) && (tb == varInt64 || tb == varInteger);
}

inline bool VarIntegerResult(const Variant &a, const Variant &b, long long r, Variant &result)
{
    if (a.VType() == varInteger && b.VType() == varInteger && r >= INT32_MIN && r <= INT32_MAX)
        result.SetInteger(std::int32_t(r));
    else
        result.SetInt64(r);
    return true;
}

inline bool VarAddIntegers(const Variant &a, const Variant &b, Variant &result)
{
    long long r;
    if (!VarBothPlainIntegers(a, b) || __builtin_add_overflow(a.RawInt64(), b.RawInt64(), &r))
        return false;
    return VarIntegerResult(a, b, r, result);
}

inline bool VarSubIntegers(const Variant &a, const Variant &b, Variant &result)
{
    long long r;
    if (!VarBothPlainIntegers(a, b) || __builtin_sub_overflow(a.RawInt64(), b.RawInt64(), &r))
        return false;
    return VarIntegerResult(a, b, r, result);
}
inline bool VarMulIntegers(const Variant &a, const Variant &b, Variant &result)
{
    long long r;
    if (!VarBothPlainIntegers(a, b) || __builtin_mul_overflow(a.RawInt64(), b.RawInt64(), &r))
        return false;
    return VarIntegerResult(a, b, r, result);
}
Variant VarMul(const Variant &a, const Variant &b);
Variant VarRDiv(const Variant &a, const Variant &b); // real division: always a double (or Null)
Variant VarNeg(const Variant &a);

enum TVariantRelationship { vrEqual, vrLessThan, vrGreaterThan, vrNotEqual };
// Null equals only Null and orders below everything else.
TVariantRelationship VarCompareValue(const Variant &a, const Variant &b);
bool VarEquals(const Variant &a, const Variant &b);

// General conversions (the platform's rules: True is -1, Null fails for numbers and Booleans,
// text must be a whole number text). Narrowing out of range raises EVariantOverflowError.
bool VarToBool(const Variant &v);
double VarToDouble(const Variant &v);
std::int64_t VarToInt64(const Variant &v);
std::int32_t VarToInt32(const Variant &v);
std::uint64_t VarToUInt64(const Variant &v);
QString VarToStr(const Variant &v); // Null and empty give ''

// Kind name as the platform's messages show it ("Integer", "UnicodeString", "Array Variant").
QString VarTypeAsText(TVarType type);
// The conversion errors: "Could not convert variant of type (FROM) into type (TO)" and
// "Overflow while converting variant of type (FROM) into type (TO)".
[[noreturn]] void RaiseVariantCastError(TVarType from, const char *to);
[[noreturn]] void RaiseVariantOverflow(TVarType from, const char *to);

// Locale-independent number texts: "." always; doubles with up to 15 significant digits,
// scientific ("1.5E-7", "1E20") when the exponent is 15 or more or below -5.
QString VariantFloatToText(double value, int precision = 15);
// Strict number text: optional blanks, sign, digits, "." fraction, exponent. false when not a number.
bool VariantTextToDouble(const QString &text, double &value);

// Rounds half to even to 64 bits; NaN or a magnitude of 2^63 or more raises EInvalidOp.
std::int64_t RoundHalfEven(double value);
