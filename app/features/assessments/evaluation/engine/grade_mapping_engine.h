#pragma once

#include "features/assessments/evaluation/models/evaluation_models.h"

#include <QString>

struct GradeMappingEngine
{
    // The band label ("-1", "1", "1+" … "3+", "4") of a section score for the grade: the score
    // rounded half away from zero, then the domain's ladder. Empty below 0, above the section's
    // maximum and for a score that is not finite.
    static QString mapScore(EvaluationDomain domain, int grade, double score);
};
