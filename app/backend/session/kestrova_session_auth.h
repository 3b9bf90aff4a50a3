#pragma once

#include "core/async.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

// The answer of the stored credential's confirmation with the backend.
enum class CachedSessionValidation {
    valid,   // the backend confirmed the credential
    offline, // not confirmed this time
    invalid, // no credential, the session ended, or the credential changed meanwhile
};

// The single session authority. It knows the credential that identifies the session, confirms it
// with the backend once after start-up, watches the backend answers reported to it, and ends the
// session exactly once when the backend rejects the current credential: it remembers the rejected
// credential, runs the local sign-in clean-up and notifies its listeners (changed()).
// After every wait it compares the session revision and the credential generation noted before
// the wait; a change means the result belongs to another identity and is dropped. GUI thread only.
class KestrovaSessionAuth : public QObject
{
    Q_OBJECT
public:
    using SessionCleanup = std::function<QCoro::Task<>()>;

    static constexpr std::chrono::milliseconds kValidationLimit{5000};

    explicit KestrovaSessionAuth(std::chrono::milliseconds validationLimit = kValidationLimit, QObject *parent = nullptr);

    static KestrovaSessionAuth &instance();

    // The stored main token when it has three "."-separated parts, else the stored node token.
    static QCoro::Task<std::optional<QString>> currentToken();

    void requireStartupValidation();
    // One at a time: concurrent callers share the running confirmation.
    QCoro::Task<CachedSessionValidation> validateCachedSession();
    // A backend answer `status` to a request that carried `credential` as bearer. A clean-up
    // failure of a session end reaches the caller, after the end was recorded and announced.
    // While a 401 is being confirmed, a success of another request confirms nothing.
    QCoro::Task<> observe(int status, QString credential);
    // A 401 seen elsewhere: confirms the credential with the backend before ending anything. Only
    // the confirmation's own answer settles it.
    QCoro::Task<> confirmRejection(QString credential);
    QCoro::Task<bool> allowAuthoritativeWork(QString credential);
    // Asked when a secondary credential (the tenant token pair) was lost.
    QCoro::Task<bool> secondarySessionEndedRequiresLogin();
    // False for the rejected credential; otherwise records it as the stored credential.
    bool credentialStored(const QString &credential);
    bool rejectsCredential(const QString &credential) const;

    bool sessionEnded() const { return m_sessionEnded; }
    bool endedSessionWasPlayer() const { return m_endedSessionWasPlayer; }
    bool startupValidationRequired() const { return m_startupValidationRequired; }

    // The local clean-up a session end runs; until one is set, a session end cleans nothing.
    void setSessionCleanup(SessionCleanup cleanup);

    // Tests: the start state, the given validation limit and no clean-up.
    static void resetForTesting(std::chrono::milliseconds validationLimit = kValidationLimit);

Q_SIGNALS:
    // A rejection ended the session.
    void changed();

private:
    QCoro::Task<CachedSessionValidation> validateShared();
    QCoro::Task<CachedSessionValidation> validate();
    // `ownCheck`: the answer to the confirmation request this authority sent itself.
    QCoro::Task<> observeAnswer(int status, QString credential, bool ownCheck);
    QCoro::Task<> endSession(QString credential);

    std::chrono::milliseconds m_validationLimit;
    SessionCleanup m_cleanup;

    bool m_sessionEnded = false;
    bool m_endedSessionWasPlayer = false;
    bool m_startupValidationRequired = false;
    std::optional<QString> m_validatedCredential;
    std::optional<QString> m_rejectedCredential;
    std::optional<QString> m_lastStoredCredential;
    quint64 m_credentialGeneration = 0;
    // Rejections reported through confirmRejection whose confirmation has not answered yet.
    int m_rejectionsUnderConfirmation = 0;
    std::optional<SharedResult<>> m_rejection;
    SingleFlight<CachedSessionValidation> m_validation;
};
