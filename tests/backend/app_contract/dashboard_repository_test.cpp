/*
 * Runs KestrovaRepositoryImpl against a fake HTTP backend, a fake Firebase and a fake Firestore,
 * and checks how it combines three sources of dashboard and catch-up data: the local cache, the
 * Firestore mirror and the API. A typical test seeds the cache or the mirror, overrides a GET
 * route, awaits a load, then compares the answer, the number of requests and what was written
 * back. The repository's endpoint switches and several helpers are process-wide statics, so init()
 * resets them before it binds a new session. That session supplies the two aliases under which the
 * mirror files a centre's data.
 */
#include "await_task.h"
#include "local/fake_backend.h"
#include "local/fake_firebase.h"
#include "local/fake_firestore.h"
#include "test_environment.h"
#include "local/unsigned_jwt.h"

#include "backend/api/api_client.h"
#include "backend/app_contract/kestrova_api_client.h"
#include "backend/app_contract/kestrova_api_error.h"
#include "backend/app_contract/kestrova_firestore_store.h"
#include "backend/app_contract/kestrova_local_cache.h"
#include "backend/app_contract/kestrova_repository.h"
#include "core/app_config.h"
#include "backend/auth/token_store.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/root_scope.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "platform/firebase/firebase_app.h"
#include "platform/firebase/firebase_auth.h"
#include "platform/firebase/firebase_firestore.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
using namespace std::chrono_literals;

// The session's centre id and active tenant id: the two aliases of the centre.
const QString kRepoCentre = QStringLiteral("c1");
const QString kRepoTenant = QStringLiteral("t1");
// Sent as the "day" query value, and expected back as activeDayIso when a summary is built from
// gateway learners.
const QString kRepoDay = QStringLiteral("2025-03-04");
// Requests are counted by exact path, so these constants must match what the client sends; the
// learners' path carries a /v1 prefix and the other two do not.
const QString kRepoDashboardPath = QStringLiteral("/app/institution/dashboard");
const QString kRepoCatchupsPath = QStringLiteral("/app/catchups");
const QString kRepoStudentsPath = QStringLiteral("/v1/app/students");
// Names the slot in which the tests seed and read stored snapshots themselves; it has to be the
// slot the repository uses for an institution dashboard, or the seeded copies would not take part
// in the merge.
const QString kRepoInstitution = QStringLiteral("institution");

// The slug is stored as given, so a test can pass " b " and see whether the merge trims it.
TeachingSpaceDto repoSpace(const QString &slug, const QString &name)
{
    TeachingSpaceDto space;
    space.slug = slug;
    space.name = name;
    return space;
}

// The display name is the slug in upper case: "s2" gives "S2".
StudentSummaryDto repoStudent(const QString &slug)
{
    StudentSummaryDto student;
    student.slug = slug;
    student.displayName = slug.toUpper();
    return student;
}

// The student slug is derived from the catch-up's, so "k1" belongs to student "s-k1".
CatchupDto repoCatchup(const QString &slug, const QString &status)
{
    CatchupDto catchup;
    catchup.slug = slug;
    catchup.studentSlug = QStringLiteral("s-") + slug;
    catchup.status = status;
    return catchup;
}

// Writes each space as "slug=name" with the slug trimmed, so " b " named "Room B new" reads
// "b=Room B new" and a blank slug leaves nothing before the sign. The list keeps its order, so a
// comparison checks the order of the merge as well as its content.
QStringList repoSpaceNames(const QList<TeachingSpace> &spaces)
{
    QStringList names;
    for (const TeachingSpace &space : spaces)
        names.append(space.slug().trimmed() + u'=' + space.name());
    return names;
}

// The same text for stored copies, so that one expected list can be held against both the answer
// and what was written back.
QStringList repoSpaceNames(const QList<TeachingSpaceDto> &spaces)
{
    QStringList names;
    for (const TeachingSpaceDto &space : spaces)
        names.append(space.slug.trimmed() + u'=' + space.name);
    return names;
}

// A catch-up without a status reads "m2=", the same as one whose status is empty. The id is not
// trimmed here.
QStringList repoCatchupStates(const QList<Catchup> &catchups)
{
    QStringList states;
    for (const Catchup &catchup : catchups)
        states.append(catchup.id() + u'=' + catchup.status().value_or(QString()));
    return states;
}

// Uses the raw slug, so stray spaces stay visible: "a =4" tells which of two entries with the same
// trimmed slug survived a merge.
QStringList repoCatchupStates(const QList<CatchupDto> &catchups)
{
    QStringList states;
    for (const CatchupDto &catchup : catchups)
        states.append(catchup.slug + u'=' + catchup.status.value_or(QString()));
    return states;
}

// The rows are made by the DTO's own toJson(), so the field names follow the DTO and are not
// spelled out a second time in the tests.
QJsonObject repoCatchupsBody(const QList<CatchupDto> &catchups)
{
    QJsonArray items;
    for (const CatchupDto &catchup : catchups)
        items.append(catchup.toJson());
    return QJsonObject{{QStringLiteral("items"), items}};
}

