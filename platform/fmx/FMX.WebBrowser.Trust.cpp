// The one certificate authority a browser trusts besides the system's (a local stand-in's).

#include "FMX.WebBrowser.h"

#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <memory>

namespace {

struct X509Free {
    void operator()(X509 *x) const { X509_free(x); }
};
struct StoreFree {
    void operator()(X509_STORE *s) const { X509_STORE_free(s); }
};
struct CtxFree {
    void operator()(X509_STORE_CTX *c) const { X509_STORE_CTX_free(c); }
};
// Frees the stack and every certificate still on it, so a pushed certificate must belong to the
// stack alone.
struct StackFree {
    void operator()(STACK_OF(X509) *s) const { sk_X509_pop_free(s, X509_free); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

X509Ptr FromDer(const QByteArray &der)
{
    // d2i_X509 moves the pointer it is given past what it read, so it gets this local one. Bytes
    // that do not parse give a null result.
    const auto *p = reinterpret_cast<const unsigned char *>(der.constData());
    return X509Ptr(d2i_X509(nullptr, &p, long(der.size())));
}

} // namespace

// Builds a store from the PEM text alone and verifies the first certificate of the chain against
// it for this host. Empty input and any step that fails answer false.
bool ChainTrustedByAuthority(const QList<QByteArray> &derChain, const QByteArray &authorityPem, const QString &host)
{
    if (derChain.isEmpty() || authorityPem.isEmpty() || host.isEmpty())
        return false;
    std::unique_ptr<X509_STORE, StoreFree> store(X509_STORE_new());
    if (!store)
        return false;
    // Every certificate of the PEM text is an anchor; nothing of the system's bundle is.
    {
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(authorityPem.constData(), int(authorityPem.size())),
                                                      &BIO_free);
        // The loop ends at the first read that yields no certificate, whether the text is over or
        // a block is damaged; anchors added before that still count.
        int anchors = 0;
        while (X509 *ca = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
            anchors += X509_STORE_add_cert(store.get(), ca) == 1 ? 1 : 0;
            // The store holds its own reference, so the one from the read is dropped whether or
            // not the add succeeded.
            X509_free(ca);
        }
        if (anchors == 0)
            return false;
    }
    X509Ptr leaf = FromDer(derChain.first());
    std::unique_ptr<STACK_OF(X509), StackFree> untrusted(sk_X509_new_null());
    if (!leaf || !untrusted)
        return false;
    // The remaining certificates only help to build a path from the leaf to an anchor; being in
    // this list does not make them trusted.
    for (qsizetype i = 1; i < derChain.size(); ++i) {
        X509Ptr link = FromDer(derChain[i]);
        if (!link || !sk_X509_push(untrusted.get(), link.get()))
            return false;
        // The push stores the bare pointer, so ownership is given up only once it has succeeded; a
        // failed push leaves link to free it.
        link.release();
    }
    // The context borrows the store, the leaf and the stack. Declared after them, it is destroyed
    // before them.
    std::unique_ptr<X509_STORE_CTX, CtxFree> ctx(X509_STORE_CTX_new());
    if (!ctx || X509_STORE_CTX_init(ctx.get(), store.get(), leaf.get(), untrusted.get()) != 1)
        return false;
    // The parameters belong to ctx and are not freed here. For "localhost" the IP call fails and
    // the name is set instead; for an IP address it succeeds and the name call is skipped.
    X509_VERIFY_PARAM *param = X509_STORE_CTX_get0_param(ctx.get());
    const QByteArray name = host.toUtf8();
    // An IP address must be the certificate's; any other host must be one of its names.
    if (X509_VERIFY_PARAM_set1_ip_asc(param, name.constData()) != 1 &&
        X509_VERIFY_PARAM_set1_host(param, name.constData(), size_t(name.size())) != 1)
        return false;
    // The result can also be negative on an internal error, so only exactly 1 counts as verified.
    return X509_verify_cert(ctx.get()) == 1;
}
