/*
 * Turns text into bytes and back in several notations, and runs AES, SHA-2, SHA-3, HMAC, cSHAKE,
 * KMAC and TupleHash over those bytes through OpenSSL. The string methods share one path:
 * PlainTextToBytes reads the input by FInputFormat and FUnicode, a routine working on bytes does
 * the cryptography, and EncodeOutput writes the result in FOutputFormat. Decryption runs that path
 * backwards, from DecodeOutput to BytesToPlainText. The settings live in the object and are read
 * at each call, so they must be in place before it and must match between the two directions. Bad
 * settings, malformed text and failed OpenSSL set-up are reported as exceptions.
 */
#include "CryptoPack.h"

#include "System.SysUtils.h"

#include <QFile>
#include <QRegularExpression>

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <memory>

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";
constexpr char kBase32Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

// These deleters let unique_ptr free OpenSSL objects on every way out of a function, including the
// exceptions thrown halfway through a calculation.
struct TCipherCtxFree {
    void operator()(EVP_CIPHER_CTX *c) const { EVP_CIPHER_CTX_free(c); }
};
struct TMdCtxFree {
    void operator()(EVP_MD_CTX *c) const { EVP_MD_CTX_free(c); }
};
struct TCipherFree {
    void operator()(EVP_CIPHER *c) const { EVP_CIPHER_free(c); }
};
using TCipherCtx = std::unique_ptr<EVP_CIPHER_CTX, TCipherCtxFree>;
using TMdCtx = std::unique_ptr<EVP_MD_CTX, TMdCtxFree>;

[[noreturn]] void RaiseCrypto(const char *what)
{
    throw Exception(QStringLiteral("AES: %1 failed").arg(QLatin1String(what)));
}

// Gives 0 to 15 for a digit in either letter case and -1 for anything else, which DecodeHex uses
// as its error sign.
int HexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

QByteArray DecodeHex(const QString &text)
{
    QByteArray out;
    out.reserve(text.size() / 2);
    // The first digit of a pair waits here, and -1 means none is waiting. For "4 1" the 4 waits,
    // the blank is skipped, and 4 << 4 | 1 appends 0x41, so blanks may even split a pair.
    int high = -1;
    for (QChar c : text) {
        if (c.unicode() <= 0x20)
            continue;
        const int v = HexValue(c);
        if (v < 0)
            throw EConvertError(QStringLiteral("Invalid hexadecimal text"));
        if (high < 0) {
            high = v;
        } else {
            out.append(char(high << 4 | v));
            high = -1;
        }
    }
    if (high >= 0)
        throw EConvertError(QStringLiteral("Invalid hexadecimal text: odd number of digits"));
    return out;
}

QByteArray DecodeBase64(const QString &text, QByteArray::Base64Options options)
{
    QByteArray compact;
    compact.reserve(text.size());
    for (QChar c : text) {
        if (c.unicode() <= 0x20)
            continue;
        // This check must come before the narrowing to char: U+0141 cut to its low byte would be
        // 0x41 and pass for a valid 'A'.
        if (c.unicode() > 0x7F)
            throw EConvertError(QStringLiteral("Invalid Base64 text"));
        compact.append(char(c.unicode()));
    }
    // Without the abort option Qt skips characters outside the alphabet and returns whatever is
    // left. With it such text is an error, which is why blanks and line breaks were taken out
    // beforehand.
    const auto result = QByteArray::fromBase64Encoding(compact, options | QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        throw EConvertError(QStringLiteral("Invalid Base64 text"));
    return *result;
}

QString EncodeBase32(QByteArrayView bytes)
{
    QString out;
    // Every started group of 5 bytes becomes 8 characters: 1 byte reserves 8, 6 bytes reserve 16.
    out.reserve((bytes.size() + 4) / 5 * 8);
    quint64 buffer = 0;
    int bits = 0;
    for (char b : bytes) {
        // Only the lowest bits of the buffer still count. Older ones have been written already,
        // and they drop off the top of the 64-bit value or are masked out by the & 31.
        buffer = buffer << 8 | quint8(b);
        bits += 8;
        while (bits >= 5) {
            bits -= 5;
            out.append(QLatin1Char(kBase32Alphabet[(buffer >> bits) & 31]));
        }
    }
    // The leftover bits are moved to the top of a last group of five. The single byte 0xFF first
    // gives 31 ('7') and leaves 111, which becomes 11100 = 28 ('4'); filling up to eight
    // characters then gives "74======".
    if (bits > 0)
        out.append(QLatin1Char(kBase32Alphabet[(buffer << (5 - bits)) & 31]));
    while (out.size() % 8)
        out.append(QLatin1Char('='));
    return out;
}

QByteArray DecodeBase32(const QString &text)
{
    QByteArray out;
    quint64 buffer = 0;
    int bits = 0;
    bool padding = false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u <= 0x20)
            continue;
        if (u == '=') {
            // Padding may only end the text: after the first '=' nothing but blanks and further
            // '=' is accepted, and a later letter or digit raises the error below.
            padding = true;
            continue;
        }
        int v = -1;
        if (u >= 'A' && u <= 'Z')
            v = u - 'A';
        else if (u >= 'a' && u <= 'z')
            v = u - 'a';
        else if (u >= '2' && u <= '7')
            v = u - '2' + 26;
        if (v < 0 || padding)
            throw EConvertError(QStringLiteral("Invalid Base32 text"));
        buffer = buffer << 5 | quint64(v);
        bits += 5;
        // Five bits come in per character and a byte goes out once eight are there. For "74" the
        // buffer holds 31 << 5 | 28 = 1020 with 10 bits; shifting by 2 gives 255. The two bits
        // left at the end are filling and are dropped.
        if (bits >= 8) {
            bits -= 8;
            out.append(char((buffer >> bits) & 0xFF));
        }
    }
    return out;
}

