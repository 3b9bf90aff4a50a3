/*
 * Runs one quick reading check as a forward-only sequence of phases: startReading() leaves the
 * intro, doneReading() leaves the passage, and the choose() that completes the engine builds the
 * result and launches save(). Phase calls made out of turn return without effect, and a phase
 * change is announced through changed(). Durations come from stopwatches that stop while the
 * application is not active, so time in the background counts neither as reading nor as answering.
 * Saving is a coroutine that can outlive the object, so it works on copies and checks a QPointer.
 */
#include "features/arcade/hub/platform/assessments/quick_reading_check_state.h"

#include "core/clock.h"
#include "core/error_zone.h"
#include "core/timer_factory.h"
#include "platform/package_info.h"

#include <QUuid>

#include <algorithm>
#include <random>

namespace {

Stopwatch::Source stopwatchSource(TimerFactory *timers)
{
    return timers ? timers->monotonicSource() : Stopwatch::monotonicSource();
}

ArcadeTime localNow()
{
    // Wall-clock time, used for when the round starts and ends; lengths are measured by the
    // stopwatches instead.
    return ArcadeTime(std::chrono::milliseconds(Clock::nowMs()));
}

qint64 wholeMilliseconds(const Stopwatch &watch)
{
    // The cast drops the fraction: 1999 microseconds become 1 ms.
    return std::chrono::duration_cast<std::chrono::milliseconds>(watch.elapsed()).count();
}

} // namespace

QuickReadingCheckState::QuickReadingCheckState(QuickReadingCheckInputs inputs, QObject *parent)
    : QObject(parent)
    , m_inputs(std::move(inputs))
    , m_engine(ArcadeReadingPassage::current(m_inputs.level, m_inputs.language, m_inputs.recentPassageIds))
    , m_recordId(QUuid::createUuid().toString(QUuid::WithoutBraces))
    , m_total(stopwatchSource(m_inputs.timers))
    , m_reading(stopwatchSource(m_inputs.timers))
    , m_answer(stopwatchSource(m_inputs.timers))
{
    // One generator serves the whole loop, so a question's order depends on the seed and on the
    // shuffles before it.
    QRandomGenerator random = m_inputs.optionSeed ? QRandomGenerator(*m_inputs.optionSeed)
                                                  : QRandomGenerator::securelySeeded();
    for (const ArcadeReadingQuestion &question : m_engine.passage().questions) {
        QStringList shuffled = question.options;
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        m_options.append(shuffled);
    }
}

QuickReadingCheckState::~QuickReadingCheckState()
{
    close();
}

QString QuickReadingCheckState::text(const QString &english, const QString &afrikaans) const
{
    return this->afrikaans() ? afrikaans : english;
}

void QuickReadingCheckState::startReading()
{
    if (m_phase != Phase::intro)
        return;
    m_startedAt = localNow();
    m_total.reset();
    m_total.start();
    m_reading.reset();
    m_reading.start();
    m_phase = Phase::reading;
    Q_EMIT changed();
}

void QuickReadingCheckState::doneReading()
{
    if (m_paused || m_phase != Phase::reading)
        return;
    m_reading.stop();
    m_answer.stop();
    m_answer.reset();
    m_answer.start();
    m_phase = Phase::questions;
    Q_EMIT changed();
}

void QuickReadingCheckState::choose(const QString &option)
{
    if (m_paused || m_phase != Phase::questions || m_engine.complete())
        return;
    m_answer.stop();
    m_engine.answer(option, wholeMilliseconds(m_answer));
    if (!m_engine.complete()) {
        m_answer.reset();
        m_answer.start();
        Q_EMIT changed();
        return;
    }
    m_total.stop();
    // m_startedAt holds a value here: the questions phase is reached only after startReading(),
    // which sets it.
    m_result = m_engine.result(*m_startedAt, localNow(), wholeMilliseconds(m_total), m_inputs.playerId, m_recordId,
                               PackageInfo::fromBuild().platformName, m_reading.elapsed());
    m_phase = Phase::results;
    Q_EMIT changed();
    ErrorZone::launch(save(), this);
}

void QuickReadingCheckState::applicationStateChanged(Qt::ApplicationState state)
{
    if (!m_open || (m_phase != Phase::reading && m_phase != Phase::questions))
        return;
    if (state != Qt::ApplicationActive) {
        m_paused = true;
        m_total.stop();
        m_reading.stop();
        m_answer.stop();
    } else {
        m_paused = false;
        m_total.start();
        // Only the current phase's watch resumes; restarting m_reading during the questions would
        // lengthen a reading time that is already final.
        if (m_phase == Phase::reading)
            m_reading.start();
        else
            m_answer.start();
    }
    Q_EMIT changed();
}

QCoro::Task<> QuickReadingCheckState::save()
{
    if (m_saving || m_saved || !m_result)
        co_return;
    // Turns null when the object is destroyed, so it is tested after each co_await before a member
    // is touched.
    QPointer<QuickReadingCheckState> self(this);
    m_saving = true;
    m_error.reset();
    Q_EMIT changed();
    // Everything the steps need is copied: the state may be gone when they complete.
    const QuickReadingCheckInputs inputs = m_inputs;
    const QuickReadingCheckResult result = *m_result;
    bool failed = false;
    try {
        if (!m_resultStored) {
            co_await inputs.onSaveResult(result);
            if (!self)
                co_return;
            m_resultStored = true;
        }
        if (!m_xpApplied) {
            const qint64 granted = co_await inputs.onSaveRound(result.session());
            if (!self)
                co_return;
            // A grant of -5 becomes 0 and one of 2000000000 becomes 1073741824.
            const qint64 xp = std::clamp<qint64>(granted, 0, maxPracticeXp);
            m_result = QuickReadingCheckResult(result.session().withPracticeXp(xp), result.passage(),
                                               result.readingDuration(), result.answers());
            m_xpApplied = true;
        }
    } catch (...) {
        // The step flags keep what succeeded: if onSaveResult completed and onSaveRound threw,
        // m_resultStored is true and m_xpApplied false, so the next save() goes straight to
        // onSaveRound.
        failed = true;
    }
    if (!self || !m_open)
        co_return;
    if (failed)
        m_error = text(QStringLiteral("Could not save your check. Retry to keep the result."),
                       QStringLiteral("Jou toets kon nie gestoor word nie. Probeer weer om die uitslag te behou."));
    else
        m_saved = true;
    m_saving = false;
    Q_EMIT changed();
}

void QuickReadingCheckState::close()
{
    // Cleared so that a later applicationStateChanged() cannot start the clocks again and a
    // pending save() skips its final update and signal.
    m_open = false;
    m_total.stop();
    m_reading.stop();
    m_answer.stop();
}
