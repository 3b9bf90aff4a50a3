/*
 * Stores issued rounds and their moves in a local SQLite table, so evidence survives until the
 * round is settled. save() inserts the round, append() or snapshot() extends its moves, mark()
 * sets the complete or settled column, and pending() lists rounds that are complete but not
 * settled. Stored moves are never altered, only repeated or extended, and each read-then-write
 * runs in one immediate transaction. A separate table keeps the session id proposed for a start,
 * so that a repeated start gets the same id.
 */
#include "features/rewards/ledger/rewards/word_reward_journal.h"

#include "core/app_exception.h"
#include "data/database/local_database.h"
#include "features/rewards/ledger/progress_changes.h"
#include "features/rewards/ledger/rewards/issued_reward_session.h"
#include "core/utils/exact_json.h"
#include "features/rewards/ledger/rewards/reward_journal_error.h"

namespace {
const QString kWrjRoundChanged = QStringLiteral("The issued round changed.");
const QString kWrjMissingSession = QStringLiteral("Missing reward session.");
const QString kWrjMissingIssued = QStringLiteral("Missing issued session.");
const QString kWrjEvidenceChanged = QStringLiteral("Original evidence cannot change.");
const QString kWrjEvidenceOrder = QStringLiteral("Invalid evidence order.");
const QString kWrjCompleted = QStringLiteral("Completed evidence cannot change.");
const QString kWrjTooMuch = QStringLiteral("Too much evidence.");
const QString kWrjInvalidField = QStringLiteral("Invalid journal field.");
const QString kWrjUnreadable = QStringLiteral("The journalled moves could not be read.");

const QString kWrjIntents = QStringLiteral("rewards_word_start_intents_v1");
// This and the next text are both the field names mark() accepts and the column names in the
// table.
const QString kWrjComplete = QStringLiteral("complete");
const QString kWrjSettled = QStringLiteral("settled");

// Unreadable text throws and does not count as an empty list; otherwise an append at index 0 would
// overwrite the damaged evidence.
QVariantList wrjDecodeMoves(const QVariant &stored)
{
    const std::optional<QVariant> value = ExactJson::parse(stored.toString().toUtf8());
    if (!value || value->typeId() != QMetaType::QVariantList)
        throw FormatException(kWrjUnreadable);
    return value->toList();
}

// Serves for storage and for comparison: two documents or moves count as equal when their written
// text is the same.
QString wrjText(const QVariant &value)
{
    return QString::fromUtf8(ExactJson::write(value));
}

QCoro::Task<QList<QVariantMap>> wrjRoundRow(SqliteTransaction txn, QString table, QString owner, QString player,
                                            QString sessionId)
{
    // SQL placeholders bind values, not table names, so the name is joined into the text; it comes
    // from tableOf().
    co_return co_await txn.rawQuery(QStringLiteral("SELECT session, moves, complete FROM ") + table
                                        + QStringLiteral(" WHERE owner = ? AND slug = ? AND session_id = ?"),
                                    {owner, player, sessionId});
}

QCoro::Task<> wrjWriteMoves(SqliteTransaction txn, QString table, QString owner, QString player, QString sessionId,
                            QString moves, int complete)
{
    co_await txn.execute(QStringLiteral("UPDATE ") + table
                             + QStringLiteral(" SET moves = ?, complete = ? WHERE owner = ? AND slug = ? AND session_id = ?"),
                         {moves, complete, owner, player, sessionId});
}
} // namespace

// `memory` wins over `missions` here as in tableOf(), so a kind with both flags uses the memory
// table and sends no progress notice.
WordRewardJournal::WordRewardJournal(WordRewardJournalKind kind) : m_table(tableOf(kind)), m_missions(kind.missions && !kind.memory)
{
}

QString WordRewardJournal::tableOf(WordRewardJournalKind kind)
{
    return kind.memory     ? QStringLiteral("rewards_memory_journal_v1")
           : kind.missions ? QStringLiteral("rewards_mission_journal")
                           : QStringLiteral("rewards_word_journal");
}

QCoro::Task<> WordRewardJournal::ensureTable(SqliteExecutor db, QString table)
{
    // The primary key allows one row per round of a player and owner. New rows start neither
    // complete nor settled, which is why saveRow() leaves both columns out.
    co_await db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS ") + table
                        + QStringLiteral(" (owner TEXT NOT NULL, slug TEXT NOT NULL, session_id TEXT NOT NULL, "
                                         "session TEXT NOT NULL, moves TEXT NOT NULL, "
                                         "complete INTEGER NOT NULL DEFAULT 0, settled INTEGER NOT NULL DEFAULT 0, "
                                         "PRIMARY KEY (owner, slug, session_id))"));
}

