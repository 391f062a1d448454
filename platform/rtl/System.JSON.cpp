#include "System.JSON.h"

#include "System.SysUtils.h"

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
#include <limits>
#include <new>
#include <unordered_map>

// ---- nodes ------------------------------------------------------------------------------------

// A node is 16 bytes: kind, form, a short text's length and 13 bytes. What the bytes hold:
// - a number: an integer (Integer; bytes 8-15), its text of up to 13 characters (Short), or a
//   QString of its own (Long; its address in bytes 8-15);
// - a string, and an object member's name: up to 13 bytes of UTF-8 (Short), a shared block of
//   UTF-8 (Block), or a QString of its own (Long) for text a program made that is not short
//   ASCII (it keeps half a surrogate pair as it is);
// - an object or array: its member count (bytes 4-7) and one block of exactly that many members
//   (Compact), or, once changed, a TLoose* holding references to the members (Loose);
// - a reference (a member of a changed container, a pair's own value): the address of the value,
//   which it owns (Owned) or which stays in the block the container was read into (Borrowed).
struct TJSONNodes {
    static constexpr quint8 Ref = 7;
    enum : quint8 { Short = 0, Block = 1, Integer = 2, Long = 3 }; // a new text node is an empty short text
    enum : quint8 { Compact = 0, Loose = 1 };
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

    // A container changed after it was made: references to its members, in order, and the block
    // it was read into (its nodes stay where they are while the container lives).
    template <typename T>
    struct TLoose {
        std::vector<T> Members;
        T *Read = nullptr;
        quint32 ReadCount = 0;
        ~TLoose()
        {
            Members.clear();
            DestroyBlock(Read, ReadCount);
        }
    };
    using TLooseArray = TLoose<TJSONValue>;
    using TLooseObject = TLoose<TJSONPair>;

    // Blocks of MapBytes or more are mappings of their own: freed, they go back to the system
    // at once, wherever they were made. (glibc would take them from a worker thread's arena
    // once its thresholds have grown with earlier large blocks, and keep them there.)
    static constexpr size_t MapBytes = size_t(TJSONValue::LargeTextBytes);
    static void *Allocate(size_t bytes)
    {
#if defined(__linux__)
        if (bytes >= MapBytes) {
            void *p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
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
            char ascii[kShort];
            bool plain = true;
            for (qsizetype i = 0; i < text.size() && plain; ++i) {
                plain = text[i].unicode() < 128;
                ascii[i] = char(text[i].unicode());
            }
            if (plain) {
                SetUtf8(v, ascii, size_t(text.size()));
                return;
            }
        }
        v.m_form = Long;
        SetPtr(v, new QString(text));
    }
    // The UTF-8 of a Short or Block text.
    static std::string_view Utf8(const TJSONValue &v)
    {
        if (v.m_form == Short)
            return {v.m_bytes, v.m_length};
        TText *t = Ptr<TText>(v);
        return {t->Bytes(), t->Size};
    }
    static QString Text(const TJSONValue &v)
    {
        if (v.m_form == Long)
            return *Ptr<QString>(v);
        const std::string_view u = Utf8(v);
        return QString::fromUtf8(u.data(), qsizetype(u.size()));
    }
    static bool TextIs(const TJSONValue &v, const QString &name)
    {
        if (v.m_form == Long)
            return *Ptr<QString>(v) == name;
        const std::string_view u = Utf8(v);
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
        return QString::fromUtf8(u.data(), qsizetype(u.size())) == name;
    }
    static void CopyText(TJSONValue &to, const TJSONValue &from)
    {
        to.m_form = from.m_form;
        to.m_length = from.m_length;
        std::memcpy(to.m_bytes, from.m_bytes, sizeof to.m_bytes);
        if (from.m_form == Block)
            Ptr<TText>(from)->Refs.fetch_add(1, std::memory_order_relaxed);
        else if (from.m_form == Long)
            SetPtr(to, new QString(*Ptr<QString>(from)));
    }
    static void ReleaseText(TJSONValue &v)
    {
        if (v.m_form == Block)
            Unref(Ptr<TText>(v));
        else if (v.m_form == Long)
            delete Ptr<QString>(v);
    }

    // ---- containers ----

