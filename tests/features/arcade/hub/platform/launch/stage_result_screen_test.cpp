/*
 * Checks the screen shown after a stage: its texts, its buttons, its score and reward parts, and
 * the painting of its animation. Each screen is opened with a callback that writes the choice into
 * a Chosen, so a test clicks a button and then reads which stage was picked, or that none was.
 * Reduced motion is on by default, which puts a screen in its final state at once; the motion test
 * turns it off halfway and cleanup drops the override. Painting is judged by grabbing a widget
 * into an image and looking for pixels that are not transparent.
 */
#include "test_environment.h"

#include "features/arcade/hub/platform/launch/arcade_stage_result.h"
#include "core/kestrova_application.h"
#include "features/arcade/hub/platform/presentation/arcade_launch_backdrop.h"
#include "features/rewards/ledger/rewards/arcade_reward_summary.h"
#include "kit/ui/reduced_motion.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// The count is needed beside the stage: going back gives one call with no stage, which the stage
// alone could not tell from no click at all.
struct Chosen
{
    int calls = 0;
    std::optional<ArcadeStage> stage;
};

// The defaults describe an ordinary round without time or reward data; tests set those fields on
// the returned value. Passing nullopt for the accuracy differs from leaving it out, which gives
// 0.85.
ArcadeStageCompletion completion(int stars, bool newlyUnlocked = false, bool ready = false, std::optional<double> accuracy = 0.85)
{
    ArcadeStageCompletion value;
    value.id = QStringLiteral("scope:arcade_player:7:round-1");
    value.stars = stars;
    value.nextNewlyUnlocked = newlyUnlocked;
    value.nextReady = ready;
    value.accuracy = accuracy;
    return value;
}

// Gives a key such as "2:1", so a choice can be compared with a text column in the test data.
QString stageText(const std::optional<ArcadeStage> &stage)
{
    return stage ? stage->key() : QStringLiteral("none");
}

// Looks at alpha alone, so a pixel of any colour counts as drawn once it is not fully transparent.
// An image of size zero is blank as well, so a widget needs a real size before this says anything.
bool blank(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0)
                return false;
        }
    }
    return true;
}

} // namespace

class StageResultScreenTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ArcadeStageResult> open(ArcadeStage stage, ArcadeStageCompletion value, Chosen &chosen,
                                            const QString &language = QStringLiteral("en"))
    {
        // The callback holds a reference to chosen, so the caller must declare that before the
        // result and keep it alive as long as the screen.
        auto result = std::make_unique<ArcadeStageResult>(stage, std::move(value),
                                                          [&chosen](std::optional<ArcadeStage> next) {
                                                              ++chosen.calls;
                                                              chosen.stage = next;
                                                          },
                                                          language);
        result->resize(480, 900);
        result->show();
        return result;
    }

