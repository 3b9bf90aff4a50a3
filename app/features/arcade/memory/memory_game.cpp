/*
 * Runs a memory board from loading to the final result. onLoad() builds the cards and then either
 * shows a preview or restores a saved state. From there taps drive the phase machine: each
 * accepted tap starts a coroutine that waits for the card to turn and then moves the phase on, and
 * a second card leads to resolveSelection(). Since the game may be removed during any wait, the
 * coroutines check the shared life flag or their token before touching the board again. The HUD
 * and the checkpoints are derived from the same counters and cards.
 */
#include "features/arcade/memory/memory_game.h"

#include "core/app_exception.h"
#include "core/error_zone.h"
#include "features/arcade/memory/board_layout_calculator.h"
#include "features/arcade/memory/burst_particles.h"
#include "features/arcade/memory/memory_card.h"
#include "features/arcade/memory/ticket_face_provider.h"
#include "core/utils/json_read.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

// A saved number; anything else (text, missing, not finite) reads as 0.
double boardSavedNumber(const QVariant &value)
{
    if (!isNumberVariant(value))
        return 0;
    const double number = value.toDouble();
    return std::isfinite(number) ? number : 0;
}

std::optional<int> boardSavedPosition(const QVariant &value)
{
    if (!isNumberVariant(value))
        return std::nullopt;
    // Only whole numbers pass: 3.0 gives 3, while 3.5 is dropped, not rounded. The limit of 1e9
    // keeps the cast within int. Negative values get through and are skipped by restore().
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number || std::abs(number) > 1e9)
        return std::nullopt;
    return int(number);
}

} // namespace

MemoryGame::MemoryGame(Options options)
    : m_options(std::move(options)), m_cardMode(m_options.cardMode), m_hud(std::make_unique<MemoryHudNotifier>()),
      m_random(m_options.seed)
{
    // A resumed game keeps the card mode it was saved with, whatever the options say.
    if (m_options.resume)
        m_cardMode = memory_card_mode::fromValue(m_options.resume->value(QStringLiteral("card_mode")));
    if (!m_options.timers)
        m_options.timers = &TimerFactory::system();
}

MemoryGame::~MemoryGame()
{
    // Coroutines hold their own pointer to this flag, so they can still read it after the game has
    // been destroyed.
    m_life->gone = true;
}

