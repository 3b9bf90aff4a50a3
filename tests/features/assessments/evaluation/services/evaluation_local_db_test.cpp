/*
 * Checks that the evaluation store keeps sessions faithfully in SQLite, copes with older or
 * damaged rows and finds a learner's sessions under each of their ids. Each test gets a fresh
 * fixture, a store on the shared local database and a second connection to the same file. Tests
 * usually write through the store and read the raw row through the second connection, or plant raw
 * data there and read it through the store. The store's tasks are awaited one at a time, so a test
 * runs as plain sequential code.
 */
#include "await_task.h"
#include "data/database/local_database.h"
#include "database_fixture.h"
#include "test_environment.h"

#include "core/app_exception.h"
#include "core/clock.h"
#include "features/assessments/evaluation/services/evaluation_local_db.h"

#include <QTest>

#include <memory>

namespace {
// The milliseconds matter: the raw lastUpdated column is later compared with this exact text, so a
// store that dropped the .123 would fail.
const QString kStart = QStringLiteral("2025-03-07T14:05:09.123");

// Gives the sessions distinct, predictable ages, since the lists are ordered by lastUpdated. For
// example, storeTime(5) is 14:10:09.123 on the same day.
QDateTime storeTime(int minutes)
{
    return QDateTime::fromString(kStart, Qt::ISODateWithMs).addSecs(minutes * 60);
}

// Builds a session with many kinds of value filled in: text, enums, numbers, booleans, lists, a
// map, sections and a report. A later minutes value makes the session newer, which decides its
// place in lists and whether it is the latest.
EvaluationSession storedSession(const QString &id, const QString &studentId, int minutes = 0)
{
    EvaluationSession s = EvaluationSession::initial(id, studentId, 3, QStringLiteral("Ana"));
    QMap<EvaluationSectionType, EvaluationSectionData> sections = s.sections;
    // Only the reading section is changed; the others keep what initial() gave them, so the round
    // trip covers filled and untouched sections together.
    sections[EvaluationSectionType::reading] = sections[EvaluationSectionType::reading].copyWith(true, QList<double>{96.5}, 96.5);
    EvaluationReport report;
    report.speedWpm = 96.5;
    report.auditoryBand = QStringLiteral("1+");
    // One boolean is false and the other true on purpose, while dominantHand is left unset. The
    // raw row can then show that false is stored as 0 and stays distinct from an absent value,
    // which is NULL.
    return s.copyWith({
        .zentaroStudentSlug = QStringLiteral("ana-z"),
        .path = EvaluationPath::basicSkills,
        .oneMinuteReadingScore = 30,
        .gradedReadingSpeed = 96.5,
        .readingLevelUsed = 4,
        .formPerceptionInputs = QList<int>{1, 2},
        .formPerceptionTotal = 3,
        .sequenceInputs = QList<int>{3},
        .dominantEye = QStringLiteral("L"),
        .crossDominance = false,
        .wilkinsTest = true,
        .spacialRelationsInputs = QList<int>{0, 1},
        .infoCurrentComprehension = 62.5,
        .infoFeedback = QStringLiteral("Steady"),
        .infoExtras = QMap<QString, QString>{{QStringLiteral("startedAt"), QStringLiteral("09:15")}},
        .sections = sections,
        .report = report,
        .reportGenerated = true,
        .lastUpdated = storeTime(minutes),
    });
}

// Keeps the order of the sessions, so comparing the result checks the sorting as well as the
// membership.
QStringList idsOf(const QList<EvaluationSession> &sessions)
{
    QStringList ids;
    for (const EvaluationSession &session : sessions)
        ids.append(session.id);
    return ids;
}
} // namespace

class EvaluationLocalDbTest : public QObject
{
    Q_OBJECT
private:
    // Supplies the path of the database file, so it is created before the two members below and
    // released after them.
    std::unique_ptr<DatabaseFixture> m_fixture;
    // Reaches the file without going through the store, to plant rows the store would not write
    // itself and to see the raw column values.
    std::unique_ptr<SideConnection> m_side;
    std::unique_ptr<EvaluationLocalDb> m_store;

    // These wrappers wait for the store's task and return its result. An exception raised by the
    // task comes out of the call as well, which the unreadable row test relies on when it catches
    // StateError around load().
    void save(const EvaluationSession &session) { awaitTask(m_store->saveSession(session)); }
    std::optional<EvaluationSession> load(const QString &id) { return awaitTask(m_store->loadSession(id)); }
    QList<EvaluationSession> listAll() { return awaitTask(m_store->listAll()); }
    QList<EvaluationSession> listFor(const QString &id) { return awaitTask(m_store->listForStudent(id)); }

