/*
 * Maps a picture id to its bundled image path by stripping the prefix and accepting only listed
 * names, so an unknown id never yields a path.
 */
#include "features/family/team_shop/team_reward_art.h"

const QStringList &TeamRewardArt::names()
{
    static const QStringList names{QStringLiteral("skip_chore"),     QStringLiteral("iou"),
                                   QStringLiteral("movie_night"),    QStringLiteral("choose_dinner"),
                                   QStringLiteral("extra_play"),     QStringLiteral("breakfast_bed"),
                                   QStringLiteral("parent_duel"),    QStringLiteral("mystery_outing"),
                                   QStringLiteral("creative_hour"),  QStringLiteral("extra_story")};
    return names;
}

std::optional<QString> TeamRewardArt::asset(const QString &visualId)
{
    static const QString prefix = QStringLiteral("reward_team_");
    if (!visualId.startsWith(prefix))
        return std::nullopt;
    // "reward_team_iou" leaves "iou" and gives "assets/images/family/team_rewards/iou.jpg";
    // "reward_team_" alone leaves an empty name, which is not listed.
    const QString name = visualId.mid(prefix.size());
    if (!names().contains(name))
        return std::nullopt;
    return QStringLiteral("assets/images/family/team_rewards/") + name + QStringLiteral(".jpg");
}
