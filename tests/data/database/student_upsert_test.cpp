/*
 * Checks how learners received from the API are stored in the students table, singly through
 * upsertStudentFromApi() and in bulk through storeStudentList(), and how they are read back by
 * key. A payload is first mapped to local columns with defaults and normalised values; the upsert
 * then inserts a row or merges into the stored one, holding back several columns while a settings
 * send for that learner is still queued. The database cases prepare and inspect rows over a second
 * connection, which can also play another writer. The list remembered by storeStudentList()
 * outlives a case, so cases that depend on it call forgetStoredListForTesting() first.
 */
#include "await_task.h"
#include "database_fixture.h"
#include "log_capture.h"
#include "test_environment.h"

#include "core/async.h"
#include "core/clock.h"
#include "data/database/learner_rows.h"
#include "data/database/sqlite_worker.h"

#include <QJsonObject>
#include <QTest>

namespace {
} // namespace

class StudentUpsertTest : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<DatabaseFixture> m_fixture;
    std::unique_ptr<SideConnection> m_side;

    void openDatabase()
    {
        m_fixture = std::make_unique<DatabaseFixture>();
        awaitTask(db().database());
        m_side = std::make_unique<SideConnection>(m_fixture->databasePath());
        Clock::setNow(QDateTime::fromString(kFixedNow, Qt::ISODateWithMs));
    }

    // updated_at holds the word before instead of a time, so a case can see whether the row was
    // stamped. The marks are counted after columns has been merged in, because a case may add a
    // column.
    void addLearner(const QString &slug, const QVariantMap &columns = {})
    {
        QVariantMap values{{"name", "Ana"}, {"school_grade", "2"}, {"slug", slug}, {"studentNumber", slug},
                           {"learning_language", "English"}, {"franchise_id", 5}, {"parent_id", 3},
                           {"avatar", "assets/avatar/cat.png"}, {"online_access", 0}, {"online_level", "3"},
                           {"online_story", ""}, {"updated_at", "before"}};
        values.insert(columns);
        QStringList marks(values.size(), QStringLiteral("?"));
        QVERIFY(m_side->exec(QStringLiteral("INSERT INTO students (%1) VALUES (%2)").arg(values.keys().join(", "), marks.join(", ")),
                             values.values()));
    }

    // The status is part of the id, as in q-anapending, so one learner can have several rows with
    // different status without a clash of ids.
    void queueSettings(const QString &slug, const QString &status)
    {
        QVERIFY(m_side->exec(QStringLiteral("INSERT INTO sync_queue (id, entity_type, entity_id, op, payload_json, status, "
                                            "created_at, updated_at) VALUES (?, 'student', ?, 'SAVE_STUDENT_SETTINGS', '{}', ?, 1, 1)"),
                             {QStringLiteral("q-") + slug + status, slug, status}));
    }

    QVariantMap learner(const QString &slug)
    {
        return m_side->rows(QStringLiteral("SELECT * FROM students WHERE slug = ?"), {slug}).value(0);
    }

    int learnerCount() { return m_side->value(QStringLiteral("SELECT COUNT(*) FROM students")).toInt(); }

    // Compares as text and ignores columns that are not listed. An integer 4 equals the text 4,
    // and a NULL column equals an empty string, so use it where the storage type does not matter.
    void compareColumns(const QVariantMap &row, const QVariantMap &expected)
    {
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QVERIFY2(row.value(it.key()).toString() == it.value().toString(),
                     qPrintable(QStringLiteral("%1: %2 != %3").arg(it.key(), row.value(it.key()).toString(), it.value().toString())));
    }

