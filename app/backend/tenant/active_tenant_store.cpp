/*
 * Keeps the active tenant and centre in memory and in the preferences, and resolves centre ids
 * against the current session. Profiles come in through applyProfile, which hydrates first,
 * normalizes the field names, saves, and then replaces the context and signals the change. Server
 * reads go through refreshFromMe, which shares one request between callers and stamps the time
 * that recentOrRefresh checks. The coroutines hold a QPointer to the store where it may be
 * destroyed while they wait. The free functions at the end read the session manager, not this
 * store.
 */
#include "backend/tenant/active_tenant_store.h"

#include "backend/api/gateway_client.h"
#include "backend/api/learner_list_reads.h"
#include "core/app_exception.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "platform/preferences.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QRegularExpression>

const QString ActiveTenantStore::kActiveTenantKey = QStringLiteral("active_tenant_id");
const QString ActiveTenantStore::kActiveCentreKey = QStringLiteral("active_centre_id");
const QString ActiveTenantStore::kLastProfileKey = QStringLiteral("gateway_last_me");

namespace {
std::unique_ptr<ActiveTenantStore> &activeTenantSlot()
{
    static std::unique_ptr<ActiveTenantStore> s_instance;
    return s_instance;
}

// The first of `keys` present in `map`, as text.
std::optional<QString> firstText(const QJsonObject &map, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const QJsonValue value = map.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            continue;
        if (value.isString())
            return value.toString();
        // Numeric ids need the 17 digits: with the default of 6, 1234567 would become
        // "1.23457e+06".
        if (value.isDouble())
            return QString::number(value.toDouble(), 'g', 17);
        if (value.isBool())
            return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        const QJsonDocument document = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
        return QString::fromUtf8(document.toJson(QJsonDocument::Compact));
    }
    return std::nullopt;
}

// What a later launch reads back of the saved profile: the tenant and centre ids. Names, e-mail
// addresses and whatever else the server sends stay out of the preferences file.
QJsonObject savedProfileFields(const QJsonObject &profile)
{
    QJsonObject saved;
    for (const char *key : {"activeTenantId", "active_tenant_id", "tenantId", "tenant_id", "tenantIds", "tenant_ids",
                            "centreId", "centre_id", "franchiseSlug", "franchise_slug"}) {
        const QJsonValue value = profile.value(QLatin1String(key));
        if (!value.isUndefined())
            saved.insert(QLatin1String(key), value);
    }
    return saved;
}
} // namespace

ActiveTenantStore::ActiveTenantStore(Preferences *preferences, QObject *parent) : QObject(parent), m_preferences(preferences) {}

ActiveTenantStore &ActiveTenantStore::instance()
{
    std::unique_ptr<ActiveTenantStore> &slot = activeTenantSlot();
    if (!slot)
        slot = std::make_unique<ActiveTenantStore>();
    return *slot;
}

// Destroys the previous store, so references taken from instance() before this call dangle, and
// QPointers held by waiting coroutines turn null.
void ActiveTenantStore::resetForTesting(Preferences *preferences)
{
    activeTenantSlot() = std::make_unique<ActiveTenantStore>(preferences);
    LearnerListReads::clear();
}

Preferences &ActiveTenantStore::preferences() const
{
    return m_preferences ? *m_preferences : Preferences::instance();
}

// The member is replaced before the signal, so a slot that reads current() sees the new context.
// The signal also goes out when nothing has changed.
void ActiveTenantStore::setCurrent(ActiveTenantContext context)
{
    m_current = std::move(context);
    Q_EMIT currentChanged(m_current);
}

// Loads the saved context once. Nothing is awaited between the check and setting the flag, so two
// coroutines on one thread cannot both load it.
QCoro::Task<> ActiveTenantStore::ensureHydrated()
{
    if (m_hydrated)
        co_return;
    Preferences &prefs = preferences();
    std::optional<QJsonObject> profile;
    const std::optional<QString> saved = prefs.getString(kLastProfileKey);
    // Saved text that is not a JSON object is ignored; the tenant and centre are still read from
    // their own keys.
    if (saved && !saved->isEmpty()) {
        const QJsonDocument document = QJsonDocument::fromJson(saved->toUtf8());
        if (document.isObject())
            profile = document.object();
    }
    // Set before the signal, so a slot that calls ensureHydrated returns at once instead of
    // loading again.
    m_hydrated = true;
    setCurrent(ActiveTenantContext{prefs.getString(kActiveTenantKey), prefs.getString(kActiveCentreKey), readTenantIds(profile), profile});
}

