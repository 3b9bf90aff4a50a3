/*
 * Builds the memory game's results overlay, HUD, phase chips and small look widgets and reads back
 * their labels, colours, tool tips and callbacks. Results go in through MhrOverlay, which shows
 * the overlay and counts the back and next calls; label texts come back through mhrText. A test
 * with a matching _data method runs once per row, and the column names and types there must agree
 * with its QFETCH lines. Before each test init() turns reduced motion on and empties the
 * preferences, so a test that wants animation or a stored choice has to set it itself.
 */
#include "await_task.h"
#include "silent_audio.h"
#include "test_environment.h"
#include "test_metatypes.h"

#include "features/arcade/memory/memory_hud_overlay.h"
#include "features/arcade/memory/memory_phase_progress.h"
#include "features/arcade/memory/memory_results_overlay.h"
#include "features/arcade/memory/memory_theme.h"
#include "features/services/game_kit/common/memory_audio_controller.h"
#include "features/services/game_kit/rules/memory_timed_challenge.h"
#include "platform/preferences.h"
#include "features/arcade/hub/zoralune/zoralune_galaxy_backdrop.h"
#include "kit/ui/reduced_motion.h"
#include "kit/ui/screen_reader_hidden.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Lets QTest columns carry these types inside a QVariant. The macro specialises a Qt template, so
// it has to stand at global scope, outside the anonymous namespace below.
Q_DECLARE_METATYPE(MemoryResult)
Q_DECLARE_METATYPE(std::optional<MemoryHudData>)

namespace {

// Visibility is judged relative to root, so the answer does not depend on root itself being on
// screen. A hidden label and one that was never built give the same marker, which lets a table row
// expect absence with a plain string.
QString mhrText(QWidget *root, const QString &name)
{
    auto *label = root->findChild<QLabel *>(name);
    return label && label->isVisibleTo(root) ? label->text() : QStringLiteral("<absent>");
}

// A free board of `pairs` pairs found in `moves` moves.
MemoryResult mhrFree(int level, int pairs, int moves)
{
    // Accuracy comes out as pairs over moves, so 9 pairs in 10 moves is 0.9. The fixed 30 is the
    // time in seconds and is part of what gives the XP figure that rewardPillAndNote() pins.
    return MemoryResult::calculate(level, pairs, moves, 30);
}

// The callbacks capture this, so an object of this type must stay where it was built: after a move
// they would still count on the old one. The counters are declared before the overlay and so
// outlive it during destruction.
struct MhrOverlay
{
    int backs = 0;
    int nexts = 0;
    std::unique_ptr<MemoryResultsOverlay> overlay;

    MhrOverlay(const MemoryResult &result, bool canPlayNext = false, std::optional<QString> rewardLine = std::nullopt,
               std::optional<QString> note = std::nullopt,
               std::optional<ArcadeRewardSummaryController::Arguments> summary = std::nullopt)
    {
        // The 120 is the total that the default note prints as "Memory REVEZ earned: 120". The
        // reward pill takes its figure from the result instead.
        overlay = std::make_unique<MemoryResultsOverlay>(summary, result, rewardLine, note, MemoryProgressUpdate{120, 4},
                                                         canPlayNext, [this] { ++backs; }, [this] { ++nexts; });
        overlay->resize(600, 900);
        overlay->show();
    }
};

} // namespace

class MemoryHudResultsTest : public QObject
{
    Q_OBJECT

private:
    // One folder serves the whole run, so the preference file of one test is still there for the
    // next; that is why init() clears it. Being declared before m_prefs, the folder is removed
    // after the store is gone.
    QTemporaryDir m_dir;
    std::unique_ptr<Preferences> m_prefs;

private Q_SLOTS:
    void init()
    {
        // With motion reduced the results panel stands at full size at once, so the tests need not
        // wait for it to grow.
        ReducedMotion::setForTesting(true);
        m_prefs = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs.json")));
        m_prefs->clear();
    }
    void cleanup()
    {
        m_prefs.reset();
        // Passing nullopt lifts the override, which also undoes the false that
        // panelGrowsInUnlessMotionIsReduced() leaves behind.
        ReducedMotion::setForTesting(std::nullopt);
    }

