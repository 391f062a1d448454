#pragma once
// TVdJsonQuery: the in-memory data set that turns JSON text into rows and columns and back.
//
// It reads a JSON array of row objects, or an object whose "data" member is such an array.
// Columns are inferred from the members met (names compared ignoring case, spelled as first
// met); a number makes a Float column, a boolean a Boolean one, anything else or a mix a wide
// string. Any other shape leaves the set closed without columns; nothing here raises for bad
// text. DataSetToJSONString writes the rows of any open data set back as a JSON array.

#include "Data.MemTable.h"

#include <memory>
#include <vector>

class TVdJsonQuery : public TFDMemTable {
    Q_OBJECT
    Q_CLASSINFO("ClassMethods", "CreateFromJSON,DataSetToJSONString")
    Q_PROPERTY(bool Found READ Found)
    Q_PROPERTY(TStringList *JSON READ JSON WRITE SetJSON)

public:
    Q_INVOKABLE explicit TVdJsonQuery(TComponent *owner = nullptr);
    ~TVdJsonQuery() override;

    // A new data set (no owner) loaded from the text.
    Q_INVOKABLE static TVdJsonQuery *CreateFromJSON(const QString &json);

    bool Found() const { return Active() && RecNo() > 0 && RecNo() <= RecordCount(); }
    TStringList *JSON() const;
    // nullptr loads "[]", the list itself reloads, another list is copied in; then reloads.
    void SetJSON(TStringList *list);

    // Rebuilds the columns and rows from the JSON text.
    Q_INVOKABLE void UpdateDataset();
    using TFDMemTable::Post;
    // Posts; with DoDateSQL, first rewrites every text field whose name holds "DATE" (not
    // "DATEEXPL", case ignored) and whose text reads as an ISO 8601 or local date-time as
    // "yyyy-mm-dd hh:nn:ss" in local time. Texts that read neither way stay as they are.
    Q_INVOKABLE void Post(bool DoDateSQL);
    // Soft delete when a "Rec_Deleted" field exists (sets it to 1), else an ordinary delete.
    Q_INVOKABLE void Delete() override;
    Q_INVOKABLE bool IfFieldExists(const QString &AFieldName) const { return FindField(AFieldName) != nullptr; }
    Q_INVOKABLE bool KeyLocate(const QString &AFieldList, const QString &AValueList);
    // The current rows (edits included) as JSON array text.
    Q_INVOKABLE QString GetJSONString() const;
    Q_INVOKABLE QString FieldName(int AIndex) const;
    Q_INVOKABLE int RowCount() const { return Active() ? RecordCount() : 0; }
    Q_INVOKABLE QString Value(int ARow, int AFieldIndex);

    // Any open data set's rows as JSON array text, one object per row mapping field names to
    // typed values, characters outside printable ASCII as \u escapes; "[]" for nil or a closed
    // set. The cursor goes back where it was.
    Q_INVOKABLE static QString DataSetToJSONString(TDataSet *dataSet);

protected:
    // Stores the rows the load being made read, when the field definitions are still those the
    // rows were read for.
    void InternalOpen() override;

private:
    // The rows a load read, waiting for the open that stores them, and the generation of the
    // field definitions they were read for.
    std::vector<std::vector<QVariant>> FLoadedRows;
    quint64 FLoadedDefs = 0;
    bool FRowsLoaded = false;
    // Counts the loads begun: a load that finds a later one begun from the data set's own events
    // (its Close or Open handlers) leaves the data set to that one.
    quint64 FLoads = 0;
    // The text a load came from. CreateFromJSON keeps the caller's text as it is and fills the
    // list only when someone asks for it, so a large result is not split into lines and joined
    // again on the way in.
    std::unique_ptr<TStringList> FJSON;
    mutable QString FPendingJSON;
    mutable bool FJSONPending = false;
};
