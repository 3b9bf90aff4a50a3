/*
 * Keeps the dashboard's lists up to date through separate refreshes, which read the network or the
 * device and then store what they got in the state's fields. The state can be destroyed or the
 * account can change during a wait, so the longer refreshes note a generation, a revision or the
 * sync scope first and drop a result that no longer belongs. Busy flags stop the lesson, invoice
 * and player sync refreshes from overlapping themselves. The poll, a push and a lesson submission
 * start several refreshes side by side. Lesson tasks are split into open and handed-in lists,
 * which the per-child getters then combine.
 */
#include "screens/parent_dashboard/parent_dashboard_screen_state.h"

#include "core/bounded_parallel.h"
#include "core/error_zone.h"
#include "core/utils/json_read.h"
#include "data/database/arcade_rows.h"
#include "data/database/catchup_rows.h"
#include "features/family/lesson_launch/home_lesson_match.h"
#include "features/family/hub/family_stars_controller.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/arcade_player_sync.h"
#include "features/notifications/inbox/activity_inbox_controller.h"
#include "features/family/public/parent_dashboard/home_lesson_state.h"
#include "features/family/public/parent_dashboard/parent_dashboard_facade.h"
#include "features/family/public/parent_dashboard/parent_dashboard_refresh.h"
#include "features/reports/report_cards/services/parent_document_lists.h"
#include "features/records/schedule/parent_home_schedule.h"
#include "screens/parent_dashboard/parent_dashboard_rows.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/sync_scope.h"
#include "backend/sync/node_sync_service.h"

#include <QSet>

#include <algorithm>
#include <vector>

// The refreshes that keep the home current: the children's home lessons, invoices, the parent's
// own players and their cloud sync, and the parent's inbox, with the poll and the lesson listener.

namespace {

// Statuses that count as still to do. A task with no status is treated the same way; one with a
// status outside this list that is not completed, submitted or known to the device ends up in
// neither list.
const QStringList kOpenStatuses{QStringLiteral("assigned"), QStringLiteral("sent"),    QStringLiteral("pending"),
                                QStringLiteral("viewed"),   QStringLiteral("opened"),  QStringLiteral("started"),
                                QStringLiteral("in_progress")};

// The id that ties a task to its earlier copy, its device submission and its finished twin, so
// those comparisons must all go through here.
QString taskId(const QVariantMap &task)
{
    return firstPresentText(task, {"id", "assignmentId"});
}

// Newest first by this text.
QString taskOrder(const QVariantMap &task)
{
    return firstPresentText(task, {"assigned_at", "created_at"});
}

// Trimmed and lower-cased, so that two spellings of one slug count as the same learner.
QString taskLearner(const QVariantMap &task)
{
    return firstPresentText(task, {"studentSlug", "student_slug"}).trimmed().toLower();
}

// Per-child reads of the home in flight at once.
constexpr int kParallelChildReads = 4;

// The learner's invoices under `slug`, or none when they could not be read.
QCoro::Task<> invoicesInto(ParentInvoiceRepository repository, QString slug, bool force,
                           std::shared_ptr<QHash<QString, std::optional<QList<ParentInvoice>>>> lists)
{
    // Empty optional means the read failed, while an empty list means the learner has no invoices.
    // The caller treats the two differently.
    std::optional<QList<ParentInvoice>> list;
    // A failure stops here, so one learner's error does not reach the batch that runs the other
    // reads.
    try {
        list = co_await ParentDocumentLists::invoices(repository, slug, force);
    } catch (...) {
        list.reset();
    }
    lists->insert(slug, list);
}

} // namespace

