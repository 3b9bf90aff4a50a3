/*
 * Derives statistics from a non-empty list of rounds kept in the order given, with both methods
 * reading accuracy through measuredAccuracy().
 */
#include "features/arcade/hub/platform/models/arcade_comparison_group.h"

#include <QtGlobal>

ArcadeComparisonGroup::ArcadeComparisonGroup(QList<ArcadeGameSession> rounds) : m_rounds(std::move(rounds))
{
    // Checked only in builds with assertions; personalBest() and latest() read an element without
    // testing for an empty list.
    Q_ASSERT(!m_rounds.isEmpty());
}

std::optional<double> ArcadeComparisonGroup::accuracyTrend() const
{
    constexpr qsizetype kSide = 3;
    if (m_rounds.size() < 2 * kSide)
        return std::nullopt;
    const auto mean = [this](qsizetype from) {
        double sum = 0;
        for (qsizetype i = from; i < from + kSide; ++i)
            sum += m_rounds.at(i).measuredAccuracy().value_or(0.0);
        return sum / double(kSide);
    };
    // With 8 rounds this is 5: rounds 5 to 7 minus 2 to 4.
    const qsizetype newest = m_rounds.size() - kSide;
    return mean(newest) - mean(newest - kSide);
}

const ArcadeGameSession &ArcadeComparisonGroup::personalBest() const
{
    qsizetype best = 0;
    for (qsizetype i = 1; i < m_rounds.size(); ++i) {
        // Strictly greater, so a tie keeps the earlier round.
        if (m_rounds.at(i).measuredAccuracy().value_or(0.0) > m_rounds.at(best).measuredAccuracy().value_or(0.0))
            best = i;
    }
    return m_rounds.at(best);
}
