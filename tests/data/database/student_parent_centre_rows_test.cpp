/*
 * Runs the LearnerRows calls against a database of their own and checks each by its return value,
 * by the stored rows, or by both. Set-up rows and most checks of stored rows go through a second
 * connection to the same file, so a mistake in LearnerRows can't hide itself. Every test starts
 * with openDatabase(), which fixes the clock, installs a scripted cloud roster and collects errors
 * nobody awaited; cleanup() undoes this after each test or data row. Work that a call leaves
 * running when it returns, such as outbox rows and roster errors, is checked with QTRY_COMPARE,
 * which keeps the event loop turning until the value fits or time runs out.
 */
#include "await_task.h"
#include "database_fixture.h"
#include "log_capture.h"
#include "test_environment.h"

#include "core/app_exception.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "data/database/local_database.h"
#include "data/database/learner_rows.h"
#include "data/database/sqlite_worker.h"
#include "features/records/student_sync/centre_roster_repository.h"

#include <QTest>

namespace {
// Records what the database asks of the cloud roster; can hold every call open or fail it.
class ScriptedRoster : public CentreRosterRepository
{
public:
    // Record returns at once, Hold suspends until release is completed, and Throw fails with
    // StateError. The call is noted in the lists in all three modes.
    enum class Mode { Record, Hold, Throw };
    Mode mode = Mode::Record;
    QList<QStringList> synced;   // {slug, centre}
    QStringList deactivated;
    // Held calls wait on this. cleanup() completes it, and openDatabase() puts a fresh one in its
    // place for the next test.
    SharedResult<> release;

    QCoro::Task<> syncStudentBySlug(QString studentSlug, QString franchiseId) override
    {
        // Noted before act(), so a call that is held or fails still counts as made. A QCoro task
        // starts running when it is called, so the entry is there even if the caller doesn't await
        // the task.
        synced.append({studentSlug, franchiseId});
        co_await act();
    }
    QCoro::Task<> deactivateStudent(QString studentSlug) override
    {
        deactivated.append(studentSlug);
        co_await act();
    }

private:
    // An exception thrown here is kept in the task and rethrown at the co_await in the calling
    // method, so it ends up in the task that the database code received.
    QCoro::Task<> act()
    {
        if (mode == Mode::Throw)
            throw StateError(QStringLiteral("roster down"));
        if (mode == Mode::Hold)
            co_await release;
    }
};

// The expected record of exactly one sync: syncCall("ana", "7") gives {{"ana", "7"}}, so comparing
// it with the synced list also fails on a missing or repeated call.
QList<QStringList> syncCall(const QString &slug, const QString &centre)
{
    return {QStringList{slug, centre}};
}

} // namespace

class StudentParentCentreRowsTest : public QObject
{
    Q_OBJECT
private:
    // Declared before m_side so that, on destruction, the side connection goes before the fixture
    // whose file it has open.
    std::unique_ptr<DatabaseFixture> m_fixture;
    std::unique_ptr<SideConnection> m_side;
    // One roster serves all the tests of this object, which is why openDatabase() has to reset its
    // mode, lists and release.
    ScriptedRoster m_roster;
    QStringList m_unhandled;

    void openDatabase()
    {
        m_fixture = std::make_unique<DatabaseFixture>();
        // Awaited before the side connection opens the file, so that the tables exist when a test
        // starts inserting rows.
        awaitTask(db().database());
        m_side = std::make_unique<SideConnection>(m_fixture->databasePath());
        // With the time fixed, created_at, updated_at and generated slugs can be compared exactly.
        Clock::setNow(QDateTime::fromString(kFixedNow, Qt::ISODateWithMs));
        m_roster.mode = ScriptedRoster::Mode::Record;
        m_roster.synced.clear();
        m_roster.deactivated.clear();
        m_roster.release = SharedResult<>();
        // The repository gets a plain pointer to a member of this object, so cleanup() must take
        // it back.
        CentreRosterRepository::setInstanceForTesting(&m_roster);
        m_unhandled.clear();
        ErrorZone::setHandler([this](std::exception_ptr error) { m_unhandled.append(describeError(error)); });
    }

