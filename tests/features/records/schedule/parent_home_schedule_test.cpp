/*
 * Follows the parent home's schedule from a canned HTTP reply to the finished label. A refresh
 * reads each child's centre lessons through the linked roster, which makes rows of them, and the
 * upcoming step then filters, sorts and labels such rows. init() signs in against the fake backend
 * and fixes the clock, and cleanup() waits for running tasks before it takes the session down. The
 * refresh tests count GET requests per child to tell a saved answer from a new read, and use held
 * replies to act while a read is in flight.
 */
#include "app_config_override.h"
#include "await_task.h"
#include "local/fake_backend.h"
#include "quiet_session_reports.h"
#include "reward_test_session.h"
#include "test_environment.h"

#include "core/clock.h"
#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "features/records/schedule/parent_home_schedule.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

#include <memory>

namespace {
// Wednesday 7 January 2026, 10:00 at the centre.
const QDateTime kHomeWednesday(QDate(2026, 1, 7), QTime(8, 0), QTimeZone::utc());

// An empty `end` leaves "endTime" out of the lesson altogether, so a reply can hold a lesson with
// no known end.
QJsonObject homeLesson(const QString &learner, const QString &day, const QString &slot, const QString &end = {})
{
    QJsonObject lesson{{"studentSlug", learner}, {"centreId", "c1"}, {"day", day}, {"slot", slot},
                       {"teachingSpaceName", "Room 1"}, {"classSessionName", "Phonics"}};
    if (!end.isEmpty())
        lesson.insert("endTime", end);
    return lesson;
}

// "requestsAvailable" sits beside the items, not in them. The tests look for it again inside each
// row's "lesson", where it shows that the row came from a read that succeeded.
FakeReply homeReply(const QJsonArray &items, bool fresh = true)
{
    QJsonObject body{{"source", "centre_roster"}, {"items", items}};
    if (fresh)
        body.insert("requestsAvailable", true);
    return FakeReply::json(body);
}

QString homePath(const QString &learner)
{
    return QStringLiteral("/v1/app/students/%1/centre-schedule").arg(learner);
}

// The centre id has to match the "c1" that homeLesson() writes; it also becomes the first part of
// the row key.
ParentScheduleStudent homeChild(const QString &id, const QString &name)
{
    return ParentScheduleStudent{id, name, QString(), {}, QStringLiteral("c1")};
}

// A row as the roster makes it, with a timing in `zone`.
QJsonObject timedRow(const QString &key, const QString &day, const QString &start, const QString &end = {},
                     const QString &zone = {})
{
    QJsonObject timing{{"date", day}, {"allDay", false}, {"startTime", start}, {"recurrence", "none"}};
    if (!end.isEmpty())
        timing.insert("endTime", end);
    if (!zone.isEmpty())
        timing.insert("timeZone", zone);
    return QJsonObject{{"key", key},   {"kind", "lesson"}, {"source", "learning"}, {"day", day},
                       {"timing", timing}, {"lesson", QJsonObject{{"status", ""}}}};
}

// The order is kept, so comparing the result checks the sorting as well as the filtering.
QStringList occurrenceKeys(const QList<ParentHomeOccurrence> &occurrences)
{
    QStringList keys;
    for (const ParentHomeOccurrence &occurrence : occurrences)
        keys << occurrence.entry.value("key").toString();
    return keys;
}
} // namespace

// The linked roster and the parent home's two weeks of centre lessons against the fake node API,
// with a signed-in session, the real preferences and a settable clock.
class ParentHomeScheduleTest : public QObject
{
    Q_OBJECT

    FakeBackend m_cloud;
    SecureStorage m_secure;
    std::unique_ptr<AppConfigOverride> m_config;
    std::unique_ptr<SessionManager> m_manager;