// Byte values written as numbers (decimal, or C-style "0x.." hexadecimal), separated by
// blanks or commas.
QByteArray DecodeNumbers(const QString &text, bool cHex)
{
    QByteArray out;
    // Runs of blanks and commas count as one separator and empty parts are skipped, so both "10
    // 255" and "0x0a, 0xff", the forms Encode writes, can be read back.
    const QStringList parts = text.split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        bool ok = false;
        uint value = 0;
        if (cHex) {
            if (!part.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
                throw EConvertError(QStringLiteral("Invalid C hexadecimal text"));
            value = part.mid(2).toUInt(&ok, 16);
        } else {
            value = part.toUInt(&ok, 10);
        }
        // A bare "0x" leaves an empty string for toUInt, which clears ok, so it ends here together
        // with numbers above 255.
        if (!ok || value > 255)
            throw EConvertError(cHex ? QStringLiteral("Invalid C hexadecimal text") : QStringLiteral("Invalid decimal text"));
        out.append(char(value));
    }
    return out;
}

QByteArray Utf8(const QString &text)
{
    return text.toUtf8();
}

// Builds the OpenSSL name from the key size and mode, such as "AES-256-GCM" for 32 bytes. A key
// size AES does not have gives a name that cannot be fetched and so raises the error. With cfb
// set, mode is ignored. The caller owns the result and must free it.
EVP_CIPHER *FetchCipher(TAESMode mode, int keyBytes, bool cfb = false)
{
    const int bits = keyBytes * 8;
    QByteArray name;
    if (cfb) {
        name = QByteArray("AES-") + QByteArray::number(bits) + "-CFB";
    } else {
        // Indexed by the value of TAESMode, so the names must stay in the order of that
        // enumeration.
        static const char *const kModes[] = {"ECB", "CBC", "OFB", "CTR", "CBC-CTS", "GCM"};
        name = QByteArray("AES-") + QByteArray::number(bits) + '-' + kModes[int(mode)];
    }
    EVP_CIPHER *cipher = EVP_CIPHER_fetch(nullptr, name.constData(), nullptr);
    if (!cipher)
        RaiseCrypto("cipher set-up");
    return cipher;
}

// Keccak's rate in bytes for a strength of 128 or 256 bits.
int KeccakRate(int strength)
{
    // The state has 1600 bits, of which twice the strength is held back: (1600 - 256) / 8 = 168
    // and (1600 - 512) / 8 = 136. Any strength other than 128 gets 136, so CheckStrength has to
    // run first.
    return strength == 128 ? 168 : 136;
}

void CheckStrength(int strength, int outBytes)
{
    if (strength != 128 && strength != 256)
        throw EArgumentException(QStringLiteral("Unsupported strength %1 (128 or 256)").arg(strength));
    if (outBytes <= 0)
        throw EArgumentException(QStringLiteral("The output length must be a positive number of bytes"));
}

// left_encode / right_encode: the shortest big-endian bytes of x with their count before or
// after them.
void AppendEncoded(QByteArray &out, quint64 x, bool left)
{
    unsigned char bytes[8];
    int n = 0;
    // The loop body runs at least once, so zero still takes one byte: 01 00 encoded left, 00 01
    // encoded right. The bytes are gathered lowest first and written in reverse; 256 becomes 02 01
    // 00 on the left and 01 00 02 on the right.
    do {
        bytes[n++] = static_cast<unsigned char>(x & 0xFF);
        x >>= 8;
    } while (x);
    if (left)
        out.append(char(n));
    for (int i = n - 1; i >= 0; --i)
        out.append(char(bytes[i]));
    if (!left)
        out.append(char(n));
}

