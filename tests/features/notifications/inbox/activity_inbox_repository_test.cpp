/*
 * Exercises the inbox repository, its controller and the notification predicates against a fake
 * backend. A test first fixes what a route answers, then awaits or launches a call and checks the
 * returned items, the requests the backend recorded and the keys left in Preferences. Request
 * counts run from the last m_backend.reset(), so an expected total depends on where that reset
 * stands. Session revision, Preferences and the opened() notices are shared across repository
 * instances, which is how the tests imitate a restart, a second screen or another account.
 */
#include "app_config_override.h"
#include "session_change.h"
#include "await_task.h"
#include "local/fake_backend.h"
#include "inbox_test_session.h"
#include "reward_test_session.h"
#include "test_environment.h"

#include "core/app_exception.h"
#include "core/error_zone.h"
#include "features/notifications/inbox/activity_inbox_controller.h"
#include "features/notifications/inbox/activity_inbox_repository.h"
#include "features/notifications/inbox/parent_notification_rules.h"
#include "platform/preferences.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Runs the task to its end and turns the failure into text that QCOMPARE can print. Exceptions
// other than the two caught here pass on to the caller, and a task that succeeds gives "<no
// failure>", so success can't be mistaken for an expected message.
QString failureOf(QCoro::Task<QVariantList> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const SessionChangedError &) {
        return kSessionChangedOutcome;
    } catch (const StateError &e) {
        return e.message();
    }
    return QStringLiteral("<no failure>");
}

// The first match wins. An unknown id gives an empty map, not an error, so a test that needs the
// item to exist has to check one of its fields.
QVariantMap byId(const QVariantList &items, const QString &id)
{
    for (const QVariant &item : items) {
        if (item.toMap().value("id").toString() == id)
            return item.toMap();
    }
    return {};
}

// Opened means all three marks agree: the stamp holds the literal text "opened" and both spellings
// of the new flag are false. An item that is absent from the list counts as not opened.
bool isOpened(const QVariantList &items, const QString &id)
{
    const QVariantMap item = byId(items, id);
    return item.value("openedAt") == "opened" && item.value("isNew") == false && item.value("is_new") == false;
}
} // namespace

class ActivityInboxRepositoryTest : public QObject
{
    Q_OBJECT
private:
    FakeBackend m_backend;
    SecureStorage m_secure;
    std::optional<AppConfigOverride> m_config;
    std::unique_ptr<SessionManager> m_manager;

    void answer(const QString &route, const QJsonArray &items)
    {
        m_backend.overrideRoute("GET", route, FakeReply::json(inboxAnswer(items)));
    }
    int posts() const
    {
        int count = 0;
        // Counts POSTs on all routes together, so one unexpected read request anywhere changes the
        // total.
        for (const FakeRequest &request : m_backend.requests())
            count += request.method == "POST" ? 1 : 0;
        return count;
    }
    int gets(const QString &route) const { return m_backend.requestCount("GET", route); }

private Q_SLOTS:
    // The backend's address is put in place once, before init() signs in the first session.
    void initTestCase() { m_config.emplace(m_backend.baseUrl().toString()); }

    void init()
    {
        m_backend.reset();
        // Lists and opened records outlive a repository object, so they are cleared here to keep
        // one test's inbox out of the next.
        Preferences::instance().clear();
        m_manager = signInCentreTestSession(m_secure);
        m_backend.route("POST", kCentreRoute + "/*", FakeReply::json(QJsonObject{{"ok", true}}));
        m_backend.route("POST", kParentRoute + "/*", FakeReply::json(QJsonObject{{"ok", true}}));
    }

    void cleanup()
    {
        SessionRuntime::resetForTesting();
        m_manager.reset();
    }

