/*
 * Runs the child's centre schedule repository against a fake family service and checks the lessons
 * it returns, the requests it sends and what it leaves in the preferences. A test first gives the
 * fixture its calendar pages or one prepared reply, then builds a repository with repository(),
 * awaits its calls and compares the request log kept by the fake service. Preferences and the
 * clock are shared by the whole process, so init() empties and pins them before each test, and
 * cleanup() waits for running work before it lets go of the fixture.
 */
#include "../../family/calendar/calendar_fixture.h"
#include "session_change.h"
#include "test_environment.h"

#include "core/async.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "features/records/schedule/kid_centre_schedule_repository.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

namespace {
// Monday to Sunday, both ends included: a lesson on 2026-01-05 is kept and one on 2026-01-12 is
// dropped.
const QDate kKidFrom(2026, 1, 5);
const QDate kKidTo(2026, 1, 11);

// The learner sits inside the lesson while the player ids sit on the entry around it, so a test
// can break either match alone.
QJsonObject kidLessonEntry(const QString &day, const QString &slot, const QString &learner = QStringLiteral("kid-1"),
                        const QJsonArray &players = {QStringLiteral("p1")})
{
    const QJsonObject lesson{{QStringLiteral("studentSlug"), learner}, {QStringLiteral("centreId"), QStringLiteral("c1")},
                             {QStringLiteral("day"), day},            {QStringLiteral("slot"), slot},
                             {QStringLiteral("classSessionName"), QStringLiteral("Reading ") + slot}};
    return QJsonObject{{QStringLiteral("key"), learner + day + slot}, {QStringLiteral("kind"), QStringLiteral("lesson")},
                       {QStringLiteral("source"), QStringLiteral("learning")}, {QStringLiteral("playerIds"), players},
                       {QStringLiteral("lesson"), lesson}};
}

// Without a next cursor the field is left out altogether, and that is what ends the paging.
QJsonObject kidPage(const QList<QJsonObject> &entries, const std::optional<QString> &next = std::nullopt)
{
    return calendarPage(entries, next ? QJsonObject{{QStringLiteral("nextCursor"), *next}} : QJsonObject{});
}

QStringList kidSlots(const ParentCentreSchedule &schedule)
{
    QStringList found;
    for (const ParentCentreLesson &lesson : schedule.items)
        found << ParentCentreLesson::dayIso(lesson.day) + QLatin1Char(' ') + lesson.slot;
    return found;
}

// Awaits the task and turns its outcome into text: kSessionChangedOutcome for a session change,
// the message for another AppException, an empty string for success. The session handler comes
// first because handlers are tried in order. Other exceptions pass through and fail the test.
template<typename T>
QString kidFailure(QCoro::Task<T> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const SessionChangedError &) {
        return kSessionChangedOutcome;
    } catch (const AppException &error) {
        return error.message();
    }
    return {};
}
} // namespace

// The child's own centre lessons read from the family calendar's learning section, against the
// fake family service with a child's credential and the real preferences.
class KidCentreScheduleTest : public QObject
{
    Q_OBJECT

    CalendarFixture f;

    // Builds the repository from two callbacks. The first reads a path under /player within the
    // time limit it is handed, the second names the owner from the sync scope and the token. The
    // client is captured by value because the callback outlives this function.
    std::unique_ptr<KidCentreScheduleRepository> repository(std::chrono::milliseconds deadline =
                                                                KidCentreScheduleRepository::kDeadline)
    {
        const FamilyRepository client(QStringLiteral("/player"));
        return std::make_unique<KidCentreScheduleRepository>(
            [client](QString path, std::chrono::milliseconds limit) {
                return withTimeLimit(client.request(std::move(path)), limit, QStringLiteral("centre schedule read"));
            },
            QStringLiteral("p1"),
            []() -> QCoro::Task<std::optional<QString>> {
                // The token is read anew on each call, so a credential swapped during a load gives
                // another owner key.
                const std::optional<QString> token = co_await KestrovaSessionAuth::currentToken();
                co_return calendarOwnerKey(currentSyncScope(), token);
            },
            deadline);
    }

