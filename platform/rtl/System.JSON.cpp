#include "System.JSON.h"

#include "System.SysUtils.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <nlohmann/json.hpp>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#endif

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <new>
#include <string>
#include <unordered_map>

// ---- nodes ------------------------------------------------------------------------------------

// A node is 16 bytes: kind, form, a short text's length and 13 bytes. What the bytes hold:
// - a number: an integer (Integer; bytes 8-15), its text of up to 13 characters (Short), or a
//   QString of its own (Long; its address in bytes 8-15);
// - a string, and an object member's name: up to 13 bytes of UTF-8 (Short), a shared block of
//   UTF-8 (Block), or a QString of its own (Long) for text a program made that is not short
//   ASCII (it keeps half a surrogate pair as it is); a longer string of a container opened
//   from a document: its length (bytes 4-7) and its UTF-8 there (InDoc), which the container
//   holds (a string taken out of it takes a Block of its own);
// - an object or array read from text and not yet opened: the document it was read into
//   (bytes 8-15) and where in it the container starts (bytes 4-7) (Packed);
// - an opened container: its member count (bytes 4-7) and a block of the document, the shape
//   (an array's: ArrayShape) and one node a member (Shaped); a copy made by the program: one
//   block of exactly its nodes (an object's: name and value nodes) (Compact); once changed,
//   either: a TLoose* holding references to the members (Loose);
// - a reference (a member of a changed container, a pair's own value): the address of the value,
//   which it owns (Owned) or which stays in the block the container was read into (Borrowed).
//
// The document: the values of the text, packed one after the other (see TTag), and the shapes
// of its objects. It never changes once read; the containers opened from it hold it.
struct TJSONNodes {
    static constexpr quint8 Ref = 7;
    enum : quint8 { Short = 0, Block = 1, Integer = 2, Long = 3, InDoc = 4 }; // a new text node is an empty short text
    enum : quint8 { Compact = 0, Loose = 1, Packed = 2, Shaped = 3 };
    enum : quint8 { Borrowed = 0, Owned = 1 };
    static constexpr int kShort = 13;

    // A text read from JSON, shared by the nodes that hold it (names that repeat, copies).
    struct TText {
        std::atomic<quint32> Refs;
        quint32 Size;
        char *Bytes() { return reinterpret_cast<char *>(this + 1); }
    };
    static TText *NewText(const char *utf8, size_t size)
    {
        auto *t = static_cast<TText *>(::operator new(sizeof(TText) + size));
        new (t) TText{{1}, quint32(size)};
        std::memcpy(t->Bytes(), utf8, size);
        return t;
    }
    static void Unref(TText *t)
    {
        if (t->Refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            t->~TText();
            ::operator delete(t);
        }
    }

