#include "System.JSON.h"

#include "System.SysUtils.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <limits>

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

TJSONNumber::TJSONNumber(qint64 value) : TJSONValue(Kind::Number), m_text(QString::number(value)) {}

TJSONNumber::TJSONNumber(double value) : TJSONValue(Kind::Number)
{
    // JSON has no text for NaN or infinities; null keeps the written text valid JSON.
    if (!std::isfinite(value)) {
        m_text = QStringLiteral("null");
        return;
    }
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, value); // shortest round-trip form
    m_text = QString::fromLatin1(buf, res.ptr - buf);
}

std::unique_ptr<TJSONNumber> TJSONNumber::FromText(const QString &text)
{
    return std::unique_ptr<TJSONNumber>(new TJSONNumber(TextTag{}, text));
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
    case Kind::Number: return TJSONNumber::FromText(Value());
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
    out.reserve(out.size() + s.size() + 2);
    out += QLatin1Char('"');
    for (const QChar ch : s) {
        const char16_t c = ch.unicode();
        if (c == u'"' || c == u'\\') {
            out += QLatin1Char('\\');
            out += ch;
        } else if (c < 32 || (asciiOnly && c > 127)) {
            const char esc[6] = {'\\', 'u', hex[(c >> 12) & 15], hex[(c >> 8) & 15],
                                 hex[(c >> 4) & 15], hex[c & 15]};
            out += QLatin1String(esc, 6);
        } else {
            out += ch;
        }
    }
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
        for (int i = 0; i < a->Count(); ++i) {
            if (i)
                out += QLatin1Char(',');
            Write(*a->Items(i), out, asciiOnly);
        }
        out += QLatin1Char(']');
        break;
    }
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

    std::unique_ptr<TJSONValue> root;
    bool tooDeep = false;

    bool null() { return put(std::make_unique<TJSONNull>()); }
    bool boolean(bool v) { return put(std::make_unique<TJSONBool>(v)); }
    bool number_integer(json::number_integer_t v) { return put(std::make_unique<TJSONNumber>(qint64(v))); }
    bool number_unsigned(json::number_unsigned_t v)
    {
        return put(TJSONNumber::FromText(QString::number(quint64(v))));
    }
    bool number_float(json::number_float_t, const json::string_t &text)
    {
        return put(TJSONNumber::FromText(QString::fromStdString(text)));
    }
    bool string(json::string_t &v) { return put(std::make_unique<TJSONString>(QString::fromStdString(v))); }
    bool binary(json::binary_t &) { return false; }
    bool start_object(std::size_t) { return open(std::make_unique<TJSONObject>()); }
    bool key(json::string_t &k)
    {
        m_key = QString::fromStdString(k);
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(std::make_unique<TJSONArray>()); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) { return false; }

private:
    TJSONValue *attach(std::unique_ptr<TJSONValue> v)
    {
        TJSONValue *raw = v.get();
        if (m_stack.empty()) {
            root = std::move(v);
        } else if (TJSONObject *o = m_stack.back()->AsObject()) {
            o->AddPair(m_key, std::move(v));
        } else {
            m_stack.back()->AsArray()->Add(std::move(v));
        }
        return raw;
    }
    bool put(std::unique_ptr<TJSONValue> v)
    {
        attach(std::move(v));
        return true;
    }
    bool open(std::unique_ptr<TJSONValue> v)
    {
        if (m_stack.size() >= MaxDepth) {
            tooDeep = true;
            return false;
        }
        m_stack.push_back(attach(std::move(v)));
        return true;
    }
    bool close()
    {
        m_stack.pop_back();
        return true;
    }

    std::vector<TJSONValue *> m_stack;
    QString m_key;
};

} // namespace

std::unique_ptr<TJSONValue> TJSONValue::ParseJSONValue(const QByteArray &utf8, ParseError *error)
{
    DomBuilder builder;
    bool ok = false;
    try {
        ok = nlohmann::json::sax_parse(utf8.constBegin(), utf8.constEnd(), &builder);
    } catch (const std::exception &) {
        ok = false;
    }
    if (error)
        *error = ok ? ParseError::None : builder.tooDeep ? ParseError::TooDeep : ParseError::Syntax;
    if (!ok)
        return nullptr;
    return std::move(builder.root);
}

std::unique_ptr<TJSONValue> TJSONValue::ParseJSONValue(const QString &text)
{
    return ParseJSONValue(text.toUtf8());
}
