/*
 * Holds the data-set core: field definitions and fields, conversion and comparison of values, and
 * the cursor, edit, filter and search logic that a concrete data set completes with its own
 * storage calls. Definitions are indexed by a hashed name table, and the fields are made from them
 * only when asked for, so the definitions count generations to show when the two have parted. An
 * edit works on a buffer of values that Post writes and then stores; reads go to the buffer while
 * editing and to the stored record otherwise. Changes travel from the data set through Notify to
 * its sources, and from each source to its event handlers and links. Handlers may close, move or
 * free things, so operations take a mark of the data set before raising events and go on only
 * while that mark still holds.
 */
#include "Data.DB.h"

#include "Data.Filter.h"

#include "System.Classes.Streams.h"
#include "System.DateUtils.Format.h"
#include "System.EventRaising.h"
#include "System.IOUtils.h"
#include "System.SysUtils.Format.h"


#include <algorithm>
#include <cstring>

#include <cmath>
#include <limits>

namespace {

// One lasting null, so that ActiveValue and StoredActiveValue can return a reference even when
// there is no record to refer into.
const QVariant &NullValue()
{
    static const QVariant null;
    return null;
}

[[noreturn]] void RaiseConvert(const QString &text, const char *kind)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid %2 value").arg(text, QLatin1String(kind)));
}

// Brings a value to a 64-bit integer or raises EConvertError; callers deal with null first, as
// TField::Coerce and LargeIntOf do.
qint64 ToInteger(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    case QMetaType::Double:
    case QMetaType::Float: {
        // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives
        // 4.
        const double d = std::nearbyint(v.toDouble());
        // The limits lie just inside the range of qint64 (about 9.22e18), since casting a double
        // outside it is undefined. Written as a negated range so that NaN, which fails every
        // comparison, is refused too.
        if (!(d >= -9.2e18 && d <= 9.2e18))
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(FloatToStr(v.toDouble())));
        return qint64(d);
    }
    case QMetaType::QString: {
        qint64 r = 0;
        if (!TryStrToInt64(v.toString(), r))
            RaiseConvert(v.toString(), "integer");
        return r;
    }
    default:
        if (v.canConvert<qint64>())
            return v.toLongLong();
        RaiseConvert(v.toString(), "integer");
    }
}

// Text is trimmed before parsing, but the error quotes it as it was given.
double ToFloat(const QVariant &v)
{
    if (v.typeId() == QMetaType::QString) {
        double d = 0;
        if (!TryStrToFloat(Trim(v.toString()), d))
            RaiseConvert(v.toString(), "floating point");
        return d;
    }
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        RaiseConvert(v.toString(), "floating point");
    return d;
}

// Text must be True or False in any case, or 1 or 0; other text raises. A number is true when it
// is not zero.
bool ToBoolean(const QVariant &v)
{
    if (v.typeId() == QMetaType::QString) {
        const QString s = Trim(v.toString());
        if (SameText(s, QStringLiteral("True")) || s == QLatin1String("1"))
            return true;
        if (SameText(s, QStringLiteral("False")) || s == QLatin1String("0"))
            return false;
        RaiseConvert(s, "boolean");
    }
    // A double is tested as it is, because going through an integer would turn 0.4 into 0 and so
    // into False.
    if (v.typeId() == QMetaType::Double)
        return v.toDouble() != 0;
    return v.toLongLong() != 0 || v.toBool();
}

// Text is tried in the form TryStrToDateTime takes and only then as ISO text, so a text that both
// could read follows the first. A plain number is taken as the date value itself.
double ToDateTime(const QVariant &v)
{
    if (v.typeId() == QMetaType::QString) {
        const QString s = Trim(v.toString());
        TDateTime d = 0;
        if (!TryStrToDateTime(s, d) && !TryISOTextToDateTime(s, d))
            RaiseConvert(v.toString(), "date and time");
        return d;
    }
    if (v.typeId() == QMetaType::QDateTime)
        return QDateTimeToDateTime(v.toDateTime());
    return ToFloat(v);
}

// Whether a stored value is of a type its field's family does not hold: such a value came from a
// database as it was stored there (a text in an integer column) and reads as itself.
bool IsForeignValue(TFieldFamily family, int type)
{
    // Numbers count as foreign only where they would be misread: a double in an integer or boolean
    // column, or a whole number in a date column. A whole number in a float column is at home and
    // reads as a float.
    const bool text = type == QMetaType::QString || type == QMetaType::QByteArray;
    switch (family) {
    case TFieldFamily::Integer: case TFieldFamily::Boolean: return text || type == QMetaType::Double;
    case TFieldFamily::Float: return text;
    case TFieldFamily::DateTime: return text || type == QMetaType::LongLong;
    default: return false;
    }
}

QString FoldCase(const QString &s)
{
    return s.toCaseFolded();
}

} // namespace

void RegisterDataEventTypes()
{
    // The static's initializer runs once per process, however many data sets and sources are made,
    // and C++ makes that first run thread-safe.
    static const bool done = [] {
        RegisterEventTypes();
        qRegisterMetaType<TDataSetNotifyEvent>("TDataSetNotifyEvent");
        qRegisterMetaType<TDataChangeEvent>("TDataChangeEvent");
        return true;
    }();
    (void)done;
}

// Groups the field types by how their values are held and compared; types not listed here, such as
// strings, memos and GUIDs, are text.
TFieldFamily FieldFamily(TFieldType type)
{
    switch (type) {
    case TFieldType::ftSmallint: case TFieldType::ftInteger: case TFieldType::ftWord:
    case TFieldType::ftAutoInc: case TFieldType::ftLargeint: case TFieldType::ftLongWord:
    case TFieldType::ftShortint: case TFieldType::ftByte:
        return TFieldFamily::Integer;
    case TFieldType::ftFloat: case TFieldType::ftCurrency: case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd: case TFieldType::ftExtended: case TFieldType::ftSingle:
        return TFieldFamily::Float;
    case TFieldType::ftBoolean:
        return TFieldFamily::Boolean;
    case TFieldType::ftDate: case TFieldType::ftTime: case TFieldType::ftDateTime:
        return TFieldFamily::DateTime;
    case TFieldType::ftBlob:
        return TFieldFamily::Bytes;
    default:
        return TFieldFamily::Text;
    }
}

QString DateTimeFieldText(TFieldType type, double value)
{
    return DateTimeToISOText(value, type == TFieldType::ftDate   ? TISOTextParts::Date
                                    : type == TFieldType::ftTime ? TISOTextParts::Time
                                                                 : TISOTextParts::DateTime);
}

// Orders two values as -1, 0 or 1. Null sorts before every value and equals another null: with
// only a null the result is 0 - 1 = -1.
int CompareFieldValues(TFieldFamily family, const QVariant &a, const QVariant &b, bool caseless)
{
    const bool aNull = a.isNull() || !a.isValid();
    const bool bNull = b.isNull() || !b.isValid();
    if (aNull || bNull)
        return int(bNull) - int(aNull);
    const auto order = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    switch (family) {
    case TFieldFamily::Text: {
        // Hands out the string inside the variant without copying it. Other types are converted
        // into holder, which is declared outside the lambda so that the returned reference stays
        // valid through the comparison.
        const auto text = [](const QVariant &v, QString &holder) -> const QString & {
            if (v.typeId() == QMetaType::QString)
                return *static_cast<const QString *>(v.constData());
            return holder = v.toString();
        };
        QString ha, hb;
        const int c = text(a, ha).compare(text(b, hb), caseless ? Qt::CaseInsensitive : Qt::CaseSensitive);
        return order(c, 0);
    }
    case TFieldFamily::Integer:
        // Two 64-bit integers are compared exactly; as doubles, 9007199254740993 and
        // 9007199254740992 would come out equal. The double path is for mixed types, such as a
        // fraction stored in an integer column.
        if (a.typeId() == QMetaType::LongLong && b.typeId() == QMetaType::LongLong)
            return order(a.toLongLong(), b.toLongLong());
        return order(a.toDouble(), b.toDouble());
    case TFieldFamily::Float:
    case TFieldFamily::DateTime:
        return order(a.toDouble(), b.toDouble());
    case TFieldFamily::Boolean:
        return order(int(a.toBool()), int(b.toBool()));
    case TFieldFamily::Bytes:
        return order(a.toByteArray().compare(b.toByteArray()), 0);
    }
    return 0;
}

bool IsNumericFieldType(TFieldType type)
{
    const TFieldFamily f = FieldFamily(type);
    return f == TFieldFamily::Integer || f == TFieldFamily::Float;
}

