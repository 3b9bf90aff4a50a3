/*
 * Runs StudentCloudMigrationService against a test database and the fake Firestore of
 * StudentCloudCase. Tests insert result rows through a second database connection, start
 * reconcileStudent() awaited or launched in ErrorZone, then look at the stored documents or count
 * the requests the backend received. The service is a singleton that outlives a test, so init()
 * clears its cache and sets its options and step limit again. cleanup() lets running tasks end
 * before it takes the database and the cloud side away.
 */
#include "student_cloud_case.h"

#include "await_task.h"
#include "database_fixture.h"
#include "log_capture.h"
#include "test_environment.h"

#include "core/error_zone.h"
#include "data/database/local_database.h"
#include "data/database/result_rows.h"
#include "features/records/student_sync/student_cloud_migration_service.h"
#include "features/records/student_sync/student_results_cloud_repository.h"
#include "backend/session/app_session.h"
#include "backend/session/session_scope_changes.h"

#include <QTest>

#include <memory>

namespace {
const QStringList kKidDoc{"tenants", "t1", "students", "kid"};
} // namespace

class StudentCloudMigrationTest : public QObject
{
    Q_OBJECT

    StudentCloudCase m_cloud;
    std::unique_ptr<DatabaseFixture> m_database;
    std::unique_ptr<SideConnection> m_side;

    static StudentCloudMigrationService &service() { return StudentCloudMigrationService::instance(); }

    // A failing QVERIFY returns from this helper alone: the test is marked failed, but its body
    // goes on.
    void addResult(const QString &slug, const QString &session, const QString &date)
    {
        QVERIFY(m_side->exec(QStringLiteral("INSERT INTO results (student_slug, story, total_questions, correct_answers, score, "
                                            "date_taken, session_id, type) VALUES (?, 'ANT', 10, 8, 80, ?, ?, 'reading')"),
                             {slug, date, session}));
    }

    void addKidResults(int count)
    {
        // The day is one digit after "2024-05-0", so `count` may be at most 9. A count of 3 gives
        // s0 on 1 May to s2 on 3 May.
        for (int i = 0; i < count; ++i)
            addResult("kid", QStringLiteral("s%1").arg(i), QStringLiteral("2024-05-0%1T10:00:00").arg(i + 1));
    }

    // Left at their defaults, the arguments filter nothing and the count covers each request below
    // /v1/projects/. Gateway requests on the same backend are left out.
    int firestoreRequests(const QByteArray &method = {}, const QString &pathPart = {}) const
    {
        int count = 0;
        for (const FakeRequest &request : m_cloud.backend.requests())
            count += request.path.startsWith(QLatin1String("/v1/projects/")) && (method.isEmpty() || request.method == method)
                && request.path.contains(pathPart);
        return count;
    }

    // Counts requests, not documents: several results in one commit would count once.
    int resultWrites() const { return m_cloud.writesTo("/results/"); }

