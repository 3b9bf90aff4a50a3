#pragma once

#include "features/arcade/hub/platform/models/arcade_achievement.h"
#include "features/arcade/hub/platform/models/arcade_category.h"
#include "features/arcade/hub/platform/models/arcade_comparison_group.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

class ArcadeGameSession;

// Qualifying missions of one category.
struct ArcadeCategoryProgress
{
    ArcadeCategory category = ArcadeCategory::reading;
    int count = 0;

    bool operator==(const ArcadeCategoryProgress &) const = default;
};

// Counts over a player's saved rounds for the progress and badge pages. Stateless.
class ArcadeStatsService
{
public:
    ArcadeStatsService() = delete;

    // The rounds of one language (all when none) and one game (all when none), oldest first.
    static QList<ArcadeGameSession> filteredSessions(const QList<ArcadeGameSession> &sessions,
                                                     const std::optional<QString> &language,
                                                     const std::optional<QString> &gameId = std::nullopt);
    // One entry per category in declaration order: the qualifying missions of that category.
    static QList<ArcadeCategoryProgress> categoryProgress(const QList<ArcadeGameSession> &sessions,
                                                          const std::optional<QString> &language = std::nullopt);
    // One entry per catalogue achievement. `confirmedRevezUnits` is none while the wallet is not
    // a verified reward account; `earned` holds the ids the journal already recorded.
    static QList<ArcadeAchievementProgress> achievementProgress(const QList<ArcadeGameSession> &sessions,
                                                                qint64 bestStreak,
                                                                std::optional<qint64> confirmedRevezUnits,
                                                                const QSet<QString> &earned);
    // The rounds of one game and language (all when none) that can be compared: an attempt, at least
    // a second long and an accuracy within 0..1. Grouped by comparison key, the group played most
    // recently first.
    static QList<ArcadeComparisonGroup> comparableGroups(const QList<ArcadeGameSession> &sessions,
                                                         const std::optional<QString> &gameId,
                                                         const std::optional<QString> &language);
};
