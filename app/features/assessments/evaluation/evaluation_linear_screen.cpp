/*
 * Shows an assessment as a row of section pages with a title bar, progress, save status and
 * navigation, after first restoring it from storage. A stack holds the restoring view at index 0
 * and the journey view, built once restoring has ended, at index 1. Edits on a page go to the
 * notifier, and the controller's signals bring the changed session back through the redraw
 * methods, which push values into the existing widgets. Moving between pages, opening the results
 * and leaving all wait for a successful save. Coroutines hold a guarded pointer to the screen and
 * test it after a wait, because the screen may be closed meanwhile.
 */
#include "features/assessments/evaluation/evaluation_linear_screen.h"

#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "features/assessments/evaluation/evaluation_linear_screen_controller.h"
#include "features/assessments/evaluation/providers/evaluation_notifier.h"
#include "features/assessments/evaluation/screens/auditory_section_screen.h"
#include "features/assessments/evaluation/screens/dominance_eye_movement_section_screen.h"
#include "features/assessments/evaluation/screens/evaluation_journey_widgets.h"
#include "features/assessments/evaluation/screens/evaluation_results_screen.h"
#include "features/assessments/evaluation/screens/evaluation_section_screen.h"
#include "features/assessments/evaluation/screens/form_perception_section_screen.h"
#include "features/assessments/evaluation/screens/grade_reading_section.h"
#include "features/assessments/evaluation/screens/sequence_section_screen.h"
#include "features/assessments/evaluation/screens/spacial_relations_section_screen.h"
#include "features/assessments/evaluation/screens/spelling_section_screen.h"
#include "kit/shared/lesson/lesson_icons.h"
#include "features/help/onboarding/yarla_assistant_widget.h"
#include "kit/ui/kestrova_copy.h"
#include "kit/ui/language_reread.h"
#include "kit/ui/reduced_motion.h"
#include "kit/shared/dashboard/dashboard_colours.h"
#include "kit/ui/look_sheet.h"
#include "kit/ui/surface_look.h"
#include "kit/ui/tinted_icon.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Plain text keeps a "<" in a translated text or an error from being read as markup.
QLabel *journeyLabel(const QString &objectName, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A section the session has no entry for comes back as an empty one of the same type, so the page
// can be filled without a special case for a fresh assessment.
EvaluationSectionData sectionData(const EvaluationSession &session, EvaluationSectionType type)
{
    return session.sections.value(type, EvaluationSectionData::empty(type));
}

} // namespace

// The controller is built from the members, not from the parameter, because studentId has been
// moved from by then. Members are initialised in the order the class declares them, so the id and
// grade must stay declared before the controller.
EvaluationLinearScreen::EvaluationLinearScreen(QString studentId, int grade, std::optional<QString> evaluationId,
                                               QWidget *parent)
    : QWidget(parent)
    , m_studentId(std::move(studentId))
    , m_grade(grade)
    , m_controller(new EvaluationLinearScreenController(m_studentId, m_grade, std::move(evaluationId), this))
{
    setObjectName(QStringLiteral("EvaluationLinearScreen"));
    // Opened from the staff dashboards, it stands in their look rather than the platform's grey.
    giveDashboardPageItsLook(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_views = new QStackedWidget(this);
    // Index 0 belongs to this view and index 1 to the journey view added later; redraw() switches
    // by these numbers.
    m_views->addWidget(buildRestoringView());
    layout->addWidget(m_views);
    // The screen cannot be left while the assessment is being restored, until a failure shows.
    Navigator::setBlocksBack(this, true);

    // Three signals with three scopes: the first may switch views and rebuilds everything shown,
    // the second refreshes the section pages and title bar, and the third touches just the save
    // status.
    connect(m_controller, &EvaluationLinearScreenController::changed, this, &EvaluationLinearScreen::redraw);
    connect(m_controller, &EvaluationLinearScreenController::sessionChanged, this, &EvaluationLinearScreen::redrawPages);
    connect(m_controller, &EvaluationLinearScreenController::saveStatusChanged, this, &EvaluationLinearScreen::redrawStatus);
    connect(m_controller, &EvaluationLinearScreenController::message, this, [this](const QString &text) {
        if (Navigator *navigator = Navigator::of(this))
            navigator->showSnackBar(text, std::chrono::seconds(4));
    });
    connect(m_controller, &EvaluationLinearScreenController::jumpRequested, this, [this](int page) {
        // After the next frame, so the journey view is in place.
        QTimer::singleShot(0, this, [this, page] { jumpTo(page); });
    });
    // The inner lambda captures nothing and takes its values as parameters. A coroutine keeps
    // parameters in its own frame, but captures stay in the lambda object, which is gone after the
    // first suspension. If the screen no longer exists, the caller gets an empty QVariant.
    m_controller->setRouteOpener([self = QPointer<EvaluationLinearScreen>(this)](QString route, QVariantMap arguments) {
        return [](QPointer<EvaluationLinearScreen> screen, QString name, QVariantMap args) -> QCoro::Task<QVariant> {
            if (!screen)
                co_return QVariant();
            co_return co_await Navigator::require(screen).pushNamed(std::move(name), QVariant(std::move(args)));
        }(self, std::move(route), std::move(arguments));
    });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &EvaluationLinearScreen::didChangeAppLifecycleState);

    // Puts the restoring view into a correct state at once. The restore itself starts on the next
    // turn of the event loop, after the constructor has returned and the caller can have placed
    // the screen.
    redraw();
    QTimer::singleShot(0, this, [this] { launch(m_controller->initializeJourney()); });
}

