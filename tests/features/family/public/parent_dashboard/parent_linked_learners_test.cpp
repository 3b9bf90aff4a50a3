/*
 * Runs the parent dashboard's learner fetch and its tenant context code against a fake gateway, a
 * fake device roster and real preferences, then compares what comes back. A test prepares the
 * replies, the saved copy and the session, starts a fetch through the facade and turns its outcome
 * into plain text and slug lists. Three sources of learners are told apart by slug: "ana" comes
 * from the gateway, "old" from the saved copy and "x-9" from the device. The backend, roster and
 * early lists are shared members that are reset before a test runs, so their contents belong to
 * one run.
 */
#include "app_config_override.h"
#include "session_change.h"
#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_backend.h"
#include "local/fake_family_service.h"
#include "family_sign_in.h"
#include "test_environment.h"

#include "backend/api/api_exceptions.h"
#include "core/app_exception.h"
#include "features/family/public/parent_dashboard/parent_dashboard_facade.h"
#include "features/family/public/parent_dashboard/parent_linked_students_repository.h"
#include "features/family/public/parent_dashboard/parent_tenant_context.h"
#include "features/family/public/parent_dashboard/parent_tenant_service.h"
#include "features/records/student_sync/centre_roster_repository.h"
#include "data/database/local_database.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"
#include "features/services/repositories/gateway_student_repository.h"
#include "features/services/repositories/stores/student_store.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/session_storage.h"
#include "backend/tenant/active_tenant_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QString kStudents = QStringLiteral("/v1/app/students");
// A JSON array of user, tenant and centre, in that order. The "u1" and "c1" entries agree with the
// defaults of parentSession, and the saved-copy key is built from this text.
const QString kScope = QStringLiteral(R"(["u1","t1","c1"])");

// Answers the learners asked by slug from a fixed set of device rows.
class DeviceRoster : public CentreRosterRepository
{
public:
    QList<QVariantMap> rows;
    // The slugs of the latest call, kept so that a test can check how the session's own slugs were
    // cleaned before the lookup.
    QStringList asked;

    // The whole of rows comes back whatever was asked, so dropping rows that do not belong to the
    // session is left to the code under test.
    QCoro::Task<QList<QVariantMap>> loadStudentsBySlugs(QStringList slugs) override
    {
        asked = slugs;
        co_return rows;
    }
};

QStringList slugsOf(const QList<StudentDto> &learners)
{
    QStringList slugs;
    for (const StudentDto &learner : learners)
        slugs << learner.slug;
    return slugs;
}

// A signed-in guardian of centre "c1". The user "u1" and guardian "g1" must stay equal to the
// values in savedKey(), or the tests would write their saved copy under a key the fetch does not
// read.
SessionData parentSession(const QString &role = QStringLiteral("guardian"), const QString &centre = QStringLiteral("c1"))
{
    SessionData session;
    session.hydrated = true;
    session.signedIn = true;
    session.role = role;
    session.centreSlug = centre;
    session.centreName = QStringLiteral("Centre One");
    session.userSlug = QStringLiteral("u1");
    session.guardianId = QStringLiteral("g1");
    return session;
}

// Waits for the task and reduces its outcome to text, so that success and failure fit one table
// column: an empty string for an answer, "http 403" for a gateway status, a fixed marker for a
// session change, otherwise the exception's message. The optional result is written on success and
// keeps its old value on failure. Exceptions of other types pass through to the caller.
QString failureOf(QCoro::Task<StudentFetchResult> task, StudentFetchResult *result = nullptr)
{
    try {
        const StudentFetchResult answer = awaitTask(std::move(task));
        if (result)
            *result = answer;
        return {};
    } catch (const GatewayHttpException &error) {
        return QStringLiteral("http %1").arg(error.statusCode());
    } catch (const SessionChangedError &) {
        return kSessionChangedOutcome;
    } catch (const AppException &error) {
        return error.message();
    }
}

} // namespace

// QTest runs the private slots as tests, with init and cleanup around each data row. A slot ending
// in _data fills the table for the slot of the same name.
class ParentLinkedLearnersTest : public QObject
{
    Q_OBJECT

