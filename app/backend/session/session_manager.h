#pragma once

#include "backend/session/app_session.h"
#include "backend/session/session_storage.h"
#include "backend/session/tenant_config.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <optional>

struct SessionData;

// Holds the application's current session: the guest session at first, then the one rebuilt
// from the quick-start record or the one the gateway bootstrap made. Every change emits changed().
class SessionManager : public QObject
{
    Q_OBJECT
public:
    explicit SessionManager(SessionStorage storage, QObject *parent = nullptr);

    const AppSession &session() const { return m_session; }
    bool hasGatewaySession() const { return m_hasGatewaySession; }
    // The last tenant configuration given; kept through clear().
    const std::optional<TenantConfig> &tenantConfig() const { return m_tenantConfig; }

    // The session of the saved quick-start record. Both this and applyGatewaySession() clear
    // instead while the session authority holds the session ended.
    QCoro::Task<> initialize();
    // A missing config keeps the one given before.
    QCoro::Task<> applyGatewaySession(AppSession session, std::optional<TenantConfig> config);
    // Back to the guest session.
    QCoro::Task<> clear();
    // Ends the change notifications.
    void dispose();

    // The quick-start record's role rule: the saved role text to the role the session gets.
    static UserRole mapRole(const QString &text);

Q_SIGNALS:
    void changed();

private:
    // The record's tenant is the session's; a record without one gives a session without a tenant.
    static AppSession mapLegacySession(const SessionData &record);
    static QCoro::Task<> keepGatewayTenant(SessionStorage storage, QString tenant);
    void publish();

    SessionStorage m_storage;
    AppSession m_session = AppSession::guest();
    bool m_hasGatewaySession = false;
    std::optional<TenantConfig> m_tenantConfig;
    bool m_disposed = false;
};