EvaluationLinearScreen::~EvaluationLinearScreen() = default;

// Slots are not coroutines and cannot wait for a task, so the handlers of this screen start theirs
// here, with the screen passed along to ErrorZone.
void EvaluationLinearScreen::launch(QCoro::Task<> task)
{
    ErrorZone::launch(std::move(task), this);
}

// Builds the controls for both outcomes of a restore. redraw() then shows either the busy bar, or
// the error text with the retry and back buttons.
QWidget *EvaluationLinearScreen::buildRestoringView()
{
    auto *view = new QWidget(this);
    view->setObjectName(QStringLiteral("restoringView"));
    auto *column = new QVBoxLayout(view);
    auto *bar = new QHBoxLayout();
    m_restoringBack = new QToolButton(view);
    m_restoringBack->setObjectName(QStringLiteral("restoringBack"));
    setTextTintedIcon(m_restoringBack, LessonIcons::arrowBack(QColor::fromRgba(DashboardColour::ink)));
    giveControlItsPageLook(m_restoringBack);
    connect(m_restoringBack, &QToolButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->maybePop();
    });
    m_restoringTitle = journeyLabel(QStringLiteral("restoringTitle"), view);
    // The evaluation's own language is known once it is restored: until then the page's.
    LanguageReread::text(m_restoringTitle, [title = m_restoringTitle] {
        return KestrovaCopy::of(title).text(QStringLiteral("evaluation.restoring"));
    });
    bar->addWidget(m_restoringBack);
    bar->addWidget(m_restoringTitle, 1);
    column->addLayout(bar);
    column->addStretch(1);
    m_restoringBusy = new QProgressBar(view);
    m_restoringBusy->setObjectName(QStringLiteral("restoringBusy"));
    // An equal minimum and maximum of 0 makes the bar a moving busy sign without a percentage.
    m_restoringBusy->setRange(0, 0);
    m_restoringBusy->setMaximumWidth(240);
    column->addWidget(m_restoringBusy, 0, Qt::AlignHCenter);
    m_restoreError = journeyLabel(QStringLiteral("restoreError"), view);
    m_restoreError->setWordWrap(true);
    m_restoreError->setAlignment(Qt::AlignCenter);
    column->addWidget(m_restoreError);
    m_retry = new QPushButton(view);
    m_retry->setObjectName(QStringLiteral("restoreRetry"));
    LanguageReread::text(m_retry, [retry = m_retry] { return KestrovaCopy::of(retry).text(QStringLiteral("evaluation.retry")); });
    giveControlItsPageLook(m_retry);
    // A retry runs the same coroutine as the first attempt, so both end in the same redraw()
    // paths.
    connect(m_retry, &QPushButton::clicked, this, [this] { launch(m_controller->initializeJourney()); });
    column->addWidget(m_retry, 0, Qt::AlignHCenter);
    column->addStretch(2);
    return view;
}

// Apart from the plus sign, the controls get no words here. redrawPages() fills in titles, tool
// tips and the button label in the language of the evaluation, so it has to run before the bar is
// shown.
QWidget *EvaluationLinearScreen::buildTitleBar(QWidget *parent)
{
    auto *bar = new QWidget(parent);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 8, 8, 0);
    m_back = new QToolButton(bar);
    m_back->setObjectName(QStringLiteral("journeyBack"));
    setTextTintedIcon(m_back, LessonIcons::arrowBack(QColor::fromRgba(DashboardColour::ink)));
    connect(m_back, &QToolButton::clicked, this, [this] { launch(saveAndExit()); });
    m_title = journeyLabel(QStringLiteral("journeyTitle"), bar);
    QFont font = m_title->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.3);
    m_title->setFont(font);
    m_add = new QToolButton(bar);
    m_add->setObjectName(QStringLiteral("journeyAdd"));
    m_add->setText(QStringLiteral("+"));
    connect(m_add, &QToolButton::clicked, this, [this] { launch(startNewEvaluation()); });
    m_saveExit = new QPushButton(style()->standardIcon(QStyle::SP_DialogSaveButton), QString(), bar);
    m_saveExit->setObjectName(QStringLiteral("journeySaveExit"));
    connect(m_saveExit, &QPushButton::clicked, this, [this] { launch(saveAndExit()); });
    // The casts give the list one element type; the braces cannot be deduced from a mix of
    // QToolButton and QPushButton pointers.
    for (QWidget *button : {static_cast<QWidget *>(m_back), static_cast<QWidget *>(m_add), static_cast<QWidget *>(m_saveExit)})
        giveControlItsPageLook(button);
    row->addWidget(m_back);
    row->addWidget(m_title, 1);
    // An empty place in the row, handed to the journey assistant at the end of buildJourneyView().
    // The title bar must therefore be built first.
    m_helpSlot = new QWidget(bar);
    m_helpSlot->setObjectName(QStringLiteral("journeyHelpSlot"));
    row->addWidget(m_helpSlot);
    row->addWidget(m_add);
    row->addWidget(m_saveExit);
    return bar;
}

