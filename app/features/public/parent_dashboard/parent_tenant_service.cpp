/*
 * Finds the tenant a parent is connected to, from the gateway or from local state. refresh asks
 * the gateway and saves the answer in preferences under a key made of user slug and guardian id.
 * cached reads that entry back and, when it is absent, unreadable or for another centre, turns to
 * the active tenant store.
 */
#include "features/public/parent_dashboard/parent_tenant_service.h"

#include "api/gateway_api_client.h"
#include "auth/token_store.h"
#include "core/app_exception.h"
#include "platform/preferences.h"
#include "session/session_data.h"
#include "session/session_storage.h"
#include "tenant/active_tenant_store.h"

#include <QJsonDocument>
#include <QStringList>

const QString ParentTenantService::kSavedContextPrefix = QStringLiteral("parent_tenant_context_v1:");

ParentTenantService::ParentTenantService(std::shared_ptr<GatewayApiClient> gateway, std::shared_ptr<TokenStore> tokens,
                                         std::shared_ptr<SessionStorage> storage)
    : m_gateway(gateway ? std::move(gateway) : std::make_shared<GatewayApiClient>()),
      m_tokens(tokens ? std::move(tokens) : std::make_shared<TokenStore>()),
      m_storage(storage ? std::move(storage) : std::make_shared<SessionStorage>())
{
}

QString ParentTenantService::savedContextKey(const SessionData &session)
{
    return kSavedContextPrefix + session.userSlug + QLatin1Char(':') + session.guardianId;
}

// Only the first letter of each part changes, and empty parts are skipped: "north--shore" gives
// "North Shore".
QString ParentTenantService::titleFromTenantId(const QString &tenantId)
{
    QStringList words;
    for (const QString &part : tenantId.split(QLatin1Char('-'), Qt::SkipEmptyParts))
        words << part.left(1).toUpper() + part.mid(1);
    return words.join(QLatin1Char(' '));
}

QCoro::Task<ParentTenantContext> ParentTenantService::refresh(SessionData session) const
{
    // Local copies keep the gateway and storage alive while the coroutine is suspended, whatever
    // happens to the service.
    const std::shared_ptr<GatewayApiClient> gateway = m_gateway;
    const std::shared_ptr<SessionStorage> storage = m_storage;
    const QJsonObject answer = co_await gateway->getMap(QStringLiteral("/app/bootstrap"));
    ParentTenantContext context = ParentTenantContext::fromJson(answer);
    // Checked before saving, so an answer without a tenant never replaces a saved context.
    if (context.tenantId().isEmpty())
        throw StateError(QStringLiteral("No connected tenant returned."));
    // Without a signed-in user slug the key would not identify a user, so the answer is returned
    // but not saved.
    if (session.signedIn && !session.userSlug.isEmpty()) {
        storage->preferences().setString(
            savedContextKey(session), QString::fromUtf8(QJsonDocument(context.toJson()).toJson(QJsonDocument::Compact)));
    }
    co_return context;
}

QCoro::Task<std::optional<ParentTenantContext>> ParentTenantService::cached(SessionData session) const
{
    if (!session.signedIn || session.userSlug.isEmpty())
        co_return std::nullopt;

    const std::shared_ptr<SessionStorage> storage = m_storage;
    if (const auto saved = storage->preferences().getString(savedContextKey(session))) {
        const QJsonDocument document = QJsonDocument::fromJson(saved->toUtf8());
        if (document.isObject()) {
            const ParentTenantContext context = ParentTenantContext::fromJson(document.object());
            // An entry for another centre is left in place and passed over; the active tenant
            // store is tried next.
            if (context.centreId() == session.centreSlug)
                co_return context;
        }
    }

    ActiveTenantStore &tenants = ActiveTenantStore::instance();
    // Must finish before current() is read.
    co_await tenants.ensureHydrated();
    const ActiveTenantContext &active = tenants.current();
    const QString tenantId = active.activeTenantId.value_or(QString());
    // An unset active centre counts as an empty slug, so it matches only a session whose centre
    // slug is empty too.
    if (tenantId.isEmpty() || active.activeCentreId.value_or(QString()) != session.centreSlug)
        co_return std::nullopt;

    QString tenantName;
    const QJsonValue config = active.profile ? active.profile->value(QStringLiteral("tenantConfig")) : QJsonValue();
    if (config.isObject()) {
        const QJsonValue name = config.toObject().value(QStringLiteral("name"));
        // A config without a text name shows the raw tenant id; the title made from the id is used
        // only when there is no config object.
        tenantName = name.isString() ? name.toString() : tenantId;
    } else {
        tenantName = titleFromTenantId(tenantId);
    }
    co_return ParentTenantContext(tenantId, tenantName, session.centreSlug, session.centreName);
}

QCoro::Task<QList<QJsonObject>> ParentTenantService::directory() const
{
    const std::shared_ptr<GatewayApiClient> gateway = m_gateway;
    co_return co_await gateway->getList(QStringLiteral("/auth/tenants"));
}