    // Blocks of MapBytes or more are mappings of their own: freed, they go back to the system
    // at once, wherever they were made. (glibc would take them from a worker thread's arena
    // once its thresholds have grown with earlier large blocks, and keep them there.)
    static constexpr size_t MapBytes = size_t(TJSONValue::LargeTextBytes);
    // populate: its pages are made at once (a block about to be written whole), rather than
    // one fault a page as they are first written.
    static void *Allocate(size_t bytes, bool populate = false)
    {
#if defined(__linux__)
        if (bytes >= MapBytes) {
            void *p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | (populate ? MAP_POPULATE : 0), -1, 0);
            if (p == MAP_FAILED)
                throw std::bad_alloc();
            return p;
        }
#endif
        void *p = std::malloc(bytes);
        if (!p)
            throw std::bad_alloc();
        return p;
    }
    static void Free(void *p, size_t bytes)
    {
#if defined(__linux__)
        if (bytes >= MapBytes) {
            munmap(p, bytes);
            return;
        }
#endif
        std::free(p);
    }
    // A block of bytes made by Allocate, of another size (its content kept).
    static void *Reallocate(void *p, size_t bytes, size_t newBytes)
    {
#if defined(__linux__)
        if (bytes >= MapBytes && newBytes >= MapBytes) {
            void *moved = mremap(p, bytes, newBytes, MREMAP_MAYMOVE);
            if (moved == MAP_FAILED)
                throw std::bad_alloc();
            return moved;
        }
        if (bytes >= MapBytes || newBytes >= MapBytes) {
            void *other = Allocate(newBytes);
            if (p)
                std::memcpy(other, p, std::min(bytes, newBytes));
            Free(p, bytes);
            return other;
        }
#endif
        if (!p)
            return Allocate(newBytes);
        void *grown = std::realloc(p, newBytes);
        if (!grown)
            throw std::bad_alloc();
        return grown;
    }

    template <typename T>
    static T *NewBlock(size_t count)
    {
        return count ? static_cast<T *>(Allocate(count * sizeof(T))) : nullptr;
    }
    template <typename T>
    static void DestroyBlock(T *block, size_t count)
    {
        if (!block)
            return;
        for (size_t i = 0; i < count; ++i)
            block[i].~T();
        Free(block, count * sizeof(T));
    }

    static quint32 Count(const TJSONValue &v)
    {
        quint32 n;
        std::memcpy(&n, v.m_bytes + 1, sizeof n);
        return n;
    }
    static void SetCount(TJSONValue &v, quint32 n) { std::memcpy(v.m_bytes + 1, &n, sizeof n); }
    template <typename T = void>
    static T *Ptr(const TJSONValue &v)
    {
        void *p;
        std::memcpy(&p, v.m_bytes + 5, sizeof p);
        return static_cast<T *>(p);
    }
    static void SetPtr(TJSONValue &v, const void *p) { std::memcpy(v.m_bytes + 5, &p, sizeof p); }
    static qint64 Int(const TJSONValue &v)
    {
        qint64 i;
        std::memcpy(&i, v.m_bytes + 5, sizeof i);
        return i;
    }
    static void SetInt(TJSONValue &v, qint64 i)
    {
        v.m_form = Integer;
        std::memcpy(v.m_bytes + 5, &i, sizeof i);
    }

    // The value a slot stands for.
    static TJSONValue *Resolve(const TJSONValue *slot)
    {
        return slot->m_kind == Ref ? Ptr<TJSONValue>(*slot) : const_cast<TJSONValue *>(slot);
    }
    static TJSONValue RefTo(TJSONValue *value, quint8 form)
    {
        TJSONValue slot;
        slot.m_kind = Ref;
        slot.m_form = form;
        SetPtr(slot, value);
        return slot;
    }
    // A node made apart (the root of a read, a removed value).
    static std::unique_ptr<TJSONValue> Apart(TJSONValue &&v) { return std::unique_ptr<TJSONValue>(new TJSONValue(std::move(v))); }

    // ---- the document ----

    // What a packed value starts with. A byte of 0x80 or more is a number of 0 to 127 itself.
    // Texts and numbers' texts have their length in a byte (..S) or in 4 (..L) before their
    // bytes; a whole number is as wide as it needs. A container has a head of 9 bytes: its tag,
    // its count (an array's) or shape (an object's), and the bytes of its members after the head.
    // An object whose names are no shape's (Keyed) has its count there, and after its values
    // the names, one after the other (see Name), and the bytes its values take (4). An empty
    // container is its tag alone.
    enum TTag : quint8 {
        TagNull, TagFalse, TagTrue, TagInt8, TagInt16, TagInt32, TagInt64, TagUInt8, TagUInt16, TagUInt32, TagUInt64,
        TagNumberS, TagNumberL, TagStringS, TagStringL, TagArray, TagObject, TagKeyed, TagEmptyArray, TagEmptyObject,
        TagSmall = 0x80
    };
    static constexpr size_t HeadBytes = 9;
    static quint32 U32(const char *p)
    {
        quint32 v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }

    // The names of objects that have the same names in the same order: each a length (a byte,
    // or 0xFF and 4 bytes) and the UTF-8.
    struct TShape {
        std::string Names;
        std::vector<quint32> Starts; // where each name starts in Names
    };
    static std::string_view Name(const char *p)
    {
        const auto n = static_cast<unsigned char>(*p);
        return n < 0xFF ? std::string_view(p + 1, n) : std::string_view(p + 5, U32(p + 1));
    }
    static const char *NextName(const char *p)
    {
        const std::string_view n = Name(p);
        return n.data() + n.size();
    }

    struct TDoc {
        std::atomic<quint32> Refs{1};
        char *Bytes = nullptr;
        size_t Size = 0;
        std::deque<TShape> Shapes;
        ~TDoc() { Free(Bytes, Size); }
    };
    static TDoc *Hold(TDoc *doc)
    {
        doc->Refs.fetch_add(1, std::memory_order_relaxed);
        return doc;
    }
    static void Unref(TDoc *doc)
    {
        if (doc->Refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete doc;
    }
    static TDoc *DocOf(const TJSONValue &v) { return Ptr<TDoc>(v); }
    static const char *At(const TJSONValue &v) { return DocOf(v)->Bytes + Count(v); }
    // The value after the one at p.
    static const char *Skip(const char *p)
    {
        const auto tag = static_cast<unsigned char>(*p);
        if (tag >= TagSmall)
            return p + 1;
        switch (tag) {
        case TagInt8: case TagUInt8: return p + 2;
        case TagInt16: case TagUInt16: return p + 3;
        case TagInt32: case TagUInt32: return p + 5;
        case TagInt64: case TagUInt64: return p + 9;
        case TagNumberS: case TagStringS: return p + 2 + static_cast<unsigned char>(p[1]);
        case TagNumberL: case TagStringL: return p + 5 + U32(p + 1);
        case TagArray: case TagObject: case TagKeyed: return p + HeadBytes + U32(p + 5);
        default: return p + 1;
        }
    }
    // The text of a packed string or number (TagNumberS/L, TagStringS/L).
    static std::string_view PackedText(const char *p)
    {
        const auto tag = static_cast<unsigned char>(*p);
        if (tag == TagNumberS || tag == TagStringS)
            return {p + 2, static_cast<unsigned char>(p[1])};
        return {p + 5, U32(p + 1)};
    }
    // Whole numbers: negative ones as integers, the others as the digits they were read as.
    static bool PackedWhole(const char *p, qint64 &negative, quint64 &digits)
    {
        const auto tag = static_cast<unsigned char>(*p);
        if (tag >= TagSmall) {
            digits = tag - TagSmall;
            return false;
        }
        switch (tag) {
        case TagInt8: negative = qint8(p[1]); return true;
        case TagInt16: { qint16 v; std::memcpy(&v, p + 1, 2); negative = v; return true; }
        case TagInt32: { qint32 v; std::memcpy(&v, p + 1, 4); negative = v; return true; }
        case TagInt64: std::memcpy(&negative, p + 1, 8); return true;
        case TagUInt8: digits = static_cast<unsigned char>(p[1]); return false;
        case TagUInt16: { quint16 v; std::memcpy(&v, p + 1, 2); digits = v; return false; }
        case TagUInt32: { quint32 v; std::memcpy(&v, p + 1, 4); digits = v; return false; }
        default: std::memcpy(&digits, p + 1, 8); return false;
        }
    }
    static bool IsWhole(unsigned char tag) { return tag >= TagSmall || (tag >= TagInt8 && tag <= TagUInt64); }
    // The members of a packed object: how many, the first value, and where its names are.
    struct TPackedObject {
        quint32 Count;
        const char *Values;
        const TShape *Shape; // or, for a keyed object:
        const char *Names;
    };
    static TPackedObject Object(const TDoc &doc, const char *p)
    {
        const char *values = p + HeadBytes;
        if (static_cast<unsigned char>(*p) == TagObject) {
            const TShape &shape = doc.Shapes[U32(p + 1)];
            return {quint32(shape.Starts.size()), values, &shape, nullptr};
        }
        const char *end = values + U32(p + 5);
        return {U32(p + 1), values, nullptr, values + U32(end - 4)};
    }
    // The node for the packed value at p.
    static void Unpack(TJSONValue &v, TDoc *doc, const char *p);

    // The shape an opened array has.
    inline static const TShape ArrayShape{};

    // The head of an opened container: its document and shape, or (an object whose names are
    // no shape's) the place of each name in the document after its values.
    struct TShaped {
        TDoc *Doc;
        const TShape *Shape;
        TJSONValue *Values() { return reinterpret_cast<TJSONValue *>(this + 1); }
        quint32 *NameAt(quint32 count) { return reinterpret_cast<quint32 *>(Values() + count); }
        static size_t Bytes(quint32 count, bool keyed) { return sizeof(TShaped) + count * (sizeof(TJSONValue) + (keyed ? 4 : 0)); }
    };
    static_assert(sizeof(TShaped) == 16);
    static std::string_view ShapedName(TShaped *s, quint32 count, quint32 i)
    {
        return Name(s->Shape ? s->Shape->Names.data() + s->Shape->Starts[i] : s->Doc->Bytes + s->NameAt(count)[i]);
    }
    static void FreeShaped(TJSONValue &o)
    {
        TShaped *s = Ptr<TShaped>(o);
        const quint32 n = Count(o);
        for (quint32 i = 0; i < n; ++i)
            s->Values()[i].~TJSONValue();
        const bool keyed = !s->Shape;
        Unref(s->Doc);
        Free(s, TShaped::Bytes(n, keyed));
    }

    // Turns a container read from text into nodes (nothing for one already opened).
    static void Open(TJSONValue &c);

    // A container changed after it was made: references to its members, in order, and the
    // container as it was (its nodes stay where they are while the container lives).
    template <typename T>
    struct TLoose {
        std::vector<T> Members;
        TJSONValue Was;
        ~TLoose() { Members.clear(); }
    };
    using TLooseArray = TLoose<TJSONValue>;
    using TLooseObject = TLoose<TJSONPair>;

    // ---- texts (strings, names, a number's text) ----

    static void SetUtf8(TJSONValue &v, const char *utf8, size_t size)
    {
        if (size <= size_t(kShort)) {
            v.m_form = Short;
            v.m_length = quint8(size);
            if (size)
                std::memcpy(v.m_bytes, utf8, size);
        } else {
            v.m_form = Block;
            SetPtr(v, NewText(utf8, size));
        }
    }
    static void SetText(TJSONValue &v, const QString &text)
    {
        if (text.size() <= kShort) {
            char ascii[kShort] = {};
            bool plain = true;
            for (qsizetype i = 0; i < text.size() && plain; ++i) {
                plain = text[i].unicode() < 128;
                ascii[i] = char(text[i].unicode());
            }
            if (plain) {
                v.m_form = Short;
                v.m_length = quint8(text.size());
                std::memcpy(v.m_bytes, ascii, sizeof ascii);
                return;
            }
        }
        v.m_form = Long;
        SetPtr(v, new QString(text));
    }
    // A number's text (ASCII): in the node, or a QString of its own.
    static void SetNumber(TJSONValue &v, std::string_view ascii)
    {
        if (ascii.size() <= size_t(kShort))
            SetUtf8(v, ascii.data(), ascii.size());
        else
            SetText(v, QString::fromLatin1(ascii.data(), qsizetype(ascii.size())));
    }
    // The UTF-8 of a Short, Block or InDoc text.
    static std::string_view Utf8(const TJSONValue &v)
    {
        if (v.m_form == Short)
            return {v.m_bytes, v.m_length};
        if (v.m_form == InDoc)
            return {Ptr<const char>(v), Count(v)};
        TText *t = Ptr<TText>(v);
        return {t->Bytes(), t->Size};
    }
    static QString Text(const TJSONValue &v)
    {
        if (v.m_form == Long)
            return *Ptr<QString>(v);
        return TJSONValue::TextOf(Utf8(v));
    }
    static bool Utf8Is(std::string_view u, const QString &name)
    {
        size_t i = 0;
        const qsizetype n = name.size();
        const QChar *c = name.constData();
        // ASCII compares unit by unit; a text with other characters is decoded.
        while (i < u.size() && static_cast<unsigned char>(u[i]) < 0x80) {
            if (qsizetype(i) >= n || c[i].unicode() != char16_t(u[i]))
                return false;
            ++i;
        }
        if (i == u.size())
            return qsizetype(i) == n;
        return TJSONValue::TextOf(u) == name;
    }
    static bool TextIs(const TJSONValue &v, const QString &name)
    {
        return v.m_form == Long ? *Ptr<QString>(v) == name : Utf8Is(Utf8(v), name);
    }
    static void CopyText(TJSONValue &to, const TJSONValue &from)
    {
        if (from.m_form == InDoc) {
            const std::string_view u = Utf8(from);
            SetUtf8(to, u.data(), u.size());
            return;
        }
        to.m_form = from.m_form;
        to.m_length = from.m_length;
        std::memcpy(to.m_bytes, from.m_bytes, sizeof to.m_bytes);
        if (from.m_form == Block)
            Ptr<TText>(from)->Refs.fetch_add(1, std::memory_order_relaxed);
        else if (from.m_form == Long)
            SetPtr(to, new QString(*Ptr<QString>(from)));
    }
    // A string that refers to its document's bytes takes a block of its own (it leaves the
    // container that holds the document).
    static void OwnText(TJSONValue &v)
    {
        if (v.m_kind == quint8(TJSONValue::Kind::String) && v.m_form == InDoc) {
            const std::string_view u = Utf8(v);
            SetUtf8(v, u.data(), u.size());
        }
    }
    static void ReleaseText(TJSONValue &v)
    {
        if (v.m_form == Block)
            Unref(Ptr<TText>(v));
        else if (v.m_form == Long)
            delete Ptr<QString>(v);
    }
    // A member as an object shows it.
    static TJSONMember Member(std::string_view name, TJSONValue *value)
    {
        TJSONMember m;
        m.m_utf8 = name.data();
        m.m_size = quint32(name.size());
        m.m_value = value;
        return m;
    }
    static TJSONMember Member(const TJSONPair &pair)
    {
        if (pair.m_name.m_form == Long) {
            TJSONMember m;
            m.m_text = Ptr<QString>(pair.m_name);
            m.m_value = pair.JsonValue();
            return m;
        }
        return Member(Utf8(pair.m_name), pair.JsonValue());
    }
    static void SetName(TJSONValue &to, const TJSONMember &m)
    {
        if (m.m_text)
            SetText(to, *m.m_text);
        else
            SetUtf8(to, m.m_utf8, m.m_size);
    }

    // ---- containers ----

    static TLooseArray *LooseOf(TJSONArray &a)
    {
        if (a.m_form == Loose)
            return Ptr<TLooseArray>(a);
        Open(a);
        auto *loose = new TLooseArray;
        const quint32 n = Count(a);
        TJSONValue *read = a.m_form == Shaped ? Ptr<TShaped>(a)->Values() : Ptr<TJSONValue>(a);
        loose->Members.reserve(n);
        for (quint32 i = 0; i < n; ++i)
            loose->Members.push_back(RefTo(&read[i], Borrowed));
        loose->Was = std::move(static_cast<TJSONValue &>(a));
        a.m_kind = quint8(TJSONValue::Kind::Array);
        a.m_form = Loose;
        SetCount(a, 0);
        SetPtr(a, loose);
        return loose;
    }
    static TLooseObject *LooseOf(TJSONObject &o)
    {
        if (o.m_form == Loose)
            return Ptr<TLooseObject>(o);
        Open(o);
        auto *loose = new TLooseObject;
        const quint32 n = Count(o);
        loose->Members.reserve(n);
        for (quint32 i = 0; i < n; ++i) {
            TJSONPair &pair = loose->Members.emplace_back(TJSONPair());
            if (o.m_form == Shaped) {
                TShaped *s = Ptr<TShaped>(o);
                const std::string_view name = ShapedName(s, n, i);
                SetUtf8(pair.m_name, name.data(), name.size());
                pair.m_value = RefTo(&s->Values()[i], Borrowed);
            } else {
                TJSONPair &read = Ptr<TJSONPair>(o)[i];
                CopyText(pair.m_name, read.m_name);
                pair.m_value = RefTo(&read.m_value, Borrowed);
            }
        }
        loose->Was = std::move(static_cast<TJSONValue &>(o));
        o.m_kind = quint8(TJSONValue::Kind::Object);
        o.m_form = Loose;
        SetCount(o, 0);
        SetPtr(o, loose);
        return loose;
    }
    // Takes the value a slot of a changed container stands for out of it.
    static std::unique_ptr<TJSONValue> TakeOut(TJSONValue &slot)
    {
        TJSONValue *value = Ptr<TJSONValue>(slot);
        const bool owned = slot.m_form == Owned;
        slot.m_kind = quint8(TJSONValue::Kind::Null); // the slot no longer owns it
        if (owned)
            return std::unique_ptr<TJSONValue>(value);
        OwnText(*value);
        return Apart(std::move(*value)); // a node of the read block: it stays, a null
    }

    struct TMake;

    // Appends UTF-8 as a quoted JSON string.
    static void WriteUtf8(std::string_view u, QString &out, bool asciiOnly);
    static void WriteText(const TJSONValue &v, QString &out, bool asciiOnly)
    {
        if (v.m_form == Long)
            TJSONValue::WriteString(*Ptr<QString>(v), out, asciiOnly);
        else
            WriteUtf8(Utf8(v), out, asciiOnly);
    }
    static void WriteName(const TJSONMember &m, QString &out, bool asciiOnly)
    {
        if (m.m_text)
            TJSONValue::WriteString(*m.m_text, out, asciiOnly);
        else
            WriteUtf8(std::string_view(m.m_utf8, m.m_size), out, asciiOnly);
    }
    // Appends the packed value at p as JSON text; the value after it.
    static const char *WritePacked(const TDoc &doc, const char *p, QString &out, bool asciiOnly);

    // A deep copy of from in to (a null node), containers in blocks of their size.
    static void CopyInto(TJSONValue &to, const TJSONValue &from);
};

