#include "data/database/sqlite_worker.h"
#include "data/database/sqlite_row_reader.h"
#include "data/database/sqlite_worker_testing.h"

#include "core/logging.h"

#include <qcoro/qcorotask.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#ifdef Q_OS_UNIX
#include <csignal>
#include <unistd.h>
#endif

namespace {
const QString kConnectionName = QStringLiteral("kestrova-sqlite-worker");
constexpr int kMaxSqlInMessage = 300;
constexpr qsizetype kStatementCacheSize = 64;

QString beginStatement(SqliteTransactionMode mode)
{
    switch (mode) {
    case SqliteTransactionMode::Immediate:
        return QStringLiteral("BEGIN IMMEDIATE");
    case SqliteTransactionMode::Exclusive:
        return QStringLiteral("BEGIN EXCLUSIVE");
    case SqliteTransactionMode::Deferred:
        break;
    }
    return QStringLiteral("BEGIN");
}
} // namespace

SqliteWorker *SqliteWorker::s_worker = nullptr;
QThread *SqliteWorker::s_thread = nullptr;

SqliteException::SqliteException(QString sqliteMessage, int nativeCode, QString sql)
    : AppException(QString()), m_sqliteMessage(std::move(sqliteMessage)), m_nativeCode(nativeCode), m_sql(std::move(sql))
{
    QString text = m_sqliteMessage + QStringLiteral(" (sqlite_error: ") + QString::number(m_nativeCode) + QLatin1Char(')');
    if (!m_sql.isEmpty()) {
        // The statement text holds placeholders only, never bound values.
        const QString shown = m_sql.size() > kMaxSqlInMessage ? m_sql.left(kMaxSqlInMessage) + QStringLiteral("…") : m_sql;
        text += QStringLiteral(", sql: ") + shown.simplified();
    }
    setMessage(text);
}

SqliteException SqliteException::fromError(const QSqlError &error, const QString &sql)
{
    QString text = error.databaseText();
    if (text.isEmpty())
        text = error.driverText();
    bool ok = false;
    int code = error.nativeErrorCode().toInt(&ok);
    if (!ok)
        code = 1; // SQLITE_ERROR: the driver failed without a code of SQLite's own
    return SqliteException(text, code, sql);
}

SqliteWorker::SqliteWorker(QObject *parent) : QObject(parent) {}

SqliteWorker::~SqliteWorker() = default;

SqliteWorker *SqliteWorker::start()
{
    if (s_worker)
        return s_worker;
    s_thread = new QThread;
    s_thread->setObjectName(QStringLiteral("sqlite-worker"));
    s_worker = new SqliteWorker;
    s_worker->moveToThread(s_thread);
    s_thread->start();
    if (auto *app = QCoreApplication::instance()) {
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { stop(); });
        // Programs that never run the event loop (tests) still join the thread on exit.
        qAddPostRoutine([] { stop(); });
    }
    return s_worker;
}

SqliteWorker *SqliteWorker::instance()
{
    return s_worker;
}

namespace {
std::vector<std::function<void()>> &beforeStopHooks()
{
    static auto *s_hooks = new std::vector<std::function<void()>>();
    return *s_hooks;
}
} // namespace

void SqliteWorker::addBeforeStopHook(std::function<void()> hook)
{
    beforeStopHooks().push_back(std::move(hook));
}

void SqliteWorker::runBeforeStopHooks()
{
    if (!s_worker)
        return;
    for (const std::function<void()> &hook : beforeStopHooks()) {
        try {
            hook();
        } catch (...) {
            // What a hook could not post is what a crash would have lost.
        }
    }
}

void SqliteWorker::stop()
{
    if (!s_worker)
        return;
    runBeforeStopHooks();
    SqliteWorker *worker = s_worker;
    QThread *thread = s_thread;
    s_worker = nullptr;
    s_thread = nullptr;
    // Queued behind every job posted so far; it ends the thread's event loop from inside.
    QMetaObject::invokeMethod(worker, [worker] { worker->shutdown(); }, Qt::QueuedConnection);
    thread->wait();
    delete worker;
    delete thread;
}