QCoro::Task<ActiveTenantContext> ActiveTenantStore::applyProfile(QJsonObject profile)
{
    // The store may be destroyed during the awaits. The context is built in locals, so the caller
    // still gets it when the store is gone.
    const QPointer<ActiveTenantStore> self(this);
    // Must come before the new context is set: a later first hydration would overwrite it with
    // what the preferences hold.
    co_await ensureHydrated();
    const QJsonObject normalized = normalizeProfile(profile);
    const QStringList tenantIds = readTenantIds(normalized);
    std::optional<QString> tenant = firstText(normalized, {"activeTenantId", "active_tenant_id", "tenantId", "tenant_id"});
    // Without a named tenant the first listed one is taken: tenantIds ["t1", "t2"] gives "t1". An
    // empty list gives none.
    if (!tenant || tenant->isEmpty())
        tenant = tenantIds.isEmpty() ? std::nullopt : std::optional<QString>(tenantIds.first());
    std::optional<QString> centre = firstText(normalized, {"centreId", "centre_id", "franchiseSlug", "franchise_slug"});
    if (centre && centre->isEmpty())
        centre.reset();
    ActiveTenantContext context{tenant, centre, tenantIds, normalized};
    co_await persist(context);
    if (self)
        setCurrent(context);
    co_return context;
}

QCoro::Task<ActiveTenantContext> ActiveTenantStore::applyServerProfile(QJsonObject profile)
{
    const QPointer<ActiveTenantStore> self(this);
    ActiveTenantContext context = co_await applyProfile(std::move(profile));
    // Stamped only after the profile has been applied, so a failed save does not make it count as
    // fresh. applyProfile alone leaves the stamp untouched.
    if (self)
        m_serverProfileAt = std::chrono::steady_clock::now();
    co_return context;
}

QCoro::Task<ActiveTenantContext> ActiveTenantStore::recentOrRefresh(std::shared_ptr<GatewayClient> client)
{
    // A profile applied 29 seconds ago is returned; at exactly 30 seconds the server is asked
    // again. The steady clock keeps changes to the system time from stretching or cutting this
    // span.
    if (m_serverProfileAt && std::chrono::steady_clock::now() - *m_serverProfileAt < kProfileFresh && m_current.profile)
        // A copy: QCoro moves from a non-const lvalue handed to co_return, which emptied the store.
        co_return ActiveTenantContext(m_current);
    co_return co_await refreshFromMe(std::move(client));
}

QCoro::Task<ActiveTenantContext> ActiveTenantStore::refreshFromMe(std::shared_ptr<GatewayClient> client)
{
    co_return co_await m_refresh.run([this, client] {
        // The inner lambda captures nothing and takes its values as parameters, because a
        // coroutine copies parameters into its frame while captures stay in the lambda object,
        // which may be gone after the first suspension.
        return [](QPointer<ActiveTenantStore> self, std::shared_ptr<GatewayClient> gateway) -> QCoro::Task<ActiveTenantContext> {
            const QJsonObject profile = co_await gateway->getProfile();
            // The store may have been destroyed during the request, so self is tested before it is
            // used.
            if (!self)
                throw StateError(QStringLiteral("The tenant store closed while the profile loaded."));
            co_return co_await self->applyServerProfile(profile);
        }(QPointer<ActiveTenantStore>(this), client);
    });
}

// Empties the memory and the preferences. The context is replaced before the write is awaited, so
// readers see the cleared state even if that write fails.
QCoro::Task<> ActiveTenantStore::clear()
{
    Preferences &prefs = preferences();
    prefs.remove(kActiveTenantKey);
    prefs.remove(kActiveCentreKey);
    prefs.remove(kLastProfileKey);
    // Without this, recentOrRefresh could treat the next applied profile as a fresh server one on
    // the strength of the old time.
    m_serverProfileAt.reset();
    m_refresh.reset();
    LearnerListReads::clear();
    // An empty context is the known state now, so ensureHydrated has nothing left to load.
    m_hydrated = true;
    setCurrent(ActiveTenantContext{});
    co_await prefs.written();
}

