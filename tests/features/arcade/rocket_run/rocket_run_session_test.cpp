/*
 * Checks the rules behind the game without opening a page: which passages a choice gets, when a
 * passage file is refused, and how the session and calibration controllers turn taps and times
 * into state. Helpers look up a choice by id and start a session on it; tests then call the tap
 * and reading handlers directly, advance a `ManualClock` for gravity, and count `stateChanged`
 * signals beside reading the state. Expected numbers are written out, so a changed rate, bonus or
 * floor has to be changed here as well. `holders` works on the shared holders and puts them back
 * at its end.
 */
#include "log_capture.h"
#include "manual_clock.h"
#include "test_environment.h"

#include "platform/assets/asset_manifest_cache.h"
#include "features/arcade/rocket_run/calibration_controller.h"
#include "features/arcade/rocket_run/game_session_controller.h"
#include "features/arcade/rocket_run/rocket_run_providers.h"
#include "features/arcade/rocket_run/rocket_run_word_data.h"

#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <tuple>

using namespace std::chrono_literals;

namespace {
// Part of the reader's refusal message. Counting it tells a refused file (1) from an accepted one
// (0), so it must stay in step with the reader's wording.
const QString kRefused = QStringLiteral("Invalid rocket run passage");

// An unknown id gives a default level and no failure, so a mistyped id goes unnoticed here.
// `languageOf` and `storyOf` work the same way.
GameLevel levelOf(const QString &id)
{
    for (const GameLevel &level : rocketRunLevels())
        if (level.id == id)
            return level;
    return {};
}

LanguageOption languageOf(const QString &code)
{
    for (const LanguageOption &language : rocketRunLanguages())
        if (language.code == code)
            return language;
    return {};
}

StoryInfo storyOf(const QString &id)
{
    for (const StoryInfo &story : rocketRunStories())
        if (story.id == id)
            return story;
    return {};
}

// A session of the compiled passages for one choice.
void startOn(GameSessionController &session, const QString &level, const QString &language, const QString &story)
{
    session.startSession(languageOf(language), levelOf(level), storyOf(story));
}

// A word of the challenge that is not its answer (the buttons are shuffled).
QString wrongChoice(const WordChallenge &challenge)
{
    for (const QString &option : challenge.options) {
        if (option != challenge.target)
            return option;
    }
    return QStringLiteral("not a choice");
}

WordChallenge currentChallenge(const GameSessionController &session)
{
    // Returned as a copy, so the caller can hold it while `handleAnswerTap` moves the session on.
    // Without a current challenge the result is an empty one, with no options to index.
    const WordChallenge *challenge = session.state().currentChallenge();
    return challenge ? *challenge : WordChallenge{};
}
} // namespace

class RocketRunSessionTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The bundle root is global, and `brokenFilesAreRefusedWhole` points it at the fixtures. Left
    // there, the tests that load the shipped file would look in the wrong place.
    void cleanup() { AssetManifestCache::setBundleRootForTesting({}); }

    // Four of these choices have one compiled passage each, in list order; the other three have
    // none. Other tests lean on these gaps, for example on easy with story2 for an empty game.
    void compiledPassagesPerChoice_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("story");
        QTest::addColumn<int>("passage"); // index in the compiled list, -1 for none
        QTest::newRow("easy, dawn") << "easy" << "en" << "story1" << 0;
        QTest::newRow("medium, dawn") << "medium" << "en" << "story1" << 1;
        QTest::newRow("medium, maze") << "medium" << "en" << "story2" << 2;
        QTest::newRow("hard, maze") << "hard" << "en" << "story2" << 3;
        QTest::newRow("Afrikaans") << "easy" << "af" << "story1" << -1;
        QTest::newRow("easy, maze") << "easy" << "en" << "story2" << -1;
        QTest::newRow("hard, dawn") << "hard" << "en" << "story1" << -1;
    }

    void compiledPassagesPerChoice()
    {
        QFETCH(QString, level);
        QFETCH(QString, language);
        QFETCH(QString, story);
        QFETCH(int, passage);
        const QList<ReadingSample> chosen = getSamplesFor(mockWordData(), levelOf(level), languageOf(language), storyOf(story));
        if (passage < 0) {
            QVERIFY(chosen.isEmpty());
        } else {
            // Exactly one may match: a filter that ignored the story, for example, would return
            // two passages for medium.
            QCOMPARE(chosen.size(), 1);
            QCOMPARE(chosen.constFirst().text, mockWordData().at(passage).text);
        }
    }

    void compiledWindowKeepsItsTwoWidows()
    {
        // The compiled list may repeat an option, which an entry of the file may not: the
        // "duplicate option" row below is refused.
        const WordChallenge window = mockWordData().at(1).challenges.at(1);
        QCOMPARE(window.options, QStringList({"window", "widow", "widow", "wind"}));
    }

    // The shipped file is read whole, every passage keeps the reader's rules, and every choice of
    // the level screen has a run of at least three passages, the compiled one first.
    void shippedPassagesCoverEveryChoice()
    {
        LogCapture log;
        const QList<ReadingSample> all = loadReadingSamples();
        QCOMPARE(log.count(kRefused), 0);
        QVERIFY(all.size() > mockWordData().size());
        // The compiled passages come first and unchanged, the file's after them. The loop below
        // starts behind the compiled ones, since their repeated "widow" would fail its check for
        // four different options.
        QCOMPARE(all.mid(0, mockWordData().size()), mockWordData());
        for (const ReadingSample &sample : all.mid(mockWordData().size())) {
            const QStringList words = comparableWords(sample.text);
            QVERIFY2(words.size() >= 10 && words.size() <= 16, qPrintable(sample.text));
            QCOMPARE(sample.challenges.size(), 2);
            for (const WordChallenge &challenge : sample.challenges) {
                QCOMPARE(challenge.options.size(), 4);
                // In the data the target stands first; shuffling happens later, in the session.
                // The words of the text are compared in folded form, so the target is folded too
                // before the search.
                QCOMPARE(challenge.options.constFirst(), challenge.target);
                QCOMPARE(QSet<QString>(challenge.options.cbegin(), challenge.options.cend()).size(), 4);
                QVERIFY2(words.contains(challenge.target.toCaseFolded()), qPrintable(sample.text + " / " + challenge.target));
            }
        }
        for (const GameLevel &level : rocketRunLevels()) {
            for (const LanguageOption &language : rocketRunLanguages()) {
                for (const StoryInfo &story : rocketRunStories()) {
                    const QList<ReadingSample> chosen = getSamplesFor(all, level, language, story);
                    // The whole grid is tried, so a level, language or story added to the lists
                    // needs at least three passages for each of its combinations before this
                    // passes.
                    QVERIFY2(chosen.size() >= 3, qPrintable(level.id + language.code + story.id));
                    const QList<ReadingSample> compiled = getSamplesFor(mockWordData(), level, language, story);
                    if (!compiled.isEmpty())
                        QCOMPARE(chosen.constFirst(), compiled.constFirst());
                }
            }
        }
        // The game's own list is that one, read once.
        QCOMPARE(builtInReadingSamples(), all);
    }

    // `logged` is the part of the message that tells what was wrong: "entry 1" for an entry that
    // breaks a rule, the other two for a file that can't be parsed or read.
    void brokenFilesAreRefusedWhole_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("logged"); // empty: the file is accepted
        QTest::newRow("accepted, target in other case and beside a comma") << "accepted" << QString();
        QTest::newRow("unknown level") << "unknown_level" << "entry 1";
        QTest::newRow("unknown language") << "unknown_language" << "entry 1";
        QTest::newRow("unknown story") << "unknown_story" << "entry 1";
        QTest::newRow("empty text") << "empty_text" << "entry 1";
        QTest::newRow("one challenge") << "one_challenge" << "entry 1";
        QTest::newRow("target not in the text") << "target_not_in_text" << "entry 1";
        QTest::newRow("three options") << "three_options" << "entry 1";
        QTest::newRow("target not first") << "target_not_first" << "entry 1";
        QTest::newRow("duplicate option") << "duplicate_option" << "entry 1";
        QTest::newRow("not JSON") << "not_json" << "not a passage file";
        QTest::newRow("missing file") << "missing" << "unreadable";
    }

    void brokenFilesAreRefusedWhole()
    {
        QFETCH(QString, file);
        QFETCH(QString, logged);
        AssetManifestCache::setBundleRootForTesting(QStringLiteral(":/rr_fixtures"));
        LogCapture log;
        const QList<ReadingSample> read = loadReadingSamples(QStringLiteral("assets/data/rocket_run/%1.json").arg(file));
        if (logged.isEmpty()) {
            QCOMPARE(log.count(kRefused), 0);
            // The accepted file adds two passages to the compiled ones. Without this row, a reader
            // that refused everything would pass the test.
            QCOMPARE(read.size(), mockWordData().size() + 2);
            QCOMPARE(read.last().language.code, QStringLiteral("af"));
            return;
        }
        // One message, and below it a result equal to the compiled list: nothing of a refused file
        // is kept.
        QCOMPARE(log.count(kRefused), 1);
        QVERIFY2(log.contains(logged), qPrintable(log.messages().join('\n')));
        QCOMPARE(read, mockWordData());
        // Such a list plays the compiled passages only.
        ManualClock clock;
        GameSessionController session(clock, read);
        startOn(session, "easy", "af", "story1");
        QVERIFY(session.state().isFinished);
    }

    void gravityGroundsAnIdleRocketInTenSeconds()
    {
        ManualClock clock;
        auto *session = new GameSessionController(clock, mockWordData());
        QSignalSpy spy(session, &GameSessionController::stateChanged);
        startOn(*session, "easy", "en", "story1");
        // The second start must replace the first one's timer. With two running, the rocket would
        // fall twice as fast and land after 5 s.
        startOn(*session, "easy", "en", "story1");
        QCOMPARE(clock.pendingTimers(), 1);
        spy.clear();

        clock.advance(9900ms);
        QVERIFY(!session->state().isFinished);
        // One change per 100 ms step: 99 steps take 0.198 off 0.2, and the 100th reaches the
        // ground.
        QCOMPARE(spy.count(), 99);
        clock.advance(100ms);
        const GameSessionState finished = session->state();
        QVERIFY(finished.isFinished);
        QVERIFY(!finished.isRunning);
        // QCOMPARE measures doubles relative to their size, so against 0.0 just an exact zero
        // passes. A tiny remainder from a hundred subtractions would fail here.
        QCOMPARE(finished.rocketHeight, 0.0);
        QCOMPARE(finished.elapsed, 10000ms);
        QCOMPARE(clock.pendingTimers(), 0);
        const ReadingMetrics metrics = finished.computeMetrics();
        QCOMPARE(finished.correctCount + finished.wrongCount, 0);
        QCOMPARE(metrics.accuracy, 0.0);
        QCOMPARE(metrics.wpm, 0.0);
        QCOMPARE(metrics.estimatedLevel, 1);

        // A finished session stays as it is.
        const int published = spy.count();
        clock.advance(5s);
        QCOMPARE(spy.count(), published);

        // Destroying the controller cancels a running gravity.
        startOn(*session, "easy", "en", "story1");
        QCOMPARE(clock.pendingTimers(), 1);
        delete session;
        QCOMPARE(clock.pendingTimers(), 0);
    }

    void anEmptySessionIsOverAtOnce()
    {
        ManualClock clock;
        GameSessionController session(clock, QList<ReadingSample>());
        QSignalSpy spy(&session, &GameSessionController::stateChanged);
        startOn(session, "easy", "en", "story1");
        // The start publishes once, with running and finished both true, so `isRunning` alone
        // doesn't tell whether play goes on. Later taps and readings are ignored and publish
        // nothing.
        QCOMPARE(spy.count(), 1);
        QVERIFY(session.state().isRunning);
        QVERIFY(session.state().isFinished);
        QCOMPARE(clock.pendingTimers(), 0);
        session.handleReadingDone(1s, 10);
        session.handleAnswerTap(WordChallenge{}, 0ms, QString());
        QCOMPARE(spy.count(), 1);
        QCOMPARE(session.state().rocketHeight, 0.2);
    }

    // A right word lifts by 0.1 plus 0.02 divided by the seconds taken: after 1 s, 0.5 becomes
    // 0.62. The bonus stops at 0.12, which 166 ms just reaches (0.02 / 0.166 = 0.1205); zero and
    // negative times get the same. From 5 s on it stays at 0.004, so a minute counts like 5 s. The
    // height is capped at 1. A wrong word costs 0.03, and reaching 0 ends the session.
    void answers_data()
    {
        QTest::addColumn<double>("height");
        QTest::addColumn<bool>("right");
        QTest::addColumn<int>("reactionMs");
        QTest::addColumn<double>("expected");
        QTest::addColumn<bool>("finished");
        QTest::newRow("right at 0.5 after 1 s") << 0.5 << true << 1000 << 0.62 << false;
        QTest::newRow("right at 0.95") << 0.95 << true << 3000 << 1.0 << false;
        QTest::newRow("right within 166 ms") << 0.2 << true << 166 << 0.42 << false;
        QTest::newRow("right at once") << 0.2 << true << 0 << 0.42 << false;
        QTest::newRow("right with a negative time") << 0.2 << true << -400 << 0.42 << false;
        QTest::newRow("right after 5 s") << 0.2 << true << 5000 << 0.304 << false;
        QTest::newRow("right after a minute") << 0.2 << true << 60000 << 0.304 << false;
        QTest::newRow("wrong at 0.5, fast") << 0.5 << false << 0 << 0.47 << false;
        QTest::newRow("wrong at 0.02") << 0.02 << false << 1000 << 0.0 << true;
    }

    void answers()
    {
        QFETCH(double, height);
        QFETCH(bool, right);
        QFETCH(int, reactionMs);
        QFETCH(double, expected);
        QFETCH(bool, finished);
        ManualClock clock;
        GameSessionController session(clock, mockWordData());
        startOn(session, "easy", "en", "story1");
        session.setStateForTesting(session.state().copyWith({.rocketHeight = height}));
        const WordChallenge challenge = currentChallenge(session);
        QSignalSpy spy(&session, &GameSessionController::stateChanged);
        session.handleAnswerTap(challenge, std::chrono::milliseconds(reactionMs), right ? challenge.target : wrongChoice(challenge));
        const GameSessionState &state = session.state();
        QVERIFY2(qAbs(state.rocketHeight - expected) < 1e-9, qPrintable(QString::number(state.rocketHeight, 'g', 17)));
        QCOMPARE(state.correctCount, right ? 1 : 0);
        QCOMPARE(state.wrongCount, right ? 0 : 1);
        QCOMPARE(state.sampleCorrect, QList<bool>{right});
        QCOMPARE(state.isFinished, finished);
        // A tap that grounds the rocket publishes twice, for the answer and for the finish, and
        // gravity's timer is gone afterwards.
        QCOMPARE(spy.count(), finished ? 2 : 1);
        QCOMPARE(clock.pendingTimers(), finished ? 0 : 1);
    }

    // Answers walk the challenges of each passage, then the next passage; the last answer ends
    // the session on the last passage, and nothing after the end counts.
    void answersWalkThePassages()
    {
        ManualClock clock;
        // Needs the shipped file: the compiled list has a single passage for this choice and would
        // not show the step from one passage to the next.
        const QList<ReadingSample> all = loadReadingSamples();
        GameSessionController session(clock, all);
        startOn(session, "easy", "en", "story1");
        const int passages = int(session.state().samples.size());
        QCOMPARE(passages, 3);
        QSignalSpy spy(&session, &GameSessionController::stateChanged);
        // Two challenges per passage: answer 3, for example, is passage 3 / 2 = 1 and challenge 3
        // % 2 = 1. The six answers publish once each and the finish adds one, which makes 7.
        for (int answer = 0; answer < 2 * passages; ++answer) {
            QCOMPARE(session.state().currentSampleIndex, answer / 2);
            QCOMPARE(session.state().currentChallengeIndex, answer % 2);
            QVERIFY(!session.state().isFinished);
            const WordChallenge challenge = currentChallenge(session);
            // Right on the first passage only: its mark alone is set.
            session.handleAnswerTap(challenge, 1s, answer < 2 ? challenge.target : wrongChoice(challenge));
        }
        QCOMPARE(spy.count(), 2 * passages + 1);
        const GameSessionState ended = session.state();
        QVERIFY(ended.isFinished);
        // The index stays on the last passage instead of moving past the end, so the ended state
        // still points at a valid one.
        QCOMPARE(ended.currentSampleIndex, passages - 1);
        QCOMPARE(ended.correctCount, 2);
        QCOMPARE(ended.wrongCount, 4);
        QCOMPARE(ended.sampleCorrect, QList<bool>({true, false, false}));
        QCOMPARE(clock.pendingTimers(), 0);

        // A right answer, a reading and a second of gravity after the end; the unchanged signal
        // count shows that none of them is taken in.
        session.handleAnswerTap(session.state().samples.last().challenges.last(), 1s, session.state().samples.last().challenges.last().target);
        session.handleReadingDone(30s, 12);
        clock.advance(1s);
        QCOMPARE(spy.count(), 2 * passages + 1);
        QCOMPARE(session.state().correctCount, 2);
    }

    void aOnePassageSessionEndsOnItsSecondAnswer()
    {
        ManualClock clock;
        GameSessionController session(clock, mockWordData());
        startOn(session, "hard", "en", "story2");
        // The session goes by the number of answers: the first leads to the second challenge, the
        // second ends it with the rocket still in the air.
        session.handleAnswerTap(currentChallenge(session), 1s, QStringLiteral("engine"));
        QVERIFY(!session.state().isFinished);
        QCOMPARE(session.state().currentChallengeIndex, 1);
        session.handleAnswerTap(currentChallenge(session), 1s, QStringLiteral("breaths"));
        QVERIFY(session.state().isFinished);
        QVERIFY(!session.state().isRunning);
        QCOMPARE(session.state().currentSampleIndex, 0);
        QVERIFY(session.state().rocketHeight > 0);
    }

    // Time is cut to whole seconds and then raised to at least 6, so 5.9 s, zero and a negative
    // time all give 12 × 60 / 6 = 120. The floor also keeps the division away from zero.
    void readingPace_data()
    {
        QTest::addColumn<int>("readingMs");
        QTest::addColumn<int>("words");
        QTest::addColumn<double>("wpm");
        QTest::newRow("30 s, 12 words") << 30000 << 12 << 24.0;
        QTest::newRow("5.9 s keeps whole seconds, then the floor") << 5900 << 12 << 120.0;
        QTest::newRow("no time") << 0 << 12 << 120.0;
        QTest::newRow("negative time") << -8000 << 12 << 120.0;
        QTest::newRow("ten minutes") << 600000 << 50 << 5.0;
    }

    void readingPace()
    {
        QFETCH(int, readingMs);
        QFETCH(int, words);
        QFETCH(double, wpm);
        ManualClock clock;
        GameSessionController session(clock, loadReadingSamples());
        startOn(session, "easy", "en", "story1");
        session.handleReadingDone(std::chrono::milliseconds(readingMs), words);
        QCOMPARE(session.state().currentWpmEstimate, wpm);
        QCOMPARE(session.state().sampleWpms, QList<double>({wpm, 0.0, 0.0}));
    }

    void aSecondReadingMarkReplacesTheFirst()
    {
        ManualClock clock;
        GameSessionController session(clock, mockWordData());
        startOn(session, "easy", "en", "story1");
        session.handleReadingDone(30s, 12);
        // The second pace takes the place of the first, which was 24. An average of the two would
        // give 18.
        session.handleReadingDone(60s, 12);
        QCOMPARE(session.state().sampleWpms, QList<double>{12.0});
        QCOMPARE(session.state().currentWpmEstimate, 12.0);
    }

    // WPM is the mean over the passages, unread ones included: (100 + 0) / 2 = 50. Levels change
    // at 75, 125 and 225, where the edge itself belongs to the higher level, and once more between
    // 150 and 224.9. Accuracy is the right answers over all answers, and 0 when there are none.
    void metrics_data()
    {
        QTest::addColumn<QList<double>>("wpms");
        QTest::addColumn<int>("right");
        QTest::addColumn<int>("wrong");
        QTest::addColumn<double>("wpm");
        QTest::addColumn<double>("accuracy");
        QTest::addColumn<int>("level");
        QTest::newRow("150, 3 of 4") << QList<double>{150.0} << 3 << 1 << 150.0 << 0.75 << 3;
        QTest::newRow("no passages") << QList<double>{} << 0 << 0 << 0.0 << 0.0 << 1;
        QTest::newRow("unmarked passage counts 0") << QList<double>{100.0, 0.0} << 1 << 0 << 50.0 << 1.0 << 1;
        QTest::newRow("74.9") << QList<double>{74.9} << 0 << 1 << 74.9 << 0.0 << 1;
        QTest::newRow("75") << QList<double>{75.0} << 1 << 1 << 75.0 << 0.5 << 2;
        QTest::newRow("124.9") << QList<double>{124.9} << 0 << 0 << 124.9 << 0.0 << 2;
        QTest::newRow("125") << QList<double>{125.0} << 0 << 0 << 125.0 << 0.0 << 3;
        QTest::newRow("224.9") << QList<double>{224.9} << 0 << 0 << 224.9 << 0.0 << 4;
        QTest::newRow("225") << QList<double>{225.0} << 0 << 0 << 225.0 << 0.0 << 5;
        QTest::newRow("1200") << QList<double>{1200.0} << 0 << 0 << 1200.0 << 0.0 << 5;
    }

    void metrics()
    {
        QFETCH(QList<double>, wpms);
        QFETCH(int, right);
        QFETCH(int, wrong);
        QFETCH(double, wpm);
        QFETCH(double, accuracy);
        QFETCH(int, level);
        const ReadingMetrics metrics =
            GameSessionState().copyWith({.correctCount = right, .wrongCount = wrong, .sampleWpms = wpms}).computeMetrics();
        QVERIFY(qAbs(metrics.wpm - wpm) < 1e-9);
        QCOMPARE(metrics.accuracy, accuracy);
        QCOMPARE(metrics.estimatedLevel, level);
    }

    // The answer buttons are shuffled per session, so the right word is not always first; one
    // seed gives one order.
    void answersAreShuffled()
    {
        // Each call starts a new session with the given seed, which must be set before the start,
        // as the shuffling belongs to the start. System timers will do: no event loop runs in
        // here, so gravity takes no step before the session is destroyed.
        const auto orders = [](quint32 seed) {
            GameSessionController session(TimerFactory::system(), mockWordData());
            session.setShuffleSeed(seed);
            startOn(session, "easy", "en", "story1");
            QList<QStringList> options;
            int targetFirst = 0;
            int challenges = 0;
            for (const ReadingSample &sample : session.state().samples) {
                for (const WordChallenge &challenge : sample.challenges) {
                    options << challenge.options;
                    targetFirst += challenge.options.constFirst() == challenge.target;
                    ++challenges;
                }
            }
            return std::tuple{options, targetFirst, challenges};
        };
        const auto [first, targetFirst, challenges] = orders(7);
        QVERIFY(challenges >= 2);
        // Holds for seed 7 with the compiled list: some targets may stay in front, but not all. If
        // that list changes, another seed may be needed.
        QVERIFY(targetFirst < challenges);
        QCOMPARE(std::get<0>(orders(7)), first);
    }

    // Each snippet's pace is its words over the time it took (a second at least); the third
    // completes the calibration, which then records nothing more.
    void calibration()
    {
        CalibrationController calibration;
        QSignalSpy spy(&calibration, &CalibrationController::stateChanged);
        QCOMPARE(calibration.averageWpm(), 0.0);
        calibration.readingDone(std::chrono::seconds(6), 12);
        // 12 words in 6 s are 120 and 10 in 4 s are 150, so the session's 6 s floor doesn't apply
        // here. The 200 ms below count as one second, so 5 words make 300, and the mean is 570 / 3
        // = 190.
        calibration.readingDone(std::chrono::seconds(4), 10);
        QVERIFY(!calibration.state().completed);
        calibration.readingDone(std::chrono::milliseconds(200), 5);
        QCOMPARE(calibration.state().wpms, QList<double>({120.0, 150.0, 300.0}));
        QCOMPARE(calibration.state().step, 3);
        QVERIFY(calibration.state().completed);
        QCOMPARE(calibration.averageWpm(), 190.0);
        calibration.readingDone(std::chrono::seconds(6), 12);
        QCOMPARE(calibration.state().wpms.size(), 3);
        QCOMPARE(spy.count(), 4);
    }

    // The holders start from their first values and go back to them; the session runs on the
    // timers it was reset with.
    void holders()
    {
        ManualClock clock;
        RocketRunProviders::resetForTesting(clock, mockWordData());
        QCOMPARE(rocketRunSelectedLanguageProvider().value()->label, QStringLiteral("English"));
        QCOMPARE(rocketRunSelectedLevelProvider().value()->label, QStringLiteral("Level 1: Easy"));
        QCOMPARE(rocketRunSelectedStoryProvider().value()->title, QStringLiteral("Zoralune Dawn"));
        QVERIFY(!gameSessionProvider().state().isRunning);

        QSignalSpy changed(&rocketRunSelectedStoryProvider(), &RocketRunSelectionSignals::changed);
        rocketRunSelectedStoryProvider().set(storyOf("story2"));
        // Setting the same story again is no change, so two calls give one signal. The level has a
        // holder of its own, which this spy doesn't watch.
        rocketRunSelectedStoryProvider().set(storyOf("story2"));
        rocketRunSelectedLevelProvider().set(std::nullopt);
        QCOMPARE(changed.count(), 1);
        QVERIFY(!rocketRunSelectedLevelProvider().value());

        startOn(gameSessionProvider(), "easy", "en", "story1");
        calibrationProvider().readingDone(std::chrono::seconds(6), 12);
        QCOMPARE(clock.pendingTimers(), 1);

        // The running session and the begun calibration show that the reset clears both: gravity's
        // timer leaves the clock, and the step goes back to 0.
        RocketRunProviders::resetForTesting(clock);
        QCOMPARE(clock.pendingTimers(), 0);
        QCOMPARE(rocketRunSelectedLevelProvider().value()->id, QStringLiteral("easy"));
        QCOMPARE(rocketRunSelectedStoryProvider().value()->id, QStringLiteral("story1"));
        QVERIFY(!gameSessionProvider().state().isRunning);
        QCOMPARE(calibrationProvider().state().step, 0);
        // The clock is a local of this test, so the holders have to let go of it before it goes
        // out of scope.
        RocketRunProviders::resetForTesting();
    }
};

KESTROVA_GUILESS_TEST_MAIN(RocketRunSessionTest)
#include "rocket_run_session_test.moc"