// Runs once, from the first redraw() after restoring, because the header, the pages and the help
// texts are made from the session as it stands then. Later changes reach the widgets through
// redrawPages() and redrawStatus().
void EvaluationLinearScreen::buildJourneyView()
{
    auto *content = new QWidget();
    content->setObjectName(QStringLiteral("journeyView"));
    // Lets the view itself take the keyboard focus. redraw() and changePage() put the focus here,
    // and a key the view does not use travels up to keyPressEvent() of the screen.
    content->setFocusPolicy(Qt::StrongFocus);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(8);
    column->addWidget(buildTitleBar(content));

    auto *progressRow = new QHBoxLayout();
    progressRow->setContentsMargins(16, 0, 16, 0);
    m_progress = new QProgressBar(content);
    m_progress->setObjectName(QStringLiteral("journeyProgress"));
    // The bar counts pages begun, not pages finished: redrawPages() sets page + 1, so the first
    // page already shows one step and the last page fills the bar.
    m_progress->setRange(0, EvaluationLinearScreenController::kPageCount);
    m_progress->setTextVisible(false);
    m_sectionLine = journeyLabel(QStringLiteral("sectionLine"), content);
    progressRow->addWidget(m_progress, 1);
    progressRow->addWidget(m_sectionLine);
    column->addLayout(progressRow);

    auto *body = new QVBoxLayout();
    body->setContentsMargins(16, 0, 16, 0);
    m_failedBanner = new QFrame(content);
    m_failedBanner->setObjectName(QStringLiteral("saveFailedBanner"));
    // The background rule names the frame by its object name, so it does not spread to nested
    // frames; the text colour applies to the labels inside the banner.
    m_failedBanner->setStyleSheet(
        lookSheet(QStringLiteral("QFrame#saveFailedBanner { background: %dashboard.saveFailedBanner%; border-radius: "
                                 "10px; } QLabel { color: %dashboard.saveFailedText%; }")));
    auto *bannerRow = new QHBoxLayout(m_failedBanner);
    m_failedText = journeyLabel(QStringLiteral("saveFailedText"), m_failedBanner);
    // English start texts for the banner and its button; redrawPages() replaces both with the
    // wording for the session's language.
    m_failedText->setText(QStringLiteral("Progress could not be saved. Keep this evaluation open and retry."));
    m_failedText->setWordWrap(true);
    m_retrySave = new QPushButton(QStringLiteral("Retry save"), m_failedBanner);
    m_retrySave->setObjectName(QStringLiteral("retrySave"));
    connect(m_retrySave, &QPushButton::clicked, this, [this] {
        // saveProgress() yields a result, while launch() takes a task without one. This small
        // coroutine waits for the save and drops the result; the banner follows the save status
        // instead.
        launch([](EvaluationLinearScreenController *controller) -> QCoro::Task<> {
            co_await controller->saveProgress();
        }(m_controller));
    });
    bannerRow->addWidget(m_failedText, 1);
    bannerRow->addWidget(m_retrySave);
    m_statusLine = journeyLabel(QStringLiteral("saveStatusLine"), content);
    body->addWidget(m_failedBanner);
    body->addWidget(m_statusLine);
    m_header = new StudentHeaderCard(m_controller->session(), m_controller->studentRow(), content);
    m_pathBanner = new PathIndicatorBanner(m_controller->session(), content);
    body->addWidget(m_header);
    body->addWidget(m_pathBanner);
    m_pages = new QStackedWidget(content);
    m_pages->setObjectName(QStringLiteral("journeyPages"));
    body->addWidget(m_pages, 1);
    column->addLayout(body, 1);

    auto *navigation = new QHBoxLayout();
    navigation->setContentsMargins(16, 0, 16, 0);
    // Starts with no label and no action. redrawPages() supplies both, since the action depends on
    // the page.
    m_previous = new JourneyNavButton(QString(), LessonIcons::arrowBack(QColor::fromRgba(DashboardColour::ink)), {},
                                      true, content);
    m_previous->setObjectName(QStringLiteral("previousSection"));
    // The page is read at the time of the click, so this one handler serves every page. It must
    // agree with redrawPages(), which changes the label to the results wording on the same last
    // page.
    m_next = new JourneyNavButton(QString(), LessonIcons::arrowForward(QColor(Qt::white)), [this] {
        if (m_controller->currentPage() == EvaluationLinearScreenController::kPageCount - 1)
            launch(openResults());
        else
            goNext();
    }, false, content);
    m_next->setObjectName(QStringLiteral("nextSection"));
    navigation->addWidget(m_previous, 1);
    navigation->addWidget(m_next, 2);
    column->addLayout(navigation);

    // Needs m_pages, and has to come before the first redrawPages(), which uses the section pages
    // without checking them for null.
    buildPages();
    // The help gets its language from the restored session rather than from the page around it.
    // Anything other than Afrikaans falls back to English.
    const KestrovaCopy copy(m_controller->session().language == AppLanguage::af ? QStringLiteral("af") : QStringLiteral("en"));
    m_journey = evaluationJourneyAssistant(content, evaluationJourneyHelpActions(content, copy), m_views, m_helpSlot, copy);
    m_journey->setObjectName(QStringLiteral("journeyAssistant"));
    m_views->addWidget(m_journey);
}

