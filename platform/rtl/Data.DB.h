#pragma once
// The data-set layer: fields with typed kinds, the data set's cursor and state machine, and
// the data source that tells controls about changes.
//
// TDataSet keeps the cursor, the state (browse, edit, insert), the edit buffer, the fields and
// the notifications; where the records live is its subclass's concern (the in-memory table in
// Data.MemTable.h). Record numbers are 1-based. A field reads the record under the cursor, or
// the edit buffer while the data set is editing or inserting.

#include "System.Classes.h"
#include "System.Method.h"

#include <QByteArray>
#include <QHash>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class TDataFilter;
class TDataSet;
class TDataSource;
class TField;

VD_DECLARE_EXCEPTION(EDatabaseError, Exception)

namespace Data {
Q_NAMESPACE

enum class TFieldType {
    ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD,
    ftDate, ftTime, ftDateTime, ftAutoInc, ftBlob, ftMemo, ftWideString, ftLargeint, ftGuid,
    ftFMTBcd, ftWideMemo, ftLongWord, ftShortint, ftByte, ftExtended, ftSingle
};
Q_ENUM_NS(TFieldType)

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };
Q_ENUM_NS(TDataSetState)

// Sets are bit masks whose bit n is the element of ordinal n.
enum class TLocateOption { loCaseInsensitive = 1, loPartialKey = 2 };
Q_DECLARE_FLAGS(TLocateOptions, TLocateOption)
Q_FLAG_NS(TLocateOptions)

// How a filter compares texts (C++ only: scripts filter with the defaults).
enum class TFilterOption { foCaseInsensitive = 1, foNoPartialCompare = 2 };
Q_DECLARE_FLAGS(TFilterOptions, TFilterOption)

} // namespace Data

using Data::TDataSetState;
using Data::TFieldType;
using Data::TLocateOption;
using Data::TLocateOptions;
using Data::TFilterOption;
using Data::TFilterOptions;
Q_DECLARE_OPERATORS_FOR_FLAGS(Data::TLocateOptions)
Q_DECLARE_OPERATORS_FOR_FLAGS(Data::TFilterOptions)

// A bookmark names a record, not a position: it stays good while the record exists.
using TBookmark = QByteArray;

VD_EVENT_TYPE(TDataSetNotifyEvent, TDataSet *);
VD_EVENT_TYPE(TDataChangeEvent, TObject *, TField *);
Q_DECLARE_METATYPE(TDataSetNotifyEvent)
Q_DECLARE_METATYPE(TDataChangeEvent)

// The families a field's value is kept in. Every kind of one family stores the same QVariant type.
enum class TFieldFamily { Text, Integer, Float, Boolean, DateTime, Bytes };
TFieldFamily FieldFamily(TFieldType type);
bool IsNumericFieldType(TFieldType type);
// Orders two values of a field of the family (below 0, 0, above 0): null before any value,
// numbers, dates and Booleans by value, texts by their UTF-16 units (with caseless, ignoring
// letter case), bytes by their bytes.
int CompareFieldValues(TFieldFamily family, const QVariant &a, const QVariant &b, bool caseless = false);
// A value of a date or time field as ISO text: "yyyy-mm-dd" for a date, "hh:nn:ss" for a time,
// "yyyy-mm-dd hh:nn:ss" for a date and time, ".zzz" after the seconds when there are
// milliseconds (a date with a time of day, or a time on another day, is written whole).
QString DateTimeFieldText(TFieldType type, double value);

// What a field is made from: a name, a kind, a size in characters for texts.
struct TFieldDef {
    QString Name;
    TFieldType DataType = TFieldType::ftUnknown;
    int Size = 0;
    bool Required = false;
};

class TFieldDefs {
public:
    void Add(const QString &name, TFieldType type, int size = 0, bool required = false);
    // Takes these definitions in place of all there are, without copying them (a name missing or
    // borne twice raises, as in Add, and leaves no definitions).
    void Assign(std::vector<TFieldDef> &&defs);
    void Clear();
    int Count() const { return int(m_defs.size()); }
    const TFieldDef &operator[](int index) const { return m_defs.at(std::size_t(index)); }
    // Replaces the definition at index (a name another definition bears raises, as in Add).
    void Set(int index, const TFieldDef &def);
    // ASCII case ignored; -1 when absent. Names are hashed: a lookup does not grow with the
    // number of fields.
    int IndexOf(const QString &name) const;
    // Changes with every Add and Clear.
    quint64 Generation() const { return m_generation; }

private:
    friend class TDataSet;
    // The definitions are about to change: an open data set makes the fields it has not made yet
    // from the definitions as they are now.
    void BeforeChange();
    // The name index: open addressing over the definitions' own names (no copy of a name), by a
    // hash of the name with ASCII letters lowered. A slot holds a definition's index, kEmpty or
    // kRemoved.
    static constexpr int kEmpty = -1, kRemoved = -2;
    std::size_t Slot(const QString &name) const; // the slot holding the name, or where it would go
    void IndexInsert(int index);
    void Rehash(std::size_t slotCount);