QCoro::Task<> MemoryGame::onLoad()
{
    // This copy has to be taken before the first wait; afterwards `this` may no longer exist.
    const std::shared_ptr<Life> life = m_life;
    const MemoryLevelConfig &config = m_options.config;
    m_faceProvider = std::make_unique<TicketFaceProvider>(m_cardMode, m_options.seed);

    QList<TicketFace> faces;
    if (m_options.symbols) {
        for (int i = 0; i < m_options.symbols->size(); ++i)
            faces.append(TicketFace{QStringLiteral("content_") + QString::number(i), m_options.symbols->at(i), {}, std::nullopt});
    } else {
        faces = co_await m_faceProvider->pickFaces(config.pairCount());
        if (life->gone)
            co_return;
    }
    bool valid = faces.size() == config.pairCount();
    // Symbols must be unique because pairs are matched by id. With A, B, A the ids content_0 and
    // content_2 would both show "A" and yet count as a miss.
    if (valid && m_options.symbols)
        valid = QSet<QString>(m_options.symbols->cbegin(), m_options.symbols->cend()).size() == m_options.symbols->size();
    if (!valid)
        throw StateError(QStringLiteral("Invalid memory symbols"));

    const QImage back = co_await m_faceProvider->loadBackImage();
    if (life->gone)
        co_return;

    QList<int> order;
    if (m_options.board) {
        // Each entry is a face index and its place is the card's position: 0, 1, 1, 0 makes the
        // first and last cards a pair.
        order = *m_options.board;
        // The issued board is checked when the session is read; a board that slipped through
        // must not index past the faces.
        if (order.size() != 2 * faces.size()
            || std::any_of(order.cbegin(), order.cend(), [&faces](int face) { return face < 0 || face >= faces.size(); }))
            throw StateError(QStringLiteral("Invalid memory symbols"));
        QVariantList turns;
        if (m_options.resume && m_options.resume->contains(QStringLiteral("reward_turns"))) {
            const QVariant saved = m_options.resume->value(QStringLiteral("reward_turns"));
            // A missing history starts empty, but one of the wrong type stops the load, as the
            // found pairs of an issued board are taken from it.
            if (saved.typeId() != QMetaType::QVariantList)
                throw FormatException(QStringLiteral("Invalid saved board history."));
            turns = saved.toList();
        }
        // The history exists only for an issued board. restore(), snapshot() and rewardTurns() all
        // branch on its presence.
        m_moveHistory.emplace(order, turns);
    } else {
        // Three faces give 0 0 1 1 2 2 before the shuffle. Saved positions refer to the shuffled
        // order, so a resumed game needs the same seed to find the same cards there.
        for (int i = 0; i < faces.size(); ++i)
            order << i << i;
        m_random.shuffle(order);
    }

    for (const int index : order) {
        const TicketFace &face = faces.at(index);
        auto card = std::make_unique<MemoryCard>(face.id, face.label, face.image, face.spriteRect, back,
                                                 [this](MemoryCard &tapped) { onCardTapped(tapped); });
        // The list keeps plain pointers to cards handed over to add(). Its order is the board
        // order, and these indexes are what the saves and the move history store.
        m_cards.append(static_cast<MemoryCard *>(add(std::move(card))));
    }
    applyBoardLayout();
    // This must be set before the checkpoint below, because snapshot() returns nothing until then.
    m_loaded = true;

    if (!m_options.resume) {
        m_machine.transition(GamePhase::preview);
        setAllCardsFaceUp();
        publishHud();
        saveCheckpoint();
        co_return;
    }
    restore(*m_options.resume);
}

void MemoryGame::restore(const QVariantMap &resume)
{
    QList<int> matched;
    // With a history, the recorded turns decide which cards are found and the saved "matched" list
    // is ignored.
    if (m_moveHistory) {
        matched = m_moveHistory->matchedCards().values();
    } else {
        const QVariant saved = resume.value(QStringLiteral("matched"));
        if (saved.typeId() == QMetaType::QVariantList) {
            for (const QVariant &entry : saved.toList()) {
                if (const std::optional<int> position = boardSavedPosition(entry))
                    matched << *position;
            }
        }
    }
    // Positions off the board and repeats are skipped: they would index past the cards or count
    // a pair twice.
    QSet<int> seen;
    int matchedCards = 0;
    for (const int position : std::as_const(matched)) {
        if (position < 0 || position >= m_cards.size() || seen.contains(position))
            continue;
        seen.insert(position);
        MemoryCard *card = m_cards.at(position);
        card->markMatched();
        // markMatched() does not turn the card, so it is flipped here, at once and without
        // animation.
        card->flipUp(true);
        ++matchedCards;
    }
    m_matchedPairs = matchedCards / 2;
    // Without a history the saved count is cut to a whole number and kept in range: 7.9 becomes 7
    // and -3 becomes 0.
    m_moves = m_moveHistory ? int(m_moveHistory->turns().size())
                            : int(std::clamp(std::trunc(boardSavedNumber(resume.value(QStringLiteral("moves")))), 0.0, 1e9));
    m_elapsed = std::max(boardSavedNumber(resume.value(QStringLiteral("elapsed"))), 0.0);
    // A resumed board goes to ready without a preview.
    m_machine.transition(GamePhase::locked);
    m_machine.transition(GamePhase::ready);
    publishHud();
    // The checkpoint for the last pair is written before completion is reported, so a save can
    // already hold every pair. Such a game finishes right here.
    if (m_matchedPairs == m_options.config.pairCount())
        completeOnce();
}

