/*
 * Judges how far a player's pack sessions follow their pack and derives practice figures and an
 * accuracy trend from them. A run checks its rounds against the pack's game list by position. The
 * progress object picks its comparable rounds once, at construction, and baseline, latest and the
 * trend all read that stored list. The trend compares the mean of the two earliest rounds with
 * that of the two latest.
 */
#include "features/arcade/hub/platform/models/skill_pack_progress.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

constexpr double kTrendRise = 0.1;
constexpr double kTrendTolerance = 1e-9;
constexpr double kSteadyLevel = 0.7;
// Four rounds keep the earliest pair and the latest pair apart. baseline() and latest() index into
// the group without checking its size beyond empty, so this must not drop below two.
constexpr int kComparableGroup = 4;

double meanAccuracy(const ArcadeGameSession &first, const ArcadeGameSession &second)
{
    return (first.measuredAccuracy().value_or(0.0) + second.measuredAccuracy().value_or(0.0)) / 2.0;
}

// Gathers the measured, non-adaptive rounds of all runs, groups them by comparison key and returns
// one group, so accuracies from unlike rounds are not mixed in a trend.
QList<ArcadeGameSession> comparableRounds(const QList<SkillPackRun> &runs)
{
    QList<ArcadeGameSession> rounds;
    for (const SkillPackRun &run : runs) {
        for (const ArcadeGameSession &round : run.sessions()) {
            if (round.measuredAccuracy() && !round.extraMetricIs(QStringLiteral("adaptiveDifficulty"), 1))
                rounds.append(round);
        }
    }
    // Sorting before grouping leaves each group in completion order, which makes its last round
    // the newest.
    std::stable_sort(rounds.begin(), rounds.end(), [](const ArcadeGameSession &a, const ArcadeGameSession &b) {
        return a.completedAt() < b.completedAt();
    });

    // The hash has no fixed order, so the keys are also listed as first seen to make the choice
    // below repeatable.
    QStringList order;
    QHash<QString, QList<ArcadeGameSession>> groups;
    for (const ArcadeGameSession &round : rounds) {
        const QString key = round.comparisonKey();
        if (!groups.contains(key))
            order.append(key);
        groups[key].append(round);
    }
    const QList<ArcadeGameSession> *chosen = nullptr;
    for (const QString &key : order) {
        // Every key in the list is already in the hash, so this lookup inserts nothing and the
        // chosen pointer stays valid.
        const QList<ArcadeGameSession> &group = groups[key];
        if (group.size() < kComparableGroup)
            continue;
        // The strict comparison keeps the earlier seen key when two groups end at the same time.
        if (!chosen || group.constLast().completedAt() > chosen->constLast().completedAt())
            chosen = &group;
    }
    return chosen ? *chosen : QList<ArcadeGameSession>();
}

} // namespace

SkillPackRun::SkillPackRun(QString key, SkillPackDefinition definition, QList<ArcadeGameSession> sessions)
    : m_key(std::move(key)), m_definition(std::move(definition)), m_sessions(std::move(sessions))
{
}

ArcadeTime SkillPackRun::startedAt() const
{
    return m_sessions.isEmpty() ? ArcadeTime() : m_sessions.constFirst().startedAt();
}

// An empty run passes, so callers check the size themselves. Indices 0, 1, 1 fail at the third
// round, and a round without an index fails at once.
bool SkillPackRun::followsPack() const
{
    for (qsizetype i = 0; i < m_sessions.size(); ++i) {
        const ArcadeGameSession &round = m_sessions.at(i);
        // The bounds test must come before games.at(i), as a run may hold more rounds than the
        // pack has games.
        if (round.packActivityIndex() != std::optional<qint64>(i) || i >= m_definition.games.size()
            || round.gameId() != m_definition.games.at(i))
            return false;
    }
    return true;
}

bool SkillPackRun::complete() const
{
    return m_sessions.size() == m_definition.games.size() && followsPack();
}

bool SkillPackRun::resumable() const
{
    if (m_sessions.isEmpty() || m_sessions.size() >= m_definition.games.size() || !followsPack())
        return false;
    const QString &language = m_sessions.constFirst().language();
    return std::all_of(m_sessions.cbegin(), m_sessions.cend(),
                       [&](const ArcadeGameSession &round) { return round.language() == language; });
}

qint64 SkillPackRun::durationMs() const
{
    qint64 total = 0;
    for (const ArcadeGameSession &round : m_sessions)
        total += round.durationMs();
    return total;
}

SkillPackProgress::SkillPackProgress(QList<SkillPackRun> runs)
    : m_runs(std::move(runs)), m_comparable(comparableRounds(m_runs))
{
}

QList<SkillPackRun> SkillPackProgress::completed() const
{
    QList<SkillPackRun> done;
    for (const SkillPackRun &run : m_runs) {
        if (run.complete())
            done.append(run);
    }
    return done;
}

qint64 SkillPackProgress::minutes() const
{
    qint64 total = 0;
    for (const SkillPackRun &run : m_runs)
        total += run.durationMs();
    // Divides once after summing, so two runs of 90000 ms give 3 minutes rather than 1 + 1.
    return total / 60000;
}

int SkillPackProgress::practiceDays() const
{
    QSet<QDate> days;
    for (const SkillPackRun &run : m_runs) {
        for (const ArcadeGameSession &round : run.sessions())
            days.insert(ArcadeTimeText::localDate(round.completedAt()));
    }
    return int(days.size());
}

std::optional<double> SkillPackProgress::baseline() const
{
    if (m_comparable.isEmpty())
        return std::nullopt;
    return meanAccuracy(m_comparable.at(0), m_comparable.at(1));
}

std::optional<double> SkillPackProgress::latest() const
{
    if (m_comparable.isEmpty())
        return std::nullopt;
    const qsizetype n = m_comparable.size();
    return meanAccuracy(m_comparable.at(n - 2), m_comparable.at(n - 1));
}

bool SkillPackProgress::isImprovement(double baseline, double latest)
{
    // In binary, 0.7 - 0.6 comes out just under 0.1; the tolerance lets it count.
    return latest - baseline >= kTrendRise - kTrendTolerance;
}

SkillPackProgress::Trend SkillPackProgress::trendKind() const
{
    const std::optional<double> from = baseline();
    const std::optional<double> to = latest();
    if (!from || !to)
        return Trend::unknown;
    // The rise is tested before the level: 0.4 to 0.5 is improving although below 0.7, while 0.9
    // to 0.8 is steady despite the fall.
    if (isImprovement(*from, *to))
        return Trend::improving;
    if (*to >= kSteadyLevel)
        return Trend::steady;
    return Trend::practice;
}

QString SkillPackProgress::trend() const
{
    switch (trendKind()) {
    case Trend::unknown:
        return QStringLiteral("Keep practising to build a trend");
    case Trend::improving:
        return QStringLiteral("Improving");
    case Trend::steady:
        return QStringLiteral("Steady");
    case Trend::practice:
        break;
    }
    return QStringLiteral("Needs more practice");
}