// ---------------------------------------------------------------------------------------------
// Field definitions

namespace {

// Names are compared with ASCII letters lowered, every other character as it is (the same
// equality as SameText).
// A name's hash with ASCII letters lowered (FNV-1a over the UTF-16 units).
std::size_t FoldedNameHash(const QString &name)
{
    std::uint64_t h = 14695981039346656037ULL;
    for (const QChar c : name) {
        char16_t u = c.unicode();
        if (u >= u'A' && u <= u'Z')
            u = char16_t(u + (u'a' - u'A'));
        h = (h ^ u) * 1099511628211ULL;
    }
    // Slot uses only the low bits of the hash, so some of the high bits are mixed into them here.
    return std::size_t(h ^ (h >> 29));
}

// Only A to Z are folded, so "Name" equals "NAME" but "É" does not equal "é". Folding keeps the
// length, which lets names of different sizes be refused at once.
bool SameFoldedName(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= u'A' && x <= u'Z')
            x = char16_t(x + (u'a' - u'A'));
        if (y >= u'A' && y <= u'Z')
            y = char16_t(y + (u'a' - u'A'));
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

// Finds the slot holding the name or, failing that, the slot where it should be put: the first
// removed one passed on the way, else the empty one that ended the search. The table must not be
// empty and needs at least one kEmpty slot, or the loop would not end; keeping it at most half
// full sees to that.
std::size_t TFieldDefs::Slot(const QString &name) const
{
    // Works as a remainder only because the slot count is a power of two: it starts at 16 and is
    // doubled.
    const std::size_t mask = m_slots.size() - 1;
    std::size_t at = FoldedNameHash(name) & mask;
    std::size_t reuse = std::size_t(-1);
    for (;; at = (at + 1) & mask) {
        const int index = m_slots[at];
        if (index == kEmpty)
            return reuse != std::size_t(-1) ? reuse : at;
        if (index == kRemoved) {
            // The slot is noted but the search goes on, as the name may still sit further along
            // the chain; stopping here could enter it twice.
            if (reuse == std::size_t(-1))
                reuse = at;
        } else if (SameFoldedName(m_defs[std::size_t(index)].Name, name)) {
            return at;
        }
    }
}

// Builds the index again from m_defs, which also drops the removed markers and brings m_used back
// to the number of definitions.
void TFieldDefs::Rehash(std::size_t slotCount)
{
    m_slots.assign(slotCount, kEmpty);
    m_used = 0;
    for (std::size_t i = 0; i < m_defs.size(); ++i)
        IndexInsert(int(i));
}

void TFieldDefs::IndexInsert(int index)
{
    const std::size_t at = Slot(m_defs[std::size_t(index)].Name);
    // m_used counts slots that are not kEmpty, removed ones included, so taking over a removed
    // slot does not raise it.
    if (m_slots[at] == kEmpty)
        ++m_used;
    m_slots[at] = index;
}

// Both checks come before the first change, so a refused name leaves the list, its index and its
// generation as they were.
void TFieldDefs::Add(const QString &name, TFieldType type, int size, bool required)
{
    if (name.isEmpty())
        throw EDatabaseError(QStringLiteral("Field name missing"));
    if (IndexOf(name) >= 0)
        throw EDatabaseError(QStringLiteral("Duplicate field name '%1'").arg(name));
    // Must run while the old definitions are still in place: an open data set makes its remaining
    // fields from them now.
    BeforeChange();
    m_defs.push_back({name, type, size, required});
    // With 16 slots and none removed, the eighth definition gives (7 + 1) * 2 = 16 and fits; the
    // ninth gives 18 and the table grows to 32. The first Add finds no slots at all and gets 16.
    if ((m_used + 1) * 2 > m_slots.size()) // at most half full, removed slotCount included
        Rehash(std::max<std::size_t>(16, m_slots.size() * 2));
    // After a Rehash the new definition is indexed already; Slot then finds it and the same index
    // is written again, without m_used counting it twice.
    IndexInsert(int(m_defs.size()) - 1);
    ++m_generation;
}

// Takes over a whole list at once. An empty or repeated name raises and leaves the list empty;
// neither the old definitions nor a part of the new ones remain.
void TFieldDefs::Assign(std::vector<TFieldDef> &&defs)
{
    BeforeChange();
    m_defs = std::move(defs);
    m_slots.clear();
    m_used = 0;
    ++m_generation;
    std::size_t slotCount = 16;
    // Ends at the first power of two that is at least twice the count: 20 definitions need 40
    // slots and get 64.
    while (slotCount < m_defs.size() * 2)
        slotCount *= 2;
    m_slots.assign(slotCount, kEmpty);
    for (std::size_t i = 0; i < m_defs.size(); ++i) {
        const QString &name = m_defs[i].Name;
        const std::size_t at = name.isEmpty() ? 0 : Slot(name);
        if (name.isEmpty() || m_slots[at] != kEmpty) {
            // The text is built before Clear, because name refers into m_defs and is gone after
            // it.
            const QString error = name.isEmpty() ? QStringLiteral("Field name missing")
                                                 : QStringLiteral("Duplicate field name '%1'").arg(name);
            Clear();
            throw EDatabaseError(error);
        }
        m_slots[at] = int(i);
        ++m_used;
    }
}

void TFieldDefs::Clear()
{
    BeforeChange();
    m_defs.clear();
    m_slots.clear();
    m_used = 0;
    ++m_generation;
}

// Returns -1 for an unknown name. There are no slots before the first Add or after Clear, and Slot
// cannot work on an empty table.
int TFieldDefs::IndexOf(const QString &name) const
{
    if (m_slots.empty())
        return -1;
    const int index = m_slots[Slot(name)];
    // Slot may return a slot that is free for the name; its marker is no definition index and is
    // turned into -1.
    return index >= 0 ? index : -1;
}

// Replaces one definition in its place. A new name must not belong to another definition, but
// changing only the letter case of its own name is allowed, since the name is then found at the
// same index.
void TFieldDefs::Set(int index, const TFieldDef &def)
{
    if (def.Name.isEmpty())
        throw EDatabaseError(QStringLiteral("Field name missing"));
    const int other = IndexOf(def.Name);
    if (other >= 0 && other != index)
        throw EDatabaseError(QStringLiteral("Duplicate field name '%1'").arg(def.Name));
    TFieldDef &at = m_defs.at(std::size_t(index));
    BeforeChange();
    // Done while the old name is still in m_defs, as Slot finds it by that. The slot is marked
    // removed, not empty, so that names entered beyond it in the same chain can still be reached.
    m_slots[Slot(at.Name)] = kRemoved;
    at = def;
    IndexInsert(index);
    if (m_used * 2 > m_slots.size()) // renames leave removed slots behind: clear them out
        Rehash(m_slots.size());
    ++m_generation;
}

// Called ahead of every change to the list, so the fields of an open data set keep the shape they
// were opened with. A list without an owner has no fields to look after.
void TFieldDefs::BeforeChange()
{
    if (m_owner)
        m_owner->MakeAllFields();
}

// --- The script faces of the definitions and the fields -------------------------------------------

TFieldDefObject::TFieldDefObject(TDataSet *dataSet, int index) : m_dataSet(dataSet), m_index(index)
{
}

// The object knows its definition by index only. After a Clear it raises, until the list is long
// enough again, and then it shows whatever definition stands at that index.
const TFieldDef &TFieldDefObject::Def() const
{
    if (m_index >= m_dataSet->FieldDefs().Count())
        throw EDatabaseError(QStringLiteral("The field definition %1 no longer exists").arg(m_index));
    return m_dataSet->FieldDefs()[m_index];
}

// Works on a copy and puts it back through Set, which checks the name and keeps the index in step.
// If the change or the check raises, the definition stays as it was.
void TFieldDefObject::Change(const std::function<void(TFieldDef &)> &change)
{
    m_dataSet->FieldDefsObject()->CheckInactive();
    TFieldDef def = Def();
    change(def);
    m_dataSet->FieldDefs().Set(m_index, def);
}

void TFieldDefObject::SetName(const QString &name)
{
    Change([&](TFieldDef &def) { def.Name = name; });
}

void TFieldDefObject::SetDataType(TFieldType type)
{
    Change([&](TFieldDef &def) { def.DataType = type; });
}

void TFieldDefObject::SetSize(int size)
{
    if (size < 0)
        throw EDatabaseError(QStringLiteral("Invalid field size %1").arg(size));
    Change([&](TFieldDef &def) { def.Size = size; });
}

void TFieldDefObject::SetRequired(bool required)
{
    Change([&](TFieldDef &def) { def.Required = required; });
}

TFieldDefsList::TFieldDefsList(TDataSet *dataSet) : m_dataSet(dataSet)
{
}

int TFieldDefsList::Count() const
{
    return m_dataSet->FieldDefs().Count();
}

namespace {

void RaiseIfOpen(const TDataSet &dataSet)
{
    if (dataSet.Active())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"));
}

} // namespace

void TFieldDefsList::CheckInactive() const
{
    RaiseIfOpen(*m_dataSet);
}

// Objects are made when first asked for and kept per index, so asking twice gives the same object.
// They outlast a Clear of the definitions and serve the definitions added later.
TFieldDefObject *TFieldDefsList::GetItem(int Index)
{
    if (Index < 0 || Index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    if (std::size_t(Index) >= m_items.size())
        m_items.resize(std::size_t(Index) + 1, nullptr);
    TFieldDefObject *&item = m_items[std::size_t(Index)];
    if (!item) {
        item = new TFieldDefObject(m_dataSet, Index);
        item->setParent(this);
        TLiveObjects::Hold(item); // the data set's
    }
    return item;
}

void TFieldDefsList::Add(const QString &Name, TFieldType DataType, int Size, bool Required)
{
    CheckInactive();
    if (Size < 0)
        throw EDatabaseError(QStringLiteral("Invalid field size %1").arg(Size));
    m_dataSet->FieldDefs().Add(Name, DataType, Size, Required);
}

void TFieldDefsList::Clear()
{
    CheckInactive();
    m_dataSet->FieldDefs().Clear();
}

int TFieldDefsList::IndexOf(const QString &Name) const
{
    return m_dataSet->FieldDefs().IndexOf(Name);
}

TFieldDefObject *TFieldDefsList::Find(const QString &Name)
{
    const int index = IndexOf(Name);
    return index < 0 ? nullptr : GetItem(index);
}

TFields::TFields(TDataSet *dataSet) : m_dataSet(dataSet)
{
}

// A closed data set has dropped its fields already, so refusing an open one is all there is to do.
void TFields::Clear()
{
    RaiseIfOpen(*m_dataSet);
}

int TFields::Count() const
{
    return m_dataSet->FieldCount();
}

TField *TFields::GetField(int Index) const
{
    return m_dataSet->Fields(Index);
}

TField *TFields::FindField(const QString &FieldName) const
{
    return m_dataSet->FindField(FieldName);
}

TField *TFields::FieldByName(const QString &FieldName) const
{
    return m_dataSet->FieldByName(FieldName);
}

// A field of another data set counts as not found, even if a field with its index exists here.
int TFields::IndexOf(TField *Field) const
{
    return Field && Field->DataSet() == m_dataSet ? Field->Index() : -1;
}

// ---------------------------------------------------------------------------------------------
// Fields

TField::TField(TDataSet *dataSet, const TFieldDef &def, int index)
    : m_dataSet(dataSet), m_def(def), m_family(FieldFamily(def.DataType)), m_index(index)
{
    TLiveObjects::Hold(this); // the data set's: it makes and frees its fields
}

// While editing this is the value in the edit buffer, otherwise that of the record under the
// cursor; null when there is neither.
QVariant TField::Value() const
{
    return m_dataSet->ActiveValue(m_index);
}

// Reads past the edit buffer, so during an edit it still gives the value before the change. A
// record being inserted has no stored value and gives null.
QVariant TField::OldValue() const
{
    return m_dataSet->StoredActiveValue(m_index);
}

// Brings a value to the type its family holds, so that stored values and search keys compare like
// with like: the text "12" becomes the integer 12 in an integer field. Null stays null, and a
// value that does not fit raises EConvertError. NormalizeKey uses it for Locate and Lookup as
// well.
QVariant TField::Coerce(const QVariant &value) const
{
    if (value.isNull() || !value.isValid())
        return QVariant();
    switch (m_family) {
    case TFieldFamily::Integer:
        return ToInteger(value);
    case TFieldFamily::Float:
        return ToFloat(value);
    case TFieldFamily::Boolean:
        return ToBoolean(value);
    case TFieldFamily::DateTime:
        return ToDateTime(value);
    case TFieldFamily::Bytes:
        return value.typeId() == QMetaType::QString ? value.toString().toUtf8() : value.toByteArray();
    case TFieldFamily::Text:
        break;
    }
    switch (value.typeId()) {
    case QMetaType::Double:
        return FloatToStr(value.toDouble());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        return value.toString();
    }
}

void TField::SetValue(const QVariant &value)
{
    if (m_readOnly)
        throw EDatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(m_def.Name));
    QVariant v = Coerce(value);
    // The limit applies to the converted text, in UTF-16 units: 12345 set into a text field of
    // size 4 is refused. A size of 0 sets no limit.
    if (m_family == TFieldFamily::Text && m_def.Size > 0 && v.toString().size() > m_def.Size)
        throw EDatabaseError(QStringLiteral("Value too long for field '%1' (size %2)").arg(m_def.Name).arg(m_def.Size));
    m_dataSet->SetFieldValue(*this, std::move(v));
}

QString TField::TextOf(TFieldType type, const QVariant &v)
{
    if (v.isNull())
        return QString();
    const TFieldFamily family = FieldFamily(type);
    // A foreign value is shown as it was stored: the text "abc" in an integer column reads "abc",
    // where converting it to a number would show 0.
    if (IsForeignValue(family, v.typeId()))
        return v.typeId() == QMetaType::Double ? FloatToStr(v.toDouble())
               : v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray())
                                                     : v.toString();
    switch (family) {
    case TFieldFamily::Integer:
        return IntToStr(v.toLongLong());
    case TFieldFamily::Float: {
        // A float read from the JSON text "-0" keeps its sign in its text, as the text did.
        const double d = v.toDouble();
        return d == 0 && std::signbit(d) ? QStringLiteral("-0") : FloatToStr(d);
    }
    case TFieldFamily::Boolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case TFieldFamily::DateTime:
        if (type == TFieldType::ftDate)
            return DateToStr(v.toDouble());
        if (type == TFieldType::ftTime)
            return TimeToStr(v.toDouble());
        return DateTimeToStr(v.toDouble());
    case TFieldFamily::Bytes:
        return QString::fromUtf8(v.toByteArray());
    case TFieldFamily::Text:
        break;
    }
    return v.toString();
}

