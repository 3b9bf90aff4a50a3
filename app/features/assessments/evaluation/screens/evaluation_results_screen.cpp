/*
 * Shows the result of one evaluation session as a scrolling column of cards, with a save panel
 * among them and a send button fixed below. The screen keeps no session of its own: the controller
 * holds it, and its changed signal leads to redraw, which refills the cards from the current
 * session. User actions travel the other way, from the panel and buttons into controller
 * coroutines started through ErrorZone. Whenever the controller needs a dialog or another page, it
 * calls back through the Ui functions the constructor gives it. A stacked widget holds the results
 * on page 0 and an account notice on page 1, and redraw chooses between them.
 */
#include "features/assessments/evaluation/screens/evaluation_results_screen.h"

#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "backend/session/session_scope_changes.h"
#include "features/assessments/evaluation/engine/final_point_score_engine.h"
#include "features/assessments/evaluation/engine/grade_mapping_engine.h"
#include "features/assessments/evaluation/engine/reading_report_calculator.h"
#include "features/assessments/evaluation/evaluation_linear_screen.h"
#include "features/assessments/evaluation/screens/evaluation_journey_widgets.h"
#include "features/assessments/evaluation/screens/evaluation_results_screen_controller.h"
#include "features/assessments/evaluation/views/evaluation_replacement_dialog.h"
#include "features/assessments/evaluation/views/evaluation_save_panel.h"
#include "features/assessments/evaluation/views/evaluation_send_button.h"
#include "kit/shared/lesson/lesson_icons.h"
#include "features/help/support/coachmark_runner.h"
#include "features/help/onboarding/yarla_assistant_widget.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/text_scale.h"
#include "kit/shared/dashboard/dashboard_colours.h"
#include "kit/ui/look_sheet.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Every coachmark step built by resultsStep carries this one text for a target that cannot be
// pointed at.
const QString kMissingTarget = QStringLiteral(
    "This control is not visible on this screen yet. Close the guide and check the selected tab, expanded section "
    "or student list.");

// One decimal place, so 92.46 reads "92.5". Only an unset value becomes a dash; a measured zero
// still reads "0.0".
QString resultsValue(const std::optional<double> &value)
{
    return value ? QString::number(*value, 'f', 1) : QStringLiteral("-");
}

// Whole numbers are printed without decimals, and a stored 0 reads "0", not a dash.
QString resultsValue(const std::optional<int> &value)
{
    return value ? QString::number(*value) : QStringLiteral("-");
}

// Unset and empty text look the same to the reader, both as a dash. Text made only of spaces is
// not caught and is shown as it stands.
QString resultsText(const std::optional<QString> &value)
{
    return value && !value->isEmpty() ? *value : QStringLiteral("-");
}

QString resultsText(const QString &value)
{
    return value.isEmpty() ? QStringLiteral("-") : value;
}

// Three outcomes are kept apart: an unset answer gives a dash, so it cannot be mistaken for a
// recorded "No". The words are English in either screen language.
QString resultsYesNo(const std::optional<bool> &value)
{
    return value ? (*value ? QStringLiteral("Yes") : QStringLiteral("No")) : QStringLiteral("-");
}

// A fresh body for a card: the title in bold, then the rows.
QVBoxLayout *resetCard(QFrame *card, const QString &title)
{
    // The old body goes at once and not through deleteLater, so two bodies never share the card's
    // layout. Deleting it takes its labels, rows and tiles along, while the card frame, its style
    // and its layout stay. Do not keep pointers to anything inside a body across a redraw.
    if (QWidget *old = card->findChild<QWidget *>(QStringLiteral("cardBody"), Qt::FindDirectChildrenOnly))
        delete old;
    auto *body = new QWidget(card);
    // The next resetCard finds the body by this name. If the two strings differed, every redraw
    // would add another body below the last.
    body->setObjectName(QStringLiteral("cardBody"));
    card->layout()->addWidget(body);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    QLabel *heading = plainLabel(title, body, QStringLiteral("cardTitle"));
    QFont font = heading->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.15);
    heading->setFont(font);
    column->addWidget(heading);
    // The column is the top layout of the new body, so its parentWidget() is that body. addRow,
    // addDivider and the fill methods rely on this to give their widgets a parent that the next
    // reset deletes.
    return column;
}

