/*
 * Keeps the learner list, the loaded report cards and the filters of a report workspace, and works
 * out from them which learners are listed, which evaluation each one uses and who is ready. The
 * queries rest on cardsOf(), a per-learner index of m_reports built on demand, so code that
 * changes the cards or the learners has to reset it. The coroutines hold a QPointer to the state
 * and, after a wait, test it and then the session before they write. When the session revision
 * moves, scopeChanged() empties the loaded data and current() turns false.
 */
#include "features/reports/report_cards/management/report_management_workspace_state.h"

#include "features/reports/report_cards/management/report_workspace_checks.h"

#include "core/error_zone.h"
#include "features/reports/report_cards/models/report_sources.h"
#include "features/reports/report_cards/services/report_card_repository.h"
#include "features/reports/report_cards/services/report_management_service.h"
#include "platform/routing/navigator.h"
#include "backend/session/session_scope_changes.h"

#include <algorithm>

namespace {

using report_workspace_state_detail::rmwsTermFilter;

} // namespace

// The session revision is read once, here. current() compares later revisions with it, so after an
// account change a new state object is needed.
ReportManagementWorkspaceState::ReportManagementWorkspaceState(QList<ReportStudent> students,
                                                               std::shared_ptr<ReportManagementService> service,
                                                               QObject *parent)
    : QObject(parent), m_students(std::move(students)), m_service(std::move(service)),
      m_revision(SessionScopeChanges::revision())
{
}

ReportManagementWorkspaceState::~ReportManagementWorkspaceState() = default;

void ReportManagementWorkspaceState::start(QWidget *host)
{
    // A second call is ignored together with its host; a second connection would run
    // scopeChanged() twice per change.
    if (m_started)
        return;
    m_started = true;
    m_host = host;
    // Recorded apart from m_host because a QPointer turns null when its widget is destroyed.
    // Without the flag, isShown() would take a destroyed host for "no host given" and answer true.
    m_hosted = host != nullptr;
    connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this,
            &ReportManagementWorkspaceState::scopeChanged);
    ErrorZone::launch(load());
}

void ReportManagementWorkspaceState::dispose()
{
    // The flag makes check() throw, so a coroutine still waiting stops at its next check instead
    // of writing into a closed workspace.
    m_disposed = true;
    disconnect(&SessionScopeChanges::instance(), nullptr, this, nullptr);
}

ReportManagementService &ReportManagementWorkspaceState::service()
{
    return *sharedService();
}

// Creates the service on first use if none was passed in. It returns a shared pointer so that a
// coroutine can keep the service alive across a wait, even when this state is destroyed meanwhile.
std::shared_ptr<ReportManagementService> ReportManagementWorkspaceState::sharedService()
{
    if (!m_service)
        m_service = std::make_shared<ReportManagementService>();
    return m_service;
}

bool ReportManagementWorkspaceState::isShown() const
{
    if (m_disposed)
        return false;
    if (!m_hosted)
        return true;
    return m_host && Navigator::isMounted(m_host);
}

bool ReportManagementWorkspaceState::current() const
{
    return isShown() && SessionScopeChanges::revision() == m_revision && SessionScopeChanges::steady();
}

void ReportManagementWorkspaceState::check() const
{
    if (!current())
        throw SessionChangedError();
}

void ReportManagementWorkspaceState::setStudents(QList<ReportStudent> students)
{
    // An equal list changes nothing: page and index stay and no signal goes out.
    if (students == m_students)
        return;
    m_students = std::move(students);
    // The index was built from the aliases and keys of the old learners, so it cannot serve the
    // new list.
    m_cardsByLearner.reset();
    const int pages = pageCount();
    // With 80 learners there are 4 pages; on page 3 a change to 30 learners leaves 2 pages and
    // moves the view to page 1. An empty list has 0 pages and ends on page 0.
    if (m_page >= pages)
        m_page = std::max(0, pages - 1);
    Q_EMIT changed();
}

