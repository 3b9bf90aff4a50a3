#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// Reading the claims of the app's own stored tokens. Nothing here checks a signature: the claims
// only partition local data and pick routes; the server verifies every call.
namespace jwt {

// The claims of a token of exactly three "."-separated parts: the middle part as base64url
// (padding restored), strict UTF-8 and a JSON object. Anything else gives none.
std::optional<QJsonObject> decodeClaims(const QString &token);

// Exactly three "."-separated parts, whatever they hold.
bool hasThreeParts(const QString &token);

// The compact JSON text [user, tenant, centre-or-null] named by the claims ("uid" else "sub",
// "tenantId", "centreId" else "franchiseSlug"); none unless user and tenant are both named.
std::optional<QString> scopeOfClaims(const QJsonObject &claims);

// The first of `tokens` that names a scope gives it; none when no token does.
std::optional<QString> scopeOfTokens(const QStringList &tokens);

// The compact JSON text of the three-element scope array.
QString scopeText(const QString &user, const QString &tenant, const QString &centre);

} // namespace jwt