    std::vector<TFieldDef> m_defs;
    quint64 m_generation = 0;
    std::vector<int> m_slots;
    std::size_t m_used = 0; // slots not kEmpty
    TDataSet *m_owner = nullptr;
};

// One column of a data set. The kinds are subclasses so that scripts and callers can tell them
// apart by class; the conversions follow the field's family.
class TField : public TComponent {
    Q_OBJECT
    Q_PROPERTY(QString FieldName READ FieldName)
    Q_PROPERTY(QString DisplayLabel READ DisplayLabel WRITE SetDisplayLabel)
    Q_PROPERTY(Data::TFieldType DataType READ DataType)
    Q_PROPERTY(int Size READ Size)
    Q_PROPERTY(int Index READ Index)
    Q_PROPERTY(bool Required READ Required WRITE SetRequired)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(bool IsNull READ IsNull)
    Q_PROPERTY(QVariant Value READ Value WRITE SetValue)
    Q_PROPERTY(QString AsString READ AsString WRITE SetAsString)
    Q_PROPERTY(qint64 AsInteger READ AsLargeInt WRITE SetAsLargeInt)
    Q_PROPERTY(qint64 AsLargeInt READ AsLargeInt WRITE SetAsLargeInt)
    Q_PROPERTY(double AsFloat READ AsFloat WRITE SetAsFloat)
    Q_PROPERTY(bool AsBoolean READ AsBoolean WRITE SetAsBoolean)
    Q_PROPERTY(double AsDateTime READ AsDateTime WRITE SetAsDateTime)
    Q_PROPERTY(QString DisplayText READ AsString)
    Q_PROPERTY(QString Text READ AsString WRITE SetAsString)
    Q_PROPERTY(QVariant AsVariant READ Value WRITE SetValue)
    Q_PROPERTY(QString DisplayName READ DisplayLabel)
    Q_PROPERTY(int FieldNo READ FieldNo)
    Q_PROPERTY(QVariant OldValue READ OldValue)
    Q_PROPERTY(TDataSet *DataSet READ DataSet)

public:
    TField(TDataSet *dataSet, const TFieldDef &def, int index);

    QString FieldName() const { return m_def.Name; }
    QString DisplayLabel() const { return m_displayLabel.isEmpty() ? m_def.Name : m_displayLabel; }
    void SetDisplayLabel(const QString &label) { m_displayLabel = label; }
    TFieldType DataType() const { return m_def.DataType; }
    TFieldFamily Family() const { return m_family; }
    int Size() const { return m_def.Size; }
    int Index() const { return m_index; }
    int FieldNo() const { return m_index + 1; } // 1-based
    bool Required() const { return m_def.Required; }
    void SetRequired(bool required) { m_def.Required = required; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    // Whether grids show the field as a column.
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible) { m_visible = visible; }
    TDataSet *DataSet() const { return m_dataSet; }

    // The value of the active record: a null QVariant for null, else the family's type
    // (QString, qint64, double, bool, double for dates, QByteArray). A data set that reads a
    // database may hold a value its column's kind does not (a text in an integer column): that
    // value is read as it is, and AsString gives its own text.
    QVariant Value() const;
    // Converts to the family's type; raises EConvertError for a value that does not convert and
    // EDatabaseError outside edit and insert or for a text longer than the field's size.
    void SetValue(const QVariant &value);
    bool IsNull() const { return Value().isNull(); }
    Q_INVOKABLE void Clear() { SetValue(QVariant()); }
    // The value before the current edit: the record as stored while it is edited, Null for a
    // record being inserted; outside an edit the value itself.
    QVariant OldValue() const;

    QString AsString() const;
    // What AsString, AsLargeInt, AsFloat and AsBoolean read from a value of a field of this kind,
    // without a field.
    static QString TextOf(TFieldType type, const QVariant &v);
    static qint64 LargeIntOf(const QVariant &v);
    static double FloatOf(const QVariant &v);
    static bool BooleanOf(const QVariant &v);
    void SetAsString(const QString &s) { SetValue(s); }
    int AsInteger() const;
    void SetAsInteger(int v) { SetValue(qint64(v)); }
    qint64 AsLargeInt() const;
    void SetAsLargeInt(qint64 v) { SetValue(v); }
    double AsFloat() const;
    void SetAsFloat(double v) { SetValue(v); }
    bool AsBoolean() const;
    void SetAsBoolean(bool v) { SetValue(v); }
    double AsDateTime() const;
    void SetAsDateTime(double v);

