/*
 * Checks the franchise lookup from the location question to the parsed answer, with a fake backend
 * serving the chat-bot route and a scripted platform standing in for the device's positioning.
 * init gives each run a fresh platform, cleared routes and an address override, which must be in
 * place before a lookup starts; a test then sets the route or the platform fields and builds the
 * repository or location service over them. Refusals travel as ChatBotRegistrationFailure
 * exceptions, so the failure tests compare type, message or cause. One test runs on Qt's
 * positioning instead, and its outcome depends on the machine.
 */
#include "app_config_override.h"
#include "await_task.h"
#include "local/fake_backend.h"
#include "registration_fakes.h"
#include "test_environment.h"

#include "core/kestrova_application.h"

#include "features/family/public/registration/registration_lookup.h"
#include "core/utils/exact_json.h"
#include "core/utils/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <memory>

Q_DECLARE_METATYPE(FakeReply)
Q_DECLARE_METATYPE(ChatBotRegistrationFailureType)

namespace {
// Runs the task to its end and turns a thrown ChatBotRegistrationFailure into a value that can be
// inspected outside a catch block. A lookup that succeeds gives nullopt, which the callers'
// QVERIFY(failure) reports; other exception types pass through.
std::optional<ChatBotRegistrationFailure> failureOf(QCoro::Task<FranchiseLookupResult> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const ChatBotRegistrationFailure &failure) {
        return failure;
    }
    return std::nullopt;
}

// Malformed text gives an empty object, not an error, because fromJson then returns a null
// document. A typo in a row below would look like an answer without fields.
QJsonObject parsed(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}
} // namespace

class RegistrationLookupTest : public QObject
{
    Q_OBJECT

    FakeBackend m_backend;
    std::unique_ptr<AppConfigOverride> m_config;
    // Shared with the services under test, so a test can change the script beforehand and read the
    // request counters afterwards.
    std::shared_ptr<ScriptedLocationPlatform> m_platform;

    // Takes m_platform as it stands at the call, so it can only be used after init has made one.
    std::shared_ptr<ZentaroRegistrationRepositoryImpl> repository(std::chrono::milliseconds limit = std::chrono::milliseconds(15000))
    {
        return std::make_shared<ZentaroRegistrationRepositoryImpl>(
            std::make_shared<RegistrationLocationService>(m_platform, limit), std::make_shared<ChatBotRegistrationApiService>());
    }

private Q_SLOTS:
    // Qt Test runs this before each data row, not once per function, so no row sees the routes or
    // platform of another.
    void init()
    {
        m_backend.reset();
        m_backend.clearRoutes();
        m_config = std::make_unique<AppConfigOverride>(
            [this](AppConfig::Values &values) { values.tenantApiBase = m_backend.url(QStringLiteral("/api")); });
        m_platform = std::make_shared<ScriptedLocationPlatform>();
    }

    void cleanup() { m_config.reset(); }

    // An empty error column marks a row that must succeed. A filled one is the exact message of an
    // invalidResponse failure, and name and url are then not compared.
    void answers_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("error");