    FakeBackend m_backend;
    SecureStorage m_secure;
    DeviceRoster m_roster;
    std::unique_ptr<AppConfigOverride> m_config;
    std::unique_ptr<DatabaseFixture> m_database;
    std::unique_ptr<SessionManager> m_manager;
    // One entry per call of the early callback, in order. An empty inner list means the callback
    // was called with no learners, which differs from no call at all.
    QList<QStringList> m_early;

    QString savedKey() const
    {
        return ParentLinkedStudentsRepository::savedKey(kScope, QStringLiteral("u1"), QStringLiteral("g1"));
    }

    // Supplies the student store alone and leaves the other parts at their defaults. Because the
    // store is built on m_roster, a test can set the device rows before the fetch and read the
    // asked slugs after it.
    std::unique_ptr<ParentDashboardFacade> facade()
    {
        ParentDashboardFacade::Parts parts;
        parts.students = std::make_shared<StudentStore>(m_roster, LocalDatabase::instance());
        return std::make_unique<ParentDashboardFacade>(std::move(parts));
    }

    // Starts the facade's fetch and logs in m_early the lists it hands out before its final
    // answer. The final answer arrives through the returned task instead.
    QCoro::Task<StudentFetchResult> fetch(ParentDashboardFacade &facade, SessionData session = parentSession())
    {
        return facade.fetchStudentsForSession(std::move(session), [this](QList<StudentDto> learners) {
            m_early << slugsOf(learners);
        });
    }

    int studentRequests() const { return m_backend.requestCount("GET", kStudents); }

private Q_SLOTS:
    void init()
    {
        m_config = std::make_unique<AppConfigOverride>(m_backend.baseUrl().toString());
        m_backend.reset();
        // The default answer, one learner "ana", is set after the reset. Tests that need a
        // failure, a delay or a dropped connection override this route.
        m_backend.route("GET", kStudents, FakeReply::json(QJsonArray{QJsonObject{{"slug", "ana"}}}));
        m_database = std::make_unique<DatabaseFixture>();
        m_manager = signInFamilyTestSession(m_secure);
        // Preferences outlive a single test, so a copy saved by an earlier row has to go;
        // otherwise a row that expects no saved copy would find one.
        Preferences::instance().remove(savedKey());
        m_roster.rows.clear();
        m_roster.asked.clear();
        m_early.clear();
    }

    void cleanup()
    {
        // The shared session state is reset while the manager still exists, and the database
        // fixture is released last.
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        m_manager.reset();
        KestrovaSessionAuth::resetForTesting();
        m_config.reset();
        m_database.reset();
    }

    void whoIsAsked_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("centre");
        QTest::addColumn<QStringList>("learners");
        QTest::addColumn<QString>("source"); // the students source header the request carried