// In these three a null reads as 0 or False, while a value that cannot be converted raises.
qint64 TField::LargeIntOf(const QVariant &v) { return v.isNull() ? 0 : ToInteger(v); }
double TField::FloatOf(const QVariant &v) { return v.isNull() ? 0 : ToFloat(v); }
bool TField::BooleanOf(const QVariant &v) { return v.isNull() ? false : ToBoolean(v); }

QString TField::AsString() const { return TextOf(m_def.DataType, Value()); }

qint64 TField::AsLargeInt() const { return LargeIntOf(Value()); }

// A value beyond the range of int raises instead of being cut down: 3000000000 fits AsLargeInt but
// not this.
int TField::AsInteger() const
{
    const qint64 v = AsLargeInt();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(v));
    return int(v);
}

double TField::AsFloat() const { return FloatOf(Value()); }

bool TField::AsBoolean() const { return BooleanOf(Value()); }

double TField::AsDateTime() const
{
    const QVariant v = Value();
    if (v.isNull())
        return 0;
    // The conversion does not know the field, so its error is raised again with the field's name
    // in front.
    try {
        return ToDateTime(v);
    } catch (const EConvertError &e) {
        throw EConvertError(QStringLiteral("Field '%1': %2").arg(m_def.Name, e.Message));
    }
}

// A text field gets the date written out; given the bare double, Coerce would store the digits of
// the number instead.
void TField::SetAsDateTime(double v)
{
    if (m_family == TFieldFamily::Text)
        SetValue(DateTimeToStr(v));
    else
        SetValue(v);
}

QByteArray TBlobField::AsBytes() const
{
    const QVariant v = Value();
    return v.typeId() == QMetaType::QString ? v.toString().toUtf8() : v.toByteArray();
}

// A text field holds the bytes decoded as UTF-8, the reverse of AsBytes. Bytes that are not valid
// UTF-8 do not come back unchanged from such a field.
void TBlobField::SetAsBytes(const QByteArray &bytes)
{
    if (Family() == TFieldFamily::Bytes)
        SetValue(bytes);
    else
        SetValue(QString::fromUtf8(bytes));
}

// Ends in SetValue, so the field must not be read-only and the data set must be editing or
// inserting; the file is read before either is checked.
void TBlobField::LoadFromFile(const QString &fileName)
{
    SetAsBytes(TFile::ReadAllBytes(fileName, TMemoryStream::MaxFileBytes));
}

