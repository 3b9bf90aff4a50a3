/*
 * Opens the one SQLite file on first use, checks it, builds or upgrades its tables, and replaces
 * it with a fresh file when it is damaged. Control runs from database() through initDB() and
 * openChecked() to openAndBuild(); a failure comes back to initDB(), which either rethrows it,
 * reworded where the user can act, or passes it to recoverDamagedFile(). The held handle, the
 * recovery notice, the folder and the busy timeout are file-level state shared by these steps.
 * initializeFactory() has to run before database(), because the opening work needs the database
 * worker. Outbox rows are written and pruned here too, through whichever executor the caller
 * passes.
 */
#include "data/database/local_database.h"
#include "data/database/database_schema.h"
#include "data/database/database_hooks.h"
#include "data/database/db_values.h"

#include "core/app_exception.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/logging.h"
#include "data/database/sqlite_worker.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QUuid>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QStandardPaths>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotimer.h>

#include <algorithm>

using namespace std::chrono_literals;

// In coroutines here, a lambda with captures is never written inside a co_await expression: GCC 12
// destroys such a closure twice. The task is made first and awaited in its own statement.

namespace {
const QString kDatabaseFile = QStringLiteral("kestrova.db");
constexpr int kDefaultBusyTimeoutMs = 5000;

// A default-made handle is not open, which is how database() tells that the file still has to be
// opened.
SqliteDatabase s_held;
// Filled at the end of recoverDamagedFile() and emptied by takeRecoveryNotice(), so one recovery
// is reported once. A later recovery replaces a notice nobody has taken.
std::optional<DatabaseRecovery> s_recovery;
// Empty means the default folder. The path is worked out when an open starts, so a change here
// does not move a handle that is already held.
QString s_directory;
// Read when a file is opened; changing it leaves a handle that is already open as it was.
int s_busyTimeoutMs = kDefaultBusyTimeoutMs;

// Callers that arrive during an open join it here. Without this, two first callers could both run
// the checks and schema steps on the same file.
SingleFlight<SqliteDatabase> &pendingOpen()
{
    static SingleFlight<SqliteDatabase> s_pending;
    return s_pending;
}

// SQLite reports 0 for a file whose version was not set. openAndBuild() therefore reads 0 as
// "tables not built yet" and chooses onCreate over onUpgrade.
QCoro::Task<int> userVersion(SqliteDatabase db)
{
    const QList<QVariantMap> rows = co_await db.rawQuery(QStringLiteral("PRAGMA user_version"));
    co_return rows.isEmpty() ? 0 : rows.first().value(QStringLiteral("user_version")).toInt();
}

// SQLite's primary result codes that the open step tells apart.
constexpr int kSqlitePerm = 3;
constexpr int kSqliteReadOnly = 8;
constexpr int kSqliteIoErr = 10;
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteFull = 13;
constexpr int kSqliteCantOpen = 14;
constexpr int kSqliteNotADatabase = 26;

// The driver reports extended result codes (1544 is a read-only folder); their low byte is the
// primary code.
int primaryCode(const SqliteException &error)
{
    // For example 1544 is 0x608, and 0x608 & 0xFF is 8, which equals kSqliteReadOnly. Comparing
    // the full code with the constants would miss it.
    return error.nativeCode() & 0xFF;
}

// The integrity check found the file damaged.
class DamagedFile : public AppException
{
public:
    using AppException::AppException;
};

// Ends the write check's transaction without keeping anything.
struct WriteCheckPassed
{
};

// The outbox rows worth carrying from a damaged file: every row not yet finished (refused rows
// are sent again later).
constexpr const char *kUnsentOutboxRows = "status IS NULL OR status NOT IN ('done', 'superseded')";
// The columns taken from old outbox rows; a column outside this list is dropped in the copy. Other
// salvaged tables have no such list and keep every column the new table also has.
constexpr const char *kCarriedOutboxColumns[] = {"id",         "entity_type", "entity_id", "op",       "payload_json",
                                                 "status",     "created_at",  "updated_at", "attempts", "last_error"};

QCoro::Task<> checkIntegrity(SqliteDatabase db)
{
    // A sound file gives exactly one row reading "ok"; otherwise there is a row for each finding.
    // An empty result also counts as damage, as the size test then fails.
    const QList<QVariantMap> rows = co_await db.rawQuery(QStringLiteral("PRAGMA quick_check"));
    if (rows.size() == 1 && rows.first().value(QStringLiteral("quick_check")).toString() == QLatin1String("ok"))
        co_return;
    QStringList findings;
    for (const QVariantMap &row : rows)
        findings.append(row.value(QStringLiteral("quick_check")).toString().simplified());
    // The first three findings are enough for the log and the recovery notice; a badly damaged
    // file can yield a long list. mid() copes with fewer than three.
    throw DamagedFile(QStringLiteral("integrity check failed: ") + findings.mid(0, 3).join(QStringLiteral("; ")));
}

// A read-only file (or folder) is found here, at the open, and not at the first write. The write
// is rolled back, so the file is left exactly as it was.
QCoro::Task<> checkWritable(SqliteDatabase db, int version)
{
    try {
        // Immediate mode asks for the write lock at the start of the transaction, so a file that
        // cannot be written or is locked by another connection shows up here.
        co_await db.transaction(
            [version](SqliteTransaction txn) -> QCoro::Task<> {
                co_await txn.execute(QStringLiteral("PRAGMA user_version = %1").arg(version));
                // Leaving the body by an exception is what makes the transaction roll back; the
                // empty handler below then turns it into success. Any other exception goes on to
                // the caller.
                throw WriteCheckPassed();
            },
            SqliteTransactionMode::Immediate);
    } catch (const WriteCheckPassed &) {
    }
}

// What damaged the file, when the failure says the file is damaged.
std::optional<QString> damageOf(const std::exception_ptr &failure)
{
    // Rethrowing is the way to sort a stored exception by its type. The answer decides whether the
    // file is moved aside, so just the integrity finding and SQLite's "corrupt" and "not a
    // database" codes count. A full disk or a lock gives nullopt, and the file stays where it is.
    try {
        std::rethrow_exception(failure);
    } catch (const DamagedFile &e) {
        return e.message();
    } catch (const SqliteException &e) {
        const int primary = primaryCode(e);
        if (primary == kSqliteCorrupt || primary == kSqliteNotADatabase)
            return e.sqliteMessage();
    } catch (...) {
    }
    return std::nullopt;
}

// The failure as the user should read it; failures the user cannot act on pass unchanged.
std::exception_ptr clearOpenError(const std::exception_ptr &failure, const QString &path)
{
    try {
        std::rethrow_exception(failure);
    } catch (const SqliteException &e) {
        // Appended after the path has been filled in, so a "%1" inside SQLite's own text is not
        // taken for a placeholder.
        const QString detail = QStringLiteral(" (%1)").arg(e.sqliteMessage());
        switch (primaryCode(e)) {
        case kSqliteReadOnly:
        case kSqlitePerm:
            return std::make_exception_ptr(DatabaseOpenException(
                QStringLiteral("Kestrova cannot save to the data on this device: %1 or its folder is read-only. "
                               "Allow Kestrova to write there, then retry.")
                    .arg(path)
                + detail));
        case kSqliteCantOpen:
            return std::make_exception_ptr(DatabaseOpenException(
                QStringLiteral("Kestrova cannot open the data on this device at %1. Check that the folder exists and "
                               "may be written to, then retry.")
                    .arg(path)
                + detail));
        case kSqliteFull:
            return std::make_exception_ptr(DatabaseOpenException(
                QStringLiteral("The disk is full: Kestrova cannot save to the data on this device. Free some space, then retry.")
                + detail));
        case kSqliteIoErr:
            return std::make_exception_ptr(DatabaseOpenException(
                QStringLiteral("Kestrova could not read or write the data on this device at %1. Check the disk, then retry.")
                    .arg(path)
                + detail));
        // Codes such as busy (5) come here and leave with the original exception, as does a
        // DatabaseOpenException from the version check through the handler below.
        default:
            break;
        }
    } catch (...) {
    }
    return failure;
}
} // namespace

