#include "core/app_entry.h"

#include "api/api_exceptions.h"
#include "arcade/platform/content_pack_integration_scope.h"
#include "core/app_config.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "core/my_app.h"
#include "core/root_scope.h"
#include "core/routing/navigator.h"
#include "core/session/kestrova_session_auth.h"
#include "core/session/kestrova_session_boundary.h"
#include "core/session/session_scope_changes.h"
#include "core/startup_locked_page.h"
#include "database/db_helper.h"
#include "features/family/shared_phone_session.h"
#include "features/gamification/rewards/arcade_cloud_service.h"
#include "platform/firebase/firebase_app.h"
#include "platform/firebase/firebase_firestore.h"
#include "platform/http_types.h"
#include "platform/method_channel.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMainWindow>
#include <QMediaFormat>
#include <QMetaObject>
#include <QPointer>

#include <chrono>

namespace {
const QString kLoginRoute = QStringLiteral("/apiLogin");
constexpr std::chrono::milliseconds kSessionExpiredNotice{4000};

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

// Video playback goes through Qt Multimedia, which loads its backend on first use; loading it here
// surfaces a missing backend at start-up instead of on the first video.
void initializeMediaEngine()
{
    const QList<QMediaFormat::FileFormat> formats = QMediaFormat().supportedFileFormats(QMediaFormat::Decode);
    if (formats.isEmpty())
        qCWarning(lcStartup).noquote() << "⚠️ STARTUP: the media engine decodes no file format; videos will not play";
    else
        qCDebug(lcStartup).noquote() << "STARTUP: media engine ready," << formats.size() << "file formats";
}

void showLockedPage(QMainWindow *window)
{
    auto *page = new StartupLockedPage();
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
            showLockedPage(window);
        co_return;
    }
    if (!window)
        co_return;

    // 4.
    initializeMediaEngine();

    // 5. Starts the database worker; the file itself opens on first use.
    DBHelper::initializeFactory();

    // 6. TODO(tenant-token): the token configuration AuthConfig::dev().

    // 7.
    qCDebug(lcStartup).noquote() << "🔥 API_BASE_URL =" << AppConfig::tenantApiBase();
    qCDebug(lcStartup).noquote() << "🧭 IDENTITY_BASE_URL =" << kIdentityBaseUrl();

    // 8. TODO(identity): when AffiliationStore reports an affiliated account, launch
    // IdentityApi::healthCheck() through ErrorZone::launch and ignore its result.

    // 9-11. TODO(tenant-token): the tenant sign-in stack (client on AppConfig::tenantApiBase(),
    // TokenStorage, token API with JwtClaimValidator, AuthController, AuthInterceptor), the token
    // restore with its 10 s limits, clear and second restore, and the authentication-loss listener.

    // 12.
    KestrovaSessionAuth::instance().requireStartupValidation();

    // 13.
    std::shared_ptr<ContentPackAppBinding> binding = co_await normalContentPackBinding();
    if (!window)
        co_return;

    // 14. One root scope per run, released with the view tree it serves.
    auto *scope = new RootScope();
    auto *app = new MyApp(std::move(binding));
    QObject::connect(app, &QObject::destroyed, QCoreApplication::instance(), [scope] { delete scope; });
    QWidget *viewTree = new KestrovaSessionBoundary(appNavigatorKey(), app);
    window->setWindowTitle(app->windowTitle());
    window->setCentralWidget(viewTree);
    qCDebug(lcStartup).noquote() << "STARTUP: app view attached";

    // 15.
    ArcadeCloudService::instance().start();

    // 16. TODO(tenant-token): DeviceTokenService::instance().start().
}
} // namespace

void kestrovaAppMain(QMainWindow *window, MethodChannelBus *channels)
{
    MethodChannelBus::setCurrent(channels);
    ErrorZone::setHandler(&handleGlobalError);
    ErrorZone::launch(runEntry(QPointer<QMainWindow>(window)));
}
