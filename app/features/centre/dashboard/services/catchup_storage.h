#pragma once

#include <qcoro/qcorotask.h>

class SqliteDatabase;

// Makes a catch-up row unique per centre, day, slot, learner and target: drops the older unique
// index `uq_catchup` and creates `uq_catchup_target`, in one transaction on `db`. Database errors
// reach the caller.
QCoro::Task<> ensureCatchupTargetIndex(SqliteDatabase db);
