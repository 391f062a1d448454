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

    explicit TJSONValue(Kind kind) : m_kind(kind) {}
    virtual ~TJSONValue() = default;
    TJSONValue(const TJSONValue &) = delete;
    TJSONValue &operator=(const TJSONValue &) = delete;

    Kind GetKind() const { return m_kind; }
    bool IsNull() const { return m_kind == Kind::Null; }
    bool IsBoolean() const { return m_kind == Kind::False || m_kind == Kind::True; }
    bool IsNumber() const { return m_kind == Kind::Number; }
    bool IsString() const { return m_kind == Kind::String; }
    bool IsObject() const { return m_kind == Kind::Object; }
    bool IsArray() const { return m_kind == Kind::Array; }

    // nullptr when the value is of another kind.
    TJSONObject *AsObject();
    const TJSONObject *AsObject() const;
    TJSONArray *AsArray();
    const TJSONArray *AsArray() const;

    // The value as text: a string's content, a number's text, "true"/"false"/"null";
    // empty for objects and arrays.
    virtual QString Value() const;

    // Readers that fall back to a default when the value is of another kind or out of range.
    QString AsString(const QString &def = {}) const;
    qint64 AsInt64(qint64 def = 0) const;
    int AsInt(int def = 0) const;
    double AsDouble(double def = 0) const;
    bool AsBoolean(bool def = false) const;

    QString ToJSON() const;   // compact, ASCII only
    QString ToString() const; // compact, characters above 127 as they are

    // Deep copy.
    std::unique_ptr<TJSONValue> Clone() const;

    // Parses JSON text; nullptr when it is not exactly one JSON value (white space around it
    // is allowed). Containers nested deeper than MaxDepth, texts of more than MaxNodes values
    // (every scalar and container counts one) and texts whose tree would take more memory than
    // MemoryBudget allows are refused; error, when given, tells why a parse failed. A number
    // keeps its text: "-0", "1.50" or one beyond the range of a double reads back as written.
    enum class ParseError { None, Syntax, TooDeep, TooLarge, TooCostly };
    static constexpr int MaxDepth = 1000;
    static constexpr qint64 MaxNodes = 2'000'000;
    // What a reader may hold while it reads a text of that many UTF-8 bytes: MaxMemoryFactor
    // times the text, never less than MinMemoryBudget (small texts of many tiny values).
    static constexpr int MaxMemoryFactor = 10;
    static constexpr qint64 MinMemoryBudget = qint64(4) << 20;
    static qint64 MemoryBudget(qint64 textBytes) { return std::max(MinMemoryBudget, textBytes * MaxMemoryFactor); }
    // The bytes the allocator takes for a block of n bytes (its header and rounding included),
    // as the readers count them against their budget.
    static constexpr qint64 HeapBytes(qint64 n) { return n + 8 <= 32 ? 32 : (n + 8 + 15) & ~qint64(15); }
    // ... and for the characters of a QString of that length (none for an empty one).
    static constexpr qint64 TextHeapBytes(qint64 length) { return length ? HeapBytes(16 + 2 * (length + 1)) : 0; }
    // The bytes a reader counts for one value it made (the node and its own text) and for a
    // container's block of members of that capacity.
    static qint64 NodeHeapBytes(const TJSONValue &v);
    static qint64 MemberHeapBytes(const TJSONValue &container, qsizetype capacity);
    static qsizetype MemberCapacity(const TJSONValue &container);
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

private:
    Kind m_kind;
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
    explicit TJSONNumber(qint64 value) : TJSONValue(Kind::Number) { SetInteger(value); }
    explicit TJSONNumber(int value) : TJSONNumber(qint64(value)) {}
    explicit TJSONNumber(double value);
    ~TJSONNumber() override;
    // The text must already be a JSON number; it is kept as given.
    static std::unique_ptr<TJSONNumber> FromText(const QString &text);
    static std::unique_ptr<TJSONNumber> FromText(std::string_view ascii);

    QString Value() const override;
    // Whole numbers made from an integer keep it as such (their text is made when asked for).
    bool IsInteger() const { return m_form == Form::Integer; }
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
    // A number is one of the most frequent values of a text, so its node is small (24 bytes):
    // an integer, or a text of up to kShort characters, lives in the node itself; a longer text
    // is a QString of its own.
    enum class Form : quint8 { Integer, Short, Long };
    static constexpr int kShort = 13;
    TJSONNumber() : TJSONValue(Kind::Number) {}
    void SetInteger(qint64 value);
    void SetText(std::string_view ascii);
    void SetText(const QString &text);
    const QString *LongText() const;
    friend class TJSONValue;

    Form m_form = Form::Integer;
    quint8 m_length = 0; // of a short text
    char m_bytes[kShort]; // the integer, the short text, or the long text's QString *
};

class TJSONString : public TJSONValue {
public:
    explicit TJSONString(QString value = {}) : TJSONValue(Kind::String), m_value(std::move(value)) {}
    QString Value() const override { return m_value; }
    qsizetype Length() const { return m_value.size(); }

private:
    QString m_value;
};

// One member of an object.
struct TJSONPair {
    QString JsonString;
    std::unique_ptr<TJSONValue> JsonValue;
};

class TJSONObject : public TJSONValue {
public:
    TJSONObject() : TJSONValue(Kind::Object) {}

    int Count() const { return int(m_pairs.size()); }
    const TJSONPair &Pairs(int index) const { return m_pairs[size_t(index)]; }

    // The first member of that name (exact, case-sensitive), or nullptr.
    TJSONValue *GetValue(const QString &name) const;
    const TJSONPair *Get(const QString &name) const;
    // The member's value as text when it is a string, number or boolean; def otherwise.
    QString GetString(const QString &name, const QString &def = {}) const;

    TJSONObject &AddPair(const QString &name, std::unique_ptr<TJSONValue> value);
    TJSONObject &AddPair(const QString &name, const QString &value);
    TJSONObject &AddPair(const QString &name, const char *value);
    TJSONObject &AddPair(const QString &name, qint64 value);
    TJSONObject &AddPair(const QString &name, int value);
    TJSONObject &AddPair(const QString &name, double value);
    TJSONObject &AddPair(const QString &name, bool value);

    // Room for n members without growing.
    void Reserve(int n) { m_pairs.reserve(std::size_t(n)); }
    qsizetype Capacity() const { return qsizetype(m_pairs.capacity()); }

    // Removes and returns the first member of that name (nullptr when absent).
    std::unique_ptr<TJSONValue> RemovePair(const QString &name);

    // Parses text that must be a JSON object; nullptr otherwise.
    static std::unique_ptr<TJSONObject> ParseObject(const QString &text);

private:
    std::vector<TJSONPair> m_pairs;
};

class TJSONArray : public TJSONValue {
public:
    TJSONArray() : TJSONValue(Kind::Array) {}

    int Count() const { return int(m_items.size()); }
    TJSONValue *Items(int index) const { return m_items[size_t(index)].get(); }

    TJSONArray &Add(std::unique_ptr<TJSONValue> value);
    TJSONArray &Add(const QString &value);
    TJSONArray &Add(qint64 value);
    TJSONArray &Add(int value) { return Add(qint64(value)); }
    TJSONArray &Add(double value);
    TJSONArray &Add(bool value);

    std::unique_ptr<TJSONValue> Remove(int index);
    // Room for n elements without growing.
    void Reserve(int n) { m_items.reserve(std::size_t(n)); }
    qsizetype Capacity() const { return qsizetype(m_items.capacity()); }

private:
    std::vector<std::unique_ptr<TJSONValue>> m_items;
};
