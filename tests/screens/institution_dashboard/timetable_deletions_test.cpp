/*
 * Runs session and teaching space deletions from the question to the cleanup, with server replies
 * routed by hand and roster rows written straight into the local tables. A typical test opens the
 * dashboard with openWith, inserts rows with book and mark, awaits the delete, then checks the
 * snack bar text, the recorded requests and the remaining rows. Routes for the opening requests
 * must exist before the dashboard opens, while the DELETE route may follow, as long as it precedes
 * the delete. The fixture and the dialogs are rebuilt for each test, but the clock, preferences,
 * error handler and armed write failure are process-wide, so init and cleanup set and reset them.
 */
#include "await_task.h"
#include "fake_institution_dashboard_dialogs.h"
#include "institution_dashboard_fixture.h"
#include "test_environment.h"

#include "core/clock.h"
#include "core/error_zone.h"
#include "data/database/sqlite_worker.h"
#include "features/centre/dashboard/timetable/timetable_popup_sheet.h"
#include "platform/preferences.h"
#include "platform/routing/navigator.h"
#include "screens/institution_dashboard/accepted_institution_dashboard.h"
#include "screens/institution_dashboard/institution_dashboard_state.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {
// 10 March 2025 is a Monday, which is why book can write week_day as a fixed 'Mon'. The other date
// in the profiles, 2025-03-03, is the Monday one week before.
const QDateTime kDeleteMonday(QDate(2025, 3, 10), QTime(7, 0));
const QString kDeleteProfiles = QStringLiteral("/v1/app/timetable/profiles");

// Finishes at once. init installs it as the hook that runs after the students load, so that hook
// brings no roster reload of its own into the tests.
QCoro::Task<> noDeleteReloadAfterLearners()
{
    co_return;
}

// The derived values tell sessions apart after a copy: slug "maths" with name "Maths" gives code
// "MA" and language "zulu-maths", so a test can see which session a rewritten profile took its
// fields from.
QJsonObject deleteSessionJson(const QString &slug, const QString &name, const QString &space, const QString &colour = "#E91E63")
{
    return QJsonObject{{"slug", slug},         {"name", name},          {"code", name.left(2).toUpper()},
                       {"colour", colour},     {"duration", 30},        {"language", "zulu-" + slug},
                       {"level_code", "grade 4"}, {"teaching_space_slug", space}};
}

// Keys of the assignments are "date|slot" and their values are session slugs, as in
// "2025-03-10|08:00" to "maths". Start time, duration, therapist and special sessions are the same
// for every profile, so a test can check that a cleanup left them alone.
QJsonObject deleteProfileJson(const QString &id, const QString &space, const QString &session, const QJsonObject &assignments)
{
    return QJsonObject{{"profileId", id},
                       {"teachingSpaceSlug", space},
                       {"teachingSpaceName", space.toUpper()},
                       {"teachingSpaceCapacity", 6},
                       {"classSessionSlug", session},
                       {"startTime", "09:00"},
                       {"durationMinutes", 30},
                       {"therapistSlug", "t-9"},
                       {"specialSessions", QJsonArray{QJsonObject{{"id", "tea"}, {"title", "Tea"}, {"startTime", "10:00"}}}},
                       {"slotSessionAssignments", assignments}};
}

// The space defaults to room-1, where most of the sessions under test live; fields not set here
// keep the struct's own defaults.
ClassSessionSummary deletedSessionOf(const QString &slug, const QString &name, const QString &space = "room-1")
{
    ClassSessionSummary session;
    session.slug = slug;
    session.name = name;
    session.teachingSpaceSlug = space;
    return session;
}

TeachingSpaceSummary deletedSpaceOf(const QString &slug, const QString &name)
{
    TeachingSpaceSummary space;
    space.slug = slug;
    space.name = name;
    return space;
}

// Answers the delete question with yes, making the n-th write after it fail first.
class FailingAfterYesDialogs : public FakeInstitutionDashboardDialogs
{
public:
    // Counts from one: 2 lets the first write pass and fails the second. With the default of 0 no
    // failure is armed, the same value cleanup uses to disarm.
    int failWrite = 0;

    QCoro::Task<bool> confirmDestructive(QString title, QString text, QString cancelLabel, QString okLabel) override
    {
        confirmationsShown.append({title, text, cancelLabel, okLabel});
        // Armed at the moment of the answer, so that writes made while opening the dashboard or
        // before the question do not use up the count.
        SqliteWorker::failWriteForTesting(failWrite);
        co_return true;
    }
};
} // namespace

