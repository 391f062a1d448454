/*
 * Keeps a data set's records in one vector, in read order or sorted by key fields, and answers
 * lookups on those fields from hash maps. Raw positions index m_records; while a filter is
 * applied, shown positions index m_view, whose ascending raw positions must shift along with
 * inserts, deletes and moves. StoreInsert, StoreReplace and StoreDelete take shown positions and
 * translate them. The hash maps hold record ids, so sorting or moving records leaves them valid.
 * m_posById leads from an id back to a raw position and is rebuilt on demand once m_posDirty is
 * set.
 */
#include "Data.MemTable.h"

#include "Data.Filter.h"

#include <algorithm>
#include <cstring>
#include <utility>

TFDMemTable::TFDMemTable(TComponent *owner) : TDataSet(owner)
{
}

TFDMemTable::~TFDMemTable() = default;

void TFDMemTable::InternalOpen()
{
    if (FieldDefs().Count() == 0)
        throw EDatabaseError(QStringLiteral("%1: no field definitions").arg(GetName().isEmpty() ? ClassName() : GetName()));
    m_records.clear();
    m_posById.clear();
    m_posDirty = false;
    m_view.clear();
    m_viewOn = false;
    // m_nextId is not reset here: ids go on counting across openings, so an id from an earlier
    // opening does not come to name a new record.
    m_nextSeq = 0;
    // Cleared before RebuildIndexes, which raises for an unknown name, so that a failed opening
    // leaves no keys of the previous one behind.
    m_sortKeys.clear();
    RebuildIndexes();
    m_sortKeys = ParseSortKeys();
}

void TFDMemTable::InternalClose()
{
    m_view.clear();
    m_viewOn = false;
    m_records.clear();
    m_posById.clear();
    m_indexes.clear();
    m_sortKeys.clear();
}

void TFDMemTable::EmptyDataSet()
{
    if (!Active())
        return;
    Cancel();
    if (!Active())
        return; // a handler of the cancel closed it: nothing is left to empty
    RequireBrowseMode(); // nor may it empty under an edit a handler began
    m_records.clear();
    m_view.clear();
    m_posById.clear();
    // An empty map counts as up to date because there are no records left to map.
    m_posDirty = false;
    RebuildIndexes();
    Resync();
}

void TFDMemTable::SetIndexFieldNames(const QString &names)
{
    // While closed the names are stored unchecked; InternalOpen parses them and raises for a name
    // that is no field.
    if (!Active()) {
        m_indexFieldNames = names;
        return;
    }
    CheckBrowseMode();
    // Both calls below read m_indexFieldNames, so the new names must be in place first and the old
    // ones kept for the way back.
    const QString before = std::exchange(m_indexFieldNames, names);
    std::vector<SortKey> keys;
    try {
        keys = ParseSortKeys();
        RebuildIndexes();
    } catch (...) {
        m_indexFieldNames = before;
        // RebuildIndexes drops the old indexes before it can raise, so they are built again from
        // the restored names. The sort keys and the records have not been touched yet.
        RebuildIndexes();
        throw;
    }
    // Taken before the records move, since afterwards the cursor's position would stand for a
    // different record.
    const TBookmark mark = GetBookmark();
    Reorder(std::move(keys));
    // The cursor keeps its record.
    quint64 id = 0;
    if (mark.size() == sizeof id)
        std::memcpy(&id, mark.constData(), sizeof id);
    Resync();
    if (mark.size() == sizeof id) {
        const int pos = PositionOfId(id);
        // Record numbers count from 1, positions from 0.
        if (pos >= 0)
            SetRecNo(pos + 1);
    }
}

