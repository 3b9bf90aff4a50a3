/*
 * Runs a StudentPresence against a fake HTTP backend and checks which presence reports arrive, in
 * what order and with what body. init points the app config at the backend and signs a session in;
 * a test then starts a presence, feeds it ticks and lifecycle changes, and reads the recorded
 * requests back. Reports are sent asynchronously, so a test has to wait for arrivals, or for
 * ErrorZone to go idle, before it counts. An error that escapes a report lands in a list that
 * cleanup requires to be empty. The studentIsOnline table at the end needs only a frozen clock.
 */
#include "await_task.h"
#include "local/fake_backend.h"
#include "reward_test_session.h"
#include "test_environment.h"
#include "local/unsigned_jwt.h"

#include "backend/api/kestrova_protected_request.h"
#include "core/app_config.h"
#include "backend/auth/token_store.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/sync_scope.h"
#include "platform/secure_storage.h"
#include "features/services/app_services/student_presence.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <memory>

namespace {
using namespace std::chrono_literals;

// The wildcard covers the rest of the path, so this one route answers
// /v1/app/students/ana/presence as well as the same path for ben.
const QString kPresenceRoute = QStringLiteral("/v1/app/students/*");

// Finds the timer as a child object of the presence. The result is null when there is none, so
// callers check it first, and it is unambiguous only while the presence owns a single QTimer.
QTimer *reportTimer(StudentPresence &presence)
{
    return presence.findChild<QTimer *>();
}

// Lets every report already queued run to its end.
void settleReports()
{
    // A QVERIFY inside a helper records the failure and returns from the helper only; the calling
    // test runs on after a timeout.
    QVERIFY(detail::spinUntil([] { return ErrorZone::running() == 0; }, 10000));
}

// Settles the reports of a presence whose ticks keep coming: on a loaded machine a failing report
// can take longer than the tick interval, so the ticks are held while the queue drains and the
// tick timer is started again afterwards.
void settleBetweenTicks(StudentPresence &presence)
{
    QTimer *timer = reportTimer(presence);
    QVERIFY(timer && timer->isActive());
    timer->stop();
    settleReports();
    // start() without an argument keeps the interval and counts it afresh, so the caller has one
    // full interval before the next tick.
    timer->start();
}

// Counts the timer's own timeouts rather than reports, so it also works where ticks are expected
// to send nothing. The spy sees only ticks fired after this call.
void waitTicks(StudentPresence &presence, int count)
{
    QTimer *timer = reportTimer(presence);
    QVERIFY(timer && timer->isActive());
    QSignalSpy ticks(timer, &QTimer::timeout);
    QVERIFY(detail::spinUntil([&] { return ticks.size() >= count; }, 10000));
}
} // namespace

class StudentPresenceTest : public QObject
{
    Q_OBJECT
private:
    FakeBackend m_cloud;
    // Taken before any test changes the config. It is both the base for useOrigin and the state
    // that cleanup restores.
    AppConfig::Values m_savedConfig;
    SecureStorage m_secure;
    std::unique_ptr<SessionManager> m_manager;
    QStringList m_unhandled;

    // Builds on the saved config each time, so a second call in one test replaces the origin and
    // carries nothing over from the first.
    void useOrigin(const QString &origin)
    {
        AppConfig::Values values = m_savedConfig;
        values.cloudApiOrigin = origin;
        AppConfig::setForTesting(values);
    }

    // Returns a copy in arrival order, which lets tests address a report by position. Other
    // session traffic is filtered out by the path prefix.
    QList<FakeRequest> reports() const
    {
        QList<FakeRequest> found;
        for (const FakeRequest &request : m_cloud.requests()) {
            if (request.path.startsWith(QLatin1String("/v1/app/students/")))
                found << request;
        }
        return found;
    }

    // A body without a boolean "active" also reads as false, so a false result alone does not
    // prove that the field was sent.
    static bool activeOf(const FakeRequest &request) { return request.json().toObject().value(QStringLiteral("active")).toBool(); }

