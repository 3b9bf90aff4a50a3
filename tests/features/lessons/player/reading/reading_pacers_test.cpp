/*
 * Tests the reading pacers, which turn pages, lines or words at deadlines worked out from word
 * counts and a words-per-minute speed, together with the pagination, timers and page view around
 * them. Most tests drive a ManualClock through PacerRig: configure, paginate, start, then jump to
 * a moment and compare the state, so a story of 90 seconds needs no waiting. Two tests use
 * TimerFactory timers and spin until callbacks fire. Deadlines are checked a millisecond before
 * and exactly on time, to pin which side of the boundary a step belongs to.
 */
#include "await_task.h"
#include "log_capture.h"
#include "manual_clock.h"
#include "test_environment.h"

#include "core/kestrova_application.h"
#include "features/lessons/player/reading/reading_pacer.h"
#include "features/lessons/player/reading/reading_pagination.h"
#include "features/lessons/player/reading/story_page_view.h"

#include <QElapsedTimer>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <stdexcept>

namespace {

// Rounds to the nearest microsecond. Plain truncation could turn a value such as 35.999, which has
// no exact binary form, into one microsecond less and miss a boundary. Adding 0.5 is right for
// non-negative times only.
std::chrono::microseconds pacerSeconds(double seconds)
{
    return std::chrono::microseconds(qint64(seconds * 1000000.0 + 0.5));
}

// A line of `words` short words that always fits one layout line.
QString pacerLine(int words)
{
    QStringList out;
    for (int i = 0; i < words; ++i)
        out << QStringLiteral("ab");
    return out.join(QLatin1Char(' '));
}

// Each number is the word count of one story line. Zero gives an empty line, which the
// line-by-line tests use.
QString pacerStory(const QList<int> &lineWords)
{
    QStringList lines;
    for (int words : lineWords)
        lines << pacerLine(words);
    return lines.join(QLatin1Char('\n'));
}

// An area whose pages hold `lines` story lines at text scale 1.
double pacerAreaForLines(int lines)
{
    // One extra pixel keeps rounding in the line height from pushing the last line onto the next
    // page.
    return ReadingPagination::kTopMargin + ReadingPagination::kBottomMargin + lines * ReadingPagination::lineHeight(1.0)
           + 1.0;
}

// Three pages of six lines at 100 wpm hold 60, 50 and 40 words.
const QList<int> kThreePageLines{10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 5, 5, 10, 10, 10, 5, 5};

// A pacer on a manual clock, ready to start. The clock is declared before the pacer because the
// pacer is constructed with it and must be destroyed first. The result writer captures this, so a
// rig must stay where it was built. Time only moves forward: at(3) followed by at(13) advances by
// the ten seconds in between.
struct PacerRig
{
    ManualClock clock;
    ReadingPacer pacer{clock};
    int writes = 0;
    bool failWrites = false;

    PacerRig(ReadingPacer::Method method, int wpm, const QString &story, double area = pacerAreaForLines(6))
    {
        pacer.setMethod(method);
        pacer.setWpm(wpm);
        pacer.setStoryText(story);
        // The count goes up before the throw, so a failed write is counted as an attempt too.
        pacer.setResultWriter([this]() -> QCoro::Task<bool> {
            ++writes;
            if (failWrites)
                throw std::runtime_error("disk full");
            co_return true;
        });
        // Pages depend on the text, the area, the width and the text scale, so this comes after
        // the story is set. Settling then handles pending work without moving the time.
        pacer.repaginate(area, 900, 1.0);
        clock.settle();
    }
    // The method was fixed in the constructor, and each one has its own start call.
    void start()
    {
        switch (pacer.method()) {
        case ReadingPacer::Method::WordByWord:
            pacer.startWordByWord();
            break;
        case ReadingPacer::Method::LineByLine:
            pacer.startLineByLine();
            break;
        case ReadingPacer::Method::FullPage:
            pacer.startFullPageReading();
            break;
        }
        clock.settle(); // the first frame
    }
    // Moves the clock to `seconds` after the start.
    void at(double seconds) { clock.advance(pacerSeconds(seconds) - clock.now()); }
};

// Counts the rows from fromY up to but not including toY that hold at least one pixel darker than
// mid grey. Zero therefore means no text in that band. The range is clamped to the image, so
// callers may pass a bound outside it.
int pacerDarkRows(const QImage &image, int fromY, int toY)
{
    int rows = 0;
    for (int y = std::max(0, fromY); y < std::min(image.height(), toY); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                ++rows;
                break;
            }
        }
    }
    return rows;
}

