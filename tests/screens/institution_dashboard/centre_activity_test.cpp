/*
 * Checks the dashboard's periodic centre activity: a timer fetches student presence and the
 * notification inbox, and the state turns them into an online list, a count of new work and a
 * destination for each opened notice. Routes are replaced while the dashboard runs, so a later
 * tick picks up the new answer and the tests wait for the state to follow. Opened notices travel
 * through a shared value in the inbox repository, which lowers the count only if it belongs to the
 * same inbox. The last tests put a page over the dashboard and tell skipped ticks from forced
 * loads by counting requests.
 */
#include "await_task.h"
#include "institution_dashboard_fixture.h"
#include "test_environment.h"

#include "core/clock.h"
#include "core/error_zone.h"
#include "features/notifications/inbox/activity_inbox_repository.h"
#include "features/notifications/inbox/activity_inbox_screen.h"
#include "platform/routing/navigator.h"
#include "screens/institution_dashboard/accepted_institution_dashboard.h"
#include "screens/institution_dashboard/institution_dashboard_state.h"
#include "backend/session/device_token_service.h"
#include "backend/session/session_scope_changes.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {
const QString kPresenceRoute = QStringLiteral("/v1/app/institution/student-presence");
const QString kInboxRoute = QStringLiteral("/v1/app/institution/notifications");
// Compared as a whole string: the "another account" case below differs from it only by "u2" in
// place of "u1".
const QString kCentreKey = QStringLiteral(R"(activity_inbox.v1.["u1","t1","c1"].true)");
// Has no time zone, so it is local time, while the server times in these tests are in UTC.
// Expected expiries are therefore built as offsets from this moment.
const QDateTime kNow(QDate(2026, 3, 2), QTime(9, 0));

// A notice counts as new unless extra says otherwise, since extra replaces the defaults. With no
// destination given, the item has no such key at all.
QJsonObject notice(const QString &id, const QJsonObject &extra = {})
{
    QJsonObject item{{"id", id}, {"type", "schedule_request_updated"}, {"isNew", true}, {"title", "Update " + id}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        item.insert(it.key(), it.value());
    return item;
}

// Writes the moment with milliseconds and no zone suffix: localText(90000) is
// "2026-03-02T09:01:30.000". The presence tests compare text, so the format matters as much as the
// time.
QString localText(qint64 msAfterNow)
{
    return kNow.addMSecs(msAfterNow).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}
} // namespace

class CentreActivityTest : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<InstitutionDashboardFixture> m_fixture;

    // The inbox route is replaced before open(), because opening starts the loading. Answers null
    // when the dashboard could not be opened.
    InstitutionDashboardState *openWithInbox(const QJsonArray &items)
    {
        m_fixture->backend().overrideRoute("GET", kInboxRoute, FakeReply::json(QJsonObject{{"items", items}}));
        AcceptedInstitutionDashboard *dashboard = m_fixture->open();
        return dashboard ? m_fixture->state() : nullptr;
    }
    int requests(const QByteArray &method, const QString &path) const
    {
        return m_fixture->backend().requestCount(method, path);
    }

