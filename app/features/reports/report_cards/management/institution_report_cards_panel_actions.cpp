/*
 * Runs the library's report operations as coroutines: each copies what it needs out of the panel,
 * awaits the repository, file service or cache, and comes back to the panel only if it still
 * exists. Preview, share, download and print get their bytes from downloadBinary, which tries the
 * device's PDF cache before the network. Most operations hand their work to reported, which shows
 * progress and turns the outcome into one closing message; preview and single delete do this
 * themselves. Status changes and deletions go to the repository first, then into the centre's
 * saved list, and end by loading the list again.
 */
#include "features/reports/report_cards/management/institution_report_cards_panel.h"

#include "core/app_exception.h"
#include "core/async.h"
#include "features/reports/report_cards/services/institution_reports.h"
#include "features/reports/report_cards/services/report_card_file_service.h"
#include "features/reports/report_cards/services/report_card_repository.h"
#include "kit/shared/dashboard/dashboard_confirm.h"
#include "platform/routing/navigator.h"

#include <QPointer>

namespace {

// Tests the leading signature only, so a cached entry that is empty, cut to "%PD" or holding an
// HTML page is refused, while a file damaged further on still passes.
bool isPdf(const QByteArray &bytes)
{
    return bytes.size() >= 4 && bytes.startsWith("%PDF");
}

} // namespace

// Gives the PDF bytes of one report, from the cache if possible and otherwise by download. Errors
// of the download reach the caller; errors of the cached-bytes read and write do not. The record
// is taken by value because the coroutine still reads it after suspending.
QCoro::Task<ReportCardBinaryFile> InstitutionReportCardsPanel::downloadBinary(ReportCardRecord report)
{
    // The members are copied before the first co_await. The panel may be destroyed or given
    // another franchise id while this waits, so nothing below that point reads a member.
    const std::shared_ptr<ReportCardRepository> repository = m_repository;
    const std::shared_ptr<ReportCardFileService> files = m_files;
    const QString franchiseId = m_franchiseId;
    const ReportCardCache cache = co_await ReportCardCache::forStudent(report.studentSlug);
    // Without a scope the PDF cache is neither read nor written, and every call downloads.
    const std::optional<QString> scope = cache.scope();
    const QString owner = pdfOwnerKey(scope, franchiseId, report.studentSlug);
    const QString fileKey = pdfFileKey(report);
    if (scope) {
        std::optional<QByteArray> cached;
        try {
            cached = co_await files->loadCachedBytes(fileKey, owner);
        } catch (...) {
            // A failed read counts as a miss, so the download below still runs.
            cached.reset();
        }
        if (cached && isPdf(*cached)) {
            // The cache returns bytes without a name, so the name comes from the record: a missing
            // or blank one such as "  " becomes "ReportCard.pdf", any other is used untrimmed.
            const QString name = report.fileName && !report.fileName->trimmed().isEmpty()
                                     ? *report.fileName
                                     : QStringLiteral("ReportCard.pdf");
            co_return ReportCardBinaryFile{name, *cached};
        }
    }
    // The limit of 8000 ms covers this download alone, not the cache steps around it. In a bulk
    // operation it starts afresh for each report.
    ReportCardBinaryFile file = co_await withTimeLimit(repository->downloadPdf(report.id, report.studentSlug),
                                                       kDownloadLimit, QStringLiteral("Report card download"));
    if (scope) {
        try {
            co_await files->cacheDownloadedFile(file, fileKey, owner);
        } catch (...) {
            // The preview still opens; only the offline copy is missing.
        }
    }
    co_return file;
}

// Downloads first and opens the page only once the bytes are there, so a failure leaves the user
// in the library with a message. It does not go through reported, because success here ends in a
// page, not in a message.
QCoro::Task<> InstitutionReportCardsPanel::openPreview(ReportCardRecord report)
{
    // A QPointer turns null when the panel is destroyed, which makes it the test for whether the
    // panel may be touched after a wait.
    const QPointer<InstitutionReportCardsPanel> self(this);
    say(QStringLiteral("Loading report preview..."));
    ReportCardBinaryFile file;
    try {
        file = co_await downloadBinary(report);
    } catch (...) {
        if (self) {
            self->hush();
            self->say(QStringLiteral("Could not open report card: ") + describeError(std::current_exception()));
        }
        co_return;
    }
    if (!self)
        co_return;
    self->hush();
    Navigator *navigator = Navigator::of(self);
    if (!navigator)
        co_return;
    // A blank title falls back to the label of the report's type.
    const QString title = report.title.trimmed().isEmpty() ? typeLabel(report.reportType) : report.title;
    // The page's callbacks hold the guarded pointer and their own copy of the record, so they do
    // nothing if the panel has gone by the time they are chosen.
    auto *page = new InstitutionReportPdfPreviewScreen(
        title, file.fileName, file.bytes,
        [self, report]() -> QCoro::Task<> {
            if (self)
                co_await self->downloadReport(report);
        },
        [self, report]() -> QCoro::Task<> {
            if (self)
                co_await self->shareReport(report);
        },
        nullptr, m_printer);
    co_await navigator->push(page);
}

