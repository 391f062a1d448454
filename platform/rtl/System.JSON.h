#pragma once
// The program's one JSON model: a small DOM that keeps what the text said.
//
// - Object members keep their order, and duplicate names are kept (lookups find the first).
// - Numbers keep their text, so "1.50" or a 20-digit integer travels through unchanged.
// - Parents own their children; a value given to AddPair/Add becomes the container's.
//
// ParseJSONValue reads text (it never raises: bad text gives nullptr). ToJSON writes compact
// JSON whose characters below 32 and above 127 are \u escapes, so the text is plain ASCII;
// ToString writes the same but leaves characters above 127 as they are.

#include "System.SysUtils.h"

#include <QString>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

class TJSONObject;
class TJSONArray;

// A JSON value used against its kind or its owner.
VD_DECLARE_EXCEPTION(EJSONException, Exception)

class TJSONValue {
public:
    enum class Kind : quint8 { Null, False, True, Number, String, Object, Array };

    explicit TJSONValue(Kind kind = Kind::Null) noexcept : m_kind(quint8(kind)) {}
    ~TJSONValue() { if (m_kind >= quint8(Kind::Number)) Release(); }
    TJSONValue(const TJSONValue &) = delete;
    TJSONValue &operator=(const TJSONValue &) = delete;
    // The value's content moves; other is left a null.
    TJSONValue(TJSONValue &&other) noexcept;
    TJSONValue &operator=(TJSONValue &&other) noexcept;

    Kind GetKind() const { return Kind(m_kind); }
    bool IsNull() const { return m_kind == quint8(Kind::Null); }
    bool IsBoolean() const { return m_kind == quint8(Kind::False) || m_kind == quint8(Kind::True); }
    bool IsNumber() const { return m_kind == quint8(Kind::Number); }
    bool IsString() const { return m_kind == quint8(Kind::String); }
    bool IsObject() const { return m_kind == quint8(Kind::Object); }
    bool IsArray() const { return m_kind == quint8(Kind::Array); }

    // nullptr when the value is of another kind.
    TJSONObject *AsObject();
    const TJSONObject *AsObject() const;
    TJSONArray *AsArray();
    const TJSONArray *AsArray() const;

    // The value as text: a string's content, a number's text, "true"/"false"/"null";
    // empty for objects and arrays.
    QString Value() const;

    // Readers that fall back to a default when the value is of another kind or out of range.
    QString AsString(const QString &def = {}) const;
    qint64 AsInt64(qint64 def = 0) const;
    int AsInt(int def = 0) const;
    double AsDouble(double def = 0) const;
    bool AsBoolean(bool def = false) const;

    QString ToJSON() const;   // compact, ASCII only
    QString ToString() const; // compact, characters above 127 as they are

    // Deep copy (texts read from JSON are shared, not copied).
    std::unique_ptr<TJSONValue> Clone() const;

