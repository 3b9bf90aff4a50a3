/*
 * Keeps a learner's bee progress document up to date by handing change functions to ArcadeRows or
 * ArcadeXpStore along with the player and game id. save() puts the open round into the document,
 * and complete() folds a finished round in through completedProgress(). Both changes test the same
 * map of completed sessions, so a late save can't bring back the checkpoint of a finished round
 * and a repeated completion leaves the counters as they are.
 */
#include "features/arcade/spelling_bee/bee_progress_store.h"

#include "core/app_exception.h"
#include "data/database/local_database.h"
#include "data/database/arcade_rows.h"
#include "features/rewards/ledger/rewards/arcade_xp_store.h"

const QString BeeProgressStore::kGameId = QStringLiteral("spelling_bee");

namespace {
const QString kCompletedSessions = QStringLiteral("completed_sessions");

bool completedAlready(const QVariantMap &progress, const QString &sessionId)
{
    return progress.value(kCompletedSessions).toMap().contains(sessionId);
}

qint64 counter(const QVariantMap &progress, const QString &key)
{
    return LocalDatabase::asInt(progress.value(key));
}

// Works on its own copy of the map and returns it. With 8 of 10 right and `newRewards` off,
// words_correct grows by 8, words_attempted by 10 and total_xp by 16; with `newRewards` on, xp()
// is 0 and total_xp stays put.
QVariantMap completedProgress(QVariantMap progress, const BeeRound &round)
{
    if (completedAlready(progress, round.sessionId))
        return progress;
    QVariantMap completed = progress.value(kCompletedSessions).toMap();
    completed.insert(round.sessionId, true);
    progress.insert(kCompletedSessions, completed);
    QVariantMap best = progress.value(QStringLiteral("best_by_selection")).toMap();
    const QString key = round.selection.key();
    // The higher percentage wins for each selection: 70 stored and 60 now leaves 70, while 80 now
    // replaces it.
    best.insert(key, std::max<qint64>(LocalDatabase::asInt(best.value(key)), round.accuracy()));
    progress.insert(QStringLiteral("best_by_selection"), best);
    progress.insert(QStringLiteral("checkpoint"), QVariant::fromValue(nullptr));
    progress.insert(QStringLiteral("last_result"), round.toJson().toVariantMap());
    progress.insert(QStringLiteral("rounds_completed"), counter(progress, QStringLiteral("rounds_completed")) + 1);
    progress.insert(QStringLiteral("words_correct"), counter(progress, QStringLiteral("words_correct")) + round.correct());
    progress.insert(QStringLiteral("words_attempted"), counter(progress, QStringLiteral("words_attempted")) + round.words.size());
    progress.insert(QStringLiteral("total_xp"), counter(progress, QStringLiteral("total_xp")) + round.xp());
    return progress;
}
} // namespace

BeeProgressStore::BeeProgressStore(QString player, QString gameId, bool localPracticeOnly)
    : m_player(std::move(player)), m_gameId(std::move(gameId)), m_localPracticeOnly(localPracticeOnly)
{
}

QCoro::Task<QVariantMap> BeeProgressStore::read() const
{
    return ArcadeRows::getGameProgress(m_player, m_gameId);
}

QCoro::Task<> BeeProgressStore::save(BeeRound round) const
{
    // The id and the map are taken out first, so the change function owns what it writes and
    // doesn't refer to `round`, which ends with this call.
    const QString sessionId = round.sessionId;
    const QVariantMap checkpoint = round.toJson().toVariantMap();
    return ArcadeRows::updateGameProgress(m_player, m_gameId, [sessionId, checkpoint](const QVariantMap &progress) {
        if (completedAlready(progress, sessionId))
            return progress;
        QVariantMap saved = progress;
        saved.insert(QStringLiteral("checkpoint"), checkpoint);
        return saved;
    });
}

QCoro::Task<> BeeProgressStore::complete(BeeRound round) const
{
    if (!round.over() || round.answers.size() != round.words.size())
        throw StateError(QStringLiteral("Finish the round before saving rewards"));
    // Reading the round back works out every answer's `correct` again, so the counters, score and
    // XP below rest on the typed input. A round that doesn't hold together throws here, before
    // anything is stored.
    const BeeRound copy = round.validatedCopy();
    const ArcadeRows::GameProgressChange change = [copy](const QVariantMap &progress) { return completedProgress(progress, copy); };
    const bool deviceXp = m_gameId == kGameId && !m_localPracticeOnly && !copy.newRewards
                          && m_player != QLatin1String("arcade_guest");
    if (!deviceXp) {
        co_await ArcadeRows::updateGameProgress(m_player, m_gameId, change);
        co_return;
    }
    const QVariantMap metadata{
        {QStringLiteral("won"), copy.won()},
        {QStringLiteral("score"), copy.correct()},
        {QStringLiteral("wordsCorrect"), copy.correct()},
        {QStringLiteral("wordsAttempted"), copy.words.size()},
        {QStringLiteral("accuracy"), copy.accuracy()},
        {QStringLiteral("language"), copy.selection.language},
        {QStringLiteral("level"), copy.selection.level},
        {QStringLiteral("expert"), copy.selection.expert},
        {QStringLiteral("durationMs"), copy.elapsedMs},
        {QStringLiteral("rewardPolicy"), QStringLiteral("bee-v1-2-per-correct")},
    };
    co_await ArcadeXpStore::applyEvent(kGameId, metadata, copy.sessionId, m_player, change, copy.xp());
}
