/*
 * Turns one or two accuracy percentages into whole XP; both pass through clampPercent first, so
 * NaN or a value outside 0 to 100 still lands on a defined bonus.
 */
#include "features/lessons/lesson_xp/lesson_xp.h"

#include <algorithm>
#include <cmath>

namespace {

double clampPercent(double percent)
{
    // NaN counts as no accuracy at all.
    if (std::isnan(percent))
        return 0.0;
    return std::clamp(percent, 0.0, 100.0);
}

} // namespace

int calculateLessonAccuracyBonus(double accuracyPercent)
{
    const double accuracy = clampPercent(accuracyPercent);
    if (accuracy >= 90)
        return 30;
    if (accuracy >= 80)
        return 20;
    if (accuracy >= 70)
        return 10;
    return 0;
}

int calculateLessonImprovementBonus(std::optional<double> previousAccuracyPercent, double accuracyPercent)
{
    if (!previousAccuracyPercent)
        return 0;
    const double previous = clampPercent(*previousAccuracyPercent);
    const double current = clampPercent(accuracyPercent);
    if (current <= previous)
        return 0;
    // Fractions of a point are dropped and the gain is capped at 20: going from 71.5 to 78.2 gains
    // 6.7 and earns 6, while 40 to 95 earns 20.
    return std::min(20, int(std::floor(current - previous)));
}

int calculateLessonXp(std::optional<double> previousAccuracyPercent, double accuracyPercent)
{
    return 20 + calculateLessonAccuracyBonus(accuracyPercent)
           + calculateLessonImprovementBonus(previousAccuracyPercent, accuracyPercent);
}