// Gives six segments, alternating collection and document as Firestore requires, so the path names
// a document: kestrova_app/schema_v1/franchises/c1/catchups/m1 for the centre alias. The same id
// under the tenant alias is a separate document.
QStringList repoFranchisePath(const QString &alias, const QString &collection, const QString &id)
{
    return {QStringLiteral("kestrova_app"), QStringLiteral("schema_v1"), QStringLiteral("franchises"), alias, collection, id};
}

// "<status or ->" of the KestrovaApiError the task threw; "ok" when none.
template<typename T>
QString repoFailureOf(QCoro::Task<T> task)
{
    // The failure comes out when the task is awaited, so the await has to stand inside the try. An
    // exception of any other type is not turned into text and leaves this function.
    try {
        awaitTask(std::move(task));
    } catch (const KestrovaApiError &error) {
        // An error without a status means that no HTTP answer arrived, as after a time-out; a 500
        // gives "500".
        return error.statusCode() ? QString::number(*error.statusCode()) : QStringLiteral("-");
    }
    return QStringLiteral("ok");
}
} // namespace

// The fixture for the repository tests. Qt Test runs init() before and cleanup() after each test
// function and each data row, so a row never starts with the copies, switches or request log of
// the row before it.
class DashboardRepositoryTest : public QObject
{
    Q_OBJECT

    FakeBackend m_backend;
    // Both fakes are built on m_backend, which therefore has to be declared above them: members
    // are constructed in order of declaration and destroyed in reverse.
    FakeFirebase m_firebase{m_backend};
    FakeFirestore m_firestore{m_backend};
    QTemporaryDir m_dir;
    // The configuration as it was before the first test; init() starts from it and cleanup() puts
    // it back.
    AppConfig::Values m_savedConfig;
    SecureStorage m_secure;
    // The session's storage is given a raw pointer to these preferences, so they are declared
    // before m_session and outlive it. cleanup() drops the session first, which lets init()
    // replace this object without leaving a manager that points at the old one.
    std::unique_ptr<Preferences> m_sessionPrefs;
    std::unique_ptr<SessionManager> m_session;
    // Not reset between tests, so that each init() gets a file name not used before in the shared
    // directory: session-1.ini, session-2.ini and so on.
    int m_files = 0;

    // Counts since init() reset the backend. The query string plays no part; the tests check it
    // through lastRequestTo().
    int requestsTo(const QString &path) const
    {
        int count = 0;
        for (const FakeRequest &request : m_backend.requests())
            count += request.path == path ? 1 : 0;
        return count;
    }

    FakeRequest lastRequestTo(const QString &path) const
    {
        // The two iterators must belong to one container, so the log is taken once into a local
        // list.
        const QList<FakeRequest> requests = m_backend.requests();
        for (auto it = requests.crbegin(); it != requests.crend(); ++it) {
            if (it->path == path)
                return *it;
        }
        // No match gives a default-constructed request rather than a failure, so a test that must
        // know whether a request was sent should count with requestsTo().
        return {};
    }

    // Reads through a new cache object. This still sees what the repository's own cache wrote,
    // because the data lies in the app's preferences and not in the object.
    static std::optional<DashboardSnapshotDto> cachedSnapshot()
    {
        return awaitTask(KestrovaLocalCache().loadDashboardSnapshot(kRepoCentre, kRepoInstitution));
    }

    // Reads the mirror through a store of its own, so a write-back is checked from outside the
    // repository under test.
    static std::optional<DashboardSnapshotDto> mirroredSnapshot()
    {
        return awaitTask(KestrovaFirestoreStore().loadDashboardSnapshot(kRepoCentre, kRepoInstitution));
    }

    // Takes the repository by reference so that a test can load twice with one instance and
    // compare the request counts.
    static DashboardSnapshot loadDashboard(KestrovaRepositoryImpl &repository)
    {
        return awaitTask(repository.loadInstitutionDashboard(kRepoDay, kRepoCentre));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Must be read before the first init() replaces the cloud origin, or cleanup() would
        // restore the fake's address.
        m_savedConfig = AppConfig::values();
        QVERIFY(FakeFirestore::writeFirebaseConfig());
    }