    void starsTitlesAndSubtitles_data()
    {
        // The free rows sit close to the star limits: 13 of 20 is exactly 0.65 and earns two
        // stars, 16 of 25 is 0.64 and earns one. Level 20 swaps the title for the adventure one,
        // while its subtitle keeps the usual form.
        QTest::addColumn<MemoryResult>("result");
        QTest::addColumn<int>("stars");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("label");
        QTest::newRow("accuracy 0.9") << mhrFree(3, 9, 10) << 3 << "Brilliant matching!" << "Level 3 complete"
                                      << "3 out of 3 stars for accuracy";
        QTest::newRow("accuracy 0.65") << mhrFree(3, 13, 20) << 2 << "Brilliant matching!" << "Level 3 complete"
                                       << "2 out of 3 stars for accuracy";
        QTest::newRow("accuracy 0.64") << mhrFree(3, 16, 25) << 1 << "Brilliant matching!" << "Level 3 complete"
                                       << "1 out of 3 stars for accuracy";
        QTest::newRow("level 20") << mhrFree(20, 32, 32) << 3 << "Adventure complete!" << "Level 20 complete"
                                  << "3 out of 3 stars for accuracy";
        // Two pairs in three moves: two thirds accurate, one timed star.
        QTest::newRow("timed one star")
            << mhrFree(1, 2, 3).withChallenge(1, 5000, 1, MemoryTimedChallenge::kVersion3) << 1
            << "Try the time and accuracy targets again" << "Challenge 1 · target 28.0s · 80% accuracy"
            << "1 out of 3 stars for time and accuracy";
        // The step supplies its own pair count, used below for both pairs and moves. Accuracy is
        // then 1.0 whatever that count is, and the row needs no copy of the board size.
        const MemoryTimedChallenge step13(MemoryTimedChallenge::kVersion3, 13, 2);
        QTest::newRow("v3 step 13 phase 2")
            << mhrFree(1, step13.pairs(), step13.pairs()).withChallenge(13, 20000, 2, MemoryTimedChallenge::kVersion3) << 3
            << "Timed challenge passed!" << "Challenge 13 · target 68.4s · 80% accuracy"
            << "3 out of 3 stars for time and accuracy";
    }
    // Timed boards are rated by other limits than free ones. 2 pairs in 3 moves is about 0.67,
    // above the 0.65 that earns a free board two stars, yet it misses the 80% target and gets one
    // star.
    void starsTitlesAndSubtitles()
    {
        QFETCH(MemoryResult, result);
        QFETCH(int, stars);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(QString, label);
        MhrOverlay shown(result);
        QCOMPARE(shown.overlay->stars(), stars);
        QCOMPARE(mhrText(shown.overlay.get(), "memory-results-title"), title);
        QCOMPARE(mhrText(shown.overlay.get(), "memory-results-subtitle"), subtitle);
        // The row's accessible name puts the rating in words, and its ending tells a free board
        // ("for accuracy") from a timed one ("for time and accuracy").
        auto *row = shown.overlay->findChild<MemoryResultStars *>();
        QVERIFY(row);
        QCOMPARE(row->accessibleName(), label);
    }

