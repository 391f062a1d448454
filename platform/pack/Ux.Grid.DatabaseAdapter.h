#pragma once
// TUxGridDatabaseAdapter: fills a grid from a data set.
//
// The grid gets one column per visible field after its fixed columns, the fields' display
// labels in its last fixed row and one row per record after its fixed rows. While the adapter
// is active it follows the data set through its data source (a change of the records reloads
// the grid, an edit of one record rewrites that row); LoadAllDataAndDisconnect copies the
// records once and lets go, so the grid keeps a snapshot that outlives the data set.

#include "Data.DB.h"
#include "Ux.Grid.h"



class TUxGridDatabaseAdapter : public TComponent {
    Q_OBJECT
    Q_PROPERTY(TUxGrid *Grid READ Grid WRITE SetGrid)
    Q_PROPERTY(TDataSource *DataSource READ DataSource WRITE SetDataSource)
    Q_PROPERTY(bool Active READ Active WRITE SetActive)
    Q_PROPERTY(bool AutoRemoveColumns READ AutoRemoveColumns WRITE SetAutoRemoveColumns)

public:
    explicit TUxGridDatabaseAdapter(TComponent *owner = nullptr);
    ~TUxGridDatabaseAdapter() override;

    TUxGrid *Grid() const { return m_grid; }
    void SetGrid(TUxGrid *grid);
    TDataSource *DataSource() const { return m_link.DataSource(); }
    void SetDataSource(TDataSource *source);
    bool Active() const { return m_active; }
    void SetActive(bool active);
    // With it on, the grid's columns beyond the fields are removed on load.
    bool AutoRemoveColumns() const { return m_autoRemoveColumns; }
    void SetAutoRemoveColumns(bool on) { m_autoRemoveColumns = on; }

    // Copies every record of the open data set into the grid, then deactivates and lets go of
    // the data source: later changes of the data set do not reach the grid. The data set's
    // cursor is left where it was. Nothing happens without a grid or an open data set.
    Q_INVOKABLE void LoadAllDataAndDisconnect();
    // Copies the records now (what an active adapter does on every change of the records).
    Q_INVOKABLE void LoadAllData();

protected:
    void Notification(TComponent *component, TOperation operation) override;

private:
    class Link : public TDataLink {
    public:
        explicit Link(TUxGridDatabaseAdapter &adapter) : m_adapter(adapter) {}

    protected:
        void DataEvent(TDataEvent event, TField *field) override { m_adapter.DataEvent(event, field); }

    private:
        TUxGridDatabaseAdapter &m_adapter;
    };

    void DataEvent(TDataEvent event, TField *field);
    void LoadCurrentRecord();

    Link m_link{*this};
    TUxGrid *m_grid = nullptr;
    bool m_active = false;
    bool m_autoRemoveColumns = true;
    bool m_loading = false;
    bool m_upToDate = false; // the grid holds the data set's records as they are now
};
