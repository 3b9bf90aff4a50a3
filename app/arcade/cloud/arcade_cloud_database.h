#pragma once

#include "database/sqlite_database.h"

#include <qcoro/qcorotask.h>

// The local tables of the arcade cloud sync: which cloud player a local player is bound to
// (`arcade_cloud_bindings`) and the operations waiting for upload (`arcade_cloud_outbox`).
class ArcadeCloudDatabase
{
public:
    // Creates the reward account tables and both arcade cloud tables when missing, and adds
    // `remote_revision` to an older bindings table. Safe to run any number of times; SQLite
    // errors reach the caller.
    static QCoro::Task<> ensureArcadeCloudTables(SqliteExecutor db);
};
