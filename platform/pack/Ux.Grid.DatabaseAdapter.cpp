#include "Ux.Grid.DatabaseAdapter.h"

#include "Ux.Grid.h"

TUxGridDatabaseAdapter::TUxGridDatabaseAdapter(TComponent *owner) : TComponent(owner)
{
}

TUxGridDatabaseAdapter::~TUxGridDatabaseAdapter()
{
    m_active = false;
    m_link.SetDataSource(nullptr);
    SetGrid(nullptr);
}

void TUxGridDatabaseAdapter::SetGrid(TUxGrid *grid)
{
    if (grid == m_grid)
        return;
    m_upToDate = false;
    if (m_grid)
        m_grid->RemoveFreeNotification(this);
    m_grid = grid;
    if (m_grid) {
        m_grid->FreeNotification(this);
        if (m_active)
            LoadAllData();
    }
}

void TUxGridDatabaseAdapter::SetDataSource(TDataSource *source)
{
    m_link.SetDataSource(source); // an active adapter reloads through the link's change event
}

void TUxGridDatabaseAdapter::SetActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    if (m_active)
        LoadAllData();
}

void TUxGridDatabaseAdapter::Notification(TComponent *component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation == TOperation::opRemove && component == m_grid) {
        m_grid = nullptr;
        m_upToDate = false;
    }
}

void TUxGridDatabaseAdapter::DataEvent(TDataEvent event, TField *)
{
    if (m_loading)
        return;
    if (event != TDataEvent::deDataSetScroll && event != TDataEvent::deUpdateState)
        m_upToDate = false;
    if (!m_active || !m_grid)
        return;
    switch (event) {
    case TDataEvent::deDataSetChange:
        LoadAllData();
        break;
    case TDataEvent::deRecordChange:
    case TDataEvent::deFieldChange:
        LoadCurrentRecord();
        break;
    case TDataEvent::deDataSetScroll:
    case TDataEvent::deUpdateState:
        break;
    }
}

namespace {

// The fields shown as columns, in order: the visible ones.
std::vector<TField *> ShownFields(TDataSet &dataSet)
{
    std::vector<TField *> fields;
    for (int f = 0; f < dataSet.FieldCount(); ++f)
        if (TField *field = dataSet.Fields(f); field->Visible())
            fields.push_back(field);
    return fields;
}

} // namespace

void TUxGridDatabaseAdapter::LoadAllData()
{
    TDataSet *dataSet = m_link.DataSet();
    if (!m_grid || !dataSet || !dataSet->Active())
        return;
    m_loading = true;
    const std::vector<TField *> fields = ShownFields(*dataSet);
    const int fixedRows = m_grid->FixedRows();
    const int fixedCols = m_grid->FixedColumns();
    const int fieldCount = int(fields.size());
    const int recordCount = dataSet->RecordCount();
    const int wantColumns = fixedCols + fieldCount;
    if (m_autoRemoveColumns || m_grid->ColumnCount() < wantColumns)
        m_grid->SetColumnCount(wantColumns);
    m_grid->SetRowCount(0); // drops the old texts and styles of the rows
    m_grid->SetRowCount(fixedRows + recordCount);
    m_grid->SetFixedRows(fixedRows);
    m_grid->SetFixedColumns(fixedCols);
    if (fixedRows > 0)
        for (int f = 0; f < fieldCount; ++f)
            m_grid->SetCells(fixedCols + f, fixedRows - 1, fields[std::size_t(f)]->DisplayLabel());

    // Column by column buffers, filled in one pass over the records.
    std::vector<std::vector<QString>> columns(static_cast<std::size_t>(fieldCount));
    for (auto &column : columns)
        column.reserve(std::size_t(recordCount));
    const TBookmark here = dataSet->GetBookmark();
    dataSet->DisableControls();
    try {
        for (dataSet->First(); !dataSet->Eof(); dataSet->Next())
            for (int f = 0; f < fieldCount; ++f)
                columns[std::size_t(f)].push_back(fields[std::size_t(f)]->AsString());
        if (dataSet->BookmarkValid(here))
            dataSet->GotoBookmark(here);
    } catch (...) {
        dataSet->EnableControls();
        m_loading = false;
        throw;
    }
    dataSet->EnableControls();
    for (int f = 0; f < fieldCount; ++f)
        m_grid->SetColumnTexts(fixedCols + f, fixedRows, std::move(columns[std::size_t(f)]));
    m_loading = false;
    m_upToDate = true;
}

void TUxGridDatabaseAdapter::LoadCurrentRecord()
{
    TDataSet *dataSet = m_link.DataSet();
    if (!dataSet || !dataSet->Active() || dataSet->State() == TDataSetState::dsInsert)
        return; // an inserted record shows once it is posted (a change of the records)
    const int row = m_grid->FixedRows() + dataSet->RecNo() - 1;
    const std::vector<TField *> fields = ShownFields(*dataSet);
    for (std::size_t f = 0; f < fields.size(); ++f)
        m_grid->SetCells(m_grid->FixedColumns() + int(f), row, fields[f]->AsString());
}

void TUxGridDatabaseAdapter::LoadAllDataAndDisconnect()
{
    const bool wasActive = m_active;
    m_active = false;
    try {
        // An active adapter that has followed every change holds the records already.
        if (!(wasActive && m_upToDate))
            LoadAllData();
    } catch (...) {
        m_active = wasActive;
        throw;
    }
    m_link.SetDataSource(nullptr);
}
