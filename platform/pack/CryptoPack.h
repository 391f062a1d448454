#pragma once
// The crypto pack, on OpenSSL 3: AES in six modes, SHA-2 and SHA-3 hashing with HMAC, the
// SP 800-185 functions (cSHAKE, KMAC, TupleHash), and the text converters around them.
//
// Every class reads its plain input as text in inputFormat (raw: the text itself, as UTF-8
// when Unicode is yesUni, else one byte per character; any other format: the bytes it
// decodes to) and writes its binary output in outputFormat. A ciphertext or MAC is read in
// outputFormat too: an object reads back what it writes.
//
// AES: keyLength 128, 192 or 256 bits; the key is decoded from inputFormat like the data and
// must have keyLength / 8 bytes. The IV is 16 characters, one byte each. With a random IV the
// 16 IV bytes lead the ciphertext; GCM appends its 16-byte tag. Random bytes come from
// RAND_bytes. Keys never appear in an error text.

#include "System.Classes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>

#include <vector>

// How binary data is written as text.
enum class TConvertType : int { base64, hexa, base64url, base32, raw, noFormat, tc_Decimal, tc_C_Hex };
// How text becomes bytes: noUni one byte per character (the low byte), yesUni UTF-8.
enum class TUnicode : int { noUni, yesUni };

class TCryptoConverter {
public:
    TCryptoConverter() = delete;

    // raw and noFormat give the raw text: one character per byte.
    static QString Encode(QByteArrayView bytes, TConvertType type);
    // Raises EConvertError for text that is not in the format.
    static QByteArray Decode(const QString &text, TConvertType type);

    static QString RawText(QByteArrayView bytes);
    static QByteArray RawBytes(const QString &text);
};

// Fills the buffer from the system's secure generator; raises when it cannot.
void CryptoRandomBytes(void *buffer, int count);
QByteArray CryptoRandomBytes(int count);

// The settings every pack class shares.
class TCryptoPackBase : public TComponent {
    Q_OBJECT
    Q_PROPERTY(int inputFormat READ inputFormat WRITE SetInputFormat)
    Q_PROPERTY(int outputFormat READ outputFormat WRITE SetOutputFormat)
    Q_PROPERTY(int Unicode READ Unicode WRITE SetUnicode)

public:
    explicit TCryptoPackBase(TComponent *owner = nullptr) : TComponent(owner) {}

    int inputFormat() const { return int(FInputFormat); }
    void SetInputFormat(int value) { FInputFormat = CheckedFormat(value); }
    int outputFormat() const { return int(FOutputFormat); }
    void SetOutputFormat(int value) { FOutputFormat = CheckedFormat(value); }
    int Unicode() const { return int(FUnicode); }
    void SetUnicode(int value);

    TConvertType InputFormat() const { return FInputFormat; }
    TConvertType OutputFormat() const { return FOutputFormat; }

    // Plain text in inputFormat to bytes (see the header comment).
    QByteArray PlainTextToBytes(const QString &text) const;
    // Bytes back to text: UTF-8 when Unicode is yesUni, else one character per byte.
    QString BytesToPlainText(QByteArrayView bytes) const;
    // Binary output written / read in outputFormat.
    QString EncodeOutput(QByteArrayView bytes) const;
    QByteArray DecodeOutput(const QString &text) const;

protected:
    static TConvertType CheckedFormat(int value);

    TConvertType FInputFormat = TConvertType::raw;
    TConvertType FOutputFormat = TConvertType::hexa;
    TUnicode FUnicode = TUnicode::yesUni;
};

enum class TAESMode : int { ECB, CBC, OFB, CTR, CTS, GCM };
enum class TAESIVMode : int { random, userDefined };
enum class TAESPadding : int { PKCS7, none };

class TAESEncryption : public TCryptoPackBase {
    Q_OBJECT
    Q_PROPERTY(QString key READ key WRITE SetKey)
    Q_PROPERTY(QString IV READ IV WRITE SetIV)
    Q_PROPERTY(int keyLength READ keyLength WRITE SetKeyLength)
    Q_PROPERTY(int Endian READ Endian WRITE SetEndian)

public:
    Q_INVOKABLE TAESEncryption() { FOutputFormat = TConvertType::raw; }

    QString key() const { return FKey; }
    void SetKey(const QString &value) { FKey = value; }
    QString IV() const { return FIV; }
    void SetIV(const QString &value) { FIV = value; }
    int keyLength() const { return FKeyLength; }
    // 128, 192 or 256; raises "Unsupported key length" otherwise.
    void SetKeyLength(int bits);
    // Byte order of the pack's word-based converters; kept for scripts, AES itself has none.
    int Endian() const { return FEndian; }
    void SetEndian(int value) { FEndian = value; }

    TAESMode Mode() const { return FMode; }
    void SetMode(TAESMode mode) { FMode = mode; }
    TAESIVMode IVMode() const { return FIVMode; }
    void SetIVMode(TAESIVMode mode) { FIVMode = mode; }
    TAESPadding Padding() const { return FPadding; }
    void SetPadding(TAESPadding padding) { FPadding = padding; }

    // Text in inputFormat to ciphertext in outputFormat, and back (the result as text by
    // Unicode).
    Q_INVOKABLE virtual QString Encrypt(const QString &s);
    Q_INVOKABLE virtual QString Decrypt(const QString &s);