private Q_SLOTS:
    void init()
    {
        Clock::setNow(kNow);
        m_fixture = std::make_unique<InstitutionDashboardFixture>();
        // A 45 ms period lets several refreshes pass within the normal wait of a QTRY check. It is
        // an option, so it has to be set before a test opens the dashboard.
        m_fixture->options().activityPeriod = std::chrono::milliseconds(45);
        // Accepts posts below the inbox route, such as the one that marks a notice as read.
        m_fixture->backend().route("POST", kInboxRoute + "/*", FakeReply::json(QJsonObject{{"ok", true}}));
    }

    void cleanup()
    {
        m_fixture.reset();
        Clock::reset();
    }

    // Expiry times are moved onto this device's clock as now + (expiresAt - serverTime), with the
    // remaining time kept between 0 and 90 seconds. The rows cover both limits, a value between
    // them, and answers where nothing can be computed.
    void presenceIsRebasedOnThisClock_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QJsonArray>("expected");
        // The server says 10:00 UTC while the pinned clock says 09:00 local, so an expiry copied
        // across without conversion would not match.
        const QString server = QStringLiteral("2026-03-02T10:00:00Z");
        const auto entry = [](const QString &expires) {
            return QJsonObject{{"studentSlug", "ann"}, {"aliases", QJsonArray{}}, {"expiresAt", expires}};
        };
        // 300000 ms remain, which is over the limit, so 90000 ms are kept and the entry expires at
        // 09:01:30.000.
        QTest::newRow("five minutes ahead") << QJsonObject{{"serverTime", server}, {"items", QJsonArray{entry("2026-03-02T10:05:00Z")}}}
                                            << QJsonArray{entry(localText(90000))};
        // The difference is -60000 ms and is raised to 0, so the entry stays in the list and
        // expires at the current moment.
        QTest::newRow("before the server time") << QJsonObject{{"serverTime", server}, {"items", QJsonArray{entry("2026-03-02T09:59:00Z")}}}
                                                << QJsonArray{entry(localText(0))};
        // 30000 ms lie within the limits and are kept whole. The expiry has a fraction and the
        // server time has none, so both forms must be readable.
        QTest::newRow("thirty seconds ahead") << QJsonObject{{"serverTime", server}, {"items", QJsonArray{entry("2026-03-02T10:00:30.000Z")}}}
                                              << QJsonArray{entry(localText(30000))};
        // Text that is not a time passes through unchanged and does not make the whole answer
        // fail.
        QTest::newRow("unreadable expiry") << QJsonObject{{"serverTime", server}, {"items", QJsonArray{entry("later")}}}
                                           << QJsonArray{entry("later")};
        // With no server time there is nothing to measure from, so the expiry stays as it was
        // sent.
        QTest::newRow("no server time") << QJsonObject{{"items", QJsonArray{entry("2026-03-02T10:05:00Z")}}}
                                        << QJsonArray{entry("2026-03-02T10:05:00Z")};
        // A missing list counts as an empty one and replaces the earlier entry. This differs from
        // a list of the wrong type, which is treated as a failure further down.
        QTest::newRow("no items") << QJsonObject{{"serverTime", server}} << QJsonArray{};
    }

    void presenceIsRebasedOnThisClock()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(QJsonArray, expected);
        // The first answer holds a different student, so the final comparison can pass only after
        // a later refresh has stored the tested answer. This matters most for "no items", where an
        // untouched list would also be empty.
        m_fixture->backend().overrideRoute("GET", kPresenceRoute,
                                           FakeReply::json(QJsonObject{{"items", QJsonArray{QJsonObject{{"studentSlug", "old"}}}}}));
        InstitutionDashboardState *state = openWithInbox({});
        QVERIFY(state);
        QTRY_COMPARE(state->presenceItems().size(), 1);
        // The dashboard is already running, and the next tick fetches this answer without any call
        // from the test.
        m_fixture->backend().overrideRoute("GET", kPresenceRoute, FakeReply::json(answer));
        QTRY_COMPARE(state->presenceItems(), expected);
    }

    // Follows presence through to the screen: the slug in the presence entry must match a loaded
    // student before the mark can appear in the students tab.
    void learnerInALessonShowsOnline()
    {
        m_fixture->backend().overrideRoute("GET", QStringLiteral("/v1/app/students"),
                                           FakeReply::json(QJsonArray{QJsonObject{{"slug", "kid-a"}, {"name", "Alice"}}}));
        m_fixture->backend().overrideRoute(
            "GET", kPresenceRoute,
            FakeReply::json(QJsonObject{{"serverTime", "2026-03-02T10:00:00Z"},
                                        {"items", QJsonArray{QJsonObject{{"studentSlug", "kid-a"},
                                                                         {"expiresAt", "2026-03-02T10:00:30Z"}}}}}));
        m_fixture->backend().overrideRoute("GET", kInboxRoute, FakeReply::json(QJsonObject{{"items", QJsonArray{}}}));
        AcceptedInstitutionDashboard *dashboard = m_fixture->open(QVariantMap{{"franchiseId", "C1"}});
        QVERIFY(dashboard);
        InstitutionDashboardState *state = m_fixture->state();
        QTRY_VERIFY(state->initialDataLoaded());
        QTRY_COMPARE(state->presenceItems().size(), 1);
        // 30 seconds remain by the server's times, so the expiry is 09:00:30.000 on the pinned
        // clock.
        QCOMPARE(state->presenceItems().first().toObject().value("expiresAt").toString(), localText(30000));
        state->selectTab(InstitutionDashboardState::studentsTab);
        QTRY_VERIFY(dashboard->findChild<QWidget *>("studentOnlineMark"));
    }

    void failedPresenceKeepsThePreviousList()
    {
        // Sent without a server time, so the expiry is not moved and the stored list can be
        // compared directly with what was sent.
        const QJsonArray online{QJsonObject{{"studentSlug", "ann"}, {"expiresAt", "2026-03-02T09:00:30"}}};
        m_fixture->backend().overrideRoute("GET", kPresenceRoute, FakeReply::json(QJsonObject{{"items", online}}));
        InstitutionDashboardState *state = openWithInbox({});
        QTRY_COMPARE(state->presenceItems(), online);
        // Three kinds of failure: an error status, a list holding something other than an object,
        // and items that is not a list.
        for (const FakeReply &reply : {FakeReply::empty(500), FakeReply::json(QJsonObject{{"items", QJsonArray{1}}}),
                                       FakeReply::json(QJsonObject{{"items", "none"}})}) {
            m_fixture->backend().overrideRoute("GET", kPresenceRoute, reply);
            const int before = requests("GET", kPresenceRoute);
            // One new request shows only that a refresh has started. Waiting for two gives the
            // first bad answer time to be handled before the list is compared.
            QTRY_VERIFY(requests("GET", kPresenceRoute) >= before + 2);
            QCOMPARE(state->presenceItems(), online);
        }
    }

    // Of the four notices two count: n3 is not new, and p1 is an invoice, which is no centre work
    // even though it is new.
    void countFollowsNewCentreWork()
    {
        InstitutionDashboardState *state = openWithInbox(
            {notice("n1", {{"destination", "game"}}), notice("n2"), notice("n3", {{"isNew", false}}),
             notice("p1", {{"type", "invoice"}, {"destination", "invoice"}})});
        QTRY_COMPARE(state->newCentreNotificationCount(), 2);
        QCOMPARE(state->newCentreNotifications().size(), 2);

        state->selectTab(InstitutionDashboardState::catchupTab);
        // Opening an invoice or a report from here leaves both the tab and the count alone. The
        // catch-up tab is selected first so that an unwanted jump would show.
        awaitTask(state->openActivity(notice("p1", {{"type", "invoice"}, {"destination", "invoice"}}).toVariantMap()));
        awaitTask(state->openActivity(notice("r1", {{"type", "report"}, {"destination", "report"}}).toVariantMap()));
        QCOMPARE(state->selectedTab(), int(InstitutionDashboardState::catchupTab));
        QCOMPARE(state->newCentreNotificationCount(), 2);

        // A game notice leads nowhere but a message, yet it still counts as opened, so the count
        // falls from 2 to 1.
        awaitTask(state->openActivity(notice("n1", {{"destination", "game"}}).toVariantMap()));
        QCOMPARE(m_fixture->navigator().snackBarMessage(), "Arcade invitations are taking a short break.");
        QCOMPARE(state->selectedTab(), int(InstitutionDashboardState::catchupTab));
        QCOMPARE(state->newCentreNotificationCount(), 1);
    }

    void scheduleOpensTheRosterDay()
    {
        InstitutionDashboardState *state = openWithInbox({});
        QVERIFY(state);
        // Starts away from the roster, so the tab check below proves that the notice made the
        // switch.
        state->selectTab(InstitutionDashboardState::studentsTab);
        awaitTask(state->openActivity(notice("s1", {{"destination", "schedule"}, {"day", "2026-03-02"}}).toVariantMap()));
        QCOMPARE(state->selectedTab(), int(InstitutionDashboardState::rosterTab));
        QCOMPARE(state->selectedDay().date(), QDate(2026, 3, 2));
        // The slots must belong to the chosen day, so they are compared with a fresh build for its
        // midnight.
        QCOMPARE(state->daySlots(), state->buildDaySlots(QDateTime(QDate(2026, 3, 2), QTime(0, 0))));

        state->selectTab(InstitutionDashboardState::studentsTab);
        const QDateTime shown = state->selectedDay();
        // "x" cannot be read as a date: the roster still opens, but the day shown before is kept.
        awaitTask(state->openActivity(notice("s2", {{"destination", "schedule"}, {"day", "x"}}).toVariantMap()));
        QCOMPARE(state->selectedTab(), int(InstitutionDashboardState::rosterTab));
        QCOMPARE(state->selectedDay(), shown);
    }

    // A notice without a destination falls back to the students tab, searching for the name it
    // carries.
    void otherItemsSearchTheStudents()
    {
        InstitutionDashboardState *state = openWithInbox({});
        QVERIFY(state);
        awaitTask(state->openActivity(notice("a1", {{"studentName", "Ann"}}).toVariantMap()));
        QCOMPARE(state->selectedTab(), int(InstitutionDashboardState::studentsTab));
        // The filter must be on "all", otherwise a narrower one could hide the student being
        // searched for.
        QCOMPARE(state->studentsProviders().institutionStudentFilterModeProvider().value(), "all");
        QTRY_COMPARE(m_fixture->dashboard()->studentsSearchField()->text(), "Ann");
    }

    void lessonResultRevealsHomeLessonsDone()
    {
        InstitutionDashboardState *state = openWithInbox({});
        QVERIFY(state);
        awaitTask(state->openActivity(
            notice("h1", {{"type", "lesson_completed"}, {"completionOrigin", "home"}, {"destination", "lesson_result"}})
                .toVariantMap()));
        QCOMPARE(state->selectedTab(), int(InstitutionDashboardState::catchupTab));
        // The target may exist before its widget does, so both are checked, and the wait gives the
        // tab time to build them.
        QTRY_VERIFY(state->tourTargets().catchupHomeDone && state->tourTargets().catchupHomeDone->widget());
    }

    // Each row is a value as another inbox might publish it. The count drops from 2 to 1 only when
    // the audience, the key and the session revision all match this dashboard; one mismatch leaves
    // it at 2.
    void openedNoticeCountsOnlyForThisInbox_data()
    {
        QTest::addColumn<QVariantMap>("value");
        QTest::addColumn<int>("count");
        const int revision = SessionScopeChanges::revision();
        Q_UNUSED(revision);
        QTest::newRow("parent inbox") << QVariantMap{{"id", "n1"}, {"institution", false}, {"key", kCentreKey}} << 2;
        // The one row with its own revision. -1 stands for a session other than the current one,
        // while the key and audience are right.
        QTest::newRow("older revision") << QVariantMap{{"id", "n1"}, {"institution", true}, {"key", kCentreKey}, {"revision", -1}} << 2;
        QTest::newRow("another account")
            << QVariantMap{{"id", "n1"}, {"institution", true}, {"key", QStringLiteral(R"(activity_inbox.v1.["u2","t1","c1"].true)")}}
            << 2;
        QTest::newRow("this inbox") << QVariantMap{{"id", "n1"}, {"institution", true}, {"key", kCentreKey}} << 1;
    }

    void openedNoticeCountsOnlyForThisInbox()
    {
        QFETCH(QVariantMap, value);
        QFETCH(int, count);
        InstitutionDashboardState *state = openWithInbox({notice("n1"), notice("n2")});
        QTRY_COMPARE(state->newCentreNotificationCount(), 2);
        // Filled in after the dashboard has opened, so the value carries the revision in force at
        // the moment it is published.
        if (!value.contains("revision"))
            value.insert("revision", SessionScopeChanges::revision());
        ActivityInboxRepository::opened().setValue(value);
        // Compared without waiting: the count has to follow the shared value at once, not at the
        // next tick.
        QCOMPARE(state->newCentreNotificationCount(), count);
    }

    // While another page covers the dashboard the timer keeps firing but its refresh is skipped. A
    // push event must still load the inbox.
    void coveredDashboardSkipsTheTickButNotTheForcedLoad()
    {
        InstitutionDashboardState *state = openWithInbox({notice("n1")});
        QTRY_COMPARE(state->newCentreNotificationCount(), 1);
        // Launched and not awaited, so that the test goes on while the page stays on top.
        ErrorZone::launch(m_fixture->navigator().push(new QWidget));
        QSignalSpy ticks(state->activityTimer(), &QTimer::timeout);
        // A refresh that began before the cover may still reach the server after it: its requests
        // are counted once it has ended.
        QTRY_VERIFY(ticks.size() >= 2);
        QTRY_VERIFY(!state->centreActivityRefreshing());
        const int presence = requests("GET", kPresenceRoute);
        const int inbox = requests("GET", kInboxRoute);
        // The spy counts from its creation, so with the baseline taken at two ticks, four more
        // pass before the requests are compared.
        QTRY_VERIFY(ticks.size() >= 6);
        QCOMPARE(requests("GET", kPresenceRoute), presence);
        QCOMPARE(requests("GET", kInboxRoute), inbox);

        Q_EMIT DeviceTokenService::instance().pushEventsChanged(1);
        // Exactly one more request is expected: the forced load adds it, and the ticks are still
        // being skipped.
        QTRY_COMPARE(requests("GET", kInboxRoute), inbox + 1);
    }

    // Walks the whole path from the dashboard's button: open the inbox, refresh it, go back, open
    // it again and choose an item.
    void notificationsActionOpensThePageAndTheChosenItem()
    {
        InstitutionDashboardState *state = openWithInbox({notice("n1", {{"studentName", "Ann"}, {"type", "catchup_home_completed"}})});
        QTRY_COMPARE(state->newCentreNotificationCount(), 1);
        auto *action = m_fixture->dashboard()->findChild<QAbstractButton *>("orbitNotifications");
        QVERIFY(action);

        action->click();
        QTRY_VERIFY(qobject_cast<ActivityInboxScreen *>(m_fixture->navigator().topPage()));
        auto *page = qobject_cast<ActivityInboxScreen *>(m_fixture->navigator().topPage());
        // What the page reads shows on the dashboard once it is back.
        m_fixture->backend().overrideRoute(
            "GET", kInboxRoute,
            FakeReply::json(QJsonObject{{"items", QJsonArray{notice("n1", {{"studentName", "Ann"}, {"type", "catchup_home_completed"}}),
                                                             notice("n2")}}}));
        // The dashboard is covered here and its ticks make no requests, which is why the refresh
        // can be expected to add exactly one.
        const int before = requests("GET", kInboxRoute);
        page->findChild<QAbstractButton *>("inboxRefresh")->click();
        QTRY_COMPARE(requests("GET", kInboxRoute), before + 1);
        QTRY_VERIFY(page->findChildren<QWidget *>("inboxCard").size() == 2);
        // The page already shows two cards while the dashboard keeps its old count, because the
        // new list is taken over only on return.
        QCOMPARE(state->newCentreNotificationCount(), 1);
        page->findChild<QAbstractButton *>("inboxBack")->click();
        QTRY_VERIFY(!qobject_cast<ActivityInboxScreen *>(m_fixture->navigator().topPage()));
        QTRY_COMPARE(state->newCentreNotificationCount(), 2);

        action->click();
        QTRY_VERIFY(qobject_cast<ActivityInboxScreen *>(m_fixture->navigator().topPage()));
        page = qobject_cast<ActivityInboxScreen *>(m_fixture->navigator().topPage());
        QTRY_VERIFY(page->findChild<QWidget *>("inboxCard"));
        // The first card is n1, whose "Ann" and lack of a destination send the dashboard to the
        // students tab with that name in the search.
        QTest::mouseClick(page->findChild<QWidget *>("inboxCard"), Qt::LeftButton);
        QTRY_COMPARE(state->selectedTab(), int(InstitutionDashboardState::studentsTab));
        QVERIFY(!qobject_cast<ActivityInboxScreen *>(m_fixture->navigator().topPage()));
        QTRY_COMPARE(m_fixture->dashboard()->studentsSearchField()->text(), "Ann");
        // Choosing n1 marks it as opened, which leaves n2 as the one new notice.
        QCOMPARE(state->newCentreNotificationCount(), 1);
        // The server is told as well, once and for the chosen notice; the wait is needed because
        // that request runs apart from the page change.
        QTRY_COMPARE(requests("POST", kInboxRoute + "/n1/read"), 1);
    }
};

KESTROVA_WIDGET_TEST_MAIN(CentreActivityTest)

#include "centre_activity_test.moc"
