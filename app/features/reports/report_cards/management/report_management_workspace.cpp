/*
 * Draws the workspace from its state object and sends filter edits, ticks and report actions back
 * to it. When the state emits changed, rebuild() discards the widgets under m_dynamic and makes
 * them anew, while the filters and the two folding sections stay. Lesson history and assessments
 * go to callbacks from the caller; school reports open through the navigator. The index lists are
 * refilled on each rebuild, so a pointer taken from them must not be kept across a change. A free
 * function wraps a one-learner workspace in a scrolling page.
 */
#include "features/reports/report_cards/management/report_management_workspace.h"

#include "kit/ui/literal_ampersands.h"
#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "features/family/school_records/school_progress_screen.h"
#include "features/family/school_records/school_records.h"
#include "features/reports/report_cards/lesson_history/lesson_history_action.h"
#include "features/reports/report_cards/report_card_screen.h"

#include "features/reports/report_cards/management/report_batch_results.h"
#include "features/reports/report_cards/management/report_management_workspace_state.h"
#include "features/reports/report_cards/management/report_status_button.h"
#include "features/reports/report_cards/management/report_workspace_lines.h"
#include "features/reports/report_cards/models/report_generation.h"
#include "kit/ui/kestrova_copy.h"
#include "kit/ui/language_reread.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/look_sheet.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>

namespace {

// A text of the workspace in the language `widget` reads.
QString rmwText(const QWidget *widget, const char *key, const KestrovaCopy::Values &values = {})
{
    return KestrovaCopy::of(widget).text(QString::fromLatin1(key), values);
}

// The round badge with a learner's first letter: " anna" is trimmed and gives "A", and a name that
// is empty or only spaces gives "?".
QLabel *rmwInitial(const QString &name, QWidget *parent)
{
    const QString trimmed = name.trimmed();
    auto *initial = new QLabel(trimmed.isEmpty() ? QStringLiteral("?") : trimmed.left(1).toUpper(), parent);
    initial->setObjectName(QStringLiteral("student-initial"));
    initial->setTextFormat(Qt::PlainText);
    initial->setAlignment(Qt::AlignCenter);
    // The style below rounds the corners by 22 px, half of this side, which makes the square a
    // circle. The two numbers have to change together.
    initial->setFixedSize(44, 44);
    // A fixed deep blue: the platform's highlight colour may not keep white text readable.
    initial->setStyleSheet(lookSheet(QStringLiteral(
        "QLabel { border-radius: 22px; background: %dashboard.workspaceInitial%; color: white; font-weight: bold; }")));
    return initial;
}

// A thin bar that runs while work goes on.
QProgressBar *rmwThinBar(const char *name, QWidget *parent)
{
    auto *bar = new QProgressBar(parent);
    bar->setObjectName(QLatin1String(name));
    // An empty range puts a QProgressBar into its endless mode, as there is no measure of how far
    // the work has come.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(4);
    return bar;
}

} // namespace

