/*
 * Saves sign-in state and purges per-centre cache rows through SignInRows on a database built anew
 * for each test, then reads the tables back over a separate connection to the same path. Saves and
 * purges are coroutines, which awaitTask runs to their end before the checks begin. The two differ
 * in how they fail: a save that cannot be written ends in a log line, so those tests inspect
 * LogCapture, while a failed purge throws. The lock tests hold the database from the side
 * connection to force retries.
 */
#include "await_task.h"
#include "database_fixture.h"
#include "log_capture.h"
#include "test_environment.h"

#include "core/clock.h"
#include "data/database/local_database.h"
#include "data/database/sign_in_rows.h"
#include "data/database/sqlite_worker.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <qcoro/qcorotimer.h>

namespace {
// Stops just before the attempt count, so a test can append " 5 attempts: " or " 1 attempts: ", or
// check that no save failure was logged at all.
const QString kSaveFailed = QStringLiteral("[db] identity_auth_state save failed after");

// The spaces around centre-12 are there to be trimmed by the save. cloudConnected starts out true
// so that a later save with false shows up as an overwrite.
IdentityAuthState persona(QString name, QString userId)
{
    IdentityAuthState state;
    state.persona = std::move(name);
    state.userId = std::move(userId);
    state.roles = {QStringLiteral("owner"), QStringLiteral("teacher")};
    state.franchiseSlug = QStringLiteral(" centre-12 ");
    state.studentSlugs = {QStringLiteral("ana"), QStringLiteral("ben")};
    state.cloudConnected = true;
    return state;
}

// The busy timeout is set when the file is opened: close the held handle so the next use reopens.
void useShortBusyTimeout()
{
    // Keeps the wait inside SQLite short on each attempt, so the time measured by the lock tests
    // comes mainly from the pauses between attempts.
    LocalDatabase::setBusyTimeoutForTesting(10);
    awaitTask(awaitTask(dbHandle()).close());
}

// Returns true only from inside the write lock. If an earlier call had kept that lock, the body
// would not get to run.
QCoro::Task<bool> lockRunsAfterwards()
{
    co_return co_await withDbWriteLock([](DbWriteScope) -> QCoro::Task<bool> { co_return true; });
}

// Rows of centres 12, 31 and 40 in every table the purge touches; learner 12 has an INTEGER id.
void seedCentres(SideConnection &side)
{
    // QVERIFY leaves a function with a bare return, so this helper has to stay void. A failed
    // insert marks the test as failed and ends the seeding.
    for (const QString &centre : {QStringLiteral("12"), QStringLiteral("31"), QStringLiteral("40")}) {
        QVERIFY(side.exec(QStringLiteral("INSERT INTO schedule (franchise_id, day, slot, student_slug) VALUES (?, '2025-03-03', '09:00', 's')"),
                          {centre}));
        QVERIFY(side.exec(QStringLiteral("INSERT INTO schedule_weekly_days (franchise_id, day) VALUES (?, '2025-03-03')"), {centre}));
        QVERIFY(side.exec(QStringLiteral("INSERT INTO catchup_requests (franchise_id, day, slot, student_slug, target) "
                                         "VALUES (?, '2025-03-03', '09:00', 's', 'center')"),
                          {centre}));
        // The id is bound as an integer here and as text in the three inserts above, so a purge
        // given the text "12" has to match both forms.
        QVERIFY(side.exec(QStringLiteral("INSERT INTO students (name, school_grade, slug, learning_language, franchise_id) "
                                         "VALUES ('n', '3', ?, 'en', ?)"),
                          {QStringLiteral("learner-") + centre, centre.toInt()}));
    }
}

QStringList remainingCentres(SideConnection &side, const QString &table)
{
    QStringList centres;
    // A table name cannot be a bound parameter, so it is put into the SQL text. The ordering makes
    // list comparisons stable, and toString lets integer and text ids compare alike.
    for (const QVariantMap &row : side.rows(QStringLiteral("SELECT franchise_id FROM %1 ORDER BY franchise_id").arg(table)))
        centres.append(row.value(QStringLiteral("franchise_id")).toString());
    return centres;
}

const QStringList kPurgedTables = {QStringLiteral("schedule"), QStringLiteral("schedule_weekly_days"),
                                   QStringLiteral("catchup_requests"), QStringLiteral("students")};
} // namespace