// Creates the section pages and wires their signals. A page does not write to the session itself:
// it reports an edit, the notifier handles it, and redrawPages() later hands the new session
// values back to the page.
void EvaluationLinearScreen::buildPages()
{
    const EvaluationSession &s = m_controller->session();
    // The handlers below keep this pointer for the life of the pages. The controller must go on
    // using the same notifier, or edits would go to the old one.
    EvaluationNotifier *notifier = m_controller->notifier();

    m_oneMinute = new EvaluationSectionScreen(sectionData(s, EvaluationSectionType::oneMinuteReading),
                                              EvaluationSectionDefinition::of(EvaluationSectionType::oneMinuteReading),
                                              s.language);
    // The index is ignored, as this section reports a single value. std::round takes halves away
    // from zero, so 61.5 is passed on as 62.
    connect(m_oneMinute, &EvaluationSectionScreen::inputChanged, this, [this, notifier](int, double value) {
        launch(notifier->updateOneMinuteReading(int(std::round(value))));
    });
    connect(m_oneMinute, &EvaluationSectionScreen::markCompletedRequested, this, [this, notifier] {
        launch(notifier->markSectionCompleted(EvaluationSectionType::oneMinuteReading));
    });

    // The flag and the two texts are mere start values; redrawPages() passes the real running
    // state, button label and notice before the page is seen.
    m_reading = new GradeReadingSection(s, false, QString(), QString());
    connect(m_reading, &GradeReadingSection::startRequested, this,
            [this] { launch(m_controller->startGradeReadingTest()); });

    m_formPerception = new FormPerceptionSectionScreen(s.grade, s.language, s.formPerceptionInputs,
                                                       s.formPerceptionTotal, s.formPerceptionBand);
    connect(m_formPerception, &FormPerceptionSectionScreen::inputChanged, this,
            [this, notifier](int index, int value) { launch(notifier->updateFormPerceptionInput(index, value)); });
    connect(m_formPerception, &FormPerceptionSectionScreen::totalOverridden, this,
            [this, notifier](int total) { launch(notifier->overrideFormPerceptionTotal(total)); });

    // The band is left empty here and on the next two pages, because redrawPages() works it out
    // from the current total. Form perception differs: its band is read from the session.
    m_sequence = new SequenceSectionScreen(s.grade, s.language, s.sequenceInputs, s.sequenceTotal, QString());
    connect(m_sequence, &SequenceSectionScreen::inputChanged, this,
            [this, notifier](int index, int value) { launch(notifier->updateSequenceInput(index, value)); });
    connect(m_sequence, &SequenceSectionScreen::totalOverridden, this,
            [this, notifier](int total) { launch(notifier->overrideSequenceTotal(total)); });

    m_auditory = new AuditorySectionScreen(s.language, s.auditoryInputs, s.auditoryTotal, QString());
    connect(m_auditory, &AuditorySectionScreen::inputChanged, this,
            [this, notifier](int index, int value) { launch(notifier->updateAuditoryInput(index, value)); });
    connect(m_auditory, &AuditorySectionScreen::totalOverridden, this,
            [this, notifier](int total) { launch(notifier->overrideAuditoryTotal(total)); });

    m_spacial = new SpacialRelationsSectionScreen(s.grade, s.language, s.spacialRelationsInputs,
                                                  s.spacialRelationsTotal, QString());
    connect(m_spacial, &SpacialRelationsSectionScreen::inputChanged, this,
            [this, notifier](int index, int value) { launch(notifier->updateSpacialRelationsInput(index, value)); });
    connect(m_spacial, &SpacialRelationsSectionScreen::totalOverridden, this,
            [this, notifier](int total) { launch(notifier->overrideSpacialRelationsTotal(total)); });

    m_dominance = new DominanceEyeMovementSectionScreen(s.language, s.dominantEye, s.dominantEar, s.dominantHand,
                                                        s.crossDominance, s.eyeMovementNote);
    // Each choice sends an update that names just its own field, and the remaining fields keep the
    // defaults of the struct. The spelling handlers further down work the same way.
    connect(m_dominance, &DominanceEyeMovementSectionScreen::eyeChosen, this,
            [this, notifier](const QString &v) { launch(notifier->updateDominanceSelections({.dominantEye = v})); });
    connect(m_dominance, &DominanceEyeMovementSectionScreen::earChosen, this,
            [this, notifier](const QString &v) { launch(notifier->updateDominanceSelections({.dominantEar = v})); });
    connect(m_dominance, &DominanceEyeMovementSectionScreen::handChosen, this,
            [this, notifier](const QString &v) { launch(notifier->updateDominanceSelections({.dominantHand = v})); });
    connect(m_dominance, &DominanceEyeMovementSectionScreen::crossDominanceChosen, this,
            [this, notifier](bool v) { launch(notifier->updateDominanceSelections({.crossDominance = v})); });
    connect(m_dominance, &DominanceEyeMovementSectionScreen::noteChanged, this,
            [this, notifier](const QString &v) { launch(notifier->updateEyeMovementNote(v)); });

    m_spelling = new SpellingSectionScreen(s.language, s.spellingGrade, s.spellingTerm, s.wilkinsTest);
    connect(m_spelling, &SpellingSectionScreen::gradeChanged, this,
            [this, notifier](const QString &v) { launch(notifier->updateSpellingInfo({.spellingGrade = v})); });
    connect(m_spelling, &SpellingSectionScreen::termChanged, this,
            [this, notifier](const QString &v) { launch(notifier->updateSpellingInfo({.spellingTerm = v})); });
    connect(m_spelling, &SpellingSectionScreen::wilkinsChosen, this,
            [this, notifier](bool v) { launch(notifier->updateSpellingInfo({.wilkinsTest = v})); });

    // The order here defines the page numbers, from 0 for one-minute reading to 7 for spelling.
    // handleEnterAdvance() relies on the reading page being 1 and looks up the section by the same
    // number, and the number of pages has to match kPageCount. Adding or moving a page means
    // changing those places too.
    for (QWidget *page : std::initializer_list<QWidget *>{m_oneMinute, m_reading, m_formPerception, m_sequence,
                                                          m_auditory, m_spacial, m_dominance, m_spelling})
        m_pages->addWidget(page);
}