QImage pacerGrab(StoryPageView &view)
{
    // A new QImage holds undefined pixels. Filling it with white keeps anything the view leaves
    // unpainted from counting as text.
    QImage image(view.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    view.render(&image);
    return image;
}

} // namespace

class ReadingPacersTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The pagination cache outlives a single pacer, so it is emptied to keep one test's pages from
    // serving another.
    void init() { ReadingPagination::clearCache(); }

    // Runs on real time, so it checks order and counts rather than exact moments. A negative delay
    // must fire like one that is already due, ahead of the 3 ms timer.
    void systemTimersAndStopwatch()
    {
        TimerFactory &timers = TimerFactory::system();
        QStringList fired;
        const TimerHandle late = timers.singleShot(std::chrono::milliseconds(3), [&] { fired << QStringLiteral("late"); });
        const TimerHandle early = timers.singleShot(std::chrono::milliseconds(-5), [&] { fired << QStringLiteral("early"); });
        const TimerHandle cancelled =
            timers.singleShot(std::chrono::milliseconds(1), [&] { fired << QStringLiteral("cancelled"); });
        cancelled->cancel();
        QVERIFY(!cancelled->isActive());
        int ticks = 0;
        // Declared before the timer is made, because the callback captures the handle by reference
        // in order to drop it.
        TimerHandle ticker;
        // The ticker drops its own handle from inside its callback.
        ticker = timers.periodic(std::chrono::milliseconds(1), [&] {
            if (++ticks == 3)
                ticker.reset();
        });
        QVERIFY(detail::spinUntil([&] { return fired.size() == 2 && ticks >= 3; }, 5000));
        // The negated spin is a quiet period: it fails if the dropped ticker ticks a fourth time
        // or the cancelled timer fires after all.
        QVERIFY(!detail::spinUntil([&] { return ticks > 3 || fired.size() > 2; }, 20));
        QCOMPARE(fired, (QStringList{QStringLiteral("early"), QStringLiteral("late")}));
        QVERIFY(!late->isActive());

        // A new stopwatch reads zero, stop() freezes the reading while real time goes on, and
        // reset() clears it.
        Stopwatch watch;
        QCOMPARE(watch.elapsed().count(), 0);
        watch.start();
        QVERIFY(detail::spinUntil([&] { return watch.elapsed().count() > 0; }, 1000));
        watch.stop();
        const auto stopped = watch.elapsed();
        detail::spinUntil([] { return false; }, 5);
        QCOMPARE(watch.elapsed(), stopped);
        watch.reset();
        QCOMPARE(watch.elapsed().count(), 0);
    }

    // A walk through the whole program reads a story of minutes in seconds; nothing else changes.
    void lessonPacingRunsFasterOnlyWhenAsked()
    {
        QCOMPARE(&TimerFactory::lessonPacing(), &TimerFactory::system());
        TimerFactory::setLessonPacingSpeedForTesting(1000);
        // The reference is taken while the speed is 1000 and kept after the speed returns to 1.
        // That lets the next lines show that lessonPacing() hands out the system factory again
        // while the faster one is a separate object.
        TimerFactory &faster = TimerFactory::lessonPacing();
        TimerFactory::setLessonPacingSpeedForTesting(1);
        QCOMPARE(&TimerFactory::lessonPacing(), &TimerFactory::system());
        QVERIFY(&faster != &TimerFactory::system());

        TimerFactory::setLessonPacingSpeedForTesting(1000);
        bool fired = false;
        // At a speed of 1000 a minute takes about 60 ms and the one-second ticker below fires
        // about every millisecond.
        const TimerHandle minute = faster.singleShot(std::chrono::seconds(60), [&] { fired = true; });
        QVERIFY(detail::spinUntil([&] { return fired; }, 5000));
        int ticks = 0;
        const TimerHandle ticker = faster.periodic(std::chrono::seconds(1), [&] { ++ticks; });
        QVERIFY(detail::spinUntil([&] { return ticks >= 3; }, 5000));

        // The clock source has to be sped up along with the timers, otherwise elapsed time and
        // deadlines would disagree. Two real milliseconds must count as at least two seconds.
        const auto source = faster.monotonicSource();
        const auto from = source();
        QElapsedTimer real;
        real.start();
        detail::spinUntil([&] { return real.elapsed() >= 2; }, 1000);
        QVERIFY(source() - from >= std::chrono::seconds(2));
        // The speed is static state, so it goes back to 1 for the tests that follow.
        TimerFactory::setLessonPacingSpeedForTesting(1);
    }

    // At 100 words per minute a word takes 0.6 s, so pages of 60, 50 and 40 words last 36, 30 and
    // 24 s. Their deadlines add up to 36, 66 and 90 s after the start.
    void fullPageEndsEachPageAtItsCumulativeDeadline()
    {
        PacerRig rig(ReadingPacer::Method::FullPage, 100, pacerStory(kThreePageLines));
        QCOMPARE(rig.pacer.pages().size(), 3);
        QCOMPARE(rig.pacer.pages().at(0).wordCount, 60);
        QCOMPARE(rig.pacer.pages().at(1).wordCount, 50);
        QCOMPARE(rig.pacer.pages().at(2).wordCount, 40);
        LogCapture log;
        rig.start();
        QVERIFY(log.contains(QStringLiteral("🧠 Starting reading logic with WPM: 100")));
        QVERIFY(log.contains(QStringLiteral("📊 WPM: 100 | Total words: 150 | Duration: 90000 ms")));
        QCOMPARE(rig.pacer.pageSecondsLeft(), 36);
        QCOMPARE(rig.pacer.pageStepSeconds(), 36);

        // Each pair is a moment and the page due then. A page is left exactly on its deadline, not
        // after it.
        const QList<std::pair<double, int>> expected{{35.999, 0}, {36.0, 1}, {65.999, 1}, {66.0, 2}, {89.999, 2}};
        for (const auto &[seconds, page] : expected) {
            rig.at(seconds);
            QCOMPARE(rig.pacer.currentPage(), page);
            QVERIFY(!rig.pacer.finished());
        }
        QCOMPARE(rig.pacer.pageStepSeconds(), 24);
        rig.at(90.0);
        QVERIFY(rig.pacer.finished());
        QCOMPARE(rig.writes, 1);
        QVERIFY(rig.pacer.resultSaved());
        // A finished pacer leaves nothing behind: no running clock, no state to resume and no
        // timer.
        QVERIFY(!rig.pacer.pacingClockRunning());
        QVERIFY(!rig.pacer.hasResumePacing());
        QCOMPARE(rig.clock.pendingTimers(), 0);
    }

    // Turning a page by hand does not restart its time. Page 1 entered at 10 s still ends at 66 s,
    // not at 10 + 30 = 40 s.
    void fullPageTurnedByKeysKeepsCumulativeDeadlines()
    {
        PacerRig rig(ReadingPacer::Method::FullPage, 100, pacerStory(kThreePageLines));
        rig.start();
        rig.at(10.0);
        rig.pacer.goToPage(1);
        QCOMPARE(rig.pacer.currentPage(), 1);
        QCOMPARE(*rig.pacer.pacingDeadline(), pacerSeconds(66));
        rig.at(40.0);
        QCOMPARE(rig.pacer.currentPage(), 1);

        // Back to a page whose deadline has passed: it moves on at once.
        rig.pacer.goToPage(0);
        QCOMPARE(rig.pacer.currentPage(), 0);
        // goToPage() itself shows the requested page, and the overdue step comes with the next
        // clock work. The checks before and after settle() pin down that order.
        rig.clock.settle();
        QCOMPARE(rig.pacer.currentPage(), 1);
        rig.at(65.999);
        QCOMPARE(rig.pacer.currentPage(), 1);
        rig.at(66.0);
        QCOMPARE(rig.pacer.currentPage(), 2);
    }

    // Each endSeconds is the normal reading time plus a ten-second pause. 150 words at 100 per
    // minute take 90 s, giving 100. Lines of 5, 0 and 7 words at 60 per minute take 12 s, giving
    // 22.
    void pauseShiftsEveryDeadline_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<int>("wpm");
        QTest::addColumn<QList<int>>("lineWords");
        QTest::addColumn<double>("endSeconds");
        QTest::newRow("full page") << int(ReadingPacer::Method::FullPage) << 100 << kThreePageLines << 100.0;
        QTest::newRow("word by word") << int(ReadingPacer::Method::WordByWord) << 100 << kThreePageLines << 100.0;
        QTest::newRow("line by line") << int(ReadingPacer::Method::LineByLine) << 60 << QList<int>{5, 0, 7} << 22.0;
    }
    void pauseShiftsEveryDeadline()
    {
        QFETCH(int, method);
        QFETCH(int, wpm);
        QFETCH(QList<int>, lineWords);
        QFETCH(double, endSeconds);
        PacerRig rig(ReadingPacer::Method(method), wpm, pacerStory(lineWords));
        rig.start();
        rig.at(3.0);
        const int word = rig.pacer.currentWord();
        const int line = rig.pacer.currentLine();
        const int page = rig.pacer.currentPage();
        rig.pacer.pause();
        QVERIFY(!rig.pacer.pacingClockRunning());
        // A paused pacer must hold no timer, otherwise a deadline set before the pause would fire
        // during it.
        QCOMPARE(rig.clock.pendingTimers(), 0);
        rig.at(13.0);
        // Ten seconds pass on the clock, but the elapsed reading time stays at the 3 s reached
        // before the pause.
        QCOMPARE(rig.pacer.elapsed(), pacerSeconds(3));
        rig.pacer.resume();
        QCOMPARE(rig.pacer.currentWord(), word);
        QCOMPARE(rig.pacer.currentLine(), line);
        QCOMPARE(rig.pacer.currentPage(), page);
        rig.at(endSeconds - 0.001);
        QVERIFY(!rig.pacer.finished());
        rig.at(endSeconds);
        QVERIFY(rig.pacer.finished());
        QCOMPARE(rig.writes, 1);
    }

    // At 120 words per minute each word lasts 0.5 s, so the six words of a page take 3 s and the
    // twelve words of the story 6 s.
    void wordByWordFollowsTheClock()
    {
        // Pages of two lines of three four-letter words.
        const QString story = QStringLiteral("abcd abcd abcd\nabcd abcd abcd\nabcd abcd abcd\nabcd abcd abcd");
        PacerRig rig(ReadingPacer::Method::WordByWord, 120, story, pacerAreaForLines(2));
        QCOMPARE(rig.pacer.pages().size(), 2);
        LogCapture log;
        QSignalSpy changed(&rig.pacer, &ReadingPacer::changed);
        rig.start();
        QVERIFY(log.contains(QStringLiteral("🔠 Starting word-by-word reading at 120 WPM")));

        // 1.2 s is 2.4 words in, so word 2 is current until 1.5 s. The 0.3 s left and the 0.5 s
        // step both show as 1, because seconds are rounded up.
        rig.at(1.2);
        QCOMPARE(rig.pacer.currentWord(), 2);
        QCOMPARE(rig.pacer.currentPage(), 0);
        QCOMPARE(*rig.pacer.pacingDeadline(), pacerSeconds(1.5));
        QCOMPARE(rig.pacer.wordSecondsLeft(), 1);
        QCOMPARE(rig.pacer.wordStepSeconds(), 1);
        // Word 2 spans offsets 10 .. 15 (the next word's start); 40 % of the way is 12.
        const auto window = rig.pacer.wordWindow(0);
        QVERIFY(window);
        QCOMPARE(window->start, 12);
        QCOMPARE(window->end, 22);
        QVERIFY(!rig.pacer.wordWindow(1)); // not the current page: plain text

        // The ticker redraws the word window ten times a second.
        changed.clear();
        // The spy was cleared at 1.2 s, so the signals counted belong to exactly one second of
        // reading.
        rig.at(2.2);
        QVERIFY(changed.size() >= 10);

        // The seventh word opens the second page. Window offsets count from the start of the page,
        // so the window begins at 0 again.
        rig.at(3.0);
        QCOMPARE(rig.pacer.currentWord(), 6);
        QCOMPARE(rig.pacer.currentPage(), 1);
        QCOMPARE(rig.pacer.wordWindow(1)->start, 0);
        rig.at(5.999);
        QCOMPARE(rig.pacer.currentWord(), 11);
        QVERIFY(!rig.pacer.finished());
        rig.at(6.0);
        QVERIFY(rig.pacer.finished());
        QCOMPARE(rig.writes, 1);
    }

    void lineByLinePassesWordlessLinesAtOnce()
    {
        PacerRig rig(ReadingPacer::Method::LineByLine, 60, pacerStory({5, 0, 7}));
        rig.start();
        QCOMPARE(rig.pacer.currentLine(), 0);
        QCOMPARE(rig.pacer.lineSecondsLeft(), 5);
        QCOMPARE(rig.pacer.lineStepSeconds(), 5);
        rig.at(4.999);
        QCOMPARE(rig.pacer.currentLine(), 0);
        rig.at(5.0);
        QCOMPARE(rig.pacer.currentLine(), 2);
        QCOMPARE(rig.pacer.lineStepSeconds(), 7);
        rig.at(11.999);
        QCOMPARE(rig.pacer.currentLine(), 2);
        QVERIFY(!rig.pacer.finished());
        rig.at(12.0);
        QVERIFY(rig.pacer.finished());
        QCOMPARE(rig.writes, 1);
    }

    // Five one-word lines on pages of two give three pages. The clock jumps over the whole story
    // in one call, yet both page turns must be announced, in order.
    void lineByLineMovesToThePageOfTheLine()
    {
        PacerRig rig(ReadingPacer::Method::LineByLine, 60, pacerStory({1, 1, 1, 1, 1}), pacerAreaForLines(2));
        QCOMPARE(rig.pacer.pages().size(), 3);
        QSignalSpy jumps(&rig.pacer, &ReadingPacer::pageChanged);
        rig.start();
        rig.at(5.0);
        QCOMPARE(rig.pacer.currentLine(), 5);
        QVERIFY(rig.pacer.finished());
        QCOMPARE(jumps.size(), 2);
        QCOMPARE(jumps.at(0).at(0).toInt(), 1);
        QCOMPARE(jumps.at(1).at(0).toInt(), 2);
    }

    // Seconds are rounded up, so 35.5 s left still shows 36 and needs no redraw. At 1.0 s exactly
    // 35 are left and one signal follows. The spy is created after the start so that signals from
    // starting are not counted.
    void statusChipsRedrawOnlyOnWholeSeconds()
    {
        PacerRig rig(ReadingPacer::Method::FullPage, 100, pacerStory(kThreePageLines));
        rig.start();
        QSignalSpy changed(&rig.pacer, &ReadingPacer::changed);
        rig.at(0.5);
        QCOMPARE(rig.pacer.pageSecondsLeft(), 36);
        QCOMPARE(changed.size(), 0);
        rig.at(1.0);
        QCOMPARE(rig.pacer.pageSecondsLeft(), 35);
        QCOMPARE(changed.size(), 1);
    }

    // Rows with a speed use an empty story, rows without one use three words. Both end during the
    // start, but a result is written only by the line-by-line method, and only when it has a
    // speed.
    void wordlessTextEndsAtOnce_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<int>("wpm");
        QTest::addColumn<int>("expectedWrites");
        QTest::newRow("word by word") << int(ReadingPacer::Method::WordByWord) << 100 << 0;
        QTest::newRow("full page") << int(ReadingPacer::Method::FullPage) << 100 << 0;
        QTest::newRow("line by line") << int(ReadingPacer::Method::LineByLine) << 100 << 1;
        QTest::newRow("word by word, no speed") << int(ReadingPacer::Method::WordByWord) << 0 << 0;
        QTest::newRow("line by line, no speed") << int(ReadingPacer::Method::LineByLine) << 0 << 0;
    }
    void wordlessTextEndsAtOnce()
    {
        QFETCH(int, method);
        QFETCH(int, wpm);
        QFETCH(int, expectedWrites);
        PacerRig rig(ReadingPacer::Method(method), wpm, wpm > 0 ? QString() : pacerStory({3}));
        rig.start();
        QVERIFY(rig.pacer.started());
        QVERIFY(rig.pacer.finished());
        QCOMPARE(rig.writes, expectedWrites);
    }

    // A writer that throws must not keep the reader from finishing. Word by word reports the
    // failure in the same words as the full page method, while line by line does not log that
    // message.
    void failedWriteStillFinishes_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<bool>("logged");
        QTest::newRow("full page") << int(ReadingPacer::Method::FullPage) << true;
        QTest::newRow("word by word") << int(ReadingPacer::Method::WordByWord) << true;
        QTest::newRow("line by line") << int(ReadingPacer::Method::LineByLine) << false;
    }
    void failedWriteStillFinishes()
    {
        QFETCH(int, method);
        QFETCH(bool, logged);
        PacerRig rig(ReadingPacer::Method(method), 60, pacerStory({2}));
        rig.failWrites = true;
        LogCapture log;
        rig.start();
        // Two words at 60 per minute end at 2 s, which is when the write is attempted.
        rig.at(2.0);
        QVERIFY(rig.pacer.finished());
        QCOMPARE(rig.writes, 1);
        QVERIFY(!rig.pacer.resultSaved());
        QCOMPARE(log.contains(QStringLiteral("❌ Failed to log full-page reading result: disk full")), logged);
    }

    // 200 s lies past the 90 s end of the story, so any deadline that survived close() would have
    // turned a page or written a result by then.
    void closedPacerActsNoMore()
    {
        PacerRig rig(ReadingPacer::Method::FullPage, 100, pacerStory(kThreePageLines));
        rig.start();
        rig.pacer.close();
        rig.at(200.0);
        QCOMPARE(rig.pacer.currentPage(), 0);
        QVERIFY(!rig.pacer.finished());
        QCOMPARE(rig.writes, 0);
    }

    // 400 words wrapped at a width of 300 need far more room than three lines. Such a line is not
    // split: it closes the page before it, and the line after it opens a new one. firstLine keeps
    // the index in the original list.
    void tallLineGetsItsOwnPage()
    {
        const QString tall = pacerLine(400);
        const QStringList lines{QStringLiteral("one"), tall, QStringLiteral("two")};
        const QList<StoryPage> pages = ReadingPagination::paginateVisibleLines(lines, 1.0, pacerAreaForLines(3), 300);
        QCOMPARE(pages.size(), 3);
        QCOMPARE(pages.at(1).text, tall);
        QCOMPARE(pages.at(1).firstLine, 1);
        QCOMPARE(pages.at(1).wordCount, 400);
        QCOMPARE(pages.at(2).firstLine, 2);
        // No lines give no pages at all, rather than a single empty one.
        QVERIFY(ReadingPagination::paginateVisibleLines({}, 1.0, 600, 900).isEmpty());
        // Without room at all, every line still gets a page.
        QCOMPARE(ReadingPagination::paginateVisibleLines(lines, 1.0, 0, 0).size(), 3);
    }

    // The same input must give equal pages on repeated calls, and paginate() must agree with
    // splitting the story at line breaks and paginating the lines. A pacer can then compare
    // layouts and keep its place when nothing changed.
    void paginationIsStableAndResizeRestartsPaging()
    {
        const QString story = pacerStory(kThreePageLines);
        const QList<StoryPage> first = ReadingPagination::paginate(story, 1.3, 400, 600);
        QCOMPARE(ReadingPagination::paginate(story, 1.3, 400, 600), first);
        QCOMPARE(ReadingPagination::paginateVisibleLines(story.split(QLatin1Char('\n')), 1.3, 400, 600), first);

        PacerRig rig(ReadingPacer::Method::FullPage, 100, story);
        rig.start();
        rig.at(40.0);
        QCOMPARE(rig.pacer.currentPage(), 1);
        QSignalSpy jumps(&rig.pacer, &ReadingPacer::pageChanged);
        rig.pacer.repaginate(pacerAreaForLines(6), 900, 1.0); // the same area: nothing changes
        QCOMPARE(jumps.size(), 0);

        // Pages of three lines (30 words each): at 40 s the due page is the third.
        rig.pacer.repaginate(pacerAreaForLines(3), 900, 1.0);
        QCOMPARE(rig.pacer.pages().size(), 6);
        // A new layout restarts at page 0, and the next clock work catches up. At 0.6 s a word the
        // first three pages end at 18, 36 and 54 s, so at 40 s the pacer skips to page 2 and waits
        // for 54 s.
        QCOMPARE(rig.pacer.currentPage(), 0);
        rig.clock.settle();
        QCOMPARE(rig.pacer.currentPage(), 2);
        QCOMPARE(*rig.pacer.pacingDeadline(), pacerSeconds(54));
        // Repeating the same layout must keep the page instead of restarting at 0.
        rig.pacer.repaginate(pacerAreaForLines(3), 900, 1.0);
        rig.clock.settle();
        QCOMPARE(rig.pacer.currentPage(), 2);
    }

    // Gaps between sentences shrink to one space and outer spaces of a line are dropped. A blank
    // line, even one holding only white space, is drawn with one extra line break. The dot in 3.14
    // ends no sentence, as no white space follows it.
    void paragraphsDrawSentencesAndBlankLines_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("drawn");
        QTest::newRow("three spaces") << QStringLiteral("One.   Two!  Three") << QStringLiteral("One. Two! Three");
        QTest::newRow("blank line") << QStringLiteral("First.\n\nSecond.") << QStringLiteral("First.\n\n\nSecond.");
        QTest::newRow("white space line") << QStringLiteral("A.\n  \t\nB.") << QStringLiteral("A.\n\n\nB.");
        QTest::newRow("lines kept") << QStringLiteral(" Big dog. \nSmall cat") << QStringLiteral("Big dog.\nSmall cat");
        QTest::newRow("no boundary inside") << QStringLiteral("3.14 is pi") << QStringLiteral("3.14 is pi");
    }
    void paragraphsDrawSentencesAndBlankLines()
    {
        QFETCH(QString, page);
        QFETCH(QString, drawn);
        QCOMPARE(ReadingPagination::paragraphText(page), drawn);
    }

    // Checks the view twice, by the range it says it draws and by the rows that are dark in the
    // rendered image, because a correct range could still be painted in the wrong place.
    void pageViewShowsOnlyWhatThePacerAllows()
    {
        ManualClock clock;
        ReadingPacer pacer(clock);
        pacer.setMethod(ReadingPacer::Method::LineByLine);
        pacer.setWpm(60);
        pacer.setStoryText(pacerStory({2, 2, 2}));
        pacer.setResultWriter([]() -> QCoro::Task<bool> { co_return true; });
        StoryPageView view(&pacer);
        view.resize(1200, int(pacerAreaForLines(6)));
        view.repaginate();
        // The page is 900 wide and centred in the 1200 wide view, which leaves 150 on each side.
        QCOMPARE(view.pageRect(), QRect(150, 0, 900, view.height()));
        pacer.startLineByLine();
        clock.settle();
        clock.advance(pacerSeconds(2));
        QCOMPARE(pacer.currentLine(), 1);

        const auto drawn = view.drawnPage();
        QCOMPARE(drawn.text.mid(drawn.visibleStart, drawn.visibleEnd - drawn.visibleStart), pacerLine(2));
        // The visible part starts after the five characters of "ab ab" and the line break, at
        // offset 6. The page text keeps its other lines, so the visible line stays at its own
        // height.
        QCOMPARE(drawn.visibleStart, pacerLine(2).size() + 1);
        const QImage image = pacerGrab(view);
        const double lineHeight = ReadingPagination::lineHeight(1.0);
        const int top = ReadingPagination::kTopMargin;
        QCOMPARE(pacerDarkRows(image, 0, top + int(lineHeight)), 0);
        QVERIFY(pacerDarkRows(image, top + int(lineHeight), top + int(2 * lineHeight)) > 0);
        QCOMPARE(pacerDarkRows(image, top + int(2 * lineHeight) + 1, image.height()), 0);

        // The full page method draws the whole page.
        pacer.close();
        // This pacer gets no method and is never started, so it also shows that the default view
        // draws the text before reading begins.
        ReadingPacer full(clock);
        full.setStoryText(pacerStory({2, 2, 2}));
        StoryPageView fullView(&full);
        fullView.resize(view.size());
        fullView.repaginate();
        const QImage whole = pacerGrab(fullView);
        QVERIFY(pacerDarkRows(whole, 0, top + int(lineHeight)) > 0);
        QVERIFY(pacerDarkRows(whole, top + int(2 * lineHeight), image.height()) > 0);
    }
};

// As this file declares a Q_OBJECT class itself, the moc output has to be included below.
KESTROVA_WIDGET_TEST_MAIN(ReadingPacersTest)

#include "reading_pacers_test.moc"
