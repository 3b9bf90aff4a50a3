/*
 * Watches the bound SessionManager and reports a session change when the identity really differs.
 * Each changed() signal is reduced to a key, and a key equal to the last one is dropped.
 */
#include "session/session_runtime.h"

#include "session/session_manager.h"
#include "session/session_scope_changes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

#include <optional>

namespace {
QPointer<SessionManager> s_manager;
QMetaObject::Connection s_connection;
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

void SessionRuntime::sessionChanged()
{
    if (!s_manager)
        return;
    const AppSession &session = s_manager->session();
    std::optional<QString> key;
    if (session.signedIn) {
        // The JSON form keeps the parts apart and tells a missing value from an empty one, as in
        // [user, null, "c7", true]. A signed-out session has no key, so signing out after a
        // signed-in key counts as a change.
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
