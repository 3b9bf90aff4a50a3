#pragma once

#include "backend/api/students_api.h"
#include "core/network/scoped_refresh.h"
#include "features/family/public/parent_dashboard/parent_linked_students_repository.h"
#include "backend/session/session_data.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>

class GatewayStudentRepository;
class KestrovaFirestoreStore;
class KestrovaRepository;
class NodeApiClient;
class StudentStore;
class TokenStore;

// The home lessons of the parent's children, as one list of records.
struct HomeTasksResponse
{
    QList<QVariantMap> tasks;
};

// The home-task cache and transport settings.
struct ParentDashboardFacadeOptions
{
    std::chrono::milliseconds homeTaskFreshness{30000};
    std::chrono::milliseconds transportIdleTimeout{60000};
    int maxRefreshKeys = 32;
};

// Each collaborator not given is made as the app's: the learner store over the shared roster and
// database, the app's token store, a gateway learner repository, the dashboard data contract and
// the cloud document store.
struct ParentDashboardFacadeParts
{
    std::shared_ptr<StudentStore> students;
    std::shared_ptr<TokenStore> tokens;
    std::shared_ptr<GatewayStudentRepository> gatewayStudents;
    std::shared_ptr<KestrovaRepository> dashboardData;
    std::shared_ptr<KestrovaFirestoreStore> cloudStore;
    // The account scope: resolved from the stored tokens when none.
    ParentLinkedStudentsRepository::ScopeResolver resolveScope;
};

// The parent dashboard's services: the parent's linked learners and the home lessons the centre
// asked of the children (from the node API, else from the device's catch-ups and the tenant's cloud
// assignments), cached per account for a short while. Made with the dashboard's state and disposed
// with it; the constructor does no I/O.
class ParentDashboardFacade
{
public:
    using Options = ParentDashboardFacadeOptions;
    using Parts = ParentDashboardFacadeParts;

    explicit ParentDashboardFacade(Parts parts = {}, Options options = {});
    ~ParentDashboardFacade();
    ParentDashboardFacade(const ParentDashboardFacade &) = delete;
    ParentDashboardFacade &operator=(const ParentDashboardFacade &) = delete;

    // Ends every cache and the home-task transport; later calls fail with "Parent dashboard is
    // disposed".
    void dispose();
    bool disposed() const;

    // No request for a public parent without a centre; a centre role lists the centre's learners; a
    // parent gets the linked learners (`earlyList` receives the saved copy first).
    QCoro::Task<StudentFetchResult> fetchStudentsForSession(SessionData session,
                                                           ParentLinkedStudentsRepository::EarlyList earlyList);

    // The home tasks, from memory for 30 s per account; `force` loads again.
    QCoro::Task<HomeTasksResponse> fetchIdentityHomeTasks(bool force = false);
    // Home tasks from the device's catch-ups and the tenant's cloud assignments only.
    QCoro::Task<QList<QVariantMap>> fetchKestrovaHomeTasks();
    // Records the view; every cached home-task list loads again afterwards. Its failure reaches the
    // caller.
    QCoro::Task<> markHomeTaskViewed(QString assignmentId);

    // The record shape of the home tasks, from node API or cloud records.
    static QList<QVariantMap> normalizeTenantTasks(const QList<QVariantMap> &records);
    // Tenant records first; a later or equal time replaces a record of the same key.
    static QList<QVariantMap> mergeHomeTasks(const QList<QVariantMap> &local, const QList<QVariantMap> &tenant);
    static QString homeTaskMergeKey(const QVariantMap &task);

private:
    struct State;
    using Refresh = ScopedRefresh<HomeTasksResponse>;

    static QCoro::Task<HomeTasksResponse> loadHomeTasks(std::shared_ptr<State> state);
    static QCoro::Task<QList<QVariantMap>> loadKestrovaHomeTasks(std::shared_ptr<State> state);
    static QCoro::Task<QString> resolveTenantId();
    static QCoro::Task<QList<QVariantMap>> cloudTasks(std::shared_ptr<State> state, QString tenantId);

    std::shared_ptr<State> m_state;
};