// The length goes in front in bits, not bytes: "KMAC" becomes 01 20 and its four letters, and an
// empty string becomes 01 00. This keeps neighbouring strings from running into each other.
void AppendEncodedString(QByteArray &out, QByteArrayView s)
{
    AppendEncoded(out, quint64(s.size()) * 8, true);
    out.append(s.data(), s.size());
}

// bytepad(x, w): left_encode(w) || x, padded with zeros to a multiple of w.
QByteArray BytePad(const QByteArray &x, int w)
{
    QByteArray out;
    AppendEncoded(out, quint64(w), true);
    out.append(x);
    // A length that is already a multiple of w gets no zeros at all.
    while (out.size() % w)
        out.append('\0');
    return out;
}

// Turns a length in bits into whole bytes: 256 gives 32, while 100, zero and negative lengths are
// refused.
int OutBytes(int outputBits)
{
    if (outputBits <= 0 || outputBits % 8)
        throw EArgumentException(QStringLiteral("The output length must be a positive multiple of 8 bits"));
    return outputBits / 8;
}

} // namespace

// --- Converters -------------------------------------------------------------------------------------

QString TCryptoConverter::RawText(QByteArrayView bytes)
{
    // Latin-1 maps each byte to the character with the same number, so any byte sequence, zeros
    // included, survives the way through RawText and RawBytes.
    return QString::fromLatin1(bytes.data(), bytes.size());
}

QByteArray TCryptoConverter::RawBytes(const QString &text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    // Only the low byte of each UTF-16 unit is kept, so the conversion is exact up to U+00FF;
    // U+20AC would become 0xAC.
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = char(text[i].unicode() & 0xFF);
    return out;
}

