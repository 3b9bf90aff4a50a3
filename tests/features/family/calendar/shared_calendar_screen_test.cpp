/*
 * Drives the calendar screen as a child would, by clicking its widgets, and checks the cards,
 * messages and requests that result. ZoriHubFixture supplies the navigator, session and fake
 * service. Most tests script pages with serve(), call openScreen(), click, and then call settled()
 * before looking at widgets again; two start from the hub to check how a tapped reminder leads to
 * the calendar. The clock, the timers and the screen's callbacks belong to the test object, which
 * is shared by the tests, so init() sets the changing values back.
 */
#include "calendar_fixture.h"
#include "file_size_limit.h"
#include "manual_clock.h"
#include "tapping_messaging.h"
#include "test_environment.h"
#include "../zori_hub/zori_hub_fixture.h"

#include "core/kestrova_application.h"
#include "features/family/calendar/shared_calendar_screen.h"
#include "features/family/calendar/shared_calendar_screen_state.h"
#include "features/records/schedule/parent_home_schedule.h"
#include "kit/zori/zori_sheet.h"
#include "backend/session/device_token_service.h"
#include "startup/app_bindings.h"

#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <QPushButton>
#include <QSignalSpy>
#include <QImage>
#include <QTest>

namespace {
// The same day as the starting value of now, so entries on it belong to today.
const QString kDay = QStringLiteral("2026-03-04");

// Takes the entry by value and returns the changed copy, so the call can sit inside a serve()
// list.
QJsonObject withStates(QJsonObject entry, const QJsonObject &states)
{
    entry.insert(QStringLiteral("states"), states);
    return entry;
}
} // namespace

class SharedCalendarScreenTest : public QObject
{
    Q_OBJECT

    ZoriHubFixture hub;
    // Moves only through advance(), independently of now: a test can fire the refresh timer
    // without changing the date.
    ManualClock timers;
    QDateTime now = QDateTime(QDate(2026, 3, 4), QTime(9, 0));
    // Becomes null when the screen is deleted by anyone, so cleanup() can delete it whether or not
    // it still exists.
    QPointer<SharedCalendarScreen> screen;
    int changes = 0;
    QList<QVariantMap> openedItems;
    bool openFails = false;

    FakeFamilyService &service() { return hub.service(); }

    // Replaces both calendars: leaving out the learning list serves an empty page there, not the
    // previous one.
    void serve(const QList<QJsonObject> &team, const QList<QJsonObject> &learning = {})
    {
        service().calendarPages[QStringLiteral("team")] = {calendarPage(team)};
        service().calendarPages[QStringLiteral("learning")] = {calendarPage(learning)};
    }

    // A static coroutine with parameters keeps the entry in its own frame; captures of a coroutine
    // lambda would die with the lambda. The entry is recorded before the throw, so a failed
    // opening is counted too.
    static QCoro::Task<> opener(SharedCalendarScreenTest *test, QVariantMap entry)
    {
        test->openedItems.append(entry);
        if (test->openFails)
            throw FamilyRequestException(QStringLiteral("Could not start."));
        co_return;
    }

    // The screen pushed on the navigator as the hub would, with the test's clock and timers.
    SharedCalendarScreen *openScreen()
    {
        // The callbacks capture the test object, which outlives the screen because cleanup()
        // deletes the screen after each test.
        SharedCalendarInputs inputs;
        inputs.now = [this] { return now; };
        inputs.onChanged = [this] { ++changes; };
        inputs.onOpen = [this](QVariantMap entry) { return opener(this, std::move(entry)); };
        screen = new SharedCalendarScreen(FamilyRepository(QStringLiteral("/player")), std::move(inputs), timers);
        // Reports no application state, so results do not depend on whether the test program is in
        // the foreground.
        screen->state()->applicationState = [] { return std::optional<Qt::ApplicationState>(); };
        ErrorZone::launch(hub.navigator->push(screen));
        settled();
        return screen;
    }

