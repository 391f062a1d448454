#pragma once
// The SQL Server side of the database pack, over FreeTDS's DB-Library.
//
// TUniConnection keeps its login values as separate properties and provider options
// (SpecificOptions, "name=value" lines) and hands each to the driver as its own login field, so
// no value can change another. The server may carry the "tcp:" prefix; "np:" and "lpc:" name
// transports this driver does not have. Every login asks the server for encryption (TDS 7.4
// pre-login); with the option Encrypt set it requires it: a server that answers without
// encryption never receives the login (nor the password in it) and the connect fails. The
// requirement goes to the driver through a configuration file of the process's own, so logins
// are made one at a time. The host is looked up for an IPv4 address
// here unless the option IPVersion says "ivIPv6" or "ivBoth" (then the driver looks it up).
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
        QString Database, User, Password, ApplicationName, WorkstationID, Language;
        QString Charset = QStringLiteral("UTF-8");
        int TimeoutSeconds = 5;  // login
        int CommandTimeout = 0;  // seconds a statement may take; 0 waits
        int PacketSize = 0;      // 0: the driver's
        int AddressFamily = 0;   // AF_INET, AF_INET6 or AF_UNSPEC (either)
        bool RequireEncryption = false; // the option Encrypt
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
    // The rows of a result are not written back to the server: a posted edit or insert and a
    // delete raise (the row stays in edit, or in place) rather than change only the copy in
    // memory. Changes go to the server as statements (ExecSQL).
    void WriteRecord(TDataSetState state, int pos, std::vector<QVariant> &values) override;
    void WriteDelete(int pos) override;

private:
    void *Run(); // the open link after sending the SQL text
    QPointer<TUniConnection> FConnection;
    std::unique_ptr<TStringList> FSQL;
    std::vector<std::vector<QVariant>> FPending;
};

// A SQL Server query whose Found answers whether it is open and has rows.
class TvdSQLQuery : public TUniQuery {
    Q_OBJECT
    Q_PROPERTY(bool Found READ Found)

public:
    Q_INVOKABLE explicit TvdSQLQuery(TComponent *owner = nullptr) : TUniQuery(owner) {}

    bool Found() const { return Active() && !IsEmpty(); }
};

