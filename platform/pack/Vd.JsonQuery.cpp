#include "Vd.JsonQuery.h"

#include "System.DateUtils.Format.h"
#include "System.JSON.h"
#include "System.SysUtils.h"

#include <QHash>
#include <QStringEncoder>

#include <algorithm>
#include <utility>

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>

namespace {

constexpr int kMaxTextSize = 0x7FFF;

// One cell as read: its JSON kind and what the column needs of it once its type is known.
struct TJsonCell {
    enum Kind : quint8 { Absent, Null, False, True, Number, Text };
    Kind kind = Absent;
    bool whole = false; // an integer number, kept in integer (its text is made when needed)
    bool big = false;   // a number beyond a double, kept as its text
    qint64 integer = 0; // a whole number
    QString text;       // a string unescaped, any other number as written, a nested value's JSON text

    QString AsText() const { return whole ? QString::number(integer) : text; }
};

// The length of an integer's decimal text.
int DecimalLength(qint64 v)
{
    int length = v < 0 ? 2 : 1;
    for (quint64 u = v < 0 ? 0 - quint64(v) : quint64(v); u >= 10; u /= 10)
        ++length;
    return length;
}

// Whether a name equals a key as the parser hands it over (UTF-8), without decoding an ASCII key.
bool SameAsKey(const QString &name, const std::string &key)
{
    if (std::size_t(name.size()) == key.size()) {
        std::size_t i = 0;
        while (i < key.size() && static_cast<unsigned char>(key[i]) < 0x80 && name[qsizetype(i)].unicode() == char16_t(key[i]))
            ++i;
        if (i == key.size())
            return true;
        if (static_cast<unsigned char>(key[i]) < 0x80)
            return false; // an ASCII character differs
    } else if (std::all_of(key.begin(), key.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        return false;
    }
    return name == TJSONValue::TextOf(key);
}

// The column kind a value asks for; ftUnknown for null.
TFieldType JsonValueFieldType(TJsonCell::Kind kind)
{
    switch (kind) {
    case TJsonCell::Absent:
    case TJsonCell::Null: return TFieldType::ftUnknown;
    case TJsonCell::Number: return TFieldType::ftFloat;
    case TJsonCell::False:
    case TJsonCell::True: return TFieldType::ftBoolean;
    default: return TFieldType::ftWideString;
    }
}

// Reads the rows straight from the parser's events, without a document tree: the rows array
// (the value itself, or the first "data" member of an object when that is an array), one row
// per object element, one column per member name met (case ignored, spelled as first met).
// The columns are read as the field definitions themselves, the cells as the values the store
// keeps, so that nothing is copied once read. Each member's kind and text length widen its
// column; a row keeps the value of the first member spelled exactly like its column, in the
// kind it was read in (a whole number as an integer, a fractional one as its text, a null as a
// null pointer); FinishJsonRows then turns each into its column's kind. Nested objects and
// arrays become their JSON text. The whole text is still parsed: bad text reads nothing.
class TJsonRowsReader {
public:
    using json = nlohmann::json;

    std::vector<TFieldDef> Columns;
    std::vector<std::vector<QVariant>> Rows;
    bool TooDeep = false;
    bool TooLarge = false; // more values than TJSONValue::MaxNodes
    bool TooCostly = false; // more memory than TJSONValue::MemoryBudget of the text
    bool Overflow = false; // a number beyond a double: read again with BigNumbers
    // The numbers a double cannot hold, by their place among all numbers (TJSONValue::MaskBigNumbers).
    std::unordered_map<size_t, QString> BigNumbers;

    bool null() { return Scalar(Cell(TJsonCell::Null)); }
    bool boolean(bool v) { return Scalar(Cell(v ? TJsonCell::True : TJsonCell::False)); }
    explicit TJsonRowsReader(qint64 textBytes) : m_budget(TJSONValue::MemoryBudget(textBytes)) {}

    bool number_integer(json::number_integer_t v)
    {
        if (IsBigNumber())
            return BigNumber();
        if (v == 0) {
            // A negative number is read as an integer: zero here was written "-0", which keeps its sign.
            TJsonCell cell = Cell(TJsonCell::Number);
            cell.text = QStringLiteral("-0");
            return Scalar(std::move(cell));
        }
        return Integer(v);
    }
    bool Integer(json::number_integer_t v)
    {
        TJsonCell cell = Cell(TJsonCell::Number);
        cell.whole = true;
        cell.integer = qint64(v);
        return Scalar(std::move(cell));
    }
    bool number_unsigned(json::number_unsigned_t v)
    {
        if (IsBigNumber())
            return BigNumber();
        if (v <= json::number_unsigned_t(std::numeric_limits<qint64>::max()))
            return Integer(json::number_integer_t(v)); // counted once, above
        TJsonCell cell = Cell(TJsonCell::Number);
        cell.text = QString::number(quint64(v));
        return Scalar(std::move(cell));
    }
    bool number_float(json::number_float_t, const json::string_t &text)
    {
        if (IsBigNumber())
            return BigNumber();
        TJsonCell cell = Cell(TJsonCell::Number);
        cell.text = QString::fromLatin1(text.data(), qsizetype(text.size()));
        return Scalar(std::move(cell));
    }
    bool string(json::string_t &v)
    {
        TJsonCell cell = Cell(TJsonCell::Text);
        cell.text = TJSONValue::TextOf(v);
        return Scalar(std::move(cell));
    }
    bool binary(json::binary_t &) { return false; }
    bool start_object(std::size_t) { return Open(true); }
    bool end_object() { return Close(); }
    bool start_array(std::size_t) { return Open(false); }
    bool end_array() { return Close(); }
    bool key(json::string_t &k)
    {
        if (m_nested.empty()) {
            if (m_depth == m_rowsDepth + 1 && m_inRow) {
                m_column = ColumnOf(k);
                return m_column >= 0; // beyond the budget otherwise
            }
            if (m_depth == 1 && m_rowsDepth < 0 && !m_dataSeen)
                m_dataKey = k == "data";
        } else {
            m_nestedKey = TJSONValue::TextOf(k);
        }
        return true;
    }
    // Room for the columns a first row of that many members brings, so that the columns, the
    // row and the name index are made at their size rather than grown into it (before the
    // parse: the index is still empty).
    void Expect(std::size_t members)
    {
        m_expected = members;
        Columns.reserve(members);
        std::size_t slotCount = m_slots.size();
        while (slotCount < members * 2)
            slotCount *= 2;
        m_slots.resize(slotCount);
    }
    void ReleaseIndex()
    {
        m_slots = {};
        m_columnAtPlace = {};
    }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &e)
    {
        Overflow = e.id == TJSONValue::NumberOverflowError;
        return false;
    }

private:
    // Counts the number met; true when it is one a double cannot hold.
    bool IsBigNumber()
    {
        const size_t place = m_numbers++;
        if (BigNumbers.empty())
            return false;
        const auto it = BigNumbers.find(place);
        if (it == BigNumbers.end())
            return false;
        m_bigText = it->second;
        return true;
    }
    // Such a number keeps its text: a text cell (its column reads it as text), a number inside
    // a nested value.
    bool BigNumber()
    {
        TJsonCell cell = Cell(TJsonCell::Text);
        cell.text = m_bigText;
        cell.big = true;
        return Scalar(std::move(cell));
    }

    // The column of a member name: the column at the member's place in the last row is tried
    // first (rows mostly repeat their members in order), then the case-insensitive lookup.
    int ColumnOf(const std::string &key)
    {
        const std::size_t place = m_memberIndex++;
        const int guess = place < m_columnAtPlace.size() ? m_columnAtPlace[place]
                          : place < Columns.size()        ? int(place)
                                                          : -1;
        if (guess >= 0 && SameAsKey(Columns[std::size_t(guess)].Name, key)) {
            m_exact = true;
            return guess;
        }
        QString name = TJSONValue::TextOf(key);
        const QString folded = name.toCaseFolded();
        const quint32 hash = quint32(qHash(folded));
        std::size_t at = FoldedSlot(folded, hash);
        int column = m_slots[at].Column;
        if (column < 0) {
            column = int(Columns.size());
            const qsizetype before = qsizetype(Columns.capacity());
            if (!RoomForOne(Columns))
                return -1;
            Charge(TJSONValue::TextHeapBytes(name.size()));
            Columns.push_back({std::move(name), TFieldType::ftUnknown});
            Grown(before, qsizetype(Columns.capacity()), sizeof(TFieldDef));
            m_slots[at] = {hash, column};
            if (Columns.size() * 2 > m_slots.size())
                GrowSlots();
        }
        m_exact = SameAsKey(Columns[std::size_t(column)].Name, key);
        RememberPlace(place, column);
        return column;
    }

    // The column met at a place. A place not listed stands for the column of its own number, so
    // that rows whose members come in the columns' order (one wide row above all) list nothing.
    void RememberPlace(std::size_t place, int column)
    {
        if (place >= m_columnAtPlace.size()) {
            if (column == int(place))
                return;
            std::size_t at = m_columnAtPlace.size();
            m_columnAtPlace.resize(place + 1);
            for (; at < place; ++at)
                m_columnAtPlace[at] = at < Columns.size() ? int(at) : -1;
        }
        m_columnAtPlace[place] = column;
    }

    // One member's value reaches its column and, when spelled exactly like it, its cell.
    void Member(TJsonCell &&cell)
    {
        TFieldDef &column = Columns[std::size_t(m_column)];
        const TFieldType kind = JsonValueFieldType(cell.kind);
        if (kind != TFieldType::ftUnknown) {
            if (column.DataType == TFieldType::ftUnknown)
                column.DataType = kind;
            else if (column.DataType != kind)
                column.DataType = TFieldType::ftWideString;
        }
        const int length = cell.kind == TJsonCell::False ? 5
                           : cell.kind == TJsonCell::True ? 4
                           : cell.whole                   ? DecimalLength(cell.integer)
                                                          : int(cell.text.size());
        column.Size = std::max(column.Size, length);
        if (!m_exact)
            return;
        std::vector<QVariant> &row = Rows.back();
        if (row.size() <= std::size_t(m_column)) {
            const qsizetype before = qsizetype(row.capacity());
            row.resize(std::size_t(m_column) + 1);
            Grown(before, qsizetype(row.capacity()), sizeof(QVariant));
        }
        QVariant &kept = row[std::size_t(m_column)];
        if (kept.isValid())
            return;
        switch (cell.kind) {
        case TJsonCell::Null: kept = QVariant::fromValue(nullptr); break;
        case TJsonCell::False: kept = false; break;
        case TJsonCell::True: kept = true; break;
        default:
            if (cell.whole) {
                kept = cell.integer;
            } else {
                Charge(TJSONValue::TextHeapBytes(cell.text.size()));
                kept = std::move(cell.text);
            }
            break;
        }
    }

    static TJsonCell Cell(TJsonCell::Kind kind)
    {
        TJsonCell cell;
        cell.kind = kind;
        return cell;
    }

    bool Counted()
    {
        if (++m_values > TJSONValue::MaxNodes) {
            TooLarge = true;
            return false;
        }
        return true;
    }

    // Counts bytes the rows take against the budget; the parse stops once it is gone.
    void Charge(qint64 bytes)
    {
        m_cost += bytes;
        if (m_cost > m_budget)
            TooCostly = true;
    }
    // A block of items that grew from one capacity to another.
    void Grown(qsizetype before, qsizetype after, std::size_t itemBytes)
    {
        if (after != before)
            Charge((after ? TJSONValue::HeapBytes(after * qint64(itemBytes)) : 0)
                   - (before ? TJSONValue::HeapBytes(before * qint64(itemBytes)) : 0));
    }
    // Whether items may take one more without going beyond the budget while the old block and
    // the grown one are both held.
    template <typename T>
    bool RoomForOne(const std::vector<T> &items)
    {
        const qsizetype capacity = qsizetype(items.capacity());
        const qsizetype grown = TJSONValue::GrownCapacity(qsizetype(items.size()), capacity);
        if (grown != capacity && m_cost + TJSONValue::HeapBytes(grown * qint64(sizeof(T))) > m_budget)
            TooCostly = true;
        return !TooCostly;
    }

    bool Scalar(TJsonCell &&cell)
    {
        if (!Counted())
            return false;
        if (!m_nested.empty()) {
            std::unique_ptr<TJSONValue> value;
            switch (cell.kind) {
            case TJsonCell::Null: value = std::make_unique<TJSONNull>(); break;
            case TJsonCell::False: value = std::make_unique<TJSONBool>(false); break;
            case TJsonCell::True: value = std::make_unique<TJSONBool>(true); break;
            case TJsonCell::Number: value = TJSONNumber::FromText(cell.AsText()); break;
            case TJsonCell::Text:
                if (cell.big) {
                    value = TJSONNumber::FromText(cell.text);
                    break;
                }
                [[fallthrough]];
            default: value = std::make_unique<TJSONString>(std::move(cell.text)); break;
            }
            Attach(std::move(value));
            return !TooCostly;
        }
        if (m_depth == m_rowsDepth + 1 && m_inRow) {
            Member(std::move(cell));
        } else if (m_depth == 1 && m_dataKey) {
            m_dataSeen = true; // "data" that is not an array: no rows
            m_dataKey = false;
        }
        return !TooCostly;
    }

    bool Open(bool object)
    {
        if (!Counted())
            return false;
        if (++m_depth > TJSONValue::MaxDepth) {
            TooDeep = true;
            return false;
        }
        if (!m_nested.empty() || (m_inRow && m_depth == m_rowsDepth + 2)) {
            std::unique_ptr<TJSONValue> value;
            if (object)
                value = std::make_unique<TJSONObject>();
            else
                value = std::make_unique<TJSONArray>();
            TJSONValue *raw = value.get();
            Attach(std::move(value));
            m_nested.push_back(raw);
            return !TooCostly;
        }
        if (m_depth == 1) {
            if (!object)
                m_rowsDepth = 1;
        } else if (m_depth == 2 && m_dataKey) {
            m_dataSeen = true;
            m_dataKey = false;
            if (!object)
                m_rowsDepth = 2;
        } else if (object && m_depth == m_rowsDepth + 1) {
            m_inRow = true;
            m_memberIndex = 0;
            const std::size_t width = Rows.empty() ? std::max(Columns.size(), m_expected) : Columns.size();
            const qsizetype before = qsizetype(Rows.capacity());
            if (!RoomForOne(Rows))
                return false;
            Rows.emplace_back().reserve(width);
            Grown(before, qsizetype(Rows.capacity()), sizeof(std::vector<QVariant>));
            Grown(0, qsizetype(Rows.back().capacity()), sizeof(QVariant));
        }
        return !TooCostly;
    }

    bool Close()
    {
        if (!m_nested.empty()) {
            m_nested.pop_back();
            if (m_nested.empty()) {
                TJsonCell cell;
                cell.kind = TJsonCell::Text;
                cell.text = m_nestedRoot->ToJSON();
                m_nestedRoot.reset();
                m_cost -= std::exchange(m_nestedCost, 0); // the tree is gone; its text counts below
                Member(std::move(cell));
            }
        } else if (m_depth == m_rowsDepth + 1) {
            m_inRow = false;
        } else if (m_depth == m_rowsDepth) {
            m_rowsDepth = -2; // the rows are read; what follows is only checked
        }
        --m_depth;
        return true;
    }

    void Attach(std::unique_ptr<TJSONValue> value)
    {
        // A value inside a row's member, until the member closes and its tree becomes text: a
        // node and its place in its container.
        const qint64 bytes = TJSONValue::HeapBytes(2 * qint64(sizeof(TJSONValue)))
                             + (value->IsString() ? TJSONValue::TextHeapBytes(value->Value().size()) : 0);
        if (m_nested.empty()) {
            m_nestedRoot = std::move(value);
        } else {
            TJSONValue &parent = *m_nested.back();
            if (TJSONObject *o = parent.AsObject())
                o->AddPair(m_nestedKey, std::move(value));
            else
                parent.AsArray()->Add(std::move(value));
        }
        m_nestedCost += bytes;
        Charge(bytes);
    }

    int m_depth = 0;
    qint64 m_values = 0;
    qint64 m_cost = 0, m_nestedCost = 0;
    const qint64 m_budget;
    size_t m_numbers = 0;
    QString m_bigText;
    int m_rowsDepth = -1; // the depth of the rows array; -1 before it is found, -2 after it
    bool m_dataKey = false;
    bool m_dataSeen = false;
    bool m_inRow = false;
    bool m_exact = false;
    int m_column = -1;
    std::size_t m_memberIndex = 0;
    std::vector<int> m_columnAtPlace;
    std::size_t m_expected = 0;
    // The columns by their case-folded name: open addressing over the columns' own names (no
    // copy of a name), at most half full.
    struct TSlot {
        quint32 Hash = 0;
        int Column = -1;
    };
    std::vector<TSlot> m_slots = std::vector<TSlot>(64);
    std::size_t FoldedSlot(const QString &folded, quint32 hash) const
    {
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            const TSlot &slot = m_slots[at];
            if (slot.Column < 0
                || (slot.Hash == hash && Columns[std::size_t(slot.Column)].Name.toCaseFolded() == folded))
                return at;
        }
    }
    void GrowSlots()
    {
        std::vector<TSlot> old = std::exchange(m_slots, std::vector<TSlot>(m_slots.size() * 2));
        const std::size_t mask = m_slots.size() - 1;
        for (const TSlot &slot : old)
            if (slot.Column >= 0) {
                std::size_t at = slot.Hash & mask;
                while (m_slots[at].Column >= 0)
                    at = (at + 1) & mask;
                m_slots[at] = slot;
            }
    }
    // A nested member value being built, to be written as its JSON text.
    std::unique_ptr<TJSONValue> m_nestedRoot;
    std::vector<TJSONValue *> m_nested;
    QString m_nestedKey;
};

