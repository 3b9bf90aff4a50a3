/*
 * Builds the page for entering an evaluation and keeps it drawn from its controller. Edits travel
 * from the widgets to the controller, which answers with changed, and render() writes the
 * controller's state back into the widgets. The constructor creates the widgets once;
 * arrangeColumns() places the field boxes in one or two columns as the width allows. Saving runs
 * in the controller, and its saved signal leads to closeWith() on a later turn of the event loop.
 * The back controls meet in leave(), which stays, closes or asks first, and closeWith() pops the
 * page with the saved evaluation or an empty result.
 */
#include "features/reports/report_cards/evaluations/student_evaluation_editor.h"

#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "kit/shared/dashboard/dashboard_confirm.h"
#include "features/reports/report_cards/evaluations/student_evaluation_editor_controller.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/text_scale.h"
#include "kit/ui/look_sheet.h"

#include <QAccessible>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Plain text format keeps names, labels and service messages literal: a "<b>" in one of them is
// shown as typed and not read as markup.
QLabel *editorLabel(const QString &text, QWidget *parent, const QString &name = QString())
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

void setEditorErrorStyle(QLabel *label)
{
    label->setStyleSheet(lookSheet(QStringLiteral("color: %dashboard.errorDeep%;")));
}

// A line edit's text set from the state without moving the caret when nothing changed.
void showEditorText(QLineEdit *input, const QString &text)
{
    // setText() emits textChanged but not textEdited, the signal the controller listens to, so
    // drawing the state does not come back as a user's edit.
    if (input->text() != text)
        input->setText(text);
}
} // namespace

