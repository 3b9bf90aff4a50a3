#pragma once

#include <QString>

// The overall rank an XP total gives: a fixed ladder up to "Legend" at 4500 XP, then one more rank
// for every further 1500 XP.
class OverallRank
{
public:
    static OverallRank fromXp(qint64 xp);
    static qint64 minimumFor(qint64 rank);
    static QString nameFor(qint64 rank);

    qint64 xp() const { return m_xp; }
    qint64 rank() const { return m_rank; }
    QString name() const { return nameFor(m_rank); }
    // "<name> · Rank <n>".
    QString label() const;
    qint64 minimumXp() const { return minimumFor(m_rank); }
    qint64 nextRankXp() const { return minimumFor(m_rank + 1); }
    QString nextName() const { return nameFor(m_rank + 1); }
    qint64 xpRemaining() const { return nextRankXp() - m_xp; }
    // The share of the way to the next rank: a fraction from 0 up to 1, not a percentage.
    double progressPercent() const;

private:
    OverallRank(qint64 xp, qint64 rank) : m_xp(xp), m_rank(rank) {}

    qint64 m_xp;
    qint64 m_rank;
};

// "<name> · Rank <n>" for a rank number.
QString overallRankLabel(qint64 rank);
