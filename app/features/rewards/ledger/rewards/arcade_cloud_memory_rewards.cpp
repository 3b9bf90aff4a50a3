// The memory board operations of the rewards service client.
#include "features/rewards/ledger/rewards/arcade_cloud_issued_rounds.h"

// Builds the game's own part of the start request and leaves session, account and saved-document
// handling to startIssuedRound. What comes back is then parsed against the same arguments.
QCoro::Task<MemoryRewardSession> ArcadeRewardRounds::startMemoryRewards(
    QString player, std::optional<QVariantMap> arcadeStage, QString cardMode, std::optional<QString> challengeVersion,
    int level, std::optional<QVariantMap> nativeContent, int pairs, std::optional<QString> previousOwnerScope,
    QString requestId, std::optional<QVariantMap> saved)
{
    QVariantMap body{{QStringLiteral("level"), qint64(level)}, {QStringLiteral("cardMode"), cardMode}};
    // Left out entirely when there is no version, rather than sent as null.
    if (challengeVersion)
        body.insert(QStringLiteral("challengeVersion"), *challengeVersion);
    const IssuedRound issued = co_await startIssuedRound(
        {.player = player, .arcadeStage = arcadeStage, .nativeContent = nativeContent, .ownerScope = previousOwnerScope,
         .requestId = requestId, .saved = saved, .path = QStringLiteral("/rewards/memory/start"), .body = body});
    // The number of pairs is not part of the request body; it is used only here, to parse the
    // document.
    co_return MemoryRewardSession::parse(issued.document, issued.account, cardMode, challengeVersion, level, issued.scopeKey,
                                         pairs, requestId);
}

QCoro::Task<MemoryRewardResult> ArcadeRewardRounds::finishMemoryRewards(QString player, MemoryRewardSession session,
                                                                        QVariantList turns)
{
    // claimIssuedRound hands back no typed result, so the verify callback leaves it here.
    std::optional<MemoryRewardResult> result;
    // The callback captures locals by reference. That holds because the claim is awaited here,
    // which keeps this coroutine's frame alive; it must not be kept and called later.
    co_await claimIssuedRound({.player = player, .document = session.document(), .sessionId = session.id(),
                               .ownerScope = session.ownerScope(), .policyFingerprint = session.policyFingerprint(),
                               .offlineText = QStringLiteral("Connect to confirm your Memory reward."),
                               .path = QStringLiteral("/rewards/memory/finish"),
                               .body = QVariantMap{{QStringLiteral("turns"), turns}},
                               .verify = [&](const QVariantMap &answer, const RewardAccountSnapshot &account) {
                                   result = MemoryRewardResult::parse(answer, account, session, player);
                                   return result->account();
                               }});
    // Relies on verify having run before the claim returned normally; a failed claim throws and
    // never gets here.
    co_return *result;
}