void MemoryGame::update(double dt)
{
    const GamePhase phase = m_machine.phase();
    if (phase == GamePhase::completed || phase == GamePhase::initializing)
        return;
    // The preview counts as playing time, since the same clock decides when it ends.
    m_elapsed += dt;
    if (phase == GamePhase::preview && m_elapsed >= m_options.config.previewSeconds)
        ErrorZone::launch(finishPreview());
    publishHud();
    if (m_elapsed - m_lastCheckpointAt >= kCheckpointEverySeconds)
        saveCheckpoint();
}

QCoro::Task<> MemoryGame::finishPreview()
{
    if (m_machine.phase() != GamePhase::preview)
        co_return;
    const std::shared_ptr<Life> life = m_life;
    m_machine.transition(GamePhase::locked);
    const quint64 token = nextToken();
    QList<SharedResult<>> flips;
    // All flips are started before the first wait, so the cards turn together and not one after
    // another.
    for (MemoryCard *card : std::as_const(m_cards))
        flips.append(card->flipDown());
    for (const SharedResult<> &flip : std::as_const(flips))
        co_await flip;
    if (!current(life, token))
        co_return;
    m_machine.transition(GamePhase::ready);
    publishHud();
}

void MemoryGame::onCardTapped(MemoryCard &card)
{
    const GamePhase phase = m_machine.phase();
    // Taps are also taken while the first card is still turning, so a quick player need not wait
    // for it.
    if (phase != GamePhase::ready && phase != GamePhase::flippingFirst)
        return;
    // The progress test rejects the first pick once it lies face up, as it is neither matched nor
    // marked revealed.
    if (card.isRevealed() || card.isMatched() || card.flipProgress() >= 0.5 || card.isFlipping())
        return;
    if (m_selection.size() >= 2)
        return;
    card.tapBump();
    // The selection decides here and not the phase, because ready also applies while one card lies
    // face up.
    if (m_selection.isEmpty()) {
        m_machine.transition(GamePhase::flippingFirst);
        const quint64 token = nextToken();
        m_selection.append(&card);
        if (m_options.onFlip)
            m_options.onFlip();
        ErrorZone::launch(firstCardTurned(&card, token));
        return;
    }
    m_machine.transition(GamePhase::flippingSecond);
    // The new token outdates the first card's coroutine. If that flip ends later, it must not set
    // the phase back to ready while the second card is turning.
    const quint64 token = nextToken();
    m_selection.append(&card);
    // A move is a pair of picks, counted at the second tap whether or not it matches.
    ++m_moves;
    if (m_moveHistory)
        m_moveHistory->record(int(m_cards.indexOf(m_selection.first())), int(m_cards.indexOf(&card)));
    if (m_options.onFlip)
        m_options.onFlip();
    ErrorZone::launch(secondCardTurned(&card, token));
}

QCoro::Task<> MemoryGame::firstCardTurned(MemoryCard *card, quint64 token)
{
    const std::shared_ptr<Life> life = m_life;
    // Removing the card completes its flip, so this wait ends even when the board goes away, and
    // the check below then stops the coroutine.
    co_await card->flipUp();
    if (!current(life, token) || m_machine.phase() == GamePhase::completed)
        co_return;
    m_machine.transition(GamePhase::ready);
    publishHud();
}

QCoro::Task<> MemoryGame::secondCardTurned(MemoryCard *card, quint64 token)
{
    const std::shared_ptr<Life> life = m_life;
    co_await card->flipUp();
    if (!current(life, token) || m_machine.phase() == GamePhase::completed)
        co_return;
    m_machine.transition(GamePhase::resolvingMatch);
    co_await resolveSelection(token);
}

