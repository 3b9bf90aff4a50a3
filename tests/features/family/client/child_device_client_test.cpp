/*
 * Pairs a child's device by code, then checks the player's home and lesson calls and the reading
 * of a saved home. init() signs in a family session against a fake service, so a test that needs a
 * fresh device calls signOutDevice() first. Pairing tests then look at three things: the requests
 * the service received, the token in secure storage, and how often the local clean-up ran.
 * cleanup() resets the static session state, so tests do not depend on their order.
 */
#include "app_config_override.h"
#include "await_task.h"
#include "local/fake_family_service.h"
#include "family_sign_in.h"
#include "../family_failure.h"
#include "test_environment.h"
#include "local/unsigned_jwt.h"
#include "test_metatypes.h"

#include "backend/auth/token_store.h"
#include "features/family/client/player_repository.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QUuid>

#include <memory>

// Lets a data table carry a whole scripted reply as a column.
Q_DECLARE_METATYPE(FakeReply)

namespace {

const QString kEnterCode = QStringLiteral("Enter the 10-digit code and a device name.");
// Holds 64 lower-case hex digits, the full length that a QR secret needs; left(63) below makes it
// one digit short.
const QString kHex = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
} // namespace

// The service lives as long as the test object and is reset in init(). Members are destroyed in
// reverse order, so the manager and the config override go before the storage and the service.
class ChildDeviceClientTest : public QObject
{
    Q_OBJECT

    FakeFamilyService m_service;
    SecureStorage m_secure;
    std::unique_ptr<AppConfigOverride> m_config;
    std::unique_ptr<SessionManager> m_manager;
    // Shows whether pairing got as far as clearing local data, which the error message alone
    // cannot tell.
    int m_cleanups = 0;

    // A device with no credential, as a fresh install or after sign-out.
    void signOutDevice()
    {
        awaitTask(m_secure.remove(TokenStore::kMainTokenKey));
        awaitTask(m_secure.remove(TokenStore::kNodeTokenKey));
    }

    // Swaps the real clean-up for a counter. The lambda captures this, so the options must not be
    // used after the test object is gone; it never suspends, so the count has changed by the time
    // the call returns.
    PairPlayerOptions countingCleanUp()
    {
        PairPlayerOptions options;
        options.clearLocal = [this]() -> QCoro::Task<> {
            ++m_cleanups;
            co_return;
        };
        return options;
    }

private Q_SLOTS:
    void init()
    {
        // The override comes first so that the sign-in below already uses the fake origin. The
        // pair token is set last, after the service has been reset.
        m_config = std::make_unique<AppConfigOverride>(m_service.origin());
        m_service.reset();
        m_manager = signInFamilyTestSession(m_secure);
        m_cleanups = 0;
        m_service.pairToken = FakeFamilyService::childToken(QStringLiteral("p1"));
    }

    void cleanup()
    {
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        m_manager.reset();
        KestrovaSessionAuth::resetForTesting();
        m_config.reset();
    }

