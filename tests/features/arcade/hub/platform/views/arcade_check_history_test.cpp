/*
 * Opens the assessment history page in a navigator host, clicks through to the results of single
 * checks and compares the texts a learner would read. Each test builds its checks as values,
 * pushes the page with show and opens a result with clickResults, which hands back the guard page
 * around it. The host and the list of opened games are members shared by the tests, so init renews
 * them and cleanup waits for background work to end. Expected dates rely on the time zone set
 * before the first test.
 */
#include "../arcade_battery_rounds.h"
#include "../assessments/check_screen_support.h"
#include "../services/insight_snapshots.h"
#include "test_environment.h"

#include "features/arcade/hub/platform/arcade_scope_guard.h"
#include "features/arcade/hub/platform/views/arcade_assessment_history.h"
#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "backend/session/session_scope_changes.h"
#include "backend/sync/node_sync_service.h"

#include <QProgressBar>
#include <QTest>

using check_screens::Host;

namespace {

// Given to the reading and memory checks built here, so that they carry the same player.
const QString kLearner = QStringLiteral("learner-1");

// A memory check with a single module and two skill scores. Checks differ only in what the caller
// passes, so two of them at the same difficulty can be compared.
ArcadeAssessmentResult memoryCheck(const QString &id, const char *startedAt, double visual, double spatial,
                                   int difficulty = 2)
{
    const ArcadeGameSession round = battery_rounds::moduleRound(
        id, QStringLiteral("cargo_recall"), battery_rounds::moment(startedAt), 60000, 5, difficulty, QStringLiteral("en"),
        kLearner, {{QStringLiteral("visual_memory"), visual}, {QStringLiteral("spatial_reasoning"), spatial}});
    // The check takes its completion time from its only round, so the two can't disagree.
    return ArcadeAssessmentResult(id, kLearner, QStringLiteral("memory_check"), QStringLiteral("arcade-assessment-v1"),
                                  round.completedAt(), {round});
}

} // namespace

class ArcadeCheckHistoryTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<Host> m_host;
    // Ids of the games the page asked to open, recorded by the callback that show passes in. No
    // real game starts.
    QList<QString> m_opened;

    // Pushes the page and returns it for inspection; the tests don't delete it. With a null
    // revision an open result follows the session instead, as the last test shows.
    ArcadeAssessmentHistory *show(const QList<QuickReadingCheckResult> &reading, const QList<ArcadeAssessmentResult> &battery,
                                  IntNotifier *revision = nullptr)
    {
        auto *history = new ArcadeAssessmentHistory(
            reading, battery, QStringLiteral("en"),
            [this](const ArcadeGameDefinition &game) { m_opened.append(game.id); }, revision);
        m_host->push(history);
        return history;
    }

    // Clicks the listed check's "Results & next steps"; the guard page around its results.
    ArcadeScopeGuard *clickResults(ArcadeAssessmentHistory *history, int index)
    {
        // The index is the place in the shown list, which runs newest first, and not the order in
        // which the test passed its checks.
        QAbstractButton *button = check_screens::named(history, QStringLiteral("check-results-%1").arg(index));
        if (!button)
            return nullptr;
        QTest::mouseClick(button, Qt::LeftButton);
        // Lets queued work run, so that the results page is on top before it is read.
        QCoreApplication::processEvents();
        // Gives null when the page on top is not a guard, which is why callers verify the pointer
        // before using it.
        return qobject_cast<ArcadeScopeGuard *>(m_host->top());
    }