    // Waits until opening, both reads, the sending loop and the actions of single cards have
    // ended, then rebuilds so that find() and cards() see widgets made from the final state.
    // Widget pointers taken before this call should be looked up again.
    void settled()
    {
        QVERIFY(QTest::qWaitFor([this] {
            // A missing screen or state counts as not settled, so the wait goes on instead of
            // reading through null.
            SharedCalendarScreenState *s = screen ? screen->state() : nullptr;
            return s && !s->opening && !s->c->loadingTeam() && !s->c->loadingLearning() && !s->c->syncing() && s->busy.isEmpty();
        }, 10000));
        screen->rebuild();
    }

    // Finds the first widget of that name which is not hidden within the screen, or null. Names
    // such as "done" repeat from card to card, so a test with several cards passes the card as the
    // place to search.
    template<typename T = QWidget>
    T *find(const QString &name, QWidget *in = nullptr) const
    {
        for (T *found : (in ? in : screen.data())->findChildren<T *>(name))
            if (found->isVisibleTo(screen))
                return found;
        return nullptr;
    }

    // Lists the visible cards in child order, which the tests compare with the order expected on
    // screen. The five characters of "card-" are cut off: "card-t1:2026-03-04" gives
    // "t1:2026-03-04".
    QStringList cards() const
    {
        QStringList keys;
        for (QFrame *card : screen->findChildren<QFrame *>())
            if (card->objectName().startsWith(QLatin1String("card-")) && card->isVisibleTo(screen))
                keys.append(card->objectName().mid(5));
        return keys;
    }

    bool click(const QString &name, QWidget *in = nullptr)
    {
        QPushButton *button = find<QPushButton>(name, in);
        // A click on a disabled button would be swallowed silently; returning false makes the
        // surrounding QVERIFY fail at the right place.
        if (!button || !button->isEnabled())
            return false;
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    }

private slots:
    void init()
    {
        hub.start();
        installAppBindings();
        // Needs the session that hub.start() sets up. The tests run with the child's credential
        // unless they overwrite it, as aParentCredentialShowsNothing() does.
        CalendarFixture::becomeTheChild(hub.session.secure);
        changes = 0;
        openedItems.clear();
        openFails = false;
        // comingUpMovesByMonths() moves the clock, so it is set back here.
        now = QDateTime(QDate(2026, 3, 4), QTime(9, 0));
    }

    void cleanup()
    {
        // The screen goes before hub.stop(), because it works with the hub's navigator and
        // service.
        delete screen;
        DeviceTokenService::resetForTesting();
        hub.stop();
    }

    // A reminder tapped on the device reaches the hub through its push binding, which reads the
    // reminder from the family service and opens the calendar at its day and item.
    void aTappedReminderOpensTheCalendar()
    {
        auto messaging = std::make_shared<TappingMessaging>();
        DeviceTokenService::resetForTesting(messaging);
        DeviceTokenService::instance().start();
        // The id holds a blank and a slash, so the read at the end also checks the escaping on
        // this path.
        service().failRoute(QStringLiteral("/calendar/notifications/n 1/2"),
                            FakeReply::json(QJsonObject{{QStringLiteral("id"), QStringLiteral("n1")},
                                                        {QStringLiteral("destination"), QStringLiteral("calendar")},
                                                        {QStringLiteral("day"), kDay},
                                                        {QStringLiteral("calendarId"), QStringLiteral("cal-7")}}));
        hub.recordPages();
        ZoriHubState *state = hub.openReady(ZoriHubFixture::kidInputs());
        // The tap below calls the listener directly, so the binding must have set it by then.
        QTRY_VERIFY(state->pushReady());
        QVERIFY(messaging->listeners.openedMessage);
        // The tap carries the reminder's id but neither day nor item, so the values checked below
        // can come only from the reminder read from the service.
        messaging->listeners.openedMessage({{"type", "calendar_reminder"}, {"notificationId", "n 1/2"}, {"tenantId", "t1"}});
        QTRY_COMPARE_WITH_TIMEOUT(hub.opened.size(), 1, 10000);
        QCOMPARE(hub.opened.first().first, QStringLiteral("/family/calendar"));
        // The page gets a QDate, not the text from the reminder, and the calendar id as its item.
        QCOMPARE(hub.opened.first().second, (QVariantMap{{"day", QDate(2026, 3, 4)}, {"itemId", "cal-7"}}));
        const QList<FakeRequest> reads = service().requests(QStringLiteral("/calendar/notifications/n 1/2"), "GET");
        QCOMPARE(reads.size(), 1);
        QCOMPARE(reads.first().rawPath, QByteArray("/v1/player/calendar/notifications/n%201%2F2"));
    }