    // Launched runs hand nothing back to the test, so their end is seen by the running count
    // dropping to 0, within ten seconds.
    void waitForRuns() { QVERIFY(detail::spinUntil([] { return ErrorZone::running() == 0; }, 10000)); }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_cloud.prepare()); }

    void init()
    {
        m_cloud.start(QDateTime(QDate(2024, 5, 10), QTime(9, 30)));
        m_database = std::make_unique<DatabaseFixture>();
        // The app's own connection is opened before the second one connects to the same file.
        awaitTask(LocalDatabase::instance().database());
        m_side = std::make_unique<SideConnection>(m_database->databasePath());
        // Rows for "kid" are alike from test to test; remembered from an earlier one, they would
        // count as already moved and not be sent.
        service().cache().clear();
        service().cache().setOptions({});
        service().setStepLimit(std::chrono::seconds(8));
    }

    void cleanup()
    {
        // Release is repeated inside the loop, because a run that is let go may send another
        // request that is held in turn.
        QVERIFY(detail::spinUntil([this] {
            m_cloud.backend.releaseHeld();
            return ErrorZone::running() == 0;
        }, 10000));
        // The second connection uses the fixture's database file, so it is closed first.
        m_side.reset();
        m_database.reset();
        m_cloud.stop();
    }

    void savedResultsMoveOnce()
    {
        addKidResults(3);
        // The blanks around the slug must not reach the document path; the checks below look under
        // plain "kid".
        awaitTask(service().reconcileStudent(QStringLiteral(" kid ")));
        const QList<QVariantMap> rows = awaitTask(ResultRows::getAllResultsBySlug("kid"));
        QCOMPARE(rows.size(), 3);
        for (const QVariantMap &row : rows)
            QVERIFY(m_cloud.firestore.hasDocument(QStringList(kKidDoc) << "results" << StudentResultsCloudRepository::buildResultId(row)));
        QVERIFY(m_cloud.firestore.hasDocument(QStringList(kKidDoc) << "reportCards" << "current"));
        const QVariantMap learner = m_cloud.stored(kKidDoc);
        QCOMPARE(learner.value("localToFirestoreMigrationComplete").toBool(), true);
        QCOMPARE(learner.value("migrationVersion").toInt(), 1);
        // An exact match is possible because the clock stands still during the test.
        QCOMPARE(learner.value("migratedAt").toString(), Clock::localTimestamp());
        QCOMPARE(learner.value("migrationUpdatedAtMs").toLongLong(), Clock::nowMs());

        // Starts the request count afresh. The repeated run must then send nothing to Firestore,
        // not even a read.
        m_cloud.backend.reset();
        awaitTask(service().reconcileStudent(QStringLiteral("kid")));
        QCOMPARE(firestoreRequests(), 0);

        // A new result moves alone; the report card and the marker follow it.
        addResult("kid", "s9", "2024-05-09T10:00:00");
        awaitTask(service().reconcileStudent(QStringLiteral("kid")));
        QCOMPARE(resultWrites(), 1);
        QCOMPARE(m_cloud.writesTo("migrationVersion"), 1);
    }

    void learnerWithoutRowsRebuildsFromTheCloud()
    {
        // The local database has no row for this learner, so the report card can get its count of
        // one reading result from this document alone.
        m_cloud.firestore.seedDocument(QStringList(kKidDoc) << "results" << "r1",
                                       FirestoreCodec::encodeFields({{"studentSlug", "kid"}, {"activity", "reading"}, {"sessionId", "a"},
                                                                     {"dateTaken", "2024-05-01"}, {"score", 90}}));
        awaitTask(service().reconcileStudent(QStringLiteral("kid")));
        QCOMPARE(resultWrites(), 0);
        QCOMPARE(m_cloud.stored(QStringList(kKidDoc) << "reportCards" << "current").value("countsByType").toMap(),
                 (QVariantMap{{"reading", 1}}));
        QCOMPARE(m_cloud.stored(kKidDoc).value("localToFirestoreMigrationComplete").toBool(), true);
    }

    void revisionChangeStopsTheRun()
    {
        addKidResults(2);
        // Keeps the first result's commit unanswered, so that the session change falls between
        // sending and answer.
        m_cloud.holdCommitsTo(QStringLiteral("/students/kid/results/"));
        const int generation = service().cache().generation();
        ErrorZone::launch(service().reconcileStudent(QStringLiteral("kid")));
        QTRY_COMPARE(m_cloud.backend.heldCount(), 1);
        // The change raises the cache's generation, which is how the waiting run learns that it is
        // outdated.
        SessionScopeChanges::sessionChanged(true);
        QCOMPARE(service().cache().generation(), generation + 1);
        m_cloud.backend.releaseHeld();
        waitForRuns();
        // Two rows but one write: the first was already under way when the session changed, and
        // the second must not follow.
        QCOMPARE(resultWrites(), 1);
        QVERIFY(!m_cloud.stored(kKidDoc).contains("migrationVersion"));
        QVERIFY(!m_cloud.firestore.hasDocument(QStringList(kKidDoc) << "reportCards" << "current"));
    }

    void concurrentRunsOfOneLearnerWriteOnce()
    {
        addKidResults(1);
        ErrorZone::launch(service().reconcileStudent(QStringLiteral("kid")));
        // Launched before the first run can have its answer, so the two overlap on the same
        // learner.
        ErrorZone::launch(service().reconcileStudent(QStringLiteral("kid")));
        waitForRuns();
        QCOMPARE(resultWrites(), 1);
    }

    void sessionLearnersEachRun()
    {
        addKidResults(1);
        addResult("ann", "s1", "2024-05-01T10:00:00");
        AppSession session = m_cloud.session->session();
        session.role = UserRole::parent;
        session.studentSlugs = {"kid", "ann"};
        awaitTask(m_cloud.session->applyGatewaySession(session, std::nullopt));
        // Both learners start from nothing, whatever the session switch has left in the cache.
        service().cache().clear();
        awaitTask(service().reconcileSessionStudents());
        waitForRuns();
        // One row for "kid" and one for "ann" make two writes.
        QCOMPARE(resultWrites(), 2);
        QCOMPARE(m_cloud.stored({"tenants", "t1", "students", "ann"}).value("migrationVersion").toInt(), 1);
        QCOMPARE(m_cloud.stored(kKidDoc).value("migrationVersion").toInt(), 1);
    }

    void unsafeSlugsSendNothing()
    {
        for (const QString &slug : {QStringLiteral("a/b"), QStringLiteral("..")}) {
            // The slug becomes one segment of a document path, which a slash would split. Rows
            // exist for both slugs, so the silence is not for lack of data.
            addResult(slug, "s1", "2024-05-01T10:00:00");
            awaitTask(service().reconcileStudent(slug));
        }
        QCOMPARE(firestoreRequests(), 0);
    }
};

KESTROVA_GUILESS_TEST_MAIN(StudentCloudMigrationTest)
#include "student_cloud_migration_test.moc"
