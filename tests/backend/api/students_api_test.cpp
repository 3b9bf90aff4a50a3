/*
 * Checks where StudentsApi gets a learner list and what StudentsProvider does with it. A fetch by
 * role asks the gateway first if a token for it is stored; with no such token, or after a gateway
 * failure, it turns to the tenant API, where the role picks the guardian or centre paths and these
 * are tried in turn. Two fake servers play the two sides, so their request counts show which one
 * was used. Tokens, preferences, configuration, the gateway flag and the database outlive a single
 * StudentsApi, so init() resets them before each test, and cleanup() waits for running tasks
 * before it drops the database.
 */
#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_backend.h"
#include "log_capture.h"
#include "recording_session_reports.h"
#include "test_environment.h"

#include "backend/api/api_client.h"
#include "backend/api/api_exceptions.h"
#include "backend/api/students_api.h"
#include "core/app_config.h"
#include "backend/auth/token_store.h"
#include "core/error_zone.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/root_scope.h"
#include "backend/session/session_notifier.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "data/database/local_database.h"
#include "data/database/learner_rows.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {
using namespace std::chrono_literals;

// Holds a slug, a name and a level but no story, avatar or access, which is why the trace lines
// expected further down show level=3 and null for the rest.
QJsonObject learner(const QString &slug)
{
    return QJsonObject{{"slug", slug}, {"name", "Learner " + slug}, {"online_level", 3}};
}

// Keeps the order and also empty slugs, so a comparison notices reordered learners and records
// without a slug.
QStringList slugsOf(const QList<StudentDto> &students)
{
    QStringList slugs;
    for (const StudentDto &student : students)
        slugs << student.slug;
    return slugs;
}

// The learners' slugs, or the failure as "<status> <path>" / "state: <message>".
QCoro::Task<QString> guardianOutcome(StudentsApi api, QString slug)
{
    // Folding success and failure into one string lets a single data column describe both. Both
    // parameters are taken by value, so they live in the coroutine frame while the request is
    // pending. The path in a failure is relative to the client's base, without /api.
    try {
        const QList<StudentDto> students = co_await api.getGuardianStudents(slug);
        co_return QStringLiteral("ok:") + slugsOf(students).join(QLatin1Char(','));
    } catch (const HttpException &error) {
        co_return QStringLiteral("%1 %2").arg(error.statusCode()).arg(error.requestOptions().path);
    }
}

// The order is the order in which the client tries them, and tests use the index as the attempt
// number. The paths are as the server sees them, with the /api prefix that the logs leave out.
const QStringList kGuardianPaths{"/api/guardian/g1/students", "/api/guardians/g1/students", "/api/parent/g1/students",
                                 "/api/parents/g1/students", "/api/users/g1/students"};
const QStringList kCentrePaths{"/api/franchise/c1/students", "/api/franchises/c1/students",
                               "/api/institution/c1/students", "/api/institutions/c1/students"};
} // namespace

class StudentsApiTest : public QObject
{
    Q_OBJECT
private:
    // Plays the gateway. The server below plays the tenant API.
    FakeBackend m_cloud;
    FakeBackend m_tenant;
    AppConfig::Values m_savedConfig;
    SecureStorage m_secure;
    std::shared_ptr<RecordingReports> m_reports;
    // Held by pointer so that every test gets a new fixture and cleanup() can choose the moment it
    // goes away.
    std::unique_ptr<DatabaseFixture> m_database;

    StudentsApi api()
    {
        // Each call gives a new StudentsApi and client. State that still carries over between two
        // calls, such as the gateway flag, is therefore static.
        ApiClient::Options options;
        options.deviceId = [] { return QStringLiteral("device-1"); };
        return StudentsApi(std::make_shared<ApiClient>(m_tenant.url(QStringLiteral("/api")), std::move(options)));
    }

    // Waits for the write to finish, so the token is in place before the next line of the test
    // runs.
    void put(const QString &key, const QString &value) { awaitTask(m_secure.write(key, value)); }

    int gatewayRequests() const { return m_cloud.requestCount("GET", QStringLiteral("/v1/app/students")); }

private Q_SLOTS:
    void initTestCase() { m_savedConfig = AppConfig::values(); }

