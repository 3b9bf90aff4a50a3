/*
 * Builds the review dialog, keeps its widgets in step with its state and closes it off when the
 * session scope changes. The constructor lays out the widgets, connects them and launches the
 * loading coroutines last. State lives in plain members such as m_loading, m_busy and m_confirmed,
 * and redraw turns them into visible and enabled widgets, so code that changes them calls it
 * afterwards. current and check tell whether the session is still the one the dialog was opened
 * in; scopeChanged empties the dialog when it is not. While an action is busy, the dialog refuses
 * to close.
 */
#include "features/reports/report_cards/management/report_review_dialog.h"

#include "kit/ui/literal_ampersands.h"
#include "core/app_exception.h"
#include "core/error_zone.h"
#include "features/reports/report_cards/management/reading_report_editor.h"
#include "platform/documents/pdf_backend.h"
#include "backend/session/session_scope_changes.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/look_sheet.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPdfView>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A function-local static is built on first use, and the reference lets the setter and the runner
// share one hook. It starts empty, which means no hook.
std::function<void(ReportReviewDialog &)> &reviewOpeningHook()
{
    static std::function<void(ReportReviewDialog &)> hook;
    return hook;
}

const QString kRrdErrorStyle = lookSheet(QStringLiteral("color: %dashboard.error%;"));

// A line of the error colour, plain text.
QLabel *rrdErrorLine(const char *name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(kRrdErrorStyle);
    return label;
}

} // namespace

