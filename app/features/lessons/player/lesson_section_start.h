#pragma once

#include "features/rewards/ledger/rewards/lesson_reward_coordinator.h"
#include "features/rewards/ledger/rewards/section_reward_feedback.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class GameAudioController;
class LessonProgressStore;
class Navigator;
struct LessonPlayerState;

// What the section start needs of the lesson player around it.
struct LessonSectionStartHooks
{
    // The player is still shown; every wait is followed by this check.
    std::function<bool()> isOpen;
    // The state record changed.
    std::function<void()> rebuild;
    // Starts the background refresh of the launch data (kept in the record's `launchRefresh`).
    std::function<void()> startLaunchRefresh;
    // Where notices appear; null shows nothing.
    std::function<Navigator *()> navigator;
};

// The road from a tap on a section card to the section's return: the guards, the lesson's reward
// session, the section's own launch, and the saving of a completed section with its reward claim
// running in the background. Works on the lesson player's state record, which must outlive it.
class LessonSectionStart : public QObject
{
    Q_OBJECT

public:
    // Opens the section; true when it was completed.
    using Launch = std::function<QCoro::Task<bool>()>;

    static const QString kAccountChangedReopen;
    static const QString kPracticeAction;
    static const QString kPendingText;

    // `rewards` is the player's one coordinator; the app's prepares sessions on the device.
    LessonSectionStart(LessonPlayerState &state, LessonProgressStore &steps, GameAudioController &lessonAudio,
                       LessonSectionStartHooks hooks, LessonRewardCoordinator rewards = LessonRewardCoordinator(true),
                       QObject *parent = nullptr);

    // Everything it decides is shown on screen; an error of the launch or of the save is thrown
    // after the player has been made usable again.
    QCoro::Task<> startSection(int progressIndex, Launch launch);
    // Whether a section may open now, with or without a reward session; refusals are shown.
    QCoro::Task<bool> prepareLessonReward();
    // Records one completed section and starts the claim of its reward.
    QCoro::Task<SectionRewardFeedback> saveSectionReward(QString sectionId);
    // The confirmed feedback of a receipt.
    static SectionRewardFeedback sectionReceiptStatus(const QVariantMap &receipt, bool celebrate);
    // The lesson as the reward manifest describes it.
    QVariantMap rewardManifest() const;
    // The key of a section's feedback in `pendingSectionFeedback`.
    static QString sectionKey(const QString &ownerScope, const QString &learner, const QString &sessionId,
                              const QString &sectionId);

    LessonRewardCoordinator &rewards() { return m_rewards; }

private:
    QCoro::Task<SectionRewardFeedback> confirmSectionReward(QString learner, LessonRewardSession session,
                                                            QString sectionId, QString key, bool celebrate);
    QCoro::Task<> choosePractice(std::optional<QString> scope);
    // Step 10 of a failed preparation: what the learner is told.
    QCoro::Task<> reportPreparationFailure(std::exception_ptr error, std::optional<QString> scope);
    void offerPractice(const QString &text, const std::optional<QString> &scope);
    void notice(const QString &text);
    bool isOpen() const;
    void rebuild();

    LessonPlayerState &m_state;
    LessonProgressStore &m_steps;
    GameAudioController &m_lessonAudio;
    LessonSectionStartHooks m_hooks;
    LessonRewardCoordinator m_rewards;
};