    void aReminderOpensItsItemFirst()
    {
        // The tapped item is served second and starts as late as 18:00, so being first in the list
        // is due to the reminder.
        serve({calendarEntry(QStringLiteral("t1"), kDay)},
              {calendarEntry(QStringLiteral("l0"), kDay, QStringLiteral("learning"), QStringLiteral("home_lesson")),
               calendarEntry(QStringLiteral("cal-7"), kDay, QStringLiteral("learning"), QStringLiteral("home_lesson"),
                             {{QStringLiteral("timing"), QJsonObject{{QStringLiteral("date"), kDay}, {QStringLiteral("startTime"), QStringLiteral("18:00")}}}})});
        ZoriHubState *state = hub.openReady(ZoriHubFixture::kidInputs());
        state->openTap({{"destination", "calendar"}, {"day", kDay}, {"calendarId", "cal-7"}});
        // The assignment inside the condition is intended: it repeats until the hub's own calendar
        // page is on top. That page was not built by openScreen(), so the test's clock, timers and
        // callbacks are not connected to it.
        QTRY_VERIFY((screen = qobject_cast<SharedCalendarScreen *>(hub.navigator->topPage())));
        settled();
        // The reminder names no calendar kind; the learning view is chosen because the item is
        // found there.
        QVERIFY(screen->state()->learning && !screen->state()->showAll);
        QCOMPARE(cards(), (QStringList{"cal-7:2026-03-04", "l0:2026-03-04"}));
        QCOMPARE(find<QFrame>(QStringLiteral("card-cal-7:2026-03-04"))->property("outline").value<QColor>(),
                 QColor::fromRgba(SharedCalendarScreen::kInitialOutline));
        QCOMPARE(find<QFrame>(QStringLiteral("card-l0:2026-03-04"))->property("outline").value<QColor>(),
                 QColor::fromRgba(SharedCalendarScreen::kLearningOutline));
        // The outlines are drawn, not only named.
        for (const auto &[key, colour] : {std::pair{QStringLiteral("card-cal-7:2026-03-04"), SharedCalendarScreen::kInitialOutline},
                                          std::pair{QStringLiteral("card-l0:2026-03-04"), SharedCalendarScreen::kLearningOutline}}) {
            QFrame *card = find<QFrame>(key);
            // A fixed size makes the sampled spot independent of the layout.
            card->resize(360, 160);
            const QImage drawn = card->grab().toImage();
            // Samples one logical pixel in from the left edge, halfway down and so away from the
            // corners. At a pixel ratio of 2 that is column 2 and row 160 of a 320 pixel high
            // image. name() leaves out alpha, so just the colour is compared.
            QCOMPARE(QColor(drawn.pixel(int(drawn.devicePixelRatio()), drawn.height() / 2)).name(), QColor::fromRgba(colour).name());
        }
        QCOMPARE(find<QLabel>(QStringLiteral("caption"))->text(),
                 QStringLiteral("Lessons and activities from your learning world. Your centre manages lesson times."));

        // A change on the calendar: the hub reads again on return.
        QVERIFY(click(QStringLiteral("view-plans")));
        QTRY_COMPARE(cards(), QStringList{"t1:2026-03-04"});
        QVERIFY(click(QStringLiteral("done")));
        settled();
        // Counted after the action has settled, so a higher number later means a read caused by
        // the return.
        const int hubReads = service().requestCount(QStringLiteral("/player/zori"), "GET");
        QTest::mouseClick(screen->shell()->backButton(), Qt::LeftButton);
        QTRY_VERIFY(hub.navigator->topPage() == hub.hub);
        QTRY_VERIFY(service().requestCount(QStringLiteral("/player/zori"), "GET") > hubReads);
    }

