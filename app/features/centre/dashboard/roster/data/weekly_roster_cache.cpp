/*
 * Reads and writes a weekly roster in SQLite, where a date with neither rows nor a marker shows
 * the latest earlier date of the same weekday. ensure() prepares the schema and has to run first,
 * since the other methods use the marker table. read() finds the source date and relabels its
 * rows, materialize() builds on it to store them as the date's own, and mark() records that a date
 * stands by itself. Reads and deletes match any of the given centre ids, while inserts go under
 * the canonical one.
 */
#include "features/centre/dashboard/roster/data/weekly_roster_cache.h"

#include "data/database/db_values.h"

#include <QVariantList>

#include <exception>

namespace {

QVariantList rosterIdArgs(const QStringList &centreIds)
{
    QVariantList args;
    args.reserve(centreIds.size());
    for (const QString &id : centreIds)
        args.append(dbvalues::storedText(id));
    return args;
}

// "franchise_id IN (?, ...)", built from the number of ids only.
QString rosterIdsIn(const QStringList &centreIds)
{
    // The ids themselves travel as bound arguments from rosterIdArgs(), so each use of this text
    // needs those arguments at the matching place.
    return QStringLiteral("franchise_id IN (") + sqlPlaceholders(centreIds.size()) + QLatin1Char(')');
}

} // namespace

QCoro::Task<> WeeklyRosterCache::ensure(SqliteExecutor executor)
{
    const QString schedule = QStringLiteral("schedule");
    const QString booking = QStringLiteral("zentaro_booking");
    const QStringList columns = co_await executor.tableColumns(schedule);
    // No columns means that the table does not exist, and then there is nothing to alter.
    if (!columns.isEmpty() && !columns.contains(booking)) {
        // C++ does not allow co_await inside a catch handler, so the exception is kept and judged
        // after the block.
        std::exception_ptr failure;
        try {
            co_await executor.execute(QStringLiteral("ALTER TABLE schedule ADD COLUMN zentaro_booking TEXT"));
        } catch (...) {
            failure = std::current_exception();
        }
        // Another caller may have added it meanwhile; only a still-missing column is an error.
        if (failure && !(co_await executor.tableColumns(schedule)).contains(booking))
            std::rethrow_exception(failure);
    }
    // The space is NOT NULL with '' for none, because SQLite treats nulls in a key as different
    // from each other. The Replace in mark() relies on this primary key.
    co_await executor.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS schedule_weekly_days ("
                                             "franchise_id TEXT NOT NULL, "
                                             "day TEXT NOT NULL, "
                                             "teaching_space_slug TEXT NOT NULL DEFAULT '', "
                                             "authored INTEGER NOT NULL DEFAULT 0, "
                                             "PRIMARY KEY (franchise_id, day, teaching_space_slug))"));
}

QCoro::Task<QList<QVariantMap>> WeeklyRosterCache::read(SqliteExecutor executor, QStringList centreIds, QString day,
                                                        QString space)
{
    if (centreIds.isEmpty())
        co_return QList<QVariantMap>();
    const QString ids = rosterIdsIn(centreIds);
    const QVariantList idArgs = rosterIdArgs(centreIds);
    const QString spaceText = dbvalues::storedText(space);
    const QString dayText = dbvalues::storedText(day);
    // A marker alone makes a date a source. With rows on Monday the 1st and only a marker on the
    // 8th, asking for the 15th finds the 8th and so gives an empty roster. Dates as yyyy-MM-dd
    // sort as text in calendar order, which MAX and <= depend on. arg() fills both %1 places and
    // leaves '%w' alone.
    const QString sourceSql =
        QStringLiteral("SELECT MAX(day) AS source_day FROM ("
                       "SELECT day FROM schedule WHERE %1 AND COALESCE(teaching_space_slug, '') = ? "
                       "UNION "
                       "SELECT day FROM schedule_weekly_days WHERE %1 AND teaching_space_slug = ?"
                       ") WHERE day <= ? AND strftime('%w', day) = strftime('%w', ?)")
            .arg(ids);
    // The arguments follow the question marks: ids and space for each half of the UNION, then the
    // day twice.
    const QList<QVariantMap> found =
        co_await executor.rawQuery(sourceSql, idArgs + QVariantList{spaceText} + idArgs + QVariantList{spaceText, dayText, dayText});
    const QVariant source = found.isEmpty() ? QVariant() : found.first().value(QStringLiteral("source_day"));
    // MAX over no dates still returns one row, holding null, so testing for an empty result would
    // not be enough.
    if (dbvalues::isNone(source))
        co_return QList<QVariantMap>();
    const QString rowsSql = QStringLiteral("SELECT * FROM schedule WHERE %1 AND COALESCE(teaching_space_slug, '') = ? "
                                           "AND day = ? ORDER BY slot ASC")
                                .arg(ids);
    QList<QVariantMap> rows = co_await executor.rawQuery(rowsSql, idArgs + QVariantList{spaceText, source});
    for (QVariantMap &row : rows)
        row.insert(QStringLiteral("day"), dayText);
    co_return rows;
}

