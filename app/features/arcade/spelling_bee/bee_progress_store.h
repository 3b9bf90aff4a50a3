#pragma once

#include "features/arcade/spelling_bee/bee_round.h"

#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>


// A learner's bee progress: one document per learner key and game id in the arcade game
// progress table, holding the open round ("checkpoint"), the last result, the completed rounds
// and the counters. A completed round is counted once; its device XP is recorded once.
class BeeProgressStore
{
public:
    static const QString kGameId;

    // `player`: the learner's slug, "arcade_player:<id>" or "arcade_guest". `gameId`: the
    // document's game id ("spelling_bee" unless a stage names its own).
    explicit BeeProgressStore(QString player, QString gameId = kGameId, bool localPracticeOnly = false);

    QCoro::Task<QVariantMap> read() const;
    // Stores the round, as it is at the call, as the open round unless it was completed already.
    QCoro::Task<> save(BeeRound round) const;
    // Counts a finished round once and clears the open round. On the device's own XP record (the
    // bee's game, not local practice, not a rewards-service round, not the guest) the change and
    // the round's XP go in as one event named by the round's id.
    QCoro::Task<> complete(BeeRound round) const;

    const QString &player() const { return m_player; }
    const QString &gameId() const { return m_gameId; }

private:
    QString m_player;
    QString m_gameId;
    bool m_localPracticeOnly;
};
