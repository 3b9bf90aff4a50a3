/*
 * Signs a parent in as u1 at centre c1, then connects that sign-in to tenant t2 through
 * ParentTenantService and checks what ends up in the token store and the session record. init()
 * serves a good answer from a fake backend and remembers the starting token; a slot then replaces
 * the answer, holds it back, clears the token or makes a write fail. The cases that send a request
 * and are refused end in verifyUnchanged(), which compares the stored state with the starting one.
 * Static session state is shared between slots, so cleanup() resets it after each.
 */
#include "app_config_override.h"
#include "await_task.h"
#include "local/fake_backend.h"
#include "local/fake_family_service.h"
#include "family_sign_in.h"
#include "parent_dashboard_failure.h"
#include "test_environment.h"
#include "local/unsigned_jwt.h"

#include "backend/auth/token_store.h"
#include "core/app_exception.h"
#include "features/family/public/parent_dashboard/parent_tenant_service.h"
#include "platform/secure_storage.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/session_storage.h"

#include <QJsonArray>
#include <QTest>

#include <memory>

namespace {

// The t2 in the path is the tenant id the slots pass to connect().
const QString kConnect = QStringLiteral("/v1/auth/tenants/t2/connect");

// The slots call this again to get the expected token, so two calls must give the same text.
QString newToken()
{
    return mintJwt(QJsonObject{{"uid", "u2"}, {"tenantId", "t2"}, {"centreId", "c2"}, {"role", "guardian"}});
}

// The ids agree with the claims of newToken(): user u2, tenant t2, centre c2. Slots spoil one key
// at a time.
QJsonObject goodAnswer()
{
    return QJsonObject{{"kestrovaJwt", newToken()},   {"userSlug", "u2"},          {"centreId", "c2"},
                       {"tenantId", "t2"},             {"franchiseName", "North"},  {"displayName", "Parent"},
                       {"studentSlugs", QJsonArray{"s7"}}, {"linkedStudents", QJsonArray{QJsonObject{{"slug", "s7"}}}}};
}

} // namespace

class ParentTenantConnectTest : public QObject
{
    Q_OBJECT

    FakeBackend m_backend;
    SecureStorage m_secure;
    std::unique_ptr<AppConfigOverride> m_config;
    std::unique_ptr<SessionManager> m_manager;
    // The token as stored after init(), before the slot under test does anything.
    QString m_tokenBefore;

    // A failed QCOMPARE returns from this helper only: the slot is marked as failed, but its
    // remaining lines still run.
    void verifyUnchanged()
    {
        QCOMPARE(awaitTask(TokenStore().readToken()).value_or(QString()), m_tokenBefore);
        // The first sign-in has no node token, so a refused connect must leave the key absent and
        // not merely empty.
        QCOMPARE(awaitTask(m_secure.read(TokenStore::kNodeTokenKey)), std::nullopt);
        const SessionData record = awaitTask(SessionStorage().read());
        QCOMPARE(record.userSlug, QStringLiteral("u1"));
        QCOMPARE(record.centreSlug, QStringLiteral("c1"));
    }

private Q_SLOTS:
    void init()
    {
        // The override comes before the sign-in, so that everything started later sees the fake
        // backend's address.
        m_config = std::make_unique<AppConfigOverride>(m_backend.baseUrl().toString());
        m_backend.reset();
        m_backend.route("POST", kConnect, FakeReply::json(goodAnswer()));
        m_manager = signInFamilyTestSession(m_secure);
        m_tokenBefore = awaitTask(TokenStore().readToken()).value_or(QString());
        // Without this check, an empty token before and after would satisfy verifyUnchanged().
        QVERIFY(!m_tokenBefore.isEmpty());
    }

    void cleanup()
    {
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        m_manager.reset();
        KestrovaSessionAuth::resetForTesting();
        m_config.reset();
    }

