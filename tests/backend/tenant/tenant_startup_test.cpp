/*
 * Runs kestrovaAppMain in a real window and checks the order of start-up: Kid Mode isolation, the
 * restore of the saved token pair, the opening of StartupGate, then sign-in or the signed-in app.
 * A TenantReadSeam placed over the real key store makes token reads fail, hang or wait, while a
 * ManualClock moves the time limits without real waiting. Start-up goes on in the event loop, so
 * tests call start() and then poll. The stores, the gate and the Firebase state belong to the
 * whole process, so init() resets them before each test and the seam must be installed before
 * start().
 */
#include "await_task.h"
#include "log_capture.h"
#include "manual_clock.h"
#include "test_environment.h"
#include "local/unsigned_jwt.h"

#include "core/app_config.h"
#include "backend/auth/auth_controller.h"
#include "backend/auth/token_storage.h"
#include "backend/auth/token_store.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "platform/routing/navigator.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/shared_phone_vault.h"
#include "core/startup_gate.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/arcade_player_sync.h"
#include "platform/firebase/firebase_app.h"
#include "platform/firebase/firebase_auth.h"
#include "platform/firebase/firebase_firestore.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"
#include "screens/auth_screen.h"
#include "startup/app_entry.h"
#include "startup/kestrova_session_boundary.h"
#include "startup/my_app.h"
#include "startup/startup_locked_page.h"

#include <QLabel>
#include <QMainWindow>
#include <QTest>

#include <coroutine>
#include <stdexcept>

namespace {
// A loopback address, so requests to it stay on this machine. init() builds the configured origins
// from it and storeValidPair() uses it as the token's issuer, so the two agree.
const QString kTenantCloudOrigin = QStringLiteral("http://127.0.0.1:9");


// The real keychain, except for reads of the tenant access token: the first `failures` of them
// throw, with `hang` every one of them gets no answer until the program quits (as the real
// keychain answers the calls still waiting then), and with `held` they answer once it is complete. Every other key read is noted, with whether the start-up gate was open then.
class TenantReadSeam final : public SecureStoreBackend
{
public:
    // Counts down: with 1, the first access token read throws and the second one reaches the real
    // store.
    int failures = 0;
    bool hang = false;
    std::optional<SharedResult<>> held;
    // Raised when a read begins, before any wait, so a test can tell that a restore is suspended
    // inside the seam.
    int reads = 0;
    int answeredAtQuit = 0;

    // Fails the result that hanging reads wait on. They resume from the event loop and not inside
    // this call, so a test has to poll answeredAtQuit afterwards.
    void quit() { m_quit.fail(std::make_exception_ptr(SecureStorageException(QStringLiteral("NoBackendAvailable"), QStringLiteral("NoBackendAvailable")))); }
    // Raised only once the real store has answered for the expiry key, which tells a test that a
    // late restore got past its access token read.
    int expiryAnswers = 0;
    QStringList otherReads;
    QStringList readsBeforeTheGate;