// m_report and m_saved are copied from m_options, not from the options parameter, which has been
// moved from by then. This works because m_options is declared before them in the class; keep that
// order.
ReportReviewDialog::ReportReviewDialog(ReportStudent student, ManagedReportType type, ReportManagementService &service,
                                       ReportReviewOptions options, QWidget *parent)
    : QDialog(parent), m_student(std::move(student)), m_type(type), m_service(service), m_options(std::move(options)),
      m_revision(SessionScopeChanges::revision()), m_report(m_options.report), m_saved(m_options.savedCards)
{
    // Added without looking for a duplicate, so a card that savedCards already holds appears twice
    // in m_saved.
    if (m_options.report)
        m_saved.append(*m_options.report);
    setObjectName(QStringLiteral("ReportReviewDialog"));
    setModal(true);
    setWindowTitle(QStringLiteral("View & Edit \u00b7 ") + reportTypeLabel(m_type));
    setMaximumSize(900, 850);
    resize(760, 760);
    auto *outer = new QVBoxLayout(this);

    // Header.
    auto *header = new QHBoxLayout();
    auto *titles = new QVBoxLayout();
    auto *heading = new QLabel(QStringLiteral("View & Edit \u00b7 ") + reportTypeLabel(m_type), this);
    heading->setObjectName(QStringLiteral("reviewType"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    titles->addWidget(heading);
    m_subtitle = new QLabel(this);
    m_subtitle->setObjectName(QStringLiteral("reviewStudent"));
    // The name comes from data, so it is shown literally even if it contains characters that look
    // like markup.
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setText(m_student.name
                        + (m_options.position ? QStringLiteral(" \u00b7 ") + *m_options.position : QString()));
    titles->addWidget(m_subtitle);
    header->addLayout(titles, 1);
    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("reviewClose"));
    m_close->setText(QStringLiteral("\u2715"));
    m_close->setToolTip(QStringLiteral("Close report"));
    connect(m_close, &QToolButton::clicked, this, &ReportReviewDialog::reject);
    header->addWidget(m_close, 0, Qt::AlignTop);
    outer->addLayout(header);
    m_bar = new QProgressBar(this);
    // An empty range turns the bar into a moving busy indicator with no percentage.
    m_bar->setRange(0, 0);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(4);
    outer->addWidget(m_bar);

    // The middle scrolls.
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    auto *column = new QVBoxLayout(body);
    auto *instructions = new QLabel(
        m_type == ManagedReportType::evaluation
            ? QStringLiteral("Choose the synced Zentaro evaluation. Submit marks Evaluation Ready and selects it for both "
                             "Reading Report and Reading Skills Test. Print or Share generates the Evaluation Report when "
                             "needed.")
            : QStringLiteral("Check the details. Submit marks Ready; Share sends to the Parent app."),
        body);
    instructions->setWordWrap(true);
    column->addWidget(instructions);
    m_errorLabel = rrdErrorLine("reviewError", body);
    column->addWidget(m_errorLabel);
    column->addWidget(new QLabel(QStringLiteral("Evaluation data"), body));
    m_chooser = new QComboBox(body);
    m_chooser->setObjectName(QStringLiteral("reviewSource"));
    m_chooser->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_chooser->setMinimumContentsLength(20);
    // activated fires for a choice made by the user, not when code changes the index, so filling
    // the box does not count as choosing a source.
    connect(m_chooser, &QComboBox::activated, this, [this](int index) {
        chooseSource(m_chooser->itemData(index).toString());
    });
    column->addWidget(m_chooser);
    m_noSources = new QLabel(
        QStringLiteral("No evaluations available. Create or sync an evaluation in the existing Evaluations area first."), body);
    m_noSources->setObjectName(QStringLiteral("reviewNoSources"));
    m_noSources->setWordWrap(true);
    column->addWidget(m_noSources);
    m_sourceArea = new QWidget(body);
    m_sourceArea->setLayout(new QVBoxLayout());
    m_sourceArea->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_sourceArea);

    // Title, term and year (not for an evaluation report).
    m_headingBox = new QWidget(body);
    auto *form = new QFormLayout(m_headingBox);
    m_title = new QLineEdit(m_headingBox);
    m_title->setObjectName(QStringLiteral("reviewTitle"));
    m_title->setMaxLength(200);
    // A field with its message line under it.
    const auto withMessage = [this, form](const QString &label, QLineEdit *edit, const char *name) {
        QLabel *message = rrdErrorLine(name, m_headingBox);
        message->hide();
        auto *box = new QVBoxLayout();
        box->addWidget(edit);
        box->addWidget(message);
        form->addRow(label, box);
        return message;
    };
    m_titleError = withMessage(QStringLiteral("Report title"), m_title, "reviewTitleError");
    m_term = new QLineEdit(m_headingBox);
    m_term->setObjectName(QStringLiteral("reviewTerm"));
    m_term->setMaxLength(80);
    form->addRow(QStringLiteral("Term"), m_term);
    m_year = new QLineEdit(m_headingBox);
    m_year->setObjectName(QStringLiteral("reviewYear"));
    m_year->setInputMethodHints(Qt::ImhDigitsOnly);
    m_yearError = withMessage(QStringLiteral("Year"), m_year, "reviewYearError");
    // textEdited fires for typing but not for setText or clear, so values filled in by the dialog
    // do not mark the report as changed.
    for (QLineEdit *edit : {m_title, m_term, m_year}) {
        connect(edit, &QLineEdit::textEdited, this, [this] {
            m_changed = true;
            redraw();
        });
    }
    // For an evaluation report the box is hidden, not left out. The three line edits therefore
    // exist for each type, and redraw and scopeChanged can use them without null tests.
    m_headingBox->setVisible(m_type != ManagedReportType::evaluation);
    column->addWidget(m_headingBox);
    setHeading(m_report, reportTypeLabel(m_type));

    m_editorBox = new QWidget(body);
    m_editorBox->setLayout(new QVBoxLayout());
    m_editorBox->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_editorBox);
    m_fieldHolder = new QWidget(this);
    m_fieldHolder->hide();

    // The pages come from the documents library, loaded on the first preview; without it the
    // preview's place says so, and saving and sharing still work.
    m_pdf = PdfBackend::instance();
    if (m_pdf) {
        m_previewDocument = m_pdf->newDocument(this);
        m_previewView = m_pdf->newPagesView(m_previewDocument, body);
        m_previewView->setObjectName(QStringLiteral("reviewPreview"));
        m_previewView->setFixedHeight(450);
        column->addWidget(m_previewView);
    } else {
        auto *unavailable = new QLabel(PdfBackend::unavailableText(), body);
        unavailable->setObjectName(QStringLiteral("reviewPreviewUnavailable"));
        unavailable->setWordWrap(true);
        m_previewUnavailable = unavailable;
        column->addWidget(unavailable);
    }

    m_noticeLabel = rrdErrorLine("reviewNotice", body);
    column->addWidget(m_noticeLabel);
    m_changedLabel = new QLabel(QStringLiteral("Your changes will be saved when you submit."), body);
    m_changedLabel->setObjectName(QStringLiteral("reviewChanged"));
    column->addWidget(m_changedLabel);
    column->addStretch(1);
    setSeeThroughPage(scroll, body);
    outer->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    const std::pair<const char *, QString> actions[] = {
        {"reviewSubmit", ReportSubmission::kSubmitMarkReady},
        {"reviewShare", ReportSubmission::kGenerateShare},
        {"reviewPrint", ReportSubmission::kGeneratePrint}};
    for (const auto &[name, label] : actions) {
        // A button reads a single ampersand as a shortcut marker, so the shown text is escaped.
        // The action below is made from the unescaped label.
        auto *button = new QPushButton(literalAmpersands(label), this);
        button->setObjectName(QLatin1String(name));
        // Only the first button shows a text that differs from its action: it displays
        // kSubmitMarkReady but runs kSubmit. The other two pass their label on as the action.
        const QString action = label == ReportSubmission::kSubmitMarkReady ? ReportSubmission::kSubmit : label;
        connect(button, &QPushButton::clicked, this, [this, action] { ErrorZone::launch(runAction(action)); });
        buttons->addWidget(button);
        m_actions.append(button);
    }
    outer->addLayout(buttons);

    connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this,
            &ReportReviewDialog::scopeChanged);
    // Once finished, current() is false for good, so a coroutine still waiting can tell that the
    // dialog is over, and session changes no longer reach it even if it is not yet deleted.
    connect(this, &QDialog::finished, this, [this] {
        m_open = false;
        disconnect(&SessionScopeChanges::instance(), nullptr, this, nullptr);
    });
    // m_loading starts as true, so this first pass shows the bar and disables the actions before
    // any data arrives. The launches come after it because the coroutines may touch any of the
    // widgets built above.
    redraw();
    ErrorZone::launch(load());
    if (m_type == ManagedReportType::reading)
        ErrorZone::launch(watchLessonProgress());
}

