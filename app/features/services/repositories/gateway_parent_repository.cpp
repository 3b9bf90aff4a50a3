/*
 * Fetches the parents of the active tenant and centre and falls back to the last stored answer. A
 * call checks for a session token, settles the tenant, then asks one gateway path and, if that
 * fails, a second. A received list is stored as raw JSON under a key for the tenant and centre,
 * and both fresh and stored entries pass through GatewayParent::fromJson. The last function
 * reduces such a list to the slugs of learners whose parents have logged in.
 */
#include "features/services/repositories/gateway_parent_repository.h"

#include "backend/api/gateway_client.h"
#include "core/app_exception.h"
#include "backend/auth/token_store.h"
#include "core/logging.h"
#include "backend/tenant/active_tenant_store.h"
#include "platform/preferences.h"
#include "core/utils/json_read.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace {
bool parentRepoPresent(const QJsonValue &value)
{
    return !value.isUndefined() && !value.isNull();
}

bool parentRepoHasText(const std::optional<QString> &value)
{
    return value && !value->trimmed().isEmpty();
}
} // namespace

const QString GatewayParentRepository::kCachePrefix = QStringLiteral("gateway_parents_cache::");

// Everything a running call needs, held by shared pointer so that a suspended call keeps it after
// the repository is gone. The raw pointers are not owned; when null, the shared instance is looked
// up at each use.
struct GatewayParentRepository::Sources
{
    std::shared_ptr<GatewayClient> client;
    ActiveTenantStore *store = nullptr;
    std::shared_ptr<TokenStore> tokens;
    Preferences *preferences = nullptr;

    ActiveTenantStore &activeTenants() const { return store ? *store : ActiveTenantStore::instance(); }
    Preferences &prefs() const { return preferences ? *preferences : Preferences::instance(); }
};

GatewayParent GatewayParent::fromJson(const QJsonObject &guardian)
{
    GatewayParent parent;
    // The first key with non-blank text wins, and the text is kept untrimmed. With none of them
    // the id stays empty.
    for (const char *key : {"guardianId", "guardian_id", "parentId", "id"}) {
        const QJsonValue value = guardian.value(QLatin1String(key));
        if (parentRepoPresent(value) && !textOf(value).trimmed().isEmpty()) {
            parent.id = textOf(value);
            break;
        }
    }
    QJsonValue slugs = guardian.value(QLatin1String("studentSlugs"));
    // The second spelling is read only when the first is absent or null; an empty "studentSlugs"
    // list counts as an answer.
    if (!parentRepoPresent(slugs))
        slugs = guardian.value(QLatin1String("student_slugs"));
    if (slugs.isArray()) {
        for (const QJsonValue &slug : slugs.toArray()) {
            const QString text = textOf(slug);
            if (!text.isEmpty())
                parent.studentSlugs.append(text);
        }
    }
    const QJsonValue loggedIn = guardian.value(QLatin1String("hasLoggedIn"));
    // Only a JSON true counts; the text "true" or the number 1 leaves the parent as not logged in.
    parent.hasLoggedIn = loggedIn.isBool() && loggedIn.toBool();
    return parent;
}

GatewayParentRepository::GatewayParentRepository(std::shared_ptr<GatewayClient> client, ActiveTenantStore *store,
                                                 std::shared_ptr<TokenStore> tokens, Preferences *preferences)
    : m_sources(std::make_shared<const Sources>(Sources{client ? std::move(client) : std::make_shared<GatewayClient>(), store,
                                                        tokens ? std::move(tokens) : std::make_shared<TokenStore>(), preferences}))
{
}

QString GatewayParentRepository::cacheKey(const QString &tenantId, const QString &centreId)
{
    const QString centre = centreId.trimmed();
    return kCachePrefix + tenantId + QStringLiteral("::") + (centre.isEmpty() ? QStringLiteral("all") : centre);
}

QCoro::Task<QList<GatewayParent>> GatewayParentRepository::listParents(bool requireFresh)
{
    // Hands the coroutine its own shared reference. loadParents() is static so that it cannot
    // touch a repository destroyed while it waits.
    return loadParents(m_sources, requireFresh);
}