// Creates the table once per database connection. Calls on the same connection await one shared
// step, while a reopened database has a new connection id and so runs the creation again.
QCoro::Task<SqliteDatabase> WordRewardJournal::db()
{
    SqliteDatabase handle = co_await LocalDatabase::instance().database();
    const quint64 connection = handle.connectionId();
    TableStep step;
    const auto found = m_tables.constFind(connection);
    if (found != m_tables.constEnd()) {
        step = *found;
    } else {
        step.serial = ++m_nextSerial;
        // Stored before the creation starts, so a call arriving during the wait finds this step
        // and does not begin a second one.
        m_tables.insert(connection, step);
        feedSharedResult<void>(ensureTable(handle, m_table), step.done);
    }
    try {
        co_await step.done;
    } catch (...) {
        // Forget the failed step so the next call tries again, unless a newer one took its place.
        const auto current = m_tables.constFind(connection);
        // Suppose two callers await failed step 1. The first removes it and a retry stores step 2;
        // the second then sees serial 2 and leaves it alone.
        if (current != m_tables.constEnd() && current->serial == step.serial)
            m_tables.remove(connection);
        throw;
    }
    co_return handle;
}

// Reads what it needs from `session` before the coroutine starts, so the reference only has to
// live for this call. append(), snapshot(), mark() and moves() do the same.
QCoro::Task<> WordRewardJournal::save(QString player, const IssuedRewardSession &session)
{
    return saveRow(session.ownerScope(), std::move(player), session.id(), session.toJson());
}

QCoro::Task<> WordRewardJournal::saveRow(QString owner, QString player, QString sessionId, QVariantMap document)
{
    const QString text = wrjText(document);
    const SqliteDatabase handle = co_await db();
    // Immediate mode takes the write lock before the first read, so no other writer can add or
    // change the row between the check and the insert.
    co_await handle.transaction([table = m_table, owner, player, sessionId, text](SqliteTransaction txn) -> QCoro::Task<> {
        const QList<QVariantMap> rows = co_await wrjRoundRow(txn, table, owner, player, sessionId);
        // Saving the same round again changes nothing and keeps its moves; a different document
        // under the same id is refused.
        if (!rows.isEmpty()) {
            if (rows.first().value(QStringLiteral("session")).toString() != text)
                throw StateError(kWrjRoundChanged);
            co_return;
        }
        co_await txn.execute(QStringLiteral("INSERT INTO ") + table
                                 + QStringLiteral(" (owner, slug, session_id, session, moves) VALUES (?, ?, ?, ?, '[]')"),
                             {owner, player, sessionId, text});
    }, SqliteTransactionMode::Immediate);
}

QCoro::Task<> WordRewardJournal::append(QString player, const IssuedRewardSession &session, qint64 index, QVariant move)
{
    return appendRow(session.ownerScope(), std::move(player), session.id(), session.maximumMoves(), index, std::move(move));
}

QCoro::Task<> WordRewardJournal::appendRow(QString owner, QString player, QString sessionId, qint64 maximumMoves,
                                           qint64 index, QVariant move)
{
    const QString text = wrjText(move);
    const SqliteDatabase handle = co_await db();
    co_await handle.transaction([table = m_table, owner, player, sessionId, maximumMoves, index, move,
                                 text](SqliteTransaction txn) -> QCoro::Task<> {
        const QList<QVariantMap> rows = co_await wrjRoundRow(txn, table, owner, player, sessionId);
        if (rows.isEmpty())
            throw RewardJournalError(RewardJournalError::Rule::sessionMissing, kWrjMissingSession);
        QVariantList stored = wrjDecodeMoves(rows.first().value(QStringLiteral("moves")));
        // A repeated append is harmless. With three moves stored, index 1 with the same move
        // returns quietly, and with a different move it throws.
        if (index >= 0 && index < stored.size()) {
            if (wrjText(stored.at(index)) == text)
                co_return;
            throw StateError(kWrjEvidenceChanged);
        }
        // A new move must take the next free place: with three stored, only index 3 passes, and
        // only if `maximumMoves` is above 3 and the round is still open. Repeats were answered
        // above, so they also succeed on a completed round.
        if (index != stored.size() || rows.first().value(QStringLiteral("complete")).toLongLong() != 0 || index >= maximumMoves)
            throw StateError(kWrjEvidenceOrder);
        stored.append(move);
        // Writing 0 cannot reopen a round, since a completed one was refused just above.
        co_await wrjWriteMoves(txn, table, owner, player, sessionId, wrjText(stored), 0);
    }, SqliteTransactionMode::Immediate);
}