// The label takes the spare width and the value keeps its own, which lines the values up on the
// right edge.
void addRow(QVBoxLayout *column, const QString &label, const QString &value)
{
    auto *row = new QHBoxLayout();
    QWidget *parent = column->parentWidget();
    row->addWidget(plainLabel(label, parent), 1);
    // The object name is built from the visible label, for example "value:Total". For rows with a
    // translated label the name therefore changes with the language.
    QLabel *shown = plainLabel(value, parent, QStringLiteral("value:") + label);
    shown->setWordWrap(false);
    shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont font = shown->font();
    font.setWeight(QFont::DemiBold);
    shown->setFont(font);
    row->addWidget(shown);
    // The row was created without a parent; adding it here hands it to the column, which then owns
    // it.
    column->addLayout(row);
}

// The line is a child of the card body, so it disappears with the rows at the next reset.
void addDivider(QVBoxLayout *column)
{
    auto *line = new QFrame(column->parentWidget());
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    column->addWidget(line);
}

// One object name serves three widgets: "speedTile" also yields "speedTileCaption" and
// "speedTileValue". It is used in a style selector too, so it must be a valid identifier there.
QWidget *metricTile(const QString &caption, const QString &value, const QString &objectName, QWidget *parent)
{
    auto *tile = new QFrame(parent);
    tile->setObjectName(objectName);
    // The selector names the tile because QLabel is itself a QFrame: a bare QFrame rule would also
    // paint the caption and the value. The name is filled in after lookSheet has run, so %1 has to
    // come through that call unchanged.
    tile->setStyleSheet(
        lookSheet(QStringLiteral("QFrame#%1 { background: %dashboard.slate100%; border-radius: 10px; }"))
            .arg(objectName));
    auto *column = new QVBoxLayout(tile);
    column->addWidget(plainLabel(caption, tile, objectName + QStringLiteral("Caption")));
    QLabel *shown = plainLabel(value, tile, objectName + QStringLiteral("Value"));
    QFont font = shown->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.5);
    shown->setFont(font);
    column->addWidget(shown);
    return tile;
}

// A coroutine, so both parameters are taken by value and live in its own frame; references could
// outlive what they point to once it suspends. A context that is already gone ends the tour before
// it starts.
QCoro::Task<> runResultsCoachmarks(QPointer<QWidget> context, QList<CoachmarkStep> steps)
{
    if (!context)
        co_return;
    co_await CoachmarkRunner::runSequence(context, std::move(steps));
}

// Goes through one place so that no step of this screen is left without a missingText.
CoachmarkStep resultsStep(CoachmarkTarget target, const QString &title, const QString &body)
{
    CoachmarkStep step;
    step.targetKey = std::move(target);
    step.title = title;
    step.body = body;
    step.missingText = kMissingTarget;
    return step;
}