void SqliteWorker::shutdown()
{
    // Parked jobs never run: their callers get the "worker has stopped" error.
    m_parked.clear();
    m_activeTransaction = 0;
    closeCurrent();
    QThread::currentThread()->quit();
}

std::mutex SqliteWorker::s_changeTicketMutex;
quint64 SqliteWorker::s_changeTicket = 0;

quint64 SqliteWorker::changeTicket()
{
    const std::lock_guard<std::mutex> lock(s_changeTicketMutex);
    return s_changeTicket;
}

bool SqliteJobCompletion::isDone() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_done;
}

void SqliteJobCompletion::finish()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_done = true;
    if (m_handle && m_target) {
        const std::coroutine_handle<> handle = std::exchange(m_handle, {});
        QMetaObject::invokeMethod(m_target.data(), [handle] { handle.resume(); }, Qt::QueuedConnection);
    }
}

void SqliteJobCompletion::resumeWhenDone(std::coroutine_handle<> handle, QObject *target)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_done) {
        QMetaObject::invokeMethod(target, [handle] { handle.resume(); }, Qt::QueuedConnection);
        return;
    }
    m_handle = handle;
    m_target = target;
}

void SqliteWorker::enqueue(Job job)
{
    // Queued and counted in one step: the ticket always counts exactly the jobs queued so far.
    std::unique_lock<std::mutex> lock(s_changeTicketMutex);
    if (job.mayChange)
        ++s_changeTicket;
    if (QThread::currentThread() == thread()) {
        // Only a body of runOnWorker() posts from here: its statement runs now, or is parked
        // behind another caller's transaction exactly as a queued one would be.
        lock.unlock();
        submit(std::move(job));
        return;
    }
    QMetaObject::invokeMethod(this, [this, job = std::move(job)]() mutable { submit(std::move(job)); },
                              Qt::QueuedConnection);
}

QCoro::Task<> SqliteWorker::runBody(std::function<QCoro::Task<>()> body, std::shared_ptr<JobPromise<void>> job)
{
    try {
        co_await body();
    } catch (...) {
        job->promise.setException(std::current_exception());
    }
    job->end();
}

SqliteWorkerJob<void> SqliteWorker::runOnWorker(std::function<QCoro::Task<>()> body)
{
    auto job = std::make_shared<JobPromise<void>>();
    SqliteWorkerJob<void> handle = job->job();
    job->promise.start();
    enqueue(Job{0,
                [job, body = std::move(body)](std::exception_ptr error) mutable {
                    if (error) {
                        job->promise.setException(error);
                        job->end();
                        return;
                    }
                    // Runs until the body first waits; should it wait for something, it goes on
                    // from this thread's event loop. A body that never ends (the worker stopped
                    // under it) still answers its caller: the job's promise then reports the stop.
                    runBody(std::move(body), std::move(job));
                },
                true});
    return handle;
}

void SqliteWorker::submit(Job job)
{
    if (m_activeTransaction != 0 && job.transaction != m_activeTransaction) {
        m_parked.push_back(std::move(job));
        return;
    }
    runJob(job);
    drainParked();
}

void SqliteWorker::runJob(Job &job)
{
    if (job.transaction != 0 && job.transaction != m_activeTransaction) {
        job.run(std::make_exception_ptr(StateError(QStringLiteral("The transaction has already ended."))));
        return;
    }
    job.run(nullptr);
}

void SqliteWorker::drainParked()
{
    while (m_activeTransaction == 0 && !m_parked.empty()) {
        Job job = std::move(m_parked.front());
        m_parked.pop_front();
        runJob(job);
    }
}

QSqlDatabase &SqliteWorker::connectionFor(quint64 connection)
{
    if (!m_db || !m_current || m_current->id != connection || !m_current->open.load())
        throw StateError(QStringLiteral("The database handle is closed."));
    return *m_db;
}

