#pragma once

#include "core/stopwatch.h"
#include "core/timer_factory.h"
#include "features/lessons/player/reading/reading_pagination.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

// Paces a timed reading: which word, line or page the learner sees at every moment and when the
// reading ends. Every step re-reads the pacing clock, so a late timer never makes it drift; the
// screen owns the pacer, lays out its pages and draws them.
class ReadingPacer : public QObject
{
    Q_OBJECT
public:
    enum class Method { WordByWord, LineByLine, FullPage };
    Q_ENUM(Method)

    // Writes the result row; true when a row was written, false when there was nobody to write it
    // for; throws on a failed write.
    using ResultWriter = std::function<QCoro::Task<bool>()>;

    static constexpr std::chrono::milliseconds kTickerInterval{100};

    explicit ReadingPacer(TimerFactory &timers = TimerFactory::system(), QObject *parent = nullptr);
    ~ReadingPacer() override;

    // Setup by the screen before reading starts.
    void setMethod(Method method) { m_method = method; }
    void setWpm(int wpm) { m_wpm = wpm; }
    void setStoryText(const QString &text);
    void setResultWriter(ResultWriter writer) { m_writeResult = std::move(writer); }

    // Lays the story out for the reading area; keeps the stored pages unless their number or
    // the first page's line count changed, and then restarts the paced page at 0.
    void repaginate(double areaHeight, double pageWidth, double textScale);

    void startWordByWord();
    void startLineByLine();
    void startFullPageReading();

    // A page turned by the learner's keys.
    void goToPage(int page);

    // Lifecycle: pause stops the clock and every timer; resume continues from where it stopped.
    void pause();
    void resume();
    // The screen is gone: cancel everything, and no callback acts any more.
    void close();

    Method method() const { return m_method; }
    int wpm() const { return m_wpm; }
    const QStringList &words() const { return m_words; }
    const QStringList &lines() const { return m_lines; }
    const QList<StoryPage> &pages() const { return m_pages; }
    int firstPageLines() const { return m_firstPageLines; }
    int currentPage() const { return m_currentPage; }
    int currentWord() const { return m_currentWord; }
    int currentLine() const { return m_currentLine; }
    bool started() const { return m_started; }
    bool finished() const { return m_finished; }
    bool isOpen() const { return m_open; }
    bool resultSaved() const { return m_resultSaved; }
    void setResultSaved(bool saved) { m_resultSaved = saved; }
    bool pacingClockRunning() const { return m_pacingClock.isRunning(); }
    std::chrono::microseconds elapsed() const { return m_pacingClock.elapsed(); }
    std::optional<std::chrono::microseconds> pacingDeadline() const { return m_pacingDeadline; }
    bool hasResumePacing() const { return bool(m_resumePacing); }

    // Status values of each method, whole seconds.
    qint64 wordSecondsLeft() const { return m_wordSecondsLeft; }
    qint64 wordStepSeconds() const { return m_wordStepSeconds; }
    qint64 lineSecondsLeft() const { return m_lineSecondsLeft; }
    qint64 lineStepSeconds() const { return m_lineStepSeconds; }
    qint64 pageSecondsLeft() const { return m_pageSecondsLeft; }
    qint64 pageStepSeconds() const { return m_pageStepSeconds; }

    // The word index of a page's first word, and the page that holds a word or a line.
    int firstWordOfPage(int page) const;
    int pageIndexForWord(int word) const;
    int pageIndexForLine(int line) const;

    // The visible window [start, end) of the page text in the word-by-word method; none when the
    // page shows plain text (another page, or no speed) and an empty window when it has no words.
    struct TextWindow
    {
        qsizetype start = 0;
        qsizetype end = 0;
    };
    std::optional<TextWindow> wordWindow(int page) const;
    // How far the shown word has gone towards the next, 0 .. 1.
    double wordProgress(int word) const;

Q_SIGNALS:
    // Something the learner sees changed: draw again.
    void changed();
    // The shown page changed by a jump.
    void pageChanged(int page);
    void finishedChanged(bool finished);

private:
    void cancelTimers();
    void startPacingAfterFirstFrame(std::function<void()> step);
    void startTicker();
    void refreshPacingHud();
    void setPacingDeadline(std::chrono::microseconds deadline, std::chrono::microseconds step);
    void jumpToPage(int page);

    void scheduleWordPacing();
    void runLineStep();
    void advanceLine();
    void ensureLineOnCorrectPage();
    void endLineByLine();
    void schedulePageTimer(int page);
    void onPageTimer(int page);
    void completeFullPageReading();
    void setFinished();
    QCoro::Task<> writeAndFinish(bool logFailure);

    TimerFactory &m_timers;
    Method m_method = Method::FullPage;
    int m_wpm = 100;
    QString m_storyText;
    QStringList m_words;
    QStringList m_lines;
    ResultWriter m_writeResult;

    QList<StoryPage> m_pages;
    int m_firstPageLines = 0;
    int m_currentPage = 0;
    int m_currentWord = 0;
    int m_currentLine = 0;
    bool m_started = false;
    bool m_finished = false;
    bool m_open = true;
    bool m_resultSaved = false;
    bool m_paused = false;

    Stopwatch m_pacingClock;
    std::optional<std::chrono::microseconds> m_pacingDeadline;
    std::function<void()> m_resumePacing;
    TimerHandle m_lineTimer;
    TimerHandle m_wordTimer;
    TimerHandle m_pageTimer;
    TimerHandle m_hudTicker;

    qint64 m_wordSecondsLeft = 0;
    qint64 m_wordStepSeconds = 0;
    qint64 m_lineSecondsLeft = 0;
    qint64 m_lineStepSeconds = 0;
    qint64 m_pageSecondsLeft = 0;
    qint64 m_pageStepSeconds = 0;
};
