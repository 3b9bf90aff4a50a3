#pragma once

#include "core/app_exception.h"
#include "features/family/client/family_repository.h"
#include "features/family/kid_mode/shared_phone_firebase_auth.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class PlainHttpClient;
class Preferences;

// What entering Kid Mode may be given instead of its defaults (tests pass the seams).
struct KidModeEntryOptions
{
    // A new six-digit parent PIN, sent only when given.
    std::optional<QString> pin;
    bool useParentPin = true;
    // The family service client ("/families" by default); closed at the end either way.
    std::optional<FamilyRepository> repository;
    // LocalSessionCleanup::clearAuthSession(true, true) by default (the vault is kept).
    std::function<QCoro::Task<>()> clearLocal;
    // Whether the parent is signed out of Firebase; by default Firebase has no current user.
    std::function<QCoro::Task<bool>()> firebaseSignedOut;
    Preferences *preferences = nullptr;
};

// The time limits of the return's requests.
struct KidModeReturnLimits
{
    std::chrono::milliseconds parentCheck{15000};
    std::chrono::milliseconds adultUnlock{15000};
    std::chrono::milliseconds prepare{20000};
    std::chrono::milliseconds complete{20000};
};

struct KidModeReturnOptions
{
    // The client of the adult unlock; by default the child client built for the return.
    std::optional<FamilyRepository> repository;
    std::function<QCoro::Task<>()> clearLocal;
    // The client of the parent check and of the protected return's requests; a new one (closed
    // at the end) by default.
    std::shared_ptr<PlainHttpClient> verifyClient;
    std::optional<SharedPhoneFirebaseAuth> firebaseAuth;
    KidModeReturnLimits limits;
    Preferences *preferences = nullptr;
};

// The account or session changed while Kid Mode was handed over or back; the hand-over stopped at a
// step that tells what the person must do next.
class KidModeSessionChanged : public SessionChangedError
{
public:
    enum class NextStep { tryAgain, signInAgain, openKidModeAgain };
    explicit KidModeSessionChanged(NextStep next) : m_next(next) {}
    NextStep nextStep() const { return m_next; }
    // The words Kid Mode shows for it.
    QString text() const;

private:
    NextStep m_next;
};

// Kid Mode on the parent's own device: handing it to a child and coming back. Entering and
// returning never overlap anywhere in the process. User-facing failures are
// FamilyRequestExceptions, a session change on the way a KidModeSessionChanged; storage failures
// StateErrors.
class SharedPhoneSession
{
public:
    static const QString kIsolationFailedMessage;
    static const QString kBusyMessage;
    static const QString kSignInAsParentMessage;
    static const QString kUpdateOptionMessage;
    static const QString kUpdateAppMessage;
    static const QString kAccountChangedRetryMessage;
    static const QString kAccountChangedSignInMessage;
    static const QString kOpenKidModeMessage;
    static const QString kReturnSignInMessage;
    static const QString kPinMessage;
    static const QString kSessionChangedMessage;
    static const QString kVerifyParentMessage;
    static const QString kConnectReturnMessage;
    static const QString kRetryReturnMessage;
    static const QString kReturnStateUnreadableMessage;

    // Enters Kid Mode for one player: asks the family service for the child's credential, locks
    // the parent's tokens and session preferences in the vault, wipes the local session and runs
    // the device on the child's credential. "PARENT_PIN_REQUIRED" passes through unchanged.
    static QCoro::Task<> enter(QString familyId, QString playerId, KidModeEntryOptions options = {});
    // Whether the return needs the parent PIN; FamilyRequestException with the code
    // "SHARED_RETURN_STATE_UNAVAILABLE" when the vault cannot say.
    static QCoro::Task<bool> requiresParentPin(Preferences *preferences = nullptr);
    // Returns to the parent with the PIN (or one tap when the parent chose so): the family service
    // confirms it and the parent's session comes back from the vault.
    static QCoro::Task<> unlock(std::optional<QString> pin, KidModeReturnOptions options = {});

    // At start-up, while Kid Mode is active: signs the parent out of Firebase Authentication and
    // fails with StateError("Parent authentication could not be isolated") when a Firebase user
    // remains; then raises the protected-return flag when a return to Parent Mode was pending.
    // Does nothing otherwise. `preferences` (tests) by default the app's.
    static QCoro::Task<> isolateOnStartup(Preferences *preferences = nullptr);

    // Tests: whether an entry or a return is running.
    static bool busy();
};