using N = TJSONNodes;

TJSONValue::TJSONValue(TJSONValue &&other) noexcept
{
    std::memcpy(static_cast<void *>(this), static_cast<const void *>(&other), sizeof *this);
    other.m_kind = quint8(Kind::Null);
}

TJSONValue &TJSONValue::operator=(TJSONValue &&other) noexcept
{
    if (this != &other) {
        if (m_kind >= quint8(Kind::Number))
            Release();
        std::memcpy(static_cast<void *>(this), static_cast<const void *>(&other), sizeof *this);
        other.m_kind = quint8(Kind::Null);
    }
    return *this;
}

void TJSONValue::Release() noexcept
{
    switch (m_kind) {
    case quint8(Kind::Number):
        if (m_form == N::Long)
            delete N::Ptr<QString>(*this);
        break;
    case quint8(Kind::String): N::ReleaseText(*this); break;
    case quint8(Kind::Array):
        if (m_form == N::Loose)
            delete N::Ptr<N::TLooseArray>(*this);
        else if (m_form == N::Packed)
            N::Unref(N::DocOf(*this));
        else if (m_form == N::Shaped)
            N::FreeShaped(*this);
        else
            N::DestroyBlock(N::Ptr<TJSONValue>(*this), N::Count(*this));
        break;
    case quint8(Kind::Object):
        if (m_form == N::Loose)
            delete N::Ptr<N::TLooseObject>(*this);
        else if (m_form == N::Packed)
            N::Unref(N::DocOf(*this));
        else if (m_form == N::Shaped)
            N::FreeShaped(*this);
        else
            N::DestroyBlock(N::Ptr<TJSONPair>(*this), N::Count(*this));
        break;
    case N::Ref:
        if (m_form == N::Owned)
            delete N::Ptr<TJSONValue>(*this);
        break;
    default: break;
    }
    m_kind = quint8(Kind::Null);
}

