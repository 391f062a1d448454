#include "Vd.JsonQuery.h"

#include "System.JSON.h"
#include "System.SysUtils.h"

#include <QHash>

namespace {

constexpr int kMaxTextSize = 0x7FFF;

// The text a cell gets from a JSON value: nested values as their JSON text.
QString JsonValueToText(const TJSONValue *value)
{
    if (!value || value->IsNull())
        return {};
    if (value->IsObject() || value->IsArray())
        return value->ToJSON();
    return value->Value();
}

// The column kind a value asks for; ftUnknown for null.
TFieldType JsonValueFieldType(const TJSONValue *value)
{
    if (!value || value->IsNull())
        return TFieldType::ftUnknown;
    if (value->IsNumber())
        return TFieldType::ftFloat;
    if (value->IsBoolean())
        return TFieldType::ftBoolean;
    return TFieldType::ftWideString;
}

struct TJsonColumn {
    QString Name;
    TFieldType Type = TFieldType::ftUnknown;
    int Size = 0;
};

std::vector<TJsonColumn> InferJsonColumns(const TJSONArray &rows)
{
    std::vector<TJsonColumn> columns;
    QHash<QString, int> byFoldedName;
    for (int r = 0; r < rows.Count(); ++r) {
        const TJSONObject *row = rows.Items(r)->AsObject();
        if (!row)
            continue;
        for (int p = 0; p < row->Count(); ++p) {
            const TJSONPair &pair = row->Pairs(p);
            const QString folded = UpperCase(pair.JsonString);
            auto it = byFoldedName.find(folded);
            if (it == byFoldedName.end()) {
                it = byFoldedName.insert(folded, int(columns.size()));
                columns.push_back({pair.JsonString});
            }
            TJsonColumn &column = columns[std::size_t(*it)];
            const TFieldType kind = JsonValueFieldType(pair.JsonValue.get());
            if (kind != TFieldType::ftUnknown) {
                if (column.Type == TFieldType::ftUnknown)
                    column.Type = kind;
                else if (column.Type != kind)
                    column.Type = TFieldType::ftWideString;
            }
            column.Size = std::max<int>(column.Size, int(JsonValueToText(pair.JsonValue.get()).size()));
        }
    }
    for (TJsonColumn &column : columns) {
        if (column.Type == TFieldType::ftUnknown)
            column.Type = TFieldType::ftWideString;
        column.Size = column.Type == TFieldType::ftWideString ? std::clamp(column.Size, 1, kMaxTextSize) : 0;
    }
    return columns;
}

std::unique_ptr<TJSONValue> FieldToJsonValue(const TField &field)
{
    const QVariant value = field.Value();
    if (value.isNull())
        return std::make_unique<TJSONNull>();
    switch (field.DataType()) {
    case TFieldType::ftSmallint: case TFieldType::ftInteger: case TFieldType::ftWord: case TFieldType::ftAutoInc:
    case TFieldType::ftLargeint: case TFieldType::ftLongWord: case TFieldType::ftShortint: case TFieldType::ftByte:
        return std::make_unique<TJSONNumber>(field.AsLargeInt());
    case TFieldType::ftBoolean:
        return std::make_unique<TJSONBool>(field.AsBoolean());
    case TFieldType::ftFloat: case TFieldType::ftCurrency: case TFieldType::ftBCD: case TFieldType::ftFMTBcd:
    case TFieldType::ftExtended: case TFieldType::ftSingle:
        return std::make_unique<TJSONNumber>(field.AsFloat());
    default:
        return std::make_unique<TJSONString>(field.AsString());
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
    query->FJSON->SetText(json);
    query->UpdateDataset();
    return query.release();
}

void TVdJsonQuery::SetJSON(TStringList *list)
{
    if (!list)
        FJSON->SetText(QStringLiteral("[]"));
    else if (list != FJSON.get())
        FJSON->Assign(*list);
    UpdateDataset();
}

void TVdJsonQuery::UpdateDataset()
{
    Close();
    FieldDefs().Clear();
    const std::unique_ptr<TJSONValue> parsed = TJSONValue::ParseJSONValue(FJSON->GetText());
    if (!parsed)
        return;
    const TJSONArray *rows = parsed->AsArray();
    if (!rows) {
        const TJSONObject *object = parsed->AsObject();
        const TJSONValue *data = object ? object->GetValue(QStringLiteral("data")) : nullptr;
        rows = data ? data->AsArray() : nullptr;
    }
    if (!rows || rows->Count() == 0)
        return;
    const std::vector<TJsonColumn> columns = InferJsonColumns(*rows);
    if (columns.empty())
        return;
    for (const TJsonColumn &column : columns)
        FieldDefs().Add(column.Name, column.Type, column.Size);
    CreateDataSet();
    DisableControls();
    for (int r = 0; r < rows->Count(); ++r) {
        const TJSONObject *row = rows->Items(r)->AsObject();
        if (!row)
            continue;
        QVariantList values;
        values.reserve(int(columns.size()));
        for (const TJsonColumn &column : columns) {
            const TJSONValue *value = row->GetValue(column.Name);
            if (!value || value->IsNull())
                values.append(QVariant());
            else if (column.Type == TFieldType::ftBoolean)
                values.append(SameText(value->Value(), QStringLiteral("true")));
            else if (column.Type == TFieldType::ftFloat)
                values.append(value->AsDouble());
            else
                values.append(JsonValueToText(value));
        }
        AppendRecord(values);
    }
    First();
    EnableControls();
}

void TVdJsonQuery::Delete()
{
    if (TField *deleted = FindField(QStringLiteral("Rec_Deleted"))) {
        Edit();
        deleted->SetValue(qint64(1));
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
    const QString text = Fields(AFieldIndex)->AsString();
    if (remembered > 0 && remembered <= RecordCount())
        SetRecNo(remembered);
    return text;
}

QString TVdJsonQuery::DataSetToJSONString(TDataSet *dataSet)
{
    TJSONArray rows;
    if (dataSet && dataSet->Active()) {
        const int remembered = dataSet->RecNo();
        dataSet->DisableControls();
        try {
            dataSet->First();
            while (!dataSet->Eof()) {
                auto row = std::make_unique<TJSONObject>();
                for (int i = 0; i < dataSet->FieldCount(); ++i) {
                    const TField &field = *dataSet->Fields(i);
                    row->AddPair(field.FieldName(), FieldToJsonValue(field));
                }
                rows.Add(std::move(row));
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
    return rows.ToJSON();
}
