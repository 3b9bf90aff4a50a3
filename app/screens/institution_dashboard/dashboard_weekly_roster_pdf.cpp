/*
 * Draws the shown week's roster as a PDF, saves it to a user folder and offers to reveal it there.
 * The steps run as a chain of coroutines: the download takes what it needs from the sheet, the
 * export gathers its input and writes the file, then a dialog and the reveal follow. The sheet,
 * the controller or the page may go away during any wait, so each is checked again before it is
 * touched. A failed logo costs only the badge, while a failed export ends in a message on the
 * page.
 */
#include "screens/institution_dashboard/dashboard_weekly_roster.h"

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

// An upper bound, not the expected duration: showSavedFileDialog() clears the message on success
// and the failure branch of the download clears it on error.
constexpr std::chrono::seconds kWeeklyPdfProgressTime{60};

bool sheetShown(const QPointer<WeeklyRosterSheetModel> &sheet)
{
    return sheet && sheet->isShown();
}

} // namespace

QCoro::Task<> DashboardWeeklyRoster::downloadWeeklyRosterPdf(QPointer<WeeklyRosterSheetModel> sheet)
{
    // No coroutine work has started here, so a missing or busy sheet leaves no message and no flag
    // behind.
    if (!sheet || sheet->busy())
        co_return;
    // The coroutine can outlive its controller, so after the first wait members are reached
    // through this pointer and not through `this`.
    QPointer<DashboardWeeklyRoster> self(this);
    sheet->setExporting(true);
    showDownloadProgressSnackBar();
    // Previews, accent and space name are copied before the first wait, because the sheet may be
    // closed by the time the export resumes.
    const QList<WeeklyRosterDayPreview> previews = sheet->previews();
    const QColor accent = sheet->accent();
    const QString spaceName = sheet->space().name;
    try {
        const QString path = co_await exportGeneratedWeekPdf(previews, accent, spaceName);
        // The dialog is awaited here, so the sheet keeps its exporting mark until the user has
        // answered and a requested reveal has ended.
        if (self && self->m_state.isMounted())
            co_await self->showSavedFileDialog(path);
    } catch (...) {
        const QString error = describeError(std::current_exception());
        qCWarning(lcRoster).noquote() << QStringLiteral("Weekly roster PDF export failed: ") + error;
        if (self && self->m_state.isMounted()) {
            if (Navigator *navigator = Navigator::of(self->m_state.routePage())) {
                navigator->clearSnackBars();
                navigator->showSnackBar(QStringLiteral("Failed to export weekly roster PDF: ") + error);
            }
        }
    }
    // Reached after success and failure alike, since the catch block does not rethrow. A sheet
    // that was closed meanwhile is left alone.
    if (sheetShown(sheet))
        sheet->setExporting(false);
}

// The parameters are taken by value so that the coroutine frame owns them; references could dangle
// once the caller's objects go during the wait.
QCoro::Task<QString> DashboardWeeklyRoster::exportGeneratedWeekPdf(QList<WeeklyRosterDayPreview> previews,
                                                                   QColor accent, QString spaceName)
{
    // Everything that comes from the controller, the centre name and the logo included, goes into
    // this local before the wait below.
    WeeklyRosterPdf::Input input;
    input.days = previews;
    input.accent = accent;
    input.spaceName = spaceName;
    input.centreName = m_state.centreName();
    input.exportedAt = Clock::now();
    input.badge = loadWeeklyRosterPdfLogo();
    // Lets the progress message paint before the document is drawn; nothing of the state is read
    // after it.
    co_await yieldToEventLoop();
    QByteArray bytes = WeeklyRosterPdf::build(input);
    // The file is named after the first preview's day; a week without previews falls back to the
    // moment of export, so first() is never called on an empty list.
    const QDateTime monday = previews.isEmpty() ? input.exportedAt : previews.first().day;
    const QString name = WeeklyRosterPdf::fileName(spaceName, monday);
    // Downloads is listed ahead of Documents, so the order of this list carries the preference.
    const QStringList folders{QStandardPaths::writableLocation(QStandardPaths::DownloadLocation),
                              QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)};
    QString path = WeeklyRosterPdf::writeToFirstFolder(bytes, name, folders);
    co_return path;
}

std::optional<QImage> DashboardWeeklyRoster::loadWeeklyRosterPdfLogo() const
{
    // The badge is optional: a load error is logged and becomes nullopt, which keeps it from
    // reaching the export's caller and failing the whole document.
    try {
        return WeeklyRosterPdf::loadLogo(m_logoAsset.isEmpty() ? WeeklyRosterPdf::kLogoAsset : m_logoAsset);
    } catch (...) {
        qCWarning(lcRoster).noquote() << QStringLiteral("Weekly roster logo load failed: ")
                + describeError(std::current_exception());
        return std::nullopt;
    }
}

void DashboardWeeklyRoster::showDownloadProgressSnackBar()
{
    if (!m_state.isMounted())
        return;
    if (Navigator *navigator = Navigator::of(m_state.routePage())) {
        // Earlier messages are cleared first so that the progress message does not have to wait
        // behind them.
        navigator->clearSnackBars();
        navigator->showBusySnackBar(QStringLiteral("Downloading weekly roster PDF..."), kWeeklyPdfProgressTime);
    }
}

QCoro::Task<> DashboardWeeklyRoster::showSavedFileDialog(QString path)
{
    if (!m_state.isMounted())
        co_return;
    // Takes the progress message down before the dialog opens, as the file is already written by
    // now.
    if (Navigator *navigator = Navigator::of(m_state.routePage()))
        navigator->clearSnackBars();
    QPointer<DashboardWeeklyRoster> self(this);
    const bool reveal = co_await m_state.dialogs().confirm(QStringLiteral("Download Complete"),
                                                           QStringLiteral("Weekly roster PDF downloaded"),
                                                           QStringLiteral("Cancel"), QStringLiteral("Take Me There"));
    // The dialog can stay open longer than the dashboard lives, so the answer counts only while
    // the controller still exists.
    if (reveal && self)
        co_await self->revealExportedFile(path);
}

QCoro::Task<> DashboardWeeklyRoster::revealExportedFile(QString path)
{
    QPointer<DashboardWeeklyRoster> self(this);
    try {
        co_await DesktopFiles::revealFile(path);
    } catch (...) {
        qCWarning(lcRoster).noquote() << QStringLiteral("Reveal exported file failed: ")
                + describeError(std::current_exception());
        // Checking the controller is enough here, because showDashboardSnackBar() itself does
        // nothing once the page is closed. The saved file is not affected by a failed reveal.
        if (self)
            self->m_state.showDashboardSnackBar(QStringLiteral("Could not reveal exported file"));
    }
}
