/*
 * Runs the centre's catch-up reads against a fake backend, from one assignment request up to the
 * merged map of learner targets. A test sets up routes, takes a reader for centre c1, awaits its
 * task and checks the rows, and often the number of requests that reached the backend as well.
 * Counting requests is how the tests tell a kept result from a fresh one. The later tests combine
 * the reader with home results or with rows stored on the device, and take one side down to see
 * what remains. Config, database and session are set up afresh around each test.
 */
#include "await_task.h"
#include "data/database/catchup_rows.h"
#include "database_fixture.h"
#include "local/fake_backend.h"
#include "log_capture.h"
#include "reward_test_session.h"
#include "test_environment.h"

#include "backend/api/node_backend_api.h"
#include "core/app_config.h"
#include "core/app_exception.h"
#include "features/centre/dashboard/services/catchup_sync_service.h"
#include "features/centre/dashboard/services/centre_assignment_reader.h"
#include "platform/secure_storage.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <memory>

namespace {

const QString kAssignments = QStringLiteral("/v1/app/catchup-assignments");
const QString kHomeResults = QStringLiteral("/v1/app/institution/home-lesson-results");
const QString kDay = QStringLiteral("2026-03-04");

// Numbers the rows from 0, so assignments(2) yields kid-0 and kid-1 with the same status. The
// slugs let a test check order as well as count.
QJsonArray assignments(int count, const QString &status = QStringLiteral("completed"))
{
    QJsonArray rows;
    for (int i = 0; i < count; ++i)
        rows.append(QJsonObject{{"id", i}, {"studentSlug", QStringLiteral("kid-%1").arg(i)}, {"status", status}});
    return rows;
}

// Reads only the camelCase key. A row that carries student_slug instead would show up here as an
// empty string, not be skipped.
QStringList slugsOf(const QList<QVariantMap> &rows)
{
    QStringList slugs;
    for (const QVariantMap &row : rows)
        slugs.append(row.value("studentSlug").toString());
    return slugs;
}

// The lambda keeps its own copy of the rows. Its coroutine reads them through the closure, so the
// returned object has to stay alive until the task has finished.
CentreRowsRead fixedRows(QList<QVariantMap> rows)
{
    return [rows]() -> QCoro::Task<QList<QVariantMap>> { co_return rows; };
}

} // namespace

class CatchupSourcesTest : public QObject
{
    Q_OBJECT

    FakeBackend m_backend;
    SecureStorage m_secure;
    AppConfig::Values m_savedConfig;
    std::unique_ptr<DatabaseFixture> m_database;
    std::unique_ptr<SessionManager> m_session;

    // Called without a status, this counts only the requests that carried none, not the total. In
    // the 300-row case below it gives 1, although the reads by status went to the same path.
    int assignmentRequests(const QString &status = QString()) const
    {
        int count = 0;
        for (const FakeRequest &request : m_backend.requests())
            count += request.path == kAssignments && request.queryValue("status") == status ? 1 : 0;
        return count;
    }

    std::shared_ptr<CentreAssignmentReader> reader() { return centreAssignmentReaderProvider().watch(QStringLiteral("c1")); }

private Q_SLOTS:
    void initTestCase() { m_savedConfig = AppConfig::values(); }

    void init()
    {
        // Both calls are made so that no recorded request and no route of an earlier test is left
        // when the next one counts.
        m_backend.reset();
        m_backend.clearRoutes();
        AppConfig::Values values = m_savedConfig;
        // The address is replaced before the sign-in below, on a copy of the saved values, so
        // cleanup can put the original ones back.
        values.cloudApiOrigin = m_backend.baseUrl().toString();
        AppConfig::setForTesting(values);
        m_database = std::make_unique<DatabaseFixture>();
        m_session = signInCentreTestSession(m_secure);
    }

    void cleanup()
    {
        // Takes things down in the reverse of init: the runtime first, then the session manager,
        // then the database.
        SessionRuntime::resetForTesting();
        m_session.reset();
        m_database.reset();
        AppConfig::setForTesting(m_savedConfig);
    }