    // QVariantMap is sorted by key, so keys() and values() come in the same order and each value
    // meets its own column: {name, id} becomes "(id, name) VALUES (?, ?)". Table and column names
    // are pasted in as text, and at least one column is needed. A failed QVERIFY marks the test as
    // failed but returns from this helper alone, so the calling test runs on.
    void insert(const QString &table, const QVariantMap &values)
    {
        QStringList marks(values.size(), QStringLiteral("?"));
        QVERIFY(m_side->exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, values.keys().join(", "), marks.join(", ")),
                             values.values()));
    }

    // Writes the row directly, without LearnerRows, so set-up causes no roster call. The student
    // number equals the slug unless columns says otherwise.
    void addLearner(const QString &slug, const QVariantMap &columns = {})
    {
        QVariantMap values{{"name", "Ana"}, {"school_grade", "2"}, {"slug", slug}, {"studentNumber", slug},
                           {"learning_language", "English"}, {"franchise_id", 5}, {"status", "active"}};
        // Values in columns replace the defaults of the same name: with {"studentNumber", "S1"},
        // learner "ana" is stored under number S1 instead of "ana".
        values.insert(columns);
        insert("students", values);
    }

    // Row id, text id and slug differ within each centre, so a lookup by one can't pass by
    // matching another. "Bridge" has the higher id, so ordering by name differs from ordering by
    // id.
    void addCentres()
    {
        insert("franchises", {{"id", 3}, {"franchise_id", "F-100"}, {"slug", "north"}, {"name", "North"}});
        insert("franchises", {{"id", 4}, {"franchise_id", "F-200"}, {"slug", "south"}, {"name", "Bridge"}});
    }

    // Gives the first match, or an empty map if there is none; a missing row then reads as empty
    // strings and zeros in the comparisons.
    QVariantMap row(const QString &table, const QString &where, const QVariant &value)
    {
        return m_side->rows(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(table, where), {value}).value(0);
    }

    // The text is pasted after FROM, so it may carry a WHERE clause with its values already
    // quoted.
    int count(const QString &from) { return m_side->value(QStringLiteral("SELECT COUNT(*) FROM ") + from).toInt(); }

    // Keeps the order of the rows, so comparing the result also checks how the query sorted them.
    static QStringList names(const QList<QVariantMap> &rows)
    {
        QStringList result;
        for (const QVariantMap &r : rows)
            result.append(r.value("name").toString());
        return result;
    }

