#pragma once

#include "features/players/revez/revez_wallet.h"
#include "features/rewards/ledger/student_game_summary.h"

#include <QList>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

// One achievement badge of the fixed catalogue a learner can earn.
struct PlayerBadge
{
    QString code;
    QString title;
    QString description;

    static const QList<PlayerBadge> &catalogue();
};

// What a learner's name card shows, loaded together: the equipped look (for the title), the game
// summary (for the rank) and the achievement codes unlocked on this device.
struct PlayerHonours
{
    RevezWallet wallet;
    StudentGameSummary summary;
    QSet<QString> achievementCodes;

    // The three reads one after another; any failure fails the load.
    static QCoro::Task<PlayerHonours> load(QString playerKey);

    // The earned badges in catalogue order. For a learner on the rewards account the XP milestone
    // follows the account's total (never while the account is unavailable), whatever the codes say.
    QList<PlayerBadge> badges() const;
    // The name of the equipped title.
    QString title() const;
};