    void init()
    {
        AppConfig::Values values = m_savedConfig;
        values.cloudApiOrigin = m_cloud.baseUrl().toString();
        // Role-based fetches and the provider run under this configuration, so both addresses have
        // to lead to the fake servers.
        values.tenantApiBase = m_tenant.url(QStringLiteral("/api"));
        AppConfig::setForTesting(values);
        m_cloud.reset();
        // Routes are dropped as well as recorded requests, because each test here sets up its own
        // and an old one could answer in place of a 404.
        m_cloud.clearRoutes();
        m_tenant.reset();
        m_tenant.clearRoutes();
        // Removes all three tokens, since which of them exist decides whether the gateway or the
        // tenant is asked.
        for (const QString &key : {TokenStore::kMainTokenKey, TokenStore::kNodeTokenKey, TokenStore::kZentaroTokenKey})
            awaitTask(m_secure.remove(key));
        Preferences::instance().clear();
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        KestrovaSessionAuth::resetForTesting(2s);
        m_reports = std::make_shared<RecordingReports>();
        setKestrovaSessionReportsForTesting(m_reports);
        // The flag is static. After a test in which the gateway route was missing it stays false,
        // and later tests would skip the gateway without this.
        StudentsApi::resetGatewayStudentsAvailableForTesting();
        // The starting state is a tenant token and no gateway token, so a test that adds nothing
        // goes straight to the tenant.
        put(TokenStore::kZentaroTokenKey, QStringLiteral("Bearer-less-maker"));
        m_database = std::make_unique<DatabaseFixture>();
    }

    void cleanup()
    {
        // Work started by a test may still be running when its body returns. Waiting for it here,
        // for up to five seconds, keeps it from reaching for a database that the next line
        // destroys.
        QVERIFY(detail::spinUntil([] { return ErrorZone::running() == 0; }, 5000));
        m_database.reset();
        setKestrovaSessionReportsForTesting(nullptr);
        KestrovaSessionAuth::resetForTesting();
        SessionScopeChanges::resetForTesting();
        AppConfig::setForTesting(m_savedConfig);
    }

    // --- tenant paths -------------------------------------------------------------------------

    void guardianPathsAreTriedInTurn_data()
    {
        // The i-th status is the answer of the i-th guardian path. The columns requests and
        // skipped count the paths asked and the paths passed over with a warning.
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("skipped");
        QTest::newRow("404 then students") << QList<int>{404, 200} << "ok:s1,s2" << 2 << 1;
        // A 405 and the listed 5xx answers are treated like a 404: four warnings, then the fifth
        // path succeeds.
        QTest::newRow("405 and 5xx move on") << QList<int>{405, 500, 502, 504, 200} << "ok:s1,s2" << 5 << 4;
        // With nothing left to try, the caller gets the error of the last path, not of the first,
        // and that path is logged as skipped too.
        QTest::newRow("all 404: the last path's error") << QList<int>{404, 404, 404, 404, 404}
                                                        << "404 /users/g1/students" << 5 << 5;
        // A 401 ends the search at once and is not logged as a skipped path, hence one request and
        // no warning.
        QTest::newRow("first 401 stops") << QList<int>{401} << "401 /guardian/g1/students" << 1 << 0;
        // The 503 moves on and the 400 then stops, so there are two requests but one warning, and
        // three paths stay unasked.
        QTest::newRow("400 stops") << QList<int>{503, 400} << "400 /guardians/g1/students" << 2 << 1;
    }

    void guardianPathsAreTriedInTurn()
    {
        QFETCH(QList<int>, statuses);
        QFETCH(QString, outcome);
        QFETCH(int, requests);
        QFETCH(int, skipped);
        // Only paths with a status get a route. One attempt too many would still be recorded and
        // break the request count.
        for (int i = 0; i < statuses.size(); ++i) {
            if (statuses[i] == 200)
                m_tenant.route("GET", kGuardianPaths[i],
                               FakeReply::json(QJsonObject{{"students", QJsonArray{learner("s1"), learner("s2")}}}));
            else
                m_tenant.route("GET", kGuardianPaths[i], FakeReply::raw("gone", "text/plain", statuses[i]));
        }
        LogCapture log;
        QCOMPARE(awaitTask(guardianOutcome(api(), QStringLiteral("g1"))), outcome);
        QCOMPARE(m_tenant.requests().size(), requests);
        QCOMPARE(log.count(QStringLiteral("⚠️ guardian path failed (")), skipped);
        QCOMPARE(log.count(QStringLiteral("🌐 GET /")), requests);
        if (outcome.startsWith(QLatin1String("ok:"))) {
            // The last path asked is the one that answered. With two requests this is index 1, and
            // mid(4) cuts "/api" to leave /guardians/g1/students, the form used in the log.
            const QString winner = kGuardianPaths[requests - 1].mid(4);
            QVERIFY(log.contains(QStringLiteral("📊 guardian parsed=2 path=") + winner));
            QVERIFY(log.contains(QStringLiteral("🧾 Guardian roster count=2 (user_slug=g1)")));
            QVERIFY(log.contains(QStringLiteral("   • slug=s1 access=null lang=null level=3 story=null")));
        }
        // If anything was skipped, the first path was, so statuses[0] belongs in its warning. The
        // text "gone" shows that the answer's body is logged too.
        if (skipped > 0)
            QVERIFY(log.contains(QStringLiteral("⚠️ guardian path failed (%1): /guardian/g1/students body=gone").arg(statuses[0])));
    }

