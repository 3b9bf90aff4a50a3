#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class ArcadeMissionScreenState;
class ArcadePracticeXpBurst;
class ArcadeRewardSummary;

// What the result panel keeps across its rebuilds: one practice XP burst per key and the reward
// card, so that a rebuild never starts a celebration again. `keeper` holds them while no panel
// shows them.
struct MissionResultKeep
{
    QWidget *keeper = nullptr;
    QHash<QString, QPointer<ArcadePracticeXpBurst>> bursts;
    QPointer<ArcadeRewardSummary> summary;

    // Takes the kept parts out of a panel about to be deleted.
    void rescue();
};

struct MissionResultActions
{
    std::function<void()> retrySave;
    std::function<void()> back;
    std::function<void()> again;
};

// The finished mission: the score, accuracy, active play and best streak, the status line, the
// footer, the reward card, the practice XP burst and the buttons to retry, go back or play again.
QWidget *buildMissionResultPanel(const ArcadeMissionScreenState &state, MissionResultKeep &keep,
                                 const MissionResultActions &actions);
