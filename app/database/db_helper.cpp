/*
 * Keeps the shared handle to the local database file, brings the file to the current schema while
 * opening it, and runs two writes on it. initializeFactory has to run first, because database()
 * throws while there is no worker. The first database() call goes through initDB, and later calls
 * return the held handle for as long as it stays open. Both writes take the write lock first and
 * ask for the handle inside it. The identity save logs and swallows its database errors, while the
 * purge lets them reach its caller.
 */
#include "database/db_helper.h"
#include "database/db_values.h"

#include "core/app_exception.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/logging.h"
#include "database/sqlite_worker.h"
#include "features/affiliated/institution_dashboard/roster/data/weekly_roster_cache.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QSqlDatabase>
#include <QStandardPaths>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotimer.h>

using namespace std::chrono_literals;

// In coroutines here, a lambda with captures is never written inside a co_await expression: GCC 12
// destroys such a closure twice. The task is made first and awaited in its own statement.

namespace {
const QString kDatabaseFile = QStringLiteral("kestrova.db");
constexpr int kDefaultBusyTimeoutMs = 5000;
constexpr int kIdentitySaveAttempts = 5;
constexpr std::chrono::milliseconds kIdentityRetryStep = 120ms;

// Set by database() only after initDB has succeeded, so a failed open never ends up here.
SqliteDatabase s_held;
QString s_directory;
int s_busyTimeoutMs = kDefaultBusyTimeoutMs;

SingleFlight<SqliteDatabase> &pendingOpen()
{
    static SingleFlight<SqliteDatabase> s_pending;
    return s_pending;
}

// Gives compact JSON for a text column: the texts a and b become ["a","b"], and an empty list
// becomes [].
QString jsonTextArray(const QStringList &texts)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(texts)).toJson(QJsonDocument::Compact));
}

QCoro::Task<int> userVersion(SqliteDatabase db)
{
    // SQLite reports 0 for a file whose version was never set, which is how initDB recognises a
    // new database.
    const QList<QVariantMap> rows = co_await db.rawQuery(QStringLiteral("PRAGMA user_version"));
    co_return rows.isEmpty() ? 0 : rows.first().value(QStringLiteral("user_version")).toInt();
}
} // namespace

bool DBHelper::s_coreTablesLogged = false;

DBHelper &DBHelper::instance()
{
    static DBHelper s_instance;
    return s_instance;
}

void DBHelper::initializeFactory()
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        throw StateError(QStringLiteral("The SQLite driver QSQLITE is not available."));
    SqliteWorker::start();
}

QString DBHelper::databasesDirectory()
{
    if (!s_directory.isEmpty())
        return s_directory;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/databases");
}

// Affects the next open only: while a handle is held, database() keeps returning it and the path
// is not resolved again.
void DBHelper::setDatabasesDirectory(const QString &directory)
{
    s_directory = directory;
}

void DBHelper::setBusyTimeoutForTesting(int milliseconds)
{
    // Zero is kept as a real value; only a negative number restores the default of 5000 ms. The
    // value is read when the file is opened, so set it before the first database() call.
    s_busyTimeoutMs = milliseconds < 0 ? kDefaultBusyTimeoutMs : milliseconds;
}

QCoro::Task<> DBHelper::resetForTesting()
{
    // The shared state is dropped before the first suspension, so code that runs during the close
    // finds no old handle here. The directory override is left in place.
    s_held = SqliteDatabase();
    pendingOpen().reset();
    resetDbWriteLockForTesting();
    s_coreTablesLogged = false;
    s_busyTimeoutMs = kDefaultBusyTimeoutMs;
    if (SqliteWorker *worker = SqliteWorker::instance())
        co_await worker->close(0);
}

QString DBHelper::resolveDatabasePath() const
{
    return QDir(databasesDirectory()).filePath(kDatabaseFile);
}

QCoro::Task<SqliteDatabase> DBHelper::database()
{
    if (!SqliteWorker::instance())
        throw StateError(QStringLiteral("The database factory is not initialised: call DBHelper::initializeFactory() at start-up."));
    if (s_held.isOpen())
        co_return SqliteDatabase(s_held); // a copy: QCoro moves from what co_return names
    // Callers that arrive before s_held is set join the same run instead of opening the file a
    // second time. An error leaves through this line, before s_held is assigned.
    SqliteDatabase db = co_await pendingOpen().run([this] { return initDB(); });
    s_held = db;
    co_return db;
}

