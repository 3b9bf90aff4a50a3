/*
 * Runs the lesson page as a view over its controller: launch arguments go in, and each state
 * change comes back to render(), which shows one of three views, for loading, a missing story or
 * the overview. The last two are built when first needed and afterwards only shown or hidden. User
 * actions go the other way, as hooks that launch coroutines on the controller. The page also
 * follows the progress holder of the current scope, so a change there redraws it. The launch waits
 * for the first show, because its arguments come from the route entry.
 */
#include "features/lessons/player/vadu_zizovu.h"

#include "core/error_zone.h"
#include "core/logging.h"
#include "platform/routing/navigator.h"
#include "features/lessons/player/lesson_overview_details.h"
#include "features/lessons/player/lesson_overview_view.h"
#include "features/lessons/player/lesson_section_launches.h"
#include "features/lessons/player/lesson_section_start.h"
#include "features/lessons/player/lesson_writing_and_adjust.h"
#include "kit/shared/lesson/lesson_look.h"
#include "features/lessons/player/presentation/lesson_scaffold.h"
#include "features/lessons/player/presentation/lesson_text_label.h"
#include "features/lessons/player/state/lesson_progress_store.h"
#include "features/lessons/player/state/play_progress_controller.h"
#include "features/lessons/player/vadu_zizovu_controller.h"
#include "features/help/support/lesson_journey_guide.h"
#include "features/help/support/yarla_help_popup.h"
#include "features/services/game_kit/common/game_audio_controller.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

namespace {

std::function<std::shared_ptr<ArcadeAudioService>()> &vzAudioFactory()
{
    // One factory shared by the pages of the process, created empty at the first call;
    // setAudioFactoryForTesting() fills it.
    static std::function<std::shared_ptr<ArcadeAudioService>()> factory;
    return factory;
}

// The launch operation of a section's card.
LessonSectionStart::Launch vzLaunchOf(VaduZizovuController &controller, LessonSection section)
{
    // Each operation is returned uncalled and holds the controller by reference, so it must not be
    // run once the controller is gone. The switch has no default label, which lets compilers point
    // out a section without a case; the empty function after it serves values outside the enum.
    switch (section) {
    case LessonSection::eyes:
        return [&controller] { return controller.sectionLaunches().openEyeKinetics(); };
    case LessonSection::perceptReading:
        return [&controller] { return controller.sectionLaunches().openPerceptReading(); };
    case LessonSection::perceptSpelling:
        return [&controller] { return controller.sectionLaunches().openPerceptSpelling(); };
    case LessonSection::writing:
        return [&controller] { return controller.writingAndAdjust().openWritingWordsPrompt(); };
    case LessonSection::spelling:
        return [&controller] { return controller.sectionLaunches().openSpelling(); };
    case LessonSection::ticket:
        return [&controller] { return controller.sectionLaunches().openTicket(); };
    case LessonSection::reading:
        return [&controller] { return controller.sectionLaunches().openReading(); };
    case LessonSection::practice:
        return [&controller] { return controller.writingAndAdjust().openPracticeSpelling(); };
    case LessonSection::babe:
        return [&controller] { return controller.writingAndAdjust().openPerceptSpellingAdvancedAdjustAndStart(); };
    }
    return {};
}

// Scrolls the overview until the target's card exists.
QCoro::Task<> vzReveal(CoachmarkTarget key, QPointer<QScrollArea> scroll)
{
    // The pointer is null when there was no overview at the time the help was opened, or when the
    // scroll area has since been destroyed; the reveal then does nothing.
    if (scroll)
        co_await CoachmarkRunner::revealLazyTarget(std::move(key), scroll.data());
}

} // namespace

