/*
 * Shows a student's evaluations as a section that fits in a dialog, and opens pages to view, edit
 * or create them. The controller holds the state and emits `changed`; `redraw` then brings the
 * widgets in line with it, rebuilding rows and saved reports only when their content differs.
 * Clicks start coroutines that push a page, wait for it to close and reload, checking after each
 * wait that the section still exists and shows the same student. `showCentreStudentEvaluations`
 * wraps the section in a dialog and waits for its answer.
 */
#include "features/reports/report_cards/evaluations/centre_student_evaluations.h"

#include "core/app_exception.h"
#include "core/async.h"
#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "features/assessments/evaluation/services/evaluation_remote_api.h"
#include "features/reports/report_cards/evaluations/evaluation_report_list.h"
#include "features/reports/report_cards/report_card_pdf_preview.h"
#include "features/reports/report_cards/services/report_card_file_service.h"
#include "kit/shared/dashboard/dashboard_view_scope.h"
#include "features/reports/report_cards/evaluations/student_evaluation_detail.h"
#include "features/reports/report_cards/evaluations/student_evaluation_editor.h"
#include "features/assessments/zentaro_student/zentaro_student_api.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/look_sheet.h"
#include "kit/ui/colour_contrast.h"
#include "kit/ui/sheet_colour.h"
#include "kit/shared/dashboard/dashboard_palette.h"
#include "kit/ui/text_colour.h"
#include "kit/shared/dashboard/dashboard_colours.h"

#include <QAccessible>
#include <QDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Holds the replacement set by `setForTesting`; while it is empty, `current` uses the standard
// pages. Being local to a function, it is built on first use, whatever the order of other statics.
std::optional<CentreStudentEvaluationPages> &centreEvaluationPagesOverride()
{
    static std::optional<CentreStudentEvaluationPages> pages;
    return pages;
}

// Plain text keeps names and messages that contain markup characters from being rendered as rich
// text.
QLabel *centreEvaluationsLabel(const QString &objectName, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// The page of `navigator` that holds `widget`, or null.
QWidget *centreEvaluationsPageOf(QWidget *widget, Navigator *navigator)
{
    // Climbs from the widget until it meets a direct child of the navigator that is also in its
    // page list. Other children of the navigator do not count, and passing the navigator itself
    // gives null.
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (w->parentWidget() == navigator && navigator->pages().contains(w))
            return w;
    }
    return nullptr;
}

// One of the service's reports of an evaluation, as PDF, through a new client each time.
QCoro::Task<EvaluationReportFile> downloadCentreEvaluationReport(QString evaluationSlug, QString reportType)
{
    EvaluationRemoteApi api;
    const EvaluationReportBinaryResult report =
        co_await api.downloadEvaluationReportBytes(std::move(evaluationSlug), std::move(reportType), QStringLiteral("pdf"));
    co_return EvaluationReportFile{report.fileName, report.bytes};
}

// Rethrows the stored exception to sort it by type: a download failure gets the message for its
// status code, anything else the general message.
QString centreEvaluationReportFailure(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const EvaluationReportDownloadException &error) {
        return EvaluationRemoteApi::evaluationReportMessage(error.statusCode());
    } catch (...) {
        return EvaluationRemoteApi::evaluationReportMessage();
    }
}

// The share sheet needs a file: the report is saved where downloads go first.
QCoro::Task<> shareCentreEvaluationReport(QString fileName, QByteArray bytes, QPointer<QWidget> page)
{
    // The page may close while the file is being saved, so the pointer is tested again before
    // sharing. A failure is shown in the page's navigator; with the page gone there is nowhere to
    // show it and it is dropped.
    const ReportCardFileService files;
    try {
        const SavedReportCardFile saved = co_await files.saveDownloadedFile(ReportCardBinaryFile{fileName, bytes});
        if (!page)
            co_return;
        co_await files.shareFile(saved.path, std::nullopt, page);
    } catch (...) {
        if (Navigator *navigator = page ? Navigator::of(page) : nullptr)
            navigator->showSnackBar(QStringLiteral("Could not share report: ") + describeError(std::current_exception()));
    }
}

