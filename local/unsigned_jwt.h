#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

// Unsigned test tokens of the form header.payload.sig; nothing in the app checks signatures.
inline QString base64UrlPart(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

inline QString mintJwt(const QByteArray &payload)
{
    return base64UrlPart(R"({"alg":"none","typ":"JWT"})") + QLatin1Char('.') + base64UrlPart(payload)
        + QStringLiteral(".sig");
}

inline QString mintJwt(const QJsonObject &claims)
{
    return mintJwt(QJsonDocument(claims).toJson(QJsonDocument::Compact));
}

// A token naming user `uid` of `tenant` (and `centre`, when given).
inline QString identityJwt(const QString &uid, const QString &tenant, const QString &centre = {})
{
    QJsonObject claims{{QStringLiteral("uid"), uid}, {QStringLiteral("tenantId"), tenant}};
    if (!centre.isEmpty())
        claims.insert(QStringLiteral("centreId"), centre);
    return mintJwt(claims);
}