QString TCryptoConverter::Encode(QByteArrayView bytes, TConvertType type)
{
    switch (type) {
    case TConvertType::base64:
        // fromRawData wraps the caller's bytes without copying them. That holds here because the
        // wrapper is gone by the end of the statement.
        return QString::fromLatin1(QByteArray::fromRawData(bytes.data(), bytes.size()).toBase64());
    case TConvertType::base64url:
        return QString::fromLatin1(QByteArray::fromRawData(bytes.data(), bytes.size())
                                       .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    case TConvertType::hexa: {
        QString out(bytes.size() * 2, Qt::Uninitialized);
        QChar *p = out.data();
        for (char b : bytes) {
            *p++ = QLatin1Char(kHexDigits[quint8(b) >> 4]);
            *p++ = QLatin1Char(kHexDigits[quint8(b) & 15]);
        }
        return out;
    }
    case TConvertType::base32: return EncodeBase32(bytes);
    case TConvertType::tc_Decimal:
    case TConvertType::tc_C_Hex: {
        QStringList parts;
        parts.reserve(bytes.size());
        // The detour through quint8 keeps bytes from 0x80 up positive where char is signed: 0xFF
        // is written as 255 or 0xff, not as a negative number.
        for (char b : bytes)
            parts.append(type == TConvertType::tc_Decimal ? QString::number(uint(quint8(b)))
                                                         : QStringLiteral("0x%1").arg(uint(quint8(b)), 2, 16, QLatin1Char('0')));
        return parts.join(type == TConvertType::tc_Decimal ? QStringLiteral(" ") : QStringLiteral(", "));
    }
    case TConvertType::raw:
    case TConvertType::noFormat: break;
    }
    return RawText(bytes);
}

QByteArray TCryptoConverter::Decode(const QString &text, TConvertType type)
{
    switch (type) {
    case TConvertType::base64: return DecodeBase64(text, QByteArray::Base64Encoding);
    case TConvertType::base64url: return DecodeBase64(text, QByteArray::Base64UrlEncoding);
    case TConvertType::hexa: return DecodeHex(text);
    case TConvertType::base32: return DecodeBase32(text);
    case TConvertType::tc_Decimal: return DecodeNumbers(text, false);
    case TConvertType::tc_C_Hex: return DecodeNumbers(text, true);
    case TConvertType::raw:
    case TConvertType::noFormat: break;
    }
    return RawBytes(text);
}

void CryptoRandomBytes(void *buffer, int count)
{
    // RAND_bytes reports success only as 1. Any other answer must stop the caller, or the unfilled
    // buffer would be used as if it were random. A count of zero leaves the buffer alone.
    if (count > 0 && RAND_bytes(static_cast<unsigned char *>(buffer), count) != 1)
        throw Exception(QStringLiteral("The secure random generator failed"));
}

QByteArray CryptoRandomBytes(int count)
{
    QByteArray out(count, Qt::Uninitialized);
    CryptoRandomBytes(out.data(), count);
    return out;
}

// --- Shared settings -------------------------------------------------------------------------------

TConvertType TCryptoPackBase::CheckedFormat(int value)
{
    // Accepts the span from base64 to tc_C_Hex in the enumeration's order. A conversion type added
    // outside that span is refused until these bounds are changed.
    if (value < int(TConvertType::base64) || value > int(TConvertType::tc_C_Hex))
        throw EArgumentOutOfRangeException(QStringLiteral("Unsupported conversion type %1").arg(value));
    return TConvertType(value);
}

void TCryptoPackBase::SetUnicode(int value)
{
    if (value != int(TUnicode::noUni) && value != int(TUnicode::yesUni))
        throw EArgumentOutOfRangeException(QStringLiteral("Unsupported Unicode setting %1").arg(value));
    FUnicode = TUnicode(value);
}

QByteArray TCryptoPackBase::PlainTextToBytes(const QString &text) const
{
    // A notation such as hexa or base64 already names exact bytes, so FUnicode matters only for
    // raw and noFormat input. Keys and HMAC codes' input pass through here as well and follow the
    // same settings.
    if (FInputFormat != TConvertType::raw && FInputFormat != TConvertType::noFormat)
        return TCryptoConverter::Decode(text, FInputFormat);
    return FUnicode == TUnicode::yesUni ? Utf8(text) : TCryptoConverter::RawBytes(text);
}

QString TCryptoPackBase::BytesToPlainText(QByteArrayView bytes) const
{
    // FInputFormat plays no part on the way back: data entered as hexa is decrypted to text, not
    // to hexadecimal digits.
    return FUnicode == TUnicode::yesUni ? QString::fromUtf8(bytes) : TCryptoConverter::RawText(bytes);
}

QString TCryptoPackBase::EncodeOutput(QByteArrayView bytes) const
{
    return bytes.isEmpty() ? QString() : TCryptoConverter::Encode(bytes, FOutputFormat);
}

QByteArray TCryptoPackBase::DecodeOutput(const QString &text) const
{
    return TCryptoConverter::Decode(text, FOutputFormat);
}

// --- AES -------------------------------------------------------------------------------------------

QByteArray AESCrypt(TAESMode mode, QByteArrayView key, QByteArrayView iv, QByteArrayView data, bool encrypt)
{
    // Runs one whole message through AES. Padding and the stored IV are the business of
    // EncryptBytes and DecryptBytes; only the GCM tag is handled here, as the last 16 bytes of the
    // encrypted data. The iv must hold 16 bytes in every mode but ECB, which takes none.
    constexpr int kTag = 16;
    std::unique_ptr<EVP_CIPHER, TCipherFree> cipher(FetchCipher(mode, int(key.size())));
    TCipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        RaiseCrypto("context set-up");
    const auto *k = reinterpret_cast<const unsigned char *>(key.data());
    const auto *v = mode == TAESMode::ECB ? nullptr : reinterpret_cast<const unsigned char *>(iv.data());
    QByteArrayView body = data;
    if (mode == TAESMode::GCM && !encrypt) {
        if (data.size() < kTag)
            throw Exception(QStringLiteral("AES ciphertext is too short."));
        // The tag is not ciphertext: from 48 bytes received, 32 are decrypted and the last 16 are
        // handed over as the expected tag.
        body = data.first(data.size() - kTag);
    }
    // GCM takes the whole 16-byte IV: its length is set before the IV is given.
    size_t ivLength = 16;
    OSSL_PARAM params[2] = {OSSL_PARAM_construct_size_t(OSSL_CIPHER_PARAM_AEAD_IVLEN, &ivLength), OSSL_PARAM_END};
    // Set-up takes two steps because the IV length can only be set once the cipher is chosen, and
    // must be known before the IV is read. The first call gives cipher and length, the second key
    // and IV.
    if (EVP_CipherInit_ex2(ctx.get(), cipher.get(), nullptr, nullptr, encrypt ? 1 : 0,
                           mode == TAESMode::GCM ? params : nullptr) != 1
        || EVP_CipherInit_ex2(ctx.get(), nullptr, k, v, encrypt ? 1 : 0, nullptr) != 1)
        RaiseCrypto("cipher set-up");
    // OpenSSL would otherwise add and strip its own block padding, on top of what EncryptBytes has
    // already appended.
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    if (mode == TAESMode::GCM && !encrypt) {
        void *tag = const_cast<char *>(data.data() + body.size());
        if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTag, tag) != 1)
            RaiseCrypto("tag set-up");
    }
    if ((mode == TAESMode::ECB || mode == TAESMode::CBC) && body.size() % 16)
        throw Exception(QStringLiteral("AES data length must be a multiple of 16 without padding"));
    if (mode == TAESMode::CTS && body.size() < 16)
        throw Exception(QStringLiteral("AES data must be at least 16 bytes in CTS mode"));
    // Leaves a spare block beyond the input for the cipher and, when encrypting with GCM, room for
    // the tag; resize later cuts the array to what was written.
    QByteArray out(body.size() + 16 + (mode == TAESMode::GCM && encrypt ? kTag : 0), Qt::Uninitialized);
    auto *o = reinterpret_cast<unsigned char *>(out.data());
    int written = 0;
    int last = 0;
    // The message goes in with a single call, which the CTS mode depends on: it rearranges the
    // last blocks and cannot continue over several updates.
    if (EVP_CipherUpdate(ctx.get(), o, &written, reinterpret_cast<const unsigned char *>(body.data()), int(body.size())) != 1)
        RaiseCrypto(encrypt ? "encryption" : "decryption");
    // For GCM decryption this is the step that compares the tag. The bytes already in out must not
    // reach the caller unless it succeeds, and the exception sees to that.
    if (EVP_CipherFinal_ex(ctx.get(), o + written, &last) != 1) {
        if (mode == TAESMode::GCM && !encrypt)
            throw Exception(QStringLiteral("AES authentication failed: the data or its tag was changed."));
        RaiseCrypto(encrypt ? "encryption" : "decryption");
    }
    written += last;
    if (mode == TAESMode::GCM && encrypt) {
        if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTag, o + written) != 1)
            RaiseCrypto("tag");
        written += kTag;
    }
    out.resize(written);
    return out;
}

