#pragma once

#include "data/database/sqlite_database.h"
#include "data/database/local_database.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <utility>

// The tables of the local file: the layout of a new file (version 16), the steps that bring an
// older one up to it, and the step of each table that a reader runs before its first use.
class DatabaseSchema
{
public:
    static constexpr int kSchemaVersion = 16;

    // The core tables (outbox, learner settings, identity state) and the learner link columns.
    static QCoro::Task<> ensureTablesExist(SqliteExecutor db);

    static QCoro::Task<> onCreate(SqliteExecutor db, int version);
    static QCoro::Task<> onUpgrade(SqliteExecutor db, int oldVersion, int newVersion);
    static QCoro::Task<> onOpen(SqliteDatabase db);

    static QCoro::Task<> ensureColumn(SqliteExecutor db, QString table, QString column, QString definition);
    static QCoro::Task<> ensureColumns(SqliteExecutor db, QString table, QList<std::pair<QString, QString>> columns);
    static QCoro::Task<> ensureCoreTables(SqliteExecutor db);
    static QCoro::Task<> ensureStudentSettingsTable(SqliteExecutor db);
    static QCoro::Task<> ensureSyncQueueTable(SqliteExecutor db);
    static QCoro::Task<> ensureIdentityAuthStateTable(SqliteExecutor db);
    // The count of changes to the learners' rows (students, student_settings, the outbox's learner
    // rows), one row in `learner_changes`; needs those tables.
    static QCoro::Task<> ensureLearnerChangeCount(SqliteExecutor db);
    static QCoro::Task<> ensureStudentNumberColumnAndIndex(SqliteExecutor db);
    static QCoro::Task<> ensureEyeKineticsColumns(SqliteExecutor db);
    static QCoro::Task<> ensureAvatarColumn(SqliteExecutor db);
    static QCoro::Task<> ensureScheduleTable(SqliteExecutor db);
    static QCoro::Task<> ensureCatchupTable(SqliteDatabase db);
    static QCoro::Task<> ensureDoAtHomeColumns(SqliteExecutor db);
    static QCoro::Task<> ensureResultsMetricsColumns(SqliteExecutor db);
    static QCoro::Task<> ensureResultsLessonXpColumns(SqliteExecutor db);
    static QCoro::Task<> ensureSelectedFilesTable(SqliteExecutor db);
    static QCoro::Task<> ensureEvaluationRequestsTable(SqliteExecutor db);
    static QCoro::Task<> ensureArcadePlayersTable(SqliteExecutor db);
    static QCoro::Task<> ensureArcadeStatsTable(SqliteExecutor db);
    static QCoro::Task<> ensureGamificationTables(SqliteExecutor db);
    static QCoro::Task<> ensureAchievementAndQuestTables(SqliteExecutor db);
    static QCoro::Task<> ensureStudentLessonColumns(SqliteExecutor db);
    static QCoro::Task<> ensureStudentSectionProgressTable(SqliteExecutor db);
    static QCoro::Task<> ensureStoryCompletionsTable(SqliteExecutor db);
    static QCoro::Task<> ensureGameProgressTable(SqliteExecutor db);
    static QCoro::Task<> ensureStudentGameAwardsTable(SqliteExecutor db);

private:
    friend class LocalDatabase; // resets the log mark for tests

    static std::atomic<bool> s_coreTablesLogged;
};