    void connectSwitchesTheSignIn()
    {
        const ParentTenantService service;
        const int revision = SessionScopeChanges::revision();
        awaitTask(service.connect(QStringLiteral("t2"), QStringLiteral("  mia@example.com "), QStringLiteral("s3cret")));

        const FakeRequest sent = m_backend.lastRequest();
        QCOMPARE(sent.json().toObject(), (QJsonObject{{"email", "mia@example.com"}, {"password", "s3cret"},
                                                      {"device_name", "kestrova-parent"}}));
        QCOMPARE(awaitTask(TokenStore().readToken()), std::optional<QString>(newToken()));
        QCOMPARE(awaitTask(TokenStore().readNodeToken()), std::optional<QString>(newToken()));
        const SessionData record = awaitTask(SessionStorage().read());
        QCOMPARE(record.role, QStringLiteral("guardian"));
        QCOMPARE(record.userSlug, QStringLiteral("u2"));
        QCOMPARE(record.centreSlug, QStringLiteral("c2"));
        QCOMPARE(record.centreName, QStringLiteral("North"));
        QCOMPARE(record.displayName, QStringLiteral("Parent One")); // "Parent" is no person's name
        // The answer has no guardianId key; the record takes the user's slug u2.
        QCOMPARE(record.guardianId, QStringLiteral("u2"));
        QCOMPARE(record.studentSlugs, QStringList{"s7"});
        QCOMPARE(record.linkedStudents.size(), 1);
        QVERIFY(SessionScopeChanges::steady());
        QVERIFY(SessionScopeChanges::revision() > revision);
    }

    void refusedAnswersKeepTheSignIn_data()
    {
        QTest::addColumn<QString>("drop"); // the answer key left out, or "tenant" for another tenant
        QTest::newRow("no credential") << "kestrovaJwt";
        QTest::newRow("no user") << "userSlug";
        QTest::newRow("no centre") << "centreId";
        QTest::newRow("another tenant") << "tenant";
    }

    void refusedAnswersKeepTheSignIn()
    {
        QFETCH(QString, drop);
        QJsonObject answer = goodAnswer();
        // "tenant" is no key of the answer: this row swaps t2 for t3, while the token inside still
        // names t2.
        if (drop == QLatin1String("tenant"))
            answer.insert("tenantId", "t3");
        else
            answer.remove(drop);
        m_backend.overrideRoute("POST", kConnect, FakeReply::json(answer));
        QCOMPARE(dashboardFailureOf(ParentTenantService().connect(QStringLiteral("t2"), QStringLiteral("a@b.c"), QStringLiteral("pw"))),
                 QStringLiteral("The tenant returned an incomplete sign-in. Your current login was kept."));
        verifyUnchanged();
    }

    // The reply is held back so that the account change falls between the request and its answer.
    void accountChangeWhileConnecting()
    {
        m_backend.overrideRoute("POST", kConnect, FakeReply::json(goodAnswer()).heldUntilReleased());
        SharedResult<> result;
        feedSharedResult(ParentTenantService().connect(QStringLiteral("t2"), QStringLiteral("a@b.c"), QStringLiteral("pw")), result);
        // Waiting for the held request proves that connect() has already sent it when the session
        // changes.
        QVERIFY(detail::spinUntil([&] { return m_backend.heldCount() == 1; }, 10000));
        SessionScopeChanges::sessionChanged(true);
        m_backend.releaseHeld();
        QVERIFY(detail::spinUntil([&] { return result.isDone(); }, 10000));
        // The result is a parameter, not a capture: a coroutine copies its parameters into its
        // frame, while captures would die with the temporary lambda.
        QCOMPARE(dashboardFailureOf([](SharedResult<> r) -> QCoro::Task<> { co_await r; }(result)), kSessionChangedOutcome);
        verifyUnchanged();
    }

    void refusedWithoutSignIn()
    {
        awaitTask(TokenStore().clearToken());
        QCOMPARE(dashboardFailureOf(ParentTenantService().connect(QStringLiteral("t2"), QStringLiteral("a@b.c"), QStringLiteral("pw"))),
                 QStringLiteral("Sign in to Kestrova before connecting a Vuvivovo Dered."));
        // The refusal comes before any network traffic, so the password is not sent.
        QCOMPARE(m_backend.requestCount("POST", kConnect), 0);
    }

    void failingSecondWriteRestoresTheSignIn()
    {
        // Only the service writes through the failing backend; verifyUnchanged() reads through a
        // TokenStore of its own.
        auto tokens = std::make_shared<TokenStore>(nullptr, std::make_shared<FailingWriteBackend>(2));
        const ParentTenantService service(nullptr, tokens);
        QVERIFY(!dashboardFailureOf(service.connect(QStringLiteral("t2"), QStringLiteral("a@b.c"), QStringLiteral("pw"))).isEmpty());
        verifyUnchanged();
        QVERIFY(SessionScopeChanges::steady());
    }
};

// Q_OBJECT is used in a .cpp here, so the moc output has to be included after the class.
KESTROVA_GUILESS_TEST_MAIN(ParentTenantConnectTest)
#include "parent_tenant_connect_test.moc"
