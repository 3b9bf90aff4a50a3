#pragma once

#include "features/assessments/zentaro_student/zentaro_student_records.h"

#include <QJsonObject>
#include <QString>

// The Zentaro evaluation that staff chose to overwrite with an assessment, with the fingerprint of
// the preview they confirmed and an id that is new for every confirmation.
struct EvaluationReplacement
{
    QString evaluationSlug;
    QString expectedFingerprint;
    QString confirmationId;

    // The request's "replacement" object; "confirmed" is always true.
    QJsonObject toJson() const;

    bool operator==(const EvaluationReplacement &) const = default;
};

// An evaluation of the school-management service as it would be replaced, with the service's
// fingerprint of its current state (passed back unchanged, never shown).
struct EvaluationReplacementPreview
{
    StudentEvaluation item;
    QString replacementFingerprint;
};
