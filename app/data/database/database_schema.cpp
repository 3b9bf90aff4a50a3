// The schema of "kestrova.db": creation, upgrade and open steps; the table steps they run are in
// database_schema_tables.cpp. Every step is idempotent, so a file's schema does not depend on the
// version it came from.

#include "data/database/database_schema.h"

#include "data/database/local_database.h"

#include "core/logging.h"
#include "data/database/database_schema_sql.h"

// One mark for the whole process, not one per file: a second database opened in the same run gets
// its core tables without the log line.
std::atomic<bool> DatabaseSchema::s_coreTablesLogged{false};

// SQLite has no ADD COLUMN IF NOT EXISTS, so the column list is read first and the ALTER runs when
// the name is absent. The table must exist already.
QCoro::Task<> DatabaseSchema::ensureColumn(SqliteExecutor db, QString table, QString column, QString definition)
{
    const QStringList existing = co_await db.tableColumns(table);
    // contains() is case-sensitive while SQLite column names are not: a name that differs from the
    // table's in case alone would pass this test and then fail in ALTER TABLE as a duplicate.
    if (existing.contains(column))
        co_return;
    // `definition` goes in as raw SQL, so it has to be text from the code and not input. SQLite's
    // ADD COLUMN refuses PRIMARY KEY and UNIQUE, and takes NOT NULL only with a default that is
    // not null.
    co_await db.execute(QStringLiteral("ALTER TABLE ") + quoteSqlIdentifier(table) + QStringLiteral(" ADD COLUMN ")
                        + quoteSqlIdentifier(column) + QLatin1Char(' ') + definition);
}

// The list is taken by value because the coroutine suspends between statements: its own copy lives
// in the coroutine frame, where a reference to a caller's temporary could dangle.
QCoro::Task<> DatabaseSchema::ensureColumns(SqliteExecutor db, QString table, Columns columns)
{
    // The table's columns are read once: every read is a trip to the database worker, and opening
    // the file runs many of these.
    QStringList existing = co_await db.tableColumns(table);
    for (const auto &[column, definition] : columns) {
        if (existing.contains(column))
            continue;
        // For a `results` table without `lpm` this runs ALTER TABLE results ADD COLUMN lpm REAL.
        // Rows already there read the column's default, or NULL when the definition has none.
        co_await db.execute(QStringLiteral("ALTER TABLE ") + quoteSqlIdentifier(table) + QStringLiteral(" ADD COLUMN ")
                            + quoteSqlIdentifier(column) + QLatin1Char(' ') + definition);
        // Keeps the single read current, so a name listed twice is added once instead of failing
        // the second time.
        existing.append(column);
    }
}