// The downloaded report on a page of its own over the detail page, printable and shareable.
void showCentreEvaluationReport(QWidget *from, QString title, QString fileName, QByteArray bytes)
{
    Navigator *navigator = Navigator::of(from);
    if (!navigator)
        return;
    // The share callback needs the page, but the page takes that callback in its constructor. The
    // shared holder breaks the circle: it is filled right after construction and read only when
    // the callback runs. The `QPointer` inside turns null if the page is destroyed first.
    auto pageHolder = std::make_shared<QPointer<QWidget>>();
    auto *page = new SharedReportPdfPreviewScreen(
        std::move(title), fileName, bytes, {},
        [fileName, bytes, pageHolder]() { return shareCentreEvaluationReport(fileName, bytes, *pageHolder); });
    *pageHolder = page;
    ErrorZone::launch(navigator->push(page), navigator);
}

} // namespace

std::shared_ptr<ZentaroStudentApi> centreEvaluationApiProvider()
{
    // One client for all callers, created by the first call and kept until the program ends.
    static const std::shared_ptr<ZentaroStudentApi> api = std::make_shared<ZentaroStudentApi>();
    return api;
}

// Both factories return a page without a parent, so whoever calls them must place or delete it;
// `pushPage` does that here. Only the detail page is given report access, with the download, the
// failure text and the preview passed in as functions.
CentreStudentEvaluationPages CentreStudentEvaluationPages::standard()
{
    CentreStudentEvaluationPages pages;
    pages.detail = [](std::shared_ptr<ZentaroStudentApi> api, QString slug, QString name, StudentEvaluation evaluation,
                      std::optional<int> grade, QString gradeLabel) -> QWidget * {
        auto *page = new StudentEvaluationDetail(std::move(api), std::move(slug), std::move(name),
                                                 std::move(gradeLabel), std::move(evaluation), grade);
        page->setReports(EvaluationReportAccess{downloadCentreEvaluationReport, centreEvaluationReportFailure},
                         showCentreEvaluationReport);
        return page;
    };
    pages.editor = [](std::shared_ptr<ZentaroStudentApi> api, QString slug, QString name, int grade,
                      QString gradeLabel) -> QWidget * {
        return new StudentEvaluationEditor(std::move(api), std::move(slug), std::move(name), std::move(gradeLabel), grade);
    };
    return pages;
}

const CentreStudentEvaluationPages &CentreStudentEvaluationPages::current()
{
    // The standard set is built once, but the override is looked up on each call, so a change
    // takes effect from the next page opened.
    static const CentreStudentEvaluationPages standardPages = standard();
    const auto &override = centreEvaluationPagesOverride();
    return override ? *override : standardPages;
}

// Passing `nullopt` brings the standard pages back. References obtained from `current` while an
// override was set must not be kept across this call.
void CentreStudentEvaluationPages::setForTesting(std::optional<CentreStudentEvaluationPages> pages)
{
    centreEvaluationPagesOverride() = std::move(pages);
}

EvaluationReportList *CentreStudentEvaluations::savedReports() const
{
    return m_savedList;
}