private Q_SLOTS:
    void cleanup()
    {
        m_side.reset();
        m_fixture.reset();
        Clock::reset();
    }

    void mapping_data()
    {
        QTest::addColumn<QVariantMap>("payload");
        QTest::addColumn<QVariantMap>("expected");
        // student_slug goes before slug, and studentNumber supplies the slug when it is the one
        // key sent. A separate number is kept under studentNumber; without one the slug is
        // repeated there.
        QTest::newRow("student_slug first, number separate")
            << QVariantMap{{"student_slug", "a"}, {"slug", "b"}, {"student_number", "N1"}}
            << QVariantMap{{"slug", "a"}, {"studentNumber", "N1"}};
        QTest::newRow("blank keys skipped") << QVariantMap{{"student_slug", "  "}, {"slug", " b "}}
                                            << QVariantMap{{"slug", "b"}, {"studentNumber", "b"}};
        QTest::newRow("only studentNumber") << QVariantMap{{"studentNumber", "S-9"}}
                                            << QVariantMap{{"slug", "S-9"}, {"studentNumber", "S-9"}};
        // Values outside the known sets are replaced, not passed on: an unknown language becomes
        // English and an unknown grade becomes empty. franchise_id is text, with -1 for no centre,
        // while parent_id is null when nothing is sent.
        QTest::newRow("defaults")
            << QVariantMap{{"slug", "x"}, {"learning_language", "Klingon"}, {"school_grade", "senior"}}
            << QVariantMap{{"name", "Student"}, {"status", "active"}, {"franchise_id", "-1"}, {"learning_language", "English"},
                           {"school_grade", ""}, {"parent_id", QVariant()}, {"avatar", ""}, {"online_access", 0},
                           {"birth_date", ""}, {"guardian_slug", ""}, {"parent_slug", ""}};
        QTest::newRow("canonical grade and language, camel centre")
            << QVariantMap{{"slug", "x"}, {"school_grade", "Grade 3"}, {"learning_language", " afr "}, {"franchiseId", 12}}
            << QVariantMap{{"school_grade", "3"}, {"learning_language", "Afrikaans"}, {"franchise_id", "12"}};
        // A bare file name gets the folder in front; a web address is kept, and the placeholder
        // picture counts as no avatar.
        QTest::newRow("avatar bare name") << QVariantMap{{"slug", "x"}, {"avatar", "fox.png"}}
                                          << QVariantMap{{"avatar", "assets/avatar/fox.png"}};
        QTest::newRow("avatar placeholder") << QVariantMap{{"slug", "x"}, {"student_avatar", "assets/png/student_avatar.png"}}
                                            << QVariantMap{{"avatar", ""}};
        QTest::newRow("avatar path kept") << QVariantMap{{"slug", "x"}, {"avatar", "https://cdn/x.png"}}
                                          << QVariantMap{{"avatar", "https://cdn/x.png"}};
        // The text YES turns access on, as do true and 1, while 2 and 1.0 give 0, so this is a
        // comparison with fixed values and not a test for non-zero.
        for (const auto &[name, value, flag] : {std::tuple{"access true", QVariant(true), 1}, std::tuple{"access 1", QVariant(1), 1},
                                                std::tuple{"access YES", QVariant("YES"), 1}, std::tuple{"access 2", QVariant("2"), 0},
                                                std::tuple{"access no", QVariant("no"), 0}, std::tuple{"access 1.0", QVariant("1.0"), 0},
                                                std::tuple{"access false", QVariant(false), 0}})
            QTest::newRow(name) << QVariantMap{{"slug", "x"}, {"online_access", value}} << QVariantMap{{"online_access", flag}};
        // A date alone becomes midnight with no zone mark, as no zone was given.
        QTest::newRow("date only") << QVariantMap{{"slug", "x"}, {"birth_date", "2015-04-09"}}
                                   << QVariantMap{{"birth_date", "2015-04-09T00:00:00.000"}};
        QTest::newRow("date-time with Z") << QVariantMap{{"slug", "x"}, {"unenrolled_at", "2024-01-02T03:04:05Z"}}
                                          << QVariantMap{{"unenrolled_at", "2024-01-02T03:04:05.000Z"}};
        // Times with an offset are converted, so 03:04:05 at +02:00 is stored as 01:04:05 with Z.
        QTest::newRow("offset becomes UTC") << QVariantMap{{"slug", "x"}, {"birth_date", "2024-01-02T03:04:05+02:00"}}
                                            << QVariantMap{{"birth_date", "2024-01-02T01:04:05.000Z"}};
        QTest::newRow("date text that does not parse") << QVariantMap{{"slug", "x"}, {"birth_date", "9 April"}}
                                                       << QVariantMap{{"birth_date", "9 April"}};
        QTest::newRow("parent id integer") << QVariantMap{{"slug", "x"}, {"parent_id", 7}} << QVariantMap{{"parent_id", sqlInteger(7)}};
        QTest::newRow("parent id text") << QVariantMap{{"slug", "x"}, {"parent_id", " 12 "}} << QVariantMap{{"parent_id", sqlInteger(12)}};
        // The parent id is an integer or null: the text 12 is trimmed and converted, while p7
        // gives null, not 7 or 0.
        QTest::newRow("parent id not a number") << QVariantMap{{"slug", "x"}, {"parent_id", "p7"}} << QVariantMap{{"parent_id", QVariant()}};
        QTest::newRow("guardian and parent slugs")
            << QVariantMap{{"slug", "x"}, {"guardianSlug", "g"}, {"parentSlug", "p"}}
            << QVariantMap{{"guardian_slug", "g"}, {"parent_slug", "p"}};
        // Either slug fills in for the other when just one is sent; with both present, as in the
        // row above, they stay apart.
        QTest::newRow("parent slug stands in for guardian") << QVariantMap{{"slug", "x"}, {"parent_slug", "p"}}
                                                            << QVariantMap{{"guardian_slug", "p"}, {"parent_slug", "p"}};
        QTest::newRow("guardian stands in for parent") << QVariantMap{{"slug", "x"}, {"guardian_slug", "g"}}
                                                       << QVariantMap{{"guardian_slug", "g"}, {"parent_slug", "g"}};
    }
    void mapping()
    {
        QFETCH(QVariantMap, payload);
        QFETCH(QVariantMap, expected);
        const QVariantMap mapped = LearnerRows::mapApiStudentToLocal(payload);
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QCOMPARE(mapped.value(it.key()), it.value());
    }

    // Without a usable key there is no learner to find or create, so mapping yields an empty map
    // and the upsert returns false after a warning. The log shows the raw value: null when there
    // is no key, and otherwise the two blanks untrimmed.
    void payloadWithoutLearner_data()
    {
        QTest::addColumn<QVariantMap>("payload");
        QTest::addColumn<QString>("logged");
        QTest::newRow("no key") << QVariantMap{{"name", "Ana"}, {"online_level", "4"}} << "(slug=null)";
        QTest::newRow("blank keys") << QVariantMap{{"slug", "  "}, {"studentNumber", ""}} << "(slug=  )";
    }
    void payloadWithoutLearner()
    {
        openDatabase();
        QFETCH(QVariantMap, payload);
        QFETCH(QString, logged);
        QVERIFY(LearnerRows::mapApiStudentToLocal(payload).isEmpty());
        LogCapture log;
        QVERIFY(!awaitTask(LearnerRows::upsertStudentFromApi(payload, QStringLiteral("12"))));
        QVERIFY(log.contains(QStringLiteral("⚠️ upsertStudentFromApi skipped empty payload ") + logged));
        QCOMPARE(learnerCount(), 0);
    }

    // A centre passed by the caller beats the one in the payload and is trimmed, so 12 wins over
    // 8. A blank one counts as not given and leaves the 8.
    void newLearner_data()
    {
        QTest::addColumn<QString>("centre");
        QTest::addColumn<QString>("franchise");
        QTest::newRow("payload centre") << "" << "8";
        QTest::newRow("caller's centre") << " 12 " << "12";
    }
    void newLearner()
    {
        openDatabase();
        QFETCH(QString, centre);
        QFETCH(QString, franchise);
        const QVariantMap payload{{"slug", "ana"}, {"name", "Ana"}, {"franchise_id", 8}, {"online_access", "Yes"},
                                  {"parent_id", "4"}, {"online_level", "4"}, {"online_reading_speed", "150"},
                                  {"online_ticket_selected", 1}, {"narration_enabled", true}, {"narration_language", "Afrikaans"},
                                  {"online_eye_kinetics", "1"}};
        QVERIFY(awaitTask(LearnerRows::upsertStudentFromApi(payload, centre)));
        // Identity columns and online settings end up in one row. online_ticket_selected and
        // narration_enabled read 0 although the payload sends 1 and true, while narration_language
        // and the reading speed are taken over.
        compareColumns(learner("ana"), {{"studentNumber", "ana"}, {"name", "Ana"}, {"franchise_id", franchise},
                                        {"status", "active"}, {"parent_id", "4"}, {"online_access", "1"},
                                        {"online_level", "4"}, {"online_reading_speed", "150"}, {"narration_language", "Afrikaans"},
                                        {"online_eye_kinetics", "1"}, {"online_ticket_selected", "0"},
                                        {"narration_enabled", "0"}, {"created_at", kFixedNow}, {"updated_at", kFixedNow}});
    }

    // Stored: Ana, grade 2 (or none), centre 5, parent 3, cat avatar, no access, level 3, no story.
    void knownLearner_data()
    {
        QTest::addColumn<QString>("queueStatus");   // "" for no queue row
        QTest::addColumn<QString>("storedGrade");
        QTest::addColumn<QVariantMap>("expected");
        // sent is the payload written through in full, which applies when no settings send is
        // waiting.
        const QVariantMap sent{{"name", "Anna"}, {"franchise_id", "7"}, {"parent_id", "9"}, {"school_grade", "4"},
                               {"avatar", "assets/avatar/dog.png"}, {"online_access", "1"}, {"online_level", "6"},
                               {"online_story", "THEFOX"}};
        // kept protects local values while a send is outstanding: centre, parent, grade, avatar,
        // access and level stay as stored. The name is still refreshed, and the story is filled
        // because the stored one is empty.
        const QVariantMap kept{{"name", "Anna"}, {"franchise_id", "5"}, {"parent_id", "3"}, {"school_grade", "2"},
                               {"avatar", "assets/avatar/cat.png"}, {"online_access", "0"}, {"online_level", "3"},
                               {"online_story", "THEFOX"}};
        QVariantMap filled = kept;
        filled.insert("school_grade", "4");
        QTest::newRow("not pending") << "" << "2" << sent;
        QTest::newRow("only a done queue row") << "done" << "2" << sent;
        QTest::newRow("pending") << "pending" << "2" << kept;
        // A failed send has not been completed either, so the local values still need protecting;
        // a done one no longer holds anything back.
        QTest::newRow("failed counts as pending") << "failed" << "2" << kept;
        QTest::newRow("pending, empty grade filled") << "pending" << "" << filled;
    }
    void knownLearner()
    {
        openDatabase();
        QFETCH(QString, queueStatus);
        QFETCH(QString, storedGrade);
        QFETCH(QVariantMap, expected);
        addLearner("ana", {{"school_grade", storedGrade}});
        if (!queueStatus.isEmpty())
            queueSettings("ana", queueStatus);
        const QVariantMap payload{{"slug", "ana"}, {"name", "Anna"}, {"franchise_id", "7"}, {"parent_id", 9},
                                  {"school_grade", "Grade 4"}, {"avatar", "dog.png"}, {"online_access", true},
                                  {"online_level", "6"}, {"online_story", "THEFOX"}};
        QVERIFY(awaitTask(LearnerRows::upsertStudentFromApi(payload)));
        const QVariantMap row = learner("ana");
        compareColumns(row, expected);
        QCOMPARE(row.value("updated_at").toString(), kFixedNow);
        QCOMPARE(learnerCount(), 1);
    }

    // The comparison uses mapped values, so the name with blanks around it and the bare cat.png
    // equal what is stored. A missing parent_id maps to null and a centre of -1 means none, yet
    // neither may count as a change against the stored 3 and 5.
    void unchangedLearnerKeepsItsStamp()
    {
        openDatabase();
        addLearner("ana");
        // The same identity, the same avatar in its bare form, a centre of "-1" and no online keys.
        QVERIFY(awaitTask(LearnerRows::upsertStudentFromApi({{"slug", "ana"}, {"name", " Ana "}, {"avatar", "cat.png"}, {"franchise_id", -1}})));
        QCOMPARE(learner("ana").value("updated_at").toString(), QStringLiteral("before"));
    }

    // Level and speed from a readable snapshot win over the payload: 8 over 6, and readingWpm 180
    // over online_reading_speed 150. A snapshot that cannot be parsed or a missing table counts as
    // no snapshot; the payload applies and the upsert still succeeds.
    void storedSnapshot_data()
    {
        QTest::addColumn<QString>("settingsSetup");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("readingSpeed");
        QTest::newRow("snapshot beats payload")
            << R"(INSERT INTO student_settings VALUES ('ana', '{"online_level":"8","readingWpm":180}', 1))" << "8" << "180";
        QTest::newRow("unreadable json") << "INSERT INTO student_settings VALUES ('ana', '{oops', 1)" << "6" << "150";
        QTest::newRow("settings table gone") << "DROP TABLE student_settings" << "6" << "150";
    }
    void storedSnapshot()
    {
        openDatabase();
        QFETCH(QString, settingsSetup);
        QFETCH(QString, level);
        QFETCH(QString, readingSpeed);
        addLearner("ana");
        QVERIFY(m_side->exec(settingsSetup));
        QVERIFY(awaitTask(LearnerRows::upsertStudentFromApi({{"slug", "ana"}, {"online_level", "6"}, {"online_reading_speed", 150}})));
        const QVariantMap row = learner("ana");
        QCOMPARE(row.value("online_level").toString(), level);
        QCOMPARE(row.value("online_reading_speed").toString(), readingSpeed);
    }

    // bea arrives with a number that ana already holds. The call still returns true, but no row
    // for bea is made, and neither her name nor level 9 ends up on ana's row.
    void numberOfAnotherLearnerChangesNothing()
    {
        openDatabase();
        addLearner("ana", {{"studentNumber", "S1"}});
        QVERIFY(awaitTask(LearnerRows::upsertStudentFromApi({{"slug", "bea"}, {"studentNumber", "S1"}, {"name", "Bea"}, {"online_level", "9"}})));
        compareColumns(learner("ana"), {{"name", "Ana"}, {"online_level", "3"}, {"updated_at", "before"}});
        QCOMPARE(learnerCount(), 1);
    }

    // holder keeps the write lock until release completes, so both upserts are started and left
    // waiting behind it. If the second looked for the learner before getting the lock, it would
    // find no row and take the path of a new learner.
    void upsertsOfOneLearnerRunInTurn()
    {
        openDatabase();
        SharedResult<> release;
        auto holder = withDbWriteLock([release](DbWriteScope) -> QCoro::Task<> { co_await release; });
        auto first = LearnerRows::upsertStudentFromApi({{"slug", "ana"}, {"name", "Ana"}, {"school_grade", "2"}});
        auto second = LearnerRows::upsertStudentFromApi({{"slug", "ana"}, {"school_grade", "Grade 4"}});
        QTest::qWait(50);
        QCOMPARE(learnerCount(), 0);
        release.complete();
        awaitTask(std::move(holder));
        QVERIFY(awaitTask(std::move(first)));
        QVERIFY(awaitTask(std::move(second)));
        // The second found the first one's row: no rename to "Student", the grade refreshed.
        compareColumns(learner("ana"), {{"name", "Ana"}, {"school_grade", "4"}});
        QCOMPARE(learnerCount(), 1);
    }

    // A list stored again is compared again unless nothing of the learners changed since it was
    // stored; either way the rows end as a store compared in full leaves them.
    void storedListComparedAgainAfterAnyChange_data()
    {
        QTest::addColumn<QString>("between"); // over a second connection
        QTest::addColumn<bool>("unchanged");
        QTest::newRow("nothing") << QString() << true;
        QTest::newRow("learner deleted") << "DELETE FROM students WHERE slug = 'bea'" << false;
        QTest::newRow("learner edited") << "UPDATE students SET name = 'Other', online_level = '1' WHERE slug = 'ana'" << false;
        // The saved level 8 beats the list's 4, so skipping the comparison here would leave the
        // old level in the row.
        QTest::newRow("settings saved") << R"(INSERT INTO student_settings VALUES ('ana', '{"online_level":"8"}', 2))" << false;
        // A waiting send alters which columns may be overwritten, so it has to trigger a new
        // comparison even though no learner row changed.
        QTest::newRow("settings send queued")
            << "INSERT INTO sync_queue (id, entity_type, entity_id, op, payload_json, status, created_at, updated_at) "
               "VALUES ('q1', 'student', 'ana', 'SAVE_STUDENT_SETTINGS', '{}', 'pending', 1, 1)"
            << false;
        // This row is about a result, not a learner's settings, so the shortcut still holds.
        QTest::newRow("another outbox row")
            << "INSERT INTO sync_queue (id, entity_type, entity_id, op, payload_json, status, created_at, updated_at) "
               "VALUES ('q2', 'result', 'r1', 'SAVE_RESULT', '{}', 'pending', 1, 1)"
            << true;
    }
    void storedListComparedAgainAfterAnyChange()
    {
        QFETCH(QString, between);
        QFETCH(bool, unchanged);
        openDatabase();
        // The remembered list belongs to the process, not to the database file, so one left by an
        // earlier row must be dropped first.
        LearnerRows::forgetStoredListForTesting();
        const QList<QJsonObject> list = {QJsonObject{{"slug", "ana"}, {"name", "Ana"}, {"online_level", "4"}},
                                         QJsonObject{{"slug", "bea"}, {"name", "Bea"}, {"school_grade", "3"}}};
        const LearnerRows::StoredLearnerRows first = awaitTask(LearnerRows::storeStudentList(list, "C1"));
        QCOMPARE(first.changed, (QStringList{"ana", "bea"}));
        QVERIFY(!first.unchanged);
        if (!between.isEmpty())
            QVERIFY(m_side->exec(between));

        const LearnerRows::StoredLearnerRows again = awaitTask(LearnerRows::storeStudentList(list, "C1"));
        QCOMPARE(again.unchanged, unchanged);
        QCOMPARE(again.stored, 2);
        if (unchanged)
            QVERIFY(again.changed.isEmpty());
        const QString all = QStringLiteral("SELECT * FROM students ORDER BY slug");
        const QList<QVariantMap> rows = m_side->rows(all);
        QCOMPARE(rows.size(), 2);
        // Forgetting the list forces a full comparison of the same data. That it changes nothing
        // shows that the previous call left the rows complete, whether it took the shortcut or
        // not.
        LearnerRows::forgetStoredListForTesting();
        const LearnerRows::StoredLearnerRows full = awaitTask(LearnerRows::storeStudentList(list, "C1"));
        QVERIFY(!full.unchanged);
        QVERIFY(full.changed.isEmpty());
        QCOMPARE(m_side->rows(all), rows);
    }

    // Learners read again by the same keys: any change since the last read is seen.
    void keyedReadSeesChangesOverAnotherConnection_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("nothing") << QString() << "name" << QStringList{"Ana", "Ana"};
        QTest::newRow("row deleted") << "DELETE FROM students WHERE slug = 'bea'" << "name" << QStringList{"Ana"};
        QTest::newRow("row edited") << "UPDATE students SET name = 'Anna' WHERE slug = 'ana'" << "name" << QStringList{"Anna", "Ana"};
        // Existing rows take the default of the added column, so Nix must appear for both; a row
        // layout remembered from the first read would lack it.
        QTest::newRow("column added") << "ALTER TABLE students ADD COLUMN nickname TEXT DEFAULT 'Nix'" << "nickname"
                                      << QStringList{"Nix", "Nix"};
    }
    void keyedReadSeesChangesOverAnotherConnection()
    {
        QFETCH(QString, change);
        QFETCH(QString, column);
        QFETCH(QStringList, names);
        openDatabase();
        addLearner("ana");
        addLearner("bea", {{"studentNumber", "B1"}});
        // One learner is asked for by slug and one by studentNumber, so both ways of matching are
        // covered.
        const QStringList keys{"ana", "B1"};
        const auto namesOf = [&column](const QList<QVariantMap> &rows) {
            QMap<QString, QString> bySlug;
            for (const QVariantMap &row : rows)
                bySlug.insert(row.value("slug").toString(), row.value(column).toString());
            return bySlug.values();
        };
        // The first read is there so that anything kept from it, such as a prepared query or rows,
        // would show as a stale answer in the second.
        QCOMPARE(awaitTask(LearnerRows::getStudentsBySlugs(keys)).size(), 2);
        if (!change.isEmpty())
            QVERIFY(m_side->exec(change));
        QCOMPARE(namesOf(awaitTask(LearnerRows::getStudentsBySlugs(keys))), names);
    }

    // Steps through what may count as already stored. A list whose write failed must not, or its
    // learners would stay missing on the next attempt; nor may the same list under another centre.
    void storedListAfterAFailureOrAnotherList()
    {
        openDatabase();
        LearnerRows::forgetStoredListForTesting();
        const QList<QJsonObject> list = {QJsonObject{{"slug", "ana"}, {"name", "Ana"}}};
        SqliteWorker::failWriteForTesting(1);
        QVERIFY_THROWS_EXCEPTION(SqliteException, awaitTask(LearnerRows::storeStudentList(list, "C1")));
        QCOMPARE(learnerCount(), 0);
        // The list that failed is compared in full, and only then counts as stored.
        LearnerRows::StoredLearnerRows stored = awaitTask(LearnerRows::storeStudentList(list, "C1"));
        QVERIFY(!stored.unchanged);
        QCOMPARE(stored.changed, QStringList{"ana"});
        QVERIFY(awaitTask(LearnerRows::storeStudentList(list, "C1")).unchanged);
        // Another centre or another list is compared in full.
        QVERIFY(!awaitTask(LearnerRows::storeStudentList(list, "C2")).unchanged);
        const QList<QJsonObject> renamed = {QJsonObject{{"slug", "ana"}, {"name", "Anna"}}};
        stored = awaitTask(LearnerRows::storeStudentList(renamed, "C2"));
        QVERIFY(!stored.unchanged);
        QCOMPARE(learner("ana").value("name").toString(), QStringLiteral("Anna"));
        // A learner written by this process as well.
        QVERIFY(awaitTask(LearnerRows::storeStudentList(renamed, "C2")).unchanged);
        // This write goes through the code under test, not the second connection, and has to end
        // the shortcut too. The next store then puts Anna back over Other.
        QVERIFY(awaitTask(LearnerRows::upsertStudentFromApi({{"slug", "ana"}, {"name", "Other"}})));
        QVERIFY(!awaitTask(LearnerRows::storeStudentList(renamed, "C2")).unchanged);
        QCOMPARE(learner("ana").value("name").toString(), QStringLiteral("Anna"));
    }

    // The new row is made with INSERT, which the trigger lets through; the online settings follow
    // as a separate UPDATE and are refused. The error reaches the caller, but the identity row
    // stays, with its level still unset. bea sends no online settings, so her upsert gets past the
    // trigger and can show that the lock is free.
    void failingPatchKeepsTheIdentityRow()
    {
        openDatabase();
        QVERIFY(m_side->exec("CREATE TRIGGER refuse_patch BEFORE UPDATE ON students BEGIN SELECT RAISE(ABORT, 'patch refused'); END"));
        QString error;
        try {
            awaitTask(LearnerRows::upsertStudentFromApi({{"slug", "ana"}, {"name", "Ana"}, {"online_level", "4"}}));
        } catch (const SqliteException &e) {
            error = e.message();
        }
        QVERIFY2(error.contains("patch refused"), qPrintable(error));
        compareColumns(learner("ana"), {{"name", "Ana"}, {"online_level", ""}});
        // The lock was released with the error.
        QVERIFY(awaitTask(LearnerRows::upsertStudentFromApi({{"slug", "bea"}}), 2000));
    }
};

KESTROVA_GUILESS_TEST_MAIN(StudentUpsertTest)
#include "student_upsert_test.moc"
