#include "SQLiteCipher.h"

#include <openssl/evp.h>
#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

#include <mutex>
#include <new>

// SQLCipher's crypto provider interface, as the pinned engine source declares it (its digest is
// checked when the build is configured, so the layout cannot drift under this file).
extern "C" {
struct sqlcipher_provider {
    int (*init)(void);
    void (*shutdown)(void);
    const char *(*get_provider_name)(void *ctx);
    int (*add_random)(void *ctx, const void *buffer, int length);
    int (*random)(void *ctx, void *buffer, int length);
    int (*hmac)(void *ctx, int algorithm, const unsigned char *hmac_key, int key_sz, const unsigned char *in,
                int in_sz, const unsigned char *in2, int in2_sz, unsigned char *out);
    int (*kdf)(void *ctx, int algorithm, const unsigned char *pass, int pass_sz, const unsigned char *salt,
               int salt_sz, int workfactor, int key_sz, unsigned char *key);
    int (*cipher)(void *ctx, int mode, const unsigned char *key, int key_sz, const unsigned char *iv,
                  const unsigned char *in, int in_sz, unsigned char *out);
    const char *(*get_cipher)(void *ctx);
    int (*get_key_sz)(void *ctx);
    int (*get_iv_sz)(void *ctx);
    int (*get_block_sz)(void *ctx);
    int (*get_hmac_sz)(void *ctx, int algorithm);
    int (*ctx_init)(void **ctx);
    int (*ctx_free)(void **ctx);
    int (*fips_status)(void *ctx);
    const char *(*get_provider_version)(void *ctx);
    sqlcipher_provider *next;
};
sqlcipher_provider *sqlcipher_get_provider(void);
}

namespace {

// One database's provider context: its page cipher and the context of SQLCipher's own provider.
struct TCipherContext {
    const EVP_CIPHER *Cipher;
    void *Base;
};

// The cipher the next context made on this thread gets (set by KeyDatabase around its key).
thread_local const EVP_CIPHER *NextCipher = nullptr;

sqlcipher_provider Base; // SQLCipher's own provider as it was
std::mutex InstallMutex;

const EVP_CIPHER *CipherOf(void *ctx)
{
    return ctx ? static_cast<TCipherContext *>(ctx)->Cipher : EVP_aes_256_cbc();
}

void *BaseOf(void *ctx)
{
    return ctx ? static_cast<TCipherContext *>(ctx)->Base : nullptr;
}

int ContextInit(void **ctx)
{
    auto *context = new (std::nothrow) TCipherContext{NextCipher ? NextCipher : EVP_aes_256_cbc(), nullptr};
    if (!context)
        return SQLITE_NOMEM;
    if (const int rc = Base.ctx_init(&context->Base); rc != SQLITE_OK) {
        delete context;
        return rc;
    }
    *ctx = context;
    return SQLITE_OK;
}

int ContextFree(void **ctx)
{
    auto *context = static_cast<TCipherContext *>(*ctx);
    void *base = BaseOf(context);
    const int rc = Base.ctx_free(&base);
    delete context;
    *ctx = nullptr;
    return rc;
}

// One page through the context's cipher, no padding (pages are whole blocks).
int Cipher(void *ctx, int mode, const unsigned char *key, int keySize, const unsigned char *iv,
           const unsigned char *in, int inSize, unsigned char *out)
{
    const EVP_CIPHER *cipher = CipherOf(ctx);
    if (keySize != EVP_CIPHER_key_length(cipher))
        return SQLITE_ERROR;
    EVP_CIPHER_CTX *e = EVP_CIPHER_CTX_new();
    if (!e)
        return SQLITE_NOMEM;
    int done = 0;
    int last = 0;
    const bool ok = EVP_CipherInit_ex(e, cipher, nullptr, key, iv, mode) == 1 && EVP_CIPHER_CTX_set_padding(e, 0) == 1
                    && EVP_CipherUpdate(e, out, &done, in, inSize) == 1
                    && EVP_CipherFinal_ex(e, out + done, &last) == 1 && done + last == inSize;
    EVP_CIPHER_CTX_free(e);
    return ok ? SQLITE_OK : SQLITE_ERROR;
}

const char *CipherName(void *ctx)
{
    return CipherOf(ctx) == EVP_aes_128_cbc() ? "aes-128-cbc" : "aes-256-cbc";
}

int KeySize(void *ctx) { return EVP_CIPHER_key_length(CipherOf(ctx)); }
int IvSize(void *ctx) { return EVP_CIPHER_iv_length(CipherOf(ctx)); }
int BlockSize(void *ctx) { return EVP_CIPHER_block_size(CipherOf(ctx)); }

// The rest of the provider is SQLCipher's own, handed its own context.
const char *ProviderName(void *ctx) { return Base.get_provider_name(BaseOf(ctx)); }
int AddRandom(void *ctx, const void *buffer, int length) { return Base.add_random(BaseOf(ctx), buffer, length); }
int Random(void *ctx, void *buffer, int length) { return Base.random(BaseOf(ctx), buffer, length); }
int Hmac(void *ctx, int algorithm, const unsigned char *key, int keySize, const unsigned char *in, int inSize,
         const unsigned char *in2, int in2Size, unsigned char *out)
{
    return Base.hmac(BaseOf(ctx), algorithm, key, keySize, in, inSize, in2, in2Size, out);
}
int Kdf(void *ctx, int algorithm, const unsigned char *pass, int passSize, const unsigned char *salt, int saltSize,
        int workFactor, int keySize, unsigned char *key)
{
    return Base.kdf(BaseOf(ctx), algorithm, pass, passSize, salt, saltSize, workFactor, keySize, key);
}
int HmacSize(void *ctx, int algorithm) { return Base.get_hmac_sz(BaseOf(ctx), algorithm); }
int FipsStatus(void *ctx) { return Base.fips_status(BaseOf(ctx)); }
const char *ProviderVersion(void *ctx) { return Base.get_provider_version(BaseOf(ctx)); }

// Extends the engine's registered provider in place (SQLCipher lets a program adjust it), once
// per provider: an engine shut down and started again registers a fresh one.
int InstallProvider()
{
    if (const int rc = sqlite3_initialize(); rc != SQLITE_OK)
        return rc;
    std::lock_guard lock(InstallMutex);
    sqlcipher_provider *p = sqlcipher_get_provider();
    if (!p)
        return SQLITE_ERROR;
    if (p->ctx_init == &ContextInit)
        return SQLITE_OK;
    Base = *p;
    p->get_provider_name = &ProviderName;
    p->add_random = &AddRandom;
    p->random = &Random;
    p->hmac = &Hmac;
    p->kdf = &Kdf;
    p->get_hmac_sz = &HmacSize;
    p->fips_status = &FipsStatus;
    p->get_provider_version = &ProviderVersion;
    p->cipher = &Cipher;
    p->get_cipher = &CipherName;
    p->get_key_sz = &KeySize;
    p->get_iv_sz = &IvSize;
    p->get_block_sz = &BlockSize;
    p->ctx_free = &ContextFree;
    p->ctx_init = &ContextInit; // last: it marks the provider as extended
    return SQLITE_OK;
}

} // namespace

int KeyDatabase(sqlite3 *db, const QByteArray &key, TPageCipher cipher)
{
    if (const int rc = InstallProvider(); rc != SQLITE_OK)
        return rc;
    NextCipher = cipher == TPageCipher::Aes128Cbc ? EVP_aes_128_cbc() : EVP_aes_256_cbc();
    const int rc = sqlite3_key(db, key.constData(), int(key.size()));
    NextCipher = nullptr;
    return rc;
}
