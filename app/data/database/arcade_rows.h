#pragma once

#include "data/database/db_records.h"
#include "data/database/sqlite_database.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// The arcade's rows: players of a parent's account, their statistics, each game's progress
// document and the game XP awards.
class ArcadeRows
{
public:
    // Builds the new progress document from the current one; runs inside the write's transaction,
    // so it must not wait for other database work. Throwing rolls the whole write back.
    using GameProgressChange = std::function<QVariantMap(const QVariantMap &)>;

    // Stores a player of a parent's arcade account from the keys `parent_id`, `cloud_id` (a new
    // UUID when missing), `screen_name`, `avatar`, `language`, `school_grade` (as text),
    // `created_at` and `updated_at` (now when missing); other keys are ignored. The new row id.
    static QCoro::Task<qint64> insertArcadePlayer(QVariantMap player);
    // Newest first.
    static QCoro::Task<QList<QVariantMap>> getArcadePlayersByParent(qint64 parentId);
    // The newest statistics row by player id when one is given, else by learner id; the empty
    // statistics when there is none. A learner id "arcade_player:<n>" without a player id first
    // adopts the player's statistics rows that have no learner id yet.
    static QCoro::Task<QVariantMap> getArcadeStatsForPlayer(std::optional<qint64> arcadePlayerId = std::nullopt,
                                                            QString studentSlug = {});
    // The stored document of a game progress row; {} when missing, unreadable or not an object.
    static QVariantMap decodeGameProgress(const QVariantMap &row);
    static QCoro::Task<QVariantMap> getGameProgress(QString studentSlug, QString gameId);
    // Replaces the document of one learner's game in one transaction and queues its changes for
    // the arcade cloud (never those of "arcade_cosmetics", which learners on the new rewards
    // account may no longer change: StateError). Listeners hear of it after the commit.
    static QCoro::Task<> updateGameProgress(QString studentSlug, QString gameId, GameProgressChange change);
    // Records a finished game's XP once per learner, game and event, in one transaction: the
    // award, the game XP of progress and statistics, the statistics, the document (with
    // "last_played" and "last_metrics") and the round for the arcade cloud. Not applied without
    // learner or event, for a negative XP, or for an event recorded before.
    static QCoro::Task<StudentGameXpAwardResult> recordArcadeXpAward(QString eventId, QString gameId, QVariantMap metrics,
                                                                     QString studentSlug, GameProgressChange change, int xp);

    // One game progress change inside the caller's transaction (see updateGameProgress); the file
    // choice of hangman writes its game progress with it.
    static QCoro::Task<> writeGameProgressChange(SqliteTransaction txn, QString studentSlug, QString gameId,
                                                        GameProgressChange change);

private:
    static QVariantMap emptyStats();
};