// Asks the stack which page is really on show, not the controller which page it has recorded. The
// result is 0 before the pages exist, the same as for the first page.
int EvaluationLinearScreen::visiblePage() const
{
    return m_pages ? m_pages->currentIndex() : 0;
}

// Gives null both before the journey view is built and for an index outside the stack, so callers
// must check the result.
QWidget *EvaluationLinearScreen::sectionPage(int index) const
{
    return m_pages ? m_pages->widget(index) : nullptr;
}

// Brings the whole screen in line with the controller. It can run at any moment and repeatedly, so
// the steps that must happen once are guarded below.
void EvaluationLinearScreen::redraw()
{
    const bool initializing = m_controller->initializing();
    const std::optional<QString> &error = m_controller->restoreError();
    m_restoringBusy->setVisible(!error);
    m_restoreError->setVisible(bool(error));
    m_restoreError->setText(error.value_or(QString()));
    m_retry->setVisible(bool(error));
    m_restoringBack->setVisible(bool(error));
    // While restoring, leaving is blocked; once an error shows, the block is lifted and the back
    // button works. No back handler is set in this state, since there is nothing to save yet.
    if (initializing) {
        Navigator::setBlocksBack(this, !error);
        Navigator::setBackHandler(this, {});
        m_views->setCurrentIndex(0);
        return;
    }
    // Built on the first pass after restoring and kept from then on. From here on, going back asks
    // through saveAndExit() instead of being blocked.
    if (!m_journey) {
        buildJourneyView();
        Navigator::setBlocksBack(this, false);
        Navigator::setBackHandler(this, [this] { launch(saveAndExit()); });
    }
    // saveAndExit() sets this after the user has agreed and the save has worked. Removing the
    // handler keeps the closing from asking a second time.
    if (m_controller->allowPop())
        Navigator::setBackHandler(this, {});
    // Must be read before the index changes. The focus moves only on the way out of the restoring
    // view; doing it on every redraw would pull it away from a field being edited.
    const bool wasRestoring = m_views->currentIndex() == 0;
    m_views->setCurrentIndex(1);
    if (wasRestoring)
        m_journey->findChild<QWidget *>(QStringLiteral("journeyView"))->setFocus(Qt::OtherFocusReason);
    redrawPages();
    redrawStatus();
}

