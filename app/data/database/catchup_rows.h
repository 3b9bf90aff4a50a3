#pragma once

#include "data/database/sqlite_database.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <optional>

// The catch-up rows a centre assigns, the do-at-home rows a parent sees, and assessment requests.
class CatchupRows
{
public:
    // Adds an "assigned" catch-up row, replacing a row of the same centre, day, slot, learner and
    // target. A do-at-home request (flag set or target "home") first marks the learner's open
    // home rows at that centre "overridden"; both writes commit together.
    static QCoro::Task<> addCatchupRequest(QString franchiseId, QString day, QString slot, QString studentSlug, QString target,
                                           bool doAtHome, bool assignedToParent);
    // Nothing when `remoteAssignmentId` is empty.
    static QCoro::Task<> bindInstitutionCatchup(QString day, QString franchiseId, QString remoteAssignmentId, QString slot,
                                                QString studentSlug, QString target);
    // "completed" also sets `completed_at`: `completedAt` when given and not empty, else now.
    static QCoro::Task<> setInstitutionCatchupStatus(QString franchiseId, qint64 id, QString status,
                                                     std::optional<QString> completedAt = std::nullopt);
    // The same inside a caller's transaction (the table must exist: a catch-up read makes it), so
    // the change can commit with the outbox row that reports it.
    static QCoro::Task<> writeInstitutionCatchupStatus(SqliteExecutor db, QString franchiseId, qint64 id, QString status,
                                                              std::optional<QString> completedAt = std::nullopt);
    static QCoro::Task<QList<QVariantMap>> getInstitutionCatchupAssignments(QString franchiseId);
    // All statuses when `statuses` is empty.
    static QCoro::Task<QList<QVariantMap>> getCatchupsForDay(QString franchiseId, QString day, QStringList statuses = {});
    // The centre's completed do-at-home rows, newest first.
    static QCoro::Task<QList<QVariantMap>> getDoAtHomeAssignmentsForFranchise(QString franchiseId);
    // The do-at-home rows of the parent's learners with one of `statuses`; with none given, every
    // status but "completed" unless `includeCompleted`.
    static QCoro::Task<QList<QVariantMap>> getDoAtHomeAssignmentsForParent(qint64 parentId, QStringList statuses,
                                                                           bool includeCompleted = false);
    // Completes the learner's latest home row (at that centre when `franchiseId` is not empty).
    static QCoro::Task<> setDoAtHomeStatus(QString franchiseId, QString studentSlug);
    static QCoro::Task<qint64> insertEvaluationRequest(QString franchiseId, QString notes, qint64 parentId,
                                                       QString preferredDatetime);

private:
    // The handle whose catch-up table step ran for getInstitutionCatchupAssignments (0: none).
    static quint64 s_catchupTableConnection;
    static QCoro::Task<std::optional<QVariantMap>> latestDoAtHomeForStudent(SqliteExecutor db, QString studentSlug,
                                                                                   QString franchiseId);
};