    void emptyListAnswerWinsAndLogsEmptyRoster()
    {
        // An empty list is an answer, not a failure. The search ends after one request and the
        // outcome is "ok:" with no slugs behind it.
        m_tenant.route("GET", kGuardianPaths[0], FakeReply::json(QJsonArray{}));
        LogCapture log;
        QCOMPARE(awaitTask(guardianOutcome(api(), QStringLiteral("g1"))), QStringLiteral("ok:"));
        QCOMPARE(m_tenant.requests().size(), 1);
        QVERIFY(log.contains(QStringLiteral("🧾 Guardian roster empty.")));
    }

    void noAnswerStopsAtOnce()
    {
        ApiClient::Options options;
        options.deviceId = [] { return QStringLiteral("device-1"); };
        StudentsApi refused(std::make_shared<ApiClient>(FakeBackend::refusedUrl().toString(), std::move(options)));
        LogCapture log;
        const QString outcome = awaitTask(guardianOutcome(refused, QStringLiteral("g1")));
        // A refused connection has no HTTP status and is reported as 0. The other paths lead to
        // the same server, and the single log line shows that they are not tried.
        QCOMPARE(outcome, QStringLiteral("0 /guardian/g1/students"));
        QCOMPARE(log.count(QStringLiteral("🌐 GET /")), 1);
    }

    void idsTravelAsOneSegment()
    {
        // The wildcard answers whatever the id turns into, so the test can look at the path that
        // was really sent. The list sits under "data", which is read as well as "students".
        m_tenant.route("GET", QStringLiteral("/api/franchise/*"), FakeReply::json(QJsonObject{{"data", QJsonArray{learner("s1")}}}));
        const QList<StudentDto> students = awaitTask(api().getFranchiseStudents(QStringLiteral("a b/c")));
        QCOMPARE(slugsOf(students), QStringList{"s1"});
        QCOMPARE(m_tenant.requests().size(), 1);
        // If the slash were sent unescaped, the id would be spread over two segments and name
        // another route.
        QCOMPARE(m_tenant.lastRequest().rawPath.split('?').first(), QByteArray("/api/franchise/a%20b%2Fc/students"));
        // An ordinary id stays as it is.
        m_tenant.reset();
        awaitTask(api().getFranchiseStudents(QStringLiteral("c1")));
        QVERIFY(m_tenant.lastRequest().rawPath.startsWith("/api/franchise/c1/students"));
    }

    void centrePathsFallBackInTurn()
    {
        // Two refusals with empty bodies, then a bare list. The fourth centre path gets no route
        // because it should not be reached.
        m_tenant.route("GET", kCentrePaths[0], FakeReply::empty(404));
        m_tenant.route("GET", kCentrePaths[1], FakeReply::empty(405));
        m_tenant.route("GET", kCentrePaths[2], FakeReply::json(QJsonArray{learner("s9")}));
        LogCapture log;
        QCOMPARE(slugsOf(awaitTask(api().getFranchiseStudents(QStringLiteral("c1")))), QStringList{"s9"});
        QCOMPARE(log.count(QStringLiteral("⚠️ franchise path failed (")), 2);
        QVERIFY(log.contains(QStringLiteral("📊 franchise parsed=1 path=/institution/c1/students")));
    }

    void emptyPathListIsAStateError()
    {
        ApiClient::Options options;
        options.deviceId = [] { return QStringLiteral("device-1"); };
        const auto client = std::make_shared<ApiClient>(m_tenant.url(QStringLiteral("/api")), std::move(options));
        try {
            // Calls the static search directly, since the role and centre fetches bring their own
            // paths. An empty list is a StateError, not an HttpException, as there is no answer to
            // report, and the message carries the slug passed last.
            awaitTask(StudentsApi::getFirstStudents(client, QStringLiteral("franchise"), {}, QStringLiteral("c9")));
            QFAIL("an empty path list gave learners");
        } catch (const StateError &error) {
            QCOMPARE(error.message(), QStringLiteral("No franchise student endpoint resolved for slug=c9"));
        }
        QCOMPARE(m_tenant.requests().size(), 0);
    }

    // --- learner lists and records ------------------------------------------------------------