// Builds the widgets once; afterwards only their text, visibility and enabled state change, apart
// from the rows and the saved reports. The controller is a child of this widget, so it goes with
// it. The order at the end matters: `redraw` touches nearly every member created above it, so it
// can run only after they all exist, and loading starts last.
CentreStudentEvaluations::CentreStudentEvaluations(QString studentSlug, QString studentName,
                                                   std::shared_ptr<ZentaroStudentApi> api,
                                                   std::function<void()> onRecord, QWidget *parent)
    : QWidget(parent),
      m_controller(new CentreStudentEvaluationsController(std::move(studentSlug), std::move(api), this)),
      m_studentName(std::move(studentName)),
      m_onRecord(std::move(onRecord))
{
    setObjectName(QStringLiteral("centreStudentEvaluations"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("centreEvaluationsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto *content = new QWidget;
    setSeeThroughPage(scroll, content);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(10);

    m_accountChanged = centreEvaluationsLabel(QStringLiteral("evaluationsAccountChanged"),
                                              CentreStudentEvaluationsController::kAccountChanged, content);
    column->addWidget(m_accountChanged);

    // Everything except the account notice lives in this container, so `redraw` can swap the whole
    // section for the notice with two visibility calls.
    m_current = new QWidget(content);
    auto *body = new QVBoxLayout(m_current);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(10);
    column->addWidget(m_current);

    QLabel *name = centreEvaluationsLabel(QStringLiteral("evaluationsStudentName"), m_studentName, m_current);
    QFont titleFont = name->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    titleFont.setBold(true);
    name->setFont(titleFont);
    body->addWidget(name);
    m_grade = centreEvaluationsLabel(QStringLiteral("evaluationsSchoolGrade"), QString(), m_current);
    body->addWidget(m_grade);
    body->addWidget(centreEvaluationsLabel(
        QStringLiteral("evaluationsIntro"),
        QStringLiteral("Evaluations already in Zentaro. Open any report to view or edit its results. Your saved Kestrova "
                       "assessments are listed separately below."),
        m_current));
    body->addWidget(centreEvaluationsLabel(
        QStringLiteral("evaluationsFirstOnly"),
        QStringLiteral("Kestrova can currently add only the student’s first Zentaro evaluation. Later assessments can be "
                       "saved in Kestrova, but cannot be sent as a second Zentaro report. Choose an existing report to "
                       "update with the new results. You can edit any existing report for this student. Your saved "
                       "Kestrova assessments stay in your history."),
        m_current));

    auto *actions = new QHBoxLayout;
    m_first = new QPushButton(QStringLiteral("Enter first Zentaro evaluation"), m_current);
    m_first->setObjectName(QStringLiteral("evaluationsEnterFirst"));
    m_first->setStyleSheet(lookSheet(QStringLiteral(
        "QPushButton { background: %dashboard.linkBlue%; color: white; border-radius: 8px; padding: 7px 14px; }"
        "QPushButton:disabled { background: %dashboard.slate400%; }")));
    m_refresh = new QPushButton(QStringLiteral("Refresh evaluations"), m_current);
    m_refresh->setObjectName(QStringLiteral("evaluationsRefresh"));
    m_record = new QPushButton(QStringLiteral("Record an assessment in Kestrova"), m_current);
    m_record->setObjectName(QStringLiteral("evaluationsRecord"));
    for (QPushButton *button : {m_first, m_refresh, m_record})
        actions->addWidget(button);
    actions->addStretch(1);
    body->addLayout(actions);
    connect(m_first, &QPushButton::clicked, this, [this] { ErrorZone::launch(enterFirstEvaluation(), this); });
    connect(m_refresh, &QPushButton::clicked, this, [this] { ErrorZone::launch(m_controller->load(), this); });
    // The callback is optional; without one the button does nothing.
    connect(m_record, &QPushButton::clicked, this, [this] {
        if (m_onRecord)
            m_onRecord();
    });

    m_progress = new QProgressBar(m_current);
    m_progress->setObjectName(QStringLiteral("evaluationsLoading"));
    // An equal minimum and maximum of 0 makes Qt show a busy indicator instead of a percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(6);
    body->addWidget(m_progress);
    m_error = centreEvaluationsLabel(QStringLiteral("evaluationsError"), QString(), m_current);
    body->addWidget(m_error);
    m_gradeHint = centreEvaluationsLabel(
        QStringLiteral("evaluationsGradeHint"),
        QStringLiteral("Refresh the student’s school grade before creating or editing an evaluation."), m_current);
    body->addWidget(m_gradeHint);
    m_none = centreEvaluationsLabel(QStringLiteral("evaluationsNone"), QStringLiteral("No evaluations yet."), m_current);
    body->addWidget(m_none);
    m_rowsBox = new QWidget(m_current);
    m_rows = new QVBoxLayout(m_rowsBox);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(4);
    body->addWidget(m_rowsBox);
    m_more = new QPushButton(QStringLiteral("More evaluations"), m_current);
    m_more->setObjectName(QStringLiteral("evaluationsMore"));
    connect(m_more, &QPushButton::clicked, m_controller, &CentreStudentEvaluationsController::showMore);
    body->addWidget(m_more, 0, Qt::AlignLeft);

    auto *divider = new QFrame(m_current);
    divider->setFrameShape(QFrame::HLine);
    body->addWidget(divider);
    QLabel *caption = centreEvaluationsLabel(QStringLiteral("evaluationsSavedCaption"),
                                             QStringLiteral("Saved evaluation reports"), m_current);
    QFont captionFont = caption->font();
    captionFont.setBold(true);
    caption->setFont(captionFont);
    body->addWidget(caption);
    m_savedBox = new QWidget(m_current);
    auto *saved = new QVBoxLayout(m_savedBox);
    saved->setContentsMargins(0, 0, 0, 0);
    body->addWidget(m_savedBox);
    column->addStretch(1);

    // Connected before the load starts, so no change it reports is missed. The direct `redraw`
    // sets the first state, since the hidden parts would otherwise appear until the first signal.
    connect(m_controller, &CentreStudentEvaluationsController::changed, this, &CentreStudentEvaluations::redraw);
    redraw();
    ErrorZone::launch(m_controller->load(), this);
}

// The body runs before the base class deletes the children, so the controller is still there to be
// told that its view is gone.
CentreStudentEvaluations::~CentreStudentEvaluations()
{
    m_controller->setOnScreen(false);
}

void CentreStudentEvaluations::setNavigator(Navigator *navigator)
{
    m_navigator = navigator;
}

void CentreStudentEvaluations::setStudentSlug(const QString &slug)
{
    m_controller->setStudentSlug(slug);
}

// A navigator set from outside wins; once it is destroyed or if none was set, the one around this
// widget is looked up.
Navigator *CentreStudentEvaluations::navigator() const
{
    return m_navigator ? m_navigator.data() : Navigator::of(this);
}

// Reads the complete state from the controller each time rather than tracking what changed, so it
// may be called at any moment and repeatedly.
void CentreStudentEvaluations::redraw()
{
    const CentreStudentEvaluationsController &c = *m_controller;
    const bool current = c.isCurrent();
    m_accountChanged->setVisible(!current);
    m_current->setVisible(current);

    const std::optional<QString> grade = c.schoolGradeText();
    m_grade->setText(grade.value_or(QString()));
    m_grade->setVisible(grade.has_value());
    m_first->setVisible(c.firstEvaluationShown());
    m_first->setEnabled(c.firstEvaluationEnabled());
    m_refresh->setEnabled(c.refreshEnabled());
    m_record->setEnabled(c.recordEnabled());
    m_progress->setVisible(c.isLoading());
    const QString error = c.error().value_or(QString());
    // Setting the text only when it differs keeps assistive technology from being notified of the
    // same error again on each redraw.
    if (m_error->text() != error) {
        m_error->setText(error);
        m_error->setAccessibleName(error);
        QAccessibleEvent changed(m_error, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
    // The dialog stands in its page's look: the error reads on a dark ground as on a light one.
    const bool darkGround = relativeLuminance(window()->palette().color(QPalette::Window)) < 0.2;
    // Luminance runs from 0 for black to 1 for white, so a window colour below 0.2 counts as dark.
    // The colour is set on each redraw, even when the text is unchanged, so it follows the
    // palette.
    setTextColour(m_error, QColor::fromRgba(darkGround ? DashboardColour::evaluationsErrorOnDark : DashboardColour::evaluationsError));
    m_error->setVisible(!error.isEmpty());
    m_gradeHint->setVisible(c.missingGrade());
    m_none->setVisible(c.showsNoEvaluations());
    m_more->setVisible(c.hasMore());
    redrawRows();
    redrawSaved();
}

void CentreStudentEvaluations::redrawRows()
{
    const QList<StudentEvaluation> shown = m_controller->shownEvaluations();
    // Nothing is rebuilt while the list is equal, so a change of only the loading or error state
    // leaves the buttons, and the keyboard focus on them, in place.
    if (shown == m_rowsShown)
        return;
    m_rowsShown = shown;
    // `takeAt` hands over the layout item, which must be deleted here, but not its widget. The
    // widget is hidden at once and deleted later, because deletion waits for the event loop and
    // the old row would otherwise stay visible beside the new ones.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    for (const StudentEvaluation &evaluation : shown) {
        auto *row = new QPushButton(m_rowsBox);
        row->setObjectName(QStringLiteral("evaluationRow"));
        row->setCursor(Qt::PointingHandCursor);
        row->setAccessibleName(evaluation.name);
        // The row's sheet leaves the dialog's palette aside for its words: they take the dialog's
        // words by name, and its hover stays under them on a dark ground as on a light one.
        const QPalette &dialog = window()->palette();
        const bool darkGround = relativeLuminance(dialog.color(QPalette::Window)) < 0.2;
        // The hover colour is filled in before `lookSheet` runs, so the light variant can itself
        // be a "%dashboard.slate100%" placeholder that is resolved along with the border's.
        row->setStyleSheet(lookSheet(
            QStringLiteral(
                "QPushButton { text-align: left; border: 1px solid %dashboard.slate200%; border-radius: 10px; }"
                "QPushButton:hover { background: %1; }")
                .arg(darkGround ? sheetColour(DashboardPalette::colourful().chip)
                                : QStringLiteral("%dashboard.slate100%"))));
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(12, 8, 12, 8);
        auto *texts = new QVBoxLayout;
        QLabel *title = centreEvaluationsLabel(QStringLiteral("evaluationRowTitle"), evaluation.name, row);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        QLabel *subtitle = centreEvaluationsLabel(QStringLiteral("evaluationRowSubtitle"),
                                                  CentreStudentEvaluationsController::subtitleOf(evaluation), row);
        texts->addWidget(title);
        texts->addWidget(subtitle);
        layout->addLayout(texts, 1);
        QLabel *arrow = centreEvaluationsLabel(QStringLiteral("evaluationRowArrow"), QStringLiteral("→"), row);
        arrow->setWordWrap(false);
        layout->addWidget(arrow);
        // Labels lie on top of the button; letting mouse events through makes a click on the text
        // count as a click on the row.
        for (QLabel *label : {title, subtitle, arrow}) {
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            setTextColour(label, dialog.color(QPalette::WindowText));
        }
        // A `QPushButton` takes its size hint from its own text and icon, not from a layout inside
        // it, so without this the two lines of text would be squeezed.
        row->setMinimumHeight(layout->sizeHint().height());
        // The handler captures its own copy of the evaluation, so it does not depend on the list
        // the row was built from.
        connect(row, &QPushButton::clicked, this, [this, evaluation] { ErrorZone::launch(open(evaluation), this); });
        m_rows->addWidget(row);
    }
}

// Shows the saved reports under the slug given by the loaded index, or a note while there is no
// index or its slug is missing or empty. The content is replaced only when that slug changes, so
// an ordinary reload keeps the existing list widget.
void CentreStudentEvaluations::redrawSaved()
{
    const std::optional<EvaluationIndex> &index = m_controller->index();
    std::optional<QString> slug;
    if (index && index->slug && !index->slug->isEmpty())
        slug = *index->slug;
    // Comparing slugs alone would not do: on the first call both are empty, and the note would
    // never be built. That is why existing content is required too.
    if (m_savedContent && slug == m_savedSlug)
        return;
    if (m_savedContent) {
        m_savedContent->hide();
        m_savedContent->deleteLater();
        m_savedContent = nullptr;
    }
    m_savedSlug = slug;
    if (!slug) {
        m_savedContent = centreEvaluationsLabel(
            QStringLiteral("evaluationsSavedElsewhere"),
            QStringLiteral("Saved reports remain available in the existing Centre evaluation history."), m_savedBox);
    } else {
        m_savedList = new EvaluationReportList(*slug, std::nullopt, false, true, true);
        m_savedContent = new DashboardViewScope(DashboardViewMode::classic, DashboardPalette::classic(), m_savedList,
                                                m_savedBox);
    }
    m_savedBox->layout()->addWidget(m_savedContent);
}

// Pushes the page and waits for its result. Without a navigator nothing would take the parentless
// page, so it is deleted, and the invalid result looks to callers like a page closed without
// saving.
QCoro::Task<QVariant> CentreStudentEvaluations::pushPage(QWidget *page)
{
    Navigator *nav = navigator();
    if (!nav) {
        delete page;
        co_return QVariant();
    }
    co_return co_await nav->push(page);
}

// Opens the detail page and reloads after it closes, since the evaluation may have been edited
// there. The slug is copied before the wait; if the section is gone, the account has changed or
// another student is shown by then, the reload is skipped.
QCoro::Task<> CentreStudentEvaluations::open(StudentEvaluation evaluation)
{
    if (!m_controller->isCurrent())
        co_return;
    const QPointer<CentreStudentEvaluations> self(this);
    const QString slug = m_controller->studentSlug();
    const std::optional<EvaluationIndex> &index = m_controller->index();
    QWidget *page = CentreStudentEvaluationPages::current().detail(
        m_controller->api(), slug, m_studentName, std::move(evaluation), index ? index->grade : std::nullopt,
        index ? index->gradeLabel() : QString());
    co_await pushPage(page);
    if (!self || !self->m_controller->isCurrent() || self->m_controller->studentSlug() != slug)
        co_return;
    co_await self->m_controller->load();
}

// Needs a loaded index with a school grade, as the editor is created for a definite grade. The
// reference to the index is used only before the first wait, because a reload may replace what it
// refers to.
QCoro::Task<> CentreStudentEvaluations::enterFirstEvaluation()
{
    const std::optional<EvaluationIndex> &index = m_controller->index();
    if (!m_controller->isCurrent() || !index || !index->grade)
        co_return;
    const QPointer<CentreStudentEvaluations> self(this);
    const QString slug = m_controller->studentSlug();
    QWidget *page = CentreStudentEvaluationPages::current().editor(m_controller->api(), slug, m_studentName,
                                                                   *index->grade, index->gradeLabel());
    const QVariant result = co_await pushPage(page);
    // Closing the editor without saving gives no `StudentEvaluation`, and the flow ends here
    // without a reload.
    if (!result.canConvert<StudentEvaluation>() || !result.isValid())
        co_return;
    const StudentEvaluation saved = result.value<StudentEvaluation>();
    // Asked again after each wait, as the widget may have been destroyed or switched to another
    // student meanwhile. It tests the pointer first, so no member is touched once the widget is
    // gone.
    const auto same = [&self, &slug] {
        return self && self->m_controller->isCurrent() && self->m_controller->studentSlug() == slug;
    };
    if (!same())
        co_return;
    co_await self->m_controller->load();
    if (!same())
        co_return;
    // The saved evaluation opens straight away in its detail page, and `open` reloads once more
    // when that closes.
    co_await self->open(saved);
}

// Finishes with true when the user chooses to record an assessment, and with false when the dialog
// closes in another way. It builds and opens the dialog without blocking, then suspends until one
// of the handlers completes the answer.
QCoro::Task<bool> showCentreStudentEvaluations(QWidget *context, std::shared_ptr<ZentaroStudentApi> api,
                                               QString studentName, QString studentSlug)
{
    Navigator *navigator = qobject_cast<Navigator *>(context);
    if (!navigator && context)
        navigator = Navigator::of(context);
    // Owned by the page it was opened from, so the section inside finds that page's navigator.
    QWidget *owner = navigator ? centreEvaluationsPageOf(context, navigator) : nullptr;
    // Without an owning page the dialog hangs on the context's window, and without a context it
    // has no parent.
    QWidget *parent = owner ? owner : (context ? context->window() : nullptr);

    auto *dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("centreStudentEvaluationsDialog"));
    dialog->setWindowTitle(QStringLiteral("Evaluations"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    const QScreen *screen = (context && context->screen()) ? context->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    // At most 1000 wide and nine tenths of the available height: 1920 by 1040 gives 1000 by 936,
    // and the fallback of 1280 by 800 gives 1000 by 720.
    const QSize limit(std::min(1000, available.width()), int(available.height() * 0.9));
    dialog->setMaximumSize(limit);
    dialog->resize(limit);

    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(0, 0, 0, 0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(20, 12, 12, 0);
    QLabel *title = centreEvaluationsLabel(QStringLiteral("evaluationsTitle"), QStringLiteral("Evaluations"), dialog);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    titleFont.setBold(true);
    title->setFont(titleFont);
    header->addWidget(title, 1);
    auto *close = new QToolButton(dialog);
    close->setObjectName(QStringLiteral("evaluationsClose"));
    close->setText(QStringLiteral("✕"));
    close->setToolTip(QStringLiteral("Close evaluations"));
    header->addWidget(close);
    column->addLayout(header);

    SharedResult<bool> answer;
    auto *body = new CentreStudentEvaluations(std::move(studentSlug), std::move(studentName), std::move(api),
                                              [dialog, answer]() mutable {
                                                  // The answer must be completed before `accept`,
                                                  // which emits `finished` at once and so runs the
                                                  // handler that completes with false.
                                                  answer.complete(true);
                                                  dialog->accept();
                                              },
                                              dialog);
    body->setNavigator(navigator);
    column->addWidget(body, 1);
    QObject::connect(close, &QToolButton::clicked, dialog, &QDialog::reject);
    // Closing marks the section as off screen right away instead of waiting for the dialog's
    // deletion. The raw `body` pointer is valid here because the dialog owns it.
    QObject::connect(dialog, &QDialog::finished, dialog, [answer, body](int) mutable {
        body->controller()->setOnScreen(false);
        answer.complete(false);
    });
    // Covers a dialog destroyed without finishing, for instance together with its owner page;
    // otherwise the caller would wait forever.
    QObject::connect(dialog, &QObject::destroyed, [answer]() mutable { answer.complete(false); });
    // Pages opened from the dialog come to the front: it steps aside while one covers its page.
    if (navigator && owner) {
        const QPointer<QDialog> guard(dialog);
        // Hides the dialog while another page is on top and shows it again when the owner page
        // returns. A rejected dialog also has the result 0, so the "finished" property is needed
        // to keep a closed one from reappearing before it is deleted.
        QObject::connect(navigator, &Navigator::stackChanged, dialog, [guard, navigator, owner] {
            if (guard && guard->result() == 0 && !guard->property("finished").toBool())
                guard->setVisible(navigator->topPage() == owner);
        });
        QObject::connect(dialog, &QDialog::finished, dialog, [dialog](int) { dialog->setProperty("finished", true); });
    }
    // `open` returns immediately, so the wait happens on the answer and the event loop keeps
    // running.
    dialog->open();
    co_return co_await answer;
}