ReportReviewDialog::~ReportReviewDialog() = default;

// The six fixed keys come first and the manual keys after them. The list is built on the first
// call and then shared, so callers may hold on to the reference.
const QStringList &ReportReviewDialog::fieldKeys()
{
    static const QStringList keys = [] {
        QStringList all{QStringLiteral("feedback"),   QStringLiteral("current_wpm"),   QStringLiteral("current_comprehension"),
                        QStringLiteral("test_level"), QStringLiteral("current_level"), QStringLiteral("classes")};
        all.append(ReadingReportInfo::manualKeys());
        return all;
    }();
    return keys;
}

// All three conditions must hold. A dialog opened at revision 7 stops being current as soon as the
// revision is 8, and also while the session is not steady, even if the number still matches.
bool ReportReviewDialog::current() const
{
    return m_open && SessionScopeChanges::revision() == m_revision && SessionScopeChanges::steady();
}

// The opener's check runs first and its exception passes through unchanged; the dialog's own test
// follows. Without a checkScope, only the second applies.
void ReportReviewDialog::check() const
{
    if (m_options.checkScope)
        m_options.checkScope();
    if (!current())
        throw SessionChangedError();
}

// Returns a copy, or nothing when no key is chosen or the chosen key is not in m_sources. A set
// m_selectedKey alone therefore does not prove that there is a source.
std::optional<ReportSource> ReportReviewDialog::selectedSource() const
{
    if (!m_selectedKey)
        return std::nullopt;
    for (const ReportSource &source : m_sources) {
        if (source.key() == *m_selectedKey)
            return source;
    }
    return std::nullopt;
}