// Writes the session, the language and the page number into widgets that already exist. Session
// changes can arrive while restoring is still under way, when those widgets are missing, hence the
// guard.
void EvaluationLinearScreen::redrawPages()
{
    if (!m_journey)
        return;
    const EvaluationSession &s = m_controller->session();
    // Pairs the English and Afrikaans wording at the place of use and lets the controller choose.
    // The literals are decoded as UTF-8 because some contain characters beyond ASCII.
    const auto t = [this](const char *english, const char *afrikaans) {
        return m_controller->t(QString::fromUtf8(english), QString::fromUtf8(afrikaans));
    };
    const int page = m_controller->currentPage();
    const int last = EvaluationLinearScreenController::kPageCount - 1;
    // The arrow has no text: assistive technology reads its name.
    m_back->setToolTip(t("Back to evaluations", "Terug na evaluasies"));
    m_back->setAccessibleName(m_back->toolTip());
    m_title->setText(t("Evaluation Journey", "Evaluasie Reis"));
    m_add->setToolTip(t("Start another assessment", "Begin nog \u2019n assessering"));
    m_saveExit->setText(t("Save and exit", "Stoor en verlaat"));
    m_progress->setValue(page + 1);
    const KestrovaCopy copy(s.language == AppLanguage::af ? QStringLiteral("af") : QStringLiteral("en"));
    // Pages count from 0 inside and from 1 for the user: page 2 is shown as number 3, and last + 1
    // is the full page count again.
    m_sectionLine->setText(copy.text(QStringLiteral("evaluation.section"),
                                     {{QStringLiteral("page"), QString::number(page + 1)},
                                      {QStringLiteral("count"), QString::number(last + 1)}}));
    m_failedText->setText(copy.text(QStringLiteral("evaluation.saveFailed")));
    m_retrySave->setText(copy.text(QStringLiteral("evaluation.retrySave")));
    m_header->setSession(s, m_controller->studentRow());
    m_pathBanner->setSession(s);
    m_previous->setLabel(t("Previous section", "Vorige afdeling"));
    // The first page has nothing before it, so the button gets an empty action there and a real
    // one as soon as the page changes.
    m_previous->setAction(page == 0 ? std::function<void()>() : std::function<void()>([this] { goPrevious(); }));
    if (page == last) {
        m_next->setLabel(t("Review results", "Gaan resultate na"));
        // The forward arrow is taken off because this button now opens the results. The other
        // branch has to put it back, as the user can return to an earlier page.
        m_next->setIcon(QIcon());
    } else {
        m_next->setLabel(t("Next section", "Volgende afdeling"));
        m_next->setIcon(LessonIcons::arrowForward(QColor(Qt::white)));
    }

    m_oneMinute->setData(sectionData(s, EvaluationSectionType::oneMinuteReading), s.language);
    m_reading->setValues(s, m_controller->readingTestRunning(), t("Start Test", "Begin Toets"),
                         t("Optional for Basic Skills. If not tested, Zentaro receives 0 with a Not tested explanation. "
                           "Your measured scores stay unchanged.",
                           "Opsioneel vir Basiese Vaardighede. Indien dit nie getoets word nie, ontvang Zentaro 0 met "
                           "\u2019n verduideliking: nie getoets nie."));
    m_formPerception->setValues(s.grade, s.language, s.formPerceptionInputs, s.formPerceptionTotal, s.formPerceptionBand);
    // The band is computed afresh from the total on each redraw, so it follows a typed score or an
    // overridden total at once, without being stored first.
    m_sequence->setValues(s.grade, s.language, s.sequenceInputs, s.sequenceTotal,
                          EvaluationLinearScreenController::liveBand(s, EvaluationDomain::sequence, s.sequenceTotal));
    m_auditory->setValues(s.language, s.auditoryInputs, s.auditoryTotal,
                          EvaluationLinearScreenController::liveBand(s, EvaluationDomain::auditory, s.auditoryTotal));
    m_spacial->setValues(s.grade, s.language, s.spacialRelationsInputs, s.spacialRelationsTotal,
                         EvaluationLinearScreenController::liveBand(s, EvaluationDomain::spacialRelations,
                                                                    s.spacialRelationsTotal));
    m_dominance->setValues(s.language, s.dominantEye, s.dominantEar, s.dominantHand, s.crossDominance,
                           s.eyeMovementNote);
    m_spelling->setValues(s.language, s.spellingGrade, s.spellingTerm, s.wilkinsTest);
}

// The banner and the status line exclude each other: a failed save shows the banner with its retry
// button, and every other status shows the line. Apart from "saving", all of those read as saved
// on the device.
void EvaluationLinearScreen::redrawStatus()
{
    if (!m_journey)
        return;
    const EvaluationSaveStatus status = m_controller->saveStatus()->value();
    m_failedBanner->setVisible(status == EvaluationSaveStatus::failed);
    m_statusLine->setVisible(status != EvaluationSaveStatus::failed);
    m_statusLine->setText(status == EvaluationSaveStatus::saving
                              ? m_controller->t(QStringLiteral("Saving on this device\u2026"),
                                                QStringLiteral("Word op hierdie toestel gestoor\u2026"))
                              : m_controller->t(QStringLiteral("Saved on this device \u00B7 send to Zentaro from Review results"),
                                                QStringLiteral("Op hierdie toestel gestoor \u00B7 stuur na Zentaro vanaf Gaan resultate na")));
}

// Goes straight to a page the controller asked for, with neither a save nor a slide, unlike
// changePage(). The request comes through a timer and is dropped if the pages are not built by
// then.
void EvaluationLinearScreen::jumpTo(int page)
{
    if (!m_pages)
        return;
    m_pages->setCurrentIndex(page);
    m_controller->setCurrentPage(page);
    redrawPages();
}

