/*
 * Turns the calls of SqliteExecutor and SqliteDatabase into SQL text with bound values and hands
 * them to the one SqliteWorker. Each statement carries the connection's id and a transaction
 * number, 0 when it is issued on the shared handle. Most public methods are plain functions: they
 * build the text, start a coroutine that awaits the worker, and wrap it in a small adapter that
 * keeps the part of the result the caller wants. The connection state is passed along by shared
 * pointer, so pending work does not depend on the executor object that started it.
 */
#include "data/database/sqlite_database.h"
#include "data/database/local_database.h"

#include "core/app_exception.h"
#include "data/database/sqlite_worker.h"

namespace {
// Asked for at each use instead of being kept, so a call made before start-up has finished ends in
// a StateError and not in a null pointer.
SqliteWorker *requireWorker()
{
    if (SqliteWorker *worker = SqliteWorker::instance())
        return worker;
    throw StateError(QStringLiteral("The database factory is not initialised: call LocalDatabase::initializeFactory() at start-up."));
}

// Takes its arguments by value because they must outlive the caller's: they sit in the coroutine's
// frame until the worker answers. Only a missing state is caught here; the state's open flag is
// not consulted.
QCoro::Task<SqliteStatementResult> runStatement(std::shared_ptr<SqliteConnectionState> connection, quint64 transaction,
                                                QString sql, QVariantList args)
{
    if (!connection)
        throw StateError(QStringLiteral("The database handle is closed."));
    SqliteWorker *worker = requireWorker();
    co_return co_await worker->statement(connection->id, transaction, std::move(sql), std::move(args));
}

QCoro::Task<QList<QVariantMap>> rowsOf(QCoro::Task<SqliteStatementResult> statement)
{
    co_return (co_await std::move(statement)).rows;
}

QCoro::Task<> discardResult(QCoro::Task<SqliteStatementResult> statement)
{
    co_await std::move(statement);
}

QCoro::Task<int> rowsAffectedOf(QCoro::Task<SqliteStatementResult> statement)
{
    co_return (co_await std::move(statement)).rowsAffected;
}

// SQLite's last insert id still holds the earlier row's id after an ignored insert. If the last
// real insert made row 7, an ignored one could report 7 again, so the affected-row count decides
// and 0 is returned.
QCoro::Task<qint64> insertedIdOf(QCoro::Task<SqliteStatementResult> statement)
{
    const SqliteStatementResult result = co_await std::move(statement);
    co_return result.rowsAffected > 0 ? result.lastInsertId : 0;
}

QCoro::Task<QStringList> columnNamesOf(QCoro::Task<SqliteStatementResult> statement)
{
    QStringList names;
    for (const QVariantMap &row : (co_await std::move(statement)).rows)
        names.append(row.value(QStringLiteral("name")).toString());
    co_return names;
}

// The clause brings its own leading space, so it fits directly between "INSERT" and " INTO "; None
// adds nothing and a conflict is then an error.
QString conflictClause(ConflictAlgorithm conflict)
{
    switch (conflict) {
    case ConflictAlgorithm::Replace:
        return QStringLiteral(" OR REPLACE");
    case ConflictAlgorithm::Ignore:
        return QStringLiteral(" OR IGNORE");
    case ConflictAlgorithm::None:
        break;
    }
    return {};
}
} // namespace