// The controller is a child of the page and dies with it. Its initial state already holds the name
// and entries, so the widgets start empty here and the render() at the end fills them.
StudentEvaluationEditor::StudentEvaluationEditor(std::shared_ptr<ZentaroStudentApi> client, QString studentSlug,
                                                 QString studentName, QString gradeLabel, int grade,
                                                 std::optional<StudentEvaluation> evaluation, QWidget *parent)
    : QWidget(parent)
    , m_controller(new StudentEvaluationEditorController(std::move(client), std::move(studentSlug), std::move(studentName),
                                                         std::move(gradeLabel), grade, std::move(evaluation), this))
{
    setObjectName(QStringLiteral("StudentEvaluationEditor"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("editorTitleBar"));
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 8, 16, 8);
    m_back = new QToolButton(bar);
    m_back->setObjectName(QStringLiteral("editorBack"));
    m_back->setText(QStringLiteral("←"));
    m_back->setToolTip(QStringLiteral("Back"));
    m_back->setAutoRaise(true);
    connect(m_back, &QToolButton::clicked, this, &StudentEvaluationEditor::leave);
    barRow->addWidget(m_back);
    m_title = editorLabel(m_controller->creating() ? QStringLiteral("First Zentaro evaluation")
                                                   : QStringLiteral("Edit Zentaro evaluation"),
                          bar, QStringLiteral("editorTitle"));
    QFont titleFont = m_title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    barRow->addWidget(m_title, 1);
    page->addWidget(bar);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("editorScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto *holder = new QWidget();
    auto *holderRow = new QHBoxLayout(holder);
    holderRow->setContentsMargins(16, 12, 16, 12);
    m_content = new QWidget(holder);
    m_content->setMaximumWidth(kContentWidth);
    // The content takes the full width up to kContentWidth. On a wider page the two stretches
    // share what is left and keep it centred.
    holderRow->addStretch(0);
    holderRow->addWidget(m_content, 1);
    holderRow->addStretch(0);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    QLabel *learner = editorLabel(m_controller->studentName(), m_content, QStringLiteral("editorStudentName"));
    QFont learnerFont = learner->font();
    learnerFont.setBold(true);
    learner->setFont(learnerFont);
    column->addWidget(learner);
    column->addWidget(editorLabel(m_controller->gradeLine(), m_content, QStringLiteral("editorGradeLine")));
    column->addWidget(editorLabel(
        QStringLiteral("Changes on this screen are saved directly to Zentaro when you select Save to Zentaro. You need "
                       "an internet connection. Leaving before saving discards these edits."),
        m_content));
    m_error = editorLabel(QString(), m_content, QStringLiteral("editorError"));
    setEditorErrorStyle(m_error);
    m_error->setAccessibleDescription(QStringLiteral("live region"));
    column->addWidget(m_error);

    column->addWidget(editorLabel(QStringLiteral("Evaluation name"), m_content));
    m_name = new QLineEdit(m_content);
    m_name->setObjectName(QStringLiteral("editorName"));
    m_name->setAccessibleName(QStringLiteral("Evaluation name"));
    // Uses the same limit that setName() cuts to, so the input and the controller's state agree on
    // the longest name.
    m_name->setMaxLength(StudentEvaluationEditorController::kNameLimit);
    connect(m_name, &QLineEdit::textEdited, m_controller, &StudentEvaluationEditorController::setName);
    column->addWidget(m_name);
    m_nameError = editorLabel(QString(), m_content, QStringLiteral("editorNameError"));
    setEditorErrorStyle(m_nameError);
    column->addWidget(m_nameError);

    column->addWidget(editorLabel(QStringLiteral("Language"), m_content));
    m_language = new QComboBox(m_content);
    m_language->setObjectName(QStringLiteral("editorLanguage"));
    m_language->setAccessibleName(QStringLiteral("Language"));
    m_language->addItem(QStringLiteral("English"), QStringLiteral("english"));
    m_language->addItem(QStringLiteral("Afrikaans"), QStringLiteral("afrikaans"));
    // activated fires for a user's choice but not for the setCurrentIndex() in render(), so
    // redrawing does not count as an edit. The stored value, such as "afrikaans", comes from the
    // item data and not from the visible text.
    connect(m_language, &QComboBox::activated, this,
            [this](int index) { m_controller->setLanguage(m_language->itemData(index).toString()); });
    column->addWidget(m_language, 0, Qt::AlignLeft);

    for (const QString &section : evaluationFieldSections()) {
        QLabel *heading = editorLabel(section, m_content);
        QFont headingFont = heading->font();
        headingFont.setBold(true);
        headingFont.setPointSizeF(headingFont.pointSizeF() * 1.15);
        heading->setFont(headingFont);
        column->addWidget(heading);
        // The grid stays empty here. The boxes are only created in this loop, and arrangeColumns()
        // puts them into cells from the key order remembered in m_sections.
        auto *grid = new QGridLayout();
        grid->setHorizontalSpacing(kColumnGap);
        grid->setVerticalSpacing(12);
        QStringList keys;
        for (const EvaluationFieldSpec &spec : evaluationFieldCatalogue()) {
            if (spec.section != section)
                continue;
            keys.append(spec.key);
            FieldViews views;
            views.box = new QWidget(m_content);
            views.box->setObjectName(spec.key + QStringLiteral("Field"));
            auto *box = new QVBoxLayout(views.box);
            box->setContentsMargins(0, 0, 0, 0);
            box->setSpacing(4);
            box->addWidget(editorLabel(spec.label, views.box));
            auto *entryRow = new QHBoxLayout();
            views.input = new QLineEdit(views.box);
            views.input->setObjectName(spec.key);
            views.input->setAccessibleName(spec.label);
            // The hint only steers on-screen keyboards and filters nothing. Letters typed into a
            // score still reach setEntry() and are turned down by checkEntry().
            if (!spec.isObservation())
                views.input->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
            entryRow->addWidget(views.input, 1);
            // The suffix is read once, as it follows from the field and the grade; render()
            // refreshes the hint, error and entry but not this label.
            views.suffix = editorLabel(m_controller->suffixFor(spec.key), views.box);
            views.suffix->setWordWrap(false);
            views.suffix->setVisible(!views.suffix->text().isEmpty());
            entryRow->addWidget(views.suffix);
            box->addLayout(entryRow);
            views.hint = editorLabel(QString(), views.box);
            views.hint->setStyleSheet(lookSheet(QStringLiteral("color: %dashboard.editorHint%;")));
            box->addWidget(views.hint);
            views.error = editorLabel(QString(), views.box);
            setEditorErrorStyle(views.error);
            box->addWidget(views.error);
            // A copy of the key, so that each lambda below owns its own and does not depend on the
            // loop's reference.
            const QString key = spec.key;
            connect(views.input, &QLineEdit::textEdited, m_controller,
                    [this, key](const QString &text) { m_controller->setEntry(key, text); });
            // editingFinished comes on Return or when the focus leaves, so a required score that
            // was visited and left blank gets its error without a character typed.
            connect(views.input, &QLineEdit::editingFinished, m_controller, [this, key] { m_controller->touch(key); });
            m_fields.insert(spec.key, views);
        }
        column->addLayout(grid);
        // Keeps the catalogue order of the keys. m_fields is a hash without a dependable order, so
        // the layout must follow this list.
        m_sections.append({grid, keys});
    }
    column->addWidget(editorLabel(
        QStringLiteral("Saved online after confirmation. Feedback and progress remain in your existing reports."), m_content));
    column->addStretch(1);
    setSeeThroughPage(m_scroll, holder);
    page->addWidget(m_scroll, 1);

    auto *bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("editorBottomBar"));
    auto *bottomRow = new QHBoxLayout(bottom);
    bottomRow->setContentsMargins(16, 8, 16, 12);
    m_backToList = new QPushButton(QStringLiteral("Back to evaluations"), bottom);
    m_backToList->setObjectName(QStringLiteral("editorBackToList"));
    connect(m_backToList, &QPushButton::clicked, this, &StudentEvaluationEditor::leave);
    bottomRow->addWidget(m_backToList);
    bottomRow->addStretch(1);
    m_saving = new QProgressBar(bottom);
    // An empty range makes the bar a busy indicator, since the save reports no progress in steps.
    m_saving->setRange(0, 0);
    m_saving->setTextVisible(false);
    m_saving->setFixedSize(18, 18);
    bottomRow->addWidget(m_saving);
    m_save = new QPushButton(QStringLiteral("Save to Zentaro"), bottom);
    m_save->setObjectName(QStringLiteral("editorSave"));
    m_save->setDefault(true);
    connect(m_save, &QPushButton::clicked, m_controller, [this] { ErrorZone::launch(m_controller->save(), m_controller); });
    bottomRow->addWidget(m_save);
    page->addWidget(bottom);

    connect(m_controller, &StudentEvaluationEditorController::changed, this, &StudentEvaluationEditor::render);
    connect(m_controller, &StudentEvaluationEditorController::scrollToTop, this,
            [this] { m_scroll->verticalScrollBar()->setValue(0); });
    connect(m_controller, &StudentEvaluationEditorController::saved, this, [this](const StudentEvaluation &evaluation) {
        // Closed once the page has redrawn, and only while it is still current.
        QMetaObject::invokeMethod(
            this,
            [this, evaluation] {
                // Checked again because this runs on a later turn of the event loop: the page may
                // have been hidden or the session changed since the signal, and the evaluation is
                // then not handed on.
                if (m_controller->isCurrent())
                    closeWith(evaluation);
            },
            Qt::QueuedConnection);
    });
    Navigator::setBackHandler(this, [this] { leave(); });
    render();
    // m_columns starts at 0, which columnsFor() never returns, so this first call always places
    // the boxes. The width may not be final yet; showEvent() and resizeEvent() correct the
    // columns.
    arrangeColumns();
}

