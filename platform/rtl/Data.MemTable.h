#pragma once
// TFDMemTable: a data set that keeps its records in memory.
//
// Records keep their place in the order they were inserted or appended. Each record carries an
// id that bookmarks name, so a bookmark survives inserts and deletes around it. Fields named in
// IndexFieldNames are hashed: Locate on them looks the key up instead of scanning (a partial
// key still scans, as a hash cannot answer "starts with").

#include "Data.DB.h"

#include <QHash>

class TFDMemTable : public TDataSet {
    Q_OBJECT
    Q_PROPERTY(QString IndexFieldNames READ IndexFieldNames WRITE SetIndexFieldNames)

public:
    explicit TFDMemTable(TComponent *owner = nullptr);
    ~TFDMemTable() override;

    // Opens an empty table with fields from FieldDefs (the same as Open).
    Q_INVOKABLE void CreateDataSet() { Open(); }
    // Removes every record and stays open.
    Q_INVOKABLE void EmptyDataSet();

    // Fields ("A;B") to keep a lookup index on.
    QString IndexFieldNames() const { return m_indexFieldNames; }
    void SetIndexFieldNames(const QString &names);

protected:
    void InternalOpen() override;
    void InternalClose() override;
    int StoredCount() const override { return int(m_records.size()); }
    const QVariant &StoredValue(int pos, int field) const override
    {
        return m_records[std::size_t(pos)].values[std::size_t(field)];
    }
    int StoreInsert(int insertAt, std::vector<QVariant> &&values) override;
    void StoreReplace(int pos, std::vector<QVariant> &&values) override;
    void StoreDelete(int pos) override;
    quint64 StoredId(int pos) const override { return m_records[std::size_t(pos)].id; }
    int PositionOfId(quint64 id) const override;
    int FindFirst(const std::vector<int> &fields, const std::vector<QVariant> &keys,
                  TLocateOptions options) const override;

private:
    struct Record {
        quint64 id;
        std::vector<QVariant> values;
    };
    // One field's lookup index: key text to the ids of the records holding it.
    struct Index {
        int field = -1;
        bool text = false;
        QHash<QString, std::vector<quint64>> exact;
        QHash<QString, std::vector<quint64>> folded; // texts only
    };

    void RebuildIndexes();
    void IndexAdd(quint64 id, const std::vector<QVariant> &values);
    void IndexRemove(quint64 id, const std::vector<QVariant> &values);
    static QString KeyText(const QVariant &value);

    std::vector<Record> m_records;
    quint64 m_nextId = 0;
    QString m_indexFieldNames;
    std::vector<Index> m_indexes;
    // Record id to position; rebuilt lazily after an insert or delete in the middle.
    mutable QHash<quint64, int> m_posById;
    mutable bool m_posDirty = false;
};
