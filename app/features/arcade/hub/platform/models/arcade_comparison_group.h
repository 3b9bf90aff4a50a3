#pragma once

#include "features/arcade/hub/platform/models/arcade_game_session.h"

#include <QList>

#include <optional>

// Rounds that may be compared with one another: one game, difficulty, language, content and
// measurement version, each with a known accuracy, in completion order.
class ArcadeComparisonGroup
{
public:
    // `rounds` holds at least one round.
    explicit ArcadeComparisonGroup(QList<ArcadeGameSession> rounds);

    const QList<ArcadeGameSession> &rounds() const { return m_rounds; }
    const ArcadeGameSession &latest() const { return m_rounds.last(); }
    // With six rounds or more: the mean accuracy of the newest three minus that of the three
    // before them; positive means better. None below six.
    std::optional<double> accuracyTrend() const;
    // The most accurate round; the earliest of equals.
    const ArcadeGameSession &personalBest() const;

private:
    QList<ArcadeGameSession> m_rounds;
};
