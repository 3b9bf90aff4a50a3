/*
 * Builds mission boards from generated trials and checks what a player sees and can press: header,
 * option layout, patterns, sequence preview and the states while an answer is being saved.
 * cognitiveTrial picks a trial, showCognitiveBoard puts it on a visible board, and the board's two
 * callbacks write into a CognitiveBoardCalls that a test can read after a simulated click. That
 * record is captured by reference, so it has to be declared before the board and outlive it. Sizes
 * are checked both on live widgets and through static functions.
 */
#include "test_environment.h"

#include "features/arcade/hub/platform/games/cognitive_mission_board.h"
#include "features/arcade/hub/platform/games/cognitive_pattern_view.h"
#include "features/arcade/hub/platform/games/mission_board_widgets.h"
#include "features/arcade/hub/platform/space_theme.h"
#include "core/kestrova_application.h"
#include "features/services/game_kit/rules/cognitive_challenge.h"
#include "features/services/game_kit/rules/cognitive_pattern.h"

#include <QAccessible>
#include <QLabel>
#include <QProgressBar>
#include <QTest>

namespace {
// The first generated trial of a game that matches `wanted`.
ArcadeMissionTrial cognitiveTrial(const QString &game, int step, const std::function<bool(const ArcadeMissionTrial &)> &wanted = {})
{
    // Apart from game and step the arguments are fixed, so a test makes the same request on each
    // run. An empty `wanted` accepts the first trial.
    for (const ArcadeMissionTrial &trial : CognitiveChallenge::generate(game, QStringLiteral("en"), 1, 77, step)) {
        if (!wanted || wanted(trial))
            return trial;
    }
    // qFatal ends the test program, so a missing trial stops the run here instead of handing the
    // test an empty one.
    qFatal("no such trial of %s", qPrintable(game));
    return {};
}

struct CognitiveBoardCalls
{
    QStringList chosen;
    int retries = 0;
};

std::unique_ptr<CognitiveMissionBoard> showCognitiveBoard(const ArcadeMissionTrial &trial, const QString &game, int width,
                                                 CognitiveBoardCalls &calls, const QString &language = QStringLiteral("en"),
                                                 int round = 2, bool previewing = false, bool pending = false,
                                                 bool recording = false)
{
    auto board = std::make_unique<CognitiveMissionBoard>(
        trial, game, language, round, previewing, pending, recording,
        [&calls](const QString &option) { calls.chosen << option; }, [&calls] { ++calls.retries; });
    board->resize(width, 900);
    board->show();
    QCoreApplication::processEvents();
    return board;
}

QString cognitiveAccessibleName(QWidget *widget)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    // Without an interface the name is empty, so the comparison in the test fails instead of
    // dereferencing null.
    return face ? face->text(QAccessible::Name) : QString();
}
} // namespace

class CognitiveMissionBoardTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void headerAndBar_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("round");
        QTest::addColumn<QString>("header");
        // The round is passed counted from zero and shown counted from one: 7 reads as Round 8 /
        // 8.
        QTest::newRow("first round") << "en" << 0 << QString::fromUtf8("Challenge 12 / 25 · Round 1 / 8");
        QTest::newRow("last round") << "en" << 7 << QString::fromUtf8("Challenge 12 / 25 · Round 8 / 8");
        QTest::newRow("af") << "af" << 3 << QString::fromUtf8("Uitdaging 12 / 25 · Rondte 4 / 8");
        QTest::newRow("af-ZA reads English") << "af-ZA" << 3 << QString::fromUtf8("Challenge 12 / 25 · Round 4 / 8");
    }

    void headerAndBar()
    {
        QFETCH(QString, language);
        QFETCH(int, round);
        QFETCH(QString, header);
        CognitiveBoardCalls calls;
        auto board = showCognitiveBoard(cognitiveTrial("colour_clash", 12), "colour_clash", 400, calls, language, round);
        QCOMPARE(board->headerLabel()->text(), header);
        QCOMPARE(board->roundBar()->maximum(), 8);
        // The bar takes the zero-based round, one less than the header's number, so in the last
        // round it stands at 7 of 8.
        QCOMPARE(board->roundBar()->value(), round);
        QCOMPARE(cognitiveAccessibleName(board->optionButtons().first()),
                 language == "af" ? QStringLiteral("Keuse 1") : QStringLiteral("Option 1"));
    }

    void optionColumns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("buttonWidth");
        QTest::newRow("259: one column") << 259 << 259;
        // Two columns share the width less a 12 pixel gap: (260 - 12) / 2 = 124. One pixel less
        // and the options stack at full width.
        QTest::newRow("260: two columns") << 260 << 124;
    }

    void optionColumns()
    {
        QFETCH(int, width);
        QFETCH(int, buttonWidth);
        CognitiveBoardCalls calls;
        const ArcadeMissionTrial trial = cognitiveTrial("colour_clash", 3);
        QCOMPARE(trial.options.size(), 4);
        auto board = showCognitiveBoard(trial, "colour_clash", width, calls);
        QTRY_COMPARE(board->options()->width(), width);
        for (SpaceButton *button : board->optionButtons()) {
            QCOMPARE(button->width(), buttonWidth);
            QVERIFY(button->height() >= CognitiveMissionBoard::kMinimumButtonHeight);
        }
        const QList<SpaceButton *> buttons = board->optionButtons();
        // A button narrower than the board means two columns, so the second button shares the
        // first one's row at x = 124 + 12 = 136; otherwise it starts another row at x = 0.
        QCOMPARE(buttons.at(1)->y() == buttons.at(0)->y(), buttonWidth < width);
        QCOMPARE(buttons.at(1)->x(), buttonWidth < width ? buttonWidth + 12 : 0);

        // A tap hands over the option's text.
        QTest::mouseClick(buttons.at(2), Qt::LeftButton);
        QCOMPARE(calls.chosen, QStringList{trial.options.at(2)});
    }

    void radarScanSpansTheWidth()
    {
        CognitiveBoardCalls calls;
        const ArcadeMissionTrial trial = cognitiveTrial("space_radar", 5);
        QVERIFY(trial.reference);
        auto board = showCognitiveBoard(trial, "space_radar", 500, calls);
        QCOMPARE(board->optionButtons().size(), 1);
        QTRY_COMPARE(board->optionButtons().first()->width(), 500);
        QCOMPARE(board->optionButtons().first()->findChild<QLabel *>()->text(), QStringLiteral("Scan"));
        // Target and signal side by side: half the inner width less 6, within 60..190.
        QCOMPARE(CognitiveMissionBoard::referencePatternSide(464), 190);
        QCOMPARE(CognitiveMissionBoard::referencePatternSide(300), 144);
        QCOMPARE(CognitiveMissionBoard::referencePatternSide(100), 60);
        // The suffix follows the round, here the default 2 of showCognitiveBoard; savingStates
        // passes 1 and expects cognitive-prompt-1.
        QCOMPARE(board->prompt()->objectName(), QStringLiteral("cognitive-prompt-2"));
        QCOMPARE(board->prompt()->width(), CognitiveMissionBoard::referencePatternSide(500 - 36));
    }

    void patternOptionsAreNumbered()
    {
        CognitiveBoardCalls calls;
        const ArcadeMissionTrial trial = cognitiveTrial("space_scan", 8);
        auto board = showCognitiveBoard(trial, "space_scan", 260, calls);
        QCOMPARE(board->optionButtons().size(), 4);
        // At this width a button is 124 wide, as in optionColumns, and its pattern is 20 narrower.
        // The last two checks of this test cover the limits, 126 and 60.
        const int side = CognitiveMissionBoard::optionPatternSide(MissionOptionGrid::buttonWidth(260, 2));
        QCOMPARE(side, 104);
        for (int i = 0; i < 4; ++i) {
            SpaceButton *button = board->optionButtons().at(i);
            QVERIFY(CognitivePattern::supports(trial.options.at(i)));
            auto *pattern = button->findChild<CognitivePatternView *>();
            QVERIFY(pattern);
            QCOMPARE(pattern->reference(), trial.options.at(i));
            QTRY_COMPARE(pattern->width(), side);
            QCOMPARE(button->findChild<QLabel *>()->text(), QString::number(i + 1));
            QCOMPARE(cognitiveAccessibleName(button), QStringLiteral("Option %1").arg(i + 1));
        }
        QCOMPARE(CognitiveMissionBoard::optionPatternSide(400), 126);
        QCOMPARE(CognitiveMissionBoard::optionPatternSide(50), 60);
    }

    void previewShowsTheSequenceOnly()
    {
        CognitiveBoardCalls calls;
        // The trial must have a sequence, since first() and last() further down may not be called
        // on an empty list.
        const ArcadeMissionTrial trial =
            cognitiveTrial("cargo_recall", 6, [](const ArcadeMissionTrial &t) { return !t.sequence.isEmpty(); });
        auto board = showCognitiveBoard(trial, "cargo_recall", 400, calls, "af", 0, true);
        // While previewing, options() returns null, so code that reads the grid has to check it
        // first.
        QVERIFY(!board->options());
        QVERIFY(board->optionButtons().isEmpty());
        QCOMPARE(board->sequenceItems().size(), trial.sequence.size());
        QStringList positions;
        for (QWidget *item : board->sequenceItems()) {
            QCOMPARE(item->findChild<CognitivePatternView *>()->width(), 62);
            positions << item->findChild<QLabel *>()->text();
        }
        QCOMPARE(positions.first(), QStringLiteral("1"));
        QCOMPARE(positions.last(), QString::number(trial.sequence.size()));
        bool title = false;
        // The heading is searched for among the board's labels by its Afrikaans text: the board's
        // language decides it, although the trial was generated in English.
        for (QLabel *label : board->findChildren<QLabel *>())
            title = title || label->text() == QStringLiteral("Onthou die volgorde");
        QVERIFY(title);
    }

    void savingStates()
    {
        const ArcadeMissionTrial trial = cognitiveTrial("colour_clash", 20);
        // Frame and flankers come from the trial, and the checks at the end need both, so a step
        // that yields neither cannot be used here.
        QVERIFY(trial.frameInk && trial.flankers.size() == 2);
        CognitiveBoardCalls calls;
        auto pending = showCognitiveBoard(trial, "colour_clash", 400, calls, "en", 1, false, true, false);
        // A pending save locks the options, so the click on the first one below must leave
        // `chosen` empty.
        for (SpaceButton *button : pending->optionButtons())
            QVERIFY(!button->isEnabled());
        QVERIFY(pending->retryButton());
        QVERIFY(!pending->recordingBar());
        QTest::mouseClick(pending->optionButtons().first(), Qt::LeftButton);
        QVERIFY(calls.chosen.isEmpty());
        QTest::mouseClick(pending->retryButton(), Qt::LeftButton);
        QCOMPARE(calls.retries, 1);
        QCOMPARE(pending->retryButton()->findChild<QLabel *>()->text(), QStringLiteral("Retry answer save"));

        // Pending is still true here: `recording` decides between the progress bar and the retry
        // button, and only one of the two exists at a time.
        auto recording = showCognitiveBoard(trial, "colour_clash", 400, calls, "en", 1, false, true, true);
        QVERIFY(recording->recordingBar());
        QVERIFY(!recording->retryButton());

        // The framed colour word between its flankers, lilac above and pink below.
        auto *frame = qobject_cast<QFrame *>(pending->prompt());
        QVERIFY(frame);
        QCOMPARE(frame->objectName(), QStringLiteral("cognitive-prompt-1"));
        QVERIFY(frame->styleSheet().contains(QStringLiteral("7px solid")));
        QCOMPARE(frame->findChild<QLabel *>()->text(), trial.prompt);
        QCOMPARE(frame->findChild<QLabel *>()->font().pixelSize(), 42);
        QList<QColor> flankerInks;
        for (QLabel *label : pending->findChildren<QLabel *>()) {
            // An option button may carry the same word as a flanker, so labels directly inside a
            // SpaceButton are skipped; otherwise their ink would join the list.
            if (trial.flankers.contains(label->text()) && !qobject_cast<SpaceButton *>(label->parentWidget()))
                flankerInks << label->palette().color(QPalette::WindowText);
        }
        // The order matters: findChildren follows the order of the children, so lilac has to
        // belong to the flanker that comes first.
        QCOMPARE(flankerInks, (QList<QColor>{QColor::fromRgba(CognitiveMissionBoard::kLilac),
                                             QColor::fromRgba(CognitiveMissionBoard::kPink)}));
    }
};

KESTROVA_WIDGET_TEST_MAIN(CognitiveMissionBoardTest)
#include "cognitive_mission_board_test.moc"
