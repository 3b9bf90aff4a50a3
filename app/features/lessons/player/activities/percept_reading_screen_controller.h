#pragma once

#include "features/rewards/ledger/rewards/section_reward_feedback.h"
#include "features/rewards/ledger/rewards/spelling_reward_attempt.h"
#include "core/stopwatch.h"
#include "core/timer_factory.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

// What the perceptual reading page was opened with.
struct PerceptReadingArguments
{
    int pace = 0;
    bool testMode = false;
    QString story = QStringLiteral("N/A");
    std::optional<QString> sessionId;
    std::optional<QString> studentSlug;
    SectionSubmitAction onSectionCompleted;

    // Reads the route arguments; anything but a map counts as the empty map.
    static PerceptReadingArguments fromRoute(const QVariant &arguments);
    // The pace kept on the learner record: the first present of its perceptual reading speeds.
    static int studentPerceptWpm(const QVariantMap &arguments);
};

// The state and timing of one perceptual reading: the text, the timed or untimed reading, the
// result row, the learner's measured speed and the section report. Time spent with the app away
// counts toward neither the limit nor a measured pace.
class PerceptReadingScreenController : public QObject
{
    Q_OBJECT

public:
    explicit PerceptReadingScreenController(PerceptReadingArguments arguments,
                                            TimerFactory &timers = TimerFactory::system(),
                                            QObject *parent = nullptr);
    ~PerceptReadingScreenController() override;

    const PerceptReadingArguments &arguments() const { return m_args; }
    const QString &text() const { return m_text; }
    const QStringList &words() const { return m_words; }
    bool isFinished() const { return m_finished; }
    bool isFinishedEarly() const { return m_finishedEarly; }
    bool isSaved() const { return m_saved; }
    bool isPaused() const { return m_paused; }
    std::optional<double> measuredPace() const { return m_measured; }
    const std::optional<SectionRewardFeedback> &rewardFeedback() const { return m_feedback; }
    std::chrono::microseconds duration() const { return m_duration; }

    // The text as shown: line ends unified, tabs widened, no-break spaces plain, every line
    // without its indentation, the whole trimmed.
    static QString normalizeText(const QString &raw);

    // Reads the story's text and starts the reading after the next turn of the event loop.
    QCoro::Task<> loadStory();
    void startFullPageMode();
    QCoro::Task<> finishEarlyTimed();
    QCoro::Task<> finishManual();
    // Enter: the finish of the current mode.
    QCoro::Task<> finishByKey();
    void appLifecycleChanged(Qt::ApplicationState state);
    // The page closed: timers cancelled, stopwatches stopped, nothing more is shown.
    void dispose();

Q_SIGNALS:
    void changed();
    // A test reading started; the page takes the key focus.
    void readingStarted();

private:
    void timeUp();
    void finish(bool early);
    void saveSetPaceUnawaited();
    QCoro::Task<> persistPerceptReadingResult(int pace);
    QCoro::Task<> savePerceptReadingResultRow(int pace, double score);
    QCoro::Task<> persistPerceptReadingToStudent(int pace);

    PerceptReadingArguments m_args;
    TimerFactory &m_timers;
    QString m_text;
    QStringList m_words;
    Stopwatch m_timed;
    std::optional<Stopwatch> m_test;
    TimerHandle m_completion;
    std::function<void()> m_resumeHook;
    std::chrono::microseconds m_duration{0};
    std::optional<double> m_measured;
    std::optional<SectionRewardFeedback> m_feedback;
    bool m_paused = false;
    bool m_finished = false;
    bool m_finishedEarly = false;
    bool m_finishing = false;
    bool m_saved = false;
    bool m_disposed = false;
};
