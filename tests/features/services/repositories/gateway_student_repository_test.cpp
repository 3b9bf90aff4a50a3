/*
 * Runs the learner repository against a fake gateway and a local database file, and checks which
 * list queries were sent, what came back, what was stored and what was pushed to the roster. A
 * test scripts the profile and learner routes, prepares a session, preferences or saved programmes
 * where it needs them, calls the repository, then reads the rows through a second database
 * connection. Much of the state is process-wide, so init() rebuilds it for each test and data row.
 * cleanup() first waits for background work to end and then takes the pieces apart in dependency
 * order.
 */
#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_backend.h"
#include "quiet_session_reports.h"
#include "test_environment.h"
#include "local/unsigned_jwt.h"

#include "backend/api/api_client.h"
#include "backend/api/api_exceptions.h"
#include "backend/api/gateway_client.h"
#include "backend/api/kestrova_protected_request.h"
#include "backend/api/students_api.h"
#include "core/app_config.h"
#include "core/app_exception.h"
#include "backend/auth/token_store.h"
#include "core/error_zone.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/session_storage.h"
#include "backend/tenant/active_tenant_store.h"
#include "data/database/local_database.h"
#include "features/records/student_sync/centre_roster_repository.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"
#include "features/services/repositories/gateway_student_repository.h"
#include "features/services/repositories/settings_repository.h"
#include "core/utils/json_read.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The path as the fake backend receives it. The errors compared in linkedStudents name the same
// route as /app/students, without the /v1 prefix.
const QString kGatewayStudentsRoute = QStringLiteral("/v1/app/students");
const QString kGatewayProfileRoute = QStringLiteral("/api/profile");

// Replaces the real roster so that pushes are recorded instead of carried out. Single and batch
// pushes end in the same "slug@centre" list, so the tests do not depend on which of the two the
// repository uses.
class RecordingGatewayRoster : public CentreRosterRepository
{
public:
    QStringList pushes;

    QCoro::Task<> syncStudentBySlug(QString studentSlug, QString franchiseId) override
    {
        pushes << studentSlug + QLatin1Char('@') + franchiseId;
        co_return;
    }
    // Keeps the order of the slugs it is given; the tests compare the whole list, so order counts.
    QCoro::Task<> syncStoredStudents(QStringList studentSlugs, QString franchiseId) override
    {
        for (const QString &slug : studentSlugs)
            pushes << slug + QLatin1Char('@') + franchiseId;
        co_return;
    }
};

// The query of a learner list request as "tenant|centre"; the three centre keys must agree.
QString gatewayStudentQueryOf(const FakeRequest &request)
{
    // tenantId=t1 with all three centre keys at c1 gives "t1|c1"; without a centre it is "t1|",
    // and without a tenant "|c1". Disagreeing keys give a text that is in no script, so the
    // request gets an empty list and the text shows up in the compared queries.
    const QString centre = request.queryValue(QStringLiteral("centreId"));
    if (request.queryValue(QStringLiteral("franchiseId")) != centre || request.queryValue(QStringLiteral("franchiseSlug")) != centre)
        return QStringLiteral("mismatched centre keys");
    return request.queryValue(QStringLiteral("tenantId")) + QLatin1Char('|') + centre;
}

QJsonObject gatewayLearner(const QString &slug, const QJsonObject &extra = {})
{
    // The extra fields go in last and replace the defaults: gatewayLearner("ana", {{"name",
    // "Anna"}}) is named "Anna", not "ANA".
    QJsonObject row{{"slug", slug}, {"name", slug.toUpper()}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        row.insert(it.key(), it.value());
    return row;
}

QJsonObject gatewayJsonOf(const QByteArray &text)
{
    // Text that is not a JSON object gives an empty object, not an error.
    return QJsonDocument::fromJson(text).object();
}

QStringList gatewaySlugsOf(const QList<StudentDto> &students)
{
    QStringList slugs;
    for (const StudentDto &student : students)
        slugs << student.slug;
    return slugs;
}

// "kind: message" of the error a linked-learner fetch failed with; empty when it succeeded.
QString gatewayFailureOf(QCoro::Task<QList<StudentDto>> task, QList<StudentDto> *students)
{
    // The output list is assigned only after the task has succeeded, so a failed fetch leaves it
    // as the caller passed it. Exception types not caught here go on to the test itself.
    try {
        *students = awaitTask(std::move(task));
        return {};
    } catch (const GatewayHttpException &error) {
        // The two-argument arg() fills %2 and %3 in one pass, so a percent sign inside the method
        // or path is not taken for another placeholder. A 500 reads "http 500: GET /app/students".
        return QStringLiteral("http %1: %2 %3").arg(error.statusCode()).arg(error.method(), error.path());
    } catch (const StateError &error) {
        return QStringLiteral("state: ") + error.message();
    } catch (const FormatException &error) {
        return QStringLiteral("format: ") + error.message();
    }
}

} // namespace

// Qt Test runs all tests and data rows on one instance of this class. Whatever must be fresh for
// each of them is therefore held by pointer and rebuilt in init(), while the gateway, the roster
// and the preferences folder stay and are only reset or reused.
class GatewayStudentRepositoryTest : public QObject
{
    Q_OBJECT
private:
    FakeBackend m_gateway;
    // The configuration from before the first test. init() starts from it each time and cleanup()
    // puts it back, so the fake gateway's address does not stay behind.
    AppConfig::Values m_savedConfig;
    SecureStorage m_secure;
    QTemporaryDir m_prefsDir;
    // Numbers the preference files (tenant-1.ini, tenant-2.ini and so on), so a tenant or centre
    // saved by one data row cannot be read by the next.
    int m_prefsFiles = 0;
    std::unique_ptr<Preferences> m_tenantPrefs;
    std::unique_ptr<DatabaseFixture> m_fixture;
    // A second connection to the fixture's database file. It prepares and inspects rows without
    // going through the repository under test.
    std::unique_ptr<SideConnection> m_side;
    // SessionRuntime is bound to this object by plain pointer, so the runtime has to be reset
    // before the manager is destroyed.
    std::unique_ptr<SessionManager> m_manager;
    RecordingGatewayRoster m_roster;