    void completedListsOnlyWhatEveryoneApproved()
    {
        // One player still ACTIVE is enough to keep b out of Completed, and c, which has no
        // states, stays out too.
        const QJsonObject approved{{QStringLiteral("p1"), QStringLiteral("APPROVED")}, {QStringLiteral("p2"), QStringLiteral("APPROVED")}};
        const QJsonObject mixed{{QStringLiteral("p1"), QStringLiteral("APPROVED")}, {QStringLiteral("p2"), QStringLiteral("ACTIVE")}};
        serve({withStates(calendarEntry(QStringLiteral("a"), kDay), approved), withStates(calendarEntry(QStringLiteral("b"), kDay), mixed),
               calendarEntry(QStringLiteral("c"), kDay)});
        openScreen();
        // The fully approved a is missing from the opening view, so an entry is in one list or the
        // other.
        QCOMPARE(cards(), (QStringList{"b:2026-03-04", "c:2026-03-04"}));
        QVERIFY(click(QStringLiteral("mode-Completed")));
        settled();
        QCOMPARE(cards(), QStringList{"a:2026-03-04"});
        QCOMPARE(find<QLabel>(QStringLiteral("status"))->text(), QStringLiteral("Completed ✓"));
        // Completed covers the whole week around the current day: 4 March 2026 is a Wednesday, so
        // Monday the 2nd to Sunday the 8th.
        QCOMPARE(screen->state()->c->rangeStart().date(), QDate(2026, 3, 2));
        QCOMPARE(screen->state()->c->rangeEnd().date(), QDate(2026, 3, 8));
    }

    void comingUpMovesByMonths()
    {
        // The 31st is chosen because the following month has no such day.
        now = QDateTime(QDate(2026, 1, 31), QTime(9, 0));
        serve({});
        openScreen();
        QCOMPARE(find<QLabel>(QStringLiteral("empty-text"))->text(), QStringLiteral("A little room in your day!"));
        QVERIFY(click(QStringLiteral("mode-Coming up")));
        settled();
        QVERIFY(click(QStringLiteral("next")));
        settled();
        // Opening and switching the mode have read the calendar as well; the last request belongs
        // to "next".
        const FakeRequest last = service().requests(QStringLiteral("/player/calendar"), "GET").last();
        // One month after 31 January is cut back to 28 February, and the range ends 30 days later,
        // on 30 March.
        QCOMPARE(last.query.queryItemValue(QStringLiteral("fromDay")), QStringLiteral("2026-02-28"));
        QCOMPARE(last.query.queryItemValue(QStringLiteral("toDay")), QStringLiteral("2026-03-30"));
        QCOMPARE(find<QPushButton>(QStringLiteral("date"))->text(), QStringLiteral("2026 · February 2026"));
    }