QCoro::Task<> WordRewardJournal::snapshot(QString player, const IssuedRewardSession &session, QVariantList moves, bool complete)
{
    return snapshotRow(session.ownerScope(), std::move(player), session.id(), std::move(moves), complete);
}

QCoro::Task<> WordRewardJournal::snapshotRow(QString owner, QString player, QString sessionId, QVariantList moves, bool complete)
{
    if (moves.size() > kMaximumSnapshotMoves)
        throw StateError(kWrjTooMuch);
    // The moves are encoded before the transaction opens, which keeps the write lock short. The
    // single texts serve the comparison, and the whole list is what gets stored.
    QStringList texts;
    texts.reserve(moves.size());
    for (const QVariant &move : moves)
        texts.append(wrjText(move));
    const QString listText = wrjText(moves);
    const SqliteDatabase handle = co_await db();
    co_await handle.transaction([table = m_table, owner, player, sessionId, texts, listText,
                                 complete](SqliteTransaction txn) -> QCoro::Task<> {
        const QList<QVariantMap> rows = co_await wrjRoundRow(txn, table, owner, player, sessionId);
        if (rows.isEmpty())
            throw StateError(kWrjMissingIssued);
        const QVariantList stored = wrjDecodeMoves(rows.first().value(QStringLiteral("moves")));
        // The moves both sides have must agree. With a, b stored, the snapshot a, b, c is written,
        // a alone is ignored, and a, x throws; even a stale snapshot must match as far as it goes.
        const qsizetype shared = std::min(stored.size(), texts.size());
        for (qsizetype i = 0; i < shared; ++i) {
            if (wrjText(stored.at(i)) != texts.at(i))
                throw StateError(kWrjEvidenceChanged);
        }
        // A stale snapshot is ignored.
        if (texts.size() < stored.size())
            co_return;
        const bool wasComplete = rows.first().value(QStringLiteral("complete")).toLongLong() != 0;
        // A completed round accepts only a snapshot of the same length, which by now is known to
        // be identical.
        if (wasComplete && texts.size() != stored.size())
            throw StateError(kWrjCompleted);
        // Once set, the complete flag stays: a later snapshot with `complete` false still writes
        // 1.
        co_await wrjWriteMoves(txn, table, owner, player, sessionId, listText, complete || wasComplete ? 1 : 0);
    }, SqliteTransactionMode::Immediate);
}

QCoro::Task<> WordRewardJournal::mark(QString player, const IssuedRewardSession &session, QString field, qint64 value)
{
    return markRow(session.ownerScope(), std::move(player), session.id(), std::move(field), value);
}

QCoro::Task<> WordRewardJournal::markRow(QString owner, QString player, QString sessionId, QString field, qint64 value)
{
    // The field name becomes part of the SQL text, so only the two known columns may pass.
    if (field != kWrjComplete && field != kWrjSettled)
        throw StateError(kWrjInvalidField);
    const QString column = field == kWrjComplete ? kWrjComplete : kWrjSettled;
    // A late "expired" answer must not turn a round the service paid for into a lost one.
    const QString onlyOpen = column == kWrjSettled && value == -1 ? QStringLiteral(" AND settled = 0") : QString();
    const SqliteDatabase handle = co_await db();
    // An UPDATE that matches no row is not an error, so marking an unknown round, or sending -1 to
    // one already settled, changes nothing and does not throw.
    co_await handle.execute(QStringLiteral("UPDATE ") + m_table + QStringLiteral(" SET ") + column
                                + QStringLiteral(" = ? WHERE owner = ? AND slug = ? AND session_id = ?") + onlyOpen,
                            {value, owner, player, sessionId});
    // Sent after the write has finished, so a listener that reads the table at once finds the new
    // value.
    if (m_missions)
        ProgressChanges::notify(player, true);
}

QCoro::Task<QVariantList> WordRewardJournal::moves(QString player, const IssuedRewardSession &session)
{
    return movesOf(session.ownerScope(), std::move(player), session.id());
}

// An empty list means the round is stored without moves; a round that is not stored throws.
QCoro::Task<QVariantList> WordRewardJournal::movesOf(QString owner, QString player, QString sessionId)
{
    const std::optional<QVariantMap> stored = co_await row(owner, player, sessionId);
    if (!stored)
        throw RewardJournalError(RewardJournalError::Rule::sessionMissing, kWrjMissingSession);
    co_return wrjDecodeMoves(stored->value(QStringLiteral("moves")));
}