// No range check is needed here or in goPrevious(), because changePage() ignores a target before
// the first or after the last page.
void EvaluationLinearScreen::goNext()
{
    launch(changePage(m_controller->currentPage() + 1));
}

void EvaluationLinearScreen::goPrevious()
{
    launch(changePage(m_controller->currentPage() - 1));
}

// Turns to another page in a fixed order: commit the open field, save, show the page, slide. The
// changing flag is held from start to end, so further requests in that time are dropped rather
// than queued.
QCoro::Task<> EvaluationLinearScreen::changePage(int target)
{
    // Returns before the flag is touched, since it may belong to a page change that is still
    // running.
    if (m_controller->changingPage() || target < 0 || target >= EvaluationLinearScreenController::kPageCount || !m_pages)
        co_return;
    const QPointer<EvaluationLinearScreen> self(this);
    m_controller->setChangingPage(true);
    // An edited field commits when it loses the focus.
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    // Gives the focus a home on the journey view. Otherwise no widget here would hold it after
    // clearFocus(), and the Enter key would not reach this screen.
    if (QWidget *view = m_journey->findChild<QWidget *>(QStringLiteral("journeyView")))
        view->setFocus(Qt::OtherFocusReason);
    // The target is saved along with the data before the page is shown. If the save fails, the
    // user stays on the present page with the entries still visible, and the flag is released so
    // that another try is possible.
    const bool saved = co_await m_controller->saveProgress(target);
    if (!self)
        co_return;
    if (!saved) {
        m_controller->setChangingPage(false);
        co_return;
    }
    // Read before the switch, because the direction of the slide depends on it.
    const int from = m_pages->currentIndex();
    m_pages->setCurrentIndex(target);
    m_controller->setCurrentPage(target);
    redrawPages();
    if (!ReducedMotion::enabled() && from != target) {
        QWidget *page = m_pages->widget(target);
        // The place the layout gave the page. The slide must end exactly there, or the page would
        // stay shifted until the next layout.
        const QPoint rest = page->pos();
        auto *slide = new QPropertyAnimation(page, "pos", page);
        slide->setDuration(int(kPageAnimation.count()));
        slide->setEasingCurve(QEasingCurve::OutCubic);
        // The page starts a quarter of the width away: with 800 pixels, at +200 when going forward
        // and at -200 when going back.
        slide->setStartValue(rest + QPoint(target > from ? m_pages->width() / 4 : -m_pages->width() / 4, 0));
        slide->setEndValue(rest);
        // Completed from two sides. The second covers an animation destroyed with its page before
        // it finishes, which would otherwise leave this coroutine waiting for good. After a normal
        // end both handlers run, so completing it twice has to be harmless.
        SharedResult<> finished;
        connect(slide, &QPropertyAnimation::finished, slide, [finished]() mutable { finished.complete(); });
        connect(slide, &QObject::destroyed, this, [finished]() mutable { finished.complete(); });
        slide->start(QAbstractAnimation::DeleteWhenStopped);
        co_await finished;
        if (!self)
            co_return;
    }
    // Released only after the slide, so fast clicks cannot start a second animation on top of the
    // first.
    m_controller->setChangingPage(false);
}

// The Enter key does the next sensible thing for the page: it starts the reading test, or marks
// the section as completed and moves on.
QCoro::Task<> EvaluationLinearScreen::handleEnterAdvance()
{
    const QPointer<EvaluationLinearScreen> self(this);
    const int page = m_controller->currentPage();
    // The reading page has its own rule. A missing speed or one of 0 counts as not yet tested, so
    // Enter starts the test; with a speed such as 85 it goes to the next page. The section is not
    // marked as completed from here.
    if (page == 1) {
        const std::optional<double> speed = m_controller->session().gradedReadingSpeed;
        if (!speed || *speed == 0)
            co_await m_controller->startGradeReadingTest();
        else
            co_await changePage(page + 1);
        co_return;
    }
    // The page number doubles as the index into the section order, so that list needs an entry for
    // each page in the same order as the stack.
    co_await m_controller->notifier()->markSectionCompleted(evaluationSectionOrder.at(page));
    if (!self)
        co_return;
    if (page == EvaluationLinearScreenController::kPageCount - 1)
        co_await openResults();
    else
        co_await changePage(page + 1);
}

// Saves first and opens nothing if that fails, so the results page never shows scores that were
// not stored.
QCoro::Task<> EvaluationLinearScreen::openResults()
{
    const QPointer<EvaluationLinearScreen> self(this);
    // The pointer is tested after the wait, as the right side of the condition is evaluated only
    // once the save has returned.
    if (!co_await m_controller->saveProgress() || !self)
        co_return;
    Navigator *navigator = Navigator::of(self);
    if (!navigator)
        co_return;
    co_await navigator->push(new EvaluationResultsScreen(m_controller->session(), m_controller->args()));
}

