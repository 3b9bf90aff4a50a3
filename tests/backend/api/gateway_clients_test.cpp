/*
 * Drives GatewayClient, GatewayApiClient and the student settings repository over HTTP against a
 * fake backend, and checks both what that backend received and what the caller got back. init()
 * points the configured cloud origin at the fake, removes the stored tokens and installs a new
 * report recorder. A test then stores the tokens it needs, overrides routes, builds a client and
 * awaits one call at a time. Requests are read back from the fake, while the order of session
 * reports is read from the recorder. cleanup() puts the process-wide settings back, so tests do
 * not depend on the order in which they run.
 */
#include "await_task.h"
#include "session_change.h"
#include "local/fake_backend.h"
#include "recording_session_reports.h"
#include "test_environment.h"
#include "local/unsigned_jwt.h"

#include "backend/api/api_exceptions.h"
#include "backend/api/device_identity.h"
#include "backend/api/gateway_api_client.h"
#include "backend/api/gateway_client.h"
#include "backend/api/kestrova_session_interceptor.h"
#include "core/app_config.h"
#include "core/app_exception.h"
#include "backend/auth/device_id_service.h"
#include "backend/auth/token_store.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_scope_changes.h"
#include "features/records/student_sync/student_settings_cloud_repository.h"
#include "platform/http_client.h"
#include "platform/secure_storage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <memory>