    // The count is the total since the last reset, not the number of new reports, and more than
    // that may have arrived by the time this returns.
    void waitForReports(int count)
    {
        QVERIFY2(detail::spinUntil([&] { return reports().size() >= count; }, 10000),
                 qPrintable(QStringLiteral("%1 reports arrived").arg(reports().size())));
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_savedConfig = AppConfig::values();
        // Registered once for the class and not again in init; a test that needs another answer
        // lays an override over it.
        m_cloud.route("POST", kPresenceRoute, FakeReply::json(QJsonObject{{"ok", true}}));
    }

    void init()
    {
        useOrigin(m_cloud.baseUrl().toString());
        // Tests such as slugStaysOneSegment count every request, so nothing from the previous test
        // may remain, and the sign-in below must not add any.
        m_cloud.reset();
        m_unhandled.clear();
        ErrorZone::setHandler([this](std::exception_ptr) { m_unhandled << QStringLiteral("error"); });
        m_manager = signInCentreTestSession(m_secure);
        // Without a scope no report would be sent, and the tests that expect silence would pass
        // for the wrong reason.
        QVERIFY(currentSyncScope().has_value());
    }

    void cleanup()
    {
        // Has to come first: a report that fails late must still find this test's handler, session
        // and config, or its error would be missed by the check below.
        settleReports();
        QVERIFY2(m_unhandled.isEmpty(), "a report failure escaped");
        ErrorZone::resetHandler();
        SessionRuntime::resetForTesting();
        m_manager.reset();
        setKestrovaSessionReportsForTesting(nullptr);
        KestrovaSessionAuth::resetForTesting();
        AppConfig::setForTesting(m_savedConfig);
        Clock::reset();
    }

    // Each row gives one reason for start to have no effect. The last row uses the valid slug ana,
    // so only the earlier dispose can hold it back.
    void startsThatSendNothing_data()
    {
        QTest::addColumn<bool>("started");
        QTest::addColumn<QString>("slug");
        QTest::addColumn<bool>("disposeFirst");

        QTest::newRow("never started") << false << QString() << false;
        QTest::newRow("empty slug") << true << QString() << false;
        QTest::newRow("unknown learner") << true << QStringLiteral("unknown") << false;
        QTest::newRow("arcade guest") << true << QStringLiteral("arcade_guest") << false;
        QTest::newRow("after dispose") << true << QStringLiteral("ana") << true;
    }

    void startsThatSendNothing()
    {
        QFETCH(bool, started);
        QFETCH(QString, slug);
        QFETCH(bool, disposeFirst);

        StudentPresence presence(QStringLiteral("lesson"), 20ms);
        if (disposeFirst)
            presence.dispose();
        if (started)
            presence.start(slug);
        QVERIFY(!presence.isReporting());
        QVERIFY(!presence.studentSlug().has_value());
        // Nothing was started, so this dispose must not send an inactive report either. In the
        // "after dispose" row it is the second call, which has to be harmless.
        presence.dispose();
        settleReports();
        // Three intervals of 20 ms, enough for a tick that survived dispose to show itself.
        QTest::qWait(60);
        QVERIFY(reports().isEmpty());
    }

    void defaultIntervalIsThirtySeconds()
    {
        StudentPresence presence(QStringLiteral("lesson"));
        QCOMPARE(presence.reportInterval(), 30000ms);
        presence.start(QStringLiteral("ana"));
        QVERIFY(presence.isReporting());
        // Checked on the timer as well as the getter, so a default that never reached the timer
        // would be noticed.
        QCOMPARE(reportTimer(presence)->intervalAsDuration(), 30000ms);
        presence.dispose();
    }

