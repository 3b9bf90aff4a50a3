#include "features/reports/report_cards/management/report_management_workspace_state.h"

#include "core/app_exception.h"
#include "core/async.h"
#include "core/error_zone.h"
#include "features/reports/report_cards/management/report_review_dialog.h"
#include "features/reports/report_cards/models/report_sources.h"
#include "features/reports/report_cards/report_card_pdf_preview.h"
#include "features/reports/report_cards/services/report_card_repository.h"
#include "features/reports/report_cards/services/report_management_service.h"
#include "platform/routing/navigator.h"
#include "backend/session/session_scope_changes.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <exception>

namespace {

// The account check of a state that may go while the work waits.
ReportCheck rmwsCheckOf(QPointer<ReportManagementWorkspaceState> self)
{
    return [self] {
        if (!self)
            throw StateError(ReportManagementWorkspaceState::kAccountChanged);
        self->check();
    };
}

std::optional<QString> rmwsTermFilter(const QString &term)
{
    return term.isEmpty() ? std::nullopt : std::optional<QString>(term);
}

} // namespace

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
    if (m_started)
        return;
    m_started = true;
    m_host = host;
    m_hosted = host != nullptr;
    connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this,
            &ReportManagementWorkspaceState::scopeChanged);
    ErrorZone::launch(load());
}

void ReportManagementWorkspaceState::dispose()
{
    m_disposed = true;
    disconnect(&SessionScopeChanges::instance(), nullptr, this, nullptr);
}

ReportManagementService &ReportManagementWorkspaceState::service()
{
    return *sharedService();
}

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
        throw StateError(kAccountChanged);
}

void ReportManagementWorkspaceState::setStudents(QList<ReportStudent> students)
{
    if (students == m_students)
        return;
    m_students = std::move(students);
    m_cardsByLearner.reset();
    const int pages = pageCount();
    if (m_page >= pages)
        m_page = std::max(0, pages - 1);
    Q_EMIT changed();
}

void ReportManagementWorkspaceState::setMessage(std::optional<QString> message)
{
    m_message = std::move(message);
}

int ReportManagementWorkspaceState::pageCount() const
{
    const qsizetype count = shown().size();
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
    return shown().mid(qsizetype(m_page) * kPageSize, kPageSize);
}

const QList<ReportCardRecord> &ReportManagementWorkspaceState::cardsOf(const ReportStudent &learner) const
{
    if (!m_cardsByLearner) {
        // One pass over the cards: each goes to every learner known by its slug or id.
        QHash<QString, QList<int>> byAlias;
        for (int i = 0; i < m_students.size(); ++i) {
            for (const QString &alias : m_students.at(i).aliases)
                byAlias[alias].append(i);
        }
        QHash<QString, QList<ReportCardRecord>> byLearner;
        for (const ReportCardRecord &card : m_reports) {
            QList<int> owners = byAlias.value(card.studentSlug);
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
    static const QList<ReportCardRecord> kNone;
    const auto found = m_cardsByLearner->constFind(learner.key);
    return found == m_cardsByLearner->cend() ? kNone : *found;
}

std::optional<ReportCardRecord> ReportManagementWorkspaceState::selection(const ReportStudent &learner) const
{
    return selectedEvaluationReport(learner, cardsOf(learner));
}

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
    if (type != ManagedReportType::evaluation) {
        const QList<ReportCardRecord> kept = saved(learner, type);
        return std::any_of(kept.cbegin(), kept.cend(), [](const ReportCardRecord &card) { return card.isApproved(); });
    }
    const std::optional<ReportCardRecord> selected = selection(learner);
    if (!selected || !selected->sourceEvaluationSlug || selected->sourceEvaluationSlug->isEmpty())
        return false;
    const auto cached = m_sources.constFind(learner.key);
    if (cached == m_sources.cend())
        return true;
    return std::any_of(cached->cbegin(), cached->cend(), [&selected](const ReportSource &source) {
        return source.synced && source.evaluation && source.evaluation->evaluationSlug == *selected->sourceEvaluationSlug;
    });
}

QList<ReportCardRecord> ReportManagementWorkspaceState::saved(const ReportStudent &learner, ManagedReportType type) const
{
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
    const QPointer<ReportManagementWorkspaceState> self(this);
    try {
        check();
        const std::shared_ptr<ReportManagementService> keep = sharedService();
        const ReportCardListResult list = m_students.size() == 1
                                              ? co_await keep->repository().listForStudent(m_students.first().key)
                                              : co_await keep->repository().listForCentre();
        if (!self)
            co_return;
        check();
        setReports(list.items);
        m_canManage = list.canManage;
        m_loading = false;
        m_message.reset();
        Q_EMIT changed();
    } catch (...) {
        if (self && self->current()) {
            self->m_loading = false;
            self->m_message = kLoadFailed;
            Q_EMIT self->changed();
        }
    }
}

void ReportManagementWorkspaceState::refresh()
{
    m_sources.clear();
    Q_EMIT changed();
    ErrorZone::launch(load());
}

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
        throw StateError(kAccountChanged);
    check();
    m_sources.insert(learner.key, listed);
    co_return listed;
}

