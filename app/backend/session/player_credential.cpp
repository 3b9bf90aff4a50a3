/*
 * Decodes a token's claims and returns them only when they describe a paired player.
 */
#include "backend/session/player_credential.h"

#include "platform/auth/jwt_claims.h"
#include "core/utils/json_read.h"

std::optional<QJsonObject> playerCredential(const std::optional<QString> &token)
{
    if (!token)
        return std::nullopt;
    const std::optional<QJsonObject> claims = jwt::decodeClaims(*token);
    if (!claims)
        return std::nullopt;

    const QJsonValue playerId = claims->value(QLatin1String("playerId"));
    // Without a player id there is nothing for "uid" to name.
    if (!playerId.isString() && !playerId.isDouble())
        return std::nullopt;
    // Claims are compared as JSON values, so a missing or differently typed one fails the match.
    // With playerId "p7" the uid has to be "player:p7"; sessionId and tenantId only have to be
    // strings.
    const bool isPlayer = claims->value(QLatin1String("role")) == QJsonValue(QStringLiteral("player"))
        && claims->value(QLatin1String("loginMode")) == QJsonValue(QStringLiteral("player-pairing"))
        && claims->value(QLatin1String("uid")) == QJsonValue(QStringLiteral("player:") + textOf(playerId))
        && claims->value(QLatin1String("sessionId")).isString()
        && claims->value(QLatin1String("tenantId")).isString();
    if (!isPlayer)
        return std::nullopt;
    return claims;
}
