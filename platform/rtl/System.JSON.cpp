#include "System.JSON.h"

#include "System.SysUtils.h"

#include <QStringEncoder>

#include <nlohmann/json.hpp>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <charconv>
#include <cstring>
#include <cmath>
#include <algorithm>
#include <limits>
#include <unordered_map>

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
    switch (m_kind) {
    case Kind::Null: return QStringLiteral("null");
    case Kind::False: return QStringLiteral("false");
    case Kind::True: return QStringLiteral("true");
    default: return {};
    }
}

QString TJSONValue::AsString(const QString &def) const
{
    return (IsObject() || IsArray()) ? def : Value();
}

qint64 TJSONValue::AsInt64(qint64 def) const
{
    if (IsNumber() && static_cast<const TJSONNumber *>(this)->IsInteger())
        return static_cast<const TJSONNumber *>(this)->Integer();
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
    if (IsNumber() && static_cast<const TJSONNumber *>(this)->IsInteger())
        return double(static_cast<const TJSONNumber *>(this)->Integer());
    if (!IsNumber() && !IsString())
        return def;
    bool ok = false;
    const double d = Value().toDouble(&ok);
    return ok ? d : def;
}

bool TJSONValue::AsBoolean(bool def) const
{
    if (IsBoolean())
        return m_kind == Kind::True;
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

static_assert(sizeof(TJSONNumber) <= 24, "a number node fits the allocator's smallest block");

void TJSONNumber::SetInteger(qint64 value)
{
    m_form = Form::Integer;
    std::memcpy(m_bytes, &value, sizeof value);
}

qint64 TJSONNumber::Integer() const
{
    qint64 value = 0;
    if (m_form == Form::Integer)
        std::memcpy(&value, m_bytes, sizeof value);
    return value;
}

void TJSONNumber::SetText(std::string_view ascii)
{
    if (ascii.size() <= size_t(kShort)) {
        m_form = Form::Short;
        m_length = quint8(ascii.size());
        std::memcpy(m_bytes, ascii.data(), ascii.size());
        return;
    }
    SetText(QString::fromLatin1(ascii.data(), qsizetype(ascii.size())));
}

void TJSONNumber::SetText(const QString &text)
{
    if (text.size() <= kShort) {
        char ascii[kShort];
        bool plain = true;
        for (qsizetype i = 0; i < text.size() && plain; ++i) {
            plain = text[i].unicode() < 128;
            ascii[i] = char(text[i].unicode());
        }
        if (plain) {
            SetText(std::string_view(ascii, size_t(text.size())));
            return;
        }
    }
    m_form = Form::Long;
    const QString *kept = new QString(text);
    std::memcpy(m_bytes, &kept, sizeof kept);
}

const QString *TJSONNumber::LongText() const
{
    const QString *kept = nullptr;
    if (m_form == Form::Long)
        std::memcpy(&kept, m_bytes, sizeof kept);
    return kept;
}

TJSONNumber::~TJSONNumber()
{
    delete LongText();
}

QString TJSONNumber::Value() const
{
    switch (m_form) {
    case Form::Integer: return QString::number(Integer());
    case Form::Short: return QString::fromLatin1(m_bytes, m_length);
    case Form::Long: break;
    }
    return *LongText();
}

std::unique_ptr<TJSONNumber> TJSONNumber::Copy() const
{
    std::unique_ptr<TJSONNumber> copy(new TJSONNumber());
    if (const QString *kept = LongText()) {
        copy->SetText(*kept);
    } else {
        copy->m_form = m_form;
        copy->m_length = m_length;
        std::memcpy(copy->m_bytes, m_bytes, sizeof m_bytes);
    }
    return copy;
}

void TJSONNumber::AppendTo(QString &out) const
{
    switch (m_form) {
    case Form::Integer: {
        char buf[24];
        const auto res = std::to_chars(buf, buf + sizeof buf, Integer());
        out += QLatin1String(buf, res.ptr - buf);
        return;
    }
    case Form::Short: out += QLatin1String(m_bytes, m_length); return;
    case Form::Long: out += *LongText(); return;
    }
}

TJSONNumber::TJSONNumber(double value) : TJSONValue(Kind::Number)
{
    char buf[40];
    SetText(std::string_view(buf, DoubleChars(value, buf)));
}

void TJSONNumber::AppendDouble(double value, QString &out)
{
    char buf[40];
    out += QLatin1String(buf, qsizetype(DoubleChars(value, buf)));
}

std::unique_ptr<TJSONNumber> TJSONNumber::FromText(const QString &text)
{
    std::unique_ptr<TJSONNumber> number(new TJSONNumber());
    number->SetText(text);
    return number;
}

std::unique_ptr<TJSONNumber> TJSONNumber::FromText(std::string_view ascii)
{
    std::unique_ptr<TJSONNumber> number(new TJSONNumber());
    number->SetText(ascii);
    return number;
}

// ---- containers -------------------------------------------------------------------------------

const TJSONPair *TJSONObject::Get(const QString &name) const
{
    for (const TJSONPair &p : m_pairs)
        if (p.JsonString == name)
            return &p;
    return nullptr;
}

TJSONValue *TJSONObject::GetValue(const QString &name) const
{
    const TJSONPair *p = Get(name);
    return p ? p->JsonValue.get() : nullptr;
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
    if (!value)
        value = std::make_unique<TJSONNull>();
    m_pairs.push_back(TJSONPair{name, std::move(value)});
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

std::unique_ptr<TJSONValue> TJSONObject::RemovePair(const QString &name)
{
    for (auto it = m_pairs.begin(); it != m_pairs.end(); ++it) {
        if (it->JsonString == name) {
            std::unique_ptr<TJSONValue> v = std::move(it->JsonValue);
            m_pairs.erase(it);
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

TJSONArray &TJSONArray::Add(std::unique_ptr<TJSONValue> value)
{
    if (!value)
        value = std::make_unique<TJSONNull>();
    m_items.push_back(std::move(value));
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

std::unique_ptr<TJSONValue> TJSONArray::Remove(int index)
{
    if (index < 0 || index >= Count())
        return nullptr;
    std::unique_ptr<TJSONValue> v = std::move(m_items[size_t(index)]);
    m_items.erase(m_items.begin() + index);
    return v;
}

std::unique_ptr<TJSONValue> TJSONValue::Clone() const
{
    switch (m_kind) {
    case Kind::Null: return std::make_unique<TJSONNull>();
    case Kind::False: return std::make_unique<TJSONBool>(false);
    case Kind::True: return std::make_unique<TJSONBool>(true);
    case Kind::Number: return static_cast<const TJSONNumber *>(this)->Copy();
    case Kind::String: return std::make_unique<TJSONString>(Value());
    case Kind::Object: {
        auto copy = std::make_unique<TJSONObject>();
        const TJSONObject *self = AsObject();
        for (int i = 0; i < self->Count(); ++i)
            copy->AddPair(self->Pairs(i).JsonString, self->Pairs(i).JsonValue->Clone());
        return copy;
    }
    case Kind::Array: {
        auto copy = std::make_unique<TJSONArray>();
        const TJSONArray *self = AsArray();
        for (int i = 0; i < self->Count(); ++i)
            copy->Add(self->Items(i)->Clone());
        return copy;
    }
    }
    return nullptr;
}

// ---- writer -----------------------------------------------------------------------------------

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
    switch (v.m_kind) {
    case Kind::String:
        WriteString(v.Value(), out, asciiOnly);
        break;
    case Kind::Object: {
        const TJSONObject *o = v.AsObject();
        out += QLatin1Char('{');
        for (int i = 0; i < o->Count(); ++i) {
            if (i)
                out += QLatin1Char(',');
            WriteString(o->Pairs(i).JsonString, out, asciiOnly);
            out += QLatin1Char(':');
            Write(*o->Pairs(i).JsonValue, out, asciiOnly);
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

namespace {

// Builds the DOM from the SAX events of nlohmann's parser. The parser itself keeps no tree,
// so member order, duplicate names and the text of floating-point numbers survive.
class DomBuilder {
public:
    using json = nlohmann::json;

    // Deeper nesting is refused: the tree is freed recursively.
    static constexpr size_t MaxDepth = size_t(TJSONValue::MaxDepth);

    explicit DomBuilder(qint64 budget) : m_budget(budget) {}

    std::unique_ptr<TJSONValue> root;
    bool tooDeep = false, tooLarge = false, tooCostly = false, overflow = false;
    // The numbers (by their place among all numbers of the text) that a double cannot hold,
    // with their text; see ParseJSONValue.
    std::unordered_map<size_t, QString> bigNumbers;

    bool null() { return put(std::make_unique<TJSONNull>()); }
    bool boolean(bool v) { return put(std::make_unique<TJSONBool>(v)); }
    bool number_integer(json::number_integer_t v)
    {
        if (auto big = bigNumber())
            return put(std::move(big));
        // A negative number is read as an integer: zero here was written "-0", which keeps its sign.
        return put(v == 0 ? TJSONNumber::FromText(std::string_view("-0")) : std::make_unique<TJSONNumber>(qint64(v)));
    }
    bool number_unsigned(json::number_unsigned_t v)
    {
        if (auto big = bigNumber())
            return put(std::move(big));
        char buf[24];
        const auto res = std::to_chars(buf, buf + sizeof buf, quint64(v));
        return put(TJSONNumber::FromText(std::string_view(buf, size_t(res.ptr - buf))));
    }
    bool number_float(json::number_float_t, const json::string_t &text)
    {
        if (auto big = bigNumber())
            return put(std::move(big));
        return put(TJSONNumber::FromText(std::string_view(text)));
    }
    bool string(json::string_t &v) { return put(std::make_unique<TJSONString>(QString::fromStdString(v))); }
    bool binary(json::binary_t &) { return false; }
    bool start_object(std::size_t) { return open(std::make_unique<TJSONObject>()); }
    bool key(json::string_t &k)
    {
        // Rows of objects repeat their member names: a name met before is shared, not decoded
        // and allocated again.
        auto it = m_keys.find(k);
        if (it != m_keys.end()) {
            m_key = it->second;
        } else {
            m_key = QString::fromStdString(k);
            if (m_keys.size() < 4096)
                m_keys.emplace(k, m_key);
            return charge(TJSONValue::TextHeapBytes(m_key.size()));
        }
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(std::make_unique<TJSONArray>()); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &e)
    {
        overflow = e.id == TJSONValue::NumberOverflowError; // a number beyond the range of a double
        return false;
    }

private:
    std::unique_ptr<TJSONNumber> bigNumber()
    {
        const size_t place = m_numbers++;
        if (bigNumbers.empty())
            return nullptr;
        const auto it = bigNumbers.find(place);
        return it == bigNumbers.end() ? nullptr : TJSONNumber::FromText(it->second);
    }
    bool counted()
    {
        if (++m_nodes > TJSONValue::MaxNodes) {
            tooLarge = true;
            return false;
        }
        return true;
    }
    // Counts bytes the tree takes against the budget.
    bool charge(qint64 bytes)
    {
        m_cost += bytes;
        if (m_cost > m_budget) {
            tooCostly = true;
            return false;
        }
        return true;
    }
    // Adds v to the container open at the top (or makes it the root); false when the container's
    // grown block of members goes beyond the budget.
    bool attach(std::unique_ptr<TJSONValue> v)
    {
        if (m_stack.empty()) {
            root = std::move(v);
            return true;
        }
        TJSONValue *parent = m_stack.back();
        const qsizetype before = TJSONValue::MemberCapacity(*parent);
        const qsizetype count = parent->IsObject() ? parent->AsObject()->Count() : parent->AsArray()->Count();
        if (const qsizetype grown = TJSONValue::GrownCapacity(count, before);
            grown != before && m_cost + TJSONValue::MemberHeapBytes(*parent, grown) > m_budget) {
            tooCostly = true;
            return false;
        }
        if (TJSONObject *o = parent->AsObject())
            o->AddPair(m_key, std::move(v));
        else
            parent->AsArray()->Add(std::move(v));
        const qsizetype after = TJSONValue::MemberCapacity(*parent);
        return after == before
               || charge(TJSONValue::MemberHeapBytes(*parent, after) - TJSONValue::MemberHeapBytes(*parent, before));
    }
    bool put(std::unique_ptr<TJSONValue> v) { return counted() && charge(TJSONValue::NodeHeapBytes(*v)) && attach(std::move(v)); }
    bool open(std::unique_ptr<TJSONValue> v)
    {
        if (!counted())
            return false;
        if (m_stack.size() >= MaxDepth) {
            tooDeep = true;
            return false;
        }
        // Siblings mostly have the same size (rows of one shape): room for as many members as
        // the last container closed at this depth had.
        if (m_stack.size() < m_lastCount.size() && m_lastCount[m_stack.size()] > 0) {
            const int n = m_lastCount[m_stack.size()];
            if (TJSONObject *o = v->AsObject())
                o->Reserve(n);
            else if (TJSONArray *a = v->AsArray())
                a->Reserve(n);
        }
        TJSONValue *raw = v.get();
        if (!charge(TJSONValue::NodeHeapBytes(*v)) || !attach(std::move(v)))
            return false;
        m_stack.push_back(raw);
        return true;
    }
    bool close()
    {
        const TJSONValue *v = m_stack.back();
        m_stack.pop_back();
        const int n = v->IsObject() ? v->AsObject()->Count() : v->AsArray()->Count();
        if (m_lastCount.size() <= m_stack.size())
            m_lastCount.resize(m_stack.size() + 1, 0);
        m_lastCount[m_stack.size()] = std::min(n, 64);
        return true;
    }

    std::vector<TJSONValue *> m_stack;
    std::vector<int> m_lastCount; // members of the container last closed, by depth
    size_t m_numbers = 0;
    qint64 m_nodes = 0;
    qint64 m_cost = 0;
    const qint64 m_budget;
    QString m_key;
    std::unordered_map<std::string, QString> m_keys;
};

} // namespace

namespace {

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
    const qint64 budget = MemoryBudget(utf8.size());
    auto builder = std::make_unique<DomBuilder>(budget);
    bool ok = SaxParse(utf8, *builder);
    if (!ok && builder->overflow) {
        builder.reset();
        std::unordered_map<size_t, QString> big;
        const QByteArray masked = MaskBigNumbers(utf8, big);
        builder = std::make_unique<DomBuilder>(budget);
        builder->bigNumbers = std::move(big);
        ok = SaxParse(masked, *builder);
    }
    const ParseError failure = ok                   ? ParseError::None
                               : builder->tooDeep   ? ParseError::TooDeep
                               : builder->tooLarge  ? ParseError::TooLarge
                               : builder->tooCostly ? ParseError::TooCostly
                                                    : ParseError::Syntax;
    if (error)
        *error = failure;
    if (ok)
        return std::move(builder->root);
    builder.reset();
    // What a large text built before it failed goes back to the system, not to the allocator
    // of this thread (a worker's arena would keep it).
    if (utf8.size() >= LargeTextBytes)
        ReleaseFreedMemory();
    return nullptr;
}

qint64 TJSONValue::NodeHeapBytes(const TJSONValue &v)
{
    switch (v.m_kind) {
    case Kind::Null:
    case Kind::False:
    case Kind::True: return HeapBytes(sizeof(TJSONValue));
    case Kind::Number: {
        const auto &n = static_cast<const TJSONNumber &>(v);
        const QString *text = n.LongText();
        return HeapBytes(sizeof(TJSONNumber)) + (text ? HeapBytes(sizeof(QString)) + TextHeapBytes(text->size()) : 0);
    }
    case Kind::String: return HeapBytes(sizeof(TJSONString)) + TextHeapBytes(static_cast<const TJSONString &>(v).Length());
    case Kind::Object: return HeapBytes(sizeof(TJSONObject)) + MemberHeapBytes(v, MemberCapacity(v));
    case Kind::Array: return HeapBytes(sizeof(TJSONArray)) + MemberHeapBytes(v, MemberCapacity(v));
    }
    return 0;
}

qint64 TJSONValue::MemberHeapBytes(const TJSONValue &container, qsizetype capacity)
{
    if (capacity == 0)
        return 0;
    return HeapBytes(capacity * qint64(container.IsObject() ? sizeof(TJSONPair) : sizeof(std::unique_ptr<TJSONValue>)));
}

qsizetype TJSONValue::MemberCapacity(const TJSONValue &container)
{
    return container.IsObject() ? container.AsObject()->Capacity() : container.IsArray() ? container.AsArray()->Capacity() : 0;
}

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