namespace {
using namespace std::chrono_literals;

// Mints a token whose loginMode claim is "firebase", which sends getProfile() through the
// bootstrap route. An empty uid leaves the claim out instead of writing an empty string, so the
// row "claims without uid" tests an absent claim.
QString firebaseJwt(const QString &uid, const QString &tenant)
{
    QJsonObject claims{{QStringLiteral("tenantId"), tenant}, {QStringLiteral("loginMode"), QStringLiteral("firebase")}};
    if (!uid.isEmpty())
        claims.insert(QStringLiteral("uid"), uid);
    return mintJwt(claims);
}

// Reduces a list of objects to their ids in the order received. An object without a text id gives
// an empty string, so an unexpected entry still shows up in the comparison.
QStringList idsOf(const QList<QJsonObject> &objects)
{
    QStringList ids;
    for (const QJsonObject &object : objects)
        ids << object.value(QLatin1String("id")).toString();
    return ids;
}

// Gives the position of the first header with this name, ignoring case, or -1 when there is none.
// The order checks rely on the -1: an absent device header can't pass a test for "greater than the
// previous index".
qsizetype headerIndex(const FakeRequest &request, const QByteArray &name)
{
    for (qsizetype i = 0; i < request.headers.size(); ++i) {
        if (request.headers.at(i).first.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}
} // namespace

// The fixture shares one fake backend and one secure storage between its tests. What they hold
// survives a test function, so init() has to clear both before the next test or data row.
class GatewayClientsTest : public QObject
{
    Q_OBJECT
private:
    FakeBackend m_cloud;
    // Read once before the first test. It is the base for each changed configuration and the value
    // that cleanup() restores.
    AppConfig::Values m_savedConfig;
    SecureStorage m_secure;
    // Shared with the session code through setKestrovaSessionReportsForTesting(), so entries
    // written during a request can be read here afterwards.
    std::shared_ptr<RecordingReports> m_reports;
    QString m_device;

    // Writes to secure storage directly and waits for the write to end, so the next request sees
    // the value. The text goes in as given, including outer blanks, which the trimming checks
    // need.
    void put(const QString &key, const QString &value) { awaitTask(m_secure.write(key, value)); }

    // Starts from the saved configuration each time, so a second call in one test replaces the
    // first origin and changes nothing else.
    void pointCloudAt(const QString &origin)
    {
        AppConfig::Values values = m_savedConfig;
        values.cloudApiOrigin = origin;
        AppConfig::setForTesting(values);
    }

    // Awaits a task that must throw E and returns a copy of the exception for further checks. E is
    // named by the caller and T is deduced. An exception of another type passes through and fails
    // the test, and a normal return ends in the runtime_error below.
    template<typename E, typename T>
    static E failureOf(QCoro::Task<T> task)
    {
        try {
            awaitTask(std::move(task));
        } catch (const E &error) {
            return error;
        }
        throw std::runtime_error("the call did not fail as expected");
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_savedConfig = AppConfig::values();
        // The empty method lets this one route answer GET, POST and PATCH alike. It is set once
        // and outlasts reset(), so tests without an override still get a 200 with {"ok": true}.
        m_cloud.route("", QStringLiteral("/*"), FakeReply::json(QJsonObject{{"ok", true}}));
        // FakeRequest::header() gives an empty value for an absent header. With an empty id the
        // stamp checks would therefore pass even if nothing had been stamped, so the run stops
        // here in that case.
        m_device = DeviceIdService::getDeviceId();
        QVERIFY(!m_device.isEmpty());
    }

    void init()
    {
        // The origin is set before any client exists, because GatewayApiClient already shows it in
        // its base URL right after construction.
        pointCloudAt(m_cloud.baseUrl().toString());
        m_cloud.reset();
        // Stored tokens outlive a test, so both are removed here. Without this, "no token" rows
        // would send the bearer left by an earlier row.
        for (const QString &key : {TokenStore::kMainTokenKey, TokenStore::kNodeTokenKey})
            awaitTask(m_secure.remove(key));
        SessionScopeChanges::resetForTesting();
        KestrovaSessionAuth::resetForTesting(2s);
        // A new recorder gives each test an empty log, which lets tests compare the whole log
        // instead of searching in it.
        m_reports = std::make_shared<RecordingReports>();
        setKestrovaSessionReportsForTesting(m_reports);
    }

    void cleanup()
    {
        // Qt Test runs cleanup() after a failed test function too, so a recorder or a redirected
        // origin can't leak into the next test.
        setKestrovaSessionReportsForTesting(nullptr);
        KestrovaSessionAuth::resetForTesting();
        SessionScopeChanges::resetForTesting();
        AppConfig::setForTesting(m_savedConfig);
    }

    // --- GatewayClient: addresses, query, headers ------------------------------------------------

    void gatewayAddress_data()
    {
        // Each row gives the path and query handed to the client, then the path and query expected
        // on the wire.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QVariantMap>("query");
        QTest::addColumn<QString>("sentPath");
        QTest::addColumn<QVariantMap>("sentQuery"); // besides the device keys not named here

        // A path under /api goes straight onto the origin. The /app paths in the other rows get
        // /v1 in front.
        QTest::newRow("api path on the origin") << "/api/profile" << QVariantMap() << "/api/profile" << QVariantMap();
        QTest::newRow("no leading slash under v1") << "app/bootstrap" << QVariantMap() << "/v1/app/bootstrap" << QVariantMap();
        // The caller's deviceId "mine" has to win over the stamped one, while the other device
        // keys still carry the real id.
        QTest::newRow("caller deviceId kept") << "/app/students" << QVariantMap{{"deviceId", "mine"}, {"centreId", "c1"}}
                                              << "/v1/app/students" << QVariantMap{{"deviceId", "mine"}, {"centreId", "c1"}};
        // The query inside the path and the caller's query are merged by key: centreId=old gives
        // way to "new", and keep=1 stays because the caller does not name it.
        QTest::newRow("caller key replaces the path's") << "/app/students?centreId=old&keep=1" << QVariantMap{{"centreId", "new"}}
                                                        << "/v1/app/students" << QVariantMap{{"centreId", "new"}, {"keep", "1"}};
        // The %26 is an encoded "&" inside the value. If it were decoded and not encoded again,
        // the server would see keep=a and a second key b instead of the single value "a&b".
        QTest::newRow("path query kept without a caller query") << "/app/students?keep=a%26b" << QVariantMap()
                                                                << "/v1/app/students" << QVariantMap{{"keep", "a&b"}};
    }

    void gatewayAddress()
    {
        QFETCH(QString, path);
        QFETCH(QVariantMap, query);
        QFETCH(QString, sentPath);
        QFETCH(QVariantMap, sentQuery);
        // Stored with blanks on both sides on purpose: the header checked below must read "Bearer
        // main-token", so the client has to trim.
        put(TokenStore::kMainTokenKey, QStringLiteral("  main-token  "));

        GatewayClient client;
        const HttpResponse response = awaitTask(client.get(path, query));
        QCOMPARE(response.statusCode, 200);

        const FakeRequest sent = m_cloud.lastRequest();
        QCOMPARE(sent.method, QByteArray("GET"));
        QCOMPARE(sent.path, sentPath);
        QVERIFY(sent.body.isEmpty());
        // allQueryItemValues() returns each occurrence of a key. Comparing with a one-item list
        // therefore also catches a key that was sent twice, for example a stamp added beside the
        // caller's value.
        for (auto it = sentQuery.cbegin(); it != sentQuery.cend(); ++it)
            QCOMPARE(sent.query.allQueryItemValues(it.key(), QUrl::FullyDecoded), QStringList{it.value().toString()});
        // Device keys that the row does not name must each appear once with the stored device id.
        for (const QString &key : DeviceIdentityStamp::kQueryKeys) {
            if (!sentQuery.contains(key))
                QCOMPARE(sent.query.allQueryItemValues(key), QStringList{m_device});
        }

        QCOMPARE(sent.header("Authorization"), QByteArray("Bearer main-token"));
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(sent.header("Accept"), QByteArray("application/json"));
        // Checks the order of the headers as sent: Accept, then Authorization, then the device
        // headers in the order of kHeaderNames. "previous" moves along with each header found, so
        // two swapped device headers fail too.
        qsizetype previous = headerIndex(sent, "Authorization");
        QVERIFY(headerIndex(sent, "Accept") < previous);
        for (const QString &name : DeviceIdentityStamp::kHeaderNames) {
            QCOMPARE(sent.header(name.toUtf8()), m_device.toUtf8());
            const qsizetype index = headerIndex(sent, name.toUtf8());
            QVERIFY2(index > previous, qPrintable(name));
            previous = index;
        }
    }

    void gatewayMethodsAndBodies()
    {
        GatewayClient client;
        // Bodies are passed as QJsonValue, so an object (here) and an array (the PATCH below) both
        // travel through the same parameter.
        awaitTask(client.request(QStringLiteral("POST"), QStringLiteral("/app/things"), true, {}, QJsonValue(QJsonObject{{"a", 1}})));
        QCOMPARE(m_cloud.lastRequest().method, QByteArray("POST"));
        QCOMPARE(m_cloud.lastRequest().json(), QJsonValue(QJsonObject{{"a", 1}}));
        awaitTask(client.request(QStringLiteral("PATCH"), QStringLiteral("/app/things/1"), true, {}, QJsonValue(QJsonArray{1, 2})));
        QCOMPARE(m_cloud.lastRequest().method, QByteArray("PATCH"));
        QCOMPARE(m_cloud.lastRequest().json(), QJsonValue(QJsonArray{1, 2}));
        // No token at all: the request still goes, without a bearer.
        QVERIFY(!m_cloud.lastRequest().hasHeader("Authorization"));

        // Empties the request log, so the isEmpty() check below speaks about DELETE alone: the
        // method has to be refused before anything is sent.
        m_cloud.reset();
        const UnsupportedError error =
            failureOf<UnsupportedError>(client.request(QStringLiteral("DELETE"), QStringLiteral("/app/things/1")));
        QCOMPARE(error.message(), QStringLiteral("Unsupported method: DELETE"));
        QVERIFY(m_cloud.requests().isEmpty());
    }

    void gatewayTokenChoice_data()
    {
        QTest::addColumn<QString>("main");
        QTest::addColumn<QString>("node");
        QTest::addColumn<bool>("includeAuth");
        QTest::addColumn<QByteArray>("authorization"); // empty: none sent

        QTest::newRow("opaque main token") << "opaque" << "node" << true << QByteArray("Bearer opaque");
        // A main token made of blanks counts as none, so the node token is taken, and that one is
        // trimmed as well: " node " becomes "Bearer node".
        QTest::newRow("blank main falls to node") << "   " << " node " << true << QByteArray("Bearer node");
        QTest::newRow("no tokens") << "" << "" << true << QByteArray();
        // Both tokens are stored here, so the absent header can only come from the includeAuth
        // argument.
        QTest::newRow("includeAuth false") << "opaque" << "node" << false << QByteArray();
    }

    void gatewayTokenChoice()
    {
        QFETCH(QString, main);
        QFETCH(QString, node);
        QFETCH(bool, includeAuth);
        QFETCH(QByteArray, authorization);
        // An empty column means that the key stays absent, as init() left it, and not that an
        // empty string is stored.
        if (!main.isEmpty())
            put(TokenStore::kMainTokenKey, main);
        if (!node.isEmpty())
            put(TokenStore::kNodeTokenKey, node);
        GatewayClient client;
        awaitTask(client.getJson(QStringLiteral("/app/thing"), includeAuth));
        // header() is empty both for an absent header and for one without a value. The hasHeader()
        // check below tells the two apart.
        QCOMPARE(m_cloud.lastRequest().header("Authorization"), authorization);
        QCOMPARE(m_cloud.lastRequest().hasHeader("Authorization"), !authorization.isEmpty());
    }

    void gatewayJsonBodies_data()
    {
        // One body is read in two ways: "map" is what getJson() returns, "list" holds the ids from
        // getJsonList(). A malformed body makes both throw, so its two expected values are not
        // looked at.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QJsonObject>("map");
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<bool>("malformed");

        const QJsonObject a{{"id", "a"}};
        const QJsonObject b{{"id", "b"}};
        // QJsonDocument takes only an object or an array at the top level. The value is therefore
        // wrapped in an array and the outer brackets are cut off again: [{"id":"a"}] becomes
        // {"id":"a"}.
        auto text = [](const QJsonValue &value) { return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).mid(1).chopped(1); };
        // A body of white space is no error: it reads as an empty object and an empty list.
        QTest::newRow("blank") << QByteArray("  \n") << QJsonObject() << QStringList() << false;
        QTest::newRow("malformed") << QByteArray("{oops") << QJsonObject() << QStringList() << true;
        // getJson() turns a top-level array into an empty object, while getJsonList() drops the
        // number 3 and keeps a and b in order.
        QTest::newRow("bare array") << text(QJsonArray{a, 3, b}) << QJsonObject() << QStringList{"a", "b"} << false;
        // An "items" key that holds text does not end the search, so the array under "rows" is
        // used.
        QTest::newRow("text items, rows array") << text(QJsonObject{{"items", "x"}, {"rows", QJsonArray{a, b}}})
                                                << QJsonObject{{"items", "x"}, {"rows", QJsonArray{a, b}}} << QStringList{"a", "b"} << false;
        // QJsonObject keeps its keys sorted, so "results" comes first in the sent text. That
        // "students" is still chosen shows that the client has its own order of keys.
        QTest::newRow("students before results") << text(QJsonObject{{"results", QJsonArray{a}}, {"students", QJsonArray{b}}})
                                                 << QJsonObject{{"results", QJsonArray{a}}, {"students", QJsonArray{b}}}
                                                 << QStringList{"b"} << false;
        QTest::newRow("no list key") << text(QJsonObject{{"other", QJsonArray{a}}}) << QJsonObject{{"other", QJsonArray{a}}}
                                     << QStringList() << false;
        // Valid JSON that is neither an object nor an array gives empty results, unlike the broken
        // text above, which throws.
        QTest::newRow("a scalar") << QByteArray("\"hello\"") << QJsonObject() << QStringList() << false;
    }

    void gatewayJsonBodies()
    {
        QFETCH(QByteArray, body);
        QFETCH(QJsonObject, map);
        QFETCH(QStringList, list);
        QFETCH(bool, malformed);
        // Sent raw so that a broken body arrives byte for byte. The route has the /v1 prefix that
        // the client puts before /app/list.
        m_cloud.overrideRoute("GET", QStringLiteral("/v1/app/list"), FakeReply::raw(body, "application/json"));
        GatewayClient client;
        if (malformed) {
            // Both readers must report the broken text. The returned exceptions are dropped,
            // because reaching the next line is the check.
            failureOf<FormatException>(client.getJson(QStringLiteral("/app/list")));
            failureOf<FormatException>(client.getJsonList(QStringLiteral("/app/list")));
            return;
        }
        QCOMPARE(awaitTask(client.getJson(QStringLiteral("/app/list"))), map);
        QCOMPARE(idsOf(awaitTask(client.getJsonList(QStringLiteral("/app/list"), {{"centreId", "c1"}}))), list);
        QCOMPARE(m_cloud.lastRequest().queryValue(QStringLiteral("centreId")), QStringLiteral("c1"));
    }

    // --- GatewayClient: limits and errors -------------------------------------------------------

    void defaultLimit() { QCOMPARE(GatewayClient().limit(), 15000ms); }

    void timeLimitAbandonsTheCall()
    {
        // Takes the connection but sends no answer, so the call can end only through the client's
        // own limit.
        SilentServer silent;
        pointCloudAt(silent.baseUrl().toString());
        // A limit of 200ms replaces the default of 15000ms to keep the test short.
        GatewayClient client(nullptr, nullptr, 200ms);
        const TimeoutException error = failureOf<TimeoutException>(client.getJson(QStringLiteral("/app/slow")));
        QVERIFY(error.message().startsWith(QStringLiteral("Timed out during: ")));
        // One connection shows that the timed-out call was not tried again.
        QCOMPARE(silent.connectionCount(), 1);
        // A hung settings read counts as no snapshot.
        QVERIFY(!awaitTask(client.getStudentSettingsSnapshot(QStringLiteral("kid"))));
    }

    void errorAnswersAndConnectionFailures()
    {
        // The token has to be known here, because the report log is compared with its full text
        // further down.
        const QString token = identityJwt(QStringLiteral("u1"), QStringLiteral("t1"));
        put(TokenStore::kMainTokenKey, token);
        m_cloud.overrideRoute("GET", QStringLiteral("/v1/app/secret"), FakeReply::json(QJsonObject{{"error", "no"}}, 401));
        GatewayClient client;
        // The exception carries the path as the caller wrote it: the /v1 prefix and the query x=1
        // are absent from rejected.path().
        const GatewayHttpException rejected =
            failureOf<GatewayHttpException>(client.get(QStringLiteral("/app/secret"), {{"x", "1"}}));
        QCOMPARE(rejected.statusCode(), 401);
        QCOMPARE(rejected.method(), QStringLiteral("GET"));
        QCOMPARE(rejected.path(), QStringLiteral("/app/secret"));
        // Compared as parsed JSON, so the spacing of the body text does not matter.
        QCOMPARE(QJsonDocument::fromJson(rejected.body().toUtf8()).object(), (QJsonObject{{"error", "no"}}));
        // The session authority heard of the rejection before the caller did.
        QCOMPARE(m_reports->log, QStringList{QStringLiteral("confirm ") + token});
        // A 401 must not lead to a second attempt.
        QCOMPARE(m_cloud.requests().size(), 1);

        // The client built above is used again. It can reach the refused address only if it reads
        // the configured origin for each call and not once in its constructor.
        pointCloudAt(FakeBackend::refusedUrl().toString());
        const HttpException refused = failureOf<HttpException>(client.getJson(QStringLiteral("/app/x")));
        QCOMPARE(refused.kind(), HttpErrorKind::connectionError);
    }

    // --- GatewayClient: profile -------------------------------------------------------------------

    void profileOfAFirebaseAccount_data()
    {
        QTest::addColumn<QJsonObject>("bootstrap");
        QTest::addColumn<QJsonObject>("expected"); // keys checked

        // The bootstrap answer gives most values, but not the identity: its uid "other" loses
        // against the token's "u1". Its centreId "c1" replaces the token's "claimed", "Ann" goes
        // before "Own", and the unknown key "extra" is passed on.
        QTest::newRow("parent name wins") << QJsonObject{{"tenantId", "t1"}, {"uid", "other"}, {"centreId", "c1"},
                                                         {"parentDisplayName", "Ann"}, {"displayName", "Own"}, {"extra", 1}}
                                          << QJsonObject{{"uid", "u1"}, {"loginMode", "firebase"}, {"activeTenantId", "t1"},
                                                         {"tenantIds", QJsonArray{"t1"}}, {"centreId", "c1"},
                                                         {"displayName", "Ann"}, {"extra", 1}};
        // A null parent name counts as absent, so "Own" is shown. Without a centre in the answer
        // the result is null, and the token's "claimed" must not be used in its place.
        QTest::newRow("null parent name, no centre")
            << QJsonObject{{"tenantId", "t1"}, {"parentDisplayName", QJsonValue::Null}, {"displayName", "Own"}}
            << QJsonObject{{"uid", "u1"}, {"centreId", QJsonValue::Null}, {"displayName", "Own"}};
    }

    void profileOfAFirebaseAccount()
    {
        QFETCH(QJsonObject, bootstrap);
        QFETCH(QJsonObject, expected);
        // The centreId claim is there as a value that must not show up in either row.
        const QString token = mintJwt(QJsonObject{{"uid", "u1"}, {"tenantId", "t1"}, {"centreId", "claimed"}, {"loginMode", "firebase"}});
        put(TokenStore::kMainTokenKey, token);
        m_cloud.overrideRoute("GET", QStringLiteral("/v1/app/bootstrap"), FakeReply::json(bootstrap));
        const QJsonObject profile = awaitTask(GatewayClient().getProfile());
        // Compares just the keys that the row lists, so the profile may hold more.
        for (auto it = expected.constBegin(); it != expected.constEnd(); ++it)
            QCOMPARE(profile.value(it.key()), it.value());
        // The key has to be present even when the account has no centre and its value is null.
        QVERIFY(profile.contains(QLatin1String("centreId")));
        QCOMPARE(m_cloud.lastRequest().header("Authorization"), "Bearer " + token.toUtf8());
    }

    void profileRoads_data()
    {
        // These rows hold the tokens that lead to /api/profile, where the answer is used as it
        // stands, and not to the bootstrap route of a firebase account.
        QTest::addColumn<QString>("main");
        QTest::addColumn<QString>("node");
        QTest::addColumn<QByteArray>("bearer");

        QTest::newRow("opaque main token") << "opaque-main" << "node-1" << QByteArray("Bearer opaque-main");
        QTest::newRow("node token without a main token") << "" << "node-1" << QByteArray("Bearer node-1");
        // The token is minted once for storage and once for the expected header, so this row needs
        // identityJwt() to give the same text for the same arguments.
        QTest::newRow("centre JWT") << identityJwt("u1", "t1") << "" << "Bearer " + identityJwt("u1", "t1").toUtf8();
    }

    void profileRoads()
    {
        QFETCH(QString, main);
        QFETCH(QString, node);
        QFETCH(QByteArray, bearer);
        if (!main.isEmpty())
            put(TokenStore::kMainTokenKey, main);
        if (!node.isEmpty())
            put(TokenStore::kNodeTokenKey, node);
        m_cloud.overrideRoute("GET", QStringLiteral("/api/profile"), FakeReply::json(QJsonObject{{"tenantId", "t5"}}));
        // The whole object is compared: nothing such as activeTenantId or loginMode may be added
        // on this road.
        QCOMPARE(awaitTask(GatewayClient().getProfile()), (QJsonObject{{"tenantId", "t5"}}));
        QCOMPARE(m_cloud.lastRequest().path, QStringLiteral("/api/profile"));
        QCOMPARE(m_cloud.lastRequest().header("Authorization"), bearer);
    }

    void profileFailures_data()
    {
        QTest::addColumn<QString>("token"); // empty: none stored
        QTest::addColumn<QJsonObject>("bootstrap");
        QTest::addColumn<bool>("changeAccount");
        QTest::addColumn<QString>("error");

        const QString mismatch = QStringLiteral("The verified profile did not match the signed-in account.");
        // Without a token the call fails before it sends anything, so the request count at the end
        // must be 0.
        QTest::newRow("no token") << QString() << QJsonObject() << false << "Missing kestrovaJwt for /api/profile request";
        QTest::newRow("other tenant") << firebaseJwt("u1", "t1") << QJsonObject{{"uid", "u1"}, {"tenantId", "t9"}} << false << mismatch;
        QTest::newRow("no tenant") << firebaseJwt("u1", "t1") << QJsonObject{{"uid", "u1"}} << false << mismatch;
        // The claim and the answer both hold the number 7. They are equal, but a tenant that is
        // not text is refused all the same.
        QTest::newRow("tenant not text") << mintJwt(QJsonObject{{"uid", "u1"}, {"tenantId", 7}, {"loginMode", "firebase"}})
                                         << QJsonObject{{"tenantId", 7}} << false << mismatch;
        // The tenants match here, so the absent uid claim alone has to cause the refusal.
        QTest::newRow("claims without uid") << firebaseJwt("", "t1") << QJsonObject{{"tenantId", "t1"}} << false << mismatch;
        // The answer fits the token that was sent. The call must still fail, because another
        // account is stored by the time the answer arrives.
        QTest::newRow("account changed") << firebaseJwt("u1", "t1") << QJsonObject{{"uid", "u1"}, {"tenantId", "t1"}} << true
                                         << kSessionChangedOutcome;
    }

    void profileFailures()
    {
        QFETCH(QString, token);
        QFETCH(QJsonObject, bootstrap);
        QFETCH(bool, changeAccount);
        QFETCH(QString, error);
        if (!token.isEmpty())
            put(TokenStore::kMainTokenKey, token);
        // The 300ms delay leaves time for the new token to be stored between the arrival of the
        // request and its answer.
        m_cloud.overrideRoute("GET", QStringLiteral("/v1/app/bootstrap"), FakeReply::json(bootstrap).after(changeAccount ? 300ms : 0ms));
        // Switches the account once the backend has the request, so the old token is already on
        // its way. The single-shot connection ends after that request, so later rows with the
        // shared backend are not touched.
        if (changeAccount)
            connect(&m_cloud, &FakeBackend::requestReceived, this,
                    [this] { put(TokenStore::kMainTokenKey, firebaseJwt(QStringLiteral("u2"), QStringLiteral("t1"))); },
                    Qt::SingleShotConnection);
        // Both kinds of failure are reduced to one text. If the call succeeds, the text stays
        // empty and the comparison below fails.
        QString failure;
        try {
            awaitTask(GatewayClient().getProfile());
        } catch (const SessionChangedError &) {
            failure = kSessionChangedOutcome;
        } catch (const StateError &e) {
            failure = e.message();
        }
        QCOMPARE(failure, error);
        // One request in the mismatch and account-change rows shows that the client does not try
        // again with the new token.
        QCOMPARE(m_cloud.requests().size(), token.isEmpty() ? 0 : 1);
    }

    // --- GatewayClient: settings snapshot ---------------------------------------------------------

    void settingsSnapshot_data()
    {
        QTest::addColumn<QString>("slug");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("found");
        QTest::addColumn<qint64>("updatedAtMs");

        auto text = [](const QJsonObject &object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); };
        const QJsonObject settings{{"language", "en"}};
        // A time sent as digits in a string is read as a number.
        QTest::newRow("time as text") << "kid" << 200 << text({{"settings", settings}, {"updatedAtMs", "1700000000000"}}) << true
                                      << qint64(1700000000000);
        // A null updatedAtMs counts as absent, so the value 5 comes from settingsUpdatedAtMs.
        QTest::newRow("null time, older key") << "kid" << 200
                                              << text({{"settings", settings}, {"updatedAtMs", QJsonValue::Null}, {"settingsUpdatedAtMs", 5}})
                                              << true << qint64(5);
        // A time that is no whole number becomes 0 and is not cut to 12. The settings are still
        // returned, so an unusable time does not lose the snapshot.
        QTest::newRow("fractional time") << "kid" << 200 << text({{"settings", settings}, {"updatedAtMs", 12.5}}) << true << qint64(0);
        QTest::newRow("unreadable time") << "kid" << 200 << text({{"settings", settings}, {"updatedAtMs", "soon"}}) << true << qint64(0);
        // The time is valid, but settings must be an object: a list gives no snapshot at all.
        QTest::newRow("settings a list") << "kid" << 200 << text({{"settings", QJsonArray{1}}, {"updatedAtMs", 5}}) << false << qint64(0);
        // The body would be usable, yet the status 500 decides. The caller gets an empty optional
        // and no exception.
        QTest::newRow("server error") << "kid" << 500 << text({{"settings", settings}}) << false << qint64(0);
        QTest::newRow("malformed") << "kid" << 200 << QByteArray("{\"settings\":") << false << qint64(0);
        // The fake answers for the slug "kid", so this row finds its settings only if the blanks
        // are removed before the address is built.
        QTest::newRow("slug trimmed") << "  kid " << 200 << text({{"settings", settings}}) << true << qint64(0);
    }