// Emits nothing, so listeners see the new text only with the next changed().
void ReportManagementWorkspaceState::setMessage(std::optional<QString> message)
{
    m_message = std::move(message);
}

int ReportManagementWorkspaceState::pageCount() const
{
    const qsizetype count = shown().size();
    // Rounds up: 51 learners give (51 + 24) / 25 = 3 pages, and none give 24 / 25 = 0.
    return static_cast<int>((count + kPageSize - 1) / kPageSize);
}

QList<ReportStudent> ReportManagementWorkspaceState::shown() const
{
    if (m_query.isEmpty())
        return m_students;
    const QString query = m_query.toLower();
    QList<ReportStudent> kept;
    for (const ReportStudent &learner : m_students) {
        if (learner.name.toLower().contains(query))
            kept.append(learner);
    }
    return kept;
}

QList<ReportStudent> ReportManagementWorkspaceState::pageStudents() const
{
    // The last page may be short: with 60 learners, page 2 starts at 50 and holds 10.
    return shown().mid(qsizetype(m_page) * kPageSize, kPageSize);
}

// The returned reference points into the index. It dies when setStudents(), setReports(),
// replace() or scopeChanged() resets that index, so don't hold it across a co_await.
const QList<ReportCardRecord> &ReportManagementWorkspaceState::cardsOf(const ReportStudent &learner) const
{
    if (!m_cardsByLearner) {
        // One pass over the cards: each goes to every learner known by its slug or id.
        QHash<QString, QList<int>> byAlias;
        // Positions are stored as a list because two learners may share an alias; both then get
        // the card.
        for (int i = 0; i < m_students.size(); ++i) {
            for (const QString &alias : m_students.at(i).aliases)
                byAlias[alias].append(i);
        }
        QHash<QString, QList<ReportCardRecord>> byLearner;
        for (const ReportCardRecord &card : m_reports) {
            QList<int> owners = byAlias.value(card.studentSlug);
            // A card can match by slug and by id. For a learner with aliases "s1" and "17", a card
            // with slug "s1" and id "17" is found twice, and the contains() test keeps it listed
            // once.
            if (card.studentId != card.studentSlug) {
                for (int owner : byAlias.value(card.studentId)) {
                    if (!owners.contains(owner))
                        owners.append(owner);
                }
            }
            for (int owner : std::as_const(owners))
                byLearner[m_students.at(owner).key].append(card);
        }
        m_cardsByLearner = std::move(byLearner);
    }
    // One lasting empty list, so that a learner without cards can still be answered by reference.
    static const QList<ReportCardRecord> kNone;
    const auto found = m_cardsByLearner->constFind(learner.key);
    return found == m_cardsByLearner->cend() ? kNone : *found;
}

std::optional<ReportCardRecord> ReportManagementWorkspaceState::selection(const ReportStudent &learner) const
{
    return selectedEvaluationReport(learner, cardsOf(learner));
}

// Fetches nothing: the name comes from the cached sources, and the label built from the card
// serves when none of them matches or none are loaded yet.
QString ReportManagementWorkspaceState::evaluationName(const ReportStudent &learner) const
{
    const std::optional<ReportCardRecord> selected = selection(learner);
    if (!selected)
        return QString();
    const QString slug = selected->sourceEvaluationSlug.value_or(QString());
    for (const ReportSource &source : m_sources.value(learner.key)) {
        if (source.evaluation && source.evaluation->evaluationSlug == slug)
            return source.evaluationName;
    }
    return selectedEvaluationLabel(*selected);
}

