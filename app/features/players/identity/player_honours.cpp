/*
 * Gathers what a name card shows for a player and decides which badges of a fixed list count as
 * earned. load() fills the three fields, and badges() and title() then work from those stored
 * values without reading anything again.
 */
#include "features/players/identity/player_honours.h"

#include "features/players/revez/revez_store.h"
#include "data/database/progress_rows.h"

const QList<PlayerBadge> &PlayerBadge::catalogue()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. The codes are matched again in badges() and in PlayerIdentity::iconFor(), and a
    // compact name card shows the first two earned entries, so both the codes and their order
    // matter.
    static const QList<PlayerBadge> badges{
        {QStringLiteral("FIRST_LESSON"), QStringLiteral("First Mission"), QStringLiteral("Completed your first lesson.")},
        {QStringLiteral("STREAK_3"), QStringLiteral("3-Day Streak"), QStringLiteral("Completed lessons on 3 consecutive days.")},
        {QStringLiteral("STREAK_7"), QStringLiteral("7-Day Streak"), QStringLiteral("Completed lessons on 7 consecutive days.")},
        {QStringLiteral("STREAK_14"), QStringLiteral("14-Day Streak"), QStringLiteral("Completed lessons on 14 consecutive days.")},
        {QStringLiteral("XP_1000"), QStringLiteral("1,000 XP"), QStringLiteral("Reached the 1,000 XP milestone.")},
        {QStringLiteral("PERFECT_COMP"), QStringLiteral("Comprehension Star"), QStringLiteral("Scored at least 90% in comprehension.")},
        {QStringLiteral("PERFECT_SPELLING"), QStringLiteral("Spelling Star"), QStringLiteral("Scored at least 90% in spelling.")},
        {QStringLiteral("LEVEL_UP"), QStringLiteral("Level Up"), QStringLiteral("Advanced to a new reading level.")},
    };
    return badges;
}

QCoro::Task<PlayerHonours> PlayerHonours::load(QString playerKey)
{
    PlayerHonours honours;
    RevezStore store(playerKey);
    honours.wallet = co_await store.readAppearance();
    honours.summary = co_await StudentGameSummary::load(playerKey, false);
    honours.achievementCodes = co_await ProgressRows::getAchievementCodes(playerKey);
    co_return honours;
}

QList<PlayerBadge> PlayerHonours::badges() const
{
    QList<PlayerBadge> earned;
    for (const PlayerBadge &badge : PlayerBadge::catalogue()) {
        // A managed account with 1,200 XP has the milestone even without the stored code, and one
        // with 900 XP lacks it even with the code.
        const bool accountDecides = badge.code == QLatin1String("XP_1000") && summary.accountManaged;
        const bool has = accountDecides ? !summary.accountUnavailable && summary.totalXp >= 1000
                                        : achievementCodes.contains(badge.code);
        if (has)
            earned.append(badge);
    }
    return earned;
}

QString PlayerHonours::title() const
{
    return wallet.selected(CosmeticKind::title).name;
}
