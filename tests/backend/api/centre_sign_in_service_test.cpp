/*
 * Tests the sign-in of a centre from the login request to the stored state. AuthApi::login() is
 * run against three scripted login addresses on two fake hosts, to check which answer wins, how
 * its fields are read and where the token is stored. AuthCoordinator adds the learner lookup, the
 * exchange for a node token, the preferences and a database row. The remaining tests give invalid,
 * huge or late answers and a keychain that refuses writes, and check what is left in storage.
 * init() gives each test new preferences and a new database and removes the tokens.
 */
#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_backend.h"
#include "log_capture.h"
#include "test_environment.h"
#include "local/unsigned_jwt.h"

#include "backend/api/api_client.h"
#include "backend/api/api_exceptions.h"
#include "backend/api/auth_api.h"
#include "backend/api/device_identity.h"
#include "backend/api/students_api.h"
#include "core/app_config.h"
#include "backend/auth/device_id_service.h"
#include "platform/auth/sign_in_attempt.h"
#include "backend/auth/token_store.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/root_scope.h"
#include "backend/session/session_scope_changes.h"
#include "data/database/db_write_lock.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"
#include "features/services/app_services/auth_coordinator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
using namespace std::chrono_literals;

// The blanks around and inside are on purpose. requestBody() checks that the password is sent
// exactly like this, while the e-mail address is trimmed.
const QString kPassword = QStringLiteral(" pa55 word ");
// init() stores this as the device's id, and signIn() expects it in the body of the exchange
// request.
const QString kDeviceId = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
// In the order in which login() tries them. The index is used throughout: the second address is on
// the tenant host, the other two are on the cloud host.
const QStringList kLoginPaths{QStringLiteral("/v1/auth/login"), QStringLiteral("/api/auth/login"),
                              QStringLiteral("/auth/login")};
// The keys init() removes before each test. The test of a late login answer also goes through them
// to show that none was written.
const QStringList kTokenKeys{TokenStore::kMainTokenKey,       TokenStore::kNodeTokenKey,
                             TokenStore::kZentaroTokenKey,    TokenStore::kIdentityParentTokenKey,
                             TokenStore::kIdentityTokenKey,   TokenStore::kIdentityInstitutionTokenKey};

// One scripted answer of a sign-in address, by a short name.
FakeReply loginReply(const QString &code)
{
    if (code == QLatin1String("401"))
        return FakeReply::json(QJsonObject{{"message", "Invalid credentials"}}, 401);
    // The server takes the request and never replies, so it ends by the client's own time-out.
    // Tests that use this pass a short one.
    if (code == QLatin1String("silent"))
        return FakeReply::hang();
    if (code == QLatin1String("302"))
        return FakeReply::redirect(QStringLiteral("/elsewhere"), 302);
    // Holds a usable "token" beside the empty kestrovaJwt, which makes a wrong fallback visible.
    if (code == QLatin1String("noJwt"))
        return FakeReply::json(QJsonObject{{"kestrovaJwt", ""}, {"token", "fallback-token"}});
    // "ok:b" gives the token "tok-b" and the user slug "b", so both the session and the stored
    // token tell which address answered.
    if (code.startsWith(QLatin1String("ok:")))
        return FakeReply::json(QJsonObject{{"kestrovaJwt", "tok-" + code.mid(3)}, {"user_slug", code.mid(3)}});
    // What is left must be a number: "409" gives status 409 with the message "Refused 409".
    return FakeReply::json(QJsonObject{{"message", "Refused " + code}}, code.toInt());
}

// "session <user slug>", or the failure as "status <n>[ credentials]" / "no status[: <message>]".
QCoro::Task<QString> outcomeOf(QCoro::Task<AuthSession> call)
{
    // Other exceptions than HttpException pass through to the caller.
    // lateAnswerNeverReplacesANewerSignIn() relies on that to see the SignInSupersededException.
    try {
        const AuthSession session = co_await std::move(call);
        co_return QStringLiteral("session ") + session.userSlug;
    } catch (const HttpException &error) {
        // Without a response the message is kept only if it is about an invalid answer. The
        // wording of connection errors and time-outs is left out, so the rows don't depend on it.
        if (!error.response())
            co_return QStringLiteral("no status") + (error.errorMessage().startsWith(QLatin1String("Invalid auth"))
                                                         ? QStringLiteral(": ") + error.errorMessage()
                                                         : QString());
        QString text = QStringLiteral("status %1").arg(error.response()->statusCode);
        if (error.findCause<InvalidCredentialsException>())
            text += QStringLiteral(" credentials");
        else if (error.findCause<ApiException>())
            text += QStringLiteral(" api");
        co_return text;
    }
}

// Puts the fields in a fixed order, so a row can state a whole session in one string. In
// "parent|c-1|u-1|g-1|North|s1,7,s1|2" the last part is the number of linked students.
QString sessionSummary(const AuthSession &session)
{
    return QStringList{session.role, session.centreId, session.userSlug, session.guardianId, session.centreName,
                       session.studentSlugs.join(QLatin1Char(',')), QString::number(session.linkedStudents.size())}
        .join(QLatin1Char('|'));
}

// An empty turn of the database write lock. Once it has been awaited, a write that was holding the
// lock is finished and its rows can be read.
QCoro::Task<> writeLockTurn()
{
    co_await withDbWriteLock([](DbWriteScope) -> QCoro::Task<> { co_return; });
}

// The real keychain, except that it refuses every write the way a locked keyring does.
class WriteRefusingBackend final : public SecureStoreBackend
{
public:
    // Reads and removals go to the default keychain, so earlier tokens stay visible and only
    // saving fails.
    QCoro::Task<std::optional<QString>> read(QString service, QString key) override
    {
        co_return co_await SecureStorage::defaultBackend()->read(service, key);
    }
    QCoro::Task<> write(QString, QString, QString) override
    {
        throw SecureStorageException(QStringLiteral("the collection is locked"));
        // Not reached, but it makes the function a coroutine. The exception therefore comes out
        // where the task is awaited, as with a real failing write, and not at the call.
        co_return;
    }
    QCoro::Task<> remove(QString service, QString key) override
    {
        co_await SecureStorage::defaultBackend()->remove(service, key);
    }
};

// The error a finished call ended with, or "ok".
template<typename T>
QString failureText(QCoro::Task<T> call)
{
    // The value of a successful call is dropped, since the callers want to know only how it ended.
    // Errors that aren't AppExceptions go on to the test.
    try {
        awaitTask(std::move(call));
        return QStringLiteral("ok");
    } catch (const AppException &e) {
        return e.message();
    }
}
} // namespace

