#pragma once

#include "core/network/scoped_refresh.h"
#include "features/reports/report_cards/services/report_card_cache.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class NodeBackendApi;

// The centre's catch-up assignments from the node API, all of them or the open ones, each held
// for a short lifetime per signed-in account. Rows handed out are the caller's own copies.
class CentreAssignmentReader
{
public:
    // The assignments with this status; none: every assignment of the centre.
    using Fetch = std::function<QCoro::Task<QList<QVariantMap>>(std::optional<QString> status)>;
    using AccountKey = std::function<QCoro::Task<std::optional<QString>>()>;

    static constexpr std::chrono::milliseconds kLifetime{15000};
    // From this many assignments on, the open ones are fetched by status.
    static constexpr int kActiveByStatusFrom = 300;

    CentreAssignmentReader(Fetch fetch, AccountKey accountKey, std::chrono::milliseconds lifetime = kLifetime);

    // Fails with "Account unavailable" without an account key, with SessionChangedError when the
    // key moved during the load, or as the fetch fails.
    QCoro::Task<QList<QVariantMap>> all();
    // Below kActiveByStatusFrom rows `all` unchanged (every status); else the "assigned",
    // "in_progress" and "started" assignments fetched together and joined in that order.
    QCoro::Task<QList<QVariantMap>> active();
    // The next read of each list loads again; a running load is repeated once it ends.
    void invalidate();

    // The account key of a centre: sync scope, revision and centre id joined with ":"; none
    // while no scope is settled, session work is paused, or the revision moved meanwhile.
    static AccountKey accountKeyFor(QString centreId);

private:
    ScopedRefresh<QList<QVariantMap>> m_all;
    ScopedRefresh<QList<QVariantMap>> m_active;
};

// Values kept per centre id while someone holds a handle; the last handle releases the value.
template<typename T>
class CentreKeyedFamily
{
public:
    using Make = std::function<std::shared_ptr<T>(const QString &centreId)>;

    explicit CentreKeyedFamily(Make make) : m_make(std::move(make)) {}

    std::shared_ptr<T> watch(const QString &centreId)
    {
        if (std::shared_ptr<T> existing = m_entries.value(centreId).lock())
            return existing;
        std::shared_ptr<T> made = m_make(centreId);
        m_entries.insert(centreId, made);
        return made;
    }

    bool isWatched(const QString &centreId) const { return !m_entries.value(centreId).expired(); }

    // Drops every value, watched or not (tests: a new backend or a new account).
    void resetForTesting() { m_entries.clear(); }

private:
    Make m_make;
    QHash<QString, std::weak_ptr<T>> m_entries;
};

using CentreRowsRead = std::function<QCoro::Task<QList<QVariantMap>>()>;

// One node API client for the catch-up readers, kept for the life of the process, with its own
// token store.
NodeBackendApi &centreAssignmentApiProvider();
// One assignment reader per centre id.
CentreKeyedFamily<CentreAssignmentReader> &centreAssignmentReaderProvider();
// One home-lesson result read per centre id.
CentreKeyedFamily<CentreRowsRead> &centreHomeResultsReaderProvider();

// How long each source of loadCentreCatchupSources may take.
inline constexpr std::chrono::milliseconds kCentreSourceLimit{15000};

// Both reads at once, each within `limit`; a failed or late read counts and gives no rows. Both
// failed: StateError "Centre lessons unavailable". Otherwise the assignments then the home
// results, `refreshFailed` when one read failed.
QCoro::Task<ReportCardSection<QList<QVariantMap>>> loadCentreCatchupSources(CentreRowsRead assignments, CentreRowsRead homeResults,
                                                                            std::chrono::milliseconds limit = kCentreSourceLimit);
