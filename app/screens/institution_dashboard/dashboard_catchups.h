#pragma once

#include "features/centre/dashboard/services/catchup_sync_service.h"
#include "features/centre/dashboard/services/centre_assignment_reader.h"
#include "screens/institution_dashboard/institution_dashboard_students_providers.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class InstitutionDashboardState;

// The Catch up tab: the selected day's catch-up targets of the centre's learners, the refreshes
// the tab's body follows, and removing lessons from the centre's workflow. The tab's body listens
// to the state's catchupTabInvalidated().
class DashboardCatchups : public QObject
{
public:
    explicit DashboardCatchups(InstitutionDashboardState &state);
    ~DashboardCatchups() override;

    // Each learner's catch-up target ("center", "home", ...) of the selected day, by slug.
    const CatchupTargets &targets() const { return m_targets; }
    // Takes targets read elsewhere (the first data load's seed).
    void setTargets(const CatchupTargets &targets) { m_targets = targets; }

    // Loads the selected day's catch-up targets; one load at a time.
    QCoro::Task<> load(bool force = true);
    // Makes the Catch up body re-read its rows: forced raises its own counter, otherwise the
    // background counter.
    void invalidateTab(bool force = true);
    // Asks, then removes the lessons from the centre's workflow: open ones at the node API (or
    // queued when it does not know them yet), every one on the device and in the saved list.
    QCoro::Task<> removeWorkflowLessons(QList<QVariantMap> rows);
    // The assignment reader of the centre, kept while this dashboard shows it.
    std::shared_ptr<CentreAssignmentReader> reader(const QString &centreId);
    bool loading() const { return m_loading; }
    CatchupSyncService &sync() { return *m_sync; }
    // Tests: where catch-up loads read their targets from (empty: the dashboard's service).
    using Loader = std::function<QCoro::Task<CatchupSyncResult>(QString day, QString centreId)>;
    void setLoaderForTesting(Loader loader) { m_loader = std::move(loader); }
    // The centre's shown and quiet merge requests of the Catch up tab so far.
    int refreshCounter() const;
    int backgroundRefreshCounter() const;
    const QDateTime &tabInvalidatedAt() const { return m_tabInvalidatedAt; }

private:
    InstitutionDashboardState &m_state;
    CatchupTargets m_targets;
    std::unique_ptr<CatchupSyncService> m_sync = std::make_unique<CatchupSyncService>();
    // The node API's assignments of the centre the catch-ups were last loaded for.
    std::shared_ptr<CentreAssignmentReader> m_reader;
    QString m_readerCentre;
    Loader m_loader;
    bool m_loading = false;
    bool m_loadQueued = false;
    QDateTime m_tabInvalidatedAt;
};
