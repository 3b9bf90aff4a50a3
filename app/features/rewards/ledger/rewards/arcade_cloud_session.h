#pragma once

#include "core/app_exception.h"

#include <QString>

#include <optional>

// The signed-in identity under which the rewards service is called.
struct ArcadeCloudSession
{
    QString token;
    QString uid;
    QString tenantId;
    std::optional<QString> centreId;

    // True only for another session with the same token, user, tenant and centre.
    bool sameAccount(const std::optional<ArcadeCloudSession> &other) const;
    // "parent:<uid>" for a personal player, "tenant:<tenantId>" for every other player.
    QString ownerKey(const QString &playerKey) const;

    bool operator==(const ArcadeCloudSession &other) const = default;
};

// The one error of the rewards service's operations; its text form is the learner-facing message.
class ArcadeCloudException : public AppException
{
public:
    explicit ArcadeCloudException(QString message, std::optional<int> statusCode = std::nullopt,
                                  std::optional<QString> code = std::nullopt)
        : AppException(std::move(message)), m_statusCode(statusCode), m_code(std::move(code))
    {
    }

    const std::optional<int> &statusCode() const { return m_statusCode; }
    const std::optional<QString> &code() const { return m_code; }

private:
    std::optional<int> m_statusCode;
    std::optional<QString> m_code;
};

enum class ArcadeSyncStatus { local, pending, syncing, saved, rewardsReady, upgradeRequired };

// "home_" and 64 lower-case hexadecimal digits.
bool isHomeRewardPlayer(const QString &playerKey);
// The service path of a player's reward endpoints: "/home-players-v1/<key>" or "/students/<key>",
// the key encoded as one URI component.
QString rewardPlayerPath(const QString &playerKey);