// Deleting class sessions and teaching spaces on a real dashboard and timetable controller against
// the fake backend: the question's text, the deletion, and what is cleared from the profiles and
// this device's roster.
class TimetableDeletionsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<InstitutionDashboardFixture> m_fixture;
    // Shared with the dashboard options, so a test can set failWrite after the dashboard is open
    // and read the recorded questions afterwards.
    std::shared_ptr<FailingAfterYesDialogs> m_dialogs;

    // Valid between init and cleanup; outside them the pointer is empty and must not be
    // dereferenced.
    InstitutionDashboardFixture &fixture() { return *m_fixture; }

    // Matches method and path exactly and keeps the backend's recorded order, which lets lastPut
    // take the last entry as the newest one.
    QList<FakeRequest> requestsTo(const QByteArray &method, const QString &path)
    {
        QList<FakeRequest> found;
        for (const FakeRequest &request : fixture().backend().requests()) {
            if (request.method == method && request.path == path)
                found.append(request);
        }
        return found;
    }

    // Ignores the path, so an empty result shows that no DELETE was recorded for any address, not
    // merely none for the expected one.
    QList<FakeRequest> deletes()
    {
        QList<FakeRequest> found;
        for (const FakeRequest &request : fixture().backend().requests()) {
            if (request.method == "DELETE")
                found.append(request);
        }
        return found;
    }

    // Gives an empty object when the profile was never saved. Blank fields would then compare
    // equal to an empty string, so a test that expects blanks must also check a field with a
    // value, such as a default colour.
    QJsonObject lastPut(const QString &profileId)
    {
        const QList<FakeRequest> puts = requestsTo("PUT", kDeleteProfiles + "/" + profileId);
        return puts.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(puts.last().body).object();
    }

    // Registers the replies first, because opening the dashboard starts the loading that asks for
    // them. Gives nullptr if loading has not settled in 15 seconds, so callers check the result
    // before using it.
    InstitutionDashboardState *openWith(const QJsonArray &profiles, const QJsonArray &sessions)
    {
        FakeBackend &backend = fixture().backend();
        backend.route("GET", kDeleteProfiles, FakeReply::json(QJsonObject{{"items", profiles}}));
        backend.route("GET", "/v1/app/teaching-space/list",
                      FakeReply::json(QJsonArray{QJsonObject{{"slug", "room-1"}, {"name", "Room 1"}, {"capacity", 6}},
                                                 QJsonObject{{"slug", "room-2"}, {"name", "Room 2"}, {"capacity", 6}}}));
        backend.route("GET", "/v1/app/class-session/list", FakeReply::json(QJsonObject{{"items", sessions}}));
        // Echoes the sent body as the saved profile, so a save reads back exactly what was sent.
        // Both ids are routed even when a test supplies no profiles.
        for (const QString &id : {"roster_space_room_1", "roster_space_room_2"})
            backend.route("PUT", kDeleteProfiles + "/" + id, [](const FakeRequest &request) { return FakeReply::json(request.json()); });
        InstitutionDashboardState *state = fixture().open(QVariantMap{{"franchiseId", "c1"}})->state();
        const int sessionCount = sessions.size();
        // The loading flags are checked together with the list sizes, so a state that is idle but
        // not yet filled does not count as ready. With no sessions given, the two teaching spaces
        // still prove that the lists arrived.
        const bool ready = QTest::qWaitFor([state, sessionCount] {
            const InstitutionTimetableState timetable = state->timetableState();
            return state->initialDataLoaded() && !state->roster().rosterLoading() && state->timetableController()
                && !timetable.loading && timetable.teachingSpaces.size() == 2
                && timetable.classSessions.size() == sessionCount;
        }, 15000);
        return ready ? state : nullptr;
    }

    // Writes the row directly, without passing through the roster code. The franchise must be the
    // c1 that openWith opens, since the counts and the cleanup work on that dashboard. Gives false
    // if the insert fails.
    bool book(const QString &day, const QString &slot, const QString &learner, const QString &space,
              const QString &session)
    {
        return fixture().side().exec(
            QStringLiteral("INSERT INTO schedule (franchise_id, day, week_day, slot, student_slug, teaching_space_slug, "
                           "class_session_slug) VALUES ('c1', ?, 'Mon', ?, ?, ?, ?)"),
            {day, slot, learner, space, session});
    }

    // Adds an authored day marker for a space, the second kind of local row that deleting a space
    // has to remove.
    bool mark(const QString &day, const QString &space)
    {
        return fixture().side().exec(QStringLiteral("INSERT INTO schedule_weekly_days (franchise_id, day, "
                                                    "teaching_space_slug, authored) VALUES ('c1', ?, ?, 1)"),
                                     {day, space});
    }

    // Renders a row as "08:00 kid-a [maths]"; a null and an empty session both show as "[]".
    // COALESCE lets an empty space argument match rows whose space is null. The fixed ordering
    // makes comparisons independent of insertion order.
    QStringList rowsOf(const QString &space)
    {
        QStringList found;
        for (const QVariantMap &row : fixture().side().rows(
                 QStringLiteral("SELECT slot, student_slug, class_session_slug FROM schedule WHERE "
                                "COALESCE(teaching_space_slug, '') = ? ORDER BY slot, student_slug"),
                 {space}))
            found.append(QStringLiteral("%1 %2 [%3]").arg(row.value("slot").toString(), row.value("student_slug").toString(),
                                                          row.value("class_session_slug").toString()));
        return found;
    }

    // Counts markers across franchises and days, so zero means that none is left for the space at
    // all.
    int markersOf(const QString &space)
    {
        return fixture()
            .side()
            .value(QStringLiteral("SELECT COUNT(*) FROM schedule_weekly_days WHERE teaching_space_slug = ?"), {space})
            .toInt();
    }

    QString snack() { return fixture().navigator().snackBarMessage(); }