private Q_SLOTS:
    void init() { ReducedMotion::setForTesting(true); }
    void cleanup() { ReducedMotion::setForTesting(std::nullopt); }

    void textsAndButtons_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("stage");
        QTest::addColumn<int>("stars");
        QTest::addColumn<bool>("unlocked");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("primary");
        QTest::addColumn<QString>("primaryStage");
        QTest::addColumn<bool>("replay");

        // Below 2 stars the primary button repeats the same stage, 1:2 here, and there is no
        // separate replay button because it would do the same.
        QTest::newRow("one star on 1:2")
            << 1 << 2 << 1 << false << "en" << "One more try!" << "LEVEL 1  ·  STAGE 2"
            << "You need 2 stars to move on. Reach 80% and try again — your best score stays saved." << "Try again"
            << "1:2" << false;
        // Stage 3 ends a level, so the next stage is 2:1 and the label names the level just
        // opened, not the one just played.
        QTest::newRow("two stars on 1:3") << 1 << 3 << 2 << true << "en" << "New level unlocked!" << "LEVEL 2"
                                          << "Three stages conquered. Your next adventure is ready." << "Play Level 2"
                                          << "2:1" << true;
        // 5:3 is the last of 5 x 3 = 15 stages. With nothing after it, the primary button plays
        // 5:3 again and the replay button is left out, although the stage was passed.
        QTest::newRow("two stars on 5:3") << 5 << 3 << 2 << false << "en" << "Adventure complete!" << "LEVEL 5  ·  STAGE 3"
                                          << "All 15 stages cleared. Keep playing to collect every star." << "Play again"
                                          << "5:3" << false;
        QTest::newRow("three stars on 2:2") << 2 << 2 << 3 << false << "en" << "Perfect stage!" << "LEVEL 2  ·  STAGE 2"
                                            << "You earned your stars. The next stage is ready to play." << "Play next stage"
                                            << "2:3" << true;
        QTest::newRow("afrikaans level") << 1 << 3 << 2 << true << "af" << "Nuwe vlak ontsluit!" << "VLAK 2"
                                         << "Drie fases oorwin. Jou volgende avontuur is gereed." << "Speel Vlak 2" << "2:1"
                                         << true;
        // No stars at all gives the same kind of retry as one star.
        QTest::newRow("afrikaans try") << 1 << 2 << 0 << false << "af" << "Probeer nog ’n keer!" << "VLAK 1  ·  FASE 2"
                                       << "Jy het 2 sterre nodig om aan te gaan. Mik vir 80% en probeer weer — jou beste telling bly gestoor."
                                       << "Probeer weer" << "1:2" << false;
    }

    void textsAndButtons()
    {
        QFETCH(int, level);
        QFETCH(int, stage);
        QFETCH(int, stars);
        QFETCH(bool, unlocked);
        QFETCH(QString, language);
        Chosen chosen;
        // Ready follows the pass mark of 2 stars, so the 5:3 row reports a ready next stage too
        // and must still end the adventure.
        const auto result = open(ArcadeStage(level, stage), completion(stars, unlocked, stars >= 2), chosen, language);
        QTEST(result->headline()->text(), "headline");
        QTEST(result->label()->text(), "label");
        QTEST(result->message()->text(), "message");
        QTEST(result->primaryButton()->text(), "primary");
        QTEST(result->replayButton() != nullptr, "replay");
        QCOMPARE(result->primaryButton()->objectName(), QStringLiteral("arcade-result-primary"));
        // The burst belongs to a passed stage; below 2 stars it is not even created.
        QCOMPARE(result->burst() != nullptr, stars >= 2);
        QVERIFY(result->rewardNote()->text().startsWith(language == "af" ? "Aanlynbelonings: 1 ster = 1 Revez." : "Online rewards: 1 star = 1 Revez."));
        // The completion carries no time values, so there must be no time line, not an empty one.
        QVERIFY(!result->timeLine());

        QTest::mouseClick(result->primaryButton(), Qt::LeftButton);
        QTEST(stageText(chosen.stage), "primaryStage");
        // Only the first choice counts: every button is off after it.
        QVERIFY(!result->backButton()->isEnabled());
        QTest::mouseClick(result->backButton(), Qt::LeftButton);
        QCOMPARE(chosen.calls, 1);

        if (result->replayButton()) {
            Chosen replay;
            // The first screen is used up by its one choice, so the replay button and the back
            // button are each tried on a new screen.
            const auto again = open(ArcadeStage(level, stage), completion(stars, unlocked, true), replay, language);
            QTest::mouseClick(again->replayButton(), Qt::LeftButton);
            QCOMPARE(replay.stage, std::optional<ArcadeStage>(ArcadeStage(level, stage)));
        }
        Chosen back;
        const auto third = open(ArcadeStage(level, stage), completion(stars, unlocked, true), back, language);
        QTest::mouseClick(third->backButton(), Qt::LeftButton);
        QCOMPARE(back.calls, 1);
        // Back still reports a choice, but with no stage in it.
        QVERIFY(!back.stage.has_value());
    }

    void timeAndScore()
    {
        Chosen chosen;
        ArcadeStageCompletion timed = completion(1, false, false, 0.999);
        // 41300 ms against a target of 38000 ms is a miss shown as 41.3s and 38.0s. With a time
        // target set, the message asks for both time and accuracy, even though the accuracy here
        // is well above 80%.
        timed.timeTargetMs = 38000;
        timed.timeUsedMs = 41300;
        const auto result = open(ArcadeStage(2, 1), timed, chosen);
        QCOMPARE(result->timeLine()->text(), QStringLiteral("Time: 41.3s · target: 38.0s"));
        QCOMPARE(result->message()->text(),
                 QStringLiteral("Meet both the time target and 80% accuracy to move on. Your best result stays saved."));
        // The percentage is cut and not rounded: 0.999 gives 99%, so a round with a mistake never
        // reads as 100%.
        QCOMPARE(result->score()->text(), QStringLiteral("99%   ·   1/3 stars"));
        // No reward was confirmed on this completion, so no summary is built.
        QVERIFY(!result->rewardSummary());

        // In floating point, 0.29 * 100 comes out just under 29, and plain truncation would show
        // 28%. The expected 29% means the cut has to allow for that error while still keeping 99.9
        // at 99.
        ArcadeStageCompletion exact = completion(2, false, true, 0.29);
        exact.rewardConfirmed = true;
        exact.xpAwarded = 12;
        exact.revezUnitsAwarded = 2000;
        const auto confirmed = open(ArcadeStage(1, 1), exact, chosen, "af");
        QCOMPARE(confirmed->score()->text(), QStringLiteral("29%   ·   2/3 sterre"));
        QVERIFY(confirmed->rewardSummary());
        // The completion's id is passed on as the round key, which ties the summary to this round.
        QCOMPARE(confirmed->rewardSummary()->controller()->arguments().roundKey, exact.id);
        QCOMPARE(confirmed->rewardSummary()->controller()->arguments().revezAwardedUnits, std::optional<qint64>(2000));
        QVERIFY(confirmed->rewardSummary()->controller()->arguments().afrikaans);
        QVERIFY(!completion(1, false, false, std::nullopt).accuracy.has_value());
        const auto noScore = open(ArcadeStage(1, 1), completion(1, false, false, std::nullopt), chosen);
        // Without an accuracy the score label is absent, instead of showing 0%.
        QVERIFY(!noScore->score());
    }

    void motion()
    {
        Chosen chosen;
        // Reduced motion: the final state at once, the big stars full and no burst drawn.
        const auto still = open(ArcadeStage(1, 1), completion(3, false, true), chosen);
        QCOMPARE(still->animationValue(), 1.0);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(still->starScale(i), 1.0);
        // Three stars do create the burst widget; at the final value of 1.0 it simply paints
        // nothing.
        QVERIFY(blank(still->burst()->grab().toImage()));

        // Moving: the burst draws while the animation runs and is gone at its end.
        ReducedMotion::setForTesting(false);
        const auto moving = open(ArcadeStage(1, 1), completion(2, false, true), chosen);
        // Waits for a value inside the run, because the burst is blank at the end. The grab
        // follows at once, with no event loop in between that could move the animation on.
        QTRY_VERIFY(moving->animationValue() > 0.1 && moving->animationValue() < 0.6);
        QVERIFY(!blank(moving->burst()->grab().toImage()));
        QTRY_COMPARE(moving->animationValue(), 1.0);
        QVERIFY(blank(moving->burst()->grab().toImage()));
    }

    void paintersAreStable()
    {
        QWidget child;
        ArcadeLaunchBackdrop backdrop(nullptr);
        backdrop.resize(320, 240);
        // Two grabs of an unchanged backdrop must match pixel for pixel, so its painting cannot
        // depend on fresh random numbers or the time.
        const QImage first = backdrop.grab().toImage();
        const QImage second = backdrop.grab().toImage();
        QCOMPARE(first, second);
        // These painters take no arguments, so two of them never differ and a repaint would be
        // wasted.
        QVERIFY(!ArcadeStarsPainter().shouldRepaint(ArcadeStarsPainter()));

        // The progress decides: 0.4 to 0.5 needs a repaint, 0.5 to 0.5 does not.
        QVERIFY(ArcadeBurstPainter(0.5).shouldRepaint(ArcadeBurstPainter(0.4)));
        QVERIFY(!ArcadeBurstPainter(0.5).shouldRepaint(ArcadeBurstPainter(0.5)));
        ArcadeUnlockBurst burst(0.0);
        // Without a size the grab would be blank whatever the progress, and the check at 0.0 would
        // prove nothing.
        burst.resize(200, 200);
        // Mouse events pass through the burst, so it cannot block clicks meant for widgets beneath
        // it.
        QVERIFY(burst.testAttribute(Qt::WA_TransparentForMouseEvents));
        QVERIFY(blank(burst.grab().toImage()));
        burst.setProgress(0.3);
        // grab() paints on the spot, so the new progress shows without waiting for a paint event.
        QVERIFY(!blank(burst.grab().toImage()));
    }
};

KESTROVA_WIDGET_TEST_MAIN(StageResultScreenTest)
#include "stage_result_screen_test.moc"