// The state is made first, as a child of this widget, because buildFilters() connects to it and
// the first rebuild() reads it. The order of the addWidget calls below is the order on the page.
ReportManagementWorkspace::ReportManagementWorkspace(QList<ReportStudent> students, StudentAction onLessonHistory,
                                                     StudentAction onAssessments, QWidget *parent, ViewFactory library,
                                                     ViewFactory assessments)
    : QWidget(parent)
    , m_state(new ReportManagementWorkspaceState(std::move(students), nullptr, this))
    , m_onLessonHistory(std::move(onLessonHistory))
    , m_onAssessments(std::move(onAssessments))
    , m_libraryFactory(std::move(library))
    , m_assessmentsFactory(std::move(assessments))
{
    setObjectName(QStringLiteral("report-management-workspace"));
    auto *column = new QVBoxLayout(this);
    column->setSpacing(12);
    auto *heading = new QLabel(this);
    LanguageReread::text(heading, [heading] { return rmwText(heading, "reportCards.title"); });
    heading->setObjectName(QStringLiteral("report-workspace-title"));
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.2);
    heading->setFont(headingFont);
    column->addWidget(heading);
    auto *intro = new QLabel(this);
    LanguageReread::text(intro, [intro] { return rmwText(intro, "reportCards.intro"); });
    intro->setWordWrap(true);
    column->addWidget(intro);
    column->addWidget(buildFilters());
    m_loadingBar = rmwThinBar("report-loading", this);
    column->addWidget(m_loadingBar);
    // Holds what rebuild() replaces. The filters stand outside it, so a change of state while
    // someone types does not destroy the field and lose the focus or the cursor.
    m_dynamic = new QWidget(this);
    m_dynamicColumn = new QVBoxLayout(m_dynamic);
    m_dynamicColumn->setContentsMargins(0, 0, 0, 0);
    m_dynamicColumn->setSpacing(12);
    column->addWidget(m_dynamic);
    // Without a factory the section is not built and its toggle stays null, which openSection()
    // relies on to ignore the call.
    if (m_libraryFactory) {
        column->addWidget(buildSection("reportCards.library", "report-library-section",
                                       m_libraryToggle, m_libraryBody));
        connect(m_libraryToggle, &QToolButton::toggled, this, &ReportManagementWorkspace::setLibraryOpen);
    }
    if (m_assessmentsFactory) {
        column->addWidget(buildSection("reportCards.history", "report-history-section",
                                       m_assessmentsToggle, m_assessmentsBody));
        connect(m_assessmentsToggle, &QToolButton::toggled, this, &ReportManagementWorkspace::setAssessmentsOpen);
    }
    column->addStretch(1);
    connect(m_state, &ReportManagementWorkspaceState::changed, this, &ReportManagementWorkspace::rebuild);
    // No change has been signalled to this widget yet, so the first fill is called by hand. It
    // needs the filters, the loading bar and m_dynamicColumn to exist already.
    rebuild();
    // The parts built on each change read their language as they are built.
    LanguageReread::watch(this, [this] { rebuild(); });
}

ReportManagementWorkspace::~ReportManagementWorkspace()
{
    // This runs before QWidget's destructor deletes the children, so the state and the widgets are
    // still alive while it is disposed of.
    m_state->dispose();
}

const QList<ReportStudent> &ReportManagementWorkspace::students() const
{
    return m_state->students();
}

void ReportManagementWorkspace::setStudents(QList<ReportStudent> students)
{
    m_state->setStudents(std::move(students));
}

void ReportManagementWorkspace::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Qt sends a show event each time the workspace is shown again after being hidden, so start()
    // is called more than once and has to bear that.
    m_state->start(this);
}

ReportBatchResults *ReportManagementWorkspace::resultsCard() const
{
    return m_results.data();
}

ReportStatusButton *ReportManagementWorkspace::statusButton(int index, ManagedReportType type) const
{
    // The type's number is used as the position in the learner's row of buttons, so
    // kManagedReportTypes has to list the types in the order of their numbers, from 0. An index
    // out of range gives an empty list, and from that a null pointer.
    return m_statusButtons.value(index).value(static_cast<int>(type));
}

