/*
 * Times the player reading a few snippets and passes each reading time, with the snippet's word
 * count, to the shared CalibrationController. The screen keeps no score of its own: press()
 * reports to the controller, whose stateChanged signal leads back to showState(), which redraws
 * the labels and starts the clock for a newly shown snippet. Because the controller is shared, a
 * newly opened screen draws whatever step or completed result it already holds.
 */
#include "features/arcade/rocket_run/rocket_run_calibration_screen.h"

#include "features/services/game_kit/common/mission_page.h"
#include "features/arcade/rocket_run/calibration_controller.h"
#include "features/arcade/rocket_run/rocket_run_page.h"
#include "features/arcade/rocket_run/rocket_run_providers.h"
#include "features/arcade/rocket_run/rocket_run_word_data.h"
#include "core/timer_factory.h"
#include "kit/ui/look_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Takes passages of the requested language first and then tops the list up with English ones until
// it holds kSteps. With three steps and a language that has a single passage, the result is that
// passage and two English ones, if there are as many. The contains() test drops repeated texts,
// which also makes the second pass add nothing when the requested language is already English.
QStringList RocketRunCalibrationScreen::snippetsFor(const QString &languageCode)
{
    QStringList snippets;
    for (const QString &code : {languageCode, QStringLiteral("en")}) {
        for (const ReadingSample &sample : builtInReadingSamples()) {
            if (sample.language.code == code && snippets.size() < CalibrationController::kSteps && !snippets.contains(sample.text))
                snippets << sample.text;
        }
    }
    return snippets;
}

RocketRunCalibrationScreen::RocketRunCalibrationScreen(QWidget *parent)
    : QWidget(parent), m_now(RocketRunProviders::instance().timers().monotonicSource())
{
    // Read once, so a later change of the chosen language doesn't alter the snippets of a screen
    // that is already open.
    const std::optional<LanguageOption> language = rocketRunSelectedLanguageProvider().value();
    m_snippets = snippetsFor(language ? language->code : QStringLiteral("en"));
    setObjectName(QStringLiteral("RocketRunCalibrationScreen"));
    QVBoxLayout *layout = rocket_run_page::frame(this, QStringLiteral("Calibration"));
    layout->addSpacing(12);
    layout->addWidget(mission_page::text(QStringLiteral("Quick Calibration"), this, 24, true,
                                         lookSheet(QStringLiteral("%arcade.text%"))));
    layout->addWidget(mission_page::text(
        QStringLiteral("Read the snippet then tap \"Done\". This sets your starting WPM and gravity balance."), this,
        16, false, lookSheet(QStringLiteral("%arcade.missionInk%"))));
    layout->addSpacing(12);
    m_snippet = mission_page::text(QString(), this, 20, false, lookSheet(QStringLiteral("%arcade.text%")));
    m_snippet->setObjectName(QStringLiteral("rr-calibration-snippet"));
    m_snippet->setWordWrap(true);
    layout->addWidget(m_snippet);
    layout->addSpacing(12);
    m_steps = mission_page::text(QString(), this, 16, false, lookSheet(QStringLiteral("%arcade.missionInk%")));
    m_steps->setObjectName(QStringLiteral("rr-calibration-steps"));
    layout->addWidget(m_steps);
    m_average = mission_page::text(QString(), this, 16, true, lookSheet(QStringLiteral("%arcade.missionCyan%")));
    m_average->setObjectName(QStringLiteral("rr-calibration-average"));
    layout->addWidget(m_average);
    layout->addStretch(1);
    m_press = rocket_run_page::button(QString(), this);
    m_press->setObjectName(QStringLiteral("rr-calibration-press"));
    m_press->setMinimumWidth(240);
    layout->addWidget(m_press, 0, Qt::AlignHCenter);

    connect(m_press, &QPushButton::clicked, this, &RocketRunCalibrationScreen::press);
    connect(&calibrationProvider(), &CalibrationController::stateChanged, this, &RocketRunCalibrationScreen::showState);
    // Called by hand once all labels exist, since it writes to each of them and starts the clock
    // if a snippet is still to be read.
    showState();
}

void RocketRunCalibrationScreen::press()
{
    CalibrationController &calibration = calibrationProvider();
    if (calibration.state().completed) {
        rocket_run_page::goBackTo(this, QStringLiteral("/rocket_run"));
        return;
    }
    const QString snippet = m_snippets.value(calibration.state().step);
    // The cast cuts microseconds down to whole milliseconds: 2,500,900 µs becomes 2500 ms.
    const auto readingTime = std::chrono::duration_cast<std::chrono::milliseconds>(m_now() - m_shownAt);
    calibration.readingDone(readingTime, int(comparableWords(snippet).size()));
}

void RocketRunCalibrationScreen::showState()
{
    const CalibrationState &state = calibrationProvider().state();
    const bool reading = !state.completed && state.step < m_snippets.size();
    m_snippet->setVisible(reading);
    // A state change that keeps the step must not restart the clock, so only a new step sets the
    // text and takes the time. m_shownStep begins at -1, so step 0 counts as new.
    if (reading && state.step != m_shownStep) {
        m_shownStep = state.step;
        m_snippet->setText(m_snippets.at(state.step));
        m_shownAt = m_now();
    }
    m_press->setText(state.completed ? QStringLiteral("Done") : QStringLiteral("I finished reading"));
    m_steps->setText(QStringLiteral("Steps completed: %1").arg(state.step));
    m_average->setVisible(state.completed);
    m_average->setText(QStringLiteral("Avg WPM: %1").arg(calibrationProvider().averageWpm(), 0, 'f', 1));
}

#include "moc_rocket_run_calibration_screen.cpp"
