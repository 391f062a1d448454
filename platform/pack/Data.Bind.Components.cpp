#include "Data.Bind.Components.h"

#include "FMX.Grid.h"
#include "System.EventRaising.h"

TBindSourceDB::TBindSourceDB(TComponent *owner) : TComponent(owner), m_own(NewHeld<TDataSource>(nullptr)) {}

TBindSourceDB::~TBindSourceDB()
{
    // Its data source may be telling its links right now (this source freed by one of their
    // handlers): then it goes once that is over.
    FreeQueued(m_own);
}

TDataSet *TBindSourceDB::GetDataSet() const
{
    return GetDataSource()->DataSet();
}

void TBindSourceDB::SetDataSet(TDataSet *dataSet)
{
    m_own->SetDataSet(dataSet);
    m_external = nullptr;
}

// --- The grid link -------------------------------------------------------------------------------

TLinkGridToDataSource::TLinkGridToDataSource(TComponent *owner) : TComponent(owner) {}

TLinkGridToDataSource::~TLinkGridToDataSource() = default; // the link goes first, without an event

void TLinkGridToDataSource::SetDataSource(TBindSourceDB *source)
{
    m_source = source;
    Relink();
}

void TLinkGridToDataSource::SetGridControl(TComponent *grid)
{
    if (grid != m_grid)
        m_columns.clear(); // another grid's columns are not this link's to remove
    m_grid = grid;
    Relink();
}

void TLinkGridToDataSource::SetActive(bool active)
{
    m_active = active;
    Relink();
}

void TLinkGridToDataSource::Relink()
{
    m_link.SetDataSource(m_active && m_source ? m_source->GetDataSource() : nullptr);
    Reload();
}

void TLinkGridToDataSource::Link::DataEvent(TDataEvent event, TField *)
{
    // Scrolling and a field being typed leave the rows as they are; posting reloads them.
    if (event == TDataEvent::deDataSetChange || event == TDataEvent::deUpdateState)
        m_owner.Reload();
}

void TLinkGridToDataSource::Reload()
{
    auto *grid = qobject_cast<TStringGrid *>(m_grid.data());
    if (!m_active || !grid || m_loading)
        return;
    m_loading = true;
    struct Done {
        bool &flag;
        ~Done() { flag = false; }
    } done{m_loading};
    // The data source linked when the binding source or the grid was set (a data source given
    // to the binding source later is followed once the link is set again).
    TDataSource *source = m_link.DataSource();
    TDataSet *dataSet = source ? source->DataSet() : nullptr;
    // Reading the records moves the cursor, which would post or drop a record being edited:
    // the rows wait for the post (or cancel), which tells the link again.
    if (dataSet && (dataSet->State() == TDataSetState::dsEdit || dataSet->State() == TDataSetState::dsInsert))
        return;
    // Moving through the records raises the data set's scroll events, whose handlers may free
    // this link, the grid or the data set (their frees wait until the rows are in) or close the
    // data set (the rows stop there, and the fields are looked up again for every record).
    TRaisingEvent holding(this);
    holding.Hold(grid);
    holding.Hold(dataSet);
    for (const QPointer<TComponent> &column : m_columns)
        if (column)
            TObject::Free(column.data());
    m_columns.clear();
    if (!dataSet || !dataSet->Active()) {
        grid->SetRowCount(0);
        return;
    }
    const int firstColumn = grid->ColumnCount();
    std::vector<int> fields; // the indexes of the fields shown
    for (int i = 0; i < dataSet->FieldCount(); ++i) {
        TField *field = dataSet->Fields(i);
        if (!field->Visible())
            continue;
        auto *column = new TStringColumn(grid);
        column->SetHeader(field->DisplayLabel());
        column->SetParent(grid);
        m_columns.emplace_back(column);
        fields.push_back(i);
    }
    grid->SetRowCount(dataSet->RecordCount());
    const int remembered = dataSet->RecNo();
    dataSet->DisableControls();
    try {
        int row = 0;
        for (dataSet->First(); dataSet->Active() && !dataSet->Eof(); dataSet->Next(), ++row)
            for (std::size_t c = 0; c < fields.size(); ++c)
                if (const TField *field = dataSet->Fields(fields[c]))
                    grid->SetCells(firstColumn + int(c), row, field->AsString());
        if (!dataSet->Active())
            grid->SetRowCount(0); // closed by a handler on the way
        if (remembered > 0 && remembered <= dataSet->RecordCount())
            dataSet->SetRecNo(remembered);
    } catch (...) {
        dataSet->EnableControls();
        throw;
    }
    dataSet->EnableControls();
}

namespace {

// Scripts make these with Create(AOwner), as every component.
[[maybe_unused]] const bool kBindingClassesRegistered = [] {
    RegisterClass<TDataSource>();
    RegisterClass<TBindingsList>();
    RegisterClass<TBindSourceDB>();
    RegisterClass<TLinkGridToDataSource>();
    return true;
}();

} // namespace
