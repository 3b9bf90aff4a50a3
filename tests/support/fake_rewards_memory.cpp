// The memory board routes of the fake rewards service.
#include "fake_rewards_service.h"

#include "reward_docs.h"

#include "features/gamification/rewards/reward_account_snapshot.h"
#include "features/memory/memory_move_history.h"
#include "features/memory/memory_timed_challenge.h"
#include "utils/exact_json.h"

namespace {

// Writes the map as JSON and reads it back, so stored documents and answers hold the value types a
// parsed reply would have. If the text does not parse, the result is an empty map.
QVariantMap frmNormal(const QVariantMap &map)
{
    return ExactJson::parse(ExactJson::write(map)).value_or(QVariant()).toMap();
}

// A missing key or a value that is no number counts as 0, so sums can start from a field the
// document lacks.
qint64 frmCount(const QVariantMap &map, const QString &key)
{
    return map.value(key).toLongLong();
}

// Rebuilds the timed challenge from the stored board, so the finish is judged by what was dealt
// and not by what the finishing request claims. A board without a text `challengeVersion` is a
// plain one and gives nullopt.
std::optional<MemoryTimedChallenge> frmChallengeOf(const QVariantMap &board)
{
    if (board.value(QStringLiteral("challengeVersion")).typeId() != QMetaType::QString)
        return std::nullopt;
    const QVariantMap stage = board.value(QStringLiteral("arcadeStage")).toMap();
    // A missing track or level reads as 0, but a missing stage reads as 1. memoryStart() uses the
    // same defaults, so both ends build the same challenge from the same stage map.
    return MemoryTimedChallenge::forTrack(int(frmCount(stage, QStringLiteral("track"))),
                                          int(frmCount(stage, QStringLiteral("level"))),
                                          board.value(QStringLiteral("challengeVersion")).toString(),
                                          int(stage.value(QStringLiteral("stage"), qint64(1)).toLongLong()));
}

} // namespace

// Lets a test finish a board that was not dealt by memoryStart(). The board is filed under its own
// `sessionId`, and one already filed under that id is replaced.
void FakeRewardsService::knowMemoryBoard(const QVariantMap &document)
{
    QVariantMap board = document;
    board.remove(QStringLiteral("ownerScope"));
    m_memoryBoards.insert(board.value(QStringLiteral("sessionId")).toString(), board);
}

FakeReply FakeRewardsService::memoryRoute(const QString &learner, const QString &route, const QVariantMap &body)
{
    if (route == QLatin1String("/rewards/memory/start"))
        return memoryStart(learner, body);
    if (route == QLatin1String("/rewards/memory/finish"))
        return memoryFinish(learner, body);
    return FakeReply::empty(404);
}

FakeReply FakeRewardsService::memoryStart(const QString &learner, const QVariantMap &body)
{
    const QVariantMap document = m_accounts.value(learner);
    const RewardAccountSnapshot account = RewardAccountSnapshot::fromJson(document, learner, RewardDocs::kTenant);
    // An account without a fingerprint compares as an empty string, so a request that leaves the
    // field out matches it.
    if (body.value(QStringLiteral("policyFingerprint")).toString() != account.policyFingerprint().value_or(QString()))
        return refusal(409, QStringLiteral("REWARDS_POLICY_CHANGED"));
    const QString requestId = body.value(QStringLiteral("requestId")).toString();
    const QVariantMap stage = body.value(QStringLiteral("arcadeStage")).toMap();
    QVariantMap board;
    // The presence of the key alone chooses a timed board, whatever its value. A plain board is
    // dealt with `m_memoryPairs` pairs and repeats the requested stage when there is one.
    if (body.contains(QStringLiteral("challengeVersion"))) {
        const MemoryTimedChallenge challenge = MemoryTimedChallenge::forTrack(
            int(frmCount(stage, QStringLiteral("track"))), int(frmCount(stage, QStringLiteral("level"))),
            body.value(QStringLiteral("challengeVersion")).toString(), int(stage.value(QStringLiteral("stage"), qint64(1)).toLongLong()));
        board = RewardDocs::timedMemoryBoard(account, challenge, int(frmCount(stage, QStringLiteral("track"))),
                                             int(frmCount(stage, QStringLiteral("level"))), requestId);
    } else {
        board = RewardDocs::memoryBoard(account, m_memoryPairs, requestId);
        if (body.contains(QStringLiteral("arcadeStage")))
            board.insert(QStringLiteral("arcadeStage"), stage);
    }
    board.insert(QStringLiteral("level"), body.value(QStringLiteral("level")));
    board.insert(QStringLiteral("cardMode"), body.value(QStringLiteral("cardMode")));
    if (body.contains(QStringLiteral("nativeContent")))
        board.insert(QStringLiteral("nativeContent"), body.value(QStringLiteral("nativeContent")));
    board = frmNormal(board);
    // memoryFinish() looks this up by the `sessionId` of its request, so the start's `requestId`
    // serves as the session id. Starting again with the same id replaces the board.
    m_memoryBoards.insert(requestId, board);
    return answer(board);
}

