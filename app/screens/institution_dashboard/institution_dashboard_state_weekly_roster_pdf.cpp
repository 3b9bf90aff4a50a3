/*
 * Exports the week held by a roster sheet as a PDF and tells the user how it went through snack
 * bars and a dialog. downloadWeeklyRosterPdf() drives the whole path: it marks the sheet as
 * exporting, copies what it needs from it, awaits exportGeneratedWeekPdf() for the saved path,
 * then hands that path to showSavedFileDialog(), which may go on to revealExportedFile(). These
 * are coroutines, so the state or the sheet can be destroyed during an await; after one, both are
 * reached only through a QPointer that has been tested again.
 */
#include "screens/institution_dashboard/institution_dashboard_state.h"

#include "core/app_exception.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/logging.h"
#include "platform/routing/navigator.h"
#include "features/centre/dashboard/roster/weekly_roster_pdf.h"
#include "features/centre/dashboard/roster/weekly_roster_sheet_model.h"
#include "features/centre/dashboard/views/institution_dashboard_dialogs.h"
#include "platform/desktop_files.h"

#include <QStandardPaths>

#include <chrono>

// "Download PDF" of the weekly roster sheet: the week as a wall document in Downloads.

namespace {

// Only an upper limit for the busy message: on a mounted page both the saved-file dialog and the
// failure branch clear it sooner.
constexpr std::chrono::seconds kWeeklyPdfProgressTime{60};

bool sheetShown(const QPointer<WeeklyRosterSheetModel> &sheet)
{
    // The pointer turns null when the sheet is destroyed during an await, so it has to be tested
    // before isShown() is called.
    return sheet && sheet->isShown();
}

} // namespace

QCoro::Task<> InstitutionDashboardState::downloadWeeklyRosterPdf(QPointer<WeeklyRosterSheetModel> sheet)
{
    if (!sheet || sheet->busy())
        co_return;
    QPointer<InstitutionDashboardState> self(this);
    sheet->setExporting(true);
    showDownloadProgressSnackBar();
    // Copied before the first suspension, so the export and its file name no longer depend on the
    // sheet staying open.
    const QList<WeeklyRosterDayPreview> previews = sheet->previews();
    const QColor accent = sheet->accent();
    const QString spaceName = sheet->space().name;
    try {
        const QString path = co_await exportGeneratedWeekPdf(previews, accent, spaceName);
        // If the dashboard has gone by now the file is still on disk; only the dialog is skipped.
        if (self && self->isMounted())
            co_await self->showSavedFileDialog(path);
    } catch (...) {
        // The failure is logged even when the dashboard has gone; only the snack bar needs a
        // mounted page.
        const QString error = describeError(std::current_exception());
        qCWarning(lcRoster).noquote() << QStringLiteral("Weekly roster PDF export failed: ") + error;
        if (self && self->isMounted()) {
            if (Navigator *navigator = Navigator::of(self->routePage())) {
                navigator->clearSnackBars();
                navigator->showSnackBar(QStringLiteral("Failed to export weekly roster PDF: ") + error);
            }
        }
    }
    // Reached after success and failure alike, because the catch block does not rethrow. On
    // success the dialog has been awaited first, so the sheet stays marked as exporting until the
    // user has answered it.
    if (sheetShown(sheet))
        sheet->setExporting(false);
}

// The parameters are taken by value so that the coroutine frame owns them across the suspension.
// The centre name and the logo come from the state and are therefore gathered before the yield.
QCoro::Task<QString> InstitutionDashboardState::exportGeneratedWeekPdf(QList<WeeklyRosterDayPreview> previews,
                                                                       QColor accent, QString spaceName)
{
    WeeklyRosterPdf::Input input;
    input.days = previews;
    input.accent = accent;
    input.spaceName = spaceName;
    input.centreName = m_centreName;
    input.exportedAt = Clock::now();
    input.badge = loadWeeklyRosterPdfLogo();
    // Lets the progress message paint before the document is drawn; nothing of the state is read
    // after it.
    co_await yieldToEventLoop();
    QByteArray bytes = WeeklyRosterPdf::build(input);
    // The first preview dates the file name, so the list has to start with the first day of the
    // week. An empty list uses the export time instead, which also keeps first() from being called
    // on it.
    const QDateTime monday = previews.isEmpty() ? input.exportedAt : previews.first().day;
    const QString name = WeeklyRosterPdf::fileName(spaceName, monday);
    const QStringList folders{QStandardPaths::writableLocation(QStandardPaths::DownloadLocation),
                              QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)};
    QString path = WeeklyRosterPdf::writeToFirstFolder(bytes, name, folders);
    co_return path;
}

// A logo that fails to load does not stop the export: the error is logged and the document is
// built with an empty badge.
std::optional<QImage> InstitutionDashboardState::loadWeeklyRosterPdfLogo() const
{
    try {
        return WeeklyRosterPdf::loadLogo(m_weeklyRosterLogoAsset.isEmpty() ? WeeklyRosterPdf::kLogoAsset
                                                                           : m_weeklyRosterLogoAsset);
    } catch (...) {
        qCWarning(lcRoster).noquote() << QStringLiteral("Weekly roster logo load failed: ")
                                             + describeError(std::current_exception());
        return std::nullopt;
    }
}

void InstitutionDashboardState::showDownloadProgressSnackBar()
{
    if (!isMounted())
        return;
    if (Navigator *navigator = Navigator::of(routePage())) {
        navigator->clearSnackBars();
        navigator->showBusySnackBar(QStringLiteral("Downloading weekly roster PDF..."), kWeeklyPdfProgressTime);
    }
}

QCoro::Task<> InstitutionDashboardState::showSavedFileDialog(QString path)
{
    if (!isMounted())
        co_return;
    // The busy message could otherwise stay beside the dialog for the rest of its 60 seconds.
    if (Navigator *navigator = Navigator::of(routePage()))
        navigator->clearSnackBars();
    QPointer<InstitutionDashboardState> self(this);
    const bool reveal = co_await dialogs().confirm(QStringLiteral("Download Complete"),
                                                   QStringLiteral("Weekly roster PDF downloaded"),
                                                   QStringLiteral("Cancel"), QStringLiteral("Take Me There"));
    if (reveal && self)
        co_await self->revealExportedFile(path);
}

QCoro::Task<> InstitutionDashboardState::revealExportedFile(QString path)
{
    QPointer<InstitutionDashboardState> self(this);
    // The file is already saved at this point, so a failure to reveal it is handled here. Let
    // through, it would reach the catch block of downloadWeeklyRosterPdf() and be reported as a
    // failed export.
    try {
        co_await DesktopFiles::revealFile(path);
    } catch (...) {
        qCWarning(lcRoster).noquote() << QStringLiteral("Reveal exported file failed: ")
                                             + describeError(std::current_exception());
        if (self)
            self->showDashboardSnackBar(QStringLiteral("Could not reveal exported file"));
    }
}
