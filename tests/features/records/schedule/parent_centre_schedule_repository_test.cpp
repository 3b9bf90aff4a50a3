/*
 * Checks the parsing and display of centre lessons, and how the parent's schedule repository
 * loads, caches and answers them over HTTP. A repository test routes replies on the fake backend,
 * calls load(), loadCached() or respond(), and then looks at the returned items, the message of a
 * thrown error or the backend's request log. init() points the configuration at the fake backend
 * before it signs in, and cleanup() takes the session down before it drops that configuration,
 * once background work has ended. The clock is set by hand so that reuse of a recent load can be
 * tested to the second.
 */
#include "app_config_override.h"
#include "session_change.h"
#include "await_task.h"
#include "local/fake_backend.h"
#include "quiet_session_reports.h"
#include "reward_test_session.h"
#include "test_environment.h"

#include "core/app_exception.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "features/family/calendar/shared_calendar_store.h"
#include "features/records/schedule/parent_centre_schedule_repository.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/sync_scope.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTimeZone>

#include <memory>

namespace {
const QDate kWeekStart(2025, 3, 10);
// Path read by a repository built with true. One built without an argument reads centre-schedule
// instead, as theLearnerIsOneSegment() shows.
const QString kMirror = QStringLiteral("/v1/app/students/kid-1/schedule-mirror");

QJsonObject lessonJson(const QString &day, const QString &slot, const QString &room = "room-1")
{
    return QJsonObject{{"studentSlug", "kid-1"}, {"centreId", "c1"},     {"day", day},
                       {"slot", slot},          {"teachingSpaceSlug", room}, {"classSessionName", "Reading " + slot}};
}

// With requestsAvailable false the field is missing altogether rather than sent as false.
FakeReply scheduleReply(const QJsonArray &items, bool requestsAvailable = true)
{
    QJsonObject body{{"source", "centre_roster"}, {"items", items}};
    if (requestsAvailable)
        body.insert("requestsAvailable", true);
    return FakeReply::json(body);
}

QStringList daysAndSlots(const ParentCentreSchedule &schedule)
{
    QStringList found;
    for (const ParentCentreLesson &lesson : schedule.items)
        found.append(ParentCentreLesson::dayIso(lesson.day) + " " + lesson.slot);
    return found;
}

// Takes a callable so that the throwing call runs inside the try block. An empty result means
// nothing was thrown, and the session handler stands first because handlers are tried in order.
QString failureOf(const std::function<void()> &run)
{
    try {
        run();
    } catch (const SessionChangedError &) {
        return kSessionChangedOutcome;
    } catch (const AppException &error) {
        return error.message();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    return QString();
}
} // namespace

// Centre lessons and the centre schedule repository against the fake backend, with a signed-in
// centre session, the real preferences and a manual clock.
class ParentCentreScheduleRepositoryTest : public QObject
{
    Q_OBJECT

    FakeBackend m_cloud;
    // The backend and the storage live as long as the test object; the override and the session
    // manager are made anew by init() for each test.
    SecureStorage m_secure;
    std::unique_ptr<AppConfigOverride> m_config;
    std::unique_ptr<SessionManager> m_manager;

    int reads(const QString &path = kMirror) const
    {
        int count = 0;
        for (const FakeRequest &request : m_cloud.requests()) {
            if (request.method == "GET" && request.path == path)
                ++count;
        }
        return count;
    }

    QList<FakeRequest> answers() const
    {
        QList<FakeRequest> found;
        for (const FakeRequest &request : m_cloud.requests()) {
            if (request.method == "POST" && request.path == QLatin1String("/v1/app/schedule-requests"))
                found.append(request);
        }
        return found;
    }

private Q_SLOTS:
    void init()
    {
        m_config = std::make_unique<AppConfigOverride>(m_cloud.baseUrl().toString());
        m_cloud.reset();
        // The request log is expected to be empty after this: oneKeyOneRequestAndRecentResults()
        // takes the first entry as its own read.
        m_manager = signInCentreTestSession(m_secure);
        setKestrovaSessionReportsForTesting(std::make_shared<QuietSessionReports>());
        // Saved schedules live in the preferences and could otherwise leak into the next test.
        Preferences::instance().clear();
        Clock::setNow(QDateTime(kWeekStart, QTime(9, 0)));
    }

