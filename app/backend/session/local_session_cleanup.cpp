/*
 * Signs the device out locally: it first saves a barrier that demands a new sign-in, then takes
 * the stored session apart one step after another. Each deletion is a small coroutine handed to
 * attempt(), which turns an exception into false, so a failing step does not stop the later ones.
 * The results of the steps that delete keychain secrets are folded into one flag, and when that
 * flag ends up false the user is told. The helpers keep no state of their own and reach the stores
 * through shared instances or short-lived front objects.
 */
#include "backend/session/local_session_cleanup.h"

#include "core/app_exception.h"
#include "platform/routing/navigator.h"
#include "backend/auth/auth_controller.h"
#include "backend/auth/token_store.h"
#include "core/logging.h"
#include "backend/session/affiliation_store.h"
#include "backend/session/device_token_service.h"
#include "backend/session/kestrova_logout.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/session_storage.h"
#include "backend/session/shared_phone_vault.h"
#include "backend/tenant/active_tenant_store.h"
#include "platform/firebase/firebase_auth.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"

#include <QPointer>
#include <QStringList>

#include <exception>

namespace {

// A failed step leaves its own data behind; the barrier raised first keeps any token unreadable.
// False when the step failed.
QCoro::Task<bool> attempt(QCoro::Task<> step, const char *label)
{
    // A QCoro task starts running when its function is called, so the step is already under way
    // here. Whatever it throws is kept in the task and comes out at the co_await, inside this try.
    try {
        co_await std::move(step);
        co_return true;
    } catch (...) {
        qCWarning(lcStartup).noquote() << "⚠️ [session] sign-out step failed:" << label
                                       << describeError(std::current_exception());
    }
    co_return false;
}

QCoro::Task<> signOutTenantController()
{
    // Without a current controller there is nothing to sign out and the step counts as done. A
    // refusal comes back as false and is turned into an exception, the one form of failure
    // attempt() recognises.
    if (QPointer<AuthController> controller = AuthController::current()) {
        if (!co_await controller->signOut())
            throw SecureStorageException(QStringLiteral("The keychain refused to delete the tenant tokens"));
    }
}

// Told after the sign-out's own navigation, so the page it opens shows it.
void reportSessionMayRemain()
{
    qCWarning(lcStartup).noquote() << "⚠️ [session] sign-out incomplete: the keychain still holds sign-in data";
    Navigator *navigator = appNavigatorKey().navigator();
    if (!navigator)
        return;
    // The queued call runs later from the event loop. The navigator is also its context object, so
    // Qt drops the call if the navigator is destroyed first, and the captured raw pointer is not
    // used.
    QMetaObject::invokeMethod(
        navigator,
        [navigator] { navigator->showSnackBar(LocalSessionCleanup::kSessionMayRemainText, std::chrono::seconds(10)); },
        Qt::QueuedConnection);
}

QCoro::Task<> clearSessionManager()
{
    if (QPointer<SessionManager> manager = SessionRuntime::manager())
        co_await manager->clear();
}

QCoro::Task<> clearSignInPreferences()
{
    Preferences &preferences = Preferences::instance();
    // This flag is set while the other keys are removed: it has to outlive the sign-out to make
    // the next automatic restore skip.
    preferences.setBool(TokenStore::kSkipAutoRestoreOnceKey, true);
    const QStringList removed{QStringLiteral("last_main_login_email"), QStringLiteral("cloud_connected"),
                              QStringLiteral("cloud_persona"),         QStringLiteral("cloud_franchise_slug"),
                              QStringLiteral("cloud_guardian_slug"),   QStringLiteral("cloud_student_slugs")};
    for (const QString &key : removed)
        preferences.remove(key);
    // Nothing is awaited here; the co_return makes the function a coroutine, so attempt() can take
    // it and an exception from the preferences ends up in the task.
    co_return;
}

QCoro::Task<> clearSessionRecord()
{
    const SessionStorage storage;
    co_await storage.clear();
}

QCoro::Task<> clearTokens(bool clearIdentityTokens)
{
    const TokenStore tokens;
    co_await tokens.clearAllAuthTokens(clearIdentityTokens);
    // The token store logs a refused delete and goes on: the keychain itself says what is left,
    // and a keychain that cannot answer may still hold them.
    QStringList keys{TokenStore::kMainTokenKey, TokenStore::kNodeTokenKey, TokenStore::kZentaroTokenKey};
    // When the caller keeps the identity tokens they must stay out of this check, or their
    // rightful presence would count as a failed delete.
    if (clearIdentityTokens)
        keys << TokenStore::kIdentityParentTokenKey << TokenStore::kIdentityInstitutionTokenKey;
    const SecureStorage keychain;
    for (const QString &key : std::as_const(keys)) {
        if (co_await keychain.readStrict(key))
            throw SecureStorageException(QStringLiteral("The keychain still holds %1 after its delete").arg(key));
    }
}

QCoro::Task<> signOutFirebase()
{
    const FirebaseAuth auth = FirebaseAuth::instance();
    co_await auth.signOut();
}

QCoro::Task<> clearVault()
{
    const SharedPhoneVault vault;
    co_await vault.clear();
}

QCoro::Task<> clearActiveTenant()
{
    co_await ActiveTenantStore::instance().clear();
}

QCoro::Task<> clearAffiliation()
{
    const AffiliationStore store;
    co_await store.clear();
}

} // namespace

