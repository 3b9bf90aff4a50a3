#pragma once

#include "features/arcade/memory/memory_result.h"
#include "features/services/game_kit/rules/memory_level_config.h"
#include "core/utils/ordered_json.h"

#include <QMap>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <optional>

// One level's best board, as kept under "best_by_level".
struct MemoryLevelStats
{
    int timeSeconds = 0;
    int moves = 0;
    double accuracy = 0;
    int xp = 0;

    // Each key read as a number (missing or null: 0, integers truncated); anything else that is
    // not a number raises TypeError.
    static MemoryLevelStats fromJson(const QVariantMap &json);
    OrderedJsonObject toJson() const;

    bool operator==(const MemoryLevelStats &) const = default;
};

// What a learner's memory progress holds, as read at one moment. The default value is the empty
// progress shown before anything was read.
struct MemoryProgressSnapshot
{
    qint64 totalXp = 0;
    // The XP comes from the learner's reward account.
    bool rewardsVerified = false;
    int highestUnlocked = 1;
    QMap<int, MemoryLevelStats> bestByLevel;
    // The board saved for `cardMode`.
    std::optional<QVariantMap> checkpoint;
    MemoryCardMode cardMode = MemoryCardMode::pictures;
    QMap<MemoryCardMode, QVariantMap> checkpoints;

    // The saved board of `mode`: its entry, else `checkpoint` when that board names the mode.
    std::optional<QVariantMap> checkpointFor(MemoryCardMode mode) const;
};

// The totals after a result was saved.
struct MemoryProgressUpdate
{
    qint64 totalXp = 0;
    int highestUnlocked = 1;

    bool operator==(const MemoryProgressUpdate &) const = default;
};

// One learner's memory progress: one document per learner key and progress key in the arcade
// game progress table. Every change is applied to the current document inside one database
// transaction; a finished board is counted once per session id. The store keeps nothing but
// its settings and reads the document afresh for every call.
class MemoryProgressStore
{
public:
    static const QString kDefaultProgressKey; // "memory_match"

    // A blank learner key is the guest ("arcade_guest"). A local-practice store never consults
    // the reward account and never records device XP.
    explicit MemoryProgressStore(const QString &learnerKey, bool localPracticeOnly = false,
                                 QString progressKey = kDefaultProgressKey);

    // Moves a guest's progress kept in the older preferences into the empty document first.
    // Database and reward-account failures, and a stored number that is not a number
    // (TypeError), reach the caller.
    QCoro::Task<MemoryProgressSnapshot> read() const;

    // Saves a finished board once per `sessionId`. A verified board (a reward account or a
    // timed challenge) keeps `rewardXp` as its level's XP and leaves "total_xp" alone; otherwise
    // the board's own XP counts, through the device's XP record when the learner has one. The
    // totals returned are those of a fresh read, also when the session was saved before.
    QCoro::Task<MemoryProgressUpdate> saveResult(MemoryResult result, MemoryCardMode cardMode, QString sessionId,
                                                 std::optional<int> rewardXp) const;
    // Keeps the board of its "card_mode", unless its "session_id" was finished already.
    QCoro::Task<> saveCheckpoint(QVariantMap checkpoint) const;
    QCoro::Task<> setCardMode(MemoryCardMode mode) const;

    const QString &learnerKey() const { return m_learnerKey; }
    bool localPracticeOnly() const { return m_localPracticeOnly; }
    const QString &progressKey() const { return m_progressKey; }

    // The snapshot a document reads as, without the reward account (TypeError as read()).
    static MemoryProgressSnapshot snapshotOf(const QVariantMap &document);

private:
    bool isGuest() const;
    // Whether finished sessions are listed in the document itself.
    bool keepsCompletedSessions() const;
    QCoro::Task<> migrateGuestPreferences() const;

    QString m_learnerKey;
    bool m_localPracticeOnly;
    QString m_progressKey;
};