    static TLooseArray *LooseOf(TJSONArray &a)
    {
        if (a.m_form == Loose)
            return Ptr<TLooseArray>(a);
        auto *loose = new TLooseArray;
        loose->Read = Ptr<TJSONValue>(a);
        loose->ReadCount = Count(a);
        loose->Members.reserve(loose->ReadCount);
        for (quint32 i = 0; i < loose->ReadCount; ++i)
            loose->Members.push_back(RefTo(&loose->Read[i], Borrowed));
        a.m_form = Loose;
        SetCount(a, 0);
        SetPtr(a, loose);
        return loose;
    }
    static TLooseObject *LooseOf(TJSONObject &o)
    {
        if (o.m_form == Loose)
            return Ptr<TLooseObject>(o);
        auto *loose = new TLooseObject;
        loose->Read = Ptr<TJSONPair>(o);
        loose->ReadCount = Count(o);
        loose->Members.reserve(loose->ReadCount);
        for (quint32 i = 0; i < loose->ReadCount; ++i) {
            TJSONPair &read = loose->Read[i];
            TJSONPair &pair = loose->Members.emplace_back(TJSONPair());
            CopyText(pair.m_name, read.m_name);
            pair.m_value = RefTo(&read.m_value, Borrowed);
        }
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
        return Apart(std::move(*value)); // a node of the read block: it stays, a null
    }

    struct TMake;