// Builds the entries once, while the view is being built. The controller is only asked for its
// target keys here and is not captured, so the actions do not depend on its lifetime.
QList<YarlaScreenHelpAction> evaluationResultsHelpActions(QWidget *screen, EvaluationResultsScreenController *controller)
{
    // Used when an action is called with a null context. As a QPointer it turns null with the
    // screen, and runResultsCoachmarks then returns without a tour.
    const QPointer<QWidget> fallback(screen);
    const auto action = [fallback](const QString &title, const QString &description, QList<CoachmarkStep> steps) {
        // The lambda keeps its own list of steps and copies it for each run, because the runner is
        // given the list by move. The same entry can therefore be started again and again.
        return YarlaScreenHelpAction{title, description, QIcon(),
                                     [fallback, steps](QWidget *context) {
                                         return runResultsCoachmarks(context ? QPointer<QWidget>(context) : fallback,
                                                                     steps);
                                     },
                                     {}};
    };
    // The first entry walks through two targets, header and then summary. The other two point at
    // the same save panel and differ only in what they explain.
    return {
        action(QStringLiteral("Read the Summary"),
               QStringLiteral("Understand what the main result cards on this screen are showing."),
               {resultsStep(controller->headerKey(), QStringLiteral("Read the Summary"),
                            QStringLiteral("This top area is the review step after the evaluation journey. It shows the "
                                           "student\u2019s key reading values before syncing or reporting.")),
                resultsStep(controller->summaryKey(), QStringLiteral("Evaluation Summary"),
                            QStringLiteral("This summary card breaks down the scored evaluation areas and overall bands "
                                           "so the therapist can review the result properly."))}),
        action(QStringLiteral("Sync and Submission"),
               QStringLiteral("Learn what happens when the evaluation is submitted or synced."),
               {resultsStep(controller->savePanelKey(), QStringLiteral("Sync and Submission"),
                            QStringLiteral("Saving keeps this assessment on your device. Sending to Zentaro is separate. "
                                           "The first evaluation can be sent; later assessments need you to choose and "
                                           "confirm an existing report to update."))}),
        action(QStringLiteral("Zentaro Link"),
               QStringLiteral("Understand the Zentaro edit/report connection for this result."),
               {resultsStep(controller->savePanelKey(), QStringLiteral("Zentaro Link"),
                            QStringLiteral("Open the linked report to view it in Zentaro. Updating that report changes "
                                           "its results; it does not add a second report. Your saved Kestrova "
                                           "assessments remain in your history."))}),
    };
}

} // namespace

// Builds both pages, then connects the controller, and starts it only at the end. The session and
// args are moved into the controller, so the body must read them from there and not from the
// parameters.
EvaluationResultsScreen::EvaluationResultsScreen(EvaluationSession session, std::optional<EvaluationSessionArgs> args,
                                                 QWidget *parent)
    : QWidget(parent)
    , m_controller(new EvaluationResultsScreenController(std::move(session), std::move(args), this))
{
    setObjectName(QStringLiteral("EvaluationResultsScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_views = new QStackedWidget(this);
    layout->addWidget(m_views);
    // Must run before the account page is added: it puts the results into the stack first, as
    // index 0, and redraw selects the pages by number.
    buildResultsView();

    auto *accountPage = new QWidget(m_views);
    accountPage->setObjectName(QStringLiteral("accountChangedPage"));
    auto *accountColumn = new QVBoxLayout(accountPage);
    m_accountTitle = plainLabel(QStringLiteral("Evaluation"), accountPage, QStringLiteral("accountChangedTitle"));
    QFont font = m_accountTitle->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.3);
    m_accountTitle->setFont(font);
    accountColumn->addWidget(m_accountTitle);
    accountColumn->addStretch(1);
    QLabel *accountText = plainLabel(QStringLiteral("Your account changed. Reopen the evaluation from the correct student."),
                                       accountPage, QStringLiteral("accountChangedText"));
    accountText->setAlignment(Qt::AlignCenter);
    accountColumn->addWidget(accountText);
    accountColumn->addStretch(2);
    m_views->addWidget(accountPage);

    // The functions below are held by the controller and may be called around the end of the
    // screen, so they check this guarded pointer instead of using a bare this.
    const QPointer<EvaluationResultsScreen> self(this);
    // Open means both that the screen still exists and that the navigator still has it mounted.
    m_controller->setOpenCheck([self] { return self && Navigator::isMounted(self); });
    connect(m_controller, &EvaluationResultsScreenController::changed, this, &EvaluationResultsScreen::redraw);
    // Without a navigator around the screen there is nowhere to show the message, and it is
    // dropped.
    connect(m_controller, &EvaluationResultsScreenController::message, this, [this](const QString &text) {
        if (Navigator *navigator = Navigator::of(this))
            navigator->showSnackBar(text, std::chrono::seconds(4));
    });
    // Sends the navigator's back request through goBack, so it meets the same busy check as the
    // arrow button.
    Navigator::setBackHandler(this, [this] { goBack(); });
    EvaluationResultsScreenController::Ui ui;
    // Captures of a coroutine lambda live in the lambda object and not in the coroutine frame. For
    // that reason self is read only before the first suspension, here and in the two functions
    // below; keep it so, or copy it to a local first.
    ui.ask = [self](QString title, QString text, QString no, QString yes) -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        // The last argument is false, so a click beside the card does not answer. Escape, the
        // quiet button and a dialog destroyed unanswered all come back as false.
        auto *dialog = new JourneyConfirmDialog(self, title, text, no, yes, false);
        dialog->setObjectName(QStringLiteral("requiredTestsDialog"));
        co_return co_await runEvaluationDialog(dialog) == QDialog::Accepted;
    };
    // With no screen or no navigator it finishes at once and opens nothing, so its completion
    // alone does not prove that a journey was shown.
    ui.openJourney = [self](QString studentId, int grade, QString id) -> QCoro::Task<> {
        Navigator *navigator = self ? Navigator::of(self) : nullptr;
        if (!navigator)
            co_return;
        co_await navigator->push(new EvaluationLinearScreen(studentId, grade, id));
    };
    ui.chooseReplacement = [self](EvaluationSession session, std::shared_ptr<ZentaroStudentApi> api)
        -> QCoro::Task<std::optional<EvaluationReplacement>> {
        // A vanished screen gives nullopt, meaning that no replacement was chosen.
        if (!self)
            co_return std::nullopt;
        co_return co_await chooseEvaluationReplacement(self, std::move(session), std::move(api));
    };
    m_controller->setUi(std::move(ui));
    redraw();
    // Comes last because starting may already emit changed or call the Ui functions, and by now
    // the pages, the connections and the callbacks are all in place.
    m_controller->start();
}

