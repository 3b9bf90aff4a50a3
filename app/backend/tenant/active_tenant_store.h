#pragma once

#include "core/async.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

class GatewayClient;
class Preferences;

// The tenant and centre the app works in, as last chosen.
struct ActiveTenantContext
{
    std::optional<QString> activeTenantId;
    std::optional<QString> activeCentreId;
    QStringList tenantIds;
    std::optional<QJsonObject> profile;

    bool operator==(const ActiveTenantContext &) const = default;
};

// The one store of the active tenant and centre, kept in memory and in the preferences so a
// later launch knows them before the server answers.
class ActiveTenantStore : public QObject
{
    Q_OBJECT

public:
    static const QString kActiveTenantKey;
    static const QString kActiveCentreKey;
    static const QString kLastProfileKey;

    explicit ActiveTenantStore(Preferences *preferences = nullptr, QObject *parent = nullptr);

    static ActiveTenantStore &instance();
    // Tests: a fresh, unhydrated instance (over `preferences` when given).
    static void resetForTesting(Preferences *preferences = nullptr);

    const ActiveTenantContext &current() const { return m_current; }
    bool isHydrated() const { return m_hydrated; }

    QCoro::Task<> ensureHydrated();
    // A preference write failure reaches the caller and leaves the context as it was.
    QCoro::Task<ActiveTenantContext> applyProfile(QJsonObject profile);
    // The same for a profile the server has just given (the sign-in's own read).
    QCoro::Task<ActiveTenantContext> applyServerProfile(QJsonObject profile);
    // The server's profile read and applied; callers at the same time share one read.
    QCoro::Task<ActiveTenantContext> refreshFromMe(std::shared_ptr<GatewayClient> client);
    // As refreshFromMe, but within kProfileFresh of the last server profile (the sign-in's, or
    // a refresh's) that profile answers: one action reads the profile once.
    QCoro::Task<ActiveTenantContext> recentOrRefresh(std::shared_ptr<GatewayClient> client);
    QCoro::Task<> clear();

    static constexpr std::chrono::seconds kProfileFresh{30};

Q_SIGNALS:
    void currentChanged(const ActiveTenantContext &context);

private:
    static QJsonObject normalizeProfile(const QJsonObject &map);
    static QStringList readTenantIds(const std::optional<QJsonObject> &profile);
    QCoro::Task<> persist(ActiveTenantContext context);
    void setCurrent(ActiveTenantContext context);
    Preferences &preferences() const;

    Preferences *m_preferences = nullptr;
    ActiveTenantContext m_current;
    bool m_hydrated = false;
    // When the last server profile was applied (steady clock); none since the start or clear().
    std::optional<std::chrono::steady_clock::time_point> m_serverProfileAt;
    SingleFlight<ActiveTenantContext> m_refresh;
};

// The id under which a centre's cached documents are kept, and every older id they may lie under.
QString resolveCanonicalFranchiseId(const QString &id);
QStringList resolveFranchiseAliasIds(const QString &id);

namespace detail {
bool looksLikeUuid(const QString &text);
}