// The version is not used: a new file gets the latest layout at once. A column belongs both here
// and in the step that adds it to older files; listed here alone, it would be missing from every
// file made before.
QCoro::Task<> DatabaseSchema::onCreate(SqliteExecutor db, int /*version*/)
{
    // A new file's tables are created with every column the later steps would add: each ALTER
    // TABLE ... ADD COLUMN makes SQLite read the whole schema again, and fifty of them were a
    // large share of a first start. The later steps then find nothing to add.
    // students, franchises and parents have no IF NOT EXISTS: a "new" file that already holds
    // one of them is not ours, and its creation fails.
    {
        // `slug` is already UNIQUE in the table. The index of its own carries the name that
        // ensureStudentLessonColumns asks for, so that step finds it present. `studentNumber` may
        // stay NULL for many learners, since SQLite counts NULLs as distinct, but two equal
        // numbers, or two empty strings, collide.
        const QStringList statements = {
            sql("CREATE TABLE students ("
                "id INTEGER PRIMARY KEY, "
                "name TEXT NOT NULL, "
                "school_grade TEXT NOT NULL, "
                "slug TEXT NOT NULL UNIQUE, "
                "studentNumber TEXT, "
                "learning_language TEXT NOT NULL, "
                "birth_date TEXT, "
                "current_school TEXT, "
                "franchise_id INTEGER NOT NULL, "
                "parent_id INTEGER, "
                "created_at TEXT, "
                "updated_at TEXT, "
                "status TEXT DEFAULT 'pending', "
                "online_access INTEGER DEFAULT 0, "
                "online_language TEXT, "
                "online_level TEXT, "
                "online_story TEXT, "
                "online_story_label TEXT, "
                "online_reading_speed TEXT, "
                "online_reading_method TEXT, "
                "tested_reading_speed TEXT, "
                "tested_percep_reading_wpm TEXT, "
                "online_spelling_speed TEXT, "
                "online_percep_reading TEXT, "
                "online_percep_reading_speed TEXT, "
                "online_percep_reading_method TEXT, "
                "online_percep_spelling_speed TEXT, "
                "online_percep_spelling TEXT, "
                "online_percep_spelling_adv TEXT, "
                "online_percep_spelling_adv_speed TEXT, "
                "online_ticket_group TEXT, "
                "online_ticket_speed TEXT, "
                "online_ticket_type TEXT, "
                "online_ticket_selected INTEGER DEFAULT 0, "
                "online_lesson_sections TEXT, "
                "online_columns TEXT, "
                "online_percep_columns TEXT, "
                "narration_enabled INTEGER DEFAULT 0, "
                "narration_language TEXT, "
                "preferred_wpm TEXT, "
                "avatar TEXT, "
                "unenrolled_at TEXT, "
                "guardian_slug TEXT, "
                "parent_slug TEXT, "
                "online_eye_kinetics TEXT, "
                "online_eye_kinetics_program TEXT)"),
            sql("CREATE UNIQUE INDEX IF NOT EXISTS uq_students_slug ON students(slug)"),
            sql("CREATE UNIQUE INDEX IF NOT EXISTS uq_students_studentNumber ON students(studentNumber)"),
        };
        co_await db.executeEach(statements);
    }

    {
        // The columns from `level` to `xp_awarded` that older files lack are added by
        // ensureResultsMetricsColumns and ensureResultsLessonXpColumns; types and defaults there
        // have to agree with these.
        const QStringList statements = {
            sql("CREATE TABLE IF NOT EXISTS results ("
                "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                "student_slug TEXT NOT NULL, "
                "story TEXT NOT NULL, "
                "total_questions INTEGER NOT NULL, "
                "correct_answers INTEGER NOT NULL, "
                "score REAL NOT NULL, "
                "date_taken TEXT NOT NULL, "
                "session_id TEXT, "
                "reading_wpm REAL, "
                "wpm REAL, "
                "lpm REAL, "
                "type TEXT NOT NULL, "
                "level TEXT, "
                "lesson_context TEXT, "
                "lesson_completed_at TEXT, "
                "lesson_status TEXT, "
                "lesson_sections_json TEXT, "
                "story_label TEXT, "
                "xp_awarded INTEGER DEFAULT 0)"),
            sql("CREATE INDEX IF NOT EXISTS idx_results_slug_date ON results(student_slug, date_taken)"),
            sql("CREATE INDEX IF NOT EXISTS idx_results_type_date ON results(type, date_taken)"),
            sql("CREATE INDEX IF NOT EXISTS idx_results_slug_type_date ON results(student_slug, type, date_taken)"),
        };
        co_await db.executeEach(statements);
    }

    // None of this class's steps adds a column to `franchises`, so a column added to this
    // statement reaches new files and no older one.
    co_await db.execute(sql("CREATE TABLE franchises ("
                            "id INTEGER PRIMARY KEY, "
                            "franchise_id TEXT, "
                            "slug TEXT, "
                            "name TEXT NOT NULL, "
                            "area_id INTEGER, "
                            "area_management INTEGER DEFAULT 0, "
                            "head_office INTEGER DEFAULT 0, "
                            "deleted_at TEXT, "
                            "created_at TEXT, "
                            "updated_at TEXT, "
                            "accounting_integration TEXT, "
                            "tax_integration_id TEXT, "
                            "street_address TEXT, "
                            "city TEXT, "
                            "province TEXT, "
                            "code TEXT, "
                            "contact_number TEXT, "
                            "vat_number TEXT, "
                            "banking_details TEXT, "
                            "latitude TEXT, "
                            "longitude TEXT, "
                            "old_id INTEGER, "
                            "avatar TEXT)"));

    co_await ensureSelectedFilesTable(db);

    // The defaults of `is_lead` and `franchise_id` match the ones onUpgrade adds to older files.
    // `email` is unique but may be NULL in several rows.
    co_await db.execute(sql("CREATE TABLE parents ("
                            "id INTEGER PRIMARY KEY, "
                            "name TEXT NOT NULL, "
                            "email TEXT UNIQUE, "
                            "password TEXT, "
                            "phone TEXT, "
                            "is_lead INTEGER DEFAULT 1, "
                            "franchise_id INTEGER DEFAULT -1, "
                            "created_at TEXT, "
                            "updated_at TEXT)"));

    // The tables that the open steps also make come from their one definition.
    co_await schema::createScheduleTable(db);
    // Runs on the executor it is given, unlike ensureCatchupTable, which needs the whole database
    // because it opens a transaction. onOpen calls that one later and finds the table made.
    co_await schema::createCatchupTable(db);
    co_await ensureGamificationTables(db);
    co_await ensureStudentSectionProgressTable(db);
    co_await ensureStoryCompletionsTable(db);

    co_await ensureEvaluationRequestsTable(db);
    // Has to come before the change count, whose triggers sit on student_settings and sync_queue
    // as well as students: CREATE TRIGGER fails on a table that does not exist.
    co_await ensureCoreTables(db);
    co_await ensureLearnerChangeCount(db);
}