TAESCfb128Stream::TAESCfb128Stream(QByteArrayView key, QByteArrayView iv, bool encrypt) : FEncrypt(encrypt)
{
    if (iv.size() != 16)
        throw Exception(QStringLiteral("IV length incorrect, must be 16"));
    std::unique_ptr<EVP_CIPHER, TCipherFree> cipher(FetchCipher(TAESMode::ECB, int(key.size()), true));
    FCtx = EVP_CIPHER_CTX_new();
    if (!FCtx || EVP_CipherInit_ex2(FCtx, cipher.get(), reinterpret_cast<const unsigned char *>(key.data()),
                                    reinterpret_cast<const unsigned char *>(iv.data()), encrypt ? 1 : 0, nullptr) != 1) {
        // The destructor does not run for an object whose constructor throws, so the context is
        // freed here. Freeing a null pointer does nothing.
        EVP_CIPHER_CTX_free(FCtx);
        RaiseCrypto("cipher set-up");
    }
}

TAESCfb128Stream::~TAESCfb128Stream()
{
    EVP_CIPHER_CTX_free(FCtx); // wipes the key schedule
}

void TAESCfb128Stream::Update(const char *in, char *out, qsizetype count)
{
    // EVP takes int lengths: go in slices so any size is safe.
    constexpr qsizetype kSlice = qsizetype(1) << 30;
    // CFB gives one byte out for each byte in, so written moves both pointers on equally and out
    // needs room for count bytes. The context keeps its place in the key stream, even inside a
    // block, so neither the slices nor separate calls have to end on a multiple of 16.
    for (qsizetype done = 0; done < count;) {
        const int n = int(std::min(kSlice, count - done));
        int written = 0;
        if (EVP_CipherUpdate(FCtx, reinterpret_cast<unsigned char *>(out + done), &written,
                             reinterpret_cast<const unsigned char *>(in + done), n) != 1)
            RaiseCrypto(FEncrypt ? "encryption" : "decryption");
        done += written;
    }
}

QByteArray AESCfb128(QByteArrayView key, QByteArrayView iv, QByteArrayView data, bool encrypt)
{
    TAESCfb128Stream stream(key, iv, encrypt);
    QByteArray out(data.size(), Qt::Uninitialized);
    stream.Update(data.data(), out.data(), data.size());
    return out;
}

