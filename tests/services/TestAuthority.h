#pragma once
// A certificate authority made once per test run and a server certificate for 127.0.0.1 that it
// signed, kept as files in a private folder: the TLS test servers (cpp-httplib, mosquitto) read
// them, and clients trust the authority (THTTPTrust, SSL_CERT_FILE). StrangerFile holds another
// self-signed authority that signed nothing here.

#include "StandInCertificates.h"

#include <QFile>
#include <QTemporaryDir>

#include <httplib.h>

#include <memory>

struct TTestAuthority {
    QTemporaryDir Dir;
    TStandInAuthority Made;
    QString AuthorityFile, ServerCertificateFile, ServerKeyFile, StrangerFile;

    static const TTestAuthority &Get()
    {
        static const TTestAuthority authority;
        return authority;
    }

    // A cpp-httplib server: plain, or over TLS with the server certificate above.
    static std::unique_ptr<httplib::Server> NewServer(bool tls)
    {
        if (!tls)
            return std::make_unique<httplib::Server>();
        const TTestAuthority &a = Get();
        return std::make_unique<httplib::SSLServer>(a.ServerCertificateFile.toLocal8Bit().constData(),
                                                    a.ServerKeyFile.toLocal8Bit().constData());
    }

private:
    TTestAuthority()
    {
        const QString folder = Dir.filePath(QStringLiteral("authority"));
        Made = LoadOrMakeAuthority(folder);
        AuthorityFile = folder + QStringLiteral("/ca.pem");
        ServerCertificateFile = folder + QStringLiteral("/server.pem");
        ServerKeyFile = folder + QStringLiteral("/server-key.pem");
        StrangerFile = Dir.filePath(QStringLiteral("stranger.pem"));
        QFile stranger(StrangerFile);
        if (stranger.open(QIODevice::WriteOnly))
            stranger.write(MakeSelfSignedIdentity().CertificatePem);
    }
};