namespace {

// One name of IndexFieldNames: the field's name and the letters after its last colon (A
// ascending, D descending, N letter case ignored); a colon followed by anything else is part of
// the name.
QString SplitSortName(const QString &item, bool &descending, bool &caseless)
{
    // "Name:DN" gives "Name" with both flags set, while "Unit:X" comes back whole with neither. Of
    // A and D the later letter wins, so "Name:DA" is ascending.
    descending = caseless = false;
    const qsizetype colon = item.lastIndexOf(u':');
    if (colon < 0)
        return item;
    const QStringView options = QStringView(item).sliced(colon + 1);
    if (options.isEmpty())
        return item;
    // Collected in locals so that "Name:DX", which turns out to be a plain name at the X, returns
    // with both output flags still false.
    bool desc = false, nocase = false;
    for (const QChar c : options) {
        switch (c.unicode()) {
        case 'A': case 'a': desc = false; break;
        case 'D': case 'd': desc = true; break;
        case 'N': case 'n': nocase = true; break;
        default: return item;
        }
    }
    descending = desc;
    caseless = nocase;
    return Trim(item.left(colon));
}

} // namespace

std::vector<TFDMemTable::SortKey> TFDMemTable::ParseSortKeys() const
{
    std::vector<SortKey> keys;
    for (const QString &item : m_indexFieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString trimmed = Trim(item);
        if (trimmed.isEmpty())
            continue;
        SortKey key;
        const QString name = SplitSortName(trimmed, key.descending, key.caseless);
        const TField *field = FindField(name);
        if (!field)
            throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(trimmed));
        key.field = field->Index();
        key.family = field->Family();
        keys.push_back(key);
    }
    return keys;
}

// The earlier keys weigh more; a later one is asked only when those before it compare equal. With
// no keys at all seq alone decides, which is how Resort brings the read order back.
bool TFDMemTable::Before(const Record &a, const Record &b) const
{
    ++m_orderComparisons;
    for (const SortKey &key : m_sortKeys) {
        const std::size_t f = std::size_t(key.field);
        const int c = CompareFieldValues(key.family, a.values[f], b.values[f], key.caseless);
        if (c != 0)
            return key.descending ? c > 0 : c < 0;
    }
    return a.seq < b.seq;
}

void TFDMemTable::Reorder(std::vector<SortKey> keys)
{
    if (keys.empty() && m_sortKeys.empty())
        return;
    // Without keys the vector itself is the read order and the seq values may be stale, as a plain
    // insert stores 0. With keys in force the seq values are the only trace of the read order and
    // must not be renumbered.
    if (m_sortKeys.empty()) {
        // Leaving the read order: each record keeps its place in it.
        m_nextSeq = 0;
        for (Record &r : m_records)
            r.seq = m_nextSeq++;
    }
    m_sortKeys = std::move(keys);
    Resort();
}

void TFDMemTable::Resort()
{
    // Sorting changes what the raw positions in m_view stand for, so the shown records are
    // remembered by id.
    std::vector<quint64> shown;
    if (m_viewOn) {
        shown.reserve(m_view.size());
        for (int at : m_view)
            shown.push_back(m_records[std::size_t(at)].id);
    }
    std::sort(m_records.begin(), m_records.end(), [this](const Record &a, const Record &b) { return Before(a, b); });
    // Must be set before the lookups below; the first of them then rebuilds the map once for the
    // new order.
    m_posDirty = true;
    if (m_viewOn) {
        m_view.clear();
        for (quint64 id : shown)
            m_view.push_back(RawPositionOfId(id));
        // The binary searches in m_view rely on ascending positions.
        std::sort(m_view.begin(), m_view.end());
    }
}

int TFDMemTable::PlaceOf(const Record &record, int skip) const
{
    // The first record the new one goes before, counting positions as if skip were not there.
    int low = 0, high = int(m_records.size()) - (skip >= 0 ? 1 : 0);
    while (low < high) {
        const int mid = (low + high) / 2;
        // With four records and skip 1, the counted positions 0, 1, 2 are the raw positions 0, 2,
        // 3. The records other than skip must already be in order for the halving to work.
        const int raw = skip >= 0 && mid >= skip ? mid + 1 : mid;
        if (Before(record, m_records[std::size_t(raw)]))
            high = mid;
        else
            low = mid + 1;
    }
    return low;
}