    // The rows rank three sources. With nothing passed in, the pill shows the result's XP and the
    // note shows the progress total; texts passed in replace both; a reward summary hides both
    // even when texts are given.
    void rewardPillAndNote_data()
    {
        QTest::addColumn<std::optional<QString>>("rewardLine");
        QTest::addColumn<std::optional<QString>>("note");
        QTest::addColumn<bool>("summary");
        QTest::addColumn<QString>("pill");
        QTest::addColumn<QString>("noteShown");
        const std::optional<QString> none;
        QTest::newRow("defaults") << none << none << false << "+42 REVEZ" << "Memory REVEZ earned: 120";
        QTest::newRow("given") << std::optional<QString>("Practice completed") << std::optional<QString>("Offline practice.")
                               << false << "Practice completed" << "Offline practice.";
        QTest::newRow("summary wins") << std::optional<QString>("Practice completed")
                                      << std::optional<QString>("Offline practice.") << true << "<absent>" << "<absent>";
    }
    void rewardPillAndNote()
    {
        QFETCH(std::optional<QString>, rewardLine);
        QFETCH(std::optional<QString>, note);
        QFETCH(bool, summary);
        QFETCH(QString, pill);
        QFETCH(QString, noteShown);
        // Level 2, 4 pairs in 8 moves within 30 s: 42 XP.
        const MemoryResult result = mhrFree(2, 4, 8);
        // Pins the score first, so a change in the XP sums fails here and not as a puzzling
        // mismatch in the "+42 REVEZ" pill.
        QCOMPARE(result.xpGained(), 42);
        std::optional<ArcadeRewardSummaryController::Arguments> arguments;
        // The optional stays empty unless the row asks for a summary. emplace() has to come before
        // the field writes, as writing through an empty optional is undefined.
        if (summary) {
            arguments.emplace();
            arguments->roundKey = QStringLiteral("amy:memory_3_1");
            arguments->xpAwarded = 10;
            arguments->revezAwardedUnits = 1000;
        }
        MhrOverlay shown(result, false, rewardLine, note, arguments);
        QCOMPARE(mhrText(shown.overlay.get(), "memory-results-reward"), pill);
        QCOMPARE(mhrText(shown.overlay.get(), "memory-results-note"), noteShown);
        QCOMPARE(shown.overlay->summary() != nullptr, summary);
    }

    // canPlayNext changes what the main button does, not just its text. Without it the main button
    // goes back and no separate back button is built; with it the main button moves on and a
    // second button takes over going back.
    void buttonsFollowCanPlayNext()
    {
        {
            // The inner scope destroys this overlay before the next one is shown, and each
            // MhrOverlay starts from its own zero counters.
            MhrOverlay shown(mhrFree(3, 4, 4), false);
            auto *main = shown.overlay->findChild<QPushButton *>("memory-results-main");
            QCOMPARE(main->text(), QStringLiteral("Back to levels"));
            QVERIFY(!shown.overlay->findChild<QPushButton *>("memory-results-back"));
            QCOMPARE(mhrText(shown.overlay.get(), "memory-results-next-line"), QStringLiteral("Come back and beat your best!"));
            QTest::mouseClick(main, Qt::LeftButton);
            QCOMPARE(shown.backs, 1);
            // Checking the other counter as well proves that the click went to the back callback
            // alone.
            QCOMPARE(shown.nexts, 0);
        }
        MhrOverlay shown(mhrFree(3, 4, 4), true);
        auto *main = shown.overlay->findChild<QPushButton *>("memory-results-main");
        QCOMPARE(main->text(), QStringLiteral("Next level"));
        QCOMPARE(mhrText(shown.overlay.get(), "memory-results-next-line"), QStringLiteral("Level 4 is ready for you!"));
        QTest::mouseClick(main, Qt::LeftButton);
        QCOMPARE(shown.nexts, 1);
        QTest::mouseClick(shown.overlay->findChild<QPushButton *>("memory-results-back"), Qt::LeftButton);
        QCOMPARE(shown.backs, 1);
    }

    void accuracyRoundsHalvesAwayFromZero()
    {
        // Both values are exact in binary, so 87.5 and 12.5 are true halves. 12.5 is the telling
        // case: rounding halves to even would give 12, while 87.5 becomes 88 under either rule.
        QCOMPARE(MemoryResultsOverlay::accuracyText(0.875), QStringLiteral("88%"));
        QCOMPARE(MemoryResultsOverlay::accuracyText(0.125), QStringLiteral("13%"));
        // 7 pairs in 8 moves reads 88% on the chip.
        MhrOverlay shown(mhrFree(3, 7, 8));
        QCOMPARE(shown.overlay->findChild<MemoryStat *>("memory-results-accuracy")->value(), QStringLiteral("88%"));
    }

    void panelGrowsInUnlessMotionIsReduced()
    {
        {
            MhrOverlay still(mhrFree(3, 4, 4));
            QCOMPARE(still.overlay->panelScale(), 1.0);
        }
        // An explicit false forces motion on for the second overlay, whereas nullopt would merely
        // drop the override.
        ReducedMotion::setForTesting(false);
        MhrOverlay moving(mhrFree(3, 4, 4));
        // Read straight after the overlay is shown, before the test runs its own event loop, so
        // the growth is still under way. The next line then gives the animation up to five seconds
        // to land on full size.
        QVERIFY(moving.overlay->panelScale() < 1.0);
        QTRY_COMPARE_WITH_TIMEOUT(moving.overlay->panelScale(), 1.0, 5000);
    }