    void theWaitingBannerAndRetry()
    {
        serve({calendarEntry(QStringLiteral("t1"), kDay), calendarEntry(QStringLiteral("t2"), kDay)});
        // Used in order of sending: t1 is rejected, then t2 meets a 503. The retry finds no
        // scripted reply left and gets the fake's usual answer.
        service().commandReplies[SharedCalendarStore::kCalendarCommands] = {FakeFamilyService::refusal(409, QStringLiteral("CONFLICT")),
                                                                             FakeReply::json(QJsonObject{}, 503)};
        openScreen();
        QVERIFY(click(QStringLiteral("done"), find(QStringLiteral("card-t1:2026-03-04"))));
        settled();
        QCOMPARE(find<QLabel>(QStringLiteral("waiting-count"))->text(), QStringLiteral("1 saved action waiting to sync"));
        QCOMPARE(find<QLabel>(QStringLiteral("message"))->text(),
                 QStringLiteral("This calendar item changed or needs review. Refresh before trying again."));
        QVERIFY(click(QStringLiteral("done"), find(QStringLiteral("card-t2:2026-03-04"))));
        settled();
        // The rejected t1 does not block t2 from being tried, and both stay saved.
        QCOMPARE(find<QLabel>(QStringLiteral("waiting-count"))->text(), QStringLiteral("2 saved actions waiting to sync"));

        QVERIFY(click(QStringLiteral("retry")));
        settled();
        // Two first sends and two from the retry. The third body equals the first, so the button
        // also sends the command that needed review, with its requestId unchanged.
        QCOMPARE(service().commandBodies.size(), 4);
        QCOMPARE(service().commandBodies.at(2), service().commandBodies.at(0));
        QVERIFY(!find(QStringLiteral("waiting")));
    }

    void iDidIt_data()
    {
        QTest::addColumn<QJsonObject>("entry");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("answer");
        // An entry with a missionId is reported to the hub's commands, with its mission and
        // occurrence; the plain team task goes to the calendar's commands, with its day.
        const QJsonObject mission = calendarEntry(QStringLiteral("m1"), kDay, QStringLiteral("team"), QStringLiteral("player_task"),
                                                  {{QStringLiteral("missionId"), QStringLiteral("mission-1")}, {QStringLiteral("occurrence"), 2}});
        const QJsonObject taken{{"replayed", false}, {"item", QJsonObject{{"id", "mission-1"}}}};
        QTest::newRow("mission task") << mission << "/player/zori/commands" << taken;
        QTest::newRow("team task") << calendarEntry(QStringLiteral("t1"), kDay) << "/player/calendar/commands"
                                   << QJsonObject{{"ok", true}};
        // An answer that names nothing leaves the task waiting to sync, not done.
        QTest::newRow("mission task, empty answer") << mission << "/player/zori/commands" << QJsonObject();
        QTest::newRow("team task, empty answer") << calendarEntry(QStringLiteral("t1"), kDay) << "/player/calendar/commands"
                                                 << QJsonObject();
    }

    void iDidIt()
    {
        QFETCH(QJsonObject, entry);
        QFETCH(QString, path);
        QFETCH(QJsonObject, answer);
        serve({entry});
        // Replies are keyed without the leading "/player": "/player/calendar/commands" becomes
        // "/calendar/commands".
        service().commandReplies[path.mid(QStringLiteral("/player").size())] = {FakeReply::json(answer)};
        openScreen();
        QPushButton *done = find<QPushButton>(QStringLiteral("done"));
        QVERIFY(done && done->isEnabled());
        // The event loop does not run between this click and the next check, so the same button is
        // still there and must already be disabled.
        QTest::mouseClick(done, Qt::LeftButton);
        // The card waits while its action runs.
        QVERIFY(!done->isEnabled());
        settled();
        QTRY_COMPARE(service().requestCount(path, "POST"), 1);
        const QJsonObject body = service().commandBodies.first();
        if (path.contains(QLatin1String("zori"))) {
            QCOMPARE(body.value(QStringLiteral("kind")).toString(), QStringLiteral("mission_done"));
            QCOMPARE(body.value(QStringLiteral("missionId")).toString(), QStringLiteral("mission-1"));
            QCOMPARE(body.value(QStringLiteral("occurrence")).toInt(), 2);
        } else {
            QCOMPARE(body.value(QStringLiteral("kind")).toString(), QStringLiteral("done"));
            QCOMPARE(body.value(QStringLiteral("day")).toString(), kDay);
        }
        QVERIFY(changes >= 1);
        // With an empty answer the request went out just the same, but the action still counts as
        // waiting.
        if (answer.isEmpty())
            QCOMPARE(find<QLabel>(QStringLiteral("waiting-count"))->text(), QStringLiteral("1 saved action waiting to sync"));
        else
            QVERIFY(!find(QStringLiteral("waiting")));
    }

