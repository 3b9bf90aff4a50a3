/*
 * Checks how a learner's online settings travel from a raw payload or a stored snapshot into a
 * patch of column values, then into the students row, the student_settings JSON, the sync_queue
 * outbox and the roster sync. The mapping cases compare maps and open no database. The others call
 * openDatabase() first, seed rows over a second connection where needed, await the call under test
 * and read the result back over that connection. Work still running after a call returns is
 * awaited with QTRY_COMPARE where something must appear, and with settle() where nothing may.
 */
#include "await_task.h"
#include "database_fixture.h"
#include "log_capture.h"
#include "test_environment.h"

#include "core/app_exception.h"
#include "core/clock.h"
#include "data/database/learner_settings_rows.h"
#include "data/database/online_patch.h"
#include "data/database/sqlite_worker.h"
#include "features/records/student_sync/centre_roster_repository.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {
// Null, blank or malformed text gives an empty object instead of an error, so a missing row shows
// up in the caller as missing keys.
QJsonObject objectOf(const QVariant &jsonText)
{
    return QJsonDocument::fromJson(jsonText.toString().toUtf8()).object();
}

// Keeps the slugs in call order, so a case can tell both that a sync was started and for whom,
// without any network.
class SyncedSlugsRoster : public CentreRosterRepository
{
public:
    QStringList synced;

    QCoro::Task<> syncStudentBySlug(QString studentSlug, QString /*franchiseId*/) override
    {
        synced.append(studentSlug);
        co_return;
    }
};

// What a caller can see at the moment its call returns, before the event loop turns again.
struct SeenOnReturn
{
    int count = 0;
    int settingsRows = 0;
    int queueRows = 0;
    qsizetype rosterCalls = 0;
};

} // namespace

class StudentSettingsSnapshotTest : public QObject
{
    Q_OBJECT
private:
    // Null in the mapping cases, which is how cleanup() knows that there is no database to take
    // down.
    std::unique_ptr<DatabaseFixture> m_fixture;
    // A separate connection to the same file. It sees committed data, so a row read through it has
    // really left the transaction of the code under test.
    std::unique_ptr<SideConnection> m_side;
    SyncedSlugsRoster m_roster;

