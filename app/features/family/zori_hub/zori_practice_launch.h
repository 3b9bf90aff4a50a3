#pragma once

#include "features/arcade/hub/platform/arcade_platform_screen.h"
#include "features/arcade/hub/platform/arcade_platform_screen_state.h"
#include "features/family/zori_hub/zori_practice_target.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class IssuedRewardSession;

// A practice mission opened from the family hub: the Arcade hub of the mission's learner, straight
// into the assigned game at its level and language, with the target note above the game. The
// activity is checked when the screen is made; its format errors leave the constructor, so the
// screen never shows for an activity the Arcade cannot reward.
class ZoriPracticeLaunch : public QWidget
{
    Q_OBJECT
public:
    // Builds the result view shown after the assigned game, inside the given parent.
    using CompletionBuilder = std::function<QWidget *(QWidget *)>;
    // Gets each reward round the game issues, so the hub can tie it to the mission attempt.
    using RoundIssued = std::function<void(const IssuedRewardSession &)>;

    ZoriPracticeLaunch(const QVariantMap &activity, const QString &missionId, qint64 occurrence, const QString &childName,
                       int stars, bool kidMode, std::function<void()> onClose, RoundIssued onRewardSessionIssued,
                       CompletionBuilder completionBuilder, QWidget *parent = nullptr);
    ~ZoriPracticeLaunch() override;

    // What the Arcade hub is opened with: the learner and child's name, the player map, the
    // "games" tab, the practice request, its context key "family_mission:<id>:<occurrence>", kid
    // mode as both the restricted mode and the start on the play page, and the result view only
    // for a mission that pays Reduz.
    static ArcadePlatformInputs inputs(const ZoriPracticeTarget &target, const QString &missionId, qint64 occurrence,
                                       const QString &childName, int stars, bool kidMode, std::function<void()> onClose,
                                       RoundIssued onRewardSessionIssued, CompletionBuilder completionBuilder);

    const ZoriPracticeTarget &target() const { return m_target; }
    ArcadePlatformScreen *screen() const { return m_screen; }

private:
    ZoriPracticeTarget m_target;
    QPointer<ArcadePlatformScreen> m_screen;
};