QWidget *ReportManagementWorkspace::buildFilters()
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    m_typeBox = new QComboBox(row);
    m_typeBox->setObjectName(QStringLiteral("report-type"));
    for (ManagedReportType type : kManagedReportTypes)
        m_typeBox->addItem(QString(), static_cast<int>(type));
    // The items are added without text and named here. The type is kept as item data, so the texts
    // can be replaced on a change of language without touching the choice.
    const auto readType = [box = m_typeBox] {
        box->setToolTip(rmwText(box, "reportCards.type"));
        for (int at = 0; at < box->count(); ++at)
            box->setItemText(at, ReportStatusButton::typeLabel(static_cast<ManagedReportType>(box->itemData(at).toInt()), box));
    };
    readType();
    LanguageReread::watch(m_typeBox, readType);
    layout->addWidget(m_typeBox);
    // Makes one text field and appends it to the row, so the order of the calls is the order on
    // screen. The inner function keeps the label and hint pointers for later language changes;
    // they must therefore be string literals or live as long.
    const auto field = [row, layout](const char *name, const char *label, const char *hint) {
        auto *edit = new QLineEdit(row);
        edit->setObjectName(QLatin1String(name));
        const auto read = [edit, label, hint] {
            edit->setAccessibleName(rmwText(edit, label));
            edit->setToolTip(edit->accessibleName());
            edit->setPlaceholderText(rmwText(edit, hint));
        };
        read();
        LanguageReread::watch(edit, read);
        layout->addWidget(edit);
        return edit;
    };
    m_termEdit = field("report-term", "reportCards.term", "reportCards.allTerms");
    m_yearEdit = field("report-year", "reportCards.year", "reportCards.allYears");
    // The validator matches the whole text: "2024" and the empty field pass, while "20a" cannot be
    // typed. Empty has to stay possible because it is how the field goes back to its "all years"
    // hint.
    m_yearEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_yearEdit));
    m_yearEdit->setInputMethodHints(Qt::ImhDigitsOnly);
    m_findEdit = field("report-find", "reportCards.find", "reportCards.find");
    m_findEdit->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::LeadingPosition);
    // The helper has already put this field in the row without stretch. Adding it again moves it
    // to the end with stretch 1, so it takes the width the others leave.
    layout->addWidget(m_findEdit, 1);
    m_refresh = new QToolButton(row);
    m_refresh->setObjectName(QStringLiteral("report-refresh"));
    const auto readRefresh = [refresh = m_refresh] { refresh->setToolTip(rmwText(refresh, "reportCards.refresh")); };
    readRefresh();
    LanguageReread::watch(m_refresh, readRefresh);
    m_refresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    layout->addWidget(m_refresh);

    // QComboBox::activated comes only from a choice by the user. With currentIndexChanged, the
    // setCurrentIndex call in syncFilters() would send the state its own value back.
    connect(m_typeBox, &QComboBox::activated, this, [this](int index) {
        m_state->setReportType(static_cast<ManagedReportType>(m_typeBox->itemData(index).toInt()));
    });
    // QLineEdit::textEdited likewise leaves out changes made by setText, so only typing reaches
    // the state.
    connect(m_termEdit, &QLineEdit::textEdited, m_state, &ReportManagementWorkspaceState::setTerm);
    connect(m_yearEdit, &QLineEdit::textEdited, m_state, &ReportManagementWorkspaceState::setYearText);
    connect(m_findEdit, &QLineEdit::textEdited, m_state, &ReportManagementWorkspaceState::setQuery);
    connect(m_refresh, &QToolButton::clicked, m_state, &ReportManagementWorkspaceState::refresh);
    return row;
}

// Makes a folded section and hands its toggle and body back through the two references, which are
// members of the workspace. The caller connects the toggle afterwards. The unchecked toggle, right
// arrow and hidden body belong together; openSection() changes all three.
QWidget *ReportManagementWorkspace::buildSection(const char *titleKey, const char *name, QToolButton *&toggle,
                                                 QWidget *&body)
{
    auto *section = new QFrame(this);
    section->setObjectName(QLatin1String(name));
    section->setFrameShape(QFrame::StyledPanel);
    auto *column = new QVBoxLayout(section);
    toggle = new QToolButton(section);
    toggle->setObjectName(QLatin1String(name) + QStringLiteral("-toggle"));
    // The capture copies the pointer held in the referenced member at this moment, so the toggle
    // must be assigned before this line.
    const auto read = [toggle, titleKey] {
        const QString title = rmwText(toggle, titleKey);
        // "&" stands for itself, not for a shortcut mark.
        toggle->setText(literalAmpersands(title));
        // The accessible name takes the title as it is, since the ampersand treatment is only for
        // the button's painted text.
        toggle->setAccessibleName(title);
    };
    read();
    LanguageReread::watch(toggle, read);
    toggle->setCheckable(true);
    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle->setArrowType(Qt::RightArrow);
    // Lets the toggle fill the section's width, so that the whole header line can be pressed and
    // not just its words.
    toggle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(toggle);
    body = new QWidget(section);
    // openSection() adds the view through body->layout(), so the body needs its layout from the
    // start, even while empty.
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    body->hide();
    column->addWidget(body);
    return section;
}