    void aFailedSaveIsTold()
    {
        serve({calendarEntry(QStringLiteral("t1"), kDay)});
        openScreen();
        {
            // Saving happens after the click returns, so the wait for the message has to stay
            // inside this block, while writes still fail.
            const FileSizeLimit full(8);
            QVERIFY(click(QStringLiteral("done")));
            QTRY_COMPARE(hub.navigator->snackBarMessage(), SharedCalendarStore::kCouldNotSave);
        }
        settled();
        // A command that could not be saved must not be shown as waiting, and the card has to
        // accept another try.
        QVERIFY(!find(QStringLiteral("waiting")));
        QVERIFY(find<QPushButton>(QStringLiteral("done"))->isEnabled());
    }

    void theReminderSheet_data()
    {
        QTest::addColumn<QString>("choice");
        // A QJsonValue column can carry null, which an int column could not tell from a number.
        QTest::addColumn<QJsonValue>("minutes");
        QTest::newRow("30 minutes before") << "remind-30" << QJsonValue(30);
        QTest::newRow("no reminder") << "remind-none" << QJsonValue(QJsonValue::Null);
    }

    void theReminderSheet()
    {
        QFETCH(QString, choice);
        QFETCH(QJsonValue, minutes);
        serve({calendarEntry(QStringLiteral("t1"), kDay, QStringLiteral("team"), QStringLiteral("team_task"), {{QStringLiteral("version"), 2}})});
        openScreen();
        QVERIFY(click(QStringLiteral("remind")));
        // The sheet appears some time after the click, so it is awaited before its buttons are
        // searched.
        QTRY_VERIFY(screen->reminderSheet());
        auto *button = screen->reminderSheet()->findChild<QPushButton *>(choice);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_COMPARE(service().commandBodies.size(), 1);
        settled();
        const QJsonObject body = service().commandBodies.first();
        QCOMPARE(body.value(QStringLiteral("kind")).toString(), QStringLiteral("remind"));
        QCOMPARE(body.value(QStringLiteral("day")).toString(), kDay);
        QCOMPARE(body.value(QStringLiteral("minutes")), minutes);
        // "No reminder" goes out as an explicit null, not as a missing key, so the body differs
        // from one that says nothing about minutes.
        QVERIFY(body.contains(QStringLiteral("minutes")));
    }

    void openingAnActivityRaisesTheRevision()
    {
        // The failing opening shows that the revision and the change callback do not depend on
        // success.
        openFails = true;
        serve({}, {calendarEntry(QStringLiteral("h1"), kDay, QStringLiteral("learning"), QStringLiteral("home_lesson"),
                                 {{QStringLiteral("assignmentId"), QStringLiteral("as-1")}})});
        openScreen();
        // Static and raised by earlier tests too, so just the difference counts.
        const int revision = SharedCalendarStore::calendarRevision();
        QVERIFY(click(QStringLiteral("open")));
        QTRY_COMPARE(hub.navigator->snackBarMessage(), QStringLiteral("Could not start."));
        QCOMPARE(openedItems.size(), 1);
        QCOMPARE(openedItems.first().value(QStringLiteral("assignmentId")).toString(), QStringLiteral("as-1"));
        QCOMPARE(SharedCalendarStore::calendarRevision(), revision + 1);
        QCOMPARE(changes, 1);
    }

    void theTimerReadsOnlyWhileShown()
    {
        serve({calendarEntry(QStringLiteral("t1"), kDay)});
        openScreen();
        // Opening has already read the calendar; this is the number to compare with.
        const int reads = service().requestCount(QStringLiteral("/player/calendar"), "GET");
        auto *cover = new QWidget;
        ErrorZone::launch(hub.navigator->push(cover));
        QTRY_VERIFY(hub.navigator->topPage() == cover);
        timers.advance(SharedCalendarScreenState::kTick);
        // Gives an unwanted read time to arrive; without the wait the check would pass before a
        // request could show.
        QTest::qWait(50);
        QCOMPARE(service().requestCount(QStringLiteral("/player/calendar"), "GET"), reads);

        hub.navigator->pop();
        QTRY_VERIFY(hub.navigator->topPageHolds(screen));
        // Time passed under the cover is not enough for the check: a fresh tick with the screen on
        // top must cause a read.
        timers.advance(SharedCalendarScreenState::kTick);
        QTRY_VERIFY(service().requestCount(QStringLiteral("/player/calendar"), "GET") > reads);
        settled();
    }

