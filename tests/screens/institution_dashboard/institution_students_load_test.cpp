/*
 * Checks how the institution dashboard builds its student list from the backend's answer, the
 * device's rows, the cloud roster and a live watch. A scripted roster repository is installed in
 * place of the usual one, records the calls made to it, and can fail or hold back its answers
 * through gates. The tests open a settled dashboard, change what the backend or the roster will
 * answer, start a load and compare the slugs, notices, log lines and pushes that follow. The
 * repository is installed before the fixture is built and must outlive it, because the dashboard
 * reads through it.
 */
#include "await_task.h"
#include "institution_dashboard_fixture.h"
#include "log_capture.h"
#include "test_environment.h"

#include "core/app_exception.h"
#include "core/async.h"
#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "features/records/student_sync/centre_roster_repository.h"
#include "platform/preferences.h"
#include "screens/institution_dashboard/accepted_institution_dashboard.h"
#include "screens/institution_dashboard/institution_dashboard_state.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {
// The centre roster as the dashboard reads it, scripted by the test: stored rows per centre and
// per slug (the device's and the cloud's), failures on demand, a held reconciliation and cloud
// read, and the live watch the test emits on.
class ScriptedRosterRepository : public CentreRosterRepository
{
public:
    // Keyed by the exact centre id, so "C1" and "c1" are different entries and a test can tell
    // which one was asked for.
    QHash<QString, QList<QVariantMap>> centreRows;
    // Returned whatever slugs are asked for; the test must keep it in line with the learners it
    // serves.
    QList<QVariantMap> slugRows;
    QList<QVariantMap> deviceRows;
    // Both failure flags stay in force until the test clears them.
    bool slugsFail = false;
    bool centreFails = false;
    // The device's rows from the database, as the real roster reads them without a cloud roster.
    bool databaseRows = false;
    // One entry per call, a verb followed by its arguments, such as "bySlugs kid-a,kid-b". Slugs
    // keep the order in which they were asked for. Opening the watch leaves no entry.
    QStringList calls;
    // Not owned here: whoever asked for the watch holds it, and this pointer turns null when it is
    // destroyed, which is how a test sees that it was dropped.
    QPointer<RosterWatch> watch;
    // A gate holds its call until it is completed. A test that wants to hold a call puts a fresh,
    // uncompleted result in its place.
    SharedResult<> reconcileGate;
    SharedResult<> cloudGate;

    ScriptedRosterRepository()
    {
        // Both gates start open, so calls pass straight through unless a test says otherwise.
        reconcileGate.complete();
        cloudGate.complete();
    }

    // The device's side of a load: neither the gate nor the failure flag applies to it, so it can
    // answer while the cloud read is held.
    QCoro::Task<QList<QVariantMap>> loadStoredStudentsBySlugs(QStringList slugs) override
    {
        calls.append(QStringLiteral("stored ") + slugs.join(QLatin1Char(',')));
        if (databaseRows)
            co_return co_await CentreRosterRepository::loadStoredStudentsBySlugs(slugs);
        co_return QList(deviceRows);
    }
    QCoro::Task<QList<QVariantMap>> loadStudentsBySlugs(QStringList slugs) override
    {
        // Recorded before the gate, so a test can see that the read has begun while it is still
        // held.
        calls.append(QStringLiteral("bySlugs ") + slugs.join(QLatin1Char(',')));
        co_await cloudGate;
        // Looked at after the gate, so the flags in force when the call is released decide the
        // outcome.
        if (slugsFail)
            throw StateError(QStringLiteral("slug read failed"));
        // With database rows on, the "cloud" answer comes from the device's database as well, so
        // both reads agree with what is stored.
        if (databaseRows)
            co_return co_await CentreRosterRepository::loadStoredStudentsBySlugs(slugs);
        co_return QList(slugRows);
    }
    // Records the push and sends nothing.
    QCoro::Task<> syncStoredStudents(QStringList slugs, QString) override
    {
        calls.append(QStringLiteral("push ") + slugs.join(QLatin1Char(',')));
        co_return;
    }
    QCoro::Task<QList<QVariantMap>> loadRoster(QString centreId) override
    {
        calls.append(QStringLiteral("centre ") + centreId);
        if (centreFails)
            throw StateError(QStringLiteral("centre read failed"));
        // An unknown centre gives an empty list, not an error.
        co_return centreRows.value(centreId);
    }
    QCoro::Task<> reconcileCentreRoster(QString centreId) override
    {
        calls.append(QStringLiteral("reconcile ") + centreId);
        co_await reconcileGate;
    }
    std::unique_ptr<RosterWatch> watchRoster(QString) override
    {
        auto made = std::make_unique<RosterWatch>();
        // Noted before ownership passes to the caller, so tests can emit on the watch later.
        watch = made.get();
        return made;
    }
};

