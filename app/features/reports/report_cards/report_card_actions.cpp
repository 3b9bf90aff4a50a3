/*
 * Runs the actions on a student's shared report cards, from opening, downloading and sharing to
 * deleting, reviewing and changing status, and gathers the student and centre details the review
 * dialog needs. The list's callbacks start coroutines that await the repository, the file service
 * or a dialog and then report the outcome. The screen can be destroyed while a coroutine is
 * suspended, so what is needed later is copied to locals first, and the screen is reached
 * afterwards through a checked QPointer. A successful delete or status update invalidates the
 * provider entry for the slug.
 */
#include "features/reports/report_cards/report_card_screen_state.h"
#include "kit/ui/kestrova_copy.h"

#include "core/app_exception.h"
#include "core/async.h"
#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "backend/session/session_scope_changes.h"
#include "features/reports/report_cards/management/report_review_dialog.h"
#include "features/reports/report_cards/report_card_dialogs.h"
#include "features/reports/report_cards/report_card_pdf_preview.h"
#include "features/reports/report_cards/report_card_shared_reports.h"
#include "features/reports/report_cards/services/report_card_repository.h"
#include "features/reports/report_cards/services/report_management_service.h"
#include "features/players/identity/player_portrait.h"
#include "core/utils/json_read.h"

#include <QWidget>

namespace {
// The first key present in the row, an empty text counting.
std::optional<QString> presentText(const std::optional<QVariantMap> &row, const char *key)
{
    // A missing row, a missing key, an invalid value and a null value all count as absent, which
    // lets callers fall through to another key. An empty text passes these checks and so stops
    // such a search.
    if (!row || !row->contains(QLatin1String(key)) || !row->value(QLatin1String(key)).isValid()
        || row->value(QLatin1String(key)).isNull())
        return std::nullopt;
    return textOf(row->value(QLatin1String(key)));
}

// What a preview button does once the report card screen is gone.
QCoro::Task<> previewActionWithoutScreen()
{
    // Finishes at once; it gives the preview's callbacks a task to return when the screen pointer
    // is null.
    co_return;
}

// The offline preview's "Download": the saved copy opens in the desktop's PDF viewer.
QCoro::Task<> openCachedReportCard(std::shared_ptr<ReportCardFileService> files, QString cardId, QString slug)
{
    // Looked up at each press instead of being captured as a path. When no copy is found the press
    // does nothing.
    const std::optional<SavedReportCardFile> cached = co_await files->loadCachedFile(cardId, slug);
    if (cached)
        co_await files->openFile(cached->path);
}

// Runs without the screen state: the shared pointer keeps the file service alive for the whole
// coroutine, and the parent reads as null once that widget is destroyed.
QCoro::Task<> shareCachedReportCard(std::shared_ptr<ReportCardFileService> files, QString cardId, QString slug,
                                    QPointer<QWidget> parent)
{
    const std::optional<SavedReportCardFile> cached = co_await files->loadCachedFile(cardId, slug);
    if (cached)
        co_await files->shareFile(cached->path, std::nullopt, parent);
}
} // namespace

// Each callback holds a QPointer instead of a bare this, because the returned bundle can outlive
// the screen state; from then on a press does nothing. The coroutines are launched, not awaited,
// since the callbacks themselves return nothing.
SharedReportActions ReportCardScreenState::sharedReportActions()
{
    SharedReportActions actions;
    const QPointer<ReportCardScreenState> self(this);
    actions.updateReportCardInfo = [self]() {
        if (self)
            ErrorZone::launch(self->updateReportCardInfoAndGenerateReadingReport(), self);
    };
    actions.generateReadingReport = [self]() {
        if (self)
            ErrorZone::launch(self->generateKestrovaReadingReport(), self);
    };
    actions.generateSkillsTest = [self]() {
        if (self)
            ErrorZone::launch(self->generateKestrovaReadingSkillsTest(), self);
    };
    actions.generateFromZentaro = [self]() {
        if (self)
            ErrorZone::launch(self->generatePdfFromZentaro(), self);
    };
    // The caller passes the cards it lists; the delete coroutine narrows them to the ones whose
    // ids are selected in this state.
    actions.deleteSelected = [self](QList<ReportCardRecord> listed) {
        if (self)
            ErrorZone::launch(self->deleteSelectedSharedReports(listed), self);
    };
    actions.open = [self](ReportCardRecord card) {
        if (self)
            ErrorZone::launch(self->openSharedReportCard(card), self);
    };
    actions.download = [self](ReportCardRecord card) {
        if (self)
            ErrorZone::launch(self->downloadSharedReportCardToDevice(card), self);
    };
    actions.review = [self](ReportCardRecord card) {
        if (self)
            ErrorZone::launch(self->reviewOriginalReport(card), self);
    };
    actions.updateStatus = [self](ReportCardRecord card, QString status, bool visible) {
        if (self)
            ErrorZone::launch(self->updateSharedReportStatus(card, status, visible), self);
    };
    actions.share = [self](ReportCardRecord card) {
        if (self)
            ErrorZone::launch(self->shareSharedReportCard(card), self);
    };
    actions.remove = [self](ReportCardRecord card) {
        if (self)
            ErrorZone::launch(self->deleteSharedReportCard(card), self);
    };
    return actions;
}

