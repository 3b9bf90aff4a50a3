#pragma once

#include "features/family/zori_hub/zori_mission_completion_state.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class ZoriAwardBurst;

// The result view after the Arcade game of a Reduz practice mission: while the family service has
// not confirmed the mission, a card that checks by itself and offers "Check Reduz"; once an approved
// item of this mission arrives, the award burst. It shows nothing (and takes no space) for a
// mission without Reduz and after a player or session change. English unless the activity's
// language is exactly "af".
class ZoriMissionCompletion : public QWidget
{
    Q_OBJECT
public:
    ZoriMissionCompletion(ZoriController *controller, QVariantMap mission, QString learnerId, QString language,
                          ZoriMissionCompletionState::Retry retry, std::function<void()> onAward,
                          QWidget *parent = nullptr, TimerFactory &timers = TimerFactory::system());
    ~ZoriMissionCompletion() override;

    ZoriMissionCompletionState &state() const { return *m_state; }
    // The pending card ("zori-completion-pending") and the burst ("zori-award-burst"), when shown.
    QWidget *pendingCard() const { return m_pending; }
    ZoriAwardBurst *burst() const { return m_burst; }

private:
    void redraw();

    ZoriMissionCompletionState *m_state;
    TimerFactory &m_timers;
    QPointer<QWidget> m_pending;
    QPointer<QLabel> m_line;
    QPointer<QPushButton> m_check;
    QPointer<ZoriAwardBurst> m_burst;
};
