#pragma once

#include "features/assessments/evaluation/models/evaluation_session.h"
#include "data/database/local_database.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <optional>

class SqliteDatabase;

// The assessments kept on this device: one row of `evaluations` per assessment, written whole on
// every save, and the journey page of each in `evaluation_journey_progress`. The store creates and
// extends its own tables before every operation and keeps no state besides the helper, so any
// number of instances over the same helper are equivalent.
class EvaluationLocalDb
{
public:
    static const QString kUnreadable;

    explicit EvaluationLocalDb(LocalDatabase &helper);

    QCoro::Task<> saveSession(EvaluationSession session);
    // Each session written as saveSession() would, in order, in one transaction: all or none.
    QCoro::Task<> saveSessions(QList<EvaluationSession> sessions);
    // None when no row has the id; throws StateError kUnreadable for a row that cannot be read.
    QCoro::Task<std::optional<EvaluationSession>> loadSession(QString id);
    // The newest assessment stored under any alias of the learner.
    QCoro::Task<std::optional<EvaluationSession>> loadLatestForStudent(QString studentId);
    // Newest first; unreadable rows are left out.
    QCoro::Task<QList<EvaluationSession>> listForStudent(QString studentId);
    QCoro::Task<QList<EvaluationSession>> listAll();
    // Rows deleted (0 or 1); the journey page stays.
    QCoro::Task<int> deleteSession(QString id);
    QCoro::Task<> saveJourneyPage(QString sessionId, int page);
    // 0 when none was stored.
    QCoro::Task<int> loadJourneyPage(QString sessionId);

    // For the moment the app quits: posts the sessions to the database worker as one transaction
    // without awaiting it (the worker runs it before it stops). Nothing is posted before the table
    // was used in this run.
    static void postSavesBeforeStop(const QList<EvaluationSession> &sessions);

    // A stored row as an assessment, or none when the row cannot be read.
    static std::optional<EvaluationSession> fromRow(const QVariantMap &row);
    // Helpers of fromRow: bad or foreign text gives an empty value.
    static QList<int> decodeIntList(const QVariant &text);
    static QMap<QString, QString> decodeStringMap(const QVariant &text);

private:
    QCoro::Task<SqliteDatabase> database();
    static QVariantMap rowOf(const EvaluationSession &session);
    static QCoro::Task<> ensureTable(SqliteDatabase db);
    static QCoro::Task<QStringList> resolveStudentAliases(SqliteDatabase db, QString studentId);
    QCoro::Task<QList<QVariantMap>> studentRows(QString studentId, bool latestOnly);

    LocalDatabase &m_helper;
};