// The script's SQL Server connection: its provider options as plain properties. Each property
// reads and writes the option of its name in SpecificOptions and keeps no value of its own:
// texts (a blank one removes the option), Booleans ("True" or "False"; only "True", case
// ignored, reads true) and integers (decimal; an absent or unreadable option reads as the
// default: CommandTimeout 0, ConnectionTimeout 5, LockTimeout 2000, PacketSize 4096).
//
// Of the options, the driver is given ApplicationName, WorkstationID, Language, Charset,
// PacketSize, ConnectionTimeout (the login time-out), CommandTimeout and IPVersion; the others
// and Encrypt (the login then requires encryption; without it the login only asks for it) are
// used; the others are kept for scripts and have no counterpart in DB-Library.
#define VD_TEXT_OPTION(Name)                                                                       \
    QString Name() const { return TextOption(QStringLiteral(#Name)); }                            \
    void Set##Name(const QString &v) { SetTextOption(QStringLiteral(#Name), v); }
#define VD_BOOL_OPTION(Name)                                                                       \
    bool Name() const { return BoolOption(QStringLiteral(#Name)); }                               \
    void Set##Name(bool v) { SetBoolOption(QStringLiteral(#Name), v); }
#define VD_INT_OPTION(Name, Default)                                                               \
    int Name() const { return IntOption(QStringLiteral(#Name), Default); }                        \
    void Set##Name(int v) { SetTextOption(QStringLiteral(#Name), QString::number(v)); }

class TvdSQLServerConnection : public TUniConnection {
    Q_OBJECT
    Q_PROPERTY(QString AccessToken READ AccessToken WRITE SetAccessToken)
    Q_PROPERTY(QString ApplicationIntent READ ApplicationIntent WRITE SetApplicationIntent)
    Q_PROPERTY(QString ApplicationName READ ApplicationName WRITE SetApplicationName)
    Q_PROPERTY(QString Authentication READ Authentication WRITE SetAuthentication)
    Q_PROPERTY(QString Charset READ Charset WRITE SetCharset)
    Q_PROPERTY(QString FailoverPartner READ FailoverPartner WRITE SetFailoverPartner)
    Q_PROPERTY(QString HostNameInCertificate READ HostNameInCertificate WRITE SetHostNameInCertificate)
    Q_PROPERTY(QString HttpAuthenticationType READ HttpAuthenticationType WRITE SetHttpAuthenticationType)
    Q_PROPERTY(QString HttpPassword READ HttpPassword WRITE SetHttpPassword)
    Q_PROPERTY(QString HttpToken READ HttpToken WRITE SetHttpToken)
    Q_PROPERTY(QString HttpUrl READ HttpUrl WRITE SetHttpUrl)
    Q_PROPERTY(QString HttpUsername READ HttpUsername WRITE SetHttpUsername)
    Q_PROPERTY(QString InitialFileName READ InitialFileName WRITE SetInitialFileName)
    Q_PROPERTY(QString IPVersion READ IPVersion WRITE SetIPVersion)
    Q_PROPERTY(QString Language READ Language WRITE SetLanguage)
    Q_PROPERTY(QString MSOLEDBEncryptType READ MSOLEDBEncryptType WRITE SetMSOLEDBEncryptType)
    Q_PROPERTY(QString MSOLEDBVersion READ MSOLEDBVersion WRITE SetMSOLEDBVersion)
    Q_PROPERTY(QString NativeClientVersion READ NativeClientVersion WRITE SetNativeClientVersion)
    Q_PROPERTY(QString NetworkLibrary READ NetworkLibrary WRITE SetNetworkLibrary)
    Q_PROPERTY(QString Provider READ Provider WRITE SetProvider)
    Q_PROPERTY(QString ServerCertificate READ ServerCertificate WRITE SetServerCertificate)
    Q_PROPERTY(QString WorkstationID READ WorkstationID WRITE SetWorkstationID)
    Q_PROPERTY(bool AutoTranslate READ AutoTranslate WRITE SetAutoTranslate)
    Q_PROPERTY(bool Encrypt READ Encrypt WRITE SetEncrypt)
    Q_PROPERTY(bool ForceCreateDatabase READ ForceCreateDatabase WRITE SetForceCreateDatabase)
    Q_PROPERTY(bool HttpTrustServerCertificate READ HttpTrustServerCertificate WRITE SetHttpTrustServerCertificate)
    Q_PROPERTY(bool MultipleActiveResultSets READ MultipleActiveResultSets WRITE SetMultipleActiveResultSets)
    Q_PROPERTY(bool MultipleConnections READ MultipleConnections WRITE SetMultipleConnections)
    Q_PROPERTY(bool MultiSubnetFailover READ MultiSubnetFailover WRITE SetMultiSubnetFailover)
    Q_PROPERTY(bool PersistSecurityInfo READ PersistSecurityInfo WRITE SetPersistSecurityInfo)
    Q_PROPERTY(bool QuotedIdentifier READ QuotedIdentifier WRITE SetQuotedIdentifier)
    Q_PROPERTY(bool TrustSelfSignedCertificate READ TrustSelfSignedCertificate WRITE SetTrustSelfSignedCertificate)
    Q_PROPERTY(bool TrustServerCertificate READ TrustServerCertificate WRITE SetTrustServerCertificate)
    Q_PROPERTY(bool UseHttp READ UseHttp WRITE SetUseHttp)
    Q_PROPERTY(bool UseNoBrowseTable READ UseNoBrowseTable WRITE SetUseNoBrowseTable)
    Q_PROPERTY(bool UseWideMemos READ UseWideMemos WRITE SetUseWideMemos)
    Q_PROPERTY(bool UuidWithBraces READ UuidWithBraces WRITE SetUuidWithBraces)
    Q_PROPERTY(int CommandTimeout READ CommandTimeout WRITE SetCommandTimeout)
    Q_PROPERTY(int ConnectionTimeout READ ConnectionTimeout WRITE SetConnectionTimeout)
    Q_PROPERTY(int LockTimeout READ LockTimeout WRITE SetLockTimeout)
    Q_PROPERTY(int PacketSize READ PacketSize WRITE SetPacketSize)

public:
    Q_INVOKABLE explicit TvdSQLServerConnection(TComponent *owner = nullptr) : TUniConnection(owner) {}

    VD_TEXT_OPTION(AccessToken)
    VD_TEXT_OPTION(ApplicationIntent)
    VD_TEXT_OPTION(ApplicationName)
    VD_TEXT_OPTION(Authentication)
    VD_TEXT_OPTION(Charset)
    VD_TEXT_OPTION(FailoverPartner)
    VD_TEXT_OPTION(HostNameInCertificate)
    VD_TEXT_OPTION(HttpAuthenticationType)
    VD_TEXT_OPTION(HttpPassword)
    VD_TEXT_OPTION(HttpToken)
    VD_TEXT_OPTION(HttpUrl)
    VD_TEXT_OPTION(HttpUsername)
    VD_TEXT_OPTION(InitialFileName)
    VD_TEXT_OPTION(IPVersion)
    VD_TEXT_OPTION(Language)
    VD_TEXT_OPTION(MSOLEDBEncryptType)
    VD_TEXT_OPTION(MSOLEDBVersion)
    VD_TEXT_OPTION(NativeClientVersion)
    VD_TEXT_OPTION(NetworkLibrary)
    VD_TEXT_OPTION(Provider)
    VD_TEXT_OPTION(ServerCertificate)
    VD_TEXT_OPTION(WorkstationID)
    bool AutoTranslate() const { return BoolOption(QStringLiteral("AutoTranslate")); }
    void SetAutoTranslate(bool v);
    VD_BOOL_OPTION(Encrypt)
    VD_BOOL_OPTION(ForceCreateDatabase)
    VD_BOOL_OPTION(HttpTrustServerCertificate)
    VD_BOOL_OPTION(MultipleActiveResultSets)
    VD_BOOL_OPTION(MultipleConnections)
    VD_BOOL_OPTION(MultiSubnetFailover)
    VD_BOOL_OPTION(PersistSecurityInfo)
    VD_BOOL_OPTION(QuotedIdentifier)
    VD_BOOL_OPTION(TrustSelfSignedCertificate)
    VD_BOOL_OPTION(TrustServerCertificate)
    VD_BOOL_OPTION(UseHttp)
    VD_BOOL_OPTION(UseNoBrowseTable)
    VD_BOOL_OPTION(UseWideMemos)
    VD_BOOL_OPTION(UuidWithBraces)
    VD_INT_OPTION(CommandTimeout, 0)
    int ConnectionTimeout() const { return IntOption(QStringLiteral("ConnectionTimeout"), 5); }
    void SetConnectionTimeout(int v);
    VD_INT_OPTION(LockTimeout, 2000)
    VD_INT_OPTION(PacketSize, 4096)

    // Disconnects, fills the defaults that were not set through the properties, and opens.
    Q_INVOKABLE void Connect();

private:
    QString TextOption(const QString &name) const;
    // A blank value removes the option.
    void SetTextOption(const QString &name, const QString &value);
    bool BoolOption(const QString &name) const;
    void SetBoolOption(const QString &name, bool value);
    int IntOption(const QString &name, int defaultValue) const;

    bool FConnectionTimeoutAssigned = false;
    bool FAutoTranslateAssigned = false;
};

#undef VD_TEXT_OPTION
#undef VD_BOOL_OPTION
#undef VD_INT_OPTION
