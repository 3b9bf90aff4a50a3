// The space mission operations of the rewards service client.
#include "features/rewards/ledger/rewards/arcade_cloud_issued_rounds.h"

// The mission form of the shared start. The selection is used twice, in the request and again when
// parsing, so the issued document is read against what was asked for.
QCoro::Task<ArcadeRewardSession> ArcadeRewardRounds::startMissionRewards(QString player, std::optional<QVariantMap> arcadeStage,
                                                                         std::optional<QVariantMap> nativeContent,
                                                                         QString ownerScope, QString requestId,
                                                                         std::optional<QVariantMap> saved, QVariantMap selection)
{
    // The owner scope is a plain string here, so the shared step always receives one, even if
    // empty; a memory round may pass none. The producer fingerprint is a constant of the session
    // type and is sent again at the finish.
    const IssuedRound issued = co_await startIssuedRound(
        {.player = player, .arcadeStage = arcadeStage, .nativeContent = nativeContent, .ownerScope = ownerScope,
         .requestId = requestId, .saved = saved, .path = QStringLiteral("/rewards/missions/start"),
         .body = QVariantMap{{QStringLiteral("selection"), selection},
                             {QStringLiteral("producerPolicyFingerprint"), ArcadeRewardSession::kProducerPolicyFingerprint}}});
    co_return ArcadeRewardSession::parse(issued.document, issued.account, issued.scopeKey, selection, requestId);
}

QCoro::Task<ArcadeRewardResult> ArcadeRewardRounds::finishMissionRewards(QString player, ArcadeRewardSession session,
                                                                         QVariantMap evidence)
{
    std::optional<ArcadeRewardResult> result;
    // The document, id, scope and fingerprint all come from the session, so a claim describes the
    // round exactly as it was issued.
    co_await claimIssuedRound(
        {.player = player, .document = session.document(), .sessionId = session.id(), .ownerScope = session.ownerScope(),
         .policyFingerprint = session.policyFingerprint(),
         .offlineText = QStringLiteral("Connect to confirm your mission reward."),
         .path = QStringLiteral("/rewards/missions/finish"),
         .body = QVariantMap{{QStringLiteral("producerPolicyFingerprint"), ArcadeRewardSession::kProducerPolicyFingerprint},
                             {QStringLiteral("evidence"), evidence}},
         .verify = [&](const QVariantMap &answer, const RewardAccountSnapshot &account) {
             // One parse serves both sides: the full result is kept for the caller, and its
             // account goes back to be stored.
             result = ArcadeRewardResult::parse(answer, account, session, player);
             return result->account();
         }});
    // Set by the callback above, which must have run for the claim to return without throwing.
    co_return *result;
}
