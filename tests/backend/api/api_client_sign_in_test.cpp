/*
 * Checks ApiClient against a fake tenant backend: how sign-in posts are sent, how failed answers
 * turn into exceptions, and what an expired session does to the running app. The tests await real
 * HTTP calls, and describe() flattens the outcome into one string, so that a data row can state
 * the expected result as text. A shared counter tells whether a failure was treated as an expired
 * session. client() takes that counter and the server address as init() prepared them. The last
 * test goes through RootScope instead and follows a 401 to the login page.
 */
#include "await_task.h"
#include "local/fake_backend.h"
#include "log_capture.h"
#include "test_environment.h"

#include "backend/api/api_client.h"
#include "backend/api/api_exceptions.h"
#include "backend/api/students_api.h"
#include "core/app_config.h"
#include "backend/auth/token_store.h"
#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "platform/routing/navigator.h"
#include "backend/session/affiliation_store.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/root_scope.h"
#include "backend/session/session_notifier.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"

#include <QJsonArray>
#include <QLabel>
#include <QTest>

#include <memory>

namespace {
using namespace std::chrono_literals;

// Held by shared_ptr in both the fixture and the client's callback, so a callback that runs late
// still finds a live counter.
struct Expiries
{
    int runs = 0;
};

// The pointer is taken by value, so the coroutine frame owns a share. The co_return is what makes
// this function a coroutine, as nothing in it is awaited.
QCoro::Task<> countExpiry(std::shared_ptr<Expiries> expiries)
{
    ++expiries->runs;
    co_return;
}

// The error's type and message as "<type> <status>: <message>", "" on success.
QCoro::Task<QString> describe(QCoro::Task<> call)
{
    try {
        // A QCoro task can't be copied, so it has to be moved into the await.
        co_await std::move(call);
    } catch (const HttpException &error) {
        // The causes are tried in a fixed order, and an error that carried two of them would be
        // named after the first. A refused password is therefore reported as "credentials" before
        // the general API failure is looked for.
        if (error.findCause<InvalidCredentialsException>())
            co_return QStringLiteral("credentials: ") + error.findCause<InvalidCredentialsException>()->message();
        // An ApiException without a status code prints as 0, as in "api 0: ...".
        if (const ApiException *api = error.findCause<ApiException>())
            co_return QStringLiteral("api %1: %2").arg(api->statusCode().value_or(0)).arg(api->message());
        if (const AuthExpiredException *expired = error.findCause<AuthExpiredException>())
            co_return QStringLiteral("expired: ") + expired->message();
        co_return QStringLiteral("http ") + error.toString();
    } catch (const AppException &error) {
        // Marks an error that arrived without the HttpException around it. No data row expects
        // this prefix, so a lost wrapper fails the comparison instead of passing as the bare
        // cause.
        co_return QStringLiteral("plain: ") + error.message();
    }
    // The empty text is what failuresAreMapped() takes as success before it adds the "ok:" prefix.
    co_return QString();
}

// The parameters are values because a coroutine may outlive the caller's arguments. The password
// sent here is the word the log is searched for afterwards.
QCoro::Task<> postSignIn(std::shared_ptr<ApiClient> client, QString path)
{
    HttpRequestOptions options;
    options.extra.insert(QStringLiteral("skipAuth"), true);
    co_await client->postJson(path, QJsonObject{{"email", "a@b.test"}, {"password", "secret"}}, options);
}

// The slugs are appended after the await, so a failed call leaves the list empty. The list is
// shared because the caller reads it once the task has ended.
QCoro::Task<> listStudents(std::shared_ptr<ApiClient> client, std::shared_ptr<QStringList> slugs)
{
    const QList<StudentDto> students = co_await StudentsApi(client).getGuardianStudents(QStringLiteral("g1"));
    for (const StudentDto &student : students)
        slugs->append(student.slug);
}

RouteTable loginRoutes()
{
    RouteTable routes;
    // The name is copied into the factory lambda, which runs long after the loop variable is gone.
    // Each page is a label with its route name as text.
    for (const QString &name : {QStringLiteral("/apiLogin"), QStringLiteral("/home")})
        routes.insert(name, [name](const RouteSettings &) { return new QLabel(name); });
    return routes;
}
} // namespace

