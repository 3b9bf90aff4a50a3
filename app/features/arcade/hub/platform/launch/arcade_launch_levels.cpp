/*
 * Runs the levels screen: it loads a game's progress, carries out the player's actions and builds
 * the page anew from the members after each change. The first show loads the progress, awaits the
 * refresh and loads again. Playing a stage or changing grade or language sets m_busy, awaits a
 * callback and then loads. Code that resumes after a co_await checks a QPointer first, as the
 * widget may be gone by then. m_generation lets only the newest load write its result, and
 * m_closed keeps late results off a closed screen.
 */
#include "features/arcade/hub/platform/launch/arcade_launch_levels.h"

#include "core/error_zone.h"
#include "platform/routing/navigator.h"

#include <QCloseEvent>
#include <QVBoxLayout>

#include <exception>

ArcadeLaunchLevels::ArcadeLaunchLevels(ArcadeGameDefinition game, StageAction onStage, QString language,
                                       Refresh onRefresh, LanguageChange onLanguageChanged,
                                       ArcadePracticeGrades grades, QWidget *parent)
    : QWidget(parent), m_game(std::move(game)), m_onStage(std::move(onStage)), m_language(std::move(language)),
      m_onRefresh(std::move(onRefresh)), m_onLanguageChanged(std::move(onLanguageChanged)), m_grades(std::move(grades))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // There is no progress and no error yet, so this first page shows the spinner. Loading waits
    // for showEvent.
    rebuild();
}

ArcadeLaunchLevels::~ArcadeLaunchLevels()
{
    m_closed = true;
}

void ArcadeLaunchLevels::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget can be shown many times, but the first load and the refresh run once.
    if (m_started)
        return;
    m_started = true;
    ErrorZone::launch(initialLoad(), this);
}

void ArcadeLaunchLevels::closeEvent(QCloseEvent *event)
{
    m_closed = true;
    ++m_generation;
    QWidget::closeEvent(event);
}

QCoro::Task<> ArcadeLaunchLevels::initialLoad()
{
    QPointer<ArcadeLaunchLevels> self(this);
    co_await load();
    if (!self || !self->live())
        co_return;
    // A local copy keeps the callback and its captures alive while the task is suspended, even if
    // the screen is deleted meanwhile. play and changeLanguage do the same.
    if (const Refresh refresh = m_onRefresh) {
        bool refreshed = true;
        try {
            co_await refresh();
        } catch (...) {
            refreshed = false;
        }
        // A failed refresh is dropped without an error, and the ladder from the first load stays.
        if (!refreshed || !self || !self->live())
            co_return;
    }
    co_await self->load();
}

QCoro::Task<> ArcadeLaunchLevels::load()
{
    QPointer<ArcadeLaunchLevels> self(this);
    // If load 4 ends after load 5 has started, it finds 5 in the member and drops its result.
    const quint64 generation = ++m_generation;
    const ArcadePracticeGrades grades = m_grades;
    const QString gameId = m_game.id;
    const QString language = m_language;

    std::optional<ArcadeLaunchProgress> progress;
    std::optional<int> track;
    int tier = 1;
    QList<int> choices;
    bool failed = false;
    try {
        // The results go into locals first, so a failure halfway leaves the members as they were.
        const ArcadeLaunchProgressStore store = co_await grades.progress(gameId, language);
        track = store.track();
        tier = store.challengeTier();
        progress = co_await store.load(gameId);
        choices = co_await grades.choices(gameId, language);
    } catch (...) {
        failed = true;
    }
    if (!self || !self->live() || generation != self->m_generation)
        co_return;
    if (failed) {
        self->m_error = self->tr(kLoadFailedEn, kLoadFailedAf);
    } else {
        self->m_progress = progress;
        self->m_track = track;
        self->m_tier = tier;
        self->m_offer = grades.offer();
        self->m_choices = choices;
        self->m_error.reset();
    }
    self->rebuild();
    emit self->loaded();
}