// Gives a device row the same shape as a task from the server, so both can go through the same
// matching and presentation.
QVariantMap ParentDashboardScreenState::mapLocalCatchupToHomeTask(const QVariantMap &row)
{
    const QString id = textOf(row.value(QStringLiteral("id"))).trimmed();
    const QVariant rawStatus = row.value(QStringLiteral("status"));
    // A row without a status counts as freshly assigned, and therefore also as new.
    const QString status = rawStatus.isValid() && !rawStatus.isNull() ? rawStatus.toString() : QStringLiteral("assigned");
    const bool isNew = status == QLatin1String("assigned") || status == QLatin1String("viewed");
    QVariantMap payload;
    // Copies only the keys that hold more than blanks, and copies the original value rather than
    // its text. The row's franchise_id appears in the payload as franchise_slug.
    for (const auto &[key, from] : {std::pair{"day", "day"}, std::pair{"slot", "slot"}, std::pair{"target", "target"},
                                    std::pair{"franchise_slug", "franchise_id"}}) {
        const QString value = textOf(row.value(QLatin1String(from)));
        if (!value.trimmed().isEmpty())
            payload.insert(QLatin1String(key), row.value(QLatin1String(from)));
    }
    const QVariant assigned = row.value(QStringLiteral("assigned_at"));
    const QVariant target = row.value(QStringLiteral("target"));
    // The prefix keeps device ids apart from server ids: row 12 becomes "local-12", and a row with
    // no id becomes plain "local". A missing assigned_at falls back to created_at, and a missing
    // target to "home".
    return QVariantMap{
        {QStringLiteral("id"), id.isEmpty() ? QStringLiteral("local") : QStringLiteral("local-") + id},
        {QStringLiteral("student_slug"), textOf(row.value(QStringLiteral("student_slug")))},
        {QStringLiteral("status"), status},
        {QStringLiteral("assigned_at"),
         assigned.isValid() && !assigned.isNull() ? assigned : row.value(QStringLiteral("created_at"))},
        {QStringLiteral("created_at"), row.value(QStringLiteral("created_at"))},
        {QStringLiteral("task_type"), QStringLiteral("catchup_lesson")},
        {QStringLiteral("title"), QStringLiteral("Home lesson requested")},
        {QStringLiteral("payload"), payload},
        {QStringLiteral("notification_id"), QVariant()},
        {QStringLiteral("is_new"), isNew},
        {QStringLiteral("isNew"), isNew},
        {QStringLiteral("target"), target.isValid() && !target.isNull() ? target : QVariant(QStringLiteral("home"))},
        {QStringLiteral("day"), row.value(QStringLiteral("day"))},
        {QStringLiteral("slot"), row.value(QStringLiteral("slot"))},
    };
}

// Runs one refresh at a time and publishes both lesson lists together. A failed or outdated read
// leaves the lists on show as they were.
QCoro::Task<> ParentDashboardScreenState::refreshLiveLessonState(bool force)
{
    if (!mounted() || !m_adultReady)
        co_return;
    // An unforced call during a run is dropped. Forced ones leave a single flag, so three pushes
    // during one read cause one more read, not three.
    if (m_refreshingLive) {
        if (force)
            m_liveRefreshQueued = true;
        co_return;
    }
    QPointer<ParentDashboardScreenState> self(this);
    m_refreshingLive = true;
    // If this number moves on during the wait, the run has been overtaken and must not write its
    // result.
    const int generation = ++m_liveGeneration;
    const int revision = SessionScopeChanges::revision();
    const std::optional<QString> scope = currentSyncScope();
    try {
        const ParentHomeTasks result = co_await loadHomeTasksFromIdentity(force);
        if (self && sameAdultScope(revision, scope) && generation == m_liveGeneration) {
            // Collected before m_homeTasks is replaced below; afterwards there would be nothing
            // left to compare the new list with.
            QSet<QString> submitted;
            for (const QVariantMap &task : std::as_const(m_homeTasks)) {
                if (homeLessonSubmitted(task))
                    submitted.insert(taskId(task));
            }
            bool newSubmission = false;
            // An offline result carries "local-" ids, which would not match the server ids held
            // from before and would make old submissions look new.
            if (!result.offline) {
                for (const QVariantMap &task : result.homeTasks) {
                    if (homeLessonSubmitted(task) && !submitted.contains(taskId(task)))
                        newSubmission = true;
                }
            }
            m_liveLessons = result.liveLessons;
            m_homeTasks = result.homeTasks;
            m_homeTasksOffline = result.offline;
            // Goes up with every result taken, so the value differs even when the lists come back
            // the same.
            m_liveRevision->setValue(m_liveRevision->value() + 1);
            notifyChanged();
            // The stars are reloaded only when a submission turned up that the last list did not
            // show as handed in, not on every poll.
            if (newSubmission)
                ErrorZone::launch(familyStars().load(true), this);
        }
    } catch (...) {
        // The last live lessons stay.
    }
    // An overtaken run leaves the busy flag alone, since by now the flag may belong to a newer
    // run.
    if (!self || generation != m_liveGeneration)
        co_return;
    // Must be cleared before the queued run starts, or that run would see itself as busy, queue
    // again and return.
    m_refreshingLive = false;
    if (m_liveRefreshQueued) {
        // Cleared first, so that the repeat does not find its own request and go round once more.
        m_liveRefreshQueued = false;
        co_await refreshLiveLessonState(true);
    }
}