// A table named a"b becomes "a""b", which SQLite reads back as the one name.
QString quoteSqlIdentifier(const QString &name)
{
    // SQLite reads statement text up to the first NUL, so such a name would cut the statement
    // short.
    if (name.contains(QChar(u'\0')))
        throw StateError(QStringLiteral("An SQL name must not contain a NUL character."));
    QString escaped = name;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// A count of 3 gives "?, ?, ?"; 0 gives an empty string.
QString sqlPlaceholders(qsizetype count)
{
    return QStringList(count, QStringLiteral("?")).join(QStringLiteral(", "));
}

SqliteExecutor::SqliteExecutor(std::shared_ptr<SqliteConnectionState> connection, quint64 transaction)
    : m_connection(std::move(connection)), m_transaction(transaction)
{
}

QCoro::Task<QList<QVariantMap>> SqliteExecutor::rawQuery(QString sql, QVariantList args) const
{
    return rowsOf(runStatement(m_connection, m_transaction, std::move(sql), std::move(args)));
}

QCoro::Task<> SqliteExecutor::execute(QString sql, QVariantList args) const
{
    return discardResult(runStatement(m_connection, m_transaction, std::move(sql), std::move(args)));
}

// QVariantMap iterates in key order, and values() uses the same order, so callers may bind
// values.values() directly. A map filled as name, then id gives ("id", "name") VALUES (?, ?) and
// binds the id first.
QString insertSql(const QString &table, const QVariantMap &values, ConflictAlgorithm conflict)
{
    QString sql = QStringLiteral("INSERT") + conflictClause(conflict) + QStringLiteral(" INTO ") + quoteSqlIdentifier(table);
    // An empty column list is not valid SQL in an INSERT; this form creates a row from the table's
    // defaults.
    if (values.isEmpty())
        return sql + QStringLiteral(" DEFAULT VALUES");
    QStringList columns;
    columns.reserve(values.size());
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        columns.append(quoteSqlIdentifier(it.key()));
    return sql + QStringLiteral(" (") + columns.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
        + sqlPlaceholders(values.size()) + QLatin1Char(')');
}

namespace {
bool sameColumns(const QVariantMap &a, const QVariantMap &b)
{
    if (a.size() != b.size())
        return false;
    // Both maps are sorted by key, so equal sets of columns match position by position. The size
    // check above also keeps y from running past the end of b.
    for (auto x = a.keyBegin(), y = b.keyBegin(); x != a.keyEnd(); ++x, ++y) {
        if (*x != *y)
            return false;
    }
    return true;
}

QCoro::Task<> runBatch(std::shared_ptr<SqliteConnectionState> connection, quint64 transaction,
                      QList<SqliteBatchStatement> statements)
{
    if (!connection)
        throw StateError(QStringLiteral("The database handle is closed."));
    SqliteWorker *worker = requireWorker();
    co_await worker->statements(connection->id, transaction, std::move(statements));
}

QCoro::Task<QList<qint64>> runInserts(std::shared_ptr<SqliteConnectionState> connection, quint64 transaction,
                                      QList<SqliteBatchStatement> statements)
{
    if (!connection)
        throw StateError(QStringLiteral("The database handle is closed."));
    SqliteWorker *worker = requireWorker();
    const QList<SqliteStatementResult> results = co_await worker->statements(connection->id, transaction, std::move(statements));
    QList<qint64> ids;
    ids.reserve(results.size());
    // An ignored row still adds an entry, 0, so the ids keep the positions of the results.
    for (const SqliteStatementResult &result : results)
        ids.append(result.rowsAffected > 0 ? result.lastInsertId : 0);
    co_return ids;
}
} // namespace

// The text is built before any task exists, so an unusable name throws from the call itself, not
// from awaiting it.
QCoro::Task<qint64> SqliteExecutor::insert(QString table, QVariantMap values, ConflictAlgorithm conflict) const
{
    const QString sql = insertSql(table, values, conflict);
    return insertedIdOf(runStatement(m_connection, m_transaction, sql, values.values()));
}

QCoro::Task<QList<qint64>> SqliteExecutor::insertAll(QString table, QList<QVariantMap> rows, ConflictAlgorithm conflict) const
{
    QList<SqliteBatchStatement> statements;
    statements.reserve(rows.size());
    // Only the row just before is compared: shapes A, A, B, A build three texts, so rows grouped
    // by shape cost least.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QVariantMap &row = rows.at(i);
        // Rows of one shape share one statement text, built once.
        const QString sql = i > 0 && sameColumns(rows.at(i - 1), row) ? statements.constLast().sql : insertSql(table, row, conflict);
        statements.append(SqliteBatchStatement{sql, row.values()});
    }
    return runInserts(m_connection, m_transaction, std::move(statements));
}

QCoro::Task<> SqliteExecutor::executeAll(QString sql, QList<QVariantList> argLists) const
{
    QList<SqliteBatchStatement> statements;
    statements.reserve(argLists.size());
    // argLists is this call's own copy, so its lists can be moved out; the SQL text is implicitly
    // shared between the statements.
    for (QVariantList &args : argLists)
        statements.append(SqliteBatchStatement{sql, std::move(args)});
    return runBatch(m_connection, m_transaction, std::move(statements));
}

QCoro::Task<> SqliteExecutor::executeEach(QStringList sqls) const
{
    QList<SqliteBatchStatement> statements;
    statements.reserve(sqls.size());
    for (QString &sql : sqls)
        statements.append(SqliteBatchStatement{std::move(sql), {}});
    return runBatch(m_connection, m_transaction, std::move(statements));
}

// An empty `where` changes every row of the table.
QCoro::Task<int> SqliteExecutor::update(QString table, QVariantMap values, QString where, QVariantList whereArgs) const
{
    if (values.isEmpty())
        throw StateError(QStringLiteral("An update needs at least one column."));
    QStringList assignments;
    QVariantList args;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        assignments.append(quoteSqlIdentifier(it.key()) + QStringLiteral(" = ?"));
        args.append(it.value());
    }
    QString sql = QStringLiteral("UPDATE ") + quoteSqlIdentifier(table) + QStringLiteral(" SET ")
        + assignments.join(QStringLiteral(", "));
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    // The placeholders of SET come before those of WHERE, so the values must be bound in that
    // order: setting a to 1 and b to 2 where "id = ?" with 7 binds 1, 2, 7.
    args.append(whereArgs);
    return rowsAffectedOf(runStatement(m_connection, m_transaction, sql, args));
}