    // The service never confirms the read and goes on sending n1 unopened, so the opened state has
    // to come from what the repository itself recorded.
    void openedItemIsReadAtOnceAndAfterARestart()
    {
        answer(kCentreRoute, {inboxItem("n1"), inboxItem("n2")});
        m_backend.overrideRoute("POST", kCentreRoute + "/n1/read", FakeReply::hang());
        ActivityInboxRepository inbox(true);
        QVERIFY(!isOpened(awaitTask(inbox.load()), "n1"));

        QSignalSpy opened(&ActivityInboxRepository::opened(), &InboxNotice::changed);
        // Launched rather than awaited: the read request hangs, so awaiting it here would not
        // return.
        ErrorZone::launch(inbox.markRead("n1"));
        QTRY_COMPARE(posts(), 1);
        QCOMPARE(opened.size(), 1);
        // A spy entry is the list of one emission's arguments; the notice is the first argument, a
        // map.
        const QVariantMap notice = opened.first().first().toMap();
        QCOMPARE(notice.value("id").toString(), "n1");
        // The key names account scope and inbox, with "true" for the institution inbox. Its opened
        // record lies under the same key plus ".opened", which
        // offlineReadIsSentOnceByTheNextGoodLoad() reads.
        QCOMPARE(notice.value("key").toString(), "activity_inbox.v1." + kInboxScope + ".true");
        QCOMPARE(notice.value("institution").toBool(), true);
        QCOMPARE(notice.value("revision").toInt(), SessionScopeChanges::revision());

        // The total of two GETs below is one for each load(), so cached() sends none. It also
        // expects the second load() to reach the service after a markRead(), although it isn't
        // forced.
        QVERIFY(isOpened(awaitTask(inbox.cached()), "n1"));
        const QVariantList reloaded = awaitTask(inbox.load());
        QCOMPARE(gets(kCentreRoute), 2);
        QVERIFY(isOpened(reloaded, "n1"));
        QVERIFY(!isOpened(reloaded, "n2"));

        // A new instance has none of the first one's member state, so n1 can be opened here only
        // through what was kept outside the object.
        ActivityInboxRepository restarted(true);
        QVERIFY(isOpened(awaitTask(restarted.cached()), "n1"));
        QVERIFY(isOpened(awaitTask(restarted.load()), "n1"));
    }

    // A read that fails stays recorded as pending and a later load sends it again; once the
    // service has accepted it, no load may repeat it.
    void offlineReadIsSentOnceByTheNextGoodLoad()
    {
        answer(kCentreRoute, {inboxItem("n1")});
        ActivityInboxRepository inbox(true);
        awaitTask(inbox.load());
        m_backend.overrideRoute("POST", kCentreRoute + "/n1/read", FakeReply::empty(503));
        QVERIFY_THROWS_EXCEPTION(std::exception, awaitTask(inbox.markRead("n1")));
        // Only a lower bound, so the test doesn't fix how often a failing POST is tried.
        QVERIFY(posts() >= 1);
        QVERIFY(isOpened(awaitTask(inbox.cached()), "n1"));

        // Drops the failed attempts from the record, so posts() below counts resends alone and
        // gets() starts from zero.
        m_backend.reset();
        answer(kCentreRoute, {inboxItem("n1")});
        // The 300 ms delay is meant to keep the resend in flight while the second load runs. That
        // load must notice it and not send a second one.
        m_backend.overrideRoute("POST", kCentreRoute + "/n1/read",
                                FakeReply::json(QJsonObject{{"ok", true}}).after(std::chrono::milliseconds(300)));
        awaitTask(inbox.load(true));
        awaitTask(inbox.load(true));
        QCOMPARE(gets(kCentreRoute), 2);
        // The pending mark is cleared after the POST is answered, so waiting for it makes the
        // count that follows final.
        QTRY_VERIFY(Preferences::instance()
                        .getString("activity_inbox.v1." + kInboxScope + ".true.opened")
                        .value_or(QString())
                        .contains(QLatin1String("\"pending\":false")));
        QCOMPARE(posts(), 1);
        awaitTask(inbox.load(true));
        QCOMPARE(posts(), 1);
    }

    // An opened record holds for one version of an item. When r1 goes from share version 1 to 2
    // the versions no longer match, and the item is new again under the same id.
    void newShareVersionIsNewAgain()
    {
        answer(kParentRoute, {inboxItem("r1", {{"destination", "report"}, {"shareVersion", 1}})});
        ActivityInboxRepository inbox;
        awaitTask(inbox.load());
        awaitTask(inbox.markRead("r1"));
        QVERIFY(isOpened(awaitTask(inbox.load()), "r1"));

        answer(kParentRoute, {inboxItem("r1", {{"destination", "report"}, {"shareVersion", 2}})});
        const QVariantMap item = byId(awaitTask(inbox.load(true)), "r1");
        // Checked before openedAt: an absent item would be an empty map, which has no openedAt
        // either and would satisfy the next check by itself.
        QCOMPARE(item.value("isNew"), QVariant(true));
        QVERIFY(!item.contains("openedAt"));
        // The version is a JSON array of creation time and share version, with null in the place
        // of a missing part. An item with only created_at "x" gives ["x",null], so that spelling
        // is read too.
        QCOMPARE(ActivityInboxRepository::itemVersion(item), R"(["2026-03-01T10:00:00Z",2])");
        QCOMPARE(ActivityInboxRepository::itemVersion({{"created_at", "x"}}), R"(["x",null])");
        QCOMPARE(ActivityInboxRepository::itemVersion({}), "[null,null]");
    }