void TJSONNodes::Unpack(TJSONValue &v, TDoc *doc, const char *p)
{
    const auto tag = static_cast<unsigned char>(*p);
    if (IsWhole(tag)) {
        v.m_kind = quint8(TJSONValue::Kind::Number);
        qint64 negative;
        quint64 digits;
        if (PackedWhole(p, negative, digits)) {
            SetInt(v, negative);
        } else {
            char buf[24];
            const auto res = std::to_chars(buf, buf + sizeof buf, digits);
            SetNumber(v, std::string_view(buf, size_t(res.ptr - buf)));
        }
        return;
    }
    switch (tag) {
    case TagNull: v.m_kind = quint8(TJSONValue::Kind::Null); return;
    case TagFalse: v.m_kind = quint8(TJSONValue::Kind::False); return;
    case TagTrue: v.m_kind = quint8(TJSONValue::Kind::True); return;
    case TagEmptyArray:
    case TagEmptyObject:
        v.m_kind = quint8(tag == TagEmptyArray ? TJSONValue::Kind::Array : TJSONValue::Kind::Object);
        v.m_form = Compact;
        SetCount(v, 0);
        SetPtr(v, nullptr);
        return;
    case TagNumberS:
    case TagNumberL: {
        v.m_kind = quint8(TJSONValue::Kind::Number);
        SetNumber(v, PackedText(p));
        return;
    }
    case TagStringS:
    case TagStringL: {
        v.m_kind = quint8(TJSONValue::Kind::String);
        const std::string_view t = PackedText(p);
        if (t.size() <= size_t(kShort)) {
            SetUtf8(v, t.data(), t.size());
        } else {
            v.m_form = InDoc;
            SetCount(v, quint32(t.size()));
            SetPtr(v, t.data());
        }
        return;
    }
    default:
        v.m_kind = quint8(tag == TagArray ? TJSONValue::Kind::Array : TJSONValue::Kind::Object);
        v.m_form = Packed;
        SetCount(v, quint32(p - doc->Bytes));
        SetPtr(v, Hold(doc));
        return;
    }
}

void TJSONNodes::Open(TJSONValue &c)
{
    if (c.m_form != Packed)
        return;
    TDoc *doc = DocOf(c);
    const char *p = At(c);
    if (c.m_kind == quint8(TJSONValue::Kind::Array)) {
        const quint32 n = U32(p + 1);
        auto *s = static_cast<TShaped *>(Allocate(TShaped::Bytes(n, false)));
        s->Doc = doc; // the array's hold on the document goes to its block
        s->Shape = &ArrayShape;
        const char *item = p + HeadBytes;
        for (quint32 i = 0; i < n; ++i, item = Skip(item))
            Unpack(*new (&s->Values()[i]) TJSONValue(), doc, item);
        c.m_form = Shaped;
        SetCount(c, n);
        SetPtr(c, s);
        return;
    }
    const TPackedObject o = Object(*doc, p);
    auto *s = static_cast<TShaped *>(Allocate(TShaped::Bytes(o.Count, !o.Shape)));
    s->Doc = doc; // the object's hold on the document goes to its block
    s->Shape = o.Shape;
    const char *value = o.Values;
    for (quint32 i = 0; i < o.Count; ++i, value = Skip(value))
        Unpack(*new (&s->Values()[i]) TJSONValue(), doc, value);
    if (!o.Shape) {
        const char *name = o.Names;
        for (quint32 i = 0; i < o.Count; ++i, name = NextName(name))
            s->NameAt(o.Count)[i] = quint32(name - doc->Bytes);
    }
    c.m_form = Shaped;
    SetCount(c, o.Count);
    SetPtr(c, s);
}

void TJSONNodes::CopyInto(TJSONValue &to, const TJSONValue &from)
{
    to.m_kind = from.m_kind;
    if ((from.IsArray() || from.IsObject()) && from.m_form == Packed) {
        // The document never changes: the copy shares it.
        std::memcpy(to.m_bytes, from.m_bytes, sizeof to.m_bytes);
        to.m_form = Packed;
        Hold(DocOf(from));
        return;
    }
    switch (TJSONValue::Kind(from.m_kind)) {
    case TJSONValue::Kind::Number:
        to.m_form = from.m_form;
        to.m_length = from.m_length;
        std::memcpy(to.m_bytes, from.m_bytes, sizeof to.m_bytes);
        if (from.m_form == Long)
            SetPtr(to, new QString(*Ptr<QString>(from)));
        break;
    case TJSONValue::Kind::String: CopyText(to, from); break;
    case TJSONValue::Kind::Array: {
        const auto &a = static_cast<const TJSONArray &>(from);
        const int n = a.Count();
        TJSONValue *block = NewBlock<TJSONValue>(size_t(n));
        to.m_form = Compact;
        SetCount(to, 0);
        SetPtr(to, block);
        for (int i = 0; i < n; ++i) {
            new (&block[i]) TJSONValue();
            SetCount(to, quint32(i + 1)); // what is made so far goes with to
            CopyInto(block[i], *a.Items(i));
        }
        break;
    }
    case TJSONValue::Kind::Object: {
        const auto &o = static_cast<const TJSONObject &>(from);
        const int n = o.Count();
        TJSONPair *block = NewBlock<TJSONPair>(size_t(n));
        to.m_form = Compact;
        SetCount(to, 0);
        SetPtr(to, block);
        for (int i = 0; i < n; ++i) {
            new (&block[i]) TJSONPair();
            SetCount(to, quint32(i + 1));
            const TJSONMember m = o.Pairs(i);
            SetName(block[i].m_name, m);
            CopyInto(block[i].m_value, *m.JsonValue());
        }
        break;
    }
    default: break;
    }
}

// ---- values -----------------------------------------------------------------------------------

TJSONObject *TJSONValue::AsObject()
{
    return IsObject() ? static_cast<TJSONObject *>(this) : nullptr;
}

const TJSONObject *TJSONValue::AsObject() const
{
    return IsObject() ? static_cast<const TJSONObject *>(this) : nullptr;
}

TJSONArray *TJSONValue::AsArray()
{
    return IsArray() ? static_cast<TJSONArray *>(this) : nullptr;
}

const TJSONArray *TJSONValue::AsArray() const
{
    return IsArray() ? static_cast<const TJSONArray *>(this) : nullptr;
}

QString TJSONValue::Value() const
{
    switch (Kind(m_kind)) {
    case Kind::Null: return QStringLiteral("null");
    case Kind::False: return QStringLiteral("false");
    case Kind::True: return QStringLiteral("true");
    case Kind::Number:
        switch (m_form) {
        case N::Integer: return QString::number(N::Int(*this));
        case N::Short: return QString::fromLatin1(m_bytes, m_length);
        default: return *N::Ptr<QString>(*this);
        }
    case Kind::String: return N::Text(*this);
    default: return {};
    }
}

QString TJSONValue::AsString(const QString &def) const
{
    return (IsObject() || IsArray()) ? def : Value();
}

qint64 TJSONValue::AsInt64(qint64 def) const
{
    if (IsNumber() && m_form == N::Integer)
        return N::Int(*this);
    if (!IsNumber() && !IsString())
        return def;
    const QString text = Value();
    bool ok = false;
    const qint64 whole = text.toLongLong(&ok);
    if (ok)
        return whole;
    const double d = text.toDouble(&ok);
    // Range-check before converting: a double outside qint64 has no integer form.
    if (!ok || !std::isfinite(d) || d < -9.2233720368547758e18 || d >= 9.2233720368547758e18)
        return def;
    return qint64(d);
}

int TJSONValue::AsInt(int def) const
{
    const qint64 v = AsInt64(qint64(std::numeric_limits<int>::min()) - 1);
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return def;
    return int(v);
}

double TJSONValue::AsDouble(double def) const
{
    if (IsNumber() && m_form == N::Integer)
        return double(N::Int(*this));
    if (!IsNumber() && !IsString())
        return def;
    bool ok = false;
    const double d = Value().toDouble(&ok);
    return ok ? d : def;
}