    void cleanup()
    {
        // Running work still uses the session and the backend, so it has to end before the session
        // is taken down.
        QVERIFY(detail::spinUntil([] { return ErrorZone::running() == 0; }, 20000));
        SessionRuntime::resetForTesting();
        m_manager.reset();
        setKestrovaSessionReportsForTesting(nullptr);
        KestrovaSessionAuth::resetForTesting();
        m_config.reset();
        Clock::reset();
    }

    void lessons_data()
    {
        QTest::addColumn<QJsonObject>("object");
        // An empty text marks an object that fromJson() must refuse.
        QTest::addColumn<QString>("shown");
        QTest::newRow("no centre") << QJsonObject{{"studentSlug", "k"}, {"day", "2024-05-06"}, {"slot", "09:00"}} << "";
        QTest::newRow("blank centre")
            << QJsonObject{{"studentSlug", "k"}, {"centreId", "  "}, {"day", "2024-05-06"}, {"slot", "09:00"}} << "";
        // Month and day need two digits, and in the next row a time after the day is refused, not
        // cut off.
        QTest::newRow("short day")
            << QJsonObject{{"studentSlug", "k"}, {"centreId", "c"}, {"day", "2024-5-6"}, {"slot", "09:00"}} << "";
        QTest::newRow("day with time")
            << QJsonObject{{"studentSlug", "k"}, {"centreId", "c"}, {"day", "2024-05-06T10:00"}, {"slot", "09:00"}} << "";
        // The blanks around 14:00 are trimmed before the end is added with an en dash.
        QTest::newRow("with end") << QJsonObject{{"studentSlug", "k"}, {"centreId", "c"}, {"day", "2024-05-06"},
                                                 {"slot", " 14:00 "}, {"endTime", "15:00"}}
                                  << "14:00 – 15:00";
        QTest::newRow("one-digit hour with end") << QJsonObject{{"studentSlug", "k"}, {"centreId", "c"}, {"day", "2024-05-06"},
                                                                {"slot", "9:00"}, {"endTime", "10:00"}}
                                                 << "9:00 – 10:00";
        QTest::newRow("one-digit hour, no end")
            << QJsonObject{{"studentSlug", "k"}, {"centreId", "c"}, {"day", "2024-05-06"}, {"slot", "9:00"}} << "9:00";
        // 2pm is not a clock time, so the slot is shown as it stands and the end is left off.
        QTest::newRow("free slot") << QJsonObject{{"studentSlug", "k"}, {"centreId", "c"}, {"day", "2024-05-06"},
                                                  {"slot", "2pm"}, {"endTime", "15:00"}}
                                   << "2pm";
    }
    void lessons()
    {
        QFETCH(QJsonObject, object);
        QFETCH(QString, shown);
        if (shown.isEmpty()) {
            QCOMPARE(failureOf([&object] { ParentCentreLesson::fromJson(object); }), QStringLiteral("Invalid centre lesson"));
            return;
        }
        QCOMPARE(ParentCentreLesson::fromJson(object).displayTime(), shown);
    }

    void theStoredFormRoundTrips()
    {
        QJsonObject object = lessonJson("2025-03-10", "09:00");
        // #0F766E is accepted and stored in lower case; red is not taken as a colour and is
        // dropped, so the stored form has no teachingSpaceColour.
        object.insert("classSessionColour", "#0F766E");
        object.insert("teachingSpaceColour", "red");
        object.insert("status", "Booked");
        const ParentCentreLesson lesson = ParentCentreLesson::fromJson(object);
        QVERIFY(lesson.classSessionColour && !lesson.teachingSpaceColour);
        // The text is compared octet by octet: field order is fixed, empty strings are written, an
        // absent colour is left out.
        QCOMPARE(lesson.toJsonText(),
                 QByteArray("{\"studentSlug\":\"kid-1\",\"centreId\":\"c1\",\"day\":\"2025-03-10\",\"slot\":\"09:00\","
                            "\"teachingSpaceName\":\"\",\"classSessionName\":\"Reading 09:00\",\"teachingSpaceSlug\":\"room-1\","
                            "\"classSessionSlug\":\"\",\"status\":\"Booked\",\"target\":\"\",\"requestType\":\"\",\"requestStatus\":\"\","
                            "\"classSessionColour\":\"#0f766e\"}"));
        // The parsed copy must give the same text again, otherwise a saved schedule would change
        // each time it is read and written.
        const ParentCentreLesson again = ParentCentreLesson::fromJson(lesson.toJson());
        QCOMPARE(again.toJsonText(), lesson.toJsonText());
        QCOMPARE(again.key(), QStringLiteral("c1|kid-1|2025-03-10|09:00|room-1|"));
    }

