/*
 * Hands out one shared object through which the screens pass the sectors, the choices made and the
 * current run. Each setter stores its value first and emits its signal afterwards, so a slot that
 * reads back finds the new state. The run controller is made on demand and replaced after a
 * discard, while the timers and the random source fall back to the system's when none are set.
 */
#include "features/arcade/rocket_mission/rocket_mission_selections.h"

#include "core/timer_factory.h"
#include "features/arcade/rocket_mission/rocket_run_controller.h"

#include <QRandomGenerator>

RocketMissionSelections &RocketMissionSelections::instance()
{
    // Allocated once and never deleted, so widgets torn down late can still reach it.
    static RocketMissionSelections *selections = new RocketMissionSelections();
    return *selections;
}

void RocketMissionSelections::resetForTesting(TimerFactory *timers, QRandomGenerator *random)
{
    RocketMissionSelections &selections = instance();
    selections.discardRunController();
    selections.m_sectors.clear();
    selections.m_builtLevel.clear();
    selections.m_builtLanguage.clear();
    selections.m_builtStory.clear();
    selections.m_selectedSector.reset();
    selections.m_selectedMission.reset();
    selections.m_timers = timers;
    selections.m_random = random;
}

void RocketMissionSelections::setSectors(QList<RocketSector> sectors, const QString &level, const QString &language, const QString &storyId)
{
    // Compared before the fields below are overwritten. An empty old list does not count as
    // another learner, so a choice made before the first build survives it.
    const bool otherLearner = !m_sectors.isEmpty() && !sectorsBuiltFor(level, language, storyId);
    m_sectors = std::move(sectors);
    m_builtLevel = level;
    m_builtLanguage = language;
    m_builtStory = storyId;
    if (otherLearner) {
        m_selectedSector.reset();
        m_selectedMission.reset();
        Q_EMIT selectedSectorChanged();
        Q_EMIT selectedMissionChanged();
    }
    Q_EMIT sectorsChanged();
}

bool RocketMissionSelections::sectorsBuiltFor(const QString &level, const QString &language, const QString &storyId) const
{
    return !m_sectors.isEmpty() && m_builtLevel == level && m_builtLanguage == language && m_builtStory == storyId;
}

void RocketMissionSelections::selectSector(const RocketSector &sector)
{
    m_selectedSector = sector;
    Q_EMIT selectedSectorChanged();
}

void RocketMissionSelections::selectMission(const RocketMission &mission)
{
    m_selectedMission = mission;
    Q_EMIT selectedMissionChanged();
}

RocketRunController &RocketMissionSelections::runController()
{
    if (!m_run) {
        m_run = new RocketRunController(timers(), this);
        Q_EMIT runControllerChanged();
    }
    return *m_run;
}

void RocketMissionSelections::discardRunController()
{
    if (!m_run)
        return;
    // m_run is cleared before the object is really gone, so a runController() call made before the
    // delayed deletion builds a new controller instead of returning the disposed one.
    RocketRunController *run = m_run;
    m_run = nullptr;
    run->dispose();
    // Deleted on the next turn: the last reader may be inside one of its signals.
    run->deleteLater();
}

TimerFactory &RocketMissionSelections::timers() const
{
    return m_timers ? *m_timers : TimerFactory::system();
}

QRandomGenerator &RocketMissionSelections::random() const
{
    return m_random ? *m_random : *QRandomGenerator::global();
}

#include "moc_rocket_mission_selections.cpp"
