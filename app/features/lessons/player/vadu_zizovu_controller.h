#pragma once

#include "features/rewards/ledger/rewards/spelling_reward_attempt.h"
#include "features/lessons/player/lesson_player_state.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ArcadeAudioService;
class GameAudioController;
class LessonFinish;
class LessonLaunchRefresh;
class LessonProgressStore;
class LessonRewardCoordinator;
class LessonSectionLaunches;
class LessonWritingAndAdjust;
class LessonSectionStart;
class LessonSettingsResolver;
class Navigator;
class Preferences;
class StudentPresence;
class StudentSettingsService;
class QWidget;

// What the lesson player was opened with.
struct VaduZizovuArguments
{
    QString studentId;
    std::optional<QString> sessionId;
    std::optional<QString> franchiseId;
    bool isDoAtHome = false;
    std::optional<QString> assignmentDay;
    std::optional<QString> assignmentSlot;
    std::optional<QString> storyLabel;
    std::optional<QVariantMap> lessonOverrides;
    std::optional<QString> assignmentId;
    bool returnLessonResult = false;
};

// The lesson player without its widgets: the state record of one run and the parts working on it,
// the launch that turns the arguments into a ready lesson, the lesson music's lifecycle and the
// disposal. `page` is the screen it serves: while it exists the player counts as shown.
class VaduZizovuController : public QObject
{
    Q_OBJECT

public:
    using AudioFactory = std::function<std::shared_ptr<ArcadeAudioService>()>;
    static const QString kStudentMissingMessage;
    // How long the finish waits for the lesson's receipt from the rewards service.
    static constexpr std::chrono::milliseconds kLessonReceiptLimit{8000};

    // Null preferences: the app's.
    explicit VaduZizovuController(VaduZizovuArguments arguments, QObject *page = nullptr, AudioFactory audioFactory = {},
                                  Preferences *preferences = nullptr, QObject *parent = nullptr,
                                  std::chrono::milliseconds lessonReceiptLimit = kLessonReceiptLimit);
    ~VaduZizovuController() override;

    LessonPlayerState &state() { return m_state; }
    const LessonPlayerState &state() const { return m_state; }
    const VaduZizovuArguments &arguments() const { return m_arguments; }
    LessonProgressStore &steps() { return *m_steps; }
    LessonSettingsResolver &resolver() { return *m_resolver; }
    LessonLaunchRefresh &launchRefresh() { return *m_launchRefresh; }
    StudentPresence &presence() { return *m_presence; }
    const std::shared_ptr<ArcadeAudioService> &arcadeAudio() const { return m_arcadeAudio; }
    GameAudioController &lessonAudio();
    LessonRewardCoordinator &lessonRewards();
    // The player's one settings service, on its preferences; the launch refresh reads through it.
    StudentSettingsService &studentSettingsService();
    // Made on first use; its notices go to `navigator` (null: none are shown).
    LessonSectionStart &sectionStart();
    void setNavigatorSource(std::function<Navigator *()> navigator) { m_navigator = std::move(navigator); }
    // The launch operation of each section, made on first use over the section start.
    LessonSectionLaunches &sectionLaunches();
    // The writing prompt and the adjust-and-start dialogs, made on first use; dialogs open over
    // the navigator.
    LessonWritingAndAdjust &writingAndAdjust();
    // Replaces the eye exercise page the eye kinetics launch pushes (an EyeKineticsScreen).
    void setEyeKineticsPageFactory(std::function<QWidget *(const QVariantMap &, SectionSubmitAction)> factory)
    {
        m_eyeKineticsPage = std::move(factory);
    }

    // The launch, once (`launched` guards it): `routeArguments` are those of the page's route entry.
    QCoro::Task<> launch(QVariant routeArguments);
    void appLifecycleChanged(Qt::ApplicationState state);
    // Records, reports and closes the lesson (the overview's finish button); with `arcade` the
    // progress is kept and the arcade opens over the player instead of closing it.
    QCoro::Task<> finish(bool arcade = false);
    std::chrono::milliseconds lessonReceiptLimit() const { return m_lessonReceiptLimit; }
    // Reports the learner inactive, then closes the lesson music and disposes the audio service
    // once that close has finished. `unregister` (stopping lifecycle notices) runs right after the
    // presence report. The returned task may outlive the controller.
    QCoro::Task<> dispose(std::function<void()> unregister = {});

Q_SIGNALS:
    // The state record changed: the page redraws.
    void stateChanged();
    // The launch found no learner record on this device, or could not store it.
    void studentMissing();

private:
    QCoro::Task<std::optional<QVariantMap>> ensureLocalStudent(QVariantMap record);
    void endLoadingWithoutStudent();
    bool isShown() const { return !m_page.isNull(); }
    // Shown and not disposed.
    bool isLive() const { return isShown() && !m_disposed; }
    Navigator *currentNavigator() const { return m_navigator ? m_navigator() : nullptr; }
    // Shown, not disposed and, for a page widget, still held by its navigator.
    bool isOpen() const;

    VaduZizovuArguments m_arguments;
    QPointer<QObject> m_page;
    Preferences *m_preferences;
    LessonPlayerState m_state;
    std::unique_ptr<LessonProgressStore> m_steps;
    std::unique_ptr<LessonSettingsResolver> m_resolver;
    std::unique_ptr<LessonLaunchRefresh> m_launchRefresh;
    std::unique_ptr<StudentPresence> m_presence;
    std::shared_ptr<ArcadeAudioService> m_arcadeAudio;
    // Shared so that the close started on disposal outlives the controller.
    std::shared_ptr<GameAudioController> m_lessonAudio;
    std::shared_ptr<StudentSettingsService> m_studentSettingsService;
    std::unique_ptr<LessonSectionStart> m_sectionStart;
    std::unique_ptr<LessonSectionLaunches> m_sectionLaunches;
    std::unique_ptr<LessonWritingAndAdjust> m_writingAndAdjust;
    std::function<QWidget *(const QVariantMap &, SectionSubmitAction)> m_eyeKineticsPage;
    std::function<Navigator *()> m_navigator;
    std::chrono::milliseconds m_lessonReceiptLimit;
    std::unique_ptr<LessonFinish> m_finish;
    bool m_disposed = false;
};