    // An entry in columns replaces the default of the same name or adds a column. QVERIFY returns
    // from this helper and not from the calling case, so after a failed insert the case still runs
    // on.
    void addLearner(const QString &slug, const QVariantMap &columns = {})
    {
        QVariantMap values{{"name", "Ana"}, {"school_grade", "3"}, {"slug", slug}, {"learning_language", "English"},
                           {"franchise_id", 12}, {"online_level", "2"}, {"online_story", "THEFOX"}};
        values.insert(columns);
        QStringList names;
        QStringList marks;
        // Column names cannot be bound, so they go into the SQL text. The map is walked in key
        // order, the same order that values() returns.
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            names.append(it.key());
            marks.append(QStringLiteral("?"));
        }
        QVERIFY(m_side->exec(QStringLiteral("INSERT INTO students (%1) VALUES (%2)").arg(names.join(", "), marks.join(", ")),
                             values.values()));
    }

    // Gives an empty map when there is no such learner, because value(0) on an empty list returns
    // a default one.
    QVariantMap learner(const QString &slug)
    {
        return m_side->rows(QStringLiteral("SELECT * FROM students WHERE slug = ?"), {slug}).value(0);
    }

    QVariantMap settingsRow(const QString &slug)
    {
        return m_side->rows(QStringLiteral("SELECT * FROM student_settings WHERE student_slug = ?"), {slug}).value(0);
    }

    // The argument is pasted behind FROM, so a caller may add a condition, as in students WHERE
    // slug = 'bea'.
    int count(const QString &table)
    {
        return m_side->value(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
    }

    QList<QVariantMap> outbox()
    {
        return m_side->rows(QStringLiteral("SELECT * FROM sync_queue ORDER BY rowid"));
    }

    // Counts in the same resumption that receives the result. Counting in the test body after
    // awaitTask() could let follow-up work run first and hide whether a row was written inside the
    // call or afterwards.
    QCoro::Task<SeenOnReturn> updateThenLook(QString slug, QVariantMap fields)
    {
        SeenOnReturn seen;
        seen.count = co_await LearnerSettingsRows::updateStudentBySlug(slug, fields);
        seen.settingsRows = count(QStringLiteral("student_settings"));
        seen.queueRows = count(QStringLiteral("sync_queue"));
        seen.rosterCalls = m_roster.synced.size();
        co_return seen;
    }

    // The database calls started without waiting have had their turn.
    void settle() { QTest::qWait(50); }

    // Only the cases that touch the database pay for a fresh file.
    void openDatabase()
    {
        // The order matters: the fixture supplies the file, the awaited database() call comes
        // next, and the side connection then joins on the same path. The clock is fixed so that
        // stamps can be compared exactly.
        m_fixture = std::make_unique<DatabaseFixture>();
        awaitTask(db().database());
        m_side = std::make_unique<SideConnection>(m_fixture->databasePath());
        Clock::setNow(QDateTime::fromString(kFixedNow, Qt::ISODateWithMs));
        m_roster.synced.clear();
        CentreRosterRepository::setInstanceForTesting(&m_roster);
    }

private Q_SLOTS:
    void cleanup()
    {
        if (!m_fixture)
            return;
        // Follow-up work must finish while the fake roster and the database are still there;
        // unhooking first could send a late sync to another roster instance.
        settle();
        CentreRosterRepository::setInstanceForTesting(nullptr);
        m_side.reset();
        m_fixture.reset();
        Clock::reset();
    }

    // A value that cannot be used is left out of the patch instead of being passed on as null, so
    // it cannot wipe a filled column.
    void payloadPatch_data()
    {
        QTest::addColumn<QVariantMap>("payload");
        QTest::addColumn<QVariantMap>("expected");
        QTest::newRow("integer text trimmed") << QVariantMap{{"online_reading_speed", "250 "}}
                                              << QVariantMap{{"online_reading_speed", sqlInteger(250)}};
        // Truncation, not rounding: 312.9 gives 312 and -3.7 gives -3, where rounding would give
        // 313 and -4.
        QTest::newRow("number truncated toward zero")
            << QVariantMap{{"online_reading_speed", 312.9}, {"online_spelling_speed", -3.7}}
            << QVariantMap{{"online_reading_speed", sqlInteger(312)}, {"online_spelling_speed", sqlInteger(-3)}};
        // Text has to be a whole number to count: the text 2.5 is dropped, although the number
        // 312.9 in the row above is accepted and cut. fromValue(nullptr) is the form a JSON null
        // takes as a variant.
        QTest::newRow("null word, word, fraction text and JSON null dropped")
            << QVariantMap{{"online_reading_speed", "null"}, {"online_spelling_speed", "fast"},
                           {"online_ticket_speed", "2.5"}, {"online_columns", QVariant::fromValue(nullptr)}}
            << QVariantMap{};
        QTest::newRow("true as 1") << QVariantMap{{"online_ticket_selected", true}}
                                   << QVariantMap{{"online_ticket_selected", sqlInteger(1)}};
        QTest::newRow("older column names")
            << QVariantMap{{"online_reading_columns", 3}, {"online_percep_reading_columns", "2"}}
            << QVariantMap{{"online_columns", sqlInteger(3)}, {"online_percep_columns", sqlInteger(2)}};
        // The presence of the current key decides, not its value. With online_columns null and
        // online_reading_columns 3 the patch is empty; the 3 is not used as a substitute.
        QTest::newRow("own key present, even null, hides the older name")
            << QVariantMap{{"online_columns", QVariant::fromValue(nullptr)}, {"online_reading_columns", 3}} << QVariantMap{};
        // The bracketed part is cut off, spaces are removed and the rest is put in capitals, which
        // gives THEBEAR. The label sent is blank, so the trimmed full text takes its place.
        QTest::newRow("bracketed story: slug and label")
            << QVariantMap{{"online_story", " The Bear (Afrikaans) "}, {"online_story_label", "  "}}
            << QVariantMap{{"online_story", "THEBEAR"}, {"online_story_label", "The Bear (Afrikaans)"}};
        QTest::newRow("bracketed story keeps the payload's label")
            << QVariantMap{{"online_story", "The Bear (Afrikaans)"}, {"online_story_label", " Die Beer "}}
            << QVariantMap{{"online_story", "THEBEAR"}, {"online_story_label", "Die Beer"}};
        // Without brackets the text is just trimmed: no capitals, no removed inner space and no
        // label added.
        QTest::newRow("plain story as written") << QVariantMap{{"online_story", "the bear "}}
                                                << QVariantMap{{"online_story", "the bear"}};
        // narration_enabled stays a bool, in contrast to online_ticket_selected, which becomes 1.
        // The name key is no online setting and is dropped.
        QTest::newRow("texts trimmed, blanks dropped, others as they are")
            << QVariantMap{{"online_ticket_group", " G1 "}, {"online_reading_method", "  "}, {"narration_language", "NULL"},
                           {"narration_enabled", true}, {"online_eye_kinetics", "on"}, {"name", "Ana"}}
            << QVariantMap{{"online_ticket_group", "G1"}, {"narration_enabled", true}, {"online_eye_kinetics", "on"}};
        // The list is filtered and put into a fixed order before it becomes text, so the order in
        // which sections were ticked makes no difference.
        QTest::newRow("sections as their JSON text")
            << QVariantMap{{"online_lesson_sections", QVariantList{"reading", "eye_kinetics", "bogus"}}}
            << QVariantMap{{"online_lesson_sections", R"(["eye_kinetics","reading"])"}};
        // When filtering leaves nothing, the key is absent; an empty list is not stored.
        QTest::newRow("no known section") << QVariantMap{{"online_lesson_sections", R"(["bogus"])"}} << QVariantMap{};
    }
    void payloadPatch()
    {
        QFETCH(QVariantMap, payload);
        QFETCH(QVariantMap, expected);
        QCOMPARE(extractOnlinePatch(payload), expected);
    }

    // A stored snapshot may use column names or the shorter lesson names. The column name is tried
    // first, and the lesson name when the column holds nothing usable.
    void snapshotPatch_data()
    {
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<QVariantMap>("expected");
        QTest::newRow("lesson name readingWpm") << QVariantMap{{"readingWpm", 180}}
                                                << QVariantMap{{"online_reading_speed", sqlInteger(180)}};
        // Here a blank value does fall through, unlike the null under a current key in a payload.
        // The level keeps its type: the number 5 stays a number.
        QTest::newRow("blank column falls to the lesson name")
            << QVariantMap{{"online_level", " "}, {"level", 5}} << QVariantMap{{"online_level", 5}};
        QTest::newRow("column name wins") << QVariantMap{{"online_reading_speed", "200"}, {"readingWpm", 180}}
                                          << QVariantMap{{"online_reading_speed", sqlInteger(200)}};
        // Three candidates in order: online_language is null, learning_language holds Afrikaans
        // and is taken, and language with English is not reached.
        QTest::newRow("language from learning_language")
            << QVariantMap{{"online_language", QVariant::fromValue(nullptr)}, {"learning_language", "Afrikaans"}, {"language", "English"}}
            << QVariantMap{{"online_language", "Afrikaans"}};
        QTest::newRow("story rule applies")
            << QVariantMap{{"story", "The Bear (Afrikaans)"}, {"ticketSelected", false}}
            << QVariantMap{{"online_story", "THEBEAR"}, {"online_story_label", "The Bear (Afrikaans)"},
                           {"online_ticket_selected", sqlInteger(0)}};
        QTest::newRow("section list under its lesson name")
            << QVariantMap{{"lessonSections", QVariantList{"ticket", "eye_kinetics"}}}
            << QVariantMap{{"online_lesson_sections", R"(["eye_kinetics","ticket"])"}};
        // narration_enabled and online_eye_kinetics pass through a payload patch, yet are left out
        // when the source is a snapshot.
        QTest::newRow("narration, eye exercises and access not taken")
            << QVariantMap{{"narration_enabled", 1}, {"online_eye_kinetics", "on"}, {"online_access", 1}} << QVariantMap{};
    }
    void snapshotPatch()
    {
        QFETCH(QVariantMap, settings);
        QFETCH(QVariantMap, expected);
        QCOMPARE(extractOnlinePatchFromSettingsSnapshot(settings), expected);
    }

    // base is what the snapshot in identityPayload() yields in all rows; each row adds the level
    // and, where it applies, the sections.
    void identityPayload_data()
    {
        QTest::addColumn<QVariantMap>("changed");
        QTest::addColumn<QVariantMap>("expected");
        const QVariantMap base{{"name", "Ana"}, {"language", "English"}, {"story", "A"}, {"testedReadingSpeed", QVariant()}};
        QVariantMap level = base;
        level.insert("level", "4");
        // The changed level 4 replaces the snapshot's 3. The changed online_language does not
        // reach language, which stays English from learning_language, and online_eye_kinetics has
        // no counterpart in the result.
        QTest::newRow("changed fields win; unknown columns dropped")
            << QVariantMap{{"online_level", "4"}, {"online_language", "Afrikaans"}, {"online_eye_kinetics", "1"}} << level;
        QVariantMap sections = base;
        sections.insert("level", "3");
        sections.insert("lessonSections", QStringList{"eye_kinetics", "reading"});
        // The snapshot's own list with ticket is ignored; the result holds the changed sections in
        // their fixed order.
        QTest::newRow("sections only from the changed fields")
            << QVariantMap{{"online_lesson_sections", R"(["reading","eye_kinetics"])"}} << sections;
        QVariantMap unreadable = base;
        unreadable.insert("level", "3");
        unreadable.insert("lessonSections", QVariant::fromValue(nullptr));
        // Unreadable text still counts as a change, so the key is present with a null value; a
        // null among the changed fields, as in the next row, leaves the key out.
        QTest::newRow("unreadable sections as null") << QVariantMap{{"online_lesson_sections", "oops"}} << unreadable;
        QVariantMap cleared = base;
        cleared.insert("level", "3");
        QTest::newRow("null sections left out")
            << QVariantMap{{"online_lesson_sections", QVariant()}} << cleared;
    }
    void identityPayload()
    {
        QFETCH(QVariantMap, changed);
        QFETCH(QVariantMap, expected);
        const QVariantMap snapshot{{"name", "Ana"}, {"learning_language", "English"}, {"online_level", "3"},
                                   {"online_story", "A"}, {"lessonSections", QStringList{"ticket"}},
                                   {"tested_reading_speed", QVariant()}};
        QCOMPARE(LearnerSettingsRows::mapSnapshotToIdentity(snapshot, changed), expected);
    }

    // The stored level is 3 and the stored story a single space. A blank counts as empty, so the
    // story is filled in both modes, while the level becomes 5 just when overwriting is allowed.
    void fillEmptyOnly_data()
    {
        QTest::addColumn<bool>("fillEmptyOnly");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("story");
        QTest::newRow("fill empty only") << true << "3" << "THEBEAR";
        QTest::newRow("overwrite") << false << "5" << "THEBEAR";
    }
    void fillEmptyOnly()
    {
        openDatabase();
        QFETCH(bool, fillEmptyOnly);
        QFETCH(QString, level);
        QFETCH(QString, story);
        addLearner(QStringLiteral("ana"), {{"online_level", "3"}, {"online_story", " "}});
        const QVariantMap patch = extractOnlinePatch({{"online_level", "5"}, {"online_story", "THEBEAR"}});
        awaitTask(LearnerSettingsRows::patchStudentOnlineSettingsUnlocked(fillEmptyOnly, patch, QStringLiteral("ana")));
        const QVariantMap row = learner(QStringLiteral("ana"));
        QCOMPARE(row.value("online_level").toString(), level);
        QCOMPARE(row.value("online_story").toString(), story);
        QCOMPARE(row.value("updated_at").toString(), kFixedNow);
    }

    // Keys that may not be updated are filtered out before the write. The last one merely begins
    // with a real column name and must not pass for it. With nothing left, the call reports 0.
    void onlyForeignKeysWriteNothing()
    {
        openDatabase();
        addLearner(QStringLiteral("ana"));
        LogCapture log;
        const QVariantMap fields{{"slug", "bea"}, {"status", "active"}, {"current_school", "X"}, {"online_story; --", "Y"}};
        QCOMPARE(awaitTask(LearnerSettingsRows::updateStudentBySlug(QStringLiteral("ana"), fields)), 0);
        QVERIFY(log.contains(QStringLiteral("⚠️ No valid fields to update for slug: ana")));
        settle();
        // addLearner() sets no status, so pending is what the table supplies by itself; active
        // here would mean the foreign key got through.
        QCOMPARE(learner(QStringLiteral("ana")).value("status").toString(), QStringLiteral("pending"));
        QCOMPARE(count(QStringLiteral("students WHERE slug = 'bea'")), 0);
        QCOMPARE(count(QStringLiteral("student_settings")), 0);
        QVERIFY(m_roster.synced.isEmpty());
    }

    // A valid field for an unknown slug matches 0 rows, which is logged as a normal result. The
    // follow-up steps depend on that count.
    void noRowStartsNothing()
    {
        openDatabase();
        LogCapture log;
        QCOMPARE(awaitTask(LearnerSettingsRows::updateStudentBySlug(QStringLiteral("ghost"), {{"online_level", "4"}})), 0);
        QVERIFY(log.contains(QStringLiteral("✅ updateStudentBySlug: Updated 0 row(s) for slug: ghost")));
        settle();
        QVERIFY(m_roster.synced.isEmpty());
        QCOMPARE(count(QStringLiteral("student_settings")), 0);
        QCOMPARE(count(QStringLiteral("sync_queue")), 0);
    }

    // Snapshot and outbox row have to be part of the same write as the learner row, so that a
    // stored change cannot exist without its queued send.
    void changeIsMirroredWithItsOutboxRowInTheSameWrite()
    {
        openDatabase();
        addLearner(QStringLiteral("ana"), {{"online_eye_kinetics", "1"}, {"online_language", "English"}});
        LogCapture log;
        const QVariantMap fields{{"online_level", "5"}, {"online_story", "THEBEAR"}, {"online_language", "Afrikaans"},
                                 {"online_reading_speed", 120}, {"bogus", 1}};
        const SeenOnReturn seen = awaitTask(updateThenLook(QStringLiteral("ana"), fields));
        QCOMPARE(seen.count, 1);
        // The snapshot and its outbox row are there as the call returns; only the roster sync follows.
        QCOMPARE(seen.settingsRows, 1);
        QCOMPARE(seen.queueRows, 1);
        QCOMPARE(seen.rosterCalls, 0);
        QVERIFY(log.contains(QStringLiteral("✅ updateStudentBySlug: Updated 1 row(s) for slug: ana")));

        QTRY_COMPARE(m_roster.synced, QStringList{QStringLiteral("ana")});
        QCOMPARE(learner(QStringLiteral("ana")).value("online_language").toString(), QStringLiteral("Afrikaans"));

        const QVariantMap settings = settingsRow(QStringLiteral("ana"));
        QCOMPARE(settings.value("updated_at").toLongLong(), Clock::nowMs());
        const QJsonObject snapshot = objectOf(settings.value("json"));
        QCOMPARE(snapshot.value("online_level").toString(), QStringLiteral("5"));
        QCOMPARE(snapshot.value("online_story").toString(), QStringLiteral("THEBEAR"));
        QVERIFY(snapshot.contains("online_percep_reading") && snapshot.value("online_percep_reading").isNull());
        // online_language was changed above and online_eye_kinetics is stored as 1, yet neither
        // belongs to the snapshot. No sections were changed, so lessonSections is missing too.
        for (const char *absent : {"online_language", "online_eye_kinetics", "online_eye_kinetics_program", "lessonSections",
                                   "slug", "status"})
            QVERIFY2(!snapshot.contains(QLatin1String(absent)), absent);

        const QVariantMap queued = outbox().value(0);
        QCOMPARE(queued.value("op").toString(), QStringLiteral("SAVE_STUDENT_SETTINGS"));
        QCOMPARE(queued.value("entity_type").toString(), QStringLiteral("student"));
        QCOMPARE(queued.value("entity_id").toString(), QStringLiteral("ana"));
        QCOMPARE(queued.value("status").toString(), QStringLiteral("pending"));
        // The payload uses lesson names. language is still English because it comes from
        // learning_language, not online_language. toInt() gives 0 for text, so readingWpm has to
        // be a JSON number.
        const QJsonObject payload = objectOf(queued.value("payload_json"));
        QCOMPARE(payload.value("level").toString(), QStringLiteral("5"));
        QCOMPARE(payload.value("story").toString(), QStringLiteral("THEBEAR"));
        QCOMPARE(payload.value("readingWpm").toInt(), 120);
        QCOMPARE(payload.value("language").toString(), QStringLiteral("English"));
        QCOMPARE(payload.value("name").toString(), QStringLiteral("Ana"));
        QVERIFY(payload.contains("_syncScope"));
        for (const char *absent : {"lessonSections", "online_language", "online_level", "bogus"})
            QVERIFY2(!payload.contains(QLatin1String(absent)), absent);
    }

    // The sections go in as JSON text and come out as a real array in both places; a string left
    // there would make toArray() empty.
    void sectionsReachSnapshotAndPayload()
    {
        openDatabase();
        addLearner(QStringLiteral("ana"));
        QCOMPARE(awaitTask(LearnerSettingsRows::updateStudentBySlug(QStringLiteral("ana"), {{"online_lesson_sections", R"(["reading","eye_kinetics"])"}})), 1);
        QTRY_COMPARE(count(QStringLiteral("sync_queue")), 1);
        const QJsonArray expected{QStringLiteral("eye_kinetics"), QStringLiteral("reading")};
        QCOMPARE(objectOf(settingsRow(QStringLiteral("ana")).value("json")).value("lessonSections").toArray(), expected);
        QCOMPARE(objectOf(outbox().value(0).value("payload_json")).value("lessonSections").toArray(), expected);
    }

    // These columns are absent from the snapshot but must still reach the learner row. The first
    // call sets p2; the patch, not limited to empty columns, replaces it with the trimmed p3.
    void eyeExerciseColumnsAreStored()
    {
        openDatabase();
        addLearner(QStringLiteral("ana"));
        QCOMPARE(awaitTask(LearnerSettingsRows::updateStudentBySlug(QStringLiteral("ana"), {{"online_eye_kinetics", "1"},
                                                                            {"online_eye_kinetics_program", "p2"}})),
                 1);
        awaitTask(LearnerSettingsRows::patchStudentOnlineSettingsUnlocked(false, extractOnlinePatch({{"online_eye_kinetics_program", " p3 "}}),
                                                         QStringLiteral("ana")));
        const QVariantMap row = learner(QStringLiteral("ana"));
        QCOMPARE(row.value("online_eye_kinetics").toString(), QStringLiteral("1"));
        QCOMPARE(row.value("online_eye_kinetics_program").toString(), QStringLiteral("p3"));
        QTRY_COMPARE(count(QStringLiteral("sync_queue")), 1);
    }

    // A null name breaks the column's NOT NULL constraint inside the locked write. The exception
    // has to reach the caller with SQLite's text, and the lock must not stay held.
    void databaseErrorsPassThroughTheLock()
    {
        openDatabase();
        addLearner(QStringLiteral("ana"));
        bool failed = false;
        try {
            awaitTask(LearnerSettingsRows::updateStudentBySlug(QStringLiteral("ana"), {{"name", QVariant()}}));
        } catch (const SqliteException &e) {
            QVERIFY2(e.message().contains(QStringLiteral("NOT NULL")), qPrintable(e.message()));
            failed = true;
        }
        QVERIFY(failed);
        // The lock was released: the next locked call runs.
        QCOMPARE(awaitTask(LearnerSettingsRows::updateStudentBySlug(QStringLiteral("ana"), {{"name", "Anna"}}, false), 2000), 1);
    }

    // RAISE(ABORT) undoes just the failed statement and leaves the surrounding transaction open. A
    // level of 2, not 6, therefore shows that the change to the learner row was not committed on
    // its own.
    void failedMirrorFailsTheWholeChange()
    {
        openDatabase();
        addLearner(QStringLiteral("ana"));
        QVERIFY(m_side->exec(QStringLiteral("CREATE TRIGGER refuse_settings BEFORE INSERT ON student_settings "
                                            "BEGIN SELECT RAISE(ABORT, 'settings refused'); END")));
        QVERIFY_THROWS_EXCEPTION(SqliteException, awaitTask(LearnerSettingsRows::updateStudentBySlug(QStringLiteral("ana"), {{"online_level", "6"}})));
        QCOMPARE(learner(QStringLiteral("ana")).value("online_level").toString(), QStringLiteral("2"));
        QCOMPARE(count(QStringLiteral("sync_queue")), 0);
        settle();
        QVERIFY(m_roster.synced.isEmpty());
    }

    // Dashboard settings reach the snapshot and trigger a roster sync, but no send is queued. The
    // log names the keys as passed in, so foo is listed there too.
    void dashboardSettingsRewriteTheSnapshotWithoutQueueing()
    {
        openDatabase();
        addLearner(QStringLiteral("ana"));
        LogCapture log;
        const QVariantMap settings{{"online_ticket_group", "G2"}, {"online_ticket_selected", 1}, {"foo", 1}};
        QCOMPARE(awaitTask(LearnerSettingsRows::saveStudentDashboardSettings(settings, QStringLiteral("ana"))), 1);
        // Written inside the call, not after it.
        QCOMPARE(objectOf(settingsRow(QStringLiteral("ana")).value("json")).value("online_ticket_group").toString(),
                 QStringLiteral("G2"));
        QVERIFY(log.contains(QStringLiteral(
            "💾 [saveStudentDashboardSettings] slug=ana keys=[foo, online_ticket_group, online_ticket_selected] updated=1")));
        QVERIFY(log.contains(QStringLiteral("🎟️ saved ticket row=")));
        QVERIFY(log.contains(QStringLiteral("\"online_ticket_group\":\"G2\"")));
        QTRY_COMPARE(m_roster.synced, QStringList{QStringLiteral("ana")});
        settle();
        QCOMPARE(count(QStringLiteral("sync_queue")), 0);

        QCOMPARE(awaitTask(LearnerSettingsRows::saveStudentDashboardSettings(settings, QStringLiteral("  "))), 0);
    }

    // In the first row language is changed and no learning_language is added. In the second row
    // learning_language and school_grade are updated where they stand, and language is added
    // beside them. Unrelated keys such as story stay.
    void profilePatchUpdatesBothTables_data()
    {
        QTest::addColumn<QString>("storedJson");
        QTest::addColumn<QVariantMap>("patch");
        QTest::addColumn<QVariantMap>("expectedJson");
        QTest::newRow("language only, store form")
            << R"({"language":"English","story":"A"})" << QVariantMap{{"learning_language", "Afrikaans"}}
            << QVariantMap{{"language", "Afrikaans"}, {"story", "A"}};
        QTest::newRow("grade and language, column form")
            << R"({"learning_language":"English","school_grade":"2"})"
            << QVariantMap{{"learning_language", "Afrikaans"}, {"school_grade", "R"}}
            << QVariantMap{{"learning_language", "Afrikaans"}, {"language", "Afrikaans"}, {"school_grade", "R"}};
    }
    void profilePatchUpdatesBothTables()
    {
        openDatabase();
        QFETCH(QString, storedJson);
        QFETCH(QVariantMap, patch);
        QFETCH(QVariantMap, expectedJson);
        addLearner(QStringLiteral("ana"));
        QVERIFY(m_side->exec(QStringLiteral("INSERT INTO student_settings (student_slug, json, updated_at) VALUES ('ana', ?, 42)"),
                             {storedJson}));
        int checks = 0;
        // The callback lets the caller stop a patch that is out of date. It runs once before the
        // transaction and once inside it, which gives the count of 2.
        awaitTask(LearnerSettingsRows::cacheStudentProfilePatch(QStringLiteral("ana"), patch, [&checks] { ++checks; }));
        QCOMPARE(checks, 2);
        const QVariantMap row = learner(QStringLiteral("ana"));
        for (auto it = patch.cbegin(); it != patch.cend(); ++it)
            QCOMPARE(row.value(it.key()), it.value());
        const QVariantMap settings = settingsRow(QStringLiteral("ana"));
        QCOMPARE(objectOf(settings.value("json")).toVariantMap(), expectedJson);
        // The old stamp 42 is kept: editing the profile does not make the settings look newer.
        QCOMPARE(settings.value("updated_at").toLongLong(), 42);
    }

    // The key name spoils the whole patch, so learning_language is not written either. Unreadable
    // stored settings stop the patch as well instead of being overwritten.
    void refusedProfilePatchWritesNothing_data()
    {
        QTest::addColumn<QVariantMap>("patch");
        QTest::addColumn<QString>("storedJson");
        QTest::addColumn<int>("failOnCheck");   // 0: the check never fails
        QTest::addColumn<QString>("message");
        QTest::newRow("other key") << QVariantMap{{"learning_language", "Afrikaans"}, {"name", "Bea"}} << "{}" << 0
                                   << "Only grade and language can be edited.";
        QTest::newRow("stale before the transaction") << QVariantMap{{"school_grade", "R"}} << "{}" << 1 << "stale";
        QTest::newRow("stale inside the transaction") << QVariantMap{{"school_grade", "R"}} << "{}" << 2 << "stale";
        QTest::newRow("stored settings unreadable") << QVariantMap{{"school_grade", "R"}} << "{oops" << 0 << "not valid JSON";
    }
    void refusedProfilePatchWritesNothing()
    {
        openDatabase();
        QFETCH(QVariantMap, patch);
        QFETCH(QString, storedJson);
        QFETCH(int, failOnCheck);
        QFETCH(QString, message);
        addLearner(QStringLiteral("ana"));
        QVERIFY(m_side->exec(QStringLiteral("INSERT INTO student_settings (student_slug, json, updated_at) VALUES ('ana', ?, 42)"),
                             {storedJson}));
        int checks = 0;
        // ++checks runs before the comparison, so calls count from 1: 1 throws before the
        // transaction, 2 throws inside it after the first check has passed, and 0 never matches.
        const auto requireCurrent = [&checks, failOnCheck] {
            if (++checks == failOnCheck)
                throw StateError(QStringLiteral("stale"));
        };
        QString error;
        try {
            awaitTask(LearnerSettingsRows::cacheStudentProfilePatch(QStringLiteral("ana"), patch, requireCurrent));
        } catch (const AppException &e) {
            error = e.message();
        }
        // If nothing was thrown, error is still empty and cannot contain the expected text, so no
        // separate flag is needed.
        QVERIFY2(error.contains(message), qPrintable(error));
        const QVariantMap row = learner(QStringLiteral("ana"));
        QCOMPARE(row.value("school_grade").toString(), QStringLiteral("3"));
        QCOMPARE(row.value("learning_language").toString(), QStringLiteral("English"));
        QCOMPARE(settingsRow(QStringLiteral("ana")).value("json").toString(), storedJson);
    }

    // Level, story and label are set together, so the label cannot keep naming the previous story.
    // The change then goes through outbox and roster.
    void finishedLessonMovesTheLearnerOn()
    {
        openDatabase();
        addLearner(QStringLiteral("ana"));
        awaitTask(LearnerSettingsRows::updateStudentOnlineStoryLevel(QStringLiteral("4"), QStringLiteral("ana"), QStringLiteral("THEOWL")));
        const QVariantMap row = learner(QStringLiteral("ana"));
        QCOMPARE(row.value("online_level").toString(), QStringLiteral("4"));
        QCOMPARE(row.value("online_story").toString(), QStringLiteral("THEOWL"));
        QCOMPARE(row.value("online_story_label").toString(), QStringLiteral("THEOWL"));
        QTRY_COMPARE(count(QStringLiteral("sync_queue")), 1);
        QTRY_COMPARE(m_roster.synced, QStringList{QStringLiteral("ana")});
        const QJsonObject payload = objectOf(outbox().value(0).value("payload_json"));
        QCOMPARE(payload.value("level").toString(), QStringLiteral("4"));
        QCOMPARE(payload.value("storyLabel").toString(), QStringLiteral("THEOWL"));
    }
};

KESTROVA_GUILESS_TEST_MAIN(StudentSettingsSnapshotTest)
#include "student_settings_snapshot_test.moc"