    // The tests compare whole counts, not differences, so they lean on init() resetting the fake
    // before each of them.
    int reads(const QString &learner) const { return m_cloud.requestCount("GET", homePath(learner)); }

private Q_SLOTS:
    void init()
    {
        // The override comes first so that the fake's address is already in force when the session
        // signs in and the schedule makes its requests.
        m_config = std::make_unique<AppConfigOverride>(m_cloud.baseUrl().toString());
        m_cloud.reset();
        m_cloud.clearRoutes();
        m_manager = signInCentreTestSession(m_secure);
        setKestrovaSessionReportsForTesting(std::make_shared<QuietSessionReports>());
        Preferences::instance().clear();
        Clock::setNow(kHomeWednesday);
    }

    void cleanup()
    {
        // Tasks still running could reach the session, the config or the clock, so the teardown
        // starts once the count is zero. It waits at most 20 seconds.
        QVERIFY(detail::spinUntil([] { return ErrorZone::running() == 0; }, 20000));
        SessionRuntime::resetForTesting();
        m_manager.reset();
        setKestrovaSessionReportsForTesting(nullptr);
        KestrovaSessionAuth::resetForTesting();
        m_config.reset();
        Clock::reset();
    }

    void theWindowIsTwoWeeksFromTheCentresMonday_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        // The window counts both ends: Monday 5 to Sunday 18 January is 14 days.
        QTest::newRow("wednesday") << kHomeWednesday << "2026-01-05" << "2026-01-18";
        QTest::newRow("monday") << QDateTime(QDate(2026, 1, 5), QTime(6, 0), QTimeZone::utc()) << "2026-01-05" << "2026-01-18";
        // The centre is two hours ahead of UTC, so Sunday 23:30 UTC is already Monday 01:30 there
        // and the window moves on a week, to 12 January. Working out the Monday from the UTC date
        // would give 5 January.
        QTest::newRow("sunday night") << QDateTime(QDate(2026, 1, 11), QTime(23, 30), QTimeZone::utc()) << "2026-01-12"
                                      << "2026-01-25";
    }
    void theWindowIsTwoWeeksFromTheCentresMonday()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, from);
        QFETCH(QString, to);
        // Replaces the Wednesday that init() set, and must come before the refresh, which takes
        // its window from the clock.
        Clock::setNow(now);
        m_cloud.route("GET", homePath("kid-1"), homeReply({}));
        ParentHomeSchedule home;
        awaitTask(home.refresh(false, {homeChild("kid-1", "Ava")}));
        QCOMPARE(reads("kid-1"), 1);
        const FakeRequest request = m_cloud.lastRequest();
        QCOMPARE(request.queryValue("fromDay"), from);
        QCOMPARE(request.queryValue("toDay"), to);
        QVERIFY(home.loaded());
    }

    void refreshesWithinAMinuteReadOnce()
    {
        m_cloud.route("GET", homePath("kid-1"), homeReply({homeLesson("kid-1", "2026-01-08", "15:00", "16:00")}));
        ParentHomeSchedule home;
        QSignalSpy changed(&home, &ParentHomeSchedule::changed);
        const QList<ParentScheduleStudent> children{homeChild("kid-1", "Ava")};
        awaitTask(home.refresh(false, children));
        // 30,000 ms is half the minute for which a read stays good, so the next unforced refresh
        // sends nothing. The forced one after it reads in spite of that.
        Clock::advance(30000);
        awaitTask(home.refresh(false, children));
        QCOMPARE(reads("kid-1"), 1);
        awaitTask(home.refresh(true, children));
        QCOMPARE(reads("kid-1"), 2);
        // 61 seconds after the forced read the rows are too old by a second, and an unforced
        // refresh reads again.
        Clock::advance(61000);
        awaitTask(home.refresh(false, children));
        QCOMPARE(reads("kid-1"), 3);
        QVERIFY(!changed.isEmpty());

        const QList<QJsonObject> rows = home.rows();
        QCOMPARE(rows.size(), 1);
        const QJsonObject row = rows.first();
        // The key joins centre, child, day and slot with bars. The last two parts are empty for
        // this lesson, but their bars stay, so the number of parts does not change.
        QCOMPARE(row.value("key").toString(), QStringLiteral("c1|kid-1|2026-01-08|15:00||"));
        QCOMPARE(row.value("id"), row.value("key"));
        QCOMPARE(row.value("linkedStudentName").toString(), QStringLiteral("Ava"));
        QCOMPARE(row.value("title").toString(), QStringLiteral("Phonics"));
        QCOMPARE(row.value("description").toString(), QStringLiteral("Room 1"));
        QCOMPARE(row.value("worldName").toString(), QStringLiteral("Your centre"));
        QCOMPARE(row.value("playerIds").toArray().size(), 0);
        // The slot "15:00" gains seconds, and the centre's time zone is filled in although the
        // reply names none.
        QCOMPARE(row.value("timing").toObject(),
                 (QJsonObject{{"date", "2026-01-08"}, {"allDay", false}, {"startTime", "15:00:00"},
                              {"endTime", "16:00:00"}, {"recurrence", "none"}, {"timeZone", "Africa/Johannesburg"}}));
        QCOMPARE(row.value("lesson").toObject().value("requestsAvailable"), QJsonValue(true));
    }

    void aNewChildDuringAReadGetsOneForcedRerun()
    {
        FakeReply held = homeReply({});
        m_cloud.route("GET", homePath("kid-1"), held.heldUntilReleased());
        m_cloud.route("GET", homePath("kid-2"), homeReply({homeLesson("kid-2", "2026-01-08", "09:00")}));
        ParentHomeSchedule home;
        auto first = home.refresh(false, {homeChild("kid-1", "Ava")});
        // Spins the event loop until the backend holds the first read. Without this wait the
        // second refresh might start before there is a read to overlap.
        QTRY_COMPARE(m_cloud.heldCount(), 1);
        auto second = home.refresh(false, {homeChild("kid-1", "Ava"), homeChild("kid-2", "Ben")});
        auto third = home.refresh(false, {homeChild("kid-1", "Ava"), homeChild("kid-2", "Ben")});
        // The rerun asks for kid-1 again, and this plain reply keeps it from being held like the
        // first. The route has to change before the release, as the rerun may start at once.
        m_cloud.overrideRoute("GET", homePath("kid-1"), homeReply({}));
        m_cloud.releaseHeld();
        awaitTask(std::move(first));
        awaitTask(std::move(second));
        awaitTask(std::move(third));
        // The second read of kid-1 comes within the same minute, so the rerun is forced. Two
        // callers were waiting for the longer list, yet kid-2 is read once: they share one rerun.
        QCOMPARE(reads("kid-1"), 2);
        QCOMPARE(reads("kid-2"), 1);
        QCOMPARE(home.rows().size(), 1);
    }

    void aFailedChildKeepsItsSavedRows()
    {
        m_cloud.route("GET", homePath("kid-1"), homeReply({homeLesson("kid-1", "2026-01-08", "after school")}));
        ParentHomeSchedule home;
        awaitTask(home.refresh(false, {homeChild("kid-1", "Ava")}));
        QVERIFY(!home.failed());
        // A time that does not read has no timing and is never a coming lesson.
        QVERIFY(!home.rows().first().contains("timing"));
        QVERIFY(ParentHomeOccurrence::upcoming(home.rows(), Clock::now()).isEmpty());

        m_cloud.overrideRoute("GET", homePath("kid-1"), FakeReply::json(QJsonObject{{"error", "down"}}, 500));
        // Forced, because an unforced refresh within the minute would send nothing and never meet
        // the 500.
        awaitTask(home.refresh(true, {homeChild("kid-1", "Ava")}));
        QVERIFY(home.failed());
        QCOMPARE(home.rows().size(), 1);
        // The saved row stays but loses the flag, so a row kept from an earlier read can be told
        // from a fresh one.
        QVERIFY(!home.rows().first().value("lesson").toObject().contains("requestsAvailable"));
    }

    void anAccountSwitchEmptiesTheRowsForGood()
    {
        m_cloud.route("GET", homePath("kid-1"), homeReply({homeLesson("kid-1", "2026-01-08", "15:00")}));
        ParentHomeSchedule home;
        const QList<ParentScheduleStudent> children{homeChild("kid-1", "Ava")};
        awaitTask(home.refresh(false, children));
        QCOMPARE(home.rows().size(), 1);

        FakeReply late = homeReply({homeLesson("kid-1", "2026-01-09", "15:00")});
        m_cloud.overrideRoute("GET", homePath("kid-1"), late.heldUntilReleased());
        auto refreshing = home.refresh(true, children);
        QTRY_COMPARE(m_cloud.heldCount(), 1);
        // Created after the refresh has started, so it counts just the signals that the account
        // switch causes.
        QSignalSpy changed(&home, &ParentHomeSchedule::changed);
        // Raising and lowering the flag stands for one account switch: the rows go at once and
        // `changed` fires once for the pair, not once per call.
        SessionScopeChanges::setProtectedReturnPending(true);
        SessionScopeChanges::setProtectedReturnPending(false);
        QVERIFY(home.rows().isEmpty());
        QVERIFY(!home.available());
        QCOMPARE(changed.size(), 1);
        m_cloud.releaseHeld();
        awaitTask(std::move(refreshing));
        QVERIFY(home.rows().isEmpty());
        QVERIFY(home.roster().rows().isEmpty());
        // Even a forced refresh sends nothing after the switch. The count stays at two: the first
        // read and the held one.
        awaitTask(home.refresh(true, children));
        QCOMPARE(reads("kid-1"), 2);
    }

    void rosterDropsResultsOfAnOlderRefresh()
    {
        FakeReply late = homeReply({homeLesson("kid-1", "2026-01-08", "15:00")});
        m_cloud.route("GET", homePath("kid-1"), late.heldUntilReleased());
        ParentLinkedRoster roster;
        auto refreshing = roster.refresh(QDate(2026, 1, 5), {homeChild("kid-1", "Ava")}, QDate(2026, 1, 18));
        QTRY_COMPARE(m_cloud.heldCount(), 1);
        QVERIFY(roster.loading());
        // clear() makes the running refresh out of date. Its lesson still arrives after the
        // release, but must bring back neither rows nor loaded children, nor leave `loading` set.
        roster.clear();
        m_cloud.releaseHeld();
        awaitTask(std::move(refreshing));
        QVERIFY(roster.rows().isEmpty());
        QVERIFY(roster.loaded().isEmpty());
        QVERIFY(!roster.loading());
    }

    void upcoming_data()
    {
        QTest::addColumn<QList<QJsonObject>>("rows");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QStringList>("keys");
        // Thursday 8 January 2026 in the centre's time.
        const QDateTime at1559(QDate(2026, 1, 8), QTime(13, 59), QTimeZone::utc());
        const QDateTime at1601(QDate(2026, 1, 8), QTime(14, 1), QTimeZone::utc());
        // These rows name no zone and are read in the centre's time. The lesson ends at 16:00, so
        // at 13:59 UTC, 15:59 there, it still counts although it has begun; two minutes later it
        // is gone.
        const QList<QJsonObject> today{timedRow("a", "2026-01-08", "15:00", "16:00")};
        QTest::newRow("before its end") << today << at1559 << QStringList{"a"};
        QTest::newRow("after its end") << today << at1601 << QStringList{};
        const QDateTime week(QDate(2026, 1, 8), QTime(13, 0), QTimeZone::utc());
        // The far end is exclusive. Now is Thursday 15:00 at the centre, so 15:00 a week later is
        // exactly seven days away and drops out, while 14:59 stays.
        QTest::newRow("seven days on") << QList<QJsonObject>{timedRow("b", "2026-01-15", "15:00"),
                                                             timedRow("c", "2026-01-15", "14:59")}
                                       << week << QStringList{"c"};
        // Each of these rows lies inside the seven days, so it is the one thing wrong with it that
        // removes it: a closed status, finished states, a deletion, no key, an unpadded date, hour
        // 24, an unknown zone or an end before the start. "9:30" shows that a one-digit hour is
        // accepted.
        QJsonObject cancelled = timedRow("d", "2026-01-09", "10:00");
        cancelled.insert("lesson", QJsonObject{{"status", "Cancelled"}});
        QJsonObject done = timedRow("e", "2026-01-09", "10:00");
        done.insert("states", QJsonObject{{"p1", "completed"}, {"p2", "DONE"}});
        QJsonObject deleted = timedRow("f", "2026-01-09", "10:00");
        deleted.insert("deleted", true);
        QJsonObject noKey = timedRow("g", "2026-01-09", "10:00");
        noKey.remove("key");
        QTest::newRow("closed and broken")
            << QList<QJsonObject>{cancelled, done, deleted, noKey, timedRow("h", "2026-1-9", "10:00"),
                                  timedRow("i", "2026-01-09", "24:00"), timedRow("j", "2026-01-09", "10:00", "", "Mars/Base"),
                                  timedRow("k", "2026-01-09", "11:00", "10:00"), timedRow("l", "2026-01-09", "9:30")}
            << week << QStringList{"l"};
        // Duplicates go by input order, before sorting. The first "m" is on the 10th, so the later
        // one on the 9th is dropped although it is earlier in time; sorting then puts "n" of the
        // 9th in front.
        QTest::newRow("first per key, sorted")
            << QList<QJsonObject>{timedRow("m", "2026-01-10", "08:00"), timedRow("n", "2026-01-09", "08:00"),
                                  timedRow("m", "2026-01-09", "07:00")}
            << week << QStringList{"n", "m"};
        // 02:30 does not exist in New York on 8 March 2026.
        QTest::newRow("a skipped clock")
            << QList<QJsonObject>{timedRow("o", "2026-03-08", "2:30", "", "America/New_York")}
            << QDateTime(QDate(2026, 3, 7), QTime(0, 0), QTimeZone::utc()) << QStringList{};
    }
    void upcoming()
    {
        QFETCH(QList<QJsonObject>, rows);
        QFETCH(QDateTime, now);
        QFETCH(QStringList, keys);
        QCOMPARE(occurrenceKeys(ParentHomeOccurrence::upcoming(rows, now)), keys);
    }

    void timeLabelsNameTheZone()
    {
        // The labels need both zones from the system's time zone data. Checking them first keeps a
        // machine without that data from looking like a wrong label.
        QVERIFY(QTimeZone("Africa/Johannesburg").isValid());
        QVERIFY(QTimeZone("America/New_York").isValid());
        const QDateTime now(QDate(2026, 1, 7), QTime(0, 0), QTimeZone::utc());
        const QList<ParentHomeOccurrence> found = ParentHomeOccurrence::upcoming(
            {timedRow("sa", "2026-01-08", "15:00"), timedRow("ny", "2026-01-09", "09:05", "", "America/New_York")}, now);
        QCOMPARE(found.size(), 2);
        // The centre's zone is shown by country. Other zones show their id with the underscore
        // turned into a space, and the clock time stays the one in the row's own zone.
        QCOMPARE(found.at(0).timeLabel(), QStringLiteral("Thu, 8 Jan · 15:00 · South Africa"));
        QCOMPARE(found.at(1).timeLabel(), QStringLiteral("Fri, 9 Jan · 09:05 · America/New York"));
    }
};

// The class with Q_OBJECT is declared in a .cpp, so its moc output has to be included after it.
KESTROVA_WIDGET_TEST_MAIN(ParentHomeScheduleTest)
#include "parent_home_schedule_test.moc"
