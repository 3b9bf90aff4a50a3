/*
 * Wraps a FirebaseAuth handle so that a missing user and a user with an empty uid both come back
 * as no uid. Isolation signs out and then asks again through uid().
 */
#include "features/family/kid_mode/shared_phone_firebase_auth.h"

#include "core/app_exception.h"
#include "core/logging.h"

const QString SharedPhoneFirebaseAuth::kIsolationFailedMessage = QStringLiteral("Parent authentication could not be isolated");

SharedPhoneFirebaseAuth::SharedPhoneFirebaseAuth(FirebaseAuth auth) : m_auth(std::move(auth)) {}

QCoro::Task<std::optional<QString>> SharedPhoneFirebaseAuth::uid() const
{
    const std::optional<FirebaseUser> user = co_await m_auth.currentUser();
    if (!user || user->uid.isEmpty())
        co_return std::nullopt;
    co_return user->uid;
}

QCoro::Task<std::optional<QString>> SharedPhoneFirebaseAuth::restore(QString customToken) const
{
    const std::optional<FirebaseUser> user = co_await m_auth.signInWithCustomToken(std::move(customToken));
    if (!user || user->uid.isEmpty())
        co_return std::nullopt;
    co_return user->uid;
}

QCoro::Task<> SharedPhoneFirebaseAuth::signOut() const
{
    co_await m_auth.signOut();
}

// A sign-out that returns normally is not taken as proof: the user is read once more, and one that
// remains raises StateError, which stops the caller before it goes on with another account.
QCoro::Task<> SharedPhoneFirebaseAuth::isolate() const
{
    co_await m_auth.signOut();
    if (co_await uid()) {
        qCWarning(lcFamily).noquote() << "⚠️ [shared-phone] a parent Firebase user is still signed in";
        throw StateError(kIsolationFailedMessage);
    }
}