QCoro::Task<> ActiveTenantStore::persist(ActiveTenantContext context)
{
    Preferences &prefs = preferences();
    const QString tenant = context.activeTenantId.value_or(QString()).trimmed();
    const QString centre = context.activeCentreId.value_or(QString()).trimmed();
    // A blank id removes the key, so the next launch reads none instead of an empty string.
    if (tenant.isEmpty())
        prefs.remove(kActiveTenantKey);
    else
        prefs.setString(kActiveTenantKey, tenant);
    if (centre.isEmpty())
        prefs.remove(kActiveCentreKey);
    else
        prefs.setString(kActiveCentreKey, centre);
    // A context without a profile leaves the saved one in place. Only the id fields are written,
    // while the context in memory keeps the full profile.
    if (context.profile)
        prefs.setString(kLastProfileKey,
                        QString::fromUtf8(QJsonDocument(savedProfileFields(*context.profile)).toJson(QJsonDocument::Compact)));
    co_await prefs.written();
}

// Fills in the camelCase fields that the other readers try first: {"tenant_id": "t1"} also gets
// activeTenantId "t1" and tenantIds ["t1"]. Keys already present are not overwritten.
QJsonObject ActiveTenantStore::normalizeProfile(const QJsonObject &map)
{
    QJsonObject profile = map;
    const QString tenant = firstText(map, {"tenantId", "tenant_id", "activeTenantId", "active_tenant_id"}).value_or(QString());
    if (!tenant.isEmpty()) {
        if (!profile.contains(QLatin1String("activeTenantId")))
            profile.insert(QStringLiteral("activeTenantId"), tenant);
        if (!profile.contains(QLatin1String("tenantIds")))
            profile.insert(QStringLiteral("tenantIds"), QJsonArray{tenant});
    }
    return profile;
}

QStringList ActiveTenantStore::readTenantIds(const std::optional<QJsonObject> &profile)
{
    if (!profile)
        return {};
    QJsonValue list = profile->value(QLatin1String("tenantIds"));
    if (list.isUndefined() || list.isNull())
        list = profile->value(QLatin1String("tenant_ids"));
    // An array settles the answer even when it is empty; the single-tenant fields below count only
    // when there is no array. Entries other than text and numbers are dropped.
    if (list.isArray()) {
        QStringList ids;
        for (const QJsonValue &entry : list.toArray()) {
            const QString text = entry.isString() ? entry.toString()
                : entry.isDouble()                ? QString::number(entry.toDouble(), 'g', 17)
                                                  : QString();
            if (!text.isEmpty())
                ids.append(text);
        }
        return ids;
    }
    const QString tenant = firstText(*profile, {"tenantId", "tenant_id", "activeTenantId"}).value_or(QString());
    return tenant.isEmpty() ? QStringList() : QStringList{tenant};
}

namespace {
struct SessionScopeIds
{
    QString centre;
    QString tenant;
};

// Both ids are empty when there is no session manager, so callers test for emptiness and need no
// null check.
SessionScopeIds sessionScopeIds()
{
    const SessionManager *manager = SessionRuntime::manager();
    if (!manager)
        return {};
    const AppSession &session = manager->session();
    return {session.centreId.value_or(QString()).trimmed(), session.activeTenantId.value_or(QString()).trimmed()};
}
} // namespace

bool detail::looksLikeUuid(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
    return pattern.match(text).hasMatch();
}

// A UUID is kept as given. Any other id is replaced by the session's centre if there is one:
// "north" with centre "c1" gives "c1", and without a centre stays "north". A blank id gives the
// centre, else the tenant, else an empty string.
QString resolveCanonicalFranchiseId(const QString &id)
{
    const QString given = id.trimmed();
    const SessionScopeIds session = sessionScopeIds();
    if (!given.isEmpty())
        return detail::looksLikeUuid(given) || session.centre.isEmpty() ? given : session.centre;
    return session.centre.isEmpty() ? session.tenant : session.centre;
}

QStringList resolveFranchiseAliasIds(const QString &id)
{
    const SessionScopeIds session = sessionScopeIds();
    QStringList ids;
    // The canonical id comes first, and order is kept when duplicates drop out: " north " with
    // centre "c1" and tenant "t1" gives "c1", "north", "t1".
    for (const QString &candidate : {resolveCanonicalFranchiseId(id), id, session.centre, session.tenant}) {
        const QString trimmed = candidate.trimmed();
        if (!trimmed.isEmpty() && !ids.contains(trimmed))
            ids.append(trimmed);
    }
    return ids;
}

#include "moc_active_tenant_store.cpp"
