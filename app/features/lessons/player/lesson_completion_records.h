#pragma once

#include "data/database/db_records.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <optional>

struct LessonPlayerState;

// What one lesson finish has worked out by the time its records are built: its own values, the
// lesson's scoring and the reward figures of the rewards stage.
struct LessonFinishFigures
{
    QString slug;
    QString sessionId;
    // Local time taken when the results stage starts.
    QDateTime now;
    // The saved progress record's done flags and the required progress slots.
    QList<bool> done;
    QList<int> requiredIndices;
    bool allDone = false;

    double accuracy = 0.0;
    std::optional<qint64> readingPace;
    std::optional<qint64> perceptReadingPace;
    // {"type", "totalQuestions", "correctAnswers", "accuracyPercent"} per scored section.
    QList<QVariantMap> sectionScoreMaps;
    // The learner's saved rows of this lesson session, read when the results stage began.
    QList<QVariantMap> sessionRows;
    std::optional<double> previousAccuracy;
    qint64 xpEarned = 0;

    qint64 receiptRevezUnits = 0;
    int pendingSections = 0;
};

// Where the lesson was done, from the lesson itself and the signed-in session.
struct LessonContextFlags
{
    bool home = false;
    bool inClass = false;
};

// What the finish builds after scoring, in this order.
struct LessonCompletion
{
    QVariantList sectionStatuses;
    QVariantMap metadata;
    QList<QVariantMap> reportRows;   // with the metadata laid over
    QVariantMap record;
};

// The records a finished lesson leaves: its result rows with the lesson metadata, the completion
// record handed to the backend and the caller, and a home task's completion. Works on the
// player's state, which outlives it.
class LessonCompletionRecords
{
public:
    // `franchiseIdArgument`: the player's own argument, used when the state holds no centre.
    LessonCompletionRecords(LessonPlayerState &state, std::optional<QString> franchiseIdArgument = std::nullopt);

    QString storyForType(const QString &type) const;

    // Statuses, metadata, the report rows with metadata and the completion record, from the
    // report rows scoring built (empty when it failed).
    LessonCompletion complete(const LessonFinishFigures &figures, const QList<QVariantMap> &reportRows) const;

    // The "lesson_done" row, then one row per section score map.
    QList<QVariantMap> buildReportRows(const LessonFinishFigures &figures) const;
    QVariantMap buildReportRow(const LessonFinishFigures &figures, const QString &type, double accuracy,
                               qint64 totalQuestions, qint64 correctAnswers) const;

    // Section score maps by trimmed lower-case type; a later map replaces an earlier one.
    static QHash<QString, QVariantMap> scoreMapsByType(const QList<QVariantMap> &sectionScoreMaps);
    static std::optional<QVariantMap> scoreFor(const QHash<QString, QVariantMap> &byType, const QStringList &scoreTypes);
    static QVariantMap sectionStatus(bool completed, const QString &key, const QString &title,
                                     const QStringList &scoreTypes, const QHash<QString, QVariantMap> &byType);
    // One status per required section, in the lesson's listing order.
    static QVariantList sectionStatuses(const LessonFinishFigures &figures);

    LessonContextFlags contextFlags() const;
    QVariantMap lessonMetadata(const LessonFinishFigures &figures, const QVariantList &statuses) const;
    static QList<QVariantMap> withMetadata(const QList<QVariantMap> &rows, const QVariantMap &metadata);

    QVariantMap completionRecord(const LessonFinishFigures &figures, const QVariantMap &metadata,
                                 const QVariantList &statuses, const QList<QVariantMap> &reportRows) const;
    static QJsonObject lessonCompletedPayload(const QString &slug, const QString &sessionId, const QVariantMap &record);
    // The "CATCHUP_COMPLETE" payload, timed now.
    QJsonObject homeTaskCompletionPayload(const QVariantMap &record) const;

    // Stores the rows of the session; failures reach the caller. With `queue`, that outbox row is
    // queued in the transaction that writes the rows; its id is the answer (empty when no row was
    // written, and then nothing was queued).
    static QCoro::Task<QString> persistCompletionReportRowsLocally(bool includeLessonRow, QList<QVariantMap> rows,
                                                                   QString sessionId, QString studentSlug,
                                                                   std::optional<OutboxRowRequest> queue = std::nullopt);
    // Whether the home task's completion reached the backend; never throws.
    QCoro::Task<bool> submitDoAtHomeCompletion(QVariantMap record);
    // Marks the learner's latest do-at-home request completed; never throws.
    QCoro::Task<> setDoAtHomeStatus(QString slug);

private:
    QString franchiseText() const;

    LessonPlayerState &m_state;
    std::optional<QString> m_franchiseIdArgument;
};
