/*
 * Saves schedule days through the facade and checks which row documents the fake Firestore holds,
 * then runs "Refresh roster" on an open dashboard to a success, a silent stop and a failure. In
 * the mirror tests seedRow places old documents, sync saves the day and documentIds shows what is
 * left. The day also goes to the sync-day route, and that answer, not the mirror's, decides what
 * sync returns. The mirror's off switch is static and shared by all facades, so init and cleanup
 * both reset it.
 */
#include "await_task.h"
#include "institution_dashboard_fixture.h"
#include "log_capture.h"
#include "test_environment.h"

#include "core/clock.h"
#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "data/database/sqlite_worker.h"
#include "data/database/sqlite_worker_testing.h"
#include "features/centre/dashboard/services/institution_dashboard_facade.h"
#include "platform/firebase/firebase_app.h"
#include "platform/preferences.h"
#include "screens/institution_dashboard/accepted_institution_dashboard.h"
#include "screens/institution_dashboard/institution_dashboard_state.h"
#include "backend/sync/node_sync_service.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <memory>

namespace {
// The Monday that mirrorRows and sync spell out as "2025-03-10" and "Mon"; a new date has to be
// changed in all of them.
const QDateTime kMirrorMonday(QDate(2025, 3, 10), QTime(7, 0));
const QString kMirrorSyncDay = QStringLiteral("/v1/app/schedule/sync-day");
// The fixed start of the log line. The tests count by it because the error text after it differs.
const QString kSyncFailed = QStringLiteral("[warn] roster firestore sync failed: ");

QCoro::Task<> noMirrorReloadAfterLearners()
{
    co_return;
}

// The path of the collection that holds the day's rows, five segments long. Adding a document id
// makes the sixth.
QStringList mirrorRows(const QString &centre)
{
    return {"institution_roster_schedule", centre, "days", "2025-03-10", "rows"};
}

// A row as the facade takes it, with camelCase keys; the documents written from it use names such
// as student_slug. Space and display name may stay empty.
QVariantMap dayRow(const QString &slot, const QString &student, const QString &space = {},
                   const QString &displayName = {})
{
    return {{"slot", slot}, {"studentSlug", student}, {"teachingSpaceSlug", space}, {"displayName", displayName}};
}
} // namespace

// The cloud roster mirror of a saved day over the fake Firestore, and "Refresh roster" on a real
// dashboard.
class RosterCloudMirrorTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<InstitutionDashboardFixture> m_fixture;

    InstitutionDashboardFixture &fixture() { return *m_fixture; }

    // The ids of the row documents of the date under `centre`.
    QStringList documentIds(const QString &centre)
    {
        const QStringList prefix = mirrorRows(centre);
        QStringList ids;
        for (const QStringList &path : fixture().firestore().documentPaths()) {
            // Exactly one segment more than the prefix, 5 + 1 = 6, keeps documents of other
            // centres, other dates or deeper levels out.
            if (path.size() == prefix.size() + 1 && path.mid(0, prefix.size()) == prefix)
                ids.append(path.last());
        }
        // Sorted for a fixed order to compare with. A hyphen sorts before an underscore, so
        // "Mon_room-1..." comes before "Mon_room_1...".
        ids.sort();
        return ids;
    }

    // Stores an old row document for c1 in Firestore's typed form, where a text is wrapped in
    // stringValue. Without a space the field is left out altogether, which is not the same as an
    // empty text.
    void seedRow(const QString &id, const std::optional<QString> &space)
    {
        QJsonObject fields{{"slot", QJsonObject{{"stringValue", "08:00"}}}};
        if (space)
            fields.insert("teaching_space_slug", QJsonObject{{"stringValue", *space}});
        fixture().firestore().seedDocument(mirrorRows("c1") << id, fields);
    }

    // Counts the requests that went to Firestore's REST paths, which contain "/documents", apart
    // from those to the gateway.
    int cloudRequests()
    {
        int count = 0;
        for (const FakeRequest &request : fixture().backend().requests()) {
            if (request.path.contains(QLatin1String("/documents")))
                ++count;
        }
        return count;
    }

    // Uses a new facade for each save, so what carries over from one call to the next is static
    // state. The result tells whether the day was saved, whatever became of the mirror.
    bool sync(const QString &centre, const QList<QVariantMap> &rows, const QString &space)
    {
        InstitutionDashboardFacade facade;
        return awaitTask(facade.syncScheduleDay("2025-03-10", centre, rows, space, "Mon"));
    }