QCoro::Task<> MemoryGame::resolveSelection(quint64 token)
{
    const std::shared_ptr<Life> life = m_life;
    // Without exactly two cards there is nothing to compare, so the board simply opens for taps
    // again.
    if (m_selection.size() != 2) {
        m_machine.transition(GamePhase::ready);
        co_return;
    }
    MemoryCard *first = m_selection.at(0);
    MemoryCard *second = m_selection.at(1);
    if (first->pairKey() == second->pairKey()) {
        if (m_options.onMatch)
            m_options.onMatch();
        // Both cards are marked before the checkpoint below, which reads the found positions from
        // them.
        first->markMatched();
        second->markMatched();
        ++m_matchedPairs;
        first->matchPop();
        second->matchPop();
        add(buildBurstParticles((first->position() + second->position()) / 2));
        m_selection.clear();
        saveCheckpoint();
        if (m_matchedPairs >= m_options.config.pairCount()) {
            completeOnce();
        } else if (current(life, token) && m_machine.phase() != GamePhase::completed) {
            m_machine.transition(GamePhase::ready);
            publishHud();
        }
        co_return;
    }

    first->mismatchNope();
    second->mismatchNope();
    if (m_options.onMiss)
        m_options.onMiss();
    SharedResult<> pause;
    // Copies share one result, so keeping one here lets onRemove() end the pause early. Without
    // that the coroutine would wait for a timer that has been dropped.
    m_pause = pause;
    m_pauseTimer = m_options.timers->singleShot(kMissPause, [pause]() mutable { pause.complete(); });
    co_await pause;
    if (!current(life, token) || m_machine.phase() == GamePhase::completed)
        co_return;
    // Members are touched only after the check above, since the game may have gone during the
    // pause.
    m_pause.reset();
    m_pauseTimer.reset();
    m_machine.transition(GamePhase::locked);
    // Both cards start turning before either is awaited, so they go down together.
    const SharedResult<> firstDown = first->flipDown();
    const SharedResult<> secondDown = second->flipDown();
    co_await firstDown;
    co_await secondDown;
    if (!current(life, token) || m_machine.phase() == GamePhase::completed)
        co_return;
    // The selection is cleared only once both cards are down, and until then its size also blocks
    // further picks.
    m_selection.clear();
    m_machine.transition(GamePhase::ready);
    publishHud();
    saveCheckpoint();
}

void MemoryGame::publishHud(const std::optional<MemoryResult> &forceResult)
{
    // onRemove() drops the notifier, so late calls end here.
    if (!m_hud)
        return;
    const MemoryLevelConfig &config = m_options.config;
    // Started seconds count in full, within 1 to 9999: 0.2 gives 1 and 12.3 gives 13.
    const int seconds = int(std::clamp(std::ceil(m_elapsed), 1.0, 9999.0));
    // During play the points are an estimate in which zero moves count as one. A finished game
    // passes in its own result, so the HUD shows the reported points.
    const MemoryResult result = forceResult ? *forceResult
                                            : MemoryResult::calculate(config.level, m_matchedPairs,
                                                                      m_moves == 0 ? 1 : m_moves, seconds);
    const double previewLeft = m_machine.phase() == GamePhase::preview
                                   ? std::clamp(config.previewSeconds - m_elapsed, 0.0, config.previewSeconds)
                                   : 0.0;
    const MemoryHudData next{int(std::floor(m_elapsed)), m_moves, m_matchedPairs, config.pairCount(), previewLeft,
                             result.xpGained()};
    const MemoryHudData &shown = m_hud->value();
    // update() calls this every frame, so listeners are notified only when a shown value changes.
    // The preview time is compared in whole seconds: going from 2.9 to 2.1 stays at 3 and sends
    // nothing.
    const bool changed = next.elapsedSeconds != shown.elapsedSeconds || next.moves != shown.moves
                         || next.matchedPairs != shown.matchedPairs || next.totalPairs != shown.totalPairs
                         || next.xp != shown.xp
                         || std::ceil(next.previewSecondsLeft) != std::ceil(shown.previewSecondsLeft);
    if (changed)
        m_hud->setValue(next);
}