    void responseLabels_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("selection");
        QTest::newRow("declined") << "do_at_home" << "Declined" << "Your request was declined" << "";
        // The approved label needs the lower-case word; in capitals the request still reads as
        // requested, though the selection is the same.
        QTest::newRow("approved in capitals") << "do_at_home" << "APPROVED" << "Home lesson requested" << "do_at_home";
        QTest::newRow("approved") << "do_at_home" << "approved" << "Home lesson approved" << "do_at_home";
        QTest::newRow("not attending") << "not_attending" << "requested" << "You marked can’t make it" << "not_attending";
        QTest::newRow("attending") << "attending" << "" << "You marked attending" << "attending";
        QTest::newRow("none") << "" << "" << "" << "";
    }
    void responseLabels()
    {
        QFETCH(QString, type);
        QFETCH(QString, status);
        QFETCH(QString, label);
        QFETCH(QString, selection);
        ParentCentreLesson lesson = ParentCentreLesson::fromJson(lessonJson("2025-03-10", "09:00"));
        lesson.requestType = type;
        lesson.requestStatus = status;
        QCOMPARE(lesson.responseLabel(), label);
        QCOMPARE(lesson.selection(), selection);
    }

    void answeringUntilTheEndOfTheCentresDay()
    {
        // 23:30 UTC is 01:30 the next day at the centre.
        const QDateTime utc(QDate(2025, 3, 10), QTime(23, 30), QTimeZone::utc());
        const QDateTime centre = centreScheduleNow(utc);
        QCOMPARE(centre.date(), QDate(2025, 3, 11));
        QCOMPARE(centre.time(), QTime(1, 30));
        const ParentCentreLesson today = ParentCentreLesson::fromJson(lessonJson("2025-03-11", "09:00"));
        QVERIFY(today.canRespond(centre));
        // The day decides, not the hour: at 23:59 the 09:00 lesson can still be answered.
        QVERIFY(today.canRespond(QDateTime(QDate(2025, 3, 11), QTime(23, 59))));
        // It is still 10 March in UTC, yet at the centre that day is over.
        QVERIFY(!ParentCentreLesson::fromJson(lessonJson("2025-03-10", "09:00")).canRespond(centre));
        // A lesson at home or a removed one takes no answer, even on a day that is open.
        ParentCentreLesson home = today;
        home.target = QStringLiteral("Home");
        QVERIFY(!home.canRespond(centre));
        ParentCentreLesson cancelled = today;
        cancelled.status = QStringLiteral("Removed");
        QVERIFY(!cancelled.canRespond(centre));
    }

    void oneKeyOneRequestAndRecentResults()
    {
        FakeReply slow = scheduleReply({lessonJson("2025-03-10", "09:00")});
        slow.delay = std::chrono::milliseconds(150);
        m_cloud.route("GET", kMirror, slow);
        ParentCentreScheduleRepository repository(true);
        // A QCoro task starts running when it is created, so both loads are under way before the
        // first await. The delayed reply keeps the first read open, and the second load joins it:
        // one request, two results.
        QCoro::Task<ParentCentreSchedule> first = repository.load("kid-1", kWeekStart, kWeekStart.addDays(6));
        QCoro::Task<ParentCentreSchedule> second = repository.load("kid-1", kWeekStart, kWeekStart.addDays(6));
        QCOMPARE(daysAndSlots(awaitTask(std::move(first))), QStringList{"2025-03-10 09:00"});
        QCOMPARE(daysAndSlots(awaitTask(std::move(second))), QStringList{"2025-03-10 09:00"});
        QCOMPARE(reads(), 1);
        const FakeRequest sent = m_cloud.requests().first();
        QCOMPARE(sent.queryValue("fromDay"), QStringLiteral("2025-03-10"));
        QCOMPARE(sent.queryValue("toDay"), QStringLiteral("2025-03-16"));

        // At 29 seconds the call with the flag reuses the result; the call without it reads again
        // and starts a new period. Thirty seconds after that second read the result is too old,
        // even with the flag.
        Clock::advance(29000);
        awaitTask(repository.load("kid-1", kWeekStart, kWeekStart.addDays(6), true));
        QCOMPARE(reads(), 1);
        awaitTask(repository.load("kid-1", kWeekStart, kWeekStart.addDays(6)));
        QCOMPARE(reads(), 2);
        Clock::advance(30000);
        awaitTask(repository.load("kid-1", kWeekStart, kWeekStart.addDays(6), true));
        QCOMPARE(reads(), 3);
    }