// Without a navigator for the host no message shows, and the calling action simply carries on.
void ReportCardScreenState::showBusySnackBar(const QString &message) const
{
    if (Navigator *navigator = Navigator::of(m_host))
        navigator->showBusySnackBar(message);
}

void ReportCardScreenState::hideSnackBar() const
{
    if (Navigator *navigator = Navigator::of(m_host))
        navigator->clearSnackBars();
}

// The provider is keyed by slug, so the entry of this student is the one that is invalidated.
void ReportCardScreenState::refreshSharedReportCards()
{
    sharedReportCardsProvider().invalidate(m_slug);
}

// Uses the file the caller already has, as the preview does, and downloads it otherwise. Errors
// from the download or the save pass through to the awaiting action, which turns them into a
// message.
QCoro::Task<SavedReportCardFile> ReportCardScreenState::downloadSharedReportCard(ReportCardRecord card,
                                                                                std::optional<ReportCardBinaryFile> file)
{
    // Copied before the first suspension: after it this object may be gone, so the rest of the
    // coroutine uses locals and parameters alone.
    const std::shared_ptr<ReportCardRepository> repository = m_repository;
    const std::shared_ptr<ReportCardFileService> files = m_fileService;
    const QString slug = m_slug;
    if (!file)
        file = co_await repository->downloadPdf(card.id, slug);
    co_return co_await files->saveDownloadedFile(*file);
}

// The preview passes its file with showBusy false, so nothing is downloaded again and no busy
// message appears. Without a file the card is downloaded first.
QCoro::Task<> ReportCardScreenState::shareSharedReportCard(ReportCardRecord card, std::optional<ReportCardBinaryFile> binary,
                                                           bool showBusy)
{
    const QPointer<ReportCardScreenState> self(this);
    const std::shared_ptr<ReportCardFileService> files = m_fileService;
    if (showBusy)
        showBusySnackBar(copy().text(QStringLiteral("reportCard.preparingShare")));
    try {
        const SavedReportCardFile saved = co_await downloadSharedReportCard(card, binary);
        // Leaving the screen during the download ends the action here, before anything is shared.
        if (!self || !self->isShown())
            co_return;
        self->hideSnackBar();
        co_await files->shareFile(saved.path, card.title, self->m_host);
    } catch (...) {
        // The error text comes from the exception being handled, so std::current_exception() has
        // to be called inside this handler.
        if (self && self->isShown())
            self->showMessage(self->copy().text(QStringLiteral("reportCard.shareFailed"),
                                                {{QStringLiteral("error"), describeError(std::current_exception())}}));
    }
}

QCoro::Task<> ReportCardScreenState::downloadSharedReportCardToDevice(ReportCardRecord card,
                                                                      std::optional<ReportCardBinaryFile> binary,
                                                                      bool showBusy)
{
    const QPointer<ReportCardScreenState> self(this);
    if (showBusy)
        showBusySnackBar(copy().text(QStringLiteral("reportCard.downloading")));
    // Declared outside the try block so that the dialog can be shown after it; an error from that
    // dialog is then not reported as a failed download.
    QString path;
    try {
        const SavedReportCardFile saved = co_await downloadSharedReportCard(card, binary);
        path = saved.path;
    } catch (...) {
        if (self && self->isShown())
            self->showMessage(self->copy().text(QStringLiteral("reportCard.downloadFailed"),
                                                {{QStringLiteral("error"), describeError(std::current_exception())}}));
        co_return;
    }
    if (!self || !self->isShown())
        co_return;
    self->hideSnackBar();
    co_await self->showSavedFileDialog(path);
}

