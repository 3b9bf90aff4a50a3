#pragma once

#include "features/family/lesson_launch/child_learning_intent.h"

#include <QList>
#include <QVariantMap>

#include <optional>

// The Kid Mode intent of a centre home lesson: `selectedTask`, else the first of `lessons`; none
// when there is neither. Throws FormatException when the task can no longer be played or carries
// no valid assignment id ("id", else "assignmentId": text or a whole number, 1–100 of A–Z, a–z,
// 0–9, "_" and "-").
std::optional<ChildLearningIntent> centreLessonIntent(const QList<QVariantMap> &lessons,
                                                      const std::optional<QVariantMap> &selectedTask = std::nullopt);
