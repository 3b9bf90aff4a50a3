/*
 * Builds the JSON object that names the replaced evaluation and its confirmation, copying the
 * three strings unchanged and unchecked.
 */
#include "features/assessments/zentaro_student/evaluation_replacement.h"

QJsonObject EvaluationReplacement::toJson() const
{
    return QJsonObject{
        {QStringLiteral("evaluationSlug"), evaluationSlug},
        {QStringLiteral("expectedFingerprint"), expectedFingerprint},
        {QStringLiteral("confirmationId"), confirmationId},
        {QStringLiteral("confirmed"), true},
    };
}
