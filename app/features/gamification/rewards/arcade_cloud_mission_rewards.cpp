// The space mission operations of the rewards service client.
#include "features/gamification/rewards/arcade_cloud_service.h"

#include "core/app_exception.h"
#include "features/gamification/rewards/arcade_cloud_rules.h"
#include "features/gamification/rewards/reward_account_store.h"
#include "utils/exact_json.h"

// Starts a mission board or takes up a saved one, then holds either document to the same stage,
// content, selection and account. The owner scope is required here, so the caller must know which
// account it is acting for before it calls.
QCoro::Task<ArcadeRewardSession> ArcadeCloudService::startMissionRewards(QString player, std::optional<QVariantMap> arcadeStage,
                                                                  std::optional<QVariantMap> nativeContent,
                                                                  QString ownerScope, QString requestId,
                                                                  std::optional<QVariantMap> saved, QVariantMap selection)
{
    const std::optional<ArcadeCloudSession> cloud = co_await session();
    if (!cloud)
        throw ArcadeCloudException(QStringLiteral("Connect to start this reward board."));
    const QString scopeKey = arcade_cloud_rules::scopeKeyOf(*cloud);
    // The caller's scope and the saved board's scope must both equal the current one; agreeing
    // with each other is not enough.
    if (ownerScope != scopeKey || (saved && saved->value(QStringLiteral("ownerScope")).toString() != scopeKey))
        throw ArcadeCloudException(QStringLiteral("This saved board belongs to another account session."));
    const std::optional<RewardAccountState> state = co_await RewardAccountStore::instance().read(player, scopeKey);
    // The order protects the reads: the snapshot is touched only once the state and the snapshot
    // are known to exist. A saved board skips only the canEarn() test, so it still needs a fresh
    // account with a policy.
    if (!state || !state->snapshot || state->needsRefresh || !state->snapshot->hasPolicy()
        || (!saved && !state->snapshot->canEarn()))
        throw ArcadeCloudException(QStringLiteral("Reward boards are not enabled for this learner."));
    // Copied out so that the body, the parse and the checks between them work on one snapshot,
    // whatever the store does during the waits.
    const RewardAccountSnapshot account = *state->snapshot;
    co_await checkAccount(*cloud, arcade_cloud_rules::accountChangedText());

    QVariantMap document;
    if (saved) {
        document = *saved;
    } else {
        QVariantMap body{{QStringLiteral("requestId"), requestId}};
        // Optional parts are left out of the body when absent, not sent as null.
        if (arcadeStage)
            body.insert(QStringLiteral("arcadeStage"), *arcadeStage);
        if (nativeContent)
            body.insert(QStringLiteral("nativeContent"), *nativeContent);
        body.insert(QStringLiteral("selection"), selection);
        body.insert(QStringLiteral("policyFingerprint"), account.policyFingerprint().value_or(QString()));
        // This fingerprint is a constant of the client, while policyFingerprint comes from the
        // learner's account. The finish request sends the same constant.
        body.insert(QStringLiteral("producerPolicyFingerprint"), ArcadeRewardSession::kProducerPolicyFingerprint);
        document = co_await request(*cloud, rewardPlayerPath(player) + QStringLiteral("/rewards/missions/start"), body);
    }
    co_await checkAccount(*cloud, arcade_cloud_rules::accountChangedText());

    // The document must echo the stage and content it was asked for, and this runs for saved
    // boards too, so a board cannot be resumed under another stage.
    if (!arcade_cloud_rules::sameMap(arcade_cloud_rules::echoedMap(document, QStringLiteral("arcadeStage")), arcadeStage))
        throw ArcadeCloudException(QStringLiteral("This reward session belongs to another Arcade stage."));
    if (!arcade_cloud_rules::sameMap(arcade_cloud_rules::echoedMap(document, QStringLiteral("nativeContent")), nativeContent))
        throw ArcadeCloudException(QStringLiteral("This session belongs to another content revision."));
    co_return ArcadeRewardSession::parse(document, account, scopeKey, selection, requestId);
}

// Claims the reward for a finished mission. The evidence is passed on as given; what is checked
// here is that the session, the signed-in account and the stored rewards account belong together.
QCoro::Task<ArcadeRewardResult> ArcadeCloudService::finishMissionRewards(QString player, ArcadeRewardSession session,
                                                                  QVariantMap evidence)
{
    const std::optional<ArcadeCloudSession> cloud = co_await this->session();
    if (!cloud)
        throw ArcadeCloudException(QStringLiteral("Connect to confirm your mission reward."));
    const QString scopeKey = arcade_cloud_rules::scopeKeyOf(*cloud);
    // Refused before the account is read, so a session from one account is never claimed under
    // another.
    if (scopeKey != session.ownerScope())
        throw ArcadeCloudException(arcade_cloud_rules::accountChangedText());
    const QVariantMap &document = session.document();
    const std::optional<RewardAccountState> state = co_await RewardAccountStore::instance().read(player, scopeKey);
    // A snapshot marked as needing a refresh is refused even when it would match the issued
    // document, and the learner is asked to refresh first.
    if (!state || !state->snapshot || state->needsRefresh
        || !arcade_cloud_rules::matchesIssuedDocument(*state->snapshot, document, session.policyFingerprint()))
        throw ArcadeCloudException(QStringLiteral("Refresh this learner’s rewards account before retrying."));
    const RewardAccountSnapshot account = *state->snapshot;
    co_await checkAccount(*cloud, arcade_cloud_rules::accountChangedText());

    // The policy fingerprint is taken from the session, so the claim names the policy the board
    // was issued under.
    const QVariantMap body{{QStringLiteral("sessionId"), session.id()},
                           {QStringLiteral("policyFingerprint"), session.policyFingerprint()},
                           {QStringLiteral("producerPolicyFingerprint"), ArcadeRewardSession::kProducerPolicyFingerprint},
                           {QStringLiteral("evidence"), evidence}};
    const QVariantMap answer = co_await claimRequest(*cloud, rewardPlayerPath(player) + QStringLiteral("/rewards/missions/finish"), body);

    ArcadeRewardResult result = ArcadeRewardResult::parse(answer, account, session, player);
    // Checked before the save, since the claim was a wait during which the sign-in may have
    // changed.
    co_await checkAccount(*cloud, arcade_cloud_rules::accountChangedText());
    co_await RewardAccountStore::instance().save(player, scopeKey, result.account());
    // Checked once more so that a result is not handed to a caller whose account changed during
    // the save.
    co_await checkAccount(*cloud, arcade_cloud_rules::accountChangedText());
    co_return result;
}
