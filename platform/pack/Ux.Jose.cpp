/*
 * Signs JSON web tokens with HMAC-SHA-2 through OpenSSL and checks them. SHACompactToken turns a
 * token's header and claims into two base64url parts, signs the text of those parts and appends
 * the signature as a third. Verify goes the other way: it splits, decodes, compares the algorithm,
 * recomputes the signature over the parts as they arrived, and parses the claims last. VerifyToken
 * wraps it for a text secret and puts the claims into the token object on success.
 */
#include "Ux.Jose.h"

#include <QStringList>

#include <optional>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace {

QByteArray Base64Url(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// Has to stay in step with AlgorithmName: one picks the digest that signs, the other the name that
// goes into the header. A value outside the enumeration falls through to SHA-256 in both.
const char *DigestOf(TJOSEAlgorithmId algorithm)
{
    switch (algorithm) {
    case TJOSEAlgorithmId::HS384: return "SHA384";
    case TJOSEAlgorithmId::HS512: return "SHA512";
    case TJOSEAlgorithmId::HS256: break;
    }
    return "SHA256";
}

// Returns the raw MAC, 32, 48 or 64 bytes long by algorithm. An empty result means that OpenSSL
// failed, and both callers test for it.
QByteArray Sign(QByteArrayView key, const QByteArray &input, TJOSEAlgorithmId algorithm)
{
    unsigned char mac[EVP_MAX_MD_SIZE];
    size_t length = 0;
    // An empty view may hold a null pointer, so an empty key is passed as the address of this byte
    // with length 0.
    static const unsigned char kEmpty = 0;
    if (!EVP_Q_mac(nullptr, "HMAC", nullptr, DigestOf(algorithm), nullptr,
                   key.isEmpty() ? static_cast<const void *>(&kEmpty) : key.data(),
                   size_t(key.size()), reinterpret_cast<const unsigned char *>(input.constData()), size_t(input.size()),
                   mac, sizeof mac, &length))
        return {};
    return QByteArray(reinterpret_cast<const char *>(mac), int(length));
}

std::unique_ptr<TJSONValue> ClaimValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr: return std::make_unique<TJSONNull>();
    case QMetaType::Bool: return std::make_unique<TJSONBool>(value.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar:
    case QMetaType::SChar: return std::make_unique<TJSONNumber>(qint64(value.toLongLong()));
    // Unsigned 64-bit values go through text because qint64 cannot hold the upper half:
    // 18446744073709551615 would turn into -1.
    case QMetaType::ULongLong:
    case QMetaType::ULong: return TJSONNumber::FromText(QString::number(value.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float: return std::make_unique<TJSONNumber>(value.toDouble());
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        auto array = std::make_unique<TJSONArray>();
        // Each item goes through this same function, so lists may nest.
        for (const QVariant &item : value.toList())
            array->Add(ClaimValue(item));
        return array;
    }
    default: break;
    }
    if (value.isNull())
        return std::make_unique<TJSONNull>();
    return std::make_unique<TJSONString>(value.toString());
}

} // namespace

TJWT::TJWT() : FHeader(std::make_unique<TJSONObject>()), FClaims(std::make_unique<TJSONObject>())
{
    FHeader->AddPair(QStringLiteral("typ"), QStringLiteral("JWT"));
}

TJWT::~TJWT() = default;

void TJWT::SetClaimValue(const QString &name, const QVariant &value)
{
    // Replace in place so the claims keep the order in which they were first set.
    std::unique_ptr<TJSONObject> claims = std::make_unique<TJSONObject>();
    bool replaced = false;
    for (int i = 0; i < FClaims->Count(); ++i) {
        const TJSONMember pair = FClaims->Pairs(i);
        if (!replaced && pair.JsonString() == name) {
            claims->AddPair(name, ClaimValue(value));
            replaced = true;
        } else {
            claims->AddPair(pair.JsonString(), pair.JsonValue()->Clone());
        }
    }
    if (!replaced)
        claims->AddPair(name, ClaimValue(value));
    // The old object is destroyed here, which is why its values were cloned above. A reference
    // taken from Claims() before this call dangles afterwards.
    FClaims = std::move(claims);
}

