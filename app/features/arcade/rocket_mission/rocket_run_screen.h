#pragma once

#include "features/arcade/hub/platform/presentation/arcade_copy.h"
#include "core/timer_factory.h"
#include "features/arcade/rocket_mission/rocket_mission_model.h"

#include <QJsonObject>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

class QLabel;
class QPushButton;
class RocketHud;
class RocketRunController;

namespace rocket_mission {
class RocketView;
}

// Where a mission is flown: gravity works on the rocket through the run's 200 ms timer and this
// screen's own 300 ms one, the learner launches the mission's mini-mission or asks for results,
// and a finished mini-mission is applied, saved and replaced by the results.
class RocketRunScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kScreenGravity{300};

    explicit RocketRunScreen(QJsonObject arguments, QWidget *parent = nullptr);
    ~RocketRunScreen() override;

    const std::optional<RocketMission> &mission() const { return m_mission; }
    // What the mission asks, in the language of `copy`.
    static QString missionHint(const std::optional<RocketMission> &mission, const ArcadeCopy &copy = ArcadeCopy());

private:
    void startRun();
    void refresh();
    void shutDown();
    QCoro::Task<> launchMission();
    QCoro::Task<std::optional<RocketMissionResult>> runReadingBoost(RocketMission mission);
    void applyResult(const RocketMissionResult &result);
    void completeAndShowResults(std::optional<RocketMissionResult> result = std::nullopt);

    QJsonObject m_arguments;
    std::optional<RocketMission> m_mission;
    QPointer<RocketRunController> m_run;
    TimerHandle m_gravity;
    bool m_closed = false;
    bool m_launching = false;
    rocket_mission::RocketView *m_view = nullptr;
    RocketHud *m_hud = nullptr;
    QPushButton *m_launch = nullptr;
    QLabel *m_stalled = nullptr;
};