QCoro::Task<> ReportCardScreenState::showSavedFileDialog(QString path)
{
    if (!isShown())
        co_return;
    // Held across the wait, as the dialog may stay open longer than this screen state lives.
    const std::shared_ptr<ReportCardDialogs> dialogs = m_dialogs;
    const std::shared_ptr<ReportCardFileService> files = m_fileService;
    const KestrovaCopy copy = this->copy();
    const bool reveal = co_await dialogs->inform(
        copy.text(QStringLiteral("reportCard.downloadComplete")), copy.text(QStringLiteral("reportCard.downloaded")),
        copy.text(QStringLiteral("reportCard.close")), copy.text(QStringLiteral("reportCard.takeMeThere")));
    // Launched on its own, so this coroutine and the download action awaiting it end without
    // waiting for the reveal.
    if (reveal)
        ErrorZone::launch(files->revealFile(path));
}

// Tries the network first and falls back on the saved copy; both ways end in the same kind of
// preview page with different button callbacks.
QCoro::Task<> ReportCardScreenState::openSharedReportCard(ReportCardRecord card)
{
    const QPointer<ReportCardScreenState> self(this);
    const std::shared_ptr<ReportCardRepository> repository = m_repository;
    const std::shared_ptr<ReportCardFileService> files = m_fileService;
    const QString slug = m_slug;
    const QString title = SharedReportPdfPreviewScreen::titleFor(card.title);
    showBusySnackBar(copy().text(QStringLiteral("reportCard.loadingPreview")));

    // C++ allows no co_await inside a catch handler, so the handler just leaves this empty and the
    // fallback, which has to await, runs after the try block.
    std::optional<ReportCardBinaryFile> downloaded;
    try {
        // The time limit covers the download alone, not the caching that follows.
        ReportCardBinaryFile file = co_await withTimeLimit(repository->downloadPdf(card.id, slug),
                                                           m_options.previewLimit, QStringLiteral("Loading report preview"));
        if (!self || !self->isShown())
            co_return;
        // Stored under the same card id and slug that the offline branch looks up, so a later
        // opening without a connection can find it.
        co_await files->cacheDownloadedFile(file, card.id, slug);
        // Set last: if storing the copy throws, this stays empty too and the flow goes on to the
        // saved copy.
        downloaded = std::move(file);
    } catch (...) {
        // Offline, slow or refused: the copy saved on this computer is shown instead.
    }
    if (!self || !self->isShown())
        co_return;

    SharedReportPdfPreviewScreen *page = nullptr;
    if (downloaded) {
        const ReportCardBinaryFile binary = *downloaded;
        // The callbacks carry the downloaded file, so the preview's buttons reuse it, and false
        // keeps the busy message away. Both arms of each conditional must be tasks, hence the
        // empty coroutine for a screen that is gone.
        page = new SharedReportPdfPreviewScreen(
            title, binary.fileName, binary.bytes,
            [self, card, binary]() {
                return self ? self->downloadSharedReportCardToDevice(card, binary, false) : previewActionWithoutScreen();
            },
            [self, card, binary]() {
                return self ? self->shareSharedReportCard(card, binary, false) : previewActionWithoutScreen();
            });
    } else {
        std::optional<QByteArray> cached;
        // A read error is treated like a missing copy: both end in the message that the report is
        // not on this device.
        try {
            cached = co_await files->loadCachedBytes(card.id, slug);
        } catch (...) {
            cached.reset();
        }
        if (!self || !self->isShown())
            co_return;
        if (!cached) {
            self->showMessage(self->copy().text(QStringLiteral("reportCard.notOnDevice")));
            co_return;
        }
        // The offline callbacks capture the file service, id and slug by value and do not need the
        // screen state. The host is guarded because it may be destroyed while the page is open.
        const QString id = card.id;
        const QPointer<QWidget> host = self->m_host;
        page = new SharedReportPdfPreviewScreen(
            title, card.effectiveFileName(), *cached, [files, id, slug]() { return openCachedReportCard(files, id, slug); },
            [files, id, slug, host]() { return shareCachedReportCard(files, id, slug, host); });
    }
    Navigator *navigator = Navigator::of(self->m_host);
    // The page was created without a parent and nothing has taken it over yet, so it must be
    // deleted here when there is no navigator to push it.
    if (!navigator) {
        delete page;
        co_return;
    }
    self->hideSnackBar();
    co_await navigator->push(page);
}

