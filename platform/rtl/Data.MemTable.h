#pragma once
// TFDMemTable: a data set that keeps its records in memory.
//
// Records keep their place in the order they were inserted or appended (the read order). Each
// record carries an id that bookmarks name, so a bookmark survives inserts and deletes around it.
//
// IndexFieldNames ("A;B:D;C:N") orders the records by the fields it names, each ascending or,
// with :D, descending; :N compares texts ignoring letter case (:A is ascending; the letters
// combine, "Name:DN"). Nulls come first, records of equal keys keep their read order, and the
// empty text gives the read order back. A posted record moves to its place. The fields named
// are also hashed: Locate on them looks the key up instead of scanning (a partial key still
// scans, as a hash cannot answer "starts with"). A name that is no field raises "Field 'X'
// not found" and leaves the order as it was.
//
// While a filter is applied the table shows the records it lets through, in their order: the
// positions the data set works with are positions among those. A record posted while filtered
// stays shown until the filter is applied again (Refresh, a new Filter, Filtered, FilterOptions).

#include "Data.DB.h"

#include <QHash>

#include <cstdint>

class TFDMemTable : public TDataSet {
    Q_OBJECT
    Q_PROPERTY(QString IndexFieldNames READ IndexFieldNames WRITE SetIndexFieldNames)

public:
    Q_INVOKABLE explicit TFDMemTable(TComponent *owner = nullptr);
    ~TFDMemTable() override;

    // Opens an empty table with fields from FieldDefs (the same as Open).
    Q_INVOKABLE void CreateDataSet() { Open(); }
    // Removes every record and stays open.
    Q_INVOKABLE void EmptyDataSet();

    // Fields ("A;B:D;C:N") to order the records by and to keep a lookup index on.
    QString IndexFieldNames() const { return m_indexFieldNames; }
    void SetIndexFieldNames(const QString &names);
    // How many times two records were compared for the order so far: the work ordering and
    // placing posted records took, which tests of scale count.
    std::uint64_t OrderComparisons() const { return m_orderComparisons; }

protected:
    void InternalOpen() override;
    void InternalClose() override;
    int StoredCount() const override { return m_viewOn ? int(m_view.size()) : int(m_records.size()); }
    const QVariant &StoredValue(int pos, int field) const override
    {
        return m_records[At(pos)].values[std::size_t(field)];
    }
    int StoreInsert(int insertAt, std::vector<QVariant> &&values) override;
    void StoreReplace(int pos, std::vector<QVariant> &&values) override;
    void StoreDelete(int pos) override;
    quint64 StoredId(int pos) const override { return m_records[At(pos)].id; }
    int PositionOfId(quint64 id) const override;
    int FindFirst(const std::vector<int> &fields, const std::vector<QVariant> &keys,
                  TLocateOptions options) const override;
    void ApplyFilter(const TDataFilter *filter) override;
    // A posted record moves to its place in the order.
    int RecordStored(int pos, bool &kept) override;
    // Removes the record with this id, shown or not; nothing when there is none.
    void DropRecord(quint64 id);
    // Adds loaded rows at the end of the read order, put in order once; answers their ids.
    std::vector<quint64> StoreLoaded(std::vector<std::vector<QVariant>> &&rows);

private:
    struct Record {
        quint64 id;
        std::vector<QVariant> values;
        quint64 seq = 0; // the place in the read order, while the records are ordered
    };
    // One field of the order.
    struct SortKey {
        int field = -1;
        TFieldFamily family = TFieldFamily::Text;
        bool descending = false;
        bool caseless = false;
    };
    // One field's lookup index: key text to the ids of the records holding it.
    struct Index {
        int field = -1;
        bool text = false;
        QHash<QString, std::vector<quint64>> exact;
        QHash<QString, std::vector<quint64>> folded; // texts only
    };

    // The record behind a position the data set sees.
    std::size_t At(int pos) const { return m_viewOn ? std::size_t(m_view[std::size_t(pos)]) : std::size_t(pos); }
    // The same operations on positions among all records.
    int RawInsert(int pos, std::vector<QVariant> &&values, quint64 seq = 0);
    void RawDelete(int pos);
    int RawPositionOfId(quint64 id) const;
    void RebuildIndexes();
    // The order IndexFieldNames names (raises for a name that is no field).
    std::vector<SortKey> ParseSortKeys() const;
    // a before b in the order (the read order breaks ties).
    bool Before(const Record &a, const Record &b) const;
    // Puts every record in order (or back in read order without keys) and shows the same
    // records as before.
    void Reorder(std::vector<SortKey> keys);
    // Sorts the records by the keys as they are; the view keeps its records.
    void Resort();
    // Where a record goes among the ordered records, leaving out the one at skip.
    int PlaceOf(const Record &record, int skip) const;
    // Moves a record from one position among all records to another, the filter's view with it.
    void MoveRaw(int from, int to);
    void IndexAdd(quint64 id, const std::vector<QVariant> &values);
    void IndexRemove(quint64 id, const std::vector<QVariant> &values);
    static QString KeyText(const QVariant &value);

    std::vector<Record> m_records;
    quint64 m_nextId = 0;
    QString m_indexFieldNames;
    std::vector<Index> m_indexes;
    std::vector<SortKey> m_sortKeys; // empty: the read order
    quint64 m_nextSeq = 0;
    // Record id to position; rebuilt lazily after an insert or delete in the middle.
    mutable QHash<quint64, int> m_posById;
    mutable bool m_posDirty = false;
    mutable std::uint64_t m_orderComparisons = 0;
    // While filtered: the positions of the records shown, ascending.
    std::vector<int> m_view;
    bool m_viewOn = false;
};
