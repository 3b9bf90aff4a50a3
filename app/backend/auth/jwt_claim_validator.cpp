/*
 * Decodes a JWT's payload and checks its time, issuer and audience claims against an AuthConfig.
 * The validator has JwtUtils split the token and decode the middle part, then tests the claims in
 * a fixed order and throws at the first that fails, so the message names only that one. Text that
 * cannot be decoded raises JwtFormatException, while readable but unacceptable claims raise
 * JwtClaimException.
 */
#include "backend/auth/jwt_claim_validator.h"

#include "core/app_config.h"
#include "core/clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

#include <cmath>

AuthConfig AuthConfig::dev()
{
    return AuthConfig{issuerFromBase(AppConfig::cloudApiOrigin()), QStringLiteral("kestrova_app"), std::chrono::seconds(90)};
}

// Keeps scheme, host and an explicit port and drops the rest: a base with port 8443 and path /v1
// keeps the port and loses the path. Text that does not parse as a URL comes back unchanged.
QString AuthConfig::issuerFromBase(const QString &base)
{
    const QUrl url(base, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme().isEmpty() && url.authority().isEmpty()))
        return base;
    QString origin = url.scheme() + QStringLiteral("://") + url.host();
    if (url.port() != -1)
        origin += QLatin1Char(':') + QString::number(url.port());
    return origin;
}

QByteArray JwtUtils::decodeBase64(QString part)
{
    part.replace(QLatin1Char('-'), QLatin1Char('+')).replace(QLatin1Char('_'), QLatin1Char('/'));
    // JWT parts come without padding, so it is restored from the length: 6 characters get two '='
    // and decode to 4 bytes. A remainder of 1 cannot encode a whole byte and is rejected.
    switch (part.size() % 4) {
    case 0: break;
    case 2: part += QStringLiteral("=="); break;
    case 3: part += QLatin1Char('='); break;
    default: throw JwtFormatException(QStringLiteral("Illegal base64url string"));
    }
    // Without the abort option Qt skips characters outside the alphabet and would decode damaged
    // text to other bytes.
    const auto decoded = QByteArray::fromBase64Encoding(part.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw JwtFormatException(QStringLiteral("Illegal base64url string"));
    return *decoded;
}

QJsonObject JwtUtils::decodePayload(const QString &token)
{
    const QStringList parts = token.split(QLatin1Char('.'));
    // Header and payload are enough here; the signature part is neither required nor looked at.
    if (parts.size() < 2)
        throw JwtFormatException(QStringLiteral("Invalid token"));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(decodeBase64(parts.at(1)), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw JwtFormatException(QStringLiteral("Invalid token payload"));
    return document.object();
}

qint64 JwtUtils::secondsClaim(const QJsonValue &value)
{
    if (value.isDouble()) {
        // The bound stays below 2^53, up to which a double holds every integer exactly, so the
        // cast loses nothing.
        const double number = value.toDouble();
        // A fraction is not a valid NumericDate here; it reads as 0 (long expired).
        if (std::isfinite(number) && std::floor(number) == number && std::abs(number) < 9.0e15)
            return static_cast<qint64>(number);
        return 0;
    }
    if (value.isString()) {
        bool ok = false;
        const qint64 parsed = value.toString().toLongLong(&ok);
        return ok ? parsed : 0;
    }
    return 0;
}

namespace {
// Gives any JSON value a text form, so that a claim of an unexpected type can still be compared or
// quoted in an error message.
QString claimText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 17);
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.isNull() || value.isUndefined())
        return QStringLiteral("null");
    return QString::fromUtf8(value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                                             : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
}
} // namespace

JwtClaimValidator::JwtClaimValidator(AuthConfig config) : m_config(std::move(config)) {}

void JwtClaimValidator::validate(const QString &accessToken) const
{
    const QJsonObject claims = JwtUtils::decodePayload(accessToken);
    const qint64 now = Clock::nowMs() / 1000;
    const qint64 skew = m_config.clockSkew.count();

    // Tested apart from its value, because a missing claim would also read as 0 and be reported as
    // expired.
    if (!claims.contains(QLatin1String("exp")))
        throw JwtClaimException(QStringLiteral("Token missing expiration (exp) claim"));
    // The skew extends the lifetime: with exp 1000 and a skew of 90 the token passes up to second
    // 1090 and fails from 1091.
    if (now > JwtUtils::secondsClaim(claims.value(QLatin1String("exp"))) + skew)
        throw JwtClaimException(QStringLiteral("Token is expired"));

    const QJsonValue iss = claims.value(QLatin1String("iss"));
    if (!iss.isString() || iss.toString() != m_config.issuer)
        throw JwtClaimException(QStringLiteral("Unexpected issuer: ") + claimText(iss));

    if (!claims.contains(QLatin1String("aud")))
        throw JwtClaimException(QStringLiteral("Token missing audience claim"));
    const QJsonValue aud = claims.value(QLatin1String("aud"));
    if (aud.isArray()) {
        bool allowed = false;
        // One matching entry is enough; an empty array matches nothing and is refused.
        for (const QJsonValue &entry : aud.toArray())
            allowed = allowed || claimText(entry) == m_config.audience;
        if (!allowed)
            throw JwtClaimException(QStringLiteral("Audience not allowed"));
    } else if (claimText(aud) != m_config.audience) {
        throw JwtClaimException(QStringLiteral("Audience mismatch"));
    }

    // nbf and iat are optional, and the skew works in the token's favour: with a value of 1000 and
    // a skew of 90, either claim passes from second 910 on.
    if (claims.contains(QLatin1String("nbf")) && now < JwtUtils::secondsClaim(claims.value(QLatin1String("nbf"))) - skew)
        throw JwtClaimException(QStringLiteral("Token not valid yet"));
    if (claims.contains(QLatin1String("iat")) && JwtUtils::secondsClaim(claims.value(QLatin1String("iat"))) > now + skew)
        throw JwtClaimException(QStringLiteral("Token issue time in the future"));
}