private Q_SLOTS:
    void init()
    {
        // Preferences and clock are set before the fixture is built, so the dashboard never sees
        // leftovers of an earlier test or the real date.
        Preferences::instance().clear();
        Clock::setNow(kDeleteMonday);
        m_dialogs = std::make_shared<FailingAfterYesDialogs>();
        InstitutionDashboardOptions options = InstitutionDashboardFixture::shortOptions();
        options.rosterReloadAfterStudents = noDeleteReloadAfterLearners;
        // Periods of an hour outlast a test by far, so the periodic work does not add requests or
        // reloads to the ones being counted.
        options.clockPeriod = std::chrono::hours(1);
        options.outboxPeriod = std::chrono::hours(1);
        options.activityPeriod = std::chrono::hours(1);
        options.dialogs = m_dialogs;
        m_fixture = std::make_unique<InstitutionDashboardFixture>(options);
    }

    void cleanup()
    {
        // A failed check returns from the test early, so a write failure may still be armed here;
        // it has to be cleared before the next test writes its first row.
        SqliteWorker::failWriteForTesting(0);
        ErrorZone::resetHandler();
        // The fixture is destroyed while the clock is still fixed, so nothing in the dashboard
        // runs on real time during its teardown.
        m_fixture.reset();
        m_dialogs.reset();
        Clock::reset();
    }

    // Each count picks its own singular or plural: 1 gives "1 timetable profile", while 0 and 2
    // give "timetable profiles". The counting sentence is replaced by the short warning just when
    // both are zero, so 0/3 and 2/0 still spell out both numbers.
    void messages_data()
    {
        QTest::addColumn<int>("profiles");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("tail");
        QTest::newRow("1/1") << 1 << 1
                             << "It will also clear 1 timetable profile and 1 local roster row that still reference it.";
        QTest::newRow("0/3") << 0 << 3
                             << "It will also clear 0 timetable profiles and 3 local roster rows that still reference it.";
        QTest::newRow("2/0") << 2 << 0
                             << "It will also clear 2 timetable profiles and 0 local roster rows that still reference it.";
        QTest::newRow("0/0") << 0 << 0 << "This cannot be undone.";
    }
    void messages()
    {
        QFETCH(int, profiles);
        QFETCH(int, rows);
        QFETCH(QString, tail);
        QCOMPARE(DashboardTimetableSetup::sessionDeleteMessage(profiles, rows),
                 QStringLiteral("This removes the session from the shared Kestrova roster. ") + tail);
    }

    // With no placements the fixed text stands alone. Otherwise one sentence is added, with
    // "placement" for 1 and "placements" for 4.
    void spaceMessages()
    {
        const QString head = QStringLiteral("This removes the teaching space from the shared Kestrova roster. Saved "
                                            "roster timing profiles linked to it will be cleared.");
        QCOMPARE(DashboardTimetableSetup::teachingSpaceDeleteMessage(0), head);
        QCOMPARE(DashboardTimetableSetup::teachingSpaceDeleteMessage(1),
                 head + " It will also remove 1 local roster placement still assigned to this space.");
        QCOMPARE(DashboardTimetableSetup::teachingSpaceDeleteMessage(4),
                 head + " It will also remove 4 local roster placements still assigned to this space.");
    }

    // Counting by session ignores the space: kid-b in room-1 and kid-c in room-2 make 2 for
    // reading. Counting by space ignores the session: kid-a and kid-b make 2 for room-1, and kid-c
    // makes 1 for room-2.
    void localCounts()
    {
        InstitutionDashboardState *state =
            openWith({}, {deleteSessionJson("reading", "Reading", "room-1"), deleteSessionJson("maths", "Maths", "room-1")});
        QVERIFY(state);
        QVERIFY(book("2025-03-10", "08:00", "kid-a", "room-1", "maths"));
        QVERIFY(book("2025-03-10", "08:45", "kid-b", "room-1", "reading"));
        QVERIFY(book("2025-03-10", "08:45", "kid-c", "room-2", "reading"));
        // This row has neither space nor session and belongs to another franchise. It must not
        // turn up in the blank lookup below, which has to give 0 instead of matching rows without
        // a session.
        QVERIFY(fixture().side().exec("INSERT INTO schedule (franchise_id, day, slot, student_slug) "
                                      "VALUES ('elsewhere', '2025-03-10', '08:00', 'kid-z')"));
        QCOMPARE(awaitTask(state->timetableSetup().countLocalScheduleRowsForSession(" reading ")), qint64(2));
        QCOMPARE(awaitTask(state->timetableSetup().countLocalScheduleRowsForTeachingSpace("room-2")), qint64(1));
        QCOMPARE(awaitTask(state->timetableSetup().countLocalScheduleRowsForTeachingSpace("room-1")), qint64(2));
        QCOMPARE(awaitTask(state->timetableSetup().countLocalScheduleRowsForSession("  ")), qint64(0));
    }

    void aCancelledSessionDeleteSendsNothing()
    {
        // The profile's own session is reading, and maths appears just in an assignment. That
        // still counts as a reference, which gives the 1 profile in the expected question; the
        // booking of kid-a gives the 1 row.
        const QJsonArray profiles{deleteProfileJson("roster_space_room_1", "room-1", "reading", {{"2025-03-10|08:00", "maths"}})};
        auto plain = std::make_shared<FakeInstitutionDashboardDialogs>();
        // Replaced before openWith, so the dashboard opens with these dialogs. The default ones
        // answer yes without exception, and this test needs a scripted no.
        fixture().options().dialogs = plain;
        InstitutionDashboardState *state =
            openWith(profiles, {deleteSessionJson("reading", "Reading", "room-1"), deleteSessionJson("maths", "Maths", "room-1")});
        QVERIFY(state);
        QVERIFY(book("2025-03-10", "08:00", "kid-a", "room-1", "maths"));
        // Compared with the text before the call and not with an empty string, so a message left
        // by the opening does not matter.
        const QString before = snack();
        plain->confirmAnswers = {false};
        awaitTask(state->timetableSetup().deleteSession(deletedSessionOf("maths", "Maths")));
        QCOMPARE(plain->confirmationsShown.size(), 1);
        QCOMPARE(plain->confirmationsShown.first().title, QStringLiteral("Delete Maths?"));
        QCOMPARE(plain->confirmationsShown.first().text,
                 DashboardTimetableSetup::sessionDeleteMessage(1, 1));
        QCOMPARE(plain->confirmationsShown.first().cancelLabel, QStringLiteral("Cancel"));
        QCOMPARE(plain->confirmationsShown.first().okLabel, QStringLiteral("Delete"));
        QVERIFY(deletes().isEmpty());
        QCOMPARE(rowsOf("room-1"), QStringList{"08:00 kid-a [maths]"});
        QCOMPARE(snack(), before);

        // A blank slug asks nothing.
        awaitTask(state->timetableSetup().deleteSession(deletedSessionOf("  ", "Blank")));
        QCOMPARE(plain->confirmationsShown.size(), 1);
    }

    void aDeletedSessionLeavesTheProfilesAndRows()
    {
        // Both profiles refer to reading: the first as its own session and in an assignment, the
        // second through " reading " with spaces around it. The question must therefore count 2
        // profiles, with the padded slug trimmed and the double reference counted once, and 1 row
        // for kid-a.
        const QJsonArray profiles{
            deleteProfileJson("roster_space_room_1", "room-1", "reading", {{"2025-03-10|08:00", "reading"}, {"2025-03-03|08:45", "maths"}}),
            deleteProfileJson("roster_space_room_2", "room-2", "art", {{"2025-03-10|09:00", " reading "}, {"2025-03-03|09:30", "art"}})};
        InstitutionDashboardState *state = openWith(
            profiles, {deleteSessionJson("reading", "Reading", "room-1"), deleteSessionJson("maths", "Maths", "room-1", "#4A90E2"),
                       deleteSessionJson("art", "Art", "room-2")});
        QVERIFY(state);
        fixture().backend().route("DELETE", "/v1/app/class-session/reading", FakeReply::json(QJsonObject{{"ok", true}}));
        QVERIFY(book("2025-03-10", "08:00", "kid-a", "room-1", "reading"));
        QVERIFY(book("2025-03-10", "08:45", "kid-b", "room-1", "maths"));
        // Taken as a baseline, so a save made while opening is not counted. One more PUT
        // afterwards shows that the new session and the dropped assignment travel in a single
        // save.
        const int putsBefore = requestsTo("PUT", kDeleteProfiles + "/roster_space_room_1").size();

        awaitTask(state->timetableSetup().deleteSession(deletedSessionOf("reading", "Reading")));
        QCOMPARE(m_dialogs->confirmationsShown.last().text, DashboardTimetableSetup::sessionDeleteMessage(2, 1));
        QCOMPARE(snack(), QStringLiteral("Deleted session Reading"));
        QCOMPARE(requestsTo("DELETE", "/v1/app/class-session/reading").size(), 1);

        // The profile of the deleted session moves to the other session of its space.
        QCOMPARE(requestsTo("PUT", kDeleteProfiles + "/roster_space_room_1").size(), putsBefore + 1);
        // Name, code, colour, language and level come from the maths entry in the session list,
        // while the start time and duration stay those of the profile.
        const QJsonObject moved = lastPut("roster_space_room_1");
        QCOMPARE(moved.value("classSessionSlug").toString(), QStringLiteral("maths"));
        QCOMPARE(moved.value("classSessionName").toString(), QStringLiteral("Maths"));
        QCOMPARE(moved.value("classSessionCode").toString(), QStringLiteral("MA"));
        QCOMPARE(moved.value("classSessionColour").toString(), QStringLiteral("#4A90E2"));
        QCOMPARE(moved.value("languageKey").toString(), QStringLiteral("zulu-maths"));
        QCOMPARE(moved.value("levelCode").toString(), QStringLiteral("grade 4"));
        QCOMPARE(moved.value("startTime").toString(), QStringLiteral("09:00"));
        QCOMPARE(moved.value("durationMinutes").toInt(), 30);
        // Of the two assignments, the 10 March one pointed to reading and is dropped; the 3 March
        // one points to maths and stays.
        QCOMPARE(moved.value("slotSessionAssignments").toObject(), (QJsonObject{{"2025-03-03|08:45", "maths"}}));
        // An assignment-only reference keeps its own session and loses the entry.
        const QJsonObject kept = lastPut("roster_space_room_2");
        QCOMPARE(kept.value("classSessionSlug").toString(), QStringLiteral("art"));
        QCOMPARE(kept.value("slotSessionAssignments").toObject(), (QJsonObject{{"2025-03-03|09:30", "art"}}));
        // The learners stay booked, without the session.
        QCOMPARE(rowsOf("room-1"), (QStringList{"08:00 kid-a []", "08:45 kid-b [maths]"}));
        // Three sessions less one. The check polls, so the list may shrink some time after the
        // awaited delete has ended.
        QTRY_COMPARE(state->timetableState().classSessions.size(), 2);
    }

    // With no other session in room-2 to move to, the profile gets blank session fields with a
    // default colour and language, but keeps its teaching space. The colour and language checks
    // also prove that a PUT was sent, which the blank fields alone could not.
    void theLastSessionOfASpaceLeavesABlankOne()
    {
        const QJsonArray profiles{deleteProfileJson("roster_space_room_2", "room-2", "art", {})};
        InstitutionDashboardState *state = openWith(profiles, {deleteSessionJson("art", "Art", "room-2")});
        QVERIFY(state);
        fixture().backend().route("DELETE", "/v1/app/class-session/art", FakeReply::json(QJsonObject()));
        awaitTask(state->timetableSetup().deleteSession(deletedSessionOf("art", "Art", "room-2")));
        const QJsonObject blank = lastPut("roster_space_room_2");
        QCOMPARE(blank.value("classSessionSlug").toString(), QString());
        QCOMPARE(blank.value("classSessionName").toString(), QString());
        QCOMPARE(blank.value("classSessionColour").toString(), QStringLiteral("#5FBF3F"));
        QCOMPARE(blank.value("languageKey").toString(), QStringLiteral("english"));
        QCOMPARE(blank.value("teachingSpaceSlug").toString(), QStringLiteral("room-2"));
        QCOMPARE(snack(), QStringLiteral("Deleted session Art"));
    }

    // The first two rows reach the backend and the expected path shows how the slug is escaped:
    // "a/b?x" becomes "a%2Fb%3Fx", which keeps it one path segment. An empty path means that no
    // request may leave, as for "..", which a URL would resolve to the parent path.
    void aFailedOrRefusedDeleteChangesNothing_data()
    {
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QString>("path");
        QTest::newRow("500") << "reading" << "/v1/app/class-session/reading";
        QTest::newRow("one segment") << "a/b?x" << "/v1/app/class-session/a%2Fb%3Fx";
        QTest::newRow("dot dot") << ".." << "";
    }
    void aFailedOrRefusedDeleteChangesNothing()
    {
        QFETCH(QString, slug);
        QFETCH(QString, path);
        const QJsonArray profiles{deleteProfileJson("roster_space_room_1", "room-1", slug, {})};
        InstitutionDashboardState *state = openWith(profiles, {deleteSessionJson(slug, "Odd", "room-1")});
        QVERIFY(state);
        fixture().backend().route("DELETE", "/v1/app/class-session/reading", FakeReply::empty(500));
        // Registered with the slug unescaped; the escaping itself is checked further down on
        // rawPath.
        fixture().backend().route("DELETE", "/v1/app/class-session/a/b?x", FakeReply::empty(500));
        QVERIFY(book("2025-03-10", "08:00", "kid-a", "room-1", slug));
        const int puts = requestsTo("PUT", kDeleteProfiles + "/roster_space_room_1").size();
        awaitTask(state->timetableSetup().deleteSession(deletedSessionOf(slug, "Odd")));
        // Just the start of the message is fixed, because the reason after the colon differs
        // between a server error and a refused slug.
        QVERIFY2(snack().startsWith(QStringLiteral("Failed to delete Odd: ")), qPrintable(snack()));
        const QList<FakeRequest> sent = deletes();
        if (path.isEmpty()) {
            QVERIFY(sent.isEmpty());
        } else {
            QCOMPARE(sent.size(), 1);
            // Cuts off a query string before comparing. A slug sent without escaping would end at
            // its own question mark, leave ".../a/b" and fail the comparison.
            QCOMPARE(QString::fromLatin1(sent.first().rawPath).section(QLatin1Char('?'), 0, 0), path);
        }
        // The local cleanup depends on the server's delete succeeding: after a failure no profile
        // is saved, the booking keeps its session and the session stays in the list.
        QCOMPARE(requestsTo("PUT", kDeleteProfiles + "/roster_space_room_1").size(), puts);
        QCOMPARE(rowsOf("room-1"), QStringList{"08:00 kid-a [" + slug + "]"});
        QCOMPARE(state->timetableState().classSessions.size(), 1);
    }

    // A linked session stops the deletion before the question and before any request. The padded "
    // room-1 " must be trimmed to find that link.
    void aSpaceWithASessionOnlySays()
    {
        InstitutionDashboardState *state = openWith({}, {deleteSessionJson("reading", "Reading", "room-1")});
        QVERIFY(state);
        awaitTask(state->timetableSetup().deleteTeachingSpace(deletedSpaceOf(" room-1 ", "Room 1")));
        QCOMPARE(snack(), QStringLiteral("Delete the linked sessions in Room 1 before deleting the teaching space."));
        QVERIFY(m_dialogs->confirmationsShown.isEmpty());
        QVERIFY(deletes().isEmpty());
    }

    void aDeletedSpaceTakesItsRowsMarkersAndProfile()
    {
        // The session list holds nothing for room-2, so its deletion is allowed even though an
        // assignment and a booking there still name art. Room-1 has a profile, a row and a marker
        // of its own to show that the cleanup stays within the deleted space.
        const QJsonArray profiles{deleteProfileJson("roster_space_room_1", "room-1", "reading", {}),
                                  deleteProfileJson("roster_space_room_2", "room-2", "", {{"2025-03-10|08:00", "art"}})};
        InstitutionDashboardState *state = openWith(profiles, {deleteSessionJson("reading", "Reading", "room-1")});
        QVERIFY(state);
        fixture().backend().route("DELETE", "/v1/app/teaching-space/room-2", FakeReply::json(QJsonObject()));
        QVERIFY(book("2025-03-10", "08:00", "kid-a", "room-2", "art"));
        QVERIFY(book("2025-03-10", "08:00", "kid-b", "room-1", "reading"));
        QVERIFY(mark("2025-03-10", "room-2"));
        QVERIFY(mark("2025-03-10", "room-1"));
        // A higher generation afterwards shows that the roster was loaded again once its rows had
        // gone.
        const int loads = state->roster().rosterLoadGeneration();

        awaitTask(state->timetableSetup().deleteTeachingSpace(deletedSpaceOf("room-2", "Room 2")));
        // The 1 is the booking of kid-a; the day marker of room-2 is deleted as well but is not
        // part of the count.
        QCOMPARE(m_dialogs->confirmationsShown.last().text, DashboardTimetableSetup::teachingSpaceDeleteMessage(1));
        QCOMPARE(m_dialogs->confirmationsShown.last().title, QStringLiteral("Delete Room 2?"));
        QCOMPARE(snack(), QStringLiteral("Deleted teaching space Room 2"));
        QVERIFY(rowsOf("room-2").isEmpty());
        QCOMPARE(markersOf("room-2"), 0);
        QCOMPARE(rowsOf("room-1"), QStringList{"08:00 kid-b [reading]"});
        QCOMPARE(markersOf("room-1"), 1);
        QVERIFY(state->roster().rosterLoadGeneration() > loads);
        // The profile is saved again in a cleared form, not deleted. Space and session fields fall
        // back to blanks and defaults, such as capacity 6 becoming 10, and the assignments are
        // emptied, while start time, therapist and special sessions survive.
        const QJsonObject cleared = lastPut("roster_space_room_2");
        QCOMPARE(cleared.value("teachingSpaceSlug").toString(), QString());
        QCOMPARE(cleared.value("teachingSpaceName").toString(), QString());
        QCOMPARE(cleared.value("teachingSpaceCapacity").toInt(), 10);
        QCOMPARE(cleared.value("teachingSpaceColour").toString(), QStringLiteral("#673AB7"));
        QCOMPARE(cleared.value("classSessionColour").toString(), QStringLiteral("#5FBF3F"));
        QCOMPARE(cleared.value("slotSessionAssignments").toObject(), QJsonObject());
        QCOMPARE(cleared.value("startTime").toString(), QStringLiteral("09:00"));
        QCOMPARE(cleared.value("therapistSlug").toString(), QStringLiteral("t-9"));
        QCOMPARE(cleared.value("specialSessions").toArray().size(), 1);
    }

    // The server's delete succeeds and the local cleanup fails afterwards, so the message has to
    // say both. The marker coming back shows that the two local statements take effect together or
    // not at all.
    void aFailingRowDeleteKeepsTheMarkers()
    {
        InstitutionDashboardState *state = openWith({}, {});
        QVERIFY(state);
        fixture().backend().route("DELETE", "/v1/app/teaching-space/room-2", FakeReply::json(QJsonObject()));
        QVERIFY(book("2025-03-10", "08:00", "kid-a", "room-2", ""));
        QVERIFY(mark("2025-03-10", "room-2"));
        // The first statement (the markers) runs, the second (the rows) fails: both stay.
        m_dialogs->failWrite = 2;
        awaitTask(state->timetableSetup().deleteTeachingSpace(deletedSpaceOf("room-2", "Room 2")));
        // Disarmed as soon as the delete has ended, so the failure cannot reach a later write.
        SqliteWorker::failWriteForTesting(0);
        QVERIFY2(snack().startsWith(QStringLiteral("Deleted Room 2, but profile cleanup failed: ")), qPrintable(snack()));
        QCOMPARE(markersOf("room-2"), 1);
        QCOMPARE(rowsOf("room-2"), QStringList{"08:00 kid-a []"});
    }

    // Goes through the widgets instead of calling deleteSession, to check that the chip on a tile
    // deletes that tile's session and that the open sheet updates itself.
    void theSheetsDeleteChipRemovesTheTile()
    {
        const QJsonArray profiles{deleteProfileJson("roster_space_room_1", "room-1", "reading", {})};
        InstitutionDashboardState *state =
            openWith(profiles, {deleteSessionJson("reading", "Reading", "room-1"), deleteSessionJson("maths", "Maths", "room-1")});
        QVERIFY(state);
        fixture().backend().route("DELETE", "/v1/app/class-session/maths", FakeReply::json(QJsonObject()));
        QTest::mouseClick(fixture().dashboard()->findChild<QPushButton *>("rosterSpacesChip"), Qt::LeftButton);
        QTRY_VERIFY(state->timetableSetup().popupSheet());
        auto *sheet = qobject_cast<InstitutionTimetablePopupSheet *>(state->timetableSetup().popupSheet());
        QTRY_COMPARE(sheet->sessionTiles().size(), 2);
        // Tiles follow the order of the session list, so index 1 is maths; the title of the
        // question confirms it below.
        BubbleTile *maths = sheet->sessionTiles().at(1);
        MiniActionChip *remove = nullptr;
        for (MiniActionChip *chip : maths->chips()) {
            if (chip->text() == QLatin1String("Delete"))
                remove = chip;
        }
        QVERIFY(remove);
        QTest::mouseClick(remove, Qt::LeftButton);
        // A click gives no task to await, so this and the tile count are polled.
        QTRY_COMPARE(m_dialogs->confirmationsShown.size(), 1);
        QCOMPARE(m_dialogs->confirmationsShown.first().title, QStringLiteral("Delete Maths?"));
        QTRY_COMPARE(sheet->sessionTiles().size(), 1);
        QCOMPARE(sheet->sessionTiles().first()->property("slug").toString(), QStringLiteral("reading"));
    }

    // An empty label stands for pressing Escape, which must count as a no just like Cancel.
    void theRealQuestion_data()
    {
        QTest::addColumn<QString>("press");
        QTest::addColumn<bool>("answer");
        QTest::newRow("Delete") << "Delete" << true;
        QTest::newRow("Cancel") << "Cancel" << false;
        QTest::newRow("Escape") << "" << false;
    }
    void theRealQuestion()
    {
        QFETCH(QString, press);
        QFETCH(bool, answer);
        QWidget page;
        page.resize(600, 500);
        page.show();
        WidgetInstitutionDashboardDialogs dialogs(&page);
        // Left without a value until the question is answered, so an answer of no can be told from
        // no answer yet.
        std::optional<bool> answered;
        // Launched instead of awaited, since the question waits for a press that this function
        // still has to make. The task and the pointer are passed as parameters because those are
        // kept in the coroutine frame; captures would live in the temporary lambda, which is gone
        // by the time the coroutine resumes.
        ErrorZone::launch([](QCoro::Task<bool> task, std::optional<bool> *into) -> QCoro::Task<> {
            *into = co_await std::move(task);
        }(dialogs.confirmDestructive("Delete Maths?", "This removes the session.", "Cancel", "Delete"), &answered));
        QMessageBox *box = nullptr;
        // The assignment sits inside the polled condition, so the lookup is repeated until the box
        // exists and box then holds it.
        QTRY_VERIFY((box = page.findChild<QMessageBox *>("dashboardConfirm")));
        QCOMPARE(box->text(), QStringLiteral("This removes the session."));
        auto *destructive = box->findChild<QPushButton *>("dashboardConfirmDestructive");
        QVERIFY(destructive);
        QCOMPARE(destructive->text(), QStringLiteral("Delete"));
        if (press.isEmpty()) {
            QTest::keyClick(box, Qt::Key_Escape);
        } else {
            for (QPushButton *button : box->findChildren<QPushButton *>()) {
                if (button->text() == press)
                    QTest::mouseClick(button, Qt::LeftButton);
            }
        }
        // The press resumes the coroutine, possibly after another turn of the event loop, so the
        // value is waited for before it is read.
        QTRY_VERIFY(answered.has_value());
        QCOMPARE(*answered, answer);
    }
};

// The test class is defined in a source file and uses Q_OBJECT, so its generated moc code has to
// be included below, after the class.
KESTROVA_WIDGET_TEST_MAIN(TimetableDeletionsTest)

#include "timetable_deletions_test.moc"