bool TJWT::VerifyToken(const QString &token, const QString &secret, int hashType)
{
    const TJOSEAlgorithmId algorithm = hashType == 512   ? TJOSEAlgorithmId::HS512
                                       : hashType == 384 ? TJOSEAlgorithmId::HS384
                                                         : TJOSEAlgorithmId::HS256;
    // The choice above maps an unknown number to HS256, so this test has to come before the
    // algorithm is used.
    if (hashType != 256 && hashType != 384 && hashType != 512)
        return false;
    QByteArray key = secret.toUtf8();
    std::unique_ptr<TJSONObject> claims;
    const bool ok = TJOSE::Verify(token, key, algorithm, &claims);
    // Wipes the UTF-8 copy of the secret whether or not the token passed; the caller's string is
    // left as it is.
    OPENSSL_cleanse(key.data(), size_t(key.size()));
    if (ok)
        FClaims = std::move(claims);
    return ok;
}

const char *TJOSE::AlgorithmName(TJOSEAlgorithmId algorithm)
{
    switch (algorithm) {
    case TJOSEAlgorithmId::HS384: return "HS384";
    case TJOSEAlgorithmId::HS512: return "HS512";
    case TJOSEAlgorithmId::HS256: break;
    }
    return "HS256";
}

QString TJOSE::SHACompactToken(QByteArrayView key, TJWT &token, TJOSEAlgorithmId algorithm)
{
    // "alg" leads the header.
    auto header = std::make_unique<TJSONObject>();
    header->AddPair(QStringLiteral("alg"), QString::fromLatin1(AlgorithmName(algorithm)));
    for (int i = 0; i < token.Header().Count(); ++i) {
        const TJSONMember pair = token.Header().Pairs(i);
        // The token's own "alg" is dropped, as the header would otherwise carry the name twice.
        // The token's header object itself stays unchanged.
        if (pair.JsonString() != QLatin1String("alg"))
            header->AddPair(pair.JsonString(), pair.JsonValue()->Clone());
    }
    const QByteArray input =
        Base64Url(header->ToString().toUtf8()) + '.' + Base64Url(token.Claims().ToString().toUtf8());
    const QByteArray signature = Sign(key, input, algorithm);
    if (signature.isEmpty())
        return {};
    return QString::fromLatin1(input + '.' + Base64Url(signature));
}

bool TJOSE::Verify(const QString &compact, QByteArrayView key, TJOSEAlgorithmId algorithm,
                   std::unique_ptr<TJSONObject> *claims)
{
    const QStringList parts = compact.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 3)
        return false;
    // Gives nothing for malformed text. An empty part decodes to empty bytes, which is a success
    // here and is left to the later checks.
    const auto decode = [](const QString &part) -> std::optional<QByteArray> {
        for (QChar c : part)
            if (c.unicode() > 0x7F)
                return std::nullopt;
        // Without the abort option Qt skips characters that are not base64, and different texts
        // would decode to the same bytes.
        const auto result = QByteArray::fromBase64Encoding(part.toLatin1(), QByteArray::Base64UrlEncoding
                                                                                  | QByteArray::AbortOnBase64DecodingErrors);
        return result ? std::optional<QByteArray>(*result) : std::nullopt;
    };
    const auto headerBytes = decode(parts[0]);
    const auto claimBytes = decode(parts[1]);
    const auto signature = decode(parts[2]);
    if (!headerBytes || !claimBytes || !signature)
        return false;
    const std::unique_ptr<TJSONObject> header = TJSONObject::ParseObject(QString::fromUtf8(*headerBytes));
    if (!header)
        return false;
    // Only the algorithm asked for: never "none", never another one the token picks for itself.
    const TJSONValue *alg = header->GetValue(QStringLiteral("alg"));
    if (!alg || !alg->IsString() || alg->Value() != QLatin1String(AlgorithmName(algorithm)))
        return false;
    // The signature covers the encoded text as received. Writing the parsed JSON out again could
    // change spacing or order and so give another MAC.
    const QByteArray expected = Sign(key, parts[0].toLatin1() + '.' + parts[1].toLatin1(), algorithm);
    // An empty result has to fail by itself: an empty signature part would otherwise equal it, 0
    // bytes against 0. The sizes are compared first because CRYPTO_memcmp reads the same number of
    // bytes from both sides.
    if (expected.isEmpty() || signature->size() != expected.size()
        || CRYPTO_memcmp(signature->constData(), expected.constData(), size_t(expected.size())) != 0)
        return false;
    std::unique_ptr<TJSONObject> parsed = TJSONObject::ParseObject(QString::fromUtf8(*claimBytes));
    if (!parsed)
        return false;
    // The caller's pointer is written only here, so a refused token leaves it as it was.
    if (claims)
        *claims = std::move(parsed);
    return true;
}