EvaluationResultsScreen::~EvaluationResultsScreen()
{
    // The controller is a child object and is deleted only later, by the base class. Closing it
    // here happens while the screen's own members still exist.
    m_controller->close();
}

const EvaluationSession &EvaluationResultsScreen::session() const
{
    return m_controller->currentSession();
}

const std::optional<EvaluationSessionArgs> &EvaluationResultsScreen::args() const
{
    return m_controller->args();
}

// Makes the lasting shell of a card. The layout set here is required: resetCard adds each new body
// through card->layout().
QFrame *EvaluationResultsScreen::newCard(const QString &objectName, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(objectName);
    // The name in the selector keeps the white background and the border on the card itself.
    // Labels and divider lines inside are QFrames as well and would otherwise get a border each.
    card->setStyleSheet(
        lookSheet(QStringLiteral(
                      "QFrame#%1 { background: white; border: 1px solid %dashboard.slate200%; border-radius: 14px; }"))
            .arg(objectName));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 14, 16, 14);
    return card;
}

// Runs once and creates only what survives a redraw: bar, empty cards, panel, buttons and help
// overlay. Texts and values are put in later by redraw, so the title starts empty.
void EvaluationResultsScreen::buildResultsView()
{
    auto *content = new QWidget();
    content->setObjectName(QStringLiteral("resultsView"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);

    auto *bar = new QHBoxLayout();
    bar->setContentsMargins(8, 8, 8, 0);
    m_back = new QToolButton(content);
    m_back->setObjectName(QStringLiteral("resultsBack"));
    m_back->setIcon(LessonIcons::arrowBack(QColor::fromRgba(DashboardColour::ink)));
    connect(m_back, &QToolButton::clicked, this, &EvaluationResultsScreen::goBack);
    m_title = plainLabel(QString(), content, QStringLiteral("resultsTitle"));
    QFont font = m_title->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.3);
    m_title->setFont(font);
    bar->addWidget(m_back);
    bar->addWidget(m_title, 1);
    column->addLayout(bar);

    auto *scroll = new QScrollArea(content);
    scroll->setObjectName(QStringLiteral("resultsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    auto *cards = new QVBoxLayout(body);
    cards->setContentsMargins(16, 8, 16, 16);
    cards->setSpacing(12);
    m_header = newCard(QStringLiteral("resultsHeader"), body);
    // A plain wrapper around the panel; the savePanelKey target is attached to it and not to the
    // panel.
    m_savePanelSlot = new QWidget(body);
    m_savePanelSlot->setObjectName(QStringLiteral("savePanelSlot"));
    auto *panelLayout = new QVBoxLayout(m_savePanelSlot);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    m_savePanel = new EvaluationSavePanel(m_savePanelSlot);
    panelLayout->addWidget(m_savePanel);
    connect(m_savePanel, &EvaluationSavePanel::refreshRequested, this,
            [this] { ErrorZone::launch(m_controller->checkZentaro(), this); });
    // The address is worked out at the click from the session as it is then, not remembered from
    // the last redraw. If there is none, the click does nothing.
    connect(m_savePanel, &EvaluationSavePanel::openRequested, this, [this] {
        if (const std::optional<QString> address =
                EvaluationResultsScreenController::zentaroPageAddress(m_controller->currentSession()))
            m_controller->openZentaroPage(*address);
    });
    m_reading = newCard(QStringLiteral("readingResultsCard"), body);
    m_summary = newCard(QStringLiteral("summaryCard"), body);
    m_dominance = newCard(QStringLiteral("dominanceCard"), body);
    m_spelling = newCard(QStringLiteral("spellingCard"), body);
    // This list is the order of the cards from top to bottom. The casts are needed because a
    // braced list must have a single element type, and the slot is a QWidget while the cards are
    // QFrames.
    for (QWidget *card : {static_cast<QWidget *>(m_header), m_savePanelSlot, static_cast<QWidget *>(m_reading),
                          static_cast<QWidget *>(m_summary), static_cast<QWidget *>(m_dominance),
                          static_cast<QWidget *>(m_spelling)})
        cards->addWidget(card);
    // Takes up the spare height, so the cards stay at the top when they do not fill the view.
    cards->addStretch(1);
    setSeeThroughPage(scroll, body);
    column->addWidget(scroll, 1);

    // Lies outside the scroll area, so the send button stays in view however far the cards are
    // scrolled.
    m_bottomBarSlot = new QWidget(content);
    m_bottomBarSlot->setObjectName(QStringLiteral("bottomBarSlot"));
    auto *bottom = new QVBoxLayout(m_bottomBarSlot);
    bottom->setContentsMargins(16, 8, 16, 12);
    m_sendButton = new EvaluationSendButton(m_bottomBarSlot);
    // The help button sits beside the send button, on a place kept free for it.
    auto *actions = new QHBoxLayout;
    actions->addWidget(m_sendButton, 1);
    auto *helpSlot = new QWidget(m_bottomBarSlot);
    helpSlot->setObjectName(QStringLiteral("resultsHelpSlot"));
    actions->addWidget(helpSlot, 0, Qt::AlignVCenter);
    bottom->addLayout(actions);
    connect(m_sendButton, &EvaluationSendButton::checkRequested, this,
            [this] { ErrorZone::launch(m_controller->checkZentaro(), this); });
    // The session is read when the button fires, so the latest one is sent. The flag from the
    // button is passed on unchanged.
    connect(m_sendButton, &EvaluationSendButton::sendRequested, this, [this](bool choose) {
        ErrorZone::launch(m_controller->handleGenerateAndSync(m_controller->currentSession(), choose), this);
    });
    column->addWidget(m_bottomBarSlot);

    // The keys are attached to the card frames and the slot, not to the bodies inside, since
    // resetCard deletes a body on each redraw and the target would go with it.
    m_controller->headerKey()->attach(m_header);
    m_controller->summaryKey()->attach(m_summary);
    m_controller->savePanelKey()->attach(m_savePanelSlot);

    YarlaButtonOffsets offsets;
    // Finds the place beside the send button by its object name; a different name here or there
    // would leave the offset slot null.
    offsets.slot = m_bottomBarSlot->findChild<QWidget *>(QStringLiteral("resultsHelpSlot"));
    // Content was created without a parent and is handed to the overlay. It is the overlay, not
    // content, that becomes the page in the stack.
    m_assistant = new YarlaAssistantOverlay(
        content,
        YarlaAreaSummary{QStringLiteral("Evaluation Results"),
                         QStringLiteral("This screen reviews the completed evaluation before syncing and reporting."),
                         QIcon(), std::nullopt},
        QStringLiteral("Helpful guidance for understanding the final evaluation result screen."),
        evaluationResultsHelpActions(this, m_controller), offsets, m_views);
    m_assistant->setObjectName(QStringLiteral("resultsAssistant"));
    m_views->addWidget(m_assistant);
}

// Shared by the arrow and the navigator's back handler.
void EvaluationResultsScreen::goBack()
{
    // While the controller is busy, leaving would destroy the screen and close the controller in
    // the middle of its work, so the request is ignored.
    if (m_controller->busy())
        return;
    // Pops only when this screen is on top. With a journey page pushed over it, a late request
    // would otherwise close that page instead.
    if (Navigator *navigator = Navigator::of(this); navigator && navigator->topPage() == this)
        navigator->pop();
}

// Repaints everything from the controller's state and can be called at any time after the
// constructor has built the pages. The cards are rebuilt in full, so there is no partial state to
// keep in step.
void EvaluationResultsScreen::redraw()
{
    // The flag is set here and never cleared by redraw. If the controller began at revision 7 and
    // the current one is 8, the notice stays for good, even if a later comparison were equal.
    if (SessionScopeChanges::revision() != m_controller->scopeRevision())
        m_accountChanged = true;
    // An unsteady scope hides the results only for the time being: without the flag, the next
    // redraw in a steady scope shows them again. Returning here keeps the session from being drawn
    // for another account.
    if (m_accountChanged || !SessionScopeChanges::steady()) {
        m_views->setCurrentIndex(1);
        return;
    }
    m_views->setCurrentIndex(0);
    const EvaluationSession &s = m_controller->currentSession();
    m_title->setText(m_controller->t(QStringLiteral("Evaluation Results"), QStringLiteral("Evaluasie Resultate")));
    const QString backText = m_controller->linked()
                                 ? m_controller->t(QStringLiteral("Back to assessment"), QStringLiteral("Terug na assessering"))
                                 : m_controller->t(QStringLiteral("Back to evaluations"), QStringLiteral("Terug na evaluasies"));
    // The arrow has no text: assistive technology reads its name.
    m_back->setToolTip(backText);
    m_back->setAccessibleName(backText);
    // Mirrors the check in goBack, so the arrow looks disabled exactly when a press would be
    // ignored, as of the last redraw.
    m_back->setEnabled(!m_controller->busy());
    fillHeader(s);
    // Uses the same address function as the open handler, so panel and click follow the same rule.
    m_savePanel->setState(s, m_controller->checkingShown(), m_controller->syncing(), m_controller->zentaroHasEvaluations(),
                          m_controller->syncMessage(), EvaluationResultsScreenController::zentaroPageAddress(s));
    m_sendButton->setState(s, m_controller->checkingShown(), m_controller->syncing(),
                           m_controller->zentaroHasEvaluations());
    fillReading(s);
    fillSummary(s);
    fillDominance(s);
    fillSpelling(s);
}

// Trimming only decides whether there is a name. A name of spaces gives the "Saved assessment"
// title, while a real name is shown untrimmed.
void EvaluationResultsScreen::fillHeader(const EvaluationSession &s)
{
    const auto t = [this](const QString &english, const QString &afrikaans) { return m_controller->t(english, afrikaans); };
    QVBoxLayout *column = resetCard(
        m_header, s.studentName.trimmed().isEmpty() ? t(QStringLiteral("Saved assessment"), QStringLiteral("Gestoorde assessering"))
                                                    : s.studentName);
    QWidget *body = column->parentWidget();
    // The stored time is converted to the device's time zone before it is formatted, with a
    // 24-hour clock.
    column->addWidget(plainLabel(t(QStringLiteral("Last saved: "), QStringLiteral("Laas gestoor: "))
                                       + s.lastUpdated.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")),
                                   body, QStringLiteral("lastSaved")));
    // Only the exact status "synced" gives the first sentence; any other value, including an empty
    // one, reads as not yet sent.
    column->addWidget(plainLabel(
        s.syncStatus == QLatin1String("synced")
            ? t(QStringLiteral("Saved in Zentaro. Your Kestrova copy is also retained."),
                QStringLiteral("In Zentaro gestoor. Jou Kestrova-kopie bly ook beskikbaar."))
            : t(QStringLiteral("Results saved. Review them before sending to Zentaro."),
                QStringLiteral("Resultate gestoor. Gaan dit na voordat jy dit na Zentaro stuur.")),
        body, QStringLiteral("syncSentence")));
    const QString notTested = t(QStringLiteral("Not tested"), QStringLiteral("Nie getoets nie"));
    auto *tiles = new QHBoxLayout();
    // The tile rounds to a whole number, halves away from zero: 84.5 becomes "85 WPM", while the
    // reading card below shows the same speed as "84.5". Only an unset speed reads as not tested;
    // 0 gives "0 WPM".
    tiles->addWidget(metricTile(t(QStringLiteral("Reading Speed"), QStringLiteral("Lees spoed")),
                                s.gradedReadingSpeed
                                    ? QString::number(std::llround(*s.gradedReadingSpeed)) + QStringLiteral(" WPM")
                                    : notTested,
                                QStringLiteral("speedTile"), body));
    tiles->addWidget(metricTile(t(QStringLiteral("Comprehension"), QStringLiteral("Begrip")),
                                s.comprehensionScore
                                    ? QString::number(std::llround(*s.comprehensionScore)) + QStringLiteral("%")
                                    : notTested,
                                QStringLiteral("comprehensionTile"), body));
    column->addLayout(tiles);
}

// The first four rows are always present, with dashes for gaps, and their labels stay English. The
// calculated rows below the divider depend on there being something to calculate from.
void EvaluationResultsScreen::fillReading(const EvaluationSession &s)
{
    const auto t = [this](const QString &english, const QString &afrikaans) { return m_controller->t(english, afrikaans); };
    QVBoxLayout *column = resetCard(m_reading, t(QStringLiteral("Reading Results"), QStringLiteral("Lees Resultate")));
    addRow(column, QStringLiteral("One Minute Reading"), resultsValue(s.oneMinuteReadingScore));
    addRow(column, QStringLiteral("Graded Reading Speed"), resultsValue(s.gradedReadingSpeed));
    addRow(column, QStringLiteral("Comprehension %"), resultsValue(s.comprehensionScore));
    addRow(column, QStringLiteral("Reading Level Used"), resultsValue(s.readingLevelUsed));
    // Either a one-minute score or an existing report is enough to go on. Without both, the card
    // ends here, with no divider.
    if (!s.oneMinuteReadingScore && !s.report)
        return;
    // The stored report only opens the way; the figures shown are calculated afresh from the
    // session at each redraw.
    const EvaluationReport report = generateReport(s);
    const QString notTested = t(QStringLiteral("Not tested"), QStringLiteral("Nie getoets nie"));
    addDivider(column);
    addRow(column, t(QStringLiteral("Relative Efficiency"), QStringLiteral("Relatiewe Doeltreffendheid")),
           report.relativeEfficiency ? QString::number(*report.relativeEfficiency, 'f', 2) : notTested);
    // Shown without decimals, so 9.6 reads "10"; the efficiency above keeps two, so 0.826 reads
    // "0.83".
    addRow(column, t(QStringLiteral("Reading Age"), QStringLiteral("Leesouderdom")),
           report.readingAge ? QString::number(*report.readingAge, 'f', 0) : notTested);
}

// Combines two sources: the points come from FinalPointScoreEngine, while the bands are mapped
// from the session's own domain totals and its grade. A change to one does not alter the other.
void EvaluationResultsScreen::fillSummary(const EvaluationSession &s)
{
    QVBoxLayout *column =
        resetCard(m_summary, m_controller->t(QStringLiteral("Evaluation Summary"), QStringLiteral("Evaluasie Opsomming")));
    const FinalPointScores points = FinalPointScoreEngine::fromSession(s);
    addRow(column, QStringLiteral("Form Perception"), QString::number(points.formPerception));
    addRow(column, QStringLiteral("Sequencing"), QString::number(points.sequence));
    addRow(column, QStringLiteral("Auditory"), QString::number(points.auditory));
    addRow(column, QStringLiteral("Spacial Relations"), QString::number(points.spacialRelations));
    addDivider(column);
    // Adds the four areas listed above: 3, 4, 2 and 3 give "12 / 16". The 16 is fixed text, so a
    // further area would need both the sum and the text changed.
    const int total = points.formPerception + points.sequence + points.auditory + points.spacialRelations;
    addRow(column, QStringLiteral("Total"), QStringLiteral("%1 / 16").arg(total));
    addRow(column, QStringLiteral("Average"), QString::number(points.average(), 'f', 2));
    addDivider(column);
    // A domain without a total is looked up as 0, so its band is whatever the mapping gives for 0.
    // A dash appears only when the mapping itself returns no text.
    const auto band = [&s](EvaluationDomain domain, const std::optional<int> &domainTotal) {
        return resultsText(GradeMappingEngine::mapScore(domain, s.grade, domainTotal.value_or(0)));
    };
    addRow(column, QStringLiteral("Form Band"), band(EvaluationDomain::formPerception, s.formPerceptionTotal));
    addRow(column, QStringLiteral("Sequence Band"), band(EvaluationDomain::sequence, s.sequenceTotal));
    addRow(column, QStringLiteral("Auditory Band"), band(EvaluationDomain::auditory, s.auditoryTotal));
    addRow(column, QStringLiteral("Spacial Band"), band(EvaluationDomain::spacialRelations, s.spacialRelationsTotal));
}

// Each row shows a stored value. Cross dominance is not worked out here from eye, ear and hand, so
// it can be a dash even when those three are filled.
void EvaluationResultsScreen::fillDominance(const EvaluationSession &s)
{
    QVBoxLayout *column = resetCard(
        m_dominance, m_controller->t(QStringLiteral("Dominance & Eye Movement"), QStringLiteral("Dominansie en Oogbeweging")));
    addRow(column, QStringLiteral("Eye"), resultsText(s.dominantEye));
    addRow(column, QStringLiteral("Ear"), resultsText(s.dominantEar));
    addRow(column, QStringLiteral("Hand"), resultsText(s.dominantHand));
    addRow(column, QStringLiteral("Cross Dominance"), resultsYesNo(s.crossDominance));
    addRow(column, QStringLiteral("Eye Movement"), resultsText(s.eyeMovementNote));
}

// This card has no translated text; its title and labels are the same in both languages. As
// elsewhere, a missing Wilkins answer gives a dash and not "No".
void EvaluationResultsScreen::fillSpelling(const EvaluationSession &s)
{
    QVBoxLayout *column = resetCard(m_spelling, QStringLiteral("Spelling"));
    addRow(column, QStringLiteral("Spelling Grade"), resultsText(s.spellingGrade));
    addRow(column, QStringLiteral("Spelling Term"), resultsText(s.spellingTerm));
    addRow(column, QStringLiteral("Wilkins Test"), resultsYesNo(s.wilkinsTest));
}

#include "moc_evaluation_results_screen.cpp"
