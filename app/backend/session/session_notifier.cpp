/*
 * Keeps the in-memory quick-start record in step with storage and with sign-in events; every
 * change ends in setState, which replaces the record and then tells listeners. The coroutines
 * guard themselves with a QPointer, because the notifier may be destroyed while they wait, and
 * they touch no member once that check fails.
 */
#include "backend/session/session_notifier.h"

#include "backend/session/kestrova_session_auth.h"
#include "backend/session/local_session_cleanup.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "platform/preferences.h"

#include <QPointer>

SessionNotifier::SessionNotifier(SessionStorage storage, SessionData initial)
    : m_storage(storage), m_state(std::move(initial))
{
}

QCoro::Task<> SessionNotifier::hydrate()
{
    QPointer<SessionNotifier> self(this);
    SessionData record = co_await m_storage.read();
    if (!self)
        co_return;
    // Asked only after the read, so a session ended during the wait still wins over the record
    // just loaded.
    setState(KestrovaSessionAuth::instance().sessionEnded() ? SessionData::signedOut() : std::move(record));
}

QCoro::Task<> SessionNotifier::applySession(AuthSession session, QString email)
{
    QPointer<SessionNotifier> self(this);
    const QString trimmedEmail = email.trimmed();
    if (!trimmedEmail.isEmpty())
        m_storage.preferences().setString(QStringLiteral("last_main_login_email"), trimmedEmail);
    co_await m_storage.write(session);
    if (!self)
        co_return;
    // The screens' copy changes only once the write has succeeded; a storage failure leaves the
    // old state and reaches the caller.
    setState(SessionData::fromSession(session));
    // A manager bound before reads the new record; otherwise the one bound now starts from it.
    if (QPointer<SessionManager> manager = SessionRuntime::manager())
        co_await manager->initialize();
    else
        co_await SessionRuntime::ensureManager();
}

QCoro::Task<> SessionNotifier::logout()
{
    const QPointer<SessionNotifier> self(this);
    co_await LocalSessionCleanup::clearAuthSession();
    if (self)
        setState(SessionData::signedOut());
}

void SessionNotifier::invalidateLocalState()
{
    setState(SessionData::signedOut());
}

void SessionNotifier::setState(SessionData state)
{
    m_state = std::move(state);
    Q_EMIT stateChanged();
}

#include "moc_session_notifier.cpp"