class ApiClientSignInTest : public QObject
{
    Q_OBJECT
private:
    FakeBackend m_tenant;
    // The configuration as it was before the first test. init() derives its values from this copy
    // and cleanup() puts it back, so changes don't pile up from test to test.
    AppConfig::Values m_savedConfig;
    SecureStorage m_secure;
    // Replaced in init(), so counts start at zero for each test. A client keeps the counter that
    // was current when it was built.
    std::shared_ptr<Expiries> m_expiries;

    // The base address ends in /api, so a post to /auth/login reaches the fake as /api/auth/login.
    // The routes below are written with that prefix.
    std::shared_ptr<ApiClient> client()
    {
        ApiClient::Options options;
        // Captures the counter and not the fixture, so the callback doesn't depend on the test
        // object.
        options.onUnauthorized = [expiries = m_expiries] { return countExpiry(expiries); };
        options.deviceId = [] { return QStringLiteral("device-1"); };
        return std::make_shared<ApiClient>(m_tenant.url(QStringLiteral("/api")), std::move(options));
    }

private Q_SLOTS:
    void initTestCase() { m_savedConfig = AppConfig::values(); }

    void init()
    {
        AppConfig::Values values = m_savedConfig;
        values.tenantApiBase = m_tenant.url(QStringLiteral("/api"));
        // A host other than the fake tenant's, so requests to the fake can't pass for cloud
        // requests.
        values.cloudApiOrigin = QStringLiteral("https://api.kestrova.test");
        AppConfig::setForTesting(values);
        m_tenant.reset();
        // The routes need this call of their own: reset() alone leaves them in place, and an
        // answer from one test would serve the next.
        m_tenant.clearRoutes();
        // Stored tokens outlast a test. One left behind would change which bearer the next test
        // sends, or whether its request is sent at all.
        for (const QString &key : {TokenStore::kMainTokenKey, TokenStore::kNodeTokenKey, TokenStore::kZentaroTokenKey})
            awaitTask(m_secure.remove(key));
        Preferences::instance().clear();
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        KestrovaSessionAuth::resetForTesting(2s);
        m_expiries = std::make_shared<Expiries>();
    }

    // Undoes the process-wide state that init() set up. QtTest calls it after each test function
    // and each data row, also when one has failed.
    void cleanup()
    {
        KestrovaSessionAuth::resetForTesting();
        SessionScopeChanges::resetForTesting();
        AppConfig::setForTesting(m_savedConfig);
    }