LocalDatabase &LocalDatabase::instance()
{
    static LocalDatabase s_instance;
    return s_instance;
}

void LocalDatabase::initializeFactory()
{
    // Tested before the worker starts, so a missing driver is reported at start-up and not at the
    // first open.
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        throw StateError(QStringLiteral("The SQLite driver QSQLITE is not available."));
    SqliteWorker::start();
}

QString LocalDatabase::databasesDirectory()
{
    if (!s_directory.isEmpty())
        return s_directory;
    // Worked out on each call and not kept, since Qt derives this location from the application's
    // organisation and name, which may be set later.
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/databases");
}

void LocalDatabase::setDatabasesDirectory(const QString &directory)
{
    s_directory = directory;
}

void LocalDatabase::setBusyTimeoutForTesting(int milliseconds)
{
    // A negative value restores the default; 0 is kept as a real setting.
    s_busyTimeoutMs = milliseconds < 0 ? kDefaultBusyTimeoutMs : milliseconds;
}

QCoro::Task<> LocalDatabase::resetForTesting()
{
    // The held handle and pending open are dropped before the worker is closed, so the next
    // database() call starts a new open. The folder from setDatabasesDirectory() is not reset
    // here.
    s_held = SqliteDatabase();
    s_recovery.reset();
    pendingOpen().reset();
    resetDbWriteLockForTesting();
    DatabaseSchema::s_coreTablesLogged = false;
    s_busyTimeoutMs = kDefaultBusyTimeoutMs;
    if (SqliteWorker *worker = SqliteWorker::instance())
        co_await worker->close(0);
}

