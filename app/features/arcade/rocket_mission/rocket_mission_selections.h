#pragma once

#include "features/arcade/rocket_mission/rocket_mission_model.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <optional>

class QRandomGenerator;
class RocketRunController;
class TimerFactory;

// What the rocket mission's screens share for the whole run of the app: the sector list, the
// chosen sector and mission, and the run controller, which the run screen discards when it
// closes so that the next run gets a fresh one. Also the timers and the random source the
// screens use (the system's; tests put a manual clock and a seeded generator in).
class RocketMissionSelections : public QObject
{
    Q_OBJECT
public:
    static RocketMissionSelections &instance();
    // Tests: everything back to the start, with these timers and this random source (null: the
    // system's). Both must outlive their use.
    static void resetForTesting(TimerFactory *timers = nullptr, QRandomGenerator *random = nullptr);

    const QList<RocketSector> &sectors() const { return m_sectors; }
    // The sectors are built for one level, language and story; other ones build them again and
    // forget the chosen sector and mission, which belonged to the old list.
    void setSectors(QList<RocketSector> sectors, const QString &level, const QString &language, const QString &storyId);
    bool sectorsBuiltFor(const QString &level, const QString &language, const QString &storyId) const;

    const std::optional<RocketSector> &selectedSector() const { return m_selectedSector; }
    void selectSector(const RocketSector &sector);
    const std::optional<RocketMission> &selectedMission() const { return m_selectedMission; }
    void selectMission(const RocketMission &mission);

    // Made on first use.
    RocketRunController &runController();
    // Stops and drops the run controller; the next runController() makes a new one.
    void discardRunController();

    TimerFactory &timers() const;
    QRandomGenerator &random() const;

Q_SIGNALS:
    void sectorsChanged();
    void selectedSectorChanged();
    void selectedMissionChanged();
    // A new run controller took the old one's place.
    void runControllerChanged();

private:
    RocketMissionSelections() = default;

    QList<RocketSector> m_sectors;
    QString m_builtLevel;
    QString m_builtLanguage;
    QString m_builtStory;
    std::optional<RocketSector> m_selectedSector;
    std::optional<RocketMission> m_selectedMission;
    QPointer<RocketRunController> m_run;
    TimerFactory *m_timers = nullptr;
    QRandomGenerator *m_random = nullptr;
};