// Sets up the controller, its connections and the loading view, but starts no loading; that begins
// with the first showEvent().
VaduZizovu::VaduZizovu(QString learner, std::optional<QString> sessionId, std::optional<QString> franchiseId,
                       bool atHome, std::optional<QString> assignmentDay, std::optional<QString> assignmentSlot,
                       std::optional<QString> storyLabel, std::optional<QJsonObject> lessonOverrides,
                       std::optional<QString> assignmentId, bool returnLessonResult, QWidget *parent)
    : QWidget(parent)
    , m_learner(std::move(learner))
    , m_sessionId(std::move(sessionId))
    , m_franchiseId(std::move(franchiseId))
    , m_atHome(atHome)
    , m_assignmentDay(std::move(assignmentDay))
    , m_assignmentSlot(std::move(assignmentSlot))
    , m_storyLabel(std::move(storyLabel))
    , m_lessonOverrides(std::move(lessonOverrides))
    , m_assignmentId(std::move(assignmentId))
    , m_returnLessonResult(returnLessonResult)
{
    setObjectName(QStringLiteral("VaduZizovu"));

    VaduZizovuArguments arguments;
    arguments.studentId = m_learner;
    arguments.sessionId = m_sessionId;
    arguments.franchiseId = m_franchiseId;
    arguments.isDoAtHome = m_atHome;
    arguments.assignmentDay = m_assignmentDay;
    arguments.assignmentSlot = m_assignmentSlot;
    arguments.storyLabel = m_storyLabel;
    // Absent overrides stay unset, which keeps them distinct from an empty map.
    if (m_lessonOverrides)
        arguments.lessonOverrides = m_lessonOverrides->toVariantMap();
    arguments.assignmentId = m_assignmentId;
    arguments.returnLessonResult = m_returnLessonResult;
    m_controller = std::make_unique<VaduZizovuController>(std::move(arguments), this, vzAudioFactory());
    // Passed as a lookup instead of a pointer, since the page has no route entry yet while it is
    // being constructed.
    m_controller->setNavigatorSource([this] { return Navigator::of(this); });
    // Connected before launch() can run, so the first state change already reaches render().
    connect(m_controller.get(), &VaduZizovuController::stateChanged, this, &VaduZizovu::render);
    // The navigator's back action goes through leave(), like the overview's back button, so both
    // save the progress before the page closes.
    Navigator::setBackHandler(this, [this] { ErrorZone::launch(leave(), this); });
    connect(m_controller.get(), &VaduZizovuController::studentMissing, this, [this] {
        // After the next frame, so the loading view is gone first.
        QTimer::singleShot(0, this, [this] {
            if (Navigator *navigator = Navigator::of(this))
                navigator->showSnackBar(VaduZizovuController::kStudentMissingMessage);
        });
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The only view in the layout for now. The other two are added to the same layout later, so
    // hiding is what keeps them from appearing together.
    m_loadingView = new QWidget(this);
    m_loadingView->setObjectName(QStringLiteral("lessonLoadingView"));
    auto *loadingLayout = new QVBoxLayout(m_loadingView);
    auto *title = new QLabel(QStringLiteral("Lesson Journey"), m_loadingView);
    title->setObjectName(QStringLiteral("lessonTitle"));
    auto *busy = new QProgressBar(m_loadingView);
    // A range from 0 to 0 puts the bar in Qt's busy mode, which shows activity without a
    // percentage.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    loadingLayout->addWidget(title, 0, Qt::AlignHCenter);
    loadingLayout->addStretch();
    loadingLayout->addWidget(busy, 0, Qt::AlignCenter);
    loadingLayout->addStretch();
    layout->addWidget(m_loadingView);
}

void VaduZizovu::setAudioFactoryForTesting(std::function<std::shared_ptr<ArcadeAudioService>()> factory)
{
    // Affects pages built afterwards; a page that already exists has passed its own copy of the
    // factory to its controller.
    vzAudioFactory() = std::move(factory);
}

VaduZizovu::~VaduZizovu()
{
    // Presence is reported inactive at once; the music close and the audio service's disposal
    // finish after the page is gone.
    ErrorZone::launch(m_controller->dispose([this] { disconnect(m_lifecycleConnection); }));
}

void VaduZizovu::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget gets a show event each time it becomes visible again. The flag limits the launch,
    // the audio load and the lifecycle connection to one per page.
    if (m_shown)
        return;
    m_shown = true;
    // Under a plain QCoreApplication the cast gives null, and the page then runs without lifecycle
    // reports.
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        m_lifecycleConnection = connect(gui, &QGuiApplication::applicationStateChanged, this,
                                        &VaduZizovu::didChangeAppLifecycleState);
    // Started without waiting, so the lesson launch is not held up by the audio; showOverview()
    // asks isLoaded() at each render.
    ErrorZone::launch(m_controller->lessonAudio().load(), this);
    // The route entry is in place once the page is shown.
    QTimer::singleShot(0, this, [this] {
        const Navigator *navigator = Navigator::of(this);
        // Without a navigator the launch still goes ahead, with an invalid QVariant as its
        // arguments.
        const QVariant arguments = navigator ? navigator->settingsOf(this).arguments : QVariant();
        ErrorZone::launch(m_controller->launch(arguments), this);
    });
}

void VaduZizovu::didChangeAppLifecycleState(Qt::ApplicationState state)
{
    m_controller->appLifecycleChanged(state);
}

// Runs for controller changes and for progress changes alike, so it must stay repeatable: it
// switches and refills views and builds one only when it is missing.
void VaduZizovu::render()
{
    const LessonPlayerState &state = m_controller->state();
    m_loadingView->setVisible(state.loading);
    // Loading takes precedence over the other two views. Both are hidden because a reload can
    // begin while one of them is on screen.
    if (state.loading) {
        if (m_overview)
            m_overview->hide();
        if (m_missingStoryView)
            m_missingStoryView->hide();
        return;
    }
    // A story made only of spaces counts as missing, just like an unset one.
    if (!state.story || state.story->trimmed().isEmpty())
        showMissingStory();
    else
        showOverview();
}

bool VaduZizovu::isOpen() const
{
    // showLessonHelp() asks this again after its waits, since the page may have left the screen in
    // the meantime.
    return CoachmarkRunner::isScreenMounted(this);
}

void VaduZizovu::watchProgress()
{
    // The holder depends on the scope, which can change during the page's life, for example when
    // the student or the sections become known.
    PlayProgressController *progress = m_controller->steps().progressCtrl();
    // Connecting again to the same holder would make render() run twice for one change.
    if (progress == m_watchedProgress)
        return;
    // Without this, changes in the former scope would go on redrawing the page. At the first call
    // the connection is still empty, and disconnecting it has no effect.
    disconnect(m_progressConnection);
    m_watchedProgress = progress;
    if (progress)
        m_progressConnection = connect(progress, &PlayProgressController::changed, this, &VaduZizovu::render);
}

void VaduZizovu::showOverview()
{
    if (m_missingStoryView)
        m_missingStoryView->hide();
    VaduZizovuController &controller = *m_controller;
    // Built once; later renders only refill it through setModel() and setAudio().
    if (!m_overview) {
        LessonOverviewHooks hooks;
        hooks.back = [this] { ErrorZone::launch(leave(), this); };
        hooks.help = [this] { ErrorZone::launch(showLessonHelp(), this); };
        hooks.toggleMusic = [this] { ErrorZone::launch(m_controller->lessonAudio().toggleMusic(), this); };
        hooks.toggleEffects = [this] { ErrorZone::launch(m_controller->lessonAudio().toggleEffects(), this); };
        hooks.finish = [this] { ErrorZone::launch(m_controller->finish(false), this); };
        hooks.arcade = [this] { ErrorZone::launch(m_controller->finish(true), this); };
        // Passes the section's slot number together with an operation that has not been called
        // yet, so startSection() gets both what to run and which slot it belongs to.
        hooks.start = [this](LessonSection section) {
            ErrorZone::launch(m_controller->sectionStart().startSection(lessonSectionProgressIndex(section),
                                                                        vzLaunchOf(*m_controller, section)),
                              this);
        };
        // The view fetches its guide targets from the same cache that showLessonHelp() uses, so
        // both sides hold the same target for a name.
        hooks.guideKey = [this](const QString &name) { return guideKey(name); };
        hooks.rewards = &controller.lessonRewards();
        m_overview = new LessonOverviewView(std::move(hooks), this);
        layout()->addWidget(m_overview);
    }
    // Repeated at each render, because a load may have moved the lesson to another scope since the
    // last one.
    watchProgress();
    // The model is computed afresh from the player state and the progress record, so the view has
    // no progress of its own to keep in step.
    m_overview->setModel(lessonOverviewModel(controller.state(), controller.steps().progressRead()));
    const GameAudioController &audio = controller.lessonAudio();
    m_overview->setAudio({audio.isLoaded(), audio.musicEnabled(), audio.effectsEnabled()});
    m_overview->show();
}

void VaduZizovu::showMissingStory()
{
    if (m_overview)
        m_overview->hide();
    const LessonPlayerState &state = m_controller->state();
    const QString slug = state.resolvedStudentSlug();
    // The warning and the view are made once per page; later calls bring the same view back, with
    // the slug it was built with.
    if (m_missingStoryView) {
        m_missingStoryView->show();
        return;
    }
    qCWarning(lcPlay).noquote() << QStringLiteral("⚠️ VaduZizovu: story missing for slug=%1 (localStudent=%2)")
                                       .arg(slug, state.student.isEmpty() ? QStringLiteral("false")
                                                                          : QStringLiteral("true"));

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setSpacing(12);
    // Together with the stretch of 2 at the end, this splits the spare height one to two: of 300
    // spare pixels, 100 go above the text and 200 below.
    column->addStretch(1);
    auto *icon = new QLabel(body);
    icon->setObjectName(QStringLiteral("lessonMissingIcon"));
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(56, 56));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    QFont heading = font();
    heading.setBold(true);
    heading.setPointSizeF(heading.pointSizeF() * 1.3);
    const QStringList texts{QStringLiteral("Student not set up on this device"),
                            QStringLiteral("Open Student Dashboard, choose Level/Story/Speed, press Save, then tap Play "
                                           "again."),
                            QStringLiteral("Student slug: ") + slug};
    // Index 0 is the heading, in the bold larger font and the ink colour; the two lines after it
    // use the page's font and the slate colour.
    for (int index = 0; index < texts.size(); ++index) {
        QLabel *label = lessonTextLabel(texts.at(index), index == 0 ? heading : font(),
                                        index == 0 ? LessonLook::ink() : LessonLook::slate(), body);
        label->setAlignment(Qt::AlignHCenter);
        column->addWidget(label);
    }
    auto *back = new QPushButton(QStringLiteral("Back"), body);
    back->setObjectName(QStringLiteral("lessonMissingBack"));
    connect(back, &QPushButton::clicked, this, [this] {
        // Pops only while this page is on top, so a late click does not close some other page. No
        // result is passed here, whereas leave() passes false.
        if (Navigator *navigator = Navigator::of(this); navigator && navigator->topPageHolds(this))
            navigator->pop();
    });
    column->addWidget(back, 0, Qt::AlignHCenter);
    column->addStretch(2);

    QLabel *title = nullptr;
    QWidget *appBar = lessonAppBar(QStringLiteral("Lesson Journey"), nullptr, &title);
    // The body has its own Back button, so the one in the bar is hidden. It is looked up by object
    // name, which may find nothing, hence the test.
    if (QWidget *barBack = appBar->findChild<QWidget *>(QStringLiteral("frameBack")))
        barBack->hide();
    m_missingStoryView = new LessonScaffold(appBar, body, nullptr, this);
    m_missingStoryView->setObjectName(QStringLiteral("lessonMissingStory"));
    layout()->addWidget(m_missingStoryView);
}