    // Parses JSON text; nullptr when it is not exactly one JSON value (white space around it
    // is allowed, and a byte-order mark before it; a NUL anywhere outside a string's escapes is
    // not). Containers nested deeper than MaxDepth and texts of more than MaxNodes values
    // (every scalar and container counts one) are refused; error, when given, tells why a parse
    // failed. A number keeps its text: "-0", "1.50" or one beyond the range of a double reads
    // back as written.
    //
    // The tree read is small: the text is kept in one block of packed values (a small number
    // or a literal in one byte, a text as its UTF-8 after a length, a container after a 9-byte
    // head), and the member names of the objects once for every shape (the names, in order,
    // that objects share). So [0,0,...] takes a byte a value and a reply of records less than
    // its own size. A container becomes 16-byte nodes (a number or a text of up to 13 UTF-8
    // bytes inside the node) when its members are first asked for as values, and stays so;
    // the nodes keep their addresses while the tree lives, also when the container is changed
    // later (a value shown somewhere stays shown). A tree is used by one thread at a time.
    enum class ParseError { None, Syntax, TooDeep, TooLarge, TooCostly };
    static constexpr int MaxDepth = 1000;
    static constexpr qint64 MaxNodes = 2'000'000;
    // The readers that build their own records rather than this tree (the JSON data set, the
    // chart's points) stop at MaxMemoryFactor times the text or MinMemoryBudget, whichever is
    // more: a shape that stays within the caps needs less than MinMemoryBudget in any of them
    // (128 bytes a value), so only shapes that grow faster than their values are refused (rows
    // that each bring a new column make a table of rows times columns).
    static constexpr int MaxMemoryFactor = 10;
    static constexpr qint64 MinMemoryBudget = MaxNodes * 128;
    static qint64 MemoryBudget(qint64 textBytes) { return std::max(MinMemoryBudget, textBytes * MaxMemoryFactor); }
    // The bytes the allocator takes for a block of n bytes (its header and rounding included),
    // as those readers count them against their budget.
    static constexpr qint64 HeapBytes(qint64 n) { return n + 8 <= 32 ? 32 : (n + 8 + 15) & ~qint64(15); }
    // ... and for the characters of a QString of that length (none for an empty one).
    static constexpr qint64 TextHeapBytes(qint64 length) { return length ? HeapBytes(16 + 2 * (length + 1)) : 0; }
    // The capacity a std::vector of that size and capacity has after one more item: a reader
    // checks the grown block against its budget before it grows (old and new blocks are both
    // held while the items move).
    static constexpr qsizetype GrownCapacity(qsizetype size, qsizetype capacity)
    {
        return size < capacity ? capacity : std::max<qsizetype>(1, 2 * size);
    }
    // A text of this size or more is large: once what was read from it is freed, the memory
    // goes back to the system (ReleaseFreedMemory).
    static constexpr qint64 LargeTextBytes = qint64(1) << 20;
    // Hands the memory the allocator keeps free back to the system: after the text and tree of
    // a large reply are freed, glibc would keep them (a worker thread's arena whole) and the
    // process would stay at its peak.
    static void ReleaseFreedMemory();
    // The clear text of a failure ("" for None).
    static QString ParseErrorText(ParseError error);
    static std::unique_ptr<TJSONValue> ParseJSONValue(const QString &text);
    static std::unique_ptr<TJSONValue> ParseJSONValue(const QByteArray &utf8, ParseError *error = nullptr);
    // The UTF-8 every JSON reader reads a text as: half a surrogate pair (in text a script made;
    // the escape "\ud800" is the parser's to refuse) becomes U+FFFD.
    static QByteArray Utf8Of(QStringView text);
    // The text of UTF-8 read from JSON (a string, a member name). QString::fromUtf8 drops a
    // U+FEFF at the start as a byte-order mark; inside a JSON text it is a character like any
    // other, and a name or string that begins with it is not the one without it.
    static QString TextOf(std::string_view utf8);
    // The parser takes a NUL byte outside a string for the end of the text and would read what
    // follows as nothing: a text holding one (raw; the escape "\u0000" is a character) is no
    // JSON in any reader.
    static bool HoldsNul(std::string_view utf8) { return !utf8.empty() && std::memchr(utf8.data(), 0, utf8.size()); }

    // The parser refuses a number that a double cannot hold ("1e400"). Such numbers are found
    // (outside strings, in text order), replaced by "0" padded with spaces to their length, and
    // noted in big by their place among all numbers of the text, so that a second parse of the
    // answer can keep their text.
    static QByteArray MaskBigNumbers(const QByteArray &utf8, std::unordered_map<size_t, QString> &big);
    // The parser's error id for such a number.
    static constexpr int NumberOverflowError = 406;

    // Appends v as JSON text to out.
    static void Write(const TJSONValue &v, QString &out, bool asciiOnly);
    // Appends s as a quoted JSON string.
    static void WriteString(const QString &s, QString &out, bool asciiOnly);

protected:
    friend struct TJSONNodes;
    friend class TJSONPair;
    void Release() noexcept;

    // The node: its kind (or that it refers to a value elsewhere), the form its content takes,
    // and 14 bytes: a short text's length and bytes, or a container's member count or place
    // in its document (bytes 4-7) and a pointer or integer (bytes 8-15).
    quint8 m_kind;
    quint8 m_form = 0;
    quint8 m_length = 0;
    char m_bytes[13] = {};
};

class TJSONNull : public TJSONValue {
public:
    TJSONNull() : TJSONValue(Kind::Null) {}
};

class TJSONBool : public TJSONValue {
public:
    explicit TJSONBool(bool value) : TJSONValue(value ? Kind::True : Kind::False) {}
    bool AsBool() const { return GetKind() == Kind::True; }
};

class TJSONNumber : public TJSONValue {
public:
    explicit TJSONNumber(qint64 value);
    explicit TJSONNumber(int value) : TJSONNumber(qint64(value)) {}
    explicit TJSONNumber(double value);
    // The text must already be a JSON number; it is kept as given.
    static std::unique_ptr<TJSONNumber> FromText(const QString &text);
    static std::unique_ptr<TJSONNumber> FromText(std::string_view ascii);