QCoro::Task<> ReportCardScreenState::deleteSharedReportCard(ReportCardRecord card)
{
    const QPointer<ReportCardScreenState> self(this);
    const std::shared_ptr<ReportCardDialogs> dialogs = m_dialogs;
    const std::shared_ptr<ReportCardRepository> repository = m_repository;
    const QString slug = m_slug;
    const KestrovaCopy copy = this->copy();
    // A title made of spaces would leave a gap in the question, so it is replaced by the wording
    // for "this report"; a title such as "Unit 3" is used as it stands.
    const QString title =
        card.title.trimmed().isEmpty() ? copy.text(QStringLiteral("reportCard.thisReport")) : card.title;
    const bool yes = co_await dialogs->confirm(
        copy.text(QStringLiteral("reportCard.deleteReadingTitle")),
        copy.text(QStringLiteral("reportCard.deleteReadingText"), {{QStringLiteral("title"), title}}),
        copy.text(QStringLiteral("cancel")), copy.text(QStringLiteral("reportCard.deleteButton")), true);
    // A yes counts only while the screen still shows; if it has gone in the meantime, nothing is
    // deleted.
    if (!yes || !self || !self->isShown())
        co_return;
    self->showBusySnackBar(self->copy().text(QStringLiteral("reportCard.deletingReading")));
    try {
        co_await repository->deleteCard(card.id, slug);
        // The card is already deleted at this point; leaving here skips just the refresh and the
        // message.
        if (!self || !self->isShown())
            co_return;
        self->refreshSharedReportCards();
        self->showMessage(self->copy().text(QStringLiteral("reportCard.readingDeleted")));
    } catch (...) {
        if (self && self->isShown())
            self->showMessage(self->copy().text(QStringLiteral("reportCard.readingDeleteFailed"),
                                                {{QStringLiteral("error"), describeError(std::current_exception())}}));
    }
}

QCoro::Task<> ReportCardScreenState::deleteSelectedSharedReports(QList<ReportCardRecord> listed)
{
    // Keeps the listed cards whose ids are selected, in list order. With A, B and C listed and B
    // and D selected, only B is chosen; D is left alone because it is not listed.
    QList<ReportCardRecord> chosen;
    for (const ReportCardRecord &card : listed) {
        if (m_selectedSharedReports.contains(card.id))
            chosen.append(card);
    }
    if (chosen.isEmpty())
        co_return;
    const QPointer<ReportCardScreenState> self(this);
    const std::shared_ptr<ReportCardDialogs> dialogs = m_dialogs;
    const std::shared_ptr<ReportCardRepository> repository = m_repository;
    const QString slug = m_slug;
    // Taken before the dialog opens, so the question and the final message give the same number.
    const qsizetype count = chosen.size();
    const KestrovaCopy copy = this->copy();
    const bool yes = co_await dialogs->confirm(copy.text(QStringLiteral("reportCard.deleteReadingsTitle")),
                                               copy.text(count == 1 ? QStringLiteral("reportCard.deleteReadingsOne")
                                                                    : QStringLiteral("reportCard.deleteReadingsMany"),
                                                         {{QStringLiteral("count"), QString::number(count)}}),
                                               copy.text(QStringLiteral("cancel")),
                                               copy.text(QStringLiteral("reportCard.deleteButton")), true);
    if (!yes || !self || !self->isShown())
        co_return;
    self->showBusySnackBar(self->copy().text(QStringLiteral("reportCard.deletingReadings")));
    try {
        // Each delete is awaited before the next starts. An error ends the run, and so does
        // leaving the screen: with three chosen, leaving during the second means the third is not
        // requested.
        for (const ReportCardRecord &card : chosen) {
            co_await repository->deleteCard(card.id, slug);
            if (!self || !self->isShown())
                co_return;
        }
    } catch (...) {
        if (self && self->isShown())
            self->showMessage(self->copy().text(QStringLiteral("reportCard.readingsDeleteFailed"),
                                                {{QStringLiteral("error"), describeError(std::current_exception())}}));
        co_return;
    }
    // Reached only after every chosen card was deleted, so a refusal or an error leaves the
    // selection as it was.
    self->refreshSharedReportCards();
    self->clearSharedSelection();
    // One card gets the singular text without a number; three cards get the plural text with "3"
    // filled in.
    self->showMessage(count == 1 ? self->copy().text(QStringLiteral("reportCard.readingDeleted"))
                                 : self->copy().text(QStringLiteral("reportCard.readingsDeleted"),
                                                     {{QStringLiteral("count"), QString::number(count)}}));
}

