/*
 * Tests how the dashboard facade gets home tasks: from the node API, cached for a short time per
 * account, or from the tenant's cloud assignments merged with the device's catch-ups when that API
 * fails. Fake HTTP, Firebase and Firestore services share one backend, whose request counts tell a
 * cached answer from a fresh read. The later tests need no server; they cover the merge rules, the
 * refresh state object and the rules for lessons and notices. init() builds the account and
 * default routes, and cleanup() clears the global session state again.
 */
#include "app_config_override.h"
#include "await_task.h"
#include "local/fake_backend.h"
#include "local/fake_family_service.h"
#include "family_sign_in.h"
#include "parent_dashboard_failure.h"
#include "local/fake_firebase.h"
#include "local/fake_firestore.h"
#include "test_environment.h"

#include "backend/app_contract/kestrova_firestore_store.h"
#include "backend/app_contract/kestrova_repository.h"
#include "core/app_exception.h"
#include "core/clock.h"
#include "features/notifications/inbox/parent_notification_rules.h"
#include "features/family/public/parent_dashboard/home_lesson_state.h"
#include "features/family/public/parent_dashboard/parent_dashboard_facade.h"
#include "features/family/public/parent_dashboard/parent_dashboard_refresh.h"
#include "platform/firebase/firebase_auth.h"
#include "platform/firebase/firebase_firestore_codec.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "backend/tenant/active_tenant_store.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The list path, and also the prefix of the route that marks one assignment as viewed.
const QString kAssignments = QStringLiteral("/v1/app/catchup-assignments");

// The centre's catch-ups as this device knows them.
class DeviceCatchups : public KestrovaRepository
{
public:
    // Tests change these two fields after the facade is built; it holds the same object through a
    // shared pointer, so the next load sees the change.
    QList<Catchup> catchups;
    bool fail = false;

    QCoro::Task<DashboardSnapshot> loadInstitutionDashboard(QString, QString) override { co_return DashboardSnapshot(); }
    QCoro::Task<QList<Catchup>> loadCatchups() override
    {
        // Thrown inside a coroutine, so the error is kept in the task and reaches whoever awaits
        // it.
        if (fail)
            throw StateError(QStringLiteral("device store broken"));
        QList<Catchup> copy = catchups; // a member named in co_return would be moved out
        co_return copy;
    }
};

// Without a status the record leaves it open, and the fallback test expects such a catch-up to
// come out as assigned.
Catchup catchup(const QString &id, const QString &slug, const QString &day, std::optional<QString> status = std::nullopt)
{
    Catchup::Fields fields;
    fields.id = id;
    fields.studentSlug = slug;
    fields.day = day;
    fields.slot = QStringLiteral("09:00");
    fields.target = QStringLiteral("home");
    fields.status = status;
    return Catchup(fields);
}

// Keeps the order of the tasks, so comparing the ids checks the order too.
QStringList idsOf(const QList<QVariantMap> &tasks)
{
    QStringList ids;
    for (const QVariantMap &task : tasks)
        ids << task.value(QStringLiteral("id")).toString();
    return ids;
}

// The gate is taken by value, so the coroutine keeps its own copy while suspended. Copies share
// one state: when the test completes its gate, the waiting task goes on.
QCoro::Task<> succeedAfter(SharedResult<> gate) { co_await gate; }
QCoro::Task<> failAfter(SharedResult<> gate)
{
    co_await gate;
    throw StateError(QStringLiteral("load failed"));
}

} // namespace

class ParentHomeTasksTest : public QObject
{
    Q_OBJECT

    FakeBackend m_backend;
    // Both fakes are built on m_backend, so it must stay declared before them.
    FakeFirebase m_firebase{m_backend};
    FakeFirestore m_firestore{m_backend};
    SecureStorage m_secure;
    QTemporaryDir m_dir;
    // Counts up for each test, giving every one its own tenant preferences file in the shared
    // directory.
    int m_files = 0;
    // ActiveTenantStore is given a bare pointer to this, so it must live until cleanup() has reset
    // the store.
    std::unique_ptr<Preferences> m_tenantPrefs;
    std::unique_ptr<SessionManager> m_manager;
    std::shared_ptr<DeviceCatchups> m_device;

    // Wires in the device catch-ups and leaves the other parts at their defaults.
    std::unique_ptr<ParentDashboardFacade> facade()
    {
        ParentDashboardFacade::Parts parts;
        parts.dashboardData = m_device;
        return std::make_unique<ParentDashboardFacade>(std::move(parts));
    }