void MemoryGame::saveCheckpoint()
{
    if (const std::optional<OrderedJsonObject> saved = snapshot(); saved && m_options.onCheckpoint)
        m_options.onCheckpoint(*saved);
    // The time is noted even if nothing was saved, so the next timed attempt comes a full interval
    // later.
    m_lastCheckpointAt = m_elapsed;
}

void MemoryGame::setAllCardsFaceUp()
{
    for (MemoryCard *card : std::as_const(m_cards))
        card->flipUp(true);
}

void MemoryGame::completeOnce()
{
    // Both restore() and resolveSelection() can get here; the flag makes sure the result is
    // reported once.
    if (m_completionReported)
        return;
    m_completionReported = true;
    m_machine.transition(GamePhase::completed);
    // The cap keeps a very large saved time within int.
    const MemoryResult result = MemoryResult::calculate(m_options.config.level, m_matchedPairs, m_moves,
                                                        int(std::min(std::ceil(m_elapsed), 2.0e9)));
    publishHud(result);
    if (m_options.onCompleted)
        m_options.onCompleted(result);
}

void MemoryGame::applyBoardLayout()
{
    const MemoryLevelConfig &config = m_options.config;
    // Compact cards are used only on boards with more than five rows, even when the option is set.
    const BoardLayout layout =
        BoardLayoutCalculator::calculate(config.columns, size(), config.rows, m_options.compact && config.rows > 5);
    for (int i = 0; i < m_cards.size(); ++i) {
        MemoryCard *card = m_cards.at(i);
        card->setSize(layout.cardSize);
        // Positions run row by row: with 4 columns, card 6 goes to column 2 of row 1.
        card->setPosition(layout.positionFor(i % config.columns, i / config.columns));
    }
}

void MemoryGame::onGameResize(QSizeF size)
{
    Game::onGameResize(size);
    // Before loading has finished there is nothing to place; onLoad() lays out the board itself.
    if (m_loaded && !m_cards.isEmpty())
        applyBoardLayout();
}

void MemoryGame::onRemove()
{
    // The token has to change before the pause is completed below, so that the coroutine it wakes
    // finds itself outdated and leaves the board alone.
    nextToken();
    m_pauseTimer.reset();
    if (m_pause) {
        SharedResult<> pause = *m_pause;
        m_pause.reset();
        pause.complete();
    }
    if (m_faceProvider)
        m_faceProvider->dispose();
    m_hud.reset();
}

std::optional<OrderedJsonObject> MemoryGame::snapshot() const
{
    if (!m_loaded)
        return std::nullopt;
    OrderedJsonObject json;
    json.insert(QStringLiteral("level"), m_options.config.level);
    json.insert(QStringLiteral("card_mode"), memory_card_mode::id(m_cardMode));
    json.insert(QStringLiteral("seed"), m_options.seed);
    json.insert(QStringLiteral("moves"), m_moves);
    json.insert(QStringLiteral("elapsed"), m_elapsed);
    if (m_moveHistory) {
        QVariantList turns;
        // Each turn is written as the two board positions in the order they were tapped.
        for (const QList<int> &turn : m_moveHistory->turns())
            turns.append(QVariant(QVariantList{turn.value(0), turn.value(1)}));
        json.insert(QStringLiteral("reward_turns"), turns);
    }
    QVariantList matched;
    for (int i = 0; i < m_cards.size(); ++i) {
        if (m_cards.at(i)->isMatched())
            matched.append(i);
    }
    json.insert(QStringLiteral("matched"), matched);
    return json;
}

QList<QList<int>> MemoryGame::rewardTurns() const
{
    // Without an issued board no turns are kept and the list is empty.
    return m_moveHistory ? m_moveHistory->turns() : QList<QList<int>>();
}
