#pragma once

#include "features/arcade/hub/platform/models/arcade_daily_challenge_state.h"
#include "features/arcade/hub/platform/models/arcade_time.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

class ArcadeGameSession;

// Days, missions, streaks, the daily challenge and achievements of saved rounds. Stateless; the
// clock's value is always passed in.
class ArcadeChallengeService
{
public:
    ArcadeChallengeService() = delete;

    static constexpr int dailyTarget = 3;
    static constexpr int dailyReward = 20;

    // The arcade day of a moment, "YYYY-MM-DD": days change at 22:00 UTC wherever the device is.
    static QString dayKey(ArcadeTime time);
    // The date a day key names; none unless it is "YYYY-MM-DD" of a real date.
    static std::optional<std::chrono::sys_days> dayFromKey(const QString &key);

    // A catalogue game that is not a check nor a check module, with attempts, lasting a second or more.
    static bool isQualifyingMission(const ArcadeGameSession &round);
    // The stored streak while the last play was today or yesterday, else 0.
    static qint64 currentStreakFor(const std::optional<QString> &lastPlayDay, ArcadeTime now, qint64 storedStreak);
    static ArcadeDailyChallengeState daily(const QList<ArcadeGameSession> &rounds, ArcadeTime now,
                                           const QSet<QString> &claimedChallenges);
    // The achievement ids the rounds earn, in catalogue order. Never FIRST_BOOSTER_SESSION nor
    // REVEZ_1000: those are granted elsewhere.
    static QStringList achievements(const QList<ArcadeGameSession> &rounds, qint64 bestStreak);
};