bool ReportManagementWorkspaceState::ready(const ReportStudent &learner, ManagedReportType type) const
{
    // Types other than evaluation need at least one approved card among those that pass the
    // filters and belong to the selected evaluation.
    if (type != ManagedReportType::evaluation) {
        const QList<ReportCardRecord> kept = saved(learner, type);
        return std::any_of(kept.cbegin(), kept.cend(), [](const ReportCardRecord &card) { return card.isApproved(); });
    }
    const std::optional<ReportCardRecord> selected = selection(learner);
    if (!selected || !selected->sourceEvaluationSlug || selected->sourceEvaluationSlug->isEmpty())
        return false;
    // Until the sources have been fetched, a recorded slug is enough. Once they are cached, even
    // as an empty list, a synced source must carry that slug, so a learner can turn from ready to
    // not ready after sources() has run.
    const auto cached = m_sources.constFind(learner.key);
    if (cached == m_sources.cend())
        return true;
    return std::any_of(cached->cbegin(), cached->cend(), [&selected](const ReportSource &source) {
        return source.synced && source.evaluation && source.evaluation->evaluationSlug == *selected->sourceEvaluationSlug;
    });
}

QList<ReportCardRecord> ReportManagementWorkspaceState::saved(const ReportStudent &learner, ManagedReportType type) const
{
    // Without a selected evaluation the answer is empty, even if the learner has cards of this
    // type.
    const std::optional<ReportCardRecord> selected = selection(learner);
    if (!selected)
        return {};
    QList<ReportCardRecord> kept;
    for (const ReportCardRecord &card : savedReports(learner, type, cardsOf(learner), rmwsTermFilter(m_term), m_year)) {
        if (card.sourceEvaluationSlug == selected->sourceEvaluationSlug)
            kept.append(card);
    }
    return kept;
}

std::optional<ReportCardRecord> ReportManagementWorkspaceState::report(const ReportStudent &learner,
                                                                       ManagedReportType type) const
{
    const std::optional<ReportCardRecord> selected = selection(learner);
    std::optional<QString> sourceKey;
    // A slug "ab12" gives the key "remote:ab12". prepareJob() passes ReportSource::key() for the
    // same parameter.
    if (selected && selected->sourceEvaluationSlug && !selected->sourceEvaluationSlug->isEmpty())
        sourceKey = QStringLiteral("remote:") + *selected->sourceEvaluationSlug;
    return latestReport(learner, type, cardsOf(learner), sourceKey, rmwsTermFilter(m_term), m_year);
}

bool ReportManagementWorkspaceState::isPending(const QString &learnerKey, ManagedReportType type) const
{
    return m_pending.value(learnerKey).contains(static_cast<int>(type));
}

bool ReportManagementWorkspaceState::hasPending(const QString &learnerKey) const
{
    // An empty set counts as nothing pending here, but anyPending() looks at the map itself. A
    // learner's entry must therefore be removed with its last type, or batch() would keep refusing
    // to start.
    return !m_pending.value(learnerKey).isEmpty();
}

std::optional<ReportSubmission> ReportManagementWorkspaceState::storedSubmission(const QString &learnerKey,
                                                                                ManagedReportType type) const
{
    const auto found = m_submissions.find(pendingKey(learnerKey, type));
    return found == m_submissions.end() ? std::nullopt : std::optional<ReportSubmission>(found->second);
}

bool ReportManagementWorkspaceState::canOpen(const QString &learnerKey) const
{
    return m_canManage && !m_busy && !hasPending(learnerKey);
}

QCoro::Task<> ReportManagementWorkspaceState::load()
{
    // Taken before the first wait, because the state may be destroyed during it.
    const QPointer<ReportManagementWorkspaceState> self(this);
    try {
        check();
        const std::shared_ptr<ReportManagementService> keep = sharedService();
        // With exactly one learner only that learner's cards are requested; with none or several,
        // those of the whole centre.
        const ReportCardListResult list = m_students.size() == 1
                                              ? co_await keep->repository().listForStudent(m_students.first().key)
                                              : co_await keep->repository().listForCentre();
        // Comes before check(), which is a member call and needs a living object.
        if (!self)
            co_return;
        check();
        setReports(list.items);
        m_canManage = list.canManage;
        m_loading = false;
        m_message.reset();
        Q_EMIT changed();
    } catch (...) {
        // A session change during the wait also lands here, thrown by check(). current() is then
        // false, so the message set by scopeChanged() is not overwritten by the load error.
        if (self && self->current()) {
            self->m_loading = false;
            self->m_message = kLoadFailed;
            Q_EMIT self->changed();
        }
    }
}