    // Saved lists and opened records are separated by inbox and by account, even where ids are
    // equal; both inboxes hold an n1 for that reason.
    void inboxesAndAccountsStayApart()
    {
        answer(kCentreRoute, {inboxItem("n1")});
        answer(kParentRoute, {inboxItem("n1"), inboxItem("p2")});
        ActivityInboxRepository centre(true);
        ActivityInboxRepository parent;
        awaitTask(centre.load());
        awaitTask(parent.load());
        awaitTask(centre.markRead("n1"));
        QVERIFY(isOpened(awaitTask(centre.cached()), "n1"));
        QVERIFY(!isOpened(awaitTask(parent.cached()), "n1"));
        QCOMPARE(awaitTask(parent.cached()).size(), 2);

        // The same repository objects are kept across the switch, so they must look up the current
        // account at each call instead of remembering the one they started with.
        switchInboxAccount(*m_manager, m_secure, "u2");
        QVERIFY(awaitTask(centre.cached()).isEmpty());
        QVERIFY(awaitTask(parent.cached()).isEmpty());
        answer(kCentreRoute, {inboxItem("n1")});
        QVERIFY(!isOpened(awaitTask(centre.load()), "n1"));

        // Switching back finds the list and the opened mark of u1 again: changing account hides
        // saved data but doesn't delete it.
        switchInboxAccount(*m_manager, m_secure, "u1");
        QVERIFY(isOpened(awaitTask(centre.cached()), "n1"));
        QCOMPARE(awaitTask(parent.cached()).size(), 2);

        // Only the user id and the signed-in flag are set. Such a session can still load from the
        // service, but nothing may be saved for it.
        AppSession noTenant;
        noTenant.userId = QStringLiteral("u1");
        noTenant.signedIn = true;
        awaitTask(m_manager->applyGatewaySession(noTenant, std::nullopt));
        // Removes the keys written earlier in this test, so that the last check sees only what the
        // load without a tenant might write.
        Preferences::instance().clear();
        QVERIFY(awaitTask(centre.cached()).isEmpty());
        QCOMPARE(awaitTask(centre.load(true)).size(), 1);
        QVERIFY(Preferences::instance().keys().filter("activity_inbox").isEmpty());
    }

    // The account changes inside the request handler, after the GET has left and before its answer
    // returns. The answer was asked for by u1, so it must be neither returned nor saved under u2.
    void accountChangeDuringTheReadFailsIt()
    {
        m_backend.overrideRoute("GET", kCentreRoute, [this](const FakeRequest &) {
            switchInboxAccount(*m_manager, m_secure, "u2");
            return FakeReply::json(inboxAnswer({inboxItem("n1")}));
        });
        ActivityInboxRepository inbox(true);
        QCOMPARE(failureOf(inbox.load()), kSessionChangedOutcome);
        QVERIFY(awaitTask(inbox.cached()).isEmpty());
        QVERIFY(Preferences::instance().keys().filter("activity_inbox").isEmpty());

        // While a credential change is open, load() fails with a StateError instead of the
        // session-changed outcome. The mark is process-wide and has to be closed again before
        // other tests run.
        SessionScopeChanges::beginCredentialChange();
        QCOMPARE(failureOf(inbox.load()), "Account unavailable");
        SessionScopeChanges::endCredentialChange();
    }

    void idsTravelAsOneSegment()
    {
        // The wildcard answers for the item path whichever way the id is encoded; the exact form
        // is checked through rawPath, which keeps the percent escapes.
        m_backend.overrideRoute("GET", kCentreRoute + "/*", FakeReply::json(inboxItem("a/b")));
        ActivityInboxRepository inbox(true);
        const QVariantMap item = awaitTask(inbox.getById("a/b"));
        QCOMPARE(item.value("id").toString(), "a/b");
        QCOMPARE(m_backend.lastRequest().rawPath, QByteArray("/v1/app/institution/notifications/a%2Fb"));
        awaitTask(inbox.markRead("a/b"));
        QCOMPARE(m_backend.lastRequest().rawPath, QByteArray("/v1/app/institution/notifications/a%2Fb/read"));

        // Percent-encoding leaves dots as they are, so ".." would still act as a parent path
        // segment. Both calls must refuse it before a request goes out, which the unchanged count
        // shows.
        const qsizetype before = m_backend.requests().size();
        QVERIFY_THROWS_EXCEPTION(ArgumentError, awaitTask(inbox.getById("..")));
        QVERIFY_THROWS_EXCEPTION(ArgumentError, awaitTask(inbox.markRead("..")));
        QCOMPARE(m_backend.requests().size(), before);
    }

