/*
 * Turns the counts of a finished board into accuracy, bonuses and XP, and can stamp a timed
 * challenge onto the outcome afterwards. calculate fills the free fields first; withChallenge then
 * copies them and, of those, replaces only the time, so the XP still follows the seconds calculate
 * was given. timedStars and toJson look at which challenge fields are set to decide what they
 * return.
 */
#include "features/arcade/memory/memory_result.h"

#include "features/services/game_kit/rules/memory_timed_challenge.h"

#include <algorithm>
#include <cmath>

MemoryResult MemoryResult::calculate(int level, int pairs, int moves, int timeSeconds)
{
    MemoryResult result;
    result.m_level = level;
    result.m_pairs = pairs;
    result.m_moves = moves;
    // Zero moves divide as one, so the accuracy stays finite but can exceed 1; the clamp below
    // still holds the bonus to 60% of the base.
    result.m_accuracy = double(pairs) / double(std::max(moves, 1));
    result.m_baseXp = 10 * pairs;
    // std::round goes half away from zero.
    result.m_accuracyBonus =
        int(std::round(result.m_baseXp * std::clamp((result.m_accuracy - 0.5) * 1.2, 0.0, 0.6)));
    // Speed pays below 3 seconds a pair and reaches its cap of half the base at 2 seconds a pair.
    const int seconds = std::max(timeSeconds, 1);
    result.m_timeSeconds = seconds;
    result.m_speedBonus =
        int(std::round(result.m_baseXp * std::clamp(3.0 * pairs / seconds - 1.0, 0.0, 0.5)));
    // Reaches its cap of 2 at level 21. For 8 pairs in 10 moves and 20 seconds at level 5, the
    // base is 80, the accuracy bonus 29 (28.8 rounded), the speed bonus 16 and the multiplier 1.2,
    // giving 125 * 1.2 = 150 XP.
    result.m_levelMultiplier = std::min(1.0 + 0.05 * (level - 1), 2.0);
    result.m_xpGained = int(std::round((result.m_baseXp + result.m_accuracyBonus + result.m_speedBonus)
                                       * result.m_levelMultiplier));
    return result;
}

MemoryResult MemoryResult::withChallenge(int challengeStep, qint64 challengeElapsedMs, int challengePhase,
                                         const QString &challengeVersion) const
{
    MemoryResult timed = *this;
    // Rounded up; integer division already rounds a negative time up (the stars refuse it).
    timed.m_timeSeconds = int(challengeElapsedMs > 0 ? (challengeElapsedMs + 999) / 1000 : challengeElapsedMs / 1000);
    timed.m_challengeStep = challengeStep;
    timed.m_challengeElapsedMs = challengeElapsedMs;
    timed.m_challengePhase = challengePhase;
    timed.m_challengeVersion = challengeVersion;
    return timed;
}

std::optional<int> MemoryResult::timedStars() const
{
    if (!m_challengeStep || !m_challengeElapsedMs)
        return std::nullopt;
    return MemoryTimedChallenge(m_challengeVersion, *m_challengeStep, m_challengePhase)
        .stars(m_moves, *m_challengeElapsedMs);
}

OrderedJsonObject MemoryResult::toJson() const
{
    OrderedJsonObject json;
    if (timed()) {
        json.insert(QStringLiteral("challengeVersion"), m_challengeVersion);
        json.insert(QStringLiteral("challengeStep"), qint64(*m_challengeStep));
        if (m_challengeVersion == MemoryTimedChallenge::kVersion3)
            json.insert(QStringLiteral("challengePhase"), qint64(m_challengePhase));
    }
    if (m_challengeElapsedMs)
        json.insert(QStringLiteral("challengeElapsedMs"), *m_challengeElapsedMs);
    json.insert(QStringLiteral("level"), qint64(m_level));
    json.insert(QStringLiteral("pairs"), qint64(m_pairs));
    json.insert(QStringLiteral("moves"), qint64(m_moves));
    json.insert(QStringLiteral("timeSeconds"), qint64(m_timeSeconds));
    json.insert(QStringLiteral("accuracy"), m_accuracy);
    json.insert(QStringLiteral("baseXp"), qint64(m_baseXp));
    json.insert(QStringLiteral("accuracyBonus"), qint64(m_accuracyBonus));
    json.insert(QStringLiteral("speedBonus"), qint64(m_speedBonus));
    json.insert(QStringLiteral("levelMultiplier"), m_levelMultiplier);
    json.insert(QStringLiteral("xpGained"), qint64(m_xpGained));
    return json;
}
