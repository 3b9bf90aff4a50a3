/*
 * Moves a timed reading forward by word, line or page, all from one stopwatch. A start method
 * stores its step in m_resumePacing and queues it; the step reads the elapsed time, sets a
 * deadline for the status values and arms a one-shot timer that leads to the next step. A periodic
 * ticker refreshes the seconds left in between. When the words or lines run out, the clock stops,
 * the result writer is awaited and the reading is marked finished. Method, speed, story and writer
 * have to be set before a start method runs.
 */
#include "features/lessons/player/reading/reading_pacer.h"

#include "core/error_zone.h"
#include "core/logging.h"
#include "core/utils/reading_timing.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <exception>

using std::chrono::microseconds;

// The factory is kept by reference and has to outlive the pacer. The clock takes its time source
// from the same factory as the timers, so delays and deadlines share one time base.
ReadingPacer::ReadingPacer(TimerFactory &timers, QObject *parent)
    : QObject(parent)
    , m_timers(timers)
    , m_pacingClock(timers.monotonicSource())
{
}

ReadingPacer::~ReadingPacer()
{
    close();
}

// Leaves the clock, the timers and the started and finished flags alone, so it belongs before a
// start method. The next repaginate always takes over its layout, because even an empty text
// splits into one line and gives one page, against none stored here.
void ReadingPacer::setStoryText(const QString &text)
{
    m_storyText = text;
    m_words = ReadingTiming::wordsIn(text);
    m_lines = text.split(QLatin1Char('\n'));
    m_pages.clear();
    m_firstPageLines = 0;
    m_currentPage = 0;
    m_currentWord = 0;
    m_currentLine = 0;
    Q_EMIT changed();
}

void ReadingPacer::cancelTimers()
{
    m_hudTicker.reset();
    m_pageTimer.reset();
    m_wordTimer.reset();
    m_lineTimer.reset();
}

void ReadingPacer::startPacingAfterFirstFrame(std::function<void()> step)
{
    QMetaObject::invokeMethod(
        this,
        [this, step = std::move(step)] {
            // The pacer may have closed or finished while this call was queued.
            if (!m_open || m_finished)
                return;
            // The clock has to run before step(), since the word and page schedulers return at
            // once on a stopped clock. Without a deadline the ticker stays silent until the step
            // sets a new one.
            m_pacingClock.reset();
            m_pacingClock.start();
            m_pacingDeadline.reset();
            startTicker();
            step();
        },
        Qt::QueuedConnection);
}

void ReadingPacer::startTicker()
{
    m_hudTicker = m_timers.periodic(kTickerInterval, [this] { refreshPacingHud(); });
}

// `deadline` counts from the start of the reading, while `step` is the length of the current word,
// line or page alone. Only the two values of the active method change.
void ReadingPacer::setPacingDeadline(microseconds deadline, microseconds step)
{
    m_pacingDeadline = deadline;
    const qint64 left = ReadingTiming::displaySecondsRemaining(deadline - m_pacingClock.elapsed());
    const qint64 stepSeconds = ReadingTiming::displaySecondsRemaining(step);
    switch (m_method) {
    case Method::WordByWord:
        m_wordSecondsLeft = left;
        m_wordStepSeconds = stepSeconds;
        break;
    case Method::LineByLine:
        m_lineSecondsLeft = left;
        m_lineStepSeconds = stepSeconds;
        break;
    case Method::FullPage:
        m_pageSecondsLeft = left;
        m_pageStepSeconds = stepSeconds;
        break;
    }
}

void ReadingPacer::refreshPacingHud()
{
    if (!m_open || !m_pacingClock.isRunning() || !m_pacingDeadline)
        return;
    const qint64 left = ReadingTiming::displaySecondsRemaining(*m_pacingDeadline - m_pacingClock.elapsed());
    switch (m_method) {
    case Method::WordByWord:
        // Also slides the word window, ten times a second.
        m_wordSecondsLeft = left;
        Q_EMIT changed();
        break;
    case Method::LineByLine:
        // Signals only when the displayed second changes, which spares a redraw on the other
        // ticks.
        if (left != m_lineSecondsLeft) {
            m_lineSecondsLeft = left;
            Q_EMIT changed();
        }
        break;
    case Method::FullPage:
        if (left != m_pageSecondsLeft) {
            m_pageSecondsLeft = left;
            Q_EMIT changed();
        }
        break;
    }
}

