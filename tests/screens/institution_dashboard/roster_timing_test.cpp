/*
 * Checks how a timetable profile reaches the roster grid and how saves, refreshes and day changes
 * behave when they overlap. openTimed serves one profile and returns the dashboard once the grid
 * follows it. From there the cases call the roster's own methods and judge the outcome by the
 * state and by the requests the fake backend recorded. The periodic refresh and the reload after
 * the learners load are kept out, so a change in a request count comes from the case's own calls.
 * The last case swaps in day watches whose cancel it controls, to hold one binding open while
 * others overtake it.
 */
#include "await_task.h"
#include "institution_dashboard_fixture.h"
#include "log_capture.h"
#include "test_environment.h"

#include "core/async.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "backend/session/session_scope_changes.h"
#include "features/centre/dashboard/services/institution_dashboard_facade.h"
#include "features/centre/dashboard/services/roster_day_watch.h"
#include "platform/preferences.h"
#include "screens/institution_dashboard/accepted_institution_dashboard.h"
#include "screens/institution_dashboard/institution_dashboard_state.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <memory>

namespace {
// The dated slot keys and the day stream checks below expect this date, 2025-03-10.
const QDateTime kTimingMonday(QDate(2025, 3, 10), QTime(9, 0));
const QString kProfilesPath = QStringLiteral("/v1/app/timetable/profiles");

QCoro::Task<> noTimingReloadAfterLearners()
{
    co_return;
}

// Builds the profile as the backend sends it. The assignments map a slot key to a session id; the
// key is a plain time in old data and "date|time" in new data.
QJsonObject rosterProfile(const QString &start, int minutes, const QJsonObject &assignments = {})
{
    return QJsonObject{{"profileId", "roster_time"},
                       {"startTime", start},
                       {"durationMinutes", minutes},
                       {"slotSessionAssignments", assignments}};
}

FakeReply profilesReply(const QJsonObject &profile)
{
    return FakeReply::json(QJsonObject{{"items", QJsonArray{profile}}});
}

// A day watch whose cancel waits until the test lets it go.
class HeldDayWatch : public RosterDayWatch
{
public:
    // Completed by the test to let a waiting cancel finish.
    SharedResult<> release;
    QCoro::Task<> cancel() override
    {
        // Set before the first wait. A QCoro task starts running when it is called, so isCancelled
        // is already true while the cancel itself is still held.
        m_cancelled = true;
        // The local copy shares the same result and lives in the coroutine's frame, so the wait
        // does not depend on the watch staying alive.
        SharedResult<> waitFor = release;
        co_await waitFor;
    }
};
} // namespace

// The roster's timing profile on a real dashboard: the first timetable load, the periodic
// refresh and its throttle, saving, the old slot-session keys, and the day binding.
class RosterTimingTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<InstitutionDashboardFixture> m_fixture;

    InstitutionDashboardFixture &fixture() { return *m_fixture; }

    // Counts by method and path prefix, so asking for the profiles path also counts requests to a
    // single profile below it, such as a PUT to /roster_time.
    int requestsTo(const QString &method, const QString &path)
    {
        int count = 0;
        for (const auto &request : fixture().backend().requests()) {
            if (request.method == method && request.path.startsWith(path))
                ++count;
        }
        return count;
    }

    // Serves the profile, opens the dashboard and waits until the start has been taken over and
    // both loads are done. It returns null after 60 seconds without that.
    InstitutionDashboardState *openTimed(const QJsonObject &profile)
    {
        // The route must exist before the dashboard opens, because the opening asks for the
        // profiles.
        fixture().backend().route("GET", kProfilesPath, profilesReply(profile));
        InstitutionDashboardState *state = fixture().open(QVariantMap{{"franchiseId", "c1"}})->state();
        // Also the value the wait looks for, so the profile passed in needs a startTime in HH:mm
        // form.
        const QString start = profile.value("startTime").toString();
        if (!QTest::qWaitFor(
                [state, start] {
                    return state->initialDataLoaded() && !state->roster().rosterLoading()
                        && state->rosterStartTime() == start && state->timetableController()
                        && !state->timetableState().loading;
                },
                60000))
            return nullptr;
        // A profile that arrived while the first roster load ran retimes the grid with the reload
        // the dashboard queues after the learners load, which these tests turn off: run it here.
        if (state->daySlots().isEmpty() || state->daySlots().first().time() != QTime::fromString(start, QStringLiteral("HH:mm")))
            awaitTask(state->roster().loadRoster(false));
        return state;
    }

