/*
 * Derives the daily challenge, the current streak and the earned achievements from finished rounds
 * and stored values passed in. It writes nothing back: claims and streak counts come from the
 * caller. dayKey() defines what a day is for the challenge and the streak, and
 * isQualifyingMission() decides which rounds count for the challenge and the achievements, so a
 * change to either shifts several results at once.
 */
#include "features/arcade/hub/platform/services/arcade_challenge_service.h"

#include "features/arcade/hub/platform/data/arcade_game_repository.h"
#include "features/arcade/hub/platform/models/arcade_achievement.h"
#include "features/arcade/hub/platform/models/arcade_game_session.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace {

using namespace std::chrono;

// The zero padding matters: dayFromKey() accepts only four, two and two digits.
QString challengeDayText(year_month_day date)
{
    return QString::asprintf("%04d-%02u-%02u", int(date.year()), unsigned(date.month()), unsigned(date.day()));
}

// A category not named here has no achievement of its own.
std::optional<QString> categoryAchievement(ArcadeCategory category)
{
    switch (category) {
    case ArcadeCategory::reading:
        return arcade_achievement::readingRookie;
    case ArcadeCategory::words:
        return arcade_achievement::wordWizard;
    case ArcadeCategory::memory:
        return arcade_achievement::memoryMaster;
    case ArcadeCategory::maths:
        return arcade_achievement::mathsExplorer;
    case ArcadeCategory::focus:
        return arcade_achievement::focusPilot;
    case ArcadeCategory::logic:
        return arcade_achievement::logicLegend;
    default:
        return std::nullopt;
    }
}

} // namespace

// Days turn over at midnight two hours ahead of UTC, whatever the device's time zone. A round at
// 22:30 UTC on 1 March belongs to 2 March.
QString ArcadeChallengeService::dayKey(ArcadeTime time)
{
    return challengeDayText(year_month_day(floor<days>(time + hours(2))));
}

std::optional<sys_days> ArcadeChallengeService::dayFromKey(const QString &key)
{
    static const QRegularExpression dayPattern(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    const QRegularExpressionMatch match = dayPattern.match(key);
    if (!match.hasMatch())
        return std::nullopt;
    const year_month_day date{year(match.captured(1).toInt()), month(match.captured(2).toUInt()),
                              day(match.captured(3).toUInt())};
    // The pattern checks digits only, so 2025-02-30 gets this far and is turned away here.
    if (!date.ok())
        return std::nullopt;
    return sys_days(date);
}

// A round counts only if its game is in the catalogue and is not a check, it was not part of an
// assessment, and it has at least one attempt and lasted a second or more.
bool ArcadeChallengeService::isQualifyingMission(const ArcadeGameSession &round)
{
    const std::optional<ArcadeGameDefinition> game = ArcadeGameRepository::byId(round.gameId());
    return game && !game->isCheck && !round.extraMetricIs(QStringLiteral("assessmentModule"), 1)
           && round.attempts() > 0 && round.durationMs() >= 1000;
}

// The stored streak stands if the last play was today or yesterday, since today's round may still
// come. A gap of two days gives 0, and so does a last day in the future or an unreadable key.
qint64 ArcadeChallengeService::currentStreakFor(const std::optional<QString> &lastPlayDay, ArcadeTime now,
                                                qint64 storedStreak)
{
    if (storedStreak <= 0 || !lastPlayDay)
        return 0;
    const std::optional<sys_days> last = dayFromKey(*lastPlayDay);
    const std::optional<sys_days> today = dayFromKey(dayKey(now));
    if (!last || !today)
        return 0;
    const qint64 elapsed = (*today - *last).count();
    return elapsed == 0 || elapsed == 1 ? storedStreak : 0;
}

ArcadeDailyChallengeState ArcadeChallengeService::daily(const QList<ArcadeGameSession> &rounds, ArcadeTime now,
                                                        const QSet<QString> &claimedChallenges)
{
    ArcadeDailyChallengeState state;
    state.day = dayKey(now);
    // The day is part of the id, so a claim made yesterday does not match today's challenge.
    state.id = QStringLiteral("three_missions:") + state.day;
    state.title = QStringLiteral("Complete 3 missions");
    state.target = dailyTarget;
    state.reward = dailyReward;
    for (const ArcadeGameSession &round : rounds) {
        // Progress stops at the target, so further rounds do not push it past the goal. The same
        // game may count more than once.
        if (state.progress < dailyTarget && dayKey(round.completedAt()) == state.day && isQualifyingMission(round))
            ++state.progress;
    }
    state.claimed = claimedChallenges.contains(state.id);
    return state;
}

QStringList ArcadeChallengeService::achievements(const QList<ArcadeGameSession> &rounds, qint64 bestStreak)
{
    QList<ArcadeGameSession> missions;
    for (const ArcadeGameSession &round : rounds) {
        if (isQualifyingMission(round))
            missions.append(round);
    }
    // Beating a best depends on the order of play, so the missions must run from oldest to newest
    // whatever order the caller gave.
    std::stable_sort(missions.begin(), missions.end(), [](const ArcadeGameSession &a, const ArcadeGameSession &b) {
        return a.completedAt() < b.completedAt();
    });

    QSet<QString> earned;
    if (!missions.isEmpty())
        earned.insert(arcade_achievement::firstMission);
    QHash<int, int> perCategory;
    QHash<QString, double> bestAccuracy;
    for (const ArcadeGameSession &mission : missions) {
        // The lookup can be used without a test because isQualifyingMission() has already found
        // this game in the catalogue.
        ++perCategory[int(ArcadeGameRepository::byId(mission.gameId())->category)];
        // A mission without a measured accuracy counts as 0.0, so it can set a starting best that
        // any later accuracy above zero beats.
        const double accuracy = mission.measuredAccuracy().value_or(0.0);
        if (accuracy == 1.0 && mission.attempts() >= 5)
            earned.insert(arcade_achievement::perfectRound);
        const QString key = mission.comparisonKey();
        // The first mission of a key only sets the mark. With accuracies 0.6, 0.8 and 0.7 the
        // second earns the achievement, and the best stays at 0.8 after the third.
        const auto best = bestAccuracy.constFind(key);
        if (best == bestAccuracy.cend()) {
            bestAccuracy.insert(key, accuracy);
        } else if (accuracy > *best) {
            earned.insert(arcade_achievement::beatYourBest);
            bestAccuracy.insert(key, accuracy);
        }
        if (mission.extraMetricIs(QStringLiteral("adventureCompleted"), 1))
            earned.insert(arcade_achievement::yarlaExplorer);
    }
    for (auto it = perCategory.cbegin(); it != perCategory.cend(); ++it) {
        if (it.value() >= 5) {
            if (const std::optional<QString> achievement = categoryAchievement(ArcadeCategory(it.key())))
                earned.insert(*achievement);
        }
    }
    // The best streak is taken from the caller and not recomputed from the rounds.
    if (bestStreak >= 7)
        earned.insert(arcade_achievement::explorer7);
    if (missions.size() >= 100)
        earned.insert(arcade_achievement::games100);

    // A set has no fixed order, so the ids are returned in the order of the definitions; an earned
    // id without a definition is left out.
    QStringList ordered;
    for (const ArcadeAchievementDefinition &definition : ArcadeAchievementDefinition::all()) {
        if (earned.contains(definition.id))
            ordered.append(definition.id);
    }
    return ordered;
}