    void theWindowKeepsItsEndsAndSorts()
    {
        // 9 and 17 March fall outside, 10 and 16 March are the ends and stay. 9:00 comes before
        // 10:00 although it would sort after it as text, and two rooms at one time are both kept.
        m_cloud.route("GET", kMirror,
                      scheduleReply({lessonJson("2025-03-09", "09:00"), lessonJson("2025-03-16", "10:00"),
                                     lessonJson("2025-03-10", "10:00"), lessonJson("2025-03-10", "9:00"),
                                     lessonJson("2025-03-17", "09:00"), lessonJson("2025-03-10", "10:00", "room-2")}));
        ParentCentreScheduleRepository repository(true);
        const ParentCentreSchedule schedule = awaitTask(repository.load("kid-1", kWeekStart, kWeekStart.addDays(6)));
        QCOMPARE(daysAndSlots(schedule),
                 (QStringList{"2025-03-10 9:00", "2025-03-10 10:00", "2025-03-10 10:00", "2025-03-16 10:00"}));
        QVERIFY(schedule.fresh);
    }

    void answersSavedHereOutliveAServiceWithoutThem()
    {
        ParentCentreScheduleRepository repository(true);
        m_cloud.route("GET", kMirror, scheduleReply({lessonJson("2025-03-11", "09:00")}));
        m_cloud.route("POST", "/v1/app/schedule-requests", FakeReply::json(QJsonObject{{"ok", true}}));
        // Saves 14 days, 10 to 23 March, so the one-week window asked for below lies inside the
        // copy.
        const ParentCentreSchedule first = awaitTask(repository.load("kid-1", kWeekStart, kWeekStart.addDays(13)));
        // The family calendar's remembered read goes stale with the answer (the hook the app installs).
        const int calendarRevision = SharedCalendarStore::calendarRevision();
        awaitTask(repository.respond(first.items.first(), "not_attending"));
        QCOMPARE(SharedCalendarStore::calendarRevision(), calendarRevision + 1);
        // The generation rose with the accepted answer; the failed one at the end of this test
        // leaves it at 1.
        QCOMPARE(repository.attendanceGeneration(), 1);
        const QJsonObject body = answers().first().json().toObject();
        // The centre id travels as franchiseId, and the empty session slug is sent rather than
        // left out.
        QCOMPARE(answers().first().body,
                 QByteArray("{\"studentSlug\":\"kid-1\",\"franchiseId\":\"c1\",\"day\":\"2025-03-11\",\"slot\":\"09:00\","
                            "\"requestType\":\"not_attending\",\"teachingSpaceSlug\":\"room-1\",\"classSessionSlug\":\"\"}"));
        Q_UNUSED(body);

        // The saved copy shows the answer at once.
        const std::optional<ParentCentreSchedule> saved =
            awaitTask(repository.loadCached("kid-1", kWeekStart, kWeekStart.addDays(6)));
        QVERIFY(saved);
        QVERIFY(!saved->fresh);
        QCOMPARE(saved->items.first().requestType, QStringLiteral("not_attending"));
        // The reply said only ok, so the status "requested" was set on this side.
        QCOMPARE(saved->items.first().requestStatus, QStringLiteral("requested"));
        // A window wider than the saved one is not answered from it.
        QVERIFY(!awaitTask(repository.loadCached("kid-1", kWeekStart, kWeekStart.addDays(14))));

        // A service that does not report answers leaves the one given here.
        m_cloud.overrideRoute("GET", kMirror, scheduleReply({lessonJson("2025-03-11", "09:00")}, false));
        const ParentCentreSchedule again = awaitTask(repository.load("kid-1", kWeekStart, kWeekStart.addDays(6)));
        // The lesson comes from the service but its answer from the copy kept here, so the result
        // is not marked fresh.
        QVERIFY(!again.fresh);
        QCOMPARE(again.items.first().requestType, QStringLiteral("not_attending"));

        // A failed answer changes nothing.
        m_cloud.overrideRoute("POST", "/v1/app/schedule-requests", FakeReply::empty(500));
        QVERIFY(!failureOf([&] { awaitTask(repository.respond(again.items.first(), "attending")); }).isEmpty());
        QCOMPARE(repository.attendanceGeneration(), 1);
    }

