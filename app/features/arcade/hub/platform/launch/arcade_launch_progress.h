#pragma once

#include "features/arcade/hub/platform/launch/arcade_stage.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

class ArcadeGameSession;

// One launch game's ladder: stars per stage key and the stages cleared, in the order they were
// cleared. A value never changes; the store writes a new record for every change.
class ArcadeLaunchProgress
{
public:
    static inline const QString kFormatV1 = QStringLiteral("arcade-launch-progress-v1");
    static inline const QString kFormatV2 = QStringLiteral("arcade-launch-progress-v2");
    static inline const QString kInvalidProgress = QStringLiteral("Invalid stage progress");
    static inline const QString kInvalidCompleted = QStringLiteral("Invalid completed stages");
    static inline const QString kNonsequential = QStringLiteral("Nonsequential stage progress");
    static inline const QString kLevelLocked = QStringLiteral("This level is locked.");

    // ArgumentError with the id for a game off the ladder; FormatException with one of the
    // sentences above for a damaged record. No record: empty progress.
    static ArcadeLaunchProgress parse(const QString &gameId, const std::optional<QVariantMap> &record);

    const QString &gameId() const { return m_gameId; }
    const QMap<QString, int> &stars() const { return m_stars; }
    const QStringList &passed() const { return m_passed; }
    int starsOf(const ArcadeStage &stage) const { return m_stars.value(stage.key(), 0); }

    int unlockedLevel() const;
    // Replays of cleared stages are allowed.
    bool canPlay(const ArcadeStage &stage) const;
    bool isComplete(const ArcadeStage &stage) const { return m_passed.contains(stage.key()); }
    // The level or content band a stage game is played at.
    int band(const ArcadeStage &stage, int challengeTier = 1) const;

    // For a level from 1 to the unlocked one, its first stage not cleared (stage 1 when all are);
    // StateError "This level is locked." beyond.
    ArcadeStage continueLevel(int level) const;
    ArcadeStage latest() const { return continueLevel(unlockedLevel()); }
    int completed() const { return int(m_passed.size()); }
    int totalStars() const;

    // A finished game's metric written as a whole number (an integer, or a real without a
    // fraction); none when it is missing, null or anything else.
    static std::optional<qint64> wholeMetric(const ArcadeGameSession &game, const QString &name);
    // The stage a finished game's "launchLevel" and "launchStage" name, when they form a valid one.
    static std::optional<ArcadeStage> playedStage(const ArcadeGameSession &game);

    // 0..3 stars for a finished game of this ladder.
    static int completionStars(const ArcadeGameSession &game);
    static bool completionPassed(const ArcadeGameSession &game);

    // The version 2 record of this progress.
    QVariantMap toRecord() const;

    bool operator==(const ArcadeLaunchProgress &) const = default;

private:
    ArcadeLaunchProgress(QString gameId, QMap<QString, int> stars, QStringList passed)
        : m_gameId(std::move(gameId)), m_stars(std::move(stars)), m_passed(std::move(passed))
    {
    }

    QString m_gameId;
    QMap<QString, int> m_stars;
    QStringList m_passed;
};