// Values keep their QVariant type, so numbers and booleans reach the row rules as such and not as
// text.
QVariantMap loadRow(std::initializer_list<std::pair<const char *, QVariant>> fields)
{
    QVariantMap row;
    for (const auto &[key, value] : fields)
        row.insert(QString::fromLatin1(key), value);
    return row;
}

// Uses the dashboard's own slug rule, so a row known only by "student_slug" is named too.
QStringList slugsOf(const StudentRows &rows)
{
    QStringList slugs;
    for (const StudentRow &row : rows)
        slugs.append(InstitutionDashboardState::studentSlug(*row));
    return slugs;
}

// Finishes at once, so the reload that follows arriving learners does no work in these tests.
QCoro::Task<> noRosterReload()
{
    co_return;
}

// Reports the end of a refresh through a result the caller can poll. The copies share one state,
// so completing this one is seen by the caller. If the refresh throws, the result is never
// completed.
QCoro::Task<> refreshWithFeedback(InstitutionDashboardState *state, SharedResult<> finished)
{
    co_await state->dashboardStudents().refreshStudentsByFranchise(false, true);
    finished.complete();
}

// Names are "Backend " plus the slug, so a test can tell a backend name from a stored one.
QJsonArray backendLearners(const QStringList &slugs)
{
    QJsonArray list;
    for (const QString &slug : slugs)
        list.append(QJsonObject{{"slug", slug}, {"name", QStringLiteral("Backend ") + slug}, {"online_story", ""}});
    return list;
}
} // namespace

// Runs the loads against the scripted roster. Tests may change the session role, so init() saves
// it and cleanup() puts it back.
class InstitutionStudentsLoadTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<InstitutionDashboardFixture> m_fixture;
    std::unique_ptr<ScriptedRosterRepository> m_roster;
    // Empty if no role was stored, in which case cleanup() removes the key instead of writing one.
    std::optional<QString> m_savedRole;

    InstitutionDashboardFixture &fixture() { return *m_fixture; }

    // Replaces the answer for later requests; it can be called again in the middle of a test to
    // change what the next load gets.
    void serveLearners(const QStringList &slugs)
    {
        fixture().backend().overrideRoute("GET", QStringLiteral("/v1/app/students"), FakeReply::json(backendLearners(slugs)));
    }

    InstitutionDashboardState *openSettled()
    {
        InstitutionDashboardState *state = fixture().open(QVariantMap{{"franchiseId", "C1"}})->state();
        if (!QTest::qWaitFor([state] { return state->initialDataLoaded(); }, 60000))
            return nullptr;
        return state;
    }

