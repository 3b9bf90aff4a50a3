#pragma once

#include "data/database/db_records.h"
#include "data/database/sqlite_database.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <optional>

// The result rows of lessons and checks: the writers, the cloud copy of each written row, and
// the reads built on them (scores, accuracy, statistics).
class ResultRows
{
public:
    // Stores one prepared row (only the result columns; type "unknown" when blank, `date_taken`
    // now when missing, a numeric text score as a number) and starts its cloud copy. Throws
    // ArgumentError without `student_slug`, or the database error (logged).
    static QCoro::Task<> insertResult(QVariantMap row);
    // Replaces the row's session rows of `types` (trimmed, lower-cased) by `row`, in one
    // transaction; without a session id the row is only added.
    static QCoro::Task<> replaceResultForSession(QStringList types, QVariantMap row);
    // Deletes the learner's rows of the session whose lower-cased type is one of `types` (given in
    // lower case). 0 without touching the database when any argument is empty.
    static QCoro::Task<int> deleteResultsForSessionTypes(QString sessionId, QString studentSlug, QStringList types);
    // The report rows of a finished lesson replace the session's rows of their types in one
    // transaction; rows of other types (the "lesson_done" row) stay. Blank ids: nothing happens.
    // With `queue`, that outbox row is queued in the same transaction; its id is the answer (empty
    // when nothing was written).
    static QCoro::Task<QString> replaceLessonCompletionResults(QList<QVariantMap> rows, QString sessionId, QString studentSlug,
                                                               std::optional<OutboxRowRequest> queue = std::nullopt);
    // Sets the lesson history columns of the session's "lesson_done" rows and copies those rows
    // to the cloud again. Blank ids or no metadata value: nothing happens.
    static QCoro::Task<> updateLessonHistoryMetadata(QVariantMap metadata, QString sessionId, QString studentSlug);
    // A bare row without session or cloud copy; the new row id.
    static QCoro::Task<qint64> insertResultSafe(int correctAnswers, QString story, QString studentSlug, int totalQuestions,
                                                QString type, double score);
    static QCoro::Task<int> deleteResult(qint64 id);

    // Newest first; logs and answers an empty list when the read fails.
    static QCoro::Task<QList<QVariantMap>> getAllResultsBySlug(QString studentSlug);
    // Correct answers over questions (x100) of the session's question rows; none without questions.
    static QCoro::Task<std::optional<double>> getSessionAccuracyPercent(QString sessionId, QString studentSlug);
    // One score per stored type, in the order of each type's first row.
    static QCoro::Task<QList<LessonSectionScore>> getSessionSectionScores(QString sessionId, QString studentSlug);
    // The accuracy of the learner's most recent other session.
    static QCoro::Task<std::optional<double>> getPreviousLessonAccuracyPercent(std::optional<QString> currentSessionId,
                                                                               QString studentSlug);
    // {"overall": {"sessions", "avgScore"}, "byType": [...], "allResults": [...],
    //  "latest": {"comp", "spell", "percepSpell", "currentStory", "previousStory"}}.
    static QCoro::Task<QVariantMap> getStudentStats(QString studentSlug);

private:
    static QVariantMap prepareResult(const QVariantMap &row);
    // Starts the cloud copy of a written row and returns at once; it can never fail the writer.
    static void syncInsertedResult(QVariantMap row);
};
