#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

struct EvaluationSession;

// What staff read when an action against Zentaro failed, from the HTTP status and the service's
// error code. With neither, the "could not finish this step" text.
QString evaluationActionMessage(std::optional<int> status = {}, std::optional<QString> code = {}, bool af = false);

// "Saved on this device", "Sending to Zentaro", "Saved in Zentaro" or "Saved here · check Zentaro".
QString evaluationStorageLabel(const QString &syncStatus, bool af = false);

// The name an assessment is sent and shown under: the name stored at its first publish attempt,
// else the dated name of its start time, else "<learner> Evaluation <short id>".
QString evaluationSubmissionName(const EvaluationSession &session);

// "<learner> — Evaluation dd/MM/yyyy HH:mm:ss · <short id>", never longer than 200 UTF-16 units.
// A local time is shown as written, a time with a zone or offset in UTC.
QString datedEvaluationName(const QString &id, const QDateTime &start, const QString &studentId,
                            const QString &studentName);

// The results Zentaro needs that the assessment lacks, in sending order.
QStringList missingEvaluationSyncFields(const EvaluationSession &session);

// Why the assessment cannot be sent for the grade Zentaro holds (grade unknown, a different grade
// band, or a total outside that grade's range), in the assessment's language; none when all is in order.
std::optional<QString> evaluationGradeOrScoreIssue(const EvaluationSession &session, std::optional<int> serverGrade);

// An observation is one line of at most 10 characters, counted in code points once trimmed.
std::optional<QString> evaluationObservationError(const QString &value);
