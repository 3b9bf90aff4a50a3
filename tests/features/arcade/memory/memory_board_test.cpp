/*
 * Drives a whole memory board through a real widget and checks its phases, saves, results and HUD,
 * after first trying the state machine on its own. Board is the shared fixture: it builds a
 * MemoryGame, hands it to a GameLoopWidget and records the game's callbacks in counters and lists.
 * Time moves only when a test advances the manual clock, by whole frames or by milliseconds, so
 * phase changes can be pinned to an exact frame. Tests that play normally first run the preview
 * until the phase is ready, then tap cards with simulated mouse clicks. Restored boards come up
 * ready or completed without a preview.
 */
#include "manual_clock.h"
#include "test_environment.h"

#include "core/app_exception.h"
#include "core/kestrova_application.h"
#include "features/arcade/memory/memory_card.h"
#include "features/arcade/memory/memory_game.h"
#include "features/arcade/memory/memory_state_machine.h"
#include "features/services/game_kit/engine/game_loop_widget.h"

#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <cmath>
#include <memory>

using std::chrono::microseconds;

namespace {

// The unit of all frame counts here. One frame adds 0.016667 s of play, so 60 frames make a second
// and 180 just pass 3.0 s.
const microseconds kBoardFrame = GameLoopWidget::kFrameInterval;

// One memory board on a real surface, its frames stepped by a manual clock.
struct Board
{
    // Declared before the widget and so destroyed after it: the widget and the game's timers both
    // use this clock.
    ManualClock clock;
    std::unique_ptr<GameLoopWidget> widget;
    // Not owned. The widget holds the game, and this pointer is kept for reading its state.
    MemoryGame *game = nullptr;
    QList<OrderedJsonObject> checkpoints;
    QList<MemoryResult> results;
    int flips = 0;
    int matches = 0;
    int misses = 0;

    // Builds, shows and lays out an 800 x 600 board. The callbacks capture this, so they are valid
    // only while the Board stays at the address where it was built. The level always decides the
    // config, replacing any that the caller put into the options, while seed, symbols, resume and
    // board pass through.
    explicit Board(MemoryGame::Options options = {}, int level = 1)
    {
        options.config = MemoryLevelConfig::forLevel(level);
        // A fixed seed keeps the dealt layout the same from run to run. A seed set by the caller,
        // such as 43 in sameSeedSameBoard, is kept.
        if (!options.seed)
            options.seed = 42;
        options.timers = &clock;
        options.onFlip = [this] { ++flips; };
        options.onMatch = [this] { ++matches; };
        options.onMiss = [this] { ++misses; };
        options.onCheckpoint = [this](const OrderedJsonObject &snapshot) { checkpoints.append(snapshot); };
        options.onCompleted = [this](const MemoryResult &result) { results.append(result); };
        auto made = std::make_unique<MemoryGame>(std::move(options));
        // Taken before the move below, after which made is empty.
        game = made.get();
        widget = std::make_unique<GameLoopWidget>(std::move(made), clock);
        widget->resize(800, 600);
        widget->show();
        clock.settle();
    }

    static MemoryGame::Options letters()
    {
        MemoryGame::Options options;
        options.cardMode = MemoryCardMode::letters;
        return options;
    }

    void frames(int count) { clock.advance(kBoardFrame * count); }
    // Frames until the phase is `phase` (at most five seconds of them).
    bool framesUntil(GamePhase phase)
    {
        // Checks the phase before each step, so it stops on the very frame that brings the phase
        // and runs no frame if the phase is already there. The limit of 300 frames turns a phase
        // that never comes into a failed check instead of an endless loop.
        for (int i = 0; i < 300 && game->phase() != phase; ++i)
            frames(1);
        return game->phase() == phase;
    }
    // QVERIFY in a helper records the failure and returns from the helper only; the test slot that
    // called it carries on.
    void playPreview() { QVERIFY(framesUntil(GamePhase::ready)); }