// The feedback text has its own widget outside m_fields. An unknown key or a field not built yet
// gives an empty string, the same as a field left blank.
QString ReportReviewDialog::fieldText(const QString &key) const
{
    if (key == QLatin1String("feedback"))
        return m_feedback ? m_feedback->toPlainText() : QString();
    QLineEdit *edit = m_fields.value(key);
    return edit ? edit->text() : QString();
}

// An empty default term means no filter at all, not a filter for cards with an empty term.
std::optional<QString> ReportReviewDialog::termFilter() const
{
    return m_options.defaultTerm.isEmpty() ? std::nullopt : std::optional<QString>(m_options.defaultTerm);
}

// Drops what was loaded under the former session before the widgets are rebuilt, so none of it
// stays on screen. The dialog itself stays open with a notice asking the user to close it.
void ReportReviewDialog::scopeChanged()
{
    if (!m_open)
        return;
    m_sources.clear();
    m_progress.reset();
    m_edited.clear();
    m_selectedKey.reset();
    m_report.reset();
    dropPreview();
    for (QLineEdit *edit : std::as_const(m_fields))
        edit->clear();
    if (m_feedback)
        m_feedback->clear();
    m_title->clear();
    // Clearing m_busy matters here: while it is set, reject and closeEvent refuse to close, and
    // the user could not follow the notice.
    m_loading = false;
    m_busy = false;
    m_notice = kAccountChanged;
    rebuildChooser();
    rebuildSourceArea();
    redraw();
}

void ReportReviewDialog::redraw()
{
    const bool working = m_loading || m_busy;
    // Loading leaves the close button usable; only a running action blocks it.
    m_close->setEnabled(!m_busy);
    m_bar->setVisible(working);
    m_errorLabel->setText(m_error);
    m_errorLabel->setVisible(!m_error.isEmpty());
    m_chooser->setEnabled(!working && !m_sources.isEmpty());
    // Waits for loading to end, since the list is also empty before the first answer arrives.
    m_noSources->setVisible(!m_loading && m_sources.isEmpty());
    for (QLineEdit *edit : {m_title, m_term, m_year})
        edit->setEnabled(!m_busy);
    if (m_editor)
        m_editor->setState(m_progress, m_refreshing, m_refreshFailed, m_edited, !m_busy);
    // The constructor creates either the page view or the unavailable label, so one of these
    // pointers is null. Both follow m_preview: without preview bytes, neither is shown.
    if (m_previewView)
        m_previewView->setVisible(m_preview.has_value());
    if (m_previewUnavailable)
        m_previewUnavailable->setVisible(m_preview.has_value());
    m_noticeLabel->setText(m_notice);
    m_noticeLabel->setVisible(!m_notice.isEmpty());
    m_changedLabel->setVisible(m_changed);
    // The actions need a confirmed state, a source that is really in the list and an unchanged
    // session. If the chosen key has dropped out of m_sources, the buttons are off even though
    // nothing is loading.
    const bool runnable = !working && m_confirmed && selectedSource().has_value() && current();
    for (QPushButton *button : std::as_const(m_actions))
        button->setEnabled(runnable);
}

void ReportReviewDialog::reject()
{
    // Nothing closes the dialog while an action runs.
    if (m_busy)
        return;
    QDialog::reject();
}

// Closing the window arrives here first, so the busy test is repeated. The event is ignored
// explicitly, which keeps the window open; otherwise QDialog goes on to call reject.
void ReportReviewDialog::closeEvent(QCloseEvent *event)
{
    if (m_busy) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Replaces the previous hook. Passing an empty function switches it off, because runOpeningHook
// tests it before the call.
void ReportReviewDialog::setOpeningHookForTesting(std::function<void(ReportReviewDialog &)> hook)
{
    reviewOpeningHook() = std::move(hook);
}

// The workspace calls this right after QDialog::open, so the hook gets a dialog that is already
// shown and whose loading has been launched.
void ReportReviewDialog::runOpeningHook(ReportReviewDialog &dialog)
{
    if (reviewOpeningHook())
        reviewOpeningHook()(dialog);
}

#include "moc_report_review_dialog.cpp"