bool TJSONValue::AsBoolean(bool def) const
{
    if (IsBoolean())
        return m_kind == quint8(Kind::True);
    if (IsString()) {
        const QString s = Trim(Value());
        if (SameText(s, QStringLiteral("true")))
            return true;
        if (SameText(s, QStringLiteral("false")))
            return false;
    }
    return def;
}

namespace {

// A double's text as every JSON writer writes it (see AppendDouble); its length.
size_t DoubleChars(double value, char (&buf)[40])
{
    // JSON has no text for NaN or infinities; null keeps the written text valid JSON.
    if (!std::isfinite(value)) {
        std::memcpy(buf, "null", 4);
        return 4;
    }
    // 21 digits and a sign at the most in fixed form; 24 characters in the shortest
    const auto res = std::trunc(value) == value && std::fabs(value) < 1e21
                         ? std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 0)
                         : std::to_chars(buf, buf + sizeof buf, value); // shortest round-trip form
    return size_t(res.ptr - buf);
}


} // namespace

TJSONNumber::TJSONNumber(qint64 value) : TJSONValue(Kind::Number)
{
    N::SetInt(*this, value);
}

TJSONNumber::TJSONNumber(double value) : TJSONValue(Kind::Number)
{
    char buf[40];
    N::SetNumber(*this, std::string_view(buf, DoubleChars(value, buf)));
}

bool TJSONNumber::IsInteger() const
{
    return m_form == N::Integer;
}

qint64 TJSONNumber::Integer() const
{
    return m_form == N::Integer ? N::Int(*this) : 0;
}

std::unique_ptr<TJSONNumber> TJSONNumber::Copy() const
{
    std::unique_ptr<TJSONNumber> copy(new TJSONNumber());
    N::CopyInto(*copy, *this);
    return copy;
}

void TJSONNumber::AppendTo(QString &out) const
{
    switch (m_form) {
    case N::Integer: {
        char buf[24];
        const auto res = std::to_chars(buf, buf + sizeof buf, N::Int(*this));
        out += QLatin1String(buf, res.ptr - buf);
        return;
    }
    case N::Short: out += QLatin1String(m_bytes, m_length); return;
    default: out += *N::Ptr<QString>(*this); return;
    }
}

void TJSONNumber::AppendDouble(double value, QString &out)
{
    char buf[40];
    out += QLatin1String(buf, qsizetype(DoubleChars(value, buf)));
}

std::unique_ptr<TJSONNumber> TJSONNumber::FromText(const QString &text)
{
    std::unique_ptr<TJSONNumber> number(new TJSONNumber());
    N::SetText(*number, text);
    return number;
}

std::unique_ptr<TJSONNumber> TJSONNumber::FromText(std::string_view ascii)
{
    std::unique_ptr<TJSONNumber> number(new TJSONNumber());
    N::SetNumber(*number, ascii);
    return number;
}

TJSONString::TJSONString(const QString &value) : TJSONValue(Kind::String)
{
    N::SetText(*this, value);
}

// ---- containers -------------------------------------------------------------------------------

TJSONPair::TJSONPair(const QString &name, std::unique_ptr<TJSONValue> value)
{
    N::SetText(m_name, name);
    if (!value)
        value = std::make_unique<TJSONNull>();
    m_value = N::RefTo(value.release(), N::Owned);
}

QString TJSONPair::JsonString() const
{
    return N::Text(m_name);
}

TJSONValue *TJSONPair::JsonValue() const
{
    return N::Resolve(&m_value);
}

bool TJSONPair::NameIs(const QString &name) const
{
    return N::TextIs(m_name, name);
}

QString TJSONMember::JsonString() const
{
    return m_text ? *m_text : TJSONValue::TextOf(std::string_view(m_utf8, m_size));
}

bool TJSONMember::NameIs(const QString &name) const
{
    return m_text ? *m_text == name : N::Utf8Is(std::string_view(m_utf8, m_size), name);
}

int TJSONObject::Count() const
{
    switch (m_form) {
    case N::Loose: return int(N::Ptr<N::TLooseObject>(*this)->Members.size());
    case N::Packed: return int(N::Object(*N::DocOf(*this), N::At(*this)).Count);
    default: return int(N::Count(*this));
    }
}

TJSONMember TJSONObject::Pairs(int index) const
{
    N::Open(const_cast<TJSONObject &>(*this));
    switch (m_form) {
    case N::Loose: return N::Member(N::Ptr<N::TLooseObject>(*this)->Members[size_t(index)]);
    case N::Shaped: {
        N::TShaped *s = N::Ptr<N::TShaped>(*this);
        return N::Member(N::ShapedName(s, N::Count(*this), quint32(index)), &s->Values()[index]);
    }
    default: return N::Member(N::Ptr<TJSONPair>(*this)[index]);
    }
}

TJSONMember TJSONObject::Get(const QString &name) const
{
    // A shape's names are looked at without opening the object.
    if (m_form == N::Packed) {
        const N::TPackedObject o = N::Object(*N::DocOf(*this), N::At(*this));
        const char *at = o.Shape ? nullptr : o.Names;
        for (quint32 i = 0; i < o.Count; ++i) {
            const std::string_view u = N::Name(o.Shape ? o.Shape->Names.data() + o.Shape->Starts[i] : at);
            if (N::Utf8Is(u, name))
                return Pairs(int(i));
            if (at)
                at = u.data() + u.size();
        }
        return {};
    }
    const int n = Count();
    for (int i = 0; i < n; ++i) {
        const TJSONMember m = Pairs(i);
        if (m.NameIs(name))
            return m;
    }
    return {};
}

TJSONValue *TJSONObject::GetValue(const QString &name) const
{
    return Get(name).JsonValue();
}

QString TJSONObject::GetString(const QString &name, const QString &def) const
{
    const TJSONValue *v = GetValue(name);
    if (!v || v->IsNull() || v->IsObject() || v->IsArray())
        return def;
    return v->Value();
}

TJSONObject &TJSONObject::AddPair(const QString &name, std::unique_ptr<TJSONValue> value)
{
    N::TLooseObject *loose = N::LooseOf(*this);
    loose->Members.emplace_back(name, std::move(value));
    return *this;
}

TJSONObject &TJSONObject::AddPair(const QString &name, const QString &value)
{
    return AddPair(name, std::make_unique<TJSONString>(value));
}

TJSONObject &TJSONObject::AddPair(const QString &name, const char *value)
{
    return AddPair(name, QString::fromUtf8(value));
}

TJSONObject &TJSONObject::AddPair(const QString &name, qint64 value)
{
    return AddPair(name, std::make_unique<TJSONNumber>(value));
}

TJSONObject &TJSONObject::AddPair(const QString &name, int value)
{
    return AddPair(name, qint64(value));
}

TJSONObject &TJSONObject::AddPair(const QString &name, double value)
{
    return AddPair(name, std::make_unique<TJSONNumber>(value));
}

TJSONObject &TJSONObject::AddPair(const QString &name, bool value)
{
    return AddPair(name, std::make_unique<TJSONBool>(value));
}

void TJSONObject::Reserve(int n)
{
    N::LooseOf(*this)->Members.reserve(size_t(std::max(n, 0)));
}

std::unique_ptr<TJSONValue> TJSONObject::RemovePair(const QString &name)
{
    const int n = Count();
    for (int i = 0; i < n; ++i) {
        if (Pairs(i).NameIs(name)) {
            N::TLooseObject *loose = N::LooseOf(*this);
            std::unique_ptr<TJSONValue> v = N::TakeOut(loose->Members[size_t(i)].m_value);
            loose->Members.erase(loose->Members.begin() + i);
            return v;
        }
    }
    return nullptr;
}

std::unique_ptr<TJSONObject> TJSONObject::ParseObject(const QString &text)
{
    std::unique_ptr<TJSONValue> v = ParseJSONValue(text);
    if (!v || !v->IsObject())
        return nullptr;
    return std::unique_ptr<TJSONObject>(static_cast<TJSONObject *>(v.release()));
}