    void restartOnlyForAnotherLearnerOrScope()
    {
        // With an interval of one hour no tick falls inside the test. Each report therefore comes
        // from a start or from dispose, which makes exact counts possible.
        StudentPresence presence(QStringLiteral("lesson"), 1h);
        presence.start(QStringLiteral("ana"));
        presence.start(QStringLiteral("ana"));
        settleReports();
        QCOMPARE(reports().size(), 1);
        // A restart that left the old timer alive would double the report rate, and reportTimer
        // could return either one.
        QCOMPARE(presence.findChildren<QTimer *>().size(), 1);
        QVERIFY(presence.isReporting());

        presence.start(QStringLiteral("ben"));
        waitForReports(2);
        QCOMPARE(reports().at(1).path, QStringLiteral("/v1/app/students/ben/presence"));
        // The second request is already ben's active report, so switching learners sends no
        // inactive report for ana in between.
        QVERIFY(activeOf(reports().at(1)));

        // A new account with the same learner is a new start: the recorded scope is stale.
        AppSession other = m_manager->session();
        other.userId = QStringLiteral("u2");
        // Awaited so that the scope has really changed before start compares it with the one it
        // recorded.
        awaitTask(m_manager->applyGatewaySession(other, std::nullopt));
        presence.start(QStringLiteral("ben"));
        QCOMPARE(presence.syncScope(), currentSyncScope());
        waitForReports(3);
        QCOMPARE(presence.findChildren<QTimer *>().size(), 1);
        presence.dispose();
        waitForReports(4);
        // The full sequence is ana, ben, ben under the new account, then the inactive report from
        // dispose at index 3.
        QVERIFY(!activeOf(reports().at(3)));
        QVERIFY(!presence.isReporting());
    }

    void backgroundHoldsTicksBack_data()
    {
        QTest::addColumn<Qt::ApplicationState>("state");
        QTest::newRow("inactive") << Qt::ApplicationInactive;
        QTest::newRow("hidden") << Qt::ApplicationHidden;
        QTest::newRow("suspended") << Qt::ApplicationSuspended;
    }

    void backgroundHoldsTicksBack()
    {
        QFETCH(Qt::ApplicationState, state);

        StudentPresence presence(QStringLiteral("lesson"), 30ms);
        presence.start(QStringLiteral("ana"));
        waitForReports(1);
        presence.didChangeAppLifecycleState(state);
        settleReports();
        // Ticks queued before the change and run after it are held back too.
        const QList<FakeRequest> before = reports();
        // Ticks may have added any number of reports before the state change, so the count so far
        // serves as the baseline for everything below.
        const int sent = before.size();
        QVERIFY(!activeOf(before.last()));
        // Going to the background sends exactly one inactive report, and the ticks that follow
        // must not repeat it.
        QCOMPARE(std::count_if(before.cbegin(), before.cend(), [](const FakeRequest &r) { return !activeOf(r); }), 1);

        // The timer keeps running in the background; it is the tick's report that is held back.
        // Three ticks pass and the count must not move.
        waitTicks(presence, 3);
        settleReports();
        QCOMPARE(reports().size(), sent);

        presence.didChangeAppLifecycleState(Qt::ApplicationActive);
        waitForReports(sent + 1);
        // With sent equal to 3, index 3 is the fourth request, the first one after the return to
        // the foreground.
        QVERIFY(activeOf(reports().at(sent)));
        // Ticks report again once the app is back in front.
        waitForReports(sent + 2);
        QVERIFY(activeOf(reports().at(sent + 1)));
        presence.dispose();
    }