    // The value converted to this field's family; raises EConvertError when it does not convert.
    QVariant Coerce(const QVariant &value) const;

private:
    TDataSet *m_dataSet;
    TFieldDef m_def;
    TFieldFamily m_family;
    int m_index;
    QString m_displayLabel;
    bool m_readOnly = false;
    bool m_visible = true;
};

#define VD_FIELD_CLASS(Name, Base)                                                            \
    class Name : public Base {                                                                \
        Q_OBJECT                                                                              \
    public:                                                                                   \
        using Base::Base;                                                                     \
    };

VD_FIELD_CLASS(TStringField, TField)
VD_FIELD_CLASS(TWideStringField, TStringField)
VD_FIELD_CLASS(TGuidField, TStringField)
VD_FIELD_CLASS(TNumericField, TField)
VD_FIELD_CLASS(TIntegerField, TNumericField)
VD_FIELD_CLASS(TSmallintField, TIntegerField)
VD_FIELD_CLASS(TWordField, TIntegerField)
VD_FIELD_CLASS(TAutoIncField, TIntegerField)
VD_FIELD_CLASS(TLargeintField, TNumericField)
VD_FIELD_CLASS(TFloatField, TNumericField)
VD_FIELD_CLASS(TCurrencyField, TFloatField)
VD_FIELD_CLASS(TBooleanField, TField)
VD_FIELD_CLASS(TDateTimeField, TField)
VD_FIELD_CLASS(TDateField, TDateTimeField)
VD_FIELD_CLASS(TTimeField, TDateTimeField)

// Binary or long text content. Memo kinds keep text; the blob kind keeps bytes.
class TBlobField : public TField {
    Q_OBJECT
    Q_PROPERTY(int BlobSize READ BlobSize)

public:
    using TField::TField;

    QByteArray AsBytes() const;
    void SetAsBytes(const QByteArray &bytes);
    int BlobSize() const { return int(AsBytes().size()); }
    // Raise EFOpenError / EFCreateError when the file cannot be read or written.
    Q_INVOKABLE void LoadFromFile(const QString &fileName);
    Q_INVOKABLE void SaveToFile(const QString &fileName) const;
};
VD_FIELD_CLASS(TMemoField, TBlobField)
VD_FIELD_CLASS(TWideMemoField, TMemoField)

// What a data set tells the controls linked to it.
enum class TDataEvent {
    deFieldChange,   // a field of the record being edited changed
    deRecordChange,  // the record under the cursor changed (edit begun, cancelled)
    deDataSetChange, // records came, went or were posted; opened or closed
    deDataSetScroll, // the cursor moved
    deUpdateState    // the state changed
};

// A C++ listener on a data source (the way grids and other data-aware parts follow a data set
// without taking the source's script-visible events).
class TDataLink {
public:
    TDataLink() = default;
    virtual ~TDataLink();
    TDataLink(const TDataLink &) = delete;
    TDataLink &operator=(const TDataLink &) = delete;

    TDataSource *DataSource() const { return m_source; }
    void SetDataSource(TDataSource *source);
    TDataSet *DataSet() const;

protected:
    friend class TDataSource;
    virtual void DataEvent(TDataEvent event, TField *field) = 0;

private:
    TDataSource *m_source = nullptr;
};

// Tells data-aware controls of a data set's changes.
class TDataSource : public TComponent {
    Q_OBJECT
    Q_PROPERTY(TDataSet *DataSet READ DataSet WRITE SetDataSet)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(Data::TDataSetState State READ State)
    Q_PROPERTY(TDataChangeEvent OnDataChange READ OnDataChange WRITE SetOnDataChange)
    Q_PROPERTY(TNotifyEvent OnStateChange READ OnStateChange WRITE SetOnStateChange)

public:
    Q_INVOKABLE explicit TDataSource(TComponent *owner = nullptr);
    ~TDataSource() override;

    TDataSet *DataSet() const { return m_dataSet; }
    void SetDataSet(TDataSet *dataSet);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    TDataSetState State() const;