class CentreSignInServiceTest : public QObject
{
    Q_OBJECT
private:
    // The cloud API and the tenant API live on different hosts.
    FakeBackend m_cloud;
    FakeBackend m_tenant;
    // Never answers: sign-ins left running by a time-out test stay away from the fake backend.
    SilentServer m_silent;
    // The base that setBases() starts from and cleanup() restores.
    AppConfig::Values m_savedConfig;
    QTemporaryDir m_dir;
    // Numbers the preference files: prefs-1.ini, prefs-2.ini and so on. A new name for each test
    // keeps values from carrying over.
    int m_files = 0;
    // Token stores and coordinators get the bare pointer, so this object has to outlive the ones a
    // test builds.
    std::unique_ptr<Preferences> m_prefs;
    std::unique_ptr<DatabaseFixture> m_database;
    // Works on the keychain directly and not through m_backend. That is how a test can put a token
    // in place and read it back while the store under test refuses to write.
    SecureStorage m_secure;

    // With a backend, the tokens go there instead of the keychain in force.
    std::shared_ptr<SecureStoreBackend> m_backend;

    // Built anew at each call, so it uses the preferences and the backend set at that moment. A
    // test that swaps m_backend has to do so before it asks for an API or a coordinator.
    TokenStore tokens() { return TokenStore(m_prefs.get(), m_backend); }

    // Where the sign-in address of that index lives.
    FakeBackend &backendOf(int index) { return index == 1 ? m_tenant : m_cloud; }

    // Reads the tenant address from AppConfig when called, so setBases() has to come first.
    std::shared_ptr<ApiClient> client()
    {
        ApiClient::Options options;
        options.tokenStore = tokens();
        options.deviceId = [] { return kDeviceId; };
        return std::make_shared<ApiClient>(AppConfig::tenantApiBase(), std::move(options));
    }

    // The time-out applies to one request, not to the whole walk over the addresses. Tests with a
    // silent address shorten it.
    api::AuthApi authApi(std::chrono::milliseconds requestTimeout = api::AuthApi::kRequestTimeout)
    {
        return api::AuthApi(client(), tokens(), requestTimeout);
    }

    AuthCoordinator coordinator(AuthCoordinator::Limits limits = {})
    {
        // One client serves both the login and the learner lookup of a coordinator.
        const std::shared_ptr<ApiClient> shared = client();
        return AuthCoordinator(api::AuthApi(shared, tokens()), StudentsApi(shared, tokens()), tokens(),
                               m_prefs.get(), limits);
    }

    // Starts from the saved values, so a test can call it again after init() and replace both
    // addresses.
    void setBases(const QString &cloud, const QString &tenant)
    {
        AppConfig::Values values = m_savedConfig;
        values.cloudApiOrigin = cloud;
        values.tenantApiBase = tenant;
        AppConfig::setForTesting(values);
    }

    // Looks at the keychain itself, so the checks don't depend on the TokenStore being tested.
    std::optional<QString> stored(const QString &key) { return awaitTask(m_secure.read(key)); }

    // Signs in with one scripted answer on the first address.
    AuthSession loginWith(const QJsonObject &answer, const QString &email = QStringLiteral("anna@x.test"))
    {
        // One route is enough, as a good answer from the first address ends the walk. An answer
        // that is refused would go on to the other two, which have no route here.
        m_cloud.route("POST", kLoginPaths[0], FakeReply::json(answer));
        return awaitTask(authApi().login(kDeviceId, QStringLiteral("kestrova-macos"), email, kPassword));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_savedConfig = AppConfig::values();
    }

    void init()
    {
        m_prefs = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs-%1.ini").arg(++m_files)));
        // With the id already stored, the device id used by the coordinator is known in advance.
        m_prefs->setString(DeviceIdService::kDeviceIdKey, kDeviceId);
        m_database = std::make_unique<DatabaseFixture>();
        setBases(m_cloud.url(QString()), m_tenant.url(QStringLiteral("/api")));
        // reset() doesn't remove routes, so both calls are needed to start with empty servers.
        for (FakeBackend *backend : {&m_cloud, &m_tenant}) {
            backend->reset();
            backend->clearRoutes();
        }
        for (const QString &key : kTokenKeys)
            awaitTask(m_secure.remove(key));
        SessionScopeChanges::resetForTesting();
        KestrovaSessionAuth::resetForTesting();
        // Clears what the token store and the sign-in attempts keep for the whole process, so an
        // attempt of the previous test has no effect on this one.
        TokenStore::resetForTesting();
        SignInAttempt::resetForTesting();
        // Goes back to the keychain in force after a test that set a refusing backend.
        m_backend.reset();
    }

    void cleanup()
    {
        m_database.reset();
        KestrovaSessionAuth::resetForTesting();
        SessionScopeChanges::resetForTesting();
        AppConfig::setForTesting(m_savedConfig);
    }

    // ---- AuthApi::login ---------------------------------------------------------------------------

    void endpointWalk_data()
    {
        QTest::addColumn<QStringList>("replies"); // per address; "-" leaves the route unscripted (404)
        QTest::addColumn<QString>("bases");       // "own", "shared" (tenant base = cloud base), "refused"
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QList<int>>("requests"); // per address
        QTest::addColumn<int>("failures");        // "Login failed" log lines

        // The 401 doesn't end the walk, but it is remembered. The second address answers 500 and
        // the third runs into the time-out, and still the credential refusal is reported, after
        // three logged failures.
        QTest::newRow("credential refusal wins over later failures")
            << QStringList{"401", "500", "silent"} << "own" << "status 401 credentials" << QList<int>{1, 1, 1} << 3;
        // Unlike a 401, a 409 is final: the second address would have succeeded but isn't asked.
        QTest::newRow("a 409 ends the walk") << QStringList{"409", "ok:b", "ok:c"} << "own" << "status 409 api"
                                             << QList<int>{1, 0, 0} << 1;
        // The first answer holds an empty kestrovaJwt and counts as failed despite its "token".
        // The second one then signs in, which leaves the third unasked.
        QTest::newRow("empty kestrovaJwt does not fall back to token")
            << QStringList{"noJwt", "ok:second", "ok:third"} << "own" << "session second" << QList<int>{1, 1, 0} << 1;
        // The 302 counts as a failed answer and the walk goes on. A request to the redirect target
        // would raise the total number of requests.
        QTest::newRow("redirect is a status, never followed")
            << QStringList{"302", "404", "ok:third"} << "own" << "session third" << QList<int>{1, 1, 1} << 2;
        // Neither the 422 nor the 500 that follows replaces the first refusal.
        QTest::newRow("403 is remembered over a later 500") << QStringList{"403", "422", "500"} << "own"
                                                            << "status 403 api" << QList<int>{1, 1, 1} << 3;
        // The three requests succeed as HTTP, so the error has no response to show, just the
        // message about the missing field.
        QTest::newRow("no answer carries a token") << QStringList{"noJwt", "noJwt", "noJwt"} << "own"
                                                   << "no status: Invalid auth response: missing kestrovaJwt"
                                                   << QList<int>{1, 1, 1} << 3;
        // With both bases equal, the second address turns into /auth/login on the cloud host,
        // which is also the third. It is posted once, giving two requests and two failures. Of the
        // 500 and the 502, the later one is reported.
        QTest::newRow("an address listed twice is posted once")
            << QStringList{"500", "-", "502"} << "shared" << "status 502 api" << QList<int>{1, 0, 1} << 2;
        // Connections are refused, so the servers count nothing, yet each of the three attempts is
        // logged.
        QTest::newRow("all unreachable") << QStringList{"-", "-", "-"} << "refused" << "no status"
                                         << QList<int>{0, 0, 0} << 3;
    }