void TFDMemTable::MoveRaw(int from, int to)
{
    if (from == to)
        return;
    // Moving 1 to 3 turns A B C D into A C D B; moving 3 to 1 turns it into A D B C. In both cases
    // "to" is the record's final position, which is what PlaceOf returns when it skips that
    // record.
    if (from < to)
        std::rotate(m_records.begin() + from, m_records.begin() + from + 1, m_records.begin() + to + 1);
    else
        std::rotate(m_records.begin() + to, m_records.begin() + from, m_records.begin() + from + 1);
    m_posDirty = true;
    if (!m_viewOn)
        return;
    // The view keeps its records: those between move by one, the moved one goes to its place.
    const auto it = std::lower_bound(m_view.begin(), m_view.end(), from);
    const bool shown = it != m_view.end() && *it == from;
    if (shown)
        m_view.erase(it);
    // For a move from 1 to 3 the view {0, 1, 3} first loses 1, then 3 becomes 2, and putting 3
    // back gives {0, 2, 3}.
    for (int &at : m_view) {
        if (from < to && at > from && at <= to)
            --at;
        else if (to < from && at >= to && at < from)
            ++at;
    }
    if (shown)
        m_view.insert(std::lower_bound(m_view.begin(), m_view.end(), to), to);
}

int TFDMemTable::RecordStored(int pos, bool &kept)
{
    (void)kept;
    if (m_sortKeys.empty() || pos < 0 || pos >= StoredCount())
        return pos;
    // Only this record may be out of place, for instance after StoreReplace changed a key value;
    // it is therefore left out of the search for its new position.
    const int from = int(At(pos));
    const int to = PlaceOf(m_records[std::size_t(from)], from);
    if (to == from)
        return pos;
    MoveRaw(from, to);
    if (!m_viewOn)
        return to;
    // MoveRaw kept the record in the view, so the search finds "to" itself and its index is the
    // new shown position.
    const auto it = std::lower_bound(m_view.begin(), m_view.end(), to);
    return int(it - m_view.begin());
}

std::vector<quint64> TFDMemTable::StoreLoaded(std::vector<std::vector<QVariant>> &&rows)
{
    std::vector<quint64> ids;
    ids.reserve(rows.size());
    m_records.reserve(m_records.size() + rows.size());
    // At the end of the read order; in order once they are all there.
    for (std::vector<QVariant> &values : rows) {
        // RawInsert raises m_nextId before using it, so this is the id the row is about to get.
        ids.push_back(m_nextId + 1);
        RawInsert(int(m_records.size()), std::move(values), m_nextSeq++);
    }
    // One sort for the whole batch instead of a search and a shift per row. The view gains no
    // entries, so while filtered the new records stay hidden until ApplyFilter runs again.
    if (!m_sortKeys.empty() && !ids.empty())
        Resort();
    return ids;
}

QString TFDMemTable::KeyText(const QVariant &value)
{
    // Null gets a key of its own, apart from the empty text.
    if (value.isNull())
        return QStringLiteral("\x01");
    switch (value.typeId()) {
    case QMetaType::Double:
        // Seventeen significant digits keep different doubles apart, and a whole number such as
        // 2.0 still gives "2", as an integer 2 does.
        return QString::number(value.toDouble(), 'g', 17);
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return value.toString();
    }
}

void TFDMemTable::RebuildIndexes()
{
    m_indexes.clear();
    for (const QString &item : m_indexFieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        bool descending = false, caseless = false;
        const QString trimmed = Trim(item);
        if (trimmed.isEmpty())
            continue;
        const TField *field = FindField(SplitSortName(trimmed, descending, caseless));
        if (!field)
            throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(trimmed));
        if (field->Family() == TFieldFamily::Bytes)
            continue; // blobs are not looked up by key
        Index index;
        index.field = field->Index();
        index.text = field->Family() == TFieldFamily::Text;
        m_indexes.push_back(std::move(index));
    }
    // Filled only after the whole list has been read, so each record is added to all the indexes
    // in one pass.
    for (const Record &r : m_records)
        IndexAdd(r.id, r.values);
}

