// The symbol table's published properties in a self-describing binary form, as the compiled
// image carries it.
//
//   stream     := "VDSI" version:u8(1) object
//   object     := property* 0x00
//   property   := nameLength:u8 (1..255) name:latin1 value
//   value      := 1 i32                          integer
//               | 2 length:u32 utf16le[length]   text
//               | 3 | 4                          False | True
//               | 5 length:u8 latin1[length]     identifier (enumeration element)
//               | 6 (0x01 object)* 0x00          collection of items
//               | 7 length:u32 bytes[length]     binary
//
// Integers are little-endian. Properties are written in declaration order; text properties are
// left out when empty, every other property is always written. A reader takes the properties it
// finds, in any order, and fails on unknown names, wrong value kinds and truncated input.

#include "diScriptInfo.h"

#include "diImageBytes.h"

#include <System.SysUtils.h>

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

namespace {

// The values are the bytes found in the stream, so renumbering one makes existing streams
// unreadable. vaEnd closes two things: an object, where a name length would stand, and a
// collection, where an item marker would stand. Neither is ambiguous, because names are never
// empty and kItemMarker is not 0.
enum ValueTag : std::uint8_t { vaEnd = 0, vaInt = 1, vaText = 2, vaFalse = 3, vaTrue = 4, vaIdent = 5,
                               vaCollection = 6, vaBinary = 7 };
constexpr char kSignature[4] = {'V', 'D', 'S', 'I'};
// The reader accepts exactly this number, so raising it turns away every stream written before.
constexpr std::uint8_t kVersion = 1;
constexpr std::uint8_t kItemMarker = 1;

// Holds no state besides the target, which must outlive it, and does not check the order of calls:
// a caller has to produce name, tag and value in that order and close each object and collection
// with End.
class Writer {
public:
    // Bytes go straight to the target: the image being written, or a buffer of their own.
    explicit Writer(TdiImageBytes &target) : m_out(target) {}

    void Raw(const char *data, std::size_t n) { m_out.Append(data, n); }
    void U8(std::uint8_t v)
    {
        const char b = char(v);
        m_out.Append(&b, 1);
    }
    // Shifts instead of copying memory, so the byte order does not depend on the host: 0x01020304
    // goes out as 04 03 02 01.
    void U32(std::uint32_t v)
    {
        const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
        m_out.Append(b, 4);
    }
    // The length is cut to one byte, so a name must have 1 to 255 bytes; a length of 0 would read
    // back as the end of the object.
    void Name(const char *name)
    {
        const std::size_t n = std::strlen(name);
        U8(std::uint8_t(n));
        m_out.Append(name, n);
    }
    // A property's name, its value tag and up to four bytes of value, in one append: a large
    // unit's symbol table writes tens of thousands of them.
    void Head(const char *name, std::uint8_t tag, const std::uint32_t *value = nullptr)
    {
        const std::size_t n = std::strlen(name);
        // A name too long for the buffer goes out in separate appends. The resulting bytes are the
        // same; only the number of appends differs.
        if (n > kShortName) {
            Name(name);
            U8(tag);
            if (value)
                U32(*value);
            return;
        }
        // Room for the longest case: length byte, 64 name bytes, tag and four value bytes, 70 in
        // all. "ArgIndex" with its integer takes 1 + 8 + 1 + 4 = 14 of them.
        char buffer[1 + kShortName + 1 + 4];
        std::size_t at = 0;
        buffer[at++] = char(n);
        std::memcpy(buffer + at, name, n);
        at += n;
        buffer[at++] = char(tag);
        if (value) {
            // Must give the same byte order as U32, which the long-name path uses for the same
            // value.
            for (int i = 0; i < 4; ++i)
                buffer[at++] = char(*value >> (8 * i));
        }
        m_out.Append(buffer, at);
    }
    void Int(const char *name, std::int32_t v)
    {
        // Negative numbers travel as their two's complement bits: -1 becomes FF FF FF FF, and
        // Reader::Int casts it back.
        const auto value = std::uint32_t(v);
        Head(name, vaInt, &value);
    }
    void Bool(const char *name, bool v) { Head(name, v ? vaTrue : vaFalse); }
    void Text(const char *name, const QString &v)
    {
        // On reading, a property that is absent leaves its field untouched, so a text left out
        // here comes back empty only in an object whose field starts out empty.
        if (v.isEmpty())
            return;
        // Counts UTF-16 units, not bytes: "ab" is written with length 2 followed by four bytes.
        const auto size = std::uint32_t(v.size());
        Head(name, vaText, &size);
        // UTF-16 units, low byte first.
        if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
            m_out.Append(reinterpret_cast<const char *>(v.constData()), std::size_t(v.size()) * 2);
        } else {
            for (QChar c : v) {
                const char16_t u = c.unicode();
                const char b[2] = {char(u), char(u >> 8)};
                m_out.Append(b, 2);
            }
        }
    }
    // Two length-prefixed strings with the tag between them: the property's name, then the
    // element's name, which Name writes in the form that Reader::Ident expects.
    void Ident(const char *name, const char *ident)
    {
        Head(name, vaIdent);
        Name(ident);
    }
    void Binary(const char *name, const QByteArray &v)
    {
        Name(name);
        U8(vaBinary);
        U32(std::uint32_t(v.size()));
        Raw(v.constData(), std::size_t(v.size()));
    }
    void End() { U8(vaEnd); }

private:
    static constexpr std::size_t kShortName = 64;
    TdiImageBytes &m_out;
};