    // Clears the fakes and the static state first, then stores the tokens, and binds the session
    // last, so that nothing left by an earlier test can be read under the new session.
    void init()
    {
        m_backend.reset();
        m_firebase.clear();
        m_firestore.clear();
        // A copy is changed here, so m_savedConfig stays as it was read.
        AppConfig::Values values = m_savedConfig;
        values.cloudApiOrigin = m_backend.baseUrl().toString();
        m_firestore.connectApp(values, m_backend);
        KestrovaFirestoreStore::resetForTesting();
        // The switches set by a 404 are static. Left on, they would keep the next test from
        // sending the request it wants to count.
        KestrovaRepositoryImpl::resetForTesting();

        // The token names the same user and tenant as the session applied below, so the stored
        // credential and the session agree.
        const QString jwt = identityJwt(QStringLiteral("u1"), kRepoTenant);
        // Secure storage is not part of the fakes reset above, so the three token keys are emptied
        // by hand; the third one stays empty, as the writes below fill the main and node keys.
        for (const QString &key : {TokenStore::kMainTokenKey, TokenStore::kNodeTokenKey, TokenStore::kZentaroTokenKey})
            awaitTask(m_secure.remove(key));
        awaitTask(m_secure.remove(FirebaseAuth::kCurrentUserKey));
        awaitTask(m_secure.write(TokenStore::kMainTokenKey, jwt));
        awaitTask(m_secure.write(TokenStore::kNodeTokenKey, jwt));
        // The app's preferences hold the local cache. A snapshot left there would be merged into
        // the next test's answer.
        Preferences::instance().clear();
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        KestrovaSessionAuth::resetForTesting(2s);

        // The session lives in a file of its own; the cache writes to the app's preferences.
        m_sessionPrefs = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("session-%1.ini").arg(++m_files)));
        m_session = std::make_unique<SessionManager>(SessionStorage(m_sessionPrefs.get()));
        AppSession session;
        session.userId = QStringLiteral("u1");
        session.signedIn = true;
        session.centreId = kRepoCentre;
        session.activeTenantId = kRepoTenant;
        // The session is applied before the manager is bound, so the runtime is never given a
        // manager without a session.
        awaitTask(m_session->applyGatewaySession(session, std::nullopt));
        SessionRuntime::bind(m_session.get());
        // A precondition for the write-back tests: with one alias missing here, a check on
        // documents under both c1 and t1 would fail for a reason that has nothing to do with the
        // repository.
        QCOMPARE(KestrovaLocalCache::aliases(kRepoCentre), (QStringList{kRepoCentre, kRepoTenant}));
    }

    void cleanup()
    {
        // The runtime was bound to a raw pointer, so it has to let go of the manager before
        // m_session destroys it.
        SessionRuntime::resetForTesting();
        m_session.reset();
        KestrovaSessionAuth::resetForTesting();
        SessionScopeChanges::resetForTesting();
        FirebaseFirestore::resetForTesting();
        KestrovaFirestoreStore::resetForTesting();
        KestrovaRepositoryImpl::resetForTesting();
        AppConfig::setForTesting(m_savedConfig);
    }

    // The cache holds spaces a and b and twelve students; the API answers with b and s2. The
    // answer keeps a, replaces b in its old place and has twelve students, not thirteen, because
    // s2 meets its cached entry.
    void dashboardMergeKeepsWhatTheApiDropsAndItsSummary()
    {
        DashboardSnapshotDto cached;
        cached.teachingSpaces = {repoSpace(QStringLiteral("a"), QStringLiteral("Room A")), repoSpace(QStringLiteral("b"), QStringLiteral("Room B"))};
        // Twelve students against the ten that the API's summary states: the answer keeps ten, so
        // the total is taken from the summary and not recounted from the merged list.
        for (int i = 1; i <= 12; ++i)
            cached.students.append(repoStudent(QStringLiteral("s%1").arg(i)));
        awaitTask(KestrovaLocalCache().saveDashboardSnapshot(kRepoCentre, kRepoInstitution, cached));

        DashboardSnapshotDto api;
        api.summary.title = QStringLiteral("Centre One");
        api.summary.totalStudents = 10;
        // The padding shows that spaces are matched by trimmed slug; matched as sent, " b " would
        // be added as a third space.
        api.teachingSpaces = {repoSpace(QStringLiteral(" b "), QStringLiteral("Room B new"))};
        api.students = {repoStudent(QStringLiteral("s2"))};
        m_backend.overrideRoute("GET", kRepoDashboardPath, FakeReply::json(api.toJson()));

        KestrovaRepositoryImpl repository;
        const DashboardSnapshot answer = loadDashboard(repository);
        const QStringList expected{QStringLiteral("a=Room A"), QStringLiteral("b=Room B new")};
        QCOMPARE(repoSpaceNames(answer.teachingSpaces()), expected);
        QCOMPARE(answer.students().size(), 12);
        QCOMPARE(answer.summary().totalStudents(), qint64(10));
        QCOMPARE(answer.summary().title(), QStringLiteral("Centre One"));
        QCOMPARE(lastRequestTo(kRepoDashboardPath).queryValue(QStringLiteral("day")), kRepoDay);

        // Both copies hold the merged snapshot and not the API's shorter answer, so what one
        // answer leaves out is still there for the next load.
        for (const std::optional<DashboardSnapshotDto> &copy : {cachedSnapshot(), mirroredSnapshot()}) {
            QVERIFY(copy);
            QCOMPARE(repoSpaceNames(copy->teachingSpaces), expected);
            QCOMPARE(copy->students.size(), 12);
            QCOMPARE(copy->summary.totalStudents, qint64(10));
        }
    }

    // Space x is in all three sources and takes the API's name while keeping the first place the
    // cache gave it. Space y comes from the cache alone, and z, known only to the mirror, is added
    // at the end.
    void dashboardMergeOrderIsCacheThenCloudThenApi()
    {
        DashboardSnapshotDto cached;
        cached.teachingSpaces = {repoSpace(QStringLiteral("x"), QStringLiteral("cache")), repoSpace(QStringLiteral("y"), QStringLiteral("cache"))};
        // The two copies carry different days, so the answer shows which of them was preferred.
        cached.rosterDay = RosterDayDto{.day = QStringLiteral("2025-03-01")};
        awaitTask(KestrovaLocalCache().saveDashboardSnapshot(kRepoCentre, kRepoInstitution, cached));
        DashboardSnapshotDto cloud;
        // This title would show in the answer if summaries were merged field by field, since the
        // API's snapshot below sets none.
        cloud.summary.title = QStringLiteral("cloud");
        cloud.teachingSpaces = {repoSpace(QStringLiteral(" x"), QStringLiteral("cloud")), repoSpace(QStringLiteral("z"), QStringLiteral("cloud"))};
        cloud.rosterDay = RosterDayDto{.day = QStringLiteral("2025-03-02")};
        awaitTask(KestrovaFirestoreStore().saveDashboardSnapshot(kRepoCentre, kRepoInstitution, cloud));
        DashboardSnapshotDto api;
        api.teachingSpaces = {repoSpace(QStringLiteral("x "), QStringLiteral("api"))};
        m_backend.overrideRoute("GET", kRepoDashboardPath, FakeReply::json(api.toJson()));

        KestrovaRepositoryImpl repository;
        const DashboardSnapshot answer = loadDashboard(repository);
        QCOMPARE(repoSpaceNames(answer.teachingSpaces()),
                 (QStringList{QStringLiteral("x=api"), QStringLiteral("y=cache"), QStringLiteral("z=cloud")}));
        // The API's summary wins whole; it has no roster day, so the cloud's is taken.
        QCOMPARE(answer.summary().title(), QStringLiteral("Kestrova"));
        QVERIFY(answer.rosterDay());
        QCOMPARE(answer.rosterDay()->day(), QStringLiteral("2025-03-02"));
    }

    // Calls the static merge directly, without a load. With no source at all it still returns a
    // snapshot: its summary carries the requested kind, and the title follows from it, "Parent"
    // for DashboardKind::parent.
    void mergeWithoutSourcesAndEmptyKeys()
    {
        const DashboardSnapshot none =
            KestrovaRepositoryImpl::mergeDashboardSnapshots(std::nullopt, std::nullopt, DashboardKind::parent, std::nullopt);
        QCOMPARE(none.summary().kind(), DashboardKind::parent);
        QCOMPARE(none.summary().title(), QStringLiteral("Parent"));
        QCOMPARE(none.summary().subtitle(), QStringLiteral("Kestrova"));
        QVERIFY(!none.rosterDay());

        // Blank keys share one entry; the summary of the one source is kept, not recounted.
        DashboardSnapshotDto cached;
        // A null slug and one of two spaces both trim to nothing. The later entry replaces the
        // earlier in its place, so three spaces become "=blank" and "a=a".
        cached.teachingSpaces = {repoSpace(QString(), QStringLiteral("first")), repoSpace(QStringLiteral("a"), QStringLiteral("a")),
                                 repoSpace(QStringLiteral("  "), QStringLiteral("blank"))};
        // Differs on purpose from the two spaces that remain, so a recount would be noticed.
        cached.summary.totalSpaces = 7;
        const DashboardSnapshot merged = KestrovaRepositoryImpl::mergeDashboardSnapshots(
            cached.toDomain(DashboardKind::institution), std::nullopt, DashboardKind::institution, std::nullopt);
        QCOMPARE(repoSpaceNames(merged.teachingSpaces()), (QStringList{QStringLiteral("=blank"), QStringLiteral("a=a")}));
        QCOMPARE(merged.summary().totalSpaces(), qint64(7));
    }

    // Two loads with one repository cost one request after a 404 and two after a 401 or 422,
    // because only the 404 switches the endpoint off.
    void refusalsAnswerFromTheCopies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("requestsAfterTwoLoads");
        QTest::addColumn<bool>("switchedOff");
        QTest::newRow("404 switches the endpoint off") << 404 << 1 << true;
        QTest::newRow("401 asks again") << 401 << 2 << false;
        QTest::newRow("422 asks again") << 422 << 2 << false;
    }

    void refusalsAnswerFromTheCopies()
    {
        QFETCH(int, status);
        QFETCH(int, requestsAfterTwoLoads);
        QFETCH(bool, switchedOff);
        DashboardSnapshotDto cached;
        cached.teachingSpaces = {repoSpace(QStringLiteral("a"), QStringLiteral("cache"))};
        // With copies present the learners' endpoint is not asked, which the count of zero below
        // confirms.
        cached.students = {repoStudent(QStringLiteral("s1"))};
        awaitTask(KestrovaLocalCache().saveDashboardSnapshot(kRepoCentre, kRepoInstitution, cached));
        DashboardSnapshotDto cloud;
        cloud.teachingSpaces = {repoSpace(QStringLiteral("b"), QStringLiteral("cloud"))};
        awaitTask(KestrovaFirestoreStore().saveDashboardSnapshot(kRepoCentre, kRepoInstitution, cloud));
        m_backend.overrideRoute("GET", kRepoDashboardPath, FakeReply::json(QJsonObject{{QStringLiteral("message"), QStringLiteral("no")}}, status));

        KestrovaRepositoryImpl repository;
        // After a 404 the second pass is answered without a request, and must still give the same
        // spaces as the first.
        for (int load = 0; load < 2; ++load) {
            const DashboardSnapshot answer = loadDashboard(repository);
            QCOMPARE(repoSpaceNames(answer.teachingSpaces()), (QStringList{QStringLiteral("a=cache"), QStringLiteral("b=cloud")}));
            QCOMPARE(answer.students().size(), 1);
        }
        QCOMPARE(requestsTo(kRepoDashboardPath), requestsAfterTwoLoads);
        QCOMPARE(requestsTo(kRepoStudentsPath), 0);
        QCOMPARE(KestrovaRepositoryImpl::dashboardApiUnavailable(), switchedOff);
        // Another instance shares the switch.
        awaitTask(KestrovaRepositoryImpl().loadInstitutionDashboard(kRepoDay, kRepoCentre));
        // A new instance adds nothing after a 404, so the count stays at 1; after a 401 or 422 it
        // asks too and the count goes from 2 to 3.
        QCOMPARE(requestsTo(kRepoDashboardPath), requestsAfterTwoLoads + (switchedOff ? 0 : 1));
        // The mirror was seeded with b alone. Finding a in it shows that the merged copies are
        // written back even when the API refused.
        QCOMPARE(repoSpaceNames(mirroredSnapshot()->teachingSpaces), (QStringList{QStringLiteral("a=cache"), QStringLiteral("b=cloud")}));
    }

    // The statuses that are not treated as a refusal. The expected texts are those of
    // repoFailureOf(), where "-" stands for an error without a status.
    void otherFailuresReachTheCaller_data()
    {
        QTest::addColumn<bool>("catchups");
        // The status answered; 0 for no answer at all.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("expected");
        QTest::newRow("dashboard time-out") << false << 0 << "-";
        QTest::newRow("dashboard 500") << false << 500 << "500";
        // Unlike 401, a 403 is not answered from the copies but reaches the caller.
        QTest::newRow("dashboard 403") << false << 403 << "403";
        QTest::newRow("catch-ups time-out") << true << 0 << "-";
        QTest::newRow("catch-ups 500") << true << 500 << "500";
    }

    // Both caches are filled first, so the test shows that a usable copy does not hide such a
    // failure.
    void otherFailuresReachTheCaller()
    {
        QFETCH(bool, catchups);
        QFETCH(int, status);
        QFETCH(QString, expected);
        const FakeReply reply = status == 0 ? FakeReply::hang() : FakeReply::json(QJsonObject{}, status);
        DashboardSnapshotDto cached;
        cached.teachingSpaces = {repoSpace(QStringLiteral("a"), QStringLiteral("cache"))};
        awaitTask(KestrovaLocalCache().saveDashboardSnapshot(kRepoCentre, kRepoInstitution, cached));
        awaitTask(KestrovaLocalCache().saveCatchups({repoCatchup(QStringLiteral("c1"), QStringLiteral("assigned"))}));
        m_backend.overrideRoute("GET", catchups ? kRepoCatchupsPath : kRepoDashboardPath, reply);

        ApiClient::Options options;
        // Keeps the rows with a hanging reply short. The options belong to the ApiClient, so the
        // repository is given a client built here instead of its default one.
        options.receiveTimeout = 200ms;
        KestrovaRepositoryImpl repository(
            std::make_shared<KestrovaApiClient>(std::make_shared<ApiClient>(AppConfig::cloudApiOrigin(), std::move(options))));
        if (catchups)
            QCOMPARE(repoFailureOf(repository.loadCatchups()), expected);
        else
            QCOMPARE(repoFailureOf(repository.loadInstitutionDashboard(kRepoDay, kRepoCentre)), expected);
        // A failure that reaches the caller leaves both endpoints switched on, so the next load
        // asks again.
        QVERIFY(!KestrovaRepositoryImpl::dashboardApiUnavailable());
        QVERIFY(!KestrovaRepositoryImpl::catchupsApiUnavailable());
        // Nothing was seeded in the mirror, so an empty list means that the failed load wrote
        // nothing there.
        QVERIFY(m_firestore.documentPaths().isEmpty());
        QCOMPARE(requestsTo(kRepoStudentsPath), 0);
    }

    // A cache that cannot be read ends the load with its exception; it is not taken for an empty
    // cache.
    void cacheFailureReachesTheCaller()
    {
        // A value of another type under the cache's key makes the cache fail on reading.
        Preferences::instance().setStringList(KestrovaLocalCache::institutionKey(kRepoCentre), {QStringLiteral("a"), QStringLiteral("b")});
        m_backend.overrideRoute("GET", kRepoDashboardPath, FakeReply::json(QJsonObject{}));
        KestrovaRepositoryImpl repository;
        QVERIFY_THROWS_EXCEPTION(AppException, awaitTask(repository.loadInstitutionDashboard(kRepoDay, kRepoCentre)));
        // No request was sent, so the cache is read before the API is asked.
        QCOMPARE(requestsTo(kRepoDashboardPath), 0);
    }

    // With a refusal and no copies, the snapshot is built from the learners' endpoint: three rows
    // give three students and a summary whose totalStudents is 3.
    void refusalWithoutCopiesTakesGatewayLearners()
    {
        m_backend.overrideRoute("GET", kRepoDashboardPath, FakeReply::json(QJsonObject{}, 422));
        QJsonArray items;
        for (const QString &slug : {QStringLiteral("g1"), QStringLiteral("g2"), QStringLiteral("g3")})
            items.append(QJsonObject{{QStringLiteral("slug"), slug}, {QStringLiteral("name"), slug.toUpper()}});
        m_backend.overrideRoute("GET", kRepoStudentsPath, FakeReply::json(QJsonObject{{QStringLiteral("items"), items}}));

        KestrovaRepositoryImpl repository;
        const DashboardSnapshot answer = loadDashboard(repository);
        const DashboardSummary &summary = answer.summary();
        QCOMPARE(summary.kind(), DashboardKind::institution);
        QCOMPARE(summary.title(), QStringLiteral("Institution"));
        QCOMPARE(summary.subtitle(), QStringLiteral("Kestrova"));
        QCOMPARE(summary.totalStudents(), qint64(3));
        // Counts are not negative, so a sum of zero means that each of the three is zero.
        QCOMPARE(summary.totalSpaces() + summary.totalSessions() + summary.totalCatchups(), qint64(0));
        QCOMPARE(summary.activeDayIso(), std::optional<QString>(kRepoDay));
        QCOMPARE(answer.students().size(), 3);
        // The learners are asked for by the centre id the caller passed, not by the tenant alias.
        QCOMPARE(lastRequestTo(kRepoStudentsPath).queryValue(QStringLiteral("centreId")), kRepoCentre);
        // The snapshot built from learners is stored in both copies, so a later load has something
        // to merge.
        QCOMPARE(cachedSnapshot()->students.size(), 3);
        QCOMPARE(mirroredSnapshot()->students.size(), 3);
    }

    // The last fallback: refusal, no copies and an empty list of learners still give a snapshot
    // and no exception.
    void refusalWithoutCopiesOrLearnersWritesTheEmptySnapshot()
    {
        m_backend.overrideRoute("GET", kRepoDashboardPath, FakeReply::json(QJsonObject{}, 401));
        m_backend.overrideRoute("GET", kRepoStudentsPath, FakeReply::json(QJsonObject{{QStringLiteral("items"), QJsonArray()}}));

        KestrovaRepositoryImpl repository;
        const DashboardSnapshot answer = loadDashboard(repository);
        QCOMPARE(requestsTo(kRepoStudentsPath), 1);
        // No active day is set here, whereas a snapshot built from learners carries the requested
        // day.
        const DashboardSummary::Fields expected{.kind = DashboardKind::institution,
                                                .title = QStringLiteral("Institution"),
                                                .subtitle = QStringLiteral("Kestrova")};
        QCOMPARE(answer, DashboardSnapshot(DashboardSnapshot::Fields{.summary = DashboardSummary(expected)}));
        // The empty snapshot is written to both copies all the same. They are converted to the
        // domain type so that they can be compared whole with the answer.
        for (const std::optional<DashboardSnapshotDto> &copy : {cachedSnapshot(), mirroredSnapshot()}) {
            QVERIFY(copy);
            QCOMPARE(copy->toDomain(DashboardKind::institution), answer);
        }
    }

    // The merged order is mirror, cache, API: m1 comes first, then k1 and k2, then k3. The API's "
    // k1" meets the cached k1 after trimming and turns it from assigned to completed in its place.
    void catchupsMergeAndWriteBack()
    {
        awaitTask(KestrovaLocalCache().saveCatchups(
            {repoCatchup(QStringLiteral("k1"), QStringLiteral("assigned")), repoCatchup(QStringLiteral("k2"), QStringLiteral("assigned"))}));
        // Only under the centre alias: a write-back would put it under the tenant alias too.
        m_firestore.seedDocument(repoFranchisePath(kRepoCentre, QStringLiteral("catchups"), QStringLiteral("m1")),
                                 QJsonObject{{QStringLiteral("slug"), QJsonObject{{QStringLiteral("stringValue"), QStringLiteral("m1")}}},
                                             {QStringLiteral("status"), QJsonObject{{QStringLiteral("stringValue"), QStringLiteral("assigned")}}}});
        m_backend.overrideRoute("GET", kRepoCatchupsPath,
                        FakeReply::json(repoCatchupsBody({repoCatchup(QStringLiteral(" k1"), QStringLiteral("completed")),
                                                          repoCatchup(QStringLiteral("k3"), QStringLiteral("assigned"))})));

        KestrovaRepositoryImpl repository;
        const QStringList expected{QStringLiteral("m1=assigned"), QStringLiteral("k1=completed"), QStringLiteral("k2=assigned"),
                                   QStringLiteral("k3=assigned")};
        QCOMPARE(repoCatchupStates(awaitTask(repository.loadCatchups())), expected);
        QCOMPARE(lastRequestTo(kRepoCatchupsPath).queryValue(QStringLiteral("franchiseId")), QString());
        // The cache takes the whole merged list, including m1, which until now was known to the
        // mirror alone.
        QCOMPARE(repoCatchupStates(awaitTask(KestrovaLocalCache().loadCatchups())), expected);

        // The mirror gets the rows the API sent, k1 and k3, under both aliases. The cached k2 was
        // not in the API's answer and is not pushed.
        for (const QString &alias : {kRepoCentre, kRepoTenant}) {
            QVERIFY(m_firestore.hasDocument(repoFranchisePath(alias, QStringLiteral("catchups"), QStringLiteral("k1"))));
            QVERIFY(m_firestore.hasDocument(repoFranchisePath(alias, QStringLiteral("catchups"), QStringLiteral("k3"))));
            QVERIFY(!m_firestore.hasDocument(repoFranchisePath(alias, QStringLiteral("catchups"), QStringLiteral("k2"))));
        }
        // m1 was read from the mirror and stays under the one alias where it was seeded.
        QVERIFY(!m_firestore.hasDocument(repoFranchisePath(kRepoTenant, QStringLiteral("catchups"), QStringLiteral("m1"))));
    }

    // As for the dashboard, a 404 stops later requests and a 401 does not.
    void catchupsRefusalAnswersFromTheCopies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("requestsAfterTwoLoads");
        QTest::newRow("404") << 404 << 1;
        QTest::newRow("401") << 401 << 2;
    }

    // m1 is in both copies with different statuses, and m2 is in the mirror without one, so the
    // answer reads "m1=completed" and "m2=".
    void catchupsRefusalAnswersFromTheCopies()
    {
        QFETCH(int, status);
        QFETCH(int, requestsAfterTwoLoads);
        awaitTask(KestrovaLocalCache().saveCatchups({repoCatchup(QStringLiteral("m1"), QStringLiteral("completed"))}));
        m_firestore.seedDocument(repoFranchisePath(kRepoCentre, QStringLiteral("catchups"), QStringLiteral("m2")),
                                 QJsonObject{{QStringLiteral("slug"), QJsonObject{{QStringLiteral("stringValue"), QStringLiteral("m2")}}}});
        m_firestore.seedDocument(repoFranchisePath(kRepoCentre, QStringLiteral("catchups"), QStringLiteral("m1")),
                                 QJsonObject{{QStringLiteral("slug"), QJsonObject{{QStringLiteral("stringValue"), QStringLiteral("m1")}}},
                                             {QStringLiteral("status"), QJsonObject{{QStringLiteral("stringValue"), QStringLiteral("assigned")}}}});
        m_backend.overrideRoute("GET", kRepoCatchupsPath, FakeReply::json(QJsonObject{}, status));

        KestrovaRepositoryImpl repository;
        for (int load = 0; load < 2; ++load) {
            // The cache wins over the mirror.
            QCOMPARE(repoCatchupStates(awaitTask(repository.loadCatchups())),
                     (QStringList{QStringLiteral("m1=completed"), QStringLiteral("m2=")}));
        }
        QCOMPARE(requestsTo(kRepoCatchupsPath), requestsAfterTwoLoads);
        // Catch-ups have a switch of their own: their 404 leaves the dashboard's endpoint switched
        // on.
        QCOMPARE(KestrovaRepositoryImpl::catchupsApiUnavailable(), status == 404);
        QVERIFY(!KestrovaRepositoryImpl::dashboardApiUnavailable());
        // Nothing was written.
        QCOMPARE(repoCatchupStates(awaitTask(KestrovaLocalCache().loadCatchups())), QStringList{QStringLiteral("m1=completed")});
        // The two seeded documents are still the only ones; a write-back would have added some
        // under the tenant alias.
        QCOMPARE(m_firestore.documentPaths().size(), 2);
    }

    // "a" and "a " share one key: the later entry wins, keeps its slug as sent and takes the
    // earlier one's place. The blank slug is dropped, whereas blank teaching spaces are kept as
    // one shared entry.
    void mergeCatchupsDropsBlankSlugs()
    {
        const QList<CatchupDto> merged = KestrovaRepositoryImpl::mergeCatchups(
            {repoCatchup(QStringLiteral("a"), QStringLiteral("1")), repoCatchup(QStringLiteral(" "), QStringLiteral("2")),
             repoCatchup(QStringLiteral("b"), QStringLiteral("3")), repoCatchup(QStringLiteral("a "), QStringLiteral("4"))});
        QCOMPARE(repoCatchupStates(merged), (QStringList{QStringLiteral("a =4"), QStringLiteral("b=3")}));
    }

    // One row of the learners' answer for each case, covering which field names are read and which
    // of them goes first.
    void gatewayLearners_data()
    {
        QTest::addColumn<QJsonObject>("row");
        // "slug|name|level|story" with "-" for none; "" when the learner is dropped.
        QTest::addColumn<QString>("expected");
        QTest::newRow("studentName as the name") << QJsonObject{{"slug", "a"}, {"studentName", "Ann"}} << "a|Ann|-|-";
        QTest::newRow("name untrimmed") << QJsonObject{{"slug", " a "}, {"display_name", "  Ann "}} << " a |  Ann |-|-";
        // Dropped although student_slug holds a usable value: a blank slug that is present does
        // not fall through to the next field.
        QTest::newRow("blank slug dropped") << QJsonObject{{"slug", "  "}, {"student_slug", "b"}, {"name", "B"}} << "";
        QTest::newRow("no slug dropped") << QJsonObject{{"name", "B"}} << "";
        // A null slug does fall through to student_slug. A missing name leaves the display name
        // empty and does not drop the learner.
        QTest::newRow("student_slug") << QJsonObject{{"student_slug", "b"}, {"slug", QJsonValue::Null}} << "b||-|-";
        // The null display_name is passed over, and displayName is taken ahead of name.
        QTest::newRow("name order") << QJsonObject{{"slug", "c"}, {"name", "N"}, {"displayName", "D"}, {"display_name", QJsonValue::Null}}
                                    << "c|D|-|-";
        // A numeric slug is read as text, levelCode goes before level_code, and an empty storyCode
        // stays an empty value instead of counting as none.
        QTest::newRow("codes") << QJsonObject{{"slug", 7}, {"levelCode", "L2"}, {"level_code", "L1"}, {"storyCode", ""}} << "7||L1|";
    }

    void gatewayLearners()
    {
        QFETCH(QJsonObject, row);
        QFETCH(QString, expected);
        // The row is sent as a bare array, while another test wraps its rows in "items"; both
        // shapes are read.
        m_backend.overrideRoute("GET", kRepoStudentsPath, FakeReply::json(QJsonArray{row}));
        const QList<StudentSummary> students = awaitTask(KestrovaRepositoryImpl().loadStudentsFromGateway(kRepoCentre));
        QStringList texts;
        for (const StudentSummary &student : students)
            texts.append(QStringList{student.slug(), student.displayName(), student.levelCode().value_or(QStringLiteral("-")),
                                     student.storyCode().value_or(QStringLiteral("-"))}
                             .join(u'|'));
        QCOMPARE(texts.join(u';'), expected);
    }

    // A 500 from the learners' endpoint gives an empty list, whereas a 500 from the dashboard
    // endpoint is thrown. The single request shows that it is not tried again.
    void gatewayFailureGivesNoLearners()
    {
        m_backend.overrideRoute("GET", kRepoStudentsPath, FakeReply::json(QJsonObject{}, 500));
        QVERIFY(awaitTask(KestrovaRepositoryImpl().loadStudentsFromGateway(kRepoCentre)).isEmpty());
        QCOMPARE(requestsTo(kRepoStudentsPath), 1);
    }

    // The scope hands out one repository, and its client, cache and store are the very objects the
    // scope's other providers return, so state kept in them is shared.
    void providersShareTheirParts()
    {
        // Declared before the scope, which gets a pointer to it, so that it is destroyed after the
        // scope.
        Preferences preferences(m_dir.filePath(QStringLiteral("scope.ini")));
        RootScope scope(&preferences);
        // The provider returns a reference to another type, so the cast is needed to reach the
        // accessors for the parts.
        auto *repository = dynamic_cast<KestrovaRepositoryImpl *>(&scope.kestrovaRepositoryProvider());
        QVERIFY(repository);
        QCOMPARE(&scope.kestrovaRepositoryProvider(), repository);
        QCOMPARE(repository->apiClient(), scope.kestrovaApiClientProvider());
        QCOMPARE(repository->localCache(), scope.kestrovaLocalCacheProvider());
        QCOMPARE(repository->firestoreStore(), scope.kestrovaFirestoreStoreProvider());

        // A real load through the scope's own client shows that the shared parts also work
        // together.
        m_backend.overrideRoute("GET", kRepoCatchupsPath, FakeReply::json(repoCatchupsBody({repoCatchup(QStringLiteral("p1"), QStringLiteral("assigned"))})));
        QCOMPARE(repoCatchupStates(awaitTask(repository->loadCatchups())), QStringList{QStringLiteral("p1=assigned")});
    }
};

// The Q_OBJECT class is defined in a .cpp file, so the generated .moc file has to be included
// after it for its meta-object code to be built.
KESTROVA_GUILESS_TEST_MAIN(DashboardRepositoryTest)
#include "dashboard_repository_test.moc"
