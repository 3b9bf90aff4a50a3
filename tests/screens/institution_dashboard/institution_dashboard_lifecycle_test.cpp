/*
 * Checks when a dashboard starts, repeats and stops its work, and that its facade hands calls on
 * to the stores, the outbox and the node API. The fixture's options let a test hold or fail the
 * first load and record the name of each periodic step in a shared list, which is then counted.
 * Options, routes and the roster replacement are put in place before the page is pushed, because
 * opening it starts the loads and timers. The facade tests need no page and call the facade
 * directly.
 */
#include "await_task.h"
#include "institution_dashboard_fixture.h"
#include "log_capture.h"
#include "test_environment.h"

#include "core/app_exception.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "platform/routing/navigator.h"
#include "features/services/repositories/stores/roster_store.h"
#include "features/services/repositories/stores/student_store.h"
#include "data/database/local_database.h"
#include "features/centre/dashboard/services/institution_dashboard_facade.h"
#include "features/records/student_sync/centre_roster_repository.h"
#include "screens/institution_dashboard/accepted_institution_dashboard.h"
#include "screens/institution_dashboard/institution_dashboard_state.h"
#include "backend/sync/node_sync_service.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {
// The centre roster as the dashboards read it: answers from a table and records what was asked,
// or fails every call.
class LifecycleRosterRepository : public CentreRosterRepository
{
public:
    // A call is noted before the failure check, so calls that go on to fail are listed too.
    QStringList calls;
    bool failing = false;

    // Answers with one row carrying the first slug asked for, which is enough to tell that the
    // argument arrived. An empty list gives an empty slug, as value(0) does not fail on it.
    QCoro::Task<QList<QVariantMap>> loadStudentsBySlugs(QStringList slugs) override
    {
        calls.append(QStringLiteral("loadStudentsBySlugs ") + slugs.join(QLatin1Char(',')));
        if (failing)
            throw StateError(QStringLiteral("roster down"));
        co_return QList<QVariantMap>{{{QStringLiteral("slug"), slugs.value(0)}}};
    }
    QCoro::Task<QList<QVariantMap>> loadRoster(QString centreId) override
    {
        calls.append(QStringLiteral("loadRoster ") + centreId);
        if (failing)
            throw StateError(QStringLiteral("roster down"));
        co_return QList<QVariantMap>{{{QStringLiteral("slug"), QStringLiteral("kid-") + centreId}}};
    }
    QCoro::Task<> reconcileCentreRoster(QString centreId) override
    {
        calls.append(QStringLiteral("reconcileCentreRoster ") + centreId);
        if (failing)
            throw StateError(QStringLiteral("roster down"));
        co_return;
    }
    // Unless it fails, it finds a learner for any key, so the facade test can dereference the
    // result without a check.
    QCoro::Task<std::optional<QVariantMap>> loadStudent(QString key) override
    {
        calls.append(QStringLiteral("loadStudent ") + key);
        if (failing)
            throw StateError(QStringLiteral("roster down"));
        co_return QVariantMap{{QStringLiteral("slug"), key}};
    }
    // Ignores failing, and so can still be asked for a watch at the end of
    // facadeForwardsToItsStores, where the other calls have been set to throw.
    std::unique_ptr<RosterWatch> watchRoster(QString centreId) override
    {
        calls.append(QStringLiteral("watchRoster ") + centreId);
        return std::make_unique<RosterWatch>();
    }
};

// Counts before it waits, so runs tells how many loads have started, not how many have finished.
// The gate and the counter are passed by value and stay alive in the coroutine's frame while it is
// held.
QCoro::Task<> lifecycleHeldLoad(SharedResult<> gate, std::shared_ptr<int> runs)
{
    ++*runs;
    co_await gate;
}

// Throws on the first run and succeeds from the second on, to show that a failed load can be
// repeated.
QCoro::Task<> lifecycleFailingFirstLoad(std::shared_ptr<int> runs)
{
    ++*runs;
    if (*runs == 1)
        throw StateError(QStringLiteral("contract seed failed"));
    co_return;
}

