/*
 * Keeps a learner's round progress in two ways. The base store edits one progress document per
 * player through change functions, handed to ArcadeRows or, where device XP is earned, to
 * ArcadeXpStore along with the event. Both saving and completing consult completedRound, so a
 * document that already counts the round is left as it is. The practice store holds just a
 * checkpoint, as JSON text in the preferences; its saves and deletes are chained per key through a
 * shared table that its reads wait on too.
 */
#include "features/arcade/diraziru/diraziru_progress_store.h"

#include "core/app_exception.h"
#include "core/async.h"
#include "data/database/local_database.h"
#include "data/database/arcade_rows.h"
#include "features/rewards/ledger/rewards/arcade_xp_store.h"
#include "features/rewards/ledger/rewards/lesson_reward_session.h"
#include "platform/preferences.h"
#include "core/utils/exact_json.h"
#include "core/utils/json_read.h"

#include <QHash>
#include <QVariantList>

#include <algorithm>

const QString DiraziruProgressStore::kGameId = QStringLiteral("hangman");

namespace {
const QString kGuest = QStringLiteral("arcade_guest");
const QString kCheckpoint = QStringLiteral("checkpoint");
const QString kLastSession = QStringLiteral("last_session_id");
const QString kCompletedSessions = QStringLiteral("completed_sessions");
const QString kTotalXp = QStringLiteral("total_xp");

// A round id counts as completed when it is the last completed one or among the completed rounds;
// a missing id never does.
bool completedRound(const QVariantMap &progress, const QString &roundId)
{
    if (roundId.isEmpty())
        return false;
    const QVariant last = progress.value(kLastSession);
    if (last.typeId() == QMetaType::QString && last.toString() == roundId)
        return true;
    const QVariant completed = progress.value(kCompletedSessions);
    return completed.typeId() == QMetaType::QVariantMap && completed.toMap().contains(roundId);
}

// Returns the document with the round settled, or unchanged when the round is already counted, so
// a repeat for the same non-empty id adds no XP: from a total of 100 with 32 earned, the first
// call gives 132 and the second leaves 132.
QVariantMap completedProgress(QVariantMap progress, const QString &roundId, bool listRounds, int xp)
{
    if (completedRound(progress, roundId))
        return progress;
    // Read before the insert below overwrites it, because the older id still has to go into the
    // completed map.
    const QVariant previous = progress.value(kLastSession);
    // The key stays with a null value; readCheckpoint takes anything but a map as no open round.
    progress.insert(kCheckpoint, QVariant::fromValue(nullptr));
    progress.insert(kLastSession, roundId);
    if (listRounds) {
        const QVariant old = progress.value(kCompletedSessions);
        QVariantMap completed = old.typeId() == QMetaType::QVariantMap ? old.toMap() : QVariantMap();
        // A document written without the list knows only its last round. Adding that id keeps it
        // recognised once the last id moves on: with last "a" and new round "b", the map holds
        // both.
        if (previous.typeId() == QMetaType::QString)
            completed.insert(previous.toString(), true);
        completed.insert(roundId, true);
        progress.insert(kCompletedSessions, completed);
    }
    progress.insert(kTotalXp, LocalDatabase::asInt(progress.value(kTotalXp)) + xp);
    return progress;
}
} // namespace

DiraziruProgressStore::DiraziruProgressStore(QString studentKey) : m_studentKey(std::move(studentKey))
{
}

DiraziruProgressStore::~DiraziruProgressStore() = default;

// A win with 3 wrong guesses gives 7 + 25 = 32. A loss with 12 wrong gives 0 + 10 = 10, the lowest
// result, since the first part stops at zero.
int DiraziruProgressStore::deviceXp(const ArcadeGameResult &result)
{
    return std::max(0, 10 - result.wrongGuesses) + (result.won ? 25 : 10);
}

