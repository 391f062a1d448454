#pragma once
// The stand-in's TLS identities, made with OpenSSL.
//
// Tests use one self-signed certificate for 127.0.0.1 per process. The stand-in program keeps
// a certificate authority of its own in its data folder and a server certificate it signed, so
// a client build can trust that authority once (it never has to trust the server's key).

#include <QByteArray>
#include <QString>

struct TStandInIdentity {
    QByteArray CertificatePem;
    QByteArray KeyPem;
};

struct TStandInAuthority {
    TStandInIdentity Authority; // "ca.pem", "ca-key.pem"
    TStandInIdentity Server;    // "server.pem", "server-key.pem", for 127.0.0.1
};

// A certificate for 127.0.0.1 that is its own authority, valid for two days.
TStandInIdentity MakeSelfSignedIdentity();

// Reads the four files from the folder, or makes and writes them (keys readable by the owner
// only) when the authority is missing. Raises Exception when the folder cannot take them.
TStandInAuthority LoadOrMakeAuthority(const QString &folder);