int TJSONArray::Count() const
{
    switch (m_form) {
    case N::Loose: return int(N::Ptr<N::TLooseArray>(*this)->Members.size());
    case N::Packed: return int(N::U32(N::At(*this) + 1));
    default: return int(N::Count(*this));
    }
}

TJSONValue *TJSONArray::Items(int index) const
{
    N::Open(const_cast<TJSONArray &>(*this));
    if (m_form == N::Loose)
        return N::Resolve(&N::Ptr<N::TLooseArray>(*this)->Members[size_t(index)]);
    if (m_form == N::Shaped)
        return N::Ptr<N::TShaped>(*this)->Values() + index;
    return N::Ptr<TJSONValue>(*this) + index;
}

TJSONArray &TJSONArray::Add(std::unique_ptr<TJSONValue> value)
{
    if (!value)
        value = std::make_unique<TJSONNull>();
    N::LooseOf(*this)->Members.push_back(N::RefTo(value.get(), N::Owned));
    (void)value.release();
    return *this;
}

TJSONArray &TJSONArray::Add(const QString &value)
{
    return Add(std::make_unique<TJSONString>(value));
}

TJSONArray &TJSONArray::Add(qint64 value)
{
    return Add(std::make_unique<TJSONNumber>(value));
}

TJSONArray &TJSONArray::Add(double value)
{
    return Add(std::make_unique<TJSONNumber>(value));
}

TJSONArray &TJSONArray::Add(bool value)
{
    return Add(std::make_unique<TJSONBool>(value));
}

void TJSONArray::Reserve(int n)
{
    N::LooseOf(*this)->Members.reserve(size_t(std::max(n, 0)));
}

std::unique_ptr<TJSONValue> TJSONArray::Remove(int index)
{
    if (index < 0 || index >= Count())
        return nullptr;
    N::TLooseArray *loose = N::LooseOf(*this);
    std::unique_ptr<TJSONValue> v = N::TakeOut(loose->Members[size_t(index)]);
    loose->Members.erase(loose->Members.begin() + index);
    return v;
}

std::unique_ptr<TJSONValue> TJSONValue::Clone() const
{
    TJSONValue copy;
    N::CopyInto(copy, *this);
    return N::Apart(std::move(copy));
}

// ---- writer -----------------------------------------------------------------------------------

void TJSONNodes::WriteUtf8(std::string_view u, QString &out, bool asciiOnly)
{
    if (!std::all_of(u.begin(), u.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        TJSONValue::WriteString(TJSONValue::TextOf(u), out, asciiOnly);
        return;
    }
    // ASCII: runs that need no escape go in whole.
    static const char hex[] = "0123456789ABCDEF";
    out += QLatin1Char('"');
    size_t run = 0;
    for (size_t i = 0; i < u.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(u[i]);
        if (c != '"' && c != '\\' && c >= 32)
            continue;
        if (i > run)
            out += QLatin1String(u.data() + run, qsizetype(i - run));
        run = i + 1;
        if (c == '"' || c == '\\') {
            const char esc[2] = {'\\', char(c)};
            out += QLatin1String(esc, 2);
        } else {
            const char esc[6] = {'\\', 'u', '0', '0', hex[(c >> 4) & 15], hex[c & 15]};
            out += QLatin1String(esc, 6);
        }
    }
    if (u.size() > run)
        out += QLatin1String(u.data() + run, qsizetype(u.size() - run));
    out += QLatin1Char('"');
}

namespace {

// Arrays of rows: room for elements like the first and a tenth, within 64 M, so a long text
// is not copied on every doubling.
void ReserveLikeFirst(QString &out, qsizetype start, int count)
{
    if (count <= 16)
        return;
    const qsizetype wanted = std::min<qsizetype>(out.size() + (out.size() - start + 1) * (count - 1) * 11 / 10, qsizetype(1) << 26);
    if (wanted > out.capacity())
        out.reserve(wanted);
}

} // namespace

const char *TJSONNodes::WritePacked(const TDoc &doc, const char *p, QString &out, bool asciiOnly)
{
    const auto tag = static_cast<unsigned char>(*p);
    if (IsWhole(tag)) {
        qint64 negative;
        quint64 digits;
        char buf[24];
        const auto res = PackedWhole(p, negative, digits) ? std::to_chars(buf, buf + sizeof buf, negative)
                                                          : std::to_chars(buf, buf + sizeof buf, digits);
        out += QLatin1String(buf, res.ptr - buf);
        return Skip(p);
    }
    switch (tag) {
    case TagNull: out += QLatin1String("null"); return p + 1;
    case TagFalse: out += QLatin1String("false"); return p + 1;
    case TagTrue: out += QLatin1String("true"); return p + 1;
    case TagEmptyArray: out += QLatin1String("[]"); return p + 1;
    case TagEmptyObject: out += QLatin1String("{}"); return p + 1;
    case TagNumberS:
    case TagNumberL: {
        const std::string_view t = PackedText(p);
        out += QLatin1String(t.data(), qsizetype(t.size()));
        return t.data() + t.size();
    }
    case TagStringS:
    case TagStringL: {
        const std::string_view t = PackedText(p);
        WriteUtf8(t, out, asciiOnly);
        return t.data() + t.size();
    }
    case TagArray: {
        const quint32 n = U32(p + 1);
        const char *item = p + HeadBytes;
        out += QLatin1Char('[');
        const qsizetype start = out.size();
        for (quint32 i = 0; i < n; ++i) {
            if (i)
                out += QLatin1Char(',');
            item = WritePacked(doc, item, out, asciiOnly);
            if (i == 0)
                ReserveLikeFirst(out, start, int(n));
        }
        out += QLatin1Char(']');
        return Skip(p);
    }
    default: {
        const TPackedObject o = Object(doc, p);
        const char *value = o.Values, *name = o.Names;
        out += QLatin1Char('{');
        for (quint32 i = 0; i < o.Count; ++i) {
            if (i)
                out += QLatin1Char(',');
            const std::string_view u = Name(o.Shape ? o.Shape->Names.data() + o.Shape->Starts[i] : name);
            if (!o.Shape)
                name = u.data() + u.size();
            WriteUtf8(u, out, asciiOnly);
            out += QLatin1Char(':');
            value = WritePacked(doc, value, out, asciiOnly);
        }
        out += QLatin1Char('}');
        return Skip(p);
    }
    }
}

void TJSONValue::Write(const TJSONValue &v, QString &out, bool asciiOnly)
{
    if ((v.IsArray() || v.IsObject()) && v.m_form == N::Packed) {
        // Written as read, without opening it.
        N::WritePacked(*N::DocOf(v), N::At(v), out, asciiOnly);
        return;
    }
    switch (Kind(v.m_kind)) {
    case Kind::String:
        N::WriteText(v, out, asciiOnly);
        break;
    case Kind::Object: {
        const TJSONObject *o = v.AsObject();
        out += QLatin1Char('{');
        for (int i = 0; i < o->Count(); ++i) {
            if (i)
                out += QLatin1Char(',');
            const TJSONMember m = o->Pairs(i);
            N::WriteName(m, out, asciiOnly);
            out += QLatin1Char(':');
            Write(*m.JsonValue(), out, asciiOnly);
        }
        out += QLatin1Char('}');
        break;
    }
    case Kind::Array: {
        const TJSONArray *a = v.AsArray();
        out += QLatin1Char('[');
        const qsizetype start = out.size();
        for (int i = 0; i < a->Count(); ++i) {
            if (i)
                out += QLatin1Char(',');
            Write(*a->Items(i), out, asciiOnly);
            if (i == 0)
                ReserveLikeFirst(out, start, a->Count());
        }
        out += QLatin1Char(']');
        break;
    }
    case Kind::Number:
        static_cast<const TJSONNumber &>(v).AppendTo(out);
        break;
    default:
        out += v.Value();
        break;
    }
}

void TJSONValue::WriteString(const QString &s, QString &out, bool asciiOnly)
{
    static const char hex[] = "0123456789ABCDEF";
    // Runs that need no escape go in with one append; the text grows by its own doubling.
    const QChar *chars = s.constData();
    const qsizetype n = s.size();
    qsizetype run = 0;
    out += QLatin1Char('"');
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = chars[i].unicode();
        if (c != u'"' && c != u'\\' && c >= 32 && (!asciiOnly || c <= 127))
            continue;
        if (i > run)
            out.append(chars + run, i - run);
        run = i + 1;
        if (c == u'"' || c == u'\\') {
            const char esc[2] = {'\\', char(c)};
            out += QLatin1String(esc, 2);
        } else {
            const char esc[6] = {'\\', 'u', hex[(c >> 12) & 15], hex[(c >> 8) & 15], hex[(c >> 4) & 15], hex[c & 15]};
            out += QLatin1String(esc, 6);
        }
    }
    if (n > run)
        out.append(chars + run, n - run);
    out += QLatin1Char('"');
}