private Q_SLOTS:
    void init()
    {
        Preferences::instance().clear();
        Clock::setNow(kMirrorMonday);
        InstitutionDashboardFacade::resetFirestoreMirrorForTesting();
        InstitutionDashboardOptions options = InstitutionDashboardFixture::shortOptions();
        options.rosterReloadAfterStudents = noMirrorReloadAfterLearners;
        options.clockPeriod = std::chrono::hours(1);
        options.outboxPeriod = std::chrono::hours(1);
        m_fixture = std::make_unique<InstitutionDashboardFixture>(options);
        // The day itself is accepted by default; a test that needs a waiting day overrides this
        // route.
        fixture().backend().route("POST", kMirrorSyncDay, FakeReply::json(QJsonObject{{"ok", true}}));
    }

    void cleanup()
    {
        // Disarms a write failure that a test which stopped early may have left behind.
        SqliteWorker::failWriteForTesting(0);
        ErrorZone::resetHandler();
        m_fixture.reset();
        InstitutionDashboardFacade::resetFirestoreMirrorForTesting();
        Clock::reset();
    }

    // An id joins weekday, space, slot and learner with underscores. Each part is trimmed, and
    // characters other than letters, digits, hyphens and underscores turn into an underscore, so
    // "08:00" becomes 08_00. An empty space leaves two underscores in a row, as in "Tue__9_15",
    // and "c/ü" ends as "c__", one underscore per character.
    void rowIds()
    {
        QCOMPARE(InstitutionDashboardFacade::rosterMirrorRowId("Mon", "room 1", "08:00", "ab.c"),
                 QStringLiteral("Mon_room_1_08_00_ab_c"));
        QCOMPARE(InstitutionDashboardFacade::rosterMirrorRowId(" Tue ", "", " 9:15", "a-b_c/ü"),
                 QStringLiteral("Tue__9_15_a-b_c__"));
    }

    // Saving a space removes that space's old documents and those without a space, and leaves
    // other spaces alone. Blanks around a space name do not count, neither in the stored " room-1
    // " nor in the one passed to sync.
    void aSpaceReplacesItsOwnAndSpacelessDocuments()
    {
        seedRow("old-room-1", QStringLiteral(" room-1 "));
        seedRow("old-none", std::nullopt);
        seedRow("old-room-2", QStringLiteral("room-2"));
        // Four rows give two documents. The first two have the same id once trimmed, and the
        // result carries the name Abby; the third has a blank slot and is dropped.
        const QList<QVariantMap> rows = {
            dayRow("08:00", "ab.c", "room 1", "  "),
            dayRow(" 08:00 ", " ab.c ", "room 1", "Abby"),
            dayRow(" ", "kid-x", "room-1"),
            dayRow("08:45", "kid-y", "room-1"),
        };
        QVERIFY(sync("c1", rows, " room-1 "));
        // "room 1" and "room-1" are different spaces with different ids, Mon_room_1 and
        // Mon_room-1. A row is written under its own space, even when another one is being saved.
        QCOMPARE(documentIds("c1"), (QStringList{"Mon_room-1_08_45_kid-y", "Mon_room_1_08_00_ab_c", "old-room-2"}));
        // Every id of the centre holds a copy, in order.
        QCOMPARE(documentIds("t1"), (QStringList{"Mon_room-1_08_45_kid-y", "Mon_room_1_08_00_ab_c"}));

        // Dereferenced without a check, since the id was just found in the list above.
        const QJsonObject fields = *fixture().firestore().fieldsOf(mirrorRows("c1") << "Mon_room_1_08_00_ab_c");
        QCOMPARE(fields["franchise_id"]["stringValue"].toString(), QStringLiteral("c1"));
        QCOMPARE(fields["student_slug"]["stringValue"].toString(), QStringLiteral("ab.c"));
        QCOMPARE(fields["teaching_space_slug"]["stringValue"].toString(), QStringLiteral("room 1"));
        QCOMPARE(fields["display_name"]["stringValue"].toString(), QStringLiteral("Abby"));
        QCOMPARE(fields["updated_at"]["stringValue"].toString(), Clock::localTimestamp());
        const QJsonObject plain = *fixture().firestore().fieldsOf(mirrorRows("c1") << "Mon_room-1_08_45_kid-y");
        // Optional values that are empty are left out of the document, not written as empty texts.
        QVERIFY(!plain.contains("display_name"));
        QVERIFY(!plain.contains("class_session_slug"));
    }

    // Without a space the save replaces only documents that have none; the room-1 document stays.
    // The new id has the double underscore of an empty space.
    void theEmptySpaceReplacesOnlySpacelessDocuments()
    {
        seedRow("old-room-1", QStringLiteral("room-1"));
        seedRow("old-none", std::nullopt);
        QVERIFY(sync("c1", {dayRow("08:00", "kid-a")}, ""));
        QCOMPARE(documentIds("c1"), (QStringList{"Mon__08_00_kid-a", "old-room-1"}));
    }

    // Goes through three mirror failures: a refusal by Firestore, ids that cannot be used, and no
    // Firebase app. The save has to succeed each time, and only the last one turns the mirror off.
    void failuresNeverFailTheDay()
    {
        LogCapture log;
        // A refusal is logged and leaves the mirror on.
        fixture().firestore().failUnder({"institution_roster_schedule"}, FakeFirestore::Failure::permissionDenied);
        QVERIFY(sync("c1", {dayRow("08:00", "kid-a")}, ""));
        // One line for the whole save, although the mirror can write under more than one centre
        // id.
        QCOMPARE(log.count(kSyncFailed), 1);
        QVERIFY(!InstitutionDashboardFacade::firestoreMirrorDisabled());

        // Ids that cannot name a document are refused before any request; the day still goes.
        // Without a centre in the session the centre id given is the one used.
        fixture().firestore().clear();
        fixture().backend().reset();
        // Kept so that the signed-in session can be bound again. The replacement is a local object
        // and must not stay bound once this function ends.
        SessionManager *signedIn = SessionRuntime::manager();
        SessionManager withoutCentre{SessionStorage()};
        AppSession session;
        session.userId = QStringLiteral("u1");
        session.signedIn = true;
        session.activeTenantId = QStringLiteral("t1");
        awaitTask(withoutCentre.applyGatewaySession(session, std::nullopt));
        SessionRuntime::bind(&withoutCentre);
        // Firestore takes a slash as a path separator and reserves "..", so neither can be a
        // document id.
        for (const QString &centre : {QStringLiteral("a/b"), QStringLiteral("..")}) {
            const int before = log.count(kSyncFailed);
            QVERIFY(sync(centre, {dayRow("08:00", "kid-a")}, ""));
            QCOMPARE(log.count(kSyncFailed), before + 1);
            QCOMPARE(fixture().backend().requestCount("POST", kMirrorSyncDay), 1);
            // Clears the recorded requests, so the next round expects exactly one POST again.
            fixture().backend().reset();
        }
        SessionRuntime::bind(signedIn);
        // Nothing was written at all, not even under the session's valid id t1.
        QVERIFY(fixture().firestore().documentPaths().isEmpty());
        QVERIFY(!InstitutionDashboardFacade::firestoreMirrorDisabled());

        // Without a Firebase app the mirror goes off for the run.
        FirebaseApp::resetForTesting();
        QVERIFY(sync("c1", {dayRow("08:00", "kid-a")}, ""));
        QVERIFY(log.contains(QStringLiteral("Firestore mirror unavailable: Firebase.initializeApp() has not completed.")));
        QVERIFY(InstitutionDashboardFacade::firestoreMirrorDisabled());
        const int cloud = cloudRequests();
        // The count so far; the next save must not add to it.
        const int failures = log.count(kSyncFailed);
        fixture().backend().reset();
        // With the mirror off the save does not even try it: no Firestore request and no new
        // failure line, while the POST for the day still goes out.
        QVERIFY(sync("c1", {dayRow("08:00", "kid-b")}, ""));
        QCOMPARE(cloudRequests(), 0);
        QCOMPARE(log.count(kSyncFailed), failures);
        QCOMPARE(fixture().backend().requestCount("POST", kMirrorSyncDay), 1);
        Q_UNUSED(cloud);
    }

    // Refreshes the roster through three ends, and uses the timetable profiles request as a hook
    // in the middle of a run. Its handler first answers normally, then changes the session, then
    // arms a write failure.
    void refreshRosterReportsItsEnd()
    {
        fixture().backend().route("GET", "/v1/app/timetable/profiles", FakeReply::json(QJsonObject{{"items", QJsonArray{}}}));
        InstitutionDashboardState *state = fixture().open(QVariantMap{{"franchiseId", "c1"}})->state();
        // The timetable has to be idle as well, because its own profile read would spoil the count
        // taken next.
        QVERIFY(QTest::qWaitFor(
            [state] {
                return state->initialDataLoaded() && !state->roster().rosterLoading() && state->timetableController()
                    && !state->timetableState().loading;
            },
            60000));

        const int profileReads = fixture().backend().requestCount("GET", "/v1/app/timetable/profiles");
        // Launched and not awaited, so the test can look at the state while the run is still under
        // way.
        ErrorZone::launch(state->roster().refreshKestrovaRoster());
        QVERIFY(state->roster().rosterRefreshing());
        QCOMPARE(state->roster().rosterStatusText().value_or(QString()),
                 QStringLiteral("Loading the shared Kestrova roster..."));
        // A second tap during the run does nothing.
        awaitTask(state->roster().refreshKestrovaRoster());
        QTRY_VERIFY(!state->roster().rosterRefreshing());
        // One read more, not two: the second call returned without starting a run of its own.
        QCOMPARE(fixture().backend().requestCount("GET", "/v1/app/timetable/profiles"), profileReads + 1);
        const QString loaded = QStringLiteral("Latest available Kestrova roster loaded.");
        QCOMPARE(state->roster().rosterStatusText().value_or(QString()), loaded);
        QCOMPARE(fixture().navigator().snackBarMessage(), loaded);

        // A changed session ends the run without a message or a status line.
        fixture().navigator().clearSnackBars();
        fixture().backend().overrideRoute("GET", "/v1/app/timetable/profiles", [](const FakeRequest &) {
            // Changes the session while the refresh waits for this answer, so what comes back
            // belongs to a session that is over.
            SessionScopeChanges::sessionChanged(true);
            return FakeReply::json(QJsonObject{{"items", QJsonArray{}}});
        });
        awaitTask(state->roster().refreshKestrovaRoster());
        // The flag has to fall here too, although nothing is shown; otherwise later refreshes
        // would be ignored as second taps.
        QVERIFY(!state->roster().rosterRefreshing());
        QVERIFY(!state->roster().rosterStatusText());
        QCOMPARE(fixture().navigator().snackBarMessage(), QString());

        // A failure while the outbox drains keeps everything and says so.
        fixture().backend().overrideRoute("POST", kMirrorSyncDay, FakeReply::empty(503));
        // The 503 leaves this day in the outbox, which gives the drain of the next refresh
        // something to send and fail on.
        QVERIFY(!awaitTask(InstitutionDashboardFacade().syncScheduleDay("2025-03-10", "c1", {dayRow("08:00", "kid-a")}, "", "Mon")));
        // 3600 * 1000 milliseconds is an hour, enough for the waiting day to be due for another
        // attempt.
        Clock::advance(3600 * 1000);
        // Only the drain's mark of the day it could not send fails: other writes may come first.
        fixture().backend().overrideRoute("GET", "/v1/app/timetable/profiles", [](const FakeRequest &) {
            // Armed from within the run and matched by the start of the SQL text, so the quotes
            // and the column name have to stay exactly as the statement is written.
            failWriteStartingWithForTesting(QStringLiteral("UPDATE \"sync_queue\" SET \"attempts\""));
            return FakeReply::json(QJsonObject{{"items", QJsonArray{}}});
        });
        awaitTask(state->roster().refreshKestrovaRoster());
        failWriteStartingWithForTesting(QString());
        const QString failed = QStringLiteral("Roster could not refresh. Saved schedules are retained.");
        QCOMPARE(state->roster().rosterStatusText().value_or(QString()), failed);
        QCOMPARE(fixture().navigator().snackBarMessage(), failed);
    }
};

KESTROVA_WIDGET_TEST_MAIN(RosterCloudMirrorTest)

#include "roster_cloud_mirror_test.moc"
