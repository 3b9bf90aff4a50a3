/*
 * Builds the page for one evaluation and connects its buttons to the controller, which holds the
 * data and the loading, report and deletion states. The first show starts a read; each
 * stateChanged then leads to render(), which copies the controller's state into widgets and
 * rebuilds the section cards when the evaluation differs from the one drawn. Report and refresh
 * clicks run controller coroutines directly, while edit and delete first go through coroutines of
 * the page, because they wait for another page or a question. Those coroutines hold a QPointer,
 * since the page can be destroyed while they wait.
 */
#include "features/reports/report_cards/evaluations/student_evaluation_detail.h"

#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "kit/shared/dashboard/dashboard_confirm.h"
#include "features/reports/report_cards/evaluations/student_evaluation_editor.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/look_sheet.h"

#include <QAccessible>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
struct DetailReportKind
{
    // Does three jobs: the report type passed to the download, the button's object name, and the
    // key of m_reportButtons and m_reportLabels, so it must be unique in the table.
    const char *type;
    // Button text while idle, and the title handed to the viewer with the finished report.
    const char *label;
};

// The buttons appear from left to right in this order.
constexpr DetailReportKind kDetailReports[] = {
    {"evaluation-report", "Evaluation report"},
    {"reading-report", "Reading report"},
    {"reading-skills-test", "Reading skills test"},
};

QLabel *detailLabel(const QString &text, QWidget *parent, const QString &name = QString())
{
    auto *label = new QLabel(text, parent);
    // Names and error texts come from outside the page; plain text shows any markup in them
    // literally, where QLabel's automatic format could render it.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

// Scales the label's own font, so 10 points at 1.3 become 13. The font must be sized in points,
// because pointSizeF() is -1 for a pixel-sized one.
void boldDetailLabel(QLabel *label, qreal scale = 1.0)
{
    QFont font = label->font();
    font.setBold(true);
    if (scale != 1.0)
        font.setPointSizeF(font.pointSizeF() * scale);
    label->setFont(font);
}
} // namespace