QCoro::Task<SqliteDatabase> DBHelper::initDB()
{
    const QString path = resolveDatabasePath();
    qCDebug(lcDatabase).noquote() << "[db] opening" << path;
    // SQLite creates a missing file but not its missing folders.
    QDir().mkpath(QFileInfo(path).absolutePath());
    SqliteDatabase db = co_await SqliteDatabase::open(path, s_busyTimeoutMs);

    // C++ forbids co_await inside a catch block, so the error is stored here and the handle is
    // closed after the block, before the rethrow.
    std::exception_ptr failure;
    try {
        const int version = co_await userVersion(db);
        // A file already at 14 skips the transaction. Version 0 runs onCreate, and version 9, for
        // instance, runs onUpgrade from 9 to 14.
        if (version != kSchemaVersion) {
            co_await db.transaction(
                [this, version](SqliteTransaction txn) -> QCoro::Task<> {
                    if (version == 0)
                        co_await onCreate(txn, kSchemaVersion);
                    else if (version > 0 && version < kSchemaVersion)
                        co_await onUpgrade(txn, version, kSchemaVersion);
                    co_await txn.execute(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
                },
                SqliteTransactionMode::Exclusive);
        }
        // Runs at every open, also when the version already matched, and after the schema
        // transaction has ended.
        co_await onOpen(db);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // A half-opened file is never handed out.
        co_await db.close();
        std::rethrow_exception(failure);
    }
    co_return db;
}

QCoro::Task<> DBHelper::saveIdentityAuthState(IdentityAuthState state, DbWriteScope scope)
{
    const QString persona = state.persona.trimmed();
    if (persona.isEmpty())
        co_return;

    QVariantMap row;
    row.insert(QStringLiteral("persona"), persona);
    row.insert(QStringLiteral("user_id"), dbvalues::storedText(state.userId.trimmed()));
    row.insert(QStringLiteral("roles_json"), jsonTextArray(state.roles));
    row.insert(QStringLiteral("franchise_slug"), dbvalues::storedText(state.franchiseSlug.trimmed()));
    row.insert(QStringLiteral("guardian_slug"), dbvalues::storedText(state.guardianSlug.trimmed()));
    row.insert(QStringLiteral("student_slugs_json"), jsonTextArray(state.studentSlugs));
    row.insert(QStringLiteral("cloud_connected"), state.cloudConnected ? 1 : 0);
    // Taken once before the loop, so a save that succeeds on a later attempt still carries the
    // time of the call.
    row.insert(QStringLiteral("updated_at"), Clock::nowMs());

    for (int attempt = 1;; ++attempt) {
        // The text is carried out of the catch block because the back-off below has to be awaited
        // outside it.
        QString error;
        try {
            // The lock is taken anew for each attempt and never held during the back-off.
            auto attemptTask = withDbWriteLock(
                [this, row](DbWriteScope) -> QCoro::Task<> {
                    SqliteDatabase db = co_await database();
                    // Comes before the insert, inside the same lock, so the insert does not depend
                    // on an earlier step having prepared the table.
                    co_await ensureIdentityAuthStateTable(db);
                    co_await db.insert(QStringLiteral("identity_auth_state"), row, ConflictAlgorithm::Replace);
                },
                scope);
            co_await std::move(attemptTask);
            co_return;
        } catch (...) {
            error = describeError(std::current_exception());
        }
        const QString lower = error.toLower();
        const bool locked = lower.contains(QStringLiteral("database is locked")) || lower.contains(QStringLiteral("sqlite_error: 5"));
        // Only a lock error is retried; other errors are logged at once. The waits grow by 120 ms:
        // 120, 240, 360 and 480, so 1.2 seconds in total before the fifth and last attempt.
        if (locked && attempt < kIdentitySaveAttempts) {
            co_await QCoro::sleepFor(kIdentityRetryStep * attempt);
            continue;
        }
        qCWarning(lcDatabase).noquote() << QStringLiteral("[db] identity_auth_state save failed after %1 attempts: %2")
                                               .arg(attempt)
                                               .arg(error);
        co_return;
    }
}

QCoro::Task<> DBHelper::purgeFranchiseScopedCache(QStringList franchiseIds, DbWriteScope scope)
{
    QStringList ids;
    QSet<QString> seen;
    // Trims, drops blanks and keeps the first of each duplicate in order: " a", "a", "" and "b"
    // give a and b.
    for (const QString &raw : franchiseIds) {
        const QString id = raw.trimmed();
        if (id.isEmpty() || seen.contains(id))
            continue;
        seen.insert(id);
        ids.append(id);
    }
    // With no usable id the call ends without taking the lock or opening the database.
    if (ids.isEmpty())
        co_return;

    auto purgeTask = withDbWriteLock(
        [this, ids](DbWriteScope) -> QCoro::Task<> {
            SqliteDatabase db = co_await database();
            const QString placeholders = sqlPlaceholders(ids.size());
            // The ids are bound as values and never become part of the SQL text. The same list
            // serves all four deletes, so its length has to match the placeholders.
            QVariantList args;
            for (const QString &id : ids)
                args.append(id);
            auto deletes = db.transaction([placeholders, args](SqliteTransaction txn) -> QCoro::Task<> {
                const QString where = QStringLiteral(" WHERE franchise_id IN (") + placeholders + QLatin1Char(')');
                co_await txn.execute(QStringLiteral("DELETE FROM schedule") + where, args);
                // Has to stay ahead of the delete on schedule_weekly_days, and uses the same
                // transaction.
                co_await WeeklyRosterCache::ensure(txn);
                co_await txn.execute(QStringLiteral("DELETE FROM schedule_weekly_days") + where, args);
                co_await txn.execute(QStringLiteral("DELETE FROM catchup_requests") + where, args);
                co_await txn.execute(QStringLiteral("DELETE FROM students") + where, args);
            });
            co_await std::move(deletes);
        },
        scope);
    co_await std::move(purgeTask);
    // Reached only when the deletes succeeded, since an error leaves at the await above.
    qCInfo(lcDatabase).noquote() << QStringLiteral("🧹 Purged local franchise cache for ids=[") + ids.join(QStringLiteral(", "))
            + QLatin1Char(']');
}
