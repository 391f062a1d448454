#include "Ux.Grid.DatabaseAdapter.h"

#include "Ux.Grid.h"

#include "System.EventRaising.h"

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

// The fields shown as columns, in order: the indexes of the visible ones.
std::vector<int> ShownFields(TDataSet &dataSet)
{
    std::vector<int> fields;
    for (int f = 0; f < dataSet.FieldCount(); ++f)
        if (dataSet.Fields(f)->Visible())
            fields.push_back(f);
    return fields;
}

// The text of the field at index of the current record; empty once the field is gone.
QString FieldText(const TDataSet &dataSet, int index)
{
    const TField *field = dataSet.Fields(index);
    return field ? field->AsString() : QString();
}

} // namespace

void TUxGridDatabaseAdapter::LoadAllData()
{
    TDataSet *dataSet = m_link.DataSet();
    if (!m_grid || !dataSet || !dataSet->Active())
        return;
    // Moving through the records raises the data set's scroll events, whose handlers may free
    // this adapter, the grid or the data set (their frees wait until the rows are in) or close
    // the data set (the rows stop there).
    TUxGrid *const grid = m_grid;
    TRaisingEvent holding(this);
    holding.Hold(grid);
    holding.Hold(dataSet);
    m_loading = true;
    const std::vector<int> fields = ShownFields(*dataSet);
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
            m_grid->SetCells(fixedCols + f, fixedRows - 1, dataSet->Fields(fields[std::size_t(f)])->DisplayLabel());

    // Column by column buffers, filled in one pass over the records.
    std::vector<std::vector<QString>> columns(static_cast<std::size_t>(fieldCount));
    for (auto &column : columns)
        column.reserve(std::size_t(recordCount));
    const TBookmark here = dataSet->GetBookmark();
    dataSet->DisableControls();
    try {
        for (dataSet->First(); dataSet->Active() && !dataSet->Eof(); dataSet->Next())
            for (int f = 0; f < fieldCount; ++f)
                columns[std::size_t(f)].push_back(FieldText(*dataSet, fields[std::size_t(f)]));
        if (dataSet->BookmarkValid(here))
            dataSet->GotoBookmark(here);
    } catch (...) {
        dataSet->EnableControls();
        m_loading = false;
        throw;
    }
    dataSet->EnableControls();
    m_loading = false;
    if (m_grid != grid)
        return; // a handler gave the adapter another grid, which it has loaded
    if (!dataSet->Active()) {
        grid->SetRowCount(fixedRows); // closed by a handler on the way
        return;
    }
    for (int f = 0; f < fieldCount; ++f)
        grid->SetColumnTexts(fixedCols + f, fixedRows, std::move(columns[std::size_t(f)]));
    m_upToDate = true;
}

void TUxGridDatabaseAdapter::LoadCurrentRecord()
{
    TDataSet *dataSet = m_link.DataSet();
    if (!dataSet || !dataSet->Active() || dataSet->State() == TDataSetState::dsInsert)
        return; // an inserted record shows once it is posted (a change of the records)
    const int row = m_grid->FixedRows() + dataSet->RecNo() - 1;
    const std::vector<int> fields = ShownFields(*dataSet);
    for (std::size_t f = 0; f < fields.size(); ++f)
        m_grid->SetCells(m_grid->FixedColumns() + int(f), row, FieldText(*dataSet, fields[f]));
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
