#pragma once

#include "features/services/game_kit/rules/memory_level_config.h"
#include "core/utils/ordered_json.h"

#include <QString>
#include <QStringList>

// One timed memory challenge: a rules version, a step (1..25) and a phase (1..3). Everything else
// (board, preview, target and master times, stars) follows from fixed tables that the rewards
// service applies too, so every number here is shared with it.
class MemoryTimedChallenge
{
public:
    static inline const QString kVersion1 = QStringLiteral("memory-timed-v1");
    static inline const QString kVersion2 = QStringLiteral("memory-timed-v2");
    static inline const QString kVersion3 = QStringLiteral("memory-timed-v3");

    // The reward policy each rules version belongs to, as the rewards service names it: the
    // SHA-256 (lower-case hex) of the label beside it.
    static inline const QString kPolicyLabelV1 = QStringLiteral("kestrova-memory-timed-policy/v1");
    static inline const QString kPolicyLabelV3 = QStringLiteral("kestrova-memory-timed-policy/v3");
    static inline const QString kPolicyLabelOther = QStringLiteral("kestrova-memory-timed-policy/other");
    static inline const QString kPolicyFingerprintV1 =
        QStringLiteral("c5d045c63b4a61de405417afb46c9f25b8d1c0898d8078d60129fdb8ec799d1b");
    static inline const QString kPolicyFingerprintV3 =
        QStringLiteral("e90b2e8bc82f5a1109c4eb4c6595f7d1710c3d72408e457402db6a6460a10713");
    static inline const QString kPolicyFingerprintOther =
        QStringLiteral("ea5aebae5f1a745a00cc92f77abd52864f73607be6493ca48cb165802d5d8e2d");

    // ArgumentError naming "phase" or "step" with the value, or carrying an unsupported version.
    MemoryTimedChallenge(QString rulesVersion, int step, int phase);

    // The challenge of a track and a level (each 1..5): ArgumentError "Invalid Memory difficulty
    // track" otherwise.
    static MemoryTimedChallenge forTrack(int track, int level, const QString &rulesVersion = kVersion3, int phase = 1);
    static bool supports(const QString &rulesVersion);

    const QString &rulesVersion() const { return m_rulesVersion; }
    int step() const { return m_step; }
    int phase() const { return m_phase; }

    bool beginner() const;
    bool growsByPhase() const;
    int memoryLevel() const;
    int rows() const;
    int columns() const;
    int pairs() const;
    int previewMs() const;
    int targetMs() const;
    int masterMs() const;
    // The most moves that still earn two stars.
    int maximumPassingMoves() const;
    QString policyFingerprint() const;

    // 0..3; ArgumentError "Invalid completed challenge" for fewer moves than pairs or a negative time.
    int stars(int moves, qint64 elapsedMs) const;

    // This challenge's board under the given level number; preview in seconds.
    MemoryLevelConfig config(int level) const;
    // The card symbols of a board dealt on this device, one single-cell pattern text per pair; the
    // same for the same seed, of which only the low 32 bits count.
    QStringList symbols(qint64 seed) const;

    // "version", "policyFingerprint", "step", "phase" (only when the board grows by phase), "rows",
    // "columns", "pairs", "memoryLevel", "previewMs", "targetMs", "masterMs"; integers as qint64.
    OrderedJsonObject toJson() const;

    bool operator==(const MemoryTimedChallenge &) const = default;

private:
    int trackIndex() const { return (m_step - 1) / 5; }
    int levelIndex() const { return (m_step - 1) % 5; }

    QString m_rulesVersion;
    int m_step = 1;
    int m_phase = 1;
};
