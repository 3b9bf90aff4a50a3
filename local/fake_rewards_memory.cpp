// The memory board routes of the fake rewards service.
#include "local/fake_rewards_service.h"

#include "local/reward_docs.h"

#include "features/rewards/ledger/rewards/reward_account_snapshot.h"
#include "features/services/game_kit/rules/memory_move_history.h"
#include "features/services/game_kit/rules/memory_timed_challenge.h"
#include "core/utils/exact_json.h"

namespace {
// Rebuilds the timed challenge from the stored board, not from the finish request, so a claim is
// judged by what was dealt. An untimed board gives nullopt, and memoryFinish then pays without
// looking at stars.
std::optional<MemoryTimedChallenge> frmChallengeOf(const QVariantMap &board)
{
    // Tests the type and not mere presence: a missing key yields an invalid variant, which counts
    // as untimed just like a value that is not a string.
    if (board.value(QStringLiteral("challengeVersion")).typeId() != QMetaType::QString)
        return std::nullopt;
    const QVariantMap stage = board.value(QStringLiteral("arcadeStage")).toMap();
    // A stage map without its own "stage" number counts as stage 1, the same default memoryStart
    // uses, so both build the challenge from equal arguments.
    return MemoryTimedChallenge::forTrack(int(FakeRewardsService::wireInteger(stage, QStringLiteral("track"))),
                                          int(FakeRewardsService::wireInteger(stage, QStringLiteral("level"))),
                                          board.value(QStringLiteral("challengeVersion")).toString(),
                                          int(stage.value(QStringLiteral("stage"), qint64(1)).toLongLong()));
}

} // namespace

// Registers a board made elsewhere, so that memoryFinish can settle it as if memoryStart had dealt
// it. The document's sessionId is the key, and a second document with the same id replaces the
// first.
void FakeRewardsService::knowMemoryBoard(const QVariantMap &document)
{
    QVariantMap board = document;
    board.remove(QStringLiteral("ownerScope"));
    m_memoryBoards.insert(board.value(QStringLiteral("sessionId")).toString(), board);
}

// Both routes rely on handle having parsed the body and found the learner's account before it
// calls this.
FakeReply FakeRewardsService::memoryRoute(const QString &learner, const QString &route, const QVariantMap &body)
{
    if (route == QLatin1String("/rewards/memory/start"))
        return memoryStart(learner, body);
    if (route == QLatin1String("/rewards/memory/finish"))
        return memoryFinish(learner, body);
    return FakeReply::empty(404);
}

// Deals a board under the account's current policy and stores it by requestId, the key that
// memoryFinish looks up as sessionId. A repeated requestId deals again and replaces the stored
// board, unlike missionStart, which hands back the first document.
FakeReply FakeRewardsService::memoryStart(const QString &learner, const QVariantMap &body)
{
    const QVariantMap document = m_accounts.value(learner);
    const RewardAccountSnapshot account = RewardAccountSnapshot::fromJson(document, learner, RewardDocs::kTenant);
    // An account without a fingerprint compares as an empty string, so it accepts a request that
    // sends none.
    if (body.value(QStringLiteral("policyFingerprint")).toString() != account.policyFingerprint().value_or(QString()))
        return refusal(409, QStringLiteral("REWARDS_POLICY_CHANGED"));
    const QString requestId = body.value(QStringLiteral("requestId")).toString();
    const QVariantMap stage = body.value(QStringLiteral("arcadeStage")).toMap();
    QVariantMap board;
    if (body.contains(QStringLiteral("challengeVersion"))) {
        const MemoryTimedChallenge challenge = MemoryTimedChallenge::forTrack(
            int(FakeRewardsService::wireInteger(stage, QStringLiteral("track"))), int(FakeRewardsService::wireInteger(stage, QStringLiteral("level"))),
            body.value(QStringLiteral("challengeVersion")).toString(), int(stage.value(QStringLiteral("stage"), qint64(1)).toLongLong()));
        board = RewardDocs::timedMemoryBoard(account, challenge, int(FakeRewardsService::wireInteger(stage, QStringLiteral("track"))),
                                             int(FakeRewardsService::wireInteger(stage, QStringLiteral("level"))), requestId);
        // The service echoes the stage it was asked for, key for key.
        if (body.contains(QStringLiteral("arcadeStage")))
            board.insert(QStringLiteral("arcadeStage"), stage);
    } else {
        // The untimed board is built from m_memoryPairs, which is 2 after a reset; the requested
        // level is only echoed below.
        board = RewardDocs::memoryBoard(account, m_memoryPairs, requestId);
        if (body.contains(QStringLiteral("arcadeStage")))
            board.insert(QStringLiteral("arcadeStage"), stage);
    }
    board.insert(QStringLiteral("level"), body.value(QStringLiteral("level")));
    board.insert(QStringLiteral("cardMode"), body.value(QStringLiteral("cardMode")));
    if (body.contains(QStringLiteral("nativeContent")))
        board.insert(QStringLiteral("nativeContent"), body.value(QStringLiteral("nativeContent")));
    // The same wire form is stored and answered, so memoryFinish reads exactly what the client was
    // sent.
    board = FakeRewardsService::wireMap(board);
    m_memoryBoards.insert(requestId, board);
    return answer(board);
}