    // Answers each learner list query from `answers` ("tenant|centre" -> list of learners, or a
    // status); an unlisted query gets an empty list.
    void scriptStudentLists(const QJsonObject &answers)
    {
        // The answers are captured by value because the handler runs long after this function has
        // returned. A test's call takes the place of the empty script that init() installs.
        m_gateway.overrideRoute("GET", kGatewayStudentsRoute, [answers](const FakeRequest &request) {
            // A query that is not listed yields an undefined value, which is neither number nor
            // array and so falls through to the empty list below.
            const QJsonValue answer = answers.value(gatewayStudentQueryOf(request));
            if (answer.isDouble())
                return FakeReply::json(QJsonObject{{"message", "broken"}}, answer.toInt());
            return FakeReply::json(answer.isArray() ? answer : QJsonArray());
        });
    }

    void scriptProfile(const QJsonValue &profile)
    {
        // A number is a failing status, anything else is the body of a successful answer.
        // QJsonValue(503) is therefore a profile that could not be read, while an empty object is
        // one that was read and names no tenant or centre; the repository reacts differently to
        // the two.
        if (profile.isDouble())
            m_gateway.overrideRoute("GET", kGatewayProfileRoute, FakeReply::json(QJsonObject{{"message", "down"}}, profile.toInt()));
        else
            m_gateway.overrideRoute("GET", kGatewayProfileRoute, FakeReply::json(profile));
    }

    QStringList sentStudentQueries() const
    {
        QStringList sent;
        // Requests are taken in the order they are listed by the backend and the profile requests
        // are skipped, so the result can be compared with the expected sequence of learner
        // queries.
        for (const FakeRequest &request : m_gateway.requests()) {
            if (request.path == kGatewayStudentsRoute)
                sent << gatewayStudentQueryOf(request);
        }
        return sent;
    }

    void signInSession(const QString &tenantId, const QStringList &tenantIds, const QJsonArray &centres)
    {
        AppSession session;
        session.userId = QStringLiteral("u1");
        session.role = UserRole::institutionStaff;
        session.signedIn = true;
        // An empty text means that the session has no tenant: the field keeps its default and is
        // not set to a blank value.
        if (!tenantId.isEmpty())
            session.activeTenantId = tenantId;
        session.tenantIds = tenantIds;
        AppBootstrap bootstrap;
        for (const QJsonValue &centre : centres)
            bootstrap.centres << centre.toObject();
        session.bootstrap = bootstrap;
        // Awaited, so the session is fully applied before the test goes on to call the repository.
        awaitTask(m_manager->applyGatewaySession(session, std::nullopt));
    }

    void saveProgramme(const QString &slug, const QJsonObject &settings)
    {
        // Saves through the settings repository, so the record has the form the app itself writes.
        // It takes only a JSON object; text that cannot be decoded has to be inserted by SQL, as
        // savedProgrammeOverlay does.
        awaitTask(SettingsRepository::instance().saveLocal(slug, settings.toVariantMap(), 1000, false, false));
    }

    QVariantMap storedLearner(const QString &slug)
    {
        // With no matching row, value(0) gives an empty map, so the columns of a missing learner
        // read as empty text or 0 and the comparison fails instead of crashing.
        return m_side->rows(QStringLiteral("SELECT * FROM students WHERE slug = ?"), {slug}).value(0);
    }

    void storeLocalLearner(const QString &slug, const QString &centre, const QString &readingSpeed)
    {
        // The slug also serves as the learner number, and the name is the slug in capitals.
        QVERIFY(m_side->exec(QStringLiteral("INSERT INTO students (name, school_grade, learning_language, slug, studentNumber, "
                                            "franchise_id, online_reading_speed) VALUES (?, '3', 'English', ?, ?, ?, ?)"),
                             {slug.toUpper(), slug, slug, centre, readingSpeed}));
    }

