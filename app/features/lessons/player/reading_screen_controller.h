#pragma once

#include "core/stopwatch.h"
#include "core/timer_factory.h"
#include "features/assessments/evaluation/models/evaluation_models.h"
#include "features/lessons/player/reading/reading_pacer.h"

#include <QEasingCurve>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// The timed reading without its widgets: reads the route arguments once, loads the story, starts
// the chosen method on its pacer (or the reading speed test), writes the result row, hands the
// comprehension quiz its arguments and decides what the screen closes with.
class ReadingScreenController : public QObject
{
    Q_OBJECT
public:
    // Opens "/comprehension" with the arguments and completes with what the quiz closed with.
    using QuizOpener = std::function<QCoro::Task<QVariant>(QVariantMap)>;
    // Closes the screen with a result.
    using Closer = std::function<void(const QVariant &)>;

    struct Chips
    {
        QString mode;
        QString words;
        QString next;
    };

    // How a page turned by the learner slides in; the pacer's own turns jump.
    struct PageTurn
    {
        int durationMs = 0;
        QEasingCurve curve;
    };
    // Page keys and "Next page".
    static PageTurn forwardTurn();
    // "Previous page".
    static PageTurn previousTurn();

    explicit ReadingScreenController(TimerFactory &timers = TimerFactory::system(), QObject *parent = nullptr);
    ~ReadingScreenController() override;

    void setQuizOpener(QuizOpener opener) { m_openQuiz = std::move(opener); }
    void setCloser(Closer closer) { m_close = std::move(closer); }

    // Reads the arguments; only the first call acts.
    void readArguments(const QVariant &routeArguments);
    // Loads the story named by the arguments (nothing without a "story").
    QCoro::Task<> loadStory();
    void applyStoryText(const QString &raw);

    void beginReading();

    // The reading speed test.
    bool isManualFullPageTest() const;
    void startManualFullPageTest();
    void advanceManualFullPageTest();
    void goToPreviousManualFullPage();
    QCoro::Task<> finishManualWpmTest();

    // Turns a page of the full page method (the learner's keys), without touching any clock.
    void turnPage(int delta);
    // A key-down on the gate or while reading; true when it acted.
    bool handleKey(int key);

    QCoro::Task<bool> saveReadingResult();
    QCoro::Task<> openComprehension();
    QVariantMap comprehensionArguments() const;

    QCoro::Task<> persistMeasuredWpm(int wpm);
    QCoro::Task<> persistTestedReadingSpeed(int wpm);
    QCoro::Task<> persistEvaluationReadingProgress(double speed);
    int evaluationLevelUsed() const;
    QCoro::Task<ReadingEvaluationResult> buildEvaluationResultFromDb();
    // What the assessment mode closes with after the quiz returned `quizResult`.
    QCoro::Task<ReadingEvaluationResult> evaluationResultAfterQuiz(QVariant quizResult);

    void didChangeAppLifecycleState(Qt::ApplicationState state);
    // The screen is gone: timers and clocks stop, nothing is saved.
    void close();

    ReadingPacer &pacer() { return m_pacer; }
    const ReadingPacer &pacer() const { return m_pacer; }

    bool argsRead() const { return m_argsRead; }
    bool hasStory() const { return m_hasStory; }
    bool isOpen() const { return m_open; }
    bool started() const { return m_started; }
    bool finished() const { return m_finished; }
    bool resultSaved() const { return m_pacer.resultSaved(); }
    bool speedTestDone() const { return m_speedTestDone; }
    bool pausedForLifecycle() const { return m_pausedForLifecycle; }
    bool speedTestClockRunning() const { return m_speedTestClock.isRunning(); }
    std::chrono::microseconds speedTestElapsed() const { return m_speedTestClock.elapsed(); }
    bool isEvaluation() const { return m_isEvaluation; }
    bool isAfrikaansStudent() const;

    ReadingPacer::Method method() const { return m_pacer.method(); }
    int passedWpm() const { return m_passedWpm; }
    const QString &storyText() const { return m_storyText; }
    const QStringList &words() const { return m_pacer.words(); }
    const QStringList &lines() const { return m_pacer.lines(); }
    int currentPage() const { return m_pacer.currentPage(); }
    bool onLastPage() const;
    QString methodName() const;
    QString studentSlug() const { return m_studentSlug; }
    const std::optional<QVariantMap> &student() const { return m_student; }
    QString sessionId() const { return m_sessionId; }
    QString language() const { return m_language; }
    QString level() const { return m_level; }
    QString assetPath() const { return m_assetPath; }
    QString basePath() const { return m_basePath; }
    QString txtPath() const { return m_txtPath; }
    QString resolvedStoryLabel() const;

    bool chipsVisible() const;
    Chips chips() const;

Q_SIGNALS:
    // Something shown changed: draw again.
    void changed();
    // After the frame: the reading area, or the result panel, takes the keyboard focus.
    void readingFocusRequested();
    void panelFocusRequested();
    // The learner turned from one page to another; the view animates the turn.
    void pageTurned(int from, int to, const ReadingScreenController::PageTurn &turn);

private:
    QString knownSlug() const;
    QString readingMethodKey() const;
    void markFinished();
    void turnTo(int page, const PageTurn &turn);

    ReadingPacer m_pacer;
    Stopwatch m_speedTestClock;
    QuizOpener m_openQuiz;
    Closer m_close;

    QVariantMap m_args;
    bool m_argsRead = false;
    bool m_hasStory = false;
    bool m_open = true;
    bool m_started = false;
    bool m_finished = false;
    bool m_speedTestDone = false;
    bool m_pausedForLifecycle = false;
    bool m_isEvaluation = false;
    int m_passedWpm = 100;
    QString m_storyText;
    std::optional<QVariantMap> m_student;
    QString m_studentSlug;
    QString m_sessionId;
    QString m_storyLabel;
    QString m_language = QStringLiteral("eng");
    bool m_afrikaansArgument = false;
    QString m_level = QStringLiteral("1");
    QString m_basePath;
    QString m_assetPath;
    QString m_txtPath;
    QString m_bgpPath;
};