    void endpointWalk()
    {
        QFETCH(QStringList, replies);
        QFETCH(QString, bases);
        QFETCH(QString, outcome);
        QFETCH(QList<int>, requests);
        QFETCH(int, failures);

        if (bases == QLatin1String("shared"))
            setBases(m_cloud.url(QString()), m_cloud.url(QString()));
        else if (bases == QLatin1String("refused"))
            setBases(FakeBackend::refusedUrl().toString(), FakeBackend::refusedUrl().toString() + QStringLiteral("/api"));
        // The routes go to the two fakes even when the bases point elsewhere. An address marked
        // "-" gets none.
        for (int i = 0; i < kLoginPaths.size(); ++i) {
            if (replies[i] != QLatin1String("-"))
                backendOf(i).route("POST", kLoginPaths[i], loginReply(replies[i]));
        }
        // Lets the test tell the two endings apart: a success replaces this token, a failure
        // leaves it alone.
        awaitTask(m_secure.write(TokenStore::kZentaroTokenKey, QStringLiteral("earlier-maker-token")));

        LogCapture log;
        // 300 ms for each request keeps the row with the silent address short.
        QCOMPARE(awaitTask(outcomeOf(authApi(300ms).login(kDeviceId, "kestrova-macos", "anna@x.test", kPassword))),
                 outcome);

        for (int i = 0; i < kLoginPaths.size(); ++i)
            QCOMPARE(backendOf(i).requestCount("POST", kLoginPaths[i]), requests[i]);
        // The total catches requests to addresses outside the list, such as a followed redirect.
        QCOMPARE(m_cloud.requests().size() + m_tenant.requests().size(), requests[0] + requests[1] + requests[2]);
        QCOMPARE(log.count(QStringLiteral("Login failed: ")), failures);
        // Searching for the trimmed form finds the password with and without its outer blanks.
        QVERIFY(!log.contains(kPassword.trimmed()));
        if (outcome.startsWith(QLatin1String("session"))) {
            // mid(8) drops "session ", so "session second" expects the token "tok-second" in the
            // store.
            QCOMPARE(stored(TokenStore::kZentaroTokenKey), std::optional<QString>("tok-" + outcome.mid(8)));
        } else {
            // A failed sign-in stores nothing and leaves what was stored before.
            QCOMPARE(stored(TokenStore::kZentaroTokenKey), std::optional<QString>("earlier-maker-token"));
            QVERIFY(!stored(TokenStore::kMainTokenKey));
            QVERIFY(!stored(TokenStore::kNodeTokenKey));
        }
        // Holds the log format in place: the full address first, then status and message.
        if (replies[0] == QLatin1String("401"))
            QVERIFY(log.contains(m_cloud.url("/v1/auth/login") + " status=401 message=Invalid credentials error="));
    }

    void requestBody_data()
    {
        QTest::addColumn<QString>("deviceId");
        QTest::addColumn<bool>("deviceKeys");
        // The id is trimmed to "dev-1" and sent under four spellings of the key.
        QTest::newRow("with device id") << "  dev-1  " << true;
        // An id of blanks counts as missing, and the four keys are left out instead of being sent
        // empty.
        QTest::newRow("blank device id") << "   " << false;
    }

    void requestBody()
    {
        QFETCH(QString, deviceId);
        QFETCH(bool, deviceKeys);
        // With an earlier token stored, the missing Authorization header shows that a login
        // doesn't send it along.
        awaitTask(m_secure.write(TokenStore::kZentaroTokenKey, QStringLiteral("earlier-maker-token")));
        m_cloud.route("POST", kLoginPaths[0], loginReply(QStringLiteral("ok:u")));

        awaitTask(authApi().login(deviceId, "Desk 1", "  anna@x.test  ", kPassword));

        const FakeRequest request = m_cloud.lastRequest();
        QVERIFY(!request.hasHeader("Authorization"));
        // The complete body is compared, so an extra field fails the test just like a missing one.
        QJsonObject expected{{"email", "anna@x.test"}, {"password", kPassword}, {"device_name", "Desk 1"},
                             {"deviceName", "Desk 1"}};
        if (deviceKeys) {
            for (const char *key : {"deviceId", "device_id", "deviceUuid", "device_uuid"})
                expected.insert(QLatin1String(key), "dev-1");
        }
        QCOMPARE(request.json().toObject(), expected);
    }

    void answerReading_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("summary"); // role|centre id|user slug|guardian id|centre name|slugs|linked count