// Fetches the tasks, lays the device's own submission records over them and sorts each into open
// or handed in. If any step throws, the answer comes from the device tables instead, marked
// offline.
QCoro::Task<ParentHomeTasks> ParentDashboardScreenState::loadHomeTasksFromIdentity(bool force)
{
    QPointer<ParentDashboardScreenState> self(this);
    try {
        const HomeTasksResponse response = co_await m_facade->fetchIdentityHomeTasks(force);
        QList<QVariantMap> tasks = response.tasks;
        // The order matters below, where the first open task met for a learner is the one kept.
        // Tasks with equal text stay in the order they arrived.
        std::stable_sort(tasks.begin(), tasks.end(),
                         [](const QVariantMap &a, const QVariantMap &b) { return taskOrder(a) > taskOrder(b); });
        QSet<QString> ids;
        for (const QVariantMap &task : std::as_const(tasks))
            ids.insert(taskId(task));
        // The device may know of a submission before the server's list shows it.
        const QHash<QString, QString> local = co_await NodeSyncService::instance().homeLessonSubmissions(ids);
        ParentHomeTasks result;
        QSet<QString> learnersWithLesson;
        for (QVariantMap task : std::as_const(tasks)) {
            const auto found = local.constFind(taskId(task));
            const bool hasLocal = found != local.constEnd();
            // The device record wins over the server: a task the server still calls "assigned"
            // becomes "completed" when the device has it as "submitted", while "pending" only sets
            // the flag.
            if (hasLocal) {
                task.insert(QStringLiteral("submissionPending"), *found == QLatin1String("pending"));
                if (*found == QLatin1String("submitted"))
                    task.insert(QStringLiteral("status"), QStringLiteral("completed"));
            }
            const QString status = homeLessonStatus(task);
            // Any device record puts the task among the handed-in ones, even a pending one, so a
            // lesson just finished is not offered again.
            if (task.value(QStringLiteral("completed")).toBool() || status == QLatin1String("completed")
                || status == QLatin1String("submitted") || hasLocal) {
                result.homeTasks << task;
            } else if (task.value(QStringLiteral("submissionPending")).toBool()) {
                // Flagged pending by the server's task alone, with no device record: it is neither
                // open nor handed in, so it is left out of both lists.
                continue;
            } else if (status.isEmpty() || kOpenStatuses.contains(status)) {
                // One open lesson per learner. With two open tasks for the same slug only the
                // newer is kept; tasks that name no learner cannot be told apart this way and all
                // stay.
                const QString learner = taskLearner(task);
                if (!learner.isEmpty()) {
                    if (learnersWithLesson.contains(learner))
                        continue;
                    learnersWithLesson.insert(learner);
                }
                result.liveLessons << task;
            }
        }
        co_return result;
    } catch (...) {
    }
    // The state is gone, so its members may not be touched; an empty offline result ends the call.
    if (!self)
        co_return ParentHomeTasks{{}, {}, true};
    // This wait stands after the handler because C++ does not allow co_await inside a catch block.
    ParentHomeTasks device = co_await loadHomeTasksFromLocalCache();
    device.offline = true;
    co_return device;
}

// Builds the same two lists from the device's catch-up rows. Without a positive parent id there is
// nothing to look up, and the result is empty but still marked offline. Open rows are not cut down
// to one per learner here.
QCoro::Task<ParentHomeTasks> ParentDashboardScreenState::loadHomeTasksFromLocalCache()
{
    const std::optional<qint64> parentId = resolveParentId();
    ParentHomeTasks result;
    result.offline = true;
    if (!parentId || *parentId <= 0)
        co_return result;
    const QList<QVariantMap> open = co_await CatchupRows::getDoAtHomeAssignmentsForParent(
        *parentId, {QStringLiteral("assigned"), QStringLiteral("in_progress"), QStringLiteral("started"), QStringLiteral("viewed")});
    const QList<QVariantMap> done = co_await CatchupRows::getDoAtHomeAssignmentsForParent(*parentId, {QStringLiteral("completed")}, true);
    for (const QVariantMap &row : open)
        result.liveLessons << mapLocalCatchupToHomeTask(row);
    for (const QVariantMap &row : done) {
        QVariantMap task = mapLocalCatchupToHomeTask(row);
        // The mapping derives status and newness from the row, so both are set again here for a
        // finished lesson, newness under both of its spellings.
        task.insert(QStringLiteral("status"), QStringLiteral("completed"));
        task.insert(QStringLiteral("is_new"), false);
        task.insert(QStringLiteral("isNew"), false);
        result.homeTasks << task;
    }
    co_return result;
}

