/*
 * While the vault is locked, start-up signs the Firebase user out, verifies that nobody remains,
 * and only then publishes the stored pending-return flag.
 */
#include "features/family/shared_phone_session.h"

#include "core/app_exception.h"
#include "core/logging.h"
#include "session/session_scope_changes.h"
#include "session/shared_phone_vault.h"
#include "platform/firebase/firebase_auth.h"
#include "platform/preferences.h"

const QString SharedPhoneSession::kIsolationFailedMessage = QStringLiteral("Parent authentication could not be isolated");

QCoro::Task<> SharedPhoneSession::isolateOnStartup(Preferences *preferences)
{
    Preferences *prefs = preferences ? preferences : &Preferences::instance();
    if (!SharedPhoneVault(prefs).locked())
        co_return;

    const FirebaseAuth auth = FirebaseAuth::instance();
    co_await auth.signOut();
    // The user is looked up again after signOut() completes; one still present aborts with the
    // flag left untouched.
    if (co_await auth.currentUser()) {
        qCWarning(lcFamily).noquote() << "⚠️ [shared-phone] a parent Firebase user is still signed in";
        throw StateError(kIsolationFailedMessage);
    }
    // A missing preference counts as false.
    SessionScopeChanges::setProtectedReturnPending(prefs->getBool(SharedPhoneVault::kReturnPendingKey).value_or(false));
}