QCoro::Task<std::optional<QVariantMap>> WordRewardJournal::row(QString owner, QString player, QString sessionId)
{
    const SqliteDatabase handle = co_await db();
    const QList<QVariantMap> rows = co_await handle.rawQuery(
        QStringLiteral("SELECT owner, slug, session_id, session, moves, complete, settled FROM ") + m_table
            + QStringLiteral(" WHERE owner = ? AND slug = ? AND session_id = ?"),
        {owner, player, sessionId});
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return rows.first();
}

// Any settled value other than 0 takes a round off this list, including the -1 that markRow()
// handles specially. Rounds come in the order they were stored.
QCoro::Task<QList<QVariantMap>> WordRewardJournal::pending(QString owner, QString player)
{
    const SqliteDatabase handle = co_await db();
    co_return co_await handle.rawQuery(
        QStringLiteral("SELECT owner, slug, session_id, session, moves, complete, settled FROM ") + m_table
            + QStringLiteral(" WHERE owner = ? AND slug = ? AND complete = 1 AND settled = 0 ORDER BY rowid"),
        {owner, player});
}

QCoro::Task<QStringList> WordRewardJournal::pendingPlayers(QString owner)
{
    const SqliteDatabase handle = co_await db();
    // Grouping names each player once, ordered by their oldest open round: rows stored for B, A
    // and B again give B, then A.
    const QList<QVariantMap> rows = co_await handle.rawQuery(
        QStringLiteral("SELECT slug FROM ") + m_table
            + QStringLiteral(" WHERE owner = ? AND complete = 1 AND settled = 0 GROUP BY slug ORDER BY MIN(rowid)"),
        {owner});
    QStringList players;
    for (const QVariantMap &found : rows)
        players.append(found.value(QStringLiteral("slug")).toString());
    co_return players;
}

// Returns one session id for repeated starts of the same selection. If "s1" was proposed first, a
// retry proposing "s2" still receives "s1", until acknowledgeStart() deletes that entry.
QCoro::Task<QString> WordRewardJournal::startIntent(QString owner, QString player, QVariantMap selection, QString proposedId)
{
    // QVariantMap keeps its keys sorted at every depth, so nested key order never matters either.
    const QString key = wrjText(selection);
    const SqliteDatabase handle = co_await db();
    // db() looks after the journal table only, so this table is created here, before the
    // transaction reads it.
    co_await handle.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS ") + kWrjIntents
                            + QStringLiteral(" (owner TEXT NOT NULL, slug TEXT NOT NULL, selection TEXT NOT NULL, "
                                             "session_id TEXT NOT NULL, PRIMARY KEY (owner, slug, selection))"));
    // The immediate lock stops two starts from both finding no entry and each going on with its
    // own id.
    co_return co_await handle.transaction<QString>([owner, player, key, proposedId](SqliteTransaction txn) -> QCoro::Task<QString> {
        const QList<QVariantMap> rows = co_await txn.rawQuery(
            QStringLiteral("SELECT session_id FROM ") + kWrjIntents + QStringLiteral(" WHERE owner = ? AND slug = ? AND selection = ?"),
            {owner, player, key});
        if (!rows.isEmpty())
            co_return rows.first().value(QStringLiteral("session_id")).toString();
        co_await txn.execute(QStringLiteral("INSERT INTO ") + kWrjIntents
                                 + QStringLiteral(" (owner, slug, selection, session_id) VALUES (?, ?, ?, ?)"),
                             {owner, player, key, proposedId});
        co_return proposedId;
    }, SqliteTransactionMode::Immediate);
}

QCoro::Task<> WordRewardJournal::acknowledgeStart(QString owner, QString player, QString sessionId)
{
    // Goes to the database directly, because the journal table of this kind is not needed here.
    const SqliteDatabase handle = co_await LocalDatabase::instance().database();
    const QList<QVariantMap> tables = co_await handle.rawQuery(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?"), {kWrjIntents});
    // The intents table exists only after a first startIntent(); deleting from a missing table
    // would be an SQL error.
    if (tables.isEmpty())
        co_return;
    // Matches by session id, so the caller need not know the selection, and an id already
    // forgotten deletes nothing.
    co_await handle.execute(QStringLiteral("DELETE FROM ") + kWrjIntents + QStringLiteral(" WHERE owner = ? AND slug = ? AND session_id = ?"),
                            {owner, player, sessionId});
}
