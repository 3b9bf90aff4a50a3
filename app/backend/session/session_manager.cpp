#include "backend/session/session_manager.h"

#include "core/clock.h"
#include "backend/session/kestrova_session_auth.h"

#include <QPointer>

SessionManager::SessionManager(SessionStorage storage, QObject *parent) : QObject(parent), m_storage(storage)
{
}

QCoro::Task<> SessionManager::initialize()
{
    QPointer<SessionManager> self(this);
    const SessionData record = co_await m_storage.read();
    if (!self)
        co_return;
    if (KestrovaSessionAuth::instance().sessionEnded()) {
        co_await clear();
        co_return;
    }
    m_session = mapLegacySession(record);
    m_hasGatewaySession = false;
    publish();
}

QCoro::Task<> SessionManager::applyGatewaySession(AppSession session, std::optional<TenantConfig> config)
{
    // An ended session cannot be brought back until a new credential is stored.
    if (KestrovaSessionAuth::instance().sessionEnded()) {
        co_await clear();
        co_return;
    }
    if (config)
        m_tenantConfig = std::move(config);
    m_session = std::move(session);
    m_hasGatewaySession = true;
    publish();
    co_return;
}

QCoro::Task<> SessionManager::clear()
{
    m_session = AppSession::guest();
    m_hasGatewaySession = false;
    publish();
    co_return;
}

void SessionManager::dispose()
{
    m_disposed = true;
}

void SessionManager::publish()
{
    if (!m_disposed)
        Q_EMIT changed();
}

AppSession SessionManager::mapLegacySession(const SessionData &record)
{
    const UserRole role = mapRole(record.role);
    const QString centre = record.centreSlug.trimmed();
    const QStringList tenantIds = centre.isEmpty() ? QStringList() : QStringList{centre};
    const QString guardian = record.guardianId.trimmed();

    AppSession session;
    session.userId = record.userSlug;
    session.role = role;
    session.tenantIds = tenantIds;
    if (!tenantIds.isEmpty())
        session.activeTenantId = tenantIds.first();
    session.centreId = centre;
    session.displayName = record.displayName;
    if (role == UserRole::parent || role == UserRole::affiliatedParent)
        session.guardianId = guardian.isEmpty() ? record.userSlug : guardian;
    session.studentSlugs = record.studentSlugs;
    session.signedIn = record.signedIn;
    session.resolved = true;
    session.issuedAt = Clock::now();

    AppBootstrap bootstrap;
    bootstrap.tenantId = tenantIds.isEmpty() ? QString() : tenantIds.first();
    bootstrap.role = record.role;
    bootstrap.guardianId = guardian;
    bootstrap.studentSlugs = record.studentSlugs;
    bootstrap.linkedStudents = record.linkedStudents;
    session.bootstrap = bootstrap;
    return session;
}

UserRole SessionManager::mapRole(const QString &text)
{
    const QString role = text.trimmed().toLower();
    const auto has = [&role](const char *word) { return role.contains(QLatin1String(word)); };
    if (has("super"))
        return UserRole::superAdmin;
    if (role == QLatin1String("admin"))
        return UserRole::institutionAdmin;
    if (has("institution") && has("admin"))
        return UserRole::institutionAdmin;
    if (has("centre_admin") || has("tenant_admin") || has("owner"))
        return UserRole::institutionAdmin;
    if (has("institution") || has("teacher") || has("franchise") || has("staff"))
        return UserRole::institutionStaff;
    if (has("affiliated"))
        return UserRole::affiliatedParent;
    if (has("guardian") || has("parent"))
        return UserRole::parent;
    return UserRole::guest;
}

#include "moc_session_manager.cpp"