private Q_SLOTS:
    void init()
    {
        Preferences::instance().clear();
        // Set before the fixture, so the dashboard opens on this Monday and its first day binding
        // is for this date.
        Clock::setNow(kTimingMonday);
        InstitutionDashboardOptions options = InstitutionDashboardFixture::shortOptions();
        options.rosterReloadAfterStudents = noTimingReloadAfterLearners;
        // The periodic refresh runs only when a test asks for it.
        options.clockPeriod = std::chrono::hours(1);
        m_fixture = std::make_unique<InstitutionDashboardFixture>(options);
    }

    void cleanup()
    {
        ErrorZone::resetHandler();
        m_fixture.reset();
        Clock::reset();
    }

    void theFirstLoadTimesTheGrid()
    {
        InstitutionDashboardState *state = openTimed(rosterProfile("08:00", 30));
        QVERIFY(state);
        QCOMPARE(state->rosterSlotLengthMinutes(), qint64(30));
        QCOMPARE(state->daySlots().first().time(), QTime(8, 0));
        QCOMPARE(state->daySlots().at(1).time(), QTime(8, 30));
        // From 08:00 in steps of 30 minutes the last slot starts at 16:30 and ends at 17:00.
        QCOMPARE(state->daySlots().last().time(), QTime(16, 30));
        // The first load must also have bound the day stream, and to the day on show.
        QVERIFY(state->roster().dayStreamSubscription());
        QCOMPARE(state->roster().dayStreamDay(), QStringLiteral("2025-03-10"));
    }

    // Checks which values a profile for saving takes when the timetable has no such profile, and
    // which it keeps from an existing one when only some are given.
    void profileForSavingFillsFromTheBase()
    {
        fixture().backend().route("GET", kProfilesPath, FakeReply::json(QJsonObject{{"items", QJsonArray{}}}));
        InstitutionDashboardState *state = fixture().open(QVariantMap{{"franchiseId", "c1"}})->state();
        QVERIFY(state);
        // Nothing is given and there is no base, so the id comes from the argument, the therapist
        // is the current user and the start is 08:00.
        const TimetableProfile fallback =
            state->roster().profileForSaving(InstitutionTimetableState(), "roster_time", {});
        QCOMPARE(fallback.profileId, QStringLiteral("roster_time"));
        QCOMPARE(fallback.therapistSlug, state->currentUserSlug());
        QCOMPARE(fallback.startTime, QStringLiteral("08:00"));

        InstitutionTimetableState timetable;
        TimetableProfile base;
        base.profileId = "roster_time";
        base.startTime = "07:00";
        base.therapistSlug = "therapist-1";
        // One empty session is enough, as only the number carried over is checked.
        base.specialSessions = {TimetableSpecialSession{}};
        timetable.profiles = {base};
        TimetableProfileChanges given;
        given.startTime = QStringLiteral("09:15");
        const TimetableProfile saved = state->roster().profileForSaving(timetable, "roster_time", given);
        // Only the start was given, so it replaces 07:00, while the sessions and the therapist
        // come from the base.
        QCOMPARE(saved.startTime, QStringLiteral("09:15"));
        QCOMPARE(saved.specialSessions.size(), 1);
        QCOMPARE(saved.therapistSlug, QStringLiteral("therapist-1"));
    }

    // Counts profile requests to see when a refresh really goes out. The expected number rises by
    // one for the forced call, one for the new session and one after the page is uncovered.
    void theRefreshIsThrottledAndHeld()
    {
        InstitutionDashboardState *state = openTimed(rosterProfile("08:00", 45));
        QVERIFY(state);
        // Taken after opening, so the checks do not depend on how many requests the opening itself
        // made.
        const int before = requestsTo("GET", kProfilesPath);

        // The first load marked the account: an unforced refresh waits its five minutes.
        awaitTask(state->roster().refreshTimetableProfilesIfDue());
        QCOMPARE(requestsTo("GET", kProfilesPath), before);
        awaitTask(state->roster().refreshTimetableProfilesIfDue(true));
        QCOMPARE(requestsTo("GET", kProfilesPath), before + 1);
        QVERIFY(!state->roster().timetableRefreshing());

        // A new session revision is a new scope.
        SessionScopeChanges::sessionChanged(true);
        awaitTask(state->roster().refreshTimetableProfilesIfDue());
        QCOMPARE(requestsTo("GET", kProfilesPath), before + 2);

        // Nothing while a roster save runs or while the page is covered, even when due.
        Clock::advance(301 * 1000);
        state->roster().beginRosterSave();
        awaitTask(state->roster().refreshTimetableProfilesIfDue());
        // Ends the save before the page is covered, so the next call is held by the cover alone.
        state->roster().endRosterSave();
        auto *cover = new QWidget;
        // Launched and not awaited, so the case can go on while the cover is up.
        ErrorZone::launch(fixture().navigator().push(cover));
        QTRY_VERIFY(!state->dashboardVisible());
        awaitTask(state->roster().refreshTimetableProfilesIfDue());
        // One check for both held calls: neither may have sent a request.
        QCOMPARE(requestsTo("GET", kProfilesPath), before + 2);
        fixture().navigator().pop();
        QTRY_VERIFY(state->dashboardVisible());
        // Goes out at once without more time passing, so the held calls did not use up the due
        // refresh.
        awaitTask(state->roster().refreshTimetableProfilesIfDue());
        QCOMPARE(requestsTo("GET", kProfilesPath), before + 3);
    }

    // A refresh that brings the same profile must not reload the roster; one that brings a new
    // start must.
    void aChangedProfileRetimesTheGrid()
    {
        InstitutionDashboardState *state = openTimed(rosterProfile("08:00", 45));
        QVERIFY(state);
        // The generation rises with a roster load, so an equal number means that no load was
        // started.
        const int loads = state->roster().rosterLoadGeneration();
        awaitTask(state->roster().refreshTimetableProfilesIfDue(true));
        QCOMPARE(state->roster().rosterLoadGeneration(), loads);

        fixture().backend().overrideRoute("GET", kProfilesPath, profilesReply(rosterProfile("09:00", 45)));
        awaitTask(state->roster().refreshTimetableProfilesIfDue(true));
        QCOMPARE(state->rosterStartTime(), QStringLiteral("09:00"));
        QCOMPARE(state->daySlots().first().time(), QTime(9, 0));
        QVERIFY(state->roster().rosterLoadGeneration() > loads);
    }

    // An unavailable backend does not fail the save: the new start is returned and the message
    // says that it waits to sync.
    void anOfflineSaveSaysItWaits()
    {
        InstitutionDashboardState *state = openTimed(rosterProfile("08:00", 45));
        QVERIFY(state);
        fixture().backend().route("PUT", kProfilesPath + "/roster_time", FakeReply::empty(503));
        TimetableProfileChanges given;
        given.startTime = QStringLiteral("10:00");
        const TimetableProfile saved = awaitTask(state->roster().saveTimetableProfile(
            state->roster().profileForSaving(state->timetableState(), "roster_time", given)));
        QCOMPARE(saved.startTime, QStringLiteral("10:00"));
        QCOMPARE(fixture().navigator().snackBarMessage(),
                 QStringLiteral("Timetable saved on this device. Waiting to sync online."));
    }

    // An assignment key without a date is rewritten to the key of the day on show: "08:00" becomes
    // "2025-03-10|08:00". The rest of the case checks that a profile id goes through this once,
    // even when its rewrite fails.
    void oldSlotKeysAreRewrittenOnce()
    {
        fixture().backend().route("PUT", kProfilesPath + "/roster_time",
                                  FakeReply::json(rosterProfile("08:00", 45, QJsonObject{{"2025-03-10|08:00", "s1"}})));
        InstitutionDashboardState *state = openTimed(rosterProfile("08:00", 45, QJsonObject{{"08:00", "s1"}}));
        QVERIFY(state);
        // The rewrite is sent apart from the load, so the request may still be on its way when
        // openTimed returns.
        QTRY_COMPARE(requestsTo("PUT", kProfilesPath), 1);
        const auto requests = fixture().backend().requests();
        QByteArray body;
        for (const auto &request : requests) {
            if (request.method == "PUT")
                body = request.body;
        }
        const QJsonObject sent = QJsonDocument::fromJson(body).object();
        const QJsonObject keys = sent.value("slotSessionAssignments").toObject();
        // The dated key is the only one left, so the old one was replaced and not kept beside it.
        QCOMPARE(keys.keys(), QStringList{"2025-03-10|08:00"});
        QCOMPARE(keys.value("2025-03-10|08:00").toString(), QStringLiteral("s1"));

        // The same id applied again is not scanned again; a failing rewrite is logged and left,
        // and not tried again. Rewrites run in order, so the last log line closes the check.
        LogCapture log;
        const QString failed = QStringLiteral("⚠️ legacy roster session assignment migration failed: ");
        // An answer that cannot be read fails the save (an unreachable node would only queue it).
        const FakeReply unreadable = FakeReply::json(QJsonObject{{"item", QJsonObject{{"specialSessions", "none"}}}});
        fixture().backend().route("PUT", kProfilesPath + "/roster_space_x", unreadable);
        fixture().backend().route("PUT", kProfilesPath + "/roster_space_y", unreadable);
        TimetableProfile legacy;
        legacy.slotSessionAssignments = {{"09:00", "s2"}};
        // roster_time was already rewritten at the first load and is skipped. The first
        // roster_space_x fails and logs, the second is skipped, and roster_space_y fails and logs.
        // That makes two log lines and one PUT for roster_space_x.
        for (const char *id : {"roster_time", "roster_space_x", "roster_space_x", "roster_space_y"}) {
            legacy.profileId = QString::fromLatin1(id);
            awaitTask(state->roster().applyRosterTimingFromProfile(legacy, false));
        }
        QTRY_COMPARE(log.count(failed), 2);
        QCOMPARE(requestsTo("PUT", kProfilesPath + "/roster_time"), 1);
        QCOMPARE(requestsTo("PUT", kProfilesPath + "/roster_space_x"), 1);
    }

    // The rewrite would turn "09:00" into "2025-03-10|09:00", the very key under which the user's
    // pick is stored. The pick must win, or the old session s2 would replace s3.
    void aRewriteKeepsASessionPickedWhileItWaited()
    {
        // With a 503 the save is kept on the device, so the pick stays in the timetable state
        // without an answer from the server.
        fixture().backend().route("PUT", kProfilesPath + "/roster_space_z", FakeReply::empty(503));
        InstitutionDashboardState *state = openTimed(rosterProfile("08:00", 45));
        QVERIFY(state);
        // A space's profile with an undated key: its rewrite waits for the next frame.
        TimetableProfile legacy;
        legacy.profileId = QStringLiteral("roster_space_z");
        legacy.slotSessionAssignments = {{"09:00", "s2"}};
        // Held and not awaited yet: it has started and now waits, which leaves a gap for the pick
        // below.
        QCoro::Task<> applying = state->roster().applyRosterTimingFromProfile(legacy, false);
        // Meanwhile a session is picked for the slot, stored under its dated key.
        TimetableProfileChanges picked;
        picked.slotSessionAssignments = QMap<QString, QString>{{"2025-03-10|09:00", "s3"}};
        ErrorZone::launch(state->roster().saveTimetableProfile(
            state->roster().profileForSaving(state->timetableState(), "roster_space_z", picked)));
        // Moved, because a task cannot be copied.
        awaitTask(std::move(applying));
        // The queued rewrite has had its turn; the pick's save has been sent.
        awaitTask(yieldToEventLoop());
        // At least one, as the number of requests is not the point here; the kept profile is
        // checked next.
        QTRY_VERIFY(requestsTo("PUT", kProfilesPath + "/roster_space_z") >= 1);
        std::optional<TimetableProfile> kept;
        for (const TimetableProfile &profile : state->timetableState().profiles) {
            if (profile.profileId == QLatin1String("roster_space_z"))
                kept = profile;
        }
        QVERIFY(kept);
        QCOMPARE(kept->slotSessionAssignments, (QMap<QString, QString>{{"2025-03-10|09:00", "s3"}}));
    }

    // Changes the day three times, the last two while the first watch is still being cancelled,
    // and checks that the binding for the 12th, overtaken while it waits, does not subscribe.
    void onlyTheNewestDayBindingSubscribes()
    {
        InstitutionDashboardState *state = openTimed(rosterProfile("08:00", 45));
        QVERIFY(state);
        // Guarded pointers, since the roster owns the watches and may destroy one while the test
        // still lists it.
        QList<QPointer<HeldDayWatch>> made;
        QStringList days;
        // From here on new bindings get held watches, and the two lists record in which order and
        // for which days.
        state->facade().setDayWatchSource([&made, &days](QString day, QString) {
            auto watch = std::make_unique<HeldDayWatch>();
            made.append(watch.get());
            days.append(day);
            return std::unique_ptr<RosterDayWatch>(std::move(watch));
        });
        state->roster().changeRosterDay(QDateTime(QDate(2025, 3, 11), QTime(0, 0)));
        QTRY_COMPARE(made.size(), 1);
        // The next two bindings both wait for the first watch's cancel.
        state->roster().changeRosterDay(QDateTime(QDate(2025, 3, 12), QTime(0, 0)));
        state->roster().changeRosterDay(QDateTime(QDate(2025, 3, 13), QTime(0, 0)));
        QVERIFY(made.first()->isCancelled());
        // The watch for the 13th exists although the first cancel is still held. The 12th has made
        // none.
        QCOMPARE(days, (QStringList{"2025-03-11", "2025-03-13"}));
        // The binding that waited finds itself overtaken once the cancel ends.
        made.first()->release.complete();
        QTRY_VERIFY(!state->roster().rosterLoading());
        // Gives an overtaken binding one more chance to run, so that a wrong third watch would
        // show in the count.
        QCoreApplication::processEvents();
        QCOMPARE(made.size(), 2);
        QCOMPARE(state->roster().dayStreamDay(), QStringLiteral("2025-03-13"));
        // The cast gives both sides the same pointer type, which QCOMPARE needs.
        QCOMPARE(state->roster().dayStreamSubscription(), static_cast<RosterDayWatch *>(made.last().data()));
        // Lets a later cancel of this watch finish; otherwise it would wait for a release that
        // does not come.
        made.last()->release.complete();
    }
};

KESTROVA_WIDGET_TEST_MAIN(RosterTimingTest)

#include "roster_timing_test.moc"