void TAESEncryption::SetKeyLength(int bits)
{
    if (bits != 128 && bits != 192 && bits != 256)
        throw EArgumentOutOfRangeException(QStringLiteral("Unsupported key length"));
    FKeyLength = bits;
}

QByteArray TAESEncryption::KeyBytes() const
{
    QByteArray key = PlainTextToBytes(FKey);
    // The length is checked after conversion: a 256-bit key must come to 32 bytes, which is 64
    // digits when FInputFormat is hexa. The returned copy is the caller's to wipe.
    if (key.size() != FKeyLength / 8) {
        OPENSSL_cleanse(key.data(), size_t(key.size()));
        throw Exception(QStringLiteral("Keylength incorrect, must be %1").arg(FKeyLength / 8));
    }
    return key;
}

QByteArray TAESEncryption::IVBytes() const
{
    // The IV is read as 16 characters, one byte each, whatever FInputFormat says. With a fixed IV
    // this check also applies in ECB mode, although AESCrypt then ignores the value.
    if (FIV.size() != 16)
        throw Exception(QStringLiteral("IV length incorrect, must be 16"));
    return TCryptoConverter::RawBytes(FIV);
}

QByteArray TAESEncryption::EncryptBytes(QByteArrayView plain) const
{
    QByteArray key = KeyBytes();
    const bool random = FIVMode == TAESIVMode::random;
    const QByteArray iv = random ? CryptoRandomBytes(16) : IVBytes();
    QByteArray data(plain.data(), plain.size());
    if (FPadding == TAESPadding::PKCS7) {
        // n runs from 1 to 16 and is never 0, so decryption always finds padding to remove: 5
        // bytes get eleven bytes of 11, and 16 bytes get a full extra block of 16s.
        const int n = 16 - int(data.size() % 16);
        data.append(n, char(n));
    }
    QByteArray out = AESCrypt(FMode, key, iv, data, true);
    OPENSSL_cleanse(key.data(), size_t(key.size()));
    // A random IV travels in front of the ciphertext, where DecryptBytes looks for it. Five padded
    // bytes in CBC mode thus come to 16 + 16 = 32 bytes. Both sides must use the same FIVMode.
    return random ? iv + out : out;
}

QByteArray TAESEncryption::DecryptBytes(QByteArrayView cipher) const
{
    QByteArray key = KeyBytes();
    QByteArray iv;
    if (FIVMode == TAESIVMode::random) {
        if (cipher.size() < 16)
            throw Exception(QStringLiteral("AES ciphertext is too short."));
        iv = cipher.first(16).toByteArray();
        cipher = cipher.sliced(16);
    } else {
        iv = IVBytes();
    }
    QByteArray out;
    // The key copy has to be wiped on failure too, for instance when the GCM tag does not match,
    // so the exception is held up for that and then passed on.
    try {
        out = AESCrypt(FMode, key, iv, cipher, false);
    } catch (...) {
        OPENSSL_cleanse(key.data(), size_t(key.size()));
        throw;
    }
    OPENSSL_cleanse(key.data(), size_t(key.size()));
    if (FPadding == TAESPadding::PKCS7) {
        // The last byte tells how many bytes were added, and each of them must hold that same
        // number. Empty output gives n = 0 and is refused, since padded data has at least one
        // block.
        const int n = out.isEmpty() ? 0 : quint8(out.back());
        bool ok = n >= 1 && n <= 16 && n <= out.size();
        for (int i = 0; ok && i < n; ++i)
            ok = quint8(out[out.size() - 1 - i]) == n;
        if (!ok)
            throw Exception(QStringLiteral("AES padding is invalid."));
        out.chop(n);
    }
    return out;
}

QString TAESEncryption::Encrypt(const QString &s)
{
    return EncodeOutput(EncryptBytes(PlainTextToBytes(s)));
}

QString TAESEncryption::Decrypt(const QString &s)
{
    return BytesToPlainText(DecryptBytes(DecodeOutput(s)));
}

// --- Hashes ----------------------------------------------------------------------------------------

QByteArray TCryptoHashBase::HashBytes(QByteArrayView data) const
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    size_t length = 0;
    if (EVP_Q_digest(nullptr, DigestName(), nullptr, data.data(), size_t(data.size()), digest, &length) != 1)
        throw Exception(QStringLiteral("Hash failed"));
    return QByteArray(reinterpret_cast<const char *>(digest), int(length));
}