    TDataChangeEvent OnDataChange() const { return m_onDataChange; }
    void SetOnDataChange(TDataChangeEvent e) { m_onDataChange = e; }
    TNotifyEvent OnStateChange() const { return m_onStateChange; }
    void SetOnStateChange(TNotifyEvent e) { m_onStateChange = e; }

protected:
    void Notification(TComponent *component, TOperation operation) override;

private:
    friend class TDataSet;
    friend class TDataLink;
    void DataEvent(TDataEvent event, TField *field);
    // Leaves the data set without an event.
    void DropDataSet();

    TDataSet *m_dataSet = nullptr;
    std::vector<TDataLink *> m_links;
    bool m_enabled = true;
    TDataChangeEvent m_onDataChange;
    TNotifyEvent m_onStateChange;
};

// The script faces of a data set's definitions and fields. They belong to the data set (made
// on first use, freed with it; a script never frees them) and read and change its own lists.

// One field definition: FieldDefs[i].
class TFieldDefObject : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(Data::TFieldType DataType READ DataType WRITE SetDataType)
    Q_PROPERTY(int Size READ Size WRITE SetSize)
    Q_PROPERTY(bool Required READ Required WRITE SetRequired)
    Q_PROPERTY(int Index READ Index)
    Q_PROPERTY(QString DisplayName READ Name)

public:
    TFieldDefObject(TDataSet *dataSet, int index);
    QString ClassName() const override { return QStringLiteral("TFieldDef"); }

    // A definition that is gone (the list was cleared) raises EDatabaseError.
    QString Name() const { return Def().Name; }
    void SetName(const QString &name);
    TFieldType DataType() const { return Def().DataType; }
    void SetDataType(TFieldType type);
    int Size() const { return Def().Size; }
    void SetSize(int size);
    bool Required() const { return Def().Required; }
    void SetRequired(bool required);
    int Index() const { return m_index; }

private:
    const TFieldDef &Def() const;
    void Change(const std::function<void(TFieldDef &)> &change);
    TDataSet *m_dataSet;
    int m_index;
};

// The data set's definitions: what CreateDataSet and Open make the fields from. They may change
// only while the data set is closed.
class TFieldDefsList : public TPersistent {
    Q_OBJECT
    Q_CLASSINFO("IndexedProperty:Items", "GetItem")
    Q_CLASSINFO("DefaultProperty", "Items")
    Q_PROPERTY(int Count READ Count)

public:
    explicit TFieldDefsList(TDataSet *dataSet);
    QString ClassName() const override { return QStringLiteral("TFieldDefs"); }

    int Count() const;
    // The definition at the index (0-based; outside raises EListError).
    Q_INVOKABLE TFieldDefObject *GetItem(int Index);
    // Adds a definition (a name missing or borne already raises EDatabaseError).
    Q_INVOKABLE void Add(const QString &Name, Data::TFieldType DataType, int Size = 0, bool Required = false);
    Q_INVOKABLE void Clear();
    // -1 when absent; ASCII letter case ignored.
    Q_INVOKABLE int IndexOf(const QString &Name) const;
    // nil when absent.
    Q_INVOKABLE TFieldDefObject *Find(const QString &Name);

private:
    friend class TFieldDefObject;
    void CheckInactive() const;
    TDataSet *m_dataSet;
    std::vector<TFieldDefObject *> m_items;
};

// The data set's fields: Fields[i], Fields.Count, Fields.FieldByName.
class TFields : public TPersistent {
    Q_OBJECT
    Q_CLASSINFO("IndexedProperty:Fields", "GetField")
    Q_CLASSINFO("DefaultProperty", "Fields")
    Q_PROPERTY(int Count READ Count)
    Q_PROPERTY(TDataSet *DataSet READ DataSet)

public:
    explicit TFields(TDataSet *dataSet);
    QString ClassName() const override { return QStringLiteral("TFields"); }

    int Count() const;
    TDataSet *DataSet() const { return m_dataSet; }
    // The field at the index; nil outside 0 .. Count - 1.
    Q_INVOKABLE TField *GetField(int Index) const;
    Q_INVOKABLE TField *FindField(const QString &FieldName) const;
    // Raises EDatabaseError "Field 'name' not found".
    Q_INVOKABLE TField *FieldByName(const QString &FieldName) const;
    Q_INVOKABLE int IndexOf(TField *Field) const;
    // The fields are made afresh from the definitions each time the data set opens, so a closed
    // data set has none to remove; an open one raises "Cannot perform this operation on an open
    // dataset".
    Q_INVOKABLE void Clear();

private:
    TDataSet *m_dataSet;
};