// The parameters are taken by value on purpose. The work lambdas are coroutines, and their
// captures live in the lambda object, not in the coroutine's own frame; keeping that object in
// `work` here holds the captures alive until the work finishes.
QCoro::Task<> InstitutionReportCardsPanel::reported(QString progress, QString failure, Work work)
{
    const QPointer<InstitutionReportCardsPanel> self(this);
    say(progress);
    std::optional<QString> success;
    try {
        success = co_await work();
    } catch (...) {
        if (self) {
            self->hush();
            self->say(failure + describeError(std::current_exception()));
        }
        co_return;
    }
    // A panel that went meanwhile, or work that ended it, shows nothing more.
    if (!self || !success)
        co_return;
    // The progress message is taken down before the result goes up. An empty success text stops
    // after that, as share and print want, since they have already shown something of their own.
    self->hush();
    if (!success->isEmpty())
        self->say(*success);
}

// The file is saved before sharing because shareFile takes a path, not bytes.
QCoro::Task<> InstitutionReportCardsPanel::shareReport(ReportCardRecord report)
{
    const QPointer<InstitutionReportCardsPanel> self(this);
    const std::shared_ptr<ReportCardFileService> files = m_files;
    co_await reported(QStringLiteral("Preparing report card to share..."), QStringLiteral("Could not share report card: "),
                      [self, files, report]() -> QCoro::Task<std::optional<QString>> {
                          const ReportCardBinaryFile file = co_await self->downloadBinary(report);
                          const SavedReportCardFile saved = co_await files->saveDownloadedFile(file);
                          if (!self)
                              co_return std::nullopt;
                          // Progress is cleared before the share step starts, so it does not stay
                          // up while that is awaited. The later hush in reported then comes
                          // second.
                          self->hush();
                          const QString text = report.title.trimmed();
                          // A blank title is passed as no text at all; otherwise the title goes
                          // through untrimmed.
                          co_await files->shareFile(saved.path,
                                                    text.isEmpty() ? std::nullopt : std::optional<QString>(report.title),
                                                    self->window());
                          co_return QString();
                      });
}

QCoro::Task<> InstitutionReportCardsPanel::downloadReport(ReportCardRecord report)
{
    const QPointer<InstitutionReportCardsPanel> self(this);
    const std::shared_ptr<ReportCardFileService> files = m_files;
    co_await reported(QStringLiteral("Downloading report card..."), QStringLiteral("Could not download report card: "),
                      [self, files, report]() -> QCoro::Task<std::optional<QString>> {
                          // From here on only the file service is used, so the save completes even
                          // if the panel goes away during the download; reported then drops the
                          // message.
                          const ReportCardBinaryFile file = co_await self->downloadBinary(report);
                          const SavedReportCardFile saved = co_await files->saveDownloadedFile(file);
                          co_return QStringLiteral("Saved ") + saved.fileName + QStringLiteral(" to this device.");
                      });
}

QCoro::Task<> InstitutionReportCardsPanel::printReport(ReportCardRecord report)
{
    const QPointer<InstitutionReportCardsPanel> self(this);
    // The system printer stands in when none was set. The lambda shares ownership, so the printer
    // lasts through the job even if setPrinter replaces it.
    std::shared_ptr<ReportPrinter> printer = m_printer ? m_printer : std::make_shared<SystemReportPrinter>();
    co_await reported(QStringLiteral("Preparing report card to print..."), QStringLiteral("Could not print report card: "),
                      [self, printer, report]() -> QCoro::Task<std::optional<QString>> {
                          const ReportCardBinaryFile file = co_await self->downloadBinary(report);
                          if (!self)
                              co_return std::nullopt;
                          self->hush();
                          co_await ReportPrinter::printBytes(printer, file.bytes, file.fileName,
                                                             QPointer<QWidget>(self.data()));
                          co_return QString();
                      });
}