    // Appends a text node as a quoted JSON string.
    static void WriteText(const TJSONValue &v, QString &out, bool asciiOnly);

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
        else
            N::DestroyBlock(N::Ptr<TJSONValue>(*this), N::Count(*this));
        break;
    case quint8(Kind::Object):
        if (m_form == N::Loose)
            delete N::Ptr<N::TLooseObject>(*this);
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

void TJSONNodes::CopyInto(TJSONValue &to, const TJSONValue &from)
{
    to.m_kind = from.m_kind;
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
            const TJSONPair &p = o.Pairs(i);
            CopyText(block[i].m_name, p.m_name);
            CopyInto(block[i].m_value, *p.JsonValue());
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

// A number's text (ASCII) in a node.
void SetNumberText(TJSONValue &v, std::string_view ascii)
{
    if (ascii.size() <= size_t(N::kShort))
        N::SetUtf8(v, ascii.data(), ascii.size());
    else
        N::SetText(v, QString::fromLatin1(ascii.data(), qsizetype(ascii.size())));
}

} // namespace

TJSONNumber::TJSONNumber(qint64 value) : TJSONValue(Kind::Number)
{
    N::SetInt(*this, value);
}

TJSONNumber::TJSONNumber(double value) : TJSONValue(Kind::Number)
{
    char buf[40];
    SetNumberText(*this, std::string_view(buf, DoubleChars(value, buf)));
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
    SetNumberText(*number, ascii);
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

int TJSONObject::Count() const
{
    return m_form == N::Loose ? int(N::Ptr<N::TLooseObject>(*this)->Members.size()) : int(N::Count(*this));
}

const TJSONPair &TJSONObject::Pairs(int index) const
{
    return m_form == N::Loose ? N::Ptr<N::TLooseObject>(*this)->Members[size_t(index)] : N::Ptr<TJSONPair>(*this)[index];
}

const TJSONPair *TJSONObject::Get(const QString &name) const
{
    const int n = Count();
    for (int i = 0; i < n; ++i)
        if (Pairs(i).NameIs(name))
            return &Pairs(i);
    return nullptr;
}

TJSONValue *TJSONObject::GetValue(const QString &name) const
{
    const TJSONPair *p = Get(name);
    return p ? p->JsonValue() : nullptr;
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
    return m_form == N::Loose ? int(N::Ptr<N::TLooseArray>(*this)->Members.size()) : int(N::Count(*this));
}

TJSONValue *TJSONArray::Items(int index) const
{
    if (m_form == N::Loose)
        return N::Resolve(&N::Ptr<N::TLooseArray>(*this)->Members[size_t(index)]);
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

void TJSONNodes::WriteText(const TJSONValue &v, QString &out, bool asciiOnly)
{
    if (v.m_form == Long) {
        TJSONValue::WriteString(*Ptr<QString>(v), out, asciiOnly);
        return;
    }
    const std::string_view u = Utf8(v);
    if (!std::all_of(u.begin(), u.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        TJSONValue::WriteString(QString::fromUtf8(u.data(), qsizetype(u.size())), out, asciiOnly);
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

void TJSONValue::Write(const TJSONValue &v, QString &out, bool asciiOnly)
{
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
            N::WriteText(o->Pairs(i).m_name, out, asciiOnly);
            out += QLatin1Char(':');
            Write(*o->Pairs(i).JsonValue(), out, asciiOnly);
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
            // Arrays of rows: room for elements like the first and a tenth, within 64 M, so a
            // long text is not copied on every doubling.
            if (i == 0 && a->Count() > 16) {
                const qsizetype wanted = std::min<qsizetype>(
                    out.size() + (out.size() - start + 1) * (a->Count() - 1) * 11 / 10, qsizetype(1) << 26);
                if (wanted > out.capacity())
                    out.reserve(wanted);
            }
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

// What the reader needs of a node beyond the public face.
struct TJSONNodes::TMake {
    static TJSONValue Node(TJSONValue::Kind kind) { return TJSONValue(kind); }
    static void SetShared(TJSONValue &v, TText *t)
    {
        t->Refs.fetch_add(1, std::memory_order_relaxed);
        v.m_form = Block;
        SetPtr(v, t);
    }
    // An array of the count nodes at from (moved), in a block of its size: block itself when
    // given (from lies at its start, already of that size).
    static TJSONValue Array(TJSONValue *from, size_t count, void *block)
    {
        TJSONValue a(TJSONValue::Kind::Array);
        SetCount(a, quint32(count));
        SetPtr(a, Members<TJSONValue>(from, count, block));
        return a;
    }
    // An object of the count name and value nodes at from (moved): its members are the pairs
    // the names and values make in turn.
    static TJSONValue Object(TJSONValue *from, size_t count, void *block)
    {
        static_assert(sizeof(TJSONPair) == 2 * sizeof(TJSONValue) && std::is_standard_layout_v<TJSONPair>);
        TJSONValue o(TJSONValue::Kind::Object);
        SetCount(o, quint32(count));
        SetPtr(o, Members<TJSONPair>(from, count, block));
        return o;
    }
    template <typename T>
    static T *Members(TJSONValue *from, size_t count, void *block)
    {
        if (!block) {
            block = NewBlock<T>(count);
            // The nodes move as bytes: a node holds nothing that points at itself. An empty
            // container has no members to move (and from may be null).
            if (count)
                std::memcpy(block, static_cast<void *>(from), count * sizeof(T));
        }
        return static_cast<T *>(block);
    }
};

namespace {

using TMake = TJSONNodes::TMake;

// Builds the tree from the SAX events of nlohmann's parser. The parser itself keeps no tree,
// so member order, duplicate names and the text of floating-point numbers survive. The members
// of the containers still open wait on one stack (an object's as name, value, name, value...);
// a container that closes takes its own into a block of their size.
class DomBuilder {
public:
    using json = nlohmann::json;
    using Kind = TJSONValue::Kind;

    // Deeper nesting is refused: the tree is freed recursively.
    static constexpr size_t MaxDepth = size_t(TJSONValue::MaxDepth);

    DomBuilder() = default;
    ~DomBuilder()
    {
        for (auto &name : m_names)
            N::Unref(name.second);
        for (size_t i = 0; i < m_size; ++i)
            m_values[i].~TJSONValue();
        if (m_values)
            N::Free(m_values, m_capacity * sizeof(TJSONValue));
    }
    DomBuilder(const DomBuilder &) = delete;
    DomBuilder &operator=(const DomBuilder &) = delete;

    std::unique_ptr<TJSONValue> root;
    bool tooDeep = false, tooLarge = false, overflow = false;
    // The numbers (by their place among all numbers of the text) that a double cannot hold,
    // with their text; see ParseJSONValue.
    std::unordered_map<size_t, QString> bigNumbers;

    bool null() { return scalar(TMake::Node(Kind::Null)); }
    bool boolean(bool v) { return scalar(TMake::Node(v ? Kind::True : Kind::False)); }
    bool number_integer(json::number_integer_t v)
    {
        TJSONValue n = TMake::Node(Kind::Number);
        if (!bigNumber(n)) {
            // A negative number is read as an integer: zero here was written "-0", which keeps its sign.
            if (v == 0)
                N::SetUtf8(n, "-0", 2);
            else
                N::SetInt(n, qint64(v));
        }
        return scalar(std::move(n));
    }
    bool number_unsigned(json::number_unsigned_t v)
    {
        TJSONValue n = TMake::Node(Kind::Number);
        if (!bigNumber(n)) {
            char buf[24];
            const auto res = std::to_chars(buf, buf + sizeof buf, quint64(v));
            SetNumberText(n, std::string_view(buf, size_t(res.ptr - buf)));
        }
        return scalar(std::move(n));
    }
    bool number_float(json::number_float_t, const json::string_t &text)
    {
        TJSONValue n = TMake::Node(Kind::Number);
        if (!bigNumber(n))
            SetNumberText(n, std::string_view(text));
        return scalar(std::move(n));
    }
    bool string(json::string_t &v)
    {
        TJSONValue s = TMake::Node(Kind::String);
        N::SetUtf8(s, v.data(), v.size());
        return scalar(std::move(s));
    }
    bool binary(json::binary_t &) { return false; }
    bool key(json::string_t &k)
    {
        TJSONValue name = TMake::Node(Kind::String);
        if (k.size() <= size_t(N::kShort)) {
            N::SetUtf8(name, k.data(), k.size());
        } else if (const auto it = m_names.find(k); it != m_names.end()) {
            // Rows of objects repeat their member names: a long name met before is shared.
            TMake::SetShared(name, it->second);
        } else {
            N::SetUtf8(name, k.data(), k.size());
            if (m_names.size() < 4096)
                TMake::SetShared(name, m_names.emplace(k, N::Ptr<N::TText>(name)).first->second);
        }
        push(std::move(name));
        return true;
    }
    bool start_object(std::size_t) { return open(); }
    bool end_object() { return close(true); }
    bool start_array(std::size_t) { return open(); }
    bool end_array() { return close(false); }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &e)
    {
        overflow = e.id == TJSONValue::NumberOverflowError; // a number beyond the range of a double
        return false;
    }

private:
    // Counts the number met; gives n the text of one a double cannot hold.
    bool bigNumber(TJSONValue &n)
    {
        const size_t place = m_numbers++;
        if (bigNumbers.empty())
            return false;
        const auto it = bigNumbers.find(place);
        if (it == bigNumbers.end())
            return false;
        N::SetText(n, it->second);
        return true;
    }
    bool counted()
    {
        if (++m_nodes > TJSONValue::MaxNodes) {
            tooLarge = true;
            return false;
        }
        return true;
    }
    bool put(TJSONValue &&v)
    {
        if (m_open.empty())
            root = N::Apart(std::move(v));
        else
            push(std::move(v));
        return true;
    }
    void push(TJSONValue &&v)
    {
        if (m_size == m_capacity) {
            // A large stack grows by remapping its pages rather than by a copy that holds both;
            // nodes move as bytes.
            const size_t capacity = std::max<size_t>(64, 2 * m_capacity);
            m_values = static_cast<TJSONValue *>(
                N::Reallocate(m_values, m_capacity * sizeof(TJSONValue), capacity * sizeof(TJSONValue)));
            m_capacity = capacity;
        }
        new (m_values + m_size++) TJSONValue(std::move(v));
    }
    // The container open at the top takes its members off the stack. When they are all of it
    // (the whole text's container), the stack itself, cut to their size, is their block.
    bool close(bool object)
    {
        const size_t start = m_open.back();
        m_open.pop_back();
        const size_t count = m_size - start;
        void *block = nullptr;
        const size_t bytes = count * sizeof(TJSONValue), capacityBytes = m_capacity * sizeof(TJSONValue);
        if (start == 0 && count > 0 && (bytes >= N::MapBytes) == (capacityBytes >= N::MapBytes)) {
            block = N::Reallocate(m_values, capacityBytes, bytes);
            m_values = nullptr;
            m_capacity = 0;
        }
        TJSONValue *from = block ? static_cast<TJSONValue *>(block) : m_values + start;
        TJSONValue made = object ? TMake::Object(from, count / 2, block) : TMake::Array(from, count, block);
        m_size = start; // the members moved as bytes: nothing is left to destroy
        return put(std::move(made));
    }
    bool scalar(TJSONValue &&v) { return counted() && put(std::move(v)); }
    bool open()
    {
        if (!counted())
            return false;
        if (m_open.size() >= MaxDepth) {
            tooDeep = true;
            return false;
        }
        m_open.push_back(m_size);
        return true;
    }

    TJSONValue *m_values = nullptr; // the members of the open containers
    size_t m_size = 0, m_capacity = 0;
    std::vector<size_t> m_open;       // where each open container's members start
    size_t m_numbers = 0;
    qint64 m_nodes = 0;
    std::unordered_map<std::string, N::TText *> m_names; // long member names met, shared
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
    auto builder = std::make_unique<DomBuilder>();
    bool ok = SaxParse(utf8, *builder);
    if (!ok && builder->overflow) {
        builder.reset();
        std::unordered_map<size_t, QString> big;
        const QByteArray masked = MaskBigNumbers(utf8, big);
        builder = std::make_unique<DomBuilder>();
        builder->bigNumbers = std::move(big);
        ok = SaxParse(masked, *builder);
    }
    const ParseError failure = ok                  ? ParseError::None
                               : builder->tooDeep  ? ParseError::TooDeep
                               : builder->tooLarge ? ParseError::TooLarge
                                                   : ParseError::Syntax;
    if (error)
        *error = failure;
    std::unique_ptr<TJSONValue> root = ok ? std::move(builder->root) : nullptr;
    builder.reset();
    // What a large text built on the way (the members' stack; all of it when the read failed)
    // goes back to the system, not to the allocator of this thread (a worker's arena would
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