    // The same on bytes, with the mode, IV mode and padding as set.
    QByteArray EncryptBytes(QByteArrayView plain) const;
    QByteArray DecryptBytes(QByteArrayView cipher) const;

    // The key as bytes: decoded from inputFormat; raises "Keylength incorrect, must be N"
    // (N bytes) when it has another length.
    QByteArray KeyBytes() const;
    // The IV text's 16 bytes; raises "IV length incorrect, must be 16" otherwise.
    QByteArray IVBytes() const;

private:
    QString FKey;
    QString FIV;
    int FKeyLength = 128;
    int FEndian = 0;
    TAESMode FMode = TAESMode::CBC;
    TAESIVMode FIVMode = TAESIVMode::random;
    TAESPadding FPadding = TAESPadding::PKCS7;
};

// Runs AES in one mode over data in one go. iv is 16 bytes (unused by ECB); a GCM tag is
// appended on encryption and checked on decryption. No padding is added or removed here.
QByteArray AESCrypt(TAESMode mode, QByteArrayView key, QByteArrayView iv, QByteArrayView data, bool encrypt);
// AES in CFB mode with 128-bit feedback; any data length (the last segment may be short).
QByteArray AESCfb128(QByteArrayView key, QByteArrayView iv, QByteArrayView data, bool encrypt);

// The same as a stream: consecutive Update calls continue one another, so a message can be
// processed in pieces without gathering it first.
class TAESCfb128Stream {
public:
    TAESCfb128Stream(QByteArrayView key, QByteArrayView iv, bool encrypt);
    ~TAESCfb128Stream();
    TAESCfb128Stream(const TAESCfb128Stream &) = delete;
    TAESCfb128Stream &operator=(const TAESCfb128Stream &) = delete;

    // out may be in; count bytes each.
    void Update(const char *in, char *out, qsizetype count);

private:
    struct evp_cipher_ctx_st *FCtx = nullptr;
    bool FEncrypt;
};

// Hashing shared by the SHA-2 and SHA-3 classes: the digest is the subclass's choice.
class TCryptoHashBase : public TCryptoPackBase {
    Q_OBJECT

public:
    explicit TCryptoHashBase(TComponent *owner = nullptr) : TCryptoPackBase(owner) {}

    // Digest of the text (inputFormat) in outputFormat.
    Q_INVOKABLE QString Hash(const QString &s) const;
    // Digest of a file's bytes; raises EFOpenError when it cannot be read.
    Q_INVOKABLE QString HashFile(const QString &fileName) const;
    // HMAC of the text with the key (both read like plain text), in outputFormat.
    Q_INVOKABLE QString HMAC(const QString &s, const QString &key) const;
    // Whether mac (in outputFormat) is the HMAC of the text; compared in constant time.
    Q_INVOKABLE bool VerifyHMAC(const QString &s, const QString &key, const QString &mac) const;

    QByteArray HashBytes(QByteArrayView data) const;
    QByteArray HMACBytes(QByteArrayView data, QByteArrayView key) const;

protected:
    // The OpenSSL name of the digest in use ("SHA256", "SHA3-256").
    virtual const char *DigestName() const = 0;
};

class TSHA2Hash : public TCryptoHashBase {
    Q_OBJECT
    Q_PROPERTY(int hashSizeBits READ hashSizeBits WRITE SetHashSizeBits)

public:
    Q_INVOKABLE TSHA2Hash() = default;

    int hashSizeBits() const { return FBits; }
    // 256, 384 or 512; raises "Unsupported hash size" otherwise.
    void SetHashSizeBits(int bits);

protected:
    const char *DigestName() const override;

private:
    int FBits = 256;
};

class TSHA3Hash : public TCryptoHashBase {
    Q_OBJECT
    Q_PROPERTY(int hashSizeBits READ hashSizeBits WRITE SetHashSizeBits)

public:
    Q_INVOKABLE TSHA3Hash() = default;

    int hashSizeBits() const { return FBits; }
    // 224, 256, 384 or 512; raises "Unsupported hash size" otherwise.
    void SetHashSizeBits(int bits);

    // cSHAKE of the text with a function name and a customization text (UTF-8), outputBits
    // long (a whole number of bytes); strength 128 or 256 picks cSHAKE128 or cSHAKE256.
    Q_INVOKABLE QString cSHAKEHash(const QString &s, const QString &functionName, const QString &customization,
                                   int outputBits, int strength = 256) const;
    // KMAC (KMACXOF with xof) of the text under the key (read like plain text).
    Q_INVOKABLE QString KMACHash(const QString &s, const QString &key, const QString &customization, int outputBits,
                                 int strength = 256, bool xof = false) const;
    // TupleHash (TupleHashXOF with xof) of the texts, each read like plain text.
    Q_INVOKABLE QString TupleHash(const QStringList &items, const QString &customization, int outputBits,
                                  int strength = 256, bool xof = false) const;

    // The functions on bytes. outBytes > 0; strength 128 or 256, else EArgumentException.
    static QByteArray CShake(QByteArrayView data, QByteArrayView functionName, QByteArrayView customization,
                             int outBytes, int strength);
    static QByteArray Kmac(QByteArrayView key, QByteArrayView data, QByteArrayView customization, int outBytes,
                           int strength, bool xof);
    static QByteArray TupleHashBytes(const std::vector<QByteArray> &items, QByteArrayView customization,
                                     int outBytes, int strength, bool xof);

protected:
    const char *DigestName() const override;

private:
    int FBits = 256;
};
