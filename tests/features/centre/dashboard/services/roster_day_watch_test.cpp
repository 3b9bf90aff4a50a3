/*
 * Tests the watch that keeps one centre's roster day up to date. Firestore listeners merely signal
 * that something changed; the rows themselves come from the app API, read after a debounce, and a
 * poll takes over when listening fails. The fixture's backend records both kinds of request, so
 * the cases count day reads and Firestore requests to see what the watch did. Most cases shorten
 * the timings and wait for a count or signal. Session, Firebase app and the mirror's on/off state
 * are shared by the process and must be put back after a case.
 */
#include "await_task.h"
#include "institution_dashboard_fixture.h"
#include "log_capture.h"
#include "test_environment.h"

#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "features/centre/dashboard/services/cloud_roster_day_watch.h"
#include "features/centre/dashboard/services/institution_dashboard_facade.h"
#include "platform/firebase/firebase_app.h"
#include "platform/firebase/firestore_watch.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {
const QString kRosterDay = QStringLiteral("/app/roster/day");

QJsonObject rosterRow(const QString &slot, const QString &student)
{
    return QJsonObject{{"slot", slot}, {"student_slug", student}};
}

QJsonObject dayAnswer(const QJsonArray &rows)
{
    return QJsonObject{{"day", "2025-03-10"}, {"weekDay", "Mon"}, {"rows", rows}};
}

CloudRosterTimings shortTimings()
{
    CloudRosterTimings timings;
    // The debounce is twice the listeners' period, so changes seen in neighbouring rounds can
    // still fall into one window.
    timings.debounce = std::chrono::milliseconds(120);
    timings.fallbackPoll = std::chrono::milliseconds(400);
    // Wide enough that a loaded machine never times out an answered read; the hang case narrows it.
    timings.readLimit = std::chrono::seconds(5);
    timings.watchPeriod = std::chrono::milliseconds(60);
    return timings;
}
} // namespace

// The cloud roster day watch over the fake Firestore and the fake app API: debounced reads, one
// at a time, the fallback poll, the session test, and the mapping of the authoritative day.
class RosterDayWatchTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<InstitutionDashboardFixture> m_fixture;
    std::unique_ptr<InstitutionDashboardFacade> m_facade;

    InstitutionDashboardFixture &fixture() { return *m_fixture; }

    int dayReads() { return fixture().backend().requestCount("GET", kRosterDay); }
    FakeRequest lastDayRead()
    {
        // Later matches overwrite earlier ones, so this is the newest day read, or a
        // default-constructed request if there was none.
        FakeRequest last;
        for (const FakeRequest &request : fixture().backend().requests()) {
            if (request.path == kRosterDay)
                last = request;
        }
        return last;
    }
    int cloudReads()
    {
        int count = 0;
        // Firestore requests are told apart from the app API by their path, since both reach the
        // same fake backend.
        for (const FakeRequest &request : fixture().backend().requests())
            count += request.path.startsWith(QLatin1String("/v1/projects/")) ? 1 : 0;
        return count;
    }

    std::unique_ptr<RosterDayWatch> watch(const QString &centre = QStringLiteral("c1"))
    {
        return m_facade->watchScheduleDayFromCloud(QStringLiteral("2025-03-10"), centre);
    }

    // Writes the document that the listeners watch for this centre and day, named by centre id,
    // two underscores and day. The version serves as field value and as seconds added to the
    // current time, so a higher version in a burst is both different and later. Firestore's JSON
    // form carries integers as strings, hence the conversion.
    void changeDayState(int version)
    {
        fixture().firestore().seedDocument({"tenants", "t1", "scheduleDayStates", "c1__2025-03-10"},
                                           {{"v", QJsonObject{{"integerValue", QString::number(version)}}}},
                                           QDateTime::currentDateTimeUtc().addSecs(version));
    }

