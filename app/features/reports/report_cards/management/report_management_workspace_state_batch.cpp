/*
 * Runs Generate, Print or Share for the selected learners in two passes: prepareJob() turns each
 * learner into jobs from freshly read cards, then runJob() carries out one job at a time. The
 * passes share the job list through a shared pointer, and m_busy stays set from the first to the
 * end of the second. requestStop() and a cancelled print only set flags, which the continue
 * conditions read between items. Both steps throw on failure, and batch() merges the entries of
 * the two passes into m_lastResult.
 */
#include "features/reports/report_cards/management/report_management_workspace_state.h"

#include "features/reports/report_cards/management/report_workspace_checks.h"

#include "features/reports/report_cards/models/report_sources.h"
#include "features/reports/report_cards/report_card_pdf_preview.h"
#include "features/reports/report_cards/services/report_card_repository.h"
#include "features/reports/report_cards/services/report_management_service.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {

using report_workspace_state_detail::rmwsCheckOf;
using report_workspace_state_detail::rmwsTermFilter;

} // namespace

void ReportManagementWorkspaceState::requestStop()
{
    // Without a running action there is nothing to stop, and a repeated request would only emit
    // the same message again.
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
        // Shown only while the session still holds; after an account change the message from
        // scopeChanged() stays. Success changes nothing and emits nothing.
        if (self && self->current()) {
            self->m_message = QStringLiteral("The saved folder could not be opened. Your PDFs remain in Kestrova Reports "
                                             "in the app\u2019s Documents folder.");
            Q_EMIT self->changed();
        }
    }
}