QCoro::Task<> InstitutionReportCardsPanel::updateReportStatus(ReportCardRecord report, QString status,
                                                              bool visibleToParents)
{
    const QPointer<InstitutionReportCardsPanel> self(this);
    const std::shared_ptr<ReportCardRepository> repository = m_repository;
    // The key is fixed at the start, so a switch to another franchise during the wait cannot send
    // this change into the other centre's saved list.
    const QString key = centreCacheKey(m_franchiseId);
    co_await reported(QStringLiteral("Updating report card..."), QStringLiteral("Could not update report card: "),
                      [self, repository, key, report, status, visibleToParents]() -> QCoro::Task<std::optional<QString>> {
                          // The cache is opened before the update, so a failure to open it ends
                          // the work with the report unchanged.
                          const ReportCardCache cache = co_await ReportCardCache::forStudent(key);
                          const ReportCardRecord updated = co_await repository->update(
                              report.id, report.studentSlug, std::nullopt, status, std::nullopt, std::nullopt,
                              visibleToParents);
                          // Reached only once the repository has accepted the update, and it
                          // stores the record that came back, not the one passed in. It runs
                          // before the panel check, so the saved list is corrected even when the
                          // panel has gone.
                          co_await rememberInstitutionReportChange(cache, updated);
                          if (!self)
                              co_return std::nullopt;
                          self->refresh();
                          co_return QStringLiteral("Report card updated.");
                      });
}

QCoro::Task<> InstitutionReportCardsPanel::deleteReport(ReportCardRecord report)
{
    const QPointer<InstitutionReportCardsPanel> self(this);
    const std::shared_ptr<ReportCardRepository> repository = m_repository;
    const std::shared_ptr<DashboardConfirm> confirm = m_confirm;
    const QString key = centreCacheKey(m_franchiseId);
    const QString title = report.title.trimmed().isEmpty() ? QStringLiteral("this report") : report.title;
    // Nothing is shown or changed until the answer arrives. The local shared pointer keeps the
    // dialog helper alive while the question is open.
    const bool yes = co_await confirm->confirm(
        QStringLiteral("Delete Reading Report?"),
        QStringLiteral("Delete \"%1\"? This removes the saved PDF too.").arg(title), QStringLiteral("Cancel"),
        QStringLiteral("Delete"));
    if (!yes || !self)
        co_return;
    self->say(QStringLiteral("Deleting reading report..."));
    try {
        const ReportCardCache cache = co_await ReportCardCache::forStudent(key);
        co_await repository->deleteCard(report.id, report.studentSlug);
        // The trailing true is passed only for deletions; the update paths leave it out.
        co_await rememberInstitutionReportChange(cache, report, true);
        if (!self)
            co_return;
        // The id is dropped from the selection here because, unlike the bulk operations, this one
        // leaves selection mode and the other selected ids as they were.
        self->m_selection.remove(report.id);
        self->refresh();
        self->hush();
        self->say(QStringLiteral("Reading report deleted."));
    } catch (...) {
        if (self) {
            self->hush();
            self->say(QStringLiteral("Could not delete reading report: ") + describeError(std::current_exception()));
        }
    }
}

// Updates the reports one after another. `success` is appended directly to the count, so it must
// bring its own leading space: 3 with " reports published." gives "3 reports published."
QCoro::Task<> InstitutionReportCardsPanel::bulkUpdateStatus(QList<ReportCardRecord> reports, QString status,
                                                            QString success, bool visibleToParents)
{
    if (reports.isEmpty())
        co_return;
    const QPointer<InstitutionReportCardsPanel> self(this);
    const std::shared_ptr<ReportCardRepository> repository = m_repository;
    const QString key = centreCacheKey(m_franchiseId);
    const qsizetype n = reports.size();
    co_await reported(QStringLiteral("Updating %1 report cards...").arg(n),
                      QStringLiteral("Could not update selected reports: "),
                      [self, repository, key, reports, status, visibleToParents, n,
                       success]() -> QCoro::Task<std::optional<QString>> {
                          const ReportCardCache cache = co_await ReportCardCache::forStudent(key);
                          for (const ReportCardRecord &report : reports) {
                              const ReportCardRecord updated =
                                  co_await repository->update(report.id, report.studentSlug, std::nullopt, status,
                                                              std::nullopt, std::nullopt, visibleToParents);
                              // Each change is remembered before the next update starts. If the
                              // third of five throws, the first two are already in the saved list,
                              // the last two are not tried, and selection mode stays on.
                              co_await rememberInstitutionReportChange(cache, updated);
                          }
                          if (!self)
                              co_return std::nullopt;
                          self->endSelecting();
                          co_return QString::number(n) + success;
                      });
}