// Reached both from the toggle's signal and from a direct call to the two setters. Asking for the
// state a section is already in makes no second view and deletes nothing.
void ReportManagementWorkspace::openSection(bool open, QToolButton *toggle, QWidget *body, const ViewFactory &factory,
                                            QPointer<QWidget> &view)
{
    // A workspace built without this section has neither toggle nor body, so there is nothing to
    // open.
    if (!toggle || !factory)
        return;
    if (toggle->isChecked() != open) {
        // After a press the toggle already has the wanted state; after a direct call it does not.
        // Setting it unblocked would emit toggled and enter this function again before the first
        // call has finished.
        const QSignalBlocker quiet(toggle);
        toggle->setChecked(open);
    }
    toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    // The view is a QPointer, so one deleted elsewhere reads as null and is made anew here on the
    // next open call. If the factory returns null, the section opens with an empty body and the
    // next open call tries again.
    if (open && !view) {
        view = factory();
        if (view) {
            view->setParent(body);
            body->layout()->addWidget(view);
        }
    } else if (!open && view) {
        // The view exists only while the section is open.
        view->deleteLater();
        // deleteLater() waits for the event loop, so the pointer would stay set until then.
        // Clearing it now lets a close followed at once by an open build a new view instead of
        // keeping the one about to go.
        view = nullptr;
    }
    // Comes last, so that a new view is already in the layout when the body appears.
    body->setVisible(open);
}

void ReportManagementWorkspace::setLibraryOpen(bool open)
{
    openSection(open, m_libraryToggle, m_libraryBody, m_libraryFactory, m_library);
}

void ReportManagementWorkspace::setAssessmentsOpen(bool open)
{
    openSection(open, m_assessmentsToggle, m_assessmentsBody, m_assessmentsFactory, m_assessmentList);
}

// Copies the state into the fixed widgets. The texts of the term, year and find fields are not
// written, which leaves what the user is typing alone. The find field is not disabled either, so
// searching works while the workspace is busy.
void ReportManagementWorkspace::syncFilters()
{
    const bool busy = m_state->busy();
    // findData gives -1 for a type that is not in the box, and the box then shows no choice.
    const int typeIndex = m_typeBox->findData(static_cast<int>(m_state->reportType()));
    if (m_typeBox->currentIndex() != typeIndex)
        m_typeBox->setCurrentIndex(typeIndex);
    m_typeBox->setEnabled(!busy);
    m_termEdit->setEnabled(!busy);
    m_yearEdit->setEnabled(!busy);
    m_refresh->setEnabled(!busy);
    m_loadingBar->setVisible(m_state->loading());
}

void ReportManagementWorkspace::rebuild()
{
    syncFilters();
    // Old parts go once their own signals have returned: a press may have caused this rebuild.
    m_cards.clear();
    m_selectBoxes.clear();
    m_statusButtons.clear();
    m_history.clear();
    m_assessments.clear();
    m_schoolReports.clear();
    // Read before the old card is dropped, so that folding outlives a new result: if the user
    // closed the card and another batch ends with other entries, the new card starts closed. With
    // no card before, it starts open.
    const bool resultsOpen = m_results ? m_results->isOpen() : true;
    const std::optional<ReportBatchResult> &result = m_state->lastResult();
    // With equal entries the existing results card is kept and only put back into the layout, so
    // an unrelated change such as a tick does not rebuild it. This also needs the card to be there
    // still, hence the check of m_results.
    const bool sameResult = m_results && result && m_results->result().entries == result->entries;
    // takeAt() removes the item from the layout but leaves its widget alive under m_dynamic. The
    // widget is therefore hidden at once, so old and new parts are not seen together, and deleted
    // later.
    while (QLayoutItem *item = m_dynamicColumn->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            if (!(sameResult && widget == m_results)) {
                widget->hide();
                widget->deleteLater();
            }
        } else if (QLayout *layout = item->layout()) {
            delete layout;
        }
        delete item;
    }
    // The old card is only marked for deletion, so the QPointer would still be set below and no
    // card would be made for the new result.
    if (!sameResult)
        m_results = nullptr;

    if (m_state->message()) {
        auto *message = new QLabel(reportWorkspaceLine(*m_state->message(), KestrovaCopy::of(this)), m_dynamic);
        message->setObjectName(QStringLiteral("report-message"));
        // Plain text keeps characters such as "<" in a message from being read as markup.
        message->setTextFormat(Qt::PlainText);
        message->setWordWrap(true);
        m_dynamicColumn->addWidget(message);
    }
    // Waits for loading to end, so that staff do not see the refusal flash up before their rights
    // have been read.
    if (!m_state->loading() && !m_state->canManage()) {
        auto *access = new QLabel(rmwText(this, "reportCards.staffOnly"), m_dynamic);
        access->setObjectName(QStringLiteral("report-access"));
        access->setWordWrap(true);
        m_dynamicColumn->addWidget(access);
    }
    // Each build function appends to m_dynamicColumn, so the order of these calls is the order
    // from top to bottom.
    buildActionRow();
    buildSelectionRow();
    if (result) {
        if (!m_results) {
            m_results = new ReportBatchResults(*result, m_dynamic);
            m_results->setOpen(resultsOpen);
        }
        m_dynamicColumn->addWidget(m_results);
    }
    if (m_state->busy()) {
        m_dynamicColumn->addWidget(rmwThinBar("report-busy", m_dynamic));
    }
    // An empty list during loading says nothing yet, so the "no match" line waits as well.
    if (!m_state->loading() && m_state->shown().isEmpty()) {
        auto *none = new QLabel(rmwText(this, "reportCards.noMatch"), m_dynamic);
        none->setObjectName(QStringLiteral("report-no-students"));
        m_dynamicColumn->addWidget(none);
    }
    buildCards();
    buildPaging();
    // Shown now rather than when the layout gets to it, so the page never lacks its parts.
    for (int i = 0; i < m_dynamicColumn->count(); ++i) {
        if (QWidget *widget = m_dynamicColumn->itemAt(i)->widget())
            widget->show();
    }
}