StudentEvaluationEditor::~StudentEvaluationEditor() = default;

void StudentEvaluationEditor::setDialogs(std::shared_ptr<DashboardConfirm> dialogs)
{
    m_dialogs = std::move(dialogs);
}

// An unknown key yields a default FieldViews, so this and the three lookups below return null for
// it, and callers must allow for that.
QLineEdit *StudentEvaluationEditor::fieldInput(const QString &key) const
{
    return m_fields.value(key).input;
}

QLabel *StudentEvaluationEditor::fieldHint(const QString &key) const
{
    return m_fields.value(key).hint;
}

QLabel *StudentEvaluationEditor::fieldSuffix(const QString &key) const
{
    return m_fields.value(key).suffix;
}

QLabel *StudentEvaluationEditor::fieldErrorLabel(const QString &key) const
{
    return m_fields.value(key).error;
}

// Large text needs the room of a full row. A width of 650 at scale 1.0 gives two columns, 649
// gives one, and 1000 at scale 1.5 also gives one.
int StudentEvaluationEditor::columnsFor(int width, double textScale)
{
    return width >= kTwoColumnsFrom && textScale < 1.5 ? 2 : 1;
}

// Redraws the state from the controller in one pass, with no partial updates. It runs for every
// change, keystrokes included, so each step must be harmless when repeated with the same values.
void StudentEvaluationEditor::render()
{
    const StudentEvaluationEditorController &c = *m_controller;
    const QString error = c.errorText().value_or(QString());
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());
    // Announces an error to assistive tools once and not on every redraw. An emptied text is
    // remembered too, so when save() clears the message and the same failure returns, it is
    // announced again.
    if (error != m_shownError) {
        m_shownError = error;
        if (!error.isEmpty()) {
            QAccessibleEvent announce(m_error, QAccessible::Alert);
            QAccessible::updateAccessibility(&announce);
        }
    }
    const bool enabled = c.inputsEnabled();
    showEditorText(m_name, c.name());
    m_name->setEnabled(enabled);
    const std::optional<QString> nameError = c.nameError();
    m_nameError->setText(nameError.value_or(QString()));
    m_nameError->setVisible(nameError.has_value());
    const int languageIndex = m_language->findData(c.language());
    m_language->setCurrentIndex(languageIndex >= 0 ? languageIndex : 0);
    m_language->setEnabled(enabled);
    for (auto it = m_fields.constBegin(); it != m_fields.constEnd(); ++it) {
        const FieldViews &views = it.value();
        showEditorText(views.input, c.entry(it.key()));
        views.input->setEnabled(enabled);
        // Set on each pass because the hint can change: when a session change drops an earlier
        // observation, the ordinary hint takes its place.
        views.hint->setText(c.hintFor(it.key()));
        const std::optional<QString> fieldError = c.fieldError(it.key());
        views.error->setText(fieldError.value_or(QString()));
        views.error->setVisible(fieldError.has_value());
    }
    m_save->setText(c.saving() ? QStringLiteral("Saving to Zentaro…") : QStringLiteral("Save to Zentaro"));
    m_save->setEnabled(c.canSave());
    m_saving->setVisible(c.saving());
    // Only this button is disabled during a save. The arrow in the title bar stays enabled, and
    // leave() does nothing while leaveStep() answers stay.
    m_backToList->setEnabled(!c.saving());
}

