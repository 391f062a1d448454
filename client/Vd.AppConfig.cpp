#include "Vd.AppConfig.h"

#include <QMutex>

namespace {

const QString kApiBaseUrl = QStringLiteral("https://api.vandrel.app/services");

// Workers read the URL while tests may point it elsewhere: both go under the lock.
QMutex g_lock;
QString g_apiBaseUrl = kApiBaseUrl;
QString g_appVersion;

} // namespace

QString TAppConfig::ApiBaseUrl()
{
    QMutexLocker lock(&g_lock);
    return g_apiBaseUrl;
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