class DbIdentityPurgeTest : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<DatabaseFixture> m_fixture;

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<DatabaseFixture>();
        // Fetches the handle before the test body runs, because several tests insert through their
        // own connection first and need the tables to be there.
        awaitTask(dbHandle());
    }

    void cleanup()
    {
        m_fixture.reset();
        // Undoes setNow, so a fixed time does not carry over into the next test.
        Clock::reset();
    }

    void blankPersonaWritesNothing()
    {
        LogCapture log;
        awaitTask(SignInRows::saveIdentityAuthState(persona(QStringLiteral("  \t"), QStringLiteral("u1"))));
        SideConnection side(m_fixture->databasePath());
        QCOMPARE(side.value(QStringLiteral("SELECT COUNT(*) FROM identity_auth_state")).toInt(), 0);
        // An empty table alone could also mean a failed save; the missing log line shows that the
        // save was skipped.
        QVERIFY(!log.contains(kSaveFailed));
    }

    // " centre " and "centre" must end up as the same key: two saves give one row, holding the
    // second user id and the time 5000 ms after the first.
    void savingTwiceKeepsOneRowWithTheSecondValues()
    {
        Clock::setNow(QDateTime::fromMSecsSinceEpoch(1700000000000));
        awaitTask(SignInRows::saveIdentityAuthState(persona(QStringLiteral(" centre "), QStringLiteral("first"))));
        Clock::setNow(QDateTime::fromMSecsSinceEpoch(1700000005000));
        IdentityAuthState second = persona(QStringLiteral("centre"), QStringLiteral(" second "));
        // A null string on purpose: it has to reach the column as empty text, which is checked
        // below.
        second.guardianSlug = QString();
        second.cloudConnected = false;
        awaitTask(SignInRows::saveIdentityAuthState(second));

        SideConnection side(m_fixture->databasePath());
        const QList<QVariantMap> rows = side.rows(QStringLiteral("SELECT * FROM identity_auth_state"));
        QCOMPARE(rows.size(), 1);
        const QVariantMap row = rows.first();
        QCOMPARE(row.value(QStringLiteral("persona")).toString(), QStringLiteral("centre"));
        QCOMPARE(row.value(QStringLiteral("user_id")).toString(), QStringLiteral("second"));
        QCOMPARE(row.value(QStringLiteral("roles_json")).toString(), QStringLiteral(R"(["owner","teacher"])"));
        QCOMPARE(row.value(QStringLiteral("franchise_slug")).toString(), QStringLiteral("centre-12"));
        QVERIFY(row.value(QStringLiteral("guardian_slug")).isValid()); // the empty text, not NULL
        QCOMPARE(row.value(QStringLiteral("guardian_slug")).toString(), QString());
        QCOMPARE(row.value(QStringLiteral("student_slugs_json")).toString(), QStringLiteral(R"(["ana","ben"])"));
        QCOMPARE(row.value(QStringLiteral("cloud_connected")).toInt(), 0);
        QCOMPARE(row.value(QStringLiteral("updated_at")).toLongLong(), 1700000005000);
    }

    void lockReleasedSoonSucceedsOnALaterAttempt()
    {
        useShortBusyTimeout();
        SideConnection holder(m_fixture->databasePath(), 0);
        QVERIFY(holder.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        // The timer fires only while this thread's event loop runs, so the save must wait between
        // attempts without blocking the thread. Otherwise the COMMIT would not come while it is
        // retrying.
        QTimer::singleShot(300, [&holder] { holder.exec(QStringLiteral("COMMIT")); });
        LogCapture log;
        QElapsedTimer elapsed;
        elapsed.start();

        awaitTask(SignInRows::saveIdentityAuthState(persona(QStringLiteral("centre"), QStringLiteral("u1"))));

        // Shows that the held lock really delayed the save, rather than the first attempt getting
        // through.
        QVERIFY(elapsed.elapsed() >= 300);
        QVERIFY(!log.contains(kSaveFailed));
        QCOMPARE(holder.value(QStringLiteral("SELECT user_id FROM identity_auth_state WHERE persona = 'centre'")).toString(),
                 QStringLiteral("u1"));
    }

    void lockHeldThroughoutGivesUpAfterFiveAttempts()
    {
        useShortBusyTimeout();
        SideConnection holder(m_fixture->databasePath(), 0);
        QVERIFY(holder.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        LogCapture log;
        QElapsedTimer elapsed;
        elapsed.start();

        awaitTask(SignInRows::saveIdentityAuthState(persona(QStringLiteral("centre"), QStringLiteral("u1"))));

        // Five attempts at a 10 ms busy timeout account for about 50 ms, so the remaining 1150 ms
        // or so must come from pauses between attempts.
        QVERIFY2(elapsed.elapsed() >= 1200, qPrintable(QString::number(elapsed.elapsed())));
        // One line for the whole save, not one for each attempt.
        QCOMPARE(log.count(kSaveFailed), 1);
        QVERIFY(log.contains(kSaveFailed + QStringLiteral(" 5 attempts: ")));
        QVERIFY(log.contains(QStringLiteral("database is locked")));
        // Frees the database file first, so the next check depends on the write lock alone.
        QVERIFY(holder.exec(QStringLiteral("ROLLBACK")));
        // The lock was released on every attempt.
        QVERIFY(awaitTask(lockRunsAfterwards()));
    }

    void otherErrorsAreNotRetried()
    {
        {
            // The trigger is stored in the database, so it still fires after this connection goes
            // out of scope. Its ABORT is not a busy error, hence a single attempt.
            SideConnection side(m_fixture->databasePath());
            QVERIFY(side.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON identity_auth_state "
                                             "BEGIN SELECT RAISE(ABORT, 'refused by test'); END")));
        }
        LogCapture log;
        awaitTask(SignInRows::saveIdentityAuthState(persona(QStringLiteral("centre"), QStringLiteral("u1"))));
        QVERIFY(log.contains(kSaveFailed + QStringLiteral(" 1 attempts: ")));
        QVERIFY(log.contains(QStringLiteral("refused by test")));
    }

    void purgeRemovesTheCentresRowsInEveryTable()
    {
        SideConnection side(m_fixture->databasePath());
        seedCentres(side);
        LogCapture log;

        // " 12 " is trimmed to 12, the second 12 is dropped as a duplicate and the null string is
        // skipped, which leaves [12, 31] in input order, as the log line shows. Centre 40 must
        // survive.
        awaitTask(SignInRows::purgeFranchiseScopedCache(
            {QStringLiteral(" 12 "), QStringLiteral("12"), QString(), QStringLiteral("31")}));

        for (const QString &table : kPurgedTables)
            QCOMPARE(remainingCentres(side, table), QStringList{QStringLiteral("40")});
        QCOMPARE(log.count(QStringLiteral("🧹 Purged local franchise cache for ids=[12, 31]")), 1);
    }

    // Qt Test runs the slot of the same name without _data once for each row added here.
    void purgeWithoutIdsDoesNothing_data()
    {
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("empty") << QStringList();
        QTest::newRow("blanks") << QStringList{QStringLiteral("  "), QString()};
    }

    void purgeWithoutIdsDoesNothing()
    {
        QFETCH(QStringList, ids);
        SideConnection side(m_fixture->databasePath());
        seedCentres(side);
        LogCapture log;
        awaitTask(SignInRows::purgeFranchiseScopedCache(ids));
        QCOMPARE(remainingCentres(side, QStringLiteral("students")).size(), 3);
        QVERIFY(!log.contains(QStringLiteral("Purged local franchise cache")));
    }

    void purgeCreatesAMissingWeeklyRosterTable()
    {
        SideConnection side(m_fixture->databasePath());
        seedCentres(side);
        // Dropped only after seeding, since seedCentres inserts into this table too.
        QVERIFY(side.exec(QStringLiteral("DROP TABLE schedule_weekly_days")));
        awaitTask(SignInRows::purgeFranchiseScopedCache({QStringLiteral("12")}));
        // The parentheses around the list keep the macro from splitting it at its comma.
        QCOMPARE(remainingCentres(side, QStringLiteral("schedule")), (QStringList{QStringLiteral("31"), QStringLiteral("40")}));
        QVERIFY(side.columns(QStringLiteral("schedule_weekly_days")).contains(QStringLiteral("franchise_id")));
    }

    void failedPurgeRollsEverythingBack()
    {
        SideConnection side(m_fixture->databasePath());
        seedCentres(side);
        // Refuses deletes on students only. The other tables must still keep all three rows, which
        // shows that the deletes share one transaction.
        QVERIFY(side.exec(QStringLiteral("CREATE TRIGGER keep_learners BEFORE DELETE ON students "
                                         "BEGIN SELECT RAISE(ABORT, 'learners are kept'); END")));
        LogCapture log;
        try {
            awaitTask(SignInRows::purgeFranchiseScopedCache({QStringLiteral("12")}));
            QFAIL("the purge must fail");
        } catch (const SqliteException &e) {
            QVERIFY2(e.message().contains(QStringLiteral("learners are kept")), qPrintable(e.message()));
        }
        for (const QString &table : kPurgedTables)
            QCOMPARE(remainingCentres(side, table).size(), 3);
        QVERIFY(!log.contains(QStringLiteral("Purged local franchise cache")));
        // The write lock must also be given back when the purge leaves by an exception.
        QVERIFY(awaitTask(lockRunsAfterwards()));
    }
};

// The test class is declared in a .cpp file, so its moc output has to be included after it.
KESTROVA_GUILESS_TEST_MAIN(DbIdentityPurgeTest)
#include "db_identity_purge_test.moc"