    // New implies work in these rows: an invoice flagged isNew is still not new. The completion
    // origin outranks the target, so origin "centre" with target "home" isn't work.
    void centrePredicates_data()
    {
        QTest::addColumn<QVariantMap>("item");
        QTest::addColumn<bool>("work");
        QTest::addColumn<bool>("isNew");
        const QVariantMap homeResult{{"target", "home"}};
        QTest::newRow("completed at the centre, target home")
            << QVariantMap{{"type", "lesson_completed"}, {"completionOrigin", "centre"}, {"target", "home"}, {"isNew", true}}
            << false << false;
        QTest::newRow("result target home")
            << QVariantMap{{"type", "lesson_completed"}, {"result", homeResult}, {"isNew", true}} << true << true;
        QTest::newRow("target center") << QVariantMap{{"type", "lesson_completed"}, {"target", "center"}} << false << false;
        QTest::newRow("origin home") << QVariantMap{{"type", "lesson_completed"}, {"completionOrigin", "home"}} << true << false;
        QTest::newRow("schedule request") << QVariantMap{{"type", "schedule_request_updated"}, {"is_new", 1}} << true << true;
        QTest::newRow("home catch-up, is_new true") << QVariantMap{{"type", "catchup_home_completed"}, {"is_new", true}} << true << true;
        QTest::newRow("invoice") << QVariantMap{{"type", "invoice"}, {"isNew", true}} << false << false;
        // A filled readAt overrides the flag, while an empty openedAt in the next row counts as
        // not opened.
        QTest::newRow("readAt set")
            << QVariantMap{{"type", "schedule_request_updated"}, {"isNew", true}, {"readAt", "2026-03-01"}} << true << false;
        QTest::newRow("empty openedAt")
            << QVariantMap{{"type", "schedule_request_updated"}, {"isNew", true}, {"openedAt", ""}} << true << true;
        QTest::newRow("is_new 0") << QVariantMap{{"type", "schedule_request_updated"}, {"is_new", 0}} << true << false;
    }

    void centrePredicates()
    {
        QFETCH(QVariantMap, item);
        QFETCH(bool, work);
        QFETCH(bool, isNew);
        QCOMPARE(isCentreWorkNotification(item), work);
        QCOMPARE(isCentreNewNotification(item), isNew);
    }

    // An explicit flag decides before the status does: "sent" alone is unread, but "sent" with
    // isNew 0 isn't. New is the narrower test, as the game row is unread without being new.
    void parentPredicates_data()
    {
        QTest::addColumn<QVariantMap>("record");
        QTest::addColumn<bool>("unread");
        QTest::addColumn<bool>("isNew");
        QTest::newRow("sent, no flag") << QVariantMap{{"status", "sent"}, {"destination", "invoice"}} << true << true;
        QTest::newRow("sent, isNew 0") << QVariantMap{{"status", "sent"}, {"isNew", 0}, {"destination", "invoice"}} << false << false;
        QTest::newRow("isNew text true") << QVariantMap{{"isNew", "true"}, {"destination", "report"}} << true << true;
        QTest::newRow("is_new 1") << QVariantMap{{"is_new", 1}, {"destination", "schedule"}} << true << true;
        QTest::newRow("no flag, no status") << QVariantMap{{"destination", "report"}} << false << false;
        QTest::newRow("viewed") << QVariantMap{{"isNew", true}, {"viewed_at", "x"}, {"destination", "report"}} << false << false;
        QTest::newRow("status completed") << QVariantMap{{"isNew", true}, {"status", "Completed"}, {"destination", "report"}} << false << false;
        QTest::newRow("game destination") << QVariantMap{{"isNew", true}, {"destination", "game"}} << true << false;
        QTest::newRow("lesson to play") << QVariantMap{{"status", "assigned"}, {"destination", "lesson"}} << true << true;
        // A lesson stops being new once a submission is pending or its status is submitted, yet it
        // stays unread. The upper-case "SUBMITTED" in the next row must be recognised as well.
        QTest::newRow("lesson pending submission")
            << QVariantMap{{"status", "assigned"}, {"destination", "lesson"}, {"submissionPending", true}} << true << false;
        QTest::newRow("lesson status submitted")
            << QVariantMap{{"isNew", true}, {"destination", "lesson"}, {"lessonStatus", "SUBMITTED"}} << true << false;
    }

