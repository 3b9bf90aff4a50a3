/*
 * Runs the roster's session and attendance calls on a real InstitutionDashboardState whose HTTP
 * traffic goes to a fake backend, and checks both the answers and the requests sent. Each test
 * opens the dashboard through openWithRoom, which sets the routes, waits for the first load to end
 * and records how many profile saves have gone out by then. Later checks compare with that count
 * to show that nothing more was saved. The clock stands at one fixed Monday, so the dated keys and
 * day queries have known text. A state must be tested for null before use.
 */
#include "await_task.h"
#include "institution_dashboard_fixture.h"
#include "log_capture.h"
#include "test_environment.h"
#include "local/unsigned_jwt.h"

#include "backend/auth/token_store.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "platform/preferences.h"
#include "screens/institution_dashboard/accepted_institution_dashboard.h"
#include "screens/institution_dashboard/institution_dashboard_state.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <memory>

namespace {
// Monday 07:00, an hour before the 08:00 slot. The date supplies the 2025-03-10 in the dated slot
// keys and in the attendance query.
const QDateTime kSessionsMonday(QDate(2025, 3, 10), QTime(7, 0));
const QString kSessionsProfiles = QStringLiteral("/v1/app/timetable/profiles");
const QString kSessionCreate = QStringLiteral("/v1/app/class-session/create");
const QString kScheduleRequests = QStringLiteral("/v1/app/schedule-requests");

// Ends at once without doing anything. It takes the place of the reload that follows the learners,
// so that step adds no requests to the ones the tests count.
QCoro::Task<> noSessionsReloadAfterLearners()
{
    co_return;
}

// The roster profile of space "room-1", holding an undated slot key for 08:00.
QJsonObject roomProfile(const QString &classSession = QString())
{
    // The profileId is also the last part of the path the saves go to. The undated keys name the
    // sessions "retired" and "other", which no test lists among the space's sessions, so neither
    // can be the answer for the 08:00 slot.
    return QJsonObject{{"profileId", "roster_space_room_1"},
                       {"teachingSpaceSlug", "room-1"},
                       {"teachingSpaceName", "Room 1"},
                       {"classSessionSlug", classSession},
                       {"startTime", "08:00"},
                       {"durationMinutes", 45},
                       {"slotSessionAssignments", QJsonObject{{"08:00", "retired"}, {"09:30", "other"}}}};
}

// Day and slot are fixed to the Monday and the 08:00 slot, so the replies differ only in learner
// and type.
QJsonObject replyOf(const QString &student, const QString &type)
{
    return QJsonObject{{"studentSlug", student}, {"day", "2025-03-10"}, {"slot", "08:00"}, {"requestType", type}};
}
} // namespace