QCoro::Task<> ArcadeLaunchLevels::play(ArcadeStage stage)
{
    if (m_busy || !m_progress || !m_progress->canPlay(stage))
        co_return;
    QPointer<ArcadeLaunchLevels> self(this);
    const StageAction action = m_onStage;
    m_busy = true;
    rebuild();
    // The failure is kept for later because a catch block may not contain co_await, and the busy
    // state has to be cleared before it is thrown on.
    std::exception_ptr failure;
    try {
        if (action)
            co_await action(stage);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // m_busy is still set during this load, so the page it builds stays disabled until the rebuild
    // below.
    if (!failure && self->live())
        co_await self->load();
    if (!self)
        co_return;
    self->m_busy = false;
    self->rebuild();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> ArcadeLaunchLevels::chooseGrade(int grade)
{
    if (m_busy)
        co_return;
    QPointer<ArcadeLaunchLevels> self(this);
    const ArcadePracticeGrades grades = m_grades;
    const QString gameId = m_game.id;
    const QString language = m_language;
    m_busy = true;
    rebuild();
    bool failed = false;
    try {
        co_await grades.choose(gameId, language, grade);
    } catch (...) {
        failed = true;
    }
    if (!self || !self->live())
        co_return;
    if (failed)
        self->m_error = self->tr(kGradeFailedEn, kGradeFailedAf);
    else
        co_await self->load();
    if (!self)
        co_return;
    self->m_busy = false;
    self->rebuild();
}

QCoro::Task<> ArcadeLaunchLevels::changeLanguage(QString code)
{
    if (m_busy || code == m_language)
        co_return;
    QPointer<ArcadeLaunchLevels> self(this);
    const LanguageChange save = m_onLanguageChanged;
    m_busy = true;
    rebuild();
    bool failed = false;
    try {
        if (save)
            co_await save(code);
    } catch (...) {
        failed = true;
    }
    if (!self || !self->live())
        co_return;
    if (failed) {
        self->m_error = self->tr(kLanguageFailedEn, kLanguageFailedAf);
    } else {
        // The language changes only once it is saved. The rebuild then shows the new texts at
        // once, before the new track has loaded.
        self->m_language = code;
        self->m_error.reset();
        self->rebuild();
        co_await self->load();
    }
    if (!self)
        co_return;
    self->m_busy = false;
    self->rebuild();
}

bool ArcadeLaunchLevels::isCurrentLevel(int level) const
{
    // Once every stage is complete, no level is current.
    return m_progress && m_progress->completed() < ArcadeStage::lastOrdinal && m_progress->latest().level() == level;
}

bool ArcadeLaunchLevels::isLevelCleared(int level) const
{
    if (!m_progress)
        return false;
    for (int stage = 1; stage <= ArcadeStage::stagesPerLevel; ++stage) {
        if (!m_progress->isComplete(ArcadeStage(level, stage)))
            return false;
    }
    return true;
}

bool ArcadeLaunchLevels::isNextStage(const ArcadeStage &stage) const
{
    // latest() may name a stage that is already complete; that one is not marked as next.
    return m_progress && m_progress->latest() == stage && !m_progress->isComplete(stage);
}

QString ArcadeLaunchLevels::stageAccessibleName(const ArcadeStage &stage) const
{
    const int stars = m_progress ? m_progress->starsOf(stage) : 0;
    const bool playable = m_progress && m_progress->canPlay(stage);
    return tr(QStringLiteral("Stage"), QStringLiteral("Fase")) + QLatin1Char(' ') + QString::number(stage.stage())
           + QStringLiteral(", ") + QString::number(stars) + QLatin1Char(' ') + tr(QStringLiteral("stars"), QStringLiteral("sterre"))
           + QStringLiteral(", ")
           + (playable ? tr(QStringLiteral("playable"), QStringLiteral("speelbaar")) : tr(QStringLiteral("locked"), QStringLiteral("gesluit")));
}

void ArcadeLaunchLevels::closeScreen()
{
    // Without a navigator that can pop, the screen closes as a widget, which runs closeEvent.
    if (Navigator *navigator = Navigator::of(this); navigator && navigator->canPop())
        navigator->pop();
    else
        close();
}

void ArcadeLaunchLevels::rebuild()
{
    if (m_page) {
        // Out of the screen at once, deleted later: this may run inside one of its buttons' clicks.
        m_page->hide();
        // Losing its parent also takes the old page out of the layout, so only the new one remains
        // there.
        m_page->setParent(nullptr);
        m_page->deleteLater();
    }
    m_page = buildLadderPage();
    layout()->addWidget(m_page);
    // Shown and laid out at once, so no press or read falls between the two pages.
    m_page->show();
    layout()->activate();
}