QCoro::Task<> WeeklyRosterCache::materialize(SqliteTransaction transaction, QStringList centreIds, QString canonicalId,
                                             QString day, QString space)
{
    // Has to come before the delete: when the day is its own source, the delete removes the very
    // rows that are read here.
    QList<QVariantMap> rows = co_await read(transaction, centreIds, day, space);
    if (centreIds.isEmpty())
        co_return;
    co_await transaction.execute(QStringLiteral("DELETE FROM schedule WHERE %1 AND day = ? "
                                                "AND COALESCE(teaching_space_slug, '') = ?")
                                     .arg(rosterIdsIn(centreIds)),
                                 rosterIdArgs(centreIds)
                                     + QVariantList{dbvalues::storedText(day), dbvalues::storedText(space)});
    for (QVariantMap &row : rows) {
        // The copies still carry the ids of their source rows, which stay in the table when they
        // belong to an earlier date. Without the key a copy does not claim the same id.
        row.remove(QStringLiteral("id"));
        // Rows found under any of the ids are gathered under the canonical one.
        row.insert(QStringLiteral("franchise_id"), dbvalues::storedText(canonicalId));
    }
    if (!rows.isEmpty())
        co_await transaction.insertAll(QStringLiteral("schedule"), rows);
}

QCoro::Task<> WeeklyRosterCache::mark(SqliteTransaction transaction, QStringList centreIds, QString canonicalId,
                                      QString day, QString space, bool authored)
{
    const QString dayText = dbvalues::storedText(day);
    const QString spaceText = dbvalues::storedText(space);
    const QString ids = rosterIdsIn(centreIds);
    const QVariantList idArgs = rosterIdArgs(centreIds);
    if (authored && !centreIds.isEmpty()) {
        // Every later same-weekday date with a marker, with whether any of its markers is authored.
        const QList<QVariantMap> later = co_await transaction.rawQuery(
            QStringLiteral("SELECT day, MAX(authored) AS any_authored FROM schedule_weekly_days "
                           "WHERE %1 AND teaching_space_slug = ? AND day > ? "
                           "AND strftime('%w', day) = strftime('%w', ?) GROUP BY day")
                .arg(ids),
            idArgs + QVariantList{spaceText, dayText, dayText});
        QList<QVariantList> released;
        for (const QVariantMap &marker : later) {
            // One authored marker under any of the ids protects the date: markers 0 and 1 give a
            // maximum of 1, and the date is kept.
            if (marker.value(QStringLiteral("any_authored")).toLongLong() != 1)
                released.append(idArgs + QVariantList{spaceText, marker.value(QStringLiteral("day"))});
        }
        // Both the rows and the marker have to go, since read() accepts either as a sign that the
        // date has its own roster. The two statements take their arguments in the same order, so
        // one list serves both.
        if (!released.isEmpty()) {
            co_await transaction.executeAll(
                QStringLiteral("DELETE FROM schedule WHERE %1 AND COALESCE(teaching_space_slug, '') = ? AND day = ?").arg(ids),
                released);
            co_await transaction.executeAll(
                QStringLiteral("DELETE FROM schedule_weekly_days WHERE %1 AND teaching_space_slug = ? AND day = ?").arg(ids),
                released);
        }
    }
    // Looked up before the insert, because Replace would overwrite an authored 1 with 0. An
    // authored marker under another of the ids counts too and is carried over to the canonical id.
    bool keepAuthored = authored;
    if (!keepAuthored && !centreIds.isEmpty()) {
        const QList<QVariantMap> existing = co_await transaction.rawQuery(
            QStringLiteral("SELECT 1 AS found FROM schedule_weekly_days WHERE %1 AND day = ? "
                           "AND teaching_space_slug = ? AND authored = 1 LIMIT 1")
                .arg(ids),
            idArgs + QVariantList{dayText, spaceText});
        keepAuthored = !existing.isEmpty();
    }
    co_await transaction.insert(QStringLiteral("schedule_weekly_days"),
                                QVariantMap{{QStringLiteral("franchise_id"), dbvalues::storedText(canonicalId)},
                                            {QStringLiteral("day"), dayText},
                                            {QStringLiteral("teaching_space_slug"), spaceText},
                                            {QStringLiteral("authored"), keepAuthored ? 1 : 0}},
                                ConflictAlgorithm::Replace);
}
