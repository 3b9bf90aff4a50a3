/*
 * Runs a real dashboard over a local database and a fake backend, and checks what saving a roster
 * slot leaves in the tables, the outbox, the posted requests and the snack bar. Each test books
 * schedule rows first, then opens the dashboard, since opening loads the roster from those rows,
 * and then saves or removes learners. The clock is fixed to one Monday, and the dashboard's
 * periods are long enough that counted requests come from the saves. Process-wide state such as
 * the clock, preferences, write failure and session is set and put back around the fixture, so the
 * order in init and cleanup matters.
 */
#include "await_task.h"
#include "institution_dashboard_fixture.h"
#include "test_environment.h"

#include "core/async.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "backend/session/session_runtime.h"
#include "data/database/local_database.h"
#include "data/database/sqlite_worker.h"
#include "platform/preferences.h"
#include "screens/institution_dashboard/accepted_institution_dashboard.h"
#include "screens/institution_dashboard/institution_dashboard_state.h"
#include "backend/sync/node_sync_service.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {
// 10 March 2025 is a Monday, matching the 'Mon' that book() writes into each row. Another date
// here would break the tests' literal days.
const QDateTime kSaveMonday(QDate(2025, 3, 10), QTime(7, 0));
const QString kSyncDay = QStringLiteral("/v1/app/schedule/sync-day");

QCoro::Task<> noSaveReloadAfterLearners()
{
    // The co_return makes this a coroutine. With nothing awaited it finishes during the call, so
    // whoever awaits it goes on without delay.
    co_return;
}

