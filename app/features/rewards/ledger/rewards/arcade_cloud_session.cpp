/*
 * Compares sign-in identities and turns player keys into owner keys and request paths; a key that
 * fails the exact form isHomeRewardPlayer() tests goes to the students path.
 */
#include "features/rewards/ledger/rewards/arcade_cloud_session.h"

#include "core/utils/uri_component.h"

#include <QRegularExpression>

bool ArcadeCloudSession::sameAccount(const std::optional<ArcadeCloudSession> &other) const
{
    // The token is compared too, so a renewed token for the same user counts as another account.
    return other && *other == *this;
}

QString ArcadeCloudSession::ownerKey(const QString &playerKey) const
{
    if (playerKey.startsWith(QLatin1String("arcade_player:")))
        return QStringLiteral("parent:") + uid;
    return QStringLiteral("tenant:") + tenantId;
}

bool isHomeRewardPlayer(const QString &playerKey)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("home_[a-f0-9]{64}")));
    return pattern.match(playerKey).hasMatch();
}

QString rewardPlayerPath(const QString &playerKey)
{
    const QString base = isHomeRewardPlayer(playerKey) ? QStringLiteral("/home-players-v1/") : QStringLiteral("/students/");
    return base + encodePathSegment(playerKey);
}
