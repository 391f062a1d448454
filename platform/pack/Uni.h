#pragma once
// The SQL Server side of the database pack, over FreeTDS's DB-Library.
//
// TUniConnection keeps its login values as separate properties and provider options
// (SpecificOptions, "name=value" lines) and hands each to the driver as its own login field, so
// no value can change another. The server may carry the "tcp:" prefix; "np:" and "lpc:" name
// transports this driver does not have. Every login asks the server for encryption (TDS 7.4
// pre-login).
//
// Opening is split so that the slow part can run on a worker: Snapshot (calling thread) copies
// the settings, OpenSession (any thread) makes the link, Attach (calling thread) installs it.
// TUniQuery runs its SQL text on an open connection and reads the whole result into memory.

#include "Data.MemTable.h"

#include <QPointer>

#include <memory>

class TUniConnection : public TComponent {
    Q_OBJECT
    Q_PROPERTY(QString ProviderName MEMBER FProviderName)
    Q_PROPERTY(QString Server MEMBER FServer)
    Q_PROPERTY(QString Database MEMBER FDatabase)
    Q_PROPERTY(QString Username MEMBER FUsername)
    Q_PROPERTY(QString Password MEMBER FPassword)
    Q_PROPERTY(int Port MEMBER FPort)
    Q_PROPERTY(bool LoginPrompt MEMBER FLoginPrompt)
    Q_PROPERTY(bool Connected READ Connected WRITE SetConnected)
    Q_PROPERTY(TStringList *SpecificOptions READ SpecificOptions)

public:
    Q_INVOKABLE explicit TUniConnection(TComponent *owner = nullptr);
    ~TUniConnection() override;

    QString ProviderName() const { return FProviderName; }
    void SetProviderName(const QString &v) { FProviderName = v; }
    QString Server() const { return FServer; }
    void SetServer(const QString &v) { FServer = v; }
    QString Database() const { return FDatabase; }
    void SetDatabase(const QString &v) { FDatabase = v; }
    QString Username() const { return FUsername; }
    void SetUsername(const QString &v) { FUsername = v; }
    QString Password() const { return FPassword; }
    void SetPassword(const QString &v) { FPassword = v; }
    int Port() const { return FPort; }
    void SetPort(int v) { FPort = v; }
    void SetLoginPrompt(bool v) { FLoginPrompt = v; }
    TStringList *SpecificOptions() const { return FSpecificOptions.get(); }

    bool Connected() const { return FSession != nullptr; }
    void SetConnected(bool value) { value ? Open() : Close(); }
    // Opens on the calling thread; raises EDatabaseError with the driver's message.
    Q_INVOKABLE void Open();
    Q_INVOKABLE void Close();
    Q_INVOKABLE void Disconnect() { Close(); }

    // What opening needs, copied so that a worker never reads the component.
    struct TLogin {
        QString Host;     // without the transport prefix
        QString Instance; // after a backslash, or empty
        int Port = 0;
        QString Database, User, Password, ApplicationName, WorkstationID;
        int TimeoutSeconds = 5;
    };
    // Raises EDatabaseError for a server text the driver cannot use.
    TLogin Snapshot() const;
    // Makes a link (any thread). Returns the driver's handle, or nullptr with the message.
    static void *OpenSession(const TLogin &login, QString &error);
    static void CloseSession(void *session);
    // Installs a link made by OpenSession (closing any open one).
    void Attach(void *session);
    void *Session() const { return FSession; }

private:
    QString FProviderName;
    QString FServer;
    QString FDatabase;
    QString FUsername;
    QString FPassword;
    int FPort = 0;
    bool FLoginPrompt = true;
    std::unique_ptr<TStringList> FSpecificOptions;
    void *FSession = nullptr;
};

class TUniQuery : public TFDMemTable {
    Q_OBJECT
    Q_PROPERTY(TUniConnection *Connection READ Connection WRITE SetConnection)
    Q_PROPERTY(TStringList *SQL READ SQL)

public:
    Q_INVOKABLE explicit TUniQuery(TComponent *owner = nullptr);
    ~TUniQuery() override;

    TUniConnection *Connection() const { return FConnection.data(); }
    void SetConnection(TUniConnection *connection) { FConnection = connection; }
    TStringList *SQL() const { return FSQL.get(); }
    // Runs the SQL text, discarding any rows.
    Q_INVOKABLE void ExecSQL();
    Q_INVOKABLE void Execute() { ExecSQL(); }

protected:
    void InternalPrepare() override;
    void InternalOpen() override;

private:
    void *Run(); // the open link after sending the SQL text
    QPointer<TUniConnection> FConnection;
    std::unique_ptr<TStringList> FSQL;
    std::vector<std::vector<QVariant>> FPending;
};

// The script's SQL Server connection: provider options as plain properties.
class TvdSQLServerConnection : public TUniConnection {
    Q_OBJECT
    Q_PROPERTY(QString ApplicationName READ ApplicationName WRITE SetApplicationName)
    Q_PROPERTY(QString WorkstationID READ WorkstationID WRITE SetWorkstationID)
    Q_PROPERTY(QString IPVersion READ IPVersion WRITE SetIPVersion)
    Q_PROPERTY(bool AutoTranslate READ AutoTranslate WRITE SetAutoTranslate)
    Q_PROPERTY(bool Encrypt READ Encrypt WRITE SetEncrypt)
    Q_PROPERTY(int ConnectionTimeout READ ConnectionTimeout WRITE SetConnectionTimeout)

public:
    Q_INVOKABLE explicit TvdSQLServerConnection(TComponent *owner = nullptr) : TUniConnection(owner) {}

    QString ApplicationName() const { return TextOption(QStringLiteral("ApplicationName")); }
    void SetApplicationName(const QString &v) { SetTextOption(QStringLiteral("ApplicationName"), v); }
    QString WorkstationID() const { return TextOption(QStringLiteral("WorkstationID")); }
    void SetWorkstationID(const QString &v) { SetTextOption(QStringLiteral("WorkstationID"), v); }
    QString IPVersion() const { return TextOption(QStringLiteral("IPVersion")); }
    void SetIPVersion(const QString &v) { SetTextOption(QStringLiteral("IPVersion"), v); }
    bool AutoTranslate() const { return BoolOption(QStringLiteral("AutoTranslate")); }
    void SetAutoTranslate(bool v);
    bool Encrypt() const { return BoolOption(QStringLiteral("Encrypt")); }
    void SetEncrypt(bool v) { SetTextOption(QStringLiteral("Encrypt"), v ? QStringLiteral("True") : QStringLiteral("False")); }
    int ConnectionTimeout() const;
    void SetConnectionTimeout(int v);

    // Disconnects, fills the defaults that were not set through the properties, and opens.
    Q_INVOKABLE void Connect();

private:
    QString TextOption(const QString &name) const;
    // A blank value removes the option.
    void SetTextOption(const QString &name, const QString &value);
    bool BoolOption(const QString &name) const;

    bool FConnectionTimeoutAssigned = false;
    bool FAutoTranslateAssigned = false;
};
