#pragma once

#include "core/app_exception.h"

#include <QJsonObject>
#include <QString>

#include <chrono>

// What a tenant access token must name: its issuer and audience, and how much clock drift
// between this device and the server is tolerated.
struct AuthConfig
{
    QString issuer;
    QString audience;
    std::chrono::seconds clockSkew{90};

    // The issuer is the origin of the built-in cloud API base.
    static AuthConfig dev();
    static QString issuerFromBase(const QString &base);
};

// A token whose text is not a JWT at all.
class JwtFormatException : public AppException
{
public:
    using AppException::AppException;
    QString toString() const override { return QStringLiteral("FormatException: ") + message(); }
};

// A well-formed token whose claims are not acceptable.
class JwtClaimException : public AppException
{
public:
    using AppException::AppException;
    QString toString() const override { return QStringLiteral("JwtClaimException: ") + message(); }
};

class JwtUtils
{
public:
    // The claims of `token`; throws JwtFormatException ("Invalid token", "Illegal base64url string",
    // or a JSON that is not an object).
    static QJsonObject decodePayload(const QString &token);
    // A numeric claim as whole seconds: an integer, or text holding one; anything else is 0.
    static qint64 secondsClaim(const QJsonValue &value);

private:
    static QByteArray decodeBase64(QString part);
};

// Sanity checks on tokens the server signs and verifies; no signature check happens here.
class JwtClaimValidator
{
public:
    explicit JwtClaimValidator(AuthConfig config = AuthConfig::dev());

    // Throws JwtClaimException or JwtFormatException.
    void validate(const QString &accessToken) const;

private:
    AuthConfig m_config;
};