void ReadingPacer::repaginate(double areaHeight, double pageWidth, double textScale)
{
    if (m_finished)
        return;
    QList<StoryPage> pages = ReadingPagination::paginate(m_storyText, textScale, areaHeight, pageWidth);
    const int lineCount = int(m_lines.size());
    const int firstPageLines = pages.size() >= 2
                                   ? std::clamp(pages.at(1).firstLine - pages.at(0).firstLine, 1, std::max(1, lineCount))
                                   : lineCount;
    if (firstPageLines == m_firstPageLines && pages.size() == m_pages.size())
        return;
    m_pages = std::move(pages);
    m_firstPageLines = firstPageLines;
    m_currentPage = 0;
    // The running timer carries an index into the old pages.
    m_pageTimer.reset();
    Q_EMIT pageChanged(0);
    Q_EMIT changed();
    // Checks the state again when it runs, as the reading may have closed or finished by then.
    // Word pacing moves from page 0 back to the page of the current word. Line pacing needs no new
    // timer, because its deadlines depend on lines alone; the next advanceLine corrects its page.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_open || m_finished)
                return;
            if (m_method == Method::WordByWord && m_started && m_wpm > 0)
                scheduleWordPacing();
            else if (m_method == Method::FullPage && m_wpm > 0)
                schedulePageTimer(0);
        },
        Qt::QueuedConnection);
}

// With pages of 50 and 30 words, page 1 starts at word 50. An index past the end gives the total
// of all pages.
int ReadingPacer::firstWordOfPage(int page) const
{
    int first = 0;
    for (int i = 0; i < page && i < m_pages.size(); ++i)
        first += m_pages.at(i).wordCount;
    return first;
}

// Relies on the page counts adding up to the words of the story. With pages of 50 and 30 words,
// word 49 is on page 0 (50 > 49) and word 50 on page 1 (80 > 50); a word past the end gives the
// last page.
int ReadingPacer::pageIndexForWord(int word) const
{
    if (m_pages.isEmpty())
        return 0;
    int total = 0;
    for (int i = 0; i < m_pages.size(); ++i) {
        total += m_pages.at(i).wordCount;
        if (total > word)
            return i;
    }
    return int(m_pages.size()) - 1;
}

int ReadingPacer::pageIndexForLine(int line) const
{
    int page = 0;
    for (int i = 0; i < m_pages.size(); ++i) {
        if (m_pages.at(i).firstLine <= line)
            page = i;
    }
    return page;
}

// schedulePageTimer replaces the timer of the page left behind; outside the full-page method it
// only drops that timer and zeroes the page's status values.
void ReadingPacer::jumpToPage(int page)
{
    m_currentPage = page;
    Q_EMIT pageChanged(page);
    Q_EMIT changed();
    schedulePageTimer(page);
}

// In the word and line methods a turn lasts until the next step returns to the page being read. In
// the full-page method the timer is set anew for the chosen page.
void ReadingPacer::goToPage(int page)
{
    if (!m_open || page < 0 || page >= m_pages.size() || page == m_currentPage)
        return;
    jumpToPage(page);
}

// Word by word.

void ReadingPacer::startWordByWord()
{
    m_lineTimer.reset();
    m_pageTimer.reset();
    m_wordTimer.reset();
    qCInfo(lcPlay).noquote() << QStringLiteral("🔠 Starting word-by-word reading at %1 WPM").arg(m_wpm);
    m_started = true;
    m_currentWord = 0;
    if (m_wpm > 0 && !m_words.isEmpty()) {
        // Kept so that resume can enter the same step again.
        m_resumePacing = [this] { scheduleWordPacing(); };
        startPacingAfterFirstFrame(m_resumePacing);
    } else {
        // With no speed or no words there is nothing to time, so the reading ends at once and no
        // result is written.
        setFinished();
    }
}

// Runs again from its own timer, from resume and after a new layout. The word comes from the
// elapsed time and not from a counter, so a late call may skip words.
void ReadingPacer::scheduleWordPacing()
{
    m_wordTimer.reset();
    if (!m_pacingClock.isRunning() || m_wpm <= 0 || m_words.isEmpty())
        return;
    const int wordCount = int(m_words.size());
    const microseconds elapsed = m_pacingClock.elapsed();
    if (elapsed >= ReadingTiming::durationForWords(wordCount, m_wpm)) {
        completeFullPageReading();
        return;
    }
    const int word = ReadingTiming::wordIndexAtElapsed(elapsed, wordCount, m_wpm);
    if (word != m_currentWord) {
        m_currentWord = word;
        if (m_open)
            Q_EMIT changed();
    }
    const int page = pageIndexForWord(word);
    if (!m_pages.isEmpty() && page != m_currentPage)
        jumpToPage(page);
    // Word 0 ends once one word's time has passed, hence word + 1.
    setPacingDeadline(ReadingTiming::durationForWords(word + 1, m_wpm), ReadingTiming::durationForWords(1, m_wpm));
    // Reads the clock again, because slots called by the signals above take time too.
    m_wordTimer = m_timers.singleShot(
        ReadingTiming::delayUntilWordDeadline(word + 1, m_pacingClock.elapsed(), m_wpm), [this] {
            if (m_open)
                scheduleWordPacing();
        });
}