// As with update(), an empty `where` reaches every row.
QCoro::Task<int> SqliteExecutor::remove(QString table, QString where, QVariantList whereArgs) const
{
    QString sql = QStringLiteral("DELETE FROM ") + quoteSqlIdentifier(table);
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    return rowsAffectedOf(runStatement(m_connection, m_transaction, sql, std::move(whereArgs)));
}

QCoro::Task<QList<QVariantMap>> SqliteExecutor::query(QString table, SqliteQuery options) const
{
    QStringList columns;
    // A quoted "*" would be taken for a column of that name, so it is passed on bare.
    for (const QString &column : options.columns)
        columns.append(column == QStringLiteral("*") ? column : quoteSqlIdentifier(column));
    QString sql = QStringLiteral("SELECT ") + (columns.isEmpty() ? QStringLiteral("*") : columns.join(QStringLiteral(", ")))
        + QStringLiteral(" FROM ") + quoteSqlIdentifier(table);
    if (!options.where.isEmpty())
        sql += QStringLiteral(" WHERE ") + options.where;
    if (!options.orderBy.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + options.orderBy;
    // SQLite accepts OFFSET only after a LIMIT, and a negative limit means no limit: an offset of
    // 20 alone gives " LIMIT -1 OFFSET 20". A limit of 0 counts as set and returns no rows.
    if (options.limit || options.offset)
        sql += QStringLiteral(" LIMIT ") + QString::number(options.limit.value_or(-1));
    if (options.offset)
        sql += QStringLiteral(" OFFSET ") + QString::number(*options.offset);
    return rowsOf(runStatement(m_connection, m_transaction, sql, std::move(options.whereArgs)));
}

QCoro::Task<QStringList> SqliteExecutor::tableColumns(QString table) const
{
    return columnNamesOf(runStatement(m_connection, m_transaction,
                                      QStringLiteral("PRAGMA table_info(") + quoteSqlIdentifier(table) + QLatin1Char(')'), {}));
}

SqliteDatabase::SqliteDatabase() : SqliteExecutor(nullptr, 0) {}

SqliteDatabase::SqliteDatabase(std::shared_ptr<SqliteConnectionState> connection)
    : SqliteExecutor(std::move(connection), 0)
{
}

QCoro::Task<SqliteDatabase> SqliteDatabase::open(QString path, int busyTimeoutMs)
{
    SqliteWorker *worker = requireWorker();
    std::shared_ptr<SqliteConnectionState> state = co_await worker->open(std::move(path), busyTimeoutMs);
    co_return SqliteDatabase(std::move(state));
}

// The flag lives in the shared state, so all copies of a handle give the same answer.
bool SqliteDatabase::isOpen() const
{
    return m_connection && m_connection->open.load();
}

QString SqliteDatabase::path() const
{
    return m_connection ? m_connection->path : QString();
}

quint64 SqliteDatabase::connectionId() const
{
    return m_connection ? m_connection->id : 0;
}

QCoro::Task<> SqliteDatabase::close() const
{
    // The lambda captures nothing and gets the state as a parameter: captures would vanish with
    // the lambda object at the end of this statement, while the coroutine may still be waiting.
    return [](std::shared_ptr<SqliteConnectionState> connection) -> QCoro::Task<> {
        SqliteWorker *worker = SqliteWorker::instance();
        // Closing a handle that never had a connection, or closing when there is no worker, simply
        // completes; hence instance() here and not requireWorker(), which throws.
        if (!connection || !worker)
            co_return;
        co_await worker->close(connection->id);
    }(m_connection);
}

// Returns the number that the transaction's statements must carry; transaction() puts it into the
// SqliteTransaction it gives to the body.
QCoro::Task<quint64> SqliteDatabase::beginTransaction(std::shared_ptr<SqliteConnectionState> connection,
                                                       SqliteTransactionMode mode)
{
    if (!connection)
        throw StateError(QStringLiteral("The database handle is closed."));
    SqliteWorker *worker = requireWorker();
    co_return co_await worker->begin(connection->id, mode);
}

// Needs a non-null connection: transaction() gets here only after beginTransaction() has accepted
// the same state.
QCoro::Task<> SqliteDatabase::endTransaction(std::shared_ptr<SqliteConnectionState> connection, quint64 transaction,
                                             bool commit)
{
    SqliteWorker *worker = requireWorker();
    if (commit)
        co_await worker->commit(connection->id, transaction);
    else
        co_await worker->rollback(connection->id, transaction);
}