    void changesDuringARead_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("message");
        // Both rows fail the load, since its reply may predate the change: with an answer given in
        // between it could bring back the old state.
        QTest::newRow("session") << false << kSessionChangedOutcome;
        QTest::newRow("answer") << true << "Attendance changed while loading";
    }
    void changesDuringARead()
    {
        QFETCH(bool, answer);
        QFETCH(QString, message);
        // The read is answered only once the change has happened.
        m_cloud.route("GET", kMirror, scheduleReply({lessonJson("2025-03-11", "09:00")}).heldUntilReleased());
        m_cloud.route("POST", "/v1/app/schedule-requests", FakeReply::json(QJsonObject()));
        ParentCentreScheduleRepository repository(true);
        QCoro::Task<ParentCentreSchedule> running = repository.load("kid-1", kWeekStart, kWeekStart.addDays(6));
        // The read has to be held at the backend before anything changes; otherwise the load could
        // start after the change and succeed.
        QVERIFY(detail::spinUntil([this] { return m_cloud.heldCount() == 1; }, 10000));
        if (answer)
            awaitTask(repository.respond(ParentCentreLesson::fromJson(lessonJson("2025-03-11", "09:00")), "attending"));
        else
            SessionScopeChanges::sessionChanged(true);
        m_cloud.releaseHeld();
        QCOMPARE(failureOf([&] { awaitTask(std::move(running)); }), message);
    }

    void theAnswerMustComeFromTheRoster()
    {
        // An empty list from another source is refused, so it cannot pass for a day without
        // lessons.
        m_cloud.route("GET", kMirror, FakeReply::json(QJsonObject{{"source", "other"}, {"items", QJsonArray{}}}));
        ParentCentreScheduleRepository repository(true);
        QCOMPARE(failureOf([&] { awaitTask(repository.load("kid-1", kWeekStart, kWeekStart)); }),
                 QStringLiteral("Invalid centre schedule response"));
        // One item that is not an object fails the whole load; it is not skipped.
        m_cloud.overrideRoute("GET", kMirror,
                              FakeReply::json(QJsonObject{{"source", "centre_roster"}, {"items", QJsonArray{1}}}));
        QCOMPARE(failureOf([&] { awaitTask(repository.load("kid-1", kWeekStart, kWeekStart)); }),
                 QStringLiteral("Invalid centre lesson"));
    }

    void theLearnerIsOneSegment()
    {
        // The route names the decoded path, where a/b looks like two segments, so only rawPath
        // shows that the slash was sent as %2F.
        m_cloud.route("GET", "/v1/app/students/a/b/centre-schedule", scheduleReply({}));
        ParentCentreScheduleRepository guardian;
        awaitTask(guardian.load("a/b", kWeekStart, kWeekStart));
        QCOMPARE(m_cloud.requests().size(), 1);
        QVERIFY2(m_cloud.requests().first().rawPath == "/v1/app/students/a%2Fb/centre-schedule", m_cloud.requests().first().rawPath.constData());
        // Two dots have no character that needs escaping and would climb out of the students path,
        // so this learner is refused before a request: the count stays at 1.
        QVERIFY(!failureOf([&] { awaitTask(guardian.load("..", kWeekStart, kWeekStart)); }).isEmpty());
        QCOMPARE(m_cloud.requests().size(), 1);
        const std::optional<QString> scope = awaitTask(resolveCurrentSyncScope());
        QVERIFY(scope);
        // Each part is percent-escaped by itself: the blank gives %20 and the slash %2F.
        QCOMPARE(ParentCentreScheduleRepository::cacheKey("a b", "x/y"),
                 QStringLiteral("parent_centre_schedule_v1_a%20b_x%2Fy"));
    }
};

KESTROVA_WIDGET_TEST_MAIN(ParentCentreScheduleRepositoryTest)

#include "parent_centre_schedule_repository_test.moc"