    void phaseChips_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("phase");
        QTest::addColumn<bool>("afrikaans");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QStringList>("cards");
        // At challenge 1 version 3 adds one pair per phase (4, 6, 8 cards), while version 1 stays
        // at 12 cards. The Afrikaans row repeats the version 3 counts, so a difference there can
        // come from the wording alone.
        QTest::newRow("v3") << MemoryTimedChallenge::kVersion3 << 2 << false << QStringList{"Phase 1", "Phase 2", "Phase 3"}
                            << QStringList{"4 cards", "6 cards", "8 cards"};
        QTest::newRow("v1") << MemoryTimedChallenge::kVersion1 << 1 << false << QStringList{"Phase 1", "Phase 2", "Phase 3"}
                            << QStringList{"12 cards", "12 cards", "12 cards"};
        QTest::newRow("Afrikaans") << MemoryTimedChallenge::kVersion3 << 1 << true << QStringList{"Fase 1", "Fase 2", "Fase 3"}
                                   << QStringList{"4 kaarte", "6 kaarte", "8 kaarte"};
    }
    void phaseChips()
    {
        QFETCH(QString, version);
        QFETCH(int, phase);
        QFETCH(bool, afrikaans);
        QFETCH(QStringList, titles);
        QFETCH(QStringList, cards);
        // The widget is given one phase but shows three, so the card counts of the other two have
        // to follow from the same version and challenge number.
        MemoryPhaseProgress chips(MemoryTimedChallenge(version, 1, phase), afrikaans);
        chips.resize(500, 80);
        chips.show();
        // Phases count from 1 in the object names and in the challenge, the expected lists from 0,
        // hence the i - 1 below.
        for (int i = 1; i <= 3; ++i) {
            auto *chip = chips.findChild<MemoryPhaseChip *>(QStringLiteral("memory-phase-preview-%1").arg(i));
            QVERIFY(chip);
            QCOMPARE(chip->title(), titles.at(i - 1));
            QCOMPARE(chip->cardsText(), cards.at(i - 1));
            QCOMPARE(chip->current(), i == phase);
            // The chip's own phase is filled purple, the others lilac.
            const QColor corner = chip->grab().toImage().pixelColor(chip->width() / 2, 3);
            // The sample lies at the middle of the top edge, three pixels down. That spot has to
            // stay plain fill: text or a thicker border there would break the comparison.
            QCOMPARE(corner.rgb(),
                     i == phase ? QColor::fromRgba(MemoryColour::purple).rgb()
                                : QColor::fromRgba(MemoryColour::lilac).rgb());
        }
    }

    void audioButtonsFollowTheController()
    {
        // Stored before the controller exists. Effects get no stored value, so the checks below
        // also show that they default to on.
        m_prefs->setBool(QStringLiteral("memory.audio.music"), false);
        // The buttons work through a pointer to the controller, so it is declared first and
        // outlives them. Until load() has finished both buttons stay disabled.
        MemoryAudioController audio(silentAudioService(), m_prefs.get());
        MemoryAudioButtons buttons(&audio);
        QVERIFY(!buttons.musicButton()->isEnabled());
        QVERIFY(!buttons.effectsButton()->isEnabled());
        awaitTask(audio.load());
        QVERIFY(buttons.musicButton()->isEnabled());
        // The tool tip names what a click will do, so music that is off reads "Turn music on";
        // active() reports the present state.
        QCOMPARE(buttons.musicButton()->toolTip(), QStringLiteral("Turn music on"));
        QVERIFY(!buttons.musicButton()->active());
        QCOMPARE(buttons.effectsButton()->toolTip(), QStringLiteral("Turn sound effects off"));
        QVERIFY(buttons.effectsButton()->active());
        QTest::mouseClick(buttons.musicButton(), Qt::LeftButton);
        // The switch may finish after the click returns, so the test waits for it. Once it shows,
        // the stored value, the tool tip and the accessible name must already agree, as they are
        // read without a further wait.
        QTRY_VERIFY(audio.musicEnabled());
        QCOMPARE(m_prefs->getBool(QStringLiteral("memory.audio.music")), std::optional<bool>(true));
        QCOMPARE(buttons.musicButton()->toolTip(), QStringLiteral("Turn music off"));
        QCOMPARE(buttons.musicButton()->accessibleName(), QStringLiteral("Turn music off"));
        // Closing may finish later than the call, so the test waits for it before the controller
        // and the buttons go out of scope.
        const SharedResult<> closed = audio.close();
        QTRY_VERIFY(closed.isDone());
    }

    void hudFigures_data()
    {
        QTest::addColumn<std::optional<MemoryHudData>>("data");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("practice");
        QTest::addColumn<bool>("rewardAtFinish");
        QTest::addColumn<QStringList>("shown"); // time, moves, pairs, prompt, reward
        QTest::addColumn<double>("bar");
        // The mode travels as a plain int, which QTest can store without a registered type;
        // hudFigures() casts it back.
        const int pictures = int(MemoryCardMode::pictures);
        const int letters = int(MemoryCardMode::letters);
        const std::optional<MemoryHudData> none;
        // Without data the overlay has to supply its own zeros, and 0 pairs out of 0 must give an
        // empty bar.
        QTest::newRow("before data") << none << pictures << false << false
                                     << QStringList{"0:00", "0", "0/0", "Find a matching picture", "0 REVEZ"} << 0.0;
        QTest::newRow("letters") << none << letters << false << false
                                 << QStringList{"0:00", "0", "0/0", "Find the same letter", "0 REVEZ"} << 0.0;
        // The fifth field is the preview time left. 2.4 seconds shows as 3s, so it is rounded up,
        // and the peek prompt takes the place of the matching hint.
        QTest::newRow("preview") << std::optional(MemoryHudData{0, 0, 0, 4, 2.4, 0}) << pictures << false << false
                                 << QStringList{"0:00", "0", "0/4", "Take a peek! 3s", "0 REVEZ"} << 0.0;
        // 90 seconds reads 1:30. With 4 of 4 pairs found the closing prompt replaces the letters
        // hint and the bar is full.
        QTest::newRow("last pair") << std::optional(MemoryHudData{90, 6, 4, 4, 0, 42}) << letters << false << false
                                   << QStringList{"1:30", "6", "4/4", "You found every pair!", "42 REVEZ"} << 1.0;
        // Minutes run past 60 with no hours part: 3725 = 62 * 60 + 5 gives 62:05. Two of eight
        // pairs fill a quarter of the bar.
        QTest::newRow("long") << std::optional(MemoryHudData{3725, 12, 2, 8, 0, 0}) << pictures << false << false
                              << QStringList{"62:05", "12", "2/8", "Find a matching picture", "0 REVEZ"} << 0.25;
        // Both flags are on here, and the practice text takes precedence over the promise of a
        // reward.
        QTest::newRow("practice wins") << std::optional(MemoryHudData{7, 1, 0, 8, 0, 0}) << pictures << true << true
                                       << QStringList{"0:07", "1", "0/8", "Find a matching picture", "Practice"} << 0.0;
        QTest::newRow("reward at finish") << std::optional(MemoryHudData{7, 1, 0, 8, 0, 0}) << pictures << false << true
                                          << QStringList{"0:07", "1", "0/8", "Find a matching picture", "Reward at finish"} << 0.0;
    }
    void hudFigures()
    {
        QFETCH(std::optional<MemoryHudData>, data);
        QFETCH(int, mode);
        QFETCH(bool, practice);
        QFETCH(bool, rewardAtFinish);
        QFETCH(QStringList, shown);
        QFETCH(double, bar);
        // Declared before the overlay, so that the notifier outlives the widget that listens to
        // it.
        MemoryHudNotifier hud;
        MemoryHudOverlay overlay(&hud, {}, 3, nullptr, MemoryCardMode(mode), rewardAtFinish, practice, false);
        overlay.resize(700, 220);
        overlay.show();
        // The data arrives after the overlay is shown, so these rows also check that the labels
        // follow the notifier and are not just filled in at construction.
        if (data)
            hud.setValue(*data);
        const QStringList names{"memory-hud-time", "memory-hud-moves", "memory-hud-pairs", "memory-hud-prompt", "memory-hud-reward"};
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(mhrText(&overlay, names.at(i)), shown.at(i));
        // QCOMPARE on doubles is fuzzy but relative to the values, so the 0.0 rows still need an
        // exact zero.
        QCOMPARE(overlay.progressBar()->fraction(), bar);
    }

    void lookPieces()
    {
        // Built without a parent: the backdrop places the label inside its galaxy widget, and Qt's
        // parent ownership then frees it with the backdrop.
        auto *content = new QLabel(QStringLiteral("inside"));
        MemoryBackdrop backdrop(content);
        backdrop.resize(400, 300);
        backdrop.show();
        QVERIFY(backdrop.galaxy());
        QVERIFY(backdrop.galaxy()->isAncestorOf(content));
        // The backdrop's text colour has to reach content that it did not create.
        QCOMPARE(content->palette().color(QPalette::WindowText), QColor::fromRgba(MemoryColour::darkPurple));

        int presses = 0;
        // A button without a callback comes out disabled, as checked below, yet it must keep the
        // same minimum size of 48 as a working one.
        MemoryIconButton idle(memory_look::Icon::back, QStringLiteral("Back"));
        MemoryIconButton active(memory_look::Icon::musicNote, QStringLiteral("Turn music off"), [&presses] { ++presses; }, true);
        for (MemoryIconButton *button : {&idle, &active}) {
            button->show();
            QVERIFY(button->width() >= 48 && button->height() >= 48);
        }
        QVERIFY(!idle.isEnabled());
        QCOMPARE(active.accessibleName(), QStringLiteral("Turn music off"));
        QCOMPARE(active.grab().toImage().pixelColor(active.width() / 2, 4).rgb(),
                 QColor::fromRgba(MemoryColour::purple).rgb());
        // Passes a callback but leaves out the active flag, to show that the purple ground comes
        // from the flag and not from having something to call.
        MemoryIconButton quiet(memory_look::Icon::back, QStringLiteral("Back"), [] {});
        quiet.show();
        QCOMPARE(quiet.grab().toImage().pixelColor(quiet.width() / 2, 4).rgb(), QColor(Qt::white).rgb());
        QTest::mouseClick(&active, Qt::LeftButton);
        QCOMPARE(presses, 1);

        MemoryPlayButton play(QStringLiteral("Next level"), [] {});
        play.show();
        QVERIFY(play.height() >= 56);

        // Rur on the results panel is decoration only.
        MhrOverlay shown(mhrFree(3, 4, 4));
        QVERIFY(isHiddenFromScreenReaders(shown.overlay->findChild<QLabel *>(QStringLiteral("memory-results-rur"))));
    }

    void hudHeaderAndBack()
    {
        int backs = 0;
        // A null notifier is accepted: the title, the level and the back button do not depend on
        // any figures having arrived.
        MemoryHudOverlay full(nullptr, [&backs] { ++backs; }, 7, nullptr, MemoryCardMode::pictures, false, false, false);
        full.show();
        QCOMPARE(mhrText(&full, "memory-hud-title"), QStringLiteral("MEMORY MATCH"));
        QCOMPARE(mhrText(&full, "memory-hud-level"), QStringLiteral("Level 7"));
        QCOMPARE(full.backButton()->toolTip(), QStringLiteral("Save and return to levels"));
        QVERIFY(!full.backButton()->active());
        QTest::mouseClick(full.backButton(), Qt::LeftButton);
        QCOMPARE(backs, 1);
        QCOMPARE(full.progressBar()->height(), 8);

        // The last argument selects the compact form, which drops the title, keeps the level and
        // halves the progress bar from 8 to 4 pixels.
        MemoryHudOverlay compact(nullptr, [] {}, 2, nullptr, MemoryCardMode::pictures, false, false, true);
        compact.show();
        QCOMPARE(mhrText(&compact, "memory-hud-title"), QStringLiteral("<absent>"));
        QCOMPARE(mhrText(&compact, "memory-hud-level"), QStringLiteral("Level 2"));
        QCOMPARE(compact.progressBar()->height(), 4);
    }
};

// The Q_OBJECT class is defined in a .cpp file, so the moc output has to be included here, after
// the class.
KESTROVA_WIDGET_TEST_MAIN(MemoryHudResultsTest)

#include "memory_hud_results_test.moc"