void TBlobField::SaveToFile(const QString &fileName) const
{
    TFile::WriteAllBytes(fileName, AsBytes());
}

namespace {

// Chooses the field class by the definition's type. Several types share a class, and a value not
// listed falls through to the string field at the end.
std::unique_ptr<TField> MakeField(TDataSet *dataSet, const TFieldDef &def, int index)
{
    switch (def.DataType) {
    case TFieldType::ftString: case TFieldType::ftUnknown:
        return std::make_unique<TStringField>(dataSet, def, index);
    case TFieldType::ftWideString:
        return std::make_unique<TWideStringField>(dataSet, def, index);
    case TFieldType::ftGuid:
        return std::make_unique<TGuidField>(dataSet, def, index);
    case TFieldType::ftSmallint: case TFieldType::ftShortint: case TFieldType::ftByte:
        return std::make_unique<TSmallintField>(dataSet, def, index);
    case TFieldType::ftWord: case TFieldType::ftLongWord:
        return std::make_unique<TWordField>(dataSet, def, index);
    case TFieldType::ftInteger:
        return std::make_unique<TIntegerField>(dataSet, def, index);
    case TFieldType::ftAutoInc:
        return std::make_unique<TAutoIncField>(dataSet, def, index);
    case TFieldType::ftLargeint:
        return std::make_unique<TLargeintField>(dataSet, def, index);
    case TFieldType::ftCurrency:
        return std::make_unique<TCurrencyField>(dataSet, def, index);
    case TFieldType::ftFloat: case TFieldType::ftBCD: case TFieldType::ftFMTBcd:
    case TFieldType::ftExtended: case TFieldType::ftSingle:
        return std::make_unique<TFloatField>(dataSet, def, index);
    case TFieldType::ftBoolean:
        return std::make_unique<TBooleanField>(dataSet, def, index);
    case TFieldType::ftDate:
        return std::make_unique<TDateField>(dataSet, def, index);
    case TFieldType::ftTime:
        return std::make_unique<TTimeField>(dataSet, def, index);
    case TFieldType::ftDateTime:
        return std::make_unique<TDateTimeField>(dataSet, def, index);
    case TFieldType::ftBlob:
        return std::make_unique<TBlobField>(dataSet, def, index);
    case TFieldType::ftMemo:
        return std::make_unique<TMemoField>(dataSet, def, index);
    case TFieldType::ftWideMemo:
        return std::make_unique<TWideMemoField>(dataSet, def, index);
    }
    return std::make_unique<TStringField>(dataSet, def, index);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Data source

TDataSource::TDataSource(TComponent *owner) : TComponent(owner)
{
    RegisterDataEventTypes();
}

TDataSource::~TDataSource()
{
    // Its own events stay silent from here (DataEvent); the links hear that it goes.
    MarkDestroying();
    // The data set is let go first and without an event, so the links told below no longer reach
    // it through this source.
    DropDataSet();
    // The last link is looked up afresh each round, as telling one link may free or detach others.
    while (!m_links.empty()) {
        TDataLink *link = m_links.back();
        ReportingHandlerErrors([link] { link->SetDataSource(nullptr); });
        if (!m_links.empty() && m_links.back() == link)
            m_links.pop_back(); // a link that failed to let go is let go of
    }
}

TDataLink::~TDataLink()
{
    // No event from here: the subclass is gone already.
    if (m_source)
        std::erase(m_source->m_links, this);
}

// Leaves the old source's list before joining the new one, so a link stands in at most one list.
// The link is told after the switch and already sees the new data set, or none.
void TDataLink::SetDataSource(TDataSource *source)
{
    if (source == m_source)
        return;
    if (m_source)
        std::erase(m_source->m_links, this);
    m_source = source;
    if (m_source)
        m_source->m_links.push_back(this);
    DataEvent(TDataEvent::deDataSetChange, nullptr);
}

TDataSet *TDataLink::DataSet() const
{
    return m_source ? m_source->DataSet() : nullptr;
}

// The source list and the free notification are set and removed together; DropDataSet undoes the
// same pair. Setting the data set it already has raises no event.
void TDataSource::SetDataSet(TDataSet *dataSet)
{
    if (dataSet && dataSet->IsDestroying())
        dataSet = nullptr; // a data set on its way out takes no new sources
    if (dataSet == m_dataSet)
        return;
    if (m_dataSet) {
        std::erase(m_dataSet->m_sources, this);
        m_dataSet->RemoveFreeNotification(this);
    }
    m_dataSet = dataSet;
    if (m_dataSet) {
        m_dataSet->m_sources.push_back(this);
        m_dataSet->FreeNotification(this);
    }
    DataEvent(TDataEvent::deDataSetChange, nullptr);
}

// Lets go of the data set without telling anyone, for the destructors and for a data set being
// freed; callers that want an event raise it themselves.
void TDataSource::DropDataSet()
{
    if (!m_dataSet)
        return;
    std::erase(m_dataSet->m_sources, this);
    m_dataSet->RemoveFreeNotification(this);
    m_dataSet = nullptr;
}

TDataSetState TDataSource::State() const
{
    return m_dataSet ? m_dataSet->State() : TDataSetState::dsInactive;
}

void TDataSource::Notification(TComponent *component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation == TOperation::opRemove && component == m_dataSet) {
        // Told while the data set is freed: a handler's error is reported, the free goes on.
        DropDataSet();
        ReportingHandlerErrors([this] { DataEvent(TDataEvent::deDataSetChange, nullptr); });
    }
}

void TDataSource::DataEvent(TDataEvent event, TField *field)
{
    // A disabled source holds back its own events and those of its links, and nothing is kept to
    // be told later.
    if (!m_enabled)
        return;
    // A handler may free this source (its free waits until the links are told); a source being
    // freed raises no event of its own.
    const TRaisingEvent raising(this);
    if (!IsDestroying()) {
        if (event == TDataEvent::deUpdateState)
            m_onStateChange(this);
        else
            m_onDataChange(this, field);
    }
    // Walks a copy, since a link may attach or detach others while it is told. Each is looked for
    // in the live list before use, because a freed link has taken itself out of that list and only
    // its old address is left in the copy.
    for (TDataLink *link : std::vector<TDataLink *>(m_links))
        if (std::find(m_links.begin(), m_links.end(), link) != m_links.end())
            link->DataEvent(event, field);
}

// ---------------------------------------------------------------------------------------------
// Data set

// The Before events of one operation. While they run, the operation may not be called again
// (it would raise its own Before events without end, or do twice what the outer call is about
// to do); once each returns, the data set must be as the operation found it.
class TDataSet::TBefore {
public:
    TBefore(TDataSet &dataSet, TBusy busy, const char *operation, const char *event)
        : m_dataSet(dataSet), m_busy(busy), m_mark(dataSet.Mark())
    {
        // Raised before the bit is set. A constructor that throws runs no destructor, so the bit
        // of the outer operation stays set until that one ends.
        if (m_dataSet.m_busy & busy)
            throw EDatabaseError(QStringLiteral("%1 cannot be called from the dataset's own %2 event")
                                     .arg(QLatin1String(operation), QLatin1String(event)));
        m_dataSet.m_busy |= busy;
    }
    // Clears the bit on an error too. The operations close this scope before their After events,
    // so an After handler may call the same operation again.
    ~TBefore() { m_dataSet.m_busy &= ~unsigned(m_busy); }
    TBefore(const TBefore &) = delete;
    TBefore &operator=(const TBefore &) = delete;

