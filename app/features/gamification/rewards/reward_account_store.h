#pragma once

#include "database/sqlite_database.h"

#include <qcoro/qcorotask.h>

// The device's store of reward accounts (table `rewards_account_cache`) and of the arcade
// operations held back for learners on the rewards scheme (`rewards_legacy_outbox`).
class RewardAccountStore
{
public:
    // Creates both tables when missing; safe to run any number of times.
    static QCoro::Task<> ensureTables(SqliteExecutor db);
};