QCoro::Task<qint64> DiraziruProgressStore::readXp() const
{
    const QString player = m_studentKey;
    if (player != kGuest)
        co_return co_await ArcadeXpStore::getTotal(player);
    const QVariantMap progress = co_await ArcadeRows::getGameProgress(player, kGameId);
    co_return LocalDatabase::asInt(progress.value(kTotalXp));
}

QCoro::Task<std::optional<QVariantMap>> DiraziruProgressStore::readCheckpoint() const
{
    const QVariantMap progress = co_await ArcadeRows::getGameProgress(m_studentKey, kGameId);
    const QVariant checkpoint = progress.value(kCheckpoint);
    if (checkpoint.typeId() != QMetaType::QVariantMap)
        co_return std::nullopt;
    co_return checkpoint.toMap();
}

QCoro::Task<> DiraziruProgressStore::saveCheckpoint(QVariantMap checkpoint) const
{
    const QString roundId = textOf(checkpoint.value(QStringLiteral("session_id")));
    // The completed check runs inside the change function, on the progress handed to it, and not
    // on a copy read earlier that another write could have outdated.
    co_await ArcadeRows::updateGameProgress(m_studentKey, kGameId, [roundId, checkpoint](const QVariantMap &progress) {
        if (completedRound(progress, roundId))
            return progress;
        QVariantMap saved = progress;
        saved.insert(kCheckpoint, checkpoint);
        return saved;
    });
}

QCoro::Task<> DiraziruProgressStore::complete(ArcadeGameResult result) const
{
    const QString player = m_studentKey;
    const QString roundId = textOf(result.extra.value(QStringLiteral("sessionId")));
    const bool rewardScheme = result.extra.value(QStringLiteral("newRewards")) == QVariant(true);
    const bool guest = player == kGuest;
    const int xp = rewardScheme ? 0 : deviceXp(result);
    // Rounds are listed for the guest and on the reward scheme. Otherwise the document keeps just
    // the last id, and the round id also goes to applyEvent below. On the reward scheme `xp` is 0,
    // so the round is recorded without device XP.
    const ArcadeRows::GameProgressChange change = [roundId, listRounds = rewardScheme || guest, xp](const QVariantMap &progress) {
        return completedProgress(progress, roundId, listRounds, xp);
    };
    if (guest || rewardScheme) {
        co_await ArcadeRows::updateGameProgress(player, kGameId, change);
        co_return;
    }
    // Starts as a copy of the extra map; the inserts replace entries of the same name, so the
    // result's own fields win. The score is the word length for a win, such as 7 for a
    // seven-letter word, and 0 for a loss.
    QVariantMap event = result.extra;
    event.insert(QStringLiteral("won"), result.won);
    event.insert(QStringLiteral("score"), result.won ? LocalDatabase::asInt(result.extra.value(QStringLiteral("wordLength"))) : 0);
    event.insert(QStringLiteral("wrongGuesses"), result.wrongGuesses);
    event.insert(QStringLiteral("durationMs"), result.durationMs);
    co_await ArcadeXpStore::applyEvent(kGameId, event, roundId, player, change, xp);
}

// --- the practice store ---------------------------------------------------------------------------

