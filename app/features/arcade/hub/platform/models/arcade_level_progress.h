#pragma once

#include <QString>

#include <algorithm>

// Where an arcade XP total stands on the level ladder.
struct ArcadeLevelProgress
{
    qint64 level = 1;
    // The total it was computed from; a negative total counts as 0.
    qint64 xp = 0;
    qint64 levelStartXp = 0;
    qint64 nextLevelXp = 0;
    QString name;

    // The share of the way from this level's start to the next, 0..1.
    double fraction() const
    {
        const qint64 span = nextLevelXp - levelStartXp;
        if (span <= 0)
            return 1.0;
        return std::clamp(double(xp - levelStartXp) / double(span), 0.0, 1.0);
    }

    bool operator==(const ArcadeLevelProgress &) const = default;
};