CoachmarkTarget VaduZizovu::guideKey(const QString &name)
{
    // The lookup inserts an empty target for a new name, and the reference lets the next lines
    // fill it in place. Later calls with that name return the same target, as the help has to
    // point at the widget the overview registered.
    CoachmarkTarget &key = m_guideTargets[name];
    if (!key)
        key = CoachmarkTargetKey::create(QStringLiteral("lesson-guide-") + name);
    return key;
}

QCoro::Task<> VaduZizovu::showLessonHelp()
{
    // The page can be destroyed while the popup is open; this pointer then turns null, while the
    // plain this would dangle.
    QPointer<VaduZizovu> self(this);
    const QList<LessonSection> sections = lessonChosenSections(m_controller->state());
    QHash<QString, CoachmarkTarget> keys;
    // These names are fixed parts of the overview; the loop below adds one key for each section
    // chosen for this lesson, under its section id.
    for (const char *name : {"header", "details", "finish", "arcade", "rewards"})
        keys.insert(QString::fromLatin1(name), guideKey(QString::fromLatin1(name)));
    QList<LessonJourneySection> journey;
    for (LessonSection section : sections) {
        const QString id = lessonSectionId(section);
        keys.insert(id, guideKey(id));
        journey.append({id, lessonSectionLabel(section)});
    }
    // Held as a QPointer because the reveal runs later, when the scroll area may no longer exist.
    QPointer<QScrollArea> scroll = m_overview ? m_overview->scrollArea() : nullptr;
    const LessonJourneyReveal reveal = [scroll](CoachmarkTarget key) { return vzReveal(std::move(key), scroll); };
    const std::optional<YarlaScreenHelpAction> chosen = co_await showYarlaHelpPopup(
        this, QStringLiteral("My lesson"),
        QStringLiteral("Explore each mission with Zode before you play. Learn what to do, how results work and when "
                       "the arcade opens."),
        lessonJourneyHelpActions(std::move(keys), reveal, std::move(journey)));
    // The order matters: self is tested before isOpen(), which must not be called on a destroyed
    // page. An unset choice means there is nothing to run.
    if (!self || !chosen || !isOpen())
        co_return;
    co_await QCoro::sleepFor(std::chrono::milliseconds(200));
    // The page may also have closed during the pause, so both checks are repeated before the
    // action gets the page.
    if (!self || !isOpen() || !chosen->onSelected)
        co_return;
    co_await chosen->onSelected(this);
}

QCoro::Task<> VaduZizovu::leave()
{
    // While a finish is running, a request to leave is dropped, so the page is not closed in the
    // middle of it.
    if (m_controller->state().finishing)
        co_return;
    QPointer<VaduZizovu> self(this);
    // saveProgress() logs its own failures and does not wait for the write to end, so a failing
    // store does not keep the learner on the page.
    co_await m_controller->steps().saveProgress();
    if (!self)
        co_return;
    // The page may no longer be the top one after the save; the test keeps this from closing
    // another page in its place.
    if (Navigator *navigator = Navigator::of(this); navigator && navigator->topPageHolds(this))
        navigator->pop(false);
}

#include "moc_vadu_zizovu.cpp"
