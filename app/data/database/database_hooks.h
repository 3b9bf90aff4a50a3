#pragma once

#include "data/database/sqlite_database.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// Work of the subsystems above the database that its open steps and writes set off: tables those
// subsystems own, the arcade cloud operations a write queues in its own transaction, and the
// mirrors and listeners told after a write. The app's start-up fills them once, before the
// database opens; until then each slot does nothing (a read answers none or false).
struct DatabaseHooks
{
    DatabaseHooks();

    // ---- Tables other subsystems own, created where the open steps and writes reach them ----
    // The weekly roster's schedule tables.
    std::function<QCoro::Task<>(SqliteExecutor)> ensureRosterTables;
    // The catch-up table's unique index per target.
    std::function<QCoro::Task<>(SqliteDatabase)> ensureCatchupTargetIndex;
    // The arcade cloud's bindings and outbox (with the reward account tables they use).
    std::function<QCoro::Task<>(SqliteExecutor)> ensureArcadeCloudTables;
    // The reward account cache and its held operations.
    std::function<QCoro::Task<>(SqliteExecutor)> ensureRewardAccountTables;

    // ---- Rows a damaged file hands on to the new one ----
    // Besides the unsent outbox rows: the open rows (`keep`, an SQL condition over the table's
    // columns) of tables other subsystems own, and how the table is made in the new file.
    struct SalvagedTableRule
    {
        QString table;
        QString keep;
        std::function<QCoro::Task<>(SqliteExecutor)> ensureTable;
    };
    QList<SalvagedTableRule> salvagedTables;

    // ---- Inside the caller's transaction ----
    // Whether the outbox holds a held XP upload of the learner.
    std::function<QCoro::Task<bool>(SqliteTransaction, QString studentSlug)> hasHeldXpMarker;
    // Arcade cloud operations of a learner: a lesson XP summary, newly unlocked achievements, the
    // changes between two versions of a game progress document (nothing when they are equal), and
    // one awarded game round with the changes it made.
    std::function<QCoro::Task<>(SqliteTransaction, QString studentSlug, qint64 lessonXp)> queueArcadeLessonSummary;
    std::function<QCoro::Task<>(SqliteTransaction, QString studentSlug, QStringList codes)> queueArcadeAchievements;
    std::function<QCoro::Task<>(SqliteTransaction, QString studentSlug, QString gameId, QVariantMap before,
                                QVariantMap after)>
        queueArcadeProgress;
    std::function<QCoro::Task<>(SqliteTransaction, QString studentSlug, QString gameId, QString eventId, int xp,
                                QVariantMap metrics, QVariantMap before, QVariantMap after)>
        queueArcadeRound;

    // ---- After a write ----
    // A learner's progress, XP or game documents changed.
    std::function<void(QString studentSlug)> progressChanged;
    // The centre roster's copy of a learner: pushed again (to the given centre, or the learner's
    // own), or marked inactive.
    std::function<QCoro::Task<>(QString studentSlug, QString franchiseId)> syncRosterStudent;
    std::function<QCoro::Task<>(QString studentSlug)> deactivateRosterStudent;
    // The learner's report card snapshot, fetched again from the backend.
    std::function<QCoro::Task<>(QString studentSlug)> refreshReportCardSnapshot;
    // A lesson result row copied to the learner's cloud results.
    std::function<QCoro::Task<bool>(QVariantMap row)> copyResultToCloud;

    // ---- Reads ----
    // The sync scope of the signed-in identity (see sync_scope.h); none while none is settled.
    std::function<QCoro::Task<std::optional<QString>>()> currentSyncScope;

    static DatabaseHooks &instance();
};