    void listsAndRecordsAreRead_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("slugs");
        // Entries that are not objects are dropped and the order of the others is kept.
        QTest::newRow("bare list, objects only") << QByteArray(R"([{"slug":"a"},7,"x",{"slug":"b"}])") << QStringList{"a", "b"};
        // The two lists are not merged: with "students" present, "data" is ignored.
        QTest::newRow("students wins over data") << QByteArray(R"({"students":[{"slug":"a"}],"data":[{"slug":"b"}]})")
                                                 << QStringList{"a"};
        // A null counts as absent, so "data" is read. In the next row "students" is present with
        // the wrong type, which ends in an empty list without looking at "data".
        QTest::newRow("students null reads data") << QByteArray(R"({"students":null,"data":[{"slug":"s1"},5]})")
                                                  << QStringList{"s1"};
        QTest::newRow("students not a list") << QByteArray(R"({"students":{"slug":"a"},"data":[{"slug":"b"}]})")
                                             << QStringList{};
        QTest::newRow("other shapes") << QByteArray(R"({"items":[{"slug":"a"}]})") << QStringList{};
        // The same rule for slugs: an empty string under student_slug is a value and hides the
        // later key, while the null of the next row does not.
        QTest::newRow("present empty slug wins") << QByteArray(R"([{"student_slug":"","slug":"s1"}])") << QStringList{""};
        QTest::newRow("null slug is passed over") << QByteArray(R"([{"student_slug":null,"slug":"s1"}])")
                                                  << QStringList{"s1"};
        // A numeric student number is turned into text, 42 into "42", so slugs are strings
        // whatever the server sends.
        QTest::newRow("student number as text") << QByteArray(R"([{"studentNumber":42,"id":"x"}])") << QStringList{"42"};
        // Neither id nor studentSlug is read as a slug. The record is kept with an empty slug and
        // not dropped.
        QTest::newRow("no slug key") << QByteArray(R"([{"id":"x","studentSlug":"y"}])") << QStringList{""};
    }

    void listsAndRecordsAreRead()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, slugs);
        // The parser takes a QJsonValue, and a document has to be unpacked as an array or an
        // object first, depending on its top level.
        const QList<StudentDto> students = StudentsApi::parseStudentList(QJsonDocument::fromJson(body).isArray()
                                                                             ? QJsonValue(QJsonDocument::fromJson(body).array())
                                                                             : QJsonValue(QJsonDocument::fromJson(body).object()));
        QCOMPARE(slugsOf(students), slugs);
        for (const StudentDto &student : students) {
            // Whatever key the slug came from, the raw record holds it under student_slug, and
            // toJson() returns that record.
            QCOMPARE(student.raw.value("student_slug").toString(), student.slug);
            QCOMPARE(student.toJson(), student.raw);
        }
    }

    void recordKeepsEveryKey()
    {
        const StudentDto student = StudentDto::fromJson(QJsonObject{{"slug", "s1"}, {"student_slug", "old"}, {"name", "Ann"}});
        // With both keys present, student_slug is preferred to slug, and neither is changed.
        QCOMPARE(student.slug, QStringLiteral("old"));
        QCOMPARE(student.toJson(), (QJsonObject{{"slug", "s1"}, {"student_slug", "old"}, {"name", "Ann"}}));
        const StudentDto numbered = StudentDto::fromJson(QJsonObject{{"studentNumber", "N7"}, {"name", "Ben"}});
        // The resolved slug is added beside studentNumber, which stays. Reading the written record
        // again therefore gives the same slug, N7.
        QCOMPARE(numbered.toJson(), (QJsonObject{{"studentNumber", "N7"}, {"name", "Ben"}, {"student_slug", "N7"}}));
    }

    // --- trace log ----------------------------------------------------------------------------

    void tokensAndBodiesAreCutForLogs_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("masked");
        QTest::newRow("empty") << "" << "";
        // Short values keep their first characters only: 3 of 7 here and 4 of 8 in the next row.
        QTest::newRow("7 characters") << "abcdefg" << "abc***";
        QTest::newRow("8 characters") << "abcdefgh" << "abcd***";
        // A longer value keeps six characters at each end. For a bearer header the first six are
        // just the word Bearer, so the log shows six characters of the token itself.
        QTest::newRow("20 characters") << "Bearer abcdefghijklm" << "Bearer...hijklm";
    }

    void tokensAndBodiesAreCutForLogs()
    {
        QFETCH(QString, value);
        QFETCH(QString, masked);
        QCOMPARE(StudentsApi::maskToken(value), masked);
    }

    void previews()
    {
        // One character over the limit: 500 are kept and an ellipsis is added. The next check has
        // exactly 500 and comes back unchanged.
        const QString long501(501, QLatin1Char('x'));
        QCOMPARE(StudentsApi::previewBody(QVariant::fromValue(QJsonValue(long501))), QString(500, QLatin1Char('x')) + QStringLiteral("…"));
        QCOMPARE(StudentsApi::previewBody(QVariant::fromValue(QJsonValue(long501.left(500)))), long501.left(500));
        // An answer without a body is an invalid QVariant and prints as null. Objects print as
        // compact JSON, and plain strings without quotes.
        QCOMPARE(StudentsApi::previewBody(QVariant()), QStringLiteral("null"));
        QCOMPARE(StudentsApi::previewBody(QVariant::fromValue(QJsonValue(QJsonObject{{"a", 1}}))), QStringLiteral("{\"a\":1}"));
        QCOMPARE(StudentsApi::previewBody(QVariant::fromValue(QJsonValue(12))), QStringLiteral("12"));
    }

    void answersAreTraced()
    {
        // Thirteen characters, so that the header "Bearer " plus token is 20 long and is masked in
        // the way checked above.
        put(TokenStore::kZentaroTokenKey, QStringLiteral("abcdefghijklm"));
        // One character more than a warning shows. The 503 makes the client log this body and go
        // on to the second path.
        m_tenant.route("GET", kGuardianPaths[0], FakeReply::raw(QByteArray(161, 'e'), "text/plain", 503));
        m_tenant.route("GET", kGuardianPaths[1], FakeReply::raw(QByteArray(501, 'b'), "text/plain"));
        LogCapture log;
        // Plain text holds no list, but the status was a success, so the path counts as answered
        // and gives no learners.
        QCOMPARE(awaitTask(guardianOutcome(api(), QStringLiteral("g1"))), QStringLiteral("ok:"));
        QVERIFY(log.contains(QStringLiteral("⚠️ guardian path failed (503): /guardian/g1/students body=") + QString(160, QLatin1Char('e'))));
        // The check above would also pass on an uncut body, because the first 160 characters are
        // part of it. This one rules that out.
        QVERIFY(!log.contains(QString(161, QLatin1Char('e'))));
        const QString request = QStringLiteral("↗️ guardian request GET ") + m_tenant.url(QStringLiteral("/api/guardians/g1/students?"));
        QCOMPARE(log.count(request), 1);
        QVERIFY(log.contains(QStringLiteral("\"Authorization\":\"Bearer...hijklm\"")));
        QVERIFY(log.contains(QStringLiteral("\"x-device-id\":\"device-1\"")));
        // The whole token must not show up in any captured line, whichever part of the client
        // wrote it.
        QVERIFY(!log.contains(QStringLiteral("abcdefghijklm")));
        QVERIFY(log.contains(QStringLiteral("✅ guardian status=200")));
        QVERIFY(log.contains(QStringLiteral("📦 guardian body=") + QString(500, QLatin1Char('b')) + QStringLiteral("…")));
        QVERIFY(!log.contains(QString(501, QLatin1Char('b'))));
    }

    // --- role-based fetch ---------------------------------------------------------------------

    void gatewayListIsUsedWhileAvailable()
    {
        // The spaces around the token and around the centre below are trimmed, so the server
        // should see "Bearer node-1" and centreId=c1.
        put(TokenStore::kNodeTokenKey, QStringLiteral("  node-1  "));
        // The number in the list is skipped, leaving two learners.
        m_cloud.route("GET", QStringLiteral("/v1/app/students"),
                      FakeReply::json(QJsonObject{{"items", QJsonArray{learner("s1"), 3, learner("s2")}}}));
        LogCapture log;
        StudentFetchResult result = awaitTask(api().fetchStudentsForRole(QStringLiteral(" c1 "), QStringLiteral("parent"),
                                                                         QStringLiteral("g1")));
        QCOMPARE(slugsOf(result.students), (QStringList{"s1", "s2"}));
        // For a guardian role the gateway's list is given twice, as the result and as the
        // guardian's own. The fallback fields stay unset, because they belong to the tenant
        // search.
        QCOMPARE(slugsOf(result.guardianStudents), (QStringList{"s1", "s2"}));
        QVERIFY(result.franchiseStudents.isEmpty());
        QVERIFY(!result.usedFranchiseFallback);
        const FakeRequest sent = m_cloud.lastRequest();
        QCOMPARE(sent.header("Authorization"), QByteArray("Bearer node-1"));
        QCOMPARE(sent.queryValue(QStringLiteral("centreId")), QStringLiteral("c1"));
        QCOMPARE(sent.header("Accept"), QByteArray("application/json"));
        QVERIFY(log.contains(QStringLiteral(
            "[gateway-student] slug=s1 level=3 story=null percepReading=null avatar=null onlineAccess=null")));
        // A tenant token is stored as well, by init(), so this shows that a gateway answer makes
        // the tenant call unnecessary.
        QCOMPARE(m_tenant.requests().size(), 0);

        // Only the exact guardian roles count the list as the guardian's.
        result = awaitTask(api().fetchStudentsForRole(QString(), QStringLiteral("Parent"), QStringLiteral("g1")));
        QCOMPARE(result.students.size(), 2);
        QVERIFY(result.guardianStudents.isEmpty());
        // An empty centre leaves the query key out instead of sending it blank.
        QVERIFY(!m_cloud.lastRequest().query.hasQueryItem(QStringLiteral("centreId")));
    }

    void gatewayWithoutItemsIsAnEmptyResult_data()
    {
        QTest::addColumn<QByteArray>("body");
        // In all three rows the gateway answered with success, so the result is final: no
        // learners, and no second try at the tenant. A list under "students" or at the top level
        // is not read here, although the tenant parser accepts both.
        QTest::newRow("empty items") << QByteArray(R"({"items":[]})");
        QTest::newRow("no items") << QByteArray(R"({"students":[{"slug":"s1"}]})");
        QTest::newRow("not an object") << QByteArray(R"([{"slug":"s1"}])");
    }

    void gatewayWithoutItemsIsAnEmptyResult()
    {
        QFETCH(QByteArray, body);
        // There is no node token in this test, so the main token is sent to the gateway in its
        // place.
        put(TokenStore::kMainTokenKey, QStringLiteral("main-1"));
        m_cloud.route("GET", QStringLiteral("/v1/app/students"), FakeReply::raw(body, "application/json"));
        const StudentFetchResult result =
            awaitTask(api().fetchStudentsForRole(QStringLiteral("c1"), QStringLiteral("centre_admin"), QString()));
        QVERIFY(result.students.isEmpty());
        QCOMPARE(m_cloud.lastRequest().header("Authorization"), QByteArray("Bearer main-1"));
        QCOMPARE(m_tenant.requests().size(), 0);
    }

    void gatewayFailuresFallToTheTenant_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("routeGone");
        // Only a 404 whose text says that the route cannot be served marks the gateway list as
        // unavailable. The next two rows each have half of this, the status or the text, and leave
        // it available.
        QTest::newRow("route missing") << 404 << QByteArray("Cannot GET /v1/app/students?centreId=c1") << true;
        QTest::newRow("other 404") << 404 << QByteArray("Not here") << false;
        QTest::newRow("server error") << 500 << QByteArray("Cannot GET /v1/app/students") << false;
    }

    void gatewayFailuresFallToTheTenant()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, routeGone);
        put(TokenStore::kNodeTokenKey, QStringLiteral("node-1"));
        m_cloud.route("GET", QStringLiteral("/v1/app/students"), FakeReply::raw(body, "text/html", status));
        m_tenant.route("GET", kCentrePaths[0], FakeReply::json(QJsonArray{learner("t1")}));
        LogCapture log;
        StudentFetchResult result =
            awaitTask(api().fetchStudentsForRole(QStringLiteral("c1"), QStringLiteral("centre_admin"), QString()));
        // The caller does not notice the gateway's failure: it gets the tenant's list, and the
        // failure is found only in the log.
        QCOMPARE(slugsOf(result.students), QStringList{"t1"});
        QVERIFY(log.contains(QStringLiteral("⚠️ gateway student fetch failed status=%1 body=%2")
                                 .arg(status)
                                 .arg(QString::fromUtf8(body))));
        QCOMPARE(StudentsApi::gatewayStudentsAvailable(), !routeGone);

        awaitTask(api().fetchStudentsForRole(QStringLiteral("c1"), QStringLiteral("centre_admin"), QString()));
        // The second fetch uses a new StudentsApi, so the flag has to be remembered outside the
        // object. If the route is gone the gateway is not asked again and the count stays 1;
        // otherwise it is 2. The tenant serves both fetches either way.
        QCOMPARE(gatewayRequests(), routeGone ? 1 : 2);
        QCOMPARE(m_tenant.requests().size(), 2);
    }

    void gatewayWithoutAnswerFallsToTheTenant()
    {
        put(TokenStore::kNodeTokenKey, QStringLiteral("node-1"));
        // Starts from the current values, not the saved ones, so the tenant address set by init()
        // is kept and only the gateway becomes unreachable.
        AppConfig::Values values = AppConfig::values();
        values.cloudApiOrigin = FakeBackend::refusedUrl().toString();
        AppConfig::setForTesting(values);
        m_tenant.route("GET", kCentrePaths[0], FakeReply::json(QJsonArray{learner("t1")}));
        LogCapture log;
        const StudentFetchResult result =
            awaitTask(api().fetchStudentsForRole(QStringLiteral("c1"), QStringLiteral("admin"), QString()));
        QCOMPARE(slugsOf(result.students), QStringList{"t1"});
        // Without an answer there is neither status nor body, and both are logged as null. A lost
        // connection says nothing about the route, so the flag stays true and a later fetch may
        // ask again.
        QVERIFY(log.contains(QStringLiteral("⚠️ gateway student fetch failed status=null body=null")));
        QVERIFY(StudentsApi::gatewayStudentsAvailable());
    }

    void roleDecidesTheTenantList_data()
    {
        QTest::addColumn<bool>("makerToken");
        QTest::addColumn<QString>("centre");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("guardianHasLearners");
        QTest::addColumn<QString>("students");
        QTest::addColumn<QString>("guardian");
        QTest::addColumn<QString>("franchise");
        QTest::addColumn<bool>("fallback");
        QTest::addColumn<QString>("logLine");
        // Without the tenant token nothing is asked at all, even though role, user and centre are
        // complete. The result is empty and the log gives the reason.
        QTest::newRow("no maker token") << false << "c1" << "guardian" << "g1" << true << "" << "" << "" << false
                                        << "⚠️ Skipping direct Zentaro student fetch: no legacy token available.";
        // Roles are matched without regard to case here. The franchise column stays empty although
        // the list came from the centre, because that field is filled only when a guardian falls
        // back.
        QTest::newRow("centre role") << true << "c1" << "Centre_Admin" << "" << true << "f1" << "" << "" << false << "";
        QTest::newRow("centre role, no centre") << true << "" << "admin" << "" << true << "" << "" << "" << false << "";
        // A missing user slug ends the fetch with no learners. The centre c1 is known but is not
        // used as a substitute.
        QTest::newRow("guardian without slug") << true << "c1" << "PARENT" << "" << true << "" << "" << "" << false
                                               << "⚠️ Guardian session missing user slug; cannot fetch students.";
        QTest::newRow("guardian with learners") << true << "c1" << "public_parent" << "g1" << true << "s1" << "s1" << ""
                                                << false << "👤 Guardian fetch user_slug=g1 franchise=c1";
        // An empty guardian list with a known centre leads to the centre's learners. They appear
        // both as the result and in the franchise field, and the fallback mark is set.
        QTest::newRow("guardian falls back") << true << "c1" << "affiliated_parent" << "g1" << false << "f1" << "" << "f1"
                                             << true << "⚠️ Guardian has no linked students yet. Falling back to franchise c1";
        // Without a centre there is nowhere to fall back to, so the empty list stands and the mark
        // stays false.
        QTest::newRow("guardian, no centre") << true << "" << "guardian" << "g1" << false << "" << "" << "" << false
                                             << "👤 Guardian fetch user_slug=g1 franchise=";
    }

    void roleDecidesTheTenantList()
    {
        QFETCH(bool, makerToken);
        QFETCH(QString, centre);
        QFETCH(QString, role);
        QFETCH(QString, user);
        QFETCH(bool, guardianHasLearners);
        QFETCH(QString, students);
        QFETCH(QString, guardian);
        QFETCH(QString, franchise);
        QFETCH(bool, fallback);
        QFETCH(QString, logLine);
        if (!makerToken)
            awaitTask(m_secure.remove(TokenStore::kZentaroTokenKey));
        // Both lists have a route in every row, so an empty result comes from the role rules and
        // not from a server that could not answer.
        m_tenant.route("GET", kGuardianPaths[0],
                       FakeReply::json(guardianHasLearners ? QJsonArray{learner("s1")} : QJsonArray{}));
        m_tenant.route("GET", kCentrePaths[0], FakeReply::json(QJsonArray{learner("f1")}));
        LogCapture log;
        const StudentFetchResult result = awaitTask(api().fetchStudentsForRole(centre, role, user));
        QCOMPARE(slugsOf(result.students).join(','), students);
        QCOMPARE(slugsOf(result.guardianStudents).join(','), guardian);
        QCOMPARE(slugsOf(result.franchiseStudents).join(','), franchise);
        QCOMPARE(result.usedFranchiseFallback, fallback);
        // On failure this prints all captured messages, since the row name alone would not show
        // what was logged instead.
        if (!logLine.isEmpty())
            QVERIFY2(log.contains(logLine), qPrintable(log.messages().join('\n')));
        // No token for the gateway: it was not asked.
        QCOMPARE(m_cloud.requests().size(), 0);
        if (!makerToken)
            QCOMPARE(m_tenant.requests().size(), 0);
    }

    // --- provider -----------------------------------------------------------------------------

    void providerStoresTheSessionLearners()
    {
        Preferences &prefs = Preferences::instance();
        // The session is written to the preferences before the scope is created, so the provider's
        // first fetch already runs as this guardian.
        prefs.setString(QStringLiteral("session_role"), QStringLiteral("Guardian"));
        prefs.setString(QStringLiteral("session_user_slug"), QStringLiteral("g1"));
        // The middle record has no slug. It stays in the provider's value as an empty slug, and
        // the database is checked only for the two that have one.
        m_tenant.route("GET", kGuardianPaths[0],
                       FakeReply::json(QJsonArray{learner("s1"), QJsonObject{{"name", "No slug"}}, learner("s2")}));
        LogCapture log;
        RootScope scope;
        StudentsProvider &provider = scope.studentsProvider();
        QSignalSpy changes(&provider, &StudentsProvider::changed);
        // Not loading is not enough by itself, as it could be true before the fetch has begun. The
        // request count shows that the fetch really took place.
        QVERIFY(detail::spinUntil([&] { return !provider.isLoading() && m_tenant.requests().size() == 1; }, 10000));
        QVERIFY(!provider.error());
        QCOMPARE(slugsOf(provider.value()), (QStringList{"s1", "", "s2"}));
        QCOMPARE(slugsOf(awaitTask(provider.future())), (QStringList{"s1", "", "s2"}));
        for (const QString &slug : {QStringLiteral("s1"), QStringLiteral("s2")}) {
            const QList<QVariantMap> rows = awaitTask(LearnerRows::getStudentBySlug(slug));
            QCOMPARE(rows.size(), 1);
            // No centre was put into this session, and the stored rows carry -1 as their
            // franchise_id.
            QCOMPARE(rows.first().value("franchise_id").toString(), QStringLiteral("-1"));
        }
        // At least one change is expected; the exact number of signals is left open.
        QVERIFY(changes.count() >= 1);

        // Invalidating fetches again.
        m_tenant.overrideRoute("GET", kGuardianPaths[0], FakeReply::json(QJsonArray{learner("s3")}));
        provider.invalidate();
        // Loading has to be visible as soon as invalidate() returns, before the event loop runs,
        // so a view does not take the old list for the new one.
        QVERIFY(provider.isLoading());
        QCOMPARE(slugsOf(awaitTask(provider.future())), QStringList{"s3"});
        QCOMPARE(m_tenant.requests().size(), 2);
        QCOMPARE(awaitTask(LearnerRows::getStudentBySlug(QStringLiteral("s3"))).size(), 1);

        // A new session record recomputes: signed out gives no learners and no request.
        scope.sessionNotifierProvider().invalidateLocalState();
        QVERIFY(awaitTask(provider.future()).isEmpty());
        QVERIFY(provider.value().isEmpty());
        // Still the two requests from before, so the empty list came from the missing session and
        // not from the server.
        QCOMPARE(m_tenant.requests().size(), 2);
    }

    void providerEndsWithADatabaseFailure()
    {
        Preferences &prefs = Preferences::instance();
        prefs.setString(QStringLiteral("session_role"), QStringLiteral("centre_admin"));
        prefs.setString(QStringLiteral("session_franchise_slug"), QStringLiteral("c1"));
        // The refused learner is the second of three, so one insert has already succeeded when the
        // failure comes. Refusing the first would not show whether earlier rows are undone.
        m_tenant.route("GET", kCentrePaths[0], FakeReply::json(QJsonArray{learner("s1"), learner("s2"), learner("s3")}));
        // Opening the application's database first makes sure that the students table exists when
        // the second connection attaches a trigger to it.
        awaitTask(LocalDatabase::instance().database());
        SideConnection side(m_database->databasePath());
        // In SQLite, ABORT undoes only the failing statement and leaves the transaction open. The
        // row of s1 therefore disappears only if the caller rolls back.
        QVERIFY(side.exec(QStringLiteral("CREATE TRIGGER refuse_s2 BEFORE INSERT ON students WHEN NEW.slug = 's2' "
                                         "BEGIN SELECT RAISE(ABORT, 'learner s2 refused'); END")));
        RootScope scope;
        StudentsProvider &provider = scope.studentsProvider();
        QVERIFY(detail::spinUntil([&] { return !provider.isLoading() && m_tenant.requests().size() == 1; }, 10000));
        QVERIFY(provider.error());
        // The trigger's own text has to reach the provider's error, which shows that the fetch
        // failed for this reason and not another.
        QVERIFY(describeError(provider.error()).contains(QStringLiteral("learner s2 refused")));
        // The fetch itself succeeded, but learners that could not be stored are not handed out.
        QVERIFY(provider.value().isEmpty());
        // The list is stored in one transaction: a refused learner leaves none of it half stored.
        QCOMPARE(side.value(QStringLiteral("SELECT COUNT(*) FROM students")).toInt(), 0);
    }

    void providerHoldsTheFetchError()
    {
        Preferences &prefs = Preferences::instance();
        prefs.setString(QStringLiteral("session_role"), QStringLiteral("centre_admin"));
        prefs.setString(QStringLiteral("session_franchise_slug"), QStringLiteral("c1"));
        // A 403 ends the search at the first centre path, so the count of one request below holds
        // for the finished fetch as well.
        m_tenant.route("GET", kCentrePaths[0], FakeReply::json(QJsonObject{{"message", "No access"}}, 403));
        RootScope scope;
        StudentsProvider &provider = scope.studentsProvider();
        QVERIFY(detail::spinUntil([&] { return !provider.isLoading() && m_tenant.requests().size() == 1; }, 10000));
        QVERIFY(provider.error());
        try {
            // The stored error is thrown again to whoever awaits the future, with its type and
            // status intact, so callers can still tell a 403 from other failures.
            awaitTask(provider.future());
            QFAIL("the provider gave learners");
        } catch (const HttpException &error) {
            QCOMPARE(error.statusCode(), 403);
        }
    }
};

KESTROVA_GUILESS_TEST_MAIN(StudentsApiTest)
#include "students_api_test.moc"