// Both versions serve the log lines alone. The steps expect students, parents and results to
// exist, because they add columns to them and do not create them.
QCoro::Task<> DatabaseSchema::onUpgrade(SqliteExecutor db, int oldVersion, int newVersion)
{
    // No branch on the old version: every step is idempotent and runs for every old file.
    const QString students = QStringLiteral("students");
    {
        // Adding a column with a default also sets it for the rows already there: in a file
        // without `status`, each stored learner reads 'pending' afterwards.
        const Columns columns = {
            {QStringLiteral("parent_id"), QStringLiteral("INTEGER")},
            {QStringLiteral("status"), QStringLiteral("TEXT DEFAULT 'pending'")},
            {QStringLiteral("tested_percep_reading_wpm"), QStringLiteral("TEXT")},
            {QStringLiteral("online_story_label"), QStringLiteral("TEXT")},
            {QStringLiteral("online_lesson_sections"), QStringLiteral("TEXT")},
            {QStringLiteral("online_percep_spelling_adv"), QStringLiteral("TEXT")},
            {QStringLiteral("online_percep_spelling_adv_speed"), QStringLiteral("TEXT")},
        };
        co_await ensureColumns(db, students, columns);
    }
    // Also makes the unique indexes on slug and studentNumber, so a file in which two learners
    // share either value fails its upgrade here.
    co_await ensureStudentLessonColumns(db);
    co_await ensureStudentSettingsTable(db);
    // ensureCoreTables runs this step and the one before it again. The repeat reads the columns
    // once more and finds nothing left to change.
    co_await ensureSyncQueueTable(db);
    co_await ensureCoreTables(db);
    co_await ensureEyeKineticsColumns(db);
    // Written part-way: the steps below still follow, and the closing log line is the one that
    // says all of them finished.
    qCInfo(lcDatabase).noquote() << QStringLiteral("[db] migrated to version %1").arg(newVersion);
    co_await ensureSelectedFilesTable(db);
    {
        // In a file that lacks them, stored parents come out with franchise_id -1 and is_lead 1,
        // the same values a new row gets by default.
        const Columns columns = {
            {QStringLiteral("franchise_id"), QStringLiteral("INTEGER DEFAULT -1")},
            {QStringLiteral("is_lead"), QStringLiteral("INTEGER DEFAULT 1")},
            {QStringLiteral("phone"), QStringLiteral("TEXT")},
            {QStringLiteral("created_at"), QStringLiteral("TEXT")},
            {QStringLiteral("updated_at"), QStringLiteral("TEXT")},
        };
        co_await ensureColumns(db, QStringLiteral("parents"), columns);
    }
    co_await ensureResultsMetricsColumns(db);
    co_await ensureResultsLessonXpColumns(db);
    co_await ensureEvaluationRequestsTable(db);
    co_await ensureGamificationTables(db);
    co_await ensureStudentSectionProgressTable(db);
    co_await ensureStoryCompletionsTable(db);
    // Comes after ensureCoreTables because the outbox trigger reads `entity_type`, a column an
    // older sync_queue gains in that step. onOpen does not repeat this step, so a file gets its
    // triggers when it is created or upgraded.
    co_await ensureLearnerChangeCount(db);
    qCInfo(lcDatabase).noquote() << QStringLiteral("✅ _onUpgrade complete: old=%1 → new=%2").arg(oldVersion).arg(newVersion);
}