    // The two counts sit on either side of the limit: 299 is the last size taken as it is, 300 the
    // first that triggers the split.
    void activeSplitsAtThreeHundred_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("299") << 299;
        QTest::newRow("300") << 300;
    }

    void activeSplitsAtThreeHundred()
    {
        QFETCH(int, count);
        m_backend.route("GET", kAssignments, [count](const FakeRequest &request) {
            const QString status = request.queryValue("status");
            if (status.isEmpty())
                return FakeReply::json(assignments(count));
            // A read by status answers with one row whose slug is that status. The joined slugs
            // therefore show which reads were made and in what order their rows were put together.
            return FakeReply::json(QJsonArray{QJsonObject{{"id", status}, {"studentSlug", status}, {"status", status}}});
        });
        const std::shared_ptr<CentreAssignmentReader> centre = reader();
        const QList<QVariantMap> active = awaitTask(centre->active());
        if (count < 300) {
            QCOMPARE(active.size(), count);
            QCOMPARE(assignmentRequests("assigned"), 0);
        } else {
            // The 300 rows of the first answer are gone from the result: three rows remain, one
            // for each status read.
            QCOMPARE(slugsOf(active), (QStringList{"assigned", "in_progress", "started"}));
        }
        // Both cases start with one unfiltered request, and the split does not repeat it.
        QCOMPARE(assignmentRequests(), 1);
    }

    void allIsHeldUntilInvalidated()
    {
        m_backend.route("GET", kAssignments, FakeReply::json(assignments(2)));
        const std::shared_ptr<CentreAssignmentReader> centre = reader();
        QList<QVariantMap> first = awaitTask(centre->all());
        // Changes the caller's list to show that the reader's kept rows are separate from it. If
        // they were shared, the second read would begin with "changed" instead of kid-0.
        first.first().insert("studentSlug", "changed");
        const QList<QVariantMap> second = awaitTask(centre->all());
        QCOMPARE(slugsOf(second), (QStringList{"kid-0", "kid-1"}));
        QCOMPARE(assignmentRequests(), 1);
        centre->invalidate();
        awaitTask(centre->all());
        QCOMPARE(assignmentRequests(), 2);
    }

    void statusTravelsAsOneQueryValue()
    {
        m_backend.route("GET", kAssignments, FakeReply::json(QJsonArray()));
        // Placed in a URL unescaped, & and = would split the value, # would start a fragment and /
        // could pass for a path step. Comparing the path as well shows that nothing spilled into
        // it.
        const QString status = QStringLiteral("a&b=c#d/e");
        awaitTask(centreAssignmentApiProvider().getCatchupAssignments(status, status));
        const FakeRequest request = m_backend.lastRequest();
        QCOMPARE(request.path, kAssignments);
        QCOMPARE(request.queryValue("status"), status);
        QCOMPARE(request.queryValue("studentSlug"), status);
    }

    void accountChangeDuringLoad()
    {
        m_backend.route("GET", kAssignments, FakeReply::json(assignments(2)).heldUntilReleased());
        const std::shared_ptr<CentreAssignmentReader> centre = reader();
        SharedResult<QList<QVariantMap>> read;
        // The read is fed into a shared result instead of awaited, because its reply is held back
        // and awaiting it here would block the test before the account change.
        feedSharedResult(centre->all(), read);
        // Waits until the request has arrived, so that the session change falls in the middle of
        // the load and not before it.
        QTRY_COMPARE(m_backend.heldCount(), 1);
        SessionScopeChanges::sessionChanged(true);
        m_backend.releaseHeld();
        QTRY_VERIFY(read.isDone());
        try {
            read.get();
            QFAIL("no error");
        } catch (const SessionChangedError &) {
        }
        // Nothing of that load was kept: the next read asks again.
        m_backend.overrideRoute("GET", kAssignments, FakeReply::json(assignments(1)));
        // The new route has one row where the held one had two, so a size of 1 can only come from
        // the second request.
        QCOMPARE(awaitTask(centre->all()).size(), 1);
        QCOMPARE(assignmentRequests(), 2);
    }

    void noAccountNoRead()
    {
        m_backend.route("GET", kAssignments, FakeReply::json(assignments(1)));
        awaitTask(m_session->clear());
        try {
            // The session is already cleared when the reader is asked for, and the zero count
            // below shows that the refusal comes before anything is sent.
            awaitTask(reader()->all());
            QFAIL("no error");
        } catch (const StateError &error) {
            QCOMPARE(error.message(), "Account unavailable");
        }
        QCOMPARE(assignmentRequests(), 0);
    }

    // One source down still gives the other's rows, marked as a failed refresh. Only with both
    // down is there no section at all but an error.
    void sources_data()
    {
        QTest::addColumn<bool>("assignmentsUp");
        QTest::addColumn<bool>("homeUp");
        QTest::addColumn<QStringList>("slugs");
        QTest::addColumn<bool>("refreshFailed");
        QTest::newRow("both") << true << true << QStringList{"a", "h"} << false;
        QTest::newRow("assignments down") << false << true << QStringList{"h"} << true;
        QTest::newRow("home results down") << true << false << QStringList{"a"} << true;
        QTest::newRow("both down") << false << false << QStringList() << true;
    }

    void sources()
    {
        QFETCH(bool, assignmentsUp);
        QFETCH(bool, homeUp);
        QFETCH(QStringList, slugs);
        QFETCH(bool, refreshFailed);
        m_backend.route("GET", kAssignments,
                        assignmentsUp ? FakeReply::json(QJsonArray{QJsonObject{{"studentSlug", "a"}}}) : FakeReply::empty(500));
        // A home-result read that never answers runs into the limit; the limit leaves the read that
        // does answer room on a loaded machine.
        m_backend.route("GET", kHomeResults, homeUp ? FakeReply::json(QJsonArray{QJsonObject{{"studentSlug", "h"}}}) : FakeReply::hang());
        const std::shared_ptr<CentreAssignmentReader> centre = reader();
        const std::shared_ptr<CentreRowsRead> home = centreHomeResultsReaderProvider().watch("c1");
        auto load = loadCentreCatchupSources([centre] { return centre->all(); }, *home, std::chrono::seconds(3));
        // An error is expected here, so the case ends inside this branch. The task has been moved
        // from and must not be awaited again below.
        if (!assignmentsUp && !homeUp) {
            try {
                awaitTask(std::move(load));
                QFAIL("no error");
            } catch (const StateError &error) {
                QCOMPARE(error.message(), "Centre lessons unavailable");
            }
            return;
        }
        const ReportCardSection<QList<QVariantMap>> section = awaitTask(std::move(load));
        QCOMPARE(slugsOf(section.value), slugs);
        QCOMPARE(section.refreshFailed, refreshFailed);
        QVERIFY(!section.fromCache);
        QVERIFY(!section.localFailed);
    }

    void targets()
    {
        awaitTask(CatchupRows::addCatchupRequest("c1", kDay, "08:00", "kid-a", "center", false, false));
        awaitTask(CatchupRows::addCatchupRequest("c1", kDay, "08:00", "kid-b", "center", false, false));
        awaitTask(CatchupRows::addCatchupRequest("c1", kDay, "09:00", "kid-c", "home", true, true));
        // Each remote row tests one rule. KID-A differs from the device's kid-a only in case and
        // stays a separate key; kid-b has the other slug key and a capitalised target, and merges
        // with its device row as "center". kid-d falls on another day and is dropped, kid-e has
        // neither day nor target and counts as "center", and kid-f is dropped for its status. With
        // kid-c from the device alone, five entries remain.
        const QList<QVariantMap> remote{
            {{"studentSlug", "KID-A"}, {"target", "home"}, {"day", kDay}, {"status", "assigned"}},
            {{"student_slug", "kid-b"}, {"day", kDay}, {"status", "started"}, {"target", "Center"}},
            {{"studentSlug", "kid-d"}, {"day", "2026-03-05"}, {"status", "assigned"}},
            {{"studentSlug", "kid-e"}, {"status", "in_progress"}},
            {{"studentSlug", "kid-f"}, {"day", kDay}, {"status", "viewed"}},
        };
        CatchupSyncService service;
        const CatchupSyncResult result = awaitTask(service.loadCatchups({}, kDay, "c1", fixedRows(remote)));
        const QHash<QString, QString> expected{{"KID-A", "home"}, {"kid-b", "center"}, {"kid-e", "center"},
                                               {"kid-a", "center"}, {"kid-c", "home"}};
        QCOMPARE(result.targets, expected);
    }

    void remoteDownLeavesDeviceTargets()
    {
        awaitTask(CatchupRows::addCatchupRequest("c1", kDay, "08:00", "kid-a", "home", true, true));
        m_backend.route("GET", kAssignments, FakeReply::empty(500));
        LogCapture log;
        CatchupSyncService service;
        const std::shared_ptr<CentreAssignmentReader> centre = reader();
        const CatchupSyncResult result =
            awaitTask(service.loadCatchups({}, kDay, "c1", [centre] { return centre->active(); }));
        QCOMPARE(result.targets, (QHash<QString, QString>{{"kid-a", "home"}}));
        QCOMPARE(log.count("[institution.catchup] remote active assignment fetch failed: "), 1);

        // A read that runs past the limit counts as failed as well.
        service.setRemoteLimitForTesting(std::chrono::milliseconds(100));
        m_backend.clearRoutes();
        m_backend.route("GET", kAssignments, FakeReply::hang());
        // Makes the reader ask again, so the second load meets the hanging route. The log count
        // below is cumulative, hence 2.
        centre->invalidate();
        const CatchupSyncResult late = awaitTask(service.loadCatchups({}, kDay, "c1", [centre] { return centre->active(); }));
        QCOMPARE(late.targets, (QHash<QString, QString>{{"kid-a", "home"}}));
        QCOMPARE(log.count("[institution.catchup] remote active assignment fetch failed: "), 2);
    }
};

KESTROVA_GUILESS_TEST_MAIN(CatchupSourcesTest)
#include "catchup_sources_test.moc"
