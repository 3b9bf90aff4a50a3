/*
 * Runs the real application entry in a window and checks which sign-in state it ends in when the
 * stored tokens are valid, unreadable or never answered. A test first prepares the token storage,
 * may put a seam in front of the keychain, then calls start() and polls app() until the main
 * widget is there. After that it looks at the current AuthController and the navigator. The
 * singletons, preferences and default storage backend are shared by the whole process, so init()
 * resets them before each test, and a seam has to be installed before start().
 */
#include "await_task.h"
#include "log_capture.h"
#include "test_environment.h"
#include "test_jwt.h"

#include "core/app_config.h"
#include "core/auth/auth_controller.h"
#include "core/auth/token_storage.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "core/routing/navigator.h"
#include "core/session/kestrova_session_auth.h"
#include "core/session/session_scope_changes.h"
#include "features/gamification/rewards/arcade_cloud_service.h"
#include "platform/firebase/firebase_app.h"
#include "platform/firebase/firebase_firestore.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"
#include "startup/app_entry.h"
#include "startup/kestrova_session_boundary.h"
#include "startup/my_app.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QTest>

#include <coroutine>
#include <stdexcept>

namespace {
// A loopback address, so requests to it stay on this machine. It serves as API origin and as
// issuer of the minted token.
const QString kTenantCloudOrigin = QStringLiteral("http://127.0.0.1:9");

// Never resumes the coroutine that awaits it.
struct Forever
{
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<>) const noexcept {}
    void await_resume() const noexcept {}
};

// The real keychain, except for reads of the tenant access token: the first `failures` of them
// throw, and with `hang` every one of them never answers.
class TenantReadSeam final : public SecureStoreBackend
{
public:
    // Counts down with each thrown error; at zero the reads go through to the real backend.
    int failures = 0;
    bool hang = false;
    // Counts the failed and the hanging reads too, since it is raised before either happens. Reads
    // of other keys are not counted.
    int reads = 0;

    QCoro::Task<std::optional<QString>> read(QString service, QString key) override
    {
        if (key == TokenStorage::kAccessTokenKey) {
            ++reads;
            if (hang)
                co_await Forever{};
            if (failures > 0) {
                --failures;
                throw std::runtime_error("keychain daemon crashed");
            }
        }
        co_return co_await m_real->read(service, key);
    }
    QCoro::Task<> write(QString service, QString key, QString value) override { co_await m_real->write(service, key, value); }
    QCoro::Task<> remove(QString service, QString key) override { co_await m_real->remove(service, key); }

private:
    // Taken when the seam is made, so it must be made before it is installed; otherwise it would
    // wrap whatever backend is the default by then.
    std::shared_ptr<SecureStoreBackend> m_real = SecureStorage::defaultBackend();
};
} // namespace

class TenantStartupTest : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<QMainWindow> m_window;
    // Kept from before any seam was installed, to restore the default and to look at the storage
    // behind a seam.
    std::shared_ptr<SecureStoreBackend> m_real;

    // Null until the session boundary is the central widget and has MyApp as a direct child, so it
    // can be polled during startup.
    MyApp *app() const
    {
        QWidget *central = m_window ? m_window->centralWidget() : nullptr;
        if (!qobject_cast<KestrovaSessionBoundary *>(central))
            return nullptr;
        return central->findChild<MyApp *>(QString(), Qt::FindDirectChildrenOnly);
    }

    // Does not wait for startup to end; callers poll app() for that.
    void start()
    {
        m_window = std::make_unique<QMainWindow>();
        m_window->show();
        kestrovaAppMain(m_window.get(), nullptr);
    }

    void storeValidPair()
    {
        const TokenStorage storage;
        // The exp claim is in seconds while the clock gives milliseconds: 1700000000000 ms becomes
        // 1700000000, and one hour later is 1700003600. The stored expiry below uses the same
        // hour.
        const QString access = mintJwt(QJsonObject{{"iss", kTenantCloudOrigin}, {"aud", "kestrova_app"}, {"exp", Clock::nowMs() / 1000 + 3600}});
        awaitTask(storage.writeTokens(AuthTokens{access, QStringLiteral("refresh-1"), Clock::nowUtc().addSecs(3600)}));
    }

    // Goes straight to the real backend, so it neither triggers the seam's failures nor changes
    // its count of reads.
    std::optional<QString> raw(const QString &key) { return awaitTask(SecureStorage(m_real).read(key)); }

