#pragma once

#include "features/arcade/hub/platform/data/arcade_game_definition.h"
#include "features/arcade/hub/platform/services/arcade_saved_check.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

// Metric key to the change since the previous comparable check, in the check's metric order.
using ArcadeCheckChanges = QList<std::pair<QString, double>>;

// The feedback of the check history. Holds no state: every answer is a new value made from the
// checks given.
class ArcadeAssessmentFeedbackService
{
public:
    // Reading checks, then battery checks, of one language (by their first round), newest first;
    // checks completed at the same moment keep that order.
    static QList<ArcadeSavedCheck> history(const QList<ArcadeAssessmentResult> &batteryResults,
                                           const QString &language,
                                           const QList<QuickReadingCheckResult> &readingResults);
    // The latest check of `history` completed strictly before `check`, with another result id,
    // that `check` is comparable to; none without one.
    static std::optional<ArcadeSavedCheck> previousComparable(const ArcadeSavedCheck &check,
                                                              const QList<ArcadeSavedCheck> &history);
    // Check value minus previous value for every metric key both hold; empty without a comparable
    // previous check.
    static ArcadeCheckChanges changes(const ArcadeSavedCheck &check, const std::optional<ArcadeSavedCheck> &previous);
    // Two library games to try next: 20 for training a skill below 0.8, 5 for training any of the
    // check's skills, 1 for the category of the check's own catalogue entry; ties by id.
    static QList<ArcadeGameDefinition> nextGames(const ArcadeSavedCheck &check);
};