// The value of a number's JSON text as the parser read it (ASCII; the parser checked it).
double NumberOfText(const QString &text)
{
    char buf[64];
    const qsizetype n = std::min<qsizetype>(text.size(), qsizetype(sizeof buf));
    for (qsizetype i = 0; i < n; ++i)
        buf[i] = char(text[i].unicode());
    double value = 0;
    if (std::from_chars(buf, buf + n, value).ec != std::errc() || n == qsizetype(sizeof buf))
        value = text.toDouble(); // longer than any double needs: the slow way
    return value;
}

// Finishes the columns the reader widened and turns the cells into their column's kind, in
// place: a column never typed is a wide string, whose size is kept within 1..32,767 (a longer
// text is kept whole rather than cut); other kinds have no size. A Float column reads its
// integers and fractional texts as doubles; a text column writes its numbers and Booleans as
// they read in JSON. Every row gets a cell for every column.
void FinishJsonRows(std::vector<TFieldDef> &columns, std::vector<std::vector<QVariant>> &rows)
{
    for (TFieldDef &column : columns) {
        if (column.DataType == TFieldType::ftUnknown)
            column.DataType = TFieldType::ftWideString;
        column.Size = column.DataType == TFieldType::ftWideString ? std::clamp(column.Size, 1, kMaxTextSize) : 0;
    }
    for (std::vector<QVariant> &row : rows) {
        row.resize(columns.size());
        for (std::size_t c = 0; c < row.size(); ++c) {
            QVariant &cell = row[c];
            const int kind = cell.typeId();
            if (kind == QMetaType::UnknownType)
                continue;
            if (kind == QMetaType::Nullptr) {
                cell = QVariant();
                continue;
            }
            switch (columns[c].DataType) {
            case TFieldType::ftFloat:
                cell = kind == QMetaType::LongLong ? double(cell.toLongLong()) : NumberOfText(cell.toString());
                break;
            case TFieldType::ftBoolean: break;
            default:
                if (kind == QMetaType::Bool)
                    cell = cell.toBool() ? QStringLiteral("true") : QStringLiteral("false");
                else if (kind == QMetaType::LongLong)
                    cell = QString::number(cell.toLongLong());
                break;
            }
        }
    }
}

