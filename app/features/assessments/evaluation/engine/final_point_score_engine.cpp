/*
 * Converts a session's four section totals to 1 to 4 points each, using limits picked by grade
 * group, and averages them.
 */
#include "features/assessments/evaluation/engine/final_point_score_engine.h"

#include "features/assessments/evaluation/engine/section_engines.h"
#include "features/assessments/evaluation/models/evaluation_session.h"

#include <array>
#include <optional>

namespace {
using PointLimits = std::array<int, 3>;

// Limits are inclusive and must ascend, as the first one not exceeded decides: with {5, 9, 13}, a
// total of 9 gives 2 points and 14 gives 4.
int pointsFor(const std::optional<int> &total, const PointLimits &limits)
{
    const int value = total.value_or(0);
    int points = 1;
    for (int limit : limits) {
        if (value <= limit)
            return points;
        ++points;
    }
    return points;
}
} // namespace

double FinalPointScores::average() const
{
    return (formPerception + sequence + auditory + spacialRelations) / 4.0;
}

FinalPointScores FinalPointScoreEngine::fromSession(const EvaluationSession &session)
{
    const bool younger = isYoungerEvaluationGrade(session.grade);
    FinalPointScores scores;
    // The limits in these calls equal the tops of the 1, 2 and 3 bands in the ladders of
    // GradeMappingEngine; change both together or points and bands disagree.
    scores.formPerception = pointsFor(session.formPerceptionTotal, younger ? PointLimits{5, 9, 13} : PointLimits{8, 13, 20});
    scores.sequence = pointsFor(session.sequenceTotal, younger ? PointLimits{4, 6, 9} : PointLimits{9, 15, 23});
    scores.auditory = pointsFor(session.auditoryTotal, PointLimits{14, 22, 35});
    scores.spacialRelations = pointsFor(session.spacialRelationsTotal, younger ? PointLimits{4, 6, 9} : PointLimits{6, 8, 15});
    return scores;
}
