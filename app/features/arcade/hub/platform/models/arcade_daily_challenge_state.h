#pragma once

#include <QString>

#include <algorithm>

// Today's "Complete 3 missions" challenge.
struct ArcadeDailyChallengeState
{
    // "three_missions:" + day.
    QString id;
    // The day key, "YYYY-MM-DD".
    QString day;
    QString title;
    int target = 3;
    // Qualifying missions completed on the day, at most `target`.
    int progress = 0;
    // The practice XP bonus the journal grants once per day, within its daily cap.
    int reward = 20;
    bool claimed = false;

    double fraction() const { return target <= 0 ? 0.0 : std::clamp(double(progress) / double(target), 0.0, 1.0); }

    bool operator==(const ArcadeDailyChallengeState &) const = default;
};