// The number of members of the text's first row (the first element of a root array, or of the
// array under a root object's "data" member, when it is an object), counted without parsing:
// the colons at the row's own level outside strings. 0 when there is no such row. Only an
// estimate for making room: the parser judges the text.
std::size_t FirstRowMembers(const QString &text)
{
    const char16_t *p = reinterpret_cast<const char16_t *>(text.utf16());
    const char16_t *const end = p + text.size();
    const auto skipSpace = [&] {
        while (p < end && (*p == u' ' || *p == u'\n' || *p == u'\r' || *p == u'\t'))
            ++p;
    };
    const auto skipString = [&] { // p at the opening quote; after it, p is past the closing one
        for (++p; p < end && *p != u'"'; ++p)
            if (*p == u'\\' && p + 1 < end)
                ++p;
        if (p < end)
            ++p;
    };
    // Walks the object or array at p; counts the colons at its own level and, inside an object,
    // stops at the value of a member named "data" when asked to.
    const auto walk = [&](bool stopAtData) -> std::size_t {
        std::size_t colons = 0;
        int depth = 0;
        bool dataKey = false;
        while (p < end) {
            const char16_t c = *p;
            if (c == u'"') {
                const char16_t *start = p;
                skipString();
                dataKey = depth == 1 && p - start == 6 && std::equal(start + 1, start + 5, u"data");
                continue;
            }
            ++p;
            if (c == u'{' || c == u'[') {
                ++depth;
            } else if (c == u'}' || c == u']') {
                if (--depth == 0)
                    return colons;
            } else if (c == u':' && depth == 1) {
                ++colons;
                if (stopAtData && dataKey)
                    return colons;
            }
        }
        return colons;
    };
    skipSpace();
    if (p < end && *p == u'{') {
        walk(true);
        if (p >= end || p[-1] != u':')
            return 0;
        skipSpace();
    }
    if (p >= end || *p != u'[')
        return 0;
    ++p;
    skipSpace();
    return p < end && *p == u'{' ? walk(false) : 0;
}

