/*
 * Drives the level screen of a ladder game as a player would and checks what it shows. A test
 * stores a ladder or a grade choice, builds the screen with callbacks that note what was played or
 * saved, waits for its loads and then reads the widgets by object name. Load counts are running
 * totals over all screens of a test, so each wait names the total expected so far. The last two
 * tests cover the way back to the hub and the drawing of stars and results.
 */
#include "../arcade_journal_support.h"
#include "test_environment.h"

#include "features/arcade/hub/platform/data/arcade_game_repository.h"
#include "features/arcade/hub/platform/launch/arcade_launch_levels.h"
#include "features/arcade/hub/platform/presentation/arcade_language_button.h"
#include "features/arcade/hub/platform/launch/arcade_stage_result.h"
#include "features/arcade/hub/platform/launch/arcade_stars.h"
#include "core/async.h"
#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "platform/routing/navigator.h"
#include "kit/ui/clamped_label.h"
#include "kit/ui/reduced_motion.h"
#include "kit/ui/text_scale.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QAction>
#include <QMenu>
#include <QTest>
#include <QToolButton>

using arcade_journal::Device;

namespace {
// How long a check waits: on a loaded machine a launch's loads can take seconds.
constexpr int kLoadedWait = 30000;

const QString kLadderGame = QStringLiteral("meteor_maths");

// A stored ladder of meteor_maths: stars per key, the passed keys in order.
QVariantMap ladder(const QList<std::pair<QString, int>> &stars, const QStringList &passed)
{
    QVariantMap starMap;
    // Counts go in as whole numbers, because a stored real number such as 2.0 is refused as
    // invalid progress.
    for (const auto &[key, count] : stars)
        starMap.insert(key, qlonglong(count));
    QVariantList passedList;
    for (const QString &key : passed)
        passedList.append(key);
    return {{"format", "arcade-launch-progress-v2"}, {"gameId", kLadderGame}, {"stars", starMap}, {"passed", passedList}};
}

// Two stars for each stage up to the given ordinal, so the expected total is twice that number: 6
// for three stages and 30 for all fifteen.
QList<std::pair<QString, int>> fullStars(int last)
{
    QList<std::pair<QString, int>> stars;
    for (int n = 1; n <= last; ++n)
        stars.append({ArcadeStage::fromOrdinal(n).key(), 2});
    return stars;
}

// Serves as the passed list of a stored ladder and, when all stages are passed, as the expected
// list of playable ones. Both need ladder order.
QStringList keysUpTo(int last)
{
    QStringList keys;
    for (int n = 1; n <= last; ++n)
        keys.append(ArcadeStage::fromOrdinal(n).key());
    return keys;
}

} // namespace

class ArcadeLevelLadderTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<Device> m_device;
    QList<ArcadeStage> m_played;
    // Counts the loads of every screen the running test has connected, not of one screen.
    int m_loads = 0;
    QStringList m_savedLanguages;
    // When set, the save callback throws before it notes the language.
    bool m_failLanguage = false;

    // The callbacks and the loaded handler write to this object's members. The screen belongs to
    // the caller, and a test that makes two keeps both alive, so both go on adding to the load
    // count.
    std::unique_ptr<ArcadeLaunchLevels> screen(const QString &game = kLadderGame, const QString &grade = QStringLiteral("4"),
                                               const QString &language = QStringLiteral("en"))
    {
        auto levels = std::make_unique<ArcadeLaunchLevels>(
            *ArcadeGameRepository::byId(game),
            [this](ArcadeStage stage) -> QCoro::Task<> {
                m_played.append(stage);
                co_return;
            },
            language, ArcadeLaunchLevels::Refresh(),
            [this](QString code) -> QCoro::Task<> {
                if (m_failLanguage)
                    throw StateError(QStringLiteral("not saved"));
                m_savedLanguages.append(code);
                co_return;
            },
            ArcadePracticeGrades(Device::open(), {{"school_grade", grade}}));
        // Connected before the screen is shown, so that its first load is counted too.
        connect(levels.get(), &ArcadeLaunchLevels::loaded, this, [this] { ++m_loads; });
        levels->resize(700, 1600);
        levels->show();
        return levels;
    }

    // Waits for an exact total of loads and then for all background tasks to end. A new screen
    // adds two loads, and a finished play, grade choice or language change adds one. If the count
    // runs past the expected total, the wait uses up its time limit and fails.
    void settle(int loads)
    {
        QTRY_COMPARE_WITH_TIMEOUT(m_loads, loads, kLoadedWait);
        QTRY_COMPARE_WITH_TIMEOUT(ErrorZone::running(), 0, kLoadedWait);
    }

    // Gives null when no such child exists. The tests use that to show that a badge, tick or chip
    // is absent.
    template<typename T>
    static T *child(QWidget *root, const QString &name)
    {
        return root->findChild<T *>(name);
    }

    // A missing label reads as an empty string, so expecting an empty text does not tell a missing
    // label from an empty one.
    static QString text(QWidget *root, const QString &name)
    {
        QLabel *label = child<QLabel>(root, name);
        return label ? label->text() : QString();
    }

