/*
 * Builds the end-of-run page of the rocket game and fills it from the shared game session. The
 * constructor creates the labels and buttons once; showState() then writes the session's numbers
 * into them, first directly and afterwards on each stateChanged of the session controller. The
 * screen keeps no copy of the results, so what it shows is the controller's state at the last
 * refresh. The buttons either start a new session and swap in the game page or go back to an
 * earlier route.
 */
#include "features/arcade/rocket_run/rocket_run_results_screen.h"

#include "features/services/game_kit/common/mission_page.h"
#include "features/arcade/rocket_run/game_session_controller.h"
#include "features/arcade/rocket_run/rocket_run_page.h"
#include "features/arcade/rocket_run/rocket_run_providers.h"
#include "kit/ui/look_sheet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

RocketRunResultsScreen::RocketRunResultsScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RocketRunResultsScreen"));
    QVBoxLayout *layout = rocket_run_page::frame(this, QStringLiteral("Mission Results"));
    layout->addSpacing(12);
    m_headline = mission_page::text(QString(), this, 28, true, lookSheet(QStringLiteral("%arcade.text%")));
    m_headline->setObjectName(QStringLiteral("rr-results-headline"));
    layout->addWidget(m_headline);
    layout->addSpacing(8);
    // The loop walks the addresses of the three members, so each pass stores the new label in the
    // member itself. The object names below can be set only after it has run.
    for (QLabel **line : {&m_wpm, &m_accuracy, &m_level}) {
        *line = mission_page::text(QString(), this, 18, false, lookSheet(QStringLiteral("%arcade.missionInk%")));
        layout->addWidget(*line);
    }
    m_wpm->setObjectName(QStringLiteral("rr-results-wpm"));
    m_accuracy->setObjectName(QStringLiteral("rr-results-accuracy"));
    m_level->setObjectName(QStringLiteral("rr-results-level"));
    layout->addSpacing(12);
    layout->addWidget(mission_page::text(QStringLiteral("Insights:"), this, 18, true,
                                         lookSheet(QStringLiteral("%arcade.missionCyan%"))));
    m_insight = mission_page::text(QString(), this, 17, false, lookSheet(QStringLiteral("%arcade.missionInk%")));
    m_insight->setObjectName(QStringLiteral("rr-results-insight"));
    layout->addWidget(m_insight);
    layout->addStretch(1);

    auto *buttons = new QHBoxLayout();
    buttons->setSpacing(12);
    QPushButton *again = rocket_run_page::button(QStringLiteral("Play Again"), this);
    QPushButton *level = rocket_run_page::button(QStringLiteral("Try Another Level"), this, false);
    QPushButton *menu = rocket_run_page::button(QStringLiteral("Main Menu"), this, false);
    // Equal stretches before and after the three buttons keep the row centred at any width.
    buttons->addStretch(1);
    for (QPushButton *button : {again, level, menu})
        buttons->addWidget(button);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    connect(again, &QPushButton::clicked, this, &RocketRunResultsScreen::playAgain);
    connect(level, &QPushButton::clicked, this, [this] { rocket_run_page::goBackTo(this, QStringLiteral("/rocket_run/levels")); });
    connect(menu, &QPushButton::clicked, this, [this] { rocket_run_page::goBackTo(this, QStringLiteral("/rocket_run")); });
    // The controller outlives this screen's use of it, and Qt drops the connection when either
    // object is destroyed.
    connect(&gameSessionProvider(), &GameSessionController::stateChanged, this, &RocketRunResultsScreen::showState);
    // The signal reports later changes only, so the finished run has to be read once here. This
    // must stay after the labels are made, because showState() uses all five without a null check.
    showState();
}

// Accuracy is a fraction from 0 to 1, and the order of the tests matters. 200 WPM at 0.5 gets the
// advice about mistakes, because low accuracy is tested before pace. 170 WPM at 0.7 falls through
// to the balanced text, and so does 160 WPM at 0.9, since the limits themselves do not count.
QString RocketRunResultsScreen::insightFor(double wpm, double accuracy, int answers)
{
    // A run without a single answer has no mistakes to speak of.
    if (answers <= 0)
        return {};
    if (accuracy < 0.6)
        return QStringLiteral("Many mistakes — slow down and reread for comprehension.");
    if (wpm > 160 && accuracy > 0.8)
        return QStringLiteral("Fast and accurate — consider a higher difficulty.");
    if (wpm < 90 && accuracy > 0.8)
        return QStringLiteral("Accurate but slower — focus on fluency and pacing.");
    return QStringLiteral("Balanced performance — keep practicing for consistency.");
}

void RocketRunResultsScreen::showState()
{
    const GameSessionState &state = gameSessionProvider().state();
    const ReadingMetrics metrics = state.computeMetrics();
    // The height left at the end decides between success and crash, not the score. Text and colour
    // test the same condition and have to change together.
    m_headline->setText(state.rocketHeight > 0 ? QStringLiteral("Mission Complete") : QStringLiteral("Rocket Crashed – Try Again!"));
    m_headline->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                                  .arg(state.rocketHeight > 0 ? lookSheet(QStringLiteral("%arcade.missionGreen%"))
                                                              : lookSheet(QStringLiteral("%arcade.missionCrashed%"))));
    m_wpm->setText(QStringLiteral("WPM: %1").arg(metrics.wpm, 0, 'f', 1));
    const int answers = state.correctCount + state.wrongCount;
    // The second percent sign is not followed by a digit, so arg() leaves it as text: 0.75 gives
    // "Accuracy: 75%". Without answers a dash stands in for a percentage that would have no
    // meaning.
    m_accuracy->setText(answers > 0 ? QStringLiteral("Accuracy: %1%").arg(100 * metrics.accuracy, 0, 'f', 0)
                                    : QStringLiteral("Accuracy: —"));
    m_level->setText(QStringLiteral("Estimated Level: %1").arg(metrics.estimatedLevel));
    const QString insight = insightFor(metrics.wpm, metrics.accuracy, answers);
    m_insight->setText(insight);
    // insightFor() answers an empty string for a run without answers, and the label is then
    // hidden. It is shown again if a later state has advice.
    m_insight->setVisible(!insight.isEmpty());
}

void RocketRunResultsScreen::playAgain()
{
    // The game page replaces this one only if a session really started; otherwise the results stay
    // on show.
    if (startChosenSession())
        rocket_run_page::replaceWith(this, QStringLiteral("/rocket_run/game"));
}

#include "moc_rocket_run_results_screen.cpp"