    // Counts reads of the list since init(). Calls that mark a task as viewed are not included.
    int assignmentReads() const { return m_backend.requestCount("GET", kAssignments); }

    void seedCloudAssignment(const QString &id, const QVariantMap &data)
    {
        // The fallback looks under the tenant t1, so a record seeded under another tenant would
        // not turn up in the merged list.
        m_firestore.seedDocument({QStringLiteral("tenants"), QStringLiteral("t1"), QStringLiteral("catchupAssignments"), id},
                                 FirestoreCodec::encodeFields(data));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(FakeFirestore::writeFirebaseConfig());
    }

    void init()
    {
        m_backend.reset();
        m_firebase.clear();
        m_firestore.clear();
        // Starts from the current config and changes the origin before connectApp() receives it,
        // so that API and Firestore calls both end at the fake backend.
        AppConfig::Values values = AppConfig::values();
        values.cloudApiOrigin = m_backend.baseUrl().toString();
        m_firestore.connectApp(values, m_backend);
        // The keychain outlives the test objects, so a Firebase user stored earlier is removed
        // before the sign-in.
        awaitTask(SecureStorage().remove(FirebaseAuth::kCurrentUserKey));
        KestrovaFirestoreStore::resetForTesting();
        m_tenantPrefs = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("tenant-%1.ini").arg(++m_files)));
        ActiveTenantStore::resetForTesting(m_tenantPrefs.get());
        // The default answer is one assigned task. Tests that need another answer replace it with
        // overrideRoute().
        m_backend.route("GET", kAssignments,
                        FakeReply::json(QJsonArray{QJsonObject{{"id", "a1"}, {"studentSlug", "s1"}, {"status", "assigned"}}}));
        m_backend.route("POST", kAssignments + QStringLiteral("/a1/viewed"), FakeReply::json(QJsonObject{}));
        m_manager = signInFamilyTestSession(m_secure);
        m_device = std::make_shared<DeviceCatchups>();
        // The clock is pinned, so the age of a cached answer changes only when a test advances it.
        Clock::setNow(QDateTime(QDate(2026, 3, 2), QTime(10, 0)));
    }

    void cleanup()
    {
        Clock::reset();
        SessionScopeChanges::resetForTesting();
        // The runtime is cleared before the manager behind the session is destroyed, so it is not
        // left pointing at a dead object.
        SessionRuntime::resetForTesting();
        m_manager.reset();
        KestrovaSessionAuth::resetForTesting();
        ActiveTenantStore::resetForTesting();
    }

    void cachedPerAccount_data()
    {
        QTest::addColumn<QString>("between"); // what happens between the two reads
        QTest::addColumn<int>("requests");

        // The column counts both reads together: 1 means the second came from the cache, 2 that it
        // went to the server. The lifetime lies between the 29 s and 31 s rows, and a view or an
        // account change ends it early.
        QTest::newRow("within 30 s") << "wait 29 s" << 1;
        QTest::newRow("forced") << "force" << 2;
        QTest::newRow("after 31 s") << "wait 31 s" << 2;
        QTest::newRow("after a view") << "view" << 2;
        QTest::newRow("after an account change") << "revision" << 2;
    }

    void cachedPerAccount()
    {
        QFETCH(QString, between);
        QFETCH(int, requests);

        auto dashboard = facade();
        QCOMPARE(idsOf(awaitTask(dashboard->fetchIdentityHomeTasks()).tasks), QStringList{"a1"});
        // Four texts are matched by name; the last branch takes what is left, which is the account
        // change. A mistyped row would therefore run as one.
        bool force = false;
        if (between == QLatin1String("wait 29 s"))
            Clock::advance(29000);
        else if (between == QLatin1String("wait 31 s"))
            Clock::advance(31000);
        else if (between == QLatin1String("force"))
            force = true;
        else if (between == QLatin1String("view"))
            awaitTask(dashboard->markHomeTaskViewed(QStringLiteral("a1")));
        else
            SessionScopeChanges::sessionChanged(true);
        // Both reads give the same ids, so the request count below is what tells them apart.
        QCOMPARE(idsOf(awaitTask(dashboard->fetchIdentityHomeTasks(force)).tasks), QStringList{"a1"});
        QCOMPARE(assignmentReads(), requests);
    }

    void withoutScopeNothingIsCached()
    {
        // With no session there is no account to file an answer under, so two reads in a row make
        // two requests although the clock stands still.
        SessionRuntime::resetForTesting();
        auto dashboard = facade();
        awaitTask(dashboard->fetchIdentityHomeTasks());
        awaitTask(dashboard->fetchIdentityHomeTasks());
        QCOMPARE(assignmentReads(), 2);
    }

    void concurrentReadsShareOneLoad()
    {
        // Held so that the first load is still running when the second read begins.
        m_backend.overrideRoute("GET", kAssignments, FakeReply::json(QJsonArray{QJsonObject{{"id", "a1"}}}).heldUntilReleased());
        auto dashboard = facade();
        SharedResult<HomeTasksResponse> first;
        SharedResult<HomeTasksResponse> second;
        // Starts the read without blocking. awaitTask() would wait for the held answer and the
        // second read would never overlap the first.
        feedSharedResult(dashboard->fetchIdentityHomeTasks(), first);
        feedSharedResult(dashboard->fetchIdentityHomeTasks(), second);
        QVERIFY(detail::spinUntil([&] { return m_backend.heldCount() == 1; }, 10000));
        m_backend.releaseHeld();
        QVERIFY(detail::spinUntil([&] { return first.isDone() && second.isDone(); }, 10000));
        QCOMPARE(idsOf(second.get().tasks), QStringList{"a1"});
        QCOMPARE(assignmentReads(), 1);
    }

    void disposedFacadeRefuses()
    {
        auto dashboard = facade();
        awaitTask(dashboard->fetchIdentityHomeTasks());
        dashboard->dispose();
        // The answer fetched just before is still fresh, yet a disposed facade refuses to hand it
        // out, and no request is sent.
        QCOMPARE(dashboardFailureOf(dashboard->fetchIdentityHomeTasks()), QStringLiteral("Parent dashboard is disposed"));
        QCOMPARE(assignmentReads(), 1);
    }

    // Disposal cancels the load in flight: it fails instead of falling back to the device.
    void disposeCancelsTheLoad()
    {
        m_backend.overrideRoute("GET", kAssignments, FakeReply::json(QJsonArray{QJsonObject{{"id", "a1"}}}).heldUntilReleased());
        // Something for the fallback to find: if the cancelled load fell back to the device, the
        // read would succeed with c1 and the exception check would fail.
        m_device->catchups = {catchup(QStringLiteral("c1"), QStringLiteral("s1"), QStringLiteral("2026-03-01"))};
        auto dashboard = facade();
        SharedResult<HomeTasksResponse> read;
        feedSharedResult(dashboard->fetchIdentityHomeTasks(), read);
        QVERIFY(detail::spinUntil([&] { return m_backend.heldCount() == 1; }, 10000));
        dashboard->dispose();
        // The read must end while the server's answer is still held, so disposal does not wait for
        // the network.
        QVERIFY(detail::spinUntil([&] { return read.isDone(); }, 10000));
        QVERIFY_THROWS_EXCEPTION(std::exception, read.get());
        m_backend.releaseHeld();
    }

    void viewFailureReachesCaller()
    {
        // An id with a slash tests the encoding. It must travel as "a%2Fb", one path segment,
        // while the fake matches the route in its decoded form.
        m_backend.overrideRoute("POST", kAssignments + QStringLiteral("/a/b/viewed"), FakeReply::json(QJsonObject{}, 500));
        auto dashboard = facade();
        awaitTask(dashboard->fetchIdentityHomeTasks());
        QVERIFY(!dashboardFailureOf(dashboard->markHomeTaskViewed(QStringLiteral("a/b"))).isEmpty());
        // Read before the next fetch, which would become the last request.
        QCOMPARE(m_backend.lastRequest().rawPath, QByteArray("/v1/app/catchup-assignments/a%2Fb/viewed"));
        awaitTask(dashboard->fetchIdentityHomeTasks());
        // The clock has not moved, so the second read shows that a failed view drops the cached
        // list as well.
        QCOMPARE(assignmentReads(), 2);
    }

    void nodeRecordsNormalised()
    {
        // The first record mixes spellings and leaves gaps: its day and slot come from the
        // payload, which wins over the top-level day "x", and the blank status, type and title get
        // defaults. The second brings its own values in either spelling, and those must be kept.
        m_backend.overrideRoute(
            "GET", kAssignments,
            FakeReply::json(QJsonDocument::fromJson(R"([
                {"id": "a1", "student_slug": " s1 ", "status": "  ", "payload": {"day": "2026-03-03", "slot": "10:00"}, "day": "x"},
                {"id": "a2", "studentSlug": "s2", "status": "sent", "taskType": "quiz", "title": "Fractions",
                 "viewed_at": "2026-03-01T08:00:00Z", "assignedAt": "2026-03-01T07:00:00Z", "notification_id": "n2"}
            ])").array()));
        auto dashboard = facade();
        const QList<QVariantMap> tasks = awaitTask(dashboard->fetchIdentityHomeTasks()).tasks;
        QCOMPARE(idsOf(tasks), (QStringList{"a1", "a2"}));
        const QVariantMap first = tasks.at(0);
        QCOMPARE(first.value("status").toString(), QStringLiteral("assigned"));
        // The slug is trimmed and written under both spellings, so readers of either key find it.
        QCOMPARE(first.value("student_slug").toString(), QStringLiteral("s1"));
        QCOMPARE(first.value("studentSlug").toString(), QStringLiteral("s1"));
        QCOMPARE(first.value("task_type").toString(), QStringLiteral("catchup_lesson"));
        QCOMPARE(first.value("title").toString(), QStringLiteral("Home lesson requested"));
        QCOMPARE(first.value("day").toString(), QStringLiteral("2026-03-03"));
        QCOMPARE(first.value("slot").toString(), QStringLiteral("10:00"));
        QCOMPARE(first.value("isNew").toBool(), false); // blank status and no flag: not waiting for the parent
        const QVariantMap second = tasks.at(1);
        QCOMPARE(second.value("task_type").toString(), QStringLiteral("quiz"));
        QCOMPARE(second.value("assigned_at").toString(), QStringLiteral("2026-03-01T07:00:00Z"));
        QCOMPARE(second.value("notification_id").toString(), QStringLiteral("n2"));
        // The second task has the status sent but also a viewed time, and is not new under either
        // spelling.
        QCOMPARE(second.value("is_new").toBool(), false);
        QCOMPARE(second.value("isNew").toBool(), false);
    }

    // The node API failing: the device's catch-ups, merged after the tenant's cloud assignments.
    void fallbackWhenNodeFails()
    {
        // A 503 sends the load to the fallback. No cloud assignments are seeded yet, so the first
        // result holds the device's records alone.
        m_backend.overrideRoute("GET", kAssignments, FakeReply::json(QJsonObject{{"message", "down"}}, 503));
        m_device->catchups = {catchup(QStringLiteral("c1"), QStringLiteral("s1"), QStringLiteral("2026-03-01")),
                              catchup(QStringLiteral("c2"), QStringLiteral("s2"), QStringLiteral("2026-03-01"),
                                      QStringLiteral("completed"))};
        auto dashboard = facade();
        QList<QVariantMap> tasks = awaitTask(dashboard->fetchIdentityHomeTasks()).tasks;
        QCOMPARE(idsOf(tasks), (QStringList{"c1", "c2"}));
        // A catch-up without a status becomes assigned and new, while the completed one is not
        // new.
        QCOMPARE(tasks.at(0).value("status").toString(), QStringLiteral("assigned"));
        QCOMPARE(tasks.at(0).value("isNew").toBool(), true);
        QCOMPARE(tasks.at(1).value("isNew").toBool(), false);
        QCOMPARE(tasks.at(0).value("payload").toMap().value("target").toString(), QStringLiteral("home"));

        seedCloudAssignment(QStringLiteral("t9"), {{"studentSlug", "s3"}, {"status", "assigned"}});
        seedCloudAssignment(QStringLiteral("c1"), {{"studentSlug", "s1"}, {"status", "viewed"}, {"assignedAt", "2026-03-01"}});
        // Forced, so that the records seeded above are read whatever the first call may have left
        // cached.
        tasks = awaitTask(dashboard->fetchIdentityHomeTasks(true)).tasks;
        // The cloud records come first, then what the device alone knows. c1 is in both: it keeps
        // its cloud position but takes the device's content.
        QCOMPARE(idsOf(tasks), (QStringList{"c1", "t9", "c2"}));
        QCOMPARE(tasks.at(0).value("status").toString(), QStringLiteral("assigned")); // equal times: the device wins

        // A broken device store does not spoil the read; the cloud assignments still come through.
        m_device->fail = true;
        QCOMPARE(idsOf(awaitTask(dashboard->fetchIdentityHomeTasks(true)).tasks), (QStringList{"c1", "t9"}));
    }

    void mergeTable_data()
    {
        QTest::addColumn<QString>("tenant");
        QTest::addColumn<QString>("local");
        QTest::addColumn<QStringList>("titles");

        // "A1" under id and "a1" under assignmentId are the same task, as ids ignore case. The
        // device's copy is 1 ms later and takes the cloud record's place in front of the other
        // one.
        QTest::newRow("later local replaces")
            << R"([{"id":"A1","title":"cloud","assigned_at":"2026-03-01T10:00:00Z"},{"id":"b","title":"other"}])"
            << R"([{"assignmentId":"a1","title":"device","assigned_at":"2026-03-01T10:00:00.001Z"}])"
            << QStringList{"device", "other"};
        // There is no assigned_at here, so created_at decides which copy is later.
        QTest::newRow("earlier local loses")
            << R"([{"id":"a1","title":"cloud","created_at":"2026-03-02T10:00:00Z"}])"
            << R"([{"id":"a1","title":"device","created_at":"2026-03-01T10:00:00Z"}])" << QStringList{"cloud"};
        QTest::newRow("equal times: local wins")
            << R"([{"id":"a1","title":"cloud","assigned_at":"2026-03-01T10:00:00.9Z"}])"
            << R"([{"id":"a1","title":"device","assigned_at":"2026-03-01T10:00:00.9Z"}])" << QStringList{"device"};
        // "soon" and a missing time both count as 0, which makes a tie, and ties go to the device.
        QTest::newRow("unparsable time counts as zero")
            << R"([{"id":"a1","title":"cloud","assigned_at":"soon"}])" << R"([{"id":"a1","title":"device"}])"
            << QStringList{"device"};
        // Without ids, student, day, slot, type and title identify the task. Trimmed and
        // lower-cased, both sides give "s1|mon|9|catchup_lesson|read", wherever the value stood.
        QTest::newRow("id-less records differing in case and spaces")
            << R"([{"student_slug":"S1 ","day":"Mon","slot":"9","task_type":"catchup_lesson","title":"Read"}])"
            << R"([{"studentSlug":" s1","payload":{"day":"mon","slot":" 9"},"taskType":"CATCHUP_LESSON","title":"read "}])"
            << QStringList{"read "};
        // l-t2 replaces t2 in place at the front. l1 was first in the local list but has no
        // counterpart, so it goes to the end.
        QTest::newRow("tenant order first")
            << R"([{"id":"t2","title":"t2"},{"id":"t1","title":"t1"}])" << R"([{"id":"l1","title":"l1"},{"id":"t2","title":"l-t2"}])"
            << QStringList{"l-t2", "t1", "l1"};
        // With no tenant records the local list passes through unchanged, even with two tasks of
        // the same id.
        QTest::newRow("empty tenant list") << "[]" << R"([{"id":"x","title":"x"},{"id":"x","title":"y"}])"
                                           << QStringList{"x", "y"};
    }

    void mergeTable()
    {
        QFETCH(QString, tenant);
        QFETCH(QString, local);
        QFETCH(QStringList, titles);

        const auto listOf = [](const QString &text) {
            QList<QVariantMap> list;
            for (const QJsonValue &value : QJsonDocument::fromJson(text.toUtf8()).array())
                list << value.toObject().toVariantMap();
            return list;
        };
        QStringList merged;
        // The local list is the first argument and the tenant's the second, the reverse of the
        // table's columns.
        for (const QVariantMap &task : ParentDashboardFacade::mergeHomeTasks(listOf(local), listOf(tenant)))
            merged << task.value(QStringLiteral("title")).toString();
        QCOMPARE(merged, titles);
    }

    void mergeKey_data()
    {
        QTest::addColumn<QString>("task");
        QTest::addColumn<QString>("key");

        // assignmentId wins over id, and " AB " is trimmed and lower-cased to "ab".
        QTest::newRow("assignment id first") << R"({"assignmentId":" AB ","id":"x"})" << "ab";
        // A numeric id is accepted as text, unlike the tenant id of a learning provider.
        QTest::newRow("notification id") << R"({"notification_id":7})" << "7";
        // The parts are student, day, slot, type and title. Day and type are missing here, so
        // their places stay empty: "s||9||t".
        QTest::newRow("five parts") << R"({"student_slug":"S","slot":"9","title":"T"})" << "s||9||t";
        QTest::newRow("only separators, no id") << R"({"title":"  "})" << "||||";
    }

    void mergeKey()
    {
        QFETCH(QString, task);
        QFETCH(QString, key);
        QCOMPARE(ParentDashboardFacade::homeTaskMergeKey(QJsonDocument::fromJson(task.toUtf8()).object().toVariantMap()), key);
    }

    void refreshSingleFlight()
    {
        ParentDashboardRefresh refresh;
        QSignalSpy changed(&refresh, &ParentDashboardRefresh::changed);
        SharedResult<> gate;
        int started = 0;
        // The coroutine uses the lambda's captures after it has been suspended, so the lambda is a
        // named local that lives until the gate has opened.
        const auto work = [&]() -> QCoro::Task<> {
            ++started;
            co_await gate;
        };
        SharedResult<> first;
        SharedResult<> second;
        // Neither run is awaited, so the second call meets a refresh that is still loading and
        // joins it. One opening of the gate must finish both.
        feedSharedResult(refresh.run(work()), first);
        feedSharedResult(refresh.run(succeedAfter(gate)), second);
        QCOMPARE(started, 1);
        QVERIFY(refresh.loading());
        gate.complete();
        QVERIFY(detail::spinUntil([&] { return first.isDone() && second.isDone(); }, 10000));
        QVERIFY(refresh.ready());
        QVERIFY(!refresh.loading());
        // At least one change when loading starts and one when it ends; further signals are
        // allowed.
        QVERIFY(changed.count() >= 2);
    }

    void refreshKeepsErrorsAndGenerations_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::addColumn<bool>("invalidated");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<QString>("error");

        // A failure is stored and leaves the refresh not ready, and a success makes it ready.
        // After invalidate() neither outcome may be stored, because the run belongs to an earlier
        // generation.
        QTest::newRow("failure stored") << true << false << false << "load failed";
        QTest::newRow("success") << false << false << true << "";
        QTest::newRow("failure after invalidate") << true << true << false << "";
        QTest::newRow("success after invalidate") << false << true << false << "";
    }

    void refreshKeepsErrorsAndGenerations()
    {
        QFETCH(bool, fails);
        QFETCH(bool, invalidated);
        QFETCH(bool, ready);
        QFETCH(QString, error);

        ParentDashboardRefresh refresh;
        SharedResult<> gate;
        SharedResult<> run;
        feedSharedResult(refresh.run(fails ? failAfter(gate) : succeedAfter(gate)), run);
        // Must come while the work still waits at the gate; after completion there would be no
        // outdated run to ignore.
        if (invalidated)
            refresh.invalidate();
        gate.complete();
        QVERIFY(detail::spinUntil([&] { return run.isDone(); }, 10000));
        run.get(); // a run never fails
        QCOMPARE(refresh.ready(), ready);
        QCOMPARE(refresh.lastErrorMessage(), error);
        QVERIFY(!refresh.loading());

        // markReady() works after any of the outcomes above, and once disposed, invalidate()
        // changes nothing: ready stays true.
        refresh.markReady();
        QVERIFY(refresh.ready());
        refresh.dispose();
        refresh.invalidate();
        QVERIFY(refresh.ready());
    }

    void playable_data()
    {
        QTest::addColumn<QString>("task");
        QTest::addColumn<bool>("submitted");
        QTest::addColumn<bool>("playable");

        // The status is trimmed and lower-cased before it is compared, and a task without a status
        // may be played.
        QTest::newRow("in progress") << R"({"status":" In_Progress "})" << false << true;
        // Waiting to send is neither submitted nor playable, and the same goes for an expired
        // task, so the two answers are not opposites.
        QTest::newRow("in progress, waiting to send") << R"({"status":"in_progress","submissionPending":true})" << false << false;
        QTest::newRow("no status") << "{}" << false << true;
        QTest::newRow("submitted") << R"({"status":"submitted"})" << true << false;
        // The flag outranks the status, but it has to be a real boolean; the text "true" in the
        // next row does not count.
        QTest::newRow("completed flag") << R"({"status":"assigned","completed":true})" << true << false;
        QTest::newRow("completed as text is no flag") << R"({"status":"viewed","completed":"true"})" << false << true;
        QTest::newRow("expired") << R"({"status":"expired"})" << false << false;
    }

    void playable()
    {
        QFETCH(QString, task);
        QFETCH(bool, submitted);
        QFETCH(bool, playable);
        const QVariantMap map = QJsonDocument::fromJson(task.toUtf8()).object().toVariantMap();
        QCOMPARE(homeLessonSubmitted(map), submitted);
        QCOMPARE(homeLessonPlayable(map), playable);
    }

    void presentation_data()
    {
        QTest::addColumn<QString>("open");
        QTest::addColumn<QString>("tasks");
        QTest::addColumn<QString>("expected"); // "" for none

        // A finished task is still presented, marked as completed and not available, when there is
        // nothing to play.
        QTest::newRow("submitted task") << "[]" << R"([{"id":"a1","status":"submitted"}])"
                                        << R"({"assignmentId":"a1","available":false,"completed":true,"submissionPending":false,"isNew":false})";
        QTest::newRow("pending task") << "[]" << R"([{"assignmentId":"a2","status":"started","submissionPending":true}])"
                                      << R"({"assignmentId":"a2","available":false,"completed":false,"submissionPending":true,"isNew":false})";
        // The open lesson a1 also appears as a task, and there it is completed. o1 has no such
        // record and is still playable, so it is the one shown.
        QTest::newRow("open lesson that is no task")
            << R"([{"id":"a1","status":"assigned"},{"id":"o1","status":"started"}])" << R"([{"id":"a1","status":"completed"}])"
            << R"({"assignmentId":"o1","available":true,"completed":false,"submissionPending":false,"isNew":false})";
        // The completed open lesson o2 is passed over for the task a3, which is sent and therefore
        // new.
        QTest::newRow("new task") << R"([{"id":"o2","status":"completed"}])" << R"([{"id":"a3","status":"sent"}])"
                                  << R"({"assignmentId":"a3","available":true,"completed":false,"submissionPending":false,"isNew":true})";
        // A completed open lesson that is no task is not shown at all, unlike a finished task.
        QTest::newRow("nothing") << R"([{"id":"o2","status":"completed"}])" << "[]" << "";
    }

    void presentation()
    {
        QFETCH(QString, open);
        QFETCH(QString, tasks);
        QFETCH(QString, expected);
        const auto listOf = [](const QString &text) {
            QList<QVariantMap> list;
            for (const QJsonValue &value : QJsonDocument::fromJson(text.toUtf8()).array())
                list << value.toObject().toVariantMap();
            return list;
        };
        // Compared below as JSON objects, so the order of keys does not matter, but an extra or
        // missing key fails the test.
        const std::optional<QVariantMap> shown = homeLessonPresentation(listOf(open), listOf(tasks));
        if (expected.isEmpty())
            QCOMPARE(shown, std::nullopt);
        else
            QCOMPARE(QJsonObject::fromVariantMap(shown.value_or(QVariantMap())),
                     QJsonDocument::fromJson(expected.toUtf8()).object());
    }

    void noticeRules_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<bool>("unread");
        QTest::addColumn<bool>("isNew");

        QTest::newRow("sent") << R"({"status":"sent","destination":"invoice"})" << true << true;
        // An explicit flag outranks the status: with isNew 0 even a sent notice is read.
        QTest::newRow("sent, flag 0") << R"({"status":"sent","isNew":0,"destination":"report"})" << false << false;
        // Here the text "true" is accepted as a flag, unlike the completed flag of a home lesson.
        QTest::newRow("flag text true") << R"({"isNew":"true","destination":"schedule"})" << true << true;
        // New is stricter than unread. A cancelled lesson, in any letter case, and a plain message
        // are both unread without being new.
        QTest::newRow("lesson cancelled") << R"({"status":"sent","destination":"lesson","assignmentStatus":"Cancelled"})" << true << false;
        QTest::newRow("message") << R"({"status":"sent","destination":"message"})" << true << false;
    }

    void noticeRules()
    {
        QFETCH(QString, record);
        QFETCH(bool, unread);
        QFETCH(bool, isNew);
        const QVariantMap map = QJsonDocument::fromJson(record.toUtf8()).object().toVariantMap();
        QCOMPARE(isParentNotificationUnread(map), unread);
        QCOMPARE(isParentNewNotification(map), isNew);
    }
};

KESTROVA_GUILESS_TEST_MAIN(ParentHomeTasksTest)
#include "parent_home_tasks_test.moc"