double ReadingPacer::wordProgress(int word) const
{
    const microseconds from = ReadingTiming::durationForWords(word, m_wpm);
    const microseconds to = ReadingTiming::durationForWords(word + 1, m_wpm);
    // An empty time slot would lead to a division by zero below.
    if (to <= from)
        return 0.0;
    const double progress = double((m_pacingClock.elapsed() - from).count()) / double((to - from).count());
    return std::clamp(progress, 0.0, 1.0);
}

std::optional<ReadingPacer::TextWindow> ReadingPacer::wordWindow(int page) const
{
    if (m_method != Method::WordByWord || m_wpm <= 0 || page != m_currentPage || page < 0 || page >= m_pages.size())
        return std::nullopt;
    const QString &text = m_pages.at(page).text;
    const QList<ReadingWord> spans = ReadingTiming::wordSpansIn(text);
    if (text.isEmpty() || spans.isEmpty())
        return TextWindow{};
    const int first = firstWordOfPage(page);
    // After a page turn the current word may lie on another page, so it is held to the words of
    // this one.
    const int shown = std::clamp(m_currentWord, first, first + int(spans.size()) - 1);
    const int local = shown - first;
    const qsizetype wordStart = spans.at(local).start;
    const qsizetype nextStart = local + 1 < spans.size() ? spans.at(local + 1).start : text.size();
    // With the word at 4, the next at 10 and half its time gone, the window starts at 4 + 3 = 7
    // and ends at 17, or at the end of the text if that comes first. The last word slides towards
    // the end of the text.
    const auto slide = qsizetype(std::floor(double(nextStart - wordStart) * wordProgress(shown)));
    const qsizetype start = std::clamp<qsizetype>(wordStart + slide, 0, text.size());
    return TextWindow{start, std::min<qsizetype>(start + 10, text.size())};
}

// Line by line.

void ReadingPacer::startLineByLine()
{
    m_lineTimer.reset();
    m_started = true;
    m_currentLine = 0;
    if (m_wpm > 0) {
        m_resumePacing = [this] { runLineStep(); };
        startPacingAfterFirstFrame(m_resumePacing);
    } else {
        setFinished();
    }
}

void ReadingPacer::runLineStep()
{
    if (!m_open)
        return;
    if (m_currentLine >= m_lines.size()) {
        endLineByLine();
        return;
    }
    int through = 0;
    for (int i = 0; i <= m_currentLine; ++i)
        through += ReadingTiming::countWords(m_lines.at(i));
    const int own = ReadingTiming::countWords(m_lines.at(m_currentLine));
    const microseconds deadline = ReadingTiming::durationForWords(through, m_wpm);
    setPacingDeadline(deadline, deadline - ReadingTiming::durationForWords(through - own, m_wpm));
    Q_EMIT changed();
    m_lineTimer = m_timers.singleShot(ReadingTiming::delayUntilWordDeadline(through, m_pacingClock.elapsed(), m_wpm),
                                      [this] {
                                          if (m_open)
                                              advanceLine();
                                      });
}

// After the last line the index equals the number of lines; pageIndexForLine still gives the last
// page then, and runLineStep ends the reading.
void ReadingPacer::advanceLine()
{
    ++m_currentLine;
    Q_EMIT changed();
    ensureLineOnCorrectPage();
    runLineStep();
}

void ReadingPacer::ensureLineOnCorrectPage()
{
    const int page = pageIndexForLine(m_currentLine);
    if (!m_pages.isEmpty() && page != m_currentPage)
        jumpToPage(page);
}

void ReadingPacer::endLineByLine()
{
    m_hudTicker.reset();
    m_pacingClock.stop();
    m_resumePacing = nullptr;
    m_lineTimer.reset();
    // A failed write is not logged on this path, and the reading finishes all the same.
    ErrorZone::launch(writeAndFinish(false), this);
}

// Full page.