QCoro::Task<> ReportCardScreenState::updateSharedReportStatus(ReportCardRecord card, QString status, bool visible)
{
    // Making a review-managed card visible goes through the review dialog, and the status passed
    // in is not sent. Hiding that same card, or updating one that is not review-managed, goes
    // straight to the repository below.
    if (card.reviewManaged && visible) {
        co_await reviewOriginalReport(card);
        co_return;
    }
    const QPointer<ReportCardScreenState> self(this);
    const std::shared_ptr<ReportCardRepository> repository = m_repository;
    showBusySnackBar(copy().text(QStringLiteral("reportCard.updating")));
    try {
        co_await repository->update(card.id, m_slug, std::nullopt, status, std::nullopt, std::nullopt, visible);
        if (!self || !self->isShown())
            co_return;
        self->refreshSharedReportCards();
        self->showMessage(self->copy().text(QStringLiteral("reportCard.updated")));
    } catch (...) {
        if (self && self->isShown())
            self->showMessage(self->copy().text(QStringLiteral("reportCard.updateFailed"),
                                                {{QStringLiteral("error"), describeError(std::current_exception())}}));
    }
}

QCoro::Task<> ReportCardScreenState::reviewOriginalReport(ReportCardRecord card)
{
    // The card holds its type as text, so it is compared with the text of each managed type. A
    // type outside that set opens no dialog.
    std::optional<ManagedReportType> type;
    for (ManagedReportType candidate : kManagedReportTypes) {
        if (reportTypeText(candidate) == card.reportType)
            type = candidate;
    }
    if (!type)
        co_return;
    const QPointer<ReportCardScreenState> self(this);
    ReportReviewOptions options;
    options.report = card;
    // Lets the dialog check that it still belongs to this session. A destroyed screen raises the
    // same exception as a changed session, so the dialog has a single case to handle.
    options.checkScope = [self]() {
        if (!self)
            throw SessionChangedError();
        self->checkGeneratorScope();
    };
    options.onSaved = [self](ReportCardRecord) {
        if (self)
            self->refreshReportCard();
    };
    auto *dialog = new ReportReviewDialog(generatorStudent(), *type, reportGeneratorServiceProvider(), std::move(options),
                                          m_host ? m_host->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, so the coroutine waits on this result. An ordinary close emits
    // finished and later, through WA_DeleteOnClose, destroyed, so complete() is called twice. The
    // destroyed signal alone covers a dialog deleted together with its parent window, where the
    // wait would otherwise not end.
    SharedResult<> closed;
    QObject::connect(dialog, &QDialog::finished, dialog, [closed]() mutable { closed.complete(); });
    QObject::connect(dialog, &QObject::destroyed, dialog, [closed]() mutable { closed.complete(); });
    dialog->open();
    ReportReviewDialog::runOpeningHook(*dialog);
    co_await closed;
}

// Throws unless the screen is shown, the session revision equals the one recorded in this state,
// and the session is steady. With revision 4 recorded, a current revision of 5 is refused even
// though the screen still shows.
void ReportCardScreenState::checkGeneratorScope() const
{
    if (!isShown() || SessionScopeChanges::revision() != m_sessionRevision || !SessionScopeChanges::steady())
        throw SessionChangedError();
}

ReportStudent ReportCardScreenState::generatorStudent() const
{
    // The online level is consulted only when the school grade is absent; when both are, the
    // student is built without a grade.
    std::optional<QString> grade = presentText(m_studentRow, "school_grade");
    if (!grade)
        grade = presentText(m_studentRow, "online_level");
    return ReportStudent(m_slug, studentDisplayName(), studentAvatarAssetPath(), presentText(m_studentRow, "birth_date"),
                         reportCentreName(), grade);
}

QString ReportCardScreenState::reportCentreName() const
{
    // The first text present wins, the centre's row coming before the student's, and it is
    // trimmed. If the centre has no name but a franchise_name of " North ", the result is "North",
    // whatever the student's row holds. The pairs hold pointers, so the rows are not copied.
    for (const auto &[row, key] : {std::pair{&m_centreRow, "name"}, std::pair{&m_centreRow, "franchise_name"},
                                   std::pair{&m_studentRow, "franchise_name"}, std::pair{&m_studentRow, "centre_name"},
                                   std::pair{&m_studentRow, "branch_name"}}) {
        if (const std::optional<QString> text = presentText(*row, key))
            return text->trimmed();
    }
    // The session's centre name serves only when none of the five lookups found a text.
    return m_sessionCentreName.trimmed();
}

QString ReportCardScreenState::studentAvatarAssetPath() const
{
    // An absent avatar is passed on as no value, which leaves that case to the resolver.
    return resolveStudentAvatarAsset(presentText(m_studentRow, "avatar"));
}
