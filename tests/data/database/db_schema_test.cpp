/*
 * Opens real SQLite files in many starting states through dbHandle() and checks what the open
 * leaves on disk, in the log and in the exception thrown. A test usually prepares the fixture's
 * file with writeOldFile(), awaits dbHandle(), and then reads the result through a SideConnection,
 * a second connection that sees only committed state. The handle belongs to the whole process, so
 * after a successful open a test must close it or call LocalDatabase::resetForTesting() before a
 * further dbHandle() can run the open steps again. Damage is written into the raw bytes between
 * two opens, and an independent row-by-row reader works out which rows the recovery should have
 * kept.
 */
#include "await_task.h"
#include "database_fixture.h"
#include "log_capture.h"
#include "test_environment.h"

#include "features/rewards/ledger/rewards/arcade_cloud_database.h"
#include "data/database/database_hooks.h"
#include "data/database/learner_rows.h"
#include "data/database/local_database.h"
#include "data/database/database_schema.h"
#include "data/database/result_rows.h"
#include "data/database/sqlite_worker.h"
#include "features/centre/dashboard/roster/data/weekly_roster_cache.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUrl>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// Turns a space-separated list into names, so that expected columns can be written on a few lines.
// Adjacent literals need a space at the seam, or two names run together. Callers compare the
// result as a list, so the order of the names counts too.
QStringList words(const char *text)
{
    // Skipping empty parts means that a doubled or trailing space adds no empty name to the list.
    return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The smallest tables an old file needs for the upgrade and open steps to run.
const QStringList kOldStudents = {
    QStringLiteral("CREATE TABLE students (id INTEGER PRIMARY KEY, name TEXT NOT NULL, school_grade TEXT NOT NULL, "
                   "slug TEXT NOT NULL UNIQUE, learning_language TEXT NOT NULL, franchise_id INTEGER NOT NULL, "
                   "created_at TEXT, updated_at TEXT)"),
    QStringLiteral("CREATE TABLE results (id INTEGER PRIMARY KEY AUTOINCREMENT, student_slug TEXT NOT NULL, story TEXT NOT NULL, "
                   "total_questions INTEGER NOT NULL, correct_answers INTEGER NOT NULL, score REAL NOT NULL, "
                   "date_taken TEXT NOT NULL, type TEXT NOT NULL)"),
    QStringLiteral("CREATE TABLE parents (id INTEGER PRIMARY KEY, name TEXT NOT NULL, email TEXT UNIQUE, password TEXT)"),
};

// Builds a file as an earlier build could have left it: runs the statements, then stamps the
// version. A failing QVERIFY in here marks the test as failed but returns only from this function,
// so the calling test still runs on.
void writeOldFile(const QString &path, int version, const QStringList &statements)
{
    // The side connection creates the file when there is none, and it is gone when the function
    // returns, before the test opens the database itself.
    SideConnection side(path);
    for (const QString &statement : statements)
        QVERIFY(side.exec(statement));
    QVERIFY(side.exec(QStringLiteral("PRAGMA user_version = %1").arg(version)));
}

// The lookup goes by name alone, without a filter on type, so it finds indexes as well: the tests
// use it for uq_catchup and uq_catchup_target.
bool hasTable(SideConnection &side, const QString &name)
{
    return side.value(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = ?"), {name}).toInt() == 1;
}

// Gives the raw content, for checks that a file was not touched by a single byte. A file that
// cannot be opened gives the same empty array as an empty one.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The damaged copies kept beside the file.
QStringList setAside(const QString &directory)
{
    // The pattern ends in a wildcard, so a leftover whose name goes on after the copy's own, such
    // as one ending in "-salvage", would be listed and counted too.
    return QDir(directory).entryList({QStringLiteral("kestrova.db.corrupt-*")}, QDir::Files);
}

// While it lives, the process runs as a user whom file permissions hold back: root passes them by.
class WithoutRootPrivileges
{
public:
    // Serves as user id here and as both user and group id in the chown of the read-only test, so
    // that the unprivileged process owns the file it tries to open.
    static constexpr uid_t kNobody = 65534;
    // Changes only the effective user id. The real one stays root, which is what lets the
    // destructor take the privileges back. In a process that was not started as root both ends do
    // nothing.
    WithoutRootPrivileges() : m_root(geteuid() == 0)
    {
        // Going on as root would make the permission tests meaningless, because root may write a
        // file of mode 0444, so the run is aborted.
        if (m_root && seteuid(kNobody) != 0)
            qFatal("cannot drop root privileges");
    }
    ~WithoutRootPrivileges()
    {
        // A destructor has no way to return the failure, and every later test would run as the
        // wrong user, so this aborts as well.
        if (m_root && seteuid(0) != 0)
            qFatal("cannot take root privileges back");
    }
    // A copy would switch back to root when it died, while the first object still counts on being
    // unprivileged.
    WithoutRootPrivileges(const WithoutRootPrivileges &) = delete;
    WithoutRootPrivileges &operator=(const WithoutRootPrivileges &) = delete;

private:
    // Remembered from construction: at destruction geteuid() no longer tells whether there is
    // anything to restore.
    bool m_root;
};

// Collects one column as text, in the order the query gives. QVariantMap sorts its keys, so with
// several selected columns the alphabetically first would be taken; the query should therefore
// select just one.
QStringList column(SideConnection &side, const QString &sql)
{
    QStringList values;
    for (const QVariantMap &row : side.rows(sql))
        values << row.value(row.firstKey()).toString();
    return values;
}

// The rows of the salvage test's reward journals: three open and two closed rows in each.
struct JournalRows
{
    // The journal's table name, which is also the key under which the notice reports the rows
    // carried over.
    QString table;
    QStringList inserts;
    // The number of open rows written, used only in the summary the salvage test prints; the
    // checks compare the keys themselves.
    int open = 0;
    // The column that identifies a row. The default fits the session journals; the command journal
    // sets event_id.
    QString key = QStringLiteral("session_id");
};

// Prepares the INSERT statements without running them. Each row's key says whether it is open,
// from 'open-0' to 'open-2' and then 'closed-3' and 'closed-4', so the salvage test can pick the
// open rows by key without knowing what each journal treats as open.
QList<JournalRows> journalFixture()
{
    QList<JournalRows> journals;
    // `open` and `closed` are value lists with one %1 left for the quoted key. For i = 0 the inner
    // arg calls make 'open-0' and the list becomes 'o', 'ana', 'open-0', '{}', '{}', 0. The outer
    // arg takes its three strings in one call, so text already inserted is not searched for
    // markers again.
    const auto add = [&](const QString &table, const QString &columns, const QString &open, const QString &closed) {
        JournalRows journal{table, {}, 3};
        for (int i = 0; i < 5; ++i) {
            const bool isOpen = i < 3;
            journal.inserts << QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(table, columns,
                                        (isOpen ? open : closed).arg(QStringLiteral("'%1-%2'").arg(isOpen ? "open" : "closed").arg(i)));
        }
        journals.append(journal);
    };
    // In this journal the two kinds of row differ only in `settled`: 0 for open, 1 for closed.
    add(QStringLiteral("rewards_lesson_journal"), QStringLiteral("owner, slug, session_id, session, completion, settled"),
        QStringLiteral("'o', 'ana', %1, '{}', '{}', 0"), QStringLiteral("'o', 'ana', %1, '{}', '{}', 1"));
    // An open section has no receipt yet and settled 0; a closed one has a receipt and settled -1,
    // so a closed row need not carry a positive number.
    add(QStringLiteral("rewards_lesson_sections"), QStringLiteral("owner, slug, session_id, module, receipt, settled"),
        QStringLiteral("'o', 'ana', %1, 'reading', NULL, 0"), QStringLiteral("'o', 'ana', %1, 'reading', '{}', -1"));
    // In these three journals the closed rows have settled 0 as well. What sets them apart is
    // complete = 0: a session that was never finished holds nothing to carry over.
    for (const char *table : {"rewards_word_journal", "rewards_mission_journal", "rewards_memory_journal_v1"})
        add(QString::fromLatin1(table), QStringLiteral("owner, slug, session_id, session, moves, complete, settled"),
            QStringLiteral("'o', 'ana', %1, '{}', '[]', 1, 0"), QStringLiteral("'o', 'ana', %1, '{}', '[]', 0, 0"));
    // Store commands: open while pending or received; a finished one is done.
    JournalRows commands{QStringLiteral("rewards_command_journal"), {}, 3, QStringLiteral("event_id")};
    // Indexed by row: the first three are the open ones, matching the `i < 3` below, and the last
    // two are closed. Changing the order here without that condition would give keys that
    // contradict their status.
    const char *statuses[] = {"pending", "received", "pending", "done", "rejected"};
    // The first arg(i) fills both places of %1, so row 3 becomes owner 'owner-3' with event
    // 'closed-3' and status 'done'. Each command has an owner of its own.
    for (int i = 0; i < 5; ++i)
        commands.inserts << QStringLiteral("INSERT INTO rewards_command_journal (owner_key, event_id, student_slug, command_json, "
                                           "status) VALUES ('owner-%1', '%2-%1', 'ana', '{}', '%3')")
                                .arg(i)
                                .arg(i < 3 ? "open" : "closed")
                                .arg(QLatin1String(statuses[i]));
    journals.append(commands);
    return journals;
}

// The values of `key` in the rows of `table` that match `open` and that a lookup by rowid can
// read in the file at `path`, which is opened read-only and left as it is.
QStringList readableOneByOne(const QString &path, const QString &table, const QString &key, const QString &open)
{
    // Stays empty when the file cannot be opened, so a file that is beyond reading simply yields
    // no rows.
    QStringList values;
    {
        // The inner scope destroys the query and the connection object before removeDatabase()
        // below; Qt complains about a connection that is still in use when it is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("oracle"));
        // With immutable=1 SQLite takes no locks and looks for no journal, so reading cannot alter
        // the file or put anything beside it. The parameter works only in URI form, hence the URI
        // option below and the full encoding, which keeps special characters of the path from
        // being read as part of the query.
        db.setDatabaseName(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + QStringLiteral("?immutable=1"));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
        if (db.open()) {
            QSqlQuery query(db);
            // Lets SQLite go on with the part of the schema it can load when some of its entries
            // are damaged, instead of refusing each query on the file.
            query.exec(QStringLiteral("PRAGMA writable_schema = ON"));
            // Covers the 1000 outbox rows the salvage test writes; the journals hold five each. A
            // rowid that does not exist returns no row and is passed over.
            for (int rowid = 1; rowid <= 1000; ++rowid) {
                // A lookup by rowid walks down to a single leaf page, so a damaged page fails only
                // for its own rows. One SELECT over the whole table would stop at the first bad
                // page and lose the rows after it. Preparing anew each time keeps a failed lookup
                // from affecting the next.
                query.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ? AND (%3)").arg(key, table, open));
                query.addBindValue(rowid);
                if (query.exec() && query.next())
                    values << query.value(0).toString();
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("oracle"));
    // Puts the keys in the order that ORDER BY gives for these plain ASCII texts, so that both
    // lists can be compared directly.
    values.sort();
    return values;
}

// Calls the roster step side by side and then inside a transaction. The handle is taken by value,
// so the coroutine holds its own while it is suspended.
QCoro::Task<> ensureRosterTwiceAtOnceAndInTransaction(SqliteDatabase db)
{
    // A QCoro task starts running when it is called, not when it is awaited. Both calls are
    // therefore under way before the first co_await, and the second can meet the first half done.
    auto first = WeeklyRosterCache::ensure(db);
    auto second = WeeklyRosterCache::ensure(db);
    co_await std::move(first);
    co_await std::move(second);
    // By now the table and column exist, so this call shows that the step accepts a transaction in
    // place of the database and that repeating it there does no harm.
    co_await db.transaction([](SqliteTransaction txn) -> QCoro::Task<> { co_await WeeklyRosterCache::ensure(txn); });
}
} // namespace

// Each test makes a DatabaseFixture of its own and so starts from its own folder and file; none
// relies on what an earlier one left. A slot whose name ends in _data supplies the rows for the
// test of the same name.
class DbSchemaTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The three flags separate the paths an open can take: creation, upgrade, or neither. The old
    // tables hold no `franchises`, so its presence afterwards proves that creation ran.
    void openRunsTheStepsOfTheFileVersion_data()
    {
        QTest::addColumn<int>("version");    // -1: no file yet
        QTest::addColumn<bool>("upgraded");
        QTest::addColumn<bool>("created");   // franchises exists only when the creation step ran
        QTest::newRow("new file") << -1 << false << true;
        QTest::newRow("current version") << DatabaseSchema::kSchemaVersion << false << false;
        QTest::newRow("previous version") << DatabaseSchema::kSchemaVersion - 1 << true << false;
        // Starts further back than the row above, so the upgrade has to pass through several
        // versions in one open.
        QTest::newRow("version 9") << 9 << true << false;
    }

    // Runs the same open on each kind of file and tells from the log and the tables which steps
    // ran. The old tables are the same for each version, so a difference in the outcome comes from
    // the version stamp alone.
    void openRunsTheStepsOfTheFileVersion()
    {
        QFETCH(int, version);
        QFETCH(bool, upgraded);
        QFETCH(bool, created);
        DatabaseFixture fixture;
        // For -1 nothing is written, and dbHandle() itself has to make the file.
        if (version >= 0)
            writeOldFile(fixture.databasePath(), version, kOldStudents);
        // Has to exist before the open, since the messages checked below are logged during it.
        LogCapture log;

        SqliteDatabase db = awaitTask(dbHandle());

        SideConnection side(fixture.databasePath());
        // A new file's tables are built without waiting for the disk; afterwards every commit
        // waits for it again, as on any connection.
        const auto syncMode = [](const QList<QVariantMap> &rows) { return rows.value(0).value(QStringLiteral("synchronous")); };
        const QString syncSql = QStringLiteral("PRAGMA synchronous");
        // This setting belongs to a connection and not to the file, so it must be asked through
        // `db` itself. The side connection, which never changed it, supplies the default to
        // compare with.
        QCOMPARE(syncMode(awaitTask(db.rawQuery(syncSql))), syncMode(side.rows(syncSql)));
        QCOMPARE(side.userVersion(), DatabaseSchema::kSchemaVersion);
        QCOMPARE(log.contains(QStringLiteral("[db] migrated to version %1").arg(DatabaseSchema::kSchemaVersion)), upgraded);
        QCOMPARE(log.contains(QStringLiteral("✅ _onUpgrade complete: old=%1 → new=%2").arg(version).arg(DatabaseSchema::kSchemaVersion)),
                 upgraded);
        QCOMPARE(hasTable(side, QStringLiteral("franchises")), created);
        // Upgrade step only: the parents columns.
        QCOMPARE(side.columns(QStringLiteral("parents")).contains(QStringLiteral("is_lead")), upgraded || created);
        // The open step ran in every case.
        QVERIFY(hasTable(side, QStringLiteral("identity_auth_state")));
        QVERIFY(hasTable(side, QStringLiteral("arcade_players")));
        QVERIFY(side.columns(QStringLiteral("students")).contains(QStringLiteral("online_eye_kinetics_program")));
        QCOMPARE(log.count(QStringLiteral("[db] ensured tables: sync_queue, student_settings, identity_auth_state")), 1);
    }

    // Pins down the columns of a freshly created file, and their order, along with its indexes. A
    // change to the creation step has to be matched here.
    void newFileHasTheWholeSchema()
    {
        DatabaseFixture fixture;
        awaitTask(dbHandle());
        SideConnection side(fixture.databasePath());

        // The lists are compared in order, so a new column goes at the place where the CREATE
        // statement or a later ALTER puts it, not just anywhere in the list.
        const QMap<QString, QStringList> expected = {
            {QStringLiteral("students"),
             words("id name school_grade slug studentNumber learning_language birth_date current_school franchise_id "
                   "parent_id created_at updated_at status online_access online_language online_level online_story "
                   "online_story_label online_reading_speed online_reading_method tested_reading_speed "
                   "tested_percep_reading_wpm online_spelling_speed online_percep_reading online_percep_reading_speed "
                   "online_percep_reading_method online_percep_spelling_speed online_percep_spelling "
                   "online_percep_spelling_adv online_percep_spelling_adv_speed online_ticket_group online_ticket_speed "
                   "online_ticket_type online_ticket_selected online_lesson_sections online_columns online_percep_columns "
                   "narration_enabled narration_language preferred_wpm avatar unenrolled_at guardian_slug parent_slug "
                   "online_eye_kinetics online_eye_kinetics_program")},
            {QStringLiteral("parents"), words("id name email password phone is_lead franchise_id created_at updated_at")},
            {QStringLiteral("franchises"),
             words("id franchise_id slug name area_id area_management head_office deleted_at created_at updated_at "
                   "accounting_integration tax_integration_id street_address city province code contact_number vat_number "
                   "banking_details latitude longitude old_id avatar")},
            {QStringLiteral("student_settings"), words("student_slug json updated_at")},
            {QStringLiteral("identity_auth_state"),
             words("persona user_id roles_json franchise_slug guardian_slug student_slugs_json cloud_connected updated_at")},
            {QStringLiteral("results"),
             words("id student_slug story total_questions correct_answers score date_taken session_id reading_wpm wpm lpm "
                   "type level lesson_context lesson_completed_at lesson_status lesson_sections_json story_label xp_awarded")},
            {QStringLiteral("student_progress"),
             words("student_slug xp_total xp_today rank streak_days last_completed_date unlocked_level "
                   "unlocked_story_index last_story_slug xp_lesson_total xp_game_total")},
            {QStringLiteral("student_achievements"), words("id student_slug code unlocked_at")},
            {QStringLiteral("student_daily_quests"), words("id student_slug quest_date code target progress completed")},
            {QStringLiteral("student_section_progress"),
             words("student_slug section current_file current_speed tier_index best_score last_score attempts "
                   "unlocked_json updated_at")},
            {QStringLiteral("student_story_completions"), words("student_slug language level story_slug session_id completed_at")},
            {QStringLiteral("schedule"),
             words("id franchise_id day week_day slot student_slug teaching_space_slug class_session_slug zentaro_booking")},
            {QStringLiteral("schedule_weekly_days"), words("franchise_id day teaching_space_slug authored")},
            {QStringLiteral("catchup_requests"),
             words("id franchise_id day slot student_slug target created_at status updated_at is_do_at_home "
                   "assigned_to_parent assigned_at completed_at remote_assignment_id")},
            {QStringLiteral("selected_files"), words("id student_slug feature file_name speed_ms language updated_at")},
            {QStringLiteral("evaluation_requests"), words("id parent_id franchise_id preferred_datetime status notes created_at")},
            {QStringLiteral("sync_queue"),
             words("id entity_type entity_id op payload_json status created_at updated_at attempts last_error "
                   "next_attempt_at")},
            {QStringLiteral("arcade_players"),
             words("id parent_id screen_name avatar language is_arcade_only created_at updated_at cloud_id "
                   "cloud_owner_uid school_grade")},
            {QStringLiteral("arcade_stats"),
             words("id arcade_player_id student_slug games_played words_completed best_score streak xp updated_at")},
        };
        // The first table that differs ends the test, and the message prints the columns it really
        // has, ready to be compared with the list above.
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QVERIFY2(side.columns(it.key()) == it.value(),
                     qPrintable(it.key() + QStringLiteral(": ") + side.columns(it.key()).join(QLatin1Char(' '))));
        // Made at first use only.
        QVERIFY(!hasTable(side, QStringLiteral("arcade_game_progress")));
        QVERIFY(!hasTable(side, QStringLiteral("student_game_awards")));

        // SQLite names the indexes it makes itself for UNIQUE and PRIMARY KEY with the prefix
        // sqlite_, and the filter leaves those out. The names come sorted, so a new index belongs
        // at its alphabetical place in the expected list.
        QStringList indexes;
        for (const QVariantMap &row : side.rows(QStringLiteral(
                 "SELECT name FROM sqlite_master WHERE type = 'index' AND name NOT LIKE 'sqlite_%' ORDER BY name")))
            indexes.append(row.value(QStringLiteral("name")).toString());
        QCOMPARE(indexes,
                 words("idx_achievements_slug idx_arcade_players_parent idx_arcade_stats_player idx_arcade_stats_slug "
                       "idx_catchup_day idx_daily_quests_slug_date idx_eval_parent idx_results_slug_date "
                       "idx_results_slug_type_date idx_results_type_date idx_schedule_day idx_schedule_franchise "
                       "idx_schedule_session idx_schedule_slot idx_schedule_space idx_story_completion_slug "
                       "idx_student_settings_updated idx_sync_queue_entity idx_sync_queue_op_status idx_sync_queue_status_created "
                       "uq_achievement_slug_code uq_catchup_target uq_daily_quest_slug_date_code uq_students_slug "
                       "uq_students_studentNumber"));

        // The creation forms.
        QCOMPARE(side.columnType(QStringLiteral("catchup_requests"), QStringLiteral("franchise_id")), QStringLiteral("TEXT NOT NULL"));
        // SQLite reports a default as the SQL text of its expression, so the quotes belong to the
        // expected value.
        QCOMPARE(side.columnDefault(QStringLiteral("catchup_requests"), QStringLiteral("target")).toString(), QStringLiteral("'center'"));
        QCOMPARE(side.columnDefault(QStringLiteral("catchup_requests"), QStringLiteral("status")).toString(), QStringLiteral("'assigned'"));
        QCOMPARE(side.columnType(QStringLiteral("schedule"), QStringLiteral("franchise_id")), QStringLiteral("TEXT NOT NULL"));
        QCOMPARE(side.columnDefault(QStringLiteral("students"), QStringLiteral("status")).toString(), QStringLiteral("'pending'"));
        QCOMPARE(side.columnType(QStringLiteral("identity_auth_state"), QStringLiteral("updated_at")), QStringLiteral("INTEGER NOT NULL"));
    }

    // An older file without the tables gets them in the form a new file has.
    void openStepCreatesMissingTablesInTheOneForm()
    {
        // The old tables include neither `schedule` nor `catchup_requests`, so the open has to
        // make both. The handle is kept because the second half of the test closes it and opens
        // again.
        DatabaseFixture fixture;
        writeOldFile(fixture.databasePath(), 14, kOldStudents);
        SqliteDatabase db = awaitTask(dbHandle());
        {
            SideConnection side(fixture.databasePath());
            QCOMPARE(side.columns(QStringLiteral("catchup_requests")),
                     words("id franchise_id day slot student_slug target created_at status updated_at is_do_at_home "
                           "assigned_to_parent assigned_at completed_at remote_assignment_id"));
            QCOMPARE(side.columnType(QStringLiteral("catchup_requests"), QStringLiteral("franchise_id")), QStringLiteral("TEXT NOT NULL"));
            QCOMPARE(side.columnDefault(QStringLiteral("catchup_requests"), QStringLiteral("target")).toString(), QStringLiteral("'center'"));
            // This is an index, not a table; hasTable() matches any entry of that name.
            QVERIFY(hasTable(side, QStringLiteral("uq_catchup_target")));
            QCOMPARE(side.columnType(QStringLiteral("schedule"), QStringLiteral("franchise_id")), QStringLiteral("TEXT NOT NULL"));
            QCOMPARE(side.columns(QStringLiteral("schedule")),
                     words("id franchise_id day week_day slot student_slug teaching_space_slug class_session_slug"));
            // The roster step ran before `schedule` existed: its column follows at the next open.
            QVERIFY(!side.columns(QStringLiteral("schedule")).contains(QStringLiteral("zentaro_booking")));
        }
        // The first open has already raised the version, so the upgrade does not run again. The
        // column checked below can only come from the steps that run at every open.
        awaitTask(db.close());
        awaitTask(dbHandle());
        SideConnection side(fixture.databasePath());
        QVERIFY(side.columns(QStringLiteral("schedule")).contains(QStringLiteral("zentaro_booking")));
    }

    // Files hold either form of the two tables: `franchise_id INTEGER` from the open steps of
    // earlier builds, `TEXT NOT NULL` from their creation step. Both open and keep every row.
    void existingTablesOfEitherFormKeepTheirRows_data()
    {
        // Pairs each form of franchise_id with a file that goes through the upgrade and with one
        // that is already current, because both routes must cope with both forms.
        QTest::addColumn<QString>("franchiseType");
        QTest::addColumn<int>("version");
        QTest::newRow("integer, upgraded") << QStringLiteral("INTEGER") << 14;
        QTest::newRow("text not null, upgraded") << QStringLiteral("TEXT NOT NULL") << 14;
        QTest::newRow("integer, current version") << QStringLiteral("INTEGER") << int(DatabaseSchema::kSchemaVersion);
        QTest::newRow("text not null, current version") << QStringLiteral("TEXT NOT NULL") << int(DatabaseSchema::kSchemaVersion);
    }

    // Both tables are written in a short old form with one row each for two learners, then opened.
    // The checks cover the kept column type, the added columns and the values that old rows get in
    // them.
    void existingTablesOfEitherFormKeepTheirRows()
    {
        QFETCH(QString, franchiseType);
        QFETCH(int, version);
        DatabaseFixture fixture;
        QStringList statements = kOldStudents;
        statements << QStringLiteral("CREATE TABLE schedule (id INTEGER PRIMARY KEY AUTOINCREMENT, franchise_id %1, day TEXT, "
                                     "slot TEXT, student_slug TEXT)").arg(franchiseType)
                   << QStringLiteral("CREATE TABLE catchup_requests (id INTEGER PRIMARY KEY AUTOINCREMENT, franchise_id %1, "
                                     "day TEXT, slot TEXT, student_slug TEXT, status TEXT DEFAULT 'assigned', created_at TEXT, "
                                     "updated_at TEXT)").arg(franchiseType);
        // The two learners differ in student_slug, so their rows do not clash when the unique
        // index over the requests is built during the open.
        for (const char *slug : {"ana", "ben"}) {
            statements << QStringLiteral("INSERT INTO schedule (franchise_id, day, slot, student_slug) "
                                         "VALUES ('c1', '2025-03-07', '09:00', '%1')").arg(QLatin1String(slug))
                       << QStringLiteral("INSERT INTO catchup_requests (franchise_id, day, slot, student_slug) "
                                         "VALUES ('c1', '2025-03-07', '10:00', '%1')").arg(QLatin1String(slug));
        }
        writeOldFile(fixture.databasePath(), version, statements);

        awaitTask(dbHandle());

        SideConnection side(fixture.databasePath());
        QCOMPARE(side.userVersion(), DatabaseSchema::kSchemaVersion);
        // The table stays as it was made, with the later columns added.
        QCOMPARE(side.columnType(QStringLiteral("schedule"), QStringLiteral("franchise_id")), franchiseType);
        QCOMPARE(side.columnType(QStringLiteral("catchup_requests"), QStringLiteral("franchise_id")), franchiseType);
        for (const char *column : {"week_day", "teaching_space_slug", "class_session_slug"})
            QVERIFY2(side.columns(QStringLiteral("schedule")).contains(QLatin1String(column)), column);
        for (const char *column : {"target", "is_do_at_home", "remote_assignment_id"})
            QVERIFY2(side.columns(QStringLiteral("catchup_requests")).contains(QLatin1String(column)), column);
        // The text 'c1' is found even in the INTEGER form, because SQLite stores text that is not
        // a number unchanged in such a column. Comparing with '' also shows that old rows get an
        // empty string in the new column: a NULL would not match, and the count would be 0.
        QCOMPARE(side.value(QStringLiteral("SELECT COUNT(*) FROM schedule WHERE franchise_id = 'c1' AND class_session_slug = ''")).toInt(), 2);
        // The rows from before `target` were centre catch-ups, and the centre's reads find them.
        QCOMPARE(side.value(QStringLiteral("SELECT COUNT(*) FROM catchup_requests WHERE target = 'center'")).toInt(), 2);
        QVERIFY(hasTable(side, QStringLiteral("uq_catchup_target")));
    }

    // A step that cannot do its work stops the open with its error; its table is left as it was.
    void failingSchemaStepIsLoggedAndReported()
    {
        // The table exists but has only `id` and `day`, so it is not created anew and the step
        // cannot finish on it. The current version stamp keeps the upgrade out of it, which leaves
        // the open step as the one that fails.
        DatabaseFixture fixture;
        QStringList statements = kOldStudents;
        statements << QStringLiteral("CREATE TABLE catchup_requests (id INTEGER PRIMARY KEY, day TEXT)")
                   << QStringLiteral("INSERT INTO catchup_requests (day) VALUES ('2025-03-07')");
        writeOldFile(fixture.databasePath(), DatabaseSchema::kSchemaVersion, statements);
        LogCapture log;

        QVERIFY_THROWS_EXCEPTION(SqliteException, awaitTask(dbHandle()));

        QVERIFY(log.contains(QStringLiteral("[db] schema step catchup_requests failed")));
        SideConnection side(fixture.databasePath());
        // Still exactly two columns: whatever the step added before it failed was rolled back with
        // it.
        QCOMPARE(side.columns(QStringLiteral("catchup_requests")), words("id day"));
        QCOMPARE(side.value(QStringLiteral("SELECT COUNT(*) FROM catchup_requests")).toInt(), 1);
        // A schema step that fails is not taken for damage, so the file stays in its place and no
        // copy is set aside.
        QVERIFY(setAside(fixture.directory()).isEmpty());
    }

    // Compares the complete schema before and after a second open of the same file.
    void reopeningChangesNothing()
    {
        DatabaseFixture fixture;
        LogCapture log;
        SqliteDatabase db = awaitTask(dbHandle());
        // The `sql` text is part of the snapshot because ALTER TABLE rewrites it, so even a column
        // added to an existing table would show.
        const QString snapshotSql = QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY type, name");
        // The temporary side connection ends with this statement, so it is no longer open when the
        // database is closed and reopened.
        const QList<QVariantMap> before = SideConnection(fixture.databasePath()).rows(snapshotSql);
        QVERIFY(!before.isEmpty());

        awaitTask(db.close());
        awaitTask(dbHandle());
        SideConnection side(fixture.databasePath());
        QCOMPARE(side.rows(snapshotSql), before);
        QCOMPARE(side.userVersion(), DatabaseSchema::kSchemaVersion);
        // The log spans both opens, so a count of one means that the second open did not report
        // these tables again.
        QCOMPARE(log.count(QStringLiteral("[db] ensured tables: sync_queue, student_settings, identity_auth_state")), 1);
    }

    // Takes a version 5 file with the early outbox, which has `entity` in place of entity_type and
    // neither status nor updated_at, and with a unique index over the requests that ignores
    // `target`.
    void oldFileGetsAvatarBackFilledOutboxAndTheNewCatchupIndex()
    {
        DatabaseFixture fixture;
        QStringList statements = kOldStudents;
        statements << QStringLiteral("CREATE TABLE sync_queue (id TEXT PRIMARY KEY, entity TEXT, entity_id TEXT, op TEXT, "
                                     "payload_json TEXT, created_at INTEGER)")
                   << QStringLiteral("INSERT INTO sync_queue VALUES ('a', 'lesson', '1', 'X', '{}', 100)")
                   << QStringLiteral("INSERT INTO sync_queue VALUES ('b', NULL, '2', 'X', '{}', 200)")
                   << QStringLiteral("CREATE TABLE catchup_requests (id INTEGER PRIMARY KEY AUTOINCREMENT, franchise_id TEXT NOT NULL, "
                                     "day TEXT, slot TEXT, student_slug TEXT, target TEXT, created_at TEXT)")
                   << QStringLiteral("CREATE UNIQUE INDEX uq_catchup ON catchup_requests(franchise_id, day, slot, student_slug)");
        writeOldFile(fixture.databasePath(), 5, statements);
        LogCapture log;

        awaitTask(dbHandle());

        SideConnection side(fixture.databasePath());
        QCOMPARE(side.userVersion(), DatabaseSchema::kSchemaVersion);
        QVERIFY(side.columns(QStringLiteral("students")).contains(QStringLiteral("avatar")));
        QVERIFY(log.contains(QStringLiteral("🆕 Added avatar column to students")));
        // Row 'a' shows that the old entity name is carried over. Row 'b' had NULL there and gets
        // 'student'. Both take updated_at from their created_at, 100 and 200.
        const QList<QVariantMap> rows =
            side.rows(QStringLiteral("SELECT id, entity_type, updated_at FROM sync_queue ORDER BY id"));
        // Ends the test when a row is missing, before the two are read by index below.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].value(QStringLiteral("entity_type")).toString(), QStringLiteral("lesson"));
        QCOMPARE(rows[1].value(QStringLiteral("entity_type")).toString(), QStringLiteral("student"));
        QCOMPARE(rows[0].value(QStringLiteral("updated_at")).toLongLong(), 100);
        QCOMPARE(rows[1].value(QStringLiteral("updated_at")).toLongLong(), 200);
        // With the old index still in place, a learner could not have two requests for the same
        // day and slot even if their targets differed.
        QVERIFY(!hasTable(side, QStringLiteral("uq_catchup")));
        QVERIFY(hasTable(side, QStringLiteral("uq_catchup_target")));
    }

    // The file of the previous version keeps every row and gains the results' story label, which
    // the writes then store (a label of blanks as none).
    void previousVersionKeepsItsRowsAndGainsTheStoryLabel()
    {
        DatabaseFixture fixture;
        QStringList statements = kOldStudents;
        // Both uses of %1 take i + 1, which gives the stories S1 to S3 on 2025-01-01 to
        // 2025-01-03. The distinct names matter later, when the labels are collected by story.
        for (int i = 0; i < 3; ++i)
            statements << QStringLiteral("INSERT INTO results (student_slug, story, total_questions, correct_answers, score, "
                                         "date_taken, type) VALUES ('ana', 'S%1', 4, 3, 75, '2025-01-0%1', 'reading')")
                              .arg(i + 1);
        writeOldFile(fixture.databasePath(), DatabaseSchema::kSchemaVersion - 1, statements);

        awaitTask(dbHandle());
        {
            SideConnection side(fixture.databasePath());
            QCOMPARE(side.userVersion(), DatabaseSchema::kSchemaVersion);
            QVERIFY(side.columns(QStringLiteral("results")).contains(QStringLiteral("story_label")));
            // Rows from before the column must read as having no label, not an empty one, hence IS
            // NULL.
            QCOMPARE(side.value(QStringLiteral("SELECT COUNT(*) FROM results WHERE story_label IS NULL")).toInt(), 3);
        }

        // Builds a result with just the two values that matter here left open; the rest stays the
        // same for both inserts.
        const auto row = [](const QString &story, const QVariant &label) {
            return QVariantMap{{"student_slug", "ana"}, {"story", story}, {"total_questions", 1}, {"correct_answers", 1},
                               {"score", 100}, {"type", "reading"}, {"story_label", label}};
        };
        awaitTask(ResultRows::insertResult(row(QStringLiteral("FOX"), QStringLiteral("The Fox"))));
        awaitTask(ResultRows::insertResult(row(QStringLiteral("OWL"), QStringLiteral("   "))));
        // Keyed by story, so the size of 5 below means the three old rows and the two new ones are
        // all there.
        QVariantMap labels;
        for (const QVariantMap &stored : awaitTask(ResultRows::getAllResultsBySlug(QStringLiteral("ana"))))
            labels.insert(stored.value(QStringLiteral("story")).toString(), stored.value(QStringLiteral("story_label")));
        QCOMPARE(labels.size(), 5);
        QCOMPARE(labels.value(QStringLiteral("FOX")).toString(), QStringLiteral("The Fox"));
        // An invalid value is also what a missing key would give. The size check above rules that
        // out, so this really says that the blank label was stored as none.
        QVERIFY(!labels.value(QStringLiteral("OWL")).isValid());
        QVERIFY(!labels.value(QStringLiteral("S1")).isValid());
    }

    // The previous version's file keeps its learners and gains the count of their changes, which
    // a write over any connection moves.
    void previousVersionGainsTheLearnerChangeCount()
    {
        // The learner is in the file before the upgrade adds the counting, so a count of 0
        // afterwards shows that existing rows are not counted as changes.
        DatabaseFixture fixture;
        QStringList statements = kOldStudents;
        statements << QStringLiteral("INSERT INTO students (name, school_grade, slug, learning_language, franchise_id) "
                                     "VALUES ('Ana', '2', 'ana', 'English', 5)");
        writeOldFile(fixture.databasePath(), DatabaseSchema::kSchemaVersion - 1, statements);

        awaitTask(dbHandle());
        SideConnection side(fixture.databasePath());
        QCOMPARE(side.userVersion(), DatabaseSchema::kSchemaVersion);
        QCOMPARE(side.value(QStringLiteral("SELECT COUNT(*) FROM students")).toInt(), 1);
        qint64 count = awaitTask(LearnerRows::learnerChangeCount());
        QCOMPARE(count, 0);
        // Each change, and whether it is one of the saved programmes, which have a count of their own.
        const QList<std::pair<QString, bool>> changes = {
            {QStringLiteral("UPDATE students SET name = 'Anna' WHERE slug = 'ana'"), false},
            {QStringLiteral("INSERT INTO student_settings VALUES ('ana', '{}', 1)"), true},
            {QStringLiteral("UPDATE student_settings SET json = '{\"level\":\"2\"}'"), true},
            {QStringLiteral("INSERT INTO sync_queue (id, entity_type, entity_id, op, payload_json, status, created_at, "
                            "updated_at) VALUES ('q1', 'student', 'ana', 'SAVE_STUDENT_SETTINGS', '{}', 'pending', 1, 1)"),
             false},
            {QStringLiteral("UPDATE sync_queue SET status = 'sent'"), false},
            {QStringLiteral("DELETE FROM sync_queue"), false},
            {QStringLiteral("DELETE FROM student_settings"), true},
            {QStringLiteral("DELETE FROM students"), false},
        };
        // Reads the separate count for saved programmes straight from its table, since
        // learnerChangeCount() gives only the overall one.
        const auto settingsCount = [&side] { return side.value(QStringLiteral("SELECT settings FROM learner_changes")).toLongLong(); };
        qint64 settings = settingsCount();
        // The order of the list matters: rows are inserted before they are updated or deleted, so
        // each statement really touches one. The writes go through the side connection, so the
        // file itself must do the counting. Renaming the learner moves only the overall count,
        // while inserting into student_settings moves both. The checks ask for growth, not for a
        // step of exactly one.
        for (const auto &[change, ofSettings] : changes) {
            QVERIFY(side.exec(change));
            const qint64 now = awaitTask(LearnerRows::learnerChangeCount());
            QVERIFY2(now > count, qPrintable(change));
            count = now;
            QVERIFY2((settingsCount() > settings) == ofSettings, qPrintable(change));
            settings = settingsCount();
        }
        // An outbox row for a result leaves the count where it was, unlike the student row in the
        // list above.
        QVERIFY(side.exec(QStringLiteral("INSERT INTO sync_queue (id, entity_type, entity_id, op, payload_json, status, "
                                         "created_at, updated_at) VALUES ('q2', 'result', 'r', 'SAVE', '{}', 'pending', 1, 1)")));
        QCOMPARE(awaitTask(LearnerRows::learnerChangeCount()), count);
        // And one over this process's own connection.
        awaitTask(awaitTask(dbHandle()).execute(QStringLiteral(
            "INSERT INTO students (name, school_grade, slug, learning_language, franchise_id) VALUES ('Bea', '2', 'bea', 'English', 5)")));
        QVERIFY(awaitTask(LearnerRows::learnerChangeCount()) > count);
    }

    // A file from a newer build may hold things this build does not know, so the open must refuse
    // it without writing to it.
    void newerFileIsRefusedAndLeftAlone()
    {
        DatabaseFixture fixture;
        writeOldFile(fixture.databasePath(), 20, kOldStudents);
        const QByteArray before = fileBytes(fixture.databasePath());
        // The second attempt shows that the first refusal left nothing behind, such as a half-open
        // handle, that would let the next call through.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                awaitTask(dbHandle());
                QFAIL("a file of a newer build must not open");
            } catch (const DatabaseOpenException &e) {
                QVERIFY2(e.message().contains(QStringLiteral("newer version of Kestrova (database version 20")),
                         qPrintable(e.message()));
            }
        }
        // Equal bytes rule out even a change in the file header, such as a new version number or
        // journal mode.
        QCOMPARE(fileBytes(fixture.databasePath()), before);
        QVERIFY(setAside(fixture.directory()).isEmpty());
    }

    // The texts choose the kind of damage in the test below, which compares them literally.
    // "garbage" has no comparison of its own and is handled by the final else, so a misspelt name
    // would silently run that case.
    void damagedFileIsSetAsideAndItsOpenRowsKept_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("8 KiB of garbage in the middle") << "garbage";
        QTest::newRow("cut short") << "truncated";
        QTest::newRow("damaged header") << "header";
        QTest::newRow("damaged first page") << "first page";
        QTest::newRow("garbage everywhere") << "everything";
    }

    // Outbox rows spread over the whole file between bulky result rows, and the reward journals'
    // open and closed rows. What is kept is compared with what a lookup of each single row can
    // still read in the damaged copy: a damaged page costs its own rows and no more.
    void damagedFileIsSetAsideAndItsOpenRowsKept()
    {
        QFETCH(QString, damage);
        DatabaseFixture fixture;
        SqliteDatabase first = awaitTask(dbHandle());
        // The reward journals are not made by the open itself but by the rule registered for each,
        // so they must be ensured before rows can go in.
        for (const DatabaseHooks::SalvagedTableRule &rule : DatabaseHooks::instance().salvagedTables)
            awaitTask(rule.ensureTable(first));
        // Per table: the rows written, as (key, open).
        const QList<JournalRows> journals = journalFixture();
        {
            SideConnection side(fixture.databasePath());
            // One transaction for the more than 2000 inserts; otherwise SQLite would commit each
            // separately and wait for the disk every time.
            QVERIFY(side.exec(QStringLiteral("BEGIN")));
            for (const JournalRows &journal : journals)
                for (const QString &statement : journal.inserts)
                    QVERIFY(side.exec(statement));
            const QString padding(300, QLatin1Char('x'));
            // Row 3 is refused and row 4 is done. Row 24 meets both conditions, and as the first
            // one wins it is done. That makes 200 rows done and 800 unsent, the total named in the
            // summary at the end.
            for (int i = 0; i < 1000; ++i) {
                // Every fifth row was sent; a refused row is unsent too (it is tried again later).
                const QString status = i % 5 == 4 ? QStringLiteral("done") : i % 7 == 3 ? QStringLiteral("refused") : QStringLiteral("pending");
                // The number is padded to four digits, as in row-0007, so that sorting the ids as
                // text gives the order in which they were written.
                QVERIFY(side.exec(QStringLiteral("INSERT INTO sync_queue (id, entity_type, entity_id, op, payload_json, status, "
                                                 "created_at, updated_at, attempts) VALUES (?, 'student', 'ana', 'XP_ADD', ?, ?, 1, 1, 0)"),
                                  {QStringLiteral("row-%1").arg(i, 4, 10, QLatin1Char('0')), padding, status}));
                QVERIFY(side.exec(QStringLiteral("INSERT INTO results (student_slug, story, total_questions, correct_answers, "
                                                 "score, date_taken, type) VALUES ('ana', ?, 1, 1, 1, '2025-01-01', 'spelling')"),
                                  {QString(600, QLatin1Char('a' + i % 26))}));
            }
            QVERIFY(side.exec(QStringLiteral("COMMIT")));
        }
        // Needed for the case that overwrites exactly the first page. The size is a property of
        // the file, so any connection can report it.
        int pageSize = 0;
        {
            SideConnection side(fixture.databasePath());
            pageSize = side.value(QStringLiteral("PRAGMA page_size")).toInt();
        }
        // Lets go of the process's connection, so that the next dbHandle() opens the file anew and
        // meets the damage.
        awaitTask(LocalDatabase::resetForTesting());
        // Taken before any damage, as the source for the cases in which the damaged file itself
        // cannot be read row by row.
        const QString undamaged = fixture.databasePath() + QStringLiteral(".before");
        QVERIFY(QFile::copy(fixture.databasePath(), undamaged));
        {
            // The scope matters: QFile buffers its writes, and closing it here gets them to the
            // disk before the bytes are read back below.
            QFile file(fixture.databasePath());
            QVERIFY(file.open(QIODevice::ReadWrite));
            const qint64 size = file.size();
            if (damage == QLatin1String("truncated")) {
                QVERIFY(file.resize(size / 2));
            } else if (damage == QLatin1String("header")) {
                // The file has just been opened, so writing starts at its beginning. 100 bytes is
                // the length of the SQLite header, and the rest of the first page stays intact.
                file.write(QByteArray(100, char(0xDE)));
            } else if (damage == QLatin1String("first page")) {
                file.write(QByteArray(pageSize, char(0xDE)));
            } else if (damage == QLatin1String("everything")) {
                file.write(QByteArray(size, char(0xDE)));
            } else {
                // Multiplying before dividing keeps the integer result right: a size of 1000000
                // gives 600000, whereas 6 / 10 alone would be 0. The offset need not fall on a
                // page boundary, so pages may be hit in part.
                QVERIFY(file.seek(size * 6 / 10));
                file.write(QByteArray(8 * 1024, char(0xDE)));
            }
        }
        // Read after the damage and before the open, as the open moves the file away; the copy set
        // aside must equal these bytes.
        const QByteArray damaged = fileBytes(fixture.databasePath());
        // The oracle reads the damaged copy row by row; only the header and first-page cases read
        // the file as it was, since a file without them cannot be read row by row at all.
        const bool schemaDamaged = damage == QLatin1String("header") || damage == QLatin1String("first page");
        const QString oracle = schemaDamaged ? undamaged : fixture.databasePath() + QStringLiteral(".oracle");
        if (oracle != undamaged)
            QVERIFY(QFile::copy(fixture.databasePath(), oracle));
        // Unsent means any status other than these two, so refused rows count as well as pending
        // ones.
        const QStringList unsentReadable = damage == QLatin1String("everything")
            ? QStringList{}
            : readableOneByOne(oracle, QStringLiteral("sync_queue"), QStringLiteral("id"),
                               QStringLiteral("status NOT IN ('done', 'superseded')"));
        // The keys carry the state of their rows, so one condition on the prefix serves all
        // journals, however each marks a row as open.
        QHash<QString, QStringList> journalReadable;
        for (const JournalRows &journal : journals)
            journalReadable.insert(journal.table, damage == QLatin1String("everything")
                                                      ? QStringList{}
                                                      : readableOneByOne(oracle, journal.table, journal.key,
                                                                         journal.key + QStringLiteral(" LIKE 'open%'")));
        // Started after the first open, so it holds only what the recovery reports.
        LogCapture log;

        SqliteDatabase db = awaitTask(dbHandle());

        // Kept, never deleted: the damaged bytes as they were.
        const QStringList aside = setAside(fixture.directory());
        // Exactly one copy: the damage is dealt with in a single pass, without a second file from
        // a repeated try.
        QCOMPARE(aside.size(), 1);
        QCOMPARE(fileBytes(QDir(fixture.directory()).filePath(aside.first())), damaged);
        // The file with this suffix must not outlive the recovery.
        QVERIFY(!QFileInfo::exists(QDir(fixture.directory()).filePath(aside.first() + QStringLiteral("-salvage"))));
        const std::optional<DatabaseRecovery> notice = LocalDatabase::takeRecoveryNotice();
        QVERIFY(notice);
        QCOMPARE(notice->movedTo, QDir(fixture.directory()).filePath(aside.first()));
        // carriedRows counts the outbox alone; the journals are reported by table and checked in
        // the loop below.
        QCOMPARE(notice->carriedRows, unsentReadable.size());
        QCOMPARE(notice->nothingRead, damage == QLatin1String("everything"));
        // The notice is handed out once. Taking it clears it, so a user would not be told twice.
        QVERIFY(!LocalDatabase::takeRecoveryNotice());
        QVERIFY(log.contains(QStringLiteral("[db] ⚠️ local data was reset")));
        QCOMPARE(log.contains(QStringLiteral("nothing could be read from the damaged file")), damage == QLatin1String("everything"));
        // Damage to the header alone must not be reported as a rebuilt first page, although both
        // cases begin at the same byte.
        QCOMPARE(log.contains(QStringLiteral("the damaged file's first page was rebuilt")), damage == QLatin1String("first page"));
        QVERIFY(!log.contains(QStringLiteral("could not be found in the damaged file")));

        // A sound new file with the readable open rows, which the handle writes to.
        awaitTask(db.execute(QStringLiteral("INSERT INTO student_progress (student_slug) VALUES ('ana')")));
        SideConnection side(fixture.databasePath());
        QCOMPARE(side.value(QStringLiteral("PRAGMA quick_check")).toString(), QStringLiteral("ok"));
        QCOMPARE(side.userVersion(), DatabaseSchema::kSchemaVersion);
        QCOMPARE(column(side, QStringLiteral("SELECT id FROM sync_queue ORDER BY id")), unsentReadable);
        // Results are not among the tables carried over, even where they could still be read.
        QCOMPARE(side.value(QStringLiteral("SELECT COUNT(*) FROM results")).toInt(), 0);
        QStringList counts{QStringLiteral("sync_queue %1 of 800").arg(unsentReadable.size())};
        // Compares the keys and not just the numbers, so neither a closed row that slipped in nor
        // an open one that was lost can be hidden by an equal count.
        for (const JournalRows &journal : journals) {
            // The journals are made on demand, so in the new file one may not exist, and selecting
            // from it would fail. A missing table counts as no rows kept.
            const QStringList kept = hasTable(side, journal.table)
                ? column(side, QStringLiteral("SELECT %1 FROM %2 ORDER BY %1").arg(journal.key, journal.table))
                : QStringList{};
            QCOMPARE(kept, journalReadable.value(journal.table));
            // Without this, two empty lists would compare as equal and the case would pass without
            // having shown anything.
            if (damage != QLatin1String("everything"))
                QVERIFY(!kept.isEmpty());
            QCOMPARE(notice->carriedByTable.value(journal.table), kept.size());
            counts << QStringLiteral("%1 %2 of %3").arg(journal.table).arg(kept.size()).arg(journal.open);
        }
        qInfo().noquote() << damage << "kept:" << counts.join(QStringLiteral(", "));
    }

    // A read-only folder stops SQLite too, even when the file may be written, because it has to
    // create its journal beside the file.
    void unwritableFileIsFoundAtOpen_data()
    {
        QTest::addColumn<bool>("readOnlyFolder");
        QTest::newRow("read-only file") << false;
        QTest::newRow("read-only folder") << true;
    }

    void unwritableFileIsFoundAtOpen()
    {
        QFETCH(bool, readOnlyFolder);
        DatabaseFixture fixture;
        // Makes an ordinary file first and then drops the handle, so that the later open starts
        // from nothing but the file and its permissions.
        awaitTask(dbHandle());
        awaitTask(LocalDatabase::resetForTesting());
        const QString path = fixture.databasePath();
        const QByteArray before = fileBytes(path);
        // The user the open runs as must reach the folder, and own the file it may not write.
        const QString temporary = QFileInfo(fixture.directory()).absolutePath();
        // Makes sure that `temporary` is the fixture's own folder directly under the system's
        // temporary one. With a different layout the chmod below could change a folder that others
        // share.
        QCOMPARE(QFileInfo(temporary).absolutePath(), QDir::tempPath());
        for (const QString &dir : {temporary, fixture.directory()})
            QVERIFY(::chmod(QFile::encodeName(dir).constData(), 0755) == 0);
        // Only root may give a file away. In an ordinary run the file already belongs to the user
        // the test runs as.
        if (geteuid() == 0)
            QVERIFY(::chown(QFile::encodeName(path).constData(), WithoutRootPrivileges::kNobody, WithoutRootPrivileges::kNobody) == 0);
        QVERIFY(::chmod(QFile::encodeName(path).constData(), readOnlyFolder ? 0644 : 0444) == 0);
        if (readOnlyFolder)
            QVERIFY(::chmod(QFile::encodeName(fixture.directory()).constData(), 0555) == 0);

        QString message;
        try {
            // Lives inside the try block, so unwinding destroys it before the catch body runs. The
            // permissions below are therefore put back with the original privileges.
            const WithoutRootPrivileges unprivileged;
            awaitTask(dbHandle());
        } catch (const DatabaseOpenException &e) {
            message = e.message();
        }
        // Restored before anything is checked, because a failed check returns at once and would
        // leave a folder whose content the fixture could not delete.
        QVERIFY(::chmod(QFile::encodeName(fixture.directory()).constData(), 0755) == 0);
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);

        // If the open had gone through, the message would still be empty and this would fail, so
        // it also checks that an exception came.
        QVERIFY2(message.contains(path), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("or its folder is read-only")), qPrintable(message));
        QCOMPARE(fileBytes(path), before);
        // A file that cannot be written is not a damaged one and must not be moved aside.
        QVERIFY(setAside(fixture.directory()).isEmpty());
        // Once it may be written again, the next open goes ahead.
        QVERIFY(awaitTask(dbHandle()).isOpen());
    }

    // Zero is the version SQLite gives a file that was never stamped, so the open treats this one
    // as new and runs the creation step, which then meets a `students` table.
    void versionZeroFileWithALearnerTableFailsAndKeepsItsVersion()
    {
        DatabaseFixture fixture;
        writeOldFile(fixture.databasePath(), 0, {kOldStudents.first()});
        // Failing the same way twice shows that the first attempt neither raised the version nor
        // left a part of the tables behind.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                awaitTask(dbHandle());
                QFAIL("the creation step must fail");
            } catch (const SqliteException &e) {
                QVERIFY2(e.message().contains(QStringLiteral("table students already exists")), qPrintable(e.message()));
            }
        }
        SideConnection side(fixture.databasePath());
        QCOMPARE(side.userVersion(), 0);
        // The file was written with `students` alone, so either of these tables could only come
        // from a creation step that was not rolled back in full.
        QVERIFY(!hasTable(side, QStringLiteral("results")));
        QVERIFY(!hasTable(side, QStringLiteral("sync_queue")));
    }

    void onDemandSchemaStepsAreRepeatable()
    {
        DatabaseFixture fixture;
        SqliteDatabase db = awaitTask(dbHandle());
        {
            SideConnection side(fixture.databasePath());
            // Undoes part of what the open has just made, so that the roster step has a column and
            // a table to restore. It must look at the file for this and not rely on having run
            // before.
            QVERIFY(side.exec(QStringLiteral("ALTER TABLE schedule DROP COLUMN zentaro_booking")));
            QVERIFY(side.exec(QStringLiteral("DROP TABLE schedule_weekly_days")));
            // An older form without remote_revision: the step has to add the column to the
            // existing table, where CREATE TABLE IF NOT EXISTS alone would leave it as it is.
            QVERIFY(side.exec(QStringLiteral("CREATE TABLE arcade_cloud_bindings (student_slug TEXT PRIMARY KEY, "
                                             "owner_key TEXT NOT NULL, remote_id TEXT NOT NULL)")));
        }
        awaitTask(ensureRosterTwiceAtOnceAndInTransaction(db));
        // Called twice because the second run meets complete tables; adding a column that is
        // already there is an error in SQLite.
        awaitTask(ArcadeCloudDatabase::ensureArcadeCloudTables(db));
        awaitTask(ArcadeCloudDatabase::ensureArcadeCloudTables(db));

        SideConnection side(fixture.databasePath());
        QVERIFY(side.columns(QStringLiteral("schedule")).contains(QStringLiteral("zentaro_booking")));
        QCOMPARE(side.columns(QStringLiteral("schedule_weekly_days")), words("franchise_id day teaching_space_slug authored"));
        // remote_revision stands last because ALTER TABLE ADD COLUMN appends to the existing ones.
        QCOMPARE(side.columns(QStringLiteral("arcade_cloud_bindings")), words("student_slug owner_key remote_id remote_revision"));
        QCOMPARE(side.columns(QStringLiteral("arcade_cloud_outbox")),
                 words("sequence id student_slug owner_key remote_id payload"));
        QCOMPARE(side.columns(QStringLiteral("rewards_account_cache")), words("scope_key tenant_id student_slug payload"));
        QCOMPARE(side.columns(QStringLiteral("rewards_legacy_outbox")), words("owner_key student_slug operation_id payload"));
    }
};

// Supplies the program's entry point for the class. As the Q_OBJECT class is defined in a .cpp,
// its generated moc code has to be included below, after the definition, or the test would not
// link.
KESTROVA_GUILESS_TEST_MAIN(DbSchemaTest)
#include "db_schema_test.moc"
