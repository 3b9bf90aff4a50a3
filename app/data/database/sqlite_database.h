#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

struct SqliteConnectionState;

enum class ConflictAlgorithm { None, Replace, Ignore };
enum class SqliteTransactionMode { Deferred, Immediate, Exclusive };

// Options of SqliteExecutor::query. `where` and `orderBy` are SQL written in the code; every value
// goes through `whereArgs`.
struct SqliteQuery
{
    QStringList columns;       // empty: all columns
    QString where;
    QVariantList whereArgs;
    QString orderBy;
    std::optional<int> limit;
    std::optional<int> offset;
};

// A name as an SQL identifier: double quotes around it, embedded double quotes doubled.
QString quoteSqlIdentifier(const QString &name);
// One "?" per bound value, joined by ", ".
QString sqlPlaceholders(qsizetype count);
// The INSERT statement for the columns of `values`, in their map order.
QString insertSql(const QString &table, const QVariantMap &values, ConflictAlgorithm conflict);

// The statements every database front offers, on the shared handle or inside a transaction.
// A cheap value: copies refer to the same connection. Rows come back as maps of column name to
// value, SQL NULL as an invalid QVariant (Qt's driver drops double quotes from result column
// names). Errors are SqliteException (SQLite's own message and "sqlite_error: <code>") or
// StateError for a closed handle or a finished transaction.
class SqliteExecutor
{
public:
    QCoro::Task<QList<QVariantMap>> rawQuery(QString sql, QVariantList args = {}) const;
    QCoro::Task<> execute(QString sql, QVariantList args = {}) const;
    // The row id of the new row; 0 when nothing was inserted (a conflict ignored).
    QCoro::Task<qint64> insert(QString table, QVariantMap values,
                               ConflictAlgorithm conflict = ConflictAlgorithm::None) const;
    // Inserts `rows` in order in one trip to the database worker, each as insert() would; the new
    // row ids in the same order. The first failing row ends it with its error, the rows before it
    // stay inserted (inside a transaction the body decides, as with insert()).
    QCoro::Task<QList<qint64>> insertAll(QString table, QList<QVariantMap> rows,
                                         ConflictAlgorithm conflict = ConflictAlgorithm::None) const;
    // Runs `sql` once for each list of bound values, in order, in one trip to the database worker;
    // the first failure ends it with its error, as with insertAll().
    QCoro::Task<> executeAll(QString sql, QList<QVariantList> argLists) const;
    // Runs each statement of `sqls` once, without bound values, in order, in one trip to the
    // database worker; the first failure ends it with its error, as with insertAll().
    QCoro::Task<> executeEach(QStringList sqls) const;
    // Number of rows changed.
    QCoro::Task<int> update(QString table, QVariantMap values, QString where = {}, QVariantList whereArgs = {}) const;
    QCoro::Task<int> remove(QString table, QString where = {}, QVariantList whereArgs = {}) const;
    QCoro::Task<QList<QVariantMap>> query(QString table, SqliteQuery options = {}) const;

    // Column names of `table` in their order ("PRAGMA table_info"); empty when the table is missing.
    QCoro::Task<QStringList> tableColumns(QString table) const;

protected:
    SqliteExecutor(std::shared_ptr<SqliteConnectionState> connection, quint64 transaction);

    std::shared_ptr<SqliteConnectionState> m_connection;
    quint64 m_transaction = 0;
};

// The statements of one open transaction. Valid only inside the transaction's body.
class SqliteTransaction : public SqliteExecutor
{
    friend class SqliteDatabase;
    SqliteTransaction(std::shared_ptr<SqliteConnectionState> connection, quint64 transaction)
        : SqliteExecutor(std::move(connection), transaction) {}
};

// The shared handle of an open database file.
class SqliteDatabase : public SqliteExecutor
{
public:
    SqliteDatabase();   // no connection: isOpen() is false

    static QCoro::Task<SqliteDatabase> open(QString path, int busyTimeoutMs);

    bool isOpen() const;
    QString path() const;
    quint64 connectionId() const;
    QCoro::Task<> close() const;

    // Runs `body` in one transaction: committed when it returns, rolled back when it throws (the
    // error is rethrown). Statements issued outside the transaction meanwhile wait until it ends,
    // so the body must not await a plain statement on this handle.
    template<typename T>
    QCoro::Task<T> transaction(std::function<QCoro::Task<T>(SqliteTransaction)> body,
                               SqliteTransactionMode mode = SqliteTransactionMode::Deferred) const;
    QCoro::Task<> transaction(std::function<QCoro::Task<>(SqliteTransaction)> body,
                              SqliteTransactionMode mode = SqliteTransactionMode::Deferred) const
    {
        return transaction<void>(std::move(body), mode);
    }

private:
    explicit SqliteDatabase(std::shared_ptr<SqliteConnectionState> connection);

    static QCoro::Task<quint64> beginTransaction(std::shared_ptr<SqliteConnectionState> connection,
                                                 SqliteTransactionMode mode);
    static QCoro::Task<> endTransaction(std::shared_ptr<SqliteConnectionState> connection, quint64 transaction,
                                        bool commit);
};

template<typename T>
QCoro::Task<T> SqliteDatabase::transaction(std::function<QCoro::Task<T>(SqliteTransaction)> body,
                                           SqliteTransactionMode mode) const
{
    const std::shared_ptr<SqliteConnectionState> connection = m_connection;
    const quint64 id = co_await beginTransaction(connection, mode);
    std::exception_ptr failure;
    std::optional<std::conditional_t<std::is_void_v<T>, int, T>> value;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await body(SqliteTransaction(connection, id));
            value.emplace(0);
        } else {
            value.emplace(co_await body(SqliteTransaction(connection, id)));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_await endTransaction(connection, id, false);
        std::rethrow_exception(failure);
    }
    co_await endTransaction(connection, id, true);
    if constexpr (!std::is_void_v<T>)
        co_return std::move(*value);
}