private Q_SLOTS:
    void init()
    {
        // The mirror's disabled state is static and outlives a facade. Once a case has switched it
        // off, watches in later cases would end at once without this reset.
        InstitutionDashboardFacade::resetFirestoreMirrorForTesting();
        m_fixture = std::make_unique<InstitutionDashboardFixture>();
        m_facade = std::make_unique<InstitutionDashboardFacade>();
        m_facade->setCloudRosterTimings(shortTimings());
        fixture().backend().route("GET", kRosterDay, FakeReply::json(dayAnswer({rosterRow("08:00", "kid-a")})));
    }

    void cleanup()
    {
        ErrorZone::resetHandler();
        // The facade goes before the fixture, whose backend and session it works with.
        m_facade.reset();
        m_fixture.reset();
        InstitutionDashboardFacade::resetFirestoreMirrorForTesting();
    }

    void changesLeadToDebouncedReads()
    {
        // The debounce window is wide here: the listeners' first results must land inside it even
        // when a loaded machine delays them by much more than the listeners' period.
        m_facade->setCloudRosterTimings([] {
            CloudRosterTimings timings = shortTimings();
            timings.debounce = std::chrono::milliseconds(1500);
            return timings;
        }());
        std::unique_ptr<RosterDayWatch> day = watch();
        QSignalSpy rows(day.get(), &RosterDayWatch::rowsChanged);
        // The listeners' first results and the opening refresh make one read.
        QTRY_COMPARE(rows.size(), 1);
        QCOMPARE(rows.first().first().value<QList<QVariantMap>>().first().value("student_slug").toString(),
                 QStringLiteral("kid-a"));
        QCOMPARE(dayReads(), 1);
        const FakeRequest read = lastDayRead();
        QCOMPARE(read.queryValue("franchiseId"), QStringLiteral("c1"));
        QCOMPARE(read.queryValue("day"), QStringLiteral("2025-03-10"));

        // A burst of changes: one more read.
        changeDayState(1);
        changeDayState(2);
        changeDayState(3);
        QTRY_COMPARE(rows.size(), 2);
        QCOMPARE(dayReads(), 2);

        // A new session revision: the listeners see the change, and nothing more is read.
        SessionScopeChanges::sessionChanged(true);
        changeDayState(4);
        const int cloudBefore = cloudReads();
        QTRY_VERIFY(cloudReads() >= cloudBefore + 6);
        QCOMPARE(dayReads(), 2);
        QCOMPARE(rows.size(), 2);
        // listeners() is reached through the concrete class, so the cast relies on the facade
        // returning a CloudRosterDayWatch.
        auto *cloud = static_cast<CloudRosterDayWatch *>(day.get());
        awaitTask(cloud->cancel());
        for (FirestoreWatch *listener : cloud->listeners())
            QVERIFY(!listener->isRunning());
    }

    // The first answer takes 400 ms and the listeners look about every 60 ms, so the change is
    // noticed while that read is still open. The watch must not start a second read beside it but
    // read once more afterwards. The outdated first answer is not published: the single rows
    // signal carries read-2.
    void aChangeDuringAReadReadsOnceMore()
    {
        auto answers = std::make_shared<int>(0);
        // The counter is shared because the backend keeps the handler and calls it again for the
        // second read.
        fixture().backend().overrideRoute("GET", kRosterDay, [answers](const FakeRequest &) {
            const int n = ++*answers;
            return FakeReply::json(dayAnswer({rosterRow("08:00", QStringLiteral("read-%1").arg(n))}))
                .after(std::chrono::milliseconds(n == 1 ? 400 : 0));
        });
        std::unique_ptr<RosterDayWatch> day = watch();
        QSignalSpy rows(day.get(), &RosterDayWatch::rowsChanged);
        QTRY_COMPARE(dayReads(), 1);
        changeDayState(7);
        QTRY_COMPARE(rows.size(), 1);
        QCOMPARE(dayReads(), 2);
        QCOMPARE(rows.first().first().value<QList<QVariantMap>>().first().value("student_slug").toString(),
                 QStringLiteral("read-2"));
        awaitTask(day->cancel());
    }

    // Firestore refuses everything under tenants, so no change can be signalled. The opening
    // refresh accounts for one read; reaching three shows that the 400 ms poll is running.
    // Cancelling must stop the poll too.
    void aFailedListenerFallsBackToPolling()
    {
        LogCapture log;
        fixture().firestore().failUnder({"tenants"}, FakeFirestore::Failure::permissionDenied);
        std::unique_ptr<RosterDayWatch> day = watch();
        QTRY_VERIFY(log.contains(QStringLiteral("[warn] shared roster firestore watch failed: ")));
        QTRY_VERIFY(dayReads() >= 3);
        auto *cloud = static_cast<CloudRosterDayWatch *>(day.get());
        QVERIFY(cloud->polling());
        awaitTask(day->cancel());
        QVERIFY(!cloud->polling());
    }

    // A slash in the centre id would split a Firestore document path into more segments, so no
    // request may carry the id in its path, neither plain nor encoded. The watch reports
    // invalid-argument and polls instead. The app API takes the same id as a query value, where
    // the slash does no harm, so rows still arrive.
    void badCentreIdsPollAndStillRead()
    {
        // Without a centre in the session the dashboard's own id names the documents.
        SessionManager *signedIn = SessionRuntime::manager();
        SessionManager withoutCentre{SessionStorage()};
        AppSession session;
        session.userId = QStringLiteral("u1");
        session.signedIn = true;
        session.activeTenantId = QStringLiteral("t1");
        awaitTask(withoutCentre.applyGatewaySession(session, std::nullopt));
        SessionRuntime::bind(&withoutCentre);
        LogCapture log;
        std::unique_ptr<RosterDayWatch> day = watch(QStringLiteral("a/b"));
        QSignalSpy rows(day.get(), &RosterDayWatch::rowsChanged);
        QTRY_VERIFY(log.contains(QStringLiteral("invalid-argument")));
        QTRY_VERIFY(dayReads() >= 2);
        QCOMPARE(lastDayRead().queryValue("franchiseId"), QStringLiteral("a/b"));
        for (const FakeRequest &request : fixture().backend().requests())
            QVERIFY2(!request.rawPath.contains("a%2Fb") && !request.rawPath.contains("/a/b"), request.rawPath);
        QTRY_VERIFY(rows.size() >= 1);
        awaitTask(day->cancel());
        // The runtime was bound to a local manager, so the fixture's manager must be bound again
        // before that local one is destroyed.
        SessionRuntime::bind(signedIn);
    }

    void watchesThatEndAtOnce()
    {
        // No tenant in the session.
        SessionManager *signedIn = SessionRuntime::manager();
        SessionManager noTenant{SessionStorage()};
        AppSession session;
        session.userId = QStringLiteral("u1");
        session.signedIn = true;
        awaitTask(noTenant.applyGatewaySession(session, std::nullopt));
        SessionRuntime::bind(&noTenant);
        {
            // The watched documents lie under a tenant, so without one there is nothing to listen
            // to. The spy is attached after watch() has returned, which means that ended must be
            // emitted later and not during the call. The inner block destroys the watch before the
            // session is put back.
            std::unique_ptr<RosterDayWatch> day = watch(QString());
            QSignalSpy ended(day.get(), &RosterDayWatch::ended);
            QTRY_COMPARE(ended.size(), 1);
        }
        SessionRuntime::bind(signedIn);

        // Without a Firebase app the mirror goes off, and later watches end before any request.
        LogCapture log;
        FirebaseApp::resetForTesting();
        {
            std::unique_ptr<RosterDayWatch> day = watch();
            QSignalSpy ended(day.get(), &RosterDayWatch::ended);
            QTRY_COMPARE(ended.size(), 1);
        }
        QVERIFY(log.contains(QStringLiteral("[warn] roster firestore watch init failed: ")));
        QVERIFY(InstitutionDashboardFacade::firestoreMirrorDisabled());
        // Clears the recorded requests, so the zero below speaks for the later watch alone.
        fixture().backend().reset();
        std::unique_ptr<RosterDayWatch> later = watch();
        QSignalSpy ended(later.get(), &RosterDayWatch::ended);
        QTRY_COMPARE(ended.size(), 1);
        QCOMPARE(fixture().backend().requests().size(), 0);
    }

    // Of three rows two remain, because the one with a blank student slug is dropped. The centre
    // comes from the argument and the week day from the answer's top level, not from the row.
    // Slugs are trimmed, the student number stays text so that 0042 keeps its zeros, and a display
    // name of spaces is left out instead of stored empty.
    void theAuthoritativeDayIsMapped()
    {
        QJsonObject full{{"slot", "08:45"},         {"studentSlug", " kid-b "},  {"studentNumber", "0042"},
                         {"display_name", "  "},    {"teachingSpaceSlug", "room-1"}, {"classSessionSlug", "s1"},
                         {"day", "2025-03-10"}};
        fixture().backend().overrideRoute("GET", kRosterDay, FakeReply::json(dayAnswer(
            {rosterRow("08:00", "kid-a"), rosterRow("08:15", "  "), full})));
        const std::optional<QList<QVariantMap>> rows = awaitTask(m_facade->loadScheduleDayFromCloud("2025-03-10", "c1"));
        QVERIFY(rows);
        QCOMPARE(rows->size(), 2);
        const QVariantMap first = rows->first();
        QCOMPARE(first.value("franchise_id").toString(), QStringLiteral("c1"));
        QCOMPARE(first.value("week_day").toString(), QStringLiteral("Mon"));
        QCOMPARE(first.value("teaching_space_slug").toString(), QString());
        QVERIFY(!first.contains("zentaro_booking") && !first.contains("display_name") && !first.contains("student_number"));
        const QVariantMap second = rows->last();
        QCOMPARE(second.value("student_slug").toString(), QStringLiteral("kid-b"));
        QCOMPARE(second.value("student_number").toString(), QStringLiteral("0042"));
        QCOMPARE(second.value("class_session_slug").toString(), QStringLiteral("s1"));
        QVERIFY(!second.contains("display_name"));

        LogCapture log;
        m_facade->setCloudRosterTimings([] {
            CloudRosterTimings timings = shortTimings();
            timings.readLimit = std::chrono::milliseconds(400);
            return timings;
        }());
        fixture().backend().overrideRoute("GET", kRosterDay, FakeReply::hang());
        // A read past its limit gives no value at all, which callers can tell from a day with an
        // empty list. The limit is cut to 400 ms so that the hanging reply ends the wait soon.
        QVERIFY(!awaitTask(m_facade->loadScheduleDayFromCloud("2025-03-10", "c1")));
        QCOMPARE(log.count(QStringLiteral("[warn] authoritative roster API load failed: ")), 1);
    }
};

KESTROVA_WIDGET_TEST_MAIN(RosterDayWatchTest)

#include "roster_day_watch_test.moc"
