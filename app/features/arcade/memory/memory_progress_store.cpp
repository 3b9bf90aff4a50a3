/*
 * Keeps a learner's memory game progress in one stored document and turns that document into
 * snapshots. The functions in the detail namespace only parse and rebuild documents; the store's
 * methods pass them to the database as a change that receives the current document and returns the
 * next one. A finished board is first gathered into a SavedBoard, then applied, then read back for
 * the caller. Session ids recorded with each board make a repeated save or a late checkpoint leave
 * the document as it was. Total XP comes from the document unless a reward account is found, which
 * then takes its place.
 */
#include "features/arcade/memory/memory_progress_store.h"

#include "core/app_exception.h"
#include "core/logging.h"
#include "data/database/arcade_rows.h"
#include "features/rewards/ledger/rewards/arcade_player_keys.h"
#include "features/rewards/ledger/rewards/arcade_xp_store.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "platform/preferences.h"
#include "core/utils/json_read.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <limits>

const QString MemoryProgressStore::kDefaultProgressKey = QStringLiteral("memory_match");

namespace memory_progress_detail {

const QString kTotalXp = QStringLiteral("total_xp");
const QString kHighestUnlocked = QStringLiteral("highest_unlocked");
const QString kBestByLevel = QStringLiteral("best_by_level");
const QString kCardMode = QStringLiteral("card_mode");
const QString kCheckpoints = QStringLiteral("checkpoints");
const QString kCheckpoint = QStringLiteral("checkpoint");
const QString kLastSessionId = QStringLiteral("last_session_id");
const QString kLastSessionIds = QStringLiteral("last_session_ids");
const QString kCompletedSessions = QStringLiteral("completed_sessions");
const QString kSessionId = QStringLiteral("session_id");

// Upper bound of the stored unlock: finishing level 20 leaves the highest unlocked level at 20.
constexpr int kTopLevel = 20;

bool isObject(const QVariant &value)
{
    return value.typeId() == QMetaType::QVariantMap;
}

bool isText(const QVariant &value)
{
    return value.typeId() == QMetaType::QString;
}

bool isMissing(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

// A stored number truncated toward zero and held within [low, high]; missing or null gives
// `fallback`. Other devices write these documents too, so a value that is not a number is
// refused rather than guessed at.
qint64 storedNumber(const QVariant &value, qint64 fallback, const QString &key, qint64 low, qint64 high)
{
    if (isMissing(value))
        return fallback;
    if (!isNumberVariant(value))
        throw TypeError(QStringLiteral("Memory progress \"%1\" is not a number").arg(key));
    // These integers are clamped exactly, while a trip through double would round large ones. The
    // unsigned long kinds can exceed qint64, so they take the double path below.
    if (isIntegerVariant(value) && value.typeId() != QMetaType::ULongLong && value.typeId() != QMetaType::ULong)
        return std::clamp<qint64>(value.toLongLong(), low, high);
    const double number = std::trunc(value.toDouble());
    // NaN would slip past both comparisons below, and casting it to an integer is undefined.
    if (std::isnan(number))
        return fallback;
    // Out-of-range values and infinities are settled before the cast. With bounds 1 and 20, 7.9
    // gives 7, -3 gives 1 and 1e300 gives 20. The largest qint64 rounds up to 2^63 as a double, so
    // the test against high must include equality.
    if (number <= double(low))
        return low;
    if (number >= double(high))
        return high;
    return qint64(number);
}

int storedInt(const QVariant &value, const QString &key)
{
    return int(storedNumber(value, 0, key, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// A valid variant holding a null pointer: the key stays in the document with a null value, and
// isMissing still treats it as absent.
QVariant nullValue()
{
    return QVariant::fromValue(nullptr);
}

// Only a null string becomes null; an empty but non-null one is stored as text.
QVariant textOrNull(const QString &text)
{
    return text.isNull() ? nullValue() : QVariant(text);
}

// "checkpoints" per mode (objects only), then the older single "checkpoint" under its own mode
// unless that mode has one.
QMap<MemoryCardMode, QVariantMap> checkpointsOf(const QVariantMap &document)
{
    QMap<MemoryCardMode, QVariantMap> checkpoints;
    const QVariant stored = document.value(kCheckpoints);
    if (isObject(stored)) {
        const QVariantMap byMode = stored.toMap();
        // Only the two known modes are looked up, so an entry under another key is dropped the
        // next time "checkpoints" is rewritten.
        for (const MemoryCardMode mode : {MemoryCardMode::pictures, MemoryCardMode::letters}) {
            const QVariant board = byMode.value(memory_card_mode::id(mode));
            if (isObject(board))
                checkpoints.insert(mode, board.toMap());
        }
    }
    const QVariant older = document.value(kCheckpoint);
    if (isObject(older)) {
        const QVariantMap board = older.toMap();
        const MemoryCardMode mode = memory_card_mode::fromValue(board.value(kCardMode));
        if (!checkpoints.contains(mode))
            checkpoints.insert(mode, board);
    }
    return checkpoints;
}

QVariantMap checkpointsJson(const QMap<MemoryCardMode, QVariantMap> &checkpoints)
{
    QVariantMap json;
    for (auto it = checkpoints.cbegin(); it != checkpoints.cend(); ++it)
        json.insert(memory_card_mode::id(it.key()), it.value());
    return json;
}

// An entry counts only if its key is a whole number and its value an object: "7" is kept, "seven"
// is skipped. A field of the wrong type inside a kept entry still throws from fromJson and ends
// the read.
QMap<int, MemoryLevelStats> bestByLevelOf(const QVariantMap &document)
{
    QMap<int, MemoryLevelStats> best;
    const QVariant stored = document.value(kBestByLevel);
    if (!isObject(stored))
        return best;
    const QVariantMap byLevel = stored.toMap();
    for (auto it = byLevel.cbegin(); it != byLevel.cend(); ++it) {
        bool isLevel = false;
        const int level = it.key().toInt(&isLevel);
        if (!isLevel || !isObject(it.value()))
            continue;
        best.insert(level, MemoryLevelStats::fromJson(it.value().toMap()));
    }
    return best;
}

// Whether `sessionId` was saved as a finished board of `modeId` in this document.
bool sessionCompleted(const QVariantMap &document, const QString &sessionId, const QString &modeId)
{
    // Without an id there is nothing to match, so boards saved with a null id are each counted as
    // new.
    if (sessionId.isNull())
        return false;
    const QVariant last = document.value(kLastSessionId);
    if (isText(last) && last.toString() == sessionId)
        return true;
    const QVariant lastByMode = document.value(kLastSessionIds);
    if (isObject(lastByMode)) {
        const QVariant forMode = lastByMode.toMap().value(modeId);
        if (isText(forMode) && forMode.toString() == sessionId)
            return true;
    }
    const QVariant completed = document.value(kCompletedSessions);
    // The ids are the keys here; the value stored under them is not looked at.
    return isObject(completed) && completed.toMap().contains(sessionId);
}

// Decides whether a new result replaces the best one for its level. Verified boards compare
// accuracy, then fewer moves, then less time; the others put XP first, then time, moves and
// accuracy. So 0.9 accuracy in 20 moves beats 0.8 in 15 when verified, but loses when unverified
// with 50 XP against 60. A full tie returns false and keeps the old entry.
bool betterStats(const MemoryLevelStats &next, const MemoryLevelStats &old, bool verified)
{
    if (verified) {
        if (next.accuracy != old.accuracy)
            return next.accuracy > old.accuracy;
        if (next.moves != old.moves)
            return next.moves < old.moves;
        return next.timeSeconds < old.timeSeconds;
    }
    if (next.xp != old.xp)
        return next.xp > old.xp;
    if (next.timeSeconds != old.timeSeconds)
        return next.timeSeconds < old.timeSeconds;
    if (next.moves != old.moves)
        return next.moves < old.moves;
    return next.accuracy > old.accuracy;
}

// What a saved board changes in the document; every value is fixed before the transaction.
struct SavedBoard
{
    int level = 1;
    MemoryLevelStats stats;
    bool verified = false;
    int xpGained = 0;
    bool unlocks = true;
    QString sessionId;
    QString modeId;
    MemoryCardMode mode = MemoryCardMode::pictures;
    bool keepsCompletedSessions = false;
};

// Applies a finished board to a document without touching the database. It works on a copy, so
// keys it does not know are carried over unchanged.
QVariantMap savedBoardDocument(const QVariantMap &document, const SavedBoard &board)
{
    // Saving the same session twice must not add its XP again or remove a checkpoint started
    // since.
    if (sessionCompleted(document, board.sessionId, board.modeId))
        return document;
    const MemoryProgressSnapshot current = MemoryProgressStore::snapshotOf(document);
    QVariantMap next = document;

    QMap<int, MemoryLevelStats> best = current.bestByLevel;
    const auto old = best.constFind(board.level);
    if (old == best.cend() || betterStats(board.stats, old.value(), board.verified))
        best.insert(board.level, board.stats);

    // An unverified board adds its XP even when it does not beat the level's best. The base is the
    // document's own total, as snapshotOf does not consult the reward account.
    if (!board.verified)
        next.insert(kTotalXp, current.totalXp + board.xpGained);

    int highest = current.highestUnlocked;
    // Only a board at or above the highest unlocked level moves it. With 5 unlocked, finishing 5
    // gives 6 and finishing 3 leaves 5; finishing 20 gives 21, which the clamp below brings back
    // to 20.
    if (board.unlocks && highest <= board.level)
        highest = board.level + 1;
    next.insert(kHighestUnlocked, std::clamp(highest, 1, kTopLevel));

    // Object keys must be text, so level 7 is written as "7", which bestByLevelOf parses back.
    QVariantMap bestJson;
    for (auto it = best.cbegin(); it != best.cend(); ++it)
        bestJson.insert(QString::number(it.key()), it.value().toJson().toVariantMap());
    next.insert(kBestByLevel, bestJson);

    next.insert(kLastSessionId, textOrNull(board.sessionId));
    const QVariant oldByMode = document.value(kLastSessionIds);
    QVariantMap byMode = isObject(oldByMode) ? oldByMode.toMap() : QVariantMap();
    byMode.insert(board.modeId, textOrNull(board.sessionId));
    next.insert(kLastSessionIds, byMode);

    if (board.keepsCompletedSessions) {
        const QVariant oldCompleted = document.value(kCompletedSessions);
        QVariantMap completed = isObject(oldCompleted) ? oldCompleted.toMap() : QVariantMap();
        // The earlier last ids are about to be overwritten, so they join the completed set too.
        // They are taken from the old document because `next` already holds the new ones. This
        // also fills the set for a document that had none.
        const QVariant oldLast = document.value(kLastSessionId);
        if (isText(oldLast))
            completed.insert(oldLast.toString(), true);
        if (isObject(oldByMode)) {
            const QVariantMap earlier = oldByMode.toMap();
            for (const QVariant &id : earlier) {
                if (isText(id))
                    completed.insert(id.toString(), true);
            }
        }
        if (!board.sessionId.isNull())
            completed.insert(board.sessionId, true);
        next.insert(kCompletedSessions, completed);
    }

    // Only the finished board's mode loses its checkpoint; a board in the other mode can still be
    // resumed.
    QMap<MemoryCardMode, QVariantMap> checkpoints = current.checkpoints;
    checkpoints.remove(board.mode);
    next.insert(kCheckpoints, checkpointsJson(checkpoints));
    // checkpointsOf has already folded the older single checkpoint into the map, so clearing it
    // loses nothing. Left in place, it would bring the removed board back on the next read.
    next.insert(kCheckpoint, nullValue());
    return next;
}

} // namespace memory_progress_detail

namespace mem_progress = memory_progress_detail;

MemoryLevelStats MemoryLevelStats::fromJson(const QVariantMap &json)
{
    MemoryLevelStats stats;
    stats.timeSeconds = mem_progress::storedInt(json.value(QStringLiteral("timeSeconds")), QStringLiteral("timeSeconds"));
    stats.moves = mem_progress::storedInt(json.value(QStringLiteral("moves")), QStringLiteral("moves"));
    const QVariant accuracy = json.value(QStringLiteral("accuracy"));
    // Accuracy stays a fraction and is not truncated like the other figures; a missing one keeps
    // the struct's default.
    if (!mem_progress::isMissing(accuracy)) {
        if (!isNumberVariant(accuracy))
            throw TypeError(QStringLiteral("Memory progress \"accuracy\" is not a number"));
        stats.accuracy = accuracy.toDouble();
    }
    stats.xp = mem_progress::storedInt(json.value(QStringLiteral("xp")), QStringLiteral("xp"));
    return stats;
}

OrderedJsonObject MemoryLevelStats::toJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("timeSeconds"), timeSeconds);
    json.insert(QStringLiteral("moves"), moves);
    json.insert(QStringLiteral("accuracy"), accuracy);
    json.insert(QStringLiteral("xp"), xp);
    return json;
}

// The per-mode map decides first. The single checkpoint is a fallback and is returned only if its
// own card mode is the one asked for.
std::optional<QVariantMap> MemoryProgressSnapshot::checkpointFor(MemoryCardMode mode) const
{
    const auto entry = checkpoints.constFind(mode);
    if (entry != checkpoints.cend())
        return entry.value();
    if (checkpoint && memory_card_mode::fromValue(checkpoint->value(mem_progress::kCardMode)) == mode)
        return checkpoint;
    return std::nullopt;
}

// A learner key that is blank after trimming becomes the guest key, so the database is not given a
// blank learner.
MemoryProgressStore::MemoryProgressStore(const QString &learnerKey, bool localPracticeOnly, QString progressKey)
    : m_learnerKey(learnerKey.trimmed().isEmpty() ? arcade_player_keys::guest() : learnerKey.trimmed()),
      m_localPracticeOnly(localPracticeOnly), m_progressKey(std::move(progressKey))
{
}

bool MemoryProgressStore::isGuest() const
{
    return m_learnerKey == arcade_player_keys::guest();
}

// The full set of finished ids is kept for guests, for local practice and under a progress key
// other than the default. Otherwise the document recognises a repeat by its last ids, plus a
// completed set it already has.
bool MemoryProgressStore::keepsCompletedSessions() const
{
    return m_progressKey != kDefaultProgressKey || m_localPracticeOnly || isGuest();
}

// Throws TypeError when a stored figure is not a number. A missing highest unlocked level reads as
// 1, and 0 or less is raised to 1, so the first level is open even for an empty document.
MemoryProgressSnapshot MemoryProgressStore::snapshotOf(const QVariantMap &document)
{
    MemoryProgressSnapshot snapshot;
    snapshot.cardMode = memory_card_mode::fromValue(document.value(mem_progress::kCardMode));
    snapshot.checkpoints = mem_progress::checkpointsOf(document);
    const auto current = snapshot.checkpoints.constFind(snapshot.cardMode);
    if (current != snapshot.checkpoints.cend())
        snapshot.checkpoint = current.value();
    snapshot.bestByLevel = mem_progress::bestByLevelOf(document);
    snapshot.totalXp = mem_progress::storedNumber(document.value(mem_progress::kTotalXp), 0, mem_progress::kTotalXp,
                                         std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
    snapshot.highestUnlocked =
        int(mem_progress::storedNumber(document.value(mem_progress::kHighestUnlocked), 1, mem_progress::kHighestUnlocked, 1, mem_progress::kTopLevel));
    return snapshot;
}

// The guest played before progress lived in the database; its preferences move into the empty
// document once. The preferences stay where they are.
QCoro::Task<> MemoryProgressStore::migrateGuestPreferences() const
{
    const Preferences &preferences = Preferences::instance();
    const std::optional<QString> bestText = preferences.getString(QStringLiteral("memory.best_by_level"));
    if (!bestText)
        co_return;
    QJsonParseError error;
    const QJsonDocument decoded = QJsonDocument::fromJson(bestText->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw FormatException(QStringLiteral("Unreadable memory.best_by_level: ") + error.errorString());
    // A top-level array is stored as a list, which bestByLevelOf later reads as no best results.
    const QVariant best = decoded.isObject() ? QVariant(decoded.object().toVariantMap())
                                             : QVariant(decoded.array().toVariantList());
    const QVariantMap migrated{
        {mem_progress::kTotalXp, preferences.getInt(QStringLiteral("memory.total_xp")).value_or(0)},
        {mem_progress::kHighestUnlocked, preferences.getInt(QStringLiteral("memory.highest_unlocked")).value_or(1)},
        {mem_progress::kBestByLevel, best},
    };
    // Emptiness is tested again inside the change, because progress may have been saved since the
    // caller read the document; that progress then wins over the preferences.
    co_await ArcadeRows::updateGameProgress(m_learnerKey, m_progressKey, [migrated](const QVariantMap &document) {
        return document.isEmpty() ? migrated : document;
    });
}

QCoro::Task<MemoryProgressSnapshot> MemoryProgressStore::read() const
{
    // The task may outlive the store it was started on.
    const MemoryProgressStore self = *this;
    QVariantMap document = co_await ArcadeRows::getGameProgress(self.m_learnerKey, self.m_progressKey);
    if (document.isEmpty() && self.isGuest() && self.m_progressKey == kDefaultProgressKey
        && Preferences::instance().contains(QStringLiteral("memory.best_by_level"))) {
        bool migrated = false;
        try {
            co_await self.migrateGuestPreferences();
            migrated = true;
        } catch (...) {
            // A failed migration does not fail the read: the learner sees the empty document, and
            // as the preferences are still there the next read tries again.
            qCWarning(lcMemory) << "[memory] guest progress migration failed:" << describeError(std::current_exception());
        }
        // This second read stays outside the try, so a database error here reaches the caller
        // instead of being logged as a migration failure.
        if (migrated)
            document = co_await ArcadeRows::getGameProgress(self.m_learnerKey, self.m_progressKey);
    }

    std::optional<RewardAccountState> account;
    if (!self.m_localPracticeOnly)
        account = co_await RewardAccountStore::instance().read(self.m_learnerKey);

    MemoryProgressSnapshot snapshot = snapshotOf(document);
    if (account) {
        // The account's figure replaces the document's total rather than adding to it, and an
        // account without a snapshot counts as 0.
        snapshot.totalXp = account->snapshot ? account->snapshot->arcadeXp() : 0;
        snapshot.rewardsVerified = true;
    }
    co_return snapshot;
}

QCoro::Task<MemoryProgressUpdate> MemoryProgressStore::saveResult(MemoryResult result, MemoryCardMode cardMode,
                                                                  QString sessionId, std::optional<int> rewardXp) const
{
    // The task may outlive the store it was started on.
    const MemoryProgressStore self = *this;
    // A timed result counts as verified without asking for an account. Otherwise the learner needs
    // a reward account, and local practice skips that lookup.
    bool verified = result.timed();
    if (!verified && !self.m_localPracticeOnly)
        verified = (co_await RewardAccountStore::instance().read(self.m_learnerKey)).has_value();

    mem_progress::SavedBoard board;
    board.level = result.level();
    // For a verified board the level's XP is the reward passed in, or 0 without one; the game's
    // own figure is used only when unverified.
    board.stats = MemoryLevelStats{result.timeSeconds(), result.moves(), result.accuracy(),
                                   verified ? rewardXp.value_or(0) : result.xpGained()};
    board.verified = verified;
    board.xpGained = result.xpGained();
    // A timed board opens the next level only with two stars or more; invalid stamped challenge
    // values fail here, before anything is written.
    board.unlocks = !result.timed() || result.timedStars().value_or(0) >= 2;
    board.sessionId = sessionId;
    board.mode = cardMode;
    board.modeId = memory_card_mode::id(cardMode);
    board.keepsCompletedSessions = self.keepsCompletedSessions();
    // The change holds its own copy of the board, and both branches below pass this same change,
    // so the document is updated alike on either path.
    const ArcadeRows::GameProgressChange change = [board](const QVariantMap &document) {
        return mem_progress::savedBoardDocument(document, board);
    };

    // Only an unverified board of a known learner, under the default key and outside local
    // practice, is also recorded as an XP event. The document change travels with that event, so
    // it must not be applied a second time here.
    if (self.m_progressKey == kDefaultProgressKey && !self.m_localPracticeOnly && !self.isGuest() && !verified) {
        QVariantMap metadata = result.toJson().toVariantMap();
        metadata.insert(QStringLiteral("won"), true);
        // Accuracy is a fraction, so 0.85 is reported as a score of 85.
        metadata.insert(QStringLiteral("score"), result.accuracy() * 100.0);
        metadata.insert(mem_progress::kCardMode, board.modeId);
        co_await ArcadeXpStore::applyEvent(kDefaultProgressKey, metadata, sessionId, self.m_learnerKey, change,
                                           result.xpGained());
    } else {
        co_await ArcadeRows::updateGameProgress(self.m_learnerKey, self.m_progressKey, change);
    }

    // Reading back makes the returned total follow the same rule as the levels page: the account's
    // XP if there is one, else the document's.
    const MemoryProgressSnapshot after = co_await self.read();
    co_return MemoryProgressUpdate{after.totalXp, after.highestUnlocked};
}

QCoro::Task<> MemoryProgressStore::saveCheckpoint(QVariantMap checkpoint) const
{
    const MemoryCardMode mode = memory_card_mode::fromValue(checkpoint.value(mem_progress::kCardMode));
    const QVariant storedId = checkpoint.value(mem_progress::kSessionId);
    // A checkpoint without a session id gets a null string, which sessionCompleted does not match,
    // so it is stored.
    const QString sessionId = mem_progress::isMissing(storedId) ? QString() : textOf(storedId);
    co_await ArcadeRows::updateGameProgress(
        m_learnerKey, m_progressKey, [checkpoint, mode, sessionId](const QVariantMap &document) {
            // A checkpoint that arrives after its board was finished must not bring the board back.
            if (mem_progress::sessionCompleted(document, sessionId, memory_card_mode::id(mode)))
                return document;
            // The map is rebuilt from the current document so that the other mode's board,
            // including one held as the older single checkpoint, survives this write.
            QMap<MemoryCardMode, QVariantMap> checkpoints = mem_progress::checkpointsOf(document);
            checkpoints.insert(mode, checkpoint);
            QVariantMap next = document;
            next.insert(mem_progress::kCheckpoints, mem_progress::checkpointsJson(checkpoints));
            next.insert(mem_progress::kCheckpoint, mem_progress::nullValue());
            return next;
        });
}

// Changes only the chosen mode. Both modes' checkpoints stay, and the next snapshot picks the one
// that belongs to the new mode.
QCoro::Task<> MemoryProgressStore::setCardMode(MemoryCardMode mode) const
{
    const QString id = memory_card_mode::id(mode);
    co_await ArcadeRows::updateGameProgress(m_learnerKey, m_progressKey, [id](const QVariantMap &document) {
        QVariantMap next = document;
        next.insert(mem_progress::kCardMode, id);
        return next;
    });
}