// Works in three stages: the table steps in one transaction, then the catch-up table, then the
// outbox prune. An exception from the first two leaves this function and fails the open; one from
// the prune is logged and dropped.
QCoro::Task<> DatabaseSchema::onOpen(SqliteDatabase db)
{
    // One transaction: on a new or older file many of these steps write, and every commit of its
    // own waits for the disk, a large share of a first start.
    co_await db.transaction(
        [](SqliteTransaction txn) -> QCoro::Task<> {
            // Immediate mode takes the write lock at the start, so no other connection can change
            // the schema between a step's read of the columns and the ALTER that relies on it.
            const QString students = QStringLiteral("students");
            co_await ensureCoreTables(txn);
            co_await ensureAvatarColumn(txn);
            co_await ensureScheduleTable(txn);
            co_await ensureResultsMetricsColumns(txn);
            co_await ensureResultsLessonXpColumns(txn);
            co_await ensureSelectedFilesTable(txn);
            co_await ensureArcadePlayersTable(txn);
            co_await ensureArcadeStatsTable(txn);
            {
                // These names are also in onUpgrade's list. Checking them here covers a file whose
                // version is current but whose table still lacks one.
                const Columns columns = {
                    {QStringLiteral("online_story_label"), QStringLiteral("TEXT")},
                    {QStringLiteral("online_lesson_sections"), QStringLiteral("TEXT")},
                    {QStringLiteral("tested_percep_reading_wpm"), QStringLiteral("TEXT")},
                    {QStringLiteral("online_percep_spelling_adv"), QStringLiteral("TEXT")},
                    {QStringLiteral("online_percep_spelling_adv_speed"), QStringLiteral("TEXT")},
                };
                co_await ensureColumns(txn, students, columns);
            }
            co_await ensureStudentLessonColumns(txn);
            co_await ensureEyeKineticsColumns(txn);
            co_await ensureGamificationTables(txn);
            co_await ensureStudentSectionProgressTable(txn);
            co_await ensureStoryCompletionsTable(txn);
        },
        SqliteTransactionMode::Immediate);
    // Runs transactions of its own.
    co_await ensureCatchupTable(db);
    // Housekeeping must not keep the app from its data, so this failure stops here. It runs last
    // because it needs the outbox table that the transaction above makes sure of.
    try {
        co_await LocalDatabase::pruneFinishedOutboxRows(db);
    } catch (...) {
        // The rows are only kept longer; the next open tries again.
        qCWarning(lcDatabase).noquote() << QStringLiteral("[db] outbox prune skipped: ") + describeError(std::current_exception());
    }
}

QCoro::Task<> DatabaseSchema::ensureTablesExist(SqliteExecutor db)
{
    // Not a coroutine itself: it returns the inner task, and `db` is moved into that task's own
    // by-value parameter, so nothing refers to this function's frame once it has returned.
    return ensureCoreTables(std::move(db));
}

// Takes any executor, so it runs inside the open transaction as well as before a single read.
// Repeated calls cost the column reads and leave the schema as it is.
QCoro::Task<> DatabaseSchema::ensureCoreTables(SqliteExecutor db)
{
    co_await ensureStudentSettingsTable(db);
    co_await ensureSyncQueueTable(db);
    co_await ensureIdentityAuthStateTable(db);
    // A file without a students table still gets its core tables.
    if (!(co_await db.tableColumns(QStringLiteral("students"))).isEmpty()) {
        // ensureColumns sends ALTER TABLE for every name it does not find, which fails when the
        // table itself is absent; hence the test on the column list first.
        const Columns columns = {
            {QStringLiteral("guardian_slug"), QStringLiteral("TEXT")},
            {QStringLiteral("parent_slug"), QStringLiteral("TEXT")},
            {QStringLiteral("online_ticket_selected"), QStringLiteral("INTEGER DEFAULT 0")},
        };
        co_await ensureColumns(db, QStringLiteral("students"), columns);
    }
    // exchange() sets the mark and returns its old value in one atomic step, so of several callers
    // at the same time one writes the line.
    if (!s_coreTablesLogged.exchange(true)) {
        qCInfo(lcDatabase).noquote() << "[db] ensured tables: sync_queue, student_settings, identity_auth_state";
    }
}
