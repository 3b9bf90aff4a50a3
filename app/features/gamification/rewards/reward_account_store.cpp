#include "features/gamification/rewards/reward_account_store.h"

QCoro::Task<> RewardAccountStore::ensureTables(SqliteExecutor db)
{
    co_await db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS rewards_account_cache ("
                                       "scope_key TEXT NOT NULL, "
                                       "tenant_id TEXT NOT NULL, "
                                       "student_slug TEXT NOT NULL, "
                                       "payload TEXT, "
                                       "PRIMARY KEY (scope_key, student_slug))"));
    co_await db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS rewards_legacy_outbox ("
                                       "owner_key TEXT NOT NULL, "
                                       "student_slug TEXT NOT NULL, "
                                       "operation_id TEXT NOT NULL, "
                                       "payload TEXT NOT NULL, "
                                       "PRIMARY KEY (owner_key, student_slug, operation_id))"));
}