// Thrown in the middle of a read, after earlier properties have already been stored: the object
// being loaded keeps what was read up to that point.
[[noreturn]] void Malformed(const QString &what)
{
    throw EReadError(QStringLiteral("Invalid symbol table stream: %1").arg(what));
}

// Reads the stream in place: names, identifiers and binary values are views of its bytes, so a
// large unit's table (a dozen properties for each of its variables) loads without a heap block
// per property.
class Reader {
public:
    // Keeps only a pointer and a size, so the array must stay alive and unchanged for as long as
    // the reader or a view it returned is in use.
    explicit Reader(const QByteArray &bytes) : m_data(bytes.constData()), m_size(bytes.size()) {}

    bool AtEnd() const { return m_pos >= m_size; }

    std::uint8_t U8()
    {
        Need(1);
        return std::uint8_t(m_data[m_pos++]);
    }
    std::uint32_t U32()
    {
        // The position may fall on any address, since names and texts have arbitrary lengths;
        // qFromLittleEndian reads unaligned data as well as converting the order.
        Need(4);
        const std::uint32_t v = qFromLittleEndian<std::uint32_t>(m_data + m_pos);
        m_pos += 4;
        return v;
    }
    std::string_view Raw(qsizetype n)
    {
        Need(n);
        const std::string_view v(m_data + m_pos, std::size_t(n));
        m_pos += n;
        return v;
    }
    // A property name, or empty at the end of an object.
    std::string_view NameOrEnd()
    {
        const std::uint8_t n = U8();
        return n == 0 ? std::string_view() : Raw(n);
    }

    std::int32_t Int()
    {
        Expect(vaInt, "integer");
        return std::int32_t(U32());
    }
    // The tag itself is the value, so no byte follows it.
    bool Bool()
    {
        const std::uint8_t tag = U8();
        if (tag != vaFalse && tag != vaTrue)
            Malformed(QStringLiteral("Boolean value expected"));
        return tag == vaTrue;
    }
    QString Text()
    {
        Expect(vaText, "text");
        const std::uint32_t n = U32();
        // Compares with half of the remaining bytes before the string is allocated, so an
        // oversized count fails here instead of first asking for memory. With 11 bytes left, 5
        // units pass and 6 fail.
        if (qsizetype(n) > (m_size - m_pos) / 2)
            Malformed(QStringLiteral("text longer than the stream"));
        if (n == 0)
            return QString();
        // Left uninitialised because the copy below fills every unit.
        QString v(qsizetype(n), Qt::Uninitialized);
        if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
            std::memcpy(v.data(), m_data + m_pos, std::size_t(n) * 2);
        } else {
            for (std::uint32_t i = 0; i < n; ++i)
                v[qsizetype(i)] = QChar(qFromLittleEndian<std::uint16_t>(m_data + m_pos + 2 * i));
        }
        m_pos += qsizetype(n) * 2;
        return v;
    }
    std::string_view Ident()
    {
        Expect(vaIdent, "identifier");
        return Raw(U8());
    }
    std::uint8_t Tag() { return U8(); }
    // Does not look at the tag: the caller must have taken it with Tag() and found vaBinary, as
    // ReadMask does.
    std::string_view BinaryPayload()
    {
        const std::uint32_t n = U32();
        return Raw(qsizetype(n));
    }

    // Consumes the tag byte, so the value's own bytes come next.
    void Expect(std::uint8_t tag, const char *what)
    {
        if (U8() != tag)
            Malformed(QStringLiteral("%1 value expected").arg(QLatin1String(what)));
    }

