#include "startup/app_entry.h"

#include "backend/api/api_exceptions.h"
#include "features/arcade/hub/platform/content_pack_integration_scope.h"
#include "core/app_config.h"
#include "platform/assets/media_engine.h"
#include "core/async.h"
#include "backend/auth/auth_api.h"
#include "backend/auth/auth_controller.h"
#include "backend/auth/auth_interceptor.h"
#include "backend/auth/token_storage.h"
#include "core/error_zone.h"
#include "backend/identity/identity_api.h"
#include "backend/identity/identity_host_store.h"
#include "core/logging.h"
#include "platform/routing/navigator.h"
#include "backend/session/affiliation_store.h"
#include "backend/session/device_token_service.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/local_session_cleanup.h"
#include "backend/session/root_scope.h"
#include "backend/session/session_scope_changes.h"
#include "core/startup_gate.h"
#include "core/timer_factory.h"
#include "data/database/local_database.h"
#include "features/assessments/evaluation/services/evaluation_sync_service.h"
#include "features/family/kid_mode/shared_phone_session.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/arcade_player_sync.h"
#include "platform/firebase/firebase_app.h"
#include "platform/firebase/firebase_firestore.h"
#include "platform/http_client.h"
#include "platform/http_types.h"
#include "platform/libraries/app_library.h"
#include "platform/method_channel.h"
#include "startup/app_bindings.h"
#include "startup/kestrova_session_boundary.h"
#include "startup/my_app.h"
#include "startup/startup_locked_page.h"
#include "kit/ui/app_nav.h"
#include "kit/ui/input_guard.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLayout>
#include <QMainWindow>
#include <QMetaObject>
#include <QPointer>
#include <QScopeGuard>

#include <chrono>
#include <memory>

