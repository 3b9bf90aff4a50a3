#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The shop's built-in reward pictures: "reward_team_<name>" for the ten names below.
class TeamRewardArt
{
public:
    static const QStringList &names();
    // "assets/images/family/team_rewards/<name>.jpg" for a built-in id, else none.
    static std::optional<QString> asset(const QString &visualId);
    // The Qt resource of an asset path.
    static QString resource(const QString &asset) { return QStringLiteral(":/") + asset; }
};