// Awaits the task and turns its outcome into text: the error's description, or "ok" when nothing
// was thrown. The two branches are needed because a void task has no result to discard.
template<typename T>
QString failureOf(QCoro::Task<T> task)
{
    try {
        if constexpr (std::is_void_v<T>)
            awaitTask(std::move(task));
        else
            (void)awaitTask(std::move(task));
    } catch (...) {
        return describeError(std::current_exception());
    }
    return QStringLiteral("ok");
}

// A weekday on which the roster clock is expected to redraw; clockTicks_data sets it against a
// Saturday.
const QDateTime kWednesday(QDate(2026, 1, 7), QTime(10, 0));
} // namespace

class InstitutionDashboardLifecycleTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<InstitutionDashboardFixture> m_fixture;
    // Shared with the periodicStepStarted callback, which holds its own pointer. A step that
    // starts while the page is being torn down still has a list to write to.
    std::shared_ptr<QStringList> m_steps;

    InstitutionDashboardFixture &fixture() { return *m_fixture; }

    int steps(const QString &name) const { return int(m_steps->count(name)); }

private Q_SLOTS:
    void init()
    {
        // The page is not opened here, since the tests first fill in the options it reads while
        // starting.
        m_fixture = std::make_unique<InstitutionDashboardFixture>();
        m_steps = std::make_shared<QStringList>();
        fixture().options().periodicStepStarted = [steps = m_steps](const QString &step) { steps->append(step); };
    }

    void cleanup()
    {
        m_fixture.reset();
        // This replacement and the clock are global and outlive the fixture; left in place they
        // would reach the next test.
        CentreRosterRepository::setInstanceForTesting(nullptr);
        Clock::reset();
    }

    void firstLoadRunsOnceAfterTheFirstFrame()
    {
        SharedResult<> open;
        // Completed in advance, so the load passes straight through the gate and just the number
        // of runs matters.
        open.complete();
        auto runs = std::make_shared<int>(0);
        fixture().options().beforeInitialLoad = [open, runs] { return lifecycleHeldLoad(open, runs); };
        // The page is pushed without waiting for its load, so the state can be looked at before
        // the event loop has drawn a frame.
        fixture().push();
        InstitutionDashboardState *state = fixture().state();
        QVERIFY(state);
        // Not before the first frame.
        QCOMPARE(*runs, 0);
        QVERIFY(!state->initialDataLoading());
        QTRY_VERIFY(state->initialDataLoaded());
        QCOMPARE(*runs, 1);
        QVERIFY(!state->initialDataLoading());
    }

    // Opening with a centre asks for the first load twice. The held gate keeps the first one
    // running while the second arrives, so the second has to give way to it.
    void oneLoadAlthoughTwoWereRequested()
    {
        SharedResult<> gate;
        auto runs = std::make_shared<int>(0);
        fixture().options().beforeInitialLoad = [gate, runs] { return lifecycleHeldLoad(gate, runs); };
        InstitutionDashboardState *state = fixture().open(QVariantMap{{"franchiseId", "C1"}})->state();
        QCOMPARE(state->lookedUpFranchiseId(), std::optional<QString>(QStringLiteral("C1")));
        // The load begins after the first frame, so its start has to be waited for.
        QTRY_COMPARE(*runs, 1);
        QVERIFY(state->initialDataLoading());
        // The forced request was queued behind the first and has found it running.
        QCoreApplication::processEvents();
        QCOMPARE(*runs, 1);

        gate.complete();
        QTRY_VERIFY(state->initialDataLoaded());
        QVERIFY(!state->initialDataLoading());
        QCOMPARE(*runs, 1);
        // Loaded: an unforced request is skipped, a forced one loads again.
        awaitTask(state->ensureInitialDashboardDataLoaded());
        QCOMPARE(*runs, 1);
        // Forcing overrides the finished state. The gate has been completed for good, so this
        // second run is not held.
        awaitTask(state->ensureInitialDashboardDataLoaded(true));
        QCOMPARE(*runs, 2);
    }

    void failingStepLeavesTheLoadToBeTriedAgain()
    {
        auto runs = std::make_shared<int>(0);
        fixture().options().beforeInitialLoad = [runs] { return lifecycleFailingFirstLoad(runs); };
        int unhandled = 0;
        // Would count exceptions that escape the load. The test wants none: the failure must end
        // inside the load and leave just the loaded flag unset.
        ErrorZone::setHandler([&unhandled](std::exception_ptr) { ++unhandled; });
        InstitutionDashboardState *state = fixture().open()->state();
        QTRY_COMPARE(*runs, 1);
        // The counter goes up before the exception is thrown, so runs being 1 does not yet mean
        // that the load has ended.
        QTRY_VERIFY(!state->initialDataLoading());
        QVERIFY(!state->initialDataLoaded());
        QCOMPARE(unhandled, 0);

        awaitTask(state->ensureInitialDashboardDataLoaded(true));
        QCOMPARE(*runs, 2);
        QVERIFY(state->initialDataLoaded());
        // The handler refers to the local counter, so it has to go before the test returns.
        ErrorZone::resetHandler();
    }

    void signInSyncFailureIsOnlyLogged()
    {
        LifecycleRosterRepository roster;
        roster.failing = true;
        // In place before the page opens, because opening it sets off the sign-in sync.
        CentreRosterRepository::setInstanceForTesting(&roster);
        LogCapture log;
        InstitutionDashboardState *state = fixture().open(QVariantMap{{"franchiseId", "C1"}})->state();
        // The first load completes although the roster calls fail, so a broken sync does not keep
        // the page from becoming usable.
        QTRY_VERIFY(state->initialDataLoaded());
        QTRY_VERIFY(log.contains(QStringLiteral("⚠️ login roster sync failed: ")));
        QVERIFY(log.contains(QStringLiteral("roster down")));
        // The sync is for the centre the page was built with.
        QVERIFY(roster.calls.contains(QStringLiteral("reconcileCentreRoster C1")));
    }

    void visibilityFollowsTheStackAndTheApplication()
    {
        InstitutionDashboardState *state = fixture().open()->state();
        Navigator &navigator = fixture().navigator();
        QVERIFY(state->dashboardVisible());

        // Launched and not awaited, because the test itself has to go on and pop the page again.
        ErrorZone::launch(navigator.push(new QWidget()));
        QVERIFY(!state->dashboardVisible());
        // A covered page is hidden but still mounted, so popping the page above it is enough to
        // make it visible.
        QVERIFY(state->isMounted());
        QVERIFY(navigator.pop());
        QVERIFY(state->dashboardVisible());

        // Run in order on one page. The two returns to active show that the dashboard becomes
        // visible again after being inactive and after being suspended.
        const struct
        {
            Qt::ApplicationState applicationState;
            bool visible;
        } rows[] = {{Qt::ApplicationInactive, false},
                    {Qt::ApplicationActive, true},
                    {Qt::ApplicationHidden, false},
                    {Qt::ApplicationSuspended, false},
                    {Qt::ApplicationActive, true}};
        for (const auto &row : rows) {
            state->didChangeAppLifecycleState(row.applicationState);
            QCOMPARE(state->dashboardVisible(), row.visible);
        }
    }

    // One lesson event fails once, waits in the sync queue and has to be sent by the timer of a
    // dashboard that lies under another page.
    void coveredDashboardStillDrainsTheOutbox()
    {
        Clock::setNow(kWednesday);
        int lessonPosts = 0;
        // The first post gets a 503 and later ones succeed, so a count of 2 means one failure and
        // one retry.
        fixture().backend().route("POST", QStringLiteral("/v1/app/students/*"), [&lessonPosts](const FakeRequest &) {
            return ++lessonPosts == 1 ? FakeReply::empty(503) : FakeReply::json(QJsonObject{{"ok", true}});
        });
        // False means that the event was not delivered and now waits in the queue.
        QVERIFY(!awaitTask(NodeSyncService::instance().sendOrQueue(
            QStringLiteral("kid-1"), QStringLiteral("student"), QStringLiteral("LESSON_COMPLETED"),
            QJsonObject{{"studentSlug", "kid-1"}})));
        QCOMPARE(lessonPosts, 1);

        InstitutionDashboardState *state = fixture().open()->state();
        ErrorZone::launch(fixture().navigator().push(new QWidget()));
        QVERIFY(!state->dashboardVisible());
        // The failed row waits out its back-off; then the outbox tick sends it although covered.
        Clock::advance(31000);
        // The clock jumps 31 seconds at once, but the sending still waits for a real tick of the
        // outbox timer, hence the polling.
        QTRY_COMPARE(lessonPosts, 2);
        QTRY_COMPARE(fixture().side().value(QStringLiteral("SELECT status FROM sync_queue")).toString(),
                     QStringLiteral("done"));
        QVERIFY(steps(QStringLiteral("drainPending")) >= 1);
        // Taken after the outbox has drained. Two more steps show that the activity timer goes on
        // repeating under the cover, not just that it fired once.
        const int activity = steps(QStringLiteral("refreshCentreActivity"));
        QTRY_VERIFY(steps(QStringLiteral("refreshCentreActivity")) >= activity + 2);
    }

    // The tabs are 0 for the roster, 1 for students and 2 for catch up. The clock redraws just for
    // an uncovered roster tab showing today, and not on a Saturday. Live signals are refreshed on
    // the catch-up tab, covered or not.
    void clockTicks_data()
    {
        QTest::addColumn<QDateTime>("openedAt");
        QTest::addColumn<int>("daysLater");
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("covered");
        QTest::addColumn<bool>("redraws");
        QTest::addColumn<bool>("liveSignals");

        const QDateTime saturday(QDate(2026, 1, 10), QTime(10, 0));
        QTest::newRow("roster, today") << kWednesday << 0 << 0 << false << true << false;
        QTest::newRow("roster, another day") << kWednesday << 1 << 0 << false << false << false;
        QTest::newRow("roster, today is Saturday") << saturday << 0 << 0 << false << false << false;
        QTest::newRow("roster, covered") << kWednesday << 0 << 0 << true << false << false;
        QTest::newRow("catch up") << kWednesday << 0 << 2 << false << false << true;
        QTest::newRow("catch up, covered") << kWednesday << 0 << 2 << true << false << true;
        QTest::newRow("students") << kWednesday << 0 << 1 << false << false << false;
    }

    void clockTicks()
    {
        QFETCH(QDateTime, openedAt);
        QFETCH(int, daysLater);
        QFETCH(int, tab);
        QFETCH(bool, covered);
        QFETCH(bool, redraws);
        QFETCH(bool, liveSignals);

        Clock::setNow(openedAt);
        InstitutionDashboardState *state = fixture().open()->state();
        // Moved after opening, so the page still shows the day it was opened on while today has
        // gone on. The qint64 cast keeps the milliseconds from overflowing an int, which would
        // happen from 25 days on.
        Clock::advance(qint64(daysLater) * 24 * 3600 * 1000);
        state->selectTab(tab);
        if (covered)
            ErrorZone::launch(fixture().navigator().push(new QWidget()));
        QSignalSpy clock(state, &InstitutionDashboardState::rosterClockChanged);
        // Drops the steps that ran during opening and tab selection. The spy is new as well, so
        // both counts start together.
        m_steps->clear();

        // Three ticks are awaited so that "once per tick" can be told from "once".
        QTRY_VERIFY(steps(QStringLiteral("refreshAuthoritativeRosterIfDue")) >= 3);
        const int ticks = steps(QStringLiteral("refreshAuthoritativeRosterIfDue"));
        // No events are processed between these reads, so the counts belong to the same ticks and
        // can be compared exactly. The profiles' step has to run on each tick, whatever the tab.
        QCOMPARE(steps(QStringLiteral("refreshTimetableProfilesIfDue")), ticks);
        // Either one redraw per tick or none at all; a single stray signal fails the rows that
        // expect none.
        QCOMPARE(int(clock.count()), redraws ? ticks : 0);
        QCOMPARE(steps(QStringLiteral("refreshLiveRosterSignals")), liveSignals ? ticks : 0);
    }

    void nothingRunsOnceThePageIsReplaced()
    {
        auto runs = std::make_shared<int>(0);
        SharedResult<> gate;
        // Already open, so a load that started by mistake would not be held back; it would show in
        // runs.
        gate.complete();
        fixture().options().beforeInitialLoad = [gate, runs] { return lifecycleHeldLoad(gate, runs); };
        fixture().push();
        // A guarded pointer, because the state is deleted during the test and the pointer then
        // turns null.
        QPointer<InstitutionDashboardState> state(fixture().state());
        QVERIFY(state);
        QVERIFY(state->clockTimer()->isActive());

        // Replaced before the first frame: the queued after-frame work finds the page closed.
        fixture().navigator().replaceAll(new QWidget());
        // Closing happens in two stages. Right after the replacement the state still exists but is
        // disposed and its timers are stopped; the object itself goes later, which the polling
        // further down waits for.
        QVERIFY(state);
        QVERIFY(state->isDisposed());
        for (QTimer *timer : {state->clockTimer(), state->outboxTimer(), state->activityTimer()})
            QVERIFY(!timer->isActive());
        QVERIFY(!state->dashboardVisible());
        QTRY_VERIFY(!state);
        QCoreApplication::processEvents();
        // Looked at after the state is gone and the events have been processed, so queued
        // after-frame work has had its turn.
        QCOMPARE(*runs, 0);
        QVERIFY(m_steps->isEmpty());
    }

    void facadeForwardsToItsStores_data()
    {
        // Each row names the facade method, the one repository call it must cause and the slug
        // expected back. The sync returns no rows, so its slug is empty.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("result");

        QTest::newRow("learners of a centre") << "getStudentsForFranchise" << "loadRoster C1" << "kid-C1";
        QTest::newRow("learners by slug") << "getStudentsBySlugs" << "loadStudentsBySlugs a,b" << "a";
        QTest::newRow("learner by number") << "getStudentByNumber" << "loadStudent 42" << "42";
        QTest::newRow("sign-in sync") << "syncStudentsForFranchise" << "reconcileCentreRoster C1" << "";
    }

    void facadeForwardsToItsStores()
    {
        QFETCH(QString, operation);
        QFETCH(QString, call);
        QFETCH(QString, result);

        LifecycleRosterRepository roster;
        // The store gets the recording repository directly, so the global instance is not touched
        // here.
        InstitutionDashboardFacade facade(StudentStore(roster, LocalDatabase::instance()));
        // Kept as a lambda because it runs twice, first for the result and then for the failure.
        // An operation that matches no name falls through to the sync.
        const auto run = [&]() -> QString {
            if (operation == QLatin1String("getStudentsForFranchise"))
                return awaitTask(facade.getStudentsForFranchise(QStringLiteral("C1"))).value(0).value("slug").toString();
            if (operation == QLatin1String("getStudentsBySlugs"))
                return awaitTask(facade.getStudentsBySlugs({QStringLiteral("a"), QStringLiteral("b")}))
                    .value(0)
                    .value("slug")
                    .toString();
            if (operation == QLatin1String("getStudentByNumber"))
                return awaitTask(facade.getStudentByNumber(QStringLiteral("42")))->value("slug").toString();
            awaitTask(facade.syncStudentsForFranchise(QStringLiteral("C1")));
            return QString();
        };
        QCOMPARE(run(), result);
        // The whole list is compared, so an extra call to the repository would fail the test as
        // well.
        QCOMPARE(roster.calls, QStringList{call});

        roster.failing = true;
        // The store's StateError has to arrive with its type and message unchanged. Coming back
        // from run() normally counts as a failure.
        try {
            run();
            QFAIL("the store's failure was swallowed");
        } catch (const StateError &error) {
            QCOMPARE(error.message(), QStringLiteral("roster down"));
        }

        std::unique_ptr<RosterWatch> watch = facade.watchStudentsForFranchise(QStringLiteral("C7"));
        QVERIFY(watch);
        QCOMPARE(roster.calls.last(), QStringLiteral("watchRoster C7"));
    }

    // Uses a facade built without arguments, so the calls run through to the local database, the
    // outbox and the fake backend.
    void facadeReachesTheDatabaseOutboxAndNodeApi()
    {
        InstitutionDashboardFacade facade;
        // Written through the roster store and read back through the facade, which shows that both
        // work on the same database.
        awaitTask(facade.rosterStore().addCatchupRequest(QStringLiteral("C1"), QStringLiteral("2026-01-07"),
                                                         QStringLiteral("09:00"), QStringLiteral("kid-1"), false,
                                                         false, QStringLiteral("class")));
        const QList<QVariantMap> catchups =
            awaitTask(facade.getCatchupsForDay(QStringLiteral("C1"), QStringLiteral("2026-01-07")));
        QCOMPARE(catchups.size(), 1);
        QCOMPARE(catchups.first().value("student_slug").toString(), QStringLiteral("kid-1"));
        QVERIFY(awaitTask(facade.getDoAtHomeAssignmentsForFranchise(QStringLiteral("C1"))).isEmpty());

        fixture().backend().route("POST", QStringLiteral("/v1/app/students/*"), FakeReply::json(QJsonObject{{"ok", true}}));
        // True means that the event was delivered at once; compare the 503 in
        // coveredDashboardStillDrainsTheOutbox, which gives false.
        QVERIFY(awaitTask(facade.sendOrQueue(QStringLiteral("kid-1"), QStringLiteral("student"),
                                             QStringLiteral("LESSON_COMPLETED"), QJsonObject{{"studentSlug", "kid-1"}})));

        fixture().backend().route("POST", QStringLiteral("/v1/app/catchup-assignments/*"), FakeReply::json(QJsonObject()));
        // An id with a slash has to stay one segment of the path. It is therefore sent as a%2Fb,
        // and rawPath is checked because a decoded path would hide the difference.
        awaitTask(facade.removeCatchupAssignment(QStringLiteral("a/b")));
        const FakeRequest removal = fixture().backend().lastRequest();
        QCOMPARE(removal.rawPath, QByteArray("/v1/app/catchup-assignments/a%2Fb/removed"));
        QCOMPARE(removal.json().toObject(), QJsonObject());
        QVERIFY(removal.header("Authorization").startsWith("Bearer "));

        const int requests = int(fixture().backend().requests().size());
        // Percent-encoding leaves dots as they are, so ".." would step up a level in the path. The
        // id is refused with an error that names it, and the unchanged request count shows that
        // nothing was sent.
        QVERIFY(failureOf(facade.removeCatchupAssignment(QStringLiteral(".."))).contains(QStringLiteral("..")));
        QCOMPARE(int(fixture().backend().requests().size()), requests);

        // A failing database read reaches the caller as the database's own error.
        QVERIFY(fixture().side().exec(QStringLiteral("DROP TABLE catchup_requests")));
        // Placed last, since the table is gone from here on. The database's text "no such table"
        // has to come through without being replaced by an empty list.
        QVERIFY(failureOf(facade.getCatchupsForDay(QStringLiteral("C1"), QStringLiteral("2026-01-07")))
                    .contains(QStringLiteral("no such table")));
    }
};

KESTROVA_WIDGET_TEST_MAIN(InstitutionDashboardLifecycleTest)
#include "institution_dashboard_lifecycle_test.moc"