    void reportsKeepOneSessionAndTheirOrder()
    {
        // The first answer is slow; the next report must wait for it instead of overtaking.
        QElapsedTimer clock;
        QList<qint64> arrivals;
        // The clock starts at the first arrival, so arrivals[0] is about 0 and the later entries
        // are milliseconds after it. Only the first answer is delayed.
        m_cloud.overrideRoute("POST", kPresenceRoute, [&](const FakeRequest &) {
            if (arrivals.isEmpty())
                clock.start();
            arrivals << clock.elapsed();
            FakeReply reply = FakeReply::json(QJsonObject{{"ok", true}});
            if (arrivals.size() == 1)
                reply.after(300ms);
            return reply;
        });

        StudentPresence presence(QStringLiteral("lesson"), 1h);
        const QString sessionId = presence.presenceSessionId();
        // QUuid::toString() adds braces by default, and the id must go out without them. The
        // version check then asks for a random UUID.
        QVERIFY(!sessionId.contains(QLatin1Char('{')));
        QCOMPARE(QUuid::fromString(sessionId).version(), QUuid::Random);

        presence.start(QStringLiteral("ana"));
        // Both changes happen while the first report is still unanswered, so two more reports are
        // waiting in the queue at once.
        presence.didChangeAppLifecycleState(Qt::ApplicationInactive);
        presence.didChangeAppLifecycleState(Qt::ApplicationActive);
        waitForReports(3);
        // The first answer takes 300 ms. A second request arriving earlier than that would have
        // been sent without waiting for it.
        QVERIFY2(arrivals.at(1) >= 300, qPrintable(QString::number(arrivals.at(1))));

        const QList<FakeRequest> sent = reports();
        QList<bool> actives;
        for (const FakeRequest &request : sent) {
            QCOMPARE(request.rawPath, QByteArray("/v1/app/students/ana/presence"));
            const QJsonObject body = request.json().toObject();
            QCOMPARE(body.value(QStringLiteral("sessionId")).toString(), sessionId);
            QCOMPARE(body.value(QStringLiteral("activity")).toString(), QStringLiteral("lesson"));
            // The body holds sessionId, activity and active, and nothing else; a new field has to
            // be added here too.
            QCOMPARE(body.size(), 3);
            actives << activeOf(request);
        }
        // One value each for start, the move to the background and the return, in that order.
        QCOMPARE(actives, (QList<bool>{true, false, true}));
        // The route reads this test's locals: let the last report arrive while they exist.
        presence.dispose();
        waitForReports(4);
        settleReports();
    }

    void slugStaysOneSegment_data()
    {
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QByteArray>("rawPath");
        QTest::newRow("plain") << QStringLiteral("ana-1_b.c") << QByteArray("/v1/app/students/ana-1_b.c/presence");
        // Slash, question mark, hash, percent sign and space are escaped so the slug cannot end
        // the segment or start a query. The percent sign itself becomes %25, so d%e arrives as
        // d%25e, while dots stay as they are.
        QTest::newRow("route characters") << QStringLiteral("a/../b?c#d%e f")
                                          << QByteArray("/v1/app/students/a%2F..%2Fb%3Fc%23d%25e%20f/presence");
        // Two dots contain nothing to escape, yet as a segment they mean the parent path. The
        // empty expected path stands for no request at all.
        QTest::newRow("dot segment") << QStringLiteral("..") << QByteArray();
    }

    void slugStaysOneSegment()
    {
        QFETCH(QString, slug);
        QFETCH(QByteArray, rawPath);

        StudentPresence presence(QStringLiteral("lesson"), 1h);
        presence.start(slug);
        presence.dispose();
        settleReports();
        if (rawPath.isEmpty()) {
            // Looks at all requests instead of reports(), whose prefix filter would hide a path
            // that had climbed out of the students route.
            QVERIFY(m_cloud.requests().isEmpty());
            return;
        }
        // One active report from start and one inactive from dispose, both on the same path.
        QCOMPARE(m_cloud.requests().size(), 2);
        for (const FakeRequest &request : m_cloud.requests())
            QCOMPARE(request.rawPath, rawPath);
    }

    void signOutDropsEveryLaterReport()
    {
        // Long enough for the sign-out to finish while the first answer is still awaited.
        m_cloud.overrideRoute("POST", kPresenceRoute, FakeReply::json(QJsonObject{{"ok", true}}).after(1s));
        StudentPresence presence(QStringLiteral("lesson"), 30ms);
        presence.start(QStringLiteral("ana"));
        waitForReports(1);
        // Queued behind the slow first answer, so it runs after the sign-out.
        presence.didChangeAppLifecycleState(Qt::ApplicationInactive);
        awaitTask(m_manager->clear());
        QVERIFY(!currentSyncScope().has_value());

        presence.didChangeAppLifecycleState(Qt::ApplicationActive);
        // waitTicks demands an active timer, so signing out does not stop the ticks; what each of
        // them would send is dropped instead.
        waitTicks(presence, 3);
        presence.dispose();
        settleReports();
        // The single report is the one that was already on its way before the sign-out.
        QCOMPARE(reports().size(), 1);
    }

