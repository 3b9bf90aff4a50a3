#pragma once

#include <optional>

// The XP one finished lesson earns: 20, plus a bonus for accuracy, plus a bonus for improving on
// the previous lesson; always 20 to 70.
int calculateLessonAccuracyBonus(double accuracyPercent);
int calculateLessonImprovementBonus(std::optional<double> previousAccuracyPercent, double accuracyPercent);
int calculateLessonXp(std::optional<double> previousAccuracyPercent, double accuracyPercent);