private Q_SLOTS:
    void initTestCase() { m_real = SecureStorage::defaultBackend(); }

    void init()
    {
        AppConfig::Values values = AppConfig::values();
        values.tenantApiBase = kTenantCloudOrigin + QStringLiteral("/api");
        values.cloudApiOrigin = kTenantCloudOrigin;
        AppConfig::setForTesting(values);
        FirebaseApp::resetForTesting();
        FirebaseFirestore::resetForTesting();
        SessionScopeChanges::resetForTesting();
        KestrovaSessionAuth::resetForTesting();
        ArcadeCloudService::resetForTesting();
        Preferences::instance().clear();
        // The real backend has to be back before the tokens are cleared, or the clearing would go
        // through a seam of an earlier test.
        SecureStorage::setDefaultBackendForTesting(m_real);
        const TokenStorage storage;
        awaitTask(storage.clear());
    }

    void cleanup()
    {
        // The window and the application in it go first, while the backend and the error handler
        // they started with are still set.
        m_window.reset();
        SecureStorage::setDefaultBackendForTesting(m_real);
        ErrorZone::resetHandler();
        // Lets the event loop run once, so work queued by the teardown does not reach the next
        // test.
        QTest::qWait(1);
    }

    void failedRestoreClearsThePairAndStartsUnauthenticated()
    {
        // Stored before the seam is installed, so a valid pair exists and only reading it fails.
        storeValidPair();
        auto seam = std::make_shared<TenantReadSeam>();
        seam->failures = 1;
        SecureStorage::setDefaultBackendForTesting(seam);
        LogCapture log;
        start();
        QTRY_VERIFY(app());
        QCOMPARE(log.count(QStringLiteral("STARTUP: auth storage restore failed: std::runtime_error")), 1);
        // The first read throws and uses up the one failure; the second passes through to the real
        // backend.
        QCOMPARE(seam->reads, 2);
        QVERIFY(!raw(TokenStorage::kAccessTokenKey));
        QVERIFY(!raw(TokenStorage::kExpiresAtKey));
        AuthController *controller = AuthController::current();
        QVERIFY(controller);
        QVERIFY(!controller->isLoading());
        QVERIFY(!controller->isAuthenticated());
    }

    // Waits out the real limits once: two restores that never answer.
    void hangingRestoresStillShowTheApp()
    {
        auto seam = std::make_shared<TenantReadSeam>();
        seam->hang = true;
        SecureStorage::setDefaultBackendForTesting(seam);
        LogCapture log;
        QElapsedTimer elapsed;
        elapsed.start();
        start();
        // The timeout has to cover both restore limits one after the other, so it is far above the
        // usual one.
        QTRY_VERIFY_WITH_TIMEOUT(app(), 40000);
        // The lower bound shows that the limits were really waited out and the restores not just
        // skipped.
        QVERIFY2(elapsed.elapsed() >= 19000, qPrintable(QString::number(elapsed.elapsed())));
        QCOMPARE(log.count(QStringLiteral("STARTUP: auth storage restore failed: TimeoutException")), 2);
        QVERIFY(!AuthController::current()->isLoading());
        QVERIFY(!AuthController::current()->isAuthenticated());
    }

    void losingThePairLeadsToSignIn()
    {
        storeValidPair();
        start();
        QTRY_VERIFY(app());
        AuthController *controller = AuthController::current();
        QVERIFY(controller->isAuthenticated());
        Navigator *navigator = app()->navigator();
        // Launched and not awaited; the new route must already be on the stack when the next line
        // counts it.
        ErrorZone::launch(navigator->pushNamed(QStringLiteral("/reading")));
        QCOMPARE(navigator->depth(), 2);

        awaitTask(controller->signOut());
        // The navigator may react after signOut() has ended, so the depth is polled. Both earlier
        // routes must give way to the sign-in route alone.
        QTRY_COMPARE(navigator->depth(), 1);
        QCOMPARE(navigator->topSettings().name, QStringLiteral("/apiLogin"));
    }
};

KESTROVA_WIDGET_TEST_MAIN(TenantStartupTest)
#include "tenant_startup_test.moc"