// Open lessons of one child that can be played and are not also in the handed-in list. An empty
// slug gives no lessons.
QList<QVariantMap> ParentDashboardScreenState::activeLessonsForStudent(const QString &slug) const
{
    if (slug.isEmpty())
        return {};
    // Stays empty when no row has this slug; the match then has only the slug to go on.
    QVariantMap learner;
    for (const QVariantMap &row : m_students) {
        if (dashboardStudentSlug(row) == slug) {
            learner = row;
            break;
        }
    }
    // Includes submissions still pending, so an id present in both lists is not shown as open.
    QSet<QString> finished;
    for (const QVariantMap &task : m_homeTasks)
        finished.insert(taskId(task));
    QList<QVariantMap> lessons;
    for (const QVariantMap &task : m_liveLessons) {
        if (homeLessonPlayable(task) && homeLessonMatchesStudent(task, learner, slug) && !finished.contains(taskId(task)))
            lessons << task;
    }
    return lessons;
}

// Puts the child's open lessons beside its handed-in tasks and lets the presentation choose
// between them; no value means no lesson to show.
std::optional<QVariantMap> ParentDashboardScreenState::homeLessonFor(const QVariantMap &learner) const
{
    const QString slug = dashboardStudentSlug(learner);
    QList<QVariantMap> childTasks;
    for (const QVariantMap &task : m_homeTasks) {
        if (homeLessonMatchesStudent(task, learner, slug))
            childTasks << task;
    }
    return homeLessonPresentation(activeLessonsForStudent(slug), childTasks);
}

// Hands out the stored invoices only while the scope they were read under is still the current
// one, so a changed account does not start with another's list.
QHash<QString, QList<ParentInvoice>> ParentDashboardScreenState::initialInvoices() const
{
    if (m_invoiceScope && *m_invoiceScope == currentSyncScope())
        return m_invoices;
    return {};
}

// Reads the invoices of every learner with a slug, then replaces lists and notices in one step. A
// forced call or a given learner list skips the waiting interval, but neither gets past a read
// already running.
QCoro::Task<> ParentDashboardScreenState::refreshVisibleInvoiceCounts(bool force, std::optional<QList<QVariantMap>> students)
{
    if (m_loadingInvoices)
        co_return;
    if (!force && !students && m_invoicesCheckedAt && now() - *m_invoicesCheckedAt < m_options.invoiceInterval)
        co_return;
    const QList<QVariantMap> learners = students ? *students : m_students;
    QSet<QString> slugs;
    for (const QVariantMap &row : learners) {
        const QString slug = dashboardStudentSlug(row);
        if (!slug.isEmpty())
            slugs.insert(slug);
    }
    // With no learners to ask about, old notices are cleared. The check time is not set, so
    // learners who appear later need not wait out the interval.
    if (slugs.isEmpty()) {
        if (mounted()) {
            m_invoiceNotices.clear();
            notifyChanged();
        }
        co_return;
    }
    QPointer<ParentDashboardScreenState> self(this);
    const std::optional<QString> scope = currentSyncScope();
    const int generation = m_scopeGeneration;
    m_loadingInvoices = true;
    // Stamped before the reads, so failed ones also count towards the interval and are not
    // repeated at each poll.
    m_invoicesCheckedAt = now();
    const ParentInvoiceRepository repository;
    // A few learners' lists at a time, all taken in one update when the last has answered.
    auto lists = std::make_shared<QHash<QString, std::optional<QList<ParentInvoice>>>>();
    // Fixes the set's order in a list, so that each index handed to the parallel reads means one
    // slug.
    const QStringList ordered(slugs.begin(), slugs.end());
    co_await forEachBounded(int(ordered.size()), kParallelChildReads, [repository, ordered, force, lists](int index) {
        return invoicesInto(repository, ordered.at(index), force, lists);
    });
    if (!self)
        co_return;
    QHash<QString, QList<ParentInvoice>> invoices;
    QHash<QString, bool> notices;
    for (const QString &slug : ordered) {
        const std::optional<QList<ParentInvoice>> list = lists->value(slug);
        if (!list) {
            // An unread list keeps the notice last shown for this learner, or none if there was
            // none, instead of clearing it on a network error.
            notices.insert(slug, m_invoiceNotices.value(slug, false));
            continue;
        }
        invoices.insert(slug, *list);
        notices.insert(slug, std::any_of(list->begin(), list->end(), [](const ParentInvoice &invoice) {
                           return invoice.hasNewNotice();
                       }));
    }
    // The learners may have changed during the reads, so the set is built again from the current
    // rows.
    QSet<QString> current;
    for (const QVariantMap &row : std::as_const(m_students)) {
        const QString slug = dashboardStudentSlug(row);
        if (!slug.isEmpty())
            current.insert(slug);
    }
    // The result is taken whole or not at all: lists read for learners a and b are dropped if the
    // home now shows a, b and c.
    if (mounted() && generation == m_scopeGeneration && scope == currentSyncScope() && current == slugs) {
        m_invoices = invoices;
        m_invoiceScope = scope;
        m_invoiceNotices = notices;
        notifyChanged();
    }
    // After a scope change the flag no longer belongs to this read and is left as it is.
    if (generation == m_scopeGeneration)
        m_loadingInvoices = false;
}