// Settles a board after three checks: known session, same policy, every card matched. Nothing is
// written before they pass, so a refused claim can be corrected and sent again. The board stays
// stored after payment, which lets a repeated claim pass the same checks and get its old receipt.
FakeReply FakeRewardsService::memoryFinish(const QString &learner, const QVariantMap &body)
{
    const QString sessionId = body.value(QStringLiteral("sessionId")).toString();
    if (!m_memoryBoards.contains(sessionId))
        return refusal(404, QStringLiteral("REWARDS_SESSION_MISSING"));
    const QVariantMap board = m_memoryBoards.value(sessionId);
    // Compares with the fingerprint the board was dealt under, so a later change to the account's
    // policy does not refuse this claim.
    if (body.value(QStringLiteral("policyFingerprint")) != board.value(QStringLiteral("policyFingerprint")))
        return refusal(409, QStringLiteral("REWARDS_POLICY_CHANGED"));
    QList<int> cards;
    for (const QVariant &card : board.value(QStringLiteral("board")).toList())
        cards.append(int(card.toLongLong()));
    const QVariantList turns = body.value(QStringLiteral("turns")).toList();
    // Turns that make the history throw get the same 400 as turns that leave cards over. On a
    // board of four cards, matchedCards must hold four.
    try {
        if (MemoryMoveHistory(cards, turns).matchedCards().size() != cards.size())
            return refusal(400, QStringLiteral("REWARDS_TURNS_INVALID"));
    } catch (...) {
        return refusal(400, QStringLiteral("REWARDS_TURNS_INVALID"));
    }

    const std::optional<MemoryTimedChallenge> challenge = frmChallengeOf(board);
    std::optional<QVariantMap> played;
    // The result depends on the number of turns and the configured m_memoryElapsedMs; no clock is
    // read.
    if (challenge)
        played = RewardDocs::playedMemoryChallenge(*challenge, int(turns.size()), m_memoryElapsedMs);
    const QString eventId = QStringLiteral("memory_") + sessionId;
    const bool replayed = m_receipts.contains(eventId);
    if (!replayed) {
        // A timed board needs two stars to earn. With the award {10, 1000}, one star pays 0 XP and
        // 0 units, yet applyAward still runs and stores a receipt, so a later, better claim for
        // this session is only a replay.
        const bool earns = !played || played->value(QStringLiteral("stars")).toLongLong() >= 2;
        const qint64 xp = earns ? m_memoryAward.first : 0;
        const qint64 units = earns ? m_memoryAward.second : 0;
        applyAward(learner, eventId, board.value(QStringLiteral("policyFingerprint")),
                   {.xp = xp, .units = units, .source = QStringLiteral("memory")});
    }
    // The award is already booked here, so a retry in normal mode is answered with replayed set to
    // true.
    if (m_mode == Mode::applyThenHang)
        return FakeReply::hang();
    QVariantMap map{{QStringLiteral("receipt"), m_receipts.value(eventId)},
                    {QStringLiteral("rewardAccount"), m_accounts.value(learner)},
                    {QStringLiteral("replayed"), replayed}};
    if (played)
        map.insert(QStringLiteral("memoryChallenge"), *played);
    // Edits reach only this answer; the stored receipt and account keep their values.
    if (m_edit)
        m_edit(map);
    return answer(FakeRewardsService::wireMap(map));
}