class TDataSet : public TComponent {
    Q_OBJECT
    Q_CLASSINFO("IndexedProperty:FieldValues", "GetFieldValue,SetFieldValue")
    Q_CLASSINFO("DefaultProperty", "FieldValues")
    Q_PROPERTY(bool Active READ Active WRITE SetActive)
    Q_PROPERTY(Data::TDataSetState State READ State)
    Q_PROPERTY(bool Eof READ Eof)
    Q_PROPERTY(bool Bof READ Bof)
    Q_PROPERTY(int RecNo READ RecNo WRITE SetRecNo)
    Q_PROPERTY(int RecordCount READ RecordCount)
    Q_PROPERTY(int FieldCount READ FieldCount)
    Q_PROPERTY(bool IsEmpty READ IsEmpty)
    Q_PROPERTY(bool Modified READ Modified)
    Q_PROPERTY(QByteArray Bookmark READ GetBookmark WRITE GotoBookmark)
    Q_PROPERTY(TFieldDefsList *FieldDefs READ FieldDefsObject)
    Q_PROPERTY(TFields *Fields READ FieldsObject)
    Q_PROPERTY(QString Filter READ Filter WRITE SetFilter)
    Q_PROPERTY(bool Filtered READ Filtered WRITE SetFiltered)
    // The data set's own events, each with the data set as its one argument. In the order they
    // run: Open (BeforeOpen, AfterOpen, AfterScroll when there is a record), Close (BeforeClose,
    // AfterClose), Insert and Append (BeforeInsert, BeforeScroll, OnNewRecord, AfterInsert,
    // AfterScroll), Edit (BeforeEdit, AfterEdit), Post (BeforePost, AfterPost), Cancel
    // (BeforeCancel, AfterCancel; BeforeScroll and AfterScroll around it for a new record),
    // Delete (BeforeDelete, BeforeScroll, AfterDelete, AfterScroll), moving (BeforeScroll, then
    // AfterScroll when the cursor went to another record) and Refresh (BeforeRefresh,
    // AfterRefresh). A Before handler that raises stops the operation: nothing changes.
    //
    // A handler may do anything to its own data set. Once a Before handler returns, the
    // operation goes on only when the data set is as it was (open, in the same state, on the same
    // record, the records as they were): otherwise it raises the error for what it finds
    // ("Cannot perform this operation on a closed dataset", "Dataset not in edit or insert
    // mode", ...) and writes nothing. Open and Close end quietly when their handler opened or
    // closed the data set itself, Cancel when its handler ended the edit. An operation called
    // again from its own Before event raises. Once an After handler, OnNewRecord or a control
    // told of the change returns, the operation raises its remaining events only while the data
    // set is still as it left it.
    Q_PROPERTY(TDataSetNotifyEvent BeforeOpen MEMBER m_beforeOpen)
    Q_PROPERTY(TDataSetNotifyEvent AfterOpen MEMBER m_afterOpen)
    Q_PROPERTY(TDataSetNotifyEvent BeforeClose MEMBER m_beforeClose)
    Q_PROPERTY(TDataSetNotifyEvent AfterClose MEMBER m_afterClose)
    Q_PROPERTY(TDataSetNotifyEvent BeforeInsert MEMBER m_beforeInsert)
    Q_PROPERTY(TDataSetNotifyEvent AfterInsert MEMBER m_afterInsert)
    Q_PROPERTY(TDataSetNotifyEvent BeforeEdit MEMBER m_beforeEdit)
    Q_PROPERTY(TDataSetNotifyEvent AfterEdit MEMBER m_afterEdit)
    Q_PROPERTY(TDataSetNotifyEvent BeforePost MEMBER m_beforePost)
    Q_PROPERTY(TDataSetNotifyEvent AfterPost MEMBER m_afterPost)
    Q_PROPERTY(TDataSetNotifyEvent BeforeCancel MEMBER m_beforeCancel)
    Q_PROPERTY(TDataSetNotifyEvent AfterCancel MEMBER m_afterCancel)
    Q_PROPERTY(TDataSetNotifyEvent BeforeDelete MEMBER m_beforeDelete)
    Q_PROPERTY(TDataSetNotifyEvent AfterDelete MEMBER m_afterDelete)
    Q_PROPERTY(TDataSetNotifyEvent BeforeScroll MEMBER m_beforeScroll)
    Q_PROPERTY(TDataSetNotifyEvent AfterScroll MEMBER m_afterScroll)
    Q_PROPERTY(TDataSetNotifyEvent BeforeRefresh MEMBER m_beforeRefresh)
    Q_PROPERTY(TDataSetNotifyEvent AfterRefresh MEMBER m_afterRefresh)
    Q_PROPERTY(TDataSetNotifyEvent OnNewRecord MEMBER m_onNewRecord)
    // OnCalcFields: the record under the cursor was read anew (opened, scrolled to, edit begun,
    // posted, cancelled, deleted, refreshed, the controls enabled again) and, while
    // AutoCalcFields holds, one of its fields changed during an edit or insert. It runs before
    // the After event of the operation and before the controls hear of the change, not for the
    // blank record an Insert begins, never while it runs already (what the handler reads or
    // moves raises no second one). The handler can neither write the fields (the data set has no
    // calculated fields; it computes what it shows elsewhere) nor open or close the data set.
    Q_PROPERTY(TDataSetNotifyEvent OnCalcFields MEMBER m_onCalcFields)
    Q_PROPERTY(bool AutoCalcFields MEMBER m_autoCalcFields)

public:
    explicit TDataSet(TComponent *owner = nullptr);
    ~TDataSet() override;

