#pragma once

#include "backend/app_contract/dashboard_dtos.h"
#include "backend/app_contract/dashboard_models.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class GatewayApiClient;
class KestrovaApiClient;
class KestrovaFirestoreStore;
class KestrovaLocalCache;

// The dashboard data contract: a centre's snapshot of a day and the catch-ups, each merged from the
// app API, the cloud mirror and the preference cache.
class KestrovaRepository
{
public:
    virtual ~KestrovaRepository();

    // `day` is an ISO date; empty sends no day to the API.
    virtual QCoro::Task<DashboardSnapshot> loadInstitutionDashboard(QString day, QString franchiseId) = 0;
    // The signed-in session's centre.
    virtual QCoro::Task<QList<Catchup>> loadCatchups() = 0;
};

// Reads both device-side copies, asks the API, merges the three and writes the result back to the
// cache and the mirror. A 401, 404 or 422 from the API is answered from the copies alone (a 404
// switches the endpoint off for the run); any other failure, and a failure of the cache, reaches
// the caller. A load keeps the parts it started with, so the repository may go away meanwhile.
class KestrovaRepositoryImpl : public KestrovaRepository
{
public:
    // A part not given is made new: the API client over a new ApiClient on the cloud API origin.
    explicit KestrovaRepositoryImpl(std::shared_ptr<KestrovaApiClient> apiClient = {},
                                    std::shared_ptr<KestrovaFirestoreStore> firestoreStore = {},
                                    std::shared_ptr<KestrovaLocalCache> localCache = {});
    ~KestrovaRepositoryImpl() override;

    QCoro::Task<DashboardSnapshot> loadInstitutionDashboard(QString day, QString franchiseId) override;
    QCoro::Task<QList<Catchup>> loadCatchups() override;

    const std::shared_ptr<KestrovaApiClient> &apiClient() const { return m_apiClient; }
    const std::shared_ptr<KestrovaLocalCache> &localCache() const { return m_localCache; }
    const std::shared_ptr<KestrovaFirestoreStore> &firestoreStore() const { return m_firestoreStore; }

    // Items keyed by trimmed slug (catch-ups by trimmed id), from `cached`, `cloud`, `api` in that
    // order: a repeated key replaces the item in its first place, an empty key is one entry. The
    // summary and the roster day are taken whole from the first present of `api`, `cloud`, `cached`.
    static DashboardSnapshot mergeDashboardSnapshots(const std::optional<DashboardSnapshot> &cached,
                                                     const std::optional<DashboardSnapshot> &cloud, DashboardKind kind,
                                                     const std::optional<DashboardSnapshot> &api);
    // Keyed by trimmed slug, empty slugs dropped; a later item replaces an earlier one in its place.
    static QList<CatchupDto> mergeCatchups(const QList<CatchupDto> &catchups);
    // The gateway's learners of the centre; any failure gives an empty list.
    QCoro::Task<QList<StudentSummary>> loadStudentsFromGateway(QString franchiseId) const;

    // Set by a 404 of their endpoint and kept for the run, shared by every instance.
    static bool dashboardApiUnavailable();
    static bool catchupsApiUnavailable();
    static void resetForTesting();

private:
    std::shared_ptr<KestrovaApiClient> m_apiClient;
    std::shared_ptr<KestrovaLocalCache> m_localCache;
    std::shared_ptr<KestrovaFirestoreStore> m_firestoreStore;
    std::shared_ptr<GatewayApiClient> m_gateway;
};
