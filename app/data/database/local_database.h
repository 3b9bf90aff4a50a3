#pragma once

#include "core/app_exception.h"
#include "data/database/db_records.h"
#include "data/database/db_write_lock.h"
#include "data/database/sqlite_database.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <atomic>
#include <optional>

// The local database cannot be used: a file from a newer build, a read-only file or folder, a
// full disk, or a file that cannot be opened. The message says which, for the user.
class DatabaseOpenException : public AppException
{
public:
    using AppException::AppException;
    QString toString() const override { return QStringLiteral("DatabaseOpenException: ") + message(); }
};

// A damaged file was moved aside and a new one made in its place.
struct DatabaseRecovery
{
    QString movedTo;    // the damaged file's new path ("kestrova.db.corrupt-<time>")
    QString reason;     // what the check found
    int carriedRows = 0; // unsent outbox rows copied into the new file
    QHash<QString, int> carriedByTable; // open rows of the other salvaged tables copied, by table
    bool nothingRead = false;           // not a row of the damaged file could be read
};

// The app's local SQLite file "kestrova.db": the one shared handle (opened on the database worker
// on first use), its folder and its checks, and what every kind of row shares: the outbox row a
// change queues in its own transaction and the tolerant readers of stored values. The rows live
// in classes of their own beside it (learner_rows.h, learner_settings_rows.h, result_rows.h,
// progress_rows.h, arcade_rows.h, catchup_rows.h, selected_file_rows.h, sign_in_rows.h), the
// tables in database_schema.h; writers that must not interleave take the write lock of
// db_write_lock.h. One instance per process.
class LocalDatabase
{
public:
    static LocalDatabase &instance();

    // Start-up: checks that the SQLite driver is present and starts the database worker. Opens
    // no file. Idempotent. Using the database before this fails with a StateError.
    static void initializeFactory();

    // The shared open handle; opened on first use. Callers that arrive while the open is under
    // way share it and get the same handle or the same error. The open checks the file: one from
    // a newer build, or one that cannot be written, fails with DatabaseOpenException and is left
    // as it is; a damaged one is moved aside (never deleted), a new file takes its place and the
    // unsent outbox rows that can still be read are carried over (see takeRecoveryNotice).
    QCoro::Task<SqliteDatabase> database();
    // The last recovery from a damaged file, once; none when there was none since the last call.
    static std::optional<DatabaseRecovery> takeRecoveryNotice();

    // Deletes outbox rows that were replaced ("superseded") and have not changed for 30 days; sent
    // rows are kept for good. The number deleted.
    QCoro::Task<int> pruneFinishedOutboxRows();
    // The same inside a schema step of the open.
    static QCoro::Task<int> pruneFinishedOutboxRows(SqliteExecutor db);
    static constexpr qint64 kFinishedOutboxRetentionMs = qint64(30) * 24 * 60 * 60 * 1000;

    // Writes a pending outbox row stamped with `scope`, inside the transaction of the change it
    // carries; its failure fails that transaction. The new row's id.
    static QCoro::Task<QString> queueSync(SqliteExecutor db, QString entityId, QString entityType, QString op,
                                          QVariantMap payload, std::optional<QString> scope);

    // The tolerant integer reader of stored values: integers as they are, floating numbers
    // rounded half away from zero, text only when it is a whole integer; anything else 0.
    static qint64 asInt(const QVariant &value);
    // Clock::localTimestamp(), kept here for the database's many callers.
    static QString localTimestamp();

    // The folder of the database file: by default AppDataLocation + "/databases".
    static QString databasesDirectory();
    // Tests: a folder of their own ("" restores the default).
    static void setDatabasesDirectory(const QString &directory);
    // Tests: how long SQLite waits for another connection's lock before "database is locked".
    static void setBusyTimeoutForTesting(int milliseconds);
    // Tests: closes the held handle and forgets the pending open, the write-lock queue and the
    // once-per-process log marks.
    static QCoro::Task<> resetForTesting();

private:
    LocalDatabase() = default;

    QCoro::Task<SqliteDatabase> initDB();
    QString resolveDatabasePath() const;
    // Opens `path` and checks it (version, integrity, a write), then runs the schema steps.
    QCoro::Task<SqliteDatabase> openChecked(QString path);
    // The open and its checks and table steps; runs on the database worker.
    QCoro::Task<SqliteDatabase> openAndBuild(QString path);
    // Moves the damaged file aside, opens a new one and carries the unsent outbox rows over.
    QCoro::Task<SqliteDatabase> recoverDamagedFile(QString path, QString reason);
};