void TFDMemTable::IndexAdd(quint64 id, const std::vector<QVariant> &values)
{
    for (Index &index : m_indexes) {
        const QVariant &v = values[std::size_t(index.field)];
        index.exact[KeyText(v)].push_back(id);
        if (index.text)
            index.folded[v.isNull() ? KeyText(v) : v.toString().toCaseFolded()].push_back(id);
    }
}

// Works out the same keys as IndexAdd, so it must be given the values the record was indexed with,
// before they are replaced or moved away.
void TFDMemTable::IndexRemove(quint64 id, const std::vector<QVariant> &values)
{
    auto take = [id](QHash<QString, std::vector<quint64>> &map, const QString &key) {
        auto it = map.find(key);
        if (it == map.end())
            return;
        std::erase(*it, id);
        // Emptied lists are dropped, so a key that is present has at least one record.
        if (it->empty())
            map.erase(it);
    };
    for (Index &index : m_indexes) {
        const QVariant &v = values[std::size_t(index.field)];
        take(index.exact, KeyText(v));
        if (index.text)
            take(index.folded, v.isNull() ? KeyText(v) : v.toString().toCaseFolded());
    }
}

int TFDMemTable::StoreInsert(int insertAt, std::vector<QVariant> &&values)
{
    if (!m_sortKeys.empty()) {
        // Ordered: the record goes to its place, at the end of the read order.
        Record probe{0, std::move(values), m_nextSeq++};
        // insertAt plays no part here. PlaceOf can still read the probe's values, because
        // std::move only casts them and RawInsert does the actual move. The fresh seq puts the
        // record after those with equal keys.
        const int raw = RawInsert(PlaceOf(probe, -1), std::move(probe.values), probe.seq);
        if (!m_viewOn)
            return raw;
        // With the view {0, 2, 4} and raw 2, the entries become {0, 3, 5}, then {0, 2, 3, 5}, and
        // the answer is 1.
        for (int &at : m_view)
            if (at >= raw)
                ++at;
        const auto it = m_view.insert(std::lower_bound(m_view.begin(), m_view.end(), raw), raw);
        return int(it - m_view.begin());
    }
    if (!m_viewOn)
        return RawInsert(insertAt, std::move(values));
    // Shown where it was inserted: before the record shown at insertAt, or after all.
    const int shown = std::clamp(insertAt, 0, int(m_view.size()));
    // With the view {1, 4}, inserting at 1 takes raw position 4 and leaves {1, 4, 5}; inserting at
    // 2 goes after all the records, hidden ones included.
    const int pos = shown < int(m_view.size()) ? m_view[std::size_t(shown)] : int(m_records.size());
    RawInsert(pos, std::move(values));
    for (int &at : m_view)
        if (at >= pos)
            ++at;
    m_view.insert(m_view.begin() + shown, pos);
    return shown;
}

int TFDMemTable::RawInsert(int insertAt, std::vector<QVariant> &&values, quint64 seq)
{
    const quint64 id = ++m_nextId;
    // Indexed before the values are moved into the record below.
    IndexAdd(id, values);
    const int pos = std::clamp(insertAt, 0, int(m_records.size()));
    if (pos == int(m_records.size())) {
        // An append shifts nobody, so a current map needs just one more entry; a stale one is
        // rebuilt whole later.
        if (!m_posDirty)
            m_posById.insert(id, pos);
    } else {
        m_posDirty = true;
    }
    m_records.insert(m_records.begin() + pos, Record{id, std::move(values), seq});
    return pos;
}

void TFDMemTable::StoreReplace(int pos, std::vector<QVariant> &&values)
{
    Record &record = m_records[At(pos)];
    // The old values must leave the indexes before they are overwritten. Id, seq and position stay
    // as they are; RecordStored does any move.
    IndexRemove(record.id, record.values);
    record.values = std::move(values);
    IndexAdd(record.id, record.values);
}

void TFDMemTable::StoreDelete(int pos)
{
    if (!m_viewOn) {
        RawDelete(pos);
        return;
    }
    // Read before the view changes, since the shown position no longer leads to this record
    // afterwards.
    const int gone = int(At(pos));
    RawDelete(gone);
    m_view.erase(m_view.begin() + pos);
    for (int &at : m_view)
        if (at > gone)
            --at;
}