    // Opening and closing.
    bool Active() const { return m_state != TDataSetState::dsInactive; }
    void SetActive(bool active);
    Q_INVOKABLE void Open() { SetActive(true); }
    Q_INVOKABLE void Close() { SetActive(false); }
    TDataSetState State() const { return m_state; }
    TFieldDefs &FieldDefs() { return m_fieldDefs; }
    const TFieldDefs &FieldDefs() const { return m_fieldDefs; }
    // The script faces of the definitions and the fields (the data set's).
    TFieldDefsList *FieldDefsObject();
    TFields *FieldsObject();

    // Filtering (see Data.Filter.h for the expressions). The filter is read when it is set (a
    // text that is not an expression raises EDatabaseError and the filter stays as it was) and
    // applied while Filtered is set and the data set is open; a subclass that holds its records
    // in memory applies it (ApplyFilter), the others keep every record.
    QString Filter() const { return m_filter; }
    void SetFilter(const QString &filter);
    bool Filtered() const { return m_filtered; }
    void SetFiltered(bool filtered);
    TFilterOptions FilterOptions() const { return m_filterOptions; }
    void SetFilterOptions(TFilterOptions options);
    // Reads the records again where the subclass can (a table in memory applies its filter
    // afresh); the cursor stays on the record it was on while that is still there, else goes to
    // the first.
    Q_INVOKABLE void Refresh();

    // Fields.
    int FieldCount() const { return int(m_fields.size()); }
    Q_INVOKABLE TField *Fields(int index) const; // nullptr out of range
    Q_INVOKABLE TField *FindField(const QString &name) const; // ASCII case ignored
    // Raises EDatabaseError "Field 'name' not found".
    Q_INVOKABLE TField *FieldByName(const QString &name) const;
    // FieldValues[name] (the default property): the value of the field of that name, as
    // FieldByName(name).Value reads and writes it.
    Q_INVOKABLE QVariant GetFieldValue(const QString &FieldName) const { return FieldByName(FieldName)->Value(); }
    Q_INVOKABLE void SetFieldValue(const QString &FieldName, const QVariant &Value) { FieldByName(FieldName)->SetValue(Value); }
    // The name and kind of the field at index (0 .. FieldCount - 1) and the current record's
    // value of it, read without making the field: a writer of every column of a wide set makes
    // no field objects.
    QString FieldNameAt(int index) const;
    TFieldType FieldTypeAt(int index) const;
    const QVariant &FieldValueAt(int index) const { return ActiveValue(index); }
    // Fills list with the fields' names in order (nil raises).
    Q_INVOKABLE void GetFieldNames(TStrings *List) const;

    // Navigation. Moving while editing or inserting posts a modified record first (and
    // cancels an unmodified one).
    Q_INVOKABLE void First();
    Q_INVOKABLE void Last();
    Q_INVOKABLE void Next();
    Q_INVOKABLE void Prior();
    Q_INVOKABLE int MoveBy(int distance);
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    // 1-based; 0 when inactive or empty. Setting raises EDatabaseError out of 1..RecordCount.
    int RecNo() const;
    void SetRecNo(int recNo);
    int RecordCount() const { return Active() ? StoredCount() : 0; }
    bool IsEmpty() const { return RecordCount() == 0; }

    // Editing.
    Q_INVOKABLE void Insert();
    Q_INVOKABLE void Append();
    Q_INVOKABLE void Edit();
    Q_INVOKABLE virtual void Post();
    Q_INVOKABLE void Cancel();
    Q_INVOKABLE virtual void Delete();
    // Appends a record with these values in field order (fewer values leave the rest null).
    void AppendRecord(const QVariantList &values);
    bool Modified() const { return m_modified; }

