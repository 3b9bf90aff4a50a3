/*
 * Turns stored arcade state into a view without setters and works out totals from it on request.
 * The journal constructor fixes the streak and the daily challenge once, at `now`, so a snapshot
 * that is kept does not move with the clock. The derived lists and sums are computed afresh from
 * the held rounds on each call, with nothing cached.
 */
#include "features/arcade/hub/platform/models/arcade_platform_snapshot.h"

#include "features/arcade/hub/platform/data/arcade_game_repository.h"
#include "features/arcade/hub/platform/models/stored_arcade_state.h"
#include "features/arcade/hub/platform/services/arcade_challenge_service.h"

ArcadePlatformSnapshot::ArcadePlatformSnapshot(const StoredArcadeState &state, ArcadeTime now)
    : m_profile(state.profile)
    , m_sessions(state.sessions)
    , m_practiceXp(state.practiceXp)
    , m_achievements(state.achievements)
    , m_dailyChallenge(ArcadeChallengeService::daily(state.sessions, now, state.claimedChallenges))
    , m_currentStreak(ArcadeChallengeService::currentStreakFor(state.lastPlayDay, now, state.currentStreak))
    , m_bestStreak(state.bestStreak)
    , m_assessmentResults(state.assessmentResults)
    , m_batteryResults(state.batteryResults)
{
}

ArcadePlatformSnapshot::ArcadePlatformSnapshot(ArcadeProfile profile, QList<ArcadeGameSession> rounds,
                                               ArcadeDailyChallengeState dailyChallenge)
    : m_profile(std::move(profile))
    , m_sessions(std::move(rounds))
    , m_dailyChallenge(std::move(dailyChallenge))
{
}

QList<ArcadeGameSession> ArcadePlatformSnapshot::performanceSessions() const
{
    // Implicitly shared copy: the first append detaches it, so `m_sessions` stays as it was.
    QList<ArcadeGameSession> rounds = m_sessions;
    for (const ArcadeAssessmentResult &check : m_batteryResults)
        rounds.append(check.modules());
    return rounds;
}

QMap<QString, ArcadeGameSession> ArcadePlatformSnapshot::personalBests() const
{
    QMap<QString, ArcadeGameSession> bests;
    for (const ArcadeGameSession &round : m_sessions) {
        const std::optional<double> accuracy = round.measuredAccuracy();
        if (!accuracy)
            continue;
        const QString key = round.comparisonKey();
        const auto best = bests.constFind(key);
        // Only rounds with an accuracy enter the map, so the stored one can be dereferenced. On a
        // tie, say 0.9 after 0.9, the earlier round stays.
        if (best == bests.cend() || *accuracy > *best->measuredAccuracy())
            bests.insert(key, round);
    }
    return bests;
}

qint64 ArcadePlatformSnapshot::timePlayedMs() const
{
    qint64 total = 0;
    for (const ArcadeGameSession &round : m_sessions)
        total += round.durationMs();
    return total;
}

qsizetype ArcadePlatformSnapshot::gamesPlayed() const
{
    qsizetype count = 0;
    for (const ArcadeGameSession &round : m_sessions) {
        const std::optional<ArcadeGameDefinition> game = ArcadeGameRepository::byId(round.gameId());
        // The empty test must come first, since `game->` on an unknown id would dereference an
        // empty optional.
        if (!game || !game->isCheck)
            ++count;
    }
    return count;
}