// The class session of a saved slot on a real dashboard and timetable controller, and the
// guardians' attendance replies of the day.
class RosterSlotSessionsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<InstitutionDashboardFixture> m_fixture;
    // Profile saves already sent when openWithRoom stopped waiting, the failed rewrite of the
    // undated keys among them. Tests that expect no save compare with this number, not with zero.
    int m_putsBefore = 0;

    InstitutionDashboardFixture &fixture() { return *m_fixture; }

    // Keeps the order in which the backend lists its requests, so last() on the result is the
    // newest match. The path has to match whole; query values are read from the request
    // separately.
    QList<FakeRequest> requestsTo(const QByteArray &method, const QString &path)
    {
        QList<FakeRequest> found;
        for (const FakeRequest &request : fixture().backend().requests()) {
            if (request.method == method && request.path == path)
                found.append(request);
        }
        return found;
    }

    // Returns null when the dashboard is not ready within 15 seconds. Callers check that
    // themselves, because QVERIFY returns without a value and cannot be used in a function that
    // has to return one.
    InstitutionDashboardState *openWithRoom(const QJsonObject &profile, const QJsonArray &sessions = {})
    {
        FakeBackend &backend = fixture().backend();
        // The routes are set before the dashboard opens, because its first load already asks for
        // them.
        backend.route("GET", kSessionsProfiles, FakeReply::json(QJsonObject{{"items", QJsonArray{profile}}}));
        backend.route("GET", "/v1/app/teaching-space/list",
                      FakeReply::json(QJsonArray{QJsonObject{{"slug", "room-1"}, {"name", "Room 1"}, {"colour", "#112233"}}}));
        backend.route("GET", "/v1/app/class-session/list", FakeReply::json(QJsonObject{{"items", sessions}}));
        // The first save is the one-time rewrite of the undated keys: it fails, so they stay.
        auto saves = std::make_shared<int>(0);
        // The counter is shared because the route handler lives on after this function returns.
        // The first save finds 0 and gets a reply whose specialSessions is a text, which counts as
        // a failed save; from the second save on, the sent body comes back as the stored profile.
        backend.route("PUT", kSessionsProfiles + "/roster_space_room_1", [saves](const FakeRequest &request) {
            if ((*saves)++ == 0)
                return FakeReply::json(QJsonObject{{"item", QJsonObject{{"specialSessions", "none"}}}});
            return FakeReply::json(request.json());
        });
        // The capture starts before the dashboard opens, or the failure line that the wait below
        // looks for could be missed.
        LogCapture log;
        InstitutionDashboardState *state = fixture().open(QVariantMap{{"franchiseId", "c1"}})->state();
        // The loading flags alone are not enough. The logged failure shows that the first save has
        // had its bad reply; without waiting for it, a test's own save could receive that reply,
        // and the count taken below could be too low.
        const bool ready = QTest::qWaitFor([state, &log] {
            const InstitutionTimetableState timetable = state->timetableState();
            return state->initialDataLoaded() && !state->roster().rosterLoading() && !timetable.loading
                && !timetable.teachingSpaces.isEmpty() && state->rosterStartTime() == QLatin1String("08:00")
                && log.contains(QStringLiteral("legacy roster session assignment migration failed"));
        }, 15000);
        m_putsBefore = requestsTo("PUT", kSessionsProfiles + "/roster_space_room_1").size();
        return ready ? state : nullptr;
    }

    // Gives the body as it was sent, whatever the backend replied. With no save at all it is an
    // empty object, so a lookup in it yields empty values.
    QJsonObject lastSavedProfile()
    {
        const QList<FakeRequest> saves = requestsTo("PUT", kSessionsProfiles + "/roster_space_room_1");
        return saves.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(saves.last().body).object();
    }