QCoro::Task<> InstitutionReportCardsPanel::downloadSelected(QList<ReportCardRecord> reports)
{
    if (reports.isEmpty())
        co_return;
    const QPointer<InstitutionReportCardsPanel> self(this);
    const std::shared_ptr<ReportCardFileService> files = m_files;
    const qsizetype n = reports.size();
    co_await reported(QStringLiteral("Downloading %1 report cards...").arg(n),
                      QStringLiteral("Could not download selected reports: "),
                      [self, files, reports, n]() -> QCoro::Task<std::optional<QString>> {
                          for (const ReportCardRecord &report : reports) {
                              // Tested on every pass, since downloadBinary is called on the panel
                              // and each wait may outlast it. Files saved by then stay saved.
                              if (!self)
                                  co_return std::nullopt;
                              co_await files->saveDownloadedFile(co_await self->downloadBinary(report));
                          }
                          co_return n == 1 ? QStringLiteral("Reading report downloaded.")
                                           : QStringLiteral("%1 reading reports downloaded.").arg(n);
                      });
}

QCoro::Task<> InstitutionReportCardsPanel::shareSelected(QList<ReportCardRecord> reports)
{
    if (reports.isEmpty())
        co_return;
    const QPointer<InstitutionReportCardsPanel> self(this);
    const std::shared_ptr<ReportCardFileService> files = m_files;
    co_await reported(QStringLiteral("Preparing %1 reports to share...").arg(reports.size()),
                      QStringLiteral("Could not share selected reports: "),
                      [self, files, reports]() -> QCoro::Task<std::optional<QString>> {
                          // Every file is downloaded and saved before the first is offered, so a
                          // failure on any report means none is shared.
                          QStringList paths;
                          for (const ReportCardRecord &report : reports) {
                              if (!self)
                                  co_return std::nullopt;
                              paths.append((co_await files->saveDownloadedFile(co_await self->downloadBinary(report))).path);
                          }
                          if (!self)
                              co_return std::nullopt;
                          self->hush();
                          // The desktop share sheet takes one file at a time: the saved files are offered in turn.
                          for (const QString &path : paths) {
                              // Each share may wait on the user, so the panel is tested again
                              // before its window is used for the next file.
                              if (!self)
                                  co_return std::nullopt;
                              co_await files->shareFile(path, QStringLiteral("Reading reports"), self->window());
                          }
                          co_return QString();
                      });
}

QCoro::Task<> InstitutionReportCardsPanel::deleteSelected(QList<ReportCardRecord> reports)
{
    if (reports.isEmpty())
        co_return;
    const QPointer<InstitutionReportCardsPanel> self(this);
    const std::shared_ptr<ReportCardRepository> repository = m_repository;
    const std::shared_ptr<DashboardConfirm> confirm = m_confirm;
    const QString key = centreCacheKey(m_franchiseId);
    const qsizetype n = reports.size();
    // The second placeholder takes only the plural ending: 1 gives "1 selected reading report?", 3
    // gives "3 selected reading reports?".
    const bool yes = co_await confirm->confirm(
        QStringLiteral("Delete selected reports?"),
        QStringLiteral("Delete %1 selected reading report%2? This removes the saved PDFs too.")
            .arg(n)
            .arg(n == 1 ? QString() : QStringLiteral("s")),
        QStringLiteral("Cancel"), QStringLiteral("Delete"));
    if (!yes || !self)
        co_return;
    co_await self->reported(QStringLiteral("Deleting %1 report cards...").arg(n),
                            QStringLiteral("Could not delete selected reports: "),
                            [self, repository, key, reports, n]() -> QCoro::Task<std::optional<QString>> {
                                const ReportCardCache cache = co_await ReportCardCache::forStudent(key);
                                for (const ReportCardRecord &report : reports) {
                                    co_await repository->deleteCard(report.id, report.studentSlug);
                                    // Remembered report by report, so after a failure midway the
                                    // saved list already lacks those deleted so far.
                                    co_await rememberInstitutionReportChange(cache, report, true);
                                }
                                if (!self)
                                    co_return std::nullopt;
                                self->endSelecting();
                                co_return n == 1 ? QStringLiteral("Reading report deleted.")
                                                 : QStringLiteral("%1 reading reports deleted.").arg(n);
                            });
}

// Called only after every report in a bulk status change or delete has succeeded; bulk download
// and share leave the selection as it is. The selection is emptied before refresh(), so the reload
// starts without ids of deleted reports.
void InstitutionReportCardsPanel::endSelecting()
{
    m_selection.clear();
    m_selecting = false;
    refresh();
}