    void disposeThenDeleteStillReportsInactive()
    {
        // The inactive report is still queued behind a slow answer when the object goes.
        m_cloud.overrideRoute("POST", kPresenceRoute, FakeReply::json(QJsonObject{{"ok", true}}).after(150ms));
        auto *presence = new StudentPresence(QStringLiteral("lesson"), 1h);
        // Read before the delete. The queued report must still carry this id and the slug after
        // the object is gone, so it cannot depend on the object's members.
        const QString sessionId = presence->presenceSessionId();
        presence->start(QStringLiteral("ana"));
        presence->dispose();
        delete presence;

        waitForReports(2);
        const FakeRequest last = reports().at(1);
        QVERIFY(!activeOf(last));
        QCOMPARE(last.json().toObject().value(QStringLiteral("sessionId")).toString(), sessionId);
    }

    // Observation of the app lifecycle begins with start, not with construction, and ends with
    // dispose.
    void lifecycleIsObservedWhileStarted()
    {
        StudentPresence presence(QStringLiteral("lesson"), 1h);
        QVERIFY(!presence.isObserving());
        presence.start(QStringLiteral("ana"));
        QVERIFY(presence.isObserving());
        presence.dispose();
        QVERIFY(!presence.isObserving());
        QVERIFY(presence.isDisposed());
    }

    void refusedPortIsSwallowedAndRetried()
    {
        // A port of its own, bound and let go, since a server takes it over below (the shared
        // refused port stays bound for the whole process).
        quint16 port = 0;
        {
            // The probe is destroyed at the end of this block, which frees the port. Until a
            // server listens on it again, connections there are refused.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            port = probe.serverPort();
        }
        useOrigin(QStringLiteral("http://127.0.0.1:%1").arg(port));
        StudentPresence presence(QStringLiteral("lesson"), 50ms);
        presence.start(QStringLiteral("ana"));
        settleBetweenTicks(presence);
        QVERIFY(m_unhandled.isEmpty());

        // Something listens there now: the next tick tries again.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, port));
        QSignalSpy connections(&server, &QTcpServer::newConnection);
        // The attempt to connect is proof enough of a retry; this plain TCP server never answers
        // with HTTP.
        QVERIFY(connections.wait(10000));
        presence.dispose();
    }

    void failuresAreSwallowedAndRetried_data()
    {
        QTest::addColumn<bool>("serverError");
        QTest::newRow("http error") << true;
        QTest::newRow("missing credential") << false;
    }

    void failuresAreSwallowedAndRetried()
    {
        QFETCH(bool, serverError);

        // Must equal the token stored at sign-in: the "http error" row never writes it back, yet
        // expects it in the Authorization header at the end.
        const QString token = identityJwt(QStringLiteral("u1"), QStringLiteral("t1"), QStringLiteral("c1"));
        if (serverError)
            m_cloud.overrideRoute("POST", kPresenceRoute, FakeReply::json(QJsonObject{{"error", "boom"}}, 500));
        else
            awaitTask(m_secure.remove(TokenStore::kNodeTokenKey));

        StudentPresence presence(QStringLiteral("lesson"), 40ms);
        presence.start(QStringLiteral("ana"));
        // Without the credential no request reaches the backend, so only the server error can be
        // awaited by its arrival.
        if (serverError)
            waitForReports(1);
        waitTicks(presence, 2);
        // Lets the failing reports finish, so that none of them is still under way when the
        // backend is reset and counting begins again.
        settleBetweenTicks(presence);
        if (!serverError)
            QVERIFY(reports().isEmpty());
        QVERIFY(m_unhandled.isEmpty());

        m_cloud.reset();
        if (!serverError)
            awaitTask(m_secure.write(TokenStore::kNodeTokenKey, token));
        // start is not called again, so this report can only come from a tick that went on after
        // the failures.
        waitForReports(1);
        QVERIFY(activeOf(reports().first()));
        QCOMPARE(reports().first().header("Authorization"), QByteArray("Bearer ") + token.toUtf8());
        presence.dispose();
    }