private:
    void Need(qsizetype n) const
    {
        // Written as a subtraction because m_pos never passes m_size, whereas m_pos + n could
        // overflow. The test for a negative n catches a 32-bit length that does not fit a narrower
        // qsizetype.
        if (n < 0 || n > m_size - m_pos)
            Malformed(QStringLiteral("unexpected end of stream"));
    }

    const char *m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
};

QString Latin1Of(std::string_view text)
{
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

// Enumeration elements by name.
template <typename E, std::size_t N>
const char *IdentOf(const char *const (&names)[N], E value)
{
    // A value outside the table is written as the first name, so the stream still holds an
    // identifier that ReadIdent accepts.
    return std::size_t(value) < N ? names[std::size_t(value)] : names[0];
}

// The index of the matching name becomes the enumerator, the reverse of IdentOf, so both must be
// given the same table. Letter case is ignored: "MOVAR" reads as moVar.
template <typename E, std::size_t N>
E ReadIdent(Reader &r, const char *const (&names)[N])
{
    const std::string_view ident = r.Ident();
    // Folds ASCII letters only, so the result does not depend on the locale.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < N; ++i) {
        const std::string_view name(names[i]);
        // The sizes are compared first because std::equal is given no end for ident and would
        // otherwise run past it.
        if (name.size() == ident.size() &&
            std::equal(name.begin(), name.end(), ident.begin(), [&](char a, char b) { return lower(a) == lower(b); }))
            return E(i);
    }
    Malformed(QStringLiteral("unknown element '%1'").arg(Latin1Of(ident)));
}

// In this and the next four tables a name's position is the enumerator's value, so the order must
// follow the enumeration's declaration. The spelling is part of the stream format: a renamed
// element is no longer found in streams already written.
constexpr const char *kModifiers[] = {"moNone", "moConst", "moVar"};
constexpr const char *kVariableVisibilities[] = {"vvPublic", "vvPrivate"};
constexpr const char *kRoutineVisibilities[] = {"rvPublic", "rvPrivate"};
constexpr const char *kConventions[] = {"ccStdCall", "ccRegister", "ccPascal", "ccCDecl", "ccSafeCall"};
constexpr const char *kBehaviors[] = {"sbNormal", "sbClass", "sbForm"};

// One published property: its name, how to write it and how to read it into the object.
template <typename T>
struct Published {
    // Compared exactly in ReadObject, case included, unlike the enumeration elements.
    const char *name;
    // Receives the name and writes it itself, which lets Text leave out the whole property when
    // the value is empty.
    void (*write)(Writer &, const char *name, const T &);
    // Called with the reader just past the name; it must consume the tag and the whole value, or
    // the next name is read from the wrong place.
    void (*read)(Reader &, T &);
};

// Writes only the properties and the closing zero. The item marker or the signature that goes
// before them is the caller's part.
template <typename T, std::size_t N>
void WriteObject(Writer &w, const T &object, const Published<T> (&props)[N])
{
    for (const Published<T> &p : props)
        p.write(w, p.name, object);
    w.End();
}

// The writer puts the properties in declaration order: each name is looked for from the one after
// the last found, so a table written by this engine finds each at the first try.
template <typename T, std::size_t N>
void ReadObject(Reader &r, T &object, const Published<T> (&props)[N])
{
    // Index at which the search for the next name starts. A left-out text costs one extra
    // comparison: after "Modifier" (3) it is 4, so "Global" misses "DeclaredClassName" and is
    // found at 5, which sets it to 6.
    std::size_t next = 0;
    for (std::string_view name = r.NameOrEnd(); !name.empty(); name = r.NameOrEnd()) {
        const Published<T> *found = nullptr;
        for (std::size_t k = 0; k < N && !found; ++k) {
            // The remainder wraps the search round, so names in any order are found within N
            // tries. It also covers next == N after the last entry: 9 % 9 starts again at 0.
            const Published<T> &p = props[(next + k) % N];
            if (name == p.name) {
                found = &p;
                next = std::size_t(&p - props) + 1;
            }
        }
        if (!found)
            Malformed(QStringLiteral("unknown property '%1'").arg(Latin1Of(name)));
        // A name that occurs twice is simply read twice: a later value replaces the earlier one,
        // and collections are cleared before they are read again.
        found->read(r, object);
    }
}

