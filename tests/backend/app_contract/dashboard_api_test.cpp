/*
 * Runs KestrovaApiClient against a FakeBackend and checks both directions: the paths, query items
 * and bearer header that go out, and the DTOs or KestrovaApiError texts that come back. init()
 * points the app configuration at the fake server and stores a main token, so a
 * default-constructed client picks both up. A test then registers a route, awaits a client call
 * through awaitTask, and compares the result or the recorded requests. Two tests leave that
 * pattern: one talks to a server that gives no answer, the other removes the token so that nothing
 * is sent. Configuration and session state are process-wide, so they are reset around the tests.
 */
#include "await_task.h"
#include "local/fake_backend.h"
#include "test_environment.h"
#include "local/unsigned_jwt.h"

#include "backend/api/api_client.h"
#include "backend/app_contract/kestrova_api_client.h"
#include "backend/app_contract/kestrova_api_error.h"
#include "backend/app_contract/kestrova_endpoints.h"
#include "core/app_config.h"
#include "backend/auth/token_store.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <memory>

// errors_data() passes FakeReply through a test data column, which needs the type known to the
// meta-type system. The macro has to stand at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(FakeReply)

namespace {
using namespace std::chrono_literals;

// Shared by the path checks and the routes, so a changed dashboard path shows up in appPaths() as
// well as in the tests that register it.
const QString kDashboardPath = QStringLiteral("/app/institution/dashboard");

// "<status or ->|<message>|<text form>" of the KestrovaApiError the task threw; "ok" when none.
template<typename T>
QString failureOf(QCoro::Task<T> task)
{
    // The task's result is dropped, as only its failure matters here. An exception of another type
    // is not caught and leaves the helper instead of turning into a string.
    try {
        awaitTask(std::move(task));
    } catch (const KestrovaApiError &error) {
        // The status is optional: a 404 reads "404|message|text", while a failure without an HTTP
        // answer reads "-|message|text".
        const QString status = error.statusCode() ? QString::number(*error.statusCode()) : QStringLiteral("-");
        return status + u'|' + error.message() + u'|' + error.toString();
    }
    return QStringLiteral("ok");
}
} // namespace

// One server object and one secure store serve the whole class, so a test must register its own
// routes and not count on those of an earlier one.
class DashboardApiTest : public QObject
{
    Q_OBJECT

    FakeBackend m_backend;
    // Filled once by initTestCase(); pointCloudAt() copies it and cleanup() restores it.
    AppConfig::Values m_savedConfig;
    SecureStorage m_secure;
    // Kept as a member so that queries() can compare the Authorization header with the exact
    // string init() stored.
    QString m_jwt = identityJwt(QStringLiteral("u1"), QStringLiteral("t1"));

    // Starts from the saved values, not the current ones, so a second call within a test replaces
    // the origin and carries nothing else over.
    void pointCloudAt(const QString &origin)
    {
        AppConfig::Values values = m_savedConfig;
        values.cloudApiOrigin = origin;
        AppConfig::setForTesting(values);
    }

private Q_SLOTS:
    // Runs once before the first init(), which needs m_savedConfig to be filled: without it,
    // pointCloudAt() would build on default values.
    void initTestCase() { m_savedConfig = AppConfig::values(); }

    // Qt Test calls this before each test function and again before each data row, so request
    // counts start from zero in every row.
    void init()
    {
        pointCloudAt(m_backend.baseUrl().toString());
        m_backend.reset();
        m_backend.clearRoutes();
        // Tokens left by an earlier test are removed before the main one is written, so the main
        // token is the only one of the three in the store.
        for (const QString &key : {TokenStore::kMainTokenKey, TokenStore::kNodeTokenKey, TokenStore::kZentaroTokenKey})
            awaitTask(m_secure.remove(key));
        awaitTask(m_secure.write(TokenStore::kMainTokenKey, m_jwt));
        Preferences::instance().clear();
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        KestrovaSessionAuth::resetForTesting(2s);
    }

    void cleanup()
    {
        KestrovaSessionAuth::resetForTesting();
        SessionScopeChanges::resetForTesting();
        // Qt Test runs cleanup() after a failed check too, so the real origin comes back even
        // then. It also undoes the second origin set in timeOutHasNoStatus().
        AppConfig::setForTesting(m_savedConfig);
    }

