#pragma once

#include "features/arcade/hub/platform/models/arcade_game_session.h"
#include "features/arcade/hub/platform/models/skill_pack_definition.h"

#include <QList>
#include <QString>

#include <optional>

// One pack session of one player: its rounds by position.
class SkillPackRun
{
public:
    // `sessions` holds at least one round, sorted by packActivityIndex.
    SkillPackRun(QString key, SkillPackDefinition definition, QList<ArcadeGameSession> sessions);

    const QString &key() const { return m_key; }
    const SkillPackDefinition &definition() const { return m_definition; }
    const QList<ArcadeGameSession> &sessions() const { return m_sessions; }

    // The first round's start.
    ArcadeTime startedAt() const;
    // Every game of the pack played, each at its own position.
    bool complete() const;
    // Some but not all games played, each at its own position, all in the first round's language.
    bool resumable() const;
    qint64 durationMs() const;

private:
    // The rounds are the pack's games 0..n-1 in order.
    bool followsPack() const;

    QString m_key;
    SkillPackDefinition m_definition;
    QList<ArcadeGameSession> m_sessions;
};

// The runs of one pack for one player, oldest first, and the figures shown for them.
class SkillPackProgress
{
public:
    explicit SkillPackProgress(QList<SkillPackRun> runs);

    const QList<SkillPackRun> &runs() const { return m_runs; }
    QList<SkillPackRun> completed() const;
    // Whole minutes of all runs, rounded down.
    qint64 minutes() const;
    // Distinct local calendar dates on which a round of a run was completed.
    int practiceDays() const;
    // The rounds the trend compares: the non-adaptive rounds of one comparison key with at least
    // four rounds, the key whose last round is newest; in completion order. Empty when none.
    const QList<ArcadeGameSession> &comparable() const { return m_comparable; }
    // Mean accuracy of the two earliest / two latest comparable rounds.
    std::optional<double> baseline() const;
    std::optional<double> latest() const;
    enum class Trend { unknown, improving, steady, practice };
    // No baseline yet; a rise of ten points or more; the latest at 0.7 or more; else more practice.
    Trend trendKind() const;
    // "Keep practising to build a trend", "Improving", "Steady" or "Needs more practice".
    QString trend() const;

    // A rise this large or more counts as improving. Fractions carry binary rounding, so a rise
    // of exactly ten points (0.6 to 0.7) must not fall a hair short.
    static bool isImprovement(double baseline, double latest);

private:
    QList<SkillPackRun> m_runs;
    QList<ArcadeGameSession> m_comparable;
};