    // The query is rebuilt in its encoded form, so the escaping of a cursor stays visible to the
    // comparison.
    QList<QByteArray> calendarPaths() const
    {
        QList<QByteArray> paths;
        for (const FakeRequest &request : f.service.requests(QStringLiteral("/player/calendar"), "GET"))
            paths << "/calendar?" + request.query.query(QUrl::FullyEncoded).toUtf8();
        return paths;
    }

    void learningPages(const QList<QJsonObject> &pages) { f.service.calendarPages[QStringLiteral("learning")] = pages; }

    bool nothingSaved() const
    {
        for (const QString &key : Preferences::instance().keys()) {
            if (key.startsWith(KidCentreScheduleRepository::kCachePrefix))
                return false;
        }
        return true;
    }

private Q_SLOTS:
    void init()
    {
        f.start();
        for (const QString &key : Preferences::instance().keys())
            Preferences::instance().remove(key);
        Clock::setNow(QDateTime(kKidFrom, QTime(9, 0)));
    }

    void cleanup()
    {
        // Work still running would use the fake service after it stops, so up to 20 seconds are
        // allowed for it to end.
        QVERIFY(detail::spinUntil([] { return ErrorZone::running() == 0; }, 20000));
        Clock::reset();
        f.stop();
    }

    void readsThisPlayersLessonsPageByPage()
    {
        // Three of the seven entries survive. kid-2 is another learner, the p2 entry names another
        // player, 2026-01-12 lies after the window, and the entry whose kind is a number is
        // skipped without failing the load.
        learningPages({kidPage({kidLessonEntry("2026-01-06", "10:00"), kidLessonEntry("2026-01-06", "9:00"),
                             kidLessonEntry("2026-01-06", "8:00", "kid-2")},
                            QStringLiteral("c1")),
                       kidPage({kidLessonEntry("2026-01-05", "15:00", "kid-1", {QStringLiteral("p2")}),
                             kidLessonEntry("2026-01-12", "15:00"), QJsonObject{{QStringLiteral("kind"), 4}}},
                            QStringLiteral("c 2&x")),
                       kidPage({kidLessonEntry("2026-01-05", "16:30")})});
        const auto kid = repository();
        const ParentCentreSchedule schedule = awaitTask(kid->load(QStringLiteral("kid-1"), kKidFrom, kKidTo));
        QVERIFY(schedule.fresh);
        // Only this learner's lessons naming this player inside the window, 9:00 before 10:00.
        QCOMPARE(kidSlots(schedule), (QStringList{"2026-01-05 16:30", "2026-01-06 9:00", "2026-01-06 10:00"}));
        const QList<QByteArray> paths = calendarPaths();
        // The cursor from each page returns as the after parameter. In "c 2&x" the space becomes
        // %20 and the ampersand %26; a bare ampersand would start a new parameter.
        QCOMPARE(paths, (QList<QByteArray>{"/calendar?fromDay=2026-01-05&toDay=2026-01-11&section=learning",
                                           "/calendar?fromDay=2026-01-05&toDay=2026-01-11&section=learning&after=c1",
                                           "/calendar?fromDay=2026-01-05&toDay=2026-01-11&section=learning&after=c%202%26x"}));

        // The window is saved under the child and the player; only that exact window reads back.
        const std::optional<ParentCentreSchedule> cached = awaitTask(kid->loadCached(QStringLiteral("kid-1"), kKidFrom, kKidTo));
        QVERIFY(cached);
        QVERIFY(!cached->fresh);
        QCOMPARE(kidSlots(*cached), kidSlots(schedule));
        QVERIFY(!awaitTask(kid->loadCached(QStringLiteral("kid-1"), kKidFrom, kKidTo.addDays(-1))));
        QVERIFY(!awaitTask(kid->loadCached(QStringLiteral("kid-1"), kKidFrom.addDays(1), kKidTo)));
        const QString key = awaitTask(kid->cacheKey(QStringLiteral("kid-1"), kKidFrom, kKidTo));
        QVERIFY(key.startsWith(QStringLiteral("kid-centre-schedule-v1:[")));
        QVERIFY(key.endsWith(QStringLiteral(",\"p1\",\"kid-1\",\"2026-01-05\",\"2026-01-11\"]")));

        // No learner: nothing is asked.
        const ParentCentreSchedule none = awaitTask(kid->load(QString(), kKidFrom, kKidTo));
        QVERIFY(none.items.isEmpty());
        QVERIFY(!none.fresh);
        QCOMPARE(calendarPaths().size(), 3);
    }