QByteArray TCryptoHashBase::HMACBytes(QByteArrayView data, QByteArrayView key) const
{
    unsigned char mac[EVP_MAX_MD_SIZE];
    size_t length = 0;
    // An empty view may carry a null pointer, which OpenSSL can take as no key given. Pointing at
    // a real byte with length 0 says that the key is there and is empty.
    static const unsigned char kEmpty = 0;
    const void *k = key.isEmpty() ? static_cast<const void *>(&kEmpty) : key.data();
    if (!EVP_Q_mac(nullptr, "HMAC", nullptr, DigestName(), nullptr, k, size_t(key.size()),
                   reinterpret_cast<const unsigned char *>(data.data()), size_t(data.size()), mac, sizeof mac, &length))
        throw Exception(QStringLiteral("HMAC failed"));
    return QByteArray(reinterpret_cast<const char *>(mac), int(length));
}

QString TCryptoHashBase::Hash(const QString &s) const
{
    return EncodeOutput(HashBytes(PlainTextToBytes(s)));
}

QString TCryptoHashBase::HashFile(const QString &fileName) const
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    TMdCtx ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex2(ctx.get(), EVP_get_digestbyname(DigestName()), nullptr) != 1)
        throw Exception(QStringLiteral("Hash failed"));
    // Reading in pieces of 1 MiB keeps memory use the same for any file size. The file's bytes are
    // hashed as they are, without FInputFormat or FUnicode.
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(buffer.data(), buffer.size());
        if (n < 0)
            throw EReadError(QStringLiteral("Cannot read file \"%1\". %2").arg(fileName, file.errorString()));
        if (n == 0)
            break;
        EVP_DigestUpdate(ctx.get(), buffer.constData(), size_t(n));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1)
        throw Exception(QStringLiteral("Hash failed"));
    return EncodeOutput(QByteArrayView(reinterpret_cast<const char *>(digest), qsizetype(length)));
}

QString TCryptoHashBase::HMAC(const QString &s, const QString &key) const
{
    return EncodeOutput(HMACBytes(PlainTextToBytes(s), PlainTextToBytes(key)));
}

bool TCryptoHashBase::VerifyHMAC(const QString &s, const QString &key, const QString &mac) const
{
    QByteArray given;
    // A code that is not valid in FOutputFormat counts as a mismatch and gives false. The
    // conversion of s and key stays outside the try, so malformed input there still raises its
    // exception.
    try {
        given = DecodeOutput(mac);
    } catch (const EConvertError &) {
        return false;
    }
    const QByteArray expected = HMACBytes(PlainTextToBytes(s), PlainTextToBytes(key));
    // The bytes are compared, not their text, so the letter case of hexadecimal digits does not
    // matter. CRYPTO_memcmp takes the same time wherever the first difference lies; it needs equal
    // lengths, hence the size test before it.
    return given.size() == expected.size() && CRYPTO_memcmp(given.constData(), expected.constData(), size_t(given.size())) == 0;
}

void TSHA2Hash::SetHashSizeBits(int bits)
{
    if (bits != 256 && bits != 384 && bits != 512)
        throw Exception(QStringLiteral("Unsupported hash size"));
    FBits = bits;
}

const char *TSHA2Hash::DigestName() const
{
    return FBits == 512 ? "SHA512" : FBits == 384 ? "SHA384" : "SHA256";
}

void TSHA3Hash::SetHashSizeBits(int bits)
{
    if (bits != 224 && bits != 256 && bits != 384 && bits != 512)
        throw Exception(QStringLiteral("Unsupported hash size"));
    FBits = bits;
}

const char *TSHA3Hash::DigestName() const
{
    return FBits == 512 ? "SHA3-512" : FBits == 384 ? "SHA3-384" : FBits == 224 ? "SHA3-224" : "SHA3-256";
}