QString LocalDatabase::resolveDatabasePath() const
{
    return QDir(databasesDirectory()).filePath(kDatabaseFile);
}

QCoro::Task<SqliteDatabase> LocalDatabase::database()
{
    if (!SqliteWorker::instance())
        throw StateError(QStringLiteral("The database factory is not initialised: call LocalDatabase::initializeFactory() at start-up."));
    if (s_held.isOpen())
        co_return SqliteDatabase(s_held); // a copy: QCoro moves from what co_return names
    SqliteDatabase db = co_await pendingOpen().run([this] { return initDB(); });
    // Reached after the open, its checks and its schema steps have succeeded. A failed open throws
    // above and leaves s_held closed, so it is not mistaken for a usable handle.
    s_held = db;
    co_return db;
}

QCoro::Task<SqliteDatabase> LocalDatabase::initDB()
{
    const QString path = resolveDatabasePath();
    qCDebug(lcDatabase).noquote() << "[db] opening" << path;
    // SQLite can create a missing file but not a missing folder. The result is not looked at: if
    // the folder cannot be made, the open below fails and clearOpenError() words it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The failure is carried out of the handler because C++ allows no co_await inside a catch
    // block, and the recovery has to be awaited.
    std::exception_ptr failure;
    try {
        co_return co_await openChecked(path);
    } catch (...) {
        failure = std::current_exception();
    }
    const std::optional<QString> damage = damageOf(failure);
    if (!damage)
        std::rethrow_exception(clearOpenError(failure, path));
    co_return co_await recoverDamagedFile(path, *damage);
}

namespace {
// Turns an open that yields a handle into a task without a result, leaving the handle in `into`.
// Both parameters are taken by value so that they live in the coroutine's frame while it is
// suspended.
QCoro::Task<> keepOpened(QCoro::Task<SqliteDatabase> opening, std::shared_ptr<std::optional<SqliteDatabase>> into)
{
    into->emplace(co_await std::move(opening));
}
} // namespace

// A new file awaits a hundred small statements before it is ready: they run on the database
// worker in one go rather than each coming back to this thread.
QCoro::Task<SqliteDatabase> LocalDatabase::openChecked(QString path)
{
    // The slot is shared between this coroutine and the one on the worker, so it outlives
    // whichever ends first.
    auto opened = std::make_shared<std::optional<SqliteDatabase>>();
    co_await SqliteWorker::instance()->runOnWorker([this, path, opened] { return keepOpened(openAndBuild(path), opened); });
    // Relies on the slot having been filled: a failed open has to surface from the co_await above,
    // before this dereference.
    co_return std::move(**opened);
}