        const QString missing = QStringLiteral("The registration response is missing the nearest franchise or URL.");
        const QString invalid = QStringLiteral("The registration URL returned by the server is invalid.");
        QTest::newRow("name on top, url in result")
            << parsed("{\"franchiseName\":\"Centurion\",\"result\":{\"registration_link\":\"https://a.test/form\"}}") << "Centurion"
            << "https://a.test/form" << "";
        // Three spaces count as no name, so the search goes on to nearest.name and finds Midrand.
        QTest::newRow("blank franchise text, nearest name")
            << parsed("{\"franchise\":\"   \",\"nearest\":{\"name\":\"Midrand\"},\"url\":\"https://a.test\"}") << "Midrand"
            << "https://a.test" << "";
        // Both objects hold a name; franchise wins over nearest, whatever order a reader might
        // assume.
        QTest::newRow("franchise object before nearest")
            << parsed("{\"franchise\":{\"name\":\"Pretoria\"},\"nearest\":{\"name\":\"Midrand\"},\"link\":\"http://a.test\"}") << "Pretoria"
            << "http://a.test" << "";
        // The list under data is passed over, X included. The name comes from response, and the
        // link from one level deeper, under registration.
        QTest::newRow("data array skipped")
            << parsed("{\"data\":[{\"franchiseName\":\"X\"}],\"response\":{\"nearest_franchise\":\"Soweto\",\"registration\":{\"url\":\"https://s.test\"}}}")
            << "Soweto" << "https://s.test" << "";
        QTest::newRow("values trimmed") << parsed("{\"franchise_name\":\"  Durban  \",\"registrationUrl\":\"  https://d.test/x  \"}")
                                        << "Durban" << "https://d.test/x" << "";
        // A link that is present but unusable gives the invalid message: this one has no scheme,
        // and the next has one that is not accepted.
        QTest::newRow("url without scheme") << parsed("{\"franchiseName\":\"A\",\"url\":\"a.test/form\"}") << "" << "" << invalid;
        QTest::newRow("ftp url") << parsed("{\"franchiseName\":\"A\",\"url\":\"ftp://a.test/form\"}") << "" << "" << invalid;
        // An empty link counts as absent, so the missing message is expected and not the invalid
        // one.
        QTest::newRow("empty url") << parsed("{\"franchiseName\":\"A\",\"url\":\"\"}") << "" << "" << missing;
        QTest::newRow("no name") << parsed("{\"url\":\"https://a.test\"}") << "" << "" << missing;
    }

    void answers()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(QString, name);
        QFETCH(QString, url);
        QFETCH(QString, error);
        m_backend.route("POST", QStringLiteral("/api/chat-bot"), FakeReply::json(answer));
        if (!error.isEmpty()) {
            const std::optional<ChatBotRegistrationFailure> failure = failureOf(repository()->lookupNearestFranchise("0820000000"));
            QVERIFY(failure);
            QCOMPARE(failure->type(), ChatBotRegistrationFailureType::invalidResponse);
            QCOMPARE(failure->message(), error);
            return;
        }
        // The outer spaces must be trimmed while the plus sign and the inner spaces stay, which
        // gives "+27 82 000 0000" below.
        const FranchiseLookupResult result = awaitTask(repository()->lookupNearestFranchise(QStringLiteral("  +27 82 000 0000 ")));
        QCOMPARE(result.franchiseName, name);
        QCOMPARE(result.registrationUrl, QUrl(url));
        QCOMPARE(result.requestedPhoneNumber, QStringLiteral("+27 82 000 0000"));
        // The answers hold no coordinates; the result carries the position that the platform
        // reported.
        QCOMPARE(result.latitude, m_platform->position.latitude);
    }

    void theRequest()
    {
        m_backend.route("POST", QStringLiteral("/api/chat-bot"),
                        FakeReply::json(QJsonObject{{"franchiseName", "A"}, {"url", "https://a.test"}}));
        const FranchiseLookupResult result = awaitTask(repository()->lookupNearestFranchise(QStringLiteral("0820000000")));
        const FakeRequest sent = m_backend.lastRequest();
        // Comparing raw bytes also fixes the key order and the number format: latitude comes first
        // and is written as -26.2041, without extra digits.
        QCOMPARE(sent.body, QByteArray("{\"latitude\":-26.2041,\"longitude\":28.0473,\"action\":\"register\",\"phone\":\"0820000000\"}"));
        QCOMPARE(sent.header("Accept"), QByteArray("application/json"));
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
        QVERIFY(!sent.hasHeader("Authorization"));
        QVERIFY(!sent.hasHeader("x-device-id"));
        const QByteArray json = ExactJson::write(QVariant::fromValue(result.toJson()));
        QCOMPARE(json, QByteArray("{\"franchiseName\":\"A\",\"registrationUrl\":\"https://a.test\",\"latitude\":-26.2041,"
                                  "\"longitude\":28.0473,\"requestedPhoneNumber\":\"0820000000\"}"));
    }

    // The refused column selects an address that takes no connection; the reply column is then
    // unused.
    void serviceFailures_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<ChatBotRegistrationFailureType>("type");
        QTest::addColumn<QString>("message");
        const auto api = ChatBotRegistrationFailureType::apiFailure;
        const auto invalid = ChatBotRegistrationFailureType::invalidResponse;
        QTest::newRow("422 error only") << FakeReply::json(QJsonObject{{"error", "Phone not recognised"}}, 422) << false << api
                                        << "Phone not recognised";
        // With both keys present, message wins over error, so Busy is expected and x is dropped.
        QTest::newRow("500 message first") << FakeReply::json(QJsonObject{{"error", "x"}, {"message", "Busy"}}, 500) << false
                                           << api << "Busy";
        // This body offers no text to show, so the fallback sentence carries the status, 404.
        // Without a connection there is no status, and the next row expects the sentence without
        // brackets.
        QTest::newRow("404 not json") << FakeReply::raw("Not here", "text/html", 404) << false << api
                                      << "Failed to contact registration service (404).";
        QTest::newRow("no network") << FakeReply() << true << api << "Failed to contact registration service.";
        QTest::newRow("200 list") << FakeReply::json(QJsonArray{1, 2}) << false << invalid
                                  << "Registration service returned an unexpected response.";
        QTest::newRow("200 empty") << FakeReply::empty(200) << false << invalid
                                   << "Registration service returned an unexpected response.";
    }

    void serviceFailures()
    {
        QFETCH(FakeReply, reply);
        QFETCH(bool, refused);
        QFETCH(ChatBotRegistrationFailureType, type);
        QFETCH(QString, message);
        // Declared outside the if so that this second override lasts through the lookup. It ends
        // with the function, before cleanup releases the one from init.
        std::unique_ptr<AppConfigOverride> offline;
        if (refused)
            offline = std::make_unique<AppConfigOverride>(
                [](AppConfig::Values &values) { values.tenantApiBase = FakeBackend::refusedUrl().toString() + "/api"; });
        else
            m_backend.route("POST", QStringLiteral("/api/chat-bot"), reply);
        const std::optional<ChatBotRegistrationFailure> failure = failureOf(repository()->lookupNearestFranchise("0820000000"));
        QVERIFY(failure);
        QCOMPARE(failure->type(), type);
        QCOMPARE(failure->message(), message);
        // An API failure must carry a cause; an unusable answer with status 200 must not.
        QCOMPARE(bool(failure->cause()), type == ChatBotRegistrationFailureType::apiFailure);
    }

    // The asked column is the number of permission requests expected, and an empty message means
    // that a position must arrive.
    void locationBranches_data()
    {
        using P = RegistrationLocationPlatform::Permission;
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("afterRequest");
        QTest::addColumn<int>("asked");
        QTest::addColumn<QString>("message");
        // Permission is denied here too, yet no request is expected: the services switch is
        // checked first.
        QTest::newRow("services off") << false << int(P::denied) << int(P::granted) << 0
                                      << "Location services are disabled on this device.";
        QTest::newRow("permanently denied") << true << int(P::permanentlyDenied) << int(P::granted) << 0
                                            << "Location permission is permanently denied. Enable it in app settings.";
        QTest::newRow("denied then granted") << true << int(P::denied) << int(P::granted) << 1 << "";
        // The answer to the request is judged afresh: restricted leads to one request, and the
        // permanentlyDenied that comes back selects the settings message.
        QTest::newRow("restricted then permanently") << true << int(P::restricted) << int(P::permanentlyDenied) << 1
                                                     << "Location permission is permanently denied. Enable it in app settings.";
        QTest::newRow("denied twice") << true << int(P::denied) << int(P::denied) << 1
                                      << "Location permission is required to find your nearest franchise.";
        // limited and provisional are refused without a request, although afterRequest would grant
        // it.
        QTest::newRow("limited") << true << int(P::limited) << int(P::granted) << 0
                                 << "Location permission is required to find your nearest franchise.";
        QTest::newRow("provisional") << true << int(P::provisional) << int(P::granted) << 0
                                     << "Location permission is required to find your nearest franchise.";
    }

    void locationBranches()
    {
        QFETCH(bool, enabled);
        QFETCH(int, status);
        QFETCH(int, afterRequest);
        QFETCH(int, asked);
        QFETCH(QString, message);
        m_platform->enabled = enabled;
        m_platform->status = RegistrationLocationPlatform::Permission(status);
        m_platform->afterRequest = RegistrationLocationPlatform::Permission(afterRequest);
        RegistrationLocationService service(m_platform);
        try {
            const RegistrationCoordinates position = awaitTask(service.getCurrentCoordinates());
            // Fails the rows that expect a refusal, since their message is not empty.
            QVERIFY(message.isEmpty());
            QCOMPARE(position.longitude, 28.0473);
        } catch (const ChatBotRegistrationFailure &failure) {
            QCOMPARE(failure.message(), message);
            // A refusal must come before the platform is asked for a position.
            QCOMPARE(m_platform->positionRequests, 0);
        }
        QCOMPARE(m_platform->permissionRequests, asked);
    }

    // The platform is set to hang, so the service's own limit of 100 ms has to end the wait and
    // report it as locationUnavailable.
    void positionTimeLimit()
    {
        m_platform->hang = true;
        RegistrationLocationService service(m_platform, std::chrono::milliseconds(100));
        try {
            awaitTask(service.getCurrentCoordinates());
            QFAIL("a position arrived");
        } catch (const ChatBotRegistrationFailure &failure) {
            QCOMPARE(failure.type(), ChatBotRegistrationFailureType::locationUnavailable);
            QCOMPARE(failure.message(), QStringLiteral("Timed out while fetching your location. Please try again."));
            QVERIFY(failure.cause());
        }
    }

    void realPositioningGivesNoPosition()
    {
        // This machine has no position source, or one that reports an error: never a position.
        RegistrationLocationService service(qtRegistrationLocationPlatform(), std::chrono::milliseconds(2000));
        try {
            awaitTask(service.getCurrentCoordinates());
            // Skipped rather than failed, because a position here depends on the machine and not
            // on the service.
            QSKIP("this machine reported a position");
        } catch (const ChatBotRegistrationFailure &failure) {
            QVERIFY(failure.type() == ChatBotRegistrationFailureType::locationUnavailable
                    || failure.type() == ChatBotRegistrationFailureType::permissionDenied);
        }
    }
};

KESTROVA_WIDGET_TEST_MAIN(RegistrationLookupTest)
#include "registration_lookup_test.moc"
