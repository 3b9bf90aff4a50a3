/*
 * Binds one session manager at a time and translates its changed() signals into session revision
 * steps. bind() swaps the connection and evaluates the new manager at once; ensureManager()
 * creates and initialises one when none is bound. A step is taken only when the identity key
 * differs from the last one, so repeated signals for the same identity cause nothing downstream.
 */
#include "backend/session/session_runtime.h"

#include "core/app_exception.h"
#include "core/logging.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/session_storage.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

#include <optional>

namespace {
QPointer<SessionManager> s_manager;
QMetaObject::Connection s_connection;
// Empty for a session that is not signed in, so a first bind to a guest causes no step.
std::optional<QString> s_lastKey;

QJsonValue optionalText(const std::optional<QString> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}
} // namespace

void SessionRuntime::bind(SessionManager *manager)
{
    QObject::disconnect(s_connection);
    s_manager = manager;
    if (manager)
        s_connection = QObject::connect(manager, &SessionManager::changed, manager, &SessionRuntime::sessionChanged);
    sessionChanged();
}

SessionManager *SessionRuntime::manager()
{
    return s_manager.data();
}

QCoro::Task<SessionManager *> SessionRuntime::ensureManager()
{
    if (SessionManager *bound = manager())
        co_return bound;
    qCInfo(lcStartup).noquote() << "[post-login] binding SessionRuntime session manager";
    QPointer<SessionManager> fresh = new SessionManager(SessionStorage(), QCoreApplication::instance());
    try {
        co_await fresh->initialize();
    } catch (...) {
        delete fresh.data();
        throw;
    }
    if (!fresh)
        throw StateError(QStringLiteral("The session manager is gone."));
    // Another sign-in path may have bound its own meanwhile: one per run.
    if (SessionManager *bound = manager()) {
        // The manager bound during the wait wins and this one is dropped, so later callers share a
        // single session.
        fresh->deleteLater();
        co_return bound;
    }
    bind(fresh);
    co_return fresh.data();
}

void SessionRuntime::sessionChanged()
{
    if (!s_manager)
        return;
    const AppSession &session = s_manager->session();
    std::optional<QString> key;
    if (session.signedIn) {
        // A JSON array keeps the fields apart and a missing value distinct from an empty one: user
        // u1, tenant t1, no centre and a gateway session give ["u1","t1",null,true].
        const QJsonArray parts{session.userId, optionalText(session.activeTenantId), optionalText(session.centreId),
                               s_manager->hasGatewaySession()};
        key = QString::fromUtf8(QJsonDocument(parts).toJson(QJsonDocument::Compact));
    }
    if (key == s_lastKey)
        return;
    s_lastKey = key;
    SessionScopeChanges::sessionChanged(session.signedIn);
}

void SessionRuntime::resetForTesting()
{
    QObject::disconnect(s_connection);
    s_manager = nullptr;
    s_lastKey.reset();
}