private Q_SLOTS:
    void initTestCase() { insight_snapshots::fixTimeZone(); }

    void init()
    {
        // Qt Test runs all functions on one object, so without a new host and an empty list the
        // pages and opened games of one test would leak into the next. It also runs before each
        // data row.
        m_host = std::make_unique<Host>();
        m_opened.clear();
    }

    void cleanup()
    {
        // Closing the navigator ends the pushes of the pages still open.
        m_host.reset();
        // Spins the event loop until no zone is running, so late work can't reach into the next
        // test. The host has to be gone first, as its open pages keep pushes running.
        QTRY_COMPARE(ErrorZone::running(), 0);
    }

    void checksOfAnotherLanguageAreNotListed()
    {
        // Even a perfect score must not appear: the page is opened for English, so an Afrikaans
        // check leaves the empty message as its one text.
        const QList<QuickReadingCheckResult> afrikaans{insight_snapshots::readingCheck(
            QStringLiteral("af"), "2025-03-05T10:00:00Z", 1.0, 1.0, QStringLiteral("check-v2-af-1-tas"),
            QStringLiteral("af"), 1, kLearner)};
        ArcadeAssessmentHistory *history = show(afrikaans, {});
        QCOMPARE(check_screens::texts(history), QStringList{QStringLiteral("Your first check will appear here.")});
    }

    void theTwelfthComparesWithTheThirteenth()
    {
        // Thirteen checks on 1 to 13 March, one more than the page lists. Row 0 is 13 March and
        // row 11 is 2 March; 1 March gets no row but must still serve as the comparison for row
        // 11.
        QList<QuickReadingCheckResult> checks;
        for (int day = 1; day <= 13; ++day) {
            // Padding gives "01" for day 1, as the timestamp format needs. The named byte array
            // keeps the characters alive while constData is in use.
            const QByteArray at = QStringLiteral("2025-03-%1T10:00:00Z").arg(day, 2, 10, QLatin1Char('0')).toLatin1();
            checks.append(insight_snapshots::readingCheck(QStringLiteral("check-%1").arg(day), at.constData(), 0.5, 1.0,
                                                          QStringLiteral("check-v2-en-1-bus"), QStringLiteral("en"), 1,
                                                          kLearner));
        }
        ArcadeAssessmentHistory *history = show(checks, {});
        // The page keeps all thirteen checks and limits just the rows; dropping the last one here
        // would leave row 11 with nothing to compare with.
        QCOMPARE(history->checks().size(), 13);
        QVERIFY(check_screens::named(history, QStringLiteral("check-results-11")));
        QVERIFY(!check_screens::named(history, QStringLiteral("check-results-12")));
        QCOMPARE(check_screens::texts(history).count(QStringLiteral("Quick Reading Check")), 12);

        ArcadeScopeGuard *guard = clickResults(history, 11);
        QVERIFY(guard);
        const QStringList shown = check_screens::texts(guard);
        QVERIFY(shown.contains(QStringLiteral("Look what you discovered!")));
        QVERIFY(shown.contains(QStringLiteral("2/3/2025 · English · difficulty 1")));
        QVERIFY(shown.contains(QStringLiteral(
            "Compared with your check on 1/3/2025 · English · difficulty 1. These activities use the same content and "
            "measurement version. Familiarity with repeated activities may help your score.")));
        QVERIFY(shown.contains(QStringLiteral("Saved on this device. Kestrova checks describe these activities; they are "
                                              "not a diagnosis or a formal evaluation.")));
        QVERIFY(check_screens::click(guard, QStringLiteral("Back")));
        // Polls, because the page under the results may come back on top only after some turns of
        // the event loop.
        QTRY_VERIFY(m_host->top() == history);
    }

    void labelsNameTheGameOnlyForSeveralModules()
    {
        // The score 0.625 is 62.5 percent and shows as 63. This check is the newer of the two, so
        // it takes row 0.
        const ArcadeAssessmentResult memory = memoryCheck(QStringLiteral("m"), "2025-03-04T23:30:00Z", 0.625, 0.875);
        // Two durations make two modules, so its labels need the game's name in front to tell them
        // apart; the memory check has one module and goes without.
        const ArcadeAssessmentResult attention = battery_rounds::battery(
            QStringLiteral("attention_profile"), QStringLiteral("a"), battery_rounds::moment("2025-03-03T10:00:00Z"),
            {60000, 60000}, 5, 2);
        ArcadeAssessmentHistory *history = show({}, {memory, attention});
        const QStringList shown = check_screens::texts(history);
        QVERIFY(shown.contains(QStringLiteral("Visual memory 63%")));
        QVERIFY(shown.contains(QStringLiteral("Space Radar: Focus 63%")));
        // Completed at 01:30 on 5 March here.
        QVERIFY(shown.contains(QStringLiteral("5/3/2025 · English · difficulty 2")));
        // Three metrics of the first module only.
        QVERIFY(!shown.contains(QStringLiteral("Colour Clash: Switching rules 63%")));

        ArcadeScopeGuard *guard = clickResults(history, 0);
        QVERIFY(guard);
        // Spatial reasoning at 0.875 beats visual memory at 0.625, so the first is the strength
        // and the second the skill to explore.
        QCOMPARE(check_screens::label(guard, QStringLiteral("check-strength"))->text(), QStringLiteral("Spatial reasoning"));
        QCOMPARE(check_screens::label(guard, QStringLiteral("check-keep-exploring"))->text(), QStringLiteral("Visual memory"));
        QVERIFY(check_screens::texts(guard).contains(QStringLiteral("5 correct · 3 incorrect · 8 attempts")));
        QVERIFY(check_screens::texts(guard).contains(
            QStringLiteral("A future check with the same activities, difficulty and language can show your progress.")));
        // The page may hold several bars, so the loop notes whether one of them has this spoken
        // name rather than testing a certain bar.
        bool announced = false;
        for (const QProgressBar *bar : guard->findChildren<QProgressBar *>())
            announced = announced || bar->accessibleName() == QLatin1String("Visual memory 63 percent");
        QVERIFY(announced);
        // Back to the list before the second row is clicked.
        m_host->navigator().pop();

        guard = clickResults(history, 1);
        QVERIFY(check_screens::texts(guard).contains(QStringLiteral("Space Radar")));
        // Compares the beginning only: two skills joined by a dot, in this order, whatever may
        // follow them.
        QVERIFY(check_screens::label(guard, QStringLiteral("check-keep-exploring"))
                    ->text()
                    .startsWith(QStringLiteral("Space Radar: Finding the right signal · Space Radar: Pause and choose")));
    }

    void changesSinceThePreviousCheck_data()
    {
        QTest::addColumn<double>("before");
        QTest::addColumn<double>("after");
        QTest::addColumn<QString>("line");
        // The rows cover rounding. A gain of 0.125 is 12.5 points and shows as +13, while a loss
        // of 0.004 is 0.4 points, rounds to zero and must read as the same result, not as "-0".
        QTest::newRow("+0.125") << 0.5 << 0.625 << QStringLiteral("+13 percentage points since your previous comparable check");
        QTest::newRow("-0.25") << 0.75 << 0.5 << QStringLiteral("-25 percentage points since your previous comparable check");
        QTest::newRow("-0.004") << 0.5 << 0.496 << QStringLiteral("Same result as your previous comparable check");
    }

    void changesSinceThePreviousCheck()
    {
        QFETCH(double, before);
        QFETCH(double, after);
        QFETCH(QString, line);
        // An older check at another difficulty is never the previous one.
        ArcadeAssessmentHistory *history =
            show({}, {memoryCheck(QStringLiteral("older"), "2025-02-01T10:00:00Z", 0.1, 0.1, 3),
                      memoryCheck(QStringLiteral("before"), "2025-03-01T10:00:00Z", before, 0.9),
                      memoryCheck(QStringLiteral("after"), "2025-03-08T10:00:00Z", after, 0.9)});
        // Row 0 is the check of 8 March. It is compared with 1 March, as the check of 1 February
        // has difficulty 3 and not 2.
        ArcadeScopeGuard *guard = clickResults(history, 0);
        QVERIFY(guard);
        QStringList changes;
        for (const QLabel *label : guard->findChildren<QLabel *>(QStringLiteral("check-change")))
            changes.append(label->text());
        // One line per skill, visual memory first. Spatial reasoning is 0.9 in both checks, so its
        // line stays "Same result" in each data row.
        QCOMPARE(changes, (QStringList{line, QStringLiteral("Same result as your previous comparable check")}));

        m_host->navigator().pop();
        // Has to hold before the next click, because clickResults takes whatever page is on top.
        QTRY_COMPARE(m_host->top(), history);
        guard = clickResults(history, 1);
        // The 1 March check has only the one at difficulty 3 before it, so no change line may
        // appear at all.
        QVERIFY(guard->findChildren<QLabel *>(QStringLiteral("check-change")).isEmpty());
    }

    void readingPartShowsTheSavedAnswers()
    {
        // A comprehension share of 0.5 puts the right answers first, which gives the page both a
        // correct and a wrong one to show.
        const QuickReadingCheckResult played = insight_snapshots::readingCheck(
            QStringLiteral("r"), "2025-03-05T10:00:00Z", 0.5, 1.0, QStringLiteral("check-v2-en-1-bus"),
            QStringLiteral("en"), 1, kLearner);
        // Rebuilds the result with the same session, passage and answers but a reading time of
        // 4900 ms. Whole seconds are shown, cut and not rounded: 4.9 becomes 4. For so short a
        // time no reading speed is given.
        const QuickReadingCheckResult quick(played.session(), played.passage(), std::chrono::milliseconds(4900),
                                            played.answers());
        ArcadeAssessmentHistory *history = show({quick}, {});
        ArcadeScopeGuard *guard = clickResults(history, 0);
        QVERIFY(guard);
        QCOMPARE(check_screens::label(guard, QStringLiteral("reading-detail-time"))->text(),
                 QStringLiteral("4 seconds of reading"));
        QVERIFY(!check_screens::label(guard, QStringLiteral("reading-detail-speed")));
        // The questions must be absent before the click and present after it; testing only the
        // second half would not show that the answers start folded away.
        QVERIFY(!check_screens::texts(guard).contains(QStringLiteral("What colour is the bag?")));
        QVERIFY(check_screens::click(guard, QStringLiteral("Your saved answers")));
        const QStringList shown = check_screens::texts(guard);
        QVERIFY(shown.contains(QStringLiteral("What colour is the bag?")));
        QVERIFY(shown.contains(QStringLiteral("Red · Correct")));
        // The second story question was answered wrongly.
        QVERIFY(shown.contains(QStringLiteral("Who waves to Sam?")));
        // The wrong answer is the first option that differs from the right one, as readingCheck
        // picks it.
        QVERIFY(shown.contains(QStringLiteral("A dog · Keep practising")));
    }

    void anUnknownSkillShowsItsId()
    {
        // A skill id that has no label must still give a readable row, so the id itself stands in
        // for the name, with 0.5 shown as 50%.
        const ArcadeGameSession round = battery_rounds::moduleRound(
            QStringLiteral("m"), QStringLiteral("cargo_recall"), battery_rounds::moment("2025-03-05T10:00:00Z"), 60000, 4,
            2, QStringLiteral("en"), kLearner, {{QStringLiteral("mystery_skill"), 0.5}});
        ArcadeAssessmentHistory *history =
            show({}, {ArcadeAssessmentResult(QStringLiteral("m"), kLearner, QStringLiteral("memory_check"),
                                             QStringLiteral("arcade-assessment-v1"), round.completedAt(), {round})});
        QVERIFY(check_screens::texts(history).contains(QStringLiteral("mystery_skill 50%")));
    }

    void aChangedPlayerReplacesTheDetail()
    {
        // The number itself has no meaning here; what counts is that it differs from the value at
        // the time the results were opened.
        IntNotifier revision;
        revision.setValue(4);
        ArcadeAssessmentHistory *history =
            show({}, {memoryCheck(QStringLiteral("m"), "2025-03-05T10:00:00Z", 0.5, 0.9)}, &revision);
        ArcadeScopeGuard *guard = clickResults(history, 0);
        QVERIFY(guard && !guard->replaced());
        revision.setValue(5);
        // Read straight after the change with no event processing between, so the guard has to
        // react at once.
        QVERIFY(guard->replaced());
        QVERIFY(check_screens::texts(guard).contains(QStringLiteral("Your player changed")));
        m_host->navigator().pop();
        QTRY_COMPARE(m_host->top(), history);

        // Opened again under the new revision: "Try next" closes the page and opens the game.
        guard = clickResults(history, 0);
        // A page opened after the change starts from revision 5 and is valid again; the earlier
        // replacement must not stick to the history page.
        QVERIFY(!guard->replaced());
        QAbstractButton *tryNext = check_screens::named(guard, QStringLiteral("check-try-cargo_recall"));
        QVERIFY(tryNext);
        QTest::mouseClick(tryNext, Qt::LeftButton);
        QTRY_COMPARE(m_host->top(), history);
        // Exactly one entry: the game opens once, and by now the history is back on top.
        QCOMPARE(m_opened, QList<QString>{QStringLiteral("cargo_recall")});
    }

    void withoutARevisionTheSessionIsFollowed()
    {
        ArcadeAssessmentHistory *history = show({}, {memoryCheck(QStringLiteral("m"), "2025-03-05T10:00:00Z", 0.5, 0.9)});
        ArcadeScopeGuard *guard = clickResults(history, 0);
        QVERIFY(guard && !guard->replaced());
        // No revision was given, so this session signal is what the guard has to react to.
        SessionScopeChanges::sessionChanged(true);
        QVERIFY(guard->replaced());
        // The signal goes through static functions and not through the host, so cleanup doesn't
        // undo it; it is reset here for the tests that follow.
        SessionScopeChanges::resetForTesting();
    }

};

// Supplies the main function. The moc include after it is needed because the Q_OBJECT class is
// defined in a source file, and its meta-object code has to be compiled along with it.
KESTROVA_WIDGET_TEST_MAIN(ArcadeCheckHistoryTest)
#include "arcade_check_history_test.moc"