// Asks for confirmation, saves, and closes the screen only if both succeed. It serves the title
// bar's back arrow, the save button and the navigator's back handler.
QCoro::Task<> EvaluationLinearScreen::saveAndExit()
{
    // The dialog flag is shared with startNewEvaluation(), so the two questions cannot be open at
    // the same time and a repeated click does not stack a second dialog.
    if (m_controller->dialogOpen() || m_controller->initializing())
        co_return;
    const QPointer<EvaluationLinearScreen> self(this);
    const auto t = [this](const char *english, const char *afrikaans) {
        return m_controller->t(QString::fromUtf8(english), QString::fromUtf8(afrikaans));
    };
    m_controller->setDialogOpen(true);
    auto *dialog = new JourneyConfirmDialog(
        this, t("Save and return to evaluations?", "Stoor en keer terug na evaluasies?"),
        t("Your scores and current section will be saved on this device. Reopen this student\u2019s saved assessment "
          "here to continue. This does not send the results to Zentaro. Use Review results when you are ready to send "
          "or update a Zentaro report.",
          "Jou tellings en huidige afdeling word op hierdie toestel gestoor. Maak die student se gestoorde assessering "
          "hier weer oop om voort te gaan. Dit stuur nie die resultate na Zentaro nie. Kies Gaan resultate na wanneer "
          "jy gereed is om \u2019n Zentaro-verslag te stuur of by te werk."),
        t("Continue assessment", "Gaan voort met assessering"), t("Save on device and exit", "Stoor op toestel en verlaat"),
        false);
    const int answer = co_await runEvaluationDialog(dialog);
    if (!self)
        co_return;
    // The parts run from left to right: there is no save after a refusal, and the pointer is
    // looked at again after the save. A failed save falls through to the end, which leaves the
    // screen open and usable.
    if (answer == QDialog::Accepted && co_await m_controller->saveProgress() && self) {
        m_controller->setAllowPop(true);
        // The pop waits for the next turn of the event loop, when this coroutine has finished with
        // the screen. The top page is compared first, so that a page opened in between is not
        // closed by mistake.
        QTimer::singleShot(0, self, [self] {
            Navigator *navigator = Navigator::of(self);
            if (navigator && navigator->topPage() == self)
                navigator->pop();
        });
    }
    if (self)
        m_controller->setDialogOpen(false);
}

// Asks before starting afresh. Besides an open dialog it also refuses during a page change, which
// would otherwise finish its save and its slide on a session that has just been replaced.
QCoro::Task<> EvaluationLinearScreen::startNewEvaluation()
{
    if (m_controller->dialogOpen() || m_controller->changingPage() || m_controller->initializing())
        co_return;
    const QPointer<EvaluationLinearScreen> self(this);
    const auto t = [this](const char *english, const char *afrikaans) {
        return m_controller->t(QString::fromUtf8(english), QString::fromUtf8(afrikaans));
    };
    m_controller->setDialogOpen(true);
    auto *dialog = new JourneyConfirmDialog(
        this, t("Start another Kestrova assessment?", "Begin nog \u2019n Kestrova-assessering?"),
        t("Your current assessment will stay saved on this device. The new assessment starts with blank scores. If the "
          "student already has a Zentaro evaluation, you will need to choose an existing report to update when you send "
          "the new results.",
          "Jou huidige assessering bly op hierdie toestel gestoor. Die nuwe assessering begin met le\u00EB tellings. As "
          "die student reeds \u2019n Zentaro-evaluasie het, moet jy \u2019n bestaande verslag kies om by te werk wanneer "
          "jy die nuwe resultate stuur."),
        t("Keep current assessment", "Hou huidige assessering"), t("Start new assessment", "Begin nuwe assessering"),
        true);
    const int answer = co_await runEvaluationDialog(dialog);
    if (!self)
        co_return;
    // The dialog flag stays set until the new session has started, so neither question can be
    // raised halfway through the switch.
    if (answer == QDialog::Accepted)
        co_await m_controller->startNewSession();
    if (self)
        m_controller->setDialogOpen(false);
}

// Saves when the application stops being active, which includes merely losing the foreground,
// since the user may not come back. It is left out while restoring, during a reading test and when
// another page lies on top.
void EvaluationLinearScreen::didChangeAppLifecycleState(Qt::ApplicationState state)
{
    if (m_controller->initializing() || m_controller->readingTestRunning() || state == Qt::ApplicationActive)
        return;
    const Navigator *navigator = Navigator::of(this);
    if (!navigator || navigator->topPage() != this)
        return;
    launch([](EvaluationLinearScreenController *controller) -> QCoro::Task<> {
        co_await controller->saveProgress();
    }(m_controller));
}

// Sees a key only if the focused child did not accept it. Both the main Enter key and the one on
// the number pad count; before the journey view exists, Enter goes to the base class like any
// other key.
void EvaluationLinearScreen::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !m_controller->initializing() && m_journey) {
        launch(handleEnterAdvance());
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

#include "moc_evaluation_linear_screen.cpp"
