#pragma once

#include "core/timer_factory.h"
#include "features/rewards/ledger/rewards/section_reward_feedback.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class ArcadeAudioService;
class SpellingRewardAttempt;

// The ticket activity without its widgets: the ride, its flash timers, answering, the result row
// and the further rounds. The screen renders it on `changed` and forwards input.
class TicketScreenController : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDefaultFlashMs = 2000;
    static constexpr int kMinFlashMs = 10;
    static constexpr int kMaxFlashMs = 2500;
    static constexpr int kLeadInMs = 1000;
    static constexpr int kRedoDelayMs = 500;
    static constexpr int kNextRedoDelayMs = 300;
    static const QString kGroupsFile;
    static const QString kVerificationFailed;
    static const QString kSaveFailed;
    static const QString kSettingsLocked;
    static const QString kGroupLoadFailed;

    // What the settings dialog works on.
    struct Settings
    {
        QString group;
        int flashMs = kDefaultFlashMs;
        QString mode;
        bool soundsOn = true;
    };

    // What the screen shows on the controller's behalf.
    struct Hooks
    {
        // The answer feedback dialog; completes when the learner goes on.
        std::function<QCoro::Task<>(bool afrikaans, bool correct, bool last, QString expected, QString answer)> showFeedback;
        std::function<void(const QString &message)> showSnackBar;
        // The settings dialog over the working copy; gives the chosen settings when saved and
        // nothing when cancelled.
        std::function<QCoro::Task<std::optional<Settings>>(Settings initial, bool rideComplete)> showSettings;
    };
    using AudioFactory = std::function<std::shared_ptr<ArcadeAudioService>()>;

    explicit TicketScreenController(TimerFactory &timers = TimerFactory::system(), QObject *parent = nullptr);
    ~TicketScreenController() override;

    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    // The train sound service, made on first use; ArcadeAudioService::forLesson by default.
    void setAudioFactory(AudioFactory factory) { m_audioFactory = std::move(factory); }
    // Seeds the random group's shuffle instead of the clock.
    void setShuffleSeed(std::optional<quint64> seed) { m_seed = seed; }

    // The flash duration of the route arguments (logged when defaulted), clamped to 10..2500 ms.
    static int flashDurationOf(const QVariantMap &arguments);
    // The expected letter of a ticket image path: the file name up to its first ".", "_L" removed,
    // lower-cased.
    static QString letterFor(const QString &path);
    static QString imagePathFor(const QString &letter, const QString &mode);

    // Reads the arguments once and loads the first ride.
    QCoro::Task<> initFromArgs(QVariant arguments);
    // Builds and installs a ride (the issued one while it counts); false when none was installed.
    QCoro::Task<bool> loadGroupFromCKT(QString group, QString mode);
    void startFlashCycle();
    // Leaves the start card.
    void beginRide();
    void setTypedText(const QString &text) { m_typedText = text; }
    // Judges and records the typed answer, shows the feedback and moves on.
    QCoro::Task<> handleInputSubmit();
    void completeRound();
    QCoro::Task<> keepRiding();
    void redoIncorrectWords();
    // The settings dialog opened or closed; opening stops the flash timers.
    void setSettingsOpen(bool open);
    // Shows the settings dialog (unless the lesson locks them) and applies what was saved.
    QCoro::Task<> openSettings();
    // The dialog's group choice for a group text: "6" for a random group, plain digits for a
    // number, else the text itself.
    static QString groupChoiceOf(const QString &group);
    // The screen is gone: timers cancelled, every running step stops at its next check.
    void close();

    bool roundComplete() const;
    // What the route returns: whether the section counts as done.
    bool routeResult() const { return roundComplete() || m_resultRecorded; }
    bool canOpenSettings() const;
    std::optional<SectionRewardFeedback> rewardFeedback() const;

    const QStringList &rideItems() const { return m_items; }
    int ticketIndex() const { return m_index; }
    const QStringList &answers() const { return m_answers; }
    const QList<bool> &results() const { return m_results; }
    int rightCount() const { return int(m_results.count(true)); }
    int flashDuration() const { return m_flashMs; }
    const QString &group() const { return m_group; }
    const QString &mode() const { return m_mode; }
    const QString &learnerSlug() const { return m_slug; }
    std::shared_ptr<SpellingRewardAttempt> rewardAttempt() const { return m_attempt; }
    bool notStarted() const { return m_notStarted; }
    bool flashVisible() const { return m_flashVisible; }
    bool awaitingAnswer() const { return m_awaitingAnswer; }
    const QString &typedText() const { return m_typedText; }
    bool savingAnswer() const { return m_savingAnswer; }
    bool feedbackShowing() const { return m_feedbackShowing; }
    bool settingsOpen() const { return m_settingsOpen; }
    bool loadingNextRide() const { return m_loadingNextRide; }
    bool redoRound() const { return m_redoRound; }
    bool practiceRide() const { return m_practiceRide; }
    bool resultRecorded() const { return m_resultRecorded; }
    bool soundsOn() const { return m_soundsOn; }
    int rideNumber() const { return m_rideNumber; }
    int completedRides() const { return m_completedRides; }
    // Counts the rounds and tickets shown, so a view knows a fresh answer panel is due.
    int roundSerial() const { return m_roundSerial; }
    std::optional<QString> errorText() const { return m_errorText; }
    // The first ride could not be loaded and none will come.
    bool rideUnavailable() const { return m_rideUnavailable; }
    // The learner's language, which the ride's prompts and feedback follow.
    bool afrikaans() const;
    bool isClosed() const { return m_closed; }

Q_SIGNALS:
    // Any state the views show changed.
    void changed();
    // A ticket came into view: its pop-in starts.
    void ticketShown();

private:
    bool open() const { return !m_closed; }
    void recordTicketResult(int correct, int total, double score);
    void playTrainSound();
    void cancelTimers();
    void startRound(QStringList items, int delayMs);
    QStringList wrongItems() const;

    TimerFactory &m_timers;
    Hooks m_hooks;
    AudioFactory m_audioFactory;
    std::shared_ptr<ArcadeAudioService> m_trainAudio;
    std::optional<quint64> m_seed;
    TimerHandle m_leadInTimer;
    TimerHandle m_flashTimer;
    TimerHandle m_roundTimer;
    bool m_initialised = false;

    QStringList m_items;
    int m_index = 0;
    QStringList m_answers;
    QList<bool> m_results;
    int m_flashMs = kDefaultFlashMs;
    QString m_group;
    QString m_mode = QStringLiteral("pictures");
    QString m_slug;
    QVariant m_sessionId;
    QVariant m_language;
    std::shared_ptr<SpellingRewardAttempt> m_attempt;
    bool m_notStarted = true;
    bool m_flashVisible = true;
    bool m_awaitingAnswer = false;
    QString m_typedText;
    bool m_savingAnswer = false;
    bool m_feedbackShowing = false;
    bool m_settingsOpen = false;
    bool m_loadingNextRide = false;
    bool m_redoRound = false;
    bool m_practiceRide = false;
    bool m_resultRecorded = false;
    bool m_soundsOn = true;
    int m_rideNumber = 1;
    int m_completedRides = 0;
    int m_roundSerial = 0;
    std::optional<QString> m_errorText;
    bool m_rideUnavailable = false;
    bool m_closed = false;
};