// Members are initialised in the order the class declares them, so m_controller comes first and
// copies the client and slug before the later initialisers move them away. Declaring m_controller
// after those members would hand it emptied values.
StudentEvaluationDetail::StudentEvaluationDetail(std::shared_ptr<ZentaroStudentApi> client, QString studentSlug,
                                                 QString studentName, QString gradeLabel, StudentEvaluation listed,
                                                 std::optional<int> grade, QWidget *parent)
    : QWidget(parent)
    , m_controller(new StudentEvaluationDetailController(client, studentSlug, listed, grade, this))
    , m_client(std::move(client))
    , m_studentSlug(std::move(studentSlug))
    , m_studentName(std::move(studentName))
    , m_gradeLabelText(std::move(gradeLabel))
{
    setObjectName(QStringLiteral("StudentEvaluationDetail"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    auto *bar = new QWidget(this);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 8, 16, 8);
    m_back = new QToolButton(bar);
    m_back->setObjectName(QStringLiteral("detailBack"));
    m_back->setText(QStringLiteral("←"));
    m_back->setToolTip(QStringLiteral("Back to evaluations"));
    m_back->setAutoRaise(true);
    // The result tells the opener whether an edit was applied while the page was open.
    connect(m_back, &QToolButton::clicked, this, [this] { closeWith(m_controller->changed()); });
    barRow->addWidget(m_back);
    QLabel *title = detailLabel(QStringLiteral("Zentaro evaluation"), bar, QStringLiteral("detailTitle"));
    boldDetailLabel(title, 1.3);
    barRow->addWidget(title, 1);
    page->addWidget(bar);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *holder = new QWidget();
    auto *holderRow = new QHBoxLayout(holder);
    holderRow->setContentsMargins(16, 12, 16, 12);
    auto *content = new QWidget(holder);
    // Limits the column on wide windows. With 16 pixels of margin on both sides, a viewport
    // narrower than 932 pixels shrinks the column instead.
    content->setMaximumWidth(kContentWidth);
    holderRow->addStretch(0);
    holderRow->addWidget(content, 1);
    holderRow->addStretch(0);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    QLabel *learner = detailLabel(m_studentName, content, QStringLiteral("detailStudentName"));
    boldDetailLabel(learner);
    column->addWidget(learner);
    m_evaluationName = detailLabel(QString(), content, QStringLiteral("detailEvaluationName"));
    column->addWidget(m_evaluationName);
    column->addWidget(detailLabel(QStringLiteral("This report is already in Zentaro. You can edit its scores here. Saving "
                                                 "changes updates this report; it does not create another evaluation."),
                                  content));
    m_loadingBar = new QProgressBar(content);
    m_loadingBar->setObjectName(QStringLiteral("detailLoading"));
    // An empty range turns the bar into a busy indicator, as a read reports no progress.
    m_loadingBar->setRange(0, 0);
    m_loadingBar->setTextVisible(false);
    m_loadingBar->setMaximumHeight(6);
    column->addWidget(m_loadingBar);
    m_error = detailLabel(QString(), content, QStringLiteral("detailError"));
    m_error->setStyleSheet(lookSheet(QStringLiteral("color: %dashboard.errorDeep%;")));
    m_error->setAccessibleDescription(QStringLiteral("live region"));
    column->addWidget(m_error);

    // Groups what needs a fully read evaluation, so that render() can show or hide it with one
    // call.
    m_loadedPart = new QWidget(content);
    m_loadedPart->setObjectName(QStringLiteral("detailLoadedPart"));
    auto *loaded = new QVBoxLayout(m_loadedPart);
    loaded->setContentsMargins(0, 0, 0, 0);
    loaded->setSpacing(10);
    m_language = detailLabel(QString(), m_loadedPart, QStringLiteral("detailLanguage"));
    loaded->addWidget(m_language);
    m_grade = detailLabel(QString(), m_loadedPart, QStringLiteral("detailGrade"));
    loaded->addWidget(m_grade);
    // Stays empty here. Its own layout keeps the place between the grade and the reports heading,
    // so rebuilt cards can simply be appended.
    m_sectionsColumn = new QVBoxLayout();
    m_sectionsColumn->setSpacing(10);
    loaded->addLayout(m_sectionsColumn);
    QLabel *reportsHeading = detailLabel(QStringLiteral("Reading reports"), m_loadedPart);
    boldDetailLabel(reportsHeading, 1.15);
    loaded->addWidget(reportsHeading);
    loaded->addWidget(detailLabel(QStringLiteral("Open the reports generated by Zentaro for this evaluation. Kestrova "
                                                 "reports and earlier assessments remain in Saved assessment history."),
                                  m_loadedPart));
    auto *reportRow = new QHBoxLayout();
    for (const DetailReportKind &kind : kDetailReports) {
        const QString type = QString::fromLatin1(kind.type);
        const QString label = QString::fromLatin1(kind.label);
        auto *button = new QPushButton(label, m_loadedPart);
        button->setObjectName(type);
        // The click comes long after this loop turn has ended, so type and label are captured by
        // value.
        connect(button, &QPushButton::clicked, m_controller,
                [this, type, label] { ErrorZone::launch(m_controller->openReport(type, label), m_controller); });
        reportRow->addWidget(button);
        m_reportButtons.insert(type, button);
        m_reportLabels.insert(type, label);
    }
    reportRow->addStretch(1);
    loaded->addLayout(reportRow);
    column->addWidget(m_loadedPart);

    // Placed outside m_loadedPart, so it stays visible when the first read fails and can be used
    // to try again.
    m_refresh = new QPushButton(QStringLiteral("Refresh evaluation"), content);
    m_refresh->setObjectName(QStringLiteral("detailRefresh"));
    connect(m_refresh, &QPushButton::clicked, m_controller,
            [this] { ErrorZone::launch(m_controller->read(), m_controller); });
    column->addWidget(m_refresh, 0, Qt::AlignLeft);
    column->addStretch(1);
    setSeeThroughPage(scroll, holder);
    page->addWidget(scroll, 1);

    // Added to the page and not to the scroll area, so the actions stay in view while the details
    // scroll.
    m_bottom = new QWidget(this);
    m_bottom->setObjectName(QStringLiteral("detailBottomBar"));
    auto *bottomRow = new QHBoxLayout(m_bottom);
    bottomRow->setContentsMargins(16, 8, 16, 12);
    m_edit = new QPushButton(QStringLiteral("Edit this Zentaro evaluation"), m_bottom);
    m_edit->setObjectName(QStringLiteral("detailEdit"));
    connect(m_edit, &QPushButton::clicked, this, [this] { ErrorZone::launch(openEditor(), this); });
    bottomRow->addWidget(m_edit);
    bottomRow->addStretch(1);
    m_delete = new QPushButton(QStringLiteral("Delete evaluation"), m_bottom);
    m_delete->setObjectName(QStringLiteral("detailDelete"));
    connect(m_delete, &QPushButton::clicked, this, [this] { ErrorZone::launch(confirmAndDelete(), this); });
    bottomRow->addWidget(m_delete);
    page->addWidget(m_bottom);

    connect(m_controller, &StudentEvaluationDetailController::stateChanged, this, &StudentEvaluationDetail::render);
    // A deletion is a change in itself, so the result is true even when no edit was applied.
    connect(m_controller, &StudentEvaluationDetailController::deleted, this, [this] { closeWith(true); });
    connect(m_controller, &StudentEvaluationDetailController::reportReady, this,
            [this](const QString &title, const QString &fileName, const QByteArray &bytes) {
                if (m_viewer)
                    m_viewer(this, title, fileName, bytes);
            });
    // Draws the state before any read: the listed name, with the loaded part and the bottom bar
    // hidden.
    render();
}

StudentEvaluationDetail::~StudentEvaluationDetail() = default;

// Stores the viewer first, because the next line tests m_viewer after the parameter has been moved
// from. Without a viewer the controller gets an empty access, whatever reports were passed. The
// closing render() brings the report buttons up to date.
void StudentEvaluationDetail::setReports(EvaluationReportAccess reports, ReportViewer viewer)
{
    m_viewer = viewer ? std::move(viewer) : ReportViewer();
    m_controller->setReportAccess(m_viewer ? std::move(reports) : EvaluationReportAccess());
    render();
}

void StudentEvaluationDetail::setDialogs(std::shared_ptr<DashboardConfirm> dialogs)
{
    m_dialogs = std::move(dialogs);
}

// Qt sends a show event each time the page becomes visible again, for example after the editor
// closes; m_started limits the automatic read to the first one. setShown(true) must come before
// read(), which returns at once while the controller is not current.
void StudentEvaluationDetail::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    m_controller->setShown(true);
    ErrorZone::launch(m_controller->read(), m_controller);
}

