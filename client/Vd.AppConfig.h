#pragma once
// The process-wide configuration: where the platform's API lives and which version we are.

#include <QByteArray>
#include <QString>

class TAppConfig {
public:
    // The platform's REST API base URL: https, path "/services", no trailing slash. Fixed
    // when the program is built (the VD_PLATFORM_STANDIN option points it at the stand-in).
    static QString ApiBaseUrl();
    // "https://127.0.0.1:<port>" in a build for the platform stand-in, else empty.
    static QString StandInOrigin();
    // The stand-in's certificate authority (PEM) in a build for it, else empty: what the
    // program's own requests pin, and what its web views may trust for the stand-in alone.
    static QByteArray StandInAuthorityPem();

    // Empty until the program entry sets it, before the application starts.
    static QString AppVersion();
    static void SetAppVersion(const QString &version);
};

// The version the program entry stores and the version check sends.
inline constexpr const char *AppVersionConstant = "1.0.24";

// Points ApiBaseUrl at a test server while the object lives. Only tests make one; the
// program has no file, option or environment variable for the URL.
class TApiBaseUrlTestOverride {
public:
    explicit TApiBaseUrlTestOverride(const QString &url);
    ~TApiBaseUrlTestOverride();
    TApiBaseUrlTestOverride(const TApiBaseUrlTestOverride &) = delete;
    TApiBaseUrlTestOverride &operator=(const TApiBaseUrlTestOverride &) = delete;

private:
    QString m_previous;
};