// The text as UTF-8 for the parser, converted a slice at a time as the parser reads on, so
// that a large text is not held a second time. A slice never ends between the halves of a
// pair; half a pair reads as the replacement character U+FFFD.
class TUtf8Slices {
public:
    explicit TUtf8Slices(const QString &text) : m_text(text) { Fill(); }

    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = char;
        using difference_type = std::ptrdiff_t;
        using pointer = const char *;
        using reference = const char &;
        iterator() = default;
        explicit iterator(TUtf8Slices *slices) : m_slices(slices), m_at(slices->m_at), m_end(slices->m_end) {}
        reference operator*() const { return *m_at; }
        iterator &operator++()
        {
            if (++m_at == m_end) {
                m_slices->Fill();
                m_at = m_slices->m_at;
                m_end = m_slices->m_end;
            }
            return *this;
        }
        iterator operator++(int)
        {
            iterator before = *this;
            ++*this;
            return before;
        }
        // Only the end is equal to the end: the parser reads through one iterator.
        bool operator==(const iterator &other) const { return (m_at == m_end) == (other.m_at == other.m_end); }
        bool operator!=(const iterator &other) const { return !(*this == other); }

    private:
        TUtf8Slices *m_slices = nullptr;
        const char *m_at = nullptr, *m_end = nullptr;
    };
    iterator begin() { return iterator(this); }
    iterator end() { return iterator(); }