    void Raise(const TDataSetNotifyEvent &event, const char *name)
    {
        event(&m_dataSet);
        Check(name);
    }
    // After an event raised by the operation itself.
    void Check(const char *name) const { m_dataSet.CheckUnchanged(m_mark, name); }

private:
    TDataSet &m_dataSet;
    TBusy m_busy;
    TMark m_mark;
};

TDataSet::TDataSet(TComponent *owner) : TComponent(owner)
{
    RegisterDataEventTypes();
    // Lets the definitions reach this data set before they change (BeforeChange).
    m_fieldDefs.m_owner = this;
}

TFieldDefsList *TDataSet::FieldDefsObject()
{
    if (!m_fieldDefsObject) {
        m_fieldDefsObject = new TFieldDefsList(this);
        m_fieldDefsObject->setParent(this);
        TLiveObjects::Hold(m_fieldDefsObject); // the data set's
    }
    return m_fieldDefsObject;
}

TFields *TDataSet::FieldsObject()
{
    if (!m_fieldsObject) {
        m_fieldsObject = new TFields(this);
        m_fieldsObject->setParent(this);
        TLiveObjects::Hold(m_fieldsObject); // the data set's
    }
    return m_fieldsObject;
}

// A change of the filter, its options or Filtered: applied at once while filtered. Refilter binds
// the new filter before it shows anything, so one that fails leaves the records shown as they
// were, and the setting goes back.
template <typename T, typename Refilter>
static void ChangeFilterSetting(T &setting, const T &value, bool apply, Refilter &&refilter)
{
    const T before = setting;
    setting = value;
    // While no filter is in force the value is only stored; whether it suits the fields shows when
    // it is next bound, on opening or when Filtered is set.
    if (!apply)
        return;
    try {
        refilter();
    } catch (...) {
        setting = before;
        throw;
    }
}

void TDataSet::SetFilter(const QString &filter)
{
    TDataFilter::Parse(filter); // a text that is no expression raises, and the filter stays
    ChangeFilterSetting(m_filter, filter, m_filtered, [this] { Refilter(); });
}

void TDataSet::SetFiltered(bool filtered)
{
    if (filtered != m_filtered)
        ChangeFilterSetting(m_filtered, filtered, true, [this] { Refilter(); });
}

void TDataSet::SetFilterOptions(TFilterOptions options)
{
    ChangeFilterSetting(m_filterOptions, options, m_filtered, [this] { Refilter(); });
}

// The filter applied afresh to the records held; the cursor keeps its record when it stays.
void TDataSet::Refilter()
{
    // A closed data set has no records to filter; SetActive applies the filter on opening.
    if (!Active())
        return;
    CheckBrowseMode();
    ReapplyFilter();
    Notify(TDataEvent::deDataSetChange);
}

void TDataSet::ReapplyFilter()
{
    TDataFilter filter;
    if (m_filtered) {
        filter = TDataFilter::Parse(m_filter);
        filter.Bind(*this, m_filterOptions);
    }
    // Taken before the filter is applied, because positions shift with it while a record's
    // identity stays.
    const TBookmark mark = GetBookmark();
    ApplyFilter(m_filtered && !filter.IsEmpty() ? &filter : nullptr);
    quint64 id = 0;
    if (mark.size() == sizeof id)
        std::memcpy(&id, mark.constData(), sizeof id);
    const int pos = mark.isEmpty() ? -1 : PositionOfId(id);
    // A record with id 40 at position 3 that comes to stand at position 1 is followed there. If it
    // is filtered out the cursor goes to the first record, or to -1 when none is left.
    m_pos = pos >= 0 ? pos : (StoredCount() > 0 ? 0 : -1);
    m_bof = m_pos <= 0;
    m_eof = StoredCount() == 0;
    // Makes every mark taken earlier stale, so an operation whose event handler came through here
    // notices it.
    ++m_changes;
}

void TDataSet::Refresh()
{
    CheckBrowseMode();
    {
        // The scope ends before the filter is applied, so Refresh is refused only inside
        // BeforeRefresh and handlers told later may call it.
        TBefore before(*this, BusyRefresh, "Refresh", "BeforeRefresh");
        before.Raise(m_beforeRefresh, "BeforeRefresh");
    }
    ReapplyFilter();
    const TMark refreshed = Mark();
    Notify(TDataEvent::deDataSetChange);
    if (Still(refreshed))
        m_afterRefresh(this);
}

TDataSet::~TDataSet()
{
    // Freed without Free: the sources let go without a word (no event from a destructor).
    while (!m_sources.empty())
        m_sources.back()->DropDataSet();
}

void TDataSet::BeforeDestruction()
{
    // Each source hears that its data set goes, one at a time (a handler may free the others);
    // a handler's error is reported and the free goes on.
    while (!m_sources.empty()) {
        TDataSource *source = m_sources.back();
        // The source takes itself out of m_sources and tells its links. If it is still last after
        // that, it is dropped below, as the loop would otherwise not end.
        ReportingHandlerErrors([source] { source->SetDataSet(nullptr); });
        if (!m_sources.empty() && m_sources.back() == source)
            source->DropDataSet();
    }
    TComponent::BeforeDestruction();
}

// Opens or closes the data set. The state changes only once opening has fully succeeded, and on
// closing before anything is torn down, so handlers do not meet a half-open data set as active.
// The Before events run first, and a handler that raises there leaves things as they are.
void TDataSet::SetActive(bool active)
{
    if (active == Active())
        return;
    if (m_calculating) // closing would free the fields the calculation was raised for
        throw EDatabaseError(QStringLiteral("Cannot open or close a dataset while its OnCalcFields runs"));
    if (active) {
        m_beforeOpen(this);
        if (Active())
            return; // the handler opened it
        // Comes after BeforeOpen, so definitions the handler has set are there when the fields are
        // laid out from them.
        InternalPrepare();
        m_fields.clear();
        m_fields.resize(std::size_t(m_fieldDefs.Count())); // each made when first asked for
        // Remembers which definitions the fields belong to; FieldAt and FindField may use the
        // definitions only while this generation is current.
        m_fieldsGeneration = m_fieldDefs.Generation();
        try {
            InternalOpen();
            if (m_filtered) {
                TDataFilter filter = TDataFilter::Parse(m_filter);
                filter.Bind(*this, m_filterOptions);
                ApplyFilter(filter.IsEmpty() ? nullptr : &filter);
            }
        } catch (...) {
            // Also reached when the filter does not suit the fields: the records just opened are
            // closed again, and the data set stays inactive.
            InternalClose();
            m_fields.clear();
            throw;
        }
        m_state = TDataSetState::dsBrowse;
        ++m_changes;
        // Counts openings and closings alike, which lets the closing branch notice a data set that
        // was closed and opened again by its own handler.
        ++m_sessions;
        m_pos = StoredCount() > 0 ? 0 : -1;
        m_bof = true;
        m_eof = StoredCount() == 0;
        const TMark opened = Mark();
        // False means a handler has closed, moved or changed the data set, and the After events
        // would then speak of something no longer so.
        if (!TellStateAndChange(TDataEvent::deDataSetChange, opened))
            return;
        m_afterOpen(this);
        if (Still(opened) && m_pos >= 0) // not when the handler closed it, moved or edited
            m_afterScroll(this);
    } else {
        const quint64 session = m_sessions;
        m_beforeClose(this);
        if (!Active() || m_sessions != session)
            return; // the handler closed it (and may have opened it again)
        m_state = TDataSetState::dsInactive;
        ++m_changes;
        ++m_sessions;
        m_buffer.clear();
        m_modified = false;
        InternalClose();
        m_fields.clear();
        m_pos = -1;
        // A closed data set is at both ends at once, so a loop running until either end stops at
        // once.
        m_bof = m_eof = true;
        const TMark closed = Mark();
        if (TellStateAndChange(TDataEvent::deDataSetChange, closed))
            m_afterClose(this);
    }
}

TField *TDataSet::Fields(int index) const
{
    return index >= 0 && index < FieldCount() ? &FieldAt(index) : nullptr;
}

// Prefers the field already made, as the definitions may have changed since it was made. A field
// not made yet is read from its definition and is not made for this.
QString TDataSet::FieldNameAt(int index) const
{
    const TField *made = m_fields.at(std::size_t(index)).get();
    return made ? made->FieldName() : m_fieldDefs[index].Name;
}

TFieldType TDataSet::FieldTypeAt(int index) const
{
    const TField *made = m_fields.at(std::size_t(index)).get();
    return made ? made->DataType() : m_fieldDefs[index].DataType;
}

// Makes the field on first use and keeps it. The index must be within range; Fields and FindField
// check it first.
TField &TDataSet::FieldAt(int index) const
{
    std::unique_ptr<TField> &field = m_fields[std::size_t(index)];
    if (!field) // the definitions are as the fields were opened with (a change makes all first)
        field = MakeField(const_cast<TDataSet *>(this), m_fieldDefs[index], index);
    return *field;
}

// Called before the definitions change, while unmade fields can still be built from the right
// ones. After that change the generations differ and later calls return at once, as every field
// exists by then.
void TDataSet::MakeAllFields()
{
    if (m_fieldsGeneration != m_fieldDefs.Generation())
        return; // made before the last change
    for (int i = 0; i < FieldCount(); ++i)
        FieldAt(i);
}

TField *TDataSet::FindField(const QString &name) const
{
    // The fields are made from the definitions in their order: the hashed definition names
    // find the field, unless the definitions changed after the fields were made.
    if (m_fieldsGeneration == m_fieldDefs.Generation()) {
        const int index = m_fieldDefs.IndexOf(name);
        return index >= 0 && index < FieldCount() ? &FieldAt(index) : nullptr;
    }
    for (const auto &field : m_fields) // all made (before the definitions changed)
        if (field && SameText(field->FieldName(), name))
            return field.get();
    return nullptr;
}

void TDataSet::GetFieldNames(TStrings *List) const
{
    if (!List)
        throw EDatabaseError(QStringLiteral("GetFieldNames: a list is required"));
    List->BeginUpdate();
    List->Clear();
    for (int i = 0; i < FieldCount(); ++i)
        List->Add(FieldAt(i).FieldName());
    List->EndUpdate();
}

TField *TDataSet::FieldByName(const QString &name) const
{
    TField *field = FindField(name);
    if (!field)
        throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(name));
    return field;
}

