#include "arcade/cloud/arcade_cloud_database.h"

#include "features/gamification/rewards/reward_account_store.h"

QCoro::Task<> ArcadeCloudDatabase::ensureArcadeCloudTables(SqliteExecutor db)
{
    co_await RewardAccountStore::ensureTables(db);
    co_await db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS arcade_cloud_bindings ("
                                       "student_slug TEXT PRIMARY KEY, "
                                       "owner_key TEXT NOT NULL, "
                                       "remote_id TEXT NOT NULL, "
                                       "remote_revision INTEGER NOT NULL DEFAULT 0)"));
    co_await db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS arcade_cloud_outbox ("
                                       "sequence INTEGER PRIMARY KEY AUTOINCREMENT, "
                                       "id TEXT NOT NULL UNIQUE, "
                                       "student_slug TEXT NOT NULL, "
                                       "owner_key TEXT NOT NULL, "
                                       "remote_id TEXT NOT NULL, "
                                       "payload TEXT NOT NULL)"));
    const QStringList columns = co_await db.tableColumns(QStringLiteral("arcade_cloud_bindings"));
    if (!columns.contains(QStringLiteral("remote_revision")))
        co_await db.execute(
            QStringLiteral("ALTER TABLE arcade_cloud_bindings ADD COLUMN remote_revision INTEGER NOT NULL DEFAULT 0"));
}
