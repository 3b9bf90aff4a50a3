/*
 * Drives the stage frame and the arcade header as real widgets and checks what they show and where
 * a back press ends up. The back tests host the frame in a Navigator, so the page count or depth
 * tells whether the press popped the page or stayed with the game. The completion test owns the
 * notifier that the frame listens to, sets values on it and looks at the frame's current result
 * after each one. Reduced motion is forced on for each test, since the results would otherwise
 * animate.
 */
#include "test_environment.h"

#include "features/arcade/hub/platform/arcade_scope_guard.h"
#include "features/arcade/hub/platform/launch/arcade_stage_frame.h"
#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "platform/routing/navigator.h"
#include "kit/ui/kestrova_header.h"
#include "kit/ui/clamped_label.h"
#include "kit/ui/reduced_motion.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// nextReady is true whatever the stars, so the one-star completion below also shows that "One more
// try!" wins over a next stage reported as ready.
ArcadeStageCompletion finished(const QString &id, int stars)
{
    ArcadeStageCompletion completion;
    completion.id = id;
    completion.stars = stars;
    completion.nextReady = true;
    return completion;
}

} // namespace

class ArcadeStageFrameTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { ReducedMotion::setForTesting(true); }
    // The override is process-wide state; an empty value drops it, so one test's setting does not
    // reach the next.
    void cleanup() { ReducedMotion::setForTesting(std::nullopt); }

    void barsAndTexts_data()
    {
        QTest::addColumn<int>("stage");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("stage 1") << 1 << "en" << "LEVEL 2  /  STAGE 1" << "Back to levels";
        QTest::newRow("stage 3 in Afrikaans") << 3 << "af" << "VLAK 2  /  FASE 3" << "Terug na vlakke";
    }

    void barsAndTexts()
    {
        QFETCH(int, stage);
        QFETCH(QString, language);
        // No notifier and an empty choice callback: the frame has to build without either, and
        // then has no result to show.
        ArcadeStageFrame frame(ArcadeStage(2, stage), new QWidget, nullptr, {}, language, QStringLiteral("Grade 4 activities"));
        // The bars follow the stage and not the level: stage 3 of level 2 lights three.
        QCOMPARE(frame.litBars(), stage);
        QTEST(frame.stageLabel()->text(), "label");
        QTEST(frame.backButton()->toolTip(), "tooltip");
        QCOMPARE(frame.contentSourceLabel()->objectName(), QStringLiteral("arcade-content-source"));
        QCOMPARE(frame.contentSourceLabel()->text(), QStringLiteral("Grade 4 activities"));
        QVERIFY(!frame.result());
    }

    void backOnAFirstPageStays()
    {
        // Made outside the route builder so that its visibility can be checked at the end. The
        // builder hands out this one widget, so it is good for building the page once.
        auto *game = new QWidget;
        Navigator navigator({{"/stage", [game](const RouteSettings &) {
                                  return new ArcadeStageFrame(ArcadeStage(1, 1), game, nullptr, {}, "en", "Included activities");
                              }}},
                            QStringLiteral("/stage"));
        navigator.resize(400, 600);
        navigator.show();
        auto *frame = navigator.findChild<ArcadeStageFrame *>();
        QVERIFY(frame);
        QTest::mouseClick(frame->backButton(), Qt::LeftButton);
        // With a single page there is nothing beneath to return to, so back must leave the page
        // and its game in place.
        QCOMPARE(navigator.count(), 1);
        QVERIFY(game->isVisible());
    }

    // The frame's "Back to levels" and the window's back move on the arcade's page around it reach
    // the game the frame holds, which asks or saves before leaving.
    void backGoesThroughTheHeldGame_data()
    {
        // The rows cross the two ways back with a game that has a handler and one that has none;
        // both ways must give the same outcome.
        QTest::addColumn<bool>("frameButton");
        QTest::addColumn<bool>("gameHandles");
        QTest::newRow("back to levels, game asks") << true << true;
        QTest::newRow("window back, game asks") << false << true;
        QTest::newRow("back to levels, plain game") << true << false;
        QTest::newRow("window back, plain game") << false << false;
    }

    void backGoesThroughTheHeldGame()
    {
        QFETCH(bool, frameButton);
        QFETCH(bool, gameHandles);
        Navigator navigator({{"/home", [](const RouteSettings &) { return new QWidget; }}}, QStringLiteral("/home"));
        navigator.resize(400, 600);
        navigator.show();
        navigator.activateWindow();
        // Shortcuts depend on the active window, so the key sent in the "window back" rows has to
        // wait for activation.
        QVERIFY(QTest::qWaitForWindowActive(&navigator));
        auto *game = new QWidget;
        int asked = 0;
        // The handler sits on the game itself, two layers below the pushed page (guard, then
        // frame), so back has to find it through both.
        if (gameHandles)
            Navigator::setBackHandler(game, [&asked] { ++asked; });
        auto *frame = new ArcadeStageFrame(ArcadeStage(1, 2), game, nullptr, {}, "en", "Included activities");
        ErrorZone::launch(navigator.push(new ArcadeScopeGuard(nullptr, 0, frame)));
        QCOMPARE(navigator.depth(), 2);
        if (frameButton)
            QTest::mouseClick(frame->backButton(), Qt::LeftButton);
        else
            QTest::keySequence(&navigator, QKeySequence::Back);
        // With a handler it runs once and the page stays, so the depth is still 2. Without one the
        // page is popped and the depth falls to 1.
        QCOMPARE(asked, gameHandles ? 1 : 0);
        QCOMPARE(navigator.depth(), gameHandles ? 2 : 1);
    }

    void completionsReplaceTheOverlayAlone()
    {
        // The typed text is state that a rebuilt game would lose, so finding it again later proves
        // the game was left alone.
        auto *game = new QLineEdit(QStringLiteral("typed"));
        ArcadeStageCompletionNotifier completion;
        QList<std::optional<ArcadeStage>> chosen;
        ArcadeStageFrame frame(ArcadeStage(1, 2), game, &completion,
                               [&chosen](std::optional<ArcadeStage> stage) { chosen.append(stage); }, "en", "Included activities");
        frame.resize(500, 800);
        frame.show();
        QVERIFY(!frame.result());

        completion.setValue(finished("s:p:one", 1));
        // A QPointer turns null if the first result is deleted. The comparison below then still
        // holds even if the second result is allocated at the same address, where a raw pointer
        // could match by chance.
        QPointer<ArcadeStageResult> first = frame.result();
        QVERIFY(first);
        QCOMPARE(first->headline()->text(), QStringLiteral("One more try!"));
        QVERIFY(first->isVisible());
        // The result covers the whole widget that holds the game, not just a part of it.
        QCOMPARE(first->geometry().size(), game->parentWidget()->size());

        completion.setValue(finished("s:p:two", 3));
        QVERIFY(frame.result() && frame.result() != first);
        QCOMPARE(frame.result()->headline()->text(), QStringLiteral("Perfect stage!"));
        QCOMPARE(frame.child(), game);
        QCOMPARE(game->text(), QStringLiteral("typed"));
        QTest::mouseClick(frame.result()->primaryButton(), Qt::LeftButton);
        // Three stars on 1:2 make the primary button choose 1:3. The single entry also shows that
        // replacing the first result reported no choice.
        QCOMPARE(chosen, (QList<std::optional<ArcadeStage>>{ArcadeStage(1, 3)}));

        // An empty value takes the overlay away and leaves the same game as the child.
        completion.setValue(std::nullopt);
        QVERIFY(!frame.result());
        QCOMPARE(frame.child(), game);
    }

    void header()
    {
        // The markup in the title must come out as literal characters. A QLabel guesses the format
        // by default, so the plain text format checked below is what prevents bold text.
        KestrovaHeader bare(QStringLiteral("Kestrova Arcade <b>"));
        QCOMPARE(bare.wordmark()->text(), QStringLiteral("KESTROVA"));
        QCOMPARE(static_cast<ClampedLabel *>(bare.title())->fullText(), QStringLiteral("Kestrova Arcade <b>"));
        QCOMPARE(bare.title()->textFormat(), Qt::PlainText);
        QVERIFY(!bare.subtitle());
        // Exactly the wordmark and the title: an empty label kept for the absent subtitle would
        // make this three.
        QCOMPARE(bare.findChildren<QLabel *>().size(), 2);
        QCOMPARE(bare.wordmark()->font().letterSpacing(), 2.5);

        auto *action = new QPushButton(QStringLiteral("Help"));
        KestrovaHeader full(QStringLiteral("Kestrova Arcade"), QStringLiteral("Parent view · Progress and practice"), {action});
        QCOMPARE(static_cast<ClampedLabel *>(full.subtitle())->fullText(), QStringLiteral("Parent view · Progress and practice"));
        // The header becomes the direct parent of the action, so by Qt's parent rule it also
        // deletes it; the test must not.
        QCOMPARE(action->parentWidget(), &full);
    }
};

KESTROVA_WIDGET_TEST_MAIN(ArcadeStageFrameTest)
#include "arcade_stage_frame_test.moc"