    void reusesARecentLoadOnlyWithin30Seconds()
    {
        learningPages({kidPage({kidLessonEntry("2026-01-06", "10:00")})});
        const auto kid = repository();
        awaitTask(kid->load(QStringLiteral("kid-1"), kKidFrom, kKidTo));
        Clock::advance(10000);
        // Ten seconds after the first load the call with the reuse flag is answered from memory,
        // marked as not fresh, and the count stays at 1. The next call, without the flag, asks
        // again at the same instant.
        QVERIFY(!awaitTask(kid->load(QStringLiteral("kid-1"), kKidFrom, kKidTo, true)).fresh);
        QCOMPARE(calendarPaths().size(), 1);
        awaitTask(kid->load(QStringLiteral("kid-1"), kKidFrom, kKidTo));
        QCOMPARE(calendarPaths().size(), 2);
        // The second load was just now, so this lands exactly 30 seconds after it, and that is
        // already too old for reuse.
        Clock::advance(30000);
        QVERIFY(awaitTask(kid->load(QStringLiteral("kid-1"), kKidFrom, kKidTo, true)).fresh);
        QCOMPARE(calendarPaths().size(), 3);
    }

    void failures_data()
    {
        QTest::addColumn<QList<QJsonObject>>("pages");
        // An empty message stands for a load that succeeds.
        QTest::addColumn<QString>("message");
        QTest::newRow("unavailable") << QList<QJsonObject>{calendarPage({}, {{QStringLiteral("scheduleUnavailable"), true}})}
                                     << "Centre schedule unavailable";
        // Following c1 again could loop for ever, so a cursor seen twice ends the load with an
        // error.
        QTest::newRow("repeated cursor") << QList<QJsonObject>{kidPage({}, QStringLiteral("c1")), kidPage({}, QStringLiteral("c1"))}
                                         << "Schedule could not finish refreshing";
        QList<QJsonObject> many;
        for (int at = 1; at <= 51; ++at)
            many << kidPage({}, QStringLiteral("c%1").arg(at));
        QTest::newRow("51 cursors") << many << "Schedule could not finish refreshing";
        // Fifty cursors and then a page without one is still accepted, 51 pages in all. The list
        // above has a fifty-first cursor and fails.
        QList<QJsonObject> fifty = many.mid(0, 50);
        fifty << kidPage({kidLessonEntry("2026-01-06", "10:00")});
        QTest::newRow("50 cursors") << fifty << QString();
        QJsonObject broken = kidLessonEntry("2026-01-06", "10:00");
        QJsonObject lesson = broken.value(QStringLiteral("lesson")).toObject();
        lesson.remove(QStringLiteral("centreId"));
        broken.insert(QStringLiteral("lesson"), lesson);
        QTest::newRow("unreadable lesson") << QList<QJsonObject>{kidPage({broken})} << "Invalid centre lesson";
    }

    void failures()
    {
        QFETCH(QList<QJsonObject>, pages);
        QFETCH(QString, message);
        learningPages(pages);
        // The unnamed repository lives until the end of this statement, which covers the whole
        // awaited load.
        QCOMPARE(kidFailure(repository()->load(QStringLiteral("kid-1"), kKidFrom, kKidTo)), message);
        // Something is saved exactly when the load succeeds, so pages read before a failure leave
        // no partial window.
        QCOMPARE(nothingSaved(), !message.isEmpty());
    }