    void aSessionChangeClearsTheRosterOnce()
    {
        serve({calendarEntry(QStringLiteral("t1"), kDay)});
        openScreen();
        // Attached after opening, so the signals from filling the roster are not counted.
        QSignalSpy cleared(screen->state()->roster, &ParentLinkedRoster::changed);
        SessionScopeChanges::setProtectedReturnPending(true);
        SessionScopeChanges::setProtectedReturnPending(false);
        QTRY_VERIFY(!screen->state()->c->available());
        // A second change, after the store is already unavailable, must not clear the roster
        // again.
        SessionScopeChanges::setProtectedReturnPending(true);
        SessionScopeChanges::setProtectedReturnPending(false);
        // Lets a late second signal arrive before the count is checked.
        QTest::qWait(20);
        QCOMPARE(cleared.size(), 1);
        QVERIFY(screen->state()->roster->rows().isEmpty());
    }

    void aParentCredentialShowsNothing()
    {
        // Overwrites the child's token from init(), and must do so before the screen opens and
        // reads it.
        awaitTask(hub.session.secure.write(TokenStore::kMainTokenKey, calendarToken(QStringLiteral("guardian"))));
        serve({calendarEntry(QStringLiteral("t1"), kDay)});
        openScreen();
        QCOMPARE(find<QLabel>(QStringLiteral("message"))->text(), SharedCalendarScreenState::kLoadFailed);
        QVERIFY(cards().isEmpty());
        // The credential is turned down before a calendar request is made, so the served entry
        // never reaches the screen.
        QCOMPARE(service().requestCount(QStringLiteral("/player/calendar"), "GET"), 0);
    }

    void oddEntriesDrawWithoutTheirParts()
    {
        // Three malformed shapes: an unknown kind with null timing, a lesson with nothing but its
        // request type, and a number where the lesson object belongs. Each must still get a card,
        // without the parts that cannot be filled.
        serve({calendarEntry(QStringLiteral("x1"), kDay, QStringLiteral("team"), QStringLiteral("surprise"),
                             {{QStringLiteral("timing"), QJsonValue()}, {QStringLiteral("title"), QStringLiteral("<b>Bold</b> & co")}})},
              {calendarEntry(QStringLiteral("x2"), kDay, QStringLiteral("learning"), QStringLiteral("lesson"),
                             {{QStringLiteral("lesson"), QJsonObject{{QStringLiteral("requestType"), QStringLiteral("attending")}}}}),
               calendarEntry(QStringLiteral("x3"), kDay, QStringLiteral("learning"), QStringLiteral("lesson"), {{QStringLiteral("lesson"), 7}})});
        openScreen();
        QCOMPARE(cards().size(), 3);
        QLabel *title = find<QLabel>(QStringLiteral("title"), find(QStringLiteral("card-x1:2026-03-04")));
        // Titles come from the service, so markup in them has to appear as typed and not as
        // formatting.
        QCOMPARE(title->textFormat(), Qt::PlainText);
        QCOMPARE(title->text(), QStringLiteral("<b>Bold</b> & co"));
        QVERIFY(!find(QStringLiteral("response")));
        // An unknown kind offers no "done", even though the entry is in the team calendar.
        QVERIFY(!find(QStringLiteral("done"), find(QStringLiteral("card-x1:2026-03-04"))));
    }
};

KESTROVA_WIDGET_TEST_MAIN(SharedCalendarScreenTest)
#include "shared_calendar_screen_test.moc"
