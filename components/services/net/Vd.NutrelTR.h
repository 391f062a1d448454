#pragma once
// The maker's SOAP web service "KorvaneWebService": its one operation, DoOperation, behind the
// interface KorvaneWebServiceSoap, and GetKorvaneWebServiceSoap, which makes a proxy for it.
//
// On the wire: SOAP 1.1, document literal, an HTTPS POST of the body element "DoOperation" in the
// service's namespace holding "Param"; the reply's response element holds "DoOperationResult".
// The SOAP action is the namespace URI followed by "DoOperation". The service's address and
// namespace URI are settings (SetService). A fault raises its text; a reply nested deeper than
// MaxReplyDepth, or without a result, raises a clear error.

#include "System.Classes.h"
#include "System.Net.HttpClient.h"

#include <QString>
#include <memory>

class KorvaneWebServiceSoap : public TPersistent {
    Q_OBJECT

public:
    QString ClassName() const override { return QStringLiteral("KorvaneWebServiceSoap"); }
    Q_INVOKABLE virtual QString DoOperation(const QString &Param) = 0;
};

// The HTTP remote-invocation object: calls the service at URL (or, with a WSDL location, at the
// address the location names without its "?WSDL" query).
class THTTPRIO : public KorvaneWebServiceSoap {
    Q_OBJECT

public:
    static constexpr int MaxReplyDepth = 256;

    QString ClassName() const override { return QStringLiteral("THTTPRIO"); }
    QString DoOperation(const QString &Param) override;

    QString URL, WSDLLocation, Service, Port;

private:
    THTTPClient m_http;
};

// The service's address, its WSDL address (the address + "?WSDL") and its namespace URI.
QString NutrelServiceAddress();
QString NutrelWSDLAddress();
QString NutrelServiceNamespace();
void SetNutrelService(const QString &address, const QString &namespaceUri);

// A proxy of the service. An empty address takes the WSDL address when useWSDL is set, else the
// service's address. Without rio a new remote-invocation object is made.
std::unique_ptr<KorvaneWebServiceSoap> GetKorvaneWebServiceSoap(bool useWSDL = false, const QString &address = {},
                                                                 std::unique_ptr<THTTPRIO> rio = nullptr);
