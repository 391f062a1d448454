#pragma once
// The binding components a form design may carry: a list of bindings, a binding source over a
// data set and the link that shows a data source in a grid. They hold their settings for
// scripts and designs; filling a grid from a data set is the grid adapter's work
// (Ux.Grid.DatabaseAdapter), which the form's grid binding uses.
//
// TIdHTTPRequest is the request part of an HTTP exchange as scripts name it: method, address and
// the usual headers, kept as values.

#include "Data.DB.h"

#include <QPointer>

class TBindingsList : public TComponent {
    Q_OBJECT
    Q_PROPERTY(QString Category READ GetCategory WRITE SetCategory)

public:
    explicit TBindingsList(TComponent *owner = nullptr) : TComponent(owner) {}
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
    explicit TBindSourceDB(TComponent *owner = nullptr);
    ~TBindSourceDB() override;

    TDataSet *GetDataSet() const;
    void SetDataSet(TDataSet *dataSet);
    TDataSource *GetDataSource() const { return m_external ? m_external.data() : m_own; }
    void SetDataSource(TDataSource *source) { m_external = source; }

private:
    TDataSource *m_own;
    QPointer<TDataSource> m_external;
};

// Links a binding source to a grid control; Active says whether the link is meant to be live.
class TLinkGridToDataSource : public TComponent {
    Q_OBJECT
    Q_PROPERTY(TBindSourceDB *DataSource READ GetDataSource WRITE SetDataSource)
    Q_PROPERTY(TComponent *GridControl READ GetGridControl WRITE SetGridControl)
    Q_PROPERTY(bool Active READ GetActive WRITE SetActive)

public:
    explicit TLinkGridToDataSource(TComponent *owner = nullptr) : TComponent(owner) {}
    TBindSourceDB *GetDataSource() const { return m_source; }
    void SetDataSource(TBindSourceDB *source) { m_source = source; }
    TComponent *GetGridControl() const { return m_grid; }
    void SetGridControl(TComponent *grid) { m_grid = grid; }
    bool GetActive() const { return m_active; }
    void SetActive(bool active) { m_active = active; }

private:
    QPointer<TBindSourceDB> m_source;
    QPointer<TComponent> m_grid;
    bool m_active = false;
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
