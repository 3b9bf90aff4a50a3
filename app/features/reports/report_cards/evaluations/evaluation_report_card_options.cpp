/*
 * Offers the report documents of an evaluation for download and carries the chosen one through to
 * a saved file. The option picked in the sheet gives downloadReportCard its format, label and
 * report type. The download first passes through resolveReportDownloadSession, which looks up and
 * stores missing online links, and ends with a prompt that can reveal the file. These steps are
 * coroutines, so the list may be gone when one resumes; they hold a QPointer to it and test
 * isShown before using it again. Answers from the sheet and the message box arrive through a
 * SharedResult that several signals complete.
 */
#include "features/reports/report_cards/evaluations/evaluation_report_card_options.h"

#include "core/async.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "platform/routing/navigator.h"
#include "data/database/local_database.h"
#include "features/assessments/evaluation/services/evaluation_local_db.h"
#include "features/assessments/evaluation/services/evaluation_remote_api.h"
#include "features/reports/report_cards/evaluations/evaluation_report_list.h"
#include "platform/desktop_files.h"
#include "kit/ui/kestrova_copy.h"
#include "kit/ui/overlay_sheet.h"
#include "kit/shared/dashboard/dashboard_colours.h"
#include "kit/ui/look_sheet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// The file kind drawn as a small badge: a grid for a workbook, a page for a PDF.
QIcon reportOptionIcon(const QString &format)
{
    // The badge is drawn at 40 by 40 and the tile asks the icon for 32 by 32, so it is scaled
    // down. The transparent fill is needed because a new QPixmap starts with undefined content.
    QPixmap pixmap(40, 40);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool excel = format == QLatin1String("excel");
    const QColor colour =
        excel ? QColor::fromRgba(DashboardColour::successGreen) : QColor::fromRgba(DashboardColour::errorRed);
    painter.setPen(QPen(colour, 2.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(7, 5, 26, 30), 3, 3);
    // The frame spans x 7 to 33 and y 5 to 35. Lines at y 15 and 25 cut its height of 30 into
    // three rows of 10, and the line at x 20 cuts its width of 26 into two columns of 13.
    if (excel) {
        painter.drawLine(QPointF(7, 15), QPointF(33, 15));
        painter.drawLine(QPointF(7, 25), QPointF(33, 25));
        painter.drawLine(QPointF(20, 5), QPointF(20, 35));
    } else {
        QFont font = painter.font();
        font.setPixelSize(9);
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(QRectF(7, 5, 26, 30), Qt::AlignCenter, QStringLiteral("PDF"));
    }
    return QIcon(pixmap);
}

QPushButton *reportOptionTile(const ReportCardDownloadOption &option, QWidget *parent)
{
    auto *tile = new QPushButton(parent);
    tile->setObjectName(QStringLiteral("reportCardOption"));
    tile->setProperty("optionLabel", option.label());
    tile->setCursor(Qt::PointingHandCursor);
    tile->setAccessibleName(option.label());
    tile->setStyleSheet(lookSheet(
        QStringLiteral("QPushButton { background: white; border: none; border-radius: 12px; text-align: left; }"
                       "QPushButton:hover { background: %dashboard.slate100%; }")));
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(12, 8, 12, 8);
    auto *icon = new QLabel(tile);
    icon->setPixmap(reportOptionIcon(option.format).pixmap(32, 32));
    row->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new QLabel(option.title, tile);
    title->setObjectName(QStringLiteral("reportCardOptionTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setStyleSheet(lookSheet(QStringLiteral("color: %dashboard.slate900%; font-weight: 600;")));
    auto *format = new QLabel(option.formatLabel, tile);
    format->setObjectName(QStringLiteral("reportCardOptionFormat"));
    format->setTextFormat(Qt::PlainText);
    format->setStyleSheet(lookSheet(QStringLiteral("color: %dashboard.slate500%;")));
    texts->addWidget(title);
    texts->addWidget(format);
    row->addLayout(texts, 1);
    auto *chevron = new QLabel(QStringLiteral("›"), tile);
    chevron->setStyleSheet(lookSheet(QStringLiteral("color: %dashboard.slate500%; font-size: 20px;")));
    row->addWidget(chevron);
    // The labels cover much of the button, so mouse events pass through them to let hover and
    // clicks reach it.
    for (QLabel *label : {icon, title, format, chevron})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // QPushButton takes its size hint from its own text and icon, both empty here, and ignores the
    // inner layout. Without this minimum the tile could be squeezed below the height of its two
    // text lines.
    tile->setMinimumHeight(row->sizeHint().height());
    return tile;
}

} // namespace

// Built on the first call and kept until the program ends, so the reference stays valid. Report
// type and format together tell entries apart: the two Reading Report entries share
// "reading-report" and differ in "pdf" and "excel".
const QList<ReportCardDownloadOption> &reportCardDownloadOptions()
{
    static const QList<ReportCardDownloadOption> options{
        {QStringLiteral("Evaluation Report"), QStringLiteral("PDF"), QStringLiteral("evaluation-report"), QStringLiteral("pdf")},
        {QStringLiteral("Reading Report"), QStringLiteral("PDF"), QStringLiteral("reading-report"), QStringLiteral("pdf")},
        {QStringLiteral("Reading Report"), QStringLiteral("Excel"), QStringLiteral("reading-report"), QStringLiteral("excel")},
        {QStringLiteral("Reading Skills Test"), QStringLiteral("PDF"), QStringLiteral("reading-skills-test"), QStringLiteral("pdf")},
    };
    return options;
}

// Suspends until the sheet is answered. A tile gives its option, while dismissing or destroying
// the sheet gives none, so the caller is resumed in each of these cases.
QCoro::Task<std::optional<ReportCardDownloadOption>> chooseReportCardDownloadOption(QWidget *from)
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("reportCardOptions"));
    content->setStyleSheet(QStringLiteral("#reportCardOptions { background: white; }"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(8, 0, 8, 12);
    auto *intro = new QLabel(QStringLiteral("Choose which report to download for this evaluation."), content);
    intro->setObjectName(QStringLiteral("reportCardOptionsIntro"));
    intro->setTextFormat(Qt::PlainText);
    intro->setWordWrap(true);
    intro->setStyleSheet(lookSheet(QStringLiteral("color: %dashboard.slate600%;")));
    column->addWidget(intro);

    SharedResult<std::optional<ReportCardDownloadOption>> chosen;
    OverlaySheet *sheet = OverlaySheet::showBottomSheet(from, content, KestrovaCopy::of(from).text(QStringLiteral("centre.reportCard")));
    sheet->panel()->setStyleSheet(QStringLiteral("QFrame { background: white; border-top-left-radius: 20px;"
                                                 " border-top-right-radius: 20px; }"));
    for (const ReportCardDownloadOption &option : reportCardDownloadOptions()) {
        QPushButton *tile = reportOptionTile(option, content);
        column->addWidget(tile);
        QObject::connect(tile, &QPushButton::clicked, sheet, [chosen, option, sheet]() mutable {
            // The option is set before the dismissal, because the dismissed handler below sets
            // none. The code relies on the first result standing; in the other order a click would
            // count as no choice.
            chosen.complete(option);
            sheet->dismiss();
        });
    }
    QObject::connect(sheet, &OverlaySheet::dismissed, sheet, [chosen]() mutable { chosen.complete(std::nullopt); });
    QObject::connect(sheet, &QObject::destroyed, [chosen]() mutable { chosen.complete(std::nullopt); });
    co_return co_await chosen;
}

QCoro::Task<> EvaluationReportList::showReportCardOptions(EvaluationSession session)
{
    const QPointer<EvaluationReportList> self(this);
    const std::optional<ReportCardDownloadOption> option = co_await chooseReportCardDownloadOption(this);
    // No option means the sheet was closed without a choice. The list may also have gone away
    // while the sheet was open.
    if (!option || !isShown(self))
        co_return;
    co_await self->downloadReportCard(std::move(session), option->format, option->label(), option->reportType);
}

// Shows a busy message during the download, then a snack bar on failure or a dialog on success.
// C++ does not allow co_await inside a catch block, so the handlers only note the failure and the
// code after the try acts on it.
QCoro::Task<> EvaluationReportList::downloadReportCard(EvaluationSession session, QString format, QString label,
                                                      QString reportType)
{
    const QPointer<EvaluationReportList> self(this);
    // Looked up before the first suspension, while the list surely exists, and held weakly because
    // the navigator can also go away during the download.
    const QPointer<Navigator> navigator = Navigator::of(this);
    if (navigator) {
        navigator->clearSnackBars();
        navigator->showBusySnackBar(QStringLiteral("Downloading %1...").arg(label));
    }
    std::optional<EvaluationReportDownloadResult> written;
    // Set only from the download exception. A failure of another kind, such as an error while the
    // link is being saved, leaves it empty.
    std::optional<int> failedStatus;
    bool failed = false;
    try {
        const EvaluationSession resolved = co_await resolveReportDownloadSession(std::move(session));
        EvaluationRemoteApi api;
        written = co_await api.downloadEvaluationReport(resolved.remoteEvaluationSlug.value_or(QString()).trimmed(),
                                                        format, reportType);
    } catch (const EvaluationReportDownloadException &e) {
        failed = true;
        failedStatus = e.statusCode();
        qCWarning(lcEvaluation).noquote() << "[evaluation] report card download failed:" << e.message();
    } catch (...) {
        failed = true;
        qCWarning(lcEvaluation).noquote() << "[evaluation] report card download failed:"
                                          << describeError(std::current_exception());
    }
    // Closed meanwhile: the file is written, the busy message runs out by itself.
    if (!isShown(self))
        co_return;
    if (navigator)
        navigator->clearSnackBars();
    if (failed) {
        self->showSnack(EvaluationRemoteApi::evaluationReportMessage(failedStatus));
        co_return;
    }
    const bool reveal = co_await self->confirmDownloadComplete(label);
    if (reveal && isShown(self))
        co_await self->revealExportedFile(written->path);
}

// Returns the session unchanged when it has both slugs; otherwise asks the remote API, stores the
// answer and returns the updated copy. Slugs are trimmed first, so one made only of spaces counts
// as missing. Errors pass to the caller, which treats them as a failed download.
QCoro::Task<EvaluationSession> EvaluationReportList::resolveReportDownloadSession(EvaluationSession session)
{
    const QString remote = session.remoteEvaluationSlug.value_or(QString()).trimmed();
    const QString learner = session.zentaroStudentSlug.value_or(QString()).trimmed();
    if (!remote.isEmpty() && !learner.isEmpty())
        co_return session;
    const QPointer<EvaluationReportList> self(this);
    EvaluationRemoteApi api;
    const EvaluationReportLinkResult link = co_await api.resolveEvaluationReportLink(session);
    const QString answeredLearner = link.zentaroStudentSlug.value_or(QString()).trimmed();
    EvaluationSession::Changes changes;
    // An empty learner slug in the answer is left out of the changes, while the evaluation slug is
    // set in any case.
    if (!answeredLearner.isEmpty())
        changes.zentaroStudentSlug = answeredLearner;
    changes.remoteEvaluationSlug = link.remoteEvaluationSlug.trimmed();
    changes.lastUpdated = Clock::now();
    const EvaluationSession linked = session.copyWith(changes);
    EvaluationLocalDb store(LocalDatabase::instance());
    // Awaited before the refresh, so the reload can find the new link. It also runs when the list
    // has closed, since the link is still worth keeping.
    co_await store.saveSession(linked);
    // The rows carry the stored link, so the next download goes straight to the file.
    if (isShown(self))
        self->refresh();
    co_return linked;
}

// Whatever revealFile throws ends here as a log line and a snack bar. A null error string stands
// for success, which relies on describeError giving a text that is not null.
QCoro::Task<> EvaluationReportList::revealExportedFile(QString path)
{
    const QPointer<EvaluationReportList> self(this);
    QString error;
    try {
        co_await DesktopFiles::revealFile(path);
    } catch (...) {
        error = describeError(std::current_exception());
    }
    if (error.isNull())
        co_return;
    qCWarning(lcEvaluation).noquote() << "Reveal exported file failed: " + error;
    if (isShown(self)) {
        if (Navigator *navigator = Navigator::of(self))
            navigator->showSnackBar(QStringLiteral("Could not reveal exported file"), std::chrono::seconds(4));
    }
}

// Gives true only for the button that shows the file. Done gives false, and so does a box that
// finishes or is destroyed without a button click.
QCoro::Task<bool> EvaluationReportList::confirmDownloadComplete(QString label)
{
    auto *box = new QMessageBox(QMessageBox::Information, QStringLiteral("Download Complete"),
                                QStringLiteral("%1 downloaded.").arg(label), QMessageBox::NoButton, window());
    box->setObjectName(QStringLiteral("reportDownloadComplete"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setTextFormat(Qt::PlainText);
    box->addButton(QStringLiteral("Done"), QMessageBox::AcceptRole);
    QPushButton *show = box->addButton(QStringLiteral("Show downloaded file"), QMessageBox::AcceptRole);
    SharedResult<bool> answer;
    // QMessageBox emits buttonClicked before finished, so the real answer is set first and the
    // false that follows must not replace it.
    QObject::connect(box, &QMessageBox::buttonClicked, box, [answer, show](QAbstractButton *button) mutable {
        answer.complete(button == show);
    });
    QObject::connect(box, &QDialog::finished, box, [answer](int) mutable { answer.complete(false); });
    QObject::connect(box, &QObject::destroyed, box, [answer]() mutable { answer.complete(false); });
    box->open();
    co_return co_await answer;
}
