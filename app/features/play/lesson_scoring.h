#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// "new baseline" without a previous accuracy, else "+<d>%" or "no gain" for the rounded gain of
// the accuracy (both clamped to 0..100) over the previous one.
QString formatImprovementLabel(std::optional<double> previousAccuracyPercent, double accuracyPercent);

// The display label of a stored section type ("eye_kinetics" -> "Eye Kinetics").
QString lessonSectionLabel(const QString &type);

// Adds a locally recorded lesson award to the learner's cloud progress document, once per lesson
// session (one transaction over the award document and the progress document). Never fails:
// failures, refused ids included, are logged and dropped.
QCoro::Task<> mirrorLessonXpToFirestore(int xp, std::optional<double> previousAccuracyPercent, QString sessionId,
                                        QString studentSlug, double accuracyPercent);
