#pragma once

#include "database/db_write_lock.h"
#include "database/sqlite_database.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

// Who is signed in through the centre account sign-in, one record per persona.
struct IdentityAuthState
{
    QString persona;
    QString userId;
    QStringList roles;
    QString franchiseSlug;
    QString guardianSlug;
    QStringList studentSlugs;
    bool cloudConnected = false;
};

// The one access object of the app's local SQLite file "kestrova.db": the shared handle, its
// schema (version 14) and the row operations every feature uses. One instance per process.
class DBHelper
{
public:
    static constexpr int kSchemaVersion = 14;

    static DBHelper &instance();

    // Start-up: checks that the SQLite driver is present and starts the database worker. Opens
    // no file. Idempotent. Using the database before this fails with a StateError.
    static void initializeFactory();

    // The shared open handle; opened on first use. Callers that arrive while the open is under
    // way share it and get the same handle or the same error.
    QCoro::Task<SqliteDatabase> database();

    // The core tables (outbox, learner settings, identity state) and the learner link columns.
    QCoro::Task<> ensureTablesExist(SqliteExecutor db);

    // Records the signed-in persona. Retries while SQLite reports the file locked; never fails.
    QCoro::Task<> saveIdentityAuthState(IdentityAuthState state, DbWriteScope scope = {});

    // Removes the cached timetable, weekly roster days, catch-ups and learners of the given
    // centres, all in one transaction. Throws the database error when it fails.
    QCoro::Task<> purgeFranchiseScopedCache(QStringList franchiseIds, DbWriteScope scope = {});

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
    DBHelper() = default;

    static bool s_coreTablesLogged;

    QCoro::Task<SqliteDatabase> initDB();
    QString resolveDatabasePath() const;

    // Schema steps (db_helper_schema.cpp).
    QCoro::Task<> onCreate(SqliteExecutor db, int version);
    QCoro::Task<> onUpgrade(SqliteExecutor db, int oldVersion, int newVersion);
    QCoro::Task<> onOpen(SqliteDatabase db);
    static QCoro::Task<> ensureColumn(SqliteExecutor db, QString table, QString column, QString definition);
    static QCoro::Task<> ensureColumns(SqliteExecutor db, QString table, QList<std::pair<QString, QString>> columns);
    QCoro::Task<> ensureCoreTables(SqliteExecutor db);
    QCoro::Task<> ensureStudentSettingsTable(SqliteExecutor db);
    QCoro::Task<> ensureSyncQueueTable(SqliteExecutor db);
    QCoro::Task<> ensureIdentityAuthStateTable(SqliteExecutor db);
    QCoro::Task<> ensureStudentNumberColumnAndIndex(SqliteExecutor db);
    QCoro::Task<> ensureEyeKineticsColumns(SqliteExecutor db);
    QCoro::Task<> ensureAvatarColumn(SqliteExecutor db);
    QCoro::Task<> ensureScheduleTable(SqliteExecutor db);
    QCoro::Task<> ensureCatchupTable(SqliteDatabase db);
    QCoro::Task<> ensureDoAtHomeColumns(SqliteExecutor db);
    QCoro::Task<> ensureResultsMetricsColumns(SqliteExecutor db);
    QCoro::Task<> ensureResultsLessonXpColumns(SqliteExecutor db);
    QCoro::Task<> ensureSelectedFilesTable(SqliteExecutor db);
    QCoro::Task<> ensureEvaluationRequestsTable(SqliteExecutor db);
    QCoro::Task<> ensureArcadePlayersTable(SqliteExecutor db);
    QCoro::Task<> ensureArcadeStatsTable(SqliteExecutor db);
    QCoro::Task<> ensureGamificationTables(SqliteExecutor db);
    QCoro::Task<> ensureStudentSectionProgressTable(SqliteExecutor db);
    QCoro::Task<> ensureStoryCompletionsTable(SqliteExecutor db);
    QCoro::Task<> ensureGameProgressTable(SqliteExecutor db);
    QCoro::Task<> ensureStudentGameAwardsTable(SqliteExecutor db);
};