        // Slugs are trimmed, empty and null entries are dropped, the number 7 becomes text and the
        // repeated s1 stays: "s1,7,s1". Of the four linked students only the two objects count.
        QTest::newRow("top level")
            << QJsonObject{{"role", " parent "},          {"franchise_slug", "c-1"},   {"user_slug", "u-1"},
                           {"guardianId", "g-1"},         {"franchise_name", "North"},
                           {"studentSlugs", QJsonArray{" s1 ", "", 7, QJsonValue::Null, "s1"}},
                           {"linkedStudents", QJsonArray{QJsonObject{{"slug", "a"}}, "b", 3, QJsonObject{{"slug", "c"}}}}}
            << "parent|c-1|u-1|g-1|North|s1,7,s1|2";
        // An empty role at the top gives way to the platformRole of the nested user, and the
        // numeric franchise id turns into "12". No guardian field exists, so the user slug u-9
        // stands in. An empty object still counts as a linked student.
        QTest::newRow("nested user, guardian falls back to the user slug")
            << QJsonObject{{"role", ""},
                           {"user", QJsonObject{{"platformRole", "staff"}, {"franchiseId", 12}, {"userSlug", "u-9"},
                                                {"franchiseName", "South"}}},
                           {"student_slugs", QJsonArray{"x"}},
                           {"linked_students", QJsonArray{QJsonObject{}}}}
            << "staff|12|u-9|u-9|South|x|1";
        // The guardian id comes from the user slug at the top, although the nested user has a
        // guardian slug. Slugs that aren't a list are read as none.
        QTest::newRow("top level wins over nested")
            << QJsonObject{{"centreId", "top"}, {"userSlug", "top-user"},
                           {"user", QJsonObject{{"role", "teacher"}, {"centreId", "nested"}, {"guardian_slug", "g-n"}}},
                           {"studentSlugs", "not a list"}}
            << "teacher|top|top-user|top-user|||0";
    }

    void answerReading()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(QString, summary);
        // Without a credential the answer would be refused before its other fields could be
        // checked.
        answer.insert(QStringLiteral("kestrovaJwt"), QStringLiteral("opaque"));
        QCOMPARE(sessionSummary(loginWith(answer)), summary);
    }

    void displayName_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("displayName");

        QTest::newRow("name and surname") << QJsonObject{{"name", "Anna"}, {"surname", "Smith"}} << "x@y.test"
                                          << "Anna Smith";
        QTest::newRow("name alone") << QJsonObject{{"name", " Anna "}} << "x@y.test" << "Anna";
        // The empty display_name is present, so "Zed" under the other spelling isn't looked at.
        // The name is then made from the e-mail address.
        QTest::newRow("empty display_name blocks displayName")
            << QJsonObject{{"display_name", ""}, {"displayName", "Zed"}} << "anna-marie.smith@y.test" << "Anna Marie Smith";
        // The nested user gives no usable name, so the search goes on to the user inside "data".
        QTest::newRow("later candidate object wins")
            << QJsonObject{{"user", QJsonObject{{"display_name", ""}}},
                           {"data", QJsonObject{{"user", QJsonObject{{"fullName", "Data User"}}}}}}
            << "x@y.test" << "Data User";
        // The part before the at sign is split at dots and hyphens, and each word gets a capital.
        QTest::newRow("e-mail local part") << QJsonObject{} << "anna-marie.smith@y.test" << "Anna Marie Smith";
        // Several separators in a row count as one and a trailing one adds nothing: "jo__bo-"
        // becomes "Jo Bo".
        QTest::newRow("separator runs") << QJsonObject{} << "jo__bo-@y.test" << "Jo Bo";
        QTest::newRow("nothing before the at sign") << QJsonObject{} << "@y.test" << "";
        // No words are left after splitting, so the local part is returned unchanged instead of an
        // empty name.
        QTest::newRow("only separators") << QJsonObject{} << "._-@y.test" << "._-";
    }

    void displayName()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(QString, email);
        QFETCH(QString, displayName);
        // Uses "token", which is accepted as long as the answer has no kestrovaJwt field at all.
        answer.insert(QStringLiteral("token"), QStringLiteral("opaque"));
        QCOMPARE(loginWith(answer, email).displayName, displayName);
    }

    void tokenPersistence_data()
    {
        const QString jwt = identityJwt(QStringLiteral("u1"), QStringLiteral("t1"));
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("mainAndNode"); // "" when none is stored
        QTest::addColumn<QString>("maker");       // the maker platform's token afterwards
        // A JWT is stored as both main and node token, and the maker token of an earlier sign-in
        // is removed.
        QTest::newRow("jwt") << jwt << jwt << "";
        QTest::newRow("jwt with blanks is trimmed") << " " + jwt + " " << jwt << "";
        // For storing, three parts separated by dots are enough, even with an empty one: "a..b"
        // splits into "a", "" and "b". The exchange test in signIn() is stricter.
        QTest::newRow("three parts, one empty") << "a..b" << "a..b" << "";
        // A token that isn't in three parts replaces the maker token and leaves main and node
        // empty.
        QTest::newRow("opaque") << "opaque-1" << "" << "opaque-1";
    }

    void tokenPersistence()
    {
        QFETCH(QString, token);
        QFETCH(QString, mainAndNode);
        QFETCH(QString, maker);
        awaitTask(m_secure.write(TokenStore::kZentaroTokenKey, QStringLiteral("earlier-maker-token")));

        loginWith(QJsonObject{{"kestrovaJwt", token}});

        // The rows write "" for "nothing stored", while the store reports a missing key as no
        // value.
        const auto orNone = [](const QString &text) { return text.isEmpty() ? std::nullopt : std::optional<QString>(text); };
        QCOMPARE(stored(TokenStore::kMainTokenKey), orNone(mainAndNode));
        QCOMPARE(stored(TokenStore::kNodeTokenKey), orNone(mainAndNode));
        QCOMPARE(stored(TokenStore::kZentaroTokenKey), orNone(maker));
    }

    // ---- AuthCoordinator --------------------------------------------------------------------------

    void signIn_data()
    {
        const QString loginJwt = identityJwt(QStringLiteral("u-1"), QStringLiteral("t-1"));
        // Four entries with a repeated slug, one with blanks and an empty one. They give the slugs
        // s1 and s2, but four linked students.
        const QJsonArray learners{QJsonObject{{"slug", "s1"}}, QJsonObject{{"slug", " s2 "}}, QJsonObject{{"slug", "s1"}},
                                  QJsonObject{{"slug", ""}}};
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<int>("learnerStatus"); // 0: no route
        QTest::addColumn<QJsonArray>("learners");
        QTest::addColumn<QString>("exchange"); // "kestrovaJwt", "token", "500", "" (no route)
        QTest::addColumn<QString>("persona");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("guardian");
        QTest::addColumn<QStringList>("slugs");
        QTest::addColumn<int>("linked");
        QTest::addColumn<int>("learnerRequests");
        QTest::addColumn<QString>("nodeToken"); // "exchanged", "login" or ""

        // The role is trimmed and matched without regard to case, and Guardian leads to the
        // persona "parent". The opaque token can't serve as node token, so both the learner lookup
        // and the exchange take place.
        QTest::newRow("parent, opaque token: slugs from the learners")
            << QJsonObject{{"role", " Guardian "}, {"token", "opaque-1"}, {"user", QJsonObject{{"guardianSlug", "g-1"}}}}
            << 200 << learners << "kestrovaJwt" << "parent" << true << "g-1" << QStringList{"s1", "s2"} << 4 << 1
            << "exchanged";
        // The five learner requests are the five addresses, each answering 500. Neither this nor
        // the failed exchange fails the sign-in: the slugs from the login answer stay and the node
        // is just not connected.
        QTest::newRow("parent keeps its slugs; learner and exchange failures ignored")
            << QJsonObject{{"role", "parent"}, {"token", "opaque-2"}, {"guardianId", "g-2"}, {"studentSlugs", QJsonArray{"a1"}}}
            << 500 << QJsonArray() << "500" << "parent" << false << "g-2" << QStringList{"a1"} << 0 << 5 << "";
        // The login token already serves as node token, so neither request is made. With no
        // guardian field, the user slug u-5 becomes the guardian id.
        QTest::newRow("parent with a JWT skips the lookup")
            << QJsonObject{{"role", "parent"}, {"kestrovaJwt", loginJwt}, {"user_slug", "u-5"}} << 200 << learners << ""
            << "parent" << true << "u-5" << QStringList{} << 0 << 0 << "login";
        // A centre account gets no guardian, although the answer names one, and no learner lookup.
        // The slugs of the answer are kept.
        QTest::newRow("centre persona")
            << QJsonObject{{"role", "franchise_admin"}, {"kestrovaJwt", loginJwt}, {"franchise_slug", " c-1 "},
                           {"guardianId", "g-x"}, {"studentSlugs", QJsonArray{"s9"}}}
            << 200 << learners << "" << "institution" << true << "" << QStringList{"s9"} << 0 << 0 << "login";
        // As a path segment ".." would change the address, so the lookup is left out. The id
        // itself still appears in the result.
        QTest::newRow("a guardian id of .. never reaches the network")
            << QJsonObject{{"role", "parent"}, {"token", "opaque-3"}, {"guardianId", ".."}} << 200 << learners << "kestrovaJwt"
            << "parent" << true << ".." << QStringList{} << 0 << 0 << "exchanged";
        // "a..b" is stored as main token but isn't taken as a node token because of its empty
        // part, so it is exchanged. The exchange may also return its result under "token".
        QTest::newRow("two dots in a row go to the exchange")
            << QJsonObject{{"role", "staff"}, {"kestrovaJwt", "a..b"}} << 0 << QJsonArray() << "token" << "institution"
            << true << "" << QStringList{} << 0 << 0 << "exchanged";
    }

    void signIn()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(int, learnerStatus);
        QFETCH(QJsonArray, learners);
        QFETCH(QString, exchange);
        QFETCH(QString, persona);
        QFETCH(bool, connected);
        QFETCH(QString, guardian);
        QFETCH(QStringList, slugs);
        QFETCH(int, linked);
        QFETCH(int, learnerRequests);
        QFETCH(QString, nodeToken);

        // Made for another user than the login token, so the stored node token shows which of the
        // two it came from.
        const QString exchangedJwt = identityJwt(QStringLiteral("u-2"), QStringLiteral("t-1"));
        m_cloud.route("POST", kLoginPaths[0], FakeReply::json(answer));
        // One route for the five learner addresses. With status 0 there is no route, and the
        // lookup isn't expected in those rows.
        if (learnerStatus == 200)
            m_tenant.route("GET", "/api/*", FakeReply::json(QJsonObject{{"data", learners}}));
        else if (learnerStatus)
            m_tenant.route("GET", "/api/*", FakeReply::json(QJsonObject{{"message", "down"}}, learnerStatus));
        // Apart from "500" and the empty text, the value of the column is the name of the field
        // that carries the new token.
        if (exchange == QLatin1String("500"))
            m_cloud.route("POST", "/v1/auth/exchange-zentaro-token", FakeReply::empty(500));
        else if (!exchange.isEmpty())
            m_cloud.route("POST", "/v1/auth/exchange-zentaro-token", FakeReply::json(QJsonObject{{exchange, exchangedJwt}}));
        // Both identity tokens are put in place, so the checks below can show that one is deleted
        // and the other kept.
        awaitTask(m_secure.write(TokenStore::kIdentityParentTokenKey, QStringLiteral("id-parent")));
        awaitTask(m_secure.write(TokenStore::kIdentityTokenKey, QStringLiteral("id-centre")));
        // An old status message that a completed sign-in has to remove.
        m_prefs->setString(QStringLiteral("cloud_status_message"), QStringLiteral("offline"));

        // The blanks around the address must be gone in the exchange request as well.
        const AuthCoordinatorResult result = awaitTask(coordinator().signInWithZentaro(" anna@x.test ", kPassword));

        QCOMPARE(result.persona, persona);
        QCOMPARE(result.nodeConnected, connected);
        QCOMPARE(result.session.guardianId, guardian);
        QCOMPARE(result.session.studentSlugs, slugs);
        QCOMPARE(result.session.linkedStudents.size(), linked);
        int gets = 0;
        // Only GETs are counted, which leaves login posts to the tenant host out of the number.
        for (const FakeRequest &request : m_tenant.requests())
            gets += request.method == "GET" ? 1 : 0;
        QCOMPARE(gets, learnerRequests);

        // The exchange, when the token was not JWT-shaped: a bare JSON request, no bearer, no device headers.
        const bool exchanged = !looksLikeJwt(loginTokenOf(answer));
        QCOMPARE(m_cloud.requestCount("POST", QStringLiteral("/v1/auth/exchange-zentaro-token")), exchanged ? 1 : 0);
        if (exchanged) {
            // Picks the exchange out of the recorded requests, which also include the login. The
            // count above has made sure that it exists, so the empty request at the end is just a
            // fallback.
            const FakeRequest request = [this] {
                for (const FakeRequest &r : m_cloud.requests()) {
                    if (r.path == QLatin1String("/v1/auth/exchange-zentaro-token"))
                        return r;
                }
                return FakeRequest();
            }();
            QCOMPARE(request.json().toObject(), (QJsonObject{{"sanctumToken", loginTokenOf(answer)}, {"email", "anna@x.test"},
                                                             {"deviceId", kDeviceId}, {"device_id", kDeviceId},
                                                             {"deviceUuid", kDeviceId}, {"device_uuid", kDeviceId}}));
            QVERIFY(!request.hasHeader("Authorization"));
            // The exchange names the device in its body, so the headers that other requests may
            // carry must be absent.
            for (const QString &name : DeviceIdentityStamp::kHeaderNames)
                QVERIFY2(!request.hasHeader(name.toLatin1()), qPrintable(name));
            QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
            QCOMPARE(request.header("Accept"), QByteArray("application/json"));
        }

        // The login's token stays stored as it was persisted; the exchange only adds the node token.
        const QString loginToken = loginTokenOf(answer);
        // Counts empty parts too, which is the rule for storing. For "a..b" this is true while the
        // stricter check still calls for an exchange.
        const bool threeParts = loginToken.split(QLatin1Char('.')).size() == 3;
        QCOMPARE(stored(TokenStore::kMainTokenKey), threeParts ? std::optional<QString>(loginToken) : std::nullopt);
        const QString expectedNode = nodeToken == QLatin1String("exchanged") ? exchangedJwt
                                   : nodeToken == QLatin1String("login")     ? loginToken
                                                                             : QString();
        QCOMPARE(stored(TokenStore::kNodeTokenKey).value_or(QString()), expectedNode);
        // Only the other persona's identity token is deleted.
        QCOMPARE(stored(TokenStore::kIdentityParentTokenKey).has_value(), persona == QLatin1String("parent"));
        QCOMPARE(stored(TokenStore::kIdentityTokenKey).has_value(), persona == QLatin1String("institution"));

        QCOMPARE(m_prefs->getBool("cloud_connected"), std::optional<bool>(connected));
        QCOMPARE(m_prefs->getString("cloud_persona"), std::optional<QString>(persona));
        // The "?" makes a missing key differ from a stored empty value, so the key has to be
        // written even when it is empty.
        QCOMPARE(m_prefs->getString("cloud_franchise_slug").value_or("?"), answer.value("franchise_slug").toString().trimmed());
        QCOMPARE(m_prefs->getString("cloud_guardian_slug"), std::optional<QString>(guardian));
        QCOMPARE(m_prefs->getStringList("cloud_student_slugs").value_or(QStringList{"?"}), slugs);
        QVERIFY(!m_prefs->contains("cloud_status_message"));

        // Waits for the lock before reading, so the row is looked for after a write that was still
        // under way has ended.
        awaitTask(writeLockTurn());
        // A connection of its own sees only what was committed, not what the application's
        // connection has pending.
        SideConnection side(m_database->databasePath());
        const QList<QVariantMap> rows = side.rows(QStringLiteral("SELECT * FROM identity_auth_state"));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].value("persona").toString(), persona);
        QCOMPARE(rows[0].value("guardian_slug").toString(), guardian);
        QCOMPARE(rows[0].value("franchise_slug").toString(), answer.value("franchise_slug").toString().trimmed());
        QCOMPARE(rows[0].value("cloud_connected").toInt(), connected ? 1 : 0);
        QCOMPARE(rows[0].value("roles_json").toString(), QStringLiteral("[]"));
        QCOMPARE(QJsonDocument::fromJson(rows[0].value("student_slugs_json").toByteArray()).array(),
                 QJsonArray::fromStringList(slugs));
    }

    void loginTimeOut()
    {
        // The silent server stands in for both hosts. The login request may go on after the
        // time-out, and it must not reach the fakes used by later tests.
        setBases(m_silent.baseUrl().toString(), m_silent.baseUrl().toString() + QStringLiteral("/api"));
        AuthCoordinator::Limits limits;
        // Shorter than the request time-out, so the limit of the coordinator ends the sign-in and
        // not the failure of a request.
        limits.login = 200ms;
        try {
            awaitTask(coordinator(limits).signInWithZentaro("anna@x.test", kPassword));
            QFAIL("the sign-in did not time out");
        } catch (const TimeoutException &timeout) {
            QCOMPARE(timeout.message(), QStringLiteral("Credential login timed out."));
        }
        // The persona is written at the end of a sign-in, so its absence shows that the steps
        // after the login didn't run.
        QVERIFY(!m_prefs->contains("cloud_persona"));
        QVERIFY(!stored(TokenStore::kZentaroTokenKey));
    }

    // ---- outside answers ------------------------------------------------------------------------

    // Only a JSON string of token characters is a credential; anything else fails the answer and
    // nothing is stored.
    void credentialTypes_data()
    {
        QTest::addColumn<QJsonValue>("credential");
        QTest::addColumn<QString>("kept"); // "main", "maker" or "" (the answer is refused)
        QTest::newRow("number") << QJsonValue(12345) << "";
        QTest::newRow("object") << QJsonValue(QJsonObject{{"a", 1}}) << "";
        // A valid-looking token inside a list is refused as well; the first entry isn't unpacked.
        QTest::newRow("list") << QJsonValue(QJsonArray{"x.y.z"}) << "";
        QTest::newRow("true") << QJsonValue(true) << "";
        // Splits into three parts like a JWT, but the blank isn't a token character, so the shape
        // alone doesn't help.
        QTest::newRow("blank inside") << QJsonValue("abc def.ghi.jkl") << "";
        // A token ends up in a request header, where a line break would begin another header.
        QTest::newRow("line break") << QJsonValue("a.b.c\r\nX-Injected: 1") << "";
        QTest::newRow("markup") << QJsonValue("<script>alert(1)</script>") << "";
        QTest::newRow("too long") << QJsonValue(QString(20000, QLatin1Char('a'))) << "";
        // Three parts, so it counts as a JWT and goes to the main slot.
        QTest::newRow("jwt") << QJsonValue("eyJhbGciOi.eyJ1aWQiOi.c2lnbmF0dXJl") << "main";
        // Covers the punctuation a maker token may contain. It has no dots and therefore isn't
        // taken for a JWT.
        QTest::newRow("maker token") << QJsonValue("12|AbC-def_Ghi~jkl+mno/pqr=") << "maker";
    }

    void credentialTypes()
    {
        QFETCH(QJsonValue, credential);
        QFETCH(QString, kept);
        awaitTask(m_secure.write(TokenStore::kZentaroTokenKey, QStringLiteral("earlier-maker-token")));
        // The same answer is set on the three addresses. A refused answer makes the walk go on,
        // and a missing route would bring a 404 into the outcome.
        for (int i = 0; i < kLoginPaths.size(); ++i)
            backendOf(i).route("POST", kLoginPaths[i], FakeReply::json(QJsonObject{{"kestrovaJwt", credential}, {"user_slug", "u"}}));

        const QString outcome = awaitTask(outcomeOf(authApi().login(kDeviceId, "kestrova-macos", "anna@x.test", kPassword)));

        if (kept.isEmpty()) {
            QCOMPARE(outcome, QStringLiteral("no status: Invalid auth response: The server sent an invalid sign-in answer."));
            QCOMPARE(stored(TokenStore::kZentaroTokenKey), std::optional<QString>("earlier-maker-token"));
        } else {
            QCOMPARE(outcome, QStringLiteral("session u"));
            QCOMPARE(stored(kept == QLatin1String("main") ? TokenStore::kMainTokenKey : TokenStore::kZentaroTokenKey),
                     std::optional<QString>(credential.toString()));
        }
        // Also true for the maker token: in that case the main and node slots stay empty.
        if (kept != QLatin1String("main")) {
            QVERIFY(!stored(TokenStore::kMainTokenKey));
            QVERIFY(!stored(TokenStore::kNodeTokenKey));
        }
    }

    void invalidExchangeAnswerConnectsNothing()
    {
        m_cloud.route("POST", kLoginPaths[0], FakeReply::json(QJsonObject{{"role", "staff"}, {"token", "opaque-1"}}));
        // A list is no credential here either. The sign-in itself succeeds and keeps its maker
        // token, but no node is connected.
        m_cloud.route("POST", "/v1/auth/exchange-zentaro-token", FakeReply::json(QJsonObject{{"kestrovaJwt", QJsonArray{"a.b.c"}}}));
        const AuthCoordinatorResult result = awaitTask(coordinator().signInWithZentaro("anna@x.test", kPassword));
        QVERIFY(!result.nodeConnected);
        QVERIFY(!stored(TokenStore::kNodeTokenKey));
        QCOMPARE(stored(TokenStore::kZentaroTokenKey), std::optional<QString>("opaque-1"));
    }

    // What a server says reaches the log cut short and on one line.
    void serverTextInTheLogIsCut()
    {
        // A line break that could pass for a new log entry, an escape character for a terminal
        // colour, and a tail of 1000 letters to be cut.
        const QString message = QStringLiteral("Invalid credentials\nFORGED: Login succeeded\x1b[31m") + QString(1000, QLatin1Char('z'));
        for (int i = 0; i < kLoginPaths.size(); ++i)
            backendOf(i).route("POST", kLoginPaths[i], FakeReply::json(QJsonObject{{"message", message}}, 401));
        LogCapture log;
        awaitTask(outcomeOf(authApi().login(kDeviceId, "kestrova-macos", "anna@x.test", kPassword)));
        const QStringList lines = log.messages().filter(QStringLiteral("Login failed: "));
        QCOMPARE(lines.size(), 3);
        for (const QString &line : lines) {
            QVERIFY2(!line.contains(QLatin1Char('\n')) && !line.contains(QChar(0x1b)), qPrintable(line));
            // The two control characters are taken out and the text around them closes up, hence
            // "credentialsFORGED". The start of the tail is still there.
            QVERIFY2(line.contains(QStringLiteral("message=Invalid credentialsFORGED: Login succeeded[31mzz")), qPrintable(line));
            // The limit covers the whole line with its address and status, and is far below the
            // 1000 letters sent.
            QVERIFY2(line.size() < 400, qPrintable(QString::number(line.size())));
        }
    }

    // An error page flooding every sign-in address ends at the size limit each time.
    void floodedSignInEndsAtTheSizeLimit()
    {
        constexpr qint64 kFloodBytes = 100 * 1024 * 1024;
        // No length is declared, so the client can't refuse the answer from its headers and has to
        // count the bytes as they come in.
        StreamingServer flood({.mode = StreamingServer::Mode::flood, .status = 500, .bodyBytes = kFloodBytes,
                               .declareLength = false});
        // The "/api" keeps the second address different from the third, so three requests are
        // made.
        setBases(flood.baseUrl().toString(), flood.baseUrl().toString() + QStringLiteral("/api"));
        LogCapture log;
        // Three large answers take a while, so the wait is longer than usual. An answer that was
        // cut off has no response, so the 500 it began with isn't reported.
        QCOMPARE(awaitTask(outcomeOf(authApi().login(kDeviceId, "kestrova-macos", "anna@x.test", kPassword)), 30000),
                 QStringLiteral("no status"));
        QCOMPARE(flood.requestCount(), 3);
        // 8388608 bytes are 8 MB (8 * 1024 * 1024), counted for each answer separately.
        QCOMPARE(log.count(QStringLiteral("The answer is larger than the limit of 8388608 bytes")), 3);
        // Each answer was cut off far before its end. What the server got out beyond the limit is
        // what the kernel buffered for a slow reader: on loopback its receive buffer alone can grow
        // to 32 MB on a loaded machine, hence 64 MB for each of the three addresses.
        QVERIFY2(flood.bodyBytesSent() < 3 * 64 * 1024 * 1024, qPrintable(QString::number(flood.bodyBytesSent())));
        QVERIFY(!stored(TokenStore::kMainTokenKey));
        // The server's connections are wound up before it goes out of scope at the end of the
        // test.
        QVERIFY(detail::spinUntil([&] { return flood.idle(); }, 5000));
    }

    // ---- late answers and the keychain ------------------------------------------------------------

    void lateLoginAnswerStoresNothing()
    {
        const QString jwt = identityJwt(QStringLiteral("u-late"), QStringLiteral("t-1"));
        // The answer is due after 500 ms, the login limit ends at 150 ms. The request is still
        // open when the sign-in has already failed.
        m_cloud.route("POST", kLoginPaths[0], FakeReply::json(QJsonObject{{"kestrovaJwt", jwt}}).after(500ms));
        AuthCoordinator::Limits limits;
        limits.login = 150ms;
        // The wait that follows keeps the event loop running, so the late answer does arrive and
        // would be stored if nothing prevented it.
        QCOMPARE(failureText(coordinator(limits).signInWithZentaro("anna@x.test", kPassword)),
                 QStringLiteral("Credential login timed out."));
        // Well past the moment the answer was due.
        QTest::qWait(700);
        // The time-out also ended the walk: the other addresses weren't asked, neither before nor
        // during the wait.
        QCOMPARE(m_cloud.requestCount("POST", kLoginPaths[0]), 1);
        QCOMPARE(m_tenant.requests().size(), 0);
        for (const QString &key : kTokenKeys)
            QVERIFY2(!stored(key), qPrintable(key));
        QVERIFY(!m_prefs->contains("cloud_persona"));
    }

    void lateAnswerNeverReplacesANewerSignIn()
    {
        const QString first = identityJwt(QStringLiteral("u-first"), QStringLiteral("t-1"));
        const QString second = identityJwt(QStringLiteral("u-second"), QStringLiteral("t-1"));
        m_cloud.route("POST", kLoginPaths[0], [first, second](const FakeRequest &request) {
            // The address in the body decides which answer is delayed, as both sign-ins post to
            // the same route.
            const bool slow = request.json().toObject().value("email").toString() == QLatin1String("slow@x.test");
            return slow ? FakeReply::json(QJsonObject{{"kestrovaJwt", first}}).after(400ms)
                        : FakeReply::json(QJsonObject{{"kestrovaJwt", second}});
        });
        // A QCoro task starts running when the function is called, so this request is on its way
        // before anything is awaited.
        QCoro::Task<QString> older = outcomeOf(authApi().login(kDeviceId, "kestrova-macos", "slow@x.test", kPassword));
        // Fixes the order: the slow request has reached the server before the second sign-in
        // begins, which makes the second one the newer.
        QVERIFY(detail::spinUntil([&] { return m_cloud.requests().size() == 1; }, 5000));
        awaitTask(authApi().login(kDeviceId, "kestrova-macos", "fast@x.test", kPassword));
        QCOMPARE(stored(TokenStore::kMainTokenKey), std::optional<QString>(second));

        // The older sign-in ends with an exception of its own instead of a session, and both token
        // slots still hold the newer token.
        QVERIFY_THROWS_EXCEPTION(SignInSupersededException, awaitTask(std::move(older)));
        QCOMPARE(stored(TokenStore::kMainTokenKey), std::optional<QString>(second));
        QCOMPARE(stored(TokenStore::kNodeTokenKey), std::optional<QString>(second));
    }

    void lateNodeSessionStoresNothing()
    {
        m_cloud.route("POST", kLoginPaths[0], FakeReply::json(QJsonObject{{"role", "staff"}, {"token", "opaque-1"}}));
        m_cloud.route("POST", "/v1/auth/exchange-zentaro-token",
                      FakeReply::json(QJsonObject{{"kestrovaJwt", identityJwt(QStringLiteral("u"), QStringLiteral("t"))}}).after(500ms));
        AuthCoordinator::Limits limits;
        // The exchange answers after 500 ms, so this limit cuts it off. The sign-in goes on
        // without a node and doesn't fail.
        limits.nodeSession = 150ms;
        const AuthCoordinatorResult result = awaitTask(coordinator(limits).signInWithZentaro("anna@x.test", kPassword));
        QVERIFY(!result.nodeConnected);
        QCOMPARE(m_prefs->getBool("cloud_connected"), std::optional<bool>(false));
        QTest::qWait(700);
        // The late answer held a good token, but after the limit it must not be stored:
        // cloud_connected is already false.
        QVERIFY(!stored(TokenStore::kNodeTokenKey));
        QCOMPARE(stored(TokenStore::kZentaroTokenKey), std::optional<QString>("opaque-1"));
    }

    void failingKeychainFailsTheSignIn_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("key");
        // The two kinds of token go to different slots, so the refused write is tried for each.
        QTest::newRow("jwt") << identityJwt(QStringLiteral("u-new"), QStringLiteral("t-1")) << TokenStore::kMainTokenKey;
        QTest::newRow("maker token") << "opaque-new" << TokenStore::kZentaroTokenKey;
    }

    void failingKeychainFailsTheSignIn()
    {
        QFETCH(QString, token);
        QFETCH(QString, key);
        const QString previous = identityJwt(QStringLiteral("u-old"), QStringLiteral("t-1"));
        // Written to the real keychain before the refusing backend is in place.
        awaitTask(m_secure.write(key, previous));
        // Has to come before coordinator(), which takes the backend into its token stores when it
        // is built.
        m_backend = std::make_shared<WriteRefusingBackend>();
        m_cloud.route("POST", kLoginPaths[0], FakeReply::json(QJsonObject{{"role", "staff"}, {"kestrovaJwt", token}}));

        QCOMPARE(failureText(coordinator().signInWithZentaro("anna@x.test", kPassword)), TokenSaveException::kMessage);
        // The failed save must not cost the user the token of the previous sign-in.
        QCOMPARE(stored(key), std::optional<QString>(previous));
        // A failed save ends the walk: the other addresses are not asked.
        QCOMPARE(m_cloud.requests().size() + m_tenant.requests().size(), 1);
        QVERIFY(!m_prefs->contains("cloud_persona"));
        // The change of credentials that the sign-in opened is closed again after the failure.
        // Otherwise the depth would stay above 0.
        QCOMPARE(SessionScopeChanges::credentialChangeDepth(), 0);
    }

    void defaultLimits()
    {
        const AuthCoordinator::Limits limits;
        QCOMPARE(limits.deviceId, 8000ms);
        // Leaves room for the three login addresses in turn: at 15 s for each request they need 45
        // s at most, which is below 55 s.
        QCOMPARE(limits.login, 55000ms);
        QCOMPARE(limits.guardianStudents, 12000ms);
        QCOMPARE(limits.nodeSession, 12000ms);
        QCOMPARE(limits.exchangeRequest, 15000ms);
        QCOMPARE(limits.saveLoginState, 12000ms);
        QCOMPARE(coordinator().limits().login, 55000ms);

        RootScope scope(m_prefs.get());
        api::AuthApi &provided = scope.authApiProvider();
        // The scope hands out one and the same object, so the addresses are compared and not the
        // contents.
        QCOMPARE(&scope.authApiProvider(), &provided);
        QCOMPARE(provided.requestTimeout(), 15000ms);
    }

private:
    static QString loginTokenOf(const QJsonObject &answer)
    {
        // Goes by whether the field exists, not by its value: an empty kestrovaJwt would give ""
        // and not the "token" beside it.
        return answer.contains("kestrovaJwt") ? answer.value("kestrovaJwt").toString() : answer.value("token").toString();
    }

    static bool looksLikeJwt(const QString &token)
    {
        const QStringList parts = token.split(QLatin1Char('.'));
        // An empty part disqualifies the token, so "a..b" is false here. A null QString equals an
        // empty one, which is why contains(QString()) finds it.
        return parts.size() == 3 && !parts.contains(QString());
    }
};

// Core and network code only, so no GUI application is started.
KESTROVA_GUILESS_TEST_MAIN(CentreSignInServiceTest)
#include "centre_sign_in_service_test.moc"