    void studentIsOnline_data()
    {
        QTest::addColumn<QJsonArray>("entries");
        QTest::addColumn<QStringList>("candidates");
        QTest::addColumn<bool>("online");

        // Expires 30 seconds after the frozen time of 10:00:00Z. The rows below change one field
        // of it at a time. The alias 42 is a number on purpose, and must match the text "42".
        const QJsonObject ana{{"studentSlug", "ana"}, {"aliases", QJsonArray{"s-17", 42}}, {"expiresAt", "2026-03-01T10:00:30Z"}};
        QTest::newRow("slug match") << QJsonArray{ana} << QStringList{"ana"} << true;
        QTest::newRow("alias match") << QJsonArray{ana} << QStringList{"x", "s-17"} << true;
        QTest::newRow("alias as text of a number") << QJsonArray{ana} << QStringList{"42"} << true;
        QTest::newRow("no identity matches") << QJsonArray{ana} << QStringList{"ben"} << false;
        // The candidate and the alias are equal strings, but both are empty, and an empty identity
        // must match nobody.
        QTest::newRow("empty candidate only")
            << QJsonArray{QJsonObject{{"expiresAt", "2026-03-01T10:00:30Z"}, {"aliases", QJsonArray{""}}}} << QStringList{""} << false;
        QTest::newRow("empty list") << QJsonArray() << QStringList{"ana"} << false;

        QJsonObject expired = ana;
        expired.insert("expiresAt", "2026-03-01T09:59:59Z");
        QTest::newRow("expired") << QJsonArray{expired} << QStringList{"ana"} << false;
        QJsonObject now = ana;
        // An expiry equal to the current time is already over; only a later one counts as online.
        now.insert("expiresAt", "2026-03-01T10:00:00Z");
        QTest::newRow("expires now") << QJsonArray{now} << QStringList{"ana"} << false;
        QJsonObject offset = ana;
        // With the offset removed this is 10:00:05.250Z, about five seconds after the frozen time.
        offset.insert("expiresAt", "2026-03-01T12:00:05.250+02:00");
        QTest::newRow("later with an offset") << QJsonArray{offset} << QStringList{"ana"} << true;
        QJsonObject unparsable = ana;
        unparsable.insert("expiresAt", "soon");
        QTest::newRow("unparsable expiry") << QJsonArray{unparsable} << QStringList{"ana"} << false;
        QJsonObject numeric = ana;
        // The same instant as the expiry of ana, in epoch milliseconds. Only its type makes the
        // entry offline.
        numeric.insert("expiresAt", 1772359230000.0);
        QTest::newRow("expiry as a number") << QJsonArray{numeric} << QStringList{"ana"} << false;
        QJsonObject aliasesNotList = ana;
        aliasesNotList.insert("aliases", "s-17");
        QTest::newRow("aliases that are not a list") << QJsonArray{aliasesNotList} << QStringList{"s-17"} << false;
        // A matching but expired entry must not end the search, since the same learner may appear
        // again further on.
        QTest::newRow("a later entry counts") << QJsonArray{expired, QJsonObject{{"studentSlug", "ana"}, {"expiresAt", "2026-03-02T00:00:00Z"}}}
                                              << QStringList{"ana"} << true;
    }

    void studentIsOnline()
    {
        QFETCH(QJsonArray, entries);
        QFETCH(QStringList, candidates);
        QFETCH(bool, online);

        Clock::setNow(QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC));
        // The leading :: selects the free function; without it the name would mean this test slot.
        QCOMPARE(::studentIsOnline(entries, candidates), online);
    }
};

KESTROVA_WIDGET_TEST_MAIN(StudentPresenceTest)

#include "student_presence_test.moc"
