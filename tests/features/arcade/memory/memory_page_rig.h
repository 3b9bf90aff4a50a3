#pragma once

#include "await_task.h"
#include "manual_clock.h"
#include "local/reward_docs.h"
#include "reward_session_rig.h"

#include "core/error_zone.h"
#include "data/database/sqlite_worker.h"
#include "features/arcade/memory/memory_card.h"
#include "features/arcade/memory/memory_game.h"
#include "features/arcade/memory/memory_game_screen.h"
#include "features/services/game_kit/engine/game_loop_widget.h"
#include "platform/preferences.h"

#include <QTest>

#include <functional>
#include <memory>

// What the memory page tests stand on: the reward session rig, a manual clock for board frames,
// and the moves that play a board by clicks at card centres.
class MemoryPageRig : public RewardSessionRig
{
public:
    std::unique_ptr<ManualClock> clock;

    void init()
    {
        config.emplace(fake.origin());
        openSession();
        Preferences::instance().clear();
        clock = std::make_unique<ManualClock>();
        // Background sync work of the device XP record is not these tests'.
        ErrorZone::setHandler([](std::exception_ptr) {});
    }

    // After the test closed its pages.
    void cleanup()
    {
        QVERIFY(detail::spinUntil([] { return ErrorZone::running() == 0; }, 10000));
        SqliteWorker::failWriteForTesting(0);
        ErrorZone::resetHandler();
        clock.reset();
        closeSession();
        config.reset();
        Preferences::instance().clear();
    }

    // `learner`'s reward account, here and at the fake service.
    void storeAccount(const QString &learner, bool policy = true)
    {
        RewardDocs docs = RewardDocs::centreLearner().set(QStringLiteral("requestedStudentId"), learner);
        if (policy)
            docs.withPolicy();
        RewardSessionRig::storeAccount(learner, docs.map());
    }

    // Board frames and queued work until `done` (at most ten seconds of wall time).
    bool until(const std::function<bool()> &done)
    {
        return detail::spinUntil(
            [&] {
                clock->advance(GameLoopWidget::kFrameInterval);
                return done();
            },
            10000);
    }

    bool boardReady(MemoryGameScreen *screen)
    {
        return until([screen] {
            MemoryGameScreenController *c = screen->controller();
            return c->ready() && screen->boardSurface() && screen->boardSurface()->isLoaded() &&
                   c->game()->phase() == GamePhase::ready;
        });
    }

    static void tap(MemoryGameScreen *screen, int position)
    {
        const QPointF centre = screen->controller()->game()->cards().at(position)->position();
        QTest::mouseClick(screen->boardSurface(), Qt::LeftButton, {}, centre.toPoint());
    }

    // Plays every pair of the board, after one miss when `miss`.
    bool playThrough(MemoryGameScreen *screen, bool miss = false)
    {
        MemoryGame *game = screen->controller()->game();
        const QList<MemoryCard *> &cards = game->cards();
        if (miss) {
            int other = 1;
            while (cards.at(other)->pairKey() == cards.at(0)->pairKey())
                ++other;
            tap(screen, 0);
            tap(screen, other);
            if (!until([game] { return game->phase() == GamePhase::ready; }))
                return false;
        }
        for (int i = 0; i < cards.size(); ++i) {
            for (int j = i + 1; j < cards.size() && !cards.at(i)->isMatched(); ++j) {
                if (cards.at(j)->pairKey() != cards.at(i)->pairKey())
                    continue;
                tap(screen, i);
                tap(screen, j);
                if (!until([&] { return cards.at(i)->isMatched() && game->phase() != GamePhase::resolvingMatch; }))
                    return false;
            }
        }
        return true;
    }

    bool resultShown(MemoryGameScreen *screen)
    {
        return until([screen] { return screen->resultsOverlay() != nullptr; });
    }
};
