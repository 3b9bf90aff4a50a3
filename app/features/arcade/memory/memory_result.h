#pragma once

#include "core/utils/ordered_json.h"

#include <QString>

#include <optional>

// One finished memory board and the XP it is worth on the free path. A result is timed when it
// carries a challenge step.
class MemoryResult
{
public:
    // A free board; every rounding goes half away from zero. `moves` is kept as given, the time
    // is raised to at least one second, and the level is not clamped.
    static MemoryResult calculate(int level, int pairs, int moves, int timeSeconds);

    // A copy stamped as a timed result: the XP fields stay, the time becomes the elapsed
    // milliseconds rounded up to whole seconds.
    MemoryResult withChallenge(int challengeStep, qint64 challengeElapsedMs, int challengePhase,
                               const QString &challengeVersion) const;

    int level() const { return m_level; }
    int pairs() const { return m_pairs; }
    int moves() const { return m_moves; }
    int timeSeconds() const { return m_timeSeconds; }
    double accuracy() const { return m_accuracy; }
    int baseXp() const { return m_baseXp; }
    int accuracyBonus() const { return m_accuracyBonus; }
    int speedBonus() const { return m_speedBonus; }
    double levelMultiplier() const { return m_levelMultiplier; }
    int xpGained() const { return m_xpGained; }
    const QString &challengeVersion() const { return m_challengeVersion; }
    int challengePhase() const { return m_challengePhase; }
    std::optional<int> challengeStep() const { return m_challengeStep; }
    std::optional<qint64> challengeElapsedMs() const { return m_challengeElapsedMs; }
    bool timed() const { return m_challengeStep.has_value(); }

    // The stars of the stamped challenge for these moves and this time; none unless both the step
    // and the elapsed time are set. Invalid stamped values raise the challenge's ArgumentError.
    std::optional<int> timedStars() const;

    // The challenge keys that apply, then the ten result fields; "accuracy" and
    // "levelMultiplier" as doubles, the rest as integers.
    OrderedJsonObject toJson() const;

    bool operator==(const MemoryResult &) const = default;

private:
    int m_level = 1;
    int m_pairs = 0;
    int m_moves = 0;
    int m_timeSeconds = 1;
    double m_accuracy = 0;
    int m_baseXp = 0;
    int m_accuracyBonus = 0;
    int m_speedBonus = 0;
    double m_levelMultiplier = 1.0;
    int m_xpGained = 0;
    QString m_challengeVersion = QStringLiteral("memory-timed-v1");
    int m_challengePhase = 1;
    std::optional<int> m_challengeStep;
    std::optional<qint64> m_challengeElapsedMs;
};