void ReportManagementWorkspaceState::setReportType(ManagedReportType type)
{
    m_type = type;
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
    m_page = 0;
    Q_EMIT changed();
}

void ReportManagementWorkspaceState::setPage(int page)
{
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
    m_readyOnly = false;
    Q_EMIT changed();
}

void ReportManagementWorkspaceState::selectAll()
{
    m_selected.clear();
    m_readyOnly = false;
    for (const ReportStudent &learner : shown())
        m_selected.insert(learner.key);
    Q_EMIT changed();
}

void ReportManagementWorkspaceState::clearSelection()
{
    m_selected.clear();
    Q_EMIT changed();
}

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
    auto failed = std::make_shared<QSet<QString>>();
    const QList<ReportStudent> learners = shown();
    const ReportBatchResult result = co_await runReportBatch(
        learners,
        [self, failed](ReportStudent &learner) -> QCoro::Task<> {
            try {
                if (!self)
                    throw StateError(kAccountChanged);
                co_await self->sources(learner);
            } catch (...) {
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

QCoro::Task<> ReportManagementWorkspaceState::reviewSelected()
{
    if (m_busy || m_reviewing)
        co_return;
    const QPointer<ReportManagementWorkspaceState> self(this);
    QList<ReportStudent> learners;
    for (const ReportStudent &learner : shown()) {
        if (m_selected.contains(learner.key))
            learners.append(learner);
    }
    const ManagedReportType type = m_type;
    m_reviewing = true;
    Q_EMIT changed();
    std::exception_ptr error;
    try {
        for (qsizetype i = 0; i < learners.size(); ++i) {
            if (!self || !self->current())
                break;
            const QString position = QString::number(i + 1) + QStringLiteral(" of ") + QString::number(learners.size());
            if (!co_await self->open(learners.at(i), type, position))
                break;
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (self) {
        self->m_reviewing = false;
        Q_EMIT self->changed();
    }
    if (error)
        std::rethrow_exception(error);
}

QCoro::Task<bool> ReportManagementWorkspaceState::open(ReportStudent learner, ManagedReportType type,
                                                       std::optional<QString> position)
{
    if (!canOpen(learner.key))
        co_return false;
    const QPointer<ReportManagementWorkspaceState> self(this);
    const std::optional<ReportCardRecord> selected = selection(learner);
    ReportReviewOptions options;
    options.report = report(learner, type);
    options.queue = [self](const ReportSubmission &submission) {
        if (!self)
            throw StateError(kAccountChanged);
        self->enqueue(submission);
    };
    options.queued = storedSubmission(learner.key, type);
    options.position = std::move(position);
    if (selected)
        options.selectedEvaluationSlug = selected->sourceEvaluationSlug;
    options.savedCards = m_reports;
    options.defaultTerm = m_term;
    options.defaultYear = m_year;
    options.checkScope = rmwsCheckOf(self);
    options.onSaved = [self](ReportCardRecord card) {
        if (self && self->current()) {
            self->replace(card);
            Q_EMIT self->changed();
        }
    };
    const QString key = learner.key;
    options.onSources = [self, key](QList<ReportSource> listed) {
        if (self && self->current()) {
            self->m_sources.insert(key, std::move(listed));
            Q_EMIT self->changed();
        }
    };
    // Owned by the workspace: the dialog uses the workspace's service and goes with it.
    auto *dialog = new ReportReviewDialog(learner, type, service(), std::move(options), m_host.data());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    SharedResult<bool> closed;
    connect(dialog, &QDialog::finished, dialog, [closed](int result) mutable { closed.complete(result == QDialog::Accepted); });
    connect(dialog, &QObject::destroyed, this, [closed]() mutable { closed.complete(false); });
    dialog->open();
    ReportReviewDialog::runOpeningHook(*dialog);
    co_return co_await closed;
}

void ReportManagementWorkspaceState::enqueue(const ReportSubmission &submission)
{
    check();
    if (isPending(submission.student.key, submission.type))
        return;
    m_pending[submission.student.key].insert(static_cast<int>(submission.type));
    m_submissions.insert_or_assign(pendingKey(submission.student.key, submission.type), submission);
    m_message = submission.student.name + QStringLiteral(" \u00b7 ") + reportTypeLabel(submission.type)
                + QStringLiteral(": preparing\u2026");
    Q_EMIT changed();
    ErrorZone::launch(finish(submission));
}

QCoro::Task<> ReportManagementWorkspaceState::finish(ReportSubmission submission)
{
    const QPointer<ReportManagementWorkspaceState> self(this);
    const std::shared_ptr<ReportManagementService> keep = sharedService();
    const std::shared_ptr<ReportPrinter> printer = m_printer ? m_printer : ReportPrinter::standard();
    const ReportCheck guard = rmwsCheckOf(self);
    ReportBatchEntry entry;
    entry.identity = submission.identity();
    try {
        ReportCardRecord card = co_await keep->submit(submission, guard);
        guard();
        self->replace(card);
        QString outcome = submission.type == ManagedReportType::evaluation
                              ? QStringLiteral("Evaluation Ready \u00b7 ") + submission.source.evaluationName
                                    + QStringLiteral(" selected for Reading Report and Reading Skills Test.")
                              : QStringLiteral("Submitted \u00b7 Ready");
        if (submission.action == ReportSubmission::kGenerateShare) {
            card = co_await keep->repository().reviewAction(submission.student.key, card, false);
            guard();
            self->replace(card);
            outcome = QStringLiteral("Ready \u00b7 Shared to linked parents in Kestrova.");
        } else if (submission.action == ReportSubmission::kGeneratePrint) {
            const QByteArray bytes = co_await keep->pdf(submission.student, card, true);
            guard();
            QWidget *window = self->m_host ? self->m_host->window() : nullptr;
            const bool printed = co_await ReportPrinter::printBytes(printer, bytes, card.effectiveFileName(), window);
            guard();
            if (!printed)
                throw ReportActionFailure(QStringLiteral("PRINT_CANCELLED"),
                                          QStringLiteral("Ready \u00b7 Printing was cancelled."), false, true);
            outcome = QStringLiteral("Ready \u00b7 The device reported printing completed.");
        }
        entry.status = ReportBatchStatus::succeeded;
        entry.message = outcome;
        self->m_submissions.erase(pendingKey(submission.student.key, submission.type));
    } catch (...) {
        const ReportActionFailure failure = reportFailure(std::current_exception());
        entry.status = failure.cancelled() ? ReportBatchStatus::cancelled : ReportBatchStatus::failed;
        entry.message = failure.message();
        entry.code = failure.code();
    }
    if (!self || !self->current())
        co_return;
    auto pending = self->m_pending.find(submission.student.key);
    if (pending != self->m_pending.end()) {
        pending->remove(static_cast<int>(submission.type));
        if (pending->isEmpty())
            self->m_pending.erase(pending);
    }
    if (!self->m_lastResult)
        self->m_lastResult = ReportBatchResult{};
    self->m_lastResult->entries.append(entry);
    self->m_message = submission.student.name + QStringLiteral(" \u00b7 ") + reportTypeLabel(submission.type)
                      + QStringLiteral(": ") + entry.message;
    Q_EMIT self->changed();
}

void ReportManagementWorkspaceState::setReports(QList<ReportCardRecord> reports)
{
    m_reports = std::move(reports);
    m_cardsByLearner.reset();
}

void ReportManagementWorkspaceState::replace(const ReportCardRecord &report)
{
    m_reports = withReplacedReport(m_reports, report);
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
    if (report.sourceEvaluationSlug && !report.sourceEvaluationSlug->isEmpty())
        name += QStringLiteral(" \u00b7 Evaluation \u2026") + report.sourceEvaluationSlug->right(6);
    return name;
}

void ReportManagementWorkspaceState::requestStop()
{
    if (!m_busy || m_stopRequested)
        return;
    m_stopRequested = true;
    m_message = kStopping;
    Q_EMIT changed();
}

QCoro::Task<> ReportManagementWorkspaceState::openSavedFolder()
{
    const QPointer<ReportManagementWorkspaceState> self(this);
    try {
        check();
        const std::shared_ptr<ReportManagementService> keep = sharedService();
        co_await keep->openSavedFolder(m_savedFolder.value_or(QString()));
    } catch (...) {
        if (self && self->current()) {
            self->m_message = QStringLiteral("The saved folder could not be opened. Your PDFs remain in Kestrova Reports "
                                             "in the app\u2019s Documents folder.");
            Q_EMIT self->changed();
        }
    }
}

QCoro::Task<> ReportManagementWorkspaceState::batch(QString action)
{
    // 1.
    if (m_busy || anyPending())
        co_return;
    // 2.
    if (action == kGenerate) {
        static const QRegularExpression kTerm(QStringLiteral("^[1-4]$"));
        if (!kTerm.match(m_term).hasMatch() || !m_year || *m_year < 1900 || *m_year > 2200) {
            m_message = QStringLiteral("Choose Term 1\u20134 and a year above before generating reports on this computer.");
            Q_EMIT changed();
            co_return;
        }
    }
    // 3.
    const bool readyOnly = m_readyOnly;
    const ManagedReportType type = m_type;
    QList<ReportStudent> learners;
    for (const ReportStudent &learner : shown()) {
        if (m_selected.contains(learner.key))
            learners.append(learner);
    }
    // 4.
    m_busy = true;
    m_stopRequested = false;
    m_runningAction = action;
    m_message = QStringLiteral("Preparing ") + action + QStringLiteral(" for ") + QString::number(learners.size())
                + QStringLiteral(" students\u2026");
    m_lastResult.reset();
    if (action == kGenerate)
        m_savedFolder.reset();
    Q_EMIT changed();

    const QPointer<ReportManagementWorkspaceState> self(this);
    const auto keepGoing = [self] { return self && self->current() && !self->m_stopRequested; };
    // Phase 1: the jobs.
    auto jobs = std::make_shared<QList<ReportBatchJob>>();
    const ReportBatchResult prepared = co_await runReportBatch(
        learners,
        [self, action, type, readyOnly, jobs](ReportStudent &learner) -> QCoro::Task<> {
            if (!self)
                throw StateError(kAccountChanged);
            co_await self->prepareJob(learner, action, type, readyOnly, jobs);
        },
        [type, action](const ReportStudent &learner) {
            return ReportBatchIdentity{learner.name, QString(), reportTypeLabel(type), action};
        },
        keepGoing, {},
        [self]() -> std::optional<QString> {
            if (self && self->m_stopRequested)
                return QStringLiteral("Stopped by you. This report was not started.");
            return std::nullopt;
        });
    if (!self || !self->isShown() || !self->current())
        co_return;
    // Phase 2: the reports, one at a time.
    auto printCancelled = std::make_shared<bool>(false);
    const ReportBatchResult ran = co_await runReportBatch(
        *jobs,
        [self, action, printCancelled](ReportBatchJob &job) -> QCoro::Task<> {
            if (!self)
                throw StateError(kAccountChanged);
            co_await self->runJob(job, action, printCancelled);
        },
        [action](const ReportBatchJob &job) { return job.identity(action); },
        [self, printCancelled] { return self && self->current() && !*printCancelled && !self->m_stopRequested; },
        [self, action](const ReportBatchEntry &entry) {
            if (!self || !self->current())
                return;
            self->m_message = self->m_stopRequested ? kStopping
                                                    : action + QStringLiteral(": ") + entry.identity.studentName
                                                          + QStringLiteral(" \u00b7 ") + entry.identity.sourceName;
            Q_EMIT self->changed();
        },
        [self, printCancelled]() -> std::optional<QString> {
            if (self && self->m_stopRequested)
                return QStringLiteral("Stopped by you. Saved reports were kept; this report was not started.");
            if (*printCancelled)
                return QStringLiteral("The print queue was cancelled. This report was not printed.");
            return std::nullopt;
        },
        [](const ReportBatchJob &job) -> std::optional<QString> { return job.message; });
    if (!self || !self->current())
        co_return;
    // The end.
    ReportBatchResult result;
    for (const ReportBatchEntry &entry : prepared.entries) {
        if (entry.status != ReportBatchStatus::succeeded)
            result.entries.append(entry);
    }
    result.entries.append(ran.entries);
    m_busy = false;
    m_runningAction.reset();
    m_lastResult = result;
    m_message = (m_stopRequested ? QStringLiteral("Stopped") : action) + QStringLiteral(" \u2014 ") + result.message();
    Q_EMIT changed();
}

QCoro::Task<> ReportManagementWorkspaceState::prepareJob(ReportStudent learner, QString action, ManagedReportType type,
                                                        bool readyOnly, std::shared_ptr<QList<ReportBatchJob>> jobs)
{
    const QPointer<ReportManagementWorkspaceState> self(this);
    const ReportCheck guard = rmwsCheckOf(self);
    guard();
    const std::shared_ptr<ReportManagementService> keep = sharedService();
    const ReportCardListResult fresh = co_await keep->repository().listForStudent(learner.key);
    guard();
    if (!fresh.canManage)
        throw ReportActionFailure(QStringLiteral("ACCESS_DENIED"), QStringLiteral("Centre staff access is required."));
    QList<ReportCardRecord> reports;
    for (const ReportCardRecord &card : std::as_const(self->m_reports)) {
        if (!learner.owns(card))
            reports.append(card);
    }
    reports.append(fresh.items);
    self->setReports(reports);
    const std::optional<ReportCardRecord> selected = self->selection(learner);
    if (!selected)
        throw ReportActionFailure(QStringLiteral("EVALUATION_SELECTION_REQUIRED"),
                                  QStringLiteral("Choose one synced evaluation on this student\u2019s Evaluation Report "
                                                 "button first."),
                                  true);
    if (action == kGenerate) {
        self->m_sources.remove(learner.key);
        const QList<ReportSource> listed = co_await self->sources(learner);
        guard();
        std::optional<ReportSource> source;
        for (const ReportSource &candidate : listed) {
            if (candidate.synced && candidate.evaluation && candidate.evaluation->evaluationSlug == selected->sourceEvaluationSlug) {
                source = candidate;
                break;
            }
        }
        // Never another evaluation in its place.
        if (!source)
            throw ReportActionFailure(QStringLiteral("EVALUATION_NOT_FOUND"),
                                      QStringLiteral("The selected evaluation is no longer available in Zentaro. Choose "
                                                     "another; no alternative was used."));
        ReportBatchJob job{learner, type, source,
                           latestReport(learner, type, self->m_reports, source->key(), rmwsTermFilter(self->m_term),
                                        self->m_year),
                           QString()};
        jobs->append(job);
        co_return;
    }
    guard();
    QList<ReportCardRecord> qualifying;
    for (const ReportCardRecord &card : self->saved(learner, type)) {
        bool qualifies = true;
        if (readyOnly) {
            if (type != ManagedReportType::evaluation) {
                qualifies = card.isApproved();
            } else {
                const QList<ReportSource> cached = self->m_sources.value(learner.key);
                qualifies = card.hasCurrentFile()
                            && std::any_of(cached.cbegin(), cached.cend(), [&card](const ReportSource &source) {
                                   return source.synced && source.evaluation
                                          && source.evaluation->evaluationSlug == card.sourceEvaluationSlug;
                               });
            }
        }
        if (qualifies)
            qualifying.append(card);
    }
    if (qualifying.isEmpty())
        throw ReportActionFailure(QStringLiteral("REPORT_FILE_REQUIRED"),
                                  QStringLiteral("No saved report for this selection. Generate reports first."));
    for (const ReportCardRecord &card : std::as_const(qualifying))
        jobs->append(ReportBatchJob{learner, type, std::nullopt, card, self->sourceName(learner, card)});
}

QCoro::Task<> ReportManagementWorkspaceState::runJob(ReportBatchJob &job, QString action,
                                                    std::shared_ptr<bool> printCancelled)
{
    const QPointer<ReportManagementWorkspaceState> self(this);
    const ReportCheck guard = rmwsCheckOf(self);
    guard();
    const std::shared_ptr<ReportManagementService> keep = sharedService();
    if (action == kGenerate) {
        const QString term = m_term;
        const qint64 year = m_year.value_or(0);
        if (job.report && job.report->hasCurrentFile()) {
            job.message = QStringLiteral("Already saved \u2014 the existing PDF was kept.");
        } else {
            if (const std::optional<QString> problem = generationProblem(job.type, job.source))
                throw ReportActionFailure(QStringLiteral("INCOMPLETE_EVALUATION"), *problem);
            QMap<QString, QString> fields;
            if (job.source && job.source->assessment)
                fields = reportFields(*job.source->assessment);
            if (job.report) {
                for (auto it = job.report->reviewFields.cbegin(); it != job.report->reviewFields.cend(); ++it)
                    fields.insert(it.key(), it.value());
            }
            const QString title = job.report && !job.report->title.isEmpty()
                                      ? job.report->title
                                      : reportTypeLabel(job.type) + QStringLiteral(" \u00b7 ") + job.source->evaluationName;
            const ReportCardRecord made = co_await keep->generate(guard, job.report, fields, job.source, job.student,
                                                                  rmwsTermFilter(term), title, job.type, year);
            guard();
            self->replace(made);
            job.report = made;
            job.message = QStringLiteral("Generated draft. Open View & Edit and Submit to mark it Ready.");
        }
        SavedReportCardFile file;
        try {
            file = co_await keep->saveOnComputer(job.student, *job.report, guard, term, year);
        } catch (...) {
            guard();
            throw ReportActionFailure(QStringLiteral("LOCAL_EXPORT_FAILED"),
                                      QStringLiteral("The report is saved in Kestrova, but could not be saved on this "
                                                     "computer. Check free space and Documents-folder access, then "
                                                     "Generate again."));
        }
        guard();
        self->m_savedFolder = QFileInfo(file.path).absolutePath();
        job.message += QStringLiteral(" Saved on this computer: ") + QString::number(year) + QStringLiteral(" \u00b7 Term ")
                       + term + QStringLiteral(".");
        co_return;
    }
    if (!job.report || !job.report->hasFile())
        throw ReportActionFailure(QStringLiteral("REPORT_FILE_REQUIRED"),
                                  QStringLiteral("No saved PDF. Generate this report first."));
    if (job.type != ManagedReportType::evaluation && !job.report->isApproved())
        throw ReportActionFailure(QStringLiteral("REPORT_NOT_READY"),
                                  QStringLiteral("Open View & Edit and Submit this report to mark it Ready."), true);
    if (action == kShare) {
        const ReportCardRecord shared = co_await keep->repository().reviewAction(job.student.key, *job.report, false);
        guard();
        self->replace(shared);
        job.report = shared;
        job.message = QStringLiteral("Shared with this student\u2019s linked parent(s).");
        co_return;
    }
    const QByteArray bytes = co_await keep->pdf(job.student, *job.report, true);
    guard();
    const std::shared_ptr<ReportPrinter> printer = m_printer ? m_printer : ReportPrinter::standard();
    QWidget *window = self->m_host ? self->m_host->window() : nullptr;
    const bool printed = co_await ReportPrinter::printBytes(printer, bytes, job.report->effectiveFileName(), window);
    if (!printed) {
        *printCancelled = true;
        throw ReportActionFailure(QStringLiteral("PRINT_CANCELLED"),
                                  QStringLiteral("Printing was cancelled. This report was not printed."), false, true);
    }
    guard();
    job.message = QStringLiteral("The device reported printing completed.");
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
    m_stopRequested = true;
    m_runningAction.reset();
    m_canManage = false;
    m_loading = false;
    m_busy = false;
    m_message = kAccountChangedNotice;
    Q_EMIT changed();
}

#include "moc_report_management_workspace_state.cpp"