// Reads the parent's players from the device again. Each call raises the generation, so of several
// overlapping reads only the latest may write.
QCoro::Task<> ParentDashboardScreenState::reloadOwnPlayers(qint64 parentId)
{
    QPointer<ParentDashboardScreenState> self(this);
    const int generation = ++m_playerCardsGeneration;
    const int revision = SessionScopeChanges::revision();
    const std::optional<QString> scope = currentSyncScope();
    try {
        const QList<QVariantMap> players = co_await ArcadeRows::getArcadePlayersByParent(parentId);
        // The parent is compared as well, because the home may have moved to another parent row
        // while the read ran.
        if (!self || !sameAdultScope(revision, scope) || generation != m_playerCardsGeneration || !m_parent
            || m_parent->value(QStringLiteral("id")).toLongLong() != parentId)
            co_return;
        m_arcadePlayers = players;
        notifyChanged();
    } catch (...) {
        // The shown players stay.
    }
}

// Syncs the parent's players, then each learner's in turn, and finally reads the device rows again
// so the cards show what the sync brought. A call during a running sync is dropped.
QCoro::Task<> ParentDashboardScreenState::syncOnlinePlayers(qint64 parentId)
{
    if (m_syncingPlayers)
        co_return;
    QPointer<ParentDashboardScreenState> self(this);
    m_syncingPlayers = true;
    const int generation = m_scopeGeneration;
    const int revision = SessionScopeChanges::revision();
    const std::optional<QString> scope = currentSyncScope();
    // Reads a member through this object, so it may be called only after self has been checked, as
    // the condition below does.
    const auto sameParent = [&] {
        return m_parent && m_parent->value(QStringLiteral("id")).toLongLong() == parentId;
    };
    try {
        co_await ArcadeCloudService::instance().players().syncParentPlayers(parentId);
        if (self && sameAdultScope(revision, scope) && sameParent()) {
            // A copy, because m_students can be replaced while the loop waits.
            const QList<QVariantMap> learners = m_students;
            // Turns false only when the account changes or the state goes away; a learner whose
            // sync failed does not stop the final reload.
            bool complete = true;
            for (const QVariantMap &row : learners) {
                if (!self || !sameAdultScope(revision, scope)) {
                    complete = false;
                    break;
                }
                try {
                    co_await ArcadeCloudService::instance().players().syncPlayer(dashboardStudentSlug(row));
                } catch (...) {
                    // One learner's sync may fail; the others still go.
                }
            }
            // self is checked again because the state can go away during the last learner's sync,
            // after the loop's own check.
            if (complete && self)
                co_await reloadOwnPlayers(parentId);
        }
    } catch (...) {
        // The next load syncs again.
    }
    if (self && generation == m_scopeGeneration)
        m_syncingPlayers = false;
}

// Sends waiting outbox work at most once per drain interval, then reads the inbox. Forcing applies
// to the read, not to the drain.
QCoro::Task<> ParentDashboardScreenState::refreshInbox(bool force)
{
    if (!m_adultReady || !mounted() || !SessionScopeChanges::steady())
        co_return;
    const std::chrono::microseconds at = now();
    if (!m_outboxDrainedAt || at - *m_outboxDrainedAt >= m_options.drainInterval) {
        // Stamped before the drain is launched, so another refresh arriving meanwhile does not
        // start a second one. The inbox read does not wait for it.
        m_outboxDrainedAt = at;
        if (m_options.drainOutbox)
            ErrorZone::launch(m_options.drainOutbox(5), this);
        else
            ErrorZone::launch(NodeSyncService::instance().drainPending(5), this);
    }
    QPointer<ActivityInboxController> inbox(&homeInbox());
    co_await inbox->refresh(force);
}

