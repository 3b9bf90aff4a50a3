/*
 * Swaps one unique index on the catch-up table for another by running both statements in a single
 * transaction.
 */
#include "features/centre/dashboard/services/catchup_storage.h"

#include "data/database/sqlite_database.h"

QCoro::Task<> ensureCatchupTargetIndex(SqliteDatabase db)
{
    co_await db.transaction([](SqliteTransaction txn) -> QCoro::Task<> {
        // The IF guards let this run again on a database that already has the new index.
        const QStringList statements = {QStringLiteral("DROP INDEX IF EXISTS uq_catchup"),
                                        QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS uq_catchup_target "
                                                       "ON catchup_requests(franchise_id, day, slot, student_slug, target)")};
        co_await txn.executeEach(statements);
    });
}
