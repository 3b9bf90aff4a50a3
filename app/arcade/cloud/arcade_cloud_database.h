#pragma once

#include "database/sqlite_database.h"

#include <QJsonValue>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <utility>

// One operation for the arcade cloud: its entries in the order they are written, "type" first.
struct ArcadeCloudOperation
{
    QList<std::pair<QString, QJsonValue>> entries;

    static ArcadeCloudOperation lessonSummary(qint64 lessonXp);
    static ArcadeCloudOperation achievements(const QStringList &codes);

    // The document as compact JSON: "id" first, then the entries in their order.
    QString toJson(const QString &id) const;
};

// The local tables of the arcade cloud sync: which cloud player a local player is bound to
// (`arcade_cloud_bindings`) and the operations waiting for upload (`arcade_cloud_outbox`).
class ArcadeCloudDatabase
{
public:
    // Creates the reward account tables and both arcade cloud tables when missing, and adds
    // `remote_revision` to an older bindings table. Safe to run any number of times; SQLite
    // errors reach the caller.
    static QCoro::Task<> ensureArcadeCloudTables(SqliteExecutor db);

    // Inside the caller's transaction, so the operation commits or rolls back with the change it
    // describes. Nothing for a learner without a binding. The operation gets a new id; it goes
    // to the held operations when the binding's tenant has the learner on the rewards scheme,
    // to the outbox otherwise. SQLite errors reach the caller.
    static QCoro::Task<> queueArcadeCloud(SqliteTransaction txn, QString studentSlug, ArcadeCloudOperation operation);
};