// The action is compared as text with kGenerate and kShare, and runJob() treats anything else as
// printing. The call returns silently while another action is busy or a submission is pending.
QCoro::Task<> ReportManagementWorkspaceState::batch(QString action)
{
    // 1.
    if (m_busy || anyPending())
        co_return;
    // 2.
    if (action == kGenerate) {
        // Exactly one digit from 1 to 4: "3" passes, "10" and an empty term do not. The years 1900
        // and 2200 are still accepted. Print and Share skip this test and can run without filters.
        // It comes before m_busy is set, so returning here leaves nothing to undo.
        static const QRegularExpression kTerm(QStringLiteral("^[1-4]$"));
        if (!kTerm.match(m_term).hasMatch() || !m_year || *m_year < 1900 || *m_year > 2200) {
            m_message = QStringLiteral("Choose Term 1\u20134 and a year above before generating reports on this computer.");
            Q_EMIT changed();
            co_return;
        }
    }
    // 3.
    const bool readyOnly = m_readyOnly;
    // Both values are copied before the first wait, so changing the type or the selection during
    // the run does not alter it.
    const ManagedReportType type = m_type;
    QList<ReportStudent> learners;
    // Walks the filtered list rather than the set: the jobs follow the order on screen, and
    // selected learners hidden by the query are left out.
    for (const ReportStudent &learner : shown()) {
        if (m_selected.contains(learner.key))
            learners.append(learner);
    }
    // 4.
    m_busy = true;
    // A flag left over from an earlier stopped run would end this one before its first learner.
    m_stopRequested = false;
    m_runningAction = action;
    m_message = QStringLiteral("Preparing ") + action + QStringLiteral(" for ") + QString::number(learners.size())
                + QStringLiteral(" students\u2026");
    m_lastResult.reset();
    // Only Generate saves files here, so Print and Share leave the folder of the last saved report
    // available.
    if (action == kGenerate)
        m_savedFolder.reset();
    Q_EMIT changed();

    const QPointer<ReportManagementWorkspaceState> self(this);
    const auto keepGoing = [self] { return self && self->current() && !self->m_stopRequested; };
    // Phase 1: the jobs.
    auto jobs = std::make_shared<QList<ReportBatchJob>>();
    // One learner can yield no job, one or several, so the full job list is built before any
    // report is touched.
    const ReportBatchResult prepared = co_await runReportBatch(
        learners,
        [self, action, type, readyOnly, jobs](ReportStudent &learner) -> QCoro::Task<> {
            if (!self)
                throw SessionChangedError();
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
    // A stop during preparation does not return early: the jobs made so far still go to this pass,
    // whose continue condition is then already false.
    const ReportBatchResult ran = co_await runReportBatch(
        *jobs,
        [self, action, printCancelled](ReportBatchJob &job) -> QCoro::Task<> {
            if (!self)
                throw SessionChangedError();
            co_await self->runJob(job, action, printCancelled);
        },
        [action](const ReportBatchJob &job) { return job.identity(action); },
        [self, printCancelled] { return self && self->current() && !*printCancelled && !self->m_stopRequested; },
        [self, action](const ReportBatchEntry &entry) {
            // Progress must not overwrite the message that scopeChanged() has set.
            if (!self || !self->current())
                return;
            // Once a stop is requested, the stopping text stays in place of the next report's
            // name.
            self->m_message = self->m_stopRequested ? kStopping
                                                    : action + QStringLiteral(": ") + entry.identity.studentName
                                                          + QStringLiteral(" \u00b7 ") + entry.identity.sourceName;
            Q_EMIT self->changed();
        },
        [self, printCancelled]() -> std::optional<QString> {
            // Tested first, so the user's stop is the reason given even if printing was cancelled
            // as well.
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
    // Learners prepared successfully are left out, because their jobs bring their own entries.
    // With three learners, one failing preparation and two giving a job each, the failure comes
    // first and the entries of the two jobs follow.
    for (const ReportBatchEntry &entry : prepared.entries) {
        if (entry.status != ReportBatchStatus::succeeded)
            result.entries.append(entry);
    }
    result.entries.append(ran.entries);
    // m_stopRequested is left as it is: the summary below reads it to start with "Stopped", and
    // the next batch clears it.
    m_busy = false;
    m_runningAction.reset();
    m_lastResult = result;
    m_message = (m_stopRequested ? QStringLiteral("Stopped") : action) + QStringLiteral(" \u2014 ") + result.message();
    Q_EMIT changed();
}

// Brings one learner's data up to date and appends the resulting jobs, or throws the reason why
// there are none. The parameters are taken by value or shared pointer because the coroutine
// suspends.
QCoro::Task<> ReportManagementWorkspaceState::prepareJob(ReportStudent learner, QString action, ManagedReportType type,
                                                        bool readyOnly, std::shared_ptr<QList<ReportBatchJob>> jobs)
{
    const QPointer<ReportManagementWorkspaceState> self(this);
    // The code below uses self straight after guard() without testing it, so the guard has to
    // throw once the state is gone and must follow each wait.
    const ReportCheck guard = rmwsCheckOf(self);
    guard();
    const std::shared_ptr<ReportManagementService> keep = sharedService();
    const ReportCardListResult fresh = co_await keep->repository().listForStudent(learner.key);
    guard();
    // Asked again for each learner, since rights may have changed after the list was loaded.
    if (!fresh.canManage)
        throw ReportActionFailure(QStringLiteral("ACCESS_DENIED"), QStringLiteral("Centre staff access is required."));
    QList<ReportCardRecord> reports;
    // Swaps only this learner's cards: of 10 cards with 3 owned by the learner, 7 stay, and 4
    // fresh ones make 11. A card missing from the fresh answer disappears from the list.
    for (const ReportCardRecord &card : std::as_const(self->m_reports)) {
        if (!learner.owns(card))
            reports.append(card);
    }
    reports.append(fresh.items);
    // Also resets the per-learner index, so that selection() below works on the fresh cards.
    self->setReports(reports);
    const std::optional<ReportCardRecord> selected = self->selection(learner);
    if (!selected)
        throw ReportActionFailure(QStringLiteral("EVALUATION_SELECTION_REQUIRED"),
                                  QStringLiteral("Choose one synced evaluation on this student\u2019s Evaluation Report "
                                                 "button first."),
                                  true);
    if (action == kGenerate) {
        // Dropped from the cache so that sources() asks the service again instead of returning an
        // older list.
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
        // An existing report of this source goes into the job, and runJob() keeps or regenerates
        // it rather than starting without one. The last field, the source name, stays empty
        // because the source itself is included.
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
                // Looks only at cached sources and fetches nothing. With none cached the card does
                // not qualify, unlike in ready(), which then accepts the recorded slug.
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
    // Thrown rather than returned, so that the learner shows up in the result with a reason.
    if (qualifying.isEmpty())
        throw ReportActionFailure(QStringLiteral("REPORT_FILE_REQUIRED"),
                                  QStringLiteral("No saved report for this selection. Generate reports first."));
    // Each saved report becomes its own job, so a learner with three gets three entries. Print and
    // Share work from the card, so no source is attached, only its name.
    for (const ReportCardRecord &card : std::as_const(qualifying))
        jobs->append(ReportBatchJob{learner, type, std::nullopt, card, self->sourceName(learner, card)});
}

// Results are written into the job: batch() reads its message afterwards. The code after the
// Generate branch serves Share and Print.
QCoro::Task<> ReportManagementWorkspaceState::runJob(ReportBatchJob &job, QString action,
                                                    std::shared_ptr<bool> printCancelled)
{
    const QPointer<ReportManagementWorkspaceState> self(this);
    const ReportCheck guard = rmwsCheckOf(self);
    guard();
    const std::shared_ptr<ReportManagementService> keep = sharedService();
    if (action == kGenerate) {
        // Copied before the waits, so the generated report, the saved file and the message agree
        // even if the filters change meanwhile.
        const QString term = m_term;
        const qint64 year = m_year.value_or(0);
        // A report with a current file is not generated again but is still saved below, so running
        // Generate again after a failed save can go straight to saving.
        if (job.report && job.report->hasCurrentFile()) {
            job.message = QStringLiteral("Already saved \u2014 the existing PDF was kept.");
        } else {
            if (const std::optional<QString> problem = generationProblem(job.type, job.source))
                throw ReportActionFailure(QStringLiteral("INCOMPLETE_EVALUATION"), *problem);
            QMap<QString, QString> fields;
            if (job.source && job.source->assessment)
                fields = reportFields(*job.source->assessment);
            // Applied after the assessment's fields, so reviewed text wins: if both have the same
            // key, insert() replaces the assessment's value, and keys found only there remain.
            if (job.report) {
                for (auto it = job.report->reviewFields.cbegin(); it != job.report->reviewFields.cend(); ++it)
                    fields.insert(it.key(), it.value());
            }
            // An existing title is kept. The fallback reads the source, which a Generate job has
            // because prepareJob() throws without one.
            const QString title = job.report && !job.report->title.isEmpty()
                                      ? job.report->title
                                      : reportTypeLabel(job.type) + QStringLiteral(" \u00b7 ") + job.source->evaluationName;
            const ReportCardRecord made = co_await keep->generate(guard, job.report, fields, job.source, job.student,
                                                                  rmwsTermFilter(term), title, job.type, year);
            guard();
            // Put into the list before the local save, so the new report is there even if saving
            // on this computer fails.
            self->replace(made);
            job.report = made;
            job.message = QStringLiteral("Generated draft. Open View & Edit and Submit to mark it Ready.");
        }
        SavedReportCardFile file;
        try {
            file = co_await keep->saveOnComputer(job.student, *job.report, guard, term, year);
        } catch (...) {
            // Runs first so that an account change during the save is reported as such and not as
            // a disk problem.
            guard();
            throw ReportActionFailure(QStringLiteral("LOCAL_EXPORT_FAILED"),
                                      QStringLiteral("The report is saved in Kestrova, but could not be saved on this "
                                                     "computer. Check free space and Documents-folder access, then "
                                                     "Generate again."));
        }
        guard();
        // Each successful save overwrites the folder, so openSavedFolder() opens that of the last
        // one.
        self->m_savedFolder = QFileInfo(file.path).absolutePath();
        job.message += QStringLiteral(" Saved on this computer: ") + QString::number(year) + QStringLiteral(" \u00b7 Term ")
                       + term + QStringLiteral(".");
        co_return;
    }
    if (!job.report || !job.report->hasFile())
        throw ReportActionFailure(QStringLiteral("REPORT_FILE_REQUIRED"),
                                  QStringLiteral("No saved PDF. Generate this report first."));
    // Evaluation reports need no approval here. Without ready-only, prepareJob() lets unapproved
    // cards of the other types through, so they are stopped at this point.
    if (job.type != ManagedReportType::evaluation && !job.report->isApproved())
        throw ReportActionFailure(QStringLiteral("REPORT_NOT_READY"),
                                  QStringLiteral("Open View & Edit and Submit this report to mark it Ready."), true);
    if (action == kShare) {
        const ReportCardRecord shared = co_await keep->repository().reviewAction(job.student.key, *job.report, false);
        guard();
        // The returned card replaces the old one, so the list reflects the sharing without another
        // load.
        self->replace(shared);
        job.report = shared;
        job.message = QStringLiteral("Shared with this student\u2019s linked parent(s).");
        co_return;
    }
    const QByteArray bytes = co_await keep->pdf(job.student, *job.report, true);
    guard();
    const std::shared_ptr<ReportPrinter> printer = m_printer ? m_printer : ReportPrinter::standard();
    // The host may be absent or already destroyed, in which case printing gets no parent window.
    QWidget *window = self->m_host ? self->m_host->window() : nullptr;
    const bool printed = co_await ReportPrinter::printBytes(printer, bytes, job.report->effectiveFileName(), window);
    // The shared flag must be set before the throw: it ends the second pass and gives the
    // remaining jobs the "print queue was cancelled" reason.
    if (!printed) {
        *printCancelled = true;
        throw ReportActionFailure(QStringLiteral("PRINT_CANCELLED"),
                                  QStringLiteral("Printing was cancelled. This report was not printed."), false, true);
    }
    // After an account change during printing, this throws before the success message is set.
    guard();
    job.message = QStringLiteral("The device reported printing completed.");
}
