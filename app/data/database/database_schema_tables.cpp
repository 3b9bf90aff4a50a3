// The table steps of the schema, run by the open steps and by operations before they touch their
// table. Each is idempotent: it creates what is missing and leaves the rest.


#include "data/database/database_schema.h"

#include "core/app_exception.h"
#include "core/logging.h"
#include "data/database/database_hooks.h"
#include "data/database/database_schema_sql.h"

namespace {
// The one definition of a table: its columns in order, each as a file of any version gets it
// (created with the table, or added to an older table).
QString createTableSql(const QString &table, const Columns &columns)
{
    // For `schedule` the result starts CREATE TABLE IF NOT EXISTS schedule (id INTEGER PRIMARY KEY
    // AUTOINCREMENT, franchise_id TEXT NOT NULL, day TEXT. Names are not quoted here, so a column
    // list must hold plain identifiers that are not SQL keywords.
    QStringList parts;
    for (const auto &[column, definition] : columns)
        parts.append(column + QLatin1Char(' ') + definition);
    // IF NOT EXISTS looks at the table's name alone: a table with fewer columns is accepted as it
    // stands, which is why the callers run addMissingColumns straight after.
    return QStringLiteral("CREATE TABLE IF NOT EXISTS ") + table + QStringLiteral(" (") + parts.join(QStringLiteral(", "))
        + QLatin1Char(')');
}

// Files made before one definition served creation and upgrade hold `franchise_id INTEGER`
// (nullable) in these two tables; such a table is kept as it is, with its rows.
Columns scheduleColumns()
{
    // SQLite cannot add the first two entries to a table that has rows: one is a primary key, the
    // other NOT NULL without a default. An older table must already have them, and any new entry
    // has to be nullable or carry a constant default.
    return {{QStringLiteral("id"), QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT")},
            {QStringLiteral("franchise_id"), QStringLiteral("TEXT NOT NULL")},
            {QStringLiteral("day"), QStringLiteral("TEXT")},
            {QStringLiteral("week_day"), QStringLiteral("TEXT")},
            {QStringLiteral("slot"), QStringLiteral("TEXT")},
            {QStringLiteral("student_slug"), QStringLiteral("TEXT")},
            {QStringLiteral("teaching_space_slug"), QStringLiteral("TEXT DEFAULT ''")},
            {QStringLiteral("class_session_slug"), QStringLiteral("TEXT DEFAULT ''")}};
}

// Serves three uses: the new table, the columns missing from an older one, and the subset that
// ensureDoAtHomeColumns picks by name. Renaming an entry means changing that subset too. The
// status default also applies to rows stored before the column existed, so they read 'assigned'.
Columns catchupColumns()
{
    // A row of a file older than `target` was a centre catch-up.
    return {{QStringLiteral("id"), QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT")},
            {QStringLiteral("franchise_id"), QStringLiteral("TEXT NOT NULL")},
            {QStringLiteral("day"), QStringLiteral("TEXT")},
            {QStringLiteral("slot"), QStringLiteral("TEXT")},
            {QStringLiteral("student_slug"), QStringLiteral("TEXT")},
            {QStringLiteral("target"), QStringLiteral("TEXT DEFAULT 'center'")},
            {QStringLiteral("created_at"), QStringLiteral("TEXT")},
            {QStringLiteral("status"), QStringLiteral("TEXT DEFAULT 'assigned'")},
            {QStringLiteral("updated_at"), QStringLiteral("TEXT")},
            {QStringLiteral("is_do_at_home"), QStringLiteral("INTEGER DEFAULT 0")},
            {QStringLiteral("assigned_to_parent"), QStringLiteral("INTEGER DEFAULT 0")},
            {QStringLiteral("assigned_at"), QStringLiteral("TEXT")},
            {QStringLiteral("completed_at"), QStringLiteral("TEXT")},
            {QStringLiteral("remote_assignment_id"), QStringLiteral("TEXT")}};
}

// A schema step that fails leaves a table or column out that later reads and writes need: it is
// logged and the open fails with it, never passed over.
[[noreturn]] void failedSchemaStep(const char *step)
{
    // Call this from inside a catch block only: current_exception() is empty elsewhere, and a bare
    // throw with no exception in flight ends the program.
    qCWarning(lcDatabase).noquote() << QStringLiteral("[db] schema step %1 failed: %2")
                                           .arg(QLatin1String(step), describeError(std::current_exception()));
    // Rethrows the same exception object, so the caller still sees its original type.
    throw;
}

// The columns a table made by an earlier build lacks, added in the definition's order.
QCoro::Task<> addMissingColumns(SqliteExecutor db, QString table, Columns columns)
{
    // The columns are read once and the list is not extended in the loop, so a definition must not
    // name a column twice. For a table just created the list is complete and this read is the
    // whole cost.
    const QStringList existing = co_await db.tableColumns(table);
    for (const auto &[column, definition] : columns) {
        if (!existing.contains(column))
            co_await db.execute(QStringLiteral("ALTER TABLE ") + quoteSqlIdentifier(table) + QStringLiteral(" ADD COLUMN ")
                                + quoteSqlIdentifier(column) + QLatin1Char(' ') + definition);
    }
}
} // namespace

// Works in three steps whose order matters: make the table if absent, add the columns an older one
// lacks, then index them. Errors go to the caller; ensureScheduleTable is the one that logs them.
QCoro::Task<> schema::createScheduleTable(SqliteExecutor db)
{
    const Columns columns = scheduleColumns();
    co_await db.execute(createTableSql(QStringLiteral("schedule"), columns));
    // Has to come before the indexes: idx_schedule_space and idx_schedule_session name columns
    // that an older table may not have yet, and CREATE INDEX on an unknown column fails.
    co_await addMissingColumns(db, QStringLiteral("schedule"), columns);
    // These indexes are plain, not unique, so the table accepts two rows with the same centre,
    // day, slot and learner.
    const QStringList indexes = {sql("CREATE INDEX IF NOT EXISTS idx_schedule_day ON schedule(day)"),
                                 sql("CREATE INDEX IF NOT EXISTS idx_schedule_slot ON schedule(slot)"),
                                 sql("CREATE INDEX IF NOT EXISTS idx_schedule_franchise ON schedule(franchise_id)"),
                                 sql("CREATE INDEX IF NOT EXISTS idx_schedule_space ON schedule(teaching_space_slug)"),
                                 sql("CREATE INDEX IF NOT EXISTS idx_schedule_session ON schedule(class_session_slug)")};
    co_await db.executeEach(indexes);
}

// Shared by onCreate, which passes its own executor, and ensureCatchupTable, which passes a
// transaction. It opens no transaction itself and so fits inside either.
QCoro::Task<> schema::createCatchupTable(SqliteExecutor db)
{
    const Columns columns = catchupColumns();
    co_await db.execute(createTableSql(QStringLiteral("catchup_requests"), columns));
    // Gives rows from before `target` the value 'center' before the unique index below reads that
    // column.
    co_await addMissingColumns(db, QStringLiteral("catchup_requests"), columns);
    // A learner may have one 'center' and one 'home' row for the same centre, day and slot, but
    // not two 'home' rows. SQLite treats NULLs as distinct, so a row with NULL in one of the five
    // columns does not count as a duplicate.
    const QStringList indexes = {sql("CREATE UNIQUE INDEX IF NOT EXISTS uq_catchup_target "
                                     "ON catchup_requests(franchise_id, day, slot, student_slug, target)"),
                                 sql("CREATE INDEX IF NOT EXISTS idx_catchup_day ON catchup_requests(day)")};
    co_await db.executeEach(indexes);
}

// A learner has at most one row, with the settings as one JSON document. `updated_at` has no
// default, so each insert must supply it. The table's columns are fixed: an older table is taken
// as it is, with no column pass.
QCoro::Task<> DatabaseSchema::ensureStudentSettingsTable(SqliteExecutor db)
{
    const QStringList statements = {sql("CREATE TABLE IF NOT EXISTS student_settings ("
                                        "student_slug TEXT PRIMARY KEY, "
                                        "json TEXT NOT NULL, "
                                        "updated_at INTEGER NOT NULL)"),
                                    sql("CREATE INDEX IF NOT EXISTS idx_student_settings_updated ON student_settings(updated_at)")};
    co_await db.executeEach(statements);
}

// Runs in four stages, each relying on the one before: create the table, add missing columns,
// build the indexes, then fill the new columns of old rows. It also runs through ensureCoreTables,
// so repeats must stay cheap and change nothing.
QCoro::Task<> DatabaseSchema::ensureSyncQueueTable(SqliteExecutor db)
{
    // The id is text that the writer supplies, so a plain insert with an id already in the table
    // is refused. A new row starts as 'pending' with no attempts.
    co_await db.execute(sql("CREATE TABLE IF NOT EXISTS sync_queue ("
                            "id TEXT PRIMARY KEY, "
                            "entity_type TEXT NOT NULL, "
                            "entity_id TEXT NOT NULL, "
                            "op TEXT NOT NULL, "
                            "payload_json TEXT NOT NULL, "
                            "status TEXT NOT NULL DEFAULT 'pending', "
                            "created_at INTEGER NOT NULL, "
                            "updated_at INTEGER NOT NULL, "
                            "attempts INTEGER NOT NULL DEFAULT 0, "
                            "last_error TEXT, "
                            "next_attempt_at INTEGER)"));
    {
        // Looser than the table above: SQLite would refuse to add `entity_type TEXT NOT NULL`
        // without a default, so an upgraded table allows NULL here and the back-fill below
        // supplies values. `id` is absent because a primary key cannot be added afterwards.
        const Columns columns = {
            {QStringLiteral("entity_type"), QStringLiteral("TEXT")},
            {QStringLiteral("entity_id"), QStringLiteral("TEXT")},
            {QStringLiteral("op"), QStringLiteral("TEXT")},
            {QStringLiteral("status"), QStringLiteral("TEXT DEFAULT 'pending'")},
            {QStringLiteral("attempts"), QStringLiteral("INTEGER DEFAULT 0")},
            {QStringLiteral("last_error"), QStringLiteral("TEXT")},
            {QStringLiteral("created_at"), QStringLiteral("INTEGER")},
            {QStringLiteral("updated_at"), QStringLiteral("INTEGER")},
            // Epoch ms before which a failed row is not sent again; empty: due now.
            {QStringLiteral("next_attempt_at"), QStringLiteral("INTEGER")},
        };
        co_await ensureColumns(db, QStringLiteral("sync_queue"), columns);
    }
    // After the columns: an older table may lack `status` until they are added.
    {
        // The first index serves reads by status in order of creation, the second the lookup of
        // one entity's rows.
        const QStringList indexes = {
            sql("CREATE INDEX IF NOT EXISTS idx_sync_queue_status_created ON sync_queue(status, created_at)"),
            sql("CREATE INDEX IF NOT EXISTS idx_sync_queue_entity ON sync_queue(entity_type, entity_id)"),
            // Sent rows are kept: the queries by operation would otherwise read every one of them.
            sql("CREATE INDEX IF NOT EXISTS idx_sync_queue_op_status ON sync_queue(op, status)")};
        co_await db.executeEach(indexes);
    }
    // Only the back-fill is wrapped, so its failures get a log line naming the step. Errors from
    // the table, columns and indexes above pass to the caller directly.
    try {
        // Rows of the older layout named their entity in `entity`.
        const QStringList columns = co_await db.tableColumns(QStringLiteral("sync_queue"));
        // Gathers the updates first, because their text depends on which columns this file has.
        QStringList backfill;
        if (columns.contains(QStringLiteral("entity_type"))) {
            // SQLite rejects a statement that names an unknown column even when no row would use
            // it, so the choice is made here and not in SQL. With `entity` present, an untyped row
            // holding 'parent' becomes 'parent' and one holding NULL becomes 'student'; without
            // the column, each untyped row becomes 'student'.
            if (columns.contains(QStringLiteral("entity")))
                backfill.append(sql("UPDATE sync_queue SET entity_type = COALESCE(entity, 'student') "
                                    "WHERE entity_type IS NULL OR entity_type = ''"));
            else
                backfill.append(
                    sql("UPDATE sync_queue SET entity_type = 'student' WHERE entity_type IS NULL OR entity_type = ''"));
        }
        // A row with created_at 1000 and no updated_at gets 1000. If both are NULL it stays NULL
        // and is matched again on the next run.
        backfill.append(sql("UPDATE sync_queue SET updated_at = COALESCE(updated_at, created_at) WHERE updated_at IS NULL"));
        // Safe to repeat: filled rows no longer match the WHERE clauses. That also keeps the
        // update triggers on this table quiet, since SQLite fires them for rows an UPDATE touches
        // and not for the statement.
        co_await db.executeEach(backfill);
    } catch (...) {
        failedSchemaStep("sync_queue back-fill");
    }
}

// Builds eleven statements: the table, its single row, and nine triggers, one for each of three
// tables and three events. CHECK (id = 1) keeps the table to one row, and INSERT OR IGNORE leaves
// a count already reached untouched when the step runs again.
QCoro::Task<> DatabaseSchema::ensureLearnerChangeCount(SqliteExecutor db)
{
    // Kept by triggers, so a change over any connection to the file moves it: a reader that saw a
    // count knows the learners' rows are as it read them while the count stays. `settings` counts
    // the saved programmes alone.
    QStringList statements = {
        sql("CREATE TABLE IF NOT EXISTS learner_changes (id INTEGER PRIMARY KEY CHECK (id = 1), count INTEGER NOT NULL, "
            "settings INTEGER NOT NULL)"),
        sql("INSERT OR IGNORE INTO learner_changes (id, count, settings) VALUES (1, 0, 0)"),
    };
    // One watched table with the rule for when it counts and what it counts.
    struct Watched
    {
        // Also becomes part of the trigger's name, so it must be a plain identifier.
        QString table;
        // SQL test with %1 standing for the row, NEW or OLD; when empty, every changed row counts.
        QString condition;
        // The SET list the trigger applies to the counter row.
        QString counts;
    };
    // The outbox's learner rows count too: a pending settings send changes what a stored list writes.
    const QList<Watched> watched = {
        {QStringLiteral("students"), QString(), QStringLiteral("count = count + 1")},
        {QStringLiteral("student_settings"), QString(), QStringLiteral("count = count + 1, settings = settings + 1")},
        {QStringLiteral("sync_queue"), QStringLiteral("%1.entity_type = 'student'"), QStringLiteral("count = count + 1")},
    };
    // SQLite triggers run once per row, so an UPDATE that touches three learners raises `count` by
    // 3. A reader should compare the value for equality and not take it as a number of operations.
    for (const Watched &table : watched) {
        for (const QString &event : {QStringLiteral("INSERT"), QStringLiteral("UPDATE"), QStringLiteral("DELETE")}) {
            // A DELETE trigger has no NEW row and an INSERT trigger no OLD one. An UPDATE has both
            // and is judged by NEW, the row as it is after the change.
            const QString row = event == QLatin1String("DELETE") ? QStringLiteral("OLD") : QStringLiteral("NEW");
            // For a deleted outbox row this gives WHEN OLD.entity_type = 'student'. The leading
            // space matters, because the text is set directly behind the table name.
            const QString when = table.condition.isEmpty() ? QString() : QStringLiteral(" WHEN ") + table.condition.arg(row);
            // For that row the name becomes learner_changes_sync_queue_delete and the event AFTER
            // DELETE ON sync_queue. IF NOT EXISTS compares names alone: a file that already has
            // the trigger keeps its old body, so changed trigger text needs a new name or a DROP
            // TRIGGER first.
            statements.append(QStringLiteral("CREATE TRIGGER IF NOT EXISTS learner_changes_%1_%2 AFTER %3 ON %1%4 "
                                             "BEGIN UPDATE learner_changes SET %5 WHERE id = 1; END")
                                  .arg(table.table, event.toLower(), event, when, table.counts));
        }
    }
    // The order in the list counts: the table, then its row, then the triggers. Without the row
    // the triggers would update nothing and the count would never move. A trigger is a single
    // entry although its body contains semicolons.
    co_await db.executeEach(statements);
}

// `persona` is the key, so there is at most one stored state per persona and a second plain insert
// for it fails. `updated_at` has no default and must come from the writer.
QCoro::Task<> DatabaseSchema::ensureIdentityAuthStateTable(SqliteExecutor db)
{
    co_await db.execute(sql("CREATE TABLE IF NOT EXISTS identity_auth_state ("
                            "persona TEXT PRIMARY KEY, "
                            "user_id TEXT, "
                            "roles_json TEXT, "
                            "franchise_slug TEXT, "
                            "guardian_slug TEXT, "
                            "student_slugs_json TEXT, "
                            "cloud_connected INTEGER NOT NULL DEFAULT 0, "
                            "updated_at INTEGER NOT NULL)"));
}

// The uniqueness comes from an index because ALTER TABLE cannot add a UNIQUE column. Learners
// without a number hold NULL, which the index lets repeat.
QCoro::Task<> DatabaseSchema::ensureStudentNumberColumnAndIndex(SqliteExecutor db)
{
    const QStringList columns = co_await db.tableColumns(QStringLiteral("students"));
    if (!columns.contains(QStringLiteral("studentNumber")))
        co_await db.execute(sql("ALTER TABLE students ADD COLUMN studentNumber TEXT"));
    // Outside the test above on purpose: a file may have the column and still lack the index.
    co_await db.execute(sql("CREATE UNIQUE INDEX IF NOT EXISTS uq_students_studentNumber ON students(studentNumber)"));
}

// Adds to `students` and does not create it, so that table must exist. Stored learners read NULL
// in both columns until a value is saved.
QCoro::Task<> DatabaseSchema::ensureEyeKineticsColumns(SqliteExecutor db)
{
    // The learner settings write these two; nothing else ever created them.
    {
        const Columns columns = {
            {QStringLiteral("online_eye_kinetics"), QStringLiteral("TEXT")},
            {QStringLiteral("online_eye_kinetics_program"), QStringLiteral("TEXT")},
        };
        co_await ensureColumns(db, QStringLiteral("students"), columns);
    }
}

// Does the same as ensureColumn, with a log line when the column is really added and another,
// naming the step, when it fails.
QCoro::Task<> DatabaseSchema::ensureAvatarColumn(SqliteExecutor db)
{
    try {
        const QStringList columns = co_await db.tableColumns(QStringLiteral("students"));
        // The usual way out: once the column is there, this step costs a single read at each open.
        if (columns.contains(QStringLiteral("avatar")))
            co_return;
        co_await db.execute(sql("ALTER TABLE students ADD COLUMN avatar TEXT"));
        qCInfo(lcDatabase).noquote() << "🆕 Added avatar column to students";
    } catch (...) {
        failedSchemaStep("students.avatar");
    }
}

// Inside onOpen this runs on the open transaction, so the hook's work and the schedule table
// belong to the same commit. A failure in either is logged under the one step name and passed on.
QCoro::Task<> DatabaseSchema::ensureScheduleTable(SqliteExecutor db)
{
    try {
        // Runs before the table may exist; its booking column then follows at the next open.
        co_await DatabaseHooks::instance().ensureRosterTables(db);
        // Creates the table, adds later columns and builds the indexes; on a complete file it
        // changes nothing.
        co_await schema::createScheduleTable(db);
    } catch (...) {
        failedSchemaStep("schedule");
    }
}

// Takes the database and not an executor because it starts a transaction itself. onOpen therefore
// calls it after its own transaction has ended and not from within it.
QCoro::Task<> DatabaseSchema::ensureCatchupTable(SqliteDatabase db)
{
    try {
        // One transaction: on a new or older file most of these steps write, and each commit of
        // its own would wait for the disk.
        auto steps = db.transaction([](SqliteTransaction txn) -> QCoro::Task<> { co_await schema::createCatchupTable(txn); });
        // The table, its columns and its indexes are finished as one unit before the hook below
        // starts.
        co_await std::move(steps);
        // Given the database and not the transaction, so it runs after the steps above are done
        // and can count on the table and its `target` column. Until start-up fills the slot, it
        // does nothing.
        co_await DatabaseHooks::instance().ensureCatchupTargetIndex(db);
    } catch (...) {
        failedSchemaStep("catchup_requests");
    }
}

// For writers that may meet a catch-up table from before the do-at-home columns. It does not
// create the table; that is the work of createCatchupTable.
QCoro::Task<> DatabaseSchema::ensureDoAtHomeColumns(SqliteExecutor db)
{
    // The catch-up writes need these; their definitions are the table's own.
    static const QStringList kDoAtHome{QStringLiteral("is_do_at_home"), QStringLiteral("assigned_to_parent"),
                                       QStringLiteral("assigned_at"), QStringLiteral("completed_at")};
    // Starts from the full list of fourteen columns and drops all but the four named, so types and
    // defaults stay in one place. The order is the table's, not that of the names above.
    Columns columns = catchupColumns();
    // A name in kDoAtHome that matches no column of the table is dropped without notice, so the
    // two lists must be kept in step.
    columns.removeIf([](const std::pair<QString, QString> &column) { return !kDoAtHome.contains(column.first); });
    co_await ensureColumns(db, QStringLiteral("catchup_requests"), columns);
}

// Runs at upgrade and at every open, and expects `results` to exist. None of these columns has a
// default, so results stored earlier read NULL: not recorded, as distinct from a measured 0.
QCoro::Task<> DatabaseSchema::ensureResultsMetricsColumns(SqliteExecutor db)
{
    {
        const Columns columns = {
            {QStringLiteral("level"), QStringLiteral("TEXT")},
            {QStringLiteral("reading_wpm"), QStringLiteral("REAL")},
            {QStringLiteral("wpm"), QStringLiteral("REAL")},
            {QStringLiteral("lpm"), QStringLiteral("REAL")},
            {QStringLiteral("lesson_context"), QStringLiteral("TEXT")},
            {QStringLiteral("lesson_completed_at"), QStringLiteral("TEXT")},
            {QStringLiteral("lesson_status"), QStringLiteral("TEXT")},
            {QStringLiteral("lesson_sections_json"), QStringLiteral("TEXT")},
            // Version 15: the story's display label as the activity showed it.
            {QStringLiteral("story_label"), QStringLiteral("TEXT")},
        };
        co_await ensureColumns(db, QStringLiteral("results"), columns);
    }
}

// Unlike the metrics, this column has a default: results from before it read 0 and not NULL, so
// sums over them need no special case.
QCoro::Task<> DatabaseSchema::ensureResultsLessonXpColumns(SqliteExecutor db)
{
    co_await ensureColumn(db, QStringLiteral("results"), QStringLiteral("xp_awarded"), QStringLiteral("INTEGER DEFAULT 0"));
}

// ON CONFLICT REPLACE is part of the table: a plain INSERT for a learner and feature already
// present deletes the old row and adds a new one. The row's id changes with it, so ids must not be
// kept as references. Rows with a NULL slug or feature do not replace one another.
QCoro::Task<> DatabaseSchema::ensureSelectedFilesTable(SqliteExecutor db)
{
    co_await db.execute(sql("CREATE TABLE IF NOT EXISTS selected_files ("
                            "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                            "student_slug TEXT, "
                            "feature TEXT, "
                            "file_name TEXT, "
                            "speed_ms INTEGER, "
                            "language TEXT, "
                            "updated_at TEXT, "
                            "UNIQUE(student_slug, feature) ON CONFLICT REPLACE)"));
    // After the CREATE, so the table is there to be altered. A new file has the column from the
    // statement above and skips the ALTER.
    co_await ensureColumn(db, QStringLiteral("selected_files"), QStringLiteral("speed_ms"), QStringLiteral("INTEGER"));
}

// `parent_id` is the one value an insert must supply. `status` and `created_at` have no defaults
// and stay NULL unless the writer sets them.
QCoro::Task<> DatabaseSchema::ensureEvaluationRequestsTable(SqliteExecutor db)
{
    {
        const QStringList statements = {
            sql("CREATE TABLE IF NOT EXISTS evaluation_requests ("
                "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                "parent_id INTEGER NOT NULL, "
                "franchise_id TEXT, "
                "preferred_datetime TEXT, "
                "status TEXT, "
                "notes TEXT, "
                "created_at TEXT)"),
            sql("CREATE INDEX IF NOT EXISTS idx_eval_parent ON evaluation_requests(parent_id)"),
        };
        co_await db.executeEach(statements);
    }
}

// Creates the table whole for a new file, then adds the last three columns to a table made without
// them. Both parts must name the same columns and types.
QCoro::Task<> DatabaseSchema::ensureArcadePlayersTable(SqliteExecutor db)
{
    {
        const QStringList statements = {
            sql("CREATE TABLE IF NOT EXISTS arcade_players ("
                "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                "parent_id INTEGER, "
                "screen_name TEXT, "
                "avatar TEXT, "
                "language TEXT, "
                "is_arcade_only INTEGER DEFAULT 1, "
                "created_at TEXT, "
                "updated_at TEXT, "
                "cloud_id TEXT, "
                "cloud_owner_uid TEXT, "
                "school_grade TEXT)"),
            sql("CREATE INDEX IF NOT EXISTS idx_arcade_players_parent ON arcade_players(parent_id)"),
        };
        co_await db.executeEach(statements);
    }
    {
        // Players stored before these columns read NULL in all three.
        const Columns columns = {
            {QStringLiteral("cloud_id"), QStringLiteral("TEXT")},
            {QStringLiteral("cloud_owner_uid"), QStringLiteral("TEXT")},
            {QStringLiteral("school_grade"), QStringLiteral("TEXT")},
        };
        co_await ensureColumns(db, QStringLiteral("arcade_players"), columns);
    }
}

// A row can carry a player id, a learner slug or both, since each column is nullable and has its
// own index. Neither index is unique: the table itself does not stop a second row for the same
// player, so writers have to look for an existing one first.
QCoro::Task<> DatabaseSchema::ensureArcadeStatsTable(SqliteExecutor db)
{
    {
        const QStringList statements = {
            sql("CREATE TABLE IF NOT EXISTS arcade_stats ("
                "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                "arcade_player_id INTEGER, "
                "student_slug TEXT, "
                "games_played INTEGER DEFAULT 0, "
                "words_completed INTEGER DEFAULT 0, "
                "best_score REAL DEFAULT 0, "
                "streak INTEGER DEFAULT 0, "
                "xp INTEGER DEFAULT 0, "
                "updated_at TEXT)"),
            sql("CREATE INDEX IF NOT EXISTS idx_arcade_stats_player ON arcade_stats(arcade_player_id)"),
            sql("CREATE INDEX IF NOT EXISTS idx_arcade_stats_slug ON arcade_stats(student_slug)"),
        };
        co_await db.executeEach(statements);
    }
}

// Makes the progress row's table and then, through ensureAchievementAndQuestTables, those for
// achievements and daily quests. A new learner's row starts at rank 1 and level 1 with everything
// else zero or NULL.
QCoro::Task<> DatabaseSchema::ensureGamificationTables(SqliteExecutor db)
{
    co_await db.execute(sql("CREATE TABLE IF NOT EXISTS student_progress ("
                            "student_slug TEXT PRIMARY KEY, "
                            "xp_total INTEGER NOT NULL DEFAULT 0, "
                            "xp_today INTEGER NOT NULL DEFAULT 0, "
                            "rank INTEGER NOT NULL DEFAULT 1, "
                            "streak_days INTEGER NOT NULL DEFAULT 0, "
                            "last_completed_date TEXT, "
                            "unlocked_level INTEGER NOT NULL DEFAULT 1, "
                            "unlocked_story_index INTEGER NOT NULL DEFAULT 0, "
                            "last_story_slug TEXT, "
                            "xp_lesson_total INTEGER NOT NULL DEFAULT 0, "
                            "xp_game_total INTEGER NOT NULL DEFAULT 0)"));
    {
        // NOT NULL is allowed here because the default is not null. Old rows start both parts at 0
        // while xp_total stays: a learner with 500 XP has 500 in total and 0 + 0 in the parts, so
        // the parts need not add up to the total.
        const Columns columns = {
            {QStringLiteral("xp_lesson_total"), QStringLiteral("INTEGER NOT NULL DEFAULT 0")},
            {QStringLiteral("xp_game_total"), QStringLiteral("INTEGER NOT NULL DEFAULT 0")},
        };
        co_await ensureColumns(db, QStringLiteral("student_progress"), columns);
    }
    co_await ensureAchievementAndQuestTables(db);
}

// Shared by the upgrade and open steps: the learner's unique keys and the later lesson columns.
QCoro::Task<> DatabaseSchema::ensureStudentLessonColumns(SqliteExecutor db)
{
    // Needs a `students` table without repeated slugs; otherwise the statement fails and stops the
    // step before any column is added.
    co_await db.execute(sql("CREATE UNIQUE INDEX IF NOT EXISTS uq_students_slug ON students(slug)"));
    co_await ensureStudentNumberColumnAndIndex(db);
    {
        // `online_ticket_selected` is also in ensureCoreTables' list. Whichever step runs first
        // adds it and the other skips it, provided the definitions agree.
        const Columns columns = {
            {QStringLiteral("current_school"), QStringLiteral("TEXT")},
            {QStringLiteral("online_ticket_group"), QStringLiteral("TEXT")},
            {QStringLiteral("online_ticket_speed"), QStringLiteral("TEXT")},
            {QStringLiteral("online_ticket_type"), QStringLiteral("TEXT")},
            {QStringLiteral("online_ticket_selected"), QStringLiteral("INTEGER DEFAULT 0")},
            {QStringLiteral("online_columns"), QStringLiteral("TEXT")},
            {QStringLiteral("online_percep_columns"), QStringLiteral("TEXT")},
            {QStringLiteral("narration_enabled"), QStringLiteral("INTEGER DEFAULT 0")},
            {QStringLiteral("narration_language"), QStringLiteral("TEXT")},
            {QStringLiteral("preferred_wpm"), QStringLiteral("TEXT")},
            {QStringLiteral("unenrolled_at"), QStringLiteral("TEXT")},
        };
        co_await ensureColumns(db, QStringLiteral("students"), columns);
    }
}

// Both tables take a text id from the writer, but the rule against doubles lies in the unique
// indexes, which hold even when the ids differ.
QCoro::Task<> DatabaseSchema::ensureAchievementAndQuestTables(SqliteExecutor db)
{
    {
        // A second unlock of the same code for a learner is refused under any id, so a writer must
        // check first or use an insert that tolerates conflicts. For quests the date is part of
        // the key: the same code can return the next day as a new row with its own progress.
        const QStringList statements = {
            sql("CREATE TABLE IF NOT EXISTS student_achievements ("
                "id TEXT PRIMARY KEY, "
                "student_slug TEXT NOT NULL, "
                "code TEXT NOT NULL, "
                "unlocked_at TEXT NOT NULL)"),
            sql("CREATE INDEX IF NOT EXISTS idx_achievements_slug ON student_achievements(student_slug)"),
            sql("CREATE UNIQUE INDEX IF NOT EXISTS uq_achievement_slug_code ON student_achievements(student_slug, code)"),
            sql("CREATE TABLE IF NOT EXISTS student_daily_quests ("
                "id TEXT PRIMARY KEY, "
                "student_slug TEXT NOT NULL, "
                "quest_date TEXT NOT NULL, "
                "code TEXT NOT NULL, "
                "target INTEGER NOT NULL, "
                "progress INTEGER NOT NULL DEFAULT 0, "
                "completed INTEGER NOT NULL DEFAULT 0)"),
            sql("CREATE INDEX IF NOT EXISTS idx_daily_quests_slug_date ON student_daily_quests(student_slug, quest_date)"),
            sql("CREATE UNIQUE INDEX IF NOT EXISTS uq_daily_quest_slug_date_code "
                "ON student_daily_quests(student_slug, quest_date, code)"),
        };
        co_await db.executeEach(statements);
    }
}

QCoro::Task<> DatabaseSchema::ensureStudentSectionProgressTable(SqliteExecutor db)
{
    // One row per learner and section. NOT NULL is written out on both key columns because SQLite
    // otherwise accepts NULL in a primary key that is not INTEGER. The measures have no defaults,
    // so an insert that omits `attempts` leaves it NULL and not 0.
    co_await db.execute(sql("CREATE TABLE IF NOT EXISTS student_section_progress ("
                            "student_slug TEXT NOT NULL, "
                            "section TEXT NOT NULL, "
                            "current_file TEXT, "
                            "current_speed INTEGER, "
                            "tier_index INTEGER, "
                            "best_score REAL, "
                            "last_score REAL, "
                            "attempts INTEGER, "
                            "unlocked_json TEXT, "
                            "updated_at TEXT, "
                            "PRIMARY KEY (student_slug, section))"));
}

// The key is learner, level and story. `language` is stored but is not part of it, so the same
// story slug at the same level in a second language meets the row of the first.
QCoro::Task<> DatabaseSchema::ensureStoryCompletionsTable(SqliteExecutor db)
{
    {
        // The index covers the learner and level, the leading columns of the key, for listing what
        // a learner has finished at a level.
        const QStringList statements = {
            sql("CREATE TABLE IF NOT EXISTS student_story_completions ("
                "student_slug TEXT NOT NULL, "
                "language TEXT NOT NULL, "
                "level TEXT NOT NULL, "
                "story_slug TEXT NOT NULL, "
                "session_id TEXT, "
                "completed_at TEXT, "
                "PRIMARY KEY (student_slug, level, story_slug))"),
            sql("CREATE INDEX IF NOT EXISTS idx_story_completion_slug ON student_story_completions(student_slug, level)"),
        };
        co_await db.executeEach(statements);
    }
}

// Neither onCreate, onUpgrade nor onOpen calls this step, so code that uses the table runs it
// first. Each learner and game pair has one row holding the whole progress document, which a save
// replaces as a unit.
QCoro::Task<> DatabaseSchema::ensureGameProgressTable(SqliteExecutor db)
{
    // First the arcade cloud tables, since a progress write may queue its cloud operation in the
    // same transaction and needs them by then. With the default hook this does nothing and the
    // progress table is still made.
    co_await DatabaseHooks::instance().ensureArcadeCloudTables(db);
    co_await db.execute(sql("CREATE TABLE IF NOT EXISTS arcade_game_progress ("
                            "student_slug TEXT NOT NULL, "
                            "game_id TEXT NOT NULL, "
                            "data_json TEXT NOT NULL, "
                            "PRIMARY KEY (student_slug, game_id))"));
}

// Like the game progress table, this one is made on demand and not by the create, upgrade or open
// steps. `id` is the key, so storing an award again under the same id is refused instead of
// counted twice; awards with different ids are kept side by side.
QCoro::Task<> DatabaseSchema::ensureStudentGameAwardsTable(SqliteExecutor db)
{
    {
        const QStringList statements = {
            sql("CREATE TABLE IF NOT EXISTS student_game_awards ("
                "id TEXT PRIMARY KEY, "
                "student_slug TEXT NOT NULL, "
                "game_id TEXT NOT NULL, "
                "xp_awarded INTEGER NOT NULL DEFAULT 0, "
                "awarded_at TEXT)"),
            sql("CREATE INDEX IF NOT EXISTS idx_student_game_awards_slug ON student_game_awards(student_slug)"),
        };
        co_await db.executeEach(statements);
    }
    // The CREATE above does not list this column, so even a new table gets it through ALTER on the
    // first call. Later calls read the columns, find it and stop there.
    co_await ensureColumn(db, QStringLiteral("student_game_awards"), QStringLiteral("metrics_json"), QStringLiteral("TEXT"));
}