        QTest::newRow("public parent of the public centre") << "public_parent" << "public" << QStringList() << "";
        // The padded, capitalised role and the blank centre are deliberate: this session must
        // still end in an empty list without a request.
        QTest::newRow("parent without a centre") << " Parent " << "  " << QStringList() << "";
        // The public centre alone does not stop the request: a guardian there still gets "ana",
        // while the public_parent row above gets nothing.
        QTest::newRow("guardian of the public centre") << "guardian" << "public" << QStringList{"ana"} << "linked";
        QTest::newRow("centre staff") << "staff" << "c1" << QStringList{"ana"} << "centre";
    }

    void whoIsAsked()
    {
        QFETCH(QString, role);
        QFETCH(QString, centre);
        QFETCH(QStringList, learners);
        QFETCH(QString, source);

        auto dashboard = facade();
        StudentFetchResult result;
        QCOMPARE(failureOf(fetch(*dashboard, parentSession(role, centre)), &result), QString());
        QCOMPARE(slugsOf(result.students), learners);
        QCOMPARE(slugsOf(result.guardianStudents), learners);
        QVERIFY(!result.usedFranchiseFallback);
        // An empty source stands for a session answered without asking the gateway. For "linked"
        // the answer must also have been saved, with the slug repeated as student_slug. That
        // comparison is on text, so key order and spacing count.
        QCOMPARE(studentRequests(), source.isEmpty() ? 0 : 1);
        if (source == QLatin1String("linked"))
            QCOMPARE(Preferences::instance().getString(savedKey()).value_or(QString()), QStringLiteral(R"([{"slug":"ana","student_slug":"ana"}])"));
    }

    // The saved copy is shown while the gateway answer is held; a copy with a non-map entry is not.
    void savedCopyFirst_data()
    {
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QList<QStringList>>("early");

        QTest::newRow("list of maps") << R"([{"slug":"old"}])" << QList<QStringList>{{"old"}};
        // One bad entry rejects the whole copy: "old" is well formed, yet it must not be shown
        // because a 3 follows it.
        QTest::newRow("non-map entry") << R"([{"slug":"old"},3])" << QList<QStringList>();
        QTest::newRow("not JSON") << "{oops" << QList<QStringList>();
    }

    void savedCopyFirst()
    {
        QFETCH(QString, saved);
        QFETCH(QList<QStringList>, early);

        Preferences::instance().setString(savedKey(), saved);
        // Holding the reply freezes the fetch between showing the saved copy and receiving the
        // answer, which makes the order of the two observable.
        m_backend.overrideRoute("GET", kStudents, FakeReply::json(QJsonArray{QJsonObject{{"slug", "ana"}}}).heldUntilReleased());
        auto dashboard = facade();
        SharedResult<StudentFetchResult> result;
        // Starts the fetch without waiting for it. Awaiting here would block, since the reply is
        // released further down.
        feedSharedResult(fetch(*dashboard), result);
        QVERIFY(detail::spinUntil([&] { return m_backend.heldCount() == 1; }, 10000));
        // Checked before the release, so a list found here cannot have come from the gateway.
        QCOMPARE(m_early, early);
        m_backend.releaseHeld();
        QVERIFY(detail::spinUntil([&] { return result.isDone(); }, 10000));
        QCOMPARE(slugsOf(result.get().students), QStringList{"ana"});
        QVERIFY(!result.get().usedFranchiseFallback);
    }

    void gatewayFailure_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QStringList>("learners");
        QTest::addColumn<QList<QStringList>>("early");

        const QString saved = R"([{"slug":"old"}])";
        // The two early entries are two calls: first "old" from the saved copy, then an empty list
        // that takes it off the screen once access is refused.
        QTest::newRow("403 clears the shown list") << 403 << saved << "http 403" << QStringList() << QList<QStringList>{{"old"}, {}};
        QTest::newRow("401 clears the shown list") << 401 << saved << "http 401" << QStringList() << QList<QStringList>{{"old"}, {}};
        // A server error is no refusal, so "old" becomes the final answer, the failure text is
        // empty and no second early call follows.
        QTest::newRow("500 keeps the saved list") << 500 << saved << "" << QStringList{"old"} << QList<QStringList>{{"old"}};
        // The copy [1] holds no map, so there is nothing to fall back on and the HTTP error
        // reaches the caller.
        QTest::newRow("500 with an unusable copy") << 500 << R"([1])" << "http 500" << QStringList() << QList<QStringList>();
        QTest::newRow("500 without copy or learners") << 500 << "" << "http 500" << QStringList() << QList<QStringList>();
    }

    void gatewayFailure()
    {
        QFETCH(int, status);
        QFETCH(QString, saved);
        QFETCH(QString, failure);
        QFETCH(QStringList, learners);
        QFETCH(QList<QStringList>, early);

        if (!saved.isEmpty())
            Preferences::instance().setString(savedKey(), saved);
        m_backend.overrideRoute("GET", kStudents, FakeReply::json(QJsonObject{{"message", "no"}}, status));
        auto dashboard = facade();
        StudentFetchResult result;
        QCOMPARE(failureOf(fetch(*dashboard), &result), failure);
        QCOMPARE(slugsOf(result.students), learners);
        // The fallback flag is expected exactly where learners are, because with a failing gateway
        // they can only come from the saved copy.
        QCOMPARE(result.usedFranchiseFallback, !learners.isEmpty());
        QCOMPARE(m_early, early);
        // The stored text stays as it was in all rows, even after 401 and 403, where the shown
        // list is cleared. A null and an empty QString compare equal, which covers the row without
        // a copy.
        QCOMPARE(Preferences::instance().getString(savedKey()).value_or(QString()), saved);
    }

    // Offline without a saved copy: the session's learners as this device knows them.
    void deviceLearnersOffline()
    {
        // A dropped connection gives no HTTP status, unlike the rows of gatewayFailure.
        m_backend.overrideRoute("GET", kStudents, FakeReply::dropped());
        // The first row matches the session through its student_number, " s1 " trimmed to "s1",
        // though its slug is "x-9". The second row matches nothing and must be left out, although
        // the roster returns it.
        m_roster.rows = {QVariantMap{{"slug", "x-9"}, {"student_number", " s1 "}, {"name", "Sam"}},
                         QVariantMap{{"slug", "s2"}, {"name", "Other"}}};
        SessionData session = parentSession();
        session.studentSlugs = {QStringLiteral(" s1 "), QString()};
        auto dashboard = facade();
        StudentFetchResult result;
        QCOMPARE(failureOf(fetch(*dashboard, session), &result), QString());
        // The session's slugs " s1 " and "" become the single request "s1": blanks are trimmed and
        // empty entries dropped.
        QCOMPARE(m_roster.asked, QStringList{"s1"});
        // The learner is reported under the device row's own slug, not under the number that
        // matched.
        QCOMPARE(slugsOf(result.students), QStringList{"x-9"});
        QVERIFY(result.usedFranchiseFallback);
    }

    void accountChangeWhileAsking_data()
    {
        // Both statuses must end in the same outcome: a late answer is discarded, and a late
        // failure must not bring back the saved "old" list.
        QTest::addColumn<int>("status");
        QTest::newRow("answer") << 200;
        QTest::newRow("failure") << 500;
    }

    void accountChangeWhileAsking()
    {
        QFETCH(int, status);
        Preferences::instance().setString(savedKey(), QStringLiteral(R"([{"slug":"old"}])"));
        m_backend.overrideRoute("GET", kStudents,
                                FakeReply::json(QJsonArray{QJsonObject{{"slug", "ana"}}}, status).heldUntilReleased());
        auto dashboard = facade();
        SharedResult<StudentFetchResult> result;
        feedSharedResult(fetch(*dashboard), result);
        QVERIFY(detail::spinUntil([&] { return m_backend.heldCount() == 1; }, 10000));
        // The change arrives after the request has reached the backend and before its reply, so
        // the fetch has to notice it when it resumes.
        SessionScopeChanges::sessionChanged(true);
        m_backend.releaseHeld();
        QVERIFY(detail::spinUntil([&] { return result.isDone(); }, 10000));
        // The shared result is wrapped in a task because failureOf takes one. Awaiting it inside
        // rethrows the stored exception there, where it becomes text.
        QCOMPARE(failureOf([](SharedResult<StudentFetchResult> r) -> QCoro::Task<StudentFetchResult> { co_return co_await r; }(result)),
                 kSessionChangedOutcome);
        // "ana" must not be written over the copy, since the account it was fetched for is no
        // longer current.
        QCOMPARE(Preferences::instance().getString(savedKey()).value_or(QString()), QStringLiteral(R"([{"slug":"old"}])"));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("scope");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("failure");

        const QString reopen = QStringLiteral("Reopen your parent account to refresh your players.");
        QTest::newRow("signed out record") << kScope << false << reopen;
        // Empty text in this column stands for no scope at all; the test turns it into nullopt.
        QTest::newRow("no scope") << "" << true << reopen;
        // A scope needs three entries, and the rows below add that the tenant may not be blank and
        // the centre may not be a number.
        QTest::newRow("two-entry scope") << R"(["u1","t1"])" << true << "Missing parent account scope.";
        QTest::newRow("blank tenant") << R"(["u1","",null])" << true << "Missing parent account scope.";
        QTest::newRow("numeric centre") << R"(["u1","t1",4])" << true << "Missing parent account scope.";
    }

    void refusals()
    {
        QFETCH(QString, scope);
        QFETCH(bool, signedIn);
        QFETCH(QString, failure);

        // Built directly instead of through the facade, so that the scope can be supplied by a
        // lambda and malformed values can be tried.
        const ParentLinkedStudentsRepository repository(
            {std::make_shared<GatewayStudentRepository>(), std::make_shared<StudentStore>(m_roster, LocalDatabase::instance()),
             [scope]() -> QCoro::Task<std::optional<QString>> {
                 co_return scope.isEmpty() ? std::nullopt : std::optional<QString>(scope);
             },
             nullptr});
        SessionData session = parentSession();
        session.signedIn = signedIn;
        QCOMPARE(failureOf(repository.fetch(session, {})), failure);
        // The refusal has to come before the gateway is contacted, not as a result of its answer.
        QCOMPARE(studentRequests(), 0);
    }

    void tenantContextFromJson()
    {
        // Without a tenantName the id "t1" serves as the name. The centre name is looked up in
        // centres by "c9", which the second entry carries as franchiseSlug, giving "North". "
        // Guardian " is a role word, not a person's name, so it is dropped.
        const ParentTenantContext context = ParentTenantContext::fromJson(
            QJsonDocument::fromJson(R"({"tenantId":"t1","centreId":"c9","parentDisplayName":" Guardian ",
                "centres":[{"centreId":"c1","displayName":"South"},{"franchiseSlug":"c9","displayName":"North"}]})")
                .object());
        QCOMPARE(context.tenantName(), QStringLiteral("t1"));
        QCOMPARE(context.centreName(), QStringLiteral("North"));
        QCOMPARE(context.parentDisplayName(), std::nullopt);
        QVERIFY(context.connected());
        // The filled-in names are written out, while the dropped display name leaves no key
        // behind.
        QCOMPARE(context.toJson(), QJsonDocument::fromJson(R"({"tenantId":"t1","tenantName":"t1","centreId":"c9","centreName":"North"})").object());

        const ParentTenantContext named(QStringLiteral("t1"), QStringLiteral("T"), QStringLiteral("c1"), QString(), QStringLiteral("Mia"));
        QCOMPARE(ParentTenantContext::fromJson(named.toJson()), named);

        // Being connected takes a tenant other than "public" and a centre that is not blank, both
        // judged after trimming.
        QVERIFY(!ParentTenantContext(QStringLiteral(" public "), {}, QStringLiteral("c1"), {}).connected());
        QVERIFY(!ParentTenantContext(QStringLiteral("t1"), {}, QStringLiteral("  "), {}).connected());
    }

    void greetingName_data()
    {
        QTest::addColumn<QVariant>("profile");
        QTest::addColumn<QVariant>("tenant");
        QTest::addColumn<QString>("greeting");

        // The tenant's name wins over the profile's and is trimmed. The later rows step down from
        // it: a role word or blank falls to the profile, and if that is unusable too, to "Parent".
        QTest::newRow("provider's name") << QVariant("Mia") << QVariant(" Lerato ") << "Lerato";
        QTest::newRow("role word") << QVariant("Mia") << QVariant("Guardian") << "Mia";
        QTest::newRow("blank") << QVariant(" Mia ") << QVariant("  ") << "Mia";
        QTest::newRow("neither") << QVariant("UNKNOWN") << QVariant() << "Parent";
        // Values that are not text are ignored instead of being converted, so 5 does not become a
        // greeting.
        QTest::newRow("not text") << QVariant(5) << QVariant(true) << "Parent";
    }

    void greetingName()
    {
        QFETCH(QVariant, profile);
        QFETCH(QVariant, tenant);
        QFETCH(QString, greeting);
        QCOMPARE(parentGreetingName(profile, tenant), greeting);
    }

    void tenantServiceRefreshAndCache()
    {
        m_backend.route("GET", QStringLiteral("/v1/app/bootstrap"),
                        FakeReply::json(QJsonObject{{"tenantId", "t1"}, {"centreId", "c1"}, {"centreName", "One"}}));
        m_backend.route("GET", QStringLiteral("/v1/auth/tenants"),
                        FakeReply::json(QJsonArray{QJsonObject{{"tenantId", "t2"}, {"canConnect", true}}}));
        const ParentTenantService service;
        const SessionData session = parentSession();
        // With no earlier context left, what cached() returns below must have been saved by
        // refresh().
        Preferences::instance().remove(ParentTenantService::savedContextKey(session));

        const ParentTenantContext context = awaitTask(service.refresh(session));
        QCOMPARE(context.centreName(), QStringLiteral("One"));
        // The centre name tells the source: "One" is from the bootstrap reply, whereas the session
        // would have given "Centre One".
        QCOMPARE(awaitTask(service.cached(session)), std::optional<ParentTenantContext>(context));
        QCOMPARE(awaitTask(service.directory()).value(0).value("tenantId").toString(), QStringLiteral("t2"));

        // A reply with a centre but no tenantId is an error, even though a good context was saved
        // a moment ago.
        m_backend.overrideRoute("GET", QStringLiteral("/v1/app/bootstrap"), FakeReply::json(QJsonObject{{"centreId", "c1"}}));
        // Adapts refresh() to the task type failureOf accepts; the empty result is reached if
        // refresh() does not throw. The lambda lives until the comparison ends, so its references
        // stay valid during the wait.
        QCOMPARE(failureOf([&]() -> QCoro::Task<StudentFetchResult> {
                     co_await service.refresh(session);
                     co_return {};
                 }()),
                 QStringLiteral("No connected tenant returned."));
    }

    // A saved context of another centre gives way to the active tenant, named from its id when no
    // tenant configuration is known.
    void tenantServiceCachedFallsBack()
    {
        QTemporaryDir dir;
        // A separate file holds the active tenant, apart from the saved contexts in
        // Preferences::instance(). The directory is declared first and therefore outlives the
        // preferences stored in it.
        Preferences tenantPrefs(dir.filePath(QStringLiteral("tenant.ini")));
        tenantPrefs.setString(ActiveTenantStore::kActiveTenantKey, QStringLiteral("north-side"));
        tenantPrefs.setString(ActiveTenantStore::kActiveCentreKey, QStringLiteral("c1"));
        ActiveTenantStore::resetForTesting(&tenantPrefs);

        const ParentTenantService service;
        const SessionData session = parentSession();
        // The saved centre "c7" differs from the session's "c1", so this context must be passed
        // over. The active tenant has centre "c1" and is used instead.
        Preferences::instance().setString(ParentTenantService::savedContextKey(session),
                                          QStringLiteral(R"({"tenantId":"t1","centreId":"c7"})"));
        const std::optional<ParentTenantContext> cached = awaitTask(service.cached(session));
        QVERIFY(cached);
        QCOMPARE(cached->tenantId(), QStringLiteral("north-side"));
        // "north-side" becomes "North Side": the hyphen turns into a space and the words are
        // capitalised. The centre name is taken from the session.
        QCOMPARE(cached->tenantName(), QStringLiteral("North Side"));
        QCOMPARE(cached->centreName(), QStringLiteral("Centre One"));

        SessionData other = session;
        // "c5" matches neither the saved context nor the active centre, so there is nothing to
        // return.
        other.centreSlug = QStringLiteral("c5");
        QCOMPARE(awaitTask(service.cached(other)), std::nullopt);
        SessionData signedOut = session;
        signedOut.signedIn = false;
        QCOMPARE(awaitTask(service.cached(signedOut)), std::nullopt);
        ActiveTenantStore::resetForTesting();
    }
};

// Q_OBJECT is used in a .cpp file, so its .moc has to be included after the class definition.
KESTROVA_GUILESS_TEST_MAIN(ParentLinkedLearnersTest)
#include "parent_linked_learners_test.moc"
