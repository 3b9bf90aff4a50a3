/*
 * Draws the shared game session and turns the player's taps into timed calls on it. Each
 * stateChanged runs showState(), which redraws the panels from the given state; the panels'
 * callbacks run doneReading() and answer(), which measure time and report to the session. The
 * timing rests on m_mark: showState() sets it when a new passage appears, and a tap measures from
 * it and then moves it to the tap's own moment. When the session turns finished, the results page
 * takes this one's place.
 */
#include "features/arcade/rocket_run/rocket_run_game_screen.h"

#include "core/timer_factory.h"
#include "features/services/game_kit/common/mission_page.h"
#include "platform/routing/navigator.h"
#include "features/arcade/rocket_run/choice_buttons_panel.h"
#include "features/arcade/rocket_run/game_session_controller.h"
#include "features/arcade/rocket_run/hud_stats_bar.h"
#include "features/arcade/rocket_run/reading_panel.h"
#include "features/arcade/rocket_run/rocket_run_page.h"
#include "features/arcade/rocket_run/rocket_run_providers.h"
#include "features/arcade/rocket_run/rocket_run_rocket_view.h"
#include "kit/ui/look_sheet.h"

#include <QGridLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QVBoxLayout>

RocketRunGameScreen::RocketRunGameScreen(QWidget *parent) : RocketRunGameScreen(RocketRunProviders::instance().timers(), parent) {}

RocketRunGameScreen::RocketRunGameScreen(TimerFactory &timers, QWidget *parent) : QWidget(parent), m_now(timers.monotonicSource())
{
    setObjectName(QStringLiteral("RocketRunGameScreen"));
    QVBoxLayout *layout = rocket_run_page::frame(this, QString());

    m_idle = mission_page::text(QStringLiteral("Start a mission from level select"), this, 20, true,
                                lookSheet(QStringLiteral("%arcade.text%")));
    m_idle->setObjectName(QStringLiteral("rr-idle"));
    m_idle->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_idle, 1);

    m_play = new QWidget(this);
    auto *column = new QVBoxLayout(m_play);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_hud = new HudStatsBar(m_play);
    column->addWidget(m_hud);
    // The rocket and the passage share the middle area, the passage card in front.
    auto *middle = new QWidget(m_play);
    auto *stack = new QGridLayout(middle);
    stack->setContentsMargins(0, 0, 0, 0);
    m_rocket = new RocketRunRocketView(middle);
    // Widgets made later under the same parent are drawn above earlier ones, so this must follow
    // the rocket for the card to stay in front.
    m_reading = new ReadingPanel([this] { doneReading(); }, middle);
    stack->addWidget(m_rocket, 0, 0);
    stack->addWidget(m_reading, 0, 0, Qt::AlignTop);
    column->addWidget(middle, 1);
    m_choices = new ChoiceButtonsPanel([this](const QString &choice) { answer(choice); }, m_play);
    column->addWidget(m_choices);
    layout->addWidget(m_play, 1);

    GameSessionController &session = gameSessionProvider();
    // Taken before the first showState(), so a screen opened on a session that has already
    // finished doesn't go straight to the results.
    m_wasFinished = session.state().isFinished;
    connect(&session, &GameSessionController::stateChanged, this, &RocketRunGameScreen::showState);
    showState(session.state());
}

void RocketRunGameScreen::showState(const GameSessionState &state)
{
    const bool idle = !state.isRunning && !state.isFinished;
    m_idle->setVisible(idle);
    m_play->setVisible(!idle);

    const ReadingSample *sample = state.currentSample();
    const WordChallenge *challenge = state.currentChallenge();
    m_hud->setFigures(state.correctCount, state.wrongCount, state.currentWpmEstimate, state.rocketHeight);
    m_reading->setPassage(sample ? sample->text : QString());
    // The reading time of a passage runs from the moment it shows.
    if (state.isRunning && !state.isFinished && sample && state.currentSampleIndex != m_timedSample) {
        m_timedSample = state.currentSampleIndex;
        m_mark = m_now();
    }
    m_choices->setOptions(challenge ? challenge->options : QStringList());
    const int index = state.currentSampleIndex;
    // True while no results exist, and otherwise only when the entry at this index exists and is
    // true: with results {true, false}, index 0 gives true, index 1 false, and index 2, past the
    // end, false too.
    const bool answered = state.sampleCorrect.isEmpty() || (index >= 0 && index < state.sampleCorrect.size() && state.sampleCorrect.at(index));
    m_rocket->setRocket(state.rocketHeight, answered);

    const bool finishedNow = state.isFinished && !m_wasFinished;
    m_wasFinished = state.isFinished;
    // Queued, because opening the results replaces this page, which must not happen while the
    // session is still delivering its signal to it. finishedNow holds only on the change to
    // finished, so repeated signals for the same finish queue one call.
    if (finishedNow)
        QMetaObject::invokeMethod(this, &RocketRunGameScreen::openResults, Qt::QueuedConnection);
}

void RocketRunGameScreen::openResults()
{
    // Only a game still on show moves on; a page closed meanwhile leaves the stack alone.
    Navigator *navigator = Navigator::of(this);
    if (!navigator || !Navigator::isMounted(this) || !navigator->topPageHolds(this) || !isVisible())
        return;
    rocket_run_page::replaceWith(this, QStringLiteral("/rocket_run/results"));
}

void RocketRunGameScreen::doneReading()
{
    const std::chrono::microseconds now = m_now();
    if (!m_mark)
        m_mark = now;
    const ReadingSample *sample = gameSessionProvider().state().currentSample();
    static const QRegularExpression space(QStringLiteral("\\s+"));
    // A run of whitespace counts as one gap and empty pieces are skipped, so "The  red rocket "
    // gives 3 words. Without a passage the count is 1.
    const int words = sample ? int(sample->text.split(space, Qt::SkipEmptyParts).size()) : 1;
    gameSessionProvider().handleReadingDone(std::chrono::duration_cast<std::chrono::milliseconds>(now - *m_mark), words);
    m_mark = now;
}

void RocketRunGameScreen::answer(const QString &choice)
{
    const std::chrono::microseconds now = m_now();
    const auto reaction = m_mark ? std::chrono::duration_cast<std::chrono::milliseconds>(now - *m_mark) : std::chrono::milliseconds(0);
    const WordChallenge *current = gameSessionProvider().state().currentChallenge();
    // A copy, so the challenge passed on stays whole even if the session moves to another one
    // during the call.
    const WordChallenge challenge = current ? *current : WordChallenge{};
    gameSessionProvider().handleAnswerTap(challenge, reaction, choice);
    // The next tap is timed from here: with no new passage between them, taps at 10.00 s and 11.25
    // s give the second a reaction of 1250 ms.
    m_mark = now;
}

#include "moc_rocket_run_game_screen.cpp"