    // The strings are taken by value because the coroutine may stay suspended long after the
    // caller's own strings are gone. The checks run in the order hang, held, failures, so a read
    // can first be held and then still throw.
    QCoro::Task<std::optional<QString>> read(QString service, QString key) override
    {
        if (key == TokenStorage::kAccessTokenKey) {
            ++reads;
            if (hang) {
                try {
                    // m_quit is only ever failed, never completed, so this wait ends in the catch
                    // block and a hanging read does not go on to the real store.
                    co_await m_quit;
                } catch (...) {
                    ++answeredAtQuit;
                    throw;
                }
            }
            if (held)
                co_await *held;
            if (failures > 0) {
                --failures;
                throw std::runtime_error("keychain daemon crashed");
            }
        } else if (key == TokenStorage::kExpiresAtKey) {
            // Awaited here and not in the shared return below, because the count may rise only
            // after the answer has come.
            std::optional<QString> value = co_await m_real->read(service, key);
            ++expiryAnswers;
            co_return value;
        } else if (key != TokenStorage::kRefreshTokenKey) {
            // The refresh token is left out of the notes along with the other two keys of the
            // pair, since the restore may read it while the gate is shut. What remains are reads
            // by other code, which the tests expect to wait for the gate.
            otherReads.append(key);
            if (!StartupGate::current().isOpen())
                readsBeforeTheGate.append(key);
        }
        co_return co_await m_real->read(service, key);
    }
    QCoro::Task<> write(QString service, QString key, QString value) override { co_await m_real->write(service, key, value); }
    QCoro::Task<> remove(QString service, QString key) override { co_await m_real->remove(service, key); }

private:
    // Taken when the seam is built, so a seam must be created before it is installed as the
    // default; otherwise it would forward to itself or to another seam.
    std::shared_ptr<SecureStoreBackend> m_real = SecureStorage::defaultBackend();
    SharedResult<> m_quit;
};
// Notes, at the first paint of the sign-in screen, whether it showed its waiting page and whether
// the start-up gate was open.
class FirstSignInPaint final : public QObject
{
public:
    bool seen = false;
    bool waitingPage = false;
    bool gateOpen = false;

protected:
    // Installed on the application object, so it sees the events of every widget before they are
    // delivered. It returns false on each path, so painting goes on undisturbed, and after the
    // first hit the seen flag stops further work.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (seen || event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        // The first paint may reach a child of the sign-in screen, so the search climbs from the
        // painted widget through its parents until it meets the screen.
        for (QWidget *widget = static_cast<QWidget *>(watched); widget; widget = widget->parentWidget()) {
            if (auto *screen = qobject_cast<AuthScreen *>(widget)) {
                seen = true;
                gateOpen = StartupGate::current().isOpen();
                waitingPage = screen->controller().state().restoring && !screen->welcome();
                break;
            }
        }
        return false;
    }
};
} // namespace

class TenantStartupTest : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<QMainWindow> m_window;
    std::shared_ptr<SecureStoreBackend> m_real;

    // Null until start-up has put the session boundary into the window, and also when another page
    // such as the locked page is there. Callers poll it or test for null.
    MyApp *app() const
    {
        QWidget *central = m_window ? m_window->centralWidget() : nullptr;
        if (!qobject_cast<KestrovaSessionBoundary *>(central))
            return nullptr;
        return central->findChild<MyApp *>(QString(), Qt::FindDirectChildrenOnly);
    }

    // The window is shown before the entry point runs, so that the view tree can be painted as
    // soon as it is attached. Returning from here does not mean that start-up has finished.
    void start()
    {
        m_window = std::make_unique<QMainWindow>();
        m_window->show();
        kestrovaAppMain(m_window.get(), nullptr);
    }

    void storeValidPair()
    {
        const TokenStorage storage;
        // The exp claim is in seconds while the clock gives milliseconds: 1,700,000,000,000 ms
        // becomes 1,700,003,600, one hour ahead. The expiry stored beside the token is the same
        // hour, so both count as valid.
        const QString access = mintJwt(QJsonObject{{"iss", kTenantCloudOrigin}, {"aud", "kestrova_app"}, {"exp", Clock::nowMs() / 1000 + 3600}});
        awaitTask(storage.writeTokens(AuthTokens{access, QStringLiteral("refresh-1"), Clock::nowUtc().addSecs(3600)}));
    }

    // Reads the real store directly, past any installed seam, so it neither hangs nor changes the
    // seam's counts.
    std::optional<QString> raw(const QString &key) { return awaitTask(SecureStorage(m_real).read(key)); }

    AuthScreen *signInScreen() const { return app() ? app()->findChild<AuthScreen *>() : nullptr; }

    // The sign-in screen left its waiting page for its form.
    bool formShown() const
    {
        // Both conditions are needed: while the restore runs, the screen exists but has no welcome
        // part yet.
        AuthScreen *screen = signInScreen();
        return screen && !screen->controller().state().restoring && screen->welcome();
    }

