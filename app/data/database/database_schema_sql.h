#pragma once

// Shared by the schema steps (database_schema*.cpp).

#include "data/database/sqlite_database.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <utility>

// The one definition of the schedule and catch-up tables, for a new file and for every older one
// (which keeps the form its table was made in, with its rows, and gains the later columns).
namespace schema {
QCoro::Task<> createScheduleTable(SqliteExecutor db);
QCoro::Task<> createCatchupTable(SqliteExecutor db);
} // namespace schema

namespace {
// Column lists are named locals: GCC 12 miscompiles a braced list that lives across a co_await.
using Columns = QList<std::pair<QString, QString>>;

inline QString sql(const char *text)
{
    return QString::fromUtf8(text);
}
} // namespace