// cSHAKE(X, L, N, S) = SHAKE(X, L) when N and S are empty, else
// Keccak[c](bytepad(encode_string(N) || encode_string(S), rate) || X || 00, L). OpenSSL's
// KECCAK-KMAC digests are exactly that Keccak with the 00 suffix.
QByteArray TSHA3Hash::CShake(QByteArrayView data, QByteArrayView functionName, QByteArrayView customization,
                             int outBytes, int strength)
{
    CheckStrength(strength, outBytes);
    const bool plain = functionName.isEmpty() && customization.isEmpty();
    const char *name = plain ? (strength == 128 ? "SHAKE128" : "SHAKE256")
                             : (strength == 128 ? "KECCAK-KMAC-128" : "KECCAK-KMAC-256");
    EVP_MD *md = EVP_MD_fetch(nullptr, name, nullptr);
    TMdCtx ctx(EVP_MD_CTX_new());
    const bool ready = md && ctx && EVP_DigestInit_ex2(ctx.get(), md, nullptr) == 1;
    // The context holds its own reference after initialisation, so md can be released before the
    // result is tested, which covers success and failure with one call.
    EVP_MD_free(md);
    if (!ready)
        throw Exception(QStringLiteral("cSHAKE is not available"));
    if (!plain) {
        QByteArray prefix;
        AppendEncodedString(prefix, functionName);
        AppendEncodedString(prefix, customization);
        // The prefix fills whole Keccak blocks, so the data starts on a fresh one. For "KMAC"
        // without customization at strength 128 it is 01 A8, then 01 20 and four letters, then 01
        // 00: 10 bytes, padded with zeros to 168.
        const QByteArray padded = BytePad(prefix, KeccakRate(strength));
        EVP_DigestUpdate(ctx.get(), padded.constData(), size_t(padded.size()));
    }
    EVP_DigestUpdate(ctx.get(), data.data(), size_t(data.size()));
    QByteArray out(outBytes, Qt::Uninitialized);
    if (EVP_DigestFinalXOF(ctx.get(), reinterpret_cast<unsigned char *>(out.data()), size_t(outBytes)) != 1)
        throw Exception(QStringLiteral("cSHAKE failed"));
    return out;
}

// KMAC(K, X, L, S) = cSHAKE(bytepad(encode_string(K), rate) || X || right_encode(L), L, "KMAC", S);
// the XOF form encodes L as 0.
QByteArray TSHA3Hash::Kmac(QByteArrayView key, QByteArrayView data, QByteArrayView customization, int outBytes,
                           int strength, bool xof)
{
    CheckStrength(strength, outBytes);
    QByteArray encodedKey;
    AppendEncodedString(encodedKey, key);
    QByteArray input = BytePad(encodedKey, KeccakRate(strength));
    OPENSSL_cleanse(encodedKey.data(), size_t(encodedKey.size()));
    input.append(data.data(), data.size());
    // The output length is part of the input: 32 bytes append 01 00 02, so asking for another
    // length changes the whole result. The XOF form appends 00 01 for every length, which makes a
    // shorter output the beginning of a longer one.
    AppendEncoded(input, xof ? 0 : quint64(outBytes) * 8, false);
    QByteArray out = CShake(input, "KMAC", customization, outBytes, strength);
    // input starts with the key, so it is wiped as soon as CShake has absorbed it.
    OPENSSL_cleanse(input.data(), size_t(input.size()));
    return out;
}

// TupleHash(X, L, S) = cSHAKE(encode_string(X1) || ... || encode_string(Xn) || right_encode(L),
// L, "TupleHash", S); the XOF form encodes L as 0.
QByteArray TSHA3Hash::TupleHashBytes(const std::vector<QByteArray> &items, QByteArrayView customization,
                                     int outBytes, int strength, bool xof)
{
    CheckStrength(strength, outBytes);
    QByteArray input;
    // Each item carries its own length, so the borders between items count: "ab", "c" and "a",
    // "bc" give different hashes although the joined text is the same. An empty item still adds 01
    // 00.
    for (const QByteArray &item : items)
        AppendEncodedString(input, item);
    AppendEncoded(input, xof ? 0 : quint64(outBytes) * 8, false);
    return CShake(input, "TupleHash", customization, outBytes, strength);
}

QString TSHA3Hash::cSHAKEHash(const QString &s, const QString &functionName, const QString &customization,
                              int outputBits, int strength) const
{
    // Only s follows the input settings; the function name and customization are always taken as
    // UTF-8.
    return EncodeOutput(CShake(PlainTextToBytes(s), Utf8(functionName), Utf8(customization), OutBytes(outputBits), strength));
}

QString TSHA3Hash::KMACHash(const QString &s, const QString &key, const QString &customization, int outputBits,
                            int strength, bool xof) const
{
    // Kmac takes the key before the data, the reverse of this method's own parameters. Both are
    // converted by the input settings, so with hexa the key must be hexadecimal as well.
    return EncodeOutput(Kmac(PlainTextToBytes(key), PlainTextToBytes(s), Utf8(customization), OutBytes(outputBits),
                             strength, xof));
}

QString TSHA3Hash::TupleHash(const QStringList &items, const QString &customization, int outputBits, int strength,
                             bool xof) const
{
    std::vector<QByteArray> bytes;
    bytes.reserve(std::size_t(items.size()));
    for (const QString &item : items)
        bytes.push_back(PlainTextToBytes(item));
    return EncodeOutput(TupleHashBytes(bytes, Utf8(customization), OutBytes(outputBits), strength, xof));
}
