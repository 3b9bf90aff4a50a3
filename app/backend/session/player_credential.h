#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// The claims of a child device's player credential: a JWT whose claims have "role" "player",
// "loginMode" "player-pairing", "uid" "player:<playerId>" and string "sessionId" and "tenantId".
// Any other token, or one that cannot be decoded, gives none.
std::optional<QJsonObject> playerCredential(const std::optional<QString> &token);
