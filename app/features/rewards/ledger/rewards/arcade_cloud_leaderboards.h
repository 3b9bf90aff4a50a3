#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <optional>

class ArcadeCloudService;

// The leaderboard reads of the rewards service. A part of ArcadeCloudService, which owns it.
class ArcadeCloudLeaderboards : public QObject
{
    Q_OBJECT
public:
    explicit ArcadeCloudLeaderboards(ArcadeCloudService &cloud);
    ~ArcadeCloudLeaderboards() override;

    // The leaderboard of `scope` for the learner: the older arcade board for a personal arcade
    // player ("arcade_player:…", with its cloud id once the player is synced), else the rewards
    // board with the learner as its student.
    QCoro::Task<QVariantMap> leaderboard(QString scope, QString learnerKey);
    // The rewards board of `scope`; fails when the signed-in account changed while it loaded.
    QCoro::Task<QVariantMap> rewardsLeaderboard(QString scope, std::optional<QString> studentSlug = std::nullopt);

private:
    ArcadeCloudService &m_cloud;
};