    void settingsSnapshot()
    {
        QFETCH(QString, slug);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, found);
        QFETCH(qint64, updatedAtMs);
        m_cloud.overrideRoute("GET", QStringLiteral("/v1/app/student-settings/kid"), FakeReply::raw(body, "application/json", status));
        const std::optional<GatewayStudentSettingsSnapshot> snapshot = awaitTask(GatewayClient().getStudentSettingsSnapshot(slug));
        // Exactly one request, also in the failing rows: an error is not followed by another
        // attempt.
        QCOMPARE(m_cloud.requestCount("GET", QStringLiteral("/v1/app/student-settings/kid")), 1);
        QCOMPARE(snapshot.has_value(), found);
        // The time is compared only when there is a snapshot, so the 0 in the "not found" rows has
        // no meaning.
        if (snapshot) {
            QCOMPARE(snapshot->settings, (QJsonObject{{"language", "en"}}));
            QCOMPARE(snapshot->updatedAtMs, updatedAtMs);
        }
    }

    void settingsSnapshotSlugs()
    {
        GatewayClient client;
        QVERIFY(!awaitTask(client.getStudentSettingsSnapshot(QStringLiteral("   "))));
        // In a URL path ".." means one step up, so as a slug it would name a different address. It
        // is refused like a blank one, with no request sent.
        QVERIFY(!awaitTask(client.getStudentSettingsSnapshot(QStringLiteral(".."))));
        QVERIFY(m_cloud.requests().isEmpty());

        m_cloud.overrideRoute("GET", QStringLiteral("/v1/app/student-settings/*"),
                              FakeReply::json(QJsonObject{{"settings", QJsonObject{{"a", 1}}}}));
        QVERIFY(awaitTask(client.getStudentSettingsSnapshot(QStringLiteral("a b/c?d"))));
        // Uses the raw path, because after decoding %2F could not be told from a real slash. The
        // slug must stay one segment, with its "/" and "?" encoded. section() cuts off the query
        // that holds the device keys.
        QCOMPARE(QString::fromLatin1(m_cloud.lastRequest().rawPath).section(QLatin1Char('?'), 0, 0), QStringLiteral("/v1/app/student-settings/a%20b%2Fc%3Fd"));
    }

    void cloudRepositoryTakesOnlyNonEmptySettings()
    {
        StudentSettingsCloudRepository &repository = StudentSettingsCloudRepository::instance();
        m_cloud.overrideRoute("GET", QStringLiteral("/v1/app/student-settings/full"),
                              FakeReply::json(QJsonObject{{"settings", QJsonObject{{"level", 3}}}, {"updatedAtMs", 9}}));
        // This answer has a valid time but an empty settings object, which the repository must
        // treat as no snapshot.
        m_cloud.overrideRoute("GET", QStringLiteral("/v1/app/student-settings/empty"),
                              FakeReply::json(QJsonObject{{"settings", QJsonObject()}, {"updatedAtMs", 9}}));
        const std::optional<StudentSettingsCloudSnapshot> full = awaitTask(repository.loadGatewaySnapshot(QStringLiteral("full")));
        QVERIFY(full);
        QCOMPARE(full->settings, (QVariantMap{{"level", 3}}));
        QCOMPARE(full->updatedAtMs, qint64(9));
        QVERIFY(!awaitTask(repository.loadGatewaySnapshot(QStringLiteral("empty"))));
    }

    // --- GatewayApiClient --------------------------------------------------------------------------

    void apiClientSetUp()
    {
        const GatewayApiClient client;
        const HttpBaseOptions &base = client.httpClient()->options();
        QCOMPARE(base.baseUrl, m_cloud.baseUrl().toString() + QStringLiteral("/v1"));
        QCOMPARE(base.receiveTimeout, 20000ms);
        const auto interceptors = client.httpClient()->interceptors();
        // The count and the first position are both fixed here, so adding an interceptor or
        // placing one before the session interceptor makes this fail.
        QCOMPARE(interceptors.size(), 2);
        QVERIFY(std::dynamic_pointer_cast<KestrovaSessionInterceptor>(interceptors.at(0)));
    }

    void apiClientLists_data()
    {
        QTest::addColumn<QJsonValue>("body");
        QTest::addColumn<QStringList>("ids");

        const QJsonObject a{{"id", "a"}};
        const QJsonObject b{{"id", "b"}};
        // The text "x" between the objects is dropped, and the order of the others is kept.
        QTest::newRow("bare array") << QJsonValue(QJsonArray{a, "x", b}) << QStringList{"a", "b"};
        // An "items" key with a value other than null ends the search even when it is no list, so
        // "data" is not read and the result is empty.
        QTest::newRow("items object hides data") << QJsonValue(QJsonObject{{"items", QJsonObject{{"x", 1}}}, {"data", QJsonArray{a}}})
                                                 << QStringList();
        // A null "items" lets the search go on to "data", where the number 3 is dropped.
        QTest::newRow("items null, data") << QJsonValue(QJsonObject{{"items", QJsonValue::Null}, {"data", QJsonArray{a, b, 3}}})
                                          << QStringList{"a", "b"};
        // GatewayClient::getJsonList() does accept "rows". The two clients differ in this, and the
        // row keeps the difference.
        QTest::newRow("rows are not read") << QJsonValue(QJsonObject{{"rows", QJsonArray{a}}}) << QStringList();
    }

    void apiClientLists()
    {
        QFETCH(QJsonValue, body);
        QFETCH(QStringList, ids);
        m_cloud.overrideRoute("GET", QStringLiteral("/v1/app/students"), FakeReply::json(body));
        const GatewayApiClient client;
        // The blank in "c 1" checks that the centre id is encoded on the way out and reads back
        // unchanged.
        QCOMPARE(idsOf(awaitTask(client.getStudents(QStringLiteral("c 1")))), ids);
        const FakeRequest sent = m_cloud.lastRequest();
        QCOMPARE(sent.queryValue(QStringLiteral("centreId")), QStringLiteral("c 1"));
        QCOMPARE(sent.queryValue(QStringLiteral("device_uuid")), m_device);
    }

    void apiClientBearer()
    {
        const GatewayApiClient client;
        // No token at all: the GET still goes, without a bearer.
        QCOMPARE(awaitTask(client.getMap(QStringLiteral("/app/thing"))), (QJsonObject{{"ok", true}}));
        QVERIFY(!m_cloud.lastRequest().hasHeader("Authorization"));

        const QString token = identityJwt(QStringLiteral("u1"), QStringLiteral("t1"));
        put(TokenStore::kMainTokenKey, token);
        // The answer is an array, and postMap() must turn it into an empty object instead of
        // failing.
        m_cloud.overrideRoute("POST", QStringLiteral("/v1/app/things"), FakeReply::json(QJsonArray{1}));
        QCOMPARE(awaitTask(client.postMap(QStringLiteral("/app/things"), QJsonObject{{"a", 1}})), QJsonObject());
        FakeRequest sent = m_cloud.lastRequest();
        QCOMPARE(sent.header("Authorization"), "Bearer " + token.toUtf8());
        QCOMPARE(sent.header("x-device-id"), m_device.toUtf8());
        QCOMPARE(sent.queryValue(QStringLiteral("deviceId")), m_device);
        QCOMPARE(sent.json(), QJsonValue(QJsonObject{{"a", 1}}));

        // The last argument leaves the bearer out although a token is stored. The device headers
        // are still sent.
        QCOMPARE(awaitTask(client.postMap(QStringLiteral("/app/things"), QJsonObject{{"a", 2}}, true)), QJsonObject());
        sent = m_cloud.lastRequest();
        QVERIFY(!sent.hasHeader("Authorization"));
        QCOMPARE(sent.header("x-device-id"), m_device.toUtf8());
        QCOMPARE(sent.json(), QJsonValue(QJsonObject{{"a", 2}}));
        // Only the bearer request was reported.
        QCOMPARE(m_reports->log, QStringList{QStringLiteral("observe 200 ") + token});
    }

    void apiClientFailureAfterTheReport()
    {
        const QString token = identityJwt(QStringLiteral("u1"), QStringLiteral("t1"));
        put(TokenStore::kMainTokenKey, token);
        m_cloud.overrideRoute("GET", QStringLiteral("/v1/app/secret"), FakeReply::json(QJsonObject{{"error", "no"}}, 401));
        const GatewayApiClient client;
        // The log is compared right after the exception has been caught, so the "confirm" entry
        // must have been written before the failure reached the caller.
        const HttpException error = failureOf<HttpException>(client.getMap(QStringLiteral("/app/secret")));
        QCOMPARE(error.statusCode(), 401);
        QCOMPARE(m_reports->log, QStringList{QStringLiteral("confirm ") + token});
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so the moc code for
// it has to be included here, after the class.
KESTROVA_GUILESS_TEST_MAIN(GatewayClientsTest)
#include "gateway_clients_test.moc"