// Measures the content and not the page, since margins and the maximum width lie between them.
// When the number of columns is unchanged it returns early, which keeps repeated resize calls
// cheap.
void StudentEvaluationEditor::arrangeColumns()
{
    const int columns = columnsFor(m_content->width(), textScaleFactor(this));
    if (columns == m_columns)
        return;
    m_columns = columns;
    for (const auto &[grid, keys] : m_sections) {
        // All boxes of the section leave the grid before any is added again, so no cell holds a
        // box from the old arrangement. On the first call there is nothing to remove.
        for (const QString &key : keys)
            grid->removeWidget(m_fields.value(key).box);
        // Fills row by row: with two columns, index 3 lands in row 3 / 2 = 1 and column 3 % 2 = 1;
        // with one column it lands in row 3, column 0.
        for (int index = 0; index < keys.size(); ++index)
            grid->addWidget(m_fields.value(keys.at(index)).box, index / columns, index % columns, Qt::AlignTop);
        // Both columns are set each time. Going from two columns to one, the second must lose its
        // stretch or it would keep half the width while empty.
        for (int col = 0; col < 2; ++col)
            grid->setColumnStretch(col, col < columns ? 1 : 0);
    }
}

void StudentEvaluationEditor::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The controller's isCurrent() is false until this is set, so save() does nothing before the
    // page is shown.
    m_controller->setShown(true);
    arrangeColumns();
}

void StudentEvaluationEditor::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_controller->setShown(false);
}

void StudentEvaluationEditor::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The content's own width settles in the same pass; read it after the layouts ran.
    QMetaObject::invokeMethod(this, &StudentEvaluationEditor::arrangeColumns, Qt::QueuedConnection);
}

// The single way out for the arrow, the bottom button and the navigator's back handler. Once
// closing has begun, further requests are ignored.
void StudentEvaluationEditor::leave()
{
    if (m_closing)
        return;
    switch (m_controller->leaveStep()) {
    case StudentEvaluationEditorController::LeaveStep::stay:
        return;
    case StudentEvaluationEditorController::LeaveStep::close:
        closeWith(std::nullopt);
        return;
    case StudentEvaluationEditorController::LeaveStep::ask:
        ErrorZone::launch(askBeforeLeaving(), this);
        return;
    }
}

QCoro::Task<> StudentEvaluationEditor::askBeforeLeaving()
{
    if (!m_dialogs)
        m_dialogs = std::make_shared<WidgetDashboardConfirm>(this);
    // The local copy keeps the dialogs alive while the question is open, even if setDialogs()
    // replaces them or the page is destroyed meanwhile.
    const std::shared_ptr<DashboardConfirm> dialogs = m_dialogs;
    QPointer<StudentEvaluationEditor> self(this);
    const bool discard = co_await dialogs->confirm(QStringLiteral("Leave without saving?"), m_controller->leaveQuestion(),
                                                   QStringLiteral("Keep editing"),
                                                   QStringLiteral("Discard changes and leave"));
    // The page may be gone when the answer arrives, so self must be tested before isVisible(),
    // which uses this. An answer for a hidden page is dropped too.
    if (!discard || !self || !isVisible())
        co_return;
    m_controller->discardChanges();
    // Queued so that this coroutine has finished before the navigator removes the page it belongs
    // to.
    QMetaObject::invokeMethod(this, [this] { closeWith(std::nullopt); }, Qt::QueuedConnection);
}

// Closes only while this page is on top; otherwise pop() would take away another page. An empty
// QVariant tells the opener that nothing was saved.
void StudentEvaluationEditor::closeWith(std::optional<StudentEvaluation> evaluation)
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator || m_closing || navigator->topPage() != this)
        return;
    // Set before pop(), so that events raised while the page goes cannot start a second close.
    m_closing = true;
    navigator->pop(evaluation ? QVariant::fromValue(*evaluation) : QVariant());
}