QSqlQuery &SqliteWorker::prepared(const QString &sql, const QVariantList &args)
{
    auto cached = m_statementCache.find(sql);
    if (cached != m_statementCache.end() && cached->second->answersColumns
        && (!cached->second->schemaVersion || schemaVersion() != cached->second->schemaVersion)) {
        // The schema moved: every statement is compiled afresh.
        clearStatementCache();
        cached = m_statementCache.end();
    }
    if (cached != m_statementCache.end() && cached->second->argCount == args.size()) {
        CachedStatement &entry = *cached->second;
        entry.lastUse = ++m_statementUses;
        for (qsizetype i = 0; i < args.size(); ++i)
            entry.query.bindValue(int(i), args.at(i));
        return entry.query;
    }
    // Read before compiling: a change in between makes the next use compile afresh.
    const std::optional<qint64> version = schemaVersion();
    QSqlQuery query(*m_db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw SqliteException::fromError(query.lastError(), sql);
    for (const QVariant &arg : args)
        query.addBindValue(arg);
    if (cached == m_statementCache.end() && qsizetype(m_statementCache.size()) >= kStatementCacheSize) {
        auto oldest = m_statementCache.begin();
        for (auto it = m_statementCache.begin(); it != m_statementCache.end(); ++it) {
            if (it->second->lastUse < oldest->second->lastUse)
                oldest = it;
        }
        m_statementCache.erase(oldest);
    }
    auto entry = std::make_unique<CachedStatement>();
    entry->query = std::move(query);
    entry->argCount = args.size();
    entry->lastUse = ++m_statementUses;
    entry->schemaVersion = version;
    QSqlQuery &prepared = entry->query;
    m_statementCache.insert_or_assign(sql, std::move(entry));
    return prepared;
}

void SqliteWorker::clearStatementCache()
{
    m_statementCache.clear();
}

std::optional<qint64> SqliteWorker::schemaVersion()
{
    if (!m_schemaVersionQuery) {
        m_schemaVersionQuery.emplace(*m_db);
        m_schemaVersionQuery->setForwardOnly(true);
        if (!m_schemaVersionQuery->prepare(QStringLiteral("PRAGMA schema_version"))) {
            m_schemaVersionQuery.reset();
            return std::nullopt;
        }
    }
    std::optional<qint64> version;
    // Unknown (for example while another connection locks the file): nothing is reused.
    if (m_schemaVersionQuery->exec() && m_schemaVersionQuery->next())
        version = m_schemaVersionQuery->value(0).toLongLong();
    m_schemaVersionQuery->finish();
    if (version && version != m_loadedSchemaVersion) {
        // The pragma reads the file's counter but leaves the connection's copy of the schema as it
        // was, and a statement compiled from that copy gets more columns at its first step than Qt's
        // driver sized its row for (it then writes past the row). Reading the schema table reloads it.
        if (!m_schemaReloadQuery) {
            m_schemaReloadQuery.emplace(*m_db);
            m_schemaReloadQuery->setForwardOnly(true);
            m_schemaReloadQuery->prepare(QStringLiteral("SELECT 1 FROM sqlite_master LIMIT 1"));
        }
        if (m_schemaReloadQuery->exec())
            m_loadedSchemaVersion = version;
        m_schemaReloadQuery->finish();
    }
    return version;
}

std::atomic<int> SqliteWorker::s_failWriteIn{0};
std::atomic<int> SqliteWorker::s_killWriteIn{0};

void SqliteWorker::failWriteForTesting(int n)
{
    s_failWriteIn.store(std::max(n, 0));
}

namespace {
// The start a statement must have to count for an injected kill or failure; empty lets any count.
struct WriteFilter
{
    QMutex mutex;
    QString statementStart;
};

WriteFilter &killWriteFilter()
{
    static WriteFilter s_filter;
    return s_filter;
}

WriteFilter &failWriteFilter()
{
    static WriteFilter s_filter;
    return s_filter;
}

bool countsFor(WriteFilter &filter, const QString &sql)
{
    const QMutexLocker lock(&filter.mutex);
    return filter.statementStart.isEmpty() || sql.trimmed().startsWith(filter.statementStart, Qt::CaseInsensitive);
}

void setStatementStart(WriteFilter &filter, const QString &statementStart)
{
    const QMutexLocker lock(&filter.mutex);
    filter.statementStart = statementStart;
}
} // namespace

void SqliteWorker::killBeforeWriteForTesting(int n)
{
    s_killWriteIn.store(std::max(n, 0));
}

void killBeforeWriteStartingWithForTesting(const QString &statementStart)
{
    setStatementStart(killWriteFilter(), statementStart);
    SqliteWorker::killBeforeWriteForTesting(statementStart.isEmpty() ? 0 : 1);
}

void failWriteStartingWithForTesting(const QString &statementStart)
{
    setStatementStart(failWriteFilter(), statementStart);
    SqliteWorker::failWriteForTesting(statementStart.isEmpty() ? 0 : 1);
}

namespace {
// A plain SELECT: it reads and changes nothing (anything else counts as a change).
bool readsOnly(const QString &sql)
{
    const QStringView statement = QStringView(sql).trimmed();
    return statement.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive)
        && !statement.contains(QLatin1String("RETURNING"), Qt::CaseInsensitive);
}

bool changesData(const QString &sql)
{
    const QString statement = sql.trimmed();
    for (const char *verb : {"INSERT", "UPDATE", "DELETE", "REPLACE"}) {
        if (statement.startsWith(QLatin1String(verb), Qt::CaseInsensitive))
            return true;
    }
    return false;
}
} // namespace

