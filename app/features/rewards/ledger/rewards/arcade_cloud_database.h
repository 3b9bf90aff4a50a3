#pragma once

#include "data/database/sqlite_database.h"
#include "core/utils/ordered_json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <optional>
#include <utility>

// One operation for the arcade cloud: its entries in the order they are written, "type" first.
// Values are JSON values in any of Qt's forms; an OrderedJsonObject keeps its key order.
struct ArcadeCloudOperation
{
    QList<std::pair<QString, QVariant>> entries;

    static ArcadeCloudOperation lessonSummary(qint64 lessonXp);
    static ArcadeCloudOperation achievements(const QStringList &codes);
    // A game progress document's changes (see arcadeProgressChanges).
    static ArcadeCloudOperation progress(const QString &gameId, const QVariantList &changes);
    // One awarded game round with the changes it made to the game's progress document.
    static ArcadeCloudOperation round(const QString &gameId, const QString &eventId, int xp, const QVariantMap &metrics,
                                      const QVariantList &changes);
    // The whole player, queued once when it is first bound (see ArcadeCloudDatabase::arcadeSnapshot).
    static ArcadeCloudOperation import(const OrderedJsonObject &snapshot);
    // A parent's edit of a personal player: "nickname", "avatar", "language" and, when present,
    // "schoolGrade" of `profile`, in that order.
    static ArcadeCloudOperation profile(const QVariantMap &profile);

    // The document as compact JSON: "id" first, then the entries in their order.
    QString toJson(const QString &id) const;
};

// The local tables of the arcade cloud sync: which cloud player a local player is bound to
// (`arcade_cloud_bindings`) and the operations waiting for upload (`arcade_cloud_outbox`).
// None of these take the write lock (a caller may hold it); each write is one plain transaction
// that rolls back as a whole, and SQLite errors reach the caller.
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

    // Binds a player to its cloud player once and queues its "import". Binding again to the same
    // owner and cloud player does nothing; to another one fails with StateError and writes nothing.
    static QCoro::Task<> bindArcadeCloud(QString ownerKey, QString remoteId, QString studentSlug);

    // The binding's student_slug, owner_key, remote_id and remote_revision.
    static QCoro::Task<std::optional<QVariantMap>> arcadeCloudBinding(QString studentSlug);
    // The player's oldest queued operations (every column), at most 30.
    static QCoro::Task<QList<QVariantMap>> arcadeCloudPending(QString studentSlug);

    // Everything the device holds of a player, read inside the caller's transaction:
    // "summary", "cosmetics", "games" and "achievements", in that order.
    static QCoro::Task<OrderedJsonObject> arcadeSnapshot(SqliteTransaction txn, QString studentSlug);

    // Drops the acknowledged operations and applies the cloud's player record, in one transaction.
    // False, with nothing applied, while operations of the player still wait (or while its tenant
    // has it on the rewards scheme: then nothing at all changes); true when the record was applied
    // or is older than what the device has. A record of the wrong shape fails with
    // FormatException and nothing changes.
    static QCoro::Task<bool> acceptArcadeCloud(QString studentSlug, QVariantMap record, QStringList acknowledgedIds);

    // A player the cloud no longer has: its queued operations go, and so does a personal player's
    // own row. The binding stays.
    static QCoro::Task<> retireArcadeCloud(QString studentSlug);

    // Changes one personal player of `parentId` (column names to values) and queues the profile.
    // StateError "Player not found for this parent." when not exactly one row matches.
    static QCoro::Task<> updateArcadePlayerProfile(qint64 playerId, qint64 parentId, QVariantMap values);
};