void TFDMemTable::DropRecord(quint64 id)
{
    const int raw = RawPositionOfId(id);
    if (raw < 0)
        return;
    if (m_viewOn) {
        const auto shown = std::lower_bound(m_view.begin(), m_view.end(), raw);
        // For a hidden record the search stops at the first shown one after it. Either way the
        // entries from next on lie behind the gap and move down by one.
        const auto next = shown != m_view.end() && *shown == raw ? m_view.erase(shown) : shown;
        for (auto it = next; it != m_view.end(); ++it)
            --*it;
    }
    RawDelete(raw);
}

void TFDMemTable::RawDelete(int pos)
{
    const Record &record = m_records[std::size_t(pos)];
    IndexRemove(record.id, record.values);
    m_posById.remove(record.id);
    if (pos != int(m_records.size()) - 1)
        m_posDirty = true;
    // Comes last because the reference to the record is not valid after the erase.
    m_records.erase(m_records.begin() + pos);
}

int TFDMemTable::PositionOfId(quint64 id) const
{
    const int pos = RawPositionOfId(id);
    if (!m_viewOn || pos < 0)
        return pos;
    const auto it = std::lower_bound(m_view.begin(), m_view.end(), pos);
    // A record that exists but is filtered out answers -1, just like an unknown id.
    return it != m_view.end() && *it == pos ? int(it - m_view.begin()) : -1;
}

void TFDMemTable::ApplyFilter(const TDataFilter *filter)
{
    m_view.clear();
    m_viewOn = filter != nullptr;
    if (!filter)
        return;
    // The callback captures this pointer by reference, so one function object serves the whole
    // loop and hands out stored values without copying them.
    const Record *record = nullptr;
    const std::function<const QVariant &(int)> valueOf = [&record](int field) -> const QVariant & {
        return record->values[std::size_t(field)];
    };
    // Walking upwards makes the view ascending without a sort. The filter is not kept, so later
    // changes to records are not tested against it.
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        record = &m_records[i];
        if (filter->Matches(valueOf))
            m_view.push_back(int(i));
    }
}

int TFDMemTable::RawPositionOfId(quint64 id) const
{
    if (m_posDirty) {
        m_posById.clear();
        m_posById.reserve(qsizetype(m_records.size()));
        for (std::size_t i = 0; i < m_records.size(); ++i)
            m_posById.insert(m_records[i].id, int(i));
        m_posDirty = false;
    }
    return m_posById.value(id, -1);
}

int TFDMemTable::FindFirst(const std::vector<int> &fields, const std::vector<QVariant> &keys,
                           TLocateOptions options) const
{
    const bool caseless = options.testFlag(TLocateOption::loCaseInsensitive);
    // The first field with a usable index narrows the candidates; RecordMatches then checks them
    // against all the fields.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const auto index = std::find_if(m_indexes.begin(), m_indexes.end(),
                                        [&](const Index &x) { return x.field == fields[i]; });
        if (index == m_indexes.end())
            continue;
        if (index->text && options.testFlag(TLocateOption::loPartialKey) && !keys[i].isNull())
            continue; // "starts with" needs the scan
        // Keys of case-insensitive text lookups arrive folded already.
        const auto &map = index->text && caseless ? index->folded : index->exact;
        const auto hit = map.constFind(KeyText(keys[i]));
        // No record holds this key, hidden ones included, so the other fields need no look.
        if (hit == map.constEnd())
            return -1;
        int best = -1;
        // Ids are listed in the order they were indexed, not by position: candidates at 7 and 2
        // must answer 2. Filtered-out records drop out with position -1.
        for (quint64 id : *hit) {
            const int pos = PositionOfId(id);
            if (pos >= 0 && (best < 0 || pos < best) && RecordMatches(pos, fields, keys, options))
                best = pos;
        }
        return best;
    }
    return TDataSet::FindFirst(fields, keys, options);
}