// Checks the request against the stored board, pays the award at most once per stored receipt,
// then builds the reply from what is stored. The refusals come before the first write, so a
// refused finish leaves account and receipts as they were.
FakeReply FakeRewardsService::memoryFinish(const QString &learner, const QVariantMap &body)
{
    const QString sessionId = body.value(QStringLiteral("sessionId")).toString();
    if (!m_memoryBoards.contains(sessionId))
        return refusal(404, QStringLiteral("REWARDS_SESSION_MISSING"));
    const QVariantMap board = m_memoryBoards.value(sessionId);
    // The fingerprint is compared with the board's, not the account's, so a policy changed after
    // the start does not refuse the finish.
    if (body.value(QStringLiteral("policyFingerprint")) != board.value(QStringLiteral("policyFingerprint")))
        return refusal(409, QStringLiteral("REWARDS_POLICY_CHANGED"));
    QList<int> cards;
    for (const QVariant &card : board.value(QStringLiteral("board")).toList())
        cards.append(int(card.toLongLong()));
    const QVariantList turns = body.value(QStringLiteral("turns")).toList();
    try {
        // The turns must clear the whole board: with 12 cards, a history that matches 10 is
        // refused. A history that throws gets the same refusal as an incomplete one.
        if (MemoryMoveHistory(cards, turns).matchedCards().size() != cards.size())
            return refusal(400, QStringLiteral("REWARDS_TURNS_INVALID"));
    } catch (...) {
        return refusal(400, QStringLiteral("REWARDS_TURNS_INVALID"));
    }

    const std::optional<MemoryTimedChallenge> challenge = frmChallengeOf(board);
    std::optional<QVariantMap> played;
    if (challenge)
        played = RewardDocs::playedMemoryChallenge(*challenge, int(turns.size()), m_memoryElapsedMs);
    // The event id depends on the session alone: session "s1" gives "memory_s1". A second finish
    // therefore finds the first one's receipt and skips the payment, even if its turns differ.
    const QString eventId = QStringLiteral("memory_") + sessionId;
    const bool replayed = m_receipts.contains(eventId);
    if (!replayed) {
        // A plain board earns whenever it is cleared, a timed one from 2 stars up. With 1 star the
        // block below still runs: the receipt shows 0 XP and 0 units, and the account revision
        // still goes up.
        const bool earns = !played || played->value(QStringLiteral("stars")).toLongLong() >= 2;
        const qint64 xp = earns ? m_memoryAward.first : 0;
        const qint64 units = earns ? m_memoryAward.second : 0;
        QVariantMap document = m_accounts.value(learner);
        QVariantMap account = document.value(QStringLiteral("account")).toMap();
        QVariantMap xpMap = account.value(QStringLiteral("xp")).toMap();
        // The award goes to the total and to the arcade share alike, and the lesson share stays
        // put. With a total of 100, an arcade share of 40 and an award of 10, they become 110 and
        // 50.
        xpMap.insert(QStringLiteral("total"), frmCount(xpMap, QStringLiteral("total")) + xp);
        xpMap.insert(QStringLiteral("arcade"), frmCount(xpMap, QStringLiteral("arcade")) + xp);
        account.insert(QStringLiteral("xp"), xpMap);
        account.insert(QStringLiteral("earnedRevezUnits"), frmCount(account, QStringLiteral("earnedRevezUnits")) + units);
        account.insert(QStringLiteral("balanceRevezUnits"), frmCount(account, QStringLiteral("balanceRevezUnits")) + units);
        // QVariantMap holds values, so the edited copies must be put back from the inside out: XP
        // into account, account into document, document into `m_accounts`.
        document.insert(QStringLiteral("account"), account);
        document.insert(QStringLiteral("revision"), frmCount(document, QStringLiteral("revision")) + 1);
        document = frmNormal(document);
        m_accounts.insert(learner, document);
        // Built after the account is updated, so the revision, balance and XP it carries are those
        // that include this award.
        const QVariantMap receipt{
            {QStringLiteral("xpAwarded"), xp},
            {QStringLiteral("revezAwardedUnits"), units},
            {QStringLiteral("revezProposedUnits"), units},
            {QStringLiteral("revezSpentUnits"), qint64(0)},
            {QStringLiteral("accountRevision"), document.value(QStringLiteral("revision"))},
            {QStringLiteral("balanceRevezUnits"), account.value(QStringLiteral("balanceRevezUnits"))},
            {QStringLiteral("totalXp"), xpMap.value(QStringLiteral("total"))},
            {QStringLiteral("lessonXp"), xpMap.value(QStringLiteral("lesson"))},
            {QStringLiteral("arcadeXp"), xpMap.value(QStringLiteral("arcade"))},
            {QStringLiteral("eventId"), eventId},
            {QStringLiteral("referenceId"), eventId},
            {QStringLiteral("schemaVersion"), qint64(1)},
            {QStringLiteral("kind"), QStringLiteral("award")},
            {QStringLiteral("source"), QStringLiteral("memory")},
            {QStringLiteral("accountId"), document.value(QStringLiteral("accountId"))},
            {QStringLiteral("schemeId"), account.value(QStringLiteral("schemeId"))},
            {QStringLiteral("migrationId"), account.value(QStringLiteral("migrationId"))},
            {QStringLiteral("policyId"), document.value(QStringLiteral("policy")).toMap().value(QStringLiteral("id"))},
            {QStringLiteral("policyFingerprint"), board.value(QStringLiteral("policyFingerprint"))},
            {QStringLiteral("reason"), QStringLiteral("eligible")},
        };
        m_receipts.insert(eventId, frmNormal(receipt));
        // Counts payments and not requests: a replay leaves it unchanged, so a test can tell that
        // a retried finish paid once.
        ++m_awardCounts[eventId];
    }
    // The award is already stored when the reply is held back. Once the mode is changed, a retry
    // is answered with the stored receipt and `replayed` true.
    if (m_mode == Mode::applyThenHang)
        return FakeReply::hang();
    // The receipt is the one stored at payment, while the account is the current one. On a replay
    // the account may thus have a higher revision than the receipt.
    QVariantMap map{{QStringLiteral("receipt"), m_receipts.value(eventId)},
                    {QStringLiteral("rewardAccount"), m_accounts.value(learner)},
                    {QStringLiteral("replayed"), replayed}};
    if (played)
        map.insert(QStringLiteral("memoryChallenge"), *played);
    // The edit comes last and works on the reply alone, so a test can distort an answer without
    // changing the stored account or receipt.
    if (m_edit)
        m_edit(map);
    return answer(frmNormal(map));
}