// The by-reference mask: an integer while only the first 32 arguments are marked, else all
// 256 bits as binary.
void WriteMask(Writer &w, const char *name, const TdiArgMask &mask)
{
    // Equal to the full mask only if no bit from 32 upwards is set. Bits 0 and 2 give the integer
    // 5, while bit 40 forces the binary form.
    TdiArgMask low = TdiArgMask::FromBits(mask.LowBits() & 0xFFFFFFFFu);
    if (low == mask) {
        w.Int(name, std::int32_t(std::uint32_t(mask.LowBits())));
        return;
    }
    QByteArray bytes;
    // Lowest word first and low byte first within each word, so bit 40 lands in byte 5 with value
    // 1.
    for (int i = 0; i < 4; ++i) {
        const std::uint64_t word = mask.Word(i);
        for (int b = 0; b < 8; ++b)
            bytes.append(char(word >> (8 * b)));
    }
    w.Binary(name, bytes);
}

TdiArgMask ReadMask(Reader &r)
{
    const std::uint8_t tag = r.Tag();
    // Reads the raw U32 because the tag is already consumed and Int would expect another. Staying
    // unsigned also keeps a mask with bit 31 set from being sign-extended into the higher bits.
    if (tag == vaInt)
        return TdiArgMask::FromBits(r.U32());
    if (tag != vaBinary)
        Malformed(QStringLiteral("mask value expected"));
    const std::string_view bytes = r.BinaryPayload();
    // The binary form has one size, four words of eight bytes; the loop below indexes all 32
    // without further checks.
    if (bytes.size() != 32)
        Malformed(QStringLiteral("mask of %1 bytes").arg(bytes.size()));
    TdiArgMask mask;
    for (int i = 0; i < 4; ++i) {
        std::uint64_t word = 0;
        // The cast to uint8_t comes first because char may be signed: 0xFF would otherwise widen
        // to all ones and set the bits of every higher byte.
        for (int b = 0; b < 8; ++b)
            word |= std::uint64_t(std::uint8_t(bytes[i * 8 + b])) << (8 * b);
        mask.SetWord(i, word);
    }
    return mask;
}

// The order here is the order in the stream, and the names are part of the format. An added entry
// makes streams that a reader with the shorter table rejects as holding an unknown property.
const Published<TdiVariableInfo> kVariableProps[] = {
    {"VarName", [](Writer &w, const char *n, const TdiVariableInfo &v) { w.Text(n, v.VarName()); },
     [](Reader &r, TdiVariableInfo &v) { v.SetVarName(r.Text()); }},
    {"DeclarationSourcePos", [](Writer &w, const char *n, const TdiVariableInfo &v) { w.Int(n, v.DeclarationSourcePos); },
     [](Reader &r, TdiVariableInfo &v) { v.DeclarationSourcePos = r.Int(); }},
    {"ArgIndex", [](Writer &w, const char *n, const TdiVariableInfo &v) { w.Int(n, v.ArgIndex); },
     [](Reader &r, TdiVariableInfo &v) { v.ArgIndex = r.Int(); }},
    {"Modifier", [](Writer &w, const char *n, const TdiVariableInfo &v) { w.Ident(n, IdentOf(kModifiers, v.Modifier)); },
     [](Reader &r, TdiVariableInfo &v) { v.Modifier = ReadIdent<TdiArgumentModifier>(r, kModifiers); }},
    {"DeclaredClassName", [](Writer &w, const char *n, const TdiVariableInfo &v) { w.Text(n, v.DeclaredClassName()); },
     [](Reader &r, TdiVariableInfo &v) { v.SetDeclaredClassName(r.Text()); }},
    {"Global", [](Writer &w, const char *n, const TdiVariableInfo &v) { w.Bool(n, v.Global); },
     [](Reader &r, TdiVariableInfo &v) { v.Global = r.Bool(); }},
    {"TypeDecl", [](Writer &w, const char *n, const TdiVariableInfo &v) { w.Text(n, v.TypeDecl); },
     [](Reader &r, TdiVariableInfo &v) { v.TypeDecl = r.Text(); }},
    {"SystemType", [](Writer &w, const char *n, const TdiVariableInfo &v) { w.Int(n, v.SystemType); },
     [](Reader &r, TdiVariableInfo &v) { v.SystemType = r.Int(); }},
    {"Visibility", [](Writer &w, const char *n, const TdiVariableInfo &v) { w.Ident(n, IdentOf(kVariableVisibilities, v.Visibility)); },
     [](Reader &r, TdiVariableInfo &v) { v.Visibility = ReadIdent<TdiVariableVisibility>(r, kVariableVisibilities); }},
};

