#pragma once
// The scripts' crypto classes: AES with integer-coded settings, SHA-2 and SHA-3 hashing, and
// HMAC-signed JSON web tokens, as thin subclasses of the crypto pack and the JOSE units.
//
// TVDAES validates AType (0-5 the pack's modes ECB, CBC, OFB, CTR, CTS, GCM; 16 CFB with
// 128-bit feedback, done here), IVMode (0 random, 1 the IV text, 2 all zeros) and paddingMode
// (0 PKCS#7, 1 and 2 none, 3 ISO 10126, done here) with Turkish messages and changes nothing
// on a refused value. A fresh object encrypts UTF-8 text with AES-128-CBC, a random IV and
// PKCS#7, and writes hexadecimal. The CFB path uses the same key bytes as every other path
// (decoded from inputFormat); random IVs and ISO 10126 filler come from RAND_bytes.
//
// The script members registered explicitly (AType, IVMode, paddingMode, Encrypt, Decrypt,
// DecryptStr on "TVDAES") act only on a TVDAES: on another object the getters give 0, the
// methods the empty text, and the setters do nothing.

#include "CryptoPack.h"
#include "Ux.Jose.h"

class TdiCustomScripter;
class TdiClass;

class TVDAES : public TAESEncryption {
    Q_OBJECT
    Q_PROPERTY(int AType READ AType WRITE SetAType)
    Q_PROPERTY(int IVMode READ GetIVMode WRITE SetScriptIVMode)
    Q_PROPERTY(int paddingMode READ paddingMode WRITE SetPaddingMode)

public:
    Q_INVOKABLE TVDAES();

    static constexpr int kCfb128 = 16;

    int AType() const { return FScriptAType; }
    // 0-5 or 16; raises "Geçersiz AType." otherwise.
    void SetAType(int value);
    int GetIVMode() const { return FScriptIVMode; }
    // 0, 1 or 2; raises "Geçersiz IVMode." otherwise.
    void SetScriptIVMode(int value);
    int paddingMode() const { return FScriptPadding; }
    // 0-3; raises "Geçersiz PaddingMode." otherwise.
    void SetPaddingMode(int value);

    Q_INVOKABLE QString Encrypt(const QString &s) override;
    Q_INVOKABLE QString Decrypt(const QString &s) override;
    Q_INVOKABLE QString DecryptStr(const QString &AValue) { return Decrypt(AValue); }

    // The CFB-128 path on bytes: padding, IV and IV placement as Encrypt does them.
    QByteArray EncryptCfbBytes(QByteArrayView plain) const;
    QByteArray DecryptCfbBytes(QByteArrayView cipher) const;

    // Padding of paddingMode 0 (PKCS#7) and 3 (ISO 10126): 1 to 16 bytes, always; other modes
    // pass the bytes through.
    QByteArray PadBlockData(QByteArrayView data) const;
    // Raises "AES padding is invalid." for a last byte of 0, above 16 or above the length (and,
    // for PKCS#7, padding bytes that differ from it).
    QByteArray UnpadBlockData(QByteArrayView data) const;
    // The padding a message of that length gets, and the length of the padding data ends with
    // (checked as UnpadBlockData does).
    QByteArray PaddingFor(qsizetype length) const;
    int PaddingLength(QByteArrayView data) const;

    // The script members registered on "TVDAES" besides its type information.
    static void RegisterScriptMembers(TdiClass &c);

private:
    int FScriptAType = 1;
    int FScriptIVMode = 0;
    int FScriptPadding = 0;
};

class TVDSHA2Hash : public TSHA2Hash {
    Q_OBJECT

public:
    Q_INVOKABLE TVDSHA2Hash() = default;
};

class TVDSHA3Hash : public TSHA3Hash {
    Q_OBJECT

public:
    Q_INVOKABLE TVDSHA3Hash() = default;
};

class TVDJWT : public TJWT {
    Q_OBJECT

public:
    Q_INVOKABLE TVDJWT() = default;

    Q_INVOKABLE void SetClaim(const QString &AName, const QVariant &AValue) { SetClaimValue(AName, AValue); }
    // HS256 for 256, HS384 for 384 (and 284), HS512 for 512, signed with the secret's UTF-8
    // bytes; any other hash type gives the empty text.
    Q_INVOKABLE QString CompactToken(const QString &ASecret, int AHashType);
};

// One object of each kind, made together and freed together.
class TVDCrypto : public TComponent {
    Q_OBJECT
    Q_PROPERTY(TVDAES *AES READ AES WRITE SetAES)
    Q_PROPERTY(TVDSHA3Hash *SHA3Hash READ SHA3Hash WRITE SetSHA3Hash)
    Q_PROPERTY(TVDSHA2Hash *SHA2Hash READ SHA2Hash WRITE SetSHA2Hash)
    Q_PROPERTY(TVDJWT *JWT READ JWT WRITE SetJWT)

public:
    Q_INVOKABLE TVDCrypto();
    ~TVDCrypto() override;

    TVDAES *AES() const { return FAES; }
    TVDSHA3Hash *SHA3Hash() const { return FSHA3Hash; }
    TVDSHA2Hash *SHA2Hash() const { return FSHA2Hash; }
    TVDJWT *JWT() const { return FJWT; }
    // Another object frees the one held and takes its place; the same object changes nothing.
    void SetAES(TVDAES *value) { Replace(FAES, value); }
    void SetSHA3Hash(TVDSHA3Hash *value) { Replace(FSHA3Hash, value); }
    void SetSHA2Hash(TVDSHA2Hash *value) { Replace(FSHA2Hash, value); }
    void SetJWT(TVDJWT *value) { Replace(FJWT, value); }

private:
    template <typename T>
    static void Replace(T *&field, T *value)
    {
        if (field == value)
            return;
        delete field;
        field = value;
        TLiveObjects::Hold(value); // the component's from now on, freed with it
    }

    TVDAES *FAES = nullptr;
    TVDSHA3Hash *FSHA3Hash = nullptr;
    TVDSHA2Hash *FSHA2Hash = nullptr;
    TVDJWT *FJWT = nullptr;
};