void ReadingPacer::startFullPageReading()
{
    qCInfo(lcPlay).noquote() << QStringLiteral("🧠 Starting reading logic with WPM: %1").arg(m_wpm);
    const microseconds total = ReadingTiming::durationForWords(int(m_words.size()), m_wpm);
    qCInfo(lcPlay).noquote() << QStringLiteral("📊 WPM: %1 | Total words: %2 | Duration: %3 ms")
                                    .arg(m_wpm)
                                    .arg(m_words.size())
                                    .arg(total.count() / 1000);
    m_started = true;
    // Nothing to pace, so the reading finishes without writing a result.
    if (total.count() == 0) {
        setFinished();
        return;
    }
    // Looks up m_currentPage when it runs, so resume times the page shown at that moment.
    m_resumePacing = [this] { schedulePageTimer(m_currentPage); };
    startPacingAfterFirstFrame(m_resumePacing);
}

void ReadingPacer::schedulePageTimer(int page)
{
    m_pageTimer.reset();
    if (m_wpm <= 0 || m_method != Method::FullPage) {
        m_pageSecondsLeft = 0;
        m_pageStepSeconds = 0;
        return;
    }
    if (page < 0 || page >= m_pages.size() || !m_pacingClock.isRunning())
        return;
    const int own = m_pages.at(page).wordCount;
    if (own <= 0)
        return;
    // With pages of 50 and 30 words, page 1 ends at the time of word 80 and its step is the time
    // of 30 words. A page reached early therefore also gets the time left from the pages before
    // it.
    const int before = firstWordOfPage(page);
    const microseconds deadline = ReadingTiming::durationForWords(before + own, m_wpm);
    setPacingDeadline(deadline, deadline - ReadingTiming::durationForWords(before, m_wpm));
    m_pageTimer = m_timers.singleShot(
        ReadingTiming::delayUntilWordDeadline(before + own, m_pacingClock.elapsed(), m_wpm), [this, page] {
            if (m_open)
                onPageTimer(page);
        });
}

void ReadingPacer::onPageTimer(int page)
{
    if (page + 1 < m_pages.size())
        jumpToPage(page + 1);
    else
        completeFullPageReading();
}

// Ends the word-by-word method as well as the full-page one.
void ReadingPacer::completeFullPageReading()
{
    m_pageTimer.reset();
    m_wordTimer.reset();
    m_hudTicker.reset();
    // On a stopped clock the word and page schedulers return early, so a repaginate cannot arm new
    // timers while the result is being written.
    m_pacingClock.stop();
    m_resumePacing = nullptr;
    m_lineTimer.reset();
    if (m_resultSaved) {
        setFinished();
        return;
    }
    ErrorZone::launch(writeAndFinish(true), this);
}

// The write may outlast the pacer, so the guarded pointer is tested after the wait, before a
// member is touched. A writer that returns false or throws still ends the reading; only true sets
// m_resultSaved.
QCoro::Task<> ReadingPacer::writeAndFinish(bool logFailure)
{
    QPointer<ReadingPacer> self(this);
    QString failure;
    if (m_writeResult) {
        try {
            const bool written = co_await m_writeResult();
            if (!self)
                co_return;
            if (written)
                m_resultSaved = true;
        } catch (const std::exception &error) {
            failure = QString::fromUtf8(error.what());
        } catch (...) {
            failure = QStringLiteral("unknown error");
        }
        // Needed for the path through the catch blocks, which skips the test above.
        if (!self)
            co_return;
    }
    if (!failure.isEmpty() && logFailure)
        qCWarning(lcPlay).noquote() << QStringLiteral("❌ Failed to log full-page reading result: %1").arg(failure);
    setFinished();
}

// m_finished is never cleared, so a pacer serves one reading and signals its end at most once.
void ReadingPacer::setFinished()
{
    if (!m_open || m_finished)
        return;
    m_finished = true;
    Q_EMIT finishedChanged(true);
    Q_EMIT changed();
}

// Lifecycle.

void ReadingPacer::pause()
{
    // A clock that is not running means that pacing has not begun or has already ended, so there
    // is nothing to hold.
    if (m_paused || m_finished || !m_pacingClock.isRunning())
        return;
    m_paused = true;
    m_pacingClock.stop();
    cancelTimers();
}

void ReadingPacer::resume()
{
    if (!m_paused || !m_open)
        return;
    m_paused = false;
    if (!m_started || m_wpm <= 0 || m_finished)
        return;
    // Started without a reset, so the time read before the pause still counts.
    m_pacingClock.start();
    startTicker();
    if (m_resumePacing) {
        // Runs a copy, because a step that ends the reading clears m_resumePacing while it is
        // still executing.
        auto step = m_resumePacing;
        step();
    }
}

void ReadingPacer::close()
{
    // Queued steps and timer callbacks test this flag before they act, and so does setFinished
    // when a write completes after closing.
    m_open = false;
    cancelTimers();
    m_pacingClock.stop();
    m_resumePacing = nullptr;
}

#include "moc_reading_pacer.cpp"