    void postJsonSendsJsonWithoutBearerWhenSkipped()
    {
        // A token has to be stored for the check on the missing header to mean anything. Without
        // one, the header could be absent for lack of a token and not because of the flag.
        awaitTask(m_secure.write(TokenStore::kZentaroTokenKey, QStringLiteral("z-token")));
        m_tenant.route("POST", "/api/auth/login", FakeReply::json(QJsonObject{{"token", "t"}}));
        const std::shared_ptr<ApiClient> api = client();
        // The options are built by a lambda that is called on the spot. They set the skip flag and
        // an Authorization header of the caller's own, so the test shows that the flag drops both
        // sources of a bearer.
        const HttpResponse response = awaitTask(api->postJson(QStringLiteral("/auth/login"), QJsonObject{{"a", 1}},
                                                              [] {
                                                                  HttpRequestOptions o;
                                                                  o.extra.insert(QStringLiteral("skipAuth"), true);
                                                                  o.headers.set(QStringLiteral("Authorization"),
                                                                                QStringLiteral("Bearer caller"));
                                                                  return o;
                                                              }()));
        QCOMPARE(response.json().toObject().value("token").toString(), QStringLiteral("t"));
        FakeRequest request = m_tenant.lastRequest();
        QVERIFY(!request.hasHeader("Authorization"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
        // The extra parentheses keep the commas inside the braces from being read as separators of
        // the macro's arguments.
        QCOMPARE(request.json().toObject(), (QJsonObject{{"a", 1}}));

        // Without the flag the maker platform's token is the bearer; a caller's content type wins.
        HttpRequestOptions plain;
        plain.headers.set(QStringLiteral("Content-Type"), QStringLiteral("text/plain"));
        awaitTask(api->postJson(QStringLiteral("/auth/login"), QJsonObject{{"a", 2}}, plain));
        request = m_tenant.lastRequest();
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer z-token"));
        // Compares the beginning only, which leaves room for parameters after the media type.
        QVERIFY(request.header("Content-Type").startsWith("text/plain"));
    }

    // The token is read back through a separately built TokenStore, so the check doesn't rest on
    // the client's own state.
    void setTokenStoresTheMakerToken()
    {
        awaitTask(client()->setToken(QStringLiteral("z-new")));
        QCOMPARE(awaitTask(TokenStore().readZentaroToken()), std::optional<QString>(QStringLiteral("z-new")));
    }

    void failuresAreMapped_data()
    {
        // Either a sign-in path to post to, or the word "students" for the guardian's learner
        // list. The word selects the branch in failuresAreMapped().
        QTest::addColumn<QString>("path");
        // For "students", entry i is the answer of the i-th learner address. For a sign-in path
        // the first entry alone is used.
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("expiries");
        // Sign-in paths.
        QTest::newRow("login, bad credentials") << "/auth/login" << QList<int>{401}
                                                << QByteArray(R"({"message":"INVALID CREDENTIALS given"})")
                                                << "credentials: " + InvalidCredentialsException::kMessage << 1 << 0;
        QTest::newRow("register, wrong password in error") << "/auth/register" << QList<int>{401}
                                                           << QByteArray(R"({"error":"Wrong password"})")
                                                           << "credentials: " + InvalidCredentialsException::kMessage << 1 << 0;
        // A 401 on a sign-in path without credential words stays an ordinary API error, keeps the
        // server's message and doesn't run the callback either.
        QTest::newRow("login, other 401") << "/auth/login-or-register" << QList<int>{401}
                                          << QByteArray(R"({"message":"Account locked"})") << "api 401: Account locked"
                                          << 1 << 0;
        // The token words in code and message must not be taken for an expired session here, since
        // no session is in use while signing in.
        QTest::newRow("login, token words") << "/auth/login" << QList<int>{400}
                                            << QByteArray(R"({"code":"BAD_TOKEN","message":"expired token"})")
                                            << "api 400: expired token" << 1 << 0;
        // Without a body there is no server message, so the general text is used.
        QTest::newRow("login, 500 no body") << "/auth/login" << QList<int>{500} << QByteArray()
                                            << "api 500: Request failed. Please try again." << 1 << 0;
        // Guardian learner lists.
        QTest::newRow("students, first path") << "students" << QList<int>{200} << QByteArray() << "ok:s1,s2" << 1 << 0;
        // 404, 405 and 503 each send the lookup on to the next address. The fourth answers 200,
        // which makes four requests.
        QTest::newRow("students, fallbacks") << "students" << QList<int>{404, 405, 503, 200} << QByteArray()
                                             << "ok:s1,s2" << 4 << 0;
        // A 400 ends the lookup. It stops after two requests, although three addresses are left.
        QTest::newRow("students, 400 stops") << "students" << QList<int>{404, 400} << QByteArray()
                                             << "api 400: Request failed. Please try again." << 2 << 0;
        // When all five addresses fail, the last failure, 504, is the one reported.
        QTest::newRow("students, all fail") << "students" << QList<int>{404, 500, 501, 502, 504} << QByteArray()
                                            << "api 504: Request failed. Please try again." << 5 << 0;
        // A 401 ends the lookup at the first address and runs the callback once, unlike the 401
        // rows for sign-in paths.
        QTest::newRow("students, 401 expires") << "students" << QList<int>{401} << QByteArray()
                                               << "expired: Request failed. Please try again." << 1 << 1;
    }

    void failuresAreMapped()
    {
        QFETCH(QString, path);
        QFETCH(QList<int>, statuses);
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        QFETCH(int, requests);
        QFETCH(int, expiries);
        // The learner call needs a bearer. With no token stored, a tenant request is refused
        // before it is sent, and the scripted answers would not be reached.
        awaitTask(m_secure.write(TokenStore::kZentaroTokenKey, QStringLiteral("z-token")));
        const std::shared_ptr<ApiClient> api = client();
        QString result;
        if (path == QLatin1String("students")) {
            // Listed in the order in which the addresses are tried. Both the scripted statuses and
            // the request counts depend on it.
            const QStringList paths{"/api/guardian/g1/students", "/api/guardians/g1/students", "/api/parent/g1/students",
                                    "/api/parents/g1/students", "/api/users/g1/students"};
            for (int i = 0; i < paths.size(); ++i) {
                // Addresses beyond the list answer 404. For {404, 400} the last three do so, and a
                // lookup that wrongly went on would show up in the request count.
                const int status = i < statuses.size() ? statuses[i] : 404;
                if (status == 200)
                    m_tenant.route("GET", paths[i],
                                   FakeReply::json(QJsonObject{{"data", QJsonArray{QJsonObject{{"slug", "s1"}},
                                                                                   QJsonObject{{"slug", "s2"}}}}}));
                else
                    m_tenant.route("GET", paths[i], FakeReply::raw(body, "application/json", status));
            }
            auto slugs = std::make_shared<QStringList>();
            result = awaitTask(describe(listStudents(api, slugs)));
            if (result.isEmpty())
                result = QStringLiteral("ok:") + slugs->join(QLatin1Char(','));
            // The first addresses must have been asked once each. Together with the total further
            // down, this rules out repeats and requests elsewhere.
            for (int i = 0; i < requests; ++i)
                QCOMPARE(m_tenant.requestCount("GET", paths[i]), 1);
        } else {
            m_tenant.route("POST", "/api" + path, FakeReply::raw(body, "application/json", statuses.first()));
            // Created right before the call, so the lines checked below come from this post.
            LogCapture log;
            result = awaitTask(describe(postSignIn(api, path)));
            QVERIFY(log.contains(QStringLiteral("[api] POST %1 failed:").arg(path)));
            QVERIFY(!log.contains(QStringLiteral("secret")));
        }
        QCOMPARE(result, outcome);
        QCOMPARE(m_tenant.requests().size(), requests);
        QCOMPARE(m_expiries->runs, expiries);
    }

    void expiredTenantSessionSignsOutToLogin()
    {
        awaitTask(m_secure.write(TokenStore::kZentaroTokenKey, QStringLiteral("z-token")));
        // Set beforehand, so that the false read at the end proves a clean-up and not just a
        // default.
        awaitTask(AffiliationStore().setAffiliated(true));
        m_tenant.route("GET", "/api/*", FakeReply::json(QJsonObject{{"message", "Unauthenticated"}}, 401));

        RootScope scope;
        auto *navigator = new Navigator(loginRoutes(), QStringLiteral("/home"));
        appNavigatorKey().attach(navigator);
        // The push is launched and not awaited, yet the depth is checked on the next line: the
        // page has to be on the stack at once. The depth is 2 because the navigator already starts
        // with /home.
        ErrorZone::launch(navigator->pushNamed(QStringLiteral("/home")));
        QCOMPARE(navigator->depth(), 2);

        auto slugs = std::make_shared<QStringList>();
        const QString result = awaitTask(describe(listStudents(scope.apiClientProvider(), slugs)));
        QCOMPARE(result, QStringLiteral("expired: Unauthenticated"));
        // One request, because the 401 keeps the lookup from trying the other addresses.
        QCOMPARE(m_tenant.requests().size(), 1);
        // The stack is replaced at once; the sign-out runs on its own.
        QCOMPARE(navigator->depth(), 1);
        // The sign-out runs as a task of the error zone, separate from the failed call. The checks
        // below would race with it if they didn't wait until no such task is left.
        QVERIFY(detail::spinUntil([] { return ErrorZone::running() == 0; }, 5000));
        QCOMPARE(navigator->topSettings().name, QStringLiteral("/apiLogin"));
        // The clean-up ran: tokens gone, affiliation cleared, session signed out.
        QVERIFY(!awaitTask(TokenStore().readZentaroToken()).has_value());
        QVERIFY(!awaitTask(AffiliationStore().isAffiliated()));
        QVERIFY(SessionScopeChanges::signedOut());
        QCOMPARE(Preferences::instance().getBool(TokenStore::kSkipAutoRestoreOnceKey), std::optional<bool>(true));
        QVERIFY(!scope.sessionNotifierProvider().state().signedIn);
        delete navigator;
    }
};

// The route pages are QLabels, which need a widget application, hence this main. The moc file is
// included below because the class with Q_OBJECT is defined in a .cpp file.
KESTROVA_WIDGET_TEST_MAIN(ApiClientSignInTest)
#include "api_client_sign_in_test.moc"