private Q_SLOTS:
    void init()
    {
        m_played.clear();
        m_loads = 0;
        m_savedLanguages.clear();
        m_failLanguage = false;
        m_device = std::make_unique<Device>();
        m_device->signIn();
        // Reduced motion is forced on so that the tests do not depend on the machine's own
        // setting.
        ReducedMotion::setForTesting(true);
    }

    void cleanup()
    {
        // Work still running may use the device's storage, so it has to finish before the device
        // is dropped.
        QTRY_COMPARE_WITH_TIMEOUT(ErrorZone::running(), 0, kLoadedWait);
        ReducedMotion::setForTesting(std::nullopt);
        m_device.reset();
    }

    // Each row gives a stored ladder and what the page must show for it. An upNext of 0 means that
    // no level is marked as next, and an empty tryForTwo that no stage has the hint.
    void ladderStates_data()
    {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<QStringList>("playable");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("stars");
        QTest::addColumn<QString>("cleared");
        QTest::addColumn<QString>("proceed");
        QTest::addColumn<QString>("plays");
        QTest::addColumn<int>("upNext");
        QTest::addColumn<QList<int>>("ticks");
        QTest::addColumn<QString>("tryForTwo");

        // The total is out of 45, since fifteen stages can earn three stars each.
        QTest::newRow("empty") << QVariantMap() << QStringList{"1:1"} << "1:1" << "0 / 45" << "0/15 cleared"
                               << "Continue adventure" << "1:1" << 1 << QList<int>() << "";
        QTest::newRow("1:1 with two stars") << ladder({{"1:1", 2}}, {"1:1"}) << QStringList{"1:1", "1:2"} << "1:2" << "2 / 45"
                                            << "1/15 cleared" << "Continue adventure" << "1:2" << 1 << QList<int>() << "";
        // One star does not pass 1:2, so it stays the next stage, 1:3 stays locked, and the hint
        // asks for a second star. The total is 3 + 1 = 4, yet only one stage is cleared.
        QTest::newRow("a one-star stage") << ladder({{"1:1", 3}, {"1:2", 1}}, {"1:1"}) << QStringList{"1:1", "1:2"} << "1:2"
                                          << "4 / 45" << "1/15 cleared" << "Continue adventure" << "1:2" << 1 << QList<int>()
                                          << "1:2";
        // With all three stages of level 1 passed, the level gets its tick and both the next stage
        // and the next level move on to 2.
        QTest::newRow("level 1 cleared") << ladder(fullStars(3), keysUpTo(3)) << QStringList{"1:1", "1:2", "1:3", "2:1"} << "2:1"
                                         << "6 / 45" << "3/15 cleared" << "Continue adventure" << "2:1" << 2 << QList<int>{1}
                                         << "";
        // Nothing is left to do, so no stage or level is marked as next. The button changes its
        // text and starts 5:1, the first stage of the last level.
        QTest::newRow("all fifteen") << ladder(fullStars(15), keysUpTo(15)) << keysUpTo(15) << "" << "30 / 45" << "15/15 cleared"
                                     << "Play again" << "5:1" << 0 << QList<int>{1, 2, 3, 4, 5} << "";
    }

    void ladderStates()
    {
        QFETCH(QVariantMap, stored);
        // An empty map is not saved, so the first row runs without any checkpoint. The others must
        // be saved before the screen is built, as it reads them while loading.
        if (!stored.isEmpty())
            awaitTask(Device::open().saveFactoryCheckpoint("arcade_launch_v3_meteor_maths_4_en", stored));
        const auto levels = screen();
        settle(2);

        QStringList playable;
        QString next;
        QString tryForTwo;
        for (int n = 1; n <= 15; ++n) {
            const ArcadeStage stage = ArcadeStage::fromOrdinal(n);
            auto *button = child<QPushButton>(levels.get(), QStringLiteral("arcade-stage-%1-%2").arg(stage.level()).arg(stage.stage()));
            QVERIFY(button);
            if (button->isEnabled())
                playable.append(stage.key());
            // The flag is expected on one stage at most; if several had it, the last one would be
            // compared.
            if (button->property("nextStage").toBool())
                next = stage.key();
            if (!button->property("hint").toString().isEmpty()) {
                QCOMPARE(button->property("hint").toString(), QStringLiteral("Try for 2"));
                tryForTwo = stage.key();
            }
        }
        QTEST(playable, "playable");
        QTEST(next, "next");
        QTEST(tryForTwo, "tryForTwo");
        QTEST(text(levels.get(), "arcade-total-stars"), "stars");
        QTEST(text(levels.get(), "arcade-cleared"), "cleared");
        auto *bar = child<QProgressBar>(levels.get(), "arcade-progress-bar");
        // The bar counts cleared stages, not stars, which is why its maximum is 15.
        QCOMPARE(bar->value(), levels->progress()->completed());
        QCOMPARE(bar->maximum(), 15);

        int upNext = 0;
        QList<int> ticks;
        for (int level = 1; level <= 5; ++level) {
            if (child<QLabel>(levels.get(), QStringLiteral("arcade-level-%1-next").arg(level)))
                upNext = level;
            if (child<QLabel>(levels.get(), QStringLiteral("arcade-level-%1-tick").arg(level)))
                ticks.append(level);
            // A locked level names the one before it: level 3 says "Clear Level 2 to unlock". An
            // open level must have no such text.
            const bool locked = level > levels->progress()->unlockedLevel();
            QCOMPARE(child<QLabel>(levels.get(), QStringLiteral("arcade-level-%1-badge").arg(level))->property("locked").toBool(), locked);
            QCOMPARE(text(levels.get(), QStringLiteral("arcade-level-%1-unlock").arg(level)),
                     locked ? QStringLiteral("Clear Level %1 to unlock").arg(level - 1) : QString());
        }
        QTEST(upNext, "upNext");
        QTEST(ticks, "ticks");

        auto *proceed = child<QPushButton>(levels.get(), "arcade-continue");
        QTEST(proceed->text(), "proceed");
        QTest::mouseClick(proceed, Qt::LeftButton);
        // The page loads once more after the stage has ended, so that new stars would show.
        settle(3);
        QCOMPARE(m_played.size(), 1);
        QTEST(m_played.first().key(), "plays");
    }

    void pageTextsAndAccessibleNames()
    {
        // Ladders are kept per language, and this one is saved under the Afrikaans name only.
        awaitTask(Device::open().saveFactoryCheckpoint("arcade_launch_v3_meteor_maths_4_af", ladder({{"1:1", 2}}, {"1:1"})));
        const auto levels = screen(kLadderGame, "4", "af");
        settle(2);
        QCOMPARE(child<QPushButton>(levels.get(), "arcade-stage-1-1")->accessibleName(), QStringLiteral("Fase 1, 2 sterre, speelbaar"));
        QCOMPARE(child<QPushButton>(levels.get(), "arcade-stage-1-3")->accessibleName(), QStringLiteral("Fase 3, 0 sterre, gesluit"));
        QCOMPARE(text(levels.get(), "arcade-level-2-name"), QStringLiteral("Verkenner"));
        QCOMPARE(text(levels.get(), "arcade-cleared"), QStringLiteral("1/15 voltooi"));
        QCOMPARE(text(levels.get(), "arcade-levels-grade-heading"), QStringLiteral("GRAAD 4 OEFENING"));
        QCOMPARE(text(levels.get(), "arcade-levels-facts"), QStringLiteral("5 VLAKKE  /  15 FASES  /  45 STERRE"));
        QCOMPARE(child<QToolButton>(levels.get(), "arcade-levels-back")->toolTip(), QStringLiteral("Terug na Arcade"));

        // English, with the rules opened.
        const auto english = screen();
        // The Afrikaans screen is still alive and has already counted two loads, so the total is
        // now four.
        settle(4);
        // The two stars saved for Afrikaans must not show here, because English has its own
        // ladder.
        QCOMPARE(child<QPushButton>(english.get(), "arcade-stage-1-1")->accessibleName(), QStringLiteral("Stage 1, 0 stars, playable"));
        QCOMPARE(child<QPushButton>(english.get(), "arcade-stage-1-2")->accessibleName(), QStringLiteral("Stage 2, 0 stars, locked"));
        QCOMPARE(text(english.get(), "arcade-level-5-name"), QStringLiteral("Master"));
        QVERIFY(!child<QWidget>(english.get(), "arcade-rules-body")->isVisible());
        QTest::mouseClick(child<QToolButton>(english.get(), "arcade-rules-toggle"), Qt::LeftButton);
        QVERIFY(child<QWidget>(english.get(), "arcade-rules-body")->isVisible());
        QCOMPARE(child<QWidget>(english.get(), "arcade-levels-hero")->minimumHeight(), 240);
        // The hero grows with the text scale, kept within 1..3.
        setTextScaleFactor(english.get(), 1.5);
        // The test loads the page again after each change of scale and then reads the new height.
        // At 1.5 it is 240 * 1.5 = 360; at 4.0 the factor is held at 3, which gives 720 and not
        // 960.
        awaitTask(english->load());
        QCOMPARE(child<QWidget>(english.get(), "arcade-levels-hero")->minimumHeight(), 360);
        setTextScaleFactor(english.get(), 4.0);
        awaitTask(english->load());
        QCOMPARE(child<QWidget>(english.get(), "arcade-levels-hero")->minimumHeight(), 720);
    }

    void grades()
    {
        const ArcadePlatformStore journal = Device::open();
        // The learner's school grade is 4 and grade 3 is unlocked as well, so there is a second
        // chip to switch to.
        awaitTask(journal.saveFactoryCheckpoint(ArcadePracticeGrades::choiceName(kLadderGame, "en"),
                                                QVariantMap{{"schoolGrade", qlonglong(4)}, {"selected", qlonglong(4)},
                                                            {"unlocked", QVariantList{qlonglong(3), qlonglong(4)}}}));
        const auto levels = screen();
        settle(2);
        QVERIFY(child<QPushButton>(levels.get(), "arcade-grade-4")->isChecked());
        QVERIFY(!child<QPushButton>(levels.get(), "arcade-grade-3")->isChecked());

        // The current grade again: stored again and reloaded.
        QTest::mouseClick(child<QPushButton>(levels.get(), "arcade-grade-4"), Qt::LeftButton);
        // Choosing the grade that is already set still causes a load, unlike choosing the current
        // language.
        settle(3);
        QTest::mouseClick(child<QPushButton>(levels.get(), "arcade-grade-3"), Qt::LeftButton);
        settle(4);
        QCOMPARE(levels->track(), std::optional<int>(3));
        QCOMPARE(text(levels.get(), "arcade-levels-grade-heading"), QStringLiteral("GRADE 3 PRACTICE"));

        // After a restart the choice holds.
        const ArcadePracticeGrades reopened(Device::open(), {{"school_grade", "4"}});
        // A new object on a newly opened store has no memory of the click, so the 3 must come from
        // storage and win over the school grade of 4.
        QCOMPARE(awaitTask(reopened.selected(kLadderGame, "en")), std::optional<int>(3));

        // A grade outside the choices shows the switch message and keeps the ladder.
        ErrorZone::launch(levels->chooseGrade(7), levels.get());
        // Waits for the message and not for a load count. A refused grade must also leave the page
        // usable, so busy has to be off again.
        QTRY_COMPARE_WITH_TIMEOUT(text(levels.get(), "arcade-levels-error"), ArcadeLaunchLevels::kGradeFailedEn, kLoadedWait);
        QVERIFY(!levels->busy());
        QCOMPARE(levels->track(), std::optional<int>(3));

        // A tier game without a confirmed tier plays at difficulty 1, without grade chips.
        const auto tiered = screen(QStringLiteral("space_scan"));
        // Four loads so far plus two for the new screen.
        settle(6);
        QCOMPARE(text(tiered.get(), "arcade-levels-grade-heading"), QStringLiteral("DIFFICULTY 1"));
        QVERIFY(!child<QPushButton>(tiered.get(), "arcade-grade-1"));
    }

    void language()
    {
        const auto levels = screen();
        settle(2);
        ErrorZone::launch(levels->changeLanguage("en"), levels.get());
        // No load is expected here, so the test waits for the tasks alone. The current language is
        // neither saved nor loaded again, and the total stays at 2.
        QTRY_COMPARE_WITH_TIMEOUT(ErrorZone::running(), 0, kLoadedWait);
        QVERIFY(m_savedLanguages.isEmpty());
        QCOMPARE(m_loads, 2);

        // The top bar's language button picks Afrikaans through its menu.
        auto *button = levels->findChild<ArcadeLanguageButton *>(QStringLiteral("arcade-language"));
        QVERIFY(button);
        QCOMPARE(button->code(), QStringLiteral("en"));
        QAction *afrikaans = nullptr;
        // The action is found by its text, so the menu may change its order without breaking this
        // test.
        for (QAction *action : button->languageMenu()->actions())
            if (action->text() == QStringLiteral("Afrikaans"))
                afrikaans = action;
        QVERIFY(afrikaans);
        afrikaans->trigger();
        settle(3);
        QCOMPARE(m_savedLanguages, QStringList{"af"});
        QCOMPARE(levels->language(), QStringLiteral("af"));
        QCOMPARE(child<QPushButton>(levels.get(), "arcade-continue")->text(), QStringLiteral("Gaan voort met jou avontuur"));

        // Now the save throws. The page must stay in Afrikaans and say so in Afrikaans, which
        // holds only if the language switches after the save has succeeded.
        m_failLanguage = true;
        ErrorZone::launch(levels->changeLanguage("en"), levels.get());
        QTRY_COMPARE_WITH_TIMEOUT(text(levels.get(), "arcade-levels-error"), ArcadeLaunchLevels::kLanguageFailedAf, kLoadedWait);
        QCOMPARE(levels->language(), QStringLiteral("af"));
        QVERIFY(!levels->busy());
    }

    void playsAreOneAtATime()
    {
        // The callback uses these locals by reference. They are declared before the screen so that
        // they are destroyed after it.
        QList<ArcadeStage> started;
        QPointer<ArcadeLaunchLevels> current;
        SharedResult<void> gate;
        auto levels = std::make_unique<ArcadeLaunchLevels>(
            *ArcadeGameRepository::byId(kLadderGame),
            [&](ArcadeStage stage) -> QCoro::Task<> {
                started.append(stage);
                // The play stays open until the gate completes, which keeps the page busy for as
                // long as the checks need.
                co_await gate;
            },
            "en", ArcadeLaunchLevels::Refresh(), [](QString) -> QCoro::Task<> { co_return; },
            ArcadePracticeGrades(Device::open(), {{"school_grade", "4"}}));
        connect(levels.get(), &ArcadeLaunchLevels::loaded, this, [this] { ++m_loads; });
        levels->resize(700, 1600);
        levels->show();
        settle(2);
        ErrorZone::launch(levels->play(ArcadeStage(1, 1)), levels.get());
        QTRY_COMPARE_WITH_TIMEOUT(started.size(), 1, kLoadedWait);
        QVERIFY(levels->busy());
        // While a stage is being played neither the stage buttons nor the way back may be used.
        QVERIFY(!child<QPushButton>(levels.get(), "arcade-stage-1-1")->isEnabled());
        QVERIFY(!child<QToolButton>(levels.get(), "arcade-levels-back")->isEnabled());
        // play() is called directly, because the disabled button would stop a click before it got
        // there. A second call during a play must start nothing.
        ErrorZone::launch(levels->play(ArcadeStage(1, 1)), levels.get());
        QCOMPARE(started.size(), 1);
        gate.complete();
        // The end of the play releases the page and causes the third load.
        settle(3);
        QVERIFY(!levels->busy());
    }

    void backReturnsToTheHub()
    {
        Navigator navigator({{"/hub", [](const RouteSettings &) { return new QWidget; }}}, QStringLiteral("/hub"));
        navigator.resize(700, 1600);
        navigator.show();
        // No stage is started in this test, so the play callback is left empty.
        auto *levels = new ArcadeLaunchLevels(*ArcadeGameRepository::byId(kLadderGame), {}, "en", {},
                                              [](QString) -> QCoro::Task<> { co_return; },
                                              ArcadePracticeGrades(Device::open(), {{"school_grade", "4"}}));
        ErrorZone::launch(navigator.push(levels));
        QTRY_COMPARE_WITH_TIMEOUT(navigator.count(), 2, kLoadedWait);
        // The push itself runs until the page is closed, so one task remains. Waiting for 1 and
        // not 0 means that the page's own loads are done.
        QTRY_COMPARE_WITH_TIMEOUT(ErrorZone::running(), 1, kLoadedWait);
        QTest::mouseClick(child<QToolButton>(levels, "arcade-levels-back"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!navigator.canPop(), kLoadedWait);
    }

    void starsAndAccessibleResults()
    {
        ArcadeStars one(1, 18);
        one.resize(one.sizeHint());
        const QImage image = one.grab().toImage();
        // Three stars of 18 pixels with two gaps of 2 make a width of 58, so a star starts every
        // 20 pixels.
        QCOMPARE(one.sizeHint(), QSize(58, 18));
        // Per star: how many pixels are the gold fill and how many the grey outline.
        const auto count = [&image](int star, QRgb colour) {
            int found = 0;
            for (int y = 0; y < image.height(); ++y) {
                // Looks only at the columns of one star: star 2 covers 40 to 57, the last columns
                // of the image. The mask leaves out alpha, so just the colour has to match.
                for (int x = star * 20; x < star * 20 + 18; ++x)
                    found += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF) ? 1 : 0;
            }
            return found;
        };
        // One star is earned, so the first is gold without grey and the other two are the reverse.
        // The counts are lower bounds because blended edge pixels match neither colour.
        QVERIFY(count(0, 0xFFFFD477) > 20);
        QCOMPARE(count(0, 0xFF586381), 0);
        for (const int star : {1, 2}) {
            QCOMPARE(count(star, 0xFFFFD477), 0);
            QVERIFY(count(star, 0xFF586381) > 5);
        }

        // With accessible navigation on, a passed result opens at its end, with no burst drawn.
        ReducedMotion::setForTesting(false);
        ArcadeStageResult::setAccessibleNavigationForTesting(true);
        ArcadeStageCompletion passed;
        passed.id = QStringLiteral("a:b:c");
        passed.stars = 3;
        ArcadeStageResult result(ArcadeStage(1, 1), passed, {}, "en");
        result.resize(400, 800);
        result.show();
        // Cleared before the checks, because a failing QCOMPARE returns at once and would leave
        // the setting on for later tests.
        ArcadeStageResult::setAccessibleNavigationForTesting(std::nullopt);
        QCOMPARE(result.animationValue(), 1.0);
        QCOMPARE(result.starScale(2), 1.0);
        QCOMPARE(result.burst()->progress(), 1.0);
    }
};

KESTROVA_WIDGET_TEST_MAIN(ArcadeLevelLadderTest)
#include "arcade_level_ladder_test.moc"
