/*
 * Runs the catch-up workflow of one centre against a fake backend and a real test database.
 * Watching the centre starts a merge that first publishes a value from local data and then, once
 * both network sources have answered or failed, a final one, which may be written back to the
 * device table and the saved list. The test records the published values and checks the stored
 * results separately. Held replies stop a merge in its network stage, so that refresh requests or
 * an account switch can arrive in the middle of it.
 */
#include "await_task.h"
#include "data/database/catchup_rows.h"
#include "data/database/local_database.h"
#include "database_fixture.h"
#include "local/fake_backend.h"
#include "reward_test_session.h"
#include "test_environment.h"

#include "core/app_config.h"
#include "features/centre/dashboard/services/catchup_workflow_provider.h"
#include "features/reports/report_cards/services/report_card_cache.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QTest>

#include <memory>

namespace {

const QString kWfAssignments = QStringLiteral("/v1/app/catchup-assignments");
const QString kWfHomeResults = QStringLiteral("/v1/app/institution/home-lesson-results");
const QString kWfCentre = QStringLiteral("c1");
const QString kWfDay = QStringLiteral("2026-03-04");

QJsonObject wfAssignment(const QJsonValue &id, const QString &slug, const QJsonObject &extra = {})
{
    QJsonObject row{{"id", id}, {"studentSlug", slug}, {"day", kWfDay}, {"slot", "08:00"}, {"target", "center"}, {"status", "assigned"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        row.insert(it.key(), it.value());
    return row;
}

QStringList workflowSlugs(const QList<QVariantMap> &rows)
{
    QStringList slugs;
    for (const QVariantMap &row : rows)
        slugs.append(row.value("student_slug").toString());
    return slugs;
}

} // namespace

class CatchupWorkflowTest : public QObject
{
    Q_OBJECT

    FakeBackend m_backend;
    SecureStorage m_secure;
    AppConfig::Values m_savedConfig;
    std::unique_ptr<DatabaseFixture> m_database;
    // Reads the database file through a connection of its own, so the checks see what was stored,
    // not what the workflow holds in memory.
    std::unique_ptr<SideConnection> m_side;
    std::unique_ptr<SessionManager> m_session;
    QList<CatchupSection> m_values;

    CatchupWorkflowFamily &family() { return institutionCatchupWorkflowProvider(); }

    CatchupWorkflowFamily::Handle watch()
    {
        CatchupWorkflowFamily::Handle handle = family().watch(kWfCentre);
        // Watching twice within the linger returns the same instance, and UniqueConnection then
        // keeps its values from being recorded twice. It needs a member function as the target; it
        // doesn't work with a lambda.
        connect(handle.get(), &CatchupWorkflow::updated, this, &CatchupWorkflowTest::record, Qt::UniqueConnection);
        return handle;
    }

    static void settle(const CatchupWorkflowFamily::Handle &workflow)
    {
        // The wait is longer than the 10 s limit that init() sets for the sources, so a merge that
        // ran into that limit could still finish in time.
        QTRY_VERIFY_WITH_TIMEOUT(!workflow->isRunning(), 15000);
    }

    void serve(const QJsonArray &assignments, const QJsonArray &homeResults = {})
    {
        // Old routes go first, so a held or failing reply from an earlier step can't answer the
        // next merge.
        m_backend.clearRoutes();
        m_backend.route("GET", kWfAssignments, FakeReply::json(assignments));
        m_backend.route("GET", kWfHomeResults, FakeReply::json(homeResults));
    }

    QList<QVariantMap> cachedRows()
    {
        const ReportCardCache cache = awaitTask(ReportCardCache::forStudent(QStringLiteral("institution:") + kWfCentre));
        return cache.rows(CatchupWorkflow::kCacheSection);
    }

    int assignmentReads() const { return m_backend.requestCount("GET", kWfAssignments); }

public Q_SLOTS:
    // A public slot, because Qt Test runs private slots as test cases. It copies the value at the
    // moment of the signal, so m_values keeps the stages in order even after latest() has moved
    // on.
    void record()
    {
        if (const auto *workflow = qobject_cast<const CatchupWorkflow *>(sender()))
            m_values.append(*workflow->latest());
    }

private Q_SLOTS:
    void initTestCase() { m_savedConfig = AppConfig::values(); }

    void init()
    {
        m_backend.reset();
        AppConfig::Values values = m_savedConfig;
        // The config must point at the fake backend before the sign-in and the first watch, or
        // requests would go to the configured origin.
        values.cloudApiOrigin = m_backend.baseUrl().toString();
        AppConfig::setForTesting(values);
        Preferences::instance().clear();
        m_database = std::make_unique<DatabaseFixture>();
        awaitTask(LocalDatabase::instance().database());
        m_side = std::make_unique<SideConnection>(m_database->databasePath());
        m_session = signInCentreTestSession(m_secure);
        // A short linger; the sources' limit is never meant to expire here (no case waits for it),
        // so it leaves room for a slow machine.
        family().setOptionsForTesting({std::chrono::milliseconds(300), std::chrono::milliseconds(10000)});
        serve({});
        m_values.clear();
    }

    void cleanup()
    {
        // Workflow instances go first, while the session and the database they work with still
        // exist. The lingering ones would otherwise outlive both.
        family().resetForTesting();
        SessionRuntime::resetForTesting();
        m_session.reset();
        m_side.reset();
        m_database.reset();
        AppConfig::setForTesting(m_savedConfig);
    }

    // The first value holds the two device rows alone. The network stage then joins assignments 7
    // and 8 to them, drops kid-x because its centre is another one, and adds kid-y, whose centre
    // matches. Rows that name no centre are accepted. Afterwards the device table must hold the
    // remote ids and kid-b's completion, and the saved list all three rows.
    void stagesAndWriteBack()
    {
        awaitTask(CatchupRows::addCatchupRequest(kWfCentre, kWfDay, "08:00", "kid-a", "center", false, false));
        awaitTask(CatchupRows::addCatchupRequest(kWfCentre, kWfDay, "09:00", "kid-b", "home", true, true));
        serve({wfAssignment(7, "kid-a"),
               wfAssignment(8, "kid-b", {{"slot", "09:00"}, {"target", "home"}, {"status", "completed"}, {"completedAt", "2026-03-04T11:00:00"}}),
               wfAssignment(9, "kid-x", {{"centreId", "other"}}), wfAssignment(10, "kid-y", {{"franchise_id", kWfCentre}})});
        const CatchupWorkflowFamily::Handle workflow = watch();
        settle(workflow);
        QCOMPARE(m_values.size(), 2);
        QVERIFY(m_values.first().fromCache);
        QCOMPARE(workflowSlugs(m_values.first().value), (QStringList{"kid-a", "kid-b"}));
        const CatchupSection last = m_values.last();
        QVERIFY(!last.fromCache && !last.refreshFailed);
        QCOMPARE(workflowSlugs(last.value), (QStringList{"kid-a", "kid-b", "kid-y"}));
        QCOMPARE(last.value.at(0).value("workflow_key").toString(), "remote:7");

        const QList<QVariantMap> device = m_side->rows("SELECT student_slug, status, completed_at, remote_assignment_id "
                                                        "FROM catchup_requests ORDER BY student_slug");
        QCOMPARE(device.at(0).value("remote_assignment_id").toString(), "7");
        QCOMPARE(device.at(0).value("status").toString(), "assigned");
        QCOMPARE(device.at(1).value("status").toString(), "completed");
        QCOMPARE(device.at(1).value("completed_at").toString(), "2026-03-04T11:00:00");
        QCOMPARE(device.at(1).value("remote_assignment_id").toString(), "8");
        QCOMPARE(workflowSlugs(cachedRows()), (QStringList{"kid-a", "kid-b", "kid-y"}));
    }

    void requestsDuringAMerge_data()
    {
        QTest::addColumn<bool>("firstQuiet");
        QTest::addColumn<bool>("secondQuiet");
        QTest::newRow("shown and quiet") << false << true;
        QTest::newRow("two quiet") << true << true;
    }

    // Two requests that arrive while a merge is running must lead to one follow-up merge, not two.
    // The follow-up is quiet if both were quiet; one shown request is enough to make it publish
    // its cached stage.
    void requestsDuringAMerge()
    {
        QFETCH(bool, firstQuiet);
        QFETCH(bool, secondQuiet);
        const CatchupWorkflowFamily::Handle workflow = watch();
        settle(workflow);
        m_backend.clearRoutes();
        m_backend.route("GET", kWfAssignments, FakeReply::json(QJsonArray()).heldUntilReleased());
        m_backend.route("GET", kWfHomeResults, FakeReply::json(QJsonArray()));
        // Without this the reader could serve its earlier answer, and no request would arrive to
        // be held.
        centreAssignmentReaderProvider().watch(kWfCentre)->invalidate();
        institutionCatchupRefreshProvider().bump(kWfCentre);
        // The merge is now stuck in its network stage, so the two bumps below surely land in the
        // middle of it.
        QTRY_COMPARE(m_backend.heldCount(), 1);
        auto bump = [](bool quiet) {
            (quiet ? institutionCatchupBackgroundRefreshProvider() : institutionCatchupRefreshProvider()).bump(kWfCentre);
        };
        bump(firstQuiet);
        bump(secondQuiet);
        // The held merge is already counted here, so the expected rise of one is the follow-up
        // alone. Clearing m_values drops the held merge's cached stage.
        const int merges = workflow->mergeCount();
        m_values.clear();
        m_backend.releaseHeld();
        QTRY_COMPARE(workflow->mergeCount(), merges + 1);
        settle(workflow);
        QCOMPARE(workflow->mergeCount(), merges + 1);
        const bool shown = !(firstQuiet && secondQuiet);
        // The held merge's final value, then the follow-up's stages.
        QCOMPARE(m_values.size(), shown ? 3 : 2);
        QCOMPARE(m_values.at(1).fromCache, shown);
    }

    void sourcesDown_data()
    {
        QTest::addColumn<bool>("homeUp");
        QTest::newRow("both down") << false;
        QTest::newRow("one down") << true;
    }

    // A failed source sets refreshFailed but doesn't empty the list: the device row kid-a is still
    // shown. With one source up, its row is added and the result is saved. With both down nothing
    // is saved, so the cache stays empty.
    void sourcesDown()
    {
        QFETCH(bool, homeUp);
        awaitTask(CatchupRows::addCatchupRequest(kWfCentre, kWfDay, "08:00", "kid-a", "center", false, false));
        m_backend.clearRoutes();
        m_backend.route("GET", kWfAssignments, FakeReply::empty(500));
        m_backend.route("GET", kWfHomeResults, homeUp ? FakeReply::json(QJsonArray{wfAssignment("h1", "kid-h", {{"target", "home"}})})
                                                    : FakeReply::empty(500));
        const CatchupWorkflowFamily::Handle workflow = watch();
        settle(workflow);
        const CatchupSection last = m_values.last();
        QVERIFY(last.refreshFailed);
        QVERIFY(!last.fromCache);
        QVERIFY(!last.localFailed);
        QCOMPARE(workflowSlugs(last.value), (homeUp ? QStringList{"kid-a", "kid-h"} : QStringList{"kid-a"}));
        QCOMPARE(workflowSlugs(cachedRows()), (homeUp ? QStringList{"kid-a", "kid-h"} : QStringList()));
    }

    void lingerKeepsTheLastList()
    {
        serve({wfAssignment(7, "kid-a")});
        CatchupWorkflowFamily::Handle workflow = watch();
        settle(workflow);
        const CatchupWorkflow *first = workflow.get();
        // This drops the last handle, but the instance lingers for 300 ms. A new watch within that
        // time gets the same object and list, without another request.
        workflow.reset();
        const int reads = assignmentReads();
        workflow = watch();
        QCOMPARE(workflow.get(), first);
        QCOMPARE(workflowSlugs(workflow->latest()->value), QStringList{"kid-a"});
        QCOMPARE(assignmentReads(), reads);

        // Past the linger a new instance merges again, starting from the saved list.
        serve({});
        workflow.reset();
        QTRY_VERIFY(!family().peek(kWfCentre));
        m_values.clear();
        workflow = watch();
        // The saved list is the first value, whether the new instance has it at once or later.
        const std::optional<CatchupSection> atOnce = workflow->latest();
        if (!atOnce)
            QTRY_VERIFY(!m_values.isEmpty());
        QCOMPARE(workflowSlugs((atOnce ? *atOnce : m_values.first()).value), QStringList{"kid-a"});
        settle(workflow);
    }

    // The account changes while the assignments reply is held. The family lets go of the instance
    // at once, though the test's handle keeps it alive, and the late reply must have no effect: no
    // second value, no saved list, and a device row that is still assigned without a remote id,
    // although the reply says completed.
    void accountSwitchDuringNetworkStage()
    {
        awaitTask(CatchupRows::addCatchupRequest(kWfCentre, kWfDay, "08:00", "kid-a", "center", false, false));
        m_backend.clearRoutes();
        m_backend.route("GET", kWfAssignments, FakeReply::json(QJsonArray{wfAssignment(7, "kid-a", {{"status", "completed"}})}).heldUntilReleased());
        m_backend.route("GET", kWfHomeResults, FakeReply::json(QJsonArray()));
        const CatchupWorkflowFamily::Handle workflow = watch();
        QTRY_COMPARE(m_backend.heldCount(), 1);
        QCOMPARE(m_values.size(), 1);
        SessionScopeChanges::sessionChanged(true);
        QVERIFY(!family().peek(kWfCentre));
        m_backend.releaseHeld();
        settle(workflow);
        QCOMPARE(m_values.size(), 1);
        QVERIFY(cachedRows().isEmpty());
        QCOMPARE(m_side->value("SELECT status FROM catchup_requests").toString(), "assigned");
        QVERIFY(m_side->value("SELECT remote_assignment_id FROM catchup_requests").isNull());
    }
};

KESTROVA_GUILESS_TEST_MAIN(CatchupWorkflowTest)
#include "catchup_workflow_test.moc"