    // Whole numbers made from an integer keep it as such (their text is made when asked for).
    bool IsInteger() const;
    qint64 Integer() const;
    std::unique_ptr<TJSONNumber> Copy() const;
    // Appends the number's text to out.
    void AppendTo(QString &out) const;
    // How every JSON writer of the program writes a double: a whole number below 1e21 in
    // magnitude as its exact digits, without exponent or fraction (100000, 1e20 as
    // 100000000000000000000); any other number in the shortest text that reads back the same
    // (0.1, 2.5e-07, 1e+21); NaN and the infinities, which JSON cannot write, as null.
    static void AppendDouble(double value, QString &out);

private:
    TJSONNumber() : TJSONValue(Kind::Number) {}
};

class TJSONString : public TJSONValue {
public:
    explicit TJSONString(const QString &value = {});
    // The length of the text in UTF-16 units.
    qsizetype Length() const { return Value().size(); }
};

// A member of an object as the object holds it: its name and its value. It stays valid while
// the object is not changed; a member that was not found is false.
class TJSONMember {
public:
    QString JsonString() const;
    TJSONValue *JsonValue() const { return m_value; }
    // Whether the name is exactly name (compared without making a text of the name).
    bool NameIs(const QString &name) const;
    explicit operator bool() const { return m_value != nullptr; }

private:
    friend struct TJSONNodes;
    const char *m_utf8 = nullptr; // the name's UTF-8, or
    const QString *m_text = nullptr; // the name a program gave, kept as it was given
    quint32 m_size = 0;
    TJSONValue *m_value = nullptr;
};

// One member of an object apart from any object: its name and the value it owns.
class TJSONPair {
public:
    // A member apart from any object, holding the value.
    TJSONPair(const QString &name, std::unique_ptr<TJSONValue> value);
    TJSONPair(TJSONPair &&) noexcept = default;
    TJSONPair &operator=(TJSONPair &&) noexcept = default;

    QString JsonString() const;
    TJSONValue *JsonValue() const;
    // Whether the name is exactly name (compared without making a text of the name).
    bool NameIs(const QString &name) const;

private:
    friend struct TJSONNodes;
    friend class TJSONValue;
    friend class TJSONObject;
    TJSONPair() = default;
    TJSONValue m_name{TJSONValue::Kind::String};
    TJSONValue m_value; // the value, or a reference to a value of its own
};

class TJSONObject : public TJSONValue {
public:
    TJSONObject() : TJSONValue(Kind::Object) {}

    int Count() const;
    TJSONMember Pairs(int index) const;

    // The first member of that name (exact, case-sensitive), or nullptr (a false member).
    TJSONValue *GetValue(const QString &name) const;
    TJSONMember Get(const QString &name) const;
    // The member's value as text when it is a string, number or boolean; def otherwise.
    QString GetString(const QString &name, const QString &def = {}) const;

    // The value given is the object's from then on, at the same address.
    TJSONObject &AddPair(const QString &name, std::unique_ptr<TJSONValue> value);
    TJSONObject &AddPair(const QString &name, const QString &value);
    TJSONObject &AddPair(const QString &name, const char *value);
    TJSONObject &AddPair(const QString &name, qint64 value);
    TJSONObject &AddPair(const QString &name, int value);
    TJSONObject &AddPair(const QString &name, double value);
    TJSONObject &AddPair(const QString &name, bool value);

    // Room for n members without growing.
    void Reserve(int n);

    // Removes and returns the first member of that name (nullptr when absent). A value added
    // as a value of its own comes back itself; one read from text comes back in a new value
    // (the node it was read into stays, a null, until the object goes).
    std::unique_ptr<TJSONValue> RemovePair(const QString &name);

    // Parses text that must be a JSON object; nullptr otherwise.
    static std::unique_ptr<TJSONObject> ParseObject(const QString &text);
};

class TJSONArray : public TJSONValue {
public:
    TJSONArray() : TJSONValue(Kind::Array) {}

    int Count() const;
    TJSONValue *Items(int index) const;

    // The value given is the array's from then on, at the same address.
    TJSONArray &Add(std::unique_ptr<TJSONValue> value);
    TJSONArray &Add(const QString &value);
    TJSONArray &Add(qint64 value);
    TJSONArray &Add(int value) { return Add(qint64(value)); }
    TJSONArray &Add(double value);
    TJSONArray &Add(bool value);

    // Removes the element and hands it back as RemovePair does; nullptr for an index outside.
    std::unique_ptr<TJSONValue> Remove(int index);
    // Room for n elements without growing.
    void Reserve(int n);
};

static_assert(sizeof(TJSONValue) == 16 && sizeof(TJSONPair) == 32, "a value is a 16-byte node");
