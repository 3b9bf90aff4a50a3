#pragma once

#include "features/assessments/evaluation/models/evaluation_models.h"

struct EvaluationSession;

// The reading report of an assessment: the eye-movement norms of its one-minute reading score in
// the assessment's language, the measured speed and comprehension, and the four domain bands.
// Pure; absent or unusable inputs give absent measures, never a failure.
EvaluationReport generateReport(const EvaluationSession &session);
