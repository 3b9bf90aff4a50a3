#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>

class ActiveTenantStore;
class GatewayClient;
class Preferences;
class TokenStore;

// A parent (guardian) of the active tenant as the gateway lists it.
struct GatewayParent
{
    QString id;
    // Untrimmed, never empty.
    QStringList studentSlugs;
    bool hasLoggedIn = false;

    static GatewayParent fromJson(const QJsonObject &guardian);

    bool operator==(const GatewayParent &) const = default;
};

// The parents of the active tenant and centre, with the last answer kept in the preferences for
// callers that can live with an older list. Keeps no other state; calls may outlive it.
class GatewayParentRepository
{
public:
    static const QString kCachePrefix;

    // Null arguments: a new client, the process-wide store at each call, a new token store, the
    // app's preferences. `preferences` must outlive the calls.
    explicit GatewayParentRepository(std::shared_ptr<GatewayClient> client = nullptr, ActiveTenantStore *store = nullptr,
                                     std::shared_ptr<TokenStore> tokens = nullptr, Preferences *preferences = nullptr);

    // [] without a session token or an active tenant. Fails only when the profile refresh fails;
    // when the gateway cannot be read, `requireFresh` gives [], otherwise the cached list.
    QCoro::Task<QList<GatewayParent>> listParents(bool requireFresh = false);

    // "gateway_parents_cache::<tenant>::<trimmed centre id, or all>".
    static QString cacheKey(const QString &tenantId, const QString &centreId);

private:
    struct Sources;
    static QCoro::Task<QList<GatewayParent>> loadParents(std::shared_ptr<const Sources> sources, bool requireFresh);
    static QList<GatewayParent> readCache(const Sources &sources, const QString &key);

    std::shared_ptr<const Sources> m_sources;
};

// The learners with at least one parent who has signed in: trimmed, lower-cased, each once, in
// first-seen order.
QStringList signedInLinkedStudentSlugs(const QList<GatewayParent> &parents);