    int storedLearnerCount() { return m_side->value(QStringLiteral("SELECT COUNT(*) FROM students")).toInt(); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_prefsDir.isValid());
        // Must happen before the first init(), which changes the live configuration.
        m_savedConfig = AppConfig::values();
        // Saved once for the whole run. linkedStudentsQuery checks that requests carry a bearer
        // header, and the token's user is the same "u1" that signInSession uses.
        awaitTask(TokenStore().saveToken(identityJwt(QStringLiteral("u1"), QStringLiteral("t1"), QStringLiteral("c1"))));
    }

    void init()
    {
        AppConfig::Values values = m_savedConfig;
        // The gateway's address has to be in the configuration before a test builds a repository
        // or a request.
        values.cloudApiOrigin = m_gateway.baseUrl().toString();
        AppConfig::setForTesting(values);
        m_gateway.reset();
        // Defaults for tests that do not care: tenant t1, centre c1 and no learners. A test
        // overrides only the route it is about.
        scriptProfile(QJsonObject{{"activeTenantId", "t1"}, {"centreId", "c1"}, {"tenantIds", QJsonArray{"t1", "t2"}}});
        scriptStudentLists({});

        // The order matters: the fixture provides the file, the app opens its database there, and
        // only then does the side connection open the same file. deviceListOnFailure inserts
        // learners before any repository call, so the tables must exist by the end of this step.
        m_fixture = std::make_unique<DatabaseFixture>();
        awaitTask(LocalDatabase::instance().database());
        m_side = std::make_unique<SideConnection>(m_fixture->databasePath());

        // These objects live as long as the process, so what the previous test left in them is
        // dropped before a new manager is built and bound.
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        KestrovaSessionAuth::resetForTesting();
        setKestrovaSessionReportsForTesting(std::make_shared<QuietSessionReports>());
        m_tenantPrefs = std::make_unique<Preferences>(m_prefsDir.filePath(QStringLiteral("tenant-%1.ini").arg(++m_prefsFiles)));
        ActiveTenantStore::resetForTesting(m_tenantPrefs.get());
        // The session storage is not replaced for each test, so it is emptied here. Otherwise the
        // record with centre "record-c" written by one listQueries row could supply a centre to
        // later rows that expect none.
        awaitTask(SessionStorage().clear());
        SettingsRepository::resetForTesting();

        m_manager = std::make_unique<SessionManager>(SessionStorage());
        SessionRuntime::bind(m_manager.get());
        m_roster.pushes.clear();
        CentreRosterRepository::setInstanceForTesting(&m_roster);
    }

    void cleanup()
    {
        // The repository goes on working after its answer is returned, for instance to push
        // learners. Waiting up to five seconds for that work to end keeps it from reaching a
        // roster, session or database that the lines below take away.
        detail::spinUntil([] { return ErrorZone::running() == 0; }, 5000);
        CentreRosterRepository::setInstanceForTesting(nullptr);
        // Before the manager is destroyed, since the runtime was bound to its address.
        SessionRuntime::resetForTesting();
        m_manager.reset();
        ActiveTenantStore::resetForTesting();
        // The side connection goes before the fixture whose database file it has open.
        m_side.reset();
        m_fixture.reset();
        setKestrovaSessionReportsForTesting(nullptr);
        KestrovaSessionAuth::resetForTesting();
        AppConfig::setForTesting(m_savedConfig);
    }

    // --- which learner lists are asked for -----------------------------------------------------

    void listQueries_data()
    {
        QTest::addColumn<QJsonValue>("profile");           // the profile answer, or its failing status
        QTest::addColumn<QString>("savedTenant");          // the hydrated context's preferences
        QTest::addColumn<QString>("savedCentre");
        QTest::addColumn<QString>("sessionTenant");
        QTest::addColumn<QJsonArray>("bootstrapCentres");
        QTest::addColumn<QString>("recordCentre");         // the quick-start record's centre
        QTest::addColumn<QStringList>("overrides");        // tenant, centre
        QTest::addColumn<QJsonObject>("answers");
        QTest::addColumn<QStringList>("expectedQueries");
        QTest::addColumn<QStringList>("expectedSlugs");

        const QJsonValue profile = QJsonObject{{"activeTenantId", "t1"}, {"centreId", "c1"}};
        const QJsonValue tenantOnly = QJsonObject{{"activeTenantId", "t1"}};
        const QJsonArray ana{gatewayLearner("ana")};
        const QJsonArray ben{gatewayLearner("ben")};

        // "|c1" is scripted as well but must not be asked for: the repository stops at the first
        // query that returns learners.
        QTest::newRow("query 1 answers") << profile << "" << "" << "" << QJsonArray() << "" << QStringList()
                                         << QJsonObject{{"t1|c1", ana}, {"|c1", ben}} << QStringList{"t1|c1"}
                                         << QStringList{"ana"};
        // The tenant-only query would also answer, with "ana". Getting "ben" shows that the
        // centre-only query is tried before it.
        QTest::newRow("query 1 empty, query 2 answers")
            << profile << "" << "" << "" << QJsonArray() << "" << QStringList() << QJsonObject{{"|c1", ben}, {"t1|", ana}}
            << QStringList{"t1|c1", "|c1"} << QStringList{"ben"};
        // The full sequence: tenant with centre, centre alone, tenant alone. Each step is taken
        // only because the one before it came back empty.
        QTest::newRow("query 3 answers last") << profile << "" << "" << "" << QJsonArray() << "" << QStringList()
                                              << QJsonObject{{"t1|", ana}} << QStringList{"t1|c1", "|c1", "t1|"}
                                              << QStringList{"ana"};
        // Without a centre the first query is already "t1|", the second has nothing to ask for,
        // and the third repeats "t1|". All come back empty, so the result is an empty list after
        // two requests.
        QTest::newRow("no centre: tenant query twice, centre query skipped")
            << tenantOnly << "" << "" << "" << QJsonArray() << "" << QStringList() << QJsonObject()
            << QStringList{"t1|", "t1|"} << QStringList();
        // The first entry's centreId is blank, so its centre_id is used, trimmed to "boot-c".
        // Neither the second entry nor the quick-start record's "record-c" is considered once the
        // first entry yields a centre.
        QTest::newRow("centre of the bootstrap's first entry")
            << tenantOnly << "" << "" << "" << QJsonArray{QJsonObject{{"centreId", " "}, {"centre_id", " boot-c "}}, QJsonObject{{"id", "other"}}}
            << "record-c" << QStringList() << QJsonObject{{"t1|boot-c", ana}} << QStringList{"t1|boot-c"} << QStringList{"ana"};
        QTest::newRow("bootstrap entry read by its id") << tenantOnly << "" << "" << "" << QJsonArray{QJsonObject{{"id", "id-c"}}} << ""
                                                        << QStringList() << QJsonObject{{"t1|id-c", ana}}
                                                        << QStringList{"t1|id-c"} << QStringList{"ana"};
        // The record is used when neither the profile nor the bootstrap gives a centre.
        QTest::newRow("centre of the quick-start record") << tenantOnly << "" << "" << "" << QJsonArray() << "record-c"
                                                          << QStringList() << QJsonObject{{"t1|record-c", ana}}
                                                          << QStringList{"t1|record-c"} << QStringList{"ana"};
        // The profile is t1 and c1, yet the query is "t9|c9": arguments of the caller come first,
        // without their outer blanks.
        QTest::newRow("overrides win, trimmed") << profile << "" << "" << "" << QJsonArray() << "" << QStringList{" t9 ", " c9 "}
                                                << QJsonObject{{"t9|c9", ana}} << QStringList{"t9|c9"} << QStringList{"ana"};
        // Blank and empty arguments count as not given, so the profile's t1 and c1 are used.
        QTest::newRow("blank overrides give way") << profile << "" << "" << "" << QJsonArray() << "" << QStringList{"  ", ""}
                                                  << QJsonObject{{"t1|c1", ana}} << QStringList{"t1|c1"} << QStringList{"ana"};
        // The profile is read but names no tenant, so the session's "ts" is used. No centre is
        // known either, which makes the first query "ts|".
        QTest::newRow("tenant of the session") << QJsonValue(QJsonObject()) << "" << "" << "ts" << QJsonArray() << "" << QStringList()
                                               << QJsonObject{{"ts|", ana}} << QStringList{"ts|"} << QStringList{"ana"};
        // When the profile cannot be read, the tenant and centre kept in the preferences are used,
        // and they win over the session's "ts".
        QTest::newRow("failing profile: the hydrated context") << QJsonValue(503) << "t-saved" << "c-saved" << "ts" << QJsonArray()
                                                               << "" << QStringList() << QJsonObject{{"t-saved|c-saved", ana}}
                                                               << QStringList{"t-saved|c-saved"} << QStringList{"ana"};
        // With neither tenant nor centre nothing is requested, and the caller gets an empty list,
        // not an error.
        QTest::newRow("nothing known: no query") << QJsonValue(QJsonObject()) << "" << "" << "" << QJsonArray() << ""
                                                 << QStringList() << QJsonObject() << QStringList() << QStringList();
    }
    void listQueries()
    {
        QFETCH(QJsonValue, profile);
        QFETCH(QString, savedTenant);
        QFETCH(QString, savedCentre);
        QFETCH(QString, sessionTenant);
        QFETCH(QJsonArray, bootstrapCentres);
        QFETCH(QString, recordCentre);
        QFETCH(QStringList, overrides);
        QFETCH(QJsonObject, answers);
        QFETCH(QStringList, expectedQueries);
        QFETCH(QStringList, expectedSlugs);

        scriptProfile(profile);
        // Empty columns are not written, so "nothing saved" means that the key is absent and not
        // that it holds a blank.
        if (!savedTenant.isEmpty())
            m_tenantPrefs->setString(ActiveTenantStore::kActiveTenantKey, savedTenant);
        if (!savedCentre.isEmpty())
            m_tenantPrefs->setString(ActiveTenantStore::kActiveCentreKey, savedCentre);
        signInSession(sessionTenant, {}, bootstrapCentres);
        // Written after the sign-in, so nothing that applying the session does to the storage can
        // replace this record.
        if (!recordCentre.isEmpty()) {
            AuthSession record;
            record.role = QStringLiteral("centre");
            record.centreId = recordCentre;
            awaitTask(SessionStorage().write(record));
        }
        scriptStudentLists(answers);

        GatewayStudentRepository repository;
        // An empty override list uses the call without arguments; otherwise the first entry is the
        // tenant and the second the centre.
        const QList<StudentDto> students =
            overrides.isEmpty() ? awaitTask(repository.listStudents())
                                : awaitTask(repository.listStudents(overrides.value(0), overrides.value(1)));
        QCOMPARE(sentStudentQueries(), expectedQueries);
        QCOMPARE(gatewaySlugsOf(students), expectedSlugs);
        // One profile read for each call, however many learner queries follow, and no second try
        // after a 503.
        QCOMPARE(m_gateway.requestCount("GET", kGatewayProfileRoute), 1);
    }

    // --- storing and the roster ------------------------------------------------------------------

    // The sign-in's learner list and the first list of the dashboard it opens are one read; the
    // dashboard asking again reads again, and so does anything after the account signed out.
    void theSignInAndItsDashboardShareOneRead()
    {
        using namespace std::chrono_literals;
        // The delay keeps the first read under way while the second caller arrives; with an
        // immediate answer the sharing might not be seen. The list sits under "items" here, so
        // this also covers that form of the answer.
        m_gateway.overrideRoute("GET", kGatewayStudentsRoute,
                                std::move(FakeReply::json(QJsonObject{{"items", QJsonArray{gatewayLearner("ana")}}}).after(20ms)));
        const auto reads = [&] { return m_gateway.requestCount("GET", kGatewayStudentsRoute); };
        const StudentsApi signIn(std::make_shared<ApiClient>(m_gateway.url(QStringLiteral("/api"))));
        const QString centre = QStringLiteral("c1");

        // QCoro tasks start running when they are created, so both reads are in progress before
        // either is awaited. Creating the second after awaiting the first would test something
        // else.
        QCoro::Task<StudentFetchResult> provider = signIn.fetchStudentsForRole(centre, QStringLiteral("centre_admin"), QString());
        QCoro::Task<QList<StudentDto>> dashboard = GatewayStudentRepository().listStudents(std::nullopt, centre);
        QCOMPARE(gatewaySlugsOf(awaitTask(std::move(provider)).students), QStringList{"ana"});
        QCOMPARE(gatewaySlugsOf(awaitTask(std::move(dashboard))), QStringList{"ana"});
        QCOMPARE(reads(), 1);

        // The same arguments again, but the sign-in's read has already been used by the dashboard,
        // so the count goes from 1 to 2.
        QCOMPARE(gatewaySlugsOf(awaitTask(GatewayStudentRepository().listStudents(std::nullopt, centre))), QStringList{"ana"});
        QCOMPARE(reads(), 2);
        // Clearing the active tenant stands for signing out here. The sign-in read after it goes
        // to the gateway again, which makes three.
        awaitTask(ActiveTenantStore::instance().clear());
        QCOMPARE(gatewaySlugsOf(awaitTask(signIn.fetchStudentsForRole(centre, QStringLiteral("centre_admin"), QString())).students),
                 QStringList{"ana"});
        QCOMPARE(reads(), 3);
    }

    void storesUnderCentreElseTenant_data()
    {
        QTest::addColumn<QJsonValue>("profile");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("expectedCentre");

        QTest::newRow("the centre id") << QJsonValue(QJsonObject{{"activeTenantId", "t1"}, {"centreId", "c1"}}) << "t1|c1" << "c1";
        // With no centre in the context, the tenant's id takes its place as the stored
        // franchise_id.
        QTest::newRow("the tenant id") << QJsonValue(QJsonObject{{"activeTenantId", "t1"}}) << "t1|" << "t1";
    }
    void storesUnderCentreElseTenant()
    {
        QFETCH(QJsonValue, profile);
        QFETCH(QString, query);
        QFETCH(QString, expectedCentre);
        scriptProfile(profile);
        // "ana" arrives with a franchise_id of her own. It must lose to the centre or tenant the
        // list was asked for, as the stored rows show below.
        scriptStudentLists(QJsonObject{{query, QJsonArray{gatewayLearner("zed"), gatewayLearner("ana", {{"franchise_id", "elsewhere"}})}}});

        GatewayStudentRepository repository;
        const QList<StudentDto> students = awaitTask(repository.listStudents());
        QCOMPARE(gatewaySlugsOf(students), (QStringList{"zed", "ana"})); // the server's order
        // The server sent only "slug"; the returned row must carry it as "student_slug" too.
        QCOMPARE(students.first().raw.value("student_slug").toString(), QStringLiteral("zed"));
        QCOMPARE(storedLearner("zed").value("franchise_id").toString(), expectedCentre);
        QCOMPARE(storedLearner("ana").value("franchise_id").toString(), expectedCentre);
        // Pushes may arrive after listStudents has returned, so the test waits for both before
        // comparing them.
        QVERIFY(detail::spinUntil([&] { return m_roster.pushes.size() >= 2; }, 5000));
        QCOMPARE(m_roster.pushes, (QStringList{"zed@" + expectedCentre, "ana@" + expectedCentre}));
    }

    // A list loaded again: only the learners whose row it changes are written and pushed.
    void reloadWritesAndPushesOnlyChanges_data()
    {
        QTest::addColumn<QJsonArray>("second");
        QTest::addColumn<QJsonObject>("programme"); // saved for "ana" between the lists
        QTest::addColumn<QStringList>("pushed");
        QTest::addColumn<QStringList>("rewritten");
        const QJsonObject speeds{{"online_reading_speed", 120}, {"online_level", "4"}, {"school_grade", "3"}};
        // The same rows as the first list loaded in the test, so a reload finds nothing to change.
        const QJsonArray same{gatewayLearner("zed", speeds), gatewayLearner("ana", speeds)};
        QTest::newRow("unchanged") << same << QJsonObject() << QStringList{} << QStringList{};
        // Replaces the default name "ANA" with "Anna" and changes nothing else. "zed" stays the
        // same and must be neither written nor pushed.
        QJsonObject renamed = speeds;
        renamed.insert("name", "Anna");
        QTest::newRow("one renamed")
            << QJsonArray{gatewayLearner("zed", speeds), gatewayLearner("ana", renamed)} << QJsonObject()
            << QStringList{"ana@c1"} << QStringList{"ana"};
        // The same answer, with a programme saved on this device since.
        QTest::newRow("programme saved") << same << QJsonObject{{"readingWpm", 80}} << QStringList{"ana@c1"} << QStringList{"ana"};
    }
    void reloadWritesAndPushesOnlyChanges()
    {
        QFETCH(QJsonArray, second);
        QFETCH(QJsonObject, programme);
        QFETCH(QStringList, pushed);
        QFETCH(QStringList, rewritten);
        const QJsonObject speeds{{"online_reading_speed", 120}, {"online_level", "4"}, {"school_grade", "3"}};
        scriptStudentLists(QJsonObject{{"t1|c1", QJsonArray{gatewayLearner("zed", speeds), gatewayLearner("ana", speeds)}}});
        GatewayStudentRepository repository;
        awaitTask(repository.listStudents());
        // All background work of the first load has to be over before the pushes are cleared; a
        // late push would otherwise be counted for the second load.
        QVERIFY(detail::spinUntil([&] { return ErrorZone::running() == 0; }, 5000));
        QCOMPARE(m_roster.pushes, (QStringList{"zed@c1", "ana@c1"}));
        QCOMPARE(storedLearner("ana").value("online_reading_speed").toInt(), 120);
        // A stamp no write of this load can give, so any rewrite shows.
        QVERIFY(m_side->exec(QStringLiteral("UPDATE students SET updated_at = 'before'")));
        m_roster.pushes.clear();

        // Saved between the two loads: the server's answer stays at 120, yet the learner's row
        // changes because the programme now sets the speed.
        if (!programme.isEmpty())
            saveProgramme(QStringLiteral("ana"), programme);
        scriptStudentLists(QJsonObject{{"t1|c1", second}});
        const QList<StudentDto> students = awaitTask(repository.listStudents());
        QCOMPARE(gatewaySlugsOf(students), (QStringList{"zed", "ana"}));
        // The server's 120, unless a programme was saved; then its readingWpm, 80 in the data. The
        // returned row and the stored row must agree on it.
        const int speed = programme.isEmpty() ? 120 : programme.value("readingWpm").toInt();
        QCOMPARE(students.last().raw.value("online_reading_speed").toInt(), speed);
        QCOMPARE(storedLearner("ana").value("online_reading_speed").toInt(), speed);
        // Waits for the work to end and not for a number of pushes, because the unchanged case
        // must prove that none come.
        QVERIFY(detail::spinUntil([&] { return ErrorZone::running() == 0; }, 5000));
        QCOMPARE(m_roster.pushes, pushed);
        QStringList changed;
        // A row that was written again has lost the 'before' stamp. Sorting by slug makes the
        // result independent of the order of writing.
        for (const QVariantMap &row : m_side->rows(QStringLiteral("SELECT slug FROM students WHERE updated_at <> 'before' ORDER BY slug")))
            changed << row.value("slug").toString();
        QCOMPARE(changed, rewritten);
    }

    // A learner refused by the database (no identity) is still answered; the others are stored.
    void learnerWithoutIdentityIsNotStored()
    {
        scriptStudentLists(QJsonObject{{"t1|c1", QJsonArray{QJsonObject{{"name", "Nameless"}}, gatewayLearner("ana")}}});
        GatewayStudentRepository repository;
        const QList<StudentDto> students = awaitTask(repository.listStudents());
        // The refused learner keeps its place in the answer with an empty slug, and the refusal
        // does not stop "ana" after it from being stored.
        QCOMPARE(gatewaySlugsOf(students), (QStringList{"", "ana"}));
        QCOMPARE(storedLearnerCount(), 1);
    }

    // --- the saved programme over the server's row -----------------------------------------------

    void savedProgrammeOverlay_data()
    {
        QTest::addColumn<QByteArray>("serverRow");
        QTest::addColumn<QByteArray>("saved");   // JSON of the saved record; "!" plus text stores undecodable text
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("expected");   // in the answer and in the stored row

        QTest::newRow("saved speed replaces the server's")
            << QByteArray(R"({"slug":"ana","online_reading_speed":120})") << QByteArray(R"({"readingWpm":80})") << "ana"
            << "online_reading_speed" << "80";
        // A blank counts as no value, so the server's 120 stays although the record also holds a
        // level.
        QTest::newRow("blank saved value leaves the server's")
            << QByteArray(R"({"slug":"ana","online_reading_speed":120})") << QByteArray(R"({"readingWpm":"  ","level":"3"})")
            << "ana" << "online_reading_speed" << "120";
        // The row has no slug, so its learner number becomes the slug, and the saved programme is
        // found under "S-7" too.
        QTest::newRow("keyed only by its learner number")
            << QByteArray(R"({"studentNumber":"S-7","online_reading_speed":120})") << QByteArray(R"({"readingWpm":80})") << "S-7"
            << "online_reading_speed" << "80";
        // One saved "language" feeds two columns; this row and the next check one each.
        QTest::newRow("language sets the learning language")
            << QByteArray(R"({"slug":"ana","learning_language":"English"})") << QByteArray(R"({"language":"Afrikaans"})") << "ana"
            << "learning_language" << "Afrikaans";
        QTest::newRow("language sets the online language")
            << QByteArray(R"({"slug":"ana","online_language":"English"})") << QByteArray(R"({"language":"Afrikaans"})") << "ana"
            << "online_language" << "Afrikaans";
        // The column holds a JSON list as text, hence the doubled escaping. The saved sections
        // must not replace it, unlike the speed and the language.
        QTest::newRow("sections are not overlaid")
            << QByteArray("{\"slug\":\"ana\",\"online_lesson_sections\":\"[\\\"reading\\\"]\"}")
            << QByteArray(R"({"lessonSections":["ticket"]})") << "ana" << "online_lesson_sections" << "[\"reading\"]";
        // A saved record that cannot be read must neither fail the list nor alter the learner.
        QTest::newRow("undecodable saved record leaves the server's")
            << QByteArray(R"({"slug":"ana","online_reading_speed":120})") << QByteArray("!{not json") << "ana"
            << "online_reading_speed" << "120";
    }
    void savedProgrammeOverlay()
    {
        QFETCH(QByteArray, serverRow);
        QFETCH(QByteArray, saved);
        QFETCH(QString, slug);
        QFETCH(QString, column);
        QFETCH(QString, expected);

        // Only the text after the "!" is stored, here "{not json". It has to go in by SQL because
        // saveProgramme takes an object that has already been parsed.
        if (saved.startsWith('!'))
            QVERIFY(m_side->exec(QStringLiteral("INSERT INTO student_settings (student_slug, json, updated_at) VALUES (?, ?, 1)"),
                                 {slug, QString::fromUtf8(saved.mid(1))}));
        else
            saveProgramme(slug, gatewayJsonOf(saved));
        scriptStudentLists(QJsonObject{{"t1|c1", QJsonArray{gatewayJsonOf(serverRow)}}});

        GatewayStudentRepository repository;
        const QList<StudentDto> students = awaitTask(repository.listStudents());
        QCOMPARE(students.size(), 1);
        QCOMPARE(students.first().slug, slug);
        // Both sides are compared as text, so a speed matches whether it is held as the number 80
        // or as "80".
        QCOMPARE(textOf(students.first().raw.value(column)), expected);
        // The programme is laid over the row before it is stored, so the database holds the same
        // value as the answer.
        QCOMPARE(textOf(storedLearner(slug).value(column)), expected);
    }

    // --- the device's list when the gateway cannot be used --------------------------------------

    void deviceListOnFailure_data()
    {
        QTest::addColumn<QJsonValue>("profile");
        QTest::addColumn<QString>("localCentre");

        QTest::newRow("the refreshed context's centre") << QJsonValue(QJsonObject{{"activeTenantId", "t1"}, {"centreId", "c1"}}) << "c1";
        QTest::newRow("the context's tenant") << QJsonValue(QJsonObject{{"activeTenantId", "t1"}}) << "t1";
        // Without a tenant or centre in the context, the learners stored under "-1" are listed.
        QTest::newRow("no context: the unassigned learners") << QJsonValue(503) << "-1";
    }
    void deviceListOnFailure()
    {
        QFETCH(QJsonValue, profile);
        QFETCH(QString, localCentre);
        scriptProfile(profile);
        m_gateway.overrideRoute("GET", kGatewayStudentsRoute, FakeReply::json(QJsonObject{{"message", "broken"}}, 500));
        // "ben" goes in before "ana", but the answer is expected the other way round, so it does
        // not follow the order of insertion. "other" belongs to another centre and must not
        // appear.
        storeLocalLearner(QStringLiteral("ben"), localCentre, QStringLiteral("100"));
        storeLocalLearner(QStringLiteral("ana"), localCentre, QStringLiteral("100"));
        storeLocalLearner(QStringLiteral("other"), QStringLiteral("c-other"), QStringLiteral("100"));
        saveProgramme(QStringLiteral("ben"), QJsonObject{{"readingWpm", 80}});

        GatewayStudentRepository repository;
        // The arguments steer only the gateway query. The device's list uses the context's centre
        // or tenant, so learners are found under c1, t1 or "-1" and not under c9.
        const QList<StudentDto> students = awaitTask(repository.listStudents(QStringLiteral("t9"), QStringLiteral("c9")));
        QCOMPARE(sentStudentQueries(), QStringList{"t9|c9"}); // no further query after a failure
        QCOMPARE(gatewaySlugsOf(students), (QStringList{"ana", "ben"}));
        // The saved programme is laid over the device's own rows too: "ben" changes from 100 to
        // 80, while "ana", who has none, keeps 100.
        QCOMPARE(textOf(students.value(1).raw.value("online_reading_speed")), QStringLiteral("80"));
        QCOMPARE(textOf(students.value(0).raw.value("online_reading_speed")), QStringLiteral("100"));
        // Learners that only came from the device are not pushed to the roster.
        QVERIFY(m_roster.pushes.isEmpty());
    }

    void deviceListFailureReachesCaller()
    {
        // The gateway fails and the table for the fallback is gone, so no list can be given. The
        // caller must get the exception and not an empty list that looks like a centre without
        // learners.
        m_gateway.overrideRoute("GET", kGatewayStudentsRoute, FakeReply::json(QJsonObject(), 500));
        QVERIFY(m_side->exec(QStringLiteral("DROP TABLE students")));
        GatewayStudentRepository repository;
        QVERIFY_THROWS_EXCEPTION(std::exception, awaitTask(repository.listStudents()));
    }

    // --- learners linked to the account ------------------------------------------------------------

    void linkedStudents_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("source"); // the source header; "-" sends none
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QStringList>("expectedSlugs");

        // One learner is keyed by "slug" and the other by "student_slug"; both keys are accepted.
        const QByteArray list = R"([{"slug":"ana"},{"student_slug":"ben"}])";
        QTest::newRow("expected source in other case and blanks") << 200 << QByteArray(" ZENTARO ") << list << "" << QStringList{"ana", "ben"};
        QTest::newRow("no source header") << 200 << QByteArray("-") << list << "" << QStringList{"ana", "ben"};
        // The body is the same valid list as above; the source header alone causes the refusal.
        QTest::newRow("another source") << 200 << QByteArray("legacy") << list
                                        << "state: Current student relationships could not be confirmed." << QStringList();
        // A 204 is a success in HTTP, but it carries no list, so it is reported as a failure and
        // not as an account without learners.
        QTest::newRow("no content") << 204 << QByteArray("-") << QByteArray() << "http 204: GET /app/students" << QStringList();
        QTest::newRow("server error") << 500 << QByteArray("-") << QByteArray("{}") << "http 500: GET /app/students" << QStringList();
        QTest::newRow("list under data") << 200 << QByteArray("zentaro") << QByteArray(R"({"data":[{"slug":"ana"}]})") << ""
                                         << QStringList{"ana"};
        // When several keys hold a list, "items" wins over "data"; the next row shows the same for
        // "students".
        QTest::newRow("items before data") << 200 << QByteArray("-") << QByteArray(R"({"items":[{"slug":"ana"}],"data":[{"slug":"x"}]})")
                                           << "" << QStringList{"ana"};
        QTest::newRow("students before data") << 200 << QByteArray("-")
                                              << QByteArray(R"({"students":[{"slug":"ben"}],"data":[{"slug":"x"}]})") << ""
                                              << QStringList{"ben"};
        // An empty list is a valid answer: no failure and no learners. It has to stay distinct
        // from the malformed bodies below.
        QTest::newRow("empty list") << 200 << QByteArray("-") << QByteArray("[]") << "" << QStringList();
        // One bad entry rejects the whole answer; "ana" is not returned on her own.
        QTest::newRow("a text in the list") << 200 << QByteArray("-") << QByteArray(R"([{"slug":"ana"},"ben"])")
                                            << "format: Invalid linked student list." << QStringList();
        QTest::newRow("items not a list") << 200 << QByteArray("-") << QByteArray(R"({"items":{"slug":"ana"}})")
                                          << "format: Invalid linked student list." << QStringList();
        QTest::newRow("object without a list") << 200 << QByteArray("-") << QByteArray(R"({"ok":true})")
                                               << "format: Invalid linked student list." << QStringList();
        QTest::newRow("a bare text") << 200 << QByteArray("-") << QByteArray(R"("ana")") << "format: Invalid linked student list."
                                     << QStringList();
        // A single learner without an identity also fails the whole fetch, whereas listStudents
        // still returns such a learner.
        QTest::newRow("a learner without slug") << 200 << QByteArray("-") << QByteArray(R"([{"slug":"ana"},{"name":"Nameless"}])")
                                                << "format: Missing linked student identity." << QStringList();
        QTest::newRow("a blank slug") << 200 << QByteArray("-") << QByteArray(R"([{"slug":"  "}])")
                                      << "format: Missing linked student identity." << QStringList();
    }
    void linkedStudents()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, source);
        QFETCH(QByteArray, body);
        QFETCH(QString, failure);
        QFETCH(QStringList, expectedSlugs);

        // An empty body column sends a reply without any body, as the 204 row needs.
        FakeReply reply = body.isEmpty() ? FakeReply::empty(status) : FakeReply::raw(body, "application/json", status);
        // The "-" marker leaves the header out altogether, which is not the same as sending it
        // empty.
        if (source != "-")
            reply.header("x-kestrova-students-source", source);
        m_gateway.overrideRoute("GET", kGatewayStudentsRoute, reply);

        GatewayStudentRepository repository;
        QList<StudentDto> students;
        // The arguments are centre first and tenant second, the reverse of listStudents(tenant,
        // centre). Both are texts, so swapping them would still compile.
        QCOMPARE(gatewayFailureOf(repository.fetchLinkedStudents(QStringLiteral("c1"), QStringLiteral("t1")), &students), failure);
        QCOMPARE(gatewaySlugsOf(students), expectedSlugs);
        // This fetch only reads: it stores no learners, and it takes tenant and centre from its
        // arguments without asking for the profile.
        QCOMPARE(storedLearnerCount(), 0);
        QCOMPARE(m_gateway.requestCount("GET", kGatewayProfileRoute), 0);
    }

    void linkedStudentsNotJson()
    {
        m_gateway.overrideRoute("GET", kGatewayStudentsRoute, FakeReply::raw("<html>", "text/html"));
        GatewayStudentRepository repository;
        QList<StudentDto> students;
        // Only the prefix is compared, so the test does not depend on the wording of the parse
        // error.
        QVERIFY(gatewayFailureOf(repository.fetchLinkedStudents(std::nullopt, QStringLiteral("t1")), &students)
                    .startsWith(QStringLiteral("format: ")));
    }

    void linkedStudentsQuery_data()
    {
        QTest::addColumn<QString>("centre"); // "-" passes none
        QTest::addColumn<QString>("tenant");
        QTest::addColumn<bool>("centreSent");

        QTest::newRow("centre and tenant") << "c1" << "t1" << true;
        // The tenant is sent even when it is empty, while a centre is left out both when it is
        // absent and when it is empty.
        QTest::newRow("no centre, empty tenant still sent") << "-" << "" << false;
        QTest::newRow("empty centre left out") << "" << "t1" << false;
    }
    void linkedStudentsQuery()
    {
        QFETCH(QString, centre);
        QFETCH(QString, tenant);
        QFETCH(bool, centreSent);
        m_gateway.overrideRoute("GET", kGatewayStudentsRoute, FakeReply::json(QJsonArray{gatewayLearner("ana")}));
        saveProgramme(QStringLiteral("ana"), QJsonObject{{"readingWpm", 80}});

        GatewayStudentRepository repository;
        // "-" becomes no value at all and "" becomes a value holding an empty text, so the two
        // ways of having no centre are tested apart.
        const QList<StudentDto> students = awaitTask(
            repository.fetchLinkedStudents(centre == QLatin1String("-") ? std::nullopt : std::optional<QString>(centre), tenant));
        const FakeRequest request = m_gateway.lastRequest();
        // The presence of the key is checked separately, because an empty value alone would not
        // show whether tenantId was sent at all.
        QVERIFY(request.query.hasQueryItem(QStringLiteral("tenantId")));
        QCOMPARE(request.queryValue(QStringLiteral("tenantId")), tenant);
        QCOMPARE(request.query.hasQueryItem(QStringLiteral("centreId")), centreSent);
        if (centreSent)
            QCOMPARE(request.queryValue(QStringLiteral("centreId")), centre);
        QVERIFY(request.header("Authorization").startsWith("Bearer "));
        QCOMPARE(students.size(), 1);
        // Linked learners get the saved programme as well, although they are not stored.
        QCOMPARE(textOf(students.first().raw.value("online_reading_speed")), QStringLiteral("80"));
    }
};

// The class uses Q_OBJECT inside a .cpp file, so its generated moc code has to be included after
// the class definition, as the next line does.
KESTROVA_GUILESS_TEST_MAIN(GatewayStudentRepositoryTest)
#include "gateway_student_repository_test.moc"