private:
    static constexpr qsizetype kSlice = 16384; // UTF-16 units; at most three bytes each

    void Fill()
    {
        m_at = m_end = m_buffer;
        while (m_at == m_end && m_read < m_text.size()) {
            qsizetype n = std::min(kSlice, m_text.size() - m_read);
            if (n == kSlice && m_text[m_read + n - 1].isHighSurrogate())
                --n;
            m_end = m_encoder.appendToBuffer(m_buffer, QStringView(m_text).sliced(m_read, n));
            m_read += n;
        }
    }

    const QString &m_text;
    qsizetype m_read = 0;
    QStringEncoder m_encoder{QStringEncoder::Utf8, QStringConverter::Flag::Stateless};
    char m_buffer[kSlice * 3];
    char *m_at = m_buffer;
    char *m_end = m_buffer;
};

// Appends the value of a field of that kind as JSON: null; integers and floats as numbers (a
// float with no JSON text, NaN or an infinity, as null); Booleans as true or false; dates and
// times as ISO text ("2024-03-15", "08:00:00", "2024-03-15 08:00:00", ".zzz" when there are
// milliseconds); everything else as the field's text, with characters outside printable ASCII as
// \u escapes. A value its field's kind does not hold (a database's text in an integer column) is
// written as what it is.
void FieldToJsonValue(TFieldType type, const QVariant &value, QString &out)
{
    char buf[32];
    switch (value.isNull() ? QMetaType::UnknownType : value.typeId()) {
    case QMetaType::UnknownType:
        out += QLatin1String("null");
        return;
    case QMetaType::Bool:
        out += value.toBool() ? QLatin1String("true") : QLatin1String("false");
        return;
    case QMetaType::LongLong: case QMetaType::Int: case QMetaType::UInt: {
        const auto res = std::to_chars(buf, buf + sizeof buf, value.toLongLong());
        out += QLatin1String(buf, res.ptr - buf);
        return;
    }
    case QMetaType::Double:
        if (FieldFamily(type) == TFieldFamily::DateTime)
            TJSONValue::WriteString(DateTimeFieldText(type, value.toDouble()), out, true);
        else
            TJSONNumber::AppendDouble(value.toDouble(), out);
        return;
    default:
        TJSONValue::WriteString(TField::TextOf(type, value), out, true);
        return;
    }
}

} // namespace

