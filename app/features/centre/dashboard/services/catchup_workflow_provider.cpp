/*
 * Keeps one shared, live catch-up list per centre and merges it anew on request.
 * CatchupWorkflowFamily::watch makes the instance, starts its first merge and hands out counted
 * handles; the refresh counters ask for further merges, and a session revision change drops the
 * instance. A merge shows the saved and device rows first, then waits for the remote sources,
 * writes differences back to the device, saves the list and emits it. One merge runs at a time per
 * instance, and requests made meanwhile fold into a single follow-up. After each wait the merge
 * must check that its instance still exists.
 */
#include "features/centre/dashboard/services/catchup_workflow_provider.h"

#include "core/app_exception.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "data/database/catchup_rows.h"
#include "features/centre/dashboard/services/catchup_workflow.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/sync_scope.h"
#include "core/utils/json_read.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

// A failed read is logged and answered with `fallback`: nothing on a merge's first read, the first
// read's rows on its second.
QCoro::Task<QList<QVariantMap>> workflowDeviceRows(QString centreId, QList<QVariantMap> fallback)
{
    try {
        co_return co_await CatchupRows::getInstitutionCatchupAssignments(centreId);
    } catch (...) {
        qCWarning(lcInstitution).noquote() << QStringLiteral("[institution] catch-up board read failed: ")
                + describeError(std::current_exception());
    }
    co_return fallback;
}

// The remote row names no centre, or this one.
bool isOfCentre(const QVariantMap &row, const QString &centreId)
{
    const QString centre = firstNonBlankText(row, {"franchiseId", "franchise_id", "centreId", "centre_id"});
    return centre.isEmpty() || centre == centreId;
}

QJsonArray workflowJsonRows(const QList<QVariantMap> &rows)
{
    QJsonArray array;
    for (const QVariantMap &row : rows)
        array.append(QJsonObject::fromVariantMap(row));
    return array;
}

bool isWorkflowLocalId(const QVariant &value)
{
    return isIntegerVariant(value);
}

} // namespace

// The count rises before the signal, so a slot that calls value() sees the new number.
void CatchupRefreshCounter::bump(const QString &centreId)
{
    m_values[centreId] += 1;
    Q_EMIT changed(centreId);
}

CatchupRefreshCounter &institutionCatchupRefreshProvider()
{
    static CatchupRefreshCounter s_counter;
    return s_counter;
}

CatchupRefreshCounter &institutionCatchupBackgroundRefreshProvider()
{
    static CatchupRefreshCounter s_counter;
    return s_counter;
}

const QString CatchupWorkflow::kCacheSection = QStringLiteral("catchup-workflow-v2");

// Members initialise in declaration order, so `m_centreId` must stay declared before the two
// readers that use it. Scope and revision are captured here for isCurrent to compare against
// later.
CatchupWorkflow::CatchupWorkflow(QString centreId, Options options, QObject *parent)
    : QObject(parent), m_centreId(std::move(centreId)), m_options(options), m_scope(currentSyncScope()),
      m_revision(SessionScopeChanges::revision()), m_reader(centreAssignmentReaderProvider().watch(m_centreId)),
      m_homeResults(centreHomeResultsReaderProvider().watch(m_centreId))
{
    m_linger.setSingleShot(true);
    connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this,
            [this] { institutionCatchupWorkflowProvider().invalidate(m_centreId); });
    connect(&institutionCatchupRefreshProvider(), &CatchupRefreshCounter::changed, this, [this](const QString &centre) {
        if (centre == m_centreId)
            refresh(false);
    });
    connect(&institutionCatchupBackgroundRefreshProvider(), &CatchupRefreshCounter::changed, this, [this](const QString &centre) {
        if (centre == m_centreId)
            refresh(true);
    });
}

CatchupWorkflow::~CatchupWorkflow() = default;

// The revision catches what the scope alone would miss, such as leaving a scope and returning to
// the same one.
bool CatchupWorkflow::isCurrent() const
{
    return !m_closed && SessionScopeChanges::steady() && currentSyncScope() == m_scope
        && SessionScopeChanges::revision() == m_revision;
}

// Does not stop a merge in flight; that merge finds isCurrent() false and emits nothing more.
void CatchupWorkflow::close()
{
    if (m_closed)
        return;
    m_closed = true;
    m_linger.stop();
    disconnect(&SessionScopeChanges::instance(), nullptr, this, nullptr);
    disconnect(&institutionCatchupRefreshProvider(), nullptr, this, nullptr);
    disconnect(&institutionCatchupBackgroundRefreshProvider(), nullptr, this, nullptr);
}

