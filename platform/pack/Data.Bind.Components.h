#pragma once
// The binding components a form design or a script may make (each has the component
// constructor Create(AOwner)): a list of bindings, a binding source over a data set and the link
// that shows a binding source's records in a string grid. While the link is active and has
// both, the grid holds one column per visible field (headed by its display label) and one row
// per record, and follows the data set: records that come, go or change reload it.
//
// TIdHTTPRequest is the request part of an HTTP exchange as scripts name it: method, address and
// the usual headers, kept as values.

#include "Data.DB.h"

#include <QPointer>

class TBindingsList : public TComponent {
    Q_OBJECT
    Q_PROPERTY(QString Category READ GetCategory WRITE SetCategory)

public:
    Q_INVOKABLE explicit TBindingsList(TComponent *owner = nullptr) : TComponent(owner) {}
    QString GetCategory() const { return m_category; }
    void SetCategory(const QString &category) { m_category = category; }

private:
    QString m_category;
};

// A binding source over a data set; DataSource is the data source it reads through (its own
// unless one is set).
class TBindSourceDB : public TComponent {
    Q_OBJECT
    Q_PROPERTY(TDataSet *DataSet READ GetDataSet WRITE SetDataSet)
    Q_PROPERTY(TDataSource *DataSource READ GetDataSource WRITE SetDataSource)

public:
    Q_INVOKABLE explicit TBindSourceDB(TComponent *owner = nullptr);
    ~TBindSourceDB() override;

    TDataSet *GetDataSet() const;
    void SetDataSet(TDataSet *dataSet);
    TDataSource *GetDataSource() const { return m_external ? m_external.data() : m_own; }
    void SetDataSource(TDataSource *source) { m_external = source; }

private:
    TDataSource *m_own;
    QPointer<TDataSource> m_external;
};

// Links a binding source to a grid control (a TStringGrid; other controls are kept and left as
// they are); Active (on when made) says whether the link is live. The columns the link made
// are its own: it replaces them on every load and leaves the grid's other columns alone.
class TLinkGridToDataSource : public TComponent {
    Q_OBJECT
    Q_PROPERTY(TBindSourceDB *DataSource READ GetDataSource WRITE SetDataSource)
    Q_PROPERTY(TComponent *GridControl READ GetGridControl WRITE SetGridControl)
    Q_PROPERTY(bool Active READ GetActive WRITE SetActive)

public:
    Q_INVOKABLE explicit TLinkGridToDataSource(TComponent *owner = nullptr);
    ~TLinkGridToDataSource() override;
    TBindSourceDB *GetDataSource() const { return m_source; }
    void SetDataSource(TBindSourceDB *source);
    TComponent *GetGridControl() const { return m_grid; }
    void SetGridControl(TComponent *grid);
    bool GetActive() const { return m_active; }
    void SetActive(bool active);
    // Loads the grid from the data set now (what a live link does on every change of records).
    Q_INVOKABLE void Reload();

private:
    class Link : public TDataLink {
    public:
        explicit Link(TLinkGridToDataSource &owner) : m_owner(owner) {}

    protected:
        void DataEvent(TDataEvent event, TField *field) override;

    private:
        TLinkGridToDataSource &m_owner;
    };
    void Relink();

    QPointer<TBindSourceDB> m_source;
    QPointer<TComponent> m_grid;
    bool m_active = true;
    bool m_loading = false;
    std::vector<QPointer<TComponent>> m_columns; // the columns this link made
    Link m_link{*this};
};

class TIdHTTPRequest : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(QString Method MEMBER Method)
    Q_PROPERTY(QString URL MEMBER URL)
    Q_PROPERTY(QString ContentType MEMBER ContentType)
    Q_PROPERTY(QString Accept MEMBER Accept)
    Q_PROPERTY(QString UserAgent MEMBER UserAgent)
    Q_PROPERTY(QString CharSet MEMBER CharSet)

public:
    Q_INVOKABLE TIdHTTPRequest() = default;

    QString Method = QStringLiteral("GET");
    QString URL;
    QString ContentType;
    QString Accept = QStringLiteral("text/html, */*");
    QString UserAgent;
    QString CharSet;
};