namespace {
const QString kLoginRoute = QStringLiteral("/apiLogin");
constexpr std::chrono::milliseconds kSessionExpiredNotice{4000};
constexpr std::chrono::milliseconds kTokenRestoreLimit{10000};
constexpr std::chrono::milliseconds kLocalDataResetNotice{15000};

// The tenant sign-in stack of one run of the entry; the client owns the interceptor.
struct TenantAuthStack
{
    std::shared_ptr<HttpClient> client;
    std::shared_ptr<TokenStorage> storage;
    std::shared_ptr<auth::AuthApi> api;
    std::unique_ptr<AuthController> controller;
};

std::unique_ptr<TenantAuthStack> &tenantAuthStack()
{
    static std::unique_ptr<TenantAuthStack> s_stack;
    return s_stack;
}

TimerFactory *&startupTimers()
{
    static TimerFactory *s_timers = nullptr;
    return s_timers;
}

// One step of the token restore, waited for at most its limit. Past it `onAbandon` runs before
// the waiter resumes, so the step's late answer is dropped rather than applied after start-up
// went on without it.
QCoro::Task<> restoreStep(QCoro::Task<> step, QString label, std::function<void()> onAbandon = {})
{
    TimerFactory &timers = startupTimers() ? *startupTimers() : TimerFactory::system();
    SharedResult<> result;
    const TimerHandle limit = timers.singleShot(kTokenRestoreLimit, [result, label, onAbandon]() mutable {
        if (result.fail(std::make_exception_ptr(TimeoutException(label))) && onAbandon)
            onAbandon();
    });
    feedSharedResult<void>(std::move(step), result);
    co_await result;
}

// Restores the stored tenant pair; a failure clears it and tries once more. Should the clearing or
// the second restore fail too, start-up still goes on, unauthenticated.
QCoro::Task<> restoreTenantTokens(AuthController *controller, std::shared_ptr<TokenStorage> storage)
{
    const QPointer<AuthController> guard(controller);
    const auto cancel = [guard] {
        if (guard)
            guard->cancelRestore();
    };
    std::exception_ptr failure;
    try {
        co_await restoreStep(controller->initFromStorage(), QStringLiteral("auth storage restore"), cancel);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    qCWarning(lcStartup).noquote() << "STARTUP: auth storage restore failed:" << errorTypeName(failure);
    try {
        co_await restoreStep(storage->clear(), QStringLiteral("auth storage clear"));
        if (!guard)
            co_return;
        co_await restoreStep(controller->initFromStorage(), QStringLiteral("auth storage restore"), cancel);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    qCWarning(lcStartup).noquote() << "STARTUP: auth storage restore failed:" << errorTypeName(failure);
    if (guard)
        guard->abandonRestore();
}

QCoro::Task<> leaveForSignInIfNeeded()
{
    if (co_await KestrovaSessionAuth::instance().secondarySessionEndedRequiresLogin())
        AppNav::toApiLoginGlobal(appNavigatorKey());
}

void watchAuthenticationLoss(AuthController *controller)
{
    auto wasAuthenticated = std::make_shared<bool>(controller->isAuthenticated());
    QObject::connect(controller, &AuthController::changed, controller, [controller, wasAuthenticated] {
        const bool authenticated = controller->isAuthenticated();
        if (*wasAuthenticated && !authenticated && !controller->isLoading()
            && !SessionScopeChanges::credentialChangeInProgress() && !KestrovaSessionAuth::instance().sessionEnded())
            ErrorZone::launch(leaveForSignInIfNeeded());
        *wasAuthenticated = authenticated;
    });
}

QCoro::Task<> runEntry(QPointer<QMainWindow> window);

bool isSessionExpiry(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AuthExpiredException &) {
        return true;
    } catch (const HttpException &e) {
        return e.findCause<AuthExpiredException>() != nullptr;
    } catch (...) {
        return false;
    }
}

// Runs on the next turn of the event loop, and reads the session state again then: a session that
// ended, or a credential change that began, in the meantime stops it before it navigates.
QCoro::Task<> redirectToLogin()
{
    co_await yieldToEventLoop();
    KestrovaSessionAuth &authority = KestrovaSessionAuth::instance();
    if (authority.sessionEnded())
        co_return; // the session boundary already leads to sign-in
    if (!co_await authority.secondarySessionEndedRequiresLogin()) {
        // A JWT session credential is still stored: let the authority confirm it with the backend.
        const std::optional<QString> token = co_await KestrovaSessionAuth::currentToken();
        if (token && !token->isEmpty())
            co_await authority.confirmRejection(*token);
        co_return;
    }
    if (SessionScopeChanges::credentialChangeInProgress() || authority.sessionEnded())
        co_return;
    Navigator *navigator = appNavigatorKey().navigator();
    if (!navigator)
        co_return;
    navigator->replaceAllNamed(kLoginRoute);
    // Showing replaces any snack bar still on screen.
    navigator->showSnackBar(QStringLiteral("Session expired"), kSessionExpiredNotice);
}

QString databaseFailureMessage(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const DatabaseOpenException &e) {
        return e.message();
    } catch (...) {
    }
    return QStringLiteral("Kestrova could not open the data saved on this device: %1").arg(describeError(failure));
}

QString localDataResetNotice(const DatabaseRecovery &recovery)
{
    QString text = QStringLiteral("The data saved on this device was damaged, so Kestrova started with a fresh copy.");
    if (recovery.carriedRows > 0)
        text += QStringLiteral(" %1 unsent change(s) were kept and will still be sent.").arg(recovery.carriedRows);
    return text;
}

void handleGlobalError(std::exception_ptr error)
{
    if (isSessionExpiry(error)) {
        ErrorZone::launch(redirectToLogin());
        return;
    }
    qCWarning(lcStartup).noquote() << "Unhandled error:" << describeError(error);
}

void configureFirestoreForDesktop()
{
    try {
        FirestoreSettings settings;
        settings.persistenceEnabled = false;
        FirebaseFirestore::instance().setSettings(settings);
        qCDebug(lcStartup).noquote() << "🔥 Firestore macOS persistence disabled";
    } catch (...) {
        qCWarning(lcStartup).noquote() << "⚠️ Firestore macOS configuration failed:" << describeError(std::current_exception());
    }
}

// Never fails: without Firebase the app runs on without it.
void initializeFirebase()
{
    bool available = false;
    if (FirebaseApp::hasDefaultApp()) {
        qCDebug(lcStartup).noquote() << "Firebase already initialized";
        available = true;
    } else {
        try {
            FirebaseApp::initializeApp();
            qCDebug(lcStartup).noquote() << "Firebase initialized from native config";
            available = true;
        } catch (...) {
            qCDebug(lcStartup).noquote() << "native Firebase init failed:" << describeError(std::current_exception());
        }
    }
    if (!available) {
        qCDebug(lcStartup).noquote() << "No Firebase configuration is available to this build; continuing without Firebase";
        return;
    }
    configureFirestoreForDesktop();
}

void requireUserInterface()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        throw StateError(QStringLiteral("The UI toolkit is not initialised: the app needs a QApplication."));
}