SqliteStatementResult SqliteWorker::exec(const QString &sql, const QVariantList &args)
{
    if (s_killWriteIn.load() > 0 && changesData(sql) && countsFor(killWriteFilter(), sql) && s_killWriteIn.fetch_sub(1) == 1) {
#ifdef Q_OS_UNIX
        ::kill(::getpid(), SIGKILL);
#endif
        std::_Exit(137);
    }
    if (s_failWriteIn.load() > 0 && changesData(sql) && countsFor(failWriteFilter(), sql) && s_failWriteIn.fetch_sub(1) == 1)
        throw SqliteException(QStringLiteral("disk I/O error (injected)"), 10, sql);
    QSqlQuery &query = prepared(sql, args);
    try {
        SqliteStatementResult result = run(query, sql);
        m_statementCache.at(sql)->answersColumns = query.isSelect();
        // Reset at once: a statement left mid-way would hold its lock past this job.
        query.finish();
        return result;
    } catch (...) {
        // Compiled afresh next time: after some errors Qt's driver drops the compiled statement.
        m_statementCache.erase(sql);
        throw;
    }
}

SqliteStatementResult SqliteWorker::run(QSqlQuery &query, const QString &sql) const
{
    if (!query.exec())
        throw SqliteException::fromError(query.lastError(), sql);

    SqliteStatementResult result;
    if (query.isSelect()) {
        const QSqlRecord record = query.record();
        // Columns in name order, so each row map is built by appending; a name that appears
        // twice keeps the value of its last column, as inserting them in column order would.
        std::vector<std::pair<QString, int>> columns;
        columns.reserve(size_t(record.count()));
        for (int i = 0; i < record.count(); ++i)
            columns.emplace_back(record.fieldName(i), i);
        std::sort(columns.begin(), columns.end());
        if (m_rowReader) {
            result.rows = m_rowReader->rows(query, columns, sql);
        } else {
            while (query.next()) {
                QVariantMap row;
                for (const auto &[name, index] : columns) {
                    QVariant value = query.value(index);
                    // One place turns SQL NULL into an invalid QVariant, whatever type the driver gave.
                    row.insert(row.cend(), name, value.isNull() ? QVariant() : std::move(value));
                }
                result.rows.append(std::move(row));
            }
            if (query.lastError().isValid())
                throw SqliteException::fromError(query.lastError(), sql);
        }
    }
    result.rowsAffected = query.numRowsAffected();
    result.lastInsertId = query.lastInsertId().toLongLong();
    return result;
}

void SqliteWorker::closeCurrent()
{
    clearStatementCache();
    m_rowReader.reset();
    m_schemaVersionQuery.reset();
    m_schemaReloadQuery.reset();
    m_loadedSchemaVersion.reset();
    if (m_current)
        m_current->open.store(false);
    m_current.reset();
    if (m_db) {
        m_db->close();
        m_db.reset();
        QSqlDatabase::removeDatabase(kConnectionName);
    }
}