// Each item is a marker byte and an object with its own closing zero, and one more zero ends the
// collection. An empty list is therefore just the tag 6 and a 0, and a list with items ends in two
// zeros.
void WriteVariables(Writer &w, const char *name, const TdiVariablesInfo &vars)
{
    w.Name(name);
    w.U8(vaCollection);
    for (const auto &v : vars) {
        w.U8(kItemMarker);
        WriteObject(w, *v, kVariableProps);
    }
    w.End();
}

// Replaces what the list held. Each item is added before it is read, so a failure leaves the last
// one in the list partly filled.
void ReadVariables(Reader &r, TdiVariablesInfo &vars)
{
    r.Expect(vaCollection, "collection");
    vars.Clear();
    for (std::uint8_t marker = r.U8(); marker != vaEnd; marker = r.U8()) {
        if (marker != kItemMarker)
            Malformed(QStringLiteral("collection item expected"));
        ReadObject(r, *vars.Add(), kVariableProps);
    }
}

// "Variables" comes first, so in a written stream a routine's variables are read before its Name
// or ArgCount is set; a reader added here must not rely on those being in place.
const Published<TdiRoutineInfo> kRoutineProps[] = {
    {"Variables", [](Writer &w, const char *n, const TdiRoutineInfo &x) { WriteVariables(w, n, x.Variables()); },
     [](Reader &r, TdiRoutineInfo &x) { ReadVariables(r, x.Variables()); }},
    {"Name", [](Writer &w, const char *n, const TdiRoutineInfo &x) { w.Text(n, x.Name()); },
     [](Reader &r, TdiRoutineInfo &x) { x.SetName(r.Text()); }},
    {"IsFunction", [](Writer &w, const char *n, const TdiRoutineInfo &x) { w.Bool(n, x.IsFunction); },
     [](Reader &r, TdiRoutineInfo &x) { x.IsFunction = r.Bool(); }},
    {"ArgCount", [](Writer &w, const char *n, const TdiRoutineInfo &x) { w.Int(n, x.ArgCount); },
     [](Reader &r, TdiRoutineInfo &x) { x.ArgCount = r.Int(); }},
    {"ByRefArgMask", [](Writer &w, const char *n, const TdiRoutineInfo &x) { WriteMask(w, n, x.ByRefArgMask); },
     [](Reader &r, TdiRoutineInfo &x) { x.ByRefArgMask = ReadMask(r); }},
    {"ResultIndex", [](Writer &w, const char *n, const TdiRoutineInfo &x) { w.Int(n, x.ResultIndex); },
     [](Reader &r, TdiRoutineInfo &x) { x.ResultIndex = r.Int(); }},
    {"CallingConvention", [](Writer &w, const char *n, const TdiRoutineInfo &x) { w.Ident(n, IdentOf(kConventions, x.CallingConvention)); },
     [](Reader &r, TdiRoutineInfo &x) { x.CallingConvention = ReadIdent<TdiCallingConvention>(r, kConventions); }},
    {"ExternalDll", [](Writer &w, const char *n, const TdiRoutineInfo &x) { w.Text(n, x.ExternalDll); },
     [](Reader &r, TdiRoutineInfo &x) { x.ExternalDll = r.Text(); }},
    {"ExternalName", [](Writer &w, const char *n, const TdiRoutineInfo &x) { w.Text(n, x.ExternalName); },
     [](Reader &r, TdiRoutineInfo &x) { x.ExternalName = r.Text(); }},
    {"ResultTypeDecl", [](Writer &w, const char *n, const TdiRoutineInfo &x) { w.Text(n, x.ResultTypeDecl()); },
     [](Reader &r, TdiRoutineInfo &x) { x.SetResultTypeDecl(r.Text()); }},
    {"Visibility", [](Writer &w, const char *n, const TdiRoutineInfo &x) { w.Ident(n, IdentOf(kRoutineVisibilities, x.Visibility)); },
     [](Reader &r, TdiRoutineInfo &x) { x.Visibility = ReadIdent<TdiRoutineVisibility>(r, kRoutineVisibilities); }},
};