void ReportManagementWorkspaceState::refresh()
{
    // Until sources are fetched again, ready() goes by the recorded slug alone.
    m_sources.clear();
    Q_EMIT changed();
    ErrorZone::launch(load());
}

// The learner is taken by value, since the coroutine can outlive the caller's object. A failed
// request caches nothing, so the next call asks again.
QCoro::Task<QList<ReportSource>> ReportManagementWorkspaceState::sources(ReportStudent learner)
{
    const QPointer<ReportManagementWorkspaceState> self(this);
    check();
    const auto cached = m_sources.constFind(learner.key);
    if (cached != m_sources.cend())
        co_return *cached;
    const std::shared_ptr<ReportManagementService> keep = sharedService();
    QList<ReportSource> listed = co_await keep->sources(learner);
    if (!self)
        throw SessionChangedError();
    check();
    m_sources.insert(learner.key, listed);
    co_return listed;
}

void ReportManagementWorkspaceState::setReportType(ManagedReportType type)
{
    m_type = type;
    // The learners were picked for the old type, and readiness differs by type, so the choice is
    // not carried over.
    m_selected.clear();
    m_readyOnly = false;
    Q_EMIT changed();
}

void ReportManagementWorkspaceState::setTerm(const QString &text)
{
    m_term = text.trimmed();
    m_selected.clear();
    Q_EMIT changed();
}

void ReportManagementWorkspaceState::setYearText(const QString &text)
{
    // Text that is not a whole number, such as "" or "20x5", removes the year filter; " 2024 "
    // gives 2024. The range is tested only when batch() generates.
    bool whole = false;
    const qint64 year = text.trimmed().toLongLong(&whole);
    m_year = whole ? std::optional<qint64>(year) : std::nullopt;
    m_selected.clear();
    Q_EMIT changed();
}

void ReportManagementWorkspaceState::setQuery(const QString &text)
{
    m_query = text;
    m_selected.clear();
    m_readyOnly = false;
    // The new result may have fewer pages than the old page number.
    m_page = 0;
    Q_EMIT changed();
}

void ReportManagementWorkspaceState::setPage(int page)
{
    // With 60 learners, 9 becomes 2 and -1 becomes 0. The max() keeps the upper bound at 0 for an
    // empty list, as std::clamp needs a bound not below the lower one.
    const int last = std::max(0, pageCount() - 1);
    m_page = std::clamp(page, 0, last);
    Q_EMIT changed();
}

void ReportManagementWorkspaceState::toggle(const QString &learnerKey, bool selected)
{
    if (selected)
        m_selected.insert(learnerKey);
    else
        m_selected.remove(learnerKey);
    // Left on, the flag would make prepareJob() drop reports that are not ready of a learner
    // picked by hand.
    m_readyOnly = false;
    Q_EMIT changed();
}

void ReportManagementWorkspaceState::selectAll()
{
    m_selected.clear();
    m_readyOnly = false;
    // Takes the learners of all pages that match the query, not just the visible page.
    for (const ReportStudent &learner : shown())
        m_selected.insert(learner.key);
    Q_EMIT changed();
}

void ReportManagementWorkspaceState::clearSelection()
{
    m_selected.clear();
    Q_EMIT changed();
}