QString TJSONValue::ToJSON() const
{
    QString out;
    Write(*this, out, true);
    return out;
}

QString TJSONValue::ToString() const
{
    QString out;
    Write(*this, out, false);
    return out;
}

// ---- reader -----------------------------------------------------------------------------------

namespace {

// Packs the SAX events of nlohmann's parser into a document. The parser itself keeps no tree,
// so member order, duplicate names and the text of floating-point numbers survive. A container
// writes its head when it opens and fills it in when it closes; the names of the objects still
// open wait in a buffer of their own until their object closes and finds (or makes) its shape.
class DomBuilder {
public:
    using json = nlohmann::json;

    // Deeper nesting is refused: the tree is freed recursively.
    static constexpr size_t MaxDepth = size_t(TJSONValue::MaxDepth);
    // Shapes a text may make, and the bytes of their names: objects beyond keep their names
    // with them (text whose every object has names of its own costs what it would without).
    static constexpr size_t MaxShapes = 1 << 12;
    static constexpr size_t MaxShapeBytes = 1 << 20;

    explicit DomBuilder(size_t textBytes) : m_doc(new N::TDoc)
    {
        m_capacity = std::max<size_t>(64, textBytes + 16);
        m_bytes = static_cast<char *>(N::Allocate(m_capacity, true));
    }
    ~DomBuilder()
    {
        if (m_bytes)
            N::Free(m_bytes, m_capacity);
        N::Unref(m_doc);
    }
    DomBuilder(const DomBuilder &) = delete;
    DomBuilder &operator=(const DomBuilder &) = delete;

    bool tooDeep = false, tooLarge = false, overflow = false;
    // The numbers (by their place among all numbers of the text) that a double cannot hold,
    // with their text; see ParseJSONValue.
    std::unordered_map<size_t, QString> bigNumbers;

    // The value read (after a successful parse).
    std::unique_ptr<TJSONValue> Root()
    {
        // The document takes the bytes, cut to their size.
        m_doc->Bytes = static_cast<char *>(N::Reallocate(m_bytes, m_capacity, m_size));
        m_doc->Size = m_size;
        m_bytes = nullptr;
        TJSONValue root;
        N::Unpack(root, m_doc, m_doc->Bytes);
        N::OwnText(root); // a text alone outlives the document
        return N::Apart(std::move(root));
    }

    bool null() { return value() && tag(N::TagNull); }
    bool boolean(bool v) { return value() && tag(v ? N::TagTrue : N::TagFalse); }
    bool number_integer(json::number_integer_t v)
    {
        if (!value())
            return false;
        if (bigNumber())
            return true;
        // A negative number is read as an integer: zero here was written "-0", which keeps its sign.
        if (v == 0)
            return text(N::TagNumberS, N::TagNumberL, std::string_view("-0"));
        if (v >= -128)
            return whole(N::TagInt8, qint8(v));
        if (v >= -32768)
            return whole(N::TagInt16, qint16(v));
        if (v >= std::numeric_limits<qint32>::min())
            return whole(N::TagInt32, qint32(v));
        return whole(N::TagInt64, qint64(v));
    }
    bool number_unsigned(json::number_unsigned_t v)
    {
        if (!value())
            return false;
        if (bigNumber())
            return true;
        if (v < 128)
            return tag(quint8(N::TagSmall + v));
        if (v <= 0xFF)
            return whole(N::TagUInt8, quint8(v));
        if (v <= 0xFFFF)
            return whole(N::TagUInt16, quint16(v));
        if (v <= 0xFFFFFFFFu)
            return whole(N::TagUInt32, quint32(v));
        return whole(N::TagUInt64, quint64(v));
    }
    bool number_float(json::number_float_t, const json::string_t &t)
    {
        return value() && (bigNumber() || text(N::TagNumberS, N::TagNumberL, std::string_view(t)));
    }
    bool string(json::string_t &v) { return value() && text(N::TagStringS, N::TagStringL, std::string_view(v)); }
    bool binary(json::binary_t &) { return false; }
    bool key(json::string_t &k)
    {
        if (k.size() < 0xFF) {
            m_keys += char(k.size());
        } else {
            const quint32 n = quint32(std::min<size_t>(k.size(), 0xFFFFFFFFu));
            m_keys += char(0xFF);
            m_keys.append(reinterpret_cast<const char *>(&n), 4);
        }
        m_keys += k;
        ++m_open.back().Count;
        return true;
    }
    bool start_object(std::size_t) { return open(true); }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(false); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &e)
    {
        overflow = e.id == TJSONValue::NumberOverflowError; // a number beyond the range of a double
        return false;
    }

private:
    struct TOpen {
        size_t At;   // where its head is
        size_t Keys; // where its names start in m_keys
        quint32 Count = 0;
        bool Object;
    };

    char *grow(size_t n)
    {
        if (m_size + n > m_capacity) {
            // A large document grows by remapping its pages rather than by a copy that holds both.
            const size_t capacity = std::max(m_size + n, 2 * m_capacity);
            m_bytes = static_cast<char *>(N::Reallocate(m_bytes, m_capacity, capacity));
            m_capacity = capacity;
        }
        char *at = m_bytes + m_size;
        m_size += n;
        return at;
    }
    bool tag(quint8 t)
    {
        *grow(1) = char(t);
        return true;
    }
    template <typename T>
    bool whole(quint8 t, T v)
    {
        char *at = grow(1 + sizeof v);
        *at = char(t);
        std::memcpy(at + 1, &v, sizeof v);
        return true;
    }
    bool text(quint8 shortTag, quint8 longTag, std::string_view t)
    {
        if (t.size() <= 0xFF) {
            char *at = grow(2 + t.size());
            at[0] = char(shortTag);
            at[1] = char(t.size());
            std::memcpy(at + 2, t.data(), t.size());
        } else {
            if (t.size() > 0xFFFFFFFFu)
                return tooLarge = true, false;
            const quint32 n = quint32(t.size());
            char *at = grow(5 + t.size());
            at[0] = char(longTag);
            std::memcpy(at + 1, &n, 4);
            std::memcpy(at + 5, t.data(), t.size());
        }
        return true;
    }
    // Counts the number met; writes the text of one a double cannot hold.
    bool bigNumber()
    {
        const size_t place = m_numbers++;
        if (bigNumbers.empty())
            return false;
        const auto it = bigNumbers.find(place);
        if (it == bigNumbers.end())
            return false;
        const QByteArray latin1 = it->second.toLatin1();
        text(N::TagNumberS, N::TagNumberL, std::string_view(latin1.constData(), size_t(latin1.size())));
        return true;
    }
    // A value starts: counted, and an element of the array open, if one is.
    bool value()
    {
        if (++m_nodes > TJSONValue::MaxNodes) {
            tooLarge = true;
            return false;
        }
        if (!m_open.empty() && !m_open.back().Object)
            ++m_open.back().Count;
        return true;
    }
    bool open(bool object)
    {
        if (!value())
            return false;
        if (m_open.size() >= MaxDepth) {
            tooDeep = true;
            return false;
        }
        m_open.push_back({m_size, m_keys.size(), 0, object});
        grow(N::HeadBytes);
        return true;
    }
    bool close()
    {
        const TOpen c = m_open.back();
        m_open.pop_back();
        if (c.Count == 0) {
            // An empty container is its tag alone.
            m_size = c.At + 1;
            m_bytes[c.At] = char(c.Object ? N::TagEmptyObject : N::TagEmptyArray);
            m_keys.resize(c.Keys);
            return true;
        }
        quint8 t = N::TagArray;
        quint32 count = c.Count;
        if (c.Object) {
            const std::string_view names(m_keys.data() + c.Keys, m_keys.size() - c.Keys);
            const quint32 shape = shapeOf(names);
            if (shape != NoShape) {
                t = N::TagObject;
                count = shape;
            } else {
                // Its names follow its values.
                t = N::TagKeyed;
                const quint32 values = quint32(m_size - c.At - N::HeadBytes);
                std::memcpy(grow(names.size()), names.data(), names.size());
                std::memcpy(grow(4), &values, 4);
            }
            m_keys.resize(c.Keys);
        }
        const size_t bytes = m_size - c.At - N::HeadBytes;
        if (bytes > 0xFFFFFFFFu || m_size > 0xFFFFFFFFu) {
            tooLarge = true;
            return false;
        }
        char *head = m_bytes + c.At;
        head[0] = char(t);
        std::memcpy(head + 1, &count, 4);
        const quint32 b = quint32(bytes);
        std::memcpy(head + 5, &b, 4);
        return true;
    }