    // Two forms are accepted: exactly ten digits, or the v1 prefix followed by 64 lower-case hex
    // digits. The result for a QR text is the hex part without its prefix.
    void secrets_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<QString>>("secret");
        QTest::newRow("ten digits with spaces") << " 0123456789 " << std::optional<QString>("0123456789");
        QTest::newRow("nine digits") << "012345678" << std::optional<QString>();
        QTest::newRow("eleven digits") << "01234567890" << std::optional<QString>();
        // Only the outer spaces are trimmed. Ten digits with a gap between them are refused, not
        // joined.
        QTest::newRow("inner space") << "01234 56789" << std::optional<QString>();
        QTest::newRow("qr lower case") << "kestrova-player:v1:" + kHex << std::optional<QString>(kHex);
        // The prefix is still correct here, so the row shows that upper-case hex is refused and
        // not converted.
        QTest::newRow("qr upper case") << "kestrova-player:v1:" + kHex.toUpper() << std::optional<QString>();
        QTest::newRow("qr other prefix") << "kestrova-player:v2:" + kHex << std::optional<QString>();
        QTest::newRow("qr short") << "kestrova-player:v1:" + kHex.left(63) << std::optional<QString>();
    }

    void secrets()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<QString>, secret);
        QCOMPARE(pairingSecret(text), secret);
    }

    void pairingStoresTheChildCredential()
    {
        // Pairing is refused while a session is signed in, so the one from init() has to go first.
        signOutDevice();
        // The default clean-up runs for real.
        awaitTask(pairPlayer(QStringLiteral(" 0123456789 "), QStringLiteral("  ") + QString(60, QLatin1Char('n'))));
        // The name sent in had 62 characters, two spaces and 60 letters. It passes because it is
        // trimmed before its length is checked, and 60 is the longest name allowed.
        const FakeRequest sent = m_service.backend().lastRequest();
        QCOMPARE(sent.rawPath, QByteArray("/v1/player/pair"));
        QVERIFY(!sent.hasHeader("Authorization"));
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
        const QJsonObject body = sent.json().toObject();
        QCOMPARE(body.value("secret").toString(), QStringLiteral("0123456789"));
        QCOMPARE(body.value("deviceName").toString(), QString(60, QLatin1Char('n')));
        // The device id is not known in advance, so only its form is checked: fromString() gives a
        // null id for text that is not a UUID.
        QVERIFY(!QUuid::fromString(body.value("deviceId").toString()).isNull());
        QCOMPARE(awaitTask(TokenStore().readToken()), std::optional<QString>(m_service.pairToken));
        QVERIFY(KestrovaSessionAuth::instance().startupValidationRequired());
        // The cache key is built from the tenant and the player in the stored token, here t1 and
        // p1, so two children do not share a saved home.
        QCOMPARE(awaitTask(playerCacheKey()), std::optional<QString>("player_home:t1:p1"));
    }

    // Each row is refused on the device itself. A blank name trims to nothing, and 61 characters
    // is one over the limit. The last row has a good code and name, so only the signed-in session
    // can be the cause.
    void refusalsSendNothing_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("message");
        QTest::newRow("nine digits") << "012345678" << "Tab" << false << kEnterCode;
        QTest::newRow("61 characters") << "0123456789" << QString(61, QLatin1Char('n')) << false << kEnterCode;
        QTest::newRow("blank name") << "0123456789" << "   " << false << kEnterCode;
        QTest::newRow("parent signed in") << "0123456789" << "Tab" << true << "Log out before pairing a Player.";
    }

    void refusalsSendNothing()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(bool, signedIn);
        QFETCH(QString, message);
        if (!signedIn)
            signOutDevice();
        // Empty for the signed-out rows, the session's token for the last one. Either way a
        // refusal must leave it unchanged.
        const std::optional<QString> before = awaitTask(TokenStore().readToken());
        QCOMPARE(familyMessageOf(familyFailureOf(pairPlayer(code, name, countingCleanUp()))), message);
        QCOMPARE(m_service.backend().requests().size(), 0);
        QCOMPARE(m_cleanups, 0);
        QCOMPARE(awaitTask(TokenStore().readToken()), before);
    }

    // The 429 and 410 refusals keep their status and have their own texts. The other rows fail on
    // the content of a reply that did arrive, so they have no status to report.
    void serviceRefusals_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("message");
        QTest::addColumn<std::optional<int>>("status");
        QTest::newRow("429") << FakeFamilyService::refusal(429, "SLOW") << "Too many attempts. Wait a minute and try again."
                             << std::optional<int>(429);
        QTest::newRow("410") << FakeFamilyService::refusal(410, "USED")
                             << "This code is unavailable or expired. Ask your guardian for a new code." << std::optional<int>(410);
        // The token can be read and its role is player, but its login mode is parent, so it must
        // not be stored as a child's credential.
        QTest::newRow("not a child credential")
            << FakeReply::json(QJsonObject{{"token", mintJwt(QJsonObject{{"role", "player"}, {"loginMode", "parent"},
                                                                        {"uid", "player:p1"}, {"sessionId", "s"}, {"tenantId", "t1"}})}})
            << kSessionChangedOutcome << std::optional<int>();
        QTest::newRow("no token") << FakeReply::json(QJsonObject{{"ok", true}})
                                  << "Connect to pair this device. If the code was used, ask for a new one." << std::optional<int>();
        QTest::newRow("not json") << FakeReply::raw("<html>")
                                  << "Connect to pair this device. If the code was used, ask for a new one." << std::optional<int>();
    }

    void serviceRefusals()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, message);
        QFETCH(std::optional<int>, status);
        signOutDevice();
        m_service.failRoute(QStringLiteral("/player/pair"), reply);
        const std::optional<FamilyRequestException> failure =
            familyFailureOf(pairPlayer(QStringLiteral("0123456789"), QStringLiteral("Tab"), countingCleanUp()));
        QCOMPARE(familyMessageOf(failure), message);
        QCOMPARE(failure->status(), status);
        // The clean-up has run once although pairing failed, so local data is already cleared when
        // the service refuses. Local refusals leave this count at 0.
        QCOMPARE(m_cleanups, 1);
        QCOMPARE(awaitTask(m_secure.read(TokenStore::kMainTokenKey)), std::nullopt);
    }

    // The held answer carries a valid token, so the session change alone must keep it from being
    // stored.
    void revisionMovesWhileThePairAnswerIsHeld()
    {
        signOutDevice();
        m_service.failRoute(QStringLiteral("/player/pair"),
                            FakeReply::json(QJsonObject{{"token", m_service.pairToken}}).heldUntilReleased());
        QCoro::Task<> pairing = pairPlayer(QStringLiteral("0123456789"), QStringLiteral("Tab"), countingCleanUp());
        // Waits until the request has really gone out; a session change before that point would
        // not test an answer in flight.
        QVERIFY(detail::spinUntil([&] { return m_service.backend().heldCount() == 1; }, 10000));
        SessionScopeChanges::sessionChanged(false);
        m_service.backend().releaseHeld();
        QCOMPARE(familyMessageOf(familyFailureOf(std::move(pairing))), kSessionChangedOutcome);
        QCOMPARE(awaitTask(m_secure.read(TokenStore::kMainTokenKey)), std::nullopt);
    }

    void homeAndLessonStart()
    {
        // This home already names the rewards account as its progress source, so a single read is
        // enough.
        QJsonObject home = FakeFamilyService::player(QStringLiteral("p1"));
        home.insert("progress", QJsonObject{{"source", "rewards_account"}});
        m_service.home = home;
        const PlayerRepository repository;
        QCOMPARE(awaitTask(repository.home()).value("playerId").toString(), QStringLiteral("p1"));
        QCOMPARE(m_service.requestCount(QStringLiteral("/player/home")), 1);
        QCOMPARE(m_service.requestCount(QStringLiteral("/home-rewards-v1")), 0);

        // This home lacks that source. The client posts the migration and reads the home again, so
        // the count goes from 1 to 3: the earlier read, one before the post and one after it.
        m_service.home = FakeFamilyService::player(QStringLiteral("p1"));
        const QJsonObject migrated = awaitTask(repository.home());
        QCOMPARE(migrated.value("progress").toObject().value("source").toString(), QStringLiteral("rewards_account"));
        QCOMPARE(m_service.requestCount(QStringLiteral("/player/home")), 3);
        // value(0) gives an empty request when nothing was posted, so a missing call fails the
        // comparison instead of reading past the list.
        QCOMPARE(m_service.requests(QStringLiteral("/player/home-rewards-v1"), "POST").value(0).json(), QJsonValue(QJsonObject()));

        // No assignment is sent as an explicit null. Comparing the raw bytes shows that the key is
        // present and not left out.
        awaitTask(repository.startLesson(std::nullopt));
        QCOMPARE(m_service.backend().lastRequest().body, QByteArray(R"({"assignmentId":null})"));
        awaitTask(repository.startLesson(QStringLiteral("a1")));
        QCOMPARE(m_service.backend().lastRequest().json(), QJsonValue(QJsonObject{{"assignmentId", "a1"}}));
        QCOMPARE(repository.timeLimitFor(QStringLiteral("/lesson/start")), std::chrono::milliseconds(35000));
    }

    // A saved home that cannot be used gives nullopt, never an error: p2 is valid JSON but a list,
    // p3 is cut off, and the last key was never written.
    void cachedHomes()
    {
        Preferences &prefs = Preferences::instance();
        prefs.setString(QStringLiteral("player_home:t1:p1"), QStringLiteral(R"({"playerId":"p1"})"));
        prefs.setString(QStringLiteral("player_home:t1:p2"), QStringLiteral(R"([{"playerId":"p2"}])"));
        prefs.setString(QStringLiteral("player_home:t1:p3"), QStringLiteral("{broken"));
        QCOMPARE(cachedPlayerHome(QStringLiteral("player_home:t1:p1")), std::optional<QJsonObject>(QJsonObject{{"playerId", "p1"}}));
        QCOMPARE(cachedPlayerHome(QStringLiteral("player_home:t1:p2")), std::nullopt);
        QCOMPARE(cachedPlayerHome(QStringLiteral("player_home:t1:p3")), std::nullopt);
        QCOMPARE(cachedPlayerHome(QStringLiteral("player_home:t1:none")), std::nullopt);
        // A parent's credential has no child home.
        QCOMPARE(awaitTask(playerCacheKey()), std::nullopt);
    }
};

KESTROVA_WIDGET_TEST_MAIN(ChildDeviceClientTest)
#include "child_device_client_test.moc"