private Q_SLOTS:
    // Preferences and clock are set before the fixture is built, so the dashboard starts with no
    // stored choices and at the fixed time.
    void init()
    {
        Preferences::instance().clear();
        Clock::setNow(kSessionsMonday);
        InstitutionDashboardOptions options = InstitutionDashboardFixture::shortOptions();
        options.rosterReloadAfterStudents = noSessionsReloadAfterLearners;
        // An hour is far longer than a test runs, so the periodic clock does not tick in the
        // middle of one.
        options.clockPeriod = std::chrono::hours(1);
        // A short limit only where the create never answers: elsewhere a slow answer on a busy
        // machine must not count as a failure.
        if (QByteArray(QTest::currentTestFunction()) == "aCreateThatNeverAnswersEndsAtTheLimit")
            options.defaultSessionCreateWait = std::chrono::milliseconds(300);
        m_fixture = std::make_unique<InstitutionDashboardFixture>(options);
    }

    // The fixture goes before the clock is reset, so the dashboard is still at the fixed time
    // while it is taken down.
    void cleanup()
    {
        ErrorZone::resetHandler();
        m_fixture.reset();
        Clock::reset();
    }

    void namesAndCodes()
    {
        InstitutionDashboardState *state = openWithRoom(roomProfile());
        QVERIFY(state);
        QCOMPARE(state->rosterSlotLengthMinutes(), qint64(45));
        // A code is a prefix from the space's name followed by the slot length of 45. "Room 1" is
        // cut to ROOM, "#1" keeps only the 1 and gives 145, "ab" becomes AB, and "--" has no
        // letter or digit, so AUTO stands in.
        const QList<std::pair<QString, QString>> codes = {{"Room 1", "ROOM45"}, {"#1", "145"}, {"--", "AUTO45"},
                                                          {"ab", "AB45"}};
        for (const auto &[name, code] : codes) {
            TeachingSpaceSummary space;
            space.name = name;
            QCOMPARE(state->roster().defaultSessionCodeForSpace(space), code);
        }
        // A space or a slash becomes an underscore and letter case is kept. In " Room--A " the
        // outer spaces leave no trace and the two hyphens give a single underscore. An empty slug
        // falls back to roster_time.
        QCOMPARE(DashboardRoster::rosterProfileIdForTeachingSpace("room 1/b"), QStringLiteral("roster_space_room_1_b"));
        QCOMPARE(DashboardRoster::rosterProfileIdForTeachingSpace(" Room--A "), QStringLiteral("roster_space_Room_A"));
        QCOMPARE(DashboardRoster::rosterProfileIdForTeachingSpace(""), QStringLiteral("roster_time"));

        QCOMPARE(state->roster().activeRosterProfileId(state->timetableState()), QStringLiteral("roster_space_room_1"));
        // The active slug is enough for an id, even when the state lists no spaces; without a slug
        // the result is roster_time again.
        InstitutionTimetableState bare;
        bare.activeTeachingSpaceSlug = QStringLiteral("annex b");
        QCOMPARE(state->roster().activeRosterProfileId(bare), QStringLiteral("roster_space_annex_b"));
        QCOMPARE(state->roster().activeRosterProfileId(InstitutionTimetableState()), QStringLiteral("roster_time"));
    }

    void aSpaceWithoutSessionsGetsItsDefault()
    {
        InstitutionDashboardState *state = openWithRoom(roomProfile());
        QVERIFY(state);
        // The reply holds nothing but a slug, so the name "Default Room 1" and the code ROOM45
        // checked below are made on the client's side.
        fixture().backend().route("POST", kSessionCreate, FakeReply::json(QJsonObject{{"slug", "default-room-1"}}));
        // Ties index 0, used in the calls below, to the 08:00 slot of the saved key.
        QCOMPARE(state->daySlots().first().time(), QTime(8, 0));

        const std::optional<ClassSessionSummary> session =
            awaitTask(state->roster().ensureSessionForSlot(state->timetableState(), 0));
        QVERIFY(session);
        QCOMPARE(session->slug, QStringLiteral("default-room-1"));
        QCOMPARE(session->name, QStringLiteral("Default Room 1"));
        QCOMPARE(session->code, QStringLiteral("ROOM45"));
        const QList<FakeRequest> creates = requestsTo("POST", kSessionCreate);
        QCOMPARE(creates.size(), 1);
        const QJsonObject body = creates.first().json().toObject();
        // The 45 comes from durationMinutes in the profile, the same number that ends the code.
        QCOMPARE(body.value("duration").toInt(), 45);
        QCOMPARE(body.value("teaching_space_slug").toString(), QStringLiteral("room-1"));
        QCOMPARE(body.value("language").toString(), QStringLiteral("english"));

        // The dated key replaces the undated one of that slot only.
        const QJsonObject keys = lastSavedProfile().value("slotSessionAssignments").toObject();
        QCOMPARE(keys.value("2025-03-10|08:00").toString(), QStringLiteral("default-room-1"));
        QVERIFY(!keys.contains("08:00"));
        QCOMPARE(lastSavedProfile().value("classSessionSlug").toString(), QStringLiteral("default-room-1"));

        // The slot now has its session: nothing more is made.
        QTRY_VERIFY(state->roster().rosterSessionForSlot(state->timetableState(), 0));
        QCOMPARE(awaitTask(state->roster().ensureSessionForSlot(state->timetableState(), 0))->slug,
                 QStringLiteral("default-room-1"));
        QCOMPARE(requestsTo("POST", kSessionCreate).size(), 1);
        // Index -1 names no slot, and the answer is then simply empty.
        QVERIFY(!awaitTask(state->roster().ensureSessionForSlot(state->timetableState(), -1)));
    }

    // Two sessions belong to the same space, and the profile names the second. The answer has to
    // be "chosen", which shows that the profile's choice goes before list order, and no default is
    // created.
    void theProfilesSessionOfTheSpaceIsUsed()
    {
        const QJsonArray sessions{
            QJsonObject{{"class_session_slug", "first"}, {"teachingSpaceSlug", "room-1"}, {"name", "First"}},
            QJsonObject{{"class_session_slug", "chosen"}, {"teachingSpaceSlug", "room-1"}, {"name", "Chosen"}},
        };
        InstitutionDashboardState *state = openWithRoom(roomProfile("chosen"), sessions);
        QVERIFY(state);
        // Both sessions must have arrived before the call, because a space with an empty session
        // list gets a new default instead.
        QTRY_COMPARE(state->timetableState().classSessions.size(), 2);
        const std::optional<ClassSessionSummary> session =
            awaitTask(state->roster().ensureSessionForSlot(state->timetableState(), 0));
        QVERIFY(session);
        QCOMPARE(session->slug, QStringLiteral("chosen"));
        QVERIFY(requestsTo("POST", kSessionCreate).isEmpty());
        QCOMPARE(lastSavedProfile().value("slotSessionAssignments").toObject().value("2025-03-10|08:00").toString(),
                 QStringLiteral("chosen"));
    }

    // The move to Tuesday happens while the create request is being answered. The caller still
    // gets the new session, but the Monday mapping is not saved, so the number of saves stays at
    // m_putsBefore.
    void aDayChangeWhileCreatingKeepsTheProfile()
    {
        InstitutionDashboardState *state = openWithRoom(roomProfile());
        QVERIFY(state);
        // The handler stays registered with the backend, so it holds a guarded pointer that turns
        // null if the state is destroyed first.
        QPointer<InstitutionDashboardState> guard(state);
        fixture().backend().route("POST", kSessionCreate, [guard](const FakeRequest &) {
            if (guard)
                guard->roster().changeRosterDay(QDateTime(QDate(2025, 3, 11), QTime(0, 0)));
            return FakeReply::json(QJsonObject{{"slug", "default-room-1"}});
        });
        const std::optional<ClassSessionSummary> session =
            awaitTask(state->roster().ensureSessionForSlot(state->timetableState(), 0));
        QVERIFY(session);
        QCOMPARE(session->slug, QStringLiteral("default-room-1"));
        QCOMPARE(requestsTo("PUT", kSessionsProfiles + "/roster_space_room_1").size(), m_putsBefore);
    }

    // Two failures with different results: a create that fails gives no session and no save, while
    // a save that fails after a good create still gives the session. Each adds one log line of its
    // own.
    void failuresAnswerNoneOrKeepTheSession()
    {
        InstitutionDashboardState *state = openWithRoom(roomProfile());
        QVERIFY(state);
        const QString createFailed = QStringLiteral("⚠️ ensureSessionForSlot: failed to create default session: ");
        LogCapture log;
        fixture().backend().overrideRoute("POST", kSessionCreate, FakeReply::empty(500));
        QVERIFY(!awaitTask(state->roster().ensureSessionForSlot(state->timetableState(), 0)));
        QCOMPARE(log.count(createFailed), 1);
        QCOMPARE(requestsTo("PUT", kSessionsProfiles + "/roster_space_room_1").size(), m_putsBefore);

        // A mapping that cannot be saved is logged; the session is still the answer.
        fixture().backend().overrideRoute("POST", kSessionCreate, FakeReply::json(QJsonObject{{"slug", "default-room-1"}}));
        // The same shape that openWithRoom gives to the first save: specialSessions is a text, so
        // the reply cannot be read as a profile.
        const FakeReply unreadable = FakeReply::json(QJsonObject{{"item", QJsonObject{{"specialSessions", "none"}}}});
        fixture().backend().overrideRoute("PUT", kSessionsProfiles + "/roster_space_room_1", unreadable);
        const std::optional<ClassSessionSummary> kept =
            awaitTask(state->roster().ensureSessionForSlot(state->timetableState(), 0));
        QVERIFY(kept);
        QCOMPARE(kept->slug, QStringLiteral("default-room-1"));
        QCOMPARE(log.count(QStringLiteral("⚠️ ensureSessionForSlot: failed to persist mapping: ")), 1);
    }

    // init compares the running test's name with this function's name to shorten the wait to 300
    // milliseconds. The two must be renamed together, or this test waits for the normal limit.
    void aCreateThatNeverAnswersEndsAtTheLimit()
    {
        InstitutionDashboardState *state = openWithRoom(roomProfile());
        QVERIFY(state);
        LogCapture log;
        fixture().backend().overrideRoute("POST", kSessionCreate, FakeReply::hang());
        QVERIFY(!awaitTask(state->roster().ensureSessionForSlot(state->timetableState(), 0)));
        QCOMPARE(log.count(QStringLiteral("⚠️ ensureSessionForSlot: failed to create default session: ")), 1);
        // The log also names the step that ran into the limit, not just the failure.
        QVERIFY(log.contains(QStringLiteral("create default class session")));
        QCOMPARE(requestsTo("PUT", kSessionsProfiles + "/roster_space_room_1").size(), m_putsBefore);
    }

    // The steps build on each other, so their order matters. The list holds 2 replies after the
    // first load, then 1 (kid-3), keeps that one through a dropped answer and a failed load, and
    // is empty after the account changes.
    void attendanceRepliesFollowTheDayAndTheScope()
    {
        InstitutionDashboardState *state = openWithRoom(roomProfile());
        QVERIFY(state);
        fixture().backend().route("GET", kScheduleRequests,
                                  FakeReply::json(QJsonArray{replyOf("kid-1", "attending"), replyOf("kid-2", "do_at_home")}));
        awaitTask(state->roster().refreshAttendanceResponses());
        QCOMPARE(state->roster().attendanceResponses().size(), 2);
        QCOMPARE(requestsTo("GET", kScheduleRequests).last().queryValue("day"), QStringLiteral("2025-03-10"));
        QVERIFY(state->roster().attendanceScope().has_value());

        // A call during a load sends nothing more.
        fixture().backend().overrideRoute("GET", kScheduleRequests,
                                          FakeReply::json(QJsonArray{replyOf("kid-3", "attending")}).after(std::chrono::milliseconds(150)));
        const int before = requestsTo("GET", kScheduleRequests).size();
        // Started without waiting, so the load is still running when the second call comes. The
        // reply's delay of 150 milliseconds leaves time to see the loading flag; the request count
        // then rises by one, not two.
        ErrorZone::launch(state->roster().refreshAttendanceResponses());
        QTRY_VERIFY(state->roster().attendanceLoading());
        awaitTask(state->roster().refreshAttendanceResponses());
        QTRY_VERIFY(!state->roster().attendanceLoading());
        QCOMPARE(requestsTo("GET", kScheduleRequests).size(), before + 1);
        QCOMPARE(state->roster().attendanceResponses().size(), 1);

        // A Monday answer that arrives after the move to Tuesday is dropped.
        QPointer<InstitutionDashboardState> guard(state);
        // Accepting this answer would make the count 2. It stays at 1 with kid-3, and from here on
        // the roster stands on Tuesday.
        fixture().backend().overrideRoute("GET", kScheduleRequests, [guard](const FakeRequest &) {
            if (guard)
                guard->roster().changeRosterDay(QDateTime(QDate(2025, 3, 11), QTime(0, 0)));
            return FakeReply::json(QJsonArray{replyOf("kid-4", "attending"), replyOf("kid-5", "attending")});
        });
        awaitTask(state->roster().refreshAttendanceResponses());
        QCOMPARE(state->roster().attendanceResponses().size(), 1);
        QCOMPARE(state->roster().attendanceResponses().first().studentSlug, QStringLiteral("kid-3"));

        // A failed load keeps the last replies.
        LogCapture log;
        fixture().backend().overrideRoute("GET", kScheduleRequests, FakeReply::empty(500));
        awaitTask(state->roster().refreshAttendanceResponses());
        QCOMPARE(state->roster().attendanceResponses().size(), 1);
        QCOMPARE(log.count(QStringLiteral("[attendance] retaining last saved parent responses: ")), 1);

        // Another account empties the list first, and a failure leaves it empty.
        const std::optional<QString> firstScope = state->roster().attendanceScope();
        // The route still answers 500 from the step before, so the list cannot have been replaced
        // by a fresh answer: it is empty because the scope changed.
        awaitTask(fixture().secure().write(TokenStore::kNodeTokenKey, identityJwt("u2", "t1", "c1")));
        awaitTask(state->roster().refreshAttendanceResponses());
        QVERIFY(state->roster().attendanceResponses().isEmpty());
        QVERIFY(state->roster().attendanceScope() != firstScope);
        // The loading flag is lowered after a failure too; left up, it would hold back later
        // refreshes.
        QVERIFY(!state->roster().attendanceLoading());
    }
};

// The test class is declared in this source file, so its moc output has to be included after it
// for the meta-object code to be compiled.
KESTROVA_WIDGET_TEST_MAIN(RosterSlotSessionsTest)

#include "roster_slot_sessions_test.moc"