    void parentPredicates()
    {
        QFETCH(QVariantMap, record);
        QFETCH(bool, unread);
        QFETCH(bool, isNew);
        QCOMPARE(isParentNotificationUnread(record), unread);
        QCOMPARE(isParentNewNotification(record), isNew);
    }

    // A refresh shows the saved list first and then the service's answer. A forced refresh that
    // arrives during a running one adds exactly one more GET, not a parallel series.
    void controllerKeepsOneReadAndForcesOnceMore()
    {
        answer(kParentRoute, {inboxItem("p1")});
        // Used only to leave a one-item list in Preferences; the controller below gets a
        // repository of its own.
        ActivityInboxRepository warm;
        awaitTask(warm.load());
        m_backend.reset();
        m_backend.overrideRoute("GET", kParentRoute,
                                FakeReply::json(inboxAnswer({inboxItem("p1"), inboxItem("p2")})).after(std::chrono::milliseconds(100)));

        auto repository = std::make_shared<ActivityInboxRepository>();
        ActivityInboxController controller(repository);
        QSignalSpy changed(&controller, &ActivityInboxController::changed);
        // Kept as a task, not awaited, because the forced refresh has to arrive within the 100 ms
        // that the answer takes.
        QCoro::Task<> first = controller.refresh();
        QTRY_VERIFY(controller.loaded());
        QCOMPARE(controller.items().size(), 1); // the saved list, before the service answers
        QCoro::Task<> forced = controller.refresh(true);
        awaitTask(std::move(first));
        // Both GETs have already gone out when the first task ends, and awaiting the forced task
        // adds no third.
        QCOMPARE(gets(kParentRoute), 2);
        awaitTask(std::move(forced));
        QCOMPARE(gets(kParentRoute), 2);
        QCOMPARE(controller.items().size(), 2);
        QCOMPARE(changed.size(), 3);

        m_backend.overrideRoute("GET", kParentRoute, FakeReply::empty(500));
        // The failing refresh doesn't throw to its caller. It is reported through failed(), and
        // the two items from the last good read stay.
        awaitTask(controller.refresh(true));
        QVERIFY(controller.failed());
        QCOMPARE(controller.items().size(), 2);
    }

    // The controller listens to notices from any repository instance, but acts only on those for
    // its own inbox and account scope.
    void controllerFollowsOpenedAndViewed()
    {
        answer(kParentRoute, {inboxItem("p1"), inboxItem("p2")});
        answer(kCentreRoute, {inboxItem("p2")});
        auto repository = std::make_shared<ActivityInboxRepository>();
        ActivityInboxController controller(repository);
        awaitTask(controller.refresh());

        ActivityInboxRepository centre(true);
        // The parent list also holds a p2, so this shows that the inbox, and not the id alone,
        // decides whether a notice applies.
        awaitTask(centre.markRead("p2"));
        QVERIFY(!isOpened(controller.items(), "p2"));
        ActivityInboxRepository elsewhere;
        ErrorZone::launch(elsewhere.markRead("p1"));
        QTRY_VERIFY(isOpened(controller.items(), "p1"));

        const int before = gets(kParentRoute);
        QSignalSpy changed(&controller, &ActivityInboxController::changed);
        ActivityInboxRepository::notifyDocumentViewed(kInboxScope);
        // Waiting for each change keeps the two notices apart; each is expected to cause one GET
        // and one change.
        QTRY_COMPARE(changed.size(), 1);
        ActivityInboxRepository::notifyDocumentViewed(kInboxScope);
        QTRY_COMPARE(changed.size(), 2);
        // This scope names another user, so the notice must not lead to a read: the total stays at
        // the two before it.
        ActivityInboxRepository::notifyDocumentViewed(QStringLiteral(R"(["u9","t1","c1"])"));
        QCOMPARE(gets(kParentRoute), before + 2);

        // A session step empties the controller at once. It doesn't pick up the new session
        // afterwards: even a forced refresh sends nothing and leaves the list empty.
        SessionScopeChanges::sessionChanged(true);
        QVERIFY(controller.items().isEmpty());
        awaitTask(controller.refresh(true));
        QCOMPARE(gets(kParentRoute), before + 2);
        QVERIFY(controller.items().isEmpty());
    }
};

KESTROVA_GUILESS_TEST_MAIN(ActivityInboxRepositoryTest)

#include "activity_inbox_repository_test.moc"
