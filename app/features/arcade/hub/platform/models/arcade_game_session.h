#pragma once

#include "features/arcade/hub/platform/models/arcade_time.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>
#include <utility>

class OrderedJsonObject;

// Skill results of a round in the order they were given: skill id to a fraction 0..1.
using ArcadeSkillResults = QList<std::pair<QString, double>>;
// Further named measures of a round in the order they were given: each a qint64 or a double.
using ArcadeExtraMetrics = QList<std::pair<QString, QVariant>>;

// The skill pack activity a round was played as; a round has all of it or none.
struct ArcadePackActivity
{
    QString packId;
    QString packSessionId;
    qint64 packActivityIndex = 0;

    bool operator==(const ArcadePackActivity &) const = default;
};

// One finished arcade round: one play of one game or check module by one player. Immutable; its
// maps are implicitly shared, so a record handed on is shared, never copied.
class ArcadeGameSession
{
public:
    // The largest whole number a round holds (2^53 - 1).
    static constexpr qint64 maxInteger = 9007199254740991;
    static constexpr int maxMapEntries = 40;

    // Every field in declaration order. A key given twice in a map keeps its first place and takes
    // the later value, as a map would.
    ArcadeGameSession(QString sessionId, QString playerId, QString gameId, std::optional<ArcadePackActivity> pack,
                      ArcadeTime startedAt, ArcadeTime completedAt, qint64 durationMs, int difficulty, qint64 correct,
                      qint64 incorrect, qint64 attempts, std::optional<qint64> level, std::optional<qint64> score,
                      std::optional<qint64> omissionErrors, std::optional<qint64> commissionErrors,
                      std::optional<qint64> highestStreak, std::optional<double> accuracy,
                      std::optional<double> reactionTimeMean, std::optional<double> reactionTimeMedian,
                      std::optional<double> reactionTimeVariability, qint64 practiceXp, qint64 xpEarned,
                      qint64 revezEarnedUnits, ArcadeSkillResults skillResults, ArcadeExtraMetrics extraMetrics,
                      QString appVersion, QString deviceType, QString measurementVersion, QString language,
                      QString contentVersion);

    const QString &sessionId() const { return m_sessionId; }
    const QString &playerId() const { return m_playerId; }
    const QString &gameId() const { return m_gameId; }
    const std::optional<ArcadePackActivity> &pack() const { return m_pack; }
    std::optional<QString> packId() const;
    std::optional<QString> packSessionId() const;
    std::optional<qint64> packActivityIndex() const;
    ArcadeTime startedAt() const { return m_startedAt; }
    ArcadeTime completedAt() const { return m_completedAt; }
    qint64 durationMs() const { return m_durationMs; }
    int difficulty() const { return m_difficulty; }
    qint64 correct() const { return m_correct; }
    qint64 incorrect() const { return m_incorrect; }
    qint64 attempts() const { return m_attempts; }
    std::optional<qint64> level() const { return m_level; }
    std::optional<qint64> score() const { return m_score; }
    std::optional<qint64> omissionErrors() const { return m_omissionErrors; }
    std::optional<qint64> commissionErrors() const { return m_commissionErrors; }
    std::optional<qint64> highestStreak() const { return m_highestStreak; }
    std::optional<double> accuracy() const { return m_accuracy; }
    std::optional<double> reactionTimeMean() const { return m_reactionTimeMean; }
    std::optional<double> reactionTimeMedian() const { return m_reactionTimeMedian; }
    std::optional<double> reactionTimeVariability() const { return m_reactionTimeVariability; }
    qint64 practiceXp() const { return m_practiceXp; }
    qint64 xpEarned() const { return m_xpEarned; }
    qint64 revezEarnedUnits() const { return m_revezEarnedUnits; }
    const ArcadeSkillResults &skillResults() const { return m_skillResults; }
    const ArcadeExtraMetrics &extraMetrics() const { return m_extraMetrics; }
    const QString &appVersion() const { return m_appVersion; }
    const QString &deviceType() const { return m_deviceType; }
    const QString &measurementVersion() const { return m_measurementVersion; }
    const QString &language() const { return m_language; }
    const QString &contentVersion() const { return m_contentVersion; }

    std::optional<double> skillResult(const QString &skill) const;
    // The metric as a qint64 or a double; an invalid QVariant when the round has none of that name.
    QVariant extraMetric(const QString &name) const;
    // The metric is present and equals `value` as a number (an integer 1 and a real 1.0 alike).
    bool extraMetricIs(const QString &name, double value) const;

    // The accuracy every statistic uses: the recorded one, else correct / attempts when there was
    // an attempt, else none.
    std::optional<double> measuredAccuracy() const;
    // Rounds are compared only within one key: game, difficulty, language, content and measurement
    // versions joined by ":".
    QString comparisonKey() const;

    // Pack keys first and only when set; unknown optional numbers as null; times in UTC.
    OrderedJsonObject toJson() const;
    // Reads a map as ExactJson::parse gives it. Throws FormatException with the rule's sentence
    // for the first broken rule; nothing is repaired.
    static ArcadeGameSession fromJson(const QVariantMap &map);

    ArcadeGameSession withPracticeXp(qint64 practiceXp) const;

    // Maps compare as maps: the same entries in any order; a metric's integer and real differ.
    bool operator==(const ArcadeGameSession &other) const;

private:
    QString m_sessionId;
    QString m_playerId;
    QString m_gameId;
    std::optional<ArcadePackActivity> m_pack;
    ArcadeTime m_startedAt;
    ArcadeTime m_completedAt;
    qint64 m_durationMs;
    int m_difficulty;
    qint64 m_correct;
    qint64 m_incorrect;
    qint64 m_attempts;
    std::optional<qint64> m_level;
    std::optional<qint64> m_score;
    std::optional<qint64> m_omissionErrors;
    std::optional<qint64> m_commissionErrors;
    std::optional<qint64> m_highestStreak;
    std::optional<double> m_accuracy;
    std::optional<double> m_reactionTimeMean;
    std::optional<double> m_reactionTimeMedian;
    std::optional<double> m_reactionTimeVariability;
    qint64 m_practiceXp;
    qint64 m_xpEarned;
    qint64 m_revezEarnedUnits;
    ArcadeSkillResults m_skillResults;
    ArcadeExtraMetrics m_extraMetrics;
    QString m_appVersion;
    QString m_deviceType;
    QString m_measurementVersion;
    QString m_language;
    QString m_contentVersion;
};
