#pragma once

#include "core/async.h"
#include "core/timer_factory.h"
#include "features/arcade/memory/game_phase.h"
#include "features/arcade/memory/memory_hud_data.h"
#include "features/arcade/memory/memory_result.h"
#include "features/arcade/memory/memory_state_machine.h"
#include "features/services/game_kit/engine/game_component.h"
#include "features/services/game_kit/engine/seeded_random.h"
#include "features/services/game_kit/rules/memory_level_config.h"
#include "features/services/game_kit/rules/memory_move_history.h"
#include "core/utils/ordered_json.h"

#include <QColor>
#include <QList>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class MemoryCard;
class TicketFaceProvider;

// One running memory board: the preview with every card face up, then two cards a turn, pairs
// kept and misses turned back, time and moves counted, a checkpoint snapshot for resuming, and
// the result once every pair is found. It reports through the callbacks only and keeps nothing
// in storage.
class MemoryGame : public Game
{
public:
    static constexpr std::chrono::milliseconds kMissPause{240};
    static constexpr double kCheckpointEverySeconds = 5.0;

    struct Options
    {
        MemoryLevelConfig config;
        MemoryCardMode cardMode = MemoryCardMode::pictures;
        qint64 seed = 0;
        // A timed board of the newest rules: tall boards get the compact layout.
        bool compact = false;
        // Issued face labels, one per pair, in face order.
        std::optional<QStringList> symbols;
        // Issued card order: the face index of every position (reward rounds only).
        std::optional<QList<int>> board;
        // A saved snapshot to continue.
        std::optional<QVariantMap> resume;
        std::function<void()> onFlip;
        std::function<void()> onMatch;
        std::function<void()> onMiss;
        std::function<void(const OrderedJsonObject &snapshot)> onCheckpoint;
        std::function<void(const MemoryResult &result)> onCompleted;
        TimerFactory *timers = nullptr; // the system's when none
    };

    explicit MemoryGame(Options options);
    ~MemoryGame() override;

    QCoro::Task<> onLoad() override;
    void update(double dt) override;
    void onGameResize(QSizeF size) override;
    void onRemove() override;
    QColor backgroundColor() const override { return QColor(Qt::transparent); }

    // None until the board is built.
    std::optional<OrderedJsonObject> snapshot() const;
    QList<QList<int>> rewardTurns() const;
    MemoryCardMode cardMode() const { return m_cardMode; }
    // Null once the game is removed.
    MemoryHudNotifier *hud() const { return m_hud.get(); }

    GamePhase phase() const { return m_machine.phase(); }
    int moves() const { return m_moves; }
    int matchedPairs() const { return m_matchedPairs; }
    double elapsed() const { return m_elapsed; }
    bool isLoaded() const { return m_loaded; }
    const QList<MemoryCard *> &cards() const { return m_cards; }

private:
    struct Life
    {
        quint64 generation = 0;
        bool gone = false;
    };

    void onCardTapped(MemoryCard &card);
    QCoro::Task<> firstCardTurned(MemoryCard *card, quint64 token);
    QCoro::Task<> secondCardTurned(MemoryCard *card, quint64 token);
    QCoro::Task<> resolveSelection(quint64 token);
    QCoro::Task<> finishPreview();
    void publishHud(const std::optional<MemoryResult> &forceResult = std::nullopt);
    void saveCheckpoint();
    void setAllCardsFaceUp();
    void completeOnce();
    void applyBoardLayout();
    void restore(const QVariantMap &resume);
    // Whether a continuation started with `token` may still go on.
    static bool current(const std::shared_ptr<Life> &life, quint64 token) { return !life->gone && life->generation == token; }
    quint64 nextToken() { return ++m_life->generation; }

    Options m_options;
    MemoryCardMode m_cardMode;
    MemoryStateMachine m_machine;
    std::unique_ptr<MemoryHudNotifier> m_hud;
    QList<MemoryCard *> m_cards;
    QList<MemoryCard *> m_selection;
    int m_moves = 0;
    int m_matchedPairs = 0;
    double m_elapsed = 0;
    double m_lastCheckpointAt = 0;
    bool m_loaded = false;
    bool m_completionReported = false;
    SeededRandom m_random;
    std::unique_ptr<TicketFaceProvider> m_faceProvider;
    std::optional<MemoryMoveHistory> m_moveHistory;
    std::shared_ptr<Life> m_life = std::make_shared<Life>();
    TimerHandle m_pauseTimer;
    std::optional<SharedResult<>> m_pause;
};