void CatchupWorkflow::refresh(bool quiet)
{
    if (!isCurrent())
        return;
    if (m_running) {
        m_pending = true;
        // One shown request makes the follow-up shown: quiet, shown, quiet folds to true, false,
        // false.
        m_pendingQuiet = m_pendingQuiet && quiet;
        return;
    }
    // Set before the launch because a QCoro task starts running at the call, up to its first real
    // wait.
    m_running = true;
    ++m_mergeCount;
    ErrorZone::launch(merge(QPointer<CatchupWorkflow>(this), quiet), this);
}

void CatchupWorkflow::emitSection(CatchupSection section)
{
    if (!isCurrent())
        return;
    // Stored before the signal, so listeners can read latest() in their slot.
    m_latest = std::move(section);
    Q_EMIT updated();
}

// Static with a QPointer, because the instance can be deleted during any wait; `self` lives in the
// coroutine's own frame and turns null then.
QCoro::Task<> CatchupWorkflow::merge(QPointer<CatchupWorkflow> self, bool quiet)
{
    const QString centreId = self->m_centreId;
    QList<QVariantMap> rows;
    QList<QVariantMap> firstDevice;
    bool firstStage = true;
    try {
        if (!self->m_cache) {
            ReportCardCache cache = co_await ReportCardCache::forStudent(QStringLiteral("institution:") + centreId);
            if (!self)
                co_return;
            self->m_cache.emplace(std::move(cache));
        }
        const QList<QVariantMap> cached = self->m_cache->rows(kCacheSection);
        firstDevice = co_await workflowDeviceRows(centreId, {});
        if (!self)
            co_return;
        rows = reconcileCatchupWorkflow(firstDevice, cached);
        // A quiet merge skips this early value, so watchers keep the previous list until the final
        // one.
        if (!quiet)
            self->emitSection({rows, true, false, false});

        firstStage = false;
        // The local copy keeps the reader alive through the wait, even if the instance goes away.
        const std::shared_ptr<CentreAssignmentReader> reader = self->m_reader;
        const CatchupSection sources =
            co_await loadCentreCatchupSources([reader] { return reader->all(); }, *self->m_homeResults, self->m_options.sourceLimit);
        // Thrown to reach the shared handler below, where a deleted instance is skipped and
        // emitSection ignores one that is no longer current.
        if (!self || !self->isCurrent())
            throw SessionChangedError();
        // Read again because the device rows may have changed during the wait for the remote
        // sources.
        const QList<QVariantMap> device = co_await workflowDeviceRows(centreId, firstDevice);
        if (!self || !self->isCurrent())
            throw SessionChangedError();
        QHash<qint64, QVariantMap> deviceById;
        for (const QVariantMap &row : device)
            deviceById.insert(row.value(QStringLiteral("id")).toLongLong(), row);
        const QList<QVariantMap> cachedAgain = self->m_cache->rows(kCacheSection);
        QList<QVariantMap> remote;
        for (const QVariantMap &row : sources.value) {
            if (isOfCentre(row, centreId))
                remote.append(row);
        }
        rows = reconcileCatchupWorkflow(device, cachedAgain, remote);

        for (const QVariantMap &row : std::as_const(rows)) {
            // Checked for each row, since every write below is a wait in which the session can
            // change; the remaining rows are then left unwritten.
            if (!self || !self->isCurrent())
                throw SessionChangedError();
            const QVariant localId = row.value(QStringLiteral("local_id"));
            if (!isWorkflowLocalId(localId))
                continue;
            const QVariantMap stored = deviceById.value(localId.toLongLong());
            // Compares with the raw stored status, so a device row saying "done" is normalised to
            // "completed" and written back once in that form.
            if (catchupIsDone(row) && textOf(stored.value(QStringLiteral("status"))) != QLatin1String("completed")) {
                const QString completedAt = textOf(row.value(QStringLiteral("completed_at")));
                co_await CatchupRows::setInstitutionCatchupStatus(
                    centreId, localId.toLongLong(), QStringLiteral("completed"),
                    completedAt.isEmpty() ? std::nullopt : std::optional<QString>(completedAt));
            }
            const QString remoteId = textOf(row.value(QStringLiteral("remote_id")));
            if (!remoteId.isEmpty() && remoteId != textOf(stored.value(QStringLiteral("remote_assignment_id")))) {
                co_await CatchupRows::bindInstitutionCatchup(
                    textOf(row.value(QStringLiteral("day"))), centreId, remoteId, textOf(row.value(QStringLiteral("slot"))),
                    textOf(row.value(QStringLiteral("student_slug"))), textOf(row.value(QStringLiteral("target"))));
            }
        }
        // The last write may have waited as well; without this check, rows of an ended session
        // could be saved.
        if (!self || !self->isCurrent())
            throw SessionChangedError();
        // What is saved here comes back as the cached rows of the next merge.
        self->m_cache->write(kCacheSection, workflowJsonRows(rows));
        self->emitSection({rows, false, sources.refreshFailed, false});
    } catch (...) {
        if (self) {
            qCWarning(lcInstitution).noquote() << QStringLiteral("[institution.catchup] merge failed: ")
                    + describeError(std::current_exception());
            // Only a current instance emits; the rows so far stay on the board.
            self->emitSection({rows, false, true, firstStage});
        }
    }
    if (!self)
        co_return;
    // Must be cleared before refresh() is called, which would otherwise only note another pending
    // request.
    self->m_running = false;
    if (self->m_pending && self->isCurrent()) {
        self->m_pending = false;
        const bool nextQuiet = self->m_pendingQuiet;
        // Back to true, the neutral start for the folding in refresh().
        self->m_pendingQuiet = true;
        self->refresh(nextQuiet);
    }
}

