#include "Data.MemTable.h"

#include "Data.Filter.h"

#include <algorithm>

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
    RebuildIndexes();
}

void TFDMemTable::InternalClose()
{
    m_view.clear();
    m_viewOn = false;
    m_records.clear();
    m_posById.clear();
    m_indexes.clear();
}

void TFDMemTable::EmptyDataSet()
{
    if (!Active())
        return;
    Cancel();
    m_records.clear();
    m_view.clear();
    m_posById.clear();
    m_posDirty = false;
    RebuildIndexes();
    Resync();
}

void TFDMemTable::SetIndexFieldNames(const QString &names)
{
    m_indexFieldNames = names;
    if (Active())
        RebuildIndexes();
}

QString TFDMemTable::KeyText(const QVariant &value)
{
    if (value.isNull())
        return QStringLiteral("\x01");
    switch (value.typeId()) {
    case QMetaType::Double:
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
    for (const QString &name : m_indexFieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const TField *field = FieldByName(Trim(name));
        if (field->Family() == TFieldFamily::Bytes)
            continue; // blobs are not looked up by key
        Index index;
        index.field = field->Index();
        index.text = field->Family() == TFieldFamily::Text;
        m_indexes.push_back(std::move(index));
    }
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

void TFDMemTable::IndexRemove(quint64 id, const std::vector<QVariant> &values)
{
    auto take = [id](QHash<QString, std::vector<quint64>> &map, const QString &key) {
        auto it = map.find(key);
        if (it == map.end())
            return;
        std::erase(*it, id);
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
    if (!m_viewOn)
        return RawInsert(insertAt, std::move(values));
    // Shown where it was inserted: before the record shown at insertAt, or after all.
    const int shown = std::clamp(insertAt, 0, int(m_view.size()));
    const int pos = shown < int(m_view.size()) ? m_view[std::size_t(shown)] : int(m_records.size());
    RawInsert(pos, std::move(values));
    for (int &at : m_view)
        if (at >= pos)
            ++at;
    m_view.insert(m_view.begin() + shown, pos);
    return shown;
}

int TFDMemTable::RawInsert(int insertAt, std::vector<QVariant> &&values)
{
    const quint64 id = ++m_nextId;
    IndexAdd(id, values);
    const int pos = std::clamp(insertAt, 0, int(m_records.size()));
    if (pos == int(m_records.size())) {
        if (!m_posDirty)
            m_posById.insert(id, pos);
    } else {
        m_posDirty = true;
    }
    m_records.insert(m_records.begin() + pos, Record{id, std::move(values)});
    return pos;
}

void TFDMemTable::StoreReplace(int pos, std::vector<QVariant> &&values)
{
    Record &record = m_records[At(pos)];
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
    m_records.erase(m_records.begin() + pos);
}

int TFDMemTable::PositionOfId(quint64 id) const
{
    const int pos = RawPositionOfId(id);
    if (!m_viewOn || pos < 0)
        return pos;
    const auto it = std::lower_bound(m_view.begin(), m_view.end(), pos);
    return it != m_view.end() && *it == pos ? int(it - m_view.begin()) : -1;
}

void TFDMemTable::ApplyFilter(const TDataFilter *filter)
{
    m_view.clear();
    m_viewOn = filter != nullptr;
    if (!filter)
        return;
    const Record *record = nullptr;
    const std::function<const QVariant &(int)> valueOf = [&record](int field) -> const QVariant & {
        return record->values[std::size_t(field)];
    };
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
        if (hit == map.constEnd())
            return -1;
        int best = -1;
        for (quint64 id : *hit) {
            const int pos = PositionOfId(id);
            if (pos >= 0 && (best < 0 || pos < best) && RecordMatches(pos, fields, keys, options))
                best = pos;
        }
        return best;
    }
    return TDataSet::FindFirst(fields, keys, options);
}