// Adds the row only when there is something to put in it: a saved folder to open, a running
// generation to stop, or both.
void ReportManagementWorkspace::buildActionRow()
{
    // Busy alone is not enough: while a print or share batch runs there is no stop button, because
    // only generation offers one.
    const bool stoppable = m_state->busy() && m_state->runningAction() == ReportManagementWorkspaceState::kGenerate;
    if (!m_state->savedFolder() && !stoppable)
        return;
    auto *row = new QWidget(m_dynamic);
    row->setObjectName(QStringLiteral("report-action-row"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    ReportManagementWorkspaceState *state = m_state;
    if (m_state->savedFolder()) {
        auto *open = new QPushButton(style()->standardIcon(QStyle::SP_DirOpenIcon), rmwText(this, "reportCards.takeMeThere"), row);
        open->setObjectName(QStringLiteral("report-take-me-there"));
        connect(open, &QPushButton::clicked, state, [state] { ErrorZone::launch(state->openSavedFolder()); });
        layout->addWidget(open);
    }
    if (stoppable) {
        // Once a stop has been asked for, the rebuilt button says so and is disabled, so the
        // request is not sent twice while the current work winds down.
        const bool stopping = m_state->stopRequested();
        auto *stop = new QPushButton(style()->standardIcon(QStyle::SP_MediaStop),
                                     rmwText(this, stopping ? "reportCards.stopping" : "reportCards.stop"), row);
        stop->setObjectName(QStringLiteral("report-stop"));
        stop->setEnabled(!stopping);
        connect(stop, &QPushButton::clicked, state, &ReportManagementWorkspaceState::requestStop);
        layout->addWidget(stop);
    }
    layout->addStretch(1);
    m_dynamicColumn->addWidget(row);
}

// Builds the selection buttons for those who may manage reports. Everything after the first two
// buttons needs at least one selected learner, so it is absent, not just disabled, when the
// selection is empty.
void ReportManagementWorkspace::buildSelectionRow()
{
    if (!m_state->canManage())
        return;
    const bool busy = m_state->busy();
    auto *row = new QWidget(m_dynamic);
    row->setObjectName(QStringLiteral("report-selection-row"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // Creates a button and appends it to the row in one go, so the calls below run in the order
    // the buttons stand from left to right.
    const auto button = [this, row, layout](const char *key, const char *name, bool enabled) {
        auto *pressable = new QPushButton(literalAmpersands(rmwText(this, key)), row);
        pressable->setObjectName(QLatin1String(name));
        pressable->setEnabled(enabled);
        layout->addWidget(pressable);
        return pressable;
    };
    ReportManagementWorkspaceState *state = m_state;
    connect(button("reportCards.selectAll", "report-select-all", !busy), &QPushButton::clicked, state,
            &ReportManagementWorkspaceState::selectAll);
    connect(button("reportCards.selectReady", "report-select-ready", !busy), &QPushButton::clicked, state,
            [state] { ErrorZone::launch(state->selectReady()); });
    // Taken from the state's selection and not from the ticks on the cards, which cover just the
    // page shown.
    const qsizetype count = m_state->selected().size();
    if (count > 0) {
        auto *counter = new QLabel(rmwText(this, "reportCards.selected", {{QStringLiteral("count"), QString::number(count)}}), row);
        counter->setObjectName(QStringLiteral("report-selected-count"));
        layout->addWidget(counter);
        QPushButton *review = button("reportCards.viewEdit", "report-view-edit", !busy && !m_state->reviewing());
        review->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
        connect(review, &QPushButton::clicked, state, [state] { ErrorZone::launch(state->reviewSelected()); });
        // A batch also waits for single reports that are still pending, for whichever learner,
        // while selecting and clearing wait only for the busy flag.
        const bool batchable = !busy && !m_state->anyPending();
        const struct
        {
            const char *name;
            const char *label;
            QString action;
        } batches[] = {{"report-generate", "reportCards.generate", ReportManagementWorkspaceState::kGenerate},
                       {"report-print", "reportCards.print", ReportManagementWorkspaceState::kPrint},
                       {"report-share", "reportCards.share", ReportManagementWorkspaceState::kShare}};
        for (const auto &[name, label, action] : batches) {
            // The click comes long after the local array is gone, so the handler needs a copy of
            // the action. A named copy is used because a C++17 lambda cannot capture a structured
            // binding.
            const QString run = action;
            connect(button(label, name, batchable), &QPushButton::clicked, state,
                    [state, run] { ErrorZone::launch(state->batch(run)); });
        }
        connect(button("reportCards.clear", "report-clear", !busy), &QPushButton::clicked, state,
                &ReportManagementWorkspaceState::clearSelection);
    }
    layout->addStretch(1);
    m_dynamicColumn->addWidget(row);
    if (count > 0) {
        auto *sentence = new QLabel(rmwText(this, "reportCards.selectionNote"), m_dynamic);
        sentence->setObjectName(QStringLiteral("report-selection-note"));
        sentence->setWordWrap(true);
        m_dynamicColumn->addWidget(sentence);
    }
}

// Builds one card for each learner of the current page. The six index lists are appended to
// together at the end of each round, so one index means the same learner in all of them; a new
// list must be cleared in rebuild() too.
void ReportManagementWorkspace::buildCards()
{
    const bool busy = m_state->busy();
    const bool canManage = m_state->canManage();
    for (const ReportStudent &student : m_state->pageStudents()) {
        auto *card = new QFrame(m_dynamic);
        card->setObjectName(QStringLiteral("report-student-card"));
        card->setFrameShape(QFrame::StyledPanel);
        auto *column = new QVBoxLayout(card);
        auto *top = new QHBoxLayout();
        auto *tick = new QCheckBox(card);
        tick->setObjectName(QStringLiteral("report-select-") + student.key);
        tick->setAccessibleName(student.name);
        // Set before the signal is connected. The other way round, drawing a selected learner
        // would call toggle() on the state and could start another rebuild in the middle of this
        // one.
        tick->setChecked(m_state->selected().contains(student.key));
        tick->setEnabled(canManage && !busy);
        const QString key = student.key;
        ReportManagementWorkspaceState *state = m_state;
        // Passes the box's new value rather than a request to flip, so the state ends up matching
        // what the user sees.
        connect(tick, &QCheckBox::toggled, state, [state, key](bool on) { state->toggle(key, on); });
        top->addWidget(tick);
        top->addWidget(rmwInitial(student.name, card));
        auto *name = new QLabel(student.name, card);
        // Names are data, so they are shown as plain text and never read as markup.
        name->setTextFormat(Qt::PlainText);
        QFont bold = name->font();
        bold.setBold(true);
        name->setFont(bold);
        top->addWidget(name, 1);
        column->addLayout(top);

        // Readiness of the evaluation decides both the icon and the wording below, so it is asked
        // once to keep the two in agreement.
        const bool evaluationReady = m_state->ready(student, ManagedReportType::evaluation);
        auto *evaluation = new QWidget(card);
        evaluation->setObjectName(QStringLiteral("selected-evaluation-") + student.key);
        auto *evaluationRow = new QHBoxLayout(evaluation);
        evaluationRow->setContentsMargins(0, 0, 0, 0);
        auto *icon = new QLabel(evaluation);
        icon->setPixmap(style()
                            ->standardIcon(evaluationReady ? QStyle::SP_DialogApplyButton : QStyle::SP_MessageBoxInformation)
                            .pixmap(16, 16));
        evaluationRow->addWidget(icon);
        // Three cases: with no evaluation selected, the line asks for one; with one selected and
        // ready, it reads as the ready text, a middle dot and the evaluation's name; with one
        // selected but not ready, the stale text takes the place of the ready text.
        const QString evaluationText =
            !m_state->selection(student)
                ? rmwText(this, "reportCards.chooseEvaluation")
                : rmwText(this, evaluationReady ? "reportCards.evaluationReady" : "reportCards.evaluationStale")
                      + QStringLiteral(" \u00b7 ") + m_state->evaluationName(student);
        auto *evaluationLabel = new QLabel(evaluationText, evaluation);
        evaluationLabel->setObjectName(QStringLiteral("selected-evaluation-text"));
        evaluationLabel->setTextFormat(Qt::PlainText);
        evaluationLabel->setWordWrap(true);
        evaluationRow->addWidget(evaluationLabel, 1);
        column->addWidget(evaluation);

        auto *statusRow = new QHBoxLayout();
        QList<ReportStatusButton *> statusButtons;
        // Whether reports can be opened depends on the learner alone, so it is asked once;
        // readiness and pending are asked for each type in the loop.
        const bool openable = m_state->canOpen(student.key);
        for (ManagedReportType type : kManagedReportTypes) {
            // The button's callback keeps its own copy of the learner, because the loop's
            // reference is no longer valid when the press comes.
            auto *status = new ReportStatusButton(
                type, m_state->ready(student, type), openable, m_state->isPending(student.key, type),
                [state, student, type] { ErrorZone::launch(state->open(student, type)); }, card);
            statusRow->addWidget(status);
            // Appended in the order of kManagedReportTypes, the order statusButton() counts on.
            statusButtons.append(status);
        }
        statusRow->addStretch(1);
        column->addLayout(statusRow);

        auto *actions = new QHBoxLayout();
        auto *assessments = new QPushButton(rmwText(this, "reportCards.assessments"), card);
        assessments->setObjectName(QStringLiteral("report-student-assessments"));
        assessments->setEnabled(!busy);
        actions->addWidget(assessments);
        auto *schoolReports = new QPushButton(rmwText(this, "reportCards.schoolReports"), card);
        schoolReports->setObjectName(QStringLiteral("report-student-school-reports"));
        schoolReports->setEnabled(!busy);
        actions->addWidget(schoolReports);
        // The callback holds a copy of the function instead of the workspace pointer, so it does
        // not reach back into this object. It may be empty, and a press then does nothing.
        const StudentAction onLessonHistory = m_onLessonHistory;
        auto *history = new LessonHistoryAction(student.key, student.name, !busy, [onLessonHistory, student] {
            if (onLessonHistory)
                onLessonHistory(student);
        }, card);
        actions->addWidget(history);
        actions->addStretch(1);
        column->addLayout(actions);
        // The workspace is the context object, so Qt drops the connection when the workspace goes
        // and the captured pointer is not used after that.
        connect(assessments, &QPushButton::clicked, this, [this, student] {
            if (m_onAssessments)
                m_onAssessments(student);
        });
        connect(schoolReports, &QPushButton::clicked, this, [this, student] { openSchoolReports(student); });
        m_dynamicColumn->addWidget(card);
        m_cards.append(card);
        m_selectBoxes.append(tick);
        m_statusButtons.append(statusButtons);
        m_history.append(history);
        m_assessments.append(assessments);
        m_schoolReports.append(schoolReports);
    }
}

// Adds the paging row only when the learners left by the filters do not fit on one page; exactly
// one full page needs none.
void ReportManagementWorkspace::buildPaging()
{
    const qsizetype count = m_state->shown().size();
    if (count <= ReportManagementWorkspaceState::kPageSize)
        return;
    // The state counts pages from 0 and the label from 1, so page 0 is shown as 1.
    const int page = m_state->page();
    auto *row = new QWidget(m_dynamic);
    row->setObjectName(QStringLiteral("report-paging"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    ReportManagementWorkspaceState *state = m_state;
    auto *previous = new QPushButton(rmwText(this, "reportCards.previous"), row);
    previous->setObjectName(QStringLiteral("report-previous"));
    previous->setEnabled(page > 0);
    // The number is fixed when the row is built, so the handler is right only as long as a page
    // change brings a rebuild with a new row.
    connect(previous, &QPushButton::clicked, state, [state, page] { state->setPage(page - 1); });
    layout->addWidget(previous);
    auto *label = new QLabel(rmwText(this, "reportCards.page",
                                     {{QStringLiteral("page"), QString::number(page + 1)},
                                      {QStringLiteral("count"), QString::number(m_state->pageCount())}}),
                             row);
    label->setObjectName(QStringLiteral("report-page"));
    layout->addWidget(label);
    auto *next = new QPushButton(rmwText(this, "reportCards.next"), row);
    next->setObjectName(QStringLiteral("report-next"));
    // True while learners remain after this page. With a page size of 10 and 25 learners, say,
    // page 1 gives 2 * 10 = 20, less than 25, so there is a next page; page 2 gives 30 and the
    // button is disabled. The cast makes the product use the same wide type as the count.
    next->setEnabled(qsizetype(page + 1) * ReportManagementWorkspaceState::kPageSize < count);
    connect(next, &QPushButton::clicked, state, [state, page] { state->setPage(page + 1); });
    layout->addWidget(next);
    layout->addStretch(1);
    m_dynamicColumn->addWidget(row);
}

void ReportManagementWorkspace::openSchoolReports(const ReportStudent &student)
{
    // Looked up at the press and not stored, since the workspace can be placed under a navigator
    // after it is built. With none above it, the press does nothing.
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        return;
    // Centre staff read the school's records, so the parent view stays off.
    ErrorZone::launch(navigator->push(new SchoolProgressScreen(student.name, schoolStaffPath(student.key),
                                                               QStringLiteral("en"), false)),
                      this);
}

void openStudentLessonHistory(QWidget *context, const ReportStudent &student)
{
    // Without a navigator above the context nothing is opened and no error is raised.
    if (Navigator *navigator = Navigator::of(context))
        ErrorZone::launch(navigator->push(new ReportCardScreen(student.key, true)));
}

QString reportActionError(const std::exception_ptr &error)
{
    return reportFailure(error).message();
}

QWidget *studentReportsPage(const ReportStudent &student, ReportManagementWorkspace::StudentAction onAssessments)
{
    // Made without a parent, so it belongs to the caller until it is placed somewhere. The widgets
    // created on it below go with it.
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("student-reports-page"));
    auto *column = new QVBoxLayout(page);
    auto *bar = new QHBoxLayout();
    auto *back = new QToolButton(page);
    back->setObjectName(QStringLiteral("pageBack"));
    back->setArrowType(Qt::LeftArrow);
    const auto readBack = [back] { back->setToolTip(rmwText(back, "reportCards.back")); };
    readBack();
    LanguageReread::watch(back, readBack);
    // The navigator is looked up on the press because the page is not yet inside one while it is
    // being built.
    QObject::connect(back, &QToolButton::clicked, page, [page] {
        if (Navigator *navigator = Navigator::of(page))
            navigator->maybePop();
    });
    bar->addWidget(back);
    auto *title = new QLabel(page);
    LanguageReread::text(title, [title] { return rmwText(title, "reportCards.studentTitle"); });
    title->setObjectName(QStringLiteral("pageTitle"));
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    title->setFont(titleFont);
    bar->addWidget(title, 1);
    column->addLayout(bar);

    auto *scroll = new QScrollArea(page);
    // Lets the workspace follow the width of the scroll area, so its wrapping labels break to fit
    // instead of keeping a fixed width.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // A list of one learner and no factories, so neither folding section is built. The history
    // callback captures the page as the place to look for the navigator, again only when pressed.
    auto *workspace = new ReportManagementWorkspace(
        {student}, [page](const ReportStudent &learner) { openStudentLessonHistory(page, learner); },
        std::move(onAssessments));
    // The page keeps its own light ground: its dark texts stand on it, not on the dashboard behind.
    workspace->setAutoFillBackground(true);
    setSeeThroughPage(scroll, workspace);
    column->addWidget(scroll, 1);
    return page;
}

#include "moc_report_management_workspace.cpp"
