// The word round operations of the rewards service client.
#include "features/rewards/ledger/rewards/arcade_cloud_issued_rounds.h"

QCoro::Task<WordRewardSession> ArcadeRewardRounds::startWordRewards(QString player, std::optional<QVariantMap> arcadeStage,
                                                                    std::optional<QVariantMap> nativeContent,
                                                                    QString ownerScope, QString requestId,
                                                                    std::optional<QVariantMap> saved, QVariantMap selection)
{
    const IssuedRound issued = co_await startIssuedRound(
        {.player = player, .arcadeStage = arcadeStage, .nativeContent = nativeContent, .ownerScope = ownerScope,
         .requestId = requestId, .saved = saved, .path = QStringLiteral("/rewards/words/start"),
         .body = QVariantMap{{QStringLiteral("selection"), selection}}});
    co_return WordRewardSession::parse(issued.document, issued.account, issued.scopeKey, selection, requestId);
}

QCoro::Task<WordRewardResult> ArcadeRewardRounds::finishWordRewards(QString player, WordRewardSession session,
                                                                    QVariantMap evidence)
{
    std::optional<WordRewardResult> result;
    co_await claimIssuedRound({.player = player, .document = session.document(), .sessionId = session.id(),
                               .ownerScope = session.ownerScope(), .policyFingerprint = session.policyFingerprint(),
                               .offlineText = QStringLiteral("Connect to confirm your word reward."),
                               .path = QStringLiteral("/rewards/words/finish"),
                               .body = QVariantMap{{QStringLiteral("evidence"), evidence}},
                               .verify = [&](const QVariantMap &answer, const RewardAccountSnapshot &account) {
                                   result = WordRewardResult::parse(answer, account, session, player);
                                   return result->rewardAccount();
                               }});
    co_return *result;
}