SqliteWorkerJob<std::shared_ptr<SqliteConnectionState>> SqliteWorker::open(QString path, int busyTimeoutMs)
{
    return post<std::shared_ptr<SqliteConnectionState>>(0, [this, path, busyTimeoutMs] {
        if (m_current && m_current->open.load() && m_current->path == path)
            return m_current;
        closeCurrent();
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnectionName);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=") + QString::number(std::max(0, busyTimeoutMs)));
        if (!db.open()) {
            const SqliteException error = SqliteException::fromError(db.lastError(), QString());
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(kConnectionName);
            throw error;
        }
        m_db = db;
        m_rowReader = SqliteRowReader::forDriver(db);
        auto state = std::make_shared<SqliteConnectionState>();
        state->id = m_nextConnection++;
        state->path = path;
        m_current = state;
        return state;
    });
}

SqliteWorkerJob<void> SqliteWorker::close(quint64 connection)
{
    return post<void>(0, [this, connection] {
        if (m_current && (connection == 0 || m_current->id == connection))
            closeCurrent();
    });
}

SqliteWorkerJob<QList<SalvagedTable>> SqliteWorker::quarantine(QString path, QString aside, QList<SalvageRequest> requests)
{
    return post<QList<SalvagedTable>>(0, [this, path, aside, requests] {
        if (m_current && m_current->path == path)
            closeCurrent();
        for (const char *suffix : {"", "-journal", "-wal", "-shm"}) {
            const QString from = path + QLatin1String(suffix);
            const QString to = aside + QLatin1String(suffix);
            if (QFileInfo::exists(from) && !QFile::rename(from, to))
                throw StateError(QStringLiteral("Cannot move %1 to %2").arg(from, to));
        }
        return SqliteSalvage::read(aside, requests);
    });
}

SqliteWorkerJob<SqliteStatementResult> SqliteWorker::statement(quint64 connection, quint64 transaction, QString sql,
                                                       QVariantList args)
{
    const bool mayChange = !readsOnly(sql);
    return post<SqliteStatementResult>(
        transaction,
        [this, connection, sql, args] {
            connectionFor(connection);
            return exec(sql, args);
        },
        mayChange);
}

SqliteWorkerJob<QList<SqliteStatementResult>> SqliteWorker::statements(quint64 connection, quint64 transaction,
                                                                QList<SqliteBatchStatement> statements)
{
    return post<QList<SqliteStatementResult>>(transaction, [this, connection, statements = std::move(statements)] {
        connectionFor(connection);
        QList<SqliteStatementResult> results;
        results.reserve(statements.size());
        for (const SqliteBatchStatement &statement : statements)
            results.append(exec(statement.sql, statement.args));
        return results;
    });
}

SqliteWorkerJob<quint64> SqliteWorker::begin(quint64 connection, SqliteTransactionMode mode)
{
    return post<quint64>(0, [this, connection, mode] {
        connectionFor(connection);
        exec(beginStatement(mode), {});
        m_activeTransaction = m_nextTransaction++;
        return m_activeTransaction;
    });
}

SqliteWorkerJob<void> SqliteWorker::commit(quint64 connection, quint64 transaction)
{
    return post<void>(transaction, [this, connection] {
        try {
            connectionFor(connection);
            exec(QStringLiteral("COMMIT"), {});
        } catch (...) {
            // A failed COMMIT (for example SQLITE_BUSY) leaves the transaction open: end it here
            // so that parked callers can go on.
            try {
                if (m_db)
                    exec(QStringLiteral("ROLLBACK"), {});
            } catch (...) {
            }
            m_activeTransaction = 0;
            throw;
        }
        m_activeTransaction = 0;
    });
}

SqliteWorkerJob<void> SqliteWorker::rollback(quint64 connection, quint64 transaction)
{
    return post<void>(transaction, [this, connection] {
        m_activeTransaction = 0;
        connectionFor(connection);
        try {
            exec(QStringLiteral("ROLLBACK"), {});
        } catch (const SqliteException &e) {
            // SQLite already rolled back on its own after some errors (for example a full disk).
            qCDebug(lcDatabase).noquote() << "[db] rollback:" << e.message();
        }
    });
}

#include "moc_sqlite_worker.cpp"
