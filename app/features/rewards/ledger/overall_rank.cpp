/*
 * Turns an XP total into a rank, its name and the XP bounds around it. Ranks 1 to 6 come from the
 * table of minimums and later ones from a fixed step, so fromXp and minimumFor must keep using the
 * same two constants.
 */
#include "features/rewards/ledger/overall_rank.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array<qint64, 6> kRankMinimums = {0, 500, 1200, 2000, 3000, 4500};
constexpr qint64 kLegendStep = 1500;

QString tableName(qint64 rank)
{
    switch (rank) {
    case 2:
        return QStringLiteral("Explorer");
    case 3:
        return QStringLiteral("Achiever");
    case 4:
        return QStringLiteral("High Achiever");
    case 5:
        return QStringLiteral("Champion");
    case 6:
        return QStringLiteral("Legend");
    default:
        return QStringLiteral("Starter");
    }
}

} // namespace

OverallRank OverallRank::fromXp(qint64 xp)
{
    const qint64 clamped = std::max<qint64>(0, xp);
    const qint64 legend = kRankMinimums.back();
    // 6200 XP gives 6 + 1700 / 1500, which is rank 7 in whole numbers.
    if (clamped >= legend)
        return OverallRank(clamped, 6 + (clamped - legend) / kLegendStep);
    // The rank is the number of minimums reached: 1300 XP passes 0, 500 and 1200, so rank 3.
    const qint64 rank = std::count_if(kRankMinimums.begin(), kRankMinimums.end(),
                                      [clamped](qint64 minimum) { return minimum <= clamped; });
    return OverallRank(clamped, rank);
}

qint64 OverallRank::minimumFor(qint64 rank)
{
    if (rank <= 1)
        return 0;
    if (rank <= 6)
        return kRankMinimums[std::size_t(rank - 1)];
    return kRankMinimums.back() + (rank - 6) * kLegendStep;
}

QString OverallRank::nameFor(qint64 rank)
{
    if (rank <= 6)
        return tableName(rank);
    // Rank 6 is plain "Legend", so rank 7 is "Legend 2".
    return QStringLiteral("Legend %1").arg(rank - 5);
}

QString OverallRank::label() const { return overallRankLabel(m_rank); }

double OverallRank::progressPercent() const
{
    // 1300 XP gives 100 / 800 = 0.125.
    return double(m_xp - minimumXp()) / double(nextRankXp() - minimumXp());
}

QString overallRankLabel(qint64 rank)
{
    return OverallRank::nameFor(rank) + QStringLiteral(" \u00B7 Rank ") + QString::number(rank);
}