namespace {
const QString kPracticePrefix = QStringLiteral("arcade_diraziru_practice_");

// Per preference key, the last write asked for; it completes, never failing, when that write
// ends. An entry lives only while writes for its key are pending.
QHash<QString, SharedResult<>> &practiceWrites()
{
    // One table serves all store objects, so two stores with the same key still queue behind each
    // other.
    static QHash<QString, SharedResult<>> writes;
    return writes;
}

// Writes `text` under `key`, or removes the key when there is none, after every write asked for
// the key before; the owner check runs before and after.
QCoro::Task<> queuedPracticeWrite(ArcadeDiraziruPracticeStore::OwnerCheck ownerCheck, Preferences *preferences, QString key,
                                  std::optional<QString> text)
{
    // The lookup and the insert below run without a suspension between them, so calls join the
    // chain in the order they are made; a third write waits for the second, which waits for the
    // first.
    const std::optional<SharedResult<>> before =
        practiceWrites().contains(key) ? std::optional(practiceWrites().value(key)) : std::nullopt;
    SharedResult<> settled;
    practiceWrites().insert(key, settled);
    // A failure is held here until the end so that `settled` is completed in that case too;
    // otherwise later writes and reads of this key would wait forever.
    std::exception_ptr failure;
    try {
        if (before)
            co_await *before;
        co_await ownerCheck();
        co_await ownerCheck();
        try {
            if (text)
                preferences->setString(key, *text);
            else
                preferences->remove(key);
            co_await preferences->written();
        } catch (const PreferencesException &) {
            throw StateError(QStringLiteral("Practice checkpoint not saved"));
        }
        co_await ownerCheck();
    } catch (...) {
        failure = std::current_exception();
    }
    settled.complete();
    // A later call may have put its own result under the key by now. Removing that one would let
    // the next call start without waiting for it, so the entry goes only if it is still this
    // call's.
    const auto current = practiceWrites().constFind(key);
    if (current != practiceWrites().cend() && *current == settled)
        practiceWrites().remove(key);
    if (failure)
        std::rethrow_exception(failure);
}
} // namespace

ArcadeDiraziruPracticeStore::ArcadeDiraziruPracticeStore(OwnerCheck ownerCheck, std::optional<QString> extraKey,
                                                         QString contentKey, QString scopeKey, QString playerKey,
                                                         Preferences *preferences)
    : DiraziruProgressStore(playerKey), m_ownerCheck(std::move(ownerCheck)),
      m_preferences(preferences ? preferences : &Preferences::instance())
{
    // The order is part of the stored key: changing it, or what goes in, gives another hash, and
    // checkpoints already saved would no longer be found.
    QVariantList parts{scopeKey, playerKey, contentKey};
    if (extraKey)
        parts.append(*extraKey);
    m_preferenceKey = kPracticePrefix + contentHash(parts);
}

QCoro::Task<qint64> ArcadeDiraziruPracticeStore::readXp() const
{
    co_await m_ownerCheck();
    co_return 0;
}

QCoro::Task<std::optional<QVariantMap>> ArcadeDiraziruPracticeStore::readCheckpoint() const
{
    // Local copies let the coroutine go on after its awaits without touching the store object,
    // should that be destroyed meanwhile.
    const OwnerCheck ownerCheck = m_ownerCheck;
    const QString key = m_preferenceKey;
    Preferences *preferences = m_preferences;
    // Waiting for the newest write is enough, as it waited for the older ones. A failed save does
    // not fail this read, which then returns what the preferences hold.
    if (practiceWrites().contains(key))
        co_await practiceWrites().value(key);
    co_await ownerCheck();
    const std::optional<QString> stored = preferences->getString(key);
    co_await ownerCheck();
    if (!stored)
        co_return std::nullopt;
    const std::optional<QVariant> checkpoint = ExactJson::parse(stored->toUtf8());
    if (!checkpoint || checkpoint->typeId() != QMetaType::QVariantMap)
        throw FormatException(QStringLiteral("Invalid practice checkpoint"));
    co_return checkpoint->toMap();
}

QCoro::Task<> ArcadeDiraziruPracticeStore::saveCheckpoint(QVariantMap checkpoint) const
{
    // The checkpoint is serialized at the call, and queuedPracticeWrite takes its arguments by
    // value, so a write waiting its turn needs neither the map nor this object.
    return queuedPracticeWrite(m_ownerCheck, m_preferences, m_preferenceKey, QString::fromUtf8(ExactJson::write(checkpoint)));
}

QCoro::Task<> ArcadeDiraziruPracticeStore::complete(ArcadeGameResult result) const
{
    Q_UNUSED(result)
    return queuedPracticeWrite(m_ownerCheck, m_preferences, m_preferenceKey, std::nullopt);
}