TVdJsonQuery::TVdJsonQuery(TComponent *owner) : TFDMemTable(owner), FJSON(MakeHeld<TStringList>())
{
    FJSON->SetText(QStringLiteral("[]"));
}

TVdJsonQuery::~TVdJsonQuery() = default;

TVdJsonQuery *TVdJsonQuery::CreateFromJSON(const QString &json)
{
    auto query = std::make_unique<TVdJsonQuery>();
    query->FPendingJSON = json;
    query->FJSONPending = true;
    query->UpdateDataset();
    return query.release();
}

TStringList *TVdJsonQuery::JSON() const
{
    if (FJSONPending) {
        FJSON->SetText(FPendingJSON);
        FPendingJSON.clear();
        FJSONPending = false;
    }
    return FJSON.get();
}

void TVdJsonQuery::SetJSON(TStringList *list)
{
    FPendingJSON.clear();
    FJSONPending = false;
    if (!list)
        FJSON->SetText(QStringLiteral("[]"));
    else if (list != FJSON.get())
        FJSON->Assign(*list);
    UpdateDataset();
}

void TVdJsonQuery::UpdateDataset()
{
    // Every load discards all rows and columns before it rebuilds. The data set's own handlers
    // run on the way (closing, opening) and may load again: the last load begun is the one
    // that stands, and an earlier one stops where it finds it.
    const quint64 load = ++FLoads;
    for (int tries = 0; Active(); ++tries) {
        if (tries == 2) // a Close handler opens it again, every time
            throw EDatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"));
        Close();
        if (FLoads != load)
            return;
    }
    FieldDefs().Clear();
    std::unique_ptr<TJsonRowsReader> reader;
    {
        QString listed;
        const QString &text = FJSONPending ? FPendingJSON : (listed = FJSON->GetText());
        if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= u' ' && QChar::isSpace(c.unicode()); }))
            return; // no text: no rows
        const auto parse = [](auto first, auto last, TJsonRowsReader &into) {
            try {
                return nlohmann::json::sax_parse(first, last, &into);
            } catch (const std::exception &) {
                return false;
            }
        };
        reader = std::make_unique<TJsonRowsReader>(text.size());
        reader->Expect(FirstRowMembers(text));
        bool ok = false;
        // A NUL is no JSON (the parser would take it for the end: TJSONValue::HoldsNul).
        if (!text.contains(QChar(u'\0'))) {
            auto slices = std::make_unique<TUtf8Slices>(text);
            ok = parse(slices->begin(), slices->end(), *reader);
        }
        if (!ok && reader->Overflow) {
            // Numbers beyond a double keep their text: read again with them masked.
            std::unordered_map<size_t, QString> big;
            const QByteArray masked = TJSONValue::MaskBigNumbers(TJSONValue::Utf8Of(text), big);
            reader = std::make_unique<TJsonRowsReader>(text.size());
            reader->BigNumbers = std::move(big);
            ok = parse(masked.constBegin(), masked.constEnd(), *reader);
        }
        // Text the reader cannot take raises its error, as every JSON reader does: an empty
        // data set would read as a reply without rows.
        if (!ok) {
            const TJSONValue::ParseError error = reader->TooDeep     ? TJSONValue::ParseError::TooDeep
                                                 : reader->TooLarge  ? TJSONValue::ParseError::TooLarge
                                                 : reader->TooCostly ? TJSONValue::ParseError::TooCostly
                                                                     : TJSONValue::ParseError::Syntax;
            reader.reset();
            if (text.size() >= TJSONValue::LargeTextBytes)
                TJSONValue::ReleaseFreedMemory();
            throw EDatabaseError(TJSONValue::ParseErrorText(error));
        }
    }
    if (reader->Columns.empty())
        return;
    // The name index goes before the rows are finished; the definitions and the rows then go
    // to the set as they are.
    reader->ReleaseIndex();
    FinishJsonRows(reader->Columns, reader->Rows);
    FieldDefs().Assign(std::move(reader->Columns));
    FLoadedRows = std::move(reader->Rows);
    FLoadedDefs = FieldDefs().Generation();
    FRowsLoaded = true;
    reader.reset();
    // The open stores the rows (InternalOpen), so its AfterOpen handler meets them; an Open
    // handler's own load, or its own Open, may have taken them already.
    try {
        CreateDataSet();
    } catch (...) {
        FLoadedRows = {};
        FRowsLoaded = false;
        throw;
    }
    FLoadedRows = {};
    FRowsLoaded = false;
}

