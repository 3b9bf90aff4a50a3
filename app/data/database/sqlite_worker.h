#pragma once

#include "core/app_exception.h"
#include "data/database/sqlite_database.h"
#include "data/database/sqlite_salvage.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <atomic>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <unordered_map>

namespace QCoro {
template<typename T>
class Task;
}

class QSqlError;
class QThread;
struct SqliteRowReader;

// An error reported by SQLite. The text carries SQLite's own message and "sqlite_error: <code>",
// which callers search (lower-cased) for "database is locked" or "no such table".
class SqliteException : public AppException
{
public:
    SqliteException(QString sqliteMessage, int nativeCode, QString sql);
    static SqliteException fromError(const QSqlError &error, const QString &sql);

    int nativeCode() const { return m_nativeCode; }
    const QString &sqliteMessage() const { return m_sqliteMessage; }
    const QString &sql() const { return m_sql; }
    // The statement named `table` and SQLite has no such table; SQLite says so only in its text.
    bool isMissingTable(const QString &table) const
    {
        return m_sqliteMessage.contains(QLatin1String("no such table: ") + table);
    }
    QString toString() const override { return QStringLiteral("SqliteException: ") + message(); }

private:
    QString m_sqliteMessage;
    int m_nativeCode = 0;
    QString m_sql;
};

// One opened connection as the main thread sees it. `open` turns false once the worker has closed
// it (on request, or because another file was opened in its place).
struct SqliteConnectionState
{
    quint64 id = 0;
    QString path;
    std::atomic<bool> open{true};
};

// What one statement produced.
struct SqliteStatementResult
{
    QList<QVariantMap> rows;
    qint64 lastInsertId = 0;
    int rowsAffected = 0;
};

// One statement of a batch run in a single worker job.
struct SqliteBatchStatement
{
    QString sql;
    QVariantList args;
};

// Tells the one coroutine that awaits a worker job, on that coroutine's own thread, that the job
// has ended. The worker reports it after the job's promise has finished; nothing is attached to
// the job's future from another thread while the worker may be finishing it.
class SqliteJobCompletion
{
public:
    bool isDone() const;
    // Worker side: the job's promise has finished (or the job was dropped unrun).
    void finish();
    // The awaiting side: resumes `handle` from the event loop of `target`'s thread once the job has
    // ended, also when it already has (never inline).
    void resumeWhenDone(std::coroutine_handle<> handle, QObject *target);

private:
    mutable std::mutex m_mutex;
    bool m_done = false;
    std::coroutine_handle<> m_handle;
    QPointer<QObject> m_target;
};

// A job posted to the worker: its future, and the completion an awaiting coroutine resumes on.
// `co_await` it (one awaiter per job), or convert it to its future.
template<typename T>
class SqliteWorkerJob
{
public:
    SqliteWorkerJob(QFuture<T> future, std::shared_ptr<SqliteJobCompletion> completion)
        : m_future(std::move(future)), m_completion(std::move(completion))
    {
    }

    operator QFuture<T>() const { return m_future; }

    class Awaiter
    {
    public:
        explicit Awaiter(SqliteWorkerJob job) : m_job(std::move(job)) {}
        bool await_ready() const { return m_job.m_completion->isDone(); }
        void await_suspend(std::coroutine_handle<> handle)
        {
            QObject *here = QAbstractEventDispatcher::instance()
                                ? static_cast<QObject *>(QAbstractEventDispatcher::instance())
                                : static_cast<QObject *>(QCoreApplication::instance());
            m_job.m_completion->resumeWhenDone(handle, here);
        }
        T await_resume()
        {
            if constexpr (std::is_void_v<T>)
                m_job.m_future.waitForFinished();
            else
                return m_job.m_future.result();
        }

    private:
        SqliteWorkerJob m_job;
    };

    Awaiter operator co_await() const { return Awaiter(*this); }

private:
    QFuture<T> m_future;
    std::shared_ptr<SqliteJobCompletion> m_completion;
};