    // Blanks at either end are trimmed and leading slashes folded, so "//roster/day " becomes
    // /app/roster/day with a single slash after the prefix.
    void appPaths()
    {
        QCOMPARE(KestrovaEndpoints::buildAppPath(QStringLiteral("//roster/day ")), QStringLiteral("/app/roster/day"));
        QCOMPARE(KestrovaEndpoints::buildAppPath(QStringLiteral(" catchups")), QStringLiteral("/app/catchups"));
        QCOMPARE(KestrovaEndpoints::institutionDashboard(), kDashboardPath);
        QCOMPARE(KestrovaEndpoints::rosterDay(), QStringLiteral("/app/roster/day"));
        QCOMPARE(KestrovaEndpoints::catchups(), QStringLiteral("/app/catchups"));
    }

    // An empty day is left out for the dashboard but sent as an empty value for the roster. An
    // empty franchiseId is sent as an empty item in the dashboard and catch-up rows alike.
    void queries_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("franchiseId");
        QTest::addColumn<QString>("path");
        // "-" when the key is not sent.
        QTest::addColumn<QString>("sentDay");
        QTest::addColumn<QString>("sentFranchise");

        // The space and the ampersand test the escaping: a raw & would end the value at "c 1" and
        // begin a new item named x.
        QTest::newRow("dashboard with day") << "dashboard" << "2025-03-04" << "c 1&x" << kDashboardPath << "2025-03-04" << "c 1&x";
        QTest::newRow("dashboard without day") << "dashboard" << "" << "c1" << kDashboardPath << "-" << "c1";
        QTest::newRow("dashboard without centre") << "dashboard" << "" << "" << kDashboardPath << "-" << "";
        QTest::newRow("roster day") << "roster" << "2025-03-04" << "c1" << "/app/roster/day" << "2025-03-04" << "c1";
        QTest::newRow("roster without day") << "roster" << "" << "c1" << "/app/roster/day" << "" << "c1";
        QTest::newRow("catch-ups of the contract") << "catchups" << "" << "" << "/app/catchups" << "-" << "";
    }

    void queries()
    {
        QFETCH(QString, operation);
        QFETCH(QString, day);
        QFETCH(QString, franchiseId);
        QFETCH(QString, path);
        QFETCH(QString, sentDay);
        QFETCH(QString, sentFranchise);
        // The wildcard answers whichever path is asked for, so a wrong one is caught by the path
        // comparison below. The empty rows array matters: with a bare {} the roster and catch-up
        // calls would throw.
        m_backend.route("GET", "/app/*", FakeReply::json(QJsonObject{{"rows", QJsonArray{}}}));

        const KestrovaApiClient client;
        if (operation == QLatin1String("dashboard"))
            awaitTask(client.getInstitutionDashboard(day, franchiseId));
        else if (operation == QLatin1String("roster"))
            awaitTask(client.getRosterDay(day, franchiseId));
        else
            awaitTask(client.getCatchups(franchiseId));

        // A hidden retry or an extra call to the same server would raise this count.
        QCOMPARE(m_backend.requests().size(), 1);
        const FakeRequest request = m_backend.lastRequest();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.path, path);
        QCOMPARE(request.header("Authorization"), (QStringLiteral("Bearer ") + m_jwt).toUtf8());
        // Tells an absent key from an empty one: no franchiseId gives "-", while "franchiseId="
        // gives "". Full decoding turns c%201%26x back into "c 1&x" for the comparison.
        const auto sent = [&](const QString &key) {
            return request.query.hasQueryItem(key) ? request.query.queryItemValue(key, QUrl::FullyDecoded) : QStringLiteral("-");
        };
        QCOMPARE(sent(QStringLiteral("day")), sentDay);
        QCOMPARE(sent(QStringLiteral("franchiseId")), sentFranchise);
    }

    // The list may be the body itself or sit under rows, data or results. A null under items does
    // not end the search, so the data list is still found. Entries that are no objects are dropped
    // without failing the rest.
    void catchupLists_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("slugs");

        QTest::newRow("bare array skips non-objects") << QByteArray(R"([{"slug":"a"}, 3, "b"])") << QStringList{"a"};
        QTest::newRow("rows") << QByteArray(R"({"rows":[{"slug":"r"}]})") << QStringList{"r"};
        QTest::newRow("null items, then data") << QByteArray(R"({"items":null,"data":[{"slug":"d"}]})") << QStringList{"d"};
        QTest::newRow("results in order") << QByteArray(R"({"results":[{"slug":"x"},{"slug":"y"}]})") << QStringList{"x", "y"};
    }

    void catchupLists()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, slugs);
        m_backend.route("GET", "/app/catchups", FakeReply::raw(body, "application/json"));

        QStringList read;
        // The client is a temporary, but awaitTask finishes the task within the same expression,
        // so the client lives as long as the call needs it.
        for (const CatchupDto &catchup : awaitTask(KestrovaApiClient().getCatchups(QString())))
            read.append(catchup.slug);
        QCOMPARE(read, slugs);
    }

    // The dashboard call is more lenient than the list calls: a 2xx body that is no object gives a
    // default snapshot, not an error. The array row holds a filled summary to show that the first
    // element is not unpacked.
    void unexpectedBodiesGiveDefaults_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("array") << QByteArray(R"([{"summary":{"title":"x"}}])");
        QTest::newRow("text") << QByteArray("not json at all");
        QTest::newRow("empty") << QByteArray();
    }

    void unexpectedBodiesGiveDefaults()
    {
        QFETCH(QByteArray, body);
        m_backend.route("GET", "/app/*", FakeReply::raw(body, "application/json"));
        const KestrovaApiClient client;
        QCOMPARE(awaitTask(client.getInstitutionDashboard(QString(), QStringLiteral("c1"))), DashboardSnapshotDto());

        // An object is read.
        m_backend.overrideRoute("GET", kDashboardPath, FakeReply::json(QJsonObject{{"summary", QJsonObject{{"title", "Centre A"}}}}));
        // Client and arguments are the same as above, so the default result there came from the
        // shape of the body.
        QCOMPARE(awaitTask(client.getInstitutionDashboard(QString(), QStringLiteral("c1"))).summary.title, QStringLiteral("Centre A"));
    }

    // A 2xx answer the roster day or the catch-up list cannot be read from fails, with the
    // answer's status, instead of reading as an empty list that would replace what is stored.
    void unreadableListsFail_data()
    {
        QTest::addColumn<QString>("read");
        QTest::addColumn<QByteArray>("body");
        // Both readers must refuse the same six bodies, which makes twelve rows. In the row with
        // the wrong types the keys are there, but an object and a string are not lists, so nothing
        // is readable.
        for (const char *read : {"roster", "catchups"}) {
            const QByteArray prefix = QByteArray(read) + ": ";
            QTest::newRow(prefix + "garbage") << QString::fromLatin1(read) << QByteArray("\x01\x02 not json");
            QTest::newRow(prefix + "login page") << QString::fromLatin1(read) << QByteArray("<!doctype html><html>Sign in</html>");
            QTest::newRow(prefix + "empty object") << QString::fromLatin1(read) << QByteArray("{}");
            QTest::newRow(prefix + "rows of the wrong type") << QString::fromLatin1(read) << QByteArray(R"({"rows":{"a":1},"items":"x"})");
            QTest::newRow(prefix + "text") << QString::fromLatin1(read) << QByteArray(R"("nothing")");
            QTest::newRow(prefix + "empty body") << QString::fromLatin1(read) << QByteArray();
        }
        // The key "catchups" is not one the reader looks under, so even a well-formed entry there
        // counts as unreadable.
        QTest::newRow("catchups: list under another key") << "catchups" << QByteArray(R"({"catchups":[{"slug":"c"}]})");
    }

    void unreadableListsFail()
    {
        QFETCH(QString, read);
        QFETCH(QByteArray, body);
        m_backend.route("GET", "/app/*", FakeReply::raw(body, "application/json"));
        const KestrovaApiClient client;
        // Only the start is compared, that is the status and the message constant; the text form
        // after them is left open. The status is 200 because the answer did arrive.
        if (read == QLatin1String("roster"))
            QVERIFY(failureOf(client.getRosterDay(QString(), QStringLiteral("c1"))).startsWith(
                QStringLiteral("200|") + KestrovaApiClient::kUnreadableRosterDay));
        else
            QVERIFY(failureOf(client.getCatchups(QString())).startsWith(QStringLiteral("200|") + KestrovaApiClient::kUnreadableCatchups));
    }

    // For an object body, message is used first, then error when message is null, then the general
    // text. The plain-text 404 and 500 and the empty 422 get wording chosen by their status.
    void errors_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("expected");

        QTest::newRow("404 object with message") << FakeReply::json(QJsonObject{{"message", "No such centre"}, {"error", "nf"}}, 404)
                                                 << "404|No such centre|KestrovaApiError (404): No such centre";
        QTest::newRow("404 text") << FakeReply::raw("Not Found", "text/plain", 404)
                                  << "404|Feature unavailable on this backend.|KestrovaApiError (404): Feature unavailable on this backend.";
        // The same status as the plain-text row above, but an object without a usable message gets
        // the general text, not the wording for 404.
        QTest::newRow("404 object without message")
            << FakeReply::json(QJsonObject{{"detail", "x"}}, 404) << "404|Request failed. Please try again.|KestrovaApiError (404): Request failed. Please try again.";
        QTest::newRow("object error, status plays no part")
            << FakeReply::json(QJsonObject{{"message", QJsonValue::Null}, {"error", "boom"}}, 500) << "500|boom|KestrovaApiError (500): boom";
        QTest::newRow("500 text") << FakeReply::raw("oops", "text/plain", 500)
                                  << "500|Server error. Please try again later.|KestrovaApiError (500): Server error. Please try again later.";
        QTest::newRow("422 empty") << FakeReply::empty(422)
                                   << "422|Validation failed. Please check the form.|KestrovaApiError (422): Validation failed. Please check the form.";
        QTest::newRow("503 array") << FakeReply::json(QJsonArray{"down"}, 503)
                                   << "503|Request failed. Please try again.|KestrovaApiError (503): Request failed. Please try again.";
    }

    void errors()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, expected);
        m_backend.route("GET", kDashboardPath, reply);
        QCOMPARE(failureOf(KestrovaApiClient().getInstitutionDashboard(QString(), QStringLiteral("c1"))), expected);
        // The failing answers, 500 and 503 among them, are not asked for again.
        QCOMPARE(m_backend.requests().size(), 1);
    }

    void timeOutHasNoStatus()
    {
        SilentServer silent;
        // This must come before the client is built, since the origin is read from AppConfig when
        // the ApiClient is constructed below.
        pointCloudAt(silent.baseUrl().toString());
        ApiClient::Options options;
        options.receiveTimeout = 200ms;
        const KestrovaApiClient client(std::make_shared<ApiClient>(AppConfig::cloudApiOrigin(), std::move(options)));
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(failureOf(client.getRosterDay(QStringLiteral("2025-03-04"), QStringLiteral("c1"))),
                 QStringLiteral("-|Request failed. Please try again.|KestrovaApiError: Request failed. Please try again."));
        // A connection shows that the failure came from waiting for an answer and not from an
        // unreachable origin. The count is a lower bound, so further connections are accepted.
        QVERIFY(silent.connectionCount() >= 1);
        // The bound is 25 times the 200 ms limit, which leaves room for a slow machine.
        QVERIFY2(timer.elapsed() < 5000, "the shortened receive limit ends the wait");
    }

    void refusedWithoutTokenHasNoStatus()
    {
        awaitTask(m_secure.remove(TokenStore::kMainTokenKey));
        // The route exists so that a request sent by mistake would be answered. Its {} is
        // unreadable as a catch-up list and would give "200|..." instead of "-|...".
        m_backend.route("GET", "/app/*", FakeReply::json(QJsonObject{}));
        QCOMPARE(failureOf(KestrovaApiClient().getCatchups(QString())),
                 QStringLiteral("-|Request failed. Please try again.|KestrovaApiError: Request failed. Please try again."));
        QVERIFY(m_backend.requests().isEmpty());
    }
};

// The Q_OBJECT class is defined in a .cpp, so its moc output is included at the end, where the
// full class is already known.
KESTROVA_GUILESS_TEST_MAIN(DashboardApiTest)
#include "dashboard_api_test.moc"
