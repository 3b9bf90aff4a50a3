#pragma once

#include "features/arcade/rocket_run/rocket_run_models.h"

#include <QObject>
#include <QPointer>

#include <optional>

class CalibrationController;
class GameSessionController;
class TimerFactory;

class RRSelectionSignals : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void changed();
};

// One choice of the rocket run (a language, a level or a story), or none.
template<typename T>
class RRSelection : public RRSelectionSignals
{
public:
    explicit RRSelection(std::optional<T> initial) : m_value(std::move(initial)) {}

    const std::optional<T> &value() const { return m_value; }
    void set(std::optional<T> value)
    {
        if (value.has_value() == m_value.has_value() && (!value || *value == *m_value))
            return;
        m_value = std::move(value);
        Q_EMIT changed();
    }

private:
    std::optional<T> m_value;
};

// What the rocket run's screens share for the program's run: the session, the three choices and
// the calibration, each made on first use.
class RocketRunProviders
{
public:
    static RocketRunProviders &instance();
    // Tests: all five back to their start values; the next session controller runs on `timers`
    // (which must outlive it) and plays `samples` (the built-in passages without).
    static void resetForTesting(TimerFactory &timers, std::optional<QList<ReadingSample>> samples = std::nullopt);
    static void resetForTesting();

    GameSessionController &session();
    RRSelection<LanguageOption> &language() { return *m_language; }
    RRSelection<GameLevel> &level() { return *m_level; }
    RRSelection<StoryInfo> &story() { return *m_story; }
    CalibrationController &calibration();
    // The timers and time the session and the game screen run on.
    TimerFactory &timers() const { return *m_timers; }

private:
    RocketRunProviders();
    void reset(TimerFactory &timers, std::optional<QList<ReadingSample>> samples);

    TimerFactory *m_timers = nullptr;
    std::optional<QList<ReadingSample>> m_samples;
    QPointer<GameSessionController> m_session;
    QPointer<CalibrationController> m_calibration;
    QPointer<RRSelection<LanguageOption>> m_language;
    QPointer<RRSelection<GameLevel>> m_level;
    QPointer<RRSelection<StoryInfo>> m_story;
};

GameSessionController &gameSessionProvider();
RRSelection<LanguageOption> &rrSelectedLanguageProvider();
RRSelection<GameLevel> &rrSelectedLevelProvider();
RRSelection<StoryInfo> &rrSelectedStoryProvider();
CalibrationController &calibrationProvider();

// Starts a session with the chosen language, level and story; nothing (false) while one is missing.
bool startChosenSession();