    // Finds the first record whose key fields ("A;B") equal the values (one value, or a list
    // with one per field) and moves there. Strings honour the options; an unconvertible key
    // value matches nothing. The cursor stays where it was when nothing matches.
    Q_INVOKABLE bool Locate(const QString &keyFields, const QVariant &keyValues,
                            TLocateOptions options = {});
    // The result fields ("A;B") of the first record whose key fields equal the values, as
    // Locate finds it, without moving the cursor: one field's value, or an array with one per
    // field; Null when no record matches.
    Q_INVOKABLE QVariant Lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields);

    // Controls hear nothing while disabled; the last EnableControls tells them once.
    Q_INVOKABLE void DisableControls();
    Q_INVOKABLE void EnableControls();
    Q_INVOKABLE bool ControlsDisabled() const { return m_disableCount > 0; }

    // Bookmarks; GotoBookmark raises EDatabaseError "Record not found" for a deleted record.
    Q_INVOKABLE TBookmark GetBookmark() const;
    Q_INVOKABLE void GotoBookmark(const TBookmark &bookmark);
    Q_INVOKABLE bool BookmarkValid(const TBookmark &bookmark) const;
    // Nothing to free here: a bookmark is a value.
    Q_INVOKABLE void FreeBookmark(const TBookmark &bookmark) const { (void)bookmark; }

protected:
    // Storage, supplied by the subclass. Positions are 0-based.
    // Runs first on opening, before the fields are made from FieldDefs: a data set whose
    // fields come from a statement fills FieldDefs here. It may raise; the set stays closed.
    virtual void InternalPrepare() {}
    virtual void InternalOpen() = 0;  // fields are made from FieldDefs before this runs
    virtual void InternalClose() = 0;
    virtual int StoredCount() const = 0;
    virtual const QVariant &StoredValue(int pos, int field) const = 0;
    // Writes a new record at insertAt (0..count), or replaces the one at pos; returns its position.
    virtual int StoreInsert(int insertAt, std::vector<QVariant> &&values) = 0;
    virtual void StoreReplace(int pos, std::vector<QVariant> &&values) = 0;
    virtual void StoreDelete(int pos) = 0;
    virtual quint64 StoredId(int pos) const = 0;
    virtual int PositionOfId(quint64 id) const = 0; // -1 when gone
    // Posting hooks for data sets whose records stand for rows kept elsewhere (a table of a
    // database): called by Post before the record is stored (pos is the record being edited,
    // -1 for a new one; values may be changed, as by keys the store assigns) and by Delete
    // before the record goes. An exception refuses the change: Post leaves the record in edit
    // or insert, Delete leaves it in place.
    virtual void WriteRecord(TDataSetState state, int pos, std::vector<QVariant> &values)
    {
        (void)state, (void)pos, (void)values;
    }
    virtual void WriteDelete(int pos) { (void)pos; }
    // Called by Post once the record is stored at pos; returns where it is then (a store whose
    // write took other records with it, as a table replacing rows, removes them here). A store
    // that found the posted record gone (a table that does not hold the row written) removes it
    // too, clears kept and returns where the cursor goes, as after a Delete.
    virtual int RecordStored(int pos, bool &kept)
    {
        (void)kept;
        return pos;
    }
    // The first position (in order) matching the keys, or -1; the default scans.
    virtual int FindFirst(const std::vector<int> &fields, const std::vector<QVariant> &keys,
                          TLocateOptions options) const;
    // The first position matching the keys as Locate takes them, or -1.
    int FindKeys(const QString &keyFields, const QVariant &keyValues, TLocateOptions options) const;
    bool RecordMatches(int pos, const std::vector<int> &fields, const std::vector<QVariant> &keys,
                       TLocateOptions options) const;
    // The key as the comparison sees it: the field's family, folded for case-insensitive texts.
    // A null QVariant with ok false when it does not convert.
    QVariant NormalizeKey(const TField &field, const QVariant &key, TLocateOptions options, bool &ok) const;

    // The records changed under the cursor (emptied, reloaded): the filter is applied to them,
    // then back to the first, tell the links.
    void Resync();
    // Shows only the records the filter lets through (a null filter: all), from the records the
    // subclass holds; called on opening, on Resync, Refresh and when the filter changes. The
    // filter is bound to the fields already. The default keeps every record.
    virtual void ApplyFilter(const TDataFilter *filter) { (void)filter; }
    void BeforeDestruction() override;
    // Posts a modified record (cancels an unmodified one) before the records change under it;
    // raises when a handler of the post or cancel left the data set closed or editing.
    void CheckBrowseMode();
    // Raises unless the data set is open and neither editing nor inserting.
    void RequireBrowseMode() const;

