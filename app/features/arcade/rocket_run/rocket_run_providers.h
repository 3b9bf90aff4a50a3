#pragma once

#include "features/arcade/rocket_run/rocket_run_models.h"

#include <QObject>
#include <QPointer>

#include <optional>

class CalibrationController;
class GameSessionController;
class TimerFactory;

class RocketRunSelectionSignals : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void changed();
};

// One choice of the rocket run (a language, a level or a story), or none.
template<typename T>
class RocketRunSelection : public RocketRunSelectionSignals
{
public:
    explicit RocketRunSelection(std::optional<T> initial) : m_value(std::move(initial)) {}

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
    RocketRunSelection<LanguageOption> &language() { return *m_language; }
    RocketRunSelection<GameLevel> &level() { return *m_level; }
    RocketRunSelection<StoryInfo> &story() { return *m_story; }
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
    QPointer<RocketRunSelection<LanguageOption>> m_language;
    QPointer<RocketRunSelection<GameLevel>> m_level;
    QPointer<RocketRunSelection<StoryInfo>> m_story;
};

GameSessionController &gameSessionProvider();
RocketRunSelection<LanguageOption> &rocketRunSelectedLanguageProvider();
RocketRunSelection<GameLevel> &rocketRunSelectedLevelProvider();
RocketRunSelection<StoryInfo> &rocketRunSelectedStoryProvider();
CalibrationController &calibrationProvider();

// Starts a session with the chosen language, level and story; nothing (false) while one is missing.
bool startChosenSession();