private Q_SLOTS:
    // Kept once, before any test installs a seam, so init() and cleanup() can put the real store
    // back.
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
        StartupGate::resetForTesting();
        FirebaseAuth::setSignOutLeavesUserForTesting(false);
        Preferences::instance().clear();
        // The real store has to be the default again before the pair is cleared, so that the
        // clearing reaches it and no saved token carries over into the next test.
        SecureStorage::setDefaultBackendForTesting(m_real);
        const TokenStorage storage;
        awaitTask(storage.clear());
    }

    void cleanup()
    {
        // A test's ManualClock is a local variable and is already destroyed here, so start-up must
        // let go of it before the window is torn down.
        setStartupTimersForTesting(nullptr);
        m_window.reset();
        SecureStorage::setDefaultBackendForTesting(m_real);
        ErrorZone::resetHandler();
        // A short turn of the event loop lets deferred deletions and resumed coroutines finish
        // before the next test resets the shared state.
        QTest::qWait(1);
    }

    void failedRestoreClearsThePairAndStartsUnauthenticated()
    {
        storeValidPair();
        auto seam = std::make_shared<TenantReadSeam>();
        seam->failures = 1;
        SecureStorage::setDefaultBackendForTesting(seam);
        LogCapture log;
        start();
        QTRY_VERIFY(app());
        QTRY_VERIFY(StartupGate::current().isOpen());
        QCOMPARE(log.count(QStringLiteral("STARTUP: auth storage restore failed: std::runtime_error")), 1);
        // One read that threw, then one from the second restore, made after the pair was cleared.
        // That second restore finds nothing, which is why the user ends up signed out without
        // another error.
        QCOMPARE(seam->reads, 2);
        QVERIFY(!raw(TokenStorage::kAccessTokenKey));
        QVERIFY(!raw(TokenStorage::kExpiresAtKey));
        AuthController *controller = AuthController::current();
        QVERIFY(controller);
        QVERIFY(!controller->isLoading());
        QVERIFY(!controller->isAuthenticated());
    }

    // The view tree is painted while the tokens are read; nothing reads a token or the session
    // record before the gate opens, and the sign-in screen's restore then goes on as before.
    void firstFrameShowsTheWaitingPageWhileTheTokensAreRead()
    {
        storeValidPair();
        // The cached role and franchise, together with the identity token written below, give the
        // sign-in screen a session to restore once the gate opens. The log line checked later
        // names this role.
        Preferences::instance().setString(QStringLiteral("session_role"), QStringLiteral("teacher"));
        Preferences::instance().setString(QStringLiteral("session_franchise_slug"), QStringLiteral("c1"));
        awaitTask(SecureStorage(m_real).write(TokenStore::kMainTokenKey,
                                              identityJwt(QStringLiteral("u1"), QStringLiteral("t1"), QStringLiteral("c1"))));
        auto seam = std::make_shared<TenantReadSeam>();
        seam->held = SharedResult<>();
        SecureStorage::setDefaultBackendForTesting(seam);
        // Installed before start() so that the very first paint cannot be missed.
        FirstSignInPaint paint;
        qApp->installEventFilter(&paint);
        LogCapture log;
        start();

        QTRY_VERIFY(paint.seen);
        qApp->removeEventFilter(&paint);
        QVERIFY(paint.waitingPage);
        QVERIFY(!paint.gateOpen);
        // The single read is the restore waiting on held. It shows that the page was painted
        // during the read and not after it.
        QCOMPARE(seam->reads, 1);
        QVERIFY(AuthController::current()->isLoading());
        QVERIFY(!ArcadeCloudService::instance().players().isStarted());
        QCOMPARE(log.count(QStringLiteral("[login-phase]")), 0);

        seam->held->complete();
        QTRY_VERIFY(StartupGate::current().isOpen());
        QTRY_VERIFY(log.contains(QStringLiteral("[post-login] auto-restore using cached session role=teacher")));
        QVERIFY(AuthController::current()->isAuthenticated());
        QVERIFY(ArcadeCloudService::instance().players().isStarted());
        QVERIFY2(seam->otherReads.contains(TokenStore::kMainTokenKey), qPrintable(seam->otherReads.join(u' ')));
        QVERIFY2(seam->readsBeforeTheGate.isEmpty(), qPrintable(seam->readsBeforeTheGate.join(u' ')));
        const QStringList lines = log.messages();
        // Gives the position of the first message that contains the text, or -1 when there is
        // none.
        const auto at = [&lines](const QString &text) {
            for (int i = 0; i < lines.size(); ++i) {
                if (lines[i].contains(text))
                    return i;
            }
            return -1;
        };
        const int attached = at(QStringLiteral("STARTUP: app view attached"));
        const int restored = at(QStringLiteral("STARTUP: saved tokens restored"));
        const int reading = at(QStringLiteral("[login-phase] STARTUP: reading saved login"));
        // The chain also proves that all three lines exist: with attached at 3 and restored
        // missing, restored is -1 and the comparison fails.
        QVERIFY2(attached >= 0 && restored > attached && reading > restored, qPrintable(lines.join(u'\n')));
        awaitTask(SecureStorage(m_real).remove(TokenStore::kMainTokenKey));
    }

    // Two restores that never answer: the waiting page stays up until both limits have passed,
    // then the pair is cleared and the form shows.
    void hangingKeychainKeepsTheWaitingPageUntilTheLimitsPass()
    {
        using namespace std::chrono_literals;
        storeValidPair();
        ManualClock clock;
        setStartupTimersForTesting(&clock);
        auto seam = std::make_shared<TenantReadSeam>();
        seam->hang = true;
        SecureStorage::setDefaultBackendForTesting(seam);
        LogCapture log;
        start();

        QTRY_VERIFY(signInScreen());
        // Real time passes here while the manual clock stands still, so a gate that opened without
        // waiting for the restore would show up.
        QTest::qWait(50);
        QVERIFY(!StartupGate::current().isOpen());
        QVERIFY(signInScreen()->controller().state().restoring);
        QVERIFY(!signInScreen()->welcome());

        // One millisecond short of the 10,000 ms limit, so nothing may be logged yet; the further
        // 1 ms below reaches the limit exactly.
        clock.advance(9999ms);
        QTest::qWait(20);
        QCOMPARE(log.count(QStringLiteral("STARTUP: auth storage restore failed")), 0);
        clock.advance(1ms);
        QTRY_COMPARE(log.count(QStringLiteral("STARTUP: auth storage restore failed: TimeoutException")), 1);
        // Cleared, then restored once more.
        QTRY_COMPARE(seam->reads, 2);
        QVERIFY(!raw(TokenStorage::kAccessTokenKey));
        QVERIFY(!StartupGate::current().isOpen());
        QVERIFY(!formShown());

        // The second restore has a limit of its own, counted from its start. The clock may move
        // only after the second read was seen above, or the advance could come before that limit
        // was set.
        clock.advance(10000ms);
        QTRY_VERIFY(StartupGate::current().isOpen());
        QCOMPARE(log.count(QStringLiteral("STARTUP: auth storage restore failed: TimeoutException")), 2);
        QVERIFY(!AuthController::current()->isLoading());
        QVERIFY(!AuthController::current()->isAuthenticated());
        QTRY_VERIFY(formShown());
        QVERIFY(seam->readsBeforeTheGate.isEmpty());

        // The abandoned reads end when the keychain answers them at the quit, and change nothing.
        seam->quit();
        // One abandoned read from each of the two restores.
        QTRY_COMPARE(seam->answeredAtQuit, 2);
        QTest::qWait(20);
        QCOMPARE(seam->reads, 2);
        QCOMPARE(log.count(QStringLiteral("STARTUP: auth storage restore failed")), 2);
        QVERIFY(!AuthController::current()->isAuthenticated());
        QVERIFY(formShown());
    }

    // Restores that answer after their limits passed count for nothing: start-up went on signed
    // out, and a pair found late does not sign the user in behind the sign-in form.
    void restoreAnsweredAfterItsLimitIsDropped()
    {
        using namespace std::chrono_literals;
        storeValidPair();
        ManualClock clock;
        setStartupTimersForTesting(&clock);
        auto seam = std::make_shared<TenantReadSeam>();
        seam->held = SharedResult<>();
        SecureStorage::setDefaultBackendForTesting(seam);
        LogCapture log;
        start();

        // Each advance waits for the read of its own restore, so that the 10,000 ms count against
        // a limit that is already running.
        QTRY_COMPARE(seam->reads, 1);
        clock.advance(10000ms);
        QTRY_COMPARE(seam->reads, 2);
        clock.advance(10000ms);
        QTRY_VERIFY(StartupGate::current().isOpen());
        QVERIFY(!AuthController::current()->isAuthenticated());
        QTRY_VERIFY(formShown());

        // The time-outs cleared the first pair. A new one is stored so that the late reads really
        // find a login; with an empty store the checks below would pass without proving anything.
        storeValidPair();
        seam->held->complete();
        // Both late restores have now read the expiry as well, so the checks that follow run after
        // the late pair was found.
        QTRY_COMPARE(seam->expiryAnswers, 2);
        QVERIFY(!AuthController::current()->isAuthenticated());
        QVERIFY(!AuthController::current()->tokens());
        QVERIFY(formShown());
    }

    // A failed Kid Mode isolation ends the start-up before the token restore and the view tree.
    void kidModeFailureReadsNoToken()
    {
        storeValidPair();
        Preferences::instance().setBool(SharedPhoneVault::kLockedKey, true);
        awaitTask(SecureStorage(m_real).write(FirebaseAuth::kCurrentUserKey,
                                              QStringLiteral(R"({"uid":"parent-uid","email":"parent@example.org","refreshToken":"r"})")));
        // Sign-out now leaves the parent signed in. With the phone marked as locked, this is what
        // makes the isolation fail and the locked page appear.
        FirebaseAuth::setSignOutLeavesUserForTesting(true);
        auto seam = std::make_shared<TenantReadSeam>();
        SecureStorage::setDefaultBackendForTesting(seam);
        start();

        QTRY_VERIFY(qobject_cast<StartupLockedPage *>(m_window->centralWidget()));
        // Gives a start-up that wrongly carried on time to build the app or read a token.
        QTest::qWait(50);
        QVERIFY(!app());
        QCOMPARE(seam->reads, 0);
        // Only the isolation's own look at the signed-in Firebase user.
        seam->otherReads.removeAll(FirebaseAuth::kCurrentUserKey);
        QVERIFY2(seam->otherReads.isEmpty(), qPrintable(seam->otherReads.join(u' ')));
        FirebaseAuth::setSignOutLeavesUserForTesting(false);
        awaitTask(SecureStorage(m_real).remove(FirebaseAuth::kCurrentUserKey));
    }

    void gateOpensOnceAndHoldsReadersUntilThen()
    {
        const std::shared_ptr<StartupGate> gate = StartupGate::shutForNewRun();
        QCOMPARE(&StartupGate::current(), gate.get());
        awaitTask(SecureStorage(m_real).write(TokenStore::kMainTokenKey, QStringLiteral("main-1")));
        SharedResult<std::optional<QString>> read;
        // The reader is launched and its outcome is fed into a shared result, because awaiting it
        // here would block: the gate opens only further down.
        ErrorZone::launch(feedSharedResult(TokenStore().readToken(), read));
        QTest::qWait(50);
        QVERIFY(!read.isDone());

        QVERIFY(gate->open(StartupOutcome{true, true}));
        // Only the first opening counts. The second is refused, and the outcome checked below is
        // still the first one, with completed true.
        QVERIFY(!gate->open(StartupOutcome{false, false}));
        QTRY_VERIFY(read.isDone());
        QCOMPARE(read.get(), std::optional<QString>(QStringLiteral("main-1")));
        QVERIFY(gate->opened().get().completed);

        // A new run's gate replaces it; with none shut, readers pass at once.
        StartupGate::resetForTesting();
        QVERIFY(StartupGate::current().isOpen());
        awaitTask(SecureStorage(m_real).remove(TokenStore::kMainTokenKey));
    }

    void losingThePairLeadsToSignIn()
    {
        storeValidPair();
        start();
        QTRY_VERIFY(app() && StartupGate::current().isOpen());
        AuthController *controller = AuthController::current();
        QVERIFY(controller->isAuthenticated());
        Navigator *navigator = app()->navigator();
        // Launched and not awaited, and the depth is checked straight after, so the push has to
        // happen before the task first suspends. The depth of 2 is the first page plus this one.
        ErrorZone::launch(navigator->pushNamed(QStringLiteral("/reading")));
        QCOMPARE(navigator->depth(), 2);

        // Signing out must also remove the pushed page: the depth falls from 2 to 1 and the
        // sign-in route is the only one left.
        awaitTask(controller->signOut());
        QTRY_COMPARE(navigator->depth(), 1);
        QCOMPARE(navigator->topSettings().name, QStringLiteral("/apiLogin"));
    }
};

KESTROVA_WIDGET_TEST_MAIN(TenantStartupTest)
#include "tenant_startup_test.moc"