void TVdJsonQuery::InternalOpen()
{
    TFDMemTable::InternalOpen();
    if (!FRowsLoaded)
        return;
    std::vector<std::vector<QVariant>> rows = std::move(FLoadedRows);
    FLoadedRows = {};
    FRowsLoaded = false;
    if (FieldDefs().Generation() != FLoadedDefs) // a BeforeOpen handler changed the columns
        throw EDatabaseError(QStringLiteral("%1: the field definitions changed while the JSON rows were loaded")
                                 .arg(GetName().isEmpty() ? ClassName() : GetName()));
    StoreLoaded(std::move(rows));
}

void TVdJsonQuery::Post(bool DoDateSQL)
{
    if (DoDateSQL && (State() == TDataSetState::dsEdit || State() == TDataSetState::dsInsert)) {
        for (int i = 0; i < FieldCount(); ++i) {
            TField &field = *Fields(i);
            if (field.DataType() != TFieldType::ftString && field.DataType() != TFieldType::ftWideString)
                continue;
            const QString name = UpperCase(field.FieldName());
            if (!name.contains(u"DATE") || name.contains(u"DATEEXPL") || field.IsNull())
                continue;
            const QString text = field.AsString();
            TDateTime value = 0;
            if (TryISO8601ToDate(text, value, false) || TryStrToDateTime(text, value))
                field.SetAsString(FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), value));
        }
    }
    Post();
}