// Owns the only SQLite connection of the process on a dedicated thread. Every call posts a job to
// that thread and returns a future the caller awaits. While a transaction is open, jobs of other
// callers are parked in order until it commits or rolls back.
class SqliteWorker : public QObject
{
    Q_OBJECT
public:
    // Starts the worker thread once; later calls return the running worker.
    static SqliteWorker *start();
    static SqliteWorker *instance();
    // Runs the hooks added below, then every job posted so far, closes the connection and joins
    // the thread.
    static void stop();
    // Work that must reach the file when the app quits: a hook posts its statements (it cannot
    // await them) and they run before the worker stops. Hooks run on the thread that stops the
    // worker, once per stop.
    static void addBeforeStopHook(std::function<void()> hook);
    static void runBeforeStopHooks();

    // Opens `path` (creating it when absent). Opening the path that is already open returns that
    // same connection; any other path replaces it.
    SqliteWorkerJob<std::shared_ptr<SqliteConnectionState>> open(QString path, int busyTimeoutMs);
    // Closes `connection` if it is the open one; 0 closes whatever is open.
    SqliteWorkerJob<void> close(quint64 connection);
    // Moves the file at `path` and its journal files to `aside` (closing it first when it is the
    // open one), then answers the requested rows that can still be read from the moved copy, which
    // is left as it is (see SqliteSalvage). Fails only when the file cannot be moved.
    SqliteWorkerJob<QList<SalvagedTable>> quarantine(QString path, QString aside, QList<SalvageRequest> requests);

    // Runs one statement with bound values, inside transaction `transaction` (0: none).
    SqliteWorkerJob<SqliteStatementResult> statement(quint64 connection, quint64 transaction, QString sql,
                                             QVariantList args);
    // Runs `statements` in order in one job, inside transaction `transaction` (0: none, each then
    // commits on its own). The first failing statement ends the batch with its error; the
    // statements before it stay applied, as if they had been awaited one by one.
    SqliteWorkerJob<QList<SqliteStatementResult>> statements(quint64 connection, quint64 transaction,
                                                     QList<SqliteBatchStatement> statements);
    SqliteWorkerJob<quint64> begin(quint64 connection, SqliteTransactionMode mode);
    SqliteWorkerJob<void> commit(quint64 connection, quint64 transaction);
    SqliteWorkerJob<void> rollback(quint64 connection, quint64 transaction);

    // Runs `body` on the worker thread, queued like any other job. The statements the body awaits
    // from there run at once inside it, with no trip back to a waiting thread for each, so a body
    // that awaits many small statements (a schema build) costs what its SQL costs. The body uses
    // only what is safe on another thread: database fronts, values it was given, logging. No other
    // job runs while the body runs; while it waits, they do.
    SqliteWorkerJob<void> runOnWorker(std::function<QCoro::Task<void>()> body);

    // A number that moves whenever a job that may change the data is queued, from any thread (a
    // statement other than a SELECT, a batch holding one, a transaction step, an open or a close).
    // A read queued when it had some value saw every change queued before; while the number keeps
    // that value, a read queued now would see the same.
    static quint64 changeTicket();

    // Tests: the n-th data-changing statement (INSERT, UPDATE, DELETE, REPLACE) from now fails
    // with a SqliteException before it runs; 0 clears it.
    static void failWriteForTesting(int n);
    // Child processes of tests only: the process kills itself with SIGKILL right before the n-th
    // data-changing statement from now, as a crash would stop it; 0 clears it.
    static void killBeforeWriteForTesting(int n);

private:
    struct Job
    {
        quint64 transaction = 0;
        // Runs the job, or with an error reports that error instead.
        std::function<void(std::exception_ptr)> run;
        // False only for jobs that read and change nothing.
        bool mayChange = true;
    };

