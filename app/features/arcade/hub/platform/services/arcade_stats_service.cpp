/*
 * Turns a list of saved rounds into the figures for progress and badge displays: filtered
 * selections, mission counts per category, achievement progress and groups of like rounds. The
 * language and game filter with its oldest-first sort sits in filteredSessions, which the category
 * count and the grouping both call first. Achievement progress narrows the rounds to qualifying
 * missions and passes those to the category count. The methods share no state and work on copies,
 * so the caller's list stays as it was.
 */
#include "features/arcade/hub/platform/services/arcade_stats_service.h"

#include "features/arcade/hub/platform/data/arcade_game_repository.h"
#include "features/arcade/hub/platform/models/arcade_game_session.h"
#include "features/arcade/hub/platform/services/arcade_challenge_service.h"

#include <QHash>

#include <algorithm>
#include <cmath>

QList<ArcadeGameSession> ArcadeStatsService::filteredSessions(const QList<ArcadeGameSession> &sessions,
                                                              const std::optional<QString> &language,
                                                              const std::optional<QString> &gameId)
{
    QList<ArcadeGameSession> kept;
    for (const ArcadeGameSession &round : sessions) {
        if ((!language || round.language() == *language) && (!gameId || round.gameId() == *gameId))
            kept.append(round);
    }
    // The sort is stable, so rounds with the same completion time keep the order they had in the
    // input.
    std::stable_sort(kept.begin(), kept.end(), [](const ArcadeGameSession &a, const ArcadeGameSession &b) {
        return a.completedAt() < b.completedAt();
    });
    return kept;
}

QList<ArcadeCategoryProgress> ArcadeStatsService::categoryProgress(const QList<ArcadeGameSession> &sessions,
                                                                   const std::optional<QString> &language)
{
    QList<ArcadeCategoryProgress> progress;
    // Entries are later found by int(category), so this list has to run in enum value order from
    // 0; another order would add missions to the wrong category. A category without missions stays
    // in the list with 0.
    for (ArcadeCategory category : arcadeCategories())
        progress.append({category, 0});
    for (const ArcadeGameSession &round : filteredSessions(sessions, language)) {
        if (!ArcadeChallengeService::isQualifyingMission(round))
            continue;
        // A mission whose game id the repository does not know belongs to no category and adds
        // nothing here.
        if (const std::optional<ArcadeGameDefinition> game = ArcadeGameRepository::byId(round.gameId()))
            ++progress[int(game->category)].count;
    }
    return progress;
}

QList<ArcadeAchievementProgress> ArcadeStatsService::achievementProgress(const QList<ArcadeGameSession> &sessions,
                                                                         qint64 bestStreak,
                                                                         std::optional<qint64> confirmedRevezUnits,
                                                                         const QSet<QString> &earned)
{
    namespace id = arcade_achievement;
    QList<ArcadeGameSession> missions;
    for (const ArcadeGameSession &round : sessions) {
        if (ArcadeChallengeService::isQualifyingMission(round))
            missions.append(round);
    }
    const QStringList computed = ArcadeChallengeService::achievements(missions, bestStreak);
    // No language is passed, so missions in all languages count towards the category badges.
    const QList<ArcadeCategoryProgress> categories = categoryProgress(missions);
    const auto inCategory = [&categories](ArcadeCategory category) { return qint64(categories[int(category)].count); };
    const QList<std::pair<QString, ArcadeCategory>> categoryBadges = {
        {id::readingRookie, ArcadeCategory::reading}, {id::wordWizard, ArcadeCategory::words},
        {id::memoryMaster, ArcadeCategory::memory},   {id::mathsExplorer, ArcadeCategory::maths},
        {id::focusPilot, ArcadeCategory::focus},      {id::logicLegend, ArcadeCategory::logic}};

    QList<ArcadeAchievementProgress> list;
    for (const ArcadeAchievementDefinition &definition : ArcadeAchievementDefinition::all()) {
        // A badge in `earned` stays achieved even when the given rounds do not reach its target,
        // so an entry can read 3 of 5 and still be achieved.
        const bool recorded = earned.contains(definition.id) || computed.contains(definition.id);
        // Stays none when the figure is unknown, which happens only for the wallet badge; that
        // entry is then achieved only if it was recorded.
        std::optional<qint64> count;
        qint64 target = 1;
        const auto badge = std::find_if(categoryBadges.begin(), categoryBadges.end(),
                                        [&definition](const auto &entry) { return entry.first == definition.id; });
        if (badge != categoryBadges.end()) {
            count = inCategory(badge->second);
            target = 5;
        } else if (definition.id == id::firstMission) {
            count = missions.size();
        } else if (definition.id == id::games100) {
            count = missions.size();
            target = 100;
        } else if (definition.id == id::explorer7) {
            count = bestStreak;
            target = 7;
        } else if (definition.id == id::revez1000) {
            // The integer division drops the remainder: 999999 units give 999 and miss the target
            // of 1000, while 1000000 units reach it.
            if (confirmedRevezUnits)
                count = *confirmedRevezUnits / 1000;
            target = 1000;
        } else {
            // Badges without a counter of their own read 0 of 1 or 1 of 1.
            count = recorded ? 1 : 0;
        }
        ArcadeAchievementProgress entry;
        entry.achievement = definition;
        entry.target = target;
        entry.achieved = recorded || (count && *count >= target);
        // Capped after `achieved` was decided: 137 missions towards 100 are given as 100.
        if (count)
            entry.count = std::clamp<qint64>(*count, 0, target);
        list.append(entry);
    }
    return list;
}

QList<ArcadeComparisonGroup> ArcadeStatsService::comparableGroups(const QList<ArcadeGameSession> &sessions,
                                                                  const std::optional<QString> &gameId,
                                                                  const std::optional<QString> &language)
{
    QList<QList<ArcadeGameSession>> grouped;
    // The fields themselves, not the joined key: a version holding ":" must not join another group.
    QHash<QStringList, qsizetype> groupOfKey;
    // Rounds arrive oldest first, so each group is filled in that order too.
    for (const ArcadeGameSession &round : filteredSessions(sessions, language, gameId)) {
        const std::optional<double> accuracy = round.measuredAccuracy();
        // NaN fails both range comparisons and would slip through them, hence the finite test. The
        // test for a missing accuracy has to come before the first dereference.
        if (round.attempts() < 1 || round.durationMs() < 1000 || !accuracy || !std::isfinite(*accuracy) ||
            *accuracy < 0.0 || *accuracy > 1.0)
            continue;
        const QStringList key{round.gameId(), QString::number(round.difficulty()), round.language(),
                              round.contentVersion(), round.measurementVersion()};
        auto found = groupOfKey.constFind(key);
        if (found == groupOfKey.constEnd()) {
            // The map holds a position in `grouped`, which stays valid because groups are only
            // appended during the loop. The round itself is appended right after, so no group is
            // left empty when latest() is called below.
            found = groupOfKey.insert(key, grouped.size());
            grouped.append(QList<ArcadeGameSession>());
        }
        grouped[*found].append(round);
    }
    QList<ArcadeComparisonGroup> groups;
    for (QList<ArcadeGameSession> &rounds : grouped)
        groups.append(ArcadeComparisonGroup(std::move(rounds)));
    // Groups whose latest rounds ended at the same time keep the order in which their first rounds
    // were met.
    std::stable_sort(groups.begin(), groups.end(), [](const ArcadeComparisonGroup &a, const ArcadeComparisonGroup &b) {
        return a.latest().completedAt() > b.latest().completedAt();
    });
    return groups;
}