// Can run at any time and any number of times, since it takes everything from the controller and
// keeps only what it needs to detect a change.
void StudentEvaluationDetail::render()
{
    const StudentEvaluationDetailController &c = *m_controller;
    m_evaluationName->setText(c.evaluationName());
    m_loadingBar->setVisible(c.loading());
    const QString error = c.errorText().value_or(QString());
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());
    // Announces a message to screen readers only when the text changes; otherwise each redraw
    // would repeat it. Once openReport() has cleared the text, the same message counts as new and
    // is announced again.
    if (error != m_shownError) {
        m_shownError = error;
        if (!error.isEmpty()) {
            QAccessibleEvent announce(m_error, QAccessible::Alert);
            QAccessible::updateAccessibility(&announce);
        }
    }
    const bool loaded = c.evaluation().has_value();
    m_loadedPart->setVisible(loaded);
    m_bottom->setVisible(loaded);
    // Loading and button changes also end up here, so the cards are rebuilt only for a different
    // evaluation. m_drawnAny forces the first pass, where both sides are still empty and compare
    // equal.
    if (!m_drawnAny || c.evaluation() != m_drawn) {
        m_drawnAny = true;
        m_drawn = c.evaluation();
        rebuildSections();
    }
    for (auto it = m_reportButtons.constBegin(); it != m_reportButtons.constEnd(); ++it) {
        // With no report running the optional is empty and equals no key, so all buttons show
        // their normal labels.
        const bool running = c.reportInProgress() == it.key();
        it.value()->setText(running ? QStringLiteral("Loading report…") : m_reportLabels.value(it.key()));
        it.value()->setEnabled(c.canOpenReports());
    }
    m_refresh->setEnabled(c.canRefresh());
    m_edit->setEnabled(c.canEdit());
    m_delete->setEnabled(c.canDelete());
    m_delete->setText(c.deleting() ? QStringLiteral("Deleting…") : QStringLiteral("Delete evaluation"));
}