private:
    friend class TField;
    friend class TDataSource;
    friend class TFieldDefs;

    const QVariant &ActiveValue(int field) const;
    // The field's value in the stored record under the cursor (Null while inserting).
    const QVariant &StoredActiveValue(int field) const;
    void SetFieldValue(TField &field, QVariant &&value);
    // Raises OnCalcFields when the event read the current record anew (see OnCalcFields).
    void CalculateFields(TDataEvent event);
    void CheckActive() const;
    bool Editing() const { return m_state == TDataSetState::dsEdit || m_state == TDataSetState::dsInsert; }
    // Sets the state without telling anyone; true when it changed (the caller then tells the
    // links, once it has done all it does).
    bool ChangeState(TDataSetState state);
    // Moves the cursor (Bof and Eof set already); a move tells the links and raises AfterScroll.
    void MoveTo(int pos);
    void Notify(TDataEvent event, TField *field = nullptr);
    void BeginInsert(bool atEnd);
    // Leaves edit or insert without the changes, telling no one yet.
    void DropEdit();

    // What an operation finds again after a handler it raised: the count of the changes made
    // (opened, closed, a state entered or left, records stored, removed, reloaded) and the record
    // under the cursor. A walk that comes back to the record changes nothing.
    struct TMark {
        quint64 Changes = 0;
        quint64 Record = 0;
        TDataSetState State = TDataSetState::dsInactive;
        bool operator==(const TMark &) const = default;
    };
    static constexpr quint64 kNoRecord = ~quint64(0);
    TMark Mark() const;
    bool Still(const TMark &mark) const { return Mark() == mark; }
    // Tells the links that the state changed, then of change, each while the data set is still
    // as the operation left it (mark); true when it still is afterwards.
    bool TellStateAndChange(TDataEvent change, const TMark &mark);
    // Raises the error for what a handler left when the data set is no longer as marked.
    void CheckUnchanged(const TMark &mark, const char *event) const;
    // The operations whose Before events run (see TBefore in the source).
    enum TBusy : unsigned { BusyInsert = 1, BusyEdit = 2, BusyPost = 4, BusyCancel = 8, BusyDelete = 16,
                            BusyMove = 32, BusyRefresh = 64 };
    class TBefore;
    void BeforeMove(const char *operation);

    void Refilter();
    // Refilter's work, telling no one.
    void ReapplyFilter();

    TFieldDefs m_fieldDefs;
    TFieldDefsList *m_fieldDefsObject = nullptr;
    TFields *m_fieldsObject = nullptr;
    QString m_filter;
    bool m_filtered = false;
    TFilterOptions m_filterOptions;
    // The field at index (0 .. FieldCount - 1): an open data set makes each field the first time
    // it is asked for, so a set of very many columns pays only for the fields used.
    TField &FieldAt(int index) const;
    // Makes every field not made yet (before the definitions they come from change).
    void MakeAllFields();
    mutable std::vector<std::unique_ptr<TField>> m_fields;
    quint64 m_fieldsGeneration = ~quint64(0); // the definitions' generation the fields were made from
    std::vector<TDataSource *> m_sources;
    TDataSetState m_state = TDataSetState::dsInactive;
    int m_pos = -1; // the record under the cursor
    bool m_eof = true;
    bool m_bof = true;
    std::vector<QVariant> m_buffer; // the record being edited or inserted
    int m_insertAt = 0;
    quint64 m_editId = 0; // the record being edited
    quint64 m_changes = 0; // see TMark
    quint64 m_sessions = 0; // opens and closes
    unsigned m_busy = 0; // the operations whose Before events run (TBusy)
    bool m_modified = false;
    int m_disableCount = 0;
    bool m_changedWhileDisabled = false;
    bool m_stateChangedWhileDisabled = false;
    TDataSetNotifyEvent m_beforeOpen, m_afterOpen, m_beforeClose, m_afterClose, m_beforeInsert, m_afterInsert,
        m_beforeEdit, m_afterEdit, m_beforePost, m_afterPost, m_beforeCancel, m_afterCancel, m_beforeDelete,
        m_afterDelete, m_beforeScroll, m_afterScroll, m_beforeRefresh, m_afterRefresh, m_onNewRecord;
    TDataSetNotifyEvent m_onCalcFields;
    bool m_autoCalcFields = true;
    bool m_calculating = false;
};

// Registers the layer's event types with the meta-type system (idempotent).
void RegisterDataEventTypes();