// Types other than evaluation are decided at once from the loaded cards. For evaluations the
// sources of each listed learner are fetched first, because ready() is strict only once they are
// cached.
QCoro::Task<> ReportManagementWorkspaceState::selectReady()
{
    m_readyOnly = true;
    const ManagedReportType type = m_type;
    if (type != ManagedReportType::evaluation) {
        m_selected.clear();
        for (const ReportStudent &learner : shown()) {
            if (ready(learner, type))
                m_selected.insert(learner.key);
        }
        Q_EMIT changed();
        co_return;
    }
    const QPointer<ReportManagementWorkspaceState> self(this);
    m_busy = true;
    m_message = kChecking;
    Q_EMIT changed();
    // The batch identity below carries a name but no key, so failed learners are noted here by
    // key.
    auto failed = std::make_shared<QSet<QString>>();
    const QList<ReportStudent> learners = shown();
    const ReportBatchResult result = co_await runReportBatch(
        learners,
        [self, failed](ReportStudent &learner) -> QCoro::Task<> {
            try {
                if (!self)
                    throw SessionChangedError();
                co_await self->sources(learner);
            } catch (...) {
                // Noted and then rethrown, so that the batch sees the failure too.
                failed->insert(learner.key);
                throw;
            }
        },
        [](const ReportStudent &learner) {
            return ReportBatchIdentity{learner.name, QString(), QStringLiteral("Zentaro evaluations"),
                                       QStringLiteral("Check sync")};
        },
        [self] { return self && self->current(); });
    if (!self || !self->current())
        co_return;
    m_busy = false;
    m_selected.clear();
    for (const ReportStudent &learner : learners) {
        // A failed check leaves no cached sources, and ready() would then accept the recorded
        // slug, hence the separate test of the failed keys.
        if (!failed->contains(learner.key) && ready(learner, ManagedReportType::evaluation))
            m_selected.insert(learner.key);
    }
    if (failed->isEmpty()) {
        m_lastResult.reset();
        m_message.reset();
    } else {
        m_lastResult = result;
        m_message = QString::number(failed->size()) + QStringLiteral(" Zentaro checks failed; those reports were not selected.");
    }
    Q_EMIT changed();
}
void ReportManagementWorkspaceState::setReports(QList<ReportCardRecord> reports)
{
    m_reports = std::move(reports);
    m_cardsByLearner.reset();
}

void ReportManagementWorkspaceState::replace(const ReportCardRecord &report)
{
    m_reports = withReplacedReport(m_reports, report);
    // Without the reset, cardsOf() would go on serving the old card.
    m_cardsByLearner.reset();
}

QString ReportManagementWorkspaceState::sourceName(const ReportStudent &learner, const ReportCardRecord &report) const
{
    const std::optional<QString> key = reportSourceKey(report);
    for (const ReportSource &source : m_sources.value(learner.key)) {
        if (key && source.key() == *key)
            return source.evaluationName;
    }
    QString name = report.title;
    // A report titled "Term review" with slug "abc-000123" becomes "Term review · Evaluation
    // …000123"; a slug of six characters or fewer appears whole.
    if (report.sourceEvaluationSlug && !report.sourceEvaluationSlug->isEmpty())
        name += QStringLiteral(" \u00b7 Evaluation \u2026") + report.sourceEvaluationSlug->right(6);
    return name;
}
void ReportManagementWorkspaceState::scopeChanged()
{
    if (!isShown())
        return;
    m_reports.clear();
    m_cardsByLearner.reset();
    m_lastResult.reset();
    m_sources.clear();
    m_pending.clear();
    m_submissions.clear();
    m_selected.clear();
    m_savedFolder.reset();
    // Ends a running batch: its continue conditions turn false.
    m_stopRequested = true;
    m_runningAction.reset();
    m_canManage = false;
    m_loading = false;
    // Reset here because batch() and selectReady() return without touching the flags once the
    // session has moved.
    m_busy = false;
    m_message = kReportsSessionChangedText;
    Q_EMIT changed();
}

#include "moc_report_management_workspace_state.cpp"
