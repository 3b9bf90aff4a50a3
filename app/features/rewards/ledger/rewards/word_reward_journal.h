#pragma once

#include "core/async.h"
#include "data/database/sqlite_database.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <optional>

class IssuedRewardSession;

// Which game's rounds a WordRewardJournal keeps; `memory` wins over `missions`.
struct WordRewardJournalKind
{
    bool memory = false;
    bool missions = false;
};

// The device's journal of issued arcade reward rounds (word games, missions or memory boards,
// one table per kind), and the start intents of word rounds. A round is saved before play, every
// move is kept as first given, and the round is marked complete, then settled (1 with a verified
// receipt, -1 given up). A refused call is a StateError and writes nothing. Any number of
// instances may work on one database; none takes the database's write lock, each read-check-write
// runs in one transaction. An instance must outlive its calls.
class WordRewardJournal
{
public:
    static constexpr int kMaximumSnapshotMoves = 4096;

    explicit WordRewardJournal(WordRewardJournalKind kind = {});
    WordRewardJournal(const WordRewardJournal &) = delete;
    WordRewardJournal &operator=(const WordRewardJournal &) = delete;

    // rewards_memory_journal_v1, rewards_mission_journal or rewards_word_journal.
    const QString &table() const { return m_table; }
    static QString tableOf(WordRewardJournalKind kind);
    // Makes the round table `table` (one of tableOf's) when it is missing.
    static QCoro::Task<> ensureTable(SqliteExecutor db, QString table);
    bool isMissions() const { return m_missions; }

    // Journals an issued round once: "The issued round changed." when its row holds another text.
    QCoro::Task<> save(QString player, const IssuedRewardSession &session);
    // Keeps `move` at `index`: the same move again succeeds without writing, another fails with
    // "Original evidence cannot change."; only the next index of an open round below the session's
    // maximumMoves is added, else "Invalid evidence order.".
    QCoro::Task<> append(QString player, const IssuedRewardSession &session, qint64 index, QVariant move);
    // Replaces the moves with a list that keeps every stored move; a shorter list changes nothing.
    // `complete` marks the round complete; a complete round takes only a list of its own length.
    QCoro::Task<> snapshot(QString player, const IssuedRewardSession &session, QVariantList moves, bool complete);
    // Sets "complete" or "settled". A settled -1 (given up) changes only an open round (0); any
    // other value, a verified receipt's 1 included, is written whatever the row held.
    QCoro::Task<> mark(QString player, const IssuedRewardSession &session, QString field, qint64 value);
    // The stored moves; RewardJournalError sessionMissing when the round has no row.
    QCoro::Task<QVariantList> moves(QString player, const IssuedRewardSession &session);
    // The whole row (owner, slug, session_id, session, moves, complete, settled), or none.
    QCoro::Task<std::optional<QVariantMap>> row(QString owner, QString player, QString sessionId);
    // The complete, unsettled rows of the player, in the order they were saved.
    QCoro::Task<QList<QVariantMap>> pending(QString owner, QString player);
    // The players of `owner` with complete, unsettled rows, in the order first saved.
    QCoro::Task<QStringList> pendingPlayers(QString owner);

    // The request id to start a word round with: the unacknowledged one of an earlier start for
    // the same owner, player and selection, else `proposedId`, kept until acknowledged.
    QCoro::Task<QString> startIntent(QString owner, QString player, QVariantMap selection, QString proposedId);
    // Forgets the start intent holding `sessionId`; creates nothing when no intent was ever kept.
    QCoro::Task<> acknowledgeStart(QString owner, QString player, QString sessionId);

private:
    struct TableStep
    {
        quint64 serial = 0;
        SharedResult<> done;
    };

    // The shared handle, once this instance's table exists on it.
    QCoro::Task<SqliteDatabase> db();
    QCoro::Task<> saveRow(QString owner, QString player, QString sessionId, QVariantMap document);
    QCoro::Task<> appendRow(QString owner, QString player, QString sessionId, qint64 maximumMoves, qint64 index,
                            QVariant move);
    QCoro::Task<> snapshotRow(QString owner, QString player, QString sessionId, QVariantList moves, bool complete);
    QCoro::Task<> markRow(QString owner, QString player, QString sessionId, QString field, qint64 value);
    QCoro::Task<QVariantList> movesOf(QString owner, QString player, QString sessionId);

    QString m_table;
    bool m_missions = false;
    // Per database handle: the creation of the table, pending or done.
    QHash<quint64, TableStep> m_tables;
    quint64 m_nextSerial = 0;
};
