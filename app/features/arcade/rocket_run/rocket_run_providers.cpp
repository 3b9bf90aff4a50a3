/*
 * Owns the objects the game's screens share and hands them out through free functions, so that the
 * screens work on the same session, choices and calibration. reset() makes the three choices at
 * once, while session() and calibration() build their controllers when first asked. References
 * handed out before a reset are no longer valid after it.
 */
#include "features/arcade/rocket_run/rocket_run_providers.h"

#include "core/timer_factory.h"
#include "features/arcade/rocket_run/calibration_controller.h"
#include "features/arcade/rocket_run/game_session_controller.h"

namespace rocket_run_holders {
// Only tests reset the holders, never from inside one of their signals: deleted at once, which
// also cancels a running session's gravity.
template<typename T>
void drop(QPointer<T> &held)
{
    delete held.data();
    held = nullptr;
}
} // namespace rocket_run_holders

RocketRunProviders::RocketRunProviders()
{
    // Calls reset() directly: resetForTesting() goes through instance(), which is still being
    // initialised at this point.
    reset(TimerFactory::system(), std::nullopt);
}

RocketRunProviders &RocketRunProviders::instance()
{
    // Never deleted, so the holders are not torn down by static destruction at program exit.
    static RocketRunProviders *providers = new RocketRunProviders();
    return *providers;
}

void RocketRunProviders::reset(TimerFactory &timers, std::optional<QList<ReadingSample>> samples)
{
    // The old objects go first, so no session built on the previous timers is left when the new
    // ones take over.
    rocket_run_holders::drop(m_session);
    rocket_run_holders::drop(m_calibration);
    rocket_run_holders::drop(m_language);
    rocket_run_holders::drop(m_level);
    rocket_run_holders::drop(m_story);
    m_timers = &timers;
    m_samples = std::move(samples);
    m_language = new RocketRunSelection<LanguageOption>(rocketRunLanguages().constFirst());
    m_level = new RocketRunSelection<GameLevel>(rocketRunLevels().constFirst());
    m_story = new RocketRunSelection<StoryInfo>(rocketRunStories().constFirst());
}

void RocketRunProviders::resetForTesting(TimerFactory &timers, std::optional<QList<ReadingSample>> samples)
{
    instance().reset(timers, std::move(samples));
}

void RocketRunProviders::resetForTesting()
{
    resetForTesting(TimerFactory::system());
}

GameSessionController &RocketRunProviders::session()
{
    // Built from the timers and samples that the last reset() stored.
    if (!m_session)
        m_session = new GameSessionController(*m_timers, m_samples);
    return *m_session;
}

CalibrationController &RocketRunProviders::calibration()
{
    if (!m_calibration)
        m_calibration = new CalibrationController();
    return *m_calibration;
}

GameSessionController &gameSessionProvider()
{
    return RocketRunProviders::instance().session();
}

RocketRunSelection<LanguageOption> &rocketRunSelectedLanguageProvider()
{
    return RocketRunProviders::instance().language();
}

RocketRunSelection<GameLevel> &rocketRunSelectedLevelProvider()
{
    return RocketRunProviders::instance().level();
}

RocketRunSelection<StoryInfo> &rocketRunSelectedStoryProvider()
{
    return RocketRunProviders::instance().story();
}

CalibrationController &calibrationProvider()
{
    return RocketRunProviders::instance().calibration();
}

bool startChosenSession()
{
    const auto &language = rocketRunSelectedLanguageProvider().value();
    const auto &level = rocketRunSelectedLevelProvider().value();
    const auto &story = rocketRunSelectedStoryProvider().value();
    // A holder can be empty, since set() also accepts no value, so this check must come before the
    // values are dereferenced.
    if (!language || !level || !story)
        return false;
    gameSessionProvider().startSession(*language, *level, *story);
    return true;
}

#include "moc_rocket_run_providers.cpp"