    void answersAreRefused()
    {
        ParentCentreLesson lesson = ParentCentreLesson::fromJson(kidLessonEntry("2026-01-06", "10:00").value("lesson").toObject());
        QCOMPARE(kidFailure(repository()->respond(lesson, QStringLiteral("attending"))),
                 QStringLiteral("Attendance responses require a parent"));
        QCOMPARE(f.service.requests(QStringLiteral("/schedule-requests")).size(), 0);
        QCOMPARE(f.service.backend().requests().size(), 0);
    }

    void aSessionChangeDuringAPageSavesNothing()
    {
        learningPages({kidPage({kidLessonEntry("2026-01-06", "10:00")})});
        f.service.calendarReplies.insert(QStringLiteral("learning"),
                                         FakeReply::json(kidPage({kidLessonEntry("2026-01-06", "10:00")})).heldUntilReleased());
        const auto kid = repository();
        auto loading = kid->load(QStringLiteral("kid-1"), kKidFrom, kKidTo);
        // The request must have reached the fake service before the session changes, or the load
        // would not be caught halfway.
        QTRY_COMPARE(f.service.backend().heldCount(), 1);
        // The flag ends as it began, so what the load has to notice is the change itself and not a
        // different final value.
        SessionScopeChanges::setProtectedReturnPending(true);
        SessionScopeChanges::setProtectedReturnPending(false);
        f.service.backend().releaseHeld();
        // The family client notices the change first and its own error is passed on.
        QCOMPARE(kidFailure(std::move(loading)), kSessionChangedOutcome);
        QVERIFY(nothingSaved());
        // One repository serves one session.
        QVERIFY(!kid->current());
        QVERIFY(!awaitTask(kid->loadCached(QStringLiteral("kid-1"), kKidFrom, kKidTo)));
        QCOMPARE(kidFailure(kid->load(QStringLiteral("kid-1"), kKidFrom, kKidTo)), kSessionChangedOutcome);
    }

    void anotherChildWithoutASessionChangeIsRefused()
    {
        f.service.calendarReplies.insert(QStringLiteral("learning"),
                                         FakeReply::json(kidPage({kidLessonEntry("2026-01-06", "10:00")})).heldUntilReleased());
        const auto kid = repository();
        auto loading = kid->load(QStringLiteral("kid-1"), kKidFrom, kKidTo);
        QTRY_COMPARE(f.service.backend().heldCount(), 1);
        // The token of user u2 goes straight into secure storage without a call to
        // SessionScopeChanges, so the load has to notice the swap from the owner key.
        awaitTask(f.secure.write(TokenStore::kMainTokenKey, calendarToken(QStringLiteral("player"), QStringLiteral("u2"))));
        f.service.backend().releaseHeld();
        QCOMPARE(kidFailure(std::move(loading)), kSessionChangedOutcome);
        QVERIFY(nothingSaved());
    }

    void withoutAPlayerCredentialNothingReads()
    {
        awaitTask(f.secure.write(TokenStore::kMainTokenKey, calendarToken(QStringLiteral("parent"))));
        const auto kid = repository();
        QCOMPARE(kidFailure(kid->load(QStringLiteral("kid-1"), kKidFrom, kKidTo)), kSessionChangedOutcome);
        QCOMPARE(calendarPaths().size(), 0);
    }

    void allPagesShareOneDeadline()
    {
        // The reply points on to c1, so the load wants a second page. The first takes 250 ms of
        // the 400 and leaves 150, less than the second needs.
        FakeReply slow = FakeReply::json(kidPage({kidLessonEntry("2026-01-06", "10:00")}, QStringLiteral("c1")));
        slow.delay = std::chrono::milliseconds(250);
        f.service.calendarReplies.insert(QStringLiteral("learning"), slow);
        // Each page alone fits the limit; together they do not.
        QCOMPARE(kidFailure(repository(std::chrono::milliseconds(400))->load(QStringLiteral("kid-1"), kKidFrom, kKidTo)),
                 QStringLiteral("Timed out during: centre schedule read"));
        QVERIFY(calendarPaths().size() >= 2);
        QVERIFY(nothingSaved());
    }
};

KESTROVA_GUILESS_TEST_MAIN(KidCentreScheduleTest)
#include "kid_centre_schedule_test.moc"