void showLockedPage(QMainWindow *window, StartupLockedPage *page)
{
    QPointer<QMainWindow> target(window);
    QObject::connect(page, &StartupLockedPage::retryRequested, page, [target] {
        // The new run replaces this page, so it starts once the click has been handled.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [target] {
                if (target)
                    ErrorZone::launch(runEntry(target));
            },
            Qt::QueuedConnection);
    });
    window->setWindowTitle(QStringLiteral("Kestrova"));
    window->setCentralWidget(page);
}

// Steps 10 to 12; their end, whatever it is, opens `gate`.
QCoro::Task<> restoreSession(QPointer<QMainWindow> window, QPointer<AuthController> controller,
                             std::shared_ptr<TokenStorage> tokenStorage, SharedResult<SqliteDatabase> opening,
                             std::shared_ptr<StartupGate> gate)
{
    StartupOutcome outcome;
    const auto openGate = qScopeGuard([gate, &outcome] { gate->open(outcome); });

    // 10.
    co_await restoreTenantTokens(controller, std::move(tokenStorage));
    if (!window || !controller)
        co_return;

    // The session checks need the local data; the view tree's side reports a database that
    // cannot be used.
    try {
        co_await opening;
    } catch (...) {
        co_return;
    }
    if (!window || !controller)
        co_return;

    // 11.
    watchAuthenticationLoss(controller);

    // 12.
    LocalSessionCleanup::installAsSessionCleanup();
    KestrovaSessionAuth::instance().requireStartupValidation();
    outcome = StartupOutcome{true, controller->isAuthenticated()};
    qCDebug(lcStartup).noquote() << "STARTUP: saved tokens restored";
}

QCoro::Task<> settleInterruptedPublishes()
{
    try {
        EvaluationSyncService service;
        const int settled = co_await service.reconcileAllInterrupted();
        if (settled > 0)
            qCDebug(lcStartup).noquote() << "STARTUP: settled" << settled << "interrupted assessment publishes";
    } catch (...) {
        qCWarning(lcStartup).noquote() << "⚠️ STARTUP: interrupted assessment publishes could not be checked:"
                                       << describeError(std::current_exception());
    }
}

