/*
 * Shows a game's stages as a grid of buttons and starts the chosen one through the caller's
 * action. The first show triggers a load, then the optional refresh and a second load; playing a
 * stage ends with another load. Each load gathers its results in locals, stores them in the
 * members and has the whole page rebuilt from those. Since the screen can close or be destroyed
 * during any wait, the coroutines check a QPointer before touching members again.
 */
#include "arcade/platform/launch/arcade_launch_levels.h"

#include "arcade/platform/presentation/arcade_launch_backdrop.h"
#include "arcade/platform/presentation/arcade_v3_copy.h"
#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "ui/plain_label.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QPushButton>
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
    rebuild();
}

ArcadeLaunchLevels::~ArcadeLaunchLevels()
{
    m_closed = true;
}

void ArcadeLaunchLevels::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget gets a show event each time it reappears; only the first one starts the loading.
    if (m_started)
        return;
    m_started = true;
    ErrorZone::launch(initialLoad(), this);
}

void ArcadeLaunchLevels::closeEvent(QCloseEvent *event)
{
    m_closed = true;
    // A load still under way now holds an old generation and drops its result.
    ++m_generation;
    QWidget::closeEvent(event);
}

QCoro::Task<> ArcadeLaunchLevels::initialLoad()
{
    QPointer<ArcadeLaunchLevels> self(this);
    co_await load();
    if (!self || !self->live())
        co_return;
    // The callback is copied into the coroutine, so it outlives the screen if that is destroyed
    // during the wait. A failed refresh is swallowed, and the page of the first load stays.
    if (const Refresh refresh = m_onRefresh) {
        bool refreshed = true;
        try {
            co_await refresh();
        } catch (...) {
            refreshed = false;
        }
        if (!refreshed || !self || !self->live())
            co_return;
    }
    co_await self->load();
}

QCoro::Task<> ArcadeLaunchLevels::load()
{
    QPointer<ArcadeLaunchLevels> self(this);
    // The newest load wins: if load 1 is still waiting when load 2 starts, m_generation is 2, and
    // load 1 finds its 1 outdated and leaves without a change.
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
        // Only the error is set; progress from an earlier load stays, so its stages remain
        // playable beside the message.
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

QCoro::Task<> ArcadeLaunchLevels::playStage(ArcadeStage stage)
{
    // Covers a click that arrives although its button should be disabled. m_busy is set before the
    // first wait, so a second click ends here.
    if (m_busy || !m_progress || !m_progress->canPlay(stage))
        co_return;
    QPointer<ArcadeLaunchLevels> self(this);
    const StageAction action = m_onStage;
    m_busy = true;
    rebuild();
    std::exception_ptr failure;
    try {
        if (action)
            co_await action(stage);
    } catch (...) {
        // co_await is not allowed inside a catch handler, so the failure is kept and thrown again
        // at the end.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // m_busy is still true here, so the page this load rebuilds keeps its stages disabled until
    // the rebuild below.
    if (!failure && self->live())
        co_await self->load();
    if (!self)
        co_return;
    self->m_busy = false;
    self->rebuild();
    // Thrown only after m_busy is cleared and the page rebuilt; otherwise a failed stage would
    // leave every button disabled.
    if (failure)
        std::rethrow_exception(failure);
}

void ArcadeLaunchLevels::closeScreen()
{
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
        m_page->setParent(nullptr);
        m_page->deleteLater();
    }
    m_page = buildLeastPage();
    layout()->addWidget(m_page);
}

// Widgets are made without a parent; adding them to the column hands them to content, so they go
// away with the page.
QWidget *ArcadeLaunchLevels::buildLeastPage()
{
    auto *content = new QWidget;
    content->setAttribute(Qt::WA_TranslucentBackground);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    auto *back = new QPushButton(tr(QStringLiteral("Back"), QStringLiteral("Terug")));
    back->setObjectName(QStringLiteral("arcade-levels-back"));
    connect(back, &QPushButton::clicked, this, [this] { closeScreen(); });
    column->addWidget(back, 0, Qt::AlignLeft);

    QLabel *title = plainLabel(ArcadeV3Copy::forLanguage(m_language).game(m_game), nullptr,
                               QStringLiteral("arcade-levels-title"));
    title->setStyleSheet(QStringLiteral("color: white; font-size: 22px; font-weight: 800;"));
    column->addWidget(title);

    if (m_error) {
        QLabel *message = plainLabel(*m_error, nullptr, QStringLiteral("arcade-levels-error"));
        message->setStyleSheet(QStringLiteral("color: #FFB4A8;"));
        column->addWidget(message);
        auto *retry = new QPushButton(tr(QStringLiteral("Try again"), QStringLiteral("Probeer weer")));
        retry->setObjectName(QStringLiteral("arcade-levels-retry"));
        connect(retry, &QPushButton::clicked, this, [this] { ErrorZone::launch(load(), this); });
        column->addWidget(retry, 0, Qt::AlignLeft);
    }

    auto *grid = new QGridLayout;
    for (int n = 1; n <= ArcadeStage::lastOrdinal; ++n) {
        const ArcadeStage stage = ArcadeStage::fromOrdinal(n);
        const int stars = m_progress ? m_progress->starsOf(stage) : 0;
        // Filled stars first, then hollow ones up to three: 2 stars give ★★☆, and without progress
        // all three are hollow.
        const QString label = stage.key() + QStringLiteral("  ") + QString(stars, QChar(0x2605))
                              + QString(3 - stars, QChar(0x2606));
        auto *button = new QPushButton(label);
        button->setObjectName(QStringLiteral("arcade-stage-%1-%2").arg(stage.level()).arg(stage.stage()));
        button->setEnabled(m_progress && m_progress->canPlay(stage) && !m_busy);
        connect(button, &QPushButton::clicked, this, [this, stage] { ErrorZone::launch(playStage(stage), this); });
        // Levels are rows and stages are columns, both counted from 1: level 2, stage 3 lands in
        // row 1, column 2.
        grid->addWidget(button, stage.level() - 1, stage.stage() - 1);
    }
    column->addLayout(grid);
    column->addStretch(1);
    return new ArcadeLaunchBackdrop(content);
}
