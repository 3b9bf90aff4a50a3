#pragma once

#include "features/arcade/hub/platform/presentation/arcade_copy.h"
#include "features/arcade/rocket_mission/rocket_mission_model.h"

#include <QJsonObject>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <optional>

class Navigator;
class QVBoxLayout;

// The sectors of the shared list as tiles; a tile chooses its sector and opens its missions.
class SectorSelectScreen : public QWidget
{
    Q_OBJECT
public:
    explicit SectorSelectScreen(QJsonObject arguments, QWidget *parent = nullptr);

private:
    void rebuild();

    QJsonObject m_arguments;
    QWidget *m_tiles = nullptr;
};

// The missions of the chosen sector; a card chooses its mission and opens the run.
class MissionMapScreen : public QWidget
{
    Q_OBJECT
public:
    explicit MissionMapScreen(QJsonObject arguments, QWidget *parent = nullptr);

private:
    void rebuild();

    QJsonObject m_arguments;
    QWidget *m_cards = nullptr;
    class QLabel *m_title = nullptr;
};

// One mission: its type's icon and accent, title, "Level 1 | ENG | BOB" and a chevron.
class MissionCard : public QPushButton
{
    Q_OBJECT
public:
    MissionCard(RocketMission mission, std::function<void()> onTap, QWidget *parent = nullptr);

    const RocketMission &mission() const { return m_mission; }
    static QColor accentOf(MissionType type);

private:
    RocketMission m_mission;
};

// The outcome of a run: the mini-mission's result, or one made from the run when the learner
// asked for results early.
class MissionResultsScreen : public QWidget
{
    Q_OBJECT
public:
    explicit MissionResultsScreen(QJsonObject arguments, QWidget *parent = nullptr);

    const RocketMissionResult &result() const { return m_result; }
    // "Consider trying Level <n + 1>" for a fast, accurate reading, "Repeat Level <level> to
    // reinforce." for a slow or inaccurate one, none in between.
    static std::optional<QString> levelSuggestion(const QString &level, double wpm, double accuracy,
                                                  const ArcadeCopy &copy = ArcadeCopy());

private:
    static void leaveMission(Navigator &navigator);

    RocketMissionResult m_result;
};