// Turns the dashboard rows into the learners the schedule asks for; rows without a slug are left
// out.
QList<ParentScheduleStudent> ParentDashboardScreenState::linkedScheduleStudents() const
{
    QList<ParentScheduleStudent> learners;
    for (const QVariantMap &row : m_students) {
        const QString slug = dashboardStudentSlug(row);
        if (slug.isEmpty())
            continue;
        ParentScheduleStudent learner;
        learner.linkedStudentId = slug;
        learner.name = row.contains(QStringLiteral("name")) ? textOf(row.value(QStringLiteral("name")))
                                                            : QStringLiteral("Student");
        learner.avatar = textOf(row.value(QStringLiteral("avatar")));
        // Other slugs the learner goes by travel as aliases, while linkedStudentId stays the row's
        // own slug.
        if (const std::optional<FamilyPlayer> player = familyDisplayPlayer(row, true)) {
            if (player->studentSlug())
                learner.aliases << *player->studentSlug();
            learner.aliases << player->studentAliases();
        }
        learner.centreId = m_franchiseId.value_or(QString());
        learners << learner;
    }
    return learners;
}

void ParentDashboardScreenState::forgetHomeSchedule()
{
    if (!m_homeSchedule)
        return;
    // Disconnected before dispose, so a change signalled during the teardown no longer reaches
    // this state. Deletion waits for the event loop, in case the schedule is still on the call
    // stack.
    m_homeSchedule->disconnect(this);
    m_homeSchedule->dispose();
    m_homeSchedule->deleteLater();
    m_homeSchedule = nullptr;
}

// Waits until the main load has either succeeded or failed, since before that the learner rows are
// not settled.
QCoro::Task<> ParentDashboardScreenState::refreshHomeSchedule(bool force)
{
    if (!m_adultReady || !mounted() || !SessionScopeChanges::steady()
        || !(m_refresh->ready() || m_refresh->lastError()))
        co_return;
    // Created on first use and connected once; after forgetHomeSchedule the next refresh makes a
    // new one.
    if (!m_homeSchedule) {
        m_homeSchedule = new ParentHomeSchedule(this);
        connect(m_homeSchedule, &ParentHomeSchedule::changed, this, &ParentDashboardScreenState::notifyChanged);
    }
    const QPointer<ParentHomeSchedule> schedule = m_homeSchedule;
    co_await schedule->refresh(force, linkedScheduleStudents());
}

QCoro::Task<> ParentDashboardScreenState::refreshHomeAfterPush()
{
    if (!m_adultReady || !mounted())
        co_return;
    // A QCoro task starts running when it is called, so the inbox read is already under way while
    // the others are launched. Only the inbox is waited for at the end.
    QCoro::Task<> inbox = refreshInbox(true);
    ErrorZone::launch(refreshLiveLessonState(true), this);
    ErrorZone::launch(refreshVisibleInvoiceCounts(true), this);
    ErrorZone::launch(refreshHomeSchedule(true), this);
    co_await std::move(inbox);
}

// Reloads the stars directly, without waiting for the lesson refresh to notice the new submission.
void ParentDashboardScreenState::onLessonSubmission()
{
    if (!mounted() || !m_adultReady || !SessionScopeChanges::steady())
        return;
    ErrorZone::launch(refreshLiveLessonState(true), this);
    ErrorZone::launch(refreshInbox(true), this);
    ErrorZone::launch(familyStars().load(true), this);
}

// Skipped while the main load runs, as that load starts its own lesson and invoice refreshes. A
// hidden dashboard still polls lessons and stars, but not the rest.
void ParentDashboardScreenState::pollLive()
{
    if (!mounted() || !m_adultReady || !SessionScopeChanges::steady() || m_refresh->loading())
        return;
    ErrorZone::launch(refreshLiveLessonState(false), this);
    ErrorZone::launch(familyStars().refreshIfStale(), this);
    if (dashboardVisible()) {
        // The poll reads the inbox here; every other caller of the live refresh reads it itself,
        // so one action never sends that read twice.
        ErrorZone::launch(refreshInbox(false), this);
        // Unforced, so most short polls end at the invoice interval without a read.
        ErrorZone::launch(refreshVisibleInvoiceCounts(false), this);
        ErrorZone::launch(refreshHomeSchedule(false), this);
    }
}