void TVdJsonQuery::Delete()
{
    if (FindField(QStringLiteral("Rec_Deleted"))) {
        Edit();
        // The edit's handlers may have closed or reloaded the data set: the field is found again.
        FieldByName(QStringLiteral("Rec_Deleted"))->SetValue(qint64(1));
        Post();
        return;
    }
    TFDMemTable::Delete();
}

bool TVdJsonQuery::KeyLocate(const QString &AFieldList, const QString &AValueList)
{
    if (!Active())
        return false;
    First();
    return Locate(AFieldList, AValueList, TLocateOption::loCaseInsensitive | TLocateOption::loPartialKey);
}

QString TVdJsonQuery::GetJSONString() const
{
    return DataSetToJSONString(const_cast<TVdJsonQuery *>(this));
}

QString TVdJsonQuery::FieldName(int AIndex) const
{
    const TField *field = Active() ? Fields(AIndex) : nullptr;
    return field ? field->FieldName() : QString();
}

QString TVdJsonQuery::Value(int ARow, int AFieldIndex)
{
    if (!Active() || ARow < 0 || ARow >= RecordCount() || !Fields(AFieldIndex))
        return {};
    const int remembered = RecNo();
    SetRecNo(ARow + 1);
    const TField *field = Fields(AFieldIndex); // a scroll handler may have closed or reloaded the set
    const QString text = field ? field->AsString() : QString();
    if (remembered > 0 && remembered <= RecordCount())
        SetRecNo(remembered);
    return text;
}

QString TVdJsonQuery::DataSetToJSONString(TDataSet *dataSet)
{
    QString out = QStringLiteral("[");
    if (dataSet && dataSet->Active()) {
        // Everything is written into out as it is read, the fields' names, kinds and values
        // without making field objects (a row of a million keys would make a million). With
        // more than one row the members' names are quoted and escaped once, into one text.
        const int count = dataSet->FieldCount();
        std::vector<TFieldType> types(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            types[std::size_t(i)] = dataSet->FieldTypeAt(i);
        QString names;
        std::vector<qsizetype> nameEnds;
        if (dataSet->RecordCount() > 1) {
            nameEnds.reserve(std::size_t(count));
            for (int i = 0; i < count; ++i) {
                TJSONValue::WriteString(dataSet->FieldNameAt(i), names, true);
                names += QLatin1Char(':');
                nameEnds.push_back(names.size());
            }
        }
        const int remembered = dataSet->RecNo();
        dataSet->DisableControls();
        try {
            dataSet->First();
            bool first = true;
            while (!dataSet->Eof()) {
                // A scroll handler may have closed the set or loaded other columns into it.
                if (!dataSet->Active())
                    throw EDatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
                if (dataSet->FieldCount() != count)
                    throw EDatabaseError(QStringLiteral("The dataset's fields changed while it was written as JSON"));
                out += first ? QLatin1String("{") : QLatin1String(",{");
                for (int i = 0; i < count; ++i) {
                    if (i)
                        out += QLatin1Char(',');
                    if (nameEnds.empty()) {
                        TJSONValue::WriteString(dataSet->FieldNameAt(i), out, true);
                        out += QLatin1Char(':');
                    }
                    else {
                        const qsizetype from = i ? nameEnds[std::size_t(i) - 1] : 0;
                        out += QStringView(names).sliced(from, nameEnds[std::size_t(i)] - from);
                    }
                    FieldToJsonValue(types[std::size_t(i)], dataSet->FieldValueAt(i), out);
                }
                out += QLatin1Char('}');
                if (first && dataSet->RecordCount() > 1) // room for rows like the first and a tenth, within 64 M
                    out.reserve(std::min<qsizetype>(out.size() * dataSet->RecordCount() * 11 / 10, qsizetype(1) << 26));
                first = false;
                dataSet->Next();
            }
            if (remembered > 0 && dataSet->RecordCount() >= remembered)
                dataSet->SetRecNo(remembered);
        } catch (...) {
            dataSet->EnableControls();
            throw;
        }
        dataSet->EnableControls();
    }
    out += QLatin1Char(']');
    return out;
}