    // A learner row the aliases are looked up in.
    void addStudent(const QString &slug, const QString &number)
    {
        // Only the slug and the student number vary, because those are the two aliases under test;
        // the remaining values are fixed filler for the row.
        QVERIFY(m_side->exec(QStringLiteral("INSERT INTO students (name, school_grade, slug, studentNumber, learning_language, "
                                            "franchise_id) VALUES ('Ana', '3', ?, ?, 'af', 1)"),
                             {slug, number}));
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<DatabaseFixture>();
        // The shared database is opened before the side connection, so that connection meets a
        // file that is already set up.
        awaitTask(LocalDatabase::instance().database());
        m_side = std::make_unique<SideConnection>(m_fixture->databasePath());
        m_store = std::make_unique<EvaluationLocalDb>(LocalDatabase::instance());
        // Pins the current time for code that asks Clock; cleanup() has to undo it, or the fixed
        // time would leak into later tests.
        Clock::setNow(storeTime(0));
    }

    void cleanup()
    {
        // Users of the database go first and the fixture last, the reverse of init().
        m_store.reset();
        m_side.reset();
        m_fixture.reset();
        Clock::reset();
    }

    void firstGenerationTableGainsTheLaterColumns()
    {
        // Creates the seven-column form of the table before the store has run any operation. This
        // plain CREATE TABLE would fail if the table already existed, so opening the database
        // alone must not create it.
        QVERIFY(m_side->exec(QStringLiteral("CREATE TABLE evaluations (id TEXT PRIMARY KEY, studentId TEXT NOT NULL, "
                                            "grade INTEGER NOT NULL, sections_json TEXT NOT NULL, report_json TEXT, "
                                            "reportGenerated INTEGER NOT NULL DEFAULT 0, lastUpdated TEXT NOT NULL)")));
        // The values are positional and must follow the seven columns above: id, studentId, grade,
        // sections, report, reportGenerated, lastUpdated.
        QVERIFY(m_side->exec(QStringLiteral("INSERT INTO evaluations VALUES ('old-1', 'ana', 2, "
                                            "'{\"reading\": {\"type\": \"reading\", \"inputs\": [70], \"total\": 70}}', "
                                            "NULL, 1, '2024-11-02T08:30:00')")));

        // This first operation is what upgrades the table, so the column checks must come after
        // it.
        const std::optional<EvaluationSession> old = load(QStringLiteral("old-1"));
        QVERIFY(old);
        const QStringList columns = m_side->columns(QStringLiteral("evaluations"));
        // Seven original columns plus 38 added ones. The last name is checked too, because added
        // columns are appended in order.
        QCOMPARE(columns.size(), 45);
        QCOMPARE(columns.last(), QStringLiteral("infoExtrasJson"));
        // SQLite reports a column default as the text of its SQL expression, so the inner quotes
        // belong to the expected value.
        QCOMPARE(m_side->columnDefault(QStringLiteral("evaluations"), QStringLiteral("syncStatus")).toString(),
                 QStringLiteral("'pending'"));
        // Values the old row never had are filled on reading: English, the scientific path and a
        // pending sync. A new session from storedSession() is saved as af instead, so the two
        // defaults differ.
        QCOMPARE(old->language, AppLanguage::en);
        QCOMPARE(old->path, EvaluationPath::scientific);
        QCOMPARE(old->syncStatus, QStringLiteral("pending"));
        QCOMPARE(old->grade, 2);
        QCOMPARE(old->sections.value(EvaluationSectionType::reading).inputs, QList<double>{70});
        // The stored JSON names one section, yet eight come back: the missing ones are filled in
        // around the stored reading section.
        QCOMPARE(old->sections.size(), 8);
        QVERIFY(old->infoExtras.isEmpty() && old->formPerceptionInputs.isEmpty());
        // Only the stored 1 reads as a generated report.
        QVERIFY(old->reportGenerated);
        QCOMPARE(old->lastUpdated, QDateTime::fromString(QStringLiteral("2024-11-02T08:30:00"), Qt::ISODate));
        // A count of exactly one shows that the upgrade also created each index.
        for (const char *index : {"idx_evaluations_studentId", "idx_evaluations_lastUpdated"})
            QCOMPARE(m_side->value(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = ?"), {QString::fromLatin1(index)}).toInt(), 1);
        // The checks run again before every operation without harm.
        QCOMPARE(idsOf(listAll()), QStringList{QStringLiteral("old-1")});
    }

    void savedSessionReadsBackWhole()
    {
        const EvaluationSession first = storedSession(QStringLiteral("e-1"), QStringLiteral("ana"));
        save(first);
        QCOMPARE(load(QStringLiteral("e-1")), std::optional<EvaluationSession>(first));
        // Looks past the store at the raw values, because a matching pair of mistakes in writing
        // and reading would still pass the comparison above.
        const QVariantMap row = m_side->rows(QStringLiteral("SELECT * FROM evaluations")).value(0);
        QCOMPARE(row.value(QStringLiteral("crossDominance")).toInt(), 0);
        QCOMPARE(row.value(QStringLiteral("wilkinsTest")).toInt(), 1);
        QVERIFY(row.value(QStringLiteral("dominantHand")).isNull());
        QCOMPARE(row.value(QStringLiteral("language")).toString(), QStringLiteral("af"));
        QCOMPARE(row.value(QStringLiteral("path")).toString(), QStringLiteral("basicSkills"));
        QCOMPARE(row.value(QStringLiteral("formPerceptionInputs")).toString(), QStringLiteral("[1,2]"));
        QCOMPARE(row.value(QStringLiteral("infoExtrasJson")).toString(), QStringLiteral("{\"startedAt\":\"09:15\"}"));
        QCOMPARE(row.value(QStringLiteral("lastUpdated")).toString(), kStart);

        // A second save of the id replaces the whole row.
        const EvaluationSession second = first.copyWith({.remoteEvaluationSlug = QStringLiteral("ev-1"),
                                                         .crossDominance = std::nullopt,
                                                         .report = std::nullopt,
                                                         .lastUpdated = storeTime(5)});
        // Assigning std::nullopt in copyWith clears a field, while leaving it out keeps the old
        // value. The second save must therefore write NULL over the earlier report instead of
        // leaving the old text behind.
        save(second);
        QCOMPARE(m_side->value(QStringLiteral("SELECT count(*) FROM evaluations")).toInt(), 1);
        QCOMPARE(load(QStringLiteral("e-1")), std::optional<EvaluationSession>(second));
        QVERIFY(m_side->value(QStringLiteral("SELECT report_json FROM evaluations")).isNull());
        // An unknown id is an empty result, not an error; errors are kept for rows that exist but
        // cannot be read.
        QCOMPARE(load(QStringLiteral("missing")), std::nullopt);
    }

    void badInputListEmptiesOnlyThatList_data()
    {
        QTest::addColumn<QString>("stored");
        // One wrong element empties the whole list: the valid 1 is not kept.
        QTest::newRow("text element") << "[1, \"x\"]";
        QTest::newRow("not a list") << "{\"a\": 1}";
        QTest::newRow("not JSON") << "1,2";
    }

    void badInputListEmptiesOnlyThatList()
    {
        QFETCH(QString, stored);
        const EvaluationSession saved = storedSession(QStringLiteral("e-1"), QStringLiteral("ana"));
        save(saved);
        // infoExtrasJson becomes valid JSON of the wrong kind, a list where a map is expected.
        // With a single row in the table, no WHERE is needed.
        QVERIFY(m_side->exec(QStringLiteral("UPDATE evaluations SET formPerceptionInputs = ?, infoExtrasJson = '[1]'"), {stored}));
        const std::optional<EvaluationSession> read = load(QStringLiteral("e-1"));
        QVERIFY(read);
        QVERIFY(read->formPerceptionInputs.isEmpty());
        QVERIFY(read->infoExtras.isEmpty());
        // Puts the two emptied fields back and compares everything else, which proves the damage
        // did not spread to other fields.
        QCOMPARE(read->copyWith({.formPerceptionInputs = saved.formPerceptionInputs, .infoExtras = saved.infoExtras}), saved);
    }

    void unreadableRowFailsLoadAndIsSkippedInLists_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("stored");
        QTest::newRow("sections not JSON") << "sections_json" << "sections!";
        QTest::newRow("report not JSON") << "report_json" << "{broken";
        // SQLite keeps text that it cannot convert even in an INTEGER column, so the update
        // succeeds and the problem shows up on reading.
        QTest::newRow("text grade") << "grade" << "third";
        QTest::newRow("text score") << "oneMinuteReadingScore" << "many";
        // This one parses as JSON, but inputs is text instead of a list. Unlike a bad
        // formPerceptionInputs list, it makes the whole row unreadable.
        QTest::newRow("malformed section") << "sections_json" << "{\"reading\": {\"inputs\": \"fast\"}}";
    }

    void unreadableRowFailsLoadAndIsSkippedInLists()
    {
        QFETCH(QString, column);
        QFETCH(QString, stored);
        // The bad row is ten minutes newer than the good one, so it is the latest for this
        // learner.
        save(storedSession(QStringLiteral("bad"), QStringLiteral("ana"), 10));
        save(storedSession(QStringLiteral("good"), QStringLiteral("ana"), 0));
        // The column is one of the table's own names, written here by the test.
        QVERIFY(m_side->exec(QStringLiteral("UPDATE evaluations SET %1 = ? WHERE id = 'bad'").arg(column), {stored}));

        try {
            load(QStringLiteral("bad"));
            // Reached only if load() returns normally.
            QFAIL("an unreadable row was read");
        } catch (const StateError &error) {
            QCOMPARE(error.message(), QStringLiteral("The saved evaluation could not be read."));
        }
        // The latest row is the bad one, and the call must fail instead of quietly falling back to
        // the older good session.
        QVERIFY_THROWS_EXCEPTION(StateError, awaitTask(m_store->loadLatestForStudent(QStringLiteral("ana"))));
        QCOMPARE(idsOf(listAll()), QStringList{QStringLiteral("good")});
        QCOMPARE(idsOf(listFor(QStringLiteral("ana"))), QStringList{QStringLiteral("good")});
        QVERIFY(load(QStringLiteral("good")));
    }

    void learnerIsFoundUnderEveryAlias()
    {
        // Links the two ids below to one learner; without this row they would count as unrelated.
        addStudent(QStringLiteral("ana-slug"), QStringLiteral("S-100"));
        save(storedSession(QStringLiteral("by-slug"), QStringLiteral("ana-slug"), 1));
        save(storedSession(QStringLiteral("by-number"), QStringLiteral("S-100"), 3));
        save(storedSession(QStringLiteral("other"), QStringLiteral("ben"), 9));
        save(storedSession(QStringLiteral("blank"), QString(), 2));

        // Newest first: minute 3 comes before minute 1. Either alias must give the same list.
        const QStringList both{QStringLiteral("by-number"), QStringLiteral("by-slug")};
        QCOMPARE(idsOf(listFor(QStringLiteral("S-100"))), both);
        // The spaces around the id are trimmed before the lookup.
        QCOMPARE(idsOf(listFor(QStringLiteral(" ana-slug "))), both);
        QCOMPARE(awaitTask(m_store->loadLatestForStudent(QStringLiteral("ana-slug")))->id, QStringLiteral("by-number"));
        QCOMPARE(idsOf(listFor(QStringLiteral("ben"))), QStringList{QStringLiteral("other")});
        // After trimming nothing is left, and that matches only the session saved without a
        // student id, not every session.
        QCOMPARE(idsOf(listFor(QStringLiteral("   "))), QStringList{QStringLiteral("blank")});
        QCOMPARE(awaitTask(m_store->loadLatestForStudent(QStringLiteral("nobody"))), std::nullopt);
        // Minutes 9, 3, 2 and 1, so the order is by time and not by the order of saving.
        QCOMPARE(idsOf(listAll()),
                 (QStringList{QStringLiteral("other"), QStringLiteral("by-number"), QStringLiteral("blank"), QStringLiteral("by-slug")}));

        // Without the learner table only the given id is searched.
        QVERIFY(m_side->exec(QStringLiteral("ALTER TABLE students RENAME TO students_gone")));
        QCOMPARE(idsOf(listFor(QStringLiteral("S-100"))), QStringList{QStringLiteral("by-number")});
    }

    void journeyPageOutlivesItsSession()
    {
        save(storedSession(QStringLiteral("e-1"), QStringLiteral("ana")));
        // Zero is the answer when no page has been saved, even though the session exists.
        QCOMPARE(awaitTask(m_store->loadJourneyPage(QStringLiteral("e-1"))), 0);
        awaitTask(m_store->saveJourneyPage(QStringLiteral("e-1"), 5));
        QCOMPARE(awaitTask(m_store->loadJourneyPage(QStringLiteral("e-1"))), 5);
        awaitTask(m_store->saveJourneyPage(QStringLiteral("e-1"), 6));
        QCOMPARE(awaitTask(m_store->loadJourneyPage(QStringLiteral("e-1"))), 6);

        // The result is the number of rows removed, so a repeated delete gives 0 instead of an
        // error.
        QCOMPARE(awaitTask(m_store->deleteSession(QStringLiteral("e-1"))), 1);
        QCOMPARE(awaitTask(m_store->deleteSession(QStringLiteral("e-1"))), 0);
        QCOMPARE(awaitTask(m_store->deleteSession(QStringLiteral("missing"))), 0);
        QCOMPARE(load(QStringLiteral("e-1")), std::nullopt);
        // The page is kept apart from the session row, so deleting the session must leave the last
        // saved 6 in place.
        QCOMPARE(awaitTask(m_store->loadJourneyPage(QStringLiteral("e-1"))), 6);
    }
};

// The test class is declared in a .cpp file, so the moc output has to be included at the end,
// after the class is complete.
KESTROVA_GUILESS_TEST_MAIN(EvaluationLocalDbTest)
#include "evaluation_local_db_test.moc"
