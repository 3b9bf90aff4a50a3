/*
 * Runs the reading check from the start button to the closed page on a clock that moves only when
 * a test advances it. The same manual clock feeds the screen's timers and the wall time, so
 * reading and answer times can be compared exactly. play() reads and answers through visible
 * buttons, the screen then saves by itself in two steps, first the result and then the round, and
 * waitForSaveToSettle() waits for the outcome. SaveSteps is shared between the fixture and the
 * save callbacks, which lets a test fail or hold a step and count the calls. The last test
 * replaces these fakes with the real store.
 */
#include "../arcade_journal_support.h"
#include "check_screen_support.h"
#include "manual_clock.h"
#include "test_environment.h"

#include "features/arcade/hub/platform/assessments/quick_reading_check_screen.h"
#include "features/arcade/hub/platform/games/arcade_practice_xp_burst.h"
#include "features/arcade/hub/platform/services/arcade_platform_store.h"
#include "core/app_exception.h"
#include "core/clock.h"
#include "core/kestrova_application.h"
#include "core/error_zone.h"
#include "platform/package_info.h"

#include <QGuiApplication>
#include <QTest>
#include <QTimeZone>

using namespace std::chrono_literals;
using check_screens::Host;

namespace {

// Used both to open the store and as the player id, so that the saved records belong to the
// journal that is reopened.
const QString kGuest = QStringLiteral("arcade_guest");

// Save operations that count their calls and fail the first `failures` of them.
struct SaveSteps
{
    int resultCalls = 0;
    int roundCalls = 0;
    int resultFailures = 0;
    int roundFailures = 0;
    // The XP the round step answers with, passed on unchanged. Limiting odd values is left to the
    // screen, which the retry rows check.
    qint64 granted = 0;
    // While set, the first step waits on it.
    std::optional<SharedResult<>> resultGate;
};

// The call is counted before the wait and before the failure, so `resultCalls` holds attempts and
// not successes. The pointer is taken by value and keeps the counters alive while the coroutine is
// suspended.
QCoro::Task<> fakeSaveResult(std::shared_ptr<SaveSteps> steps)
{
    ++steps->resultCalls;
    if (steps->resultGate)
        co_await *steps->resultGate;
    // Tests the old value and then lowers it, so resultFailures = 1 refuses the first attempt and
    // lets the second through.
    if (steps->resultFailures-- > 0)
        throw StateError(QStringLiteral("journal refused"));
}

// Has no gate of its own: a test holds the whole save by holding the result step, which comes
// first.
QCoro::Task<qint64> fakeSaveRound(std::shared_ptr<SaveSteps> steps)
{
    ++steps->roundCalls;
    if (steps->roundFailures-- > 0)
        throw StateError(QStringLiteral("journal refused"));
    co_return steps->granted;
}

} // namespace

class QuickReadingCheckScreenTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<Host> m_host;
    // Copied into both save callbacks by inputs(), so it must exist before inputs() is called.
    // Tests may set its fields before or after that.
    std::shared_ptr<SaveSteps> m_steps;
    // Created by open() and given to the navigator; the fixture keeps it only to look at it.
    QuickReadingCheckScreen *m_screen = nullptr;
    // Completes when the page closes and then carries the page's return value.
    std::optional<SharedResult<QVariant>> m_closed;

    QuickReadingCheckInputs inputs(const QString &language = QStringLiteral("en"))
    {
        QuickReadingCheckInputs given;
        given.playerId = QStringLiteral("learner-1");
        given.language = language;
        given.level = 1;
        // Only borrowed, so the page has to be destroyed before m_clock; cleanup() keeps that
        // order.
        given.timers = m_clock.get();
        // Any fixed value will do, because answer() looks options up by their text and no test
        // relies on their order.
        given.optionSeed = 7;
        given.onSaveResult = [steps = m_steps](QuickReadingCheckResult) { return fakeSaveResult(steps); };
        given.onSaveRound = [steps = m_steps](ArcadeGameSession) { return fakeSaveRound(steps); };
        return given;
    }

    void open(QuickReadingCheckInputs given)
    {
        m_screen = new QuickReadingCheckScreen(std::move(given));
        m_closed = m_host->push(m_screen);
    }

    QuickReadingCheckState &state() { return m_screen->state(); }

    // Taps the right option, or the first wrong one.
    bool answer(bool correct)
    {
        // Asks the engine for the current question, so it follows the check without keeping its
        // own position. With no question left it returns false, and the QVERIFY around the call
        // fails.
        const std::optional<ArcadeReadingQuestion> question = state().engine().current();
        if (!question)
            return false;
        QString option = question->answer;
        if (!correct) {
            // Takes the first option that differs from the right one. With options a, b, c and the
            // answer a, it taps b; with the answer b, it taps a.
            for (const QString &candidate : question->options) {
                if (candidate != question->answer) {
                    option = candidate;
                    break;
                }
            }
        }
        // Also false when the option is disabled, as it is while the check is paused.
        return check_screens::click(m_screen, option);
    }

    // Reads for `reading`, then answers in order: comprehension, comprehension, vocabulary, then
    // the two word items.
    void play(const QList<bool> &correct, std::chrono::microseconds reading = 20s)
    {
        // Both label texts are given and the state picks the one for its language, so play() also
        // works for an Afrikaans check.
        QVERIFY(check_screens::click(m_screen, state().text(QStringLiteral("Start reading"), QStringLiteral("Begin lees"))));
        // The default of 20 s is long enough for a reading speed to be shown; the 3 s of the
        // background test are not.
        m_clock->advance(reading);
        QVERIFY(check_screens::click(m_screen, state().text(QStringLiteral("Done reading"), QStringLiteral("Klaar gelees"))));
        for (bool right : correct) {
            // Gives each answer 2 s, so five answers add 10 s to the check. With fewer than five
            // entries the check would stay unfinished and nothing would be saved.
            m_clock->advance(2s);
            QVERIFY(answer(right));
        }
    }

    void waitForSaveToSettle()
    {
        // Not saving is not enough, since that is also true before the save begins. One of the two
        // outcomes must be there as well.
        QTRY_VERIFY(!state().saving() && (state().saved() || state().error()));
    }

    QString shownStatus() const
    {
        const QLabel *status = check_screens::label(m_screen, QStringLiteral("reading-save-status"));
        // An absent or hidden status gives an empty text, so a comparison fails with a readable
        // message and not with a crash.
        return status ? status->text() : QString();
    }