void TDataSet::CheckActive() const
{
    if (!Active())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

// Only checks and raises; CheckBrowseMode first tries to end the edit.
void TDataSet::RequireBrowseMode() const
{
    CheckActive();
    if (Editing())
        throw EDatabaseError(QStringLiteral("Dataset not in browse mode"));
}

// Ends an edit under way: a changed record is posted, an untouched one cancelled. If the post is
// refused its error passes on, and the caller's move or search does not take place.
void TDataSet::CheckBrowseMode()
{
    CheckActive();
    if (Editing()) {
        if (m_modified)
            Post();
        else
            Cancel();
    }
    RequireBrowseMode(); // a handler of the post or the cancel may have closed it, or begun another edit
}

// A snapshot to tell whether a handler has changed anything. MoveTo does not raise m_changes, so a
// plain move shows by the record's identity. Setting a field value touches none of the three
// parts, which is why handlers such as OnNewRecord and BeforePost may fill in fields.
TDataSet::TMark TDataSet::Mark() const
{
    const bool onRecord = m_pos >= 0 && m_pos < StoredCount();
    return {m_changes, onRecord ? StoredId(m_pos) : kNoRecord, m_state};
}

// Raises the error that best fits what the handler did, from the most drastic down: closed, edit
// ended, edit begun, records emptied, and at last a general message naming the event.
void TDataSet::CheckUnchanged(const TMark &mark, const char *event) const
{
    if (Still(mark))
        return;
    CheckActive();
    const bool wasEditing = mark.State == TDataSetState::dsEdit || mark.State == TDataSetState::dsInsert;
    if (wasEditing && !Editing())
        throw EDatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    if (!wasEditing && Editing())
        throw EDatabaseError(QStringLiteral("Dataset not in browse mode"));
    if (mark.Record != kNoRecord && StoredCount() == 0)
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    throw EDatabaseError(QStringLiteral("The dataset was changed by its %1 event").arg(QLatin1String(event)));
}

// Counts a change only when the state really differs; Post and Delete raise m_changes themselves
// for the record they changed.
bool TDataSet::ChangeState(TDataSetState state)
{
    if (state == m_state)
        return false;
    m_state = state;
    ++m_changes;
    return true;
}

// Callers set m_bof and m_eof before this, so handlers already see them right. When the position
// stays the same nothing is told, as with First on the first record.
void TDataSet::MoveTo(int pos)
{
    if (pos == m_pos)
        return;
    m_pos = pos;
    const TMark moved = Mark();
    Notify(TDataEvent::deDataSetScroll);
    if (Still(moved))
        m_afterScroll(this);
}

void TDataSet::BeforeMove(const char *operation)
{
    // All moves share one busy bit, so calling Next from the BeforeScroll that First raised is
    // refused as well.
    TBefore before(*this, BusyMove, operation, "BeforeScroll");
    before.Raise(m_beforeScroll, "BeforeScroll");
}

void TDataSet::Resync()
{
    if (Active() && m_filtered) {
        // The fields are those the filter was bound to on opening; should they no longer take
        // it, every record is shown and the filter is off (the loaders run between
        // DisableControls and EnableControls, which an error here would leave unbalanced).
        try {
            TDataFilter filter = TDataFilter::Parse(m_filter);
            filter.Bind(*this, m_filterOptions);
            ApplyFilter(filter.IsEmpty() ? nullptr : &filter);
        } catch (const Exception &) {
            m_filtered = false;
            ApplyFilter(nullptr);
        }
    }
    // Unlike ReapplyFilter this starts again at the first record, without looking for the one the
    // cursor was on.
    m_pos = StoredCount() > 0 ? 0 : -1;
    m_bof = true;
    m_eof = StoredCount() == 0;
    ++m_changes;
    Notify(TDataEvent::deDataSetChange);
}

void TDataSet::First()
{
    CheckBrowseMode();
    BeforeMove("First");
    const int count = StoredCount();
    m_bof = true;
    m_eof = count == 0;
    MoveTo(count > 0 ? 0 : -1);
}

void TDataSet::Last()
{
    CheckBrowseMode();
    BeforeMove("Last");
    const int count = StoredCount();
    m_eof = true;
    m_bof = count == 0;
    MoveTo(count - 1);
}

void TDataSet::Next()
{
    CheckBrowseMode();
    BeforeMove("Next");
    // Eof is set by trying to go past the last record, not by reaching it. With three records,
    // Next from position 1 moves to 2 with Eof still false; the following Next stays at 2 and sets
    // it, so a loop until Eof handles the last record too.
    if (m_pos + 1 < StoredCount()) {
        m_bof = m_eof = false;
        MoveTo(m_pos + 1);
    } else {
        m_eof = true;
    }
}

void TDataSet::Prior()
{
    CheckBrowseMode();
    BeforeMove("Prior");
    if (m_pos > 0) {
        m_bof = m_eof = false;
        MoveTo(m_pos - 1);
    } else {
        m_bof = true;
    }
}

int TDataSet::MoveBy(int distance)
{
    CheckBrowseMode();
    BeforeMove("MoveBy");
    const int count = StoredCount();
    // Must come before the clamp, whose upper bound would be -1 and so below the lower one.
    if (count == 0)
        return 0;
    // Widened to 64 bits so that a very large distance cannot overflow. With 10 records, position
    // 7 and distance 5, the target 12 is held to 9.
    const qint64 target = std::clamp<qint64>(qint64(m_pos) + distance, 0, count - 1);
    const int moved = int(target - m_pos);
    // Falling short of the distance means an end was hit: 2 moved of 5 asked sets Eof. Landing
    // exactly on the last record does not.
    m_bof = distance < 0 && moved != distance;
    m_eof = distance > 0 && moved != distance;
    MoveTo(int(target));
    return moved;
}

// Counted from 1, with 0 for a closed or empty data set. While inserting it is the place the new
// record is meant for, as m_pos still points to the old one.
int TDataSet::RecNo() const
{
    if (!Active())
        return 0;
    if (m_state == TDataSetState::dsInsert)
        return m_insertAt + 1;
    return m_pos + 1;
}

void TDataSet::SetRecNo(int recNo)
{
    CheckBrowseMode();
    if (recNo < 1 || recNo > StoredCount())
        throw EDatabaseError(QStringLiteral("Record number %1 out of range").arg(recNo));
    BeforeMove("RecNo");
    m_bof = m_eof = false;
    MoveTo(recNo - 1);
}

// The reference leads into the edit buffer or the stored record and must not be kept over a change
// of either; TField::Value returns a copy.
const QVariant &TDataSet::ActiveValue(int field) const
{
    if (m_state == TDataSetState::dsEdit || m_state == TDataSetState::dsInsert)
        return m_buffer[std::size_t(field)];
    if (m_state == TDataSetState::dsInactive || m_pos < 0)
        return NullValue();
    return StoredValue(m_pos, field);
}

const QVariant &TDataSet::StoredActiveValue(int field) const
{
    if (m_state == TDataSetState::dsInactive || m_state == TDataSetState::dsInsert || m_pos < 0 || m_pos >= StoredCount())
        return NullValue();
    return StoredValue(m_pos, field);
}

void TDataSet::SetFieldValue(TField &field, QVariant &&value)
{
    if (m_calculating)
        throw EDatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(field.FieldName()));
    if (m_state != TDataSetState::dsEdit && m_state != TDataSetState::dsInsert)
        throw EDatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    m_buffer[std::size_t(field.Index())] = std::move(value);
    // Set even when the new value equals the old, so CheckBrowseMode will post the record rather
    // than cancel it.
    m_modified = true;
    Notify(TDataEvent::deFieldChange, &field);
}

void TDataSet::Insert()
{
    BeginInsert(false);
}

void TDataSet::Append()
{
    BeginInsert(true);
}