QCoro::Task<> runEntry(QPointer<QMainWindow> window)
{
    // 1.
    requireUserInterface();

    // 2.
    initializeFirebase();

    // 3. A device left in Kid Mode must not open the parent's account: on any failure only the
    // locked page shows and nothing else starts.
    try {
        co_await SharedPhoneSession::isolateOnStartup();
    } catch (...) {
        qCWarning(lcStartup).noquote() << "⚠️ STARTUP: Kid Mode isolation failed:" << describeError(std::current_exception());
        if (window)
            showLockedPage(window, new StartupLockedPage());
        co_return;
    }
    if (!window)
        co_return;

    // 4. Arms the media engine; the first video loads it.
    MediaEngine::prepare();

    // 5. Starts the database worker and begins opening the file. The open runs on the worker while
    // the steps up to the token restore go on; it is awaited before anything that needs the data
    // starts, so a file that cannot be used still shows one clear page instead of failures
    // scattered over the features.
    LocalDatabase::initializeFactory();
    SharedResult<SqliteDatabase> opening;
    ErrorZone::launch(feedSharedResult(LocalDatabase::instance().database(), opening));

    // 6.
    const AuthConfig authConfig = AuthConfig::dev();

    // 7.
    qCDebug(lcStartup).noquote() << "🔥 API_BASE_URL =" << AppConfig::tenantApiBase();
    qCDebug(lcStartup).noquote() << "🧭 IDENTITY_BASE_URL =" << kIdentityBaseUrl();

    // 8. Only warms the identity service; the answer is not needed.
    const AffiliationStore affiliation;
    if (co_await affiliation.isAffiliated())
        ErrorZone::launch(IdentityApi::healthCheck());
    if (!window)
        co_return;

    // 9.
    auto stack = std::make_unique<TenantAuthStack>();
    HttpBaseOptions tenantOptions;
    tenantOptions.baseUrl = AppConfig::tenantApiBase();
    stack->client = std::make_shared<HttpClient>(tenantOptions);
    stack->storage = std::make_shared<TokenStorage>();
    stack->api = std::make_shared<auth::AuthApi>(stack->client, JwtClaimValidator(authConfig));
    stack->controller = std::make_unique<AuthController>(authConfig, stack->storage);
    stack->client->addInterceptor(std::make_shared<AuthInterceptor>(stack->client, stack->storage, stack->api,
                                                                     stack->controller.get(), authConfig));
    AuthController *controller = stack->controller.get();
    const std::shared_ptr<TokenStorage> tokenStorage = stack->storage;
    tenantAuthStack() = std::move(stack);

    // 10.-12. run from here while the view tree is built and painted: the tokens come from the
    // keychain, which answers in tens of milliseconds, and the first page does not need them.
    // Readers of the tokens or the session await the gate their end opens.
    const std::shared_ptr<StartupGate> gate = StartupGate::shutForNewRun();
    ErrorZone::launch(restoreSession(window, controller, tokenStorage, opening, gate));

    // 13.
    std::shared_ptr<ContentPackAppBinding> binding = co_await normalContentPackBinding();
    if (!window)
        co_return;

    // 14. One root scope per run, released with the view tree it serves. The tree is built at
    // once and shown once the database is known to be usable.
    auto *scope = new RootScope();
    auto *app = new MyApp(std::move(binding));
    QObject::connect(app, &QObject::destroyed, QCoreApplication::instance(), [scope] { delete scope; });
    QPointer<QWidget> viewTree = new KestrovaSessionBoundary(appNavigatorKey(), app);

    // The open begun at step 5 (it has usually finished by now).
    std::exception_ptr databaseFailure;
    try {
        co_await opening;
    } catch (...) {
        databaseFailure = std::current_exception();
    }
    if (!window || databaseFailure) {
        delete viewTree.data();
        if (window) {
            qCWarning(lcStartup).noquote() << "⚠️ STARTUP: the local database cannot be used:" << describeError(databaseFailure);
            showLockedPage(window, new StartupLockedPage(QStringLiteral("⚠️"), StartupLockedPage::kDatabaseTitle,
                                                         databaseFailureMessage(databaseFailure)));
        }
        co_return;
    }
    const std::optional<DatabaseRecovery> recovery = LocalDatabase::takeRecoveryNotice();
    if (recovery)
        qCWarning(lcStartup).noquote() << QStringLiteral("⚠️ STARTUP: local data was reset: the damaged database (%1) is kept at "
                                                         "%2; %3 unsent changes were carried over")
                                              .arg(recovery->reason, recovery->movedTo)
                                              .arg(recovery->carriedRows);
    if (!viewTree)
        co_return;
    window->setWindowTitle(app->windowTitle());
    window->setCentralWidget(viewTree);
    // The page the window showed goes now; the view takes its place in the same turn, laid out to
    // the window, so that no frame shows neither.
    window->layout()->activate();
    viewTree->show();
    qCDebug(lcStartup).noquote() << "STARTUP: app view attached";
    if (recovery)
        app->navigator()->showSnackBar(localDataResetNotice(*recovery), kLocalDataResetNotice);

    const StartupOutcome outcome = co_await gate->opened();
    if (!window || !outcome.completed)
        co_return;

    // 15.
    ArcadeCloudService::instance().players().start();

    // 16.
    DeviceTokenService::instance().start();

    // Assessments the last run stopped while publishing are looked up in the service's lists, so
    // none stays "sending" and none is published twice.
    if (outcome.authenticated)
        ErrorZone::launch(settleInterruptedPublishes());
}
} // namespace

void setStartupTimersForTesting(TimerFactory *timers)
{
    startupTimers() = timers;
}

KESTROVA_LIBRARY_ENTRY void *kestrova_app_library(int version)
{
    return version == app_library::kInterfaceVersion ? reinterpret_cast<void *>(&kestrovaAppMain) : nullptr;
}

void kestrovaAppMain(QMainWindow *window, MethodChannelBus *channels)
{
    InputGuard::install();
    installAppBindings();
    MethodChannelBus::setCurrent(channels);
    ErrorZone::setHandler(&handleGlobalError);
    ErrorZone::launch(runEntry(QPointer<QMainWindow>(window)));
}
