/*
 * Calls one SOAP operation over HTTP and picks its text out of the XML reply.
 * GetKorvaneWebServiceSoap sets up a proxy with a direct or a WSDL address; DoOperation turns that
 * into the address to post to, builds the envelope and hands the reply to ReadResult. Address and
 * namespace are one process-wide setting. A proxy takes the address when it is made but reads the
 * namespace at every call, so SetNutrelService belongs before the proxies are made.
 */
#include "Vd.NutrelTR.h"

#include <QXmlStreamReader>

namespace {

struct TNutrelService {
    QString Address = QStringLiteral("https://services.vandrel.app/Marvexs/Nutrel/NutrelTR.asmx");
    QString Namespace = QStringLiteral("http://tempuri.org/");
};

TNutrelService &Service()
{
    static TNutrelService service;
    return service;
}

// The HTML escape replaces less-than, greater-than, ampersand and the double quote with entities
// that XML predefines too, so it serves both element text and the quoted xmlns value.
QString XmlEscaped(const QString &text) { return text.toHtmlEscaped(); }

// The text of DoOperationResult, or the fault's text raised. One pass without recursion: an
// element's text gathers the text of everything inside it, and nesting deeper than maxDepth
// ends the reading with an error.
QString ReadResult(const IHTTPResponse &reply, int maxDepth)
{
    QXmlStreamReader xml(reply.Content);
    QString result, fault;
    bool haveResult = false, inFault = false;
    int depth = 0;
    QString *capture = nullptr; // the text being gathered
    int captureDepth = 0;       // the depth of the element it belongs to
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            if (++depth > maxDepth)
                throw Exception(QStringLiteral("The service's reply is nested deeper than %1 levels").arg(maxDepth));
            // Elements inside a captured one start no capture of their own, but their depth is
            // still counted. With the result at depth 4, a child that closes at depth 5 leaves the
            // capture open.
            if (capture)
                break;
            const QStringView name = xml.name();
            if (name == QLatin1String("Fault")) {
                inFault = true;
            } else if (inFault && name == QLatin1String("faultstring")) {
                fault.clear();
                capture = &fault;
                captureDepth = depth;
            } else if (name == QLatin1String("DoOperationResult")) {
                result.clear();
                haveResult = true;
                capture = &result;
                captureDepth = depth;
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            // Compared before the decrement, while depth still counts the element that is closing.
            if (capture && depth == captureDepth)
                capture = nullptr;
            --depth;
            break;
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference:
            if (capture)
                capture->append(xml.text());
            break;
        default: break;
        }
    }
    // The fault comes first, so its text is reported even when the XML after it is broken. A
    // result from malformed or cut-off XML is then refused rather than returned in part.
    if (inFault)
        throw Exception(fault.isEmpty() ? QStringLiteral("SOAP fault (HTTP %1)").arg(reply.StatusCode) : fault);
    if (xml.hasError() || !haveResult)
        throw Exception(QStringLiteral("The service's reply holds no DoOperationResult (HTTP %1)").arg(reply.StatusCode));
    return result;
}

} // namespace

QString NutrelServiceAddress() { return Service().Address; }
QString NutrelWSDLAddress() { return Service().Address + QStringLiteral("?WSDL"); }
QString NutrelServiceNamespace() { return Service().Namespace; }
void SetNutrelService(const QString &address, const QString &namespaceUri) { Service() = {address, namespaceUri}; }

QString THTTPRIO::DoOperation(const QString &Param)
{
    // URL wins when it is set. Otherwise the WSDL location serves, less its last 5 characters when
    // they are "?WSDL" in any case.
    QString address = URL;
    if (address.isEmpty() && !WSDLLocation.isEmpty()) {
        address = WSDLLocation;
        if (address.endsWith(QStringLiteral("?WSDL"), Qt::CaseInsensitive))
            address.chop(5);
    }
    const QString ns = NutrelServiceNamespace();
    // Both values go in through a single arg call, so a "%1" inside Param stays as it is.
    const QString envelope =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                       "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                       "<soap:Body><DoOperation xmlns=\"%1\"><Param>%2</Param></DoOperation></soap:Body>"
                       "</soap:Envelope>")
            .arg(XmlEscaped(ns), XmlEscaped(Param));
    // The action joins namespace and operation name with nothing between them, so the namespace
    // must bring its own trailing slash.
    const IHTTPResponse reply =
        m_http.Post(address, envelope.toUtf8(),
                    {{QStringLiteral("Content-Type"), QStringLiteral("text/xml; charset=utf-8")},
                     {QStringLiteral("SOAPAction"), QLatin1Char('"') + ns + QStringLiteral("DoOperation\"")}});
    return ReadResult(reply, MaxReplyDepth);
}

std::unique_ptr<KorvaneWebServiceSoap> GetKorvaneWebServiceSoap(bool useWSDL, const QString &address,
                                                                 std::unique_ptr<THTTPRIO> rio)
{
    const QString at = !address.isEmpty() ? address : useWSDL ? NutrelWSDLAddress() : NutrelServiceAddress();
    if (!rio)
        rio = std::make_unique<THTTPRIO>();
    if (useWSDL) {
        rio->WSDLLocation = at;
        rio->Service = QStringLiteral("KorvaneWebService");
        rio->Port = QStringLiteral("KorvaneWebServiceSoap");
    } else {
        rio->URL = at;
    }
    return rio;
}