void TDataSet::BeginInsert(bool atEnd)
{
    CheckBrowseMode();
    {
        const char *operation = atEnd ? "Append" : "Insert";
        TBefore before(*this, BusyInsert, operation, "BeforeInsert");
        before.Raise(m_beforeInsert, "BeforeInsert");
        before.Raise(m_beforeScroll, "BeforeScroll");
    }
    // The new record lives only in the buffer until Post. m_pos is left alone, so Cancel falls
    // back to the record the cursor was on.
    m_buffer.assign(m_fields.size(), QVariant());
    // Insert puts the record before the current one, and at 0 when there is none; Append puts it
    // behind the last.
    m_insertAt = atEnd ? StoredCount() : std::max(m_pos, 0);
    m_modified = false;
    m_eof = m_bof = false;
    ChangeState(TDataSetState::dsInsert);
    const TMark inserting = Mark();
    Notify(TDataEvent::deUpdateState);
    if (!Still(inserting))
        return;
    // Raised once the state is dsInsert, as fields can be set only then, and before
    // deRecordChange, so the sources are told of a record that already has the values set here.
    m_onNewRecord(this);
    if (!Still(inserting))
        return;
    Notify(TDataEvent::deRecordChange);
    if (!Still(inserting))
        return;
    m_afterInsert(this);
    if (Still(inserting))
        m_afterScroll(this);
}

void TDataSet::Edit()
{
    CheckActive();
    if (Editing())
        return;
    // There is no record to edit, so a new one is begun, with the events of an insert in place of
    // those of an edit.
    if (StoredCount() == 0) {
        Append();
        return;
    }
    {
        TBefore before(*this, BusyEdit, "Edit", "BeforeEdit");
        before.Raise(m_beforeEdit, "BeforeEdit");
    }
    m_buffer.resize(m_fields.size());
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        m_buffer[i] = StoredValue(m_pos, int(i));
    // Kept for Post, which refuses to write if another record has come under the cursor meanwhile.
    m_editId = StoredId(m_pos);
    m_insertAt = m_pos;
    m_modified = false;
    ChangeState(TDataSetState::dsEdit);
    const TMark editing = Mark();
    if (TellStateAndChange(TDataEvent::deRecordChange, editing))
        m_afterEdit(this);
}

// Writes the buffer and returns to browse state. Until WriteRecord has succeeded an error leaves
// the edit open with its values, so they can be corrected and posted again.
void TDataSet::Post()
{
    CheckActive();
    if (!Editing())
        throw EDatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    {
        TBefore before(*this, BusyPost, "Post", "BeforePost");
        before.Raise(m_beforePost, "BeforePost");
    }
    // Checked after BeforePost, which may still fill in missing values.
    for (std::size_t i = 0; i < m_fields.size(); ++i) { // a field not made yet is as its definition says
        const TField *field = m_fields[i].get();
        if ((field ? field->Required() : m_fieldDefs[int(i)].Required) && m_buffer[i].isNull())
            throw EDatabaseError(QStringLiteral("Field '%1' must have a value").arg(FieldAt(int(i)).FieldName()));
    }
    const bool inserting = m_state == TDataSetState::dsInsert;
    // The record edited is the one the edit began on, written by its identity: never another
    // that came under the cursor since.
    if (!inserting && (m_pos < 0 || m_pos >= StoredCount() || StoredId(m_pos) != m_editId))
        throw EDatabaseError(QStringLiteral("The record being edited is no longer under the cursor"));
    // Comes before the store is touched: if the write raises, the records held still match what
    // was there before.
    WriteRecord(m_state, inserting ? -1 : m_pos, m_buffer);
    if (inserting)
        m_pos = StoreInsert(std::min(m_insertAt, StoredCount()), std::move(m_buffer));
    else
        StoreReplace(m_pos, std::move(m_buffer));
    bool kept = true;
    // Storing may move the record or make it drop out of those shown; the position is taken from
    // here, and kept tells which of the two happened.
    m_pos = RecordStored(m_pos, kept);
    m_buffer.clear();
    m_modified = false;
    if (kept) {
        m_bof = m_eof = false;
    } else { // the record left as it was posted: where a Delete would leave the cursor
        const int count = StoredCount();
        // If the record at position 2 was the last and two are left, the cursor goes to 1; with
        // none left it goes to -1.
        m_pos = std::min(m_pos, count - 1);
        m_bof = m_pos <= 0;
        m_eof = count == 0;
    }
    ++m_changes;
    ChangeState(TDataSetState::dsBrowse);
    const TMark posted = Mark();
    if (TellStateAndChange(TDataEvent::deDataSetChange, posted))
        m_afterPost(this);
}

// Drops the edit and its values; without an edit it does nothing, so error paths can call it
// freely.
void TDataSet::Cancel()
{
    if (!Editing())
        return;
    const bool inserting = m_state == TDataSetState::dsInsert;
    {
        TBefore before(*this, BusyCancel, "Cancel", "BeforeCancel");
        // Raised directly, not through Raise, because here the handler may properly end the edit
        // itself, and the check would take that for an error.
        m_beforeCancel(this);
        if (!Editing())
            return; // the handler ended the edit itself (or closed the data set)
        before.Check("BeforeCancel");
        if (inserting)
            before.Raise(m_beforeScroll, "BeforeScroll");
    }
    DropEdit();
    const TMark cancelled = Mark();
    if (!TellStateAndChange(TDataEvent::deRecordChange, cancelled))
        return;
    m_afterCancel(this);
    if (inserting && Still(cancelled))
        m_afterScroll(this);
}

// Tells of the new state first and then of the change. Returns false as soon as a handler has
// altered the data set, so the caller leaves out its remaining events.
bool TDataSet::TellStateAndChange(TDataEvent change, const TMark &mark)
{
    Notify(TDataEvent::deUpdateState);
    if (!Still(mark))
        return false;
    Notify(change);
    return Still(mark);
}

// Raises no events; Cancel and Delete tell of it in their own ways. The ends are worked out again
// because an insert had cleared both flags.
void TDataSet::DropEdit()
{
    m_buffer.clear();
    m_modified = false;
    ChangeState(TDataSetState::dsBrowse);
    m_bof = m_pos <= 0;
    m_eof = StoredCount() == 0;
}

// Deletes the current record. A record still being inserted was never stored, so it is only
// cancelled.
void TDataSet::Delete()
{
    CheckActive();
    if (m_state == TDataSetState::dsInsert) {
        Cancel();
        return;
    }
    if (StoredCount() == 0)
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    {
        TBefore before(*this, BusyDelete, "Delete", "BeforeDelete");
        before.Raise(m_beforeDelete, "BeforeDelete");
        before.Raise(m_beforeScroll, "BeforeScroll");
    }
    const int pos = m_pos;
    WriteDelete(pos); // may refuse: the record stays, and an edit of it with it
    // Read before DropEdit puts the state back to browse; deUpdateState is sent below only when an
    // edit really ended.
    const bool wasEditing = Editing();
    DropEdit(); // the record goes, with the changes made to it
    StoreDelete(pos);
    ++m_changes;
    const int count = StoredCount();
    // The position stays, so the following record moves under the cursor. Deleting position 2 of
    // three leaves a count of 2 and the cursor at 1.
    m_pos = std::min(pos, count - 1);
    m_bof = m_pos <= 0;
    m_eof = count == 0;
    const TMark deleted = Mark();
    if (wasEditing) {
        Notify(TDataEvent::deUpdateState);
        if (!Still(deleted))
            return;
    }
    Notify(TDataEvent::deDataSetChange);
    if (!Still(deleted))
        return;
    m_afterDelete(this);
    if (Still(deleted))
        m_afterScroll(this);
}

void TDataSet::AppendRecord(const QVariantList &values)
{
    Append();
    try {
        // Surplus values are ignored, and fields without a value stay null unless a handler has
        // filled them.
        for (int i = 0; i < values.size() && i < FieldCount(); ++i)
            FieldAt(i).SetValue(values[i]);
        Post();
    } catch (...) {
        // Gives up the half-filled record so the data set is not left inserting; the first error
        // then goes on to the caller.
        Cancel();
        throw;
    }
}