    // Completes its promise with a state error if the job never ran (the worker stopped first).
    template<typename T>
    struct JobPromise
    {
        QPromise<T> promise;
        std::shared_ptr<SqliteJobCompletion> completion = std::make_shared<SqliteJobCompletion>();
        bool finished = false;
        // Finishes the promise, then tells the awaiting coroutine.
        void end()
        {
            promise.finish();
            finished = true;
            completion->finish();
        }
        SqliteWorkerJob<T> job() { return SqliteWorkerJob<T>(promise.future(), completion); }
        ~JobPromise()
        {
            if (!finished) {
                promise.setException(std::make_exception_ptr(StateError(QStringLiteral("The database worker has stopped."))));
                end();
            }
        }
    };

    explicit SqliteWorker(QObject *parent = nullptr);
    ~SqliteWorker() override;

    template<typename T, typename Fn>
    SqliteWorkerJob<T> post(quint64 transaction, Fn fn, bool mayChange = true)
    {
        auto job = std::make_shared<JobPromise<T>>();
        SqliteWorkerJob<T> handle = job->job();
        job->promise.start();
        Job queued{transaction, [job, fn = std::move(fn)](std::exception_ptr error) mutable {
                       try {
                           if (error)
                               std::rethrow_exception(error);
                           if constexpr (std::is_void_v<T>)
                               fn();
                           else
                               job->promise.addResult(fn());
                       } catch (...) {
                           job->promise.setException(std::current_exception());
                       }
                       job->end();
                   },
                   mayChange};
        enqueue(std::move(queued));
        return handle;
    }

    void enqueue(Job job);
    static QCoro::Task<void> runBody(std::function<QCoro::Task<void>()> body, std::shared_ptr<JobPromise<void>> job);
    // Worker thread only:
    void submit(Job job);
    void runJob(Job &job);
    void drainParked();
    QSqlDatabase &connectionFor(quint64 connection);
    SqliteStatementResult exec(const QString &sql, const QVariantList &args);
    SqliteStatementResult run(QSqlQuery &query, const QString &sql) const;
    // The compiled statement of `sql` with `args` bound, from the cache when it holds one.
    QSqlQuery &prepared(const QString &sql, const QVariantList &args);
    void clearStatementCache();
    void closeCurrent();
    void shutdown();

    std::optional<QSqlDatabase> m_db;
    // SQLite's own calls for reading result rows, taken from the library Qt's driver runs on; none
    // when they cannot be had (rows are then read through Qt's driver).
    std::shared_ptr<const SqliteRowReader> m_rowReader;
    std::shared_ptr<SqliteConnectionState> m_current;
    quint64 m_nextConnection = 1;
    quint64 m_nextTransaction = 1;
    quint64 m_activeTransaction = 0;
    std::deque<Job> m_parked;

    // Statements compiled once and reused (the app runs a small set of statement texts over and
    // over). Reset after every run, so none holds a lock between jobs.
    struct CachedStatement
    {
        QSqlQuery query;
        qsizetype argCount = 0;
        quint64 lastUse = 0;
        // The schema it was compiled against, and whether it answers columns: SQLite recompiles
        // a statement after a schema change, and Qt's driver must then see it afresh, as a
        // `SELECT *` can answer more columns than it was prepared with.
        std::optional<qint64> schemaVersion;
        bool answersColumns = false;
    };
    std::optional<qint64> schemaVersion();
    std::optional<QSqlQuery> m_schemaVersionQuery;
    std::optional<QSqlQuery> m_schemaReloadQuery;
    std::optional<qint64> m_loadedSchemaVersion;
    std::unordered_map<QString, std::unique_ptr<CachedStatement>> m_statementCache;
    quint64 m_statementUses = 0;

    static std::mutex s_changeTicketMutex;
    static quint64 s_changeTicket;
    static std::atomic<int> s_failWriteIn;
    static std::atomic<int> s_killWriteIn;
    static SqliteWorker *s_worker;
    static QThread *s_thread;
};
