/*
 * Makes P-256 keys and the X.509 certificates for them, and hands both out as PEM text. A key goes
 * from NewKey into NewCertificate, which fills in and signs the certificate, and Pem turns each
 * into bytes. One entry point stops there and keeps nothing on disk; the other stores an authority
 * and a server certificate signed by it in a folder and reads them back on later calls. Failed
 * key, extension and signing steps, and file errors, surface as Exception.
 */
#include "StandInCertificates.h"

#include "System.SysUtils.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <memory>

namespace {

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

// This throws on every call, so the code after a failed check can rely on its object being there.
void Fail(const char *what)
{
    throw Exception(QStringLiteral("stand-in certificates: %1").arg(QString::fromLatin1(what)));
}

// value uses OpenSSL's configuration syntax, where a leading "critical," sets the critical flag.
// The context names issuer and subject, which values such as "hash" are worked out from.
void AddExtension(X509 *cert, X509 *issuer, int nid, const char *value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        Fail("cannot make a certificate extension");
    // The certificate takes a copy, so ext is still ours to free. -1 appends it after the others.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

KeyPtr NewKey()
{
    KeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"), &EVP_PKEY_free);
    if (!key)
        Fail("cannot make a key");
    return key;
}

// A certificate for the subject's key, signed by the issuer (itself when issuer is null).
CertPtr NewCertificate(EVP_PKEY *key, const char *commonName, long days, bool authority, X509 *issuer,
                       EVP_PKEY *issuerKey)
{
    CertPtr cert(X509_new(), &X509_free);
    if (!cert)
        Fail("cannot make a certificate");
    // The field counts from zero, so 2 means version 3, the one that allows extensions.
    X509_set_version(cert.get(), 2);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    // Clearing the top bit, for example 0xf3 to 0x73, keeps the encoded serial number positive
    // within its 16 bytes.
    serial[0] &= 0x7f;
    BIGNUM *bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    // Starting an hour in the past lets clients whose clock is somewhat behind accept a new
    // certificate.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), days * 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME *name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>(commonName), -1,
                               -1, 0);
    // A certificate without an issuer signs itself. Its subject name must be filled in by now,
    // since the next line copies it as the issuer name.
    X509 *signer = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    if (authority) {
        AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature,keyCertSign,cRLSign");
    } else {
        AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        AddExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature");
        AddExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
    }
    // Clients match an IP address against this extension rather than the common name. The
    // self-signed certificates and the server's get it; an authority signed by another would not.
    if (!issuer || !authority)
        AddExtension(cert.get(), signer, NID_subject_alt_name, "IP:127.0.0.1");
    // "hash" is computed from the public key, so X509_set_pubkey has to come earlier.
    AddExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
    // Signing comes last because the signature covers all fields and extensions; a later change
    // would break it.
    if (!X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()))
        Fail("cannot sign a certificate");
    return cert;
}

QByteArray Pem(X509 *cert)
{
    BIO *bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char *bytes = nullptr;
    const long len = BIO_get_mem_data(bio, &bytes);
    // bytes points into the BIO's own buffer, so the copy must be made before BIO_free.
    QByteArray pem(bytes, int(len));
    BIO_free(bio);
    return pem;
}

QByteArray Pem(EVP_PKEY *key)
{
    BIO *bio = BIO_new(BIO_s_mem());
    // No cipher and no password are given, so the key text is unencrypted; WriteFile therefore
    // gets secret set for it.
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char *bytes = nullptr;
    const long len = BIO_get_mem_data(bio, &bytes);
    QByteArray pem(bytes, int(len));
    BIO_free(bio);
    return pem;
}

void WriteFile(const QString &path, const QByteArray &bytes, bool secret)
{
    // QSaveFile writes to a temporary file and puts it in place at commit, so a failure leaves an
    // existing file as it was. The permissions are narrowed before the first byte is written.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)
        || (secret && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        || file.write(bytes) != bytes.size() || !file.commit())
        throw Exception(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
}

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    return file.readAll();
}

} // namespace

TStandInIdentity MakeSelfSignedIdentity()
{
    const KeyPtr key = NewKey();
    const CertPtr cert = NewCertificate(key.get(), "127.0.0.1", 2, true, nullptr, nullptr);
    return {Pem(cert.get()), Pem(key.get())};
}

TStandInAuthority LoadOrMakeAuthority(const QString &folder)
{
    const QDir dir(folder);
    if (!QDir().mkpath(folder))
        throw Exception(QStringLiteral("cannot make the folder %1").arg(folder));
    // The positions matter: the reads and writes below pick the files by index.
    const QStringList names = {"ca.pem", "ca-key.pem", "server.pem", "server-key.pem"};
    // One missing file is enough to make all four anew, because a new key or certificate would not
    // fit the remaining ones. Clients must then trust the new authority.
    bool complete = true;
    for (const QString &name : names)
        complete = complete && QFile::exists(dir.filePath(name));
    if (complete)
        return {{ReadFile(dir.filePath(names[0])), ReadFile(dir.filePath(names[1]))},
                {ReadFile(dir.filePath(names[2])), ReadFile(dir.filePath(names[3]))}};

    const KeyPtr caKey = NewKey();
    const CertPtr ca = NewCertificate(caKey.get(), "Vandrel platform stand-in authority", 3650, true, nullptr, nullptr);
    const KeyPtr serverKey = NewKey();
    const CertPtr server = NewCertificate(serverKey.get(), "127.0.0.1", 825, false, ca.get(), caKey.get());
    const TStandInAuthority made{{Pem(ca.get()), Pem(caKey.get())}, {Pem(server.get()), Pem(serverKey.get())}};
    WriteFile(dir.filePath(names[1]), made.Authority.KeyPem, true);
    WriteFile(dir.filePath(names[3]), made.Server.KeyPem, true);
    WriteFile(dir.filePath(names[2]), made.Server.CertificatePem, false);
    WriteFile(dir.filePath(names[0]), made.Authority.CertificatePem, false); // last: marks the set complete
    return made;
}
