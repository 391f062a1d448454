#include "Vd.AppConfig.h"

#include "System.Net.HttpClient.h"

#include <QFile>
#include <QMutex>
#include <QUrl>
#include <mutex>

namespace {

// A build made with VD_PLATFORM_STANDIN speaks to the platform stand-in instead (a program of
// this repository on 127.0.0.1) and trusts the stand-in's certificate authority besides the
// system's. The address is still fixed when the program is built.
#ifdef VD_PLATFORM_STANDIN_URL
const QString kApiBaseUrl = QStringLiteral(VD_PLATFORM_STANDIN_URL);
const QString kStandInAuthority = QStringLiteral(VD_PLATFORM_STANDIN_CA);
#else
const QString kApiBaseUrl = QStringLiteral("https://api.vandrel.app/services");
const QString kStandInAuthority;
#endif

// The system's bundle as libcurl on this platform reads it by default.
const char *const kSystemBundle = "/etc/ssl/certs/ca-certificates.crt";

void InstallStandInTrust()
{
    QFile authority(kStandInAuthority);
    if (!authority.open(QIODevice::ReadOnly)) {
        qWarning("The platform stand-in's authority %s cannot be read: %s", qUtf8Printable(kStandInAuthority),
                 qUtf8Printable(authority.errorString()));
        return;
    }
    QFile system(QString::fromLatin1(kSystemBundle));
    QByteArray pem = system.open(QIODevice::ReadOnly) ? system.readAll() : QByteArray();
    THTTPTrust::SetTrustedCertificates(pem + '\n' + authority.readAll());
}

void EnsurePlatformTrust()
{
    static std::once_flag once;
    if (!kStandInAuthority.isEmpty())
        std::call_once(once, InstallStandInTrust);
}

// Workers read the URL while tests may point it elsewhere: both go under the lock.
QMutex g_lock;
QString g_apiBaseUrl = kApiBaseUrl;
QString g_appVersion;

} // namespace

QString TAppConfig::ApiBaseUrl()
{
    EnsurePlatformTrust();
    QMutexLocker lock(&g_lock);
    return g_apiBaseUrl;
}

QString TAppConfig::StandInOrigin()
{
    if (kStandInAuthority.isEmpty())
        return {};
    EnsurePlatformTrust();
    return QUrl(kApiBaseUrl).adjusted(QUrl::RemovePath | QUrl::RemoveQuery).toString();
}

QByteArray TAppConfig::StandInAuthorityPem()
{
    if (kStandInAuthority.isEmpty())
        return {};
    QFile authority(kStandInAuthority);
    return authority.open(QIODevice::ReadOnly) ? authority.readAll() : QByteArray();
}

QString TAppConfig::AppVersion()
{
    QMutexLocker lock(&g_lock);
    return g_appVersion;
}

void TAppConfig::SetAppVersion(const QString &version)
{
    QMutexLocker lock(&g_lock);
    g_appVersion = version;
}

TApiBaseUrlTestOverride::TApiBaseUrlTestOverride(const QString &url)
{
    QMutexLocker lock(&g_lock);
    m_previous = g_apiBaseUrl;
    g_apiBaseUrl = url;
}

TApiBaseUrlTestOverride::~TApiBaseUrlTestOverride()
{
    QMutexLocker lock(&g_lock);
    g_apiBaseUrl = m_previous;
}