// The outermost object. Its routines and globals nest further objects through the same WriteObject
// and ReadObject, so one pass over this table handles the whole stream.
const Published<TdiDirovaInfo> kTableProps[] = {
    {"Routines",
     [](Writer &w, const char *n, const TdiDirovaInfo &t) {
         w.Name(n);
         w.U8(vaCollection);
         for (const auto &routine : t.Routines()) {
             w.U8(kItemMarker);
             WriteObject(w, *routine, kRoutineProps);
         }
         w.End();
     },
     [](Reader &r, TdiDirovaInfo &t) {
         r.Expect(vaCollection, "collection");
         // Reset before the list is cleared, so that it cannot go on pointing at a routine that
         // has been removed.
         t.MainRoutine = nullptr;
         t.Routines().Clear();
         for (std::uint8_t marker = r.U8(); marker != vaEnd; marker = r.U8()) {
             if (marker != kItemMarker)
                 Malformed(QStringLiteral("collection item expected"));
             ReadObject(r, *t.Routines().Add(), kRoutineProps);
         }
     }},
    {"Globals", [](Writer &w, const char *n, const TdiDirovaInfo &t) { WriteVariables(w, n, t.Globals()); },
     [](Reader &r, TdiDirovaInfo &t) { ReadVariables(r, t.Globals()); }},
    {"MainRoutineName", [](Writer &w, const char *n, const TdiDirovaInfo &t) { w.Text(n, t.MainRoutineName()); },
     [](Reader &r, TdiDirovaInfo &t) { t.SetMainRoutineName(r.Text()); }},
    {"ScriptClassName", [](Writer &w, const char *n, const TdiDirovaInfo &t) { w.Text(n, t.ScriptClassName); },
     [](Reader &r, TdiDirovaInfo &t) { t.ScriptClassName = r.Text(); }},
    {"FormResource", [](Writer &w, const char *n, const TdiDirovaInfo &t) { w.Text(n, t.FormResource); },
     [](Reader &r, TdiDirovaInfo &t) { t.FormResource = r.Text(); }},
    {"Behavior", [](Writer &w, const char *n, const TdiDirovaInfo &t) { w.Ident(n, IdentOf(kBehaviors, t.Behavior)); },
     [](Reader &r, TdiDirovaInfo &t) { t.Behavior = ReadIdent<TdiDirovaBehavior>(r, kBehaviors); }},
    {"UnitName", [](Writer &w, const char *n, const TdiDirovaInfo &t) { w.Text(n, t.UnitName); },
     [](Reader &r, TdiDirovaInfo &t) { t.UnitName = r.Text(); }},
};

} // namespace

// Gives the same bytes as SaveTo, gathered in a temporary buffer for a caller that has no image to
// append to.
QByteArray TdiDirovaInfo::SaveToBytes() const
{
    TdiImageBytes bytes;
    SaveTo(bytes);
    return bytes.ToByteArray();
}

// Appends to whatever the target already holds and records no total length. The caller has to know
// where the stream ends, since LoadFromBytes refuses bytes beyond it.
void TdiDirovaInfo::SaveTo(TdiImageBytes &out) const
{
    Writer w(out);
    w.Raw(kSignature, 4);
    w.U8(kVersion);
    WriteObject(w, *this, kTableProps);
}

// Loads straight into this object with no copy to fall back on: when it throws, the table may be
// partly replaced and should not be used as if it were complete.
void TdiDirovaInfo::LoadFromBytes(const QByteArray &bytes)
{
    Reader r(bytes);
    // Five bytes are the signature and the version; testing the size first guarantees that memcmp
    // has its four bytes to read.
    if (bytes.size() < 5 || std::memcmp(bytes.constData(), kSignature, 4) != 0)
        Malformed(QStringLiteral("bad signature"));
    r.Raw(4);
    const std::uint8_t version = r.U8();
    if (version != kVersion)
        Malformed(QStringLiteral("version %1").arg(version));
    ReadObject(r, *this, kTableProps);
    // The closing zero of the outermost object must be the last byte, so a stream with anything
    // appended is refused, though by now its properties have been stored.
    if (!r.AtEnd())
        Malformed(QStringLiteral("data after the end of the table"));
}
