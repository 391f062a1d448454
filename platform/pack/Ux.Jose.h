#pragma once
// The JOSE units: a JSON web token (header and claims) and the builder that signs it into
// the compact form (base64url header, claims and signature joined by dots) with HMAC-SHA-2,
// and checks such a token.
//
// Verification takes the one algorithm the caller expects: a token whose header names
// another ("none" included) is refused before any signature is computed, and signatures are
// compared in constant time.

#include "System.Classes.h"
#include "System.JSON.h"

#include <QByteArrayView>
#include <QVariant>

#include <memory>

enum class TJOSEAlgorithmId : int { HS256, HS384, HS512 };

class TJWT : public TComponent {
    Q_OBJECT

public:
    Q_INVOKABLE TJWT();
    ~TJWT() override;

    TJSONObject &Header() { return *FHeader; }
    const TJSONObject &Header() const { return *FHeader; }
    TJSONObject &Claims() { return *FClaims; }
    const TJSONObject &Claims() const { return *FClaims; }

    // Sets one claim, replacing one of the same name: texts, numbers, Booleans, null and
    // lists of those become their JSON counterparts.
    void SetClaimValue(const QString &name, const QVariant &value);
    // The claims as compact JSON.
    Q_INVOKABLE QString ClaimsJSON() const { return FClaims->ToString(); }

    // Whether token is a compact token signed with secret (UTF-8) by the algorithm of
    // hashType (256, 384, 512); on success its claims replace this token's.
    Q_INVOKABLE bool VerifyToken(const QString &token, const QString &secret, int hashType);

private:
    std::unique_ptr<TJSONObject> FHeader;
    std::unique_ptr<TJSONObject> FClaims;
};

class TJOSE {
public:
    TJOSE() = delete;

    static const char *AlgorithmName(TJOSEAlgorithmId algorithm);
    // The compact serialisation of token signed with key; "alg" in the header is set to the
    // algorithm.
    static QString SHACompactToken(QByteArrayView key, TJWT &token, TJOSEAlgorithmId algorithm);
    // Checks a compact token against key and the one expected algorithm; on success fills
    // claims (when given) with the token's claims.
    static bool Verify(const QString &compact, QByteArrayView key, TJOSEAlgorithmId algorithm,
                       std::unique_ptr<TJSONObject> *claims = nullptr);
};