private Q_SLOTS:
    // Qt Test calls this after each test function and each data row, even when a check failed and
    // the test returned early.
    void cleanup()
    {
        // Nothing was set up if openDatabase() didn't get as far as creating the fixture.
        if (!m_fixture)
            return;
        // Has to come before the wait: held roster calls can then finish while the roster, the
        // error handler and the database are still in place.
        m_roster.release.complete();
        QTest::qWait(50);   // the follow-ups started without waiting finish against this file
        CentreRosterRepository::setInstanceForTesting(nullptr);
        // The handler captures this object and appends to m_unhandled, so it stays installed until
        // the wait is over.
        ErrorZone::resetHandler();
        m_side.reset();
        m_fixture.reset();
        Clock::reset();
    }

    void createWithoutSlug()
    {
        openDatabase();
        const qint64 id = awaitTask(LearnerRows::createStudent({{"name", "Ana"}, {"school_grade", "2"}, {"learning_language", "English"},
                                                        {"online_level", "4"}}));
        // Without a slug the learner gets "student_" plus the current milliseconds. The clock
        // stands still, so the same value can be worked out here after the call.
        const QString slug = QStringLiteral("student_%1").arg(Clock::nowMs());
        const QVariantMap stored = row("students", "id", id);
        QCOMPARE(stored.value("slug").toString(), slug);
        QCOMPARE(stored.value("studentNumber").toString(), slug);
        // -1 marks "no centre" and "no parent" in the stored row, while the roster below is given
        // an empty text for the centre.
        QCOMPARE(stored.value("franchise_id").toLongLong(), -1);
        QCOMPARE(stored.value("parent_id").toLongLong(), -1);
        QCOMPARE(stored.value("created_at").toString(), kFixedNow);
        QCOMPARE(stored.value("updated_at").toString(), kFixedNow);
        QCOMPARE(m_roster.synced, syncCall(slug, ""));
        // The settings mirror wrote the snapshot and queued it for the backend.
        QTRY_COMPARE(count("sync_queue WHERE op = 'SAVE_STUDENT_SETTINGS' AND entity_id = '" + slug + "'"), 1);
        QCOMPARE(count("student_settings"), 1);
    }

    // The starting learner has slug "ana", number S1, centre 5 and parent 3. rosterCentre is what
    // the roster should be told, which can differ from the stored centre: in the last row no
    // centre is given, so the table keeps 5 and the roster receives "".
    void createOntoExistingLearner_data()
    {
        QTest::addColumn<QVariantMap>("fields");
        QTest::addColumn<QString>("slugAfter");
        QTest::addColumn<int>("centreAfter");
        QTest::addColumn<QString>("rosterCentre");
        QTest::newRow("same slug") << QVariantMap{{"slug", "ana"}, {"name", "Anna"}, {"franchise_id", 12}} << "ana" << 12 << "12";
        QTest::newRow("same number, new slug")
            << QVariantMap{{"slug", "ana-2"}, {"studentNumber", "S1"}, {"name", "Anna"}, {"franchise_id", 12}} << "ana-2" << 12 << "12";
        // The new-row defaults must not replace the learner's slug, number, centre, parent or creation time.
        QTest::newRow("same number, nothing else given")
            << QVariantMap{{"studentNumber", "S1"}, {"name", "Anna"}, {"slug", ""}, {"parent_id", QVariant()}} << "ana" << 5 << "";
    }
    void createOntoExistingLearner()
    {
        openDatabase();
        QFETCH(QVariantMap, fields);
        QFETCH(QString, slugAfter);
        QFETCH(int, centreAfter);
        QFETCH(QString, rosterCentre);
        addLearner("ana", {{"studentNumber", "S1"}, {"parent_id", 3}, {"created_at", "old"}});
        // The row is followed by its id because one case changes the slug.
        const qint64 storedId = row("students", "slug", "ana").value("id").toLongLong();
        LogCapture log;
        QCOMPARE(awaitTask(LearnerRows::createStudent(fields)), storedId);
        // The message names the slug the row had before the update, so it reads "ana" even in the
        // case that ends with "ana-2".
        QVERIFY(log.contains("♻️ Deduped createStudent onto existing row slug=ana studentNumber=S1"));
        QCOMPARE(count("students"), 1);
        const QVariantMap stored = row("students", "id", storedId);
        QCOMPARE(stored.value("name").toString(), QStringLiteral("Anna"));
        QCOMPARE(stored.value("slug").toString(), slugAfter);
        QCOMPARE(stored.value("studentNumber").toString(), QStringLiteral("S1"));
        QCOMPARE(stored.value("franchise_id").toInt(), centreAfter);
        QCOMPARE(stored.value("parent_id").toInt(), 3);
        QCOMPARE(stored.value("created_at").toString(), QStringLiteral("old"));
        QCOMPARE(stored.value("updated_at").toString(), kFixedNow);
        QCOMPARE(m_roster.synced, syncCall(slugAfter, rosterCentre));
        // The outbox row is filed under the slug after the update. It may arrive after
        // createStudent() has returned, hence the retrying check.
        QTRY_COMPARE(count("sync_queue WHERE entity_id = '" + slugAfter + "'"), 1);
    }

    void rosterIsNotAwaited_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("unhandled");
        QTest::newRow("held open") << int(ScriptedRoster::Mode::Hold) << 0;
        // Two errors: one from the sync that the create starts, one from the deactivation that the
        // delete starts.
        QTest::newRow("throws") << int(ScriptedRoster::Mode::Throw) << 2;
    }
    // In the held case release isn't completed until cleanup(), so a create or delete that waited
    // for the roster could not finish here. In the throwing case the error must reach the
    // ErrorZone handler, not the caller of the create or delete.
    void rosterIsNotAwaited()
    {
        openDatabase();
        QFETCH(int, mode);
        QFETCH(int, unhandled);
        m_roster.mode = ScriptedRoster::Mode(mode);
        addLearner("gone");
        const qint64 id = awaitTask(LearnerRows::createStudent({{"slug", "ana"}, {"name", "Ana"}, {"school_grade", "2"},
                                                        {"learning_language", "English"}, {"franchise_id", 7}}),
                                    2000);
        awaitTask(LearnerRows::deleteStudentBySlug("gone"), 2000);
        QVERIFY(id > 0);
        QCOMPARE(row("students", "id", id).value("slug").toString(), QStringLiteral("ana"));
        QCOMPARE(count("students WHERE slug = 'gone'"), 0);
        QCOMPARE(m_roster.synced, syncCall("ana", "7"));
        QCOMPARE(m_roster.deactivated, QStringList{"gone"});
        QTRY_COMPARE(m_unhandled.size(), unhandled);
        for (const QString &error : std::as_const(m_unhandled))
            QVERIFY2(error.contains("roster down"), qPrintable(error));
    }

    // "ghost" has a result but no learner row. The roster must still be told, and the result must
    // stay.
    void deleteWithoutRowStillDeactivates()
    {
        openDatabase();
        insert("results", {{"student_slug", "ghost"}, {"story", "A"}, {"total_questions", 1}, {"correct_answers", 1},
                           {"score", 100}, {"date_taken", kFixedNow}, {"type", "comp"}});
        awaitTask(LearnerRows::deleteStudentBySlug("ghost"));
        QCOMPARE(m_roster.deactivated, QStringList{"ghost"});
        QCOMPARE(count("results"), 1);
    }

    void learnerByNumberOrSlug_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("student number") << "S1";
        QTest::newRow("slug") << "ana";
    }
    void learnerByNumberOrSlug()
    {
        openDatabase();
        QFETCH(QString, key);
        // The language is stored in lower case and no online column is given; the read must return
        // "Afrikaans" for both languages and "1" for the online level.
        addLearner("ana", {{"studentNumber", "S1"}, {"learning_language", "afrikaans"}});
        for (int i = 0; i < 2; ++i)
            insert("results", {{"student_slug", "ana"}, {"story", "A"}, {"total_questions", 4}, {"correct_answers", 3},
                               {"score", 75}, {"date_taken", kFixedNow}, {"type", "comp"}});
        const std::optional<QVariantMap> found = awaitTask(LearnerRows::getStudentByNumber(key));
        QVERIFY(found);
        QCOMPARE(found->value("slug").toString(), QStringLiteral("ana"));
        QCOMPARE(found->value("learning_language").toString(), QStringLiteral("Afrikaans"));
        QCOMPARE(found->value("online_language").toString(), QStringLiteral("Afrikaans"));
        QCOMPARE(found->value("online_level").toString(), QStringLiteral("1"));
        // Results are kept by slug: a learner found by number still has them.
        QCOMPARE(found->value("stats").toMap().value("overall").toMap().value("sessions").toLongLong(), 2);
        QVERIFY(!awaitTask(LearnerRows::getStudentByNumber("nobody")));
    }

    void learnersBySlugs()
    {
        openDatabase();
        addLearner("ana", {{"studentNumber", "S1"}});
        addLearner("bea", {{"studentNumber", "S2"}});
        addLearner("cat", {{"studentNumber", "S3"}});
        // "ana" and "S1" name the same learner, "S2" is the number of "bea", and "zzz" matches
        // nobody: five keys, two learners.
        QStringList keys{"ana", "S2", "ana", "S1", "zzz"};
        QStringList slugs;
        for (const QVariantMap &r : awaitTask(LearnerRows::getStudentsBySlugs(keys)))
            slugs.append(r.value("slug").toString());
        // Sorted because the order of the returned rows is not part of this check.
        slugs.sort();
        QCOMPARE(slugs, (QStringList{"ana", "bea"}));
        // Bound once per distinct key: more repeats than SQLite takes parameters (250000 as Debian
        // builds it, 32766 by default) still work.
        QCOMPARE(awaitTask(LearnerRows::getStudentsBySlugs(QStringList(130000, "cat"))).size(), 1);
        QVERIFY(awaitTask(LearnerRows::getStudentsBySlugs({})).isEmpty());
    }

    void learnersOfCentreAndParentByName()
    {
        openDatabase();
        // Zed is inserted first, so both lists come out wrong if the rows are returned in
        // insertion order. Zed belongs to both lists, Ann to the centre's alone and Bob to the
        // parent's alone.
        addLearner("z", {{"name", "Zed"}, {"franchise_id", 5}, {"parent_id", 3}});
        addLearner("a", {{"name", "Ann"}, {"franchise_id", 5}, {"parent_id", 2}});
        addLearner("b", {{"name", "Bob"}, {"franchise_id", 6}, {"parent_id", 3}});
        QCOMPARE(names(awaitTask(LearnerRows::getStudentsForFranchise("5"))), (QStringList{"Ann", "Zed"}));
        QCOMPARE(names(awaitTask(LearnerRows::getStudentsByParent(3))), (QStringList{"Bob", "Zed"}));
    }

    void insertParent_data()
    {
        QTest::addColumn<QVariantMap>("fields");
        QTest::addColumn<int>("isLead");
        QTest::addColumn<int>("franchise");
        QTest::newRow("defaults") << QVariantMap{{"name", "Pat"}, {"email", "pat@example.org"}} << 1 << -1;
        QTest::newRow("given values") << QVariantMap{{"name", "Pat"}, {"is_lead", 0}, {"franchise_id", 4}} << 0 << 4;
        // A null flag counts as not given, so the default of 1 applies.
        QTest::newRow("null lead flag") << QVariantMap{{"name", "Pat"}, {"is_lead", QVariant()}} << 1 << -1;
        QTest::newRow("password dropped") << QVariantMap{{"name", "Pat"}, {"password", "s3cret"}} << 1 << -1;
        // SQLite ignores case in column names, so "PassWord" would land in the password column if
        // just the lower-case spelling were dropped.
        QTest::newRow("password in capitals dropped") << QVariantMap{{"name", "Pat"}, {"PassWord", "s3cret"}} << 1 << -1;
    }
    void insertParent()
    {
        openDatabase();
        QFETCH(QVariantMap, fields);
        QFETCH(int, isLead);
        QFETCH(int, franchise);
        const qint64 id = awaitTask(LearnerRows::insertParent(fields));
        const std::optional<QVariantMap> parent = awaitTask(LearnerRows::getParentById(id));
        QVERIFY(parent);
        QCOMPARE(parent->value("name").toString(), QStringLiteral("Pat"));
        QCOMPARE(parent->value("is_lead").toInt(), isLead);
        QCOMPARE(parent->value("franchise_id").toInt(), franchise);
        QVERIFY(parent->value("password").isNull());
        QCOMPARE(parent->value("created_at").toString(), kFixedNow);
        // The table holds a single parent, so the next id is free and the read must come back
        // without a value.
        QVERIFY(!awaitTask(LearnerRows::getParentById(id + 1)));
    }

    // Learners "a" and "b" start with different centres and statuses, and both must end at centre
    // 9 as pending, even the unenrolled one. "c" has another parent and must stay active.
    void linkParentMovesLearnersToPending()
    {
        openDatabase();
        insert("parents", {{"id", 1}, {"name", "Pat"}, {"is_lead", 0}, {"franchise_id", 5}});
        addLearner("a", {{"parent_id", 1}, {"franchise_id", 5}});
        addLearner("b", {{"parent_id", 1}, {"franchise_id", 7}, {"status", "unenrolled"}});
        addLearner("c", {{"parent_id", 2}});
        LogCapture log;
        awaitTask(LearnerRows::linkParentToFranchise(1, "9"));
        QVERIFY(log.contains("🔗 Linked parent 1 and their students to franchise 9 (pending)."));
        const QVariantMap parent = row("parents", "id", 1);
        QCOMPARE(parent.value("franchise_id").toInt(), 9);
        QCOMPARE(parent.value("is_lead").toInt(), 0);
        QCOMPARE(parent.value("updated_at").toString(), kFixedNow);
        for (const char *slug : {"a", "b"}) {
            const QVariantMap learner = row("students", "slug", slug);
            QCOMPARE(learner.value("franchise_id").toInt(), 9);
            QCOMPARE(learner.value("status").toString(), QStringLiteral("pending"));
            QCOMPARE(learner.value("updated_at").toString(), kFixedNow);
        }
        QCOMPARE(row("students", "slug", "c").value("status").toString(), QStringLiteral("active"));
    }

    void centreById_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("id");   // 0: none
        QTest::newRow("slug") << "north" << 3;
        QTest::newRow("text id") << "F-200" << 4;
        QTest::newRow("numeric id") << "4" << 4;
        QTest::newRow("unknown") << "east" << 0;
    }
    void centreById()
    {
        openDatabase();
        QFETCH(QString, key);
        QFETCH(int, id);
        addCentres();
        const std::optional<QVariantMap> centre = awaitTask(LearnerRows::getFranchiseById(key));
        // A missing centre is turned into 0, which can't be mistaken for a real one because the
        // rows have ids 3 and 4.
        QCOMPARE(centre ? centre->value("id").toInt() : 0, id);
    }

    void centresAndLearnersCentre()
    {
        openDatabase();
        addCentres();
        addLearner("ana", {{"franchise_id", 4}});
        // A learner whose centre is -1 exists but belongs to no centre, so the lookup below must
        // come back without a value.
        addLearner("bea", {{"franchise_id", -1}});
        QCOMPARE(names(awaitTask(LearnerRows::getAllFranchises())), (QStringList{"Bridge", "North"}));
        const std::optional<QVariantMap> centre = awaitTask(LearnerRows::getFranchiseForStudent("ana"));
        QVERIFY(centre);
        QCOMPARE(centre->value("slug").toString(), QStringLiteral("south"));
        QVERIFY(!awaitTask(LearnerRows::getFranchiseForStudent("bea")));
    }

    void onlyTwoReadsAnswerEmptyOnFailure()
    {
        openDatabase();
        // Dropping the tables through the side connection makes the later queries fail. The first
        // two reads must log the failure and answer empty; the last two must let SqliteException
        // through to the caller.
        QVERIFY(m_side->exec("DROP TABLE students"));
        QVERIFY(m_side->exec("DROP TABLE franchises"));
        LogCapture log;
        QVERIFY(awaitTask(LearnerRows::getStudentBySlug("ana")).isEmpty());
        QVERIFY(log.contains("getStudentBySlug failed: "));
        QVERIFY(!awaitTask(LearnerRows::getFranchiseById("north")));
        QVERIFY(log.contains("❌ getFranchiseById failed: "));
        QVERIFY_THROWS_EXCEPTION(SqliteException, awaitTask(LearnerRows::getStudentsForFranchise("5")));
        QVERIFY_THROWS_EXCEPTION(SqliteException, awaitTask(LearnerRows::getAllFranchises()));
    }

    void debugDump_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("line");
        QTest::newRow("empty") << "" << "⚠️ debugDumpStudent called with empty slug";
        QTest::newRow("missing") << "ghost" << "⚠️ Student ghost missing locally.";
        // The line repeats the key it was asked for, S1, not the learner's slug. The centre 5 and
        // the status come from the defaults in addLearner().
        QTest::newRow("by number")
            << "S1" << "🔍 Student S1 => franchise=5 status=active online_access=1 updated_at=2025-01-01T00:00:00.000";
    }
    void debugDump()
    {
        openDatabase();
        QFETCH(QString, key);
        QFETCH(QString, line);
        addLearner("ana", {{"studentNumber", "S1"}, {"online_access", 1}, {"updated_at", "2025-01-01T00:00:00.000"}});
        LogCapture log;
        awaitTask(LearnerRows::debugDumpStudent(key));
        // Looks for the line as one whole message in the list, so extra text around it would fail
        // the check; on failure the captured messages are printed.
        QVERIFY2(log.messages().contains(line), qPrintable(log.messages().join('\n')));
    }
};

// The class with Q_OBJECT is defined in a source file, so its generated .moc has to be included
// here, after the class.
KESTROVA_GUILESS_TEST_MAIN(StudentParentCentreRowsTest)
#include "student_parent_centre_rows_test.moc"