private Q_SLOTS:
    void init()
    {
        m_roster = std::make_unique<ScriptedRosterRepository>();
        m_savedRole = Preferences::instance().getString(QStringLiteral("session_role"));
        // Installed as a plain pointer, with ownership kept in m_roster, and done before the
        // fixture exists so that no load can reach another repository.
        CentreRosterRepository::setInstanceForTesting(m_roster.get());
        m_fixture = std::make_unique<InstitutionDashboardFixture>();
        fixture().options().rosterReloadAfterStudents = [] { return noRosterReload(); };
        fixture().options().rosterRefreshDelay = std::chrono::milliseconds(1);
    }

    void cleanup()
    {
        // The order matters: the dashboard goes first, since it may still use the roster, then the
        // installed pointer is cleared, and only then is the roster freed.
        m_fixture.reset();
        if (m_savedRole)
            Preferences::instance().setString(QStringLiteral("session_role"), *m_savedRole);
        else
            Preferences::instance().remove(QStringLiteral("session_role"));
        CentreRosterRepository::setInstanceForTesting(nullptr);
        m_roster.reset();
    }

    // Calls the static row helpers directly, without opening a dashboard.
    void rowRules()
    {
        // Merge: blank backend lesson values keep the stored ones; other backend values win.
        const QVariantMap merged = InstitutionDashboardState::mergeStudentRows(
            loadRow({{"slug", "kid-1"}, {"name", "Stored"}, {"online_story", "story-7"}, {"stored_only", 1},
                     {"online_level", "   "}}),
            loadRow({{"slug", "kid-1"}, {"name", "Backend"}, {"online_story", "  "}, {"online_level", "4"}}));
        QCOMPARE(merged.value("online_story").toString(), QStringLiteral("story-7"));
        QCOMPARE(merged.value("name").toString(), QStringLiteral("Backend"));
        QCOMPARE(merged.value("stored_only").toInt(), 1);
        // Only a blank on the backend's side gives way. Here the stored level is blank and the
        // backend sends "4", so "4" wins.
        QCOMPARE(merged.value("online_level").toString(), QStringLiteral("4"));

        // Text is matched without regard to case, and "online" counts as true. An unknown word or
        // a null value gives no answer at all, which is kept apart from false.
        const struct
        {
            QVariant value;
            std::optional<bool> result;
        } bools[] = {{1, true},           {QStringLiteral("TRUE"), true}, {QStringLiteral("online"), true},
                     {QStringLiteral("n"), false}, {QStringLiteral("maybe"), std::nullopt}, {0.0, false},
                     {QVariant(), std::nullopt}};
        for (const auto &row : bools)
            QCOMPARE(InstitutionDashboardState::coerceBool(row.value), row.result);

        // "y" in this field is a flag and not a slug, so the row selects itself and its own
        // "student_slug" is returned.
        const QVariantMap named = loadRow({{"student_slug", "kid-9"}, {"selected_online_student", "y"}});
        QCOMPARE(InstitutionDashboardState::guardianSelectedSlugFromRow(named), std::optional<QString>("kid-9"));
        // Here the field names another learner. The slug comes back as written, "KID-2", yet the
        // flag check below matches it with "kid-2"; "kid-3" gets false because someone else is
        // named, and a row with no selection field gives no answer.
        const QVariantMap other = loadRow({{"slug", "kid-3"}, {"selected_student_slug", "KID-2"}});
        QCOMPARE(InstitutionDashboardState::guardianSelectedSlugFromRow(other), std::optional<QString>("KID-2"));
        QCOMPARE(InstitutionDashboardState::guardianSelectionFlag(other, "kid-2"), std::optional<bool>(true));
        QCOMPARE(InstitutionDashboardState::guardianSelectionFlag(other, "kid-3"), std::optional<bool>(false));
        QCOMPARE(InstitutionDashboardState::guardianSelectionFlag(loadRow({{"slug", "a"}}), "a"), std::nullopt);
    }

    void backendLearnersMergeWithStoredRows()
    {
        // Served in the order b, a, c so that the list order shows which rows were stored: only
        // kid-a is, and it moves to the front.
        QJsonArray learners = backendLearners({"kid-b", "kid-a", "kid-c"});
        // Known by "student_slug" alone: no stored row can answer it.
        learners.append(QJsonObject{{"student_slug", "kid-z"}, {"name", "Zed"}});
        fixture().backend().overrideRoute("GET", QStringLiteral("/v1/app/students"), FakeReply::json(learners));
        m_roster->slugRows = {loadRow({{"slug", "kid-a"}, {"name", "Stored A"}, {"online_story", "story-7"}, {"stored_only", "x"}})};
        LogCapture log;
        InstitutionDashboardState *state = openSettled();
        QVERIFY(state);
        // Stored rows first, merged; then the backend learners not stored, in backend order.
        QCOMPARE(slugsOf(state->students()), (QStringList{"kid-a", "kid-b", "kid-c", "kid-z"}));
        const QVariantMap a = *state->students().first();
        QCOMPARE(a.value("name").toString(), QStringLiteral("Backend kid-a"));
        QCOMPARE(a.value("online_story").toString(), QStringLiteral("story-7"));
        QCOMPARE(a.value("stored_only").toString(), QStringLiteral("x"));
        QCOMPARE(state->dashboardStudents().apiStudentSlugs(), (QSet<QString>{"kid-a", "kid-b", "kid-c", "kid-z"}));
        QVERIFY(!state->dashboardStudents().studentsNotice());
        QVERIFY(m_roster->calls.contains(QStringLiteral("bySlugs kid-b,kid-a,kid-c,kid-z")));
        QVERIFY(log.contains(QStringLiteral("💾 Institution dashboard upserted 4/4 students")));
        // slugRows lacks kid-b and kid-c too, yet only kid-z is reported, so the warning does not
        // go by the scripted slug rows.
        QVERIFY(log.contains(QStringLiteral("⚠️ Dashboard missing 1 students locally: kid-z")));
        QVERIFY(state->studentsProviders().institutionStudentsSourceProvider().value() == state->students());

        // No stored rows for the backend learners: copies of the backend records, in backend order.
        m_roster->slugRows.clear();
        // With no stored row to put first, kid-a falls back to second place, where the backend
        // lists it.
        awaitTask(state->dashboardStudents().loadStudentsByFranchise());
        QCOMPARE(slugsOf(state->students()), (QStringList{"kid-b", "kid-a", "kid-c", "kid-z"}));
        QCOMPARE(state->students().first()->value("name").toString(), QStringLiteral("Backend kid-b"));
    }

    void deviceRowsShowWhileTheCloudIsRead()
    {
        serveLearners({"kid-a", "kid-b"});
        InstitutionDashboardState *state = openSettled();
        QVERIFY(state);
        // The two sources differ only in the story, so the story shown tells which of them the
        // list was built from. kid-b is in neither and comes from the backend's answer.
        m_roster->deviceRows = {loadRow({{"slug", "kid-a"}, {"name", "A"}, {"online_story", "device-story"}})};
        m_roster->slugRows = {loadRow({{"slug", "kid-a"}, {"name", "A"}, {"online_story", "cloud-story"}})};
        // Replaced after the dashboard has opened, so only the load started below is held.
        m_roster->cloudGate = SharedResult<>();
        // Launched and not awaited, because it cannot end until the gate is completed further
        // down.
        ErrorZone::launch(state->dashboardStudents().loadStudentsByFranchise());
        // Shown from the device's rows while the cloud roster has not answered.
        QTRY_COMPARE(state->students().first()->value("online_story").toString(), QStringLiteral("device-story"));
        QCOMPARE(slugsOf(state->students()), (QStringList{"kid-a", "kid-b"}));
        QVERIFY(m_roster->calls.contains(QStringLiteral("bySlugs kid-a,kid-b")));
        m_roster->cloudGate.complete();
        QTRY_COMPARE(state->students().first()->value("online_story").toString(), QStringLiteral("cloud-story"));
        QCOMPARE(slugsOf(state->students()), (QStringList{"kid-a", "kid-b"}));
    }

    // A reload that gets the same answer shows the same rows and pushes nothing; a change to the
    // stored learners over another connection between loads shows.
    void reloadSeesWhatChangedElsewhere()
    {
        serveLearners({"kid-a", "kid-b", "kid-c"});
        m_roster->databaseRows = true;
        InstitutionDashboardState *state = openSettled();
        QVERIFY(state);
        // Copies the maps themselves; keeping the shared rows would let a later change alter the
        // saved list as well.
        const auto rowsOf = [state] {
            QList<QVariantMap> rows;
            for (const StudentRow &row : state->students())
                rows.append(*row);
            return rows;
        };
        // The first push must have been recorded before the calls are cleared, or it could arrive
        // later and look like a push by the reload.
        QTRY_VERIFY(m_roster->calls.contains(QStringLiteral("push kid-a,kid-b,kid-c")));
        const QList<QVariantMap> loaded = rowsOf();
        QCOMPARE(slugsOf(state->students()), (QStringList{"kid-a", "kid-b", "kid-c"}));

        m_roster->calls.clear();
        awaitTask(state->dashboardStudents().loadStudentsByFranchise());
        QCOMPARE(rowsOf(), loaded);
        QVERIFY2(m_roster->calls.filter(QStringLiteral("push")).isEmpty(), qPrintable(m_roster->calls.join(" | ")));

        // Changes the database over the fixture's second connection: kid-b is gone and kid-a has a
        // new story. The reload must store kid-b again, keep the story, and push kid-b alone.
        QVERIFY(fixture().side().exec(QStringLiteral("DELETE FROM students WHERE slug = 'kid-b'")));
        QVERIFY(fixture().side().exec(QStringLiteral("UPDATE students SET online_story = 'FOX' WHERE slug = 'kid-a'")));
        awaitTask(state->dashboardStudents().loadStudentsByFranchise());
        QCOMPARE(slugsOf(state->students()), (QStringList{"kid-a", "kid-b", "kid-c"}));
        // The backend sends no story: the stored one shows.
        QCOMPARE(state->students().first()->value("online_story").toString(), QStringLiteral("FOX"));
        // The learner stored again goes to the cloud roster again.
        QTRY_VERIFY(m_roster->calls.contains(QStringLiteral("push kid-b")));
        // kid-b was put back once and nobody was duplicated.
        QCOMPARE(fixture().side().value(QStringLiteral("SELECT COUNT(*) FROM students")).toInt(), 3);
    }

    void onlyTheNewestOfTwoLoadsApplies()
    {
        serveLearners({});
        InstitutionDashboardState *state = openSettled();
        QVERIFY(state);
        const QString path = QStringLiteral("/v1/app/students");
        // Opening the dashboard has already made requests, so only the difference is checked.
        const int requests = fixture().backend().requestCount("GET", path);
        // The first load's answer waits until the second load has ended.
        fixture().backend().overrideRoute("GET", QStringLiteral("/v1/app/students"),
                                          FakeReply::json(backendLearners({"old-1"})).heldUntilReleased());
        ErrorZone::launch(state->dashboardStudents().loadStudentsByFranchise());
        // The first request must have reached the backend before the route changes; otherwise it
        // could be answered with "new-1".
        QTRY_COMPARE(fixture().backend().heldCount(), 1);
        serveLearners({"new-1"});
        awaitTask(state->dashboardStudents().loadStudentsByFranchise());
        QCOMPARE(fixture().backend().requestCount("GET", path), requests + 2);
        QCOMPARE(slugsOf(state->students()), QStringList{"new-1"});
        QCOMPARE(state->dashboardStudents().apiStudentSlugs(), QSet<QString>{"new-1"});

        // The older load still records its backend learners, and applies nothing else.
        QCOMPARE(fixture().backend().releaseHeld(), 1);
        // The slugs go back to "old-1" while the shown list stays at "new-1": the late answer
        // updates the one and not the other.
        QTRY_COMPARE(state->dashboardStudents().apiStudentSlugs(), QSet<QString>{"old-1"});
        QCOMPARE(slugsOf(state->students()), QStringList{"new-1"});
        QVERIFY(!state->dashboardStudents().studentsNotice());
    }

    // What a person types while the learners load filters the list that comes; a new load starts
    // from an empty search.
    void searchTypedDuringTheLoadStays()
    {
        serveLearners({"kid-a"});
        InstitutionDashboardState *state = openSettled();
        QVERIFY(state);
        InstitutionStudentsProviders &providers = state->studentsProviders();
        // Set at once and not deferred, so there is a search text for the new load to clear.
        state->dashboardStudents().setInstitutionStudentsSearchQuery(QStringLiteral("before"), false);
        fixture().backend().overrideRoute("GET", QStringLiteral("/v1/app/students"),
                                          FakeReply::json(backendLearners({"kid-a", "kid-b"})).heldUntilReleased());
        m_roster->slugRows.clear();
        SharedResult<> loaded;
        // The lambda captures nothing and takes what it needs as parameters. Parameters are copied
        // into the coroutine's frame, while captures would live in the lambda object, which is
        // gone after this statement although the coroutine is still waiting.
        ErrorZone::launch([](InstitutionDashboardState *dashboard, SharedResult<> done) -> QCoro::Task<> {
            co_await dashboard->dashboardStudents().loadStudentsByFranchise();
            done.complete();
        }(state, loaded));
        QTRY_COMPARE(fixture().backend().heldCount(), 1);
        // The load's reset must be over before the text is typed, or it would wipe the new text
        // too.
        QTRY_COMPARE(providers.institutionStudentsSearchQueryProvider().value(), QString());
        state->dashboardStudents().filterStudents(QStringLiteral("kid-b"));
        QCOMPARE(fixture().backend().releaseHeld(), 1);
        QTRY_VERIFY(loaded.isDone());
        QCOMPARE(providers.institutionStudentsSearchQueryProvider().value(), QStringLiteral("kid-b"));
        QCOMPARE(slugsOf(state->students()), (QStringList{"kid-a", "kid-b"}));
        // The full list holds both learners; the text typed during the load narrows only the
        // filtered one.
        QCOMPARE(slugsOf(providers.institutionFilteredStudentsProvider().value()), QStringList{"kid-b"});
    }

    // A learner can be chosen by a flag on its own row or by being named in another row. A flag
    // wins over a name, and of two flags the later row wins.
    void guardianSelection_data()
    {
        QTest::addColumn<QJsonArray>("learners");
        QTest::addColumn<QString>("chosen");
        const QJsonObject a{{"slug", "kid-1"}, {"online_selected", "yes"}};
        const QJsonObject b{{"slug", "kid-3"}, {"selected_student_slug", "kid-2"}};
        QTest::newRow("flagged beats named") << QJsonArray{a, b} << "kid-1";
        // kid-2 is not among the learners served, so a named slug is taken without a row to match
        // it.
        QTest::newRow("named without a flag") << QJsonArray{QJsonObject{{"slug", "kid-1"}}, b} << "kid-2";
        QTest::newRow("two flagged: the later")
            << QJsonArray{a, QJsonObject{{"slug", "kid-4"}, {"guardian_selected_online", true}}} << "kid-4";
        QTest::newRow("y names the row itself")
            << QJsonArray{QJsonObject{{"student_slug", "kid-9"}, {"selected_online_student", "y"}}} << "kid-9";
    }

    void guardianSelection()
    {
        QFETCH(QJsonArray, learners);
        QFETCH(QString, chosen);
        serveLearners({});
        InstitutionDashboardState *state = openSettled();
        QVERIFY(state);
        // Set after the dashboard has opened, so the load has to take up the role when it runs.
        // The capital letter shows that case does not matter.
        Preferences::instance().setString(QStringLiteral("session_role"), QStringLiteral("Guardian"));
        fixture().backend().overrideRoute("GET", QStringLiteral("/v1/app/students"), FakeReply::json(learners));
        LogCapture log;
        awaitTask(state->dashboardStudents().loadStudentsByFranchise());
        QVERIFY(state->dashboardStudents().guardianView());
        QCOMPARE(state->dashboardStudents().guardianSelectedSlug(), std::optional<QString>(chosen));
        QVERIFY(log.contains(QStringLiteral("🎯 Guardian selected student: ") + chosen));
        QVERIFY(!state->dashboardStudents().studentsNotice());

        // No learners for the guardian: an empty list with the notice.
        serveLearners({});
        awaitTask(state->dashboardStudents().loadStudentsByFranchise());
        QVERIFY(state->students().isEmpty());
        QCOMPARE(state->dashboardStudents().studentsNotice(), std::optional<QString>(QStringLiteral("No students linked to this guardian account online yet.")));
    }

    void emptyBackendFallsBackToTheCentresRows()
    {
        serveLearners({});
        // Stored under "C1", the centre the dashboard was opened with, which is the one asked when
        // the backend has no learners.
        m_roster->centreRows.insert("C1", {loadRow({{"slug", "stored-1"}, {"name", "S"}})});
        LogCapture log;
        InstitutionDashboardState *state = openSettled();
        QVERIFY(state);
        QTRY_COMPARE(slugsOf(state->students()), QStringList{"stored-1"});
        QVERIFY(log.contains(QStringLiteral("📦 Institution dashboard local fallback franchise_id=C1 count=1")));
    }

    void storedReadFailuresFallBack()
    {
        serveLearners({"kid-a"});
        // The backend does answer here; it is the read of the stored rows that throws, and the
        // load treats this as a failure of the whole API step.
        m_roster->slugsFail = true;
        // The session's centre comes first after a backend failure.
        m_roster->centreRows.insert("c1", {loadRow({{"slug", "stored-1"}, {"name", "S"}})});
        LogCapture log;
        InstitutionDashboardState *state = openSettled();
        QVERIFY(state);
        QTRY_COMPARE(slugsOf(state->students()), QStringList{"stored-1"});
        QCOMPARE(state->dashboardStudents().studentsNotice(), std::optional<QString>(QStringLiteral("Offline mode — showing last synced students.")));
        QVERIFY(log.contains(QStringLiteral("❌ Failed to load students from API: ")));

        // Both reads fail: an empty list, no notice, loading over.
        m_roster->centreFails = true;
        // The refresh may throw, which would end the test before its checks; what matters is the
        // state it leaves behind.
        try {
            awaitTask(state->dashboardStudents().refreshStudentsByFranchise());
        } catch (...) {
            // The centre read fails in the refresh's own step as well.
        }
        QTRY_VERIFY(log.contains(QStringLiteral("❌ Failed to load local students: ")));
        // The rows and the offline notice from the earlier load must not linger once both reads
        // have failed.
        QVERIFY(state->students().isEmpty());
        QVERIFY(!state->dashboardStudents().studentsNotice());
        QVERIFY(!state->studentsProviders().institutionStudentsLoadingProvider().value());
    }

    void streamedRowsReplaceTheList()
    {
        serveLearners({});
        m_roster->centreRows.insert("C1", {loadRow({{"slug", "zed"}, {"name", "Zed"}}), loadRow({{"slug", "amy"}, {"name", "amy"}})});
        LogCapture log;
        InstitutionDashboardState *state = openSettled();
        QVERIFY(state);
        // The watch may be opened only after the first load, so it is waited for before anything
        // is emitted on it.
        QTRY_VERIFY(m_roster->watch);
        QVERIFY(state->dashboardStudents().apiStudentSlugs().isEmpty());

        // No backend learners: an empty event shows the current rows again, by name.
        Q_EMIT m_roster->watch->changed({});
        // "amy" comes before "Zed" although it was stored second. Sorting by character code would
        // put the capital Z first, so case is ignored. The list is read right after the signal, so
        // events are applied at once.
        QCOMPARE(slugsOf(state->students()), (QStringList{"amy", "zed"}));
        Q_EMIT m_roster->watch->changed({loadRow({{"slug", "bob"}, {"name", "Bob"}})});
        QCOMPARE(slugsOf(state->students()), QStringList{"bob"});

        // A failure is logged and the watch stays in use: the next event still replaces the list.
        Q_EMIT m_roster->watch->failed(QStringLiteral("stream broke"));
        QVERIFY(log.contains(QStringLiteral("⚠️ live centre roster watch failed: stream broke")));
        QVERIFY(m_roster->watch);
        Q_EMIT m_roster->watch->changed({loadRow({{"slug", "cat"}, {"name", "Cat"}})});
        QCOMPARE(slugsOf(state->students()), QStringList{"cat"});

        // With backend learners, an empty event keeps only their current rows.
        serveLearners({"amy"});
        m_roster->slugRows = {loadRow({{"slug", "amy"}, {"name", "amy"}})};
        awaitTask(state->dashboardStudents().loadStudentsByFranchise());
        QCOMPARE(slugsOf(state->students()), QStringList{"amy"});
        Q_EMIT m_roster->watch->changed({loadRow({{"slug", "dan"}, {"name", "Dan"}})});
        // amy is not in the event but is kept, because the backend named her; dan is added beside
        // her. With no backend learners, the same kind of event replaced the whole list.
        QCOMPARE(slugsOf(state->students()), (QStringList{"amy", "dan"}));
        Q_EMIT m_roster->watch->changed({});
        QCOMPARE(slugsOf(state->students()), QStringList{"amy"});

        // Closing the dashboard drops the watch.
        fixture().navigator().replaceAll(new QWidget());
        QTRY_VERIFY(!m_roster->watch);
    }

    // The confirmation must wait for the reconciliation: with the gate held there is no message,
    // and once it is completed the refresh ends and the message appears.
    void refreshConfirmsAfterTheReconciliation()
    {
        serveLearners({"kid-a"});
        InstitutionDashboardState *state = openSettled();
        QVERIFY(state);
        m_roster->reconcileGate = SharedResult<>();
        SharedResult<> done;
        ErrorZone::launch(refreshWithFeedback(state, done));
        QTRY_VERIFY(m_roster->calls.contains(QStringLiteral("reconcile C1")));
        QCOMPARE(fixture().navigator().snackBarMessage(), QString());
        // Added while the reconciliation is held, so a centre read made after it finds the
        // learner.
        m_roster->centreRows.insert("C1", {loadRow({{"slug", "kid-a"}, {"name", "A"}})});
        m_roster->reconcileGate.complete();
        QTRY_VERIFY(done.isDone());
        QCOMPARE(fixture().navigator().snackBarMessage(), QStringLiteral("Students saved and synced"));
    }
};

// As the class is declared in this .cpp, its moc output is included after it.
KESTROVA_WIDGET_TEST_MAIN(InstitutionStudentsLoadTest)
#include "institution_students_load_test.moc"