// Replaces all cards with those of the current evaluation, in the order of the section list and,
// within a section, of the field catalogue. Without an evaluation it only removes the old cards;
// the language and grade texts stay but are hidden with m_loadedPart.
void StudentEvaluationDetail::rebuildSections()
{
    for (QWidget *card : std::as_const(m_cards))
        card->deleteLater();
    m_cards.clear();
    // These labels are children of the cards being deleted, so both tables must be emptied
    // together or fieldValue() would return dangling pointers.
    m_values.clear();
    const std::optional<StudentEvaluation> &evaluation = m_controller->evaluation();
    if (!evaluation)
        return;
    m_language->setText(StudentEvaluationDetailController::languageLine(*evaluation));
    const std::optional<QString> grade = StudentEvaluationDetailController::gradeLine(*evaluation);
    m_grade->setText(grade.value_or(QString()));
    m_grade->setVisible(grade.has_value());
    for (const QString &section : evaluationFieldSections()) {
        // Two parallel lists: keys.at(i) belongs to shown.at(i). A section of three fields whose
        // second has no value gives two entries in both, and so two rows.
        QList<std::pair<QString, QString>> shown;
        QStringList keys;
        for (const EvaluationFieldSpec &spec : evaluationFieldCatalogue()) {
            if (spec.section != section)
                continue;
            if (const std::optional<QString> value = StudentEvaluationDetailController::fieldValueText(*evaluation, spec.key)) {
                shown.append({spec.label, *value});
                keys.append(spec.key);
            }
        }
        // A section without a single value gets no card.
        if (shown.isEmpty())
            continue;
        auto *card = new QFrame(m_loadedPart);
        card->setObjectName(QStringLiteral("detailSection"));
        card->setFrameShape(QFrame::StyledPanel);
        auto *cardColumn = new QVBoxLayout(card);
        QLabel *heading = detailLabel(section, card);
        boldDetailLabel(heading);
        cardColumn->addWidget(heading);
        for (int index = 0; index < shown.size(); ++index) {
            auto *row = new QHBoxLayout();
            row->addWidget(detailLabel(shown.at(index).first, card), 1);
            QLabel *value = detailLabel(shown.at(index).second, card);
            // The field key serves as the object name and as the key of m_values, so a value can
            // be found without knowing its label.
            value->setObjectName(keys.at(index));
            row->addWidget(value, 1);
            cardColumn->addLayout(row);
            m_values.insert(keys.at(index), value);
        }
        m_sectionsColumn->addWidget(card);
        m_cards.insert(section, card);
    }
}

// Asks before deleting, and asks nothing when deletion is not possible now.
QCoro::Task<> StudentEvaluationDetail::confirmAndDelete()
{
    if (!m_controller->canDelete())
        co_return;
    if (!m_dialogs)
        m_dialogs = std::make_shared<WidgetDashboardConfirm>(this);
    // The local copy keeps the dialogs alive through the wait, even if the page and its member are
    // destroyed meanwhile.
    const std::shared_ptr<DashboardConfirm> dialogs = m_dialogs;
    QPointer<StudentEvaluationDetail> self(this);
    const bool confirmed = co_await dialogs->confirm(
        QStringLiteral("Delete evaluation?"),
        QStringLiteral("This removes the report from Zentaro’s evaluation list. Assessments saved in Kestrova will stay in "
                       "your history."),
        QStringLiteral("Cancel"), QStringLiteral("Delete"));
    // self must be tested before m_controller, which is reached through the page. The account may
    // also have changed while the question was open.
    if (!confirmed || !self || !m_controller->isCurrent())
        co_return;
    // Nothing of the page is used after this wait, because a successful deletion has already asked
    // the page to close.
    co_await m_controller->deleteEvaluation();
}

// Opens the editor above this page and waits until it closes. The grade is dereferenced below, so
// this relies on canEdit() being false when there is none.
QCoro::Task<> StudentEvaluationDetail::openEditor()
{
    const StudentEvaluationDetailController &c = *m_controller;
    Navigator *navigator = Navigator::of(this);
    if (!c.canEdit() || !navigator)
        co_return;
    QPointer<StudentEvaluationDetail> self(this);
    auto *editor = new StudentEvaluationEditor(m_client, m_studentSlug, m_studentName, m_gradeLabelText, *c.grade(),
                                               c.evaluation());
    if (m_dialogs)
        editor->setDialogs(m_dialogs);
    const QVariant result = co_await navigator->push(editor);
    // Leaving the editor without a saved evaluation gives a result of another type or none, and
    // the page stays as it was.
    if (!self || !result.canConvert<StudentEvaluation>())
        co_return;
    // Shows the edited evaluation directly, without another read.
    m_controller->applyEdited(result.value<StudentEvaluation>());
}

void StudentEvaluationDetail::closeWith(const QVariant &result)
{
    Navigator *navigator = Navigator::of(this);
    // pop() acts on the top page, so closing while the editor lies above would remove the wrong
    // one. m_closing stops a second click, or a deletion finishing during the close, from popping
    // twice.
    if (!navigator || m_closing || navigator->topPage() != this)
        return;
    m_closing = true;
    // Makes the controller no longer current, so answers that arrive after this are dropped.
    m_controller->setShown(false);
    navigator->pop(result);
}
