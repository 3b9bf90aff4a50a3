/*
 * Holds the session in force and emits changed() when it is replaced. At start initialize() maps
 * the saved record into an AppSession; later applyGatewaySession() puts a gateway session in its
 * place, and m_hasGatewaySession tells the two apart. Both fall back to the guest session of
 * clear() when KestrovaSessionAuth reports that the session has ended. The gateway's tenant is
 * written back to the saved record, so the next initialize() starts from it.
 */
#include "backend/session/session_manager.h"

#include "backend/auth/token_store.h"
#include "backend/session/kestrova_session_auth.h"
#include "core/app_exception.h"
#include "core/clock.h"
#include "core/logging.h"
#include "platform/auth/jwt_claims.h"
#include "platform/secure_storage.h"

#include <QPointer>

namespace {
// The tenant the stored node token, else the stored main token, names in its claims (the order of
// the sync scope's own read); empty when neither names one.
QCoro::Task<QString> tenantOfStoredTokens()
{
    const SecureStorage storage;
    // A claim that is missing, blank or not a string does not end the search. If the node token's
    // tenantId is "  " and the main token's is "t-1", the result is "t-1".
    for (const QString &key : {TokenStore::kNodeTokenKey, TokenStore::kMainTokenKey}) {
        const std::optional<QString> token = co_await storage.read(key);
        const std::optional<QJsonObject> claims = jwt::decodeClaims(token.value_or(QString()));
        const QJsonValue tenant = claims ? claims->value(QLatin1String("tenantId")) : QJsonValue();
        if (tenant.isString() && !tenant.toString().trimmed().isEmpty())
            co_return tenant.toString().trimmed();
    }
    co_return QString();
}
} // namespace

SessionManager::SessionManager(SessionStorage storage, QObject *parent) : QObject(parent), m_storage(storage)
{
}

QCoro::Task<> SessionManager::initialize()
{
    // The manager may be destroyed while a read is pending, so self is checked after these awaits
    // before any member is touched.
    QPointer<SessionManager> self(this);
    SessionData record = co_await m_storage.read();
    if (!self)
        co_return;
    // A record saved before the tenant was kept names none: the tokens of the same sign-in do.
    if (record.signedIn && record.tenantId.isEmpty()) {
        // A failed read is only logged: the session is still built, just without an active tenant.
        try {
            record.tenantId = co_await tenantOfStoredTokens();
        } catch (...) {
            qCWarning(lcStartup).noquote() << "[session] the stored tokens could not be read for the tenant:"
                                           << describeError(std::current_exception());
        }
        if (!self)
            co_return;
    }
    // Asked after the reads, so a session that ended while they were pending is not published from
    // the old record.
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
    // Without a new config the earlier one stays. It is set before publish(), so listeners of
    // changed() find it in place along with the session.
    if (config)
        m_tenantConfig = std::move(config);
    // Read before the session is moved into m_session, after which the parameter no longer holds a
    // dependable value.
    const QString tenant = session.activeTenantId.value_or(QString()).trimmed();
    const SessionStorage storage = m_storage;
    m_session = std::move(session);
    m_hasGatewaySession = true;
    publish();
    co_await keepGatewayTenant(storage, tenant);
}

QCoro::Task<> SessionManager::keepGatewayTenant(SessionStorage storage, QString tenant)
{
    // The next start rebuilds the session from the saved record: it must work in this tenant too.
    if (tenant.isEmpty())
        co_return;
    try {
        // The record is read afresh and written only if it is signed in and names another tenant,
        // so a signed-out record gains no tenant.
        const SessionData record = co_await storage.read();
        if (record.signedIn && record.tenantId != tenant)
            co_await storage.saveTenant(tenant);
    } catch (...) {
        // The next start then takes the tenant from the stored tokens.
        qCWarning(lcStartup).noquote() << "[session] the tenant could not be kept in the saved record:"
                                       << describeError(std::current_exception());
    }
}

QCoro::Task<> SessionManager::clear()
{
    // Runs to its end without suspending: the guest session is in force and announced by the time
    // the call returns.
    m_session = AppSession::guest();
    m_hasGatewaySession = false;
    publish();
    co_return;
}

void SessionManager::dispose()
{
    // Only silences changed(); the session itself can still be replaced afterwards.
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
    const QString tenant = record.tenantId.trimmed();
    const QStringList tenantIds = tenant.isEmpty() ? QStringList() : QStringList{tenant};
    const QString guardian = record.guardianId.trimmed();

    AppSession session;
    session.userId = record.userSlug;
    session.role = role;
    session.tenantIds = tenantIds;
    // Without a tenant the field stays unset, and the centre slug is not used in its place.
    if (!tenantIds.isEmpty())
        session.activeTenantId = tenantIds.first();
    session.centreId = centre;
    session.displayName = record.displayName;
    // Only parent roles get a guardian id. With a blank guardianId and userSlug "g-12" the session
    // gets "g-12", while the bootstrap below keeps the empty value.
    if (role == UserRole::parent || role == UserRole::affiliatedParent)
        session.guardianId = guardian.isEmpty() ? record.userSlug : guardian;
    session.studentSlugs = record.studentSlugs;
    session.signedIn = record.signedIn;
    // Set for a signed-out record too: the session is settled, whatever signedIn says.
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
    // The tests look for parts of words, so their order decides. "franchise_owner" matches "owner"
    // and becomes an institution admin before the staff test sees "franchise", and
    // "affiliated_parent" must meet "affiliated" before "parent".
    if (has("super"))
        return UserRole::superAdmin;
    // An exact match: a role that merely contains "admin" needs one of the tests below, so
    // "school_admin" ends as guest.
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