// Raises OnCalcFields when an event makes the calculated values stale. A change of state alone
// does not, and a change of one field does so only with m_autoCalcFields set.
void TDataSet::CalculateFields(TDataEvent event)
{
    if (!m_onCalcFields || m_calculating || !Active() || IsDestroying())
        return;
    const bool editing = m_state == TDataSetState::dsEdit || m_state == TDataSetState::dsInsert;
    switch (event) {
    case TDataEvent::deFieldChange:
        if (!m_autoCalcFields)
            return;
        break;
    case TDataEvent::deRecordChange:
        if (m_state == TDataSetState::dsInsert) // the blank record an Insert begins
            return;
        break;
    case TDataEvent::deDataSetChange:
    case TDataEvent::deDataSetScroll:
        break;
    case TDataEvent::deUpdateState:
        return;
    }
    // Without an edit there must be a stored record under the cursor, or there is nothing to
    // calculate from.
    if (!editing && (m_pos < 0 || m_pos >= StoredCount()))
        return;
    // While set, SetFieldValue and SetActive refuse to work and no second calculation starts
    // inside this one. It is cleared on an error too, or the data set would stay locked.
    m_calculating = true; // the handler's free of the data set waits for the event to return
    try {
        m_onCalcFields(this);
    } catch (...) {
        m_calculating = false;
        throw;
    }
    m_calculating = false;
}

void TDataSet::Notify(TDataEvent event, TField *field)
{
    // Runs before the sources are told, so they read values already calculated, and also while the
    // controls are disabled.
    CalculateFields(event);
    if (m_disableCount > 0) {
        // However many events come while disabled, only two facts are kept: that the state
        // changed, and that something else did.
        if (event == TDataEvent::deUpdateState)
            m_stateChangedWhileDisabled = true;
        else
            m_changedWhileDisabled = true;
        return;
    }
    if (m_sources.empty())
        return;
    // The sources' handlers, and the links they tell, may free anything: this data set is held
    // until the walk is over (a free of it waits), a source freed or moved on the way is skipped,
    // and once the field told of is gone (the data set closed) nobody is told of it.
    const TRaisingEvent walk(this);
    const std::size_t fieldIndex = field ? std::size_t(field->Index()) : 0;
    for (TDataSource *source : std::vector<TDataSource *>(m_sources)) {
        if (field && (fieldIndex >= m_fields.size() || m_fields[fieldIndex].get() != field))
            return;
        if (std::find(m_sources.begin(), m_sources.end(), source) != m_sources.end())
            source->DataEvent(event, field);
    }
}

// Calls nest: each needs its own EnableControls, and the events held back are told when the last
// one is undone.
void TDataSet::DisableControls()
{
    ++m_disableCount;
}

void TDataSet::EnableControls()
{
    if (m_disableCount == 0)
        return;
    if (--m_disableCount > 0)
        return;
    if (m_stateChangedWhileDisabled) {
        // Cleared before telling, so a handler that disables and enables the controls itself does
        // not set off the same event again.
        m_stateChangedWhileDisabled = false;
        Notify(TDataEvent::deUpdateState);
    }
    if (m_changedWhileDisabled) {
        m_changedWhileDisabled = false;
        // Scrolls, field changes and record changes held back all arrive as this one event, which
        // stands for anything having changed.
        Notify(TDataEvent::deDataSetChange);
    }
}

// The record's identity as eight raw bytes, not its position, so it still finds the record after
// others were inserted or deleted before it. Empty when there is no current record.
TBookmark TDataSet::GetBookmark() const
{
    if (!Active() || m_pos < 0)
        return {};
    const quint64 id = StoredId(m_pos);
    return QByteArray(reinterpret_cast<const char *>(&id), sizeof id);
}

bool TDataSet::BookmarkValid(const TBookmark &bookmark) const
{
    // The size is checked first, as the copy below reads exactly eight bytes.
    if (!Active() || bookmark.size() != sizeof(quint64))
        return false;
    quint64 id = 0;
    std::memcpy(&id, bookmark.constData(), sizeof id);
    return PositionOfId(id) >= 0;
}

void TDataSet::GotoBookmark(const TBookmark &bookmark)
{
    // Ends an edit before the bookmark is looked up, since posting it may change which records are
    // there.
    CheckBrowseMode();
    if (!BookmarkValid(bookmark))
        throw EDatabaseError(QStringLiteral("Record not found"));
    quint64 id = 0;
    std::memcpy(&id, bookmark.constData(), sizeof id);
    BeforeMove("GotoBookmark");
    m_bof = m_eof = false;
    MoveTo(PositionOfId(id)); // there still: the handler changed nothing
}

// ---------------------------------------------------------------------------------------------
// Locate

QVariant TDataSet::NormalizeKey(const TField &field, const QVariant &key, TLocateOptions options, bool &ok) const
{
    ok = true;
    if (key.isNull() || !key.isValid())
        return QVariant();
    try {
        QVariant v = field.Coerce(key);
        // Folded here once; RecordMatches then folds only the stored text. The key "SMITH" becomes
        // "smith" and so finds "Smith".
        if (field.Family() == TFieldFamily::Text && options.testFlag(TLocateOption::loCaseInsensitive))
            v = FoldCase(v.toString());
        return v;
    } catch (const EConvertError &) {
        ok = false;
        return QVariant();
    }
}

bool TDataSet::RecordMatches(int pos, const std::vector<int> &fields, const std::vector<QVariant> &keys,
                             TLocateOptions options) const
{
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const QVariant &value = StoredValue(pos, fields[i]);
        const QVariant &key = keys[i];
        // Null matches only null; an empty text and a null are different here.
        if (key.isNull() || value.isNull()) {
            if (key.isNull() != value.isNull())
                return false;
            continue;
        }
        if (key.typeId() == QMetaType::QString) {
            QString text = value.toString();
            if (options.testFlag(TLocateOption::loCaseInsensitive))
                text = FoldCase(text);
            const QString k = key.toString();
            // A partial key need only begin the value: "Smi" finds "Smith". That holds for text
            // keys alone; other types must be equal.
            if (options.testFlag(TLocateOption::loPartialKey) ? !text.startsWith(k) : text != k)
                return false;
        } else if (value != key) {
            return false;
        }
    }
    return true;
}

int TDataSet::FindFirst(const std::vector<int> &fields, const std::vector<QVariant> &keys,
                        TLocateOptions options) const
{
    const int count = StoredCount();
    for (int pos = 0; pos < count; ++pos)
        if (RecordMatches(pos, fields, keys, options))
            return pos;
    return -1;
}

// Returns the position of the first match or -1. Unknown field names and a wrong number of values
// raise, while a key that does not convert just finds nothing: the text "abc" for an integer field
// gives -1.
int TDataSet::FindKeys(const QString &keyFields, const QVariant &keyValues, TLocateOptions options) const
{
    const QStringList names = keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (names.isEmpty())
        throw EDatabaseError(QStringLiteral("Locate needs at least one key field"));
    QVariantList values;
    // A single field takes keyValues as it is. Several, as in "Name; City", need a list with one
    // value for each, in the same order; spaces around the names are trimmed off.
    if (names.size() == 1)
        values.push_back(keyValues);
    else
        values = keyValues.toList();
    if (values.size() != names.size())
        throw EDatabaseError(QStringLiteral("Locate needs one key value per key field"));

    std::vector<int> fields;
    std::vector<QVariant> keys;
    for (int i = 0; i < names.size(); ++i) {
        const TField *field = FieldByName(Trim(names[i]));
        bool ok = true;
        QVariant key = NormalizeKey(*field, values[i], options, ok);
        if (!ok)
            return -1; // a key that cannot be a value of the field matches nothing
        fields.push_back(field->Index());
        keys.push_back(std::move(key));
    }
    return FindFirst(fields, keys, options);
}

bool TDataSet::Locate(const QString &keyFields, const QVariant &keyValues, TLocateOptions options)
{
    CheckBrowseMode();
    const int pos = FindKeys(keyFields, keyValues, options);
    // When nothing is found the cursor and the end flags stay put and no scroll event is raised.
    if (pos < 0)
        return false;
    BeforeMove("Locate");
    m_bof = m_eof = false;
    // The position found is still right, as BeforeMove raises if its handler changed the data set.
    MoveTo(pos);
    return true;
}

// Reads values from the first matching record without moving the cursor, though it does end an
// edit first. One result field gives the bare value, several give a list in the order named, and
// no match gives null.
QVariant TDataSet::Lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields)
{
    CheckBrowseMode();
    std::vector<int> results;
    // Resolved before the search, so a wrong result name raises even when no record would match.
    for (const QString &name : resultFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        results.push_back(FieldByName(Trim(name))->Index());
    if (results.empty())
        throw EDatabaseError(QStringLiteral("Lookup needs at least one result field"));
    const int pos = FindKeys(keyFields, keyValues, {});
    if (pos < 0)
        return QVariant();
    if (results.size() == 1)
        return StoredValue(pos, results.front());
    QVariantList values;
    values.reserve(qsizetype(results.size()));
    for (int field : results)
        values.push_back(StoredValue(pos, field));
    return values;
}
