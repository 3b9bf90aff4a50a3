/*
 * Maps a section score to a band label by walking a ladder of inclusive upper bounds, picked by
 * domain and grade group. The ladders are constant tables, so the result depends on the arguments
 * alone. A score that no rung reaches gives the same empty string as an unusable one.
 */
#include "features/assessments/evaluation/engine/grade_mapping_engine.h"

#include "features/assessments/evaluation/engine/section_engines.h"

#include <cmath>
#include <span>

namespace {
struct Rung
{
    int upTo;
    const char *label;
};

// Each rung holds the highest score of its band; the last rung is the section's maximum.
constexpr Rung kFormPerceptionYounger[] = {{1, "-1"}, {3, "1"},  {5, "1+"},  {6, "-2"},  {8, "2"},
                                           {9, "2+"}, {10, "-3"}, {12, "3"}, {13, "3+"}, {14, "4"}};
constexpr Rung kFormPerceptionOlder[] = {{2, "-1"},  {5, "1"},   {8, "1+"},  {10, "-2"}, {11, "2"},
                                         {13, "2+"}, {15, "-3"}, {18, "3"}, {20, "3+"}, {21, "4"}};
// Ladders may skip labels: this one has no "-2" or "2+", so 5 and 6 both give "2" and 7 goes
// straight to "-3".
constexpr Rung kSequenceYounger[] = {{1, "-1"}, {2, "1"}, {4, "1+"}, {6, "2"}, {7, "-3"}, {8, "3"}, {9, "3+"}, {10, "4"}};
constexpr Rung kSequenceOlder[] = {{2, "-1"},  {6, "1"},   {9, "1+"},  {11, "-2"}, {13, "2"},
                                   {15, "2+"}, {17, "-3"}, {21, "3"}, {23, "3+"}, {24, "4"}};
constexpr Rung kSpacialRelationsYounger[] = {{1, "-1"}, {2, "1"}, {4, "1+"}, {6, "2"}, {7, "-3"}, {8, "3"}, {9, "3+"}, {10, "4"}};
constexpr Rung kSpacialRelationsOlder[] = {{1, "-1"}, {4, "1"}, {6, "1+"}, {8, "2"}, {10, "-3"}, {13, "3"}, {15, "3+"}, {16, "4"}};
constexpr Rung kAuditory[] = {{4, "-1"},  {9, "1"},   {14, "1+"}, {16, "-2"}, {20, "2"},
                              {22, "2+"}, {26, "-3"}, {30, "3"}, {35, "3+"}, {36, "4"}};

// The span only views an array with static storage, so it stays valid after the return.
std::span<const Rung> ladderFor(EvaluationDomain domain, int grade)
{
    const bool younger = isYoungerEvaluationGrade(grade);
    switch (domain) {
    case EvaluationDomain::formPerception:
        return younger ? std::span<const Rung>(kFormPerceptionYounger) : std::span<const Rung>(kFormPerceptionOlder);
    case EvaluationDomain::sequence:
        return younger ? std::span<const Rung>(kSequenceYounger) : std::span<const Rung>(kSequenceOlder);
    case EvaluationDomain::spacialRelations:
        return younger ? std::span<const Rung>(kSpacialRelationsYounger) : std::span<const Rung>(kSpacialRelationsOlder);
    // Auditory has one ladder for both grade groups, so the grade plays no part here.
    case EvaluationDomain::auditory:
        break;
    }
    return kAuditory;
}
} // namespace

QString GradeMappingEngine::mapScore(EvaluationDomain domain, int grade, double score)
{
    if (!std::isfinite(score))
        return {};
    // Compared as a real: a huge score must not pass through an integer conversion.
    const double rounded = std::round(score);
    // Tested after rounding: -0.4 becomes a zero and lands on the lowest rung, while -0.5 becomes
    // -1 and is rejected.
    if (rounded < 0)
        return {};
    for (const Rung &rung : ladderFor(domain, grade)) {
        // The first rung that reaches the score wins, so the bounds must ascend. A younger form
        // perception score of 8.5 rounds to 9, passes the rung at 8 and gives "2+".
        if (rounded <= rung.upTo)
            return QString::fromLatin1(rung.label);
    }
    return {};
}