// The order matters: the version is read first, a newer file is refused before anything is written
// to it, and integrity and writability are checked before the schema steps touch the tables. A
// failure at any of these points closes the handle and is rethrown for initDB() to sort.
QCoro::Task<SqliteDatabase> LocalDatabase::openAndBuild(QString path)
{
    const QFileInfo before(path);
    // Measured before the open, which may itself create the file. A file of zero bytes counts as
    // new, since SQLite treats it as an empty database.
    const bool newFile = !before.exists() || before.size() == 0;
    SqliteDatabase db = co_await SqliteDatabase::open(path, s_busyTimeoutMs);
    std::exception_ptr failure;
    try {
        const int version = co_await userVersion(db);
        // A new file holds nothing yet, so its tables are built without waiting for the disk at
        // each commit. Should the machine stop before the build ends, the next start finds the
        // file damaged (and starts afresh) or incomplete (and the open steps add what is missing).
        std::optional<int> syncMode;
        // Both conditions are needed: an existing file with version 0 may already hold rows, so it
        // keeps its normal syncing.
        if (newFile && version == 0) {
            const QList<QVariantMap> rows = co_await db.rawQuery(QStringLiteral("PRAGMA synchronous"));
            if (!rows.isEmpty())
                syncMode = rows.first().value(QStringLiteral("synchronous")).toInt();
            co_await db.execute(QStringLiteral("PRAGMA synchronous = OFF"));
        }
        // Lowering the version would let this build's steps loose on a layout it does not know.
        if (version > DatabaseSchema::kSchemaVersion)
            throw DatabaseOpenException(
                QStringLiteral("The data on this device was saved by a newer version of Kestrova (database version %1; "
                               "this version reads up to %2). Update Kestrova to open it. Nothing was changed.")
                    .arg(version)
                    .arg(DatabaseSchema::kSchemaVersion));
        // Comes before the write check and the schema steps, so that neither works on damaged
        // pages.
        co_await checkIntegrity(db);
        co_await checkWritable(db, version);
        if (version != DatabaseSchema::kSchemaVersion) {
            // The steps and the new version number commit together. If the file is at 3 and the
            // build at 5, onUpgrade(3, 5) runs and 5 is stored; should a step fail, both are
            // rolled back and the next open starts from 3 again. Exclusive mode keeps other
            // connections from writing meanwhile.
            co_await db.transaction(
                [version](SqliteTransaction txn) -> QCoro::Task<> {
                    if (version == 0)
                        co_await DatabaseSchema::onCreate(txn, DatabaseSchema::kSchemaVersion);
                    else
                        co_await DatabaseSchema::onUpgrade(txn, version, DatabaseSchema::kSchemaVersion);
                    co_await txn.execute(QStringLiteral("PRAGMA user_version = %1").arg(DatabaseSchema::kSchemaVersion));
                },
                SqliteTransactionMode::Exclusive);
        }
        // Runs on each open, also when the version already matched, and outside the version
        // transaction.
        co_await DatabaseSchema::onOpen(db);
        // Restored after onOpen(), so that step is quick on a new file too. A failed open needs no
        // restoring: the setting belongs to the connection, which is closed below.
        if (syncMode)
            co_await db.execute(QStringLiteral("PRAGMA synchronous = %1").arg(*syncMode));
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

// Works in a fixed order: the readable rows are taken into memory and the damaged file set aside,
// then a new file is opened at the freed path, then the rows are copied in table by table. A
// failure in the first two steps ends the open with an error; a failed copy is logged and the new
// file is still used.
QCoro::Task<SqliteDatabase> LocalDatabase::recoverDamagedFile(QString path, QString reason)
{
    SqliteWorker *worker = SqliteWorker::instance();
    if (!worker)
        throw StateError(QStringLiteral("The database factory is not initialised: call LocalDatabase::initializeFactory() at start-up."));
    const QString stamped = path + QStringLiteral(".corrupt-") + Clock::nowUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = stamped;
    // If the stamped name is taken, "-2" is tried, then "-3" and so on, so a second recovery
    // within the same second does not land on an earlier damaged file.
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = stamped + QLatin1Char('-') + QString::number(n);
    qCWarning(lcDatabase).noquote() << QStringLiteral("[db] ⚠️ %1 is damaged (%2); moving it aside to %3").arg(path, reason, aside);

    // Copied once, so the requests below and the ensureTable lookup further down work from the
    // same rules although the coroutine is suspended in between.
    const QList<DatabaseHooks::SalvagedTableRule> rules = DatabaseHooks::instance().salvagedTables;
    QList<SalvageRequest> requests{{QStringLiteral("sync_queue"), QString::fromLatin1(kUnsentOutboxRows)}};
    for (const DatabaseHooks::SalvagedTableRule &rule : rules)
        requests.append({rule.table, rule.keep});
    QList<SalvagedTable> salvaged;
    try {
        salvaged = co_await worker->quarantine(path, aside, requests);
    } catch (...) {
        throw DatabaseOpenException(
            QStringLiteral("The data on this device is damaged and Kestrova could not set it aside to start afresh: %1")
                .arg(describeError(std::current_exception())));
    }

    SqliteDatabase db;
    try {
        // Calls openChecked() and not initDB(): if the new file is found damaged as well, the open
        // fails instead of starting another recovery.
        db = co_await openChecked(path);
    } catch (...) {
        std::rethrow_exception(clearOpenError(std::current_exception(), path));
    }

    // nothingRead starts as true and is cleared by the first table that was found, even one
    // without matching rows.
    DatabaseRecovery recovery{aside, reason, 0, {}, true};
    // Counts the outbox rows read from the damaged file, while carriedRows counts those inserted
    // into the new one. The closing log line shows both, so lost rows can be seen.
    int unsent = 0;
    QStringList unreached;
    for (const SalvagedTable &table : std::as_const(salvaged)) {
        if (table.found)
            recovery.nothingRead = false;
        else
            unreached.append(table.table);
        if (table.skippedRanges > 0)
            qCWarning(lcDatabase).noquote() << QStringLiteral("[db] %1 stretch(es) of %2 could not be read and were skipped")
                                                   .arg(table.skippedRanges)
                                                   .arg(table.table);
        if (table.table == QLatin1String("sync_queue"))
            unsent = int(table.rows.size());
        if (table.rows.isEmpty())
            continue;
        // Stays empty for the outbox, while `columns` stays empty for the other tables; the copy
        // below takes an empty list as "no restriction".
        std::function<QCoro::Task<>(SqliteExecutor)> ensureTable;
        QStringList columns;
        if (table.table == QLatin1String("sync_queue")) {
            for (const char *column : kCarriedOutboxColumns)
                columns.append(QString::fromLatin1(column));
        } else {
            for (const DatabaseHooks::SalvagedTableRule &rule : rules)
                if (rule.table == table.table)
                    ensureTable = rule.ensureTable;
        }
        try {
            // One transaction per table, so a failure undoes that table's rows alone. The lambda
            // captures copies, as it must not depend on loop variables while suspended.
            auto copy = db.transaction<int>([rows = table.rows, name = table.table, columns, ensureTable](
                                                SqliteTransaction txn) -> QCoro::Task<int> {
                if (ensureTable)
                    co_await ensureTable(txn);
                // Read after ensureTable, which may just have created the table. An old column the
                // new table lacks is left out, since naming it would make the insert fail.
                const QStringList present = co_await txn.tableColumns(name);
                QList<QVariantMap> carriedRows;
                carriedRows.reserve(rows.size());
                for (const QVariantMap &row : rows) {
                    QVariantMap values;
                    for (auto it = row.cbegin(); it != row.cend(); ++it)
                        if (present.contains(it.key()) && (columns.isEmpty() || columns.contains(it.key())))
                            values.insert(it.key(), it.value());
                    carriedRows.append(std::move(values));
                }
                // A row missing a required value is skipped, not the whole copy.
                const QList<qint64> ids = co_await txn.insertAll(name, carriedRows, ConflictAlgorithm::Ignore);
                // Ignored rows are told apart by their id: 7, 0 and 8 count as 2 carried rows.
                // Ignore also passes over a row whose key is already present.
                co_return int(std::count_if(ids.cbegin(), ids.cend(), [](qint64 id) { return id > 0; }));
            });
            const int carried = co_await std::move(copy);
            if (table.table == QLatin1String("sync_queue"))
                recovery.carriedRows = carried;
            else
                recovery.carriedByTable.insert(table.table, carried);
        } catch (...) {
            // One table that cannot be copied does not cost the others theirs.
            qCWarning(lcDatabase).noquote() << QStringLiteral("[db] ⚠️ the readable rows of %1 could not be copied: %2")
                                                   .arg(table.table, describeError(std::current_exception()));
        }
    }
    // Stored once the copies are through, so the notice has the final counts, and before the early
    // return below, so a recovery that read nothing is reported too.
    s_recovery = recovery;
    if (recovery.nothingRead) {
        qCWarning(lcDatabase).noquote() << QStringLiteral("[db] ⚠️ local data was reset: a new %1 was created; nothing could be "
                                                          "read from the damaged file, which is kept as it was at %2")
                                               .arg(kDatabaseFile, aside);
        co_return db;
    }
    if (!unreached.isEmpty())
        qCWarning(lcDatabase).noquote() << QStringLiteral("[db] ⚠️ %1 could not be found in the damaged file: any rows they held are lost")
                                               .arg(unreached.join(QStringLiteral(", ")));
    QStringList others;
    for (auto it = recovery.carriedByTable.cbegin(); it != recovery.carriedByTable.cend(); ++it)
        others.append(QStringLiteral("%1 %2").arg(it.value()).arg(it.key()));
    // QHash has no fixed order, so sorting keeps the log line stable. The entries are compared as
    // text, count first: "10 x" comes before "2 x".
    others.sort();
    qCWarning(lcDatabase).noquote() << QStringLiteral("[db] ⚠️ local data was reset: a new %1 was created, %2 of %3 unsent "
                                                      "outbox rows were carried over%4, the damaged file is kept at %5")
                                           .arg(kDatabaseFile)
                                           .arg(recovery.carriedRows)
                                           .arg(unsent)
                                           .arg(others.isEmpty() ? QString()
                                                                 : QStringLiteral(" (with open rows: %1)").arg(others.join(QStringLiteral(", "))))
                                           .arg(aside);
    co_return db;
}

std::optional<DatabaseRecovery> LocalDatabase::takeRecoveryNotice()
{
    std::optional<DatabaseRecovery> notice = s_recovery;
    s_recovery.reset();
    return notice;
}

// Opens the database if needed. A schema step has to use the overload taking an executor: going
// through database() would wait for the very open that the step is part of.
QCoro::Task<int> LocalDatabase::pruneFinishedOutboxRows()
{
    SqliteDatabase db = co_await database();
    co_return co_await pruneFinishedOutboxRows(db);
}

// The limit is 2,592,000,000 ms, more than a 32-bit int holds. A row exactly that old stays, and
// so does one whose updated_at is NULL, because the comparison is then not true.
QCoro::Task<int> LocalDatabase::pruneFinishedOutboxRows(SqliteExecutor db)
{
    // Sent rows stay: the home lesson and settings queries read them.
    const int pruned = co_await db.remove(QStringLiteral("sync_queue"), QStringLiteral("status = 'superseded' AND updated_at < ?"),
                                          {Clock::nowMs() - kFinishedOutboxRetentionMs});
    if (pruned > 0)
        qCInfo(lcDatabase).noquote() << QStringLiteral("[db] pruned %1 superseded outbox rows older than 30 days").arg(pruned);
    co_return pruned;
}

QCoro::Task<QString> LocalDatabase::queueSync(SqliteExecutor db, QString entityId, QString entityType, QString op, QVariantMap payload,
                                       std::optional<QString> scope)
{
    QJsonObject body = QJsonObject::fromVariantMap(payload);
    // Inserted after the payload, so it replaces a "_syncScope" the caller may have put there. No
    // scope is written as JSON null, which stays distinct from an empty scope string.
    body.insert(QStringLiteral("_syncScope"), scope ? QJsonValue(*scope) : QJsonValue(QJsonValue::Null));
    // Taken once, so a new row has equal created_at and updated_at.
    const qint64 now = Clock::nowMs();
    QVariantMap row;
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    row.insert(QStringLiteral("id"), id);
    row.insert(QStringLiteral("entity_type"), entityType);
    row.insert(QStringLiteral("entity_id"), entityId);
    row.insert(QStringLiteral("op"), op);
    row.insert(QStringLiteral("payload_json"), QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact)));
    row.insert(QStringLiteral("status"), QStringLiteral("pending"));
    row.insert(QStringLiteral("created_at"), now);
    row.insert(QStringLiteral("updated_at"), now);
    row.insert(QStringLiteral("attempts"), 0);
    row.insert(QStringLiteral("last_error"), QStringLiteral(""));
    try {
        co_await db.insert(QStringLiteral("sync_queue"), row);
    } catch (...) {
        qCWarning(lcDatabase).noquote() << QStringLiteral("[sync] queue insert failed: ") + describeError(std::current_exception());
        // Rethrows the original exception after logging; swallowing it would let the change commit
        // without the outbox row that carries it.
        throw;
    }
    co_return id;
}