// Runs the event loop until `done` holds, looking again each time the dashboard says its roster
// changed or its saves settled. The bound only ends a stuck test; a slow machine just waits longer.
bool waitForRoster(InstitutionDashboardState *state, const std::function<bool()> &done)
{
    QDeadlineTimer bound(std::chrono::minutes(2));
    while (!done()) {
        if (bound.hasExpired())
            return false;
        // No signal is lost between done() and exec(): both run on this thread, and the
        // connections are in place before events are processed. The loop is also the receiver and
        // context object, so destroying it on each pass drops the connections and any timer still
        // running.
        QEventLoop loop;
        QObject::connect(state, &InstitutionDashboardState::changed, &loop, &QEventLoop::quit);
        QObject::connect(state, &InstitutionDashboardState::rosterSavesSettled, &loop, &QEventLoop::quit);
        QTimer::singleShot(int(bound.remainingTime()), &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Occupies the database until the caller completes `release`. The argument is a copy, yet
// completing the caller's object ends the wait, because copies share one result.
QCoro::Task<> holdDatabase(SharedResult<> release)
{
    const SqliteDatabase database = co_await LocalDatabase::instance().database();
    co_await database.transaction([release](SqliteTransaction) -> QCoro::Task<> {
        // Copied into the coroutine's own frame before the first suspension. A lambda's captures
        // live in the lambda object, not in the frame, so reading `release` after a suspension
        // would depend on that object still existing.
        SharedResult<> waitFor = release;
        co_await waitFor;
    });
}
} // namespace

// Saving one roster slot on a real dashboard: the local rows and markers, the day operation in
// the real outbox, feedback, failures, and saves that outlive the dashboard.
class RosterSlotSaveTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<InstitutionDashboardFixture> m_fixture;

    // Valid between init(), which creates the fixture, and cleanup(), which destroys it.
    InstitutionDashboardFixture &fixture() { return *m_fixture; }

    // Writes straight into the table, past the dashboard's save path, so keys with odd spacing
    // stay as given. The week day is fixed, so `day` has to be a Monday. An empty `space` means
    // the default teaching space.
    bool book(const QString &day, const QString &slot, const QString &learner, const QString &space = QString(""))
    {
        return fixture().side().exec(QStringLiteral("INSERT INTO schedule (franchise_id, day, week_day, slot, student_slug, "
                                                     "teaching_space_slug) VALUES ('c1', ?, 'Mon', ?, ?, ?)"),
                                     {day, slot, learner, space});
    }

    // "slot learner" of a date and space, in slot order.
    QStringList stored(const QString &day, const QString &space = QString(""))
    {
        // COALESCE counts a NULL space as the empty one, so both kinds of row show up under the
        // default argument.
        QStringList found;
        for (const QVariantMap &row : fixture().side().rows(
                 QStringLiteral("SELECT slot, student_slug FROM schedule WHERE day = ? "
                                "AND COALESCE(teaching_space_slug, '') = ? ORDER BY slot, student_slug"),
                 {day, space}))
            found.append(row.value("slot").toString() + QLatin1Char(' ') + row.value("student_slug").toString());
        return found;
    }

    // An invalid QVariant means the day has no marker row. Test isValid() for that, because
    // toInt() would give 0 both for a missing row and for a stored 0.
    QVariant marker(const QString &day)
    {
        return fixture().side().value(QStringLiteral("SELECT authored FROM schedule_weekly_days WHERE day = ?"), {day});
    }

    // Returns day operations whatever their status, including ones already done. A test that wants
    // those still waiting must filter on `status`.
    QList<QVariantMap> queued()
    {
        return fixture().side().rows(QStringLiteral(
            "SELECT entity_id, entity_type, status, payload_json FROM sync_queue WHERE op = 'SCHEDULE_SYNC_DAY' ORDER BY created_at"));
    }

    // Matches on method and path alone, so a request that was answered with 503 counts just like
    // an accepted one.
    QList<QJsonObject> posted()
    {
        QList<QJsonObject> bodies;
        for (const FakeRequest &request : fixture().backend().requests()) {
            if (request.method == "POST" && request.path == kSyncDay)
                bodies.append(request.json().toObject());
        }
        return bodies;
    }

    // Keeps the payload's own row order, so comparing with a literal list checks the order as
    // well. A payload without "rows" gives an empty list.
    static QStringList rowsOf(const QJsonObject &payload)
    {
        QStringList found;
        for (const QJsonValue &row : payload.value("rows").toArray())
            found.append(row["slot"].toString() + QLatin1Char(' ') + row["studentSlug"].toString());
        return found;
    }

    // Books nothing itself: rows must be in the table before the call. With a start of 08:00 and a
    // length of 45 minutes the first two slots are 08:00 and 08:45, the labels used throughout.
    // Gives null on timeout, since QVERIFY cannot return from a non-void function; callers check
    // it.
    InstitutionDashboardState *openOnMonday()
    {
        fixture().backend().route("GET", "/v1/app/timetable/profiles", FakeReply::json(QJsonObject{
            {"items", QJsonArray{QJsonObject{{"profileId", "roster_time"}, {"startTime", "08:00"}, {"durationMinutes", 45}}}}}));
        InstitutionDashboardState *state = fixture().open(QVariantMap{{"franchiseId", "c1"}})->state();
        const bool ready = QTest::qWaitFor(
            [state] {
                return state->initialDataLoaded() && !state->roster().rosterLoading()
                    && state->rosterStartTime() == QLatin1String("08:00") && state->timetableController()
                    && !state->timetableState().loading;
            },
            15000);
        if (!ready)
            return nullptr;
        // Loads once more and waits for the end, so the test starts from a roster that has
        // settled.
        awaitTask(state->roster().loadRoster(false));
        return state;
    }

    // Returns -1 when no slot starts at `label`, which is written as "HH:mm".
    int slotOf(InstitutionDashboardState *state, const QString &label)
    {
        for (int index = 0; index < state->daySlots().size(); ++index) {
            if (state->daySlots().at(index).time().toString("HH:mm") == label)
                return index;
        }
        return -1;
    }

private Q_SLOTS:
    void init()
    {
        Preferences::instance().clear();
        // The time is fixed before the fixture exists, so nothing the fixture builds sees the real
        // date.
        Clock::setNow(kSaveMonday);
        InstitutionDashboardOptions options = InstitutionDashboardFixture::shortOptions();
        options.rosterReloadAfterStudents = noSaveReloadAfterLearners;
        // Hour-long periods keep the periodic work from firing during a test, where it could add
        // requests or reloads of its own.
        options.clockPeriod = std::chrono::hours(1);
        options.outboxPeriod = std::chrono::hours(1);
        options.defaultSessionCreateWait = std::chrono::milliseconds(300);
        m_fixture = std::make_unique<InstitutionDashboardFixture>(options);
        fixture().backend().route("POST", kSyncDay, FakeReply::json(QJsonObject{{"ok", true}}));
    }

    void cleanup()
    {
        // A failed QVERIFY leaves the test function at once and skips its own tidying, so the
        // write failure is disarmed here too.
        SqliteWorker::failWriteForTesting(0);
        ErrorZone::resetHandler();
        // The fixture goes before the clock is released, so its teardown still runs at the fixed
        // time.
        m_fixture.reset();
        Clock::reset();
    }

    void anEmptiedSlotIsAuthoredAndTheRestIsSent()
    {
        QVERIFY(book("2025-03-10", "08:00", "kid-a"));
        QVERIFY(book("2025-03-10", "08:45", "kid-b"));
        InstitutionDashboardState *state = openOnMonday();
        QVERIFY(state);
        const int slot = slotOf(state, "08:00");
        QVERIFY(slot >= 0);
        state->roster().removeStudentFromSlot(slot, "kid-a");
        // The day goes out inside the save.
        QVERIFY(waitForRoster(state, [state] { return state->roster().pendingRosterSaves() == 0; }));
        // The request has already been recorded when the pending count drops to zero; no further
        // waiting is needed.
        QCOMPARE(posted().size(), 1);
        QCOMPARE(stored("2025-03-10"), QStringList{"08:45 kid-b"});
        QCOMPARE(marker("2025-03-10").toInt(), 1);
        const QJsonObject body = posted().first();
        QCOMPARE(rowsOf(body), QStringList{"08:45 kid-b"});
        QCOMPARE(body.value("day").toString(), QStringLiteral("2025-03-10"));
        QCOMPARE(body.value("weekDay").toString(), QStringLiteral("Mon"));
        QCOMPARE(body.value("franchiseId").toString(), QStringLiteral("c1"));
        QCOMPARE(body.value("teachingSpaceSlug").toString(), QString());
        const QList<QVariantMap> rows = queued();
        QCOMPARE(rows.size(), 1);
        // Franchise, day and space joined by bars. The default space is empty, which leaves the
        // trailing bar.
        QCOMPARE(rows.first().value("entity_id").toString(), QStringLiteral("c1|2025-03-10|"));
        QCOMPARE(rows.first().value("entity_type").toString(), QStringLiteral("schedule_day"));
    }

    void aLearnerMovesWithinItsSpaceAndFeedbackTellsOnline()
    {
        QVERIFY(book("2025-03-10", "08:00", "kid-a"));
        QVERIFY(book("2025-03-10", "08:00", " kid-b "));
        QVERIFY(book("2025-03-10", "08:45", "kid-a"));
        QVERIFY(book("2025-03-10", "08:45", "kid-a", "room-2"));
        InstitutionDashboardState *state = openOnMonday();
        QVERIFY(state);
        QVERIFY(awaitTask(state->roster().saveSlotAssignmentsToAws(slotOf(state, "08:00"))));
        // The 08:45 row of kid-a in the default space is gone, as the learner now sits at 08:00,
        // while the room-2 row is untouched. " kid-b " sorts first because a space comes before
        // "k"; once trimmed for the request it comes after kid-a.
        QCOMPARE(stored("2025-03-10"), (QStringList{"08:00  kid-b ", "08:00 kid-a"}));
        QCOMPARE(stored("2025-03-10", "room-2"), QStringList{"08:45 kid-a"});
        // Keys are stored as they were, and trimmed on the wire.
        QCOMPARE(rowsOf(posted().last()), (QStringList{"08:00 kid-a", "08:00 kid-b"}));
        QCOMPARE(fixture().navigator().snackBarMessage(), QStringLiteral("Saved 08:00 (2)"));

        fixture().backend().overrideRoute("POST", kSyncDay, FakeReply::empty(503));
        // The save still answers true on a 503, because the result reports the local write; the
        // message alone tells that the day is waiting.
        QVERIFY(awaitTask(state->roster().saveSlotAssignmentsToAws(slotOf(state, "08:00"))));
        QCOMPARE(fixture().navigator().snackBarMessage(),
                 QStringLiteral("Saved on this device for 08:00. Waiting to sync online."));
    }

    void anInheritedDayGetsItsOwnCopy()
    {
        // One week before the open day, which has no rows of its own and so shows these.
        QVERIFY(book("2025-03-03", "08:00", "kid-a"));
        QVERIFY(book("2025-03-03", "08:45", "kid-c"));
        InstitutionDashboardState *state = openOnMonday();
        QVERIFY(state);
        const int slot = slotOf(state, "08:00");
        QVERIFY(slot >= 0);
        QCOMPARE(state->slotAssignments().value(slot).size(), 1);
        QVERIFY(awaitTask(state->roster().saveSlotAssignmentsToAws(slot, false)));
        // Saving 08:00 copies the whole inherited day, kid-c at 08:45 included. Otherwise the new
        // day would hide the slots that were not saved. The source week stays as it was.
        QCOMPARE(stored("2025-03-10"), (QStringList{"08:00 kid-a", "08:45 kid-c"}));
        QCOMPARE(stored("2025-03-03"), (QStringList{"08:00 kid-a", "08:45 kid-c"}));
    }

    void aFailedWriteLeavesTheTablesAndSays()
    {
        QVERIFY(book("2025-03-10", "08:00", "kid-a"));
        QVERIFY(book("2025-03-10", "08:45", "kid-b"));
        InstitutionDashboardState *state = openOnMonday();
        QVERIFY(state);
        const QStringList before = stored("2025-03-10");
        SqliteWorker::failWriteForTesting(3);
        QVERIFY(!awaitTask(state->roster().saveSlotAssignmentsToAws(slotOf(state, "08:00"), false)));
        SqliteWorker::failWriteForTesting(0);
        // Rows, marker and queued operation stand or fall together: after the failure none of the
        // three shows a trace of the save.
        QCOMPARE(stored("2025-03-10"), before);
        QVERIFY(!marker("2025-03-10").isValid());
        QVERIFY(queued().isEmpty());
        QCOMPARE(fixture().navigator().snackBarMessage(), QStringLiteral("Failed to save schedule"));
    }

    void quickRemovalsLeaveOneWaitingDay()
    {
        QVERIFY(book("2025-03-10", "08:00", "kid-a"));
        QVERIFY(book("2025-03-10", "08:00", "kid-b"));
        QVERIFY(book("2025-03-10", "08:00", "kid-c"));
        InstitutionDashboardState *state = openOnMonday();
        QVERIFY(state);
        fixture().backend().overrideRoute("POST", kSyncDay, FakeReply::empty(503));
        const int slot = slotOf(state, "08:00");
        const int loads = state->roster().rosterLoadGeneration();
        state->roster().removeStudentFromSlot(slot, "kid-a");
        state->roster().removeStudentFromSlot(slot, "kid-b");
        // Both removals are counted before the event loop runs again, so the pending count rises
        // within the call itself.
        QCOMPARE(state->roster().pendingRosterSaves(), 2);
        QVERIFY(waitForRoster(
            state, [state] { return state->roster().pendingRosterSaves() == 0 && !state->roster().rosterLoading(); }));
        // One background reload for the burst.
        QCOMPARE(state->roster().rosterLoadGeneration(), loads + 1);
        QCOMPARE(stored("2025-03-10"), QStringList{"08:00 kid-c"});
        QList<QVariantMap> waiting;
        for (const QVariantMap &row : queued()) {
            if (row.value("status").toString() != QLatin1String("done"))
                waiting.append(row);
        }
        // Two saves of the same day leave a single waiting operation, and it carries the later
        // state, with both learners removed.
        QCOMPARE(waiting.size(), 1);
        QCOMPARE(rowsOf(QJsonDocument::fromJson(waiting.first().value("payload_json").toByteArray()).object()),
                 QStringList{"08:00 kid-c"});

        // After a restart of the outbox over the same file the newest day goes out once.
        NodeSyncService::resetForTesting();
        fixture().backend().reset();
        Clock::advance(3600 * 1000);
        // Drained by hand, as the outbox period of an hour would not come round during the test.
        awaitTask(NodeSyncService::instance().drainPending());
        QCOMPARE(posted().size(), 1);
        QCOMPARE(rowsOf(posted().first()), QStringList{"08:00 kid-c"});
    }

    void aSaveOutlivingTheDashboardStillQueuesItsDay_data()
    {
        QTest::addColumn<bool>("signedOut");
        QTest::newRow("page replaced") << false;
        QTest::newRow("signed out") << true;
    }
    void aSaveOutlivingTheDashboardStillQueuesItsDay()
    {
        QFETCH(bool, signedOut);
        QVERIFY(book("2025-03-10", "08:00", "kid-a"));
        QVERIFY(book("2025-03-10", "08:45", "kid-b"));
        InstitutionDashboardState *state = openOnMonday();
        QVERIFY(state);
        fixture().backend().overrideRoute("POST", kSyncDay, FakeReply::empty(503));
        SharedResult<> release;
        ErrorZone::launch(holdDatabase(release));
        // The removal's own save and a second one of the same slot both wait behind it.
        state->roster().removeStudentFromSlot(slotOf(state, "08:00"), "kid-a");
        QCoro::Task<bool> saving = state->roster().saveSlotAssignmentsToAws(slotOf(state, "08:00"));
        // The save waits behind the held transaction while the page goes.
        std::optional<bool> answer;
        // Awaits the save without blocking, so the page can be replaced meanwhile. The task is a
        // parameter and not a capture, which places it in the coroutine's frame; `answer` must
        // outlive the wait.
        QCoro::Task<> waiting = [](QCoro::Task<bool> task, std::optional<bool> *into) -> QCoro::Task<> {
            *into = co_await std::move(task);
        }(std::move(saving), &answer);
        // Becomes null if the state is deleted, so the check below accepts both a destroyed
        // dashboard and one that is merely unmounted.
        QPointer<InstitutionDashboardState> guard(state);
        fixture().navigator().replaceAll(new QWidget);
        QTRY_VERIFY(!guard || !guard->isMounted());
        // Kept so that the same session can be bound again after the signed-out case.
        SessionManager *session = SessionRuntime::manager();
        if (signedOut)
            SessionRuntime::bind(nullptr);
        const QString before = fixture().navigator().snackBarMessage();
        release.complete();
        awaitTask(std::move(waiting));
        QVERIFY(answer.has_value());
        // False even when the page was merely replaced and the rows are stored, so here the answer
        // does not tell whether the write happened. The unchanged message shows that a save
        // without its page stays silent.
        QCOMPARE(*answer, false);
        QCOMPARE(fixture().navigator().snackBarMessage(), before);
        SessionRuntime::bind(session);
        if (signedOut) {
            // Its row could never be sent by the account that asked: nothing is stored without one.
            QCOMPARE(stored("2025-03-10"), (QStringList{"08:00 kid-a", "08:45 kid-b"}));
            QVERIFY(queued().isEmpty());
            return;
        }
        QCOMPARE(stored("2025-03-10"), QStringList{"08:45 kid-b"});
        QCOMPARE(marker("2025-03-10").toInt(), 1);
        // The removal's save and the explicit one both ran for this day, yet they share one queued
        // row.
        QCOMPARE(queued().size(), 1);
        QCOMPARE(rowsOf(QJsonDocument::fromJson(queued().first().value("payload_json").toByteArray()).object()),
                 QStringList{"08:45 kid-b"});
    }
};

KESTROVA_WIDGET_TEST_MAIN(RosterSlotSaveTest)

#include "roster_slot_save_test.moc"