const QString LocalSessionCleanup::kSessionMayRemainText =
    QStringLiteral("You are signed out, but this device may still hold a session: the saved sign-in could not be "
                   "removed from the keychain.");

QCoro::Task<> LocalSessionCleanup::clear()
{
    // The clean-up is passed as a function and not as a task: a task would start deleting at once,
    // before run() asks for it.
    co_await KestrovaLogout().run([] { return clearAuthSession(true); });
}

QCoro::Task<> LocalSessionCleanup::clearAuthSession(bool clearIdentityTokens, bool preserveSharedParent)
{
    // From here to stopForLogout() nothing is wrapped in attempt(): if one of these calls throws,
    // none of the deletion steps below has run.
    SessionScopeChanges::sessionChanged(false);
    Preferences::instance().setBool(TokenStore::kReauthenticationRequiredKey, true);
    // On disk before any secret goes: a crash part-way must not restore the session.
    co_await Preferences::instance().written();
    // Comes before the token steps, so this function has not yet deleted any token while push
    // registration is being stopped.
    co_await DeviceTokenService::instance().stopForLogout();

    // The steps that delete sign-in secrets from the keychain; one that fails leaves a session there.
    bool secretsGone = co_await attempt(clearSessionRecord(), "session record");
    // attempt() must stay on the left of &&. If the session record step failed, secretsGone is
    // already false, and with the operands swapped the short circuit would skip the token deletion
    // altogether.
    secretsGone = co_await attempt(clearTokens(clearIdentityTokens), "tokens") && secretsGone;
    // The result is dropped on purpose of the flag's meaning: a Firebase failure is logged but
    // does not by itself lead to the keychain message.
    co_await attempt(signOutFirebase(), "firebase");
    secretsGone = co_await attempt(signOutTenantController(), "tenant tokens") && secretsGone;
    if (!preserveSharedParent)
        secretsGone = co_await attempt(clearVault(), "kid mode vault") && secretsGone;
    co_await attempt(clearActiveTenant(), "active tenant");
    co_await attempt(clearAffiliation(), "affiliation");
    // The manager publishes its guest session only now, after the deletion steps for the record
    // and the tokens have been tried.
    co_await attempt(clearSessionManager(), "session manager");
    co_await attempt(clearSignInPreferences(), "sign-in preferences");
    if (!secretsGone)
        reportSessionMayRemain();
}

void LocalSessionCleanup::installAsSessionCleanup()
{
    // The lambda captures nothing, so it depends on no object's lifetime while the session
    // authority holds it.
    KestrovaSessionAuth::instance().setSessionCleanup([] { return clearAuthSession(true, false); });
}

void LocalSessionCleanup::suppressAutoRestoreOnce()
{
    // Sets the same flag as clearSignInPreferences(), but leaves the session and its tokens alone.
    try {
        Preferences::instance().setBool(TokenStore::kSkipAutoRestoreOnceKey, true);
    } catch (...) {
        qCWarning(lcStartup).noquote() << "⚠️ [session] could not mark the automatic restore to skip:"
                                       << describeError(std::current_exception());
    }
}