QCoro::Task<QList<GatewayParent>> GatewayParentRepository::loadParents(std::shared_ptr<const Sources> sources, bool requireFresh)
{
    // Either token is enough, and the second is read only when the first is missing or blank.
    bool signedIn = parentRepoHasText(co_await sources->tokens->readNodeToken());
    if (!signedIn)
        signedIn = parentRepoHasText(co_await sources->tokens->readToken());
    if (!signedIn)
        co_return QList<GatewayParent>();

    // The tenant steps stand outside any try block, so their failures reach the caller, unlike
    // those of the list requests below.
    co_await sources->activeTenants().ensureHydrated();
    const ActiveTenantContext context = co_await sources->activeTenants().recentOrRefresh(sources->client);
    const QString tenantId = context.activeTenantId.value_or(QString());
    if (tenantId.trimmed().isEmpty())
        co_return QList<GatewayParent>();
    const QString centreId = context.activeCentreId.value_or(QString());
    QVariantMap query{{QStringLiteral("tenantId"), tenantId}};
    if (!centreId.isEmpty())
        query.insert(QStringLiteral("centreId"), centreId);
    // Fixed before the requests, so reading and writing the cache use the same tenant and centre
    // even if the active one changes during the wait.
    const QString key = cacheKey(tenantId, centreId);

    // No value means that no request has succeeded yet, which differs from an empty list, a valid
    // answer.
    std::optional<QList<QJsonObject>> guardians;
    try {
        guardians = co_await sources->client->getJsonList(QStringLiteral("/app/guardians"), query);
    } catch (...) {
        qCDebug(lcSync).noquote() << QStringLiteral("[gateway-parent] /app/guardians failed: ") + describeError(std::current_exception());
    }
    // The second path is tried only after the first threw, not after an empty list. The retry sits
    // outside the catch block because C++ does not allow co_await in a handler.
    if (!guardians) {
        try {
            guardians = co_await sources->client->getJsonList(QStringLiteral("/app/parents"), query);
        } catch (...) {
            qCDebug(lcSync).noquote() << QStringLiteral("[gateway-parent] /app/parents failed: ") + describeError(std::current_exception());
        }
    }
    if (!guardians)
        co_return requireFresh ? QList<GatewayParent>() : readCache(*sources, key);

    QJsonArray received;
    QList<GatewayParent> parents;
    for (const QJsonObject &guardian : *guardians) {
        // The whole object is stored, not the parsed fields, so a later change to fromJson() also
        // applies to lists already cached.
        received.append(guardian);
        parents.append(GatewayParent::fromJson(guardian));
    }
    // A cache that cannot be written must not cost the caller the list just received.
    try {
        // Written for requireFresh calls as well, and an empty list replaces the older one.
        sources->prefs().setString(key, QString::fromUtf8(QJsonDocument(received).toJson(QJsonDocument::Compact)));
    } catch (...) {
        qCWarning(lcSync).noquote() << QStringLiteral("[gateway-parent] cache write failed: ") + describeError(std::current_exception());
    }
    co_return parents;
}

QList<GatewayParent> GatewayParentRepository::readCache(const Sources &sources, const QString &key)
{
    QList<GatewayParent> parents;
    try {
        const QString text = sources.prefs().getString(key).value_or(QString());
        if (text.isEmpty())
            return parents;
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
        // Unreadable text counts as no cache: the caller gets an empty list, not an error.
        if (error.error != QJsonParseError::NoError || !document.isArray())
            return parents;
        for (const QJsonValue &entry : document.array()) {
            if (entry.isObject())
                parents.append(GatewayParent::fromJson(entry.toObject()));
        }
    } catch (...) {
        return {};
    }
    return parents;
}

QStringList signedInLinkedStudentSlugs(const QList<GatewayParent> &parents)
{
    QStringList slugs;
    QSet<QString> seen;
    for (const GatewayParent &parent : parents) {
        if (!parent.hasLoggedIn)
            continue;
        for (const QString &slug : parent.studentSlugs) {
            // Normalized before the duplicate check, so " Abc" and "abc" from two parents give one
            // "abc". Blank slugs, which fromJson() lets through, are dropped here.
            const QString normalized = slug.trimmed().toLower();
            if (normalized.isEmpty() || seen.contains(normalized))
                continue;
            seen.insert(normalized);
            // The list keeps the first-seen order, which the set alone would lose.
            slugs.append(normalized);
        }
    }
    return slugs;
}