    // Clicks where the card lies at this moment, so the position has to be read again after a
    // resize. No frame is advanced: a card that was tapped is still turning when this returns.
    void tap(int position)
    {
        const QPointF centre = game->cards().at(position)->position();
        QTest::mouseClick(widget.get(), Qt::LeftButton, {}, centre.toPoint());
        clock.settle();
    }
    // The position of the other card of `position`'s pair, or of a card of another pair.
    int partnerOf(int position, bool samePair) const
    {
        // Returns the lowest position that fits. With the keys 0, 1, 0, 1, position 0 gives 2 for
        // the same pair and 1 for another pair. The result is -1 if nothing fits, which must not
        // reach tap(), since at() needs a valid index.
        const QList<MemoryCard *> &cards = game->cards();
        for (int i = 0; i < cards.size(); ++i) {
            if (i != position && (cards.at(i)->pairKey() == cards.at(position)->pairKey()) == samePair)
                return i;
        }
        return -1;
    }
    QStringList layoutKeys() const
    {
        QStringList keys;
        for (const MemoryCard *card : game->cards())
            keys << card->pairKey();
        return keys;
    }
};

// Keeps the order of the entries, so comparing the result with a list checks the order of the
// saved keys as well as their names.
QStringList keysOf(const OrderedJsonObject &json)
{
    QStringList keys;
    for (const auto &[key, value] : json.entries())
        keys << key;
    return keys;
}

} // namespace

class MemoryBoardTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void transitions()
    {
        using P = GamePhase;
        const QList<P> all = {P::initializing, P::preview, P::ready, P::flippingFirst,
                              P::flippingSecond, P::resolvingMatch, P::locked, P::completed};
        // The steps that bring a new machine to each phase. Each step must itself be allowed by
        // the table below, so a change to the allowed moves may need another way here.
        const QMap<P, QList<P>> ways = {
            {P::initializing, {}},
            {P::preview, {P::preview}},
            {P::ready, {P::preview, P::ready}},
            {P::flippingFirst, {P::preview, P::ready, P::flippingFirst}},
            {P::flippingSecond, {P::preview, P::ready, P::flippingSecond}},
            {P::resolvingMatch, {P::preview, P::ready, P::flippingSecond, P::resolvingMatch}},
            {P::locked, {P::locked}},
            {P::completed, {P::preview, P::ready, P::completed}},
        };
        // The moves the machine must accept, besides staying in the same phase. They are 20 in
        // all; with the 8 moves to itself, 28 of the 64 pairs pass and the other 36 must throw.
        const QMap<P, QList<P>> allowed = {
            {P::initializing, {P::preview, P::locked}},
            {P::preview, {P::ready, P::locked}},
            {P::ready, {P::flippingFirst, P::flippingSecond, P::locked, P::completed}},
            {P::flippingFirst, {P::ready, P::flippingSecond, P::locked}},
            {P::flippingSecond, {P::resolvingMatch, P::locked}},
            {P::resolvingMatch, {P::ready, P::locked, P::completed}},
            {P::locked, {P::ready, P::flippingFirst, P::resolvingMatch, P::completed}},
            {P::completed, {}},
        };
        for (const P from : all) {
            for (const P to : all) {
                // A new machine for each pair, since an accepted move would leave the next pair
                // starting from the wrong phase.
                MemoryStateMachine machine;
                for (const P step : ways.value(from))
                    machine.transition(step);
                QCOMPARE(machine.phase(), from);
                const bool expected = from == to || allowed.value(from).contains(to);
                try {
                    machine.transition(to);
                    QVERIFY2(expected, qPrintable(game_phase::text(from) + " -> " + game_phase::text(to)));
                    QCOMPARE(machine.phase(), to);
                } catch (const StateError &error) {
                    QVERIFY2(!expected, qPrintable(game_phase::text(from) + " -> " + game_phase::text(to)));
                    QCOMPARE(error.message(), QStringLiteral("Invalid transition: ") + game_phase::text(from)
                                                  + QStringLiteral(" -> ") + game_phase::text(to));
                    // A refused move must leave the phase as it was.
                    QCOMPARE(machine.phase(), from);
                }
            }
        }
        QCOMPARE(game_phase::text(P::flippingFirst), QStringLiteral("GamePhase.flippingFirst"));
    }

    void invalidSymbols_data()
    {
        // Level 1 has two pairs and so needs exactly two different symbols. Each row breaks that
        // in one way. Qt Test runs the slot of the same name without _data once for each row.
        QTest::addColumn<QStringList>("symbols");
        QTest::newRow("repeated") << QStringList({"A", "A"});
        QTest::newRow("too few") << QStringList({"A"});
        QTest::newRow("too many") << QStringList({"A", "B", "C"});
    }

    void invalidSymbols()
    {
        QFETCH(QStringList, symbols);
        MemoryGame::Options options;
        options.symbols = symbols;
        Board board(options);
        // Bad symbols show up as the widget's load error, not as an exception in the test. The
        // game is then left with no cards and nothing to save.
        QCOMPARE(board.widget->loadError(), QStringLiteral("Invalid memory symbols"));
        QVERIFY(board.game->cards().isEmpty());
        QVERIFY(!board.game->snapshot());
        QVERIFY(board.checkpoints.isEmpty());
    }

    void freshBoardAndPreview()
    {
        MemoryGame::Options options;
        options.symbols = QStringList({"Sun", "Moon"});
        Board board(options);
        QVERIFY(board.widget->isLoaded());
        QCOMPARE(board.game->phase(), GamePhase::preview);
        QCOMPARE(board.game->cards().size(), 4);
        QCOMPARE(board.game->cards().first()->priority(), 40);
        QVERIFY(board.game->cards().first()->pairKey().startsWith(QLatin1String("content_")));
        // Saved once before the first frame: the fresh board.
        QCOMPARE(board.checkpoints.size(), 1);
        const OrderedJsonObject saved = board.checkpoints.first();
        // An ordinary board saves no reward_turns; that key appears only in the reward board of
        // restore().
        QCOMPARE(keysOf(saved), QStringList({"level", "card_mode", "seed", "moves", "elapsed", "matched"}));
        QCOMPARE(saved.value("moves").toInt(), 0);
        QCOMPARE(saved.value("elapsed").toDouble(), 0.0);
        QCOMPARE(saved.value("matched").toList(), QVariantList());
        for (const MemoryCard *card : board.game->cards())
            QCOMPARE(card->flipProgress(), 1.0);

        // 179 frames are 2.98 s; the 180th reaches 3.0 s and starts the turn down.
        board.frames(179);
        QCOMPARE(board.game->phase(), GamePhase::preview);
        QCOMPARE(board.game->hud()->value().previewSecondsLeft > 0, true);
        board.frames(1);
        // The cards turn down in the locked phase. The board becomes ready only once they are all
        // down, which is why elapsed ends above 3.0.
        QCOMPARE(board.game->phase(), GamePhase::locked);
        QVERIFY(board.game->elapsed() >= 3.0);
        QVERIFY(board.framesUntil(GamePhase::ready));
        QVERIFY(board.game->elapsed() > 3.0);
        QCOMPARE(board.game->hud()->value().previewSecondsLeft, 0.0);
        for (const MemoryCard *card : board.game->cards())
            QCOMPARE(card->flipProgress(), 0.0);
        // Turning down after the preview is not a player's flip and must not be reported as one.
        QCOMPARE(board.flips, 0);
    }

    void refusedTaps_data()
    {
        QTest::addColumn<QString>("when");
        QTest::newRow("during the preview") << QStringLiteral("preview");
        QTest::newRow("while the cards turn down") << QStringLiteral("turning down");
        QTest::newRow("in the pause after a miss") << QStringLiteral("pause");
        QTest::newRow("on a matched card") << QStringLiteral("matched");
        QTest::newRow("the same card twice") << QStringLiteral("same card");
    }

    // Brings the board into the state named by the row, notes everything a tap could change, taps,
    // and compares. As tap() advances no frame, the flip progress must stay exactly the same.
    void refusedTaps()
    {
        QFETCH(QString, when);
        Board board(Board::letters(), 3); // 3 x 4
        int target = 0;
        if (when == QLatin1String("preview")) {
            board.frames(10);
        } else if (when == QLatin1String("turning down")) {
            QVERIFY(board.framesUntil(GamePhase::locked));
        } else if (when == QLatin1String("pause")) {
            board.playPreview();
            board.tap(0);
            board.tap(board.partnerOf(0, false));
            QVERIFY(board.framesUntil(GamePhase::resolvingMatch));
            QCOMPARE(board.misses, 1);
            // A face-down card that took no part in the miss. It could be turned if the phase were
            // ready, so it is the pause that refuses the tap.
            target = board.partnerOf(0, true);
        } else if (when == QLatin1String("matched")) {
            board.playPreview();
            board.tap(0);
            board.tap(board.partnerOf(0, true));
            QVERIFY(board.framesUntil(GamePhase::ready));
            QCOMPARE(board.matches, 1);
        } else {
            board.playPreview();
            // The target stays 0, so the tap below hits the card that is already turning up.
            board.tap(0);
        }
        const GamePhase phase = board.game->phase();
        const int moves = board.game->moves();
        const int flips = board.flips;
        const int effects = board.game->cards().at(target)->effectCount();
        const double progress = board.game->cards().at(target)->flipProgress();
        board.tap(target);
        QCOMPARE(board.game->phase(), phase);
        QCOMPARE(board.game->moves(), moves);
        QCOMPARE(board.flips, flips);
        QCOMPARE(board.game->cards().at(target)->effectCount(), effects); // not even the bump
        QCOMPARE(board.game->cards().at(target)->flipProgress(), progress);
    }

    void quickSecondTapCountsOneMove()
    {
        Board board(Board::letters(), 3);
        board.playPreview();
        const int partner = board.partnerOf(0, true);
        board.tap(0);
        QCOMPARE(board.game->phase(), GamePhase::flippingFirst);
        QVERIFY(board.game->cards().at(0)->isFlipping());
        // The second tap comes while the first card is still turning. It must be accepted, and the
        // move is counted here, at the second card, not when the pair is compared.
        board.tap(partner);
        QCOMPARE(board.game->phase(), GamePhase::flippingSecond);
        QCOMPARE(board.game->moves(), 1);
        QCOMPARE(board.flips, 2);
        QCOMPARE(board.matches, 0); // compared once the second card is up
        QVERIFY(board.framesUntil(GamePhase::ready));
        QCOMPARE(board.matches, 1);
        QCOMPARE(board.game->matchedPairs(), 1);
        QCOMPARE(board.game->moves(), 1);
    }

    void missTurnsBackAndSaves()
    {
        Board board(Board::letters(), 3);
        board.playPreview();
        const int other = board.partnerOf(0, false);
        board.tap(0);
        board.tap(other);
        QVERIFY(board.framesUntil(GamePhase::resolvingMatch));
        // Counted before the pause ends, so that the check below sees exactly one save for the
        // whole miss.
        const int saved = board.checkpoints.size();
        // Both cards stay up for the 240 ms pause.
        board.clock.advance(std::chrono::milliseconds(239));
        QCOMPARE(board.game->phase(), GamePhase::resolvingMatch);
        QCOMPARE(board.game->cards().at(0)->flipProgress(), 1.0);
        board.clock.advance(std::chrono::milliseconds(1));
        QCOMPARE(board.game->phase(), GamePhase::locked);
        // The phase is locked while both cards turn back, and ready once they are down.
        QVERIFY(board.framesUntil(GamePhase::ready));
        QCOMPARE(board.game->cards().at(0)->flipProgress(), 0.0);
        QCOMPARE(board.game->cards().at(other)->flipProgress(), 0.0);
        QCOMPARE(board.checkpoints.size(), saved + 1);
        QCOMPARE(board.checkpoints.last().value("moves").toInt(), 1);
    }

    void lastPairCompletesOnce()
    {
        MemoryGame::Options options;
        options.symbols = QStringList({"Sun", "Moon"});
        Board board(options);
        board.playPreview();
        board.tap(0);
        board.tap(board.partnerOf(0, true));
        QVERIFY(board.framesUntil(GamePhase::ready));
        // The first pair is matched, so a card that does not pair with position 0 belongs to the
        // last pair.
        const int rest = board.partnerOf(0, false);
        board.tap(rest);
        // Two frames leave the first card partly turned, so the last pair is also tapped in quick
        // succession.
        board.frames(2);
        board.tap(board.partnerOf(rest, true));
        QVERIFY(board.framesUntil(GamePhase::completed));
        QCOMPARE(board.matches, 2);
        QCOMPARE(board.checkpoints.last().value("matched").toList(), QVariantList({0, 1, 2, 3}));
        QCOMPARE(board.results.size(), 1);
        const MemoryResult &result = board.results.first();
        QCOMPARE(result.moves(), 2);
        QCOMPARE(result.pairs(), 2);
        // Whole seconds, rounded up: 4.1 s of play would be reported as 5.
        QCOMPARE(result.timeSeconds(), int(std::ceil(board.game->elapsed())));
        QCOMPARE(board.game->hud()->value().xp, result.xpGained());
        // Nothing moves on after completion.
        const double elapsed = board.game->elapsed();
        const int saved = board.checkpoints.size();
        // About 6.7 s of frames: time must stand still, and neither a save nor a second result may
        // follow.
        board.frames(400);
        QCOMPARE(board.game->elapsed(), elapsed);
        QCOMPARE(board.checkpoints.size(), saved);
        QCOMPARE(board.results.size(), 1);
    }

    void restore_data()
    {
        QTest::addColumn<QVariantMap>("resume");
        QTest::addColumn<bool>("issuedBoard");
        QTest::addColumn<int>("moves");
        QTest::addColumn<int>("pairs");
        QTest::addColumn<QString>("error");
        // Level 1 is a board of 2 x 2, so the valid positions are 0 to 3 and two pairs complete
        // it.
        const QVariantMap base{{"level", 1}, {"card_mode", "letters"}, {"seed", 42}, {"moves", 5}, {"elapsed", 2.5}};
        QVariantMap all = base;
        all.insert("matched", QVariantList({0, 1, 2, 3}));
        QTest::newRow("every pair matched") << all << false << 5 << 2 << QString();
        QVariantMap odd = base;
        // Only 0 and 1 count. The second 1 and 0 are repeats, 7 and -1 lie off the board, and
        // neither the text "2" nor 2.5 is taken as position 2. Two matched cards make one pair.
        odd.insert("matched", QVariantList({0, 1, 1, 0, 7, -1, "2", 2.5}));
        QTest::newRow("off-board and repeated positions skipped") << odd << false << 5 << 1 << QString();
        QVariantMap text = base;
        text.insert("moves", "9");
        text.insert("elapsed", QVariantList());
        QTest::newRow("moves and elapsed not numbers") << text << false << 0 << 0 << QString();
        QVariantMap reward = base;
        // With the board 0, 1, 0, 1, the turn (1, 0) is a miss and (0, 2) is a match. Replaying
        // them gives 2 moves and 1 pair, so the saved 5 moves and the matched list below must be
        // ignored.
        reward.insert("reward_turns", QVariantList({QVariantList({1, 0}), QVariantList({0, 2})}));
        reward.insert("matched", QVariantList({1, 3}));
        QTest::newRow("reward board: only the turns count") << reward << true << 2 << 1 << QString();
        QVariantMap badTurn = base;
        // Position 5 does not exist on four cards. The inner list is wrapped in a QVariant so that
        // it is nested as one turn and not taken for the outer list itself.
        badTurn.insert("reward_turns", QVariantList{QVariant(QVariantList{QVariant(0), QVariant(5)})});
        QTest::newRow("reward board: an illegal turn") << badTurn << true << 0 << 0
                                                       << QStringLiteral("Invalid saved board history.");
        QVariantMap badShape = base;
        // A turn with one position is refused for its shape, with a different message from a
        // well-formed turn that cannot be played.
        badShape.insert("reward_turns", QVariantList{QVariant(QVariantList{QVariant(0)})});
        QTest::newRow("reward board: not a pair") << badShape << true << 0 << 0 << QStringLiteral("Invalid saved move.");
    }

    void restore()
    {
        QFETCH(QVariantMap, resume);
        QFETCH(bool, issuedBoard);
        QFETCH(int, moves);
        QFETCH(int, pairs);
        QFETCH(QString, error);
        MemoryGame::Options options = Board::letters();
        options.resume = resume;
        if (issuedBoard)
            options.board = QList<int>({0, 1, 0, 1});
        Board board(options);
        if (!error.isEmpty()) {
            QCOMPARE(board.widget->loadError(), error);
            QVERIFY(!board.game->snapshot());
            return;
        }
        QCOMPARE(board.game->moves(), moves);
        QCOMPARE(board.game->matchedPairs(), pairs);
        // Loading a saved board does not save it again, not even when it completes at once.
        QVERIFY(board.checkpoints.isEmpty());
        if (pairs == 2) {
            // Completed at once, before any frame.
            QCOMPARE(board.results.size(), 1);
            QCOMPARE(board.game->phase(), GamePhase::completed);
            // The saved 2.5 s rounded up, as no frame has run.
            QCOMPARE(board.results.first().timeSeconds(), 3);
            return;
        }
        // A restored board skips the preview and waits for a tap, even when no pair was matched.
        QCOMPARE(board.game->phase(), GamePhase::ready);
        QVERIFY(board.results.isEmpty());
        int faceUp = 0;
        // Matched cards must lie fully face up from the start, without turning; the others count
        // as 0.
        for (const MemoryCard *card : board.game->cards())
            faceUp += card->flipProgress() == 1.0 ? 1 : 0;
        QCOMPARE(faceUp, 2 * pairs);
        if (issuedBoard) {
            QCOMPARE(board.game->cards().at(0)->isMatched(), true);
            QCOMPARE(board.game->cards().at(2)->isMatched(), true);
            QCOMPARE(board.game->rewardTurns(), QList<QList<int>>({{1, 0}, {0, 2}}));
            QCOMPARE(keysOf(*board.game->snapshot()),
                     QStringList({"level", "card_mode", "seed", "moves", "elapsed", "reward_turns", "matched"}));
        }
    }

    // The save document carries 12.4 s, and the first frame saves the time with that frame added.
    // The next ten frames must not save again.
    void restoredTimeCheckpointsOnFirstFrame()
    {
        MemoryGame::Options options = Board::letters();
        options.resume = QVariantMap{{"seed", 42}, {"card_mode", "letters"}, {"elapsed", 12.4}};
        Board board(options);
        QVERIFY(board.checkpoints.isEmpty());
        board.frames(1);
        QCOMPARE(board.checkpoints.size(), 1);
        QVERIFY(board.checkpoints.first().value("elapsed").toDouble() > 12.4);
        board.frames(10);
        QCOMPARE(board.checkpoints.size(), 1);
    }

    void cardModeOfTheResumeDocument()
    {
        MemoryGame::Options options = Board::letters();
        options.resume = QVariantMap{{"seed", 42}};
        // A resume document without a card mode means pictures, even though the options ask for
        // letters. The other resume documents here therefore name the mode themselves.
        QCOMPARE(MemoryGame(options).cardMode(), MemoryCardMode::pictures);
        options.resume = QVariantMap{{"card_mode", "letters"}};
        QCOMPARE(MemoryGame(options).cardMode(), MemoryCardMode::letters);
    }

    void sameSeedSameBoard()
    {
        Board first(Board::letters(), 8);
        Board second(Board::letters(), 8);
        QCOMPARE(first.layoutKeys(), second.layoutKeys());
        QCOMPARE(first.layoutKeys().size(), MemoryLevelConfig::forLevel(8).rows * MemoryLevelConfig::forLevel(8).columns);
        MemoryGame::Options other = Board::letters();
        other.seed = 43;
        Board third(other, 8);
        // Without this the test would also pass if the seed had no effect on the deal.
        QVERIFY(first.layoutKeys() != third.layoutKeys());
    }

    void hudTellsOnlyShownChanges()
    {
        Board board(Board::letters(), 3);
        board.playPreview();
        // Attached after the preview, so its notifications are not counted.
        QSignalSpy told(board.game->hud(), &MemoryHudNotifier::changed);
        board.frames(120); // two seconds
        // The clock changes on each of the 120 frames, but the HUD may tell only what changes on
        // screen. The range leaves room for where the seconds fall within the two seconds.
        QVERIFY2(told.size() >= 1 && told.size() <= 3, qPrintable(QString::number(told.size())));
        QCOMPARE(board.game->hud()->value().xp, 0);
        board.tap(0);
        board.tap(board.partnerOf(0, true));
        QVERIFY(board.framesUntil(GamePhase::ready));
        QVERIFY(board.game->hud()->value().xp > 0);
        QCOMPARE(board.game->hud()->value().matchedPairs, 1);
        QCOMPARE(board.game->hud()->value().moves, 1);
    }

    void removedDuringThePause()
    {
        Board board(Board::letters(), 3);
        board.playPreview();
        board.tap(0);
        board.tap(board.partnerOf(0, false));
        QVERIFY(board.framesUntil(GamePhase::resolvingMatch));
        const int saved = board.checkpoints.size();
        // Taken away while the timer of the 240 ms pause is still running. Two seconds later the
        // phase must be unchanged, nothing saved and no timer left on the clock.
        board.widget->removeGame();
        QVERIFY(!board.game->hud());
        board.clock.advance(std::chrono::seconds(2));
        QCOMPARE(board.game->phase(), GamePhase::resolvingMatch);
        QCOMPARE(board.checkpoints.size(), saved);
        QCOMPARE(board.clock.pendingTimers(), 0);
    }

    void pauseDoesNotCountPausedTime()
    {
        Board board(Board::letters(), 3);
        board.frames(30);
        const double before = board.game->elapsed();
        board.widget->pause();
        board.clock.advance(std::chrono::seconds(10));
        QCOMPARE(board.game->elapsed(), before);
        board.widget->resume();
        board.frames(1);
        // The first frame after resuming adds one frame's time, not the ten seconds spent paused.
        QVERIFY(std::abs(board.game->elapsed() - before - 0.016667) < 1e-6);
    }

    void resizeLaysOutAgain()
    {
        Board board(Board::letters(), 3);
        const QPointF before = board.game->cards().first()->position();
        board.widget->resize(400, 800);
        QVERIFY(board.game->cards().first()->position() != before);
        QCOMPARE(board.game->size(), QSizeF(400, 800));
    }
};

// The moc include after it is needed because the Q_OBJECT class is defined in a .cpp file, so no
// header brings in its meta-object code.
KESTROVA_WIDGET_TEST_MAIN(MemoryBoardTest)
#include "memory_board_test.moc"