void CatchupWorkflow::startLinger()
{
    m_linger.start(m_options.linger);
}

void CatchupWorkflow::cancelLinger()
{
    m_linger.stop();
}

CatchupWorkflowFamily::Handle CatchupWorkflowFamily::watch(const QString &centreId)
{
    QPointer<CatchupWorkflow> &entry = m_entries[centreId];
    if (!entry || entry->isClosed()) {
        auto *workflow = new CatchupWorkflow(centreId, m_options);
        entry = workflow;
        // The workflow is the connection's context, so the timeout cannot fire into a deleted
        // instance.
        QObject::connect(&workflow->m_linger, &QTimer::timeout, workflow, [this, centreId] { drop(centreId); });
        workflow->refresh(false);
    }
    CatchupWorkflow *workflow = entry;
    ++workflow->m_watchers;
    workflow->cancelLinger();
    // The deleter releases a watch instead of deleting. Each call makes its own shared_ptr group
    // over the same object, so `m_watchers` is the real count, and copies of one handle count as
    // one watcher. The family must outlive the handles.
    return Handle(workflow, [this](CatchupWorkflow *released) { release(released); });
}

void CatchupWorkflowFamily::release(CatchupWorkflow *workflow)
{
    if (--workflow->m_watchers > 0)
        return;
    // A closed instance has already left `m_entries`, so its last handle is what ends it.
    if (workflow->isClosed())
        workflow->deleteLater();
    else
        workflow->startLinger();
}

// The entry is taken out first, so the next watch builds a new instance even while old handles
// remain. Deletion is deferred because this can run inside a slot of the workflow's own timer or
// signal connection.
void CatchupWorkflowFamily::drop(const QString &centreId)
{
    const QPointer<CatchupWorkflow> workflow = m_entries.take(centreId);
    if (!workflow)
        return;
    workflow->close();
    // A watched instance ends with its last handle.
    if (workflow->m_watchers == 0)
        workflow->deleteLater();
}

void CatchupWorkflowFamily::invalidate(const QString &centreId)
{
    drop(centreId);
}

// Adds no watcher, so the pointer should not be kept past the current call.
CatchupWorkflow *CatchupWorkflowFamily::peek(const QString &centreId) const
{
    const QPointer<CatchupWorkflow> workflow = m_entries.value(centreId);
    return workflow && !workflow->isClosed() ? workflow.data() : nullptr;
}

void CatchupWorkflowFamily::resetForTesting()
{
    // A copy of the keys, because drop() removes entries during the loop.
    const QStringList centres = m_entries.keys();
    for (const QString &centre : centres)
        drop(centre);
    m_options = CatchupWorkflow::Options();
}

CatchupWorkflowFamily &institutionCatchupWorkflowProvider()
{
    static CatchupWorkflowFamily s_family;
    return s_family;
}