    static constexpr quint32 NoShape = 0xFFFFFFFFu;
    // The shape of objects with these names, made when new and there is room for it.
    quint32 shapeOf(std::string_view names)
    {
        // Rows of records: the shape of the object before.
        if (m_last != NoShape && m_doc->Shapes[m_last].Names == names)
            return m_last;
        if (const auto it = m_shapes.find(names); it != m_shapes.end())
            return m_last = it->second;
        if (m_doc->Shapes.size() >= MaxShapes || m_shapeBytes + names.size() > MaxShapeBytes)
            return NoShape;
        m_shapeBytes += names.size();
        N::TShape &shape = m_doc->Shapes.emplace_back();
        shape.Names.assign(names.data(), names.size());
        for (const char *p = shape.Names.data(), *end = p + shape.Names.size(); p < end; p = N::NextName(p))
            shape.Starts.push_back(quint32(p - shape.Names.data()));
        m_last = quint32(m_doc->Shapes.size() - 1);
        m_shapes.emplace(std::string_view(shape.Names), m_last);
        return m_last;
    }

    N::TDoc *m_doc;
    char *m_bytes = nullptr; // the document being packed
    size_t m_size = 0, m_capacity = 0;
    std::vector<TOpen> m_open; // the containers open, innermost last
    std::string m_keys;        // the names of the open objects' members
    size_t m_numbers = 0;
    qint64 m_nodes = 0;
    std::unordered_map<std::string_view, quint32> m_shapes;
    size_t m_shapeBytes = 0;
    quint32 m_last = NoShape;
};

} // namespace

QByteArray TJSONValue::MaskBigNumbers(const QByteArray &utf8, std::unordered_map<size_t, QString> &big)
{
    QByteArray masked = utf8;
    size_t place = 0;
    bool inString = false;
    for (qsizetype i = 0; i < masked.size();) {
        const char c = masked[i];
        if (inString) {
            if (c == '\\')
                i += 2;
            else {
                inString = c != '"';
                ++i;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
            ++i;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            qsizetype end = i + 1;
            while (end < masked.size() && ((masked[end] >= '0' && masked[end] <= '9') || masked[end] == '.' ||
                                           masked[end] == 'e' || masked[end] == 'E' || masked[end] == '+' ||
                                           masked[end] == '-'))
                ++end;
            // from_chars ignores the locale (strtod would read "1.5" as 1 under a comma locale).
            double value = 0;
            const char *first = masked.constData() + i, *last = masked.constData() + end;
            if (std::from_chars(first, last, value).ec == std::errc::result_out_of_range) {
                big.emplace(place, QString::fromLatin1(first, qsizetype(end - i)));
                masked[i] = '0';
                for (qsizetype k = i + 1; k < end; ++k)
                    masked[k] = ' ';
            }
            ++place;
            i = end;
        } else {
            ++i;
        }
    }
    return masked;
}

namespace {

bool SaxParse(const QByteArray &utf8, DomBuilder &builder)
{
    try {
        return nlohmann::json::sax_parse(utf8.constBegin(), utf8.constEnd(), &builder);
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace

QString TJSONValue::ParseErrorText(ParseError error)
{
    switch (error) {
    case ParseError::None: break;
    case ParseError::Syntax: return QStringLiteral("The text is not valid JSON");
    case ParseError::TooDeep: return QStringLiteral("JSON nesting is deeper than %1 levels").arg(MaxDepth);
    case ParseError::TooLarge: return QStringLiteral("JSON text holds more than %1 values").arg(MaxNodes);
    case ParseError::TooCostly:
        return QStringLiteral("JSON text needs more than %1 times its size in memory").arg(MaxMemoryFactor);
    }
    return {};
}

std::unique_ptr<TJSONValue> TJSONValue::ParseJSONValue(const QByteArray &utf8, ParseError *error)
{
    if (HoldsNul(std::string_view(utf8.constData(), size_t(utf8.size())))) {
        if (error)
            *error = ParseError::Syntax;
        return nullptr;
    }
    auto builder = std::make_unique<DomBuilder>(size_t(utf8.size()));
    bool ok = SaxParse(utf8, *builder);
    if (!ok && builder->overflow) {
        builder.reset();
        std::unordered_map<size_t, QString> big;
        const QByteArray masked = MaskBigNumbers(utf8, big);
        builder = std::make_unique<DomBuilder>(size_t(utf8.size()));
        builder->bigNumbers = std::move(big);
        ok = SaxParse(masked, *builder);
    }
    const ParseError failure = ok                  ? ParseError::None
                               : builder->tooDeep  ? ParseError::TooDeep
                               : builder->tooLarge ? ParseError::TooLarge
                                                   : ParseError::Syntax;
    if (error)
        *error = failure;
    std::unique_ptr<TJSONValue> root = ok ? builder->Root() : nullptr;
    builder.reset();
    // What a large text built on the way (all of it when the read failed) goes back to the system, not to the allocator of this thread (a worker's arena would
    // keep it).
    if (utf8.size() >= LargeTextBytes)
        ReleaseFreedMemory();
    return root;
}

#if defined(__GLIBC__)
namespace {
// One malloc arena for every thread. A large reply is read on a worker thread and its tree
// freed on the main thread; with an arena of its own, the worker's heap would keep its free
// top for the life of the process (glibc trims the free top of the main arena alone, and
// malloc_trim hands back only free chunks below the top of the others). The program's threads
// are few and allocate little at once, so sharing the arena costs nothing that shows.
[[maybe_unused]] const int kOneMallocArena = mallopt(M_ARENA_MAX, 1);
} // namespace
#endif

void TJSONValue::ReleaseFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

QString TJSONValue::TextOf(std::string_view utf8)
{
    static constexpr char kMark[] = "\xEF\xBB\xBF";
    if (utf8.size() < 3 || std::memcmp(utf8.data(), kMark, 3) != 0)
        return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(utf8.data(), qsizetype(utf8.size())));
}

QByteArray TJSONValue::Utf8Of(QStringView text)
{
    // The encoder writes U+FFFD for half a pair where QString::toUtf8 would write '?'.
    QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    return encoder.encode(text);
}

std::unique_ptr<TJSONValue> TJSONValue::ParseJSONValue(const QString &text)
{
    return ParseJSONValue(Utf8Of(text));
}
