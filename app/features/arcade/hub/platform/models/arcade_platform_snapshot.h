#pragma once

#include "features/arcade/hub/platform/arcade_profile.h"
#include "features/arcade/hub/platform/assessments/quick_reading_check_result.h"
#include "features/arcade/hub/platform/models/arcade_assessment_result.h"
#include "features/arcade/hub/platform/models/arcade_daily_challenge_state.h"
#include "features/arcade/hub/platform/models/arcade_game_session.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

struct StoredArcadeState;

// A read-only view of a player's device journal as a load or save left it.
class ArcadePlatformSnapshot
{
public:
    // The view of `state` at `now`: the shown streak and today's challenge follow the clock.
    ArcadePlatformSnapshot(const StoredArcadeState &state, ArcadeTime now);
    // Rounds with no journal behind them (results synced from elsewhere): nothing earned, no
    // streak, no achievements and no checks; the rounds keep the order given.
    ArcadePlatformSnapshot(ArcadeProfile profile, QList<ArcadeGameSession> rounds,
                           ArcadeDailyChallengeState dailyChallenge);

    const ArcadeProfile &profile() const { return m_profile; }
    // Oldest completion first.
    const QList<ArcadeGameSession> &sessions() const { return m_sessions; }
    qint64 practiceXp() const { return m_practiceXp; }
    const QSet<QString> &achievements() const { return m_achievements; }
    const ArcadeDailyChallengeState &dailyChallenge() const { return m_dailyChallenge; }
    // The stored streak while the last play was today or yesterday, else 0.
    qint64 currentStreak() const { return m_currentStreak; }
    qint64 bestStreak() const { return m_bestStreak; }
    const QList<QuickReadingCheckResult> &assessmentResults() const { return m_assessmentResults; }
    const QList<ArcadeAssessmentResult> &batteryResults() const { return m_batteryResults; }

    // The rounds, then the module rounds of every battery check in stored and module order.
    QList<ArcadeGameSession> performanceSessions() const;
    // Per comparison key the first round with an accuracy, replaced only by a strictly more
    // accurate later one.
    QMap<QString, ArcadeGameSession> personalBests() const;
    // The rounds' durations; battery modules not included.
    qint64 timePlayedMs() const;
    // Rounds of games that are not checks; rounds of unknown games count.
    qsizetype gamesPlayed() const;

    bool operator==(const ArcadePlatformSnapshot &) const = default;

private:
    ArcadeProfile m_profile;
    QList<ArcadeGameSession> m_sessions;
    qint64 m_practiceXp = 0;
    QSet<QString> m_achievements;
    ArcadeDailyChallengeState m_dailyChallenge;
    qint64 m_currentStreak = 0;
    qint64 m_bestStreak = 0;
    QList<QuickReadingCheckResult> m_assessmentResults;
    QList<ArcadeAssessmentResult> m_batteryResults;
};