private Q_SLOTS:
    void init()
    {
        // The clock comes first, because the wall time source below and the inputs both take a
        // plain pointer to it.
        m_clock = std::make_unique<ManualClock>();
        // Wall time moves with the test's clock, background time included.
        const QDateTime start(QDate(2025, 3, 5), QTime(10, 0), Qt::UTC);
        // Adds the clock's reading to 10:00 UTC on each call. After a default play(), 20 s of
        // reading and five answers of 2 s, the wall time has moved by 30 s.
        Clock::setSource([clock = m_clock.get(), start] {
            return start.addMSecs(std::chrono::duration_cast<std::chrono::milliseconds>(clock->now()).count());
        });
        m_host = std::make_unique<Host>();
        m_steps = std::make_shared<SaveSteps>();
    }

    void cleanup()
    {
        // Order matters here. Running tasks finish first, then the host goes with the page that
        // uses the clock for its timers, then the wall time source that points to the clock is
        // removed, and only then is the clock itself destroyed.
        QTRY_COMPARE(ErrorZone::running(), 0);
        m_closed.reset();
        m_host.reset();
        Clock::reset();
        m_clock.reset();
    }

    void backgroundTimeCountsNowhere()
    {
        open(inputs());
        QVERIFY(check_screens::click(m_screen, QStringLiteral("Start reading")));
        m_clock->advance(2s);
        // The signal is emitted by hand, so the screen reacts as if the app had left the
        // foreground although the test window has not changed.
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        QVERIFY(state().paused());
        m_clock->advance(10s);
        // Reading cannot be ended while paused; the button is still shown but disabled.
        QVERIFY(!check_screens::button(m_screen, QStringLiteral("Done reading"))->isEnabled());
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        m_clock->advance(1s);
        QVERIFY(check_screens::click(m_screen, QStringLiteral("Done reading")));
        // 2 s before the pause and 1 s after it. The 10 s between them are left out.
        QCOMPARE(state().readingElapsed(), std::chrono::microseconds(3s));

        // On a question: half a second, ten in the background, half a second.
        QCOMPARE(check_screens::label(m_screen, QStringLiteral("reading-question-count"))->text(),
                 QStringLiteral("Question 1 / 5"));
        m_clock->advance(500ms);
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationSuspended);
        m_clock->advance(10s);
        // Fetched from the engine because the disabled option button has to be found by its text.
        const QString rightAnswer = state().engine().current()->answer;
        QVERIFY(!check_screens::button(m_screen, rightAnswer)->isEnabled());
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        m_clock->advance(500ms);
        QVERIFY(answer(true));
        // 500 ms before the pause and 500 ms after it; again the 10 s in the background do not
        // count.
        QCOMPARE(state().engine().answers().constFirst().elapsedMs, 1000);
        // The clock stands still here, so the four remaining answers add 0 ms to the totals
        // checked below.
        for (int i = 0; i < 4; ++i)
            QVERIFY(answer(true));

        // Three seconds of reading are too few to show a speed.
        waitForSaveToSettle();
        QCOMPARE(check_screens::label(m_screen, QStringLiteral("reading-speed"))->text(),
                 QStringLiteral("Reading speed was not shown because the reading time was too short to interpret."));
        // 3000 ms of reading and 1000 ms of answering, although the wall clock moved 24 s. Taking
        // the duration from wall time would bring the pauses back in.
        QCOMPARE(state().result()->session().durationMs(), 4000);
        QCOMPARE(state().result()->readingDuration(), std::chrono::microseconds(3s));
        QCOMPARE(state().result()->session().deviceType(), PackageInfo::fromBuild().platformName);
    }

    // The five answers are two on the story, one on vocabulary and two word items. Only the first
    // and the last pair decide the two scores compared here.
    void strengthsFollowTheSkills_data()
    {
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<QString>("understanding");
        QTest::addColumn<QString>("matching");
        QTest::addColumn<QString>("strength");
        QTest::addColumn<QString>("developing");
        // Both story answers are right (2 / 2) and the last word item is wrong (1 / 2), so the
        // story is the strength and words are what to practise.
        QTest::newRow("story 1.0, words 0.5")
            << QList<bool>{true, true, true, true, false} << QStringLiteral("2 / 2") << QStringLiteral("1 / 2")
            << QStringLiteral("A strength in this check: Understanding the story.")
            << QStringLiteral("Try Dod-uduvo Redav or Spelling Bee to explore similar words.");
        // No skill reaches its full score, so a neutral sentence takes the place of a strength.
        // With both at 1 / 2 the practice hint goes to the story.
        QTest::newRow("story 0.5, words 0.5")
            << QList<bool>{true, false, true, false, true} << QStringLiteral("1 / 2") << QStringLiteral("1 / 2")
            << QStringLiteral("You completed the check. Your answers help us choose useful practice.")
            << QStringLiteral("Try Radur Avezereda in Reading Booster. Look for clues in the text before choosing.");
        // The mirror case: words are full and the story is not. The vocabulary answer is wrong as
        // well, which changes neither expected sentence.
        QTest::newRow("story 0.5, words 1.0")
            << QList<bool>{false, true, false, true, true} << QStringLiteral("1 / 2") << QStringLiteral("2 / 2")
            << QStringLiteral("A strength in this check: Matching written words.")
            << QStringLiteral("Try Radur Avezereda in Reading Booster. Look for clues in the text before choosing.");
    }

    void strengthsFollowTheSkills()
    {
        QFETCH(QList<bool>, answers);
        QFETCH(QString, understanding);
        QFETCH(QString, matching);
        QFETCH(QString, strength);
        QFETCH(QString, developing);
        open(inputs());
        play(answers);
        waitForSaveToSettle();
        // The labels are found by object name, which ends in the skill's id and does not depend on
        // the language.
        QCOMPARE(check_screens::label(m_screen, QStringLiteral("reading-skill-comprehension"))->text(), understanding);
        QCOMPARE(check_screens::label(m_screen, QStringLiteral("reading-skill-word_recognition"))->text(), matching);
        QCOMPARE(check_screens::label(m_screen, QStringLiteral("reading-strength"))->text(), strength);
        QCOMPARE(check_screens::label(m_screen, QStringLiteral("reading-developing"))->text(), developing);
        // The level 1 passages ask one vocabulary question.
        QVERIFY(check_screens::label(m_screen, QStringLiteral("reading-skill-vocabulary")));
        // play() reads for 20 s here, so a speed exists and the optional can be read.
        QCOMPARE(check_screens::label(m_screen, QStringLiteral("reading-speed"))->text(),
                 QStringLiteral("Self-timed reading: %1 words per minute").arg(*state().result()->selfTimedWpm()));
    }

    void afrikaansPassageSpeaksAfrikaans()
    {
        open(inputs(QStringLiteral("af")));
        // The language must reach the passage too, not only the labels around it.
        QCOMPARE(state().passage().language, QStringLiteral("af"));
        QVERIFY(check_screens::texts(m_screen).contains(QStringLiteral("Vinnige leestoets")));
        QVERIFY(check_screens::texts(m_screen).contains(QStringLiteral("Lees. Verken. Ontdek.")));
        QVERIFY(check_screens::button(m_screen, QStringLiteral("Terug na Arcade")));
        QVERIFY(check_screens::click(m_screen, QStringLiteral("Begin lees")));
        QVERIFY(check_screens::texts(m_screen).contains(
            QStringLiteral("Neem jou tyd. Tik wanneer jy die hele storie gelees het.")));
        // Long enough for the check to go on as a normal reading; the texts expected below do not
        // include the speed.
        m_clock->advance(30s);
        QVERIFY(check_screens::click(m_screen, QStringLiteral("Klaar gelees")));
        QCOMPARE(check_screens::label(m_screen, QStringLiteral("reading-question-count"))->text(),
                 QStringLiteral("Vraag 1 / 5"));
        QVERIFY(check_screens::button(m_screen, QStringLiteral("Kyk weer na die storie")));
        for (int i = 0; i < 5; ++i)
            QVERIFY(answer(true));
        waitForSaveToSettle();
        const QStringList shown = check_screens::texts(m_screen);
        // With all five answers right both skills are full, and the story is the one named as the
        // strength. QVERIFY2 prints the missing text, which a plain check inside a loop would not
        // tell.
        for (const QString &expected :
             {QStringLiteral("Jou leestoets"), QStringLiteral("Storiebegrip"), QStringLiteral("Woordpassing"),
              QStringLiteral("STERK PUNTE"), QStringLiteral("’n Sterk punt in hierdie toets: Om die storie te verstaan."),
              QStringLiteral("VAARDIGHEDE OM TE ONTWIKKEL"),
              QStringLiteral("Jy het hierdie storie goed verstaan. Probeer nog ’n leesuitdaging."),
              QStringLiteral("Woordeskat in konteks"), QStringLiteral("AANBEVOLE OEFENING"),
              QStringLiteral("Leestoets gestoor.")})
            QVERIFY2(shown.contains(expected), qPrintable(expected));
        QVERIFY(check_screens::button(m_screen, QStringLiteral("Maak Reading Booster oop")));
    }

    void retriesRunOnlyWhatFailed_data()
    {
        // The first three columns set up the fakes, the last three are what must come out of them.
        QTest::addColumn<int>("resultFailures");
        QTest::addColumn<int>("roundFailures");
        QTest::addColumn<qint64>("granted");
        QTest::addColumn<int>("resultCalls");
        QTest::addColumn<int>("roundCalls");
        QTest::addColumn<qint64>("practiceXp");
        // The result is tried twice, but the round only once, because the round step is not
        // reached until the result is stored.
        QTest::newRow("storing fails once") << 1 << 0 << qint64(12) << 2 << 1 << qint64(12);
        // Here the result is already stored when the round fails, so the retry repeats the round
        // alone and resultCalls stays at 1.
        QTest::newRow("the XP step fails once") << 0 << 1 << qint64(12) << 1 << 2 << qint64(12);
        QTest::newRow("no XP, no burst") << 0 << 0 << qint64(0) << 1 << 1 << qint64(0);
        // Grants are limited at both ends: -5 becomes 0 and no burst is shown.
        QTest::newRow("a negative grant is 0") << 0 << 0 << qint64(-5) << 1 << 1 << qint64(0);
        // 2^40 is cut to 1073741824, which is 2^30. The shift is done on a qint64 because 40
        // places do not fit into an int.
        QTest::newRow("a huge grant is capped") << 0 << 0 << (qint64(1) << 40) << 1 << 1 << qint64(1073741824);
    }

    void retriesRunOnlyWhatFailed()
    {
        QFETCH(int, resultFailures);
        QFETCH(int, roundFailures);
        QFETCH(qint64, granted);
        QFETCH(int, resultCalls);
        QFETCH(int, roundCalls);
        QFETCH(qint64, practiceXp);
        m_steps->resultFailures = resultFailures;
        m_steps->roundFailures = roundFailures;
        m_steps->granted = granted;
        int boosters = 0;
        QuickReadingCheckInputs given = inputs();
        // Holds a reference to a local counter, so the button may be clicked only within this
        // test.
        given.onOpenReadingBooster = [&boosters] { ++boosters; };
        open(given);
        play({true, true, true, true, true});
        waitForSaveToSettle();
        // The message is the same whichever step failed, and a single retry is enough because no
        // row fails more than once.
        if (resultFailures + roundFailures > 0) {
            QCOMPARE(shownStatus(), QStringLiteral("Could not save your check. Retry to keep the result."));
            // Both ways out stay locked after a failure, so the unsaved result cannot be left
            // behind by accident.
            QVERIFY(!check_screens::named(m_screen, QStringLiteral("reading-back-to-arcade"))->isEnabled());
            QVERIFY(!check_screens::named(m_screen, QStringLiteral("reading-open-booster"))->isEnabled());
            QVERIFY(check_screens::click(m_screen, QStringLiteral("Retry save")));
            waitForSaveToSettle();
        }
        QCOMPARE(shownStatus(), QStringLiteral("Reading check saved."));
        QVERIFY(!check_screens::button(m_screen, QStringLiteral("Retry save")));
        QCOMPARE(m_steps->resultCalls, resultCalls);
        QCOMPARE(m_steps->roundCalls, roundCalls);
        // The result carries the limited amount and not the raw grant.
        QCOMPARE(state().result()->session().practiceXp(), practiceXp);
        // The burst is named after the record, so it can be looked up for exactly this check.
        const QString burstName = QStringLiteral("practice-xp-") + state().recordId();
        const auto *burst = m_screen->findChild<ArcadePracticeXpBurst *>(burstName);
        // Without XP there must be no burst at all, not one that shows 0.
        QCOMPARE(burst != nullptr, practiceXp > 0);
        if (burst)
            QCOMPARE(burst->xp(), practiceXp);

        // Opening the booster only runs the callback; the page remains, as the click on the back
        // button below shows.
        QVERIFY(check_screens::click(m_screen, QStringLiteral("Open Reading Booster")));
        QCOMPARE(boosters, 1);
        QVERIFY(check_screens::click(m_screen, QStringLiteral("Back to Arcade")));
        QTRY_VERIFY(m_closed->isDone());
        // Names the same type the page stored, optional included, since QVariant returns an empty
        // value for a type it cannot convert to.
        const auto closedWith = m_closed->get().value<std::optional<QuickReadingCheckResult>>();
        QVERIFY(closedWith);
        QCOMPARE(closedWith->session().sessionId(), state().recordId());
        QCOMPARE(closedWith->session().practiceXp(), practiceXp);
    }

    void savingHoldsThePageOpen()
    {
        // Set before the page opens, because the save starts by itself after the last answer and
        // would otherwise be over too soon to observe.
        m_steps->resultGate = SharedResult<>();
        open(inputs());
        play({true, true, true, true, true});
        QVERIFY(state().saving());
        QCOMPARE(shownStatus(), QStringLiteral("Saving your reading check…"));
        QAbstractButton *back = check_screens::named(m_screen, QStringLiteral("reading-check-back"));
        QVERIFY(!back->isEnabled());
        // Back is refused by the navigator as well as by the disabled button, so no route closes
        // the page during a save.
        QVERIFY(!m_host->navigator().maybePop());
        QVERIFY(!check_screens::named(m_screen, QStringLiteral("reading-back-to-arcade"))->isEnabled());
        m_steps->resultGate->complete();
        waitForSaveToSettle();
        // The pointer from before the save is used again, so the page must keep the same button
        // and only switch it on.
        QVERIFY(back->isEnabled());
        // The system back closes with the saved result.
        QVERIFY(m_host->navigator().maybePop());
        QTRY_VERIFY(m_closed->isDone());
        QVERIFY(m_closed->get().value<std::optional<QuickReadingCheckResult>>());
    }

    void savedCheckOutlivesTheAppAndRotatesThePassage()
    {
        arcade_journal::Device device;
        const ArcadePlatformStore store = arcade_journal::Device::open(kGuest);
        QuickReadingCheckInputs given = inputs();
        given.playerId = kGuest;
        // The hub's save: stamp the record, store the check, then the round and its XP growth.
        given.onSaveResult = [store](QuickReadingCheckResult result) -> QCoro::Task<> {
            co_await store.saveAssessment(result);
        };
        // The grant is the growth of the total, so the old total has to be read before the round
        // is saved. If it goes from 40 to 52 the answer is 12; a fall gives 0, and more than 1000
        // is cut to 1000.
        given.onSaveRound = [store](ArcadeGameSession round) -> QCoro::Task<qint64> {
            const qint64 before = (co_await store.load()).practiceXp();
            const qint64 after = (co_await store.saveSession(round)).practiceXp();
            co_return std::clamp<qint64>(after - before, 0, 1000);
        };
        open(given);
        const QString firstPassage = state().passage().passageId;
        play({true, true, true, true, true});
        waitForSaveToSettle();
        QCOMPARE(shownStatus(), QStringLiteral("Reading check saved."));
        const QString recordId = state().recordId();

        // Opens the journal again, as a restarted app would, and does not rely on the store the
        // page has been using.
        const ArcadePlatformSnapshot reopened = awaitTask(arcade_journal::Device::open(kGuest).load());
        QCOMPARE(reopened.assessmentResults().size(), 1);
        QCOMPARE(reopened.assessmentResults().constFirst().session().sessionId(), recordId);
        // The check is stored before its round, when the grant is not yet known, so its own record
        // keeps 0. The amount shown on the page is found in the round's record, which shares the
        // same id.
        QCOMPARE(reopened.assessmentResults().constFirst().session().practiceXp(), 0);
        QCOMPARE(reopened.sessions().size(), 1);
        QCOMPARE(reopened.sessions().constFirst().sessionId(), recordId);
        QCOMPARE(reopened.sessions().constFirst().practiceXp(), state().result()->session().practiceXp());

        // Collects the passages already read from the stored checks, so the next check depends on
        // what was really saved.
        QStringList recent;
        for (const QuickReadingCheckResult &check : reopened.assessmentResults())
            recent.append(check.passage().passageId);
        QuickReadingCheckInputs next = inputs();
        next.recentPassageIds = recent;
        // The state is built without a page, because only its choice of passage matters here.
        QuickReadingCheckState nextCheck(next);
        QVERIFY(nextCheck.passage().passageId != firstPassage);
        // Besides being a different passage, it must be the one that the passage catalogue picks
        // for this level, language and list of recent ids.
        QCOMPARE(nextCheck.passage().passageId, ArcadeReadingPassage::current(1, QStringLiteral("en"), recent).passageId);
    }
};

// Expands to the program's entry point. The .moc include after it is needed because the Q_OBJECT
// class is defined in a source file and not in a header.
KESTROVA_WIDGET_TEST_MAIN(QuickReadingCheckScreenTest)
#include "quick_reading_check_screen_test.moc"
