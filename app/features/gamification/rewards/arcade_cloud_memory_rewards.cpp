// The memory board operations of the rewards service client.
#include "features/gamification/rewards/arcade_cloud_service.h"

#include "core/app_exception.h"
#include "features/gamification/rewards/arcade_cloud_rules.h"
#include "features/gamification/rewards/reward_account_store.h"

// Gives a playable session from either a new server start or a board saved earlier. Both routes
// meet at the same checks and the same parse, so a saved board must match the requested stage,
// content and owner just as a fresh answer must. Parameters are taken by value because the
// coroutine still needs them after it has been suspended.
QCoro::Task<MemoryRewardSession> ArcadeCloudService::startMemoryRewards(
    QString player, std::optional<QVariantMap> arcadeStage, QString cardMode, std::optional<QString> challengeVersion,
    int level, std::optional<QVariantMap> nativeContent, int pairs, std::optional<QString> previousOwnerScope,
    QString requestId, std::optional<QVariantMap> saved)
{
    const std::optional<ArcadeCloudSession> cloud = co_await session();
    if (!cloud)
        throw ArcadeCloudException(QStringLiteral("Connect to start this reward board."));
    const QString scopeKey = arcade_cloud_rules::scopeKeyOf(*cloud);
    // Checked before the account is read or anything is sent. A caller without a previous scope
    // skips the first test, but a saved board must name the current scope; one without
    // "ownerScope" reads as empty text and is compared as such.
    if ((previousOwnerScope && *previousOwnerScope != scopeKey)
        || (saved && saved->value(QStringLiteral("ownerScope")).toString() != scopeKey))
        throw ArcadeCloudException(QStringLiteral("This saved board belongs to another account session."));
    const std::optional<RewardAccountSnapshot> account
        = arcade_cloud_rules::usableAccount(co_await RewardAccountStore::instance().read(player, scopeKey));
    // A journalled board is finished even when the account can no longer earn.
    if (!account || (!saved && !account->canEarn()))
        throw ArcadeCloudException(QStringLiteral("Reward boards are not enabled for this learner."));
    // The account is checked against the session taken at the start, because the sign-in may
    // change while the coroutine waits. The check is repeated after the document is in hand.
    co_await checkAccount(*cloud, arcade_cloud_rules::accountChangedText());

    QVariantMap document;
    if (saved) {
        // A saved board sends no start request, so no second board is asked for.
        document = *saved;
    } else {
        QVariantMap body{{QStringLiteral("requestId"), requestId},
                         {QStringLiteral("level"), qint64(level)},
                         {QStringLiteral("cardMode"), cardMode},
                         {QStringLiteral("policyFingerprint"), account->policyFingerprint().value_or(QString())}};
        if (challengeVersion)
            body.insert(QStringLiteral("challengeVersion"), *challengeVersion);
        if (arcadeStage)
            body.insert(QStringLiteral("arcadeStage"), *arcadeStage);
        if (nativeContent)
            body.insert(QStringLiteral("nativeContent"), *nativeContent);
        document = co_await request(*cloud, rewardPlayerPath(player) + QStringLiteral("/rewards/memory/start"), body);
    }
    co_await checkAccount(*cloud, arcade_cloud_rules::accountChangedText());

    // Both sides are optional: two absent stages are equal, while a stage on only one side is
    // refused.
    if (arcade_cloud_rules::mapOrNone(document.value(QStringLiteral("arcadeStage"))) != arcadeStage)
        throw ArcadeCloudException(QStringLiteral("This reward session belongs to another Arcade stage."));
    if (arcade_cloud_rules::mapOrNone(document.value(QStringLiteral("nativeContent"))) != nativeContent)
        throw ArcadeCloudException(QStringLiteral("This session belongs to another content revision."));
    co_return MemoryRewardSession::parse(document, *account, cardMode, challengeVersion, level, scopeKey, pairs, requestId);
}

// Sends the turns of a played board and stores the account that comes back. The order is fixed:
// match the session to its owner and account, claim, parse, then save, with the sign-in checked
// around the save.
QCoro::Task<MemoryRewardResult> ArcadeCloudService::finishMemoryRewards(QString player, MemoryRewardSession session,
                                                                        QVariantList turns)
{
    // The parameter named session hides the method, so this-> is needed to call it.
    const std::optional<ArcadeCloudSession> cloud = co_await this->session();
    if (!cloud)
        throw ArcadeCloudException(QStringLiteral("Connect to confirm your Memory reward."));
    const QString scopeKey = arcade_cloud_rules::scopeKeyOf(*cloud);
    if (scopeKey != session.ownerScope())
        throw ArcadeCloudException(arcade_cloud_rules::accountChangedText());
    // The session lives in the coroutine's own frame, so the document stays usable across the
    // waits below.
    const QVariantMap &document = session.document();
    const std::optional<RewardAccountSnapshot> account
        = arcade_cloud_rules::usableAccount(co_await RewardAccountStore::instance().read(player, scopeKey));
    // Unlike a start, this does not ask whether the learner can still earn; the account only has
    // to match the document the board was issued with.
    if (!account || !arcade_cloud_rules::matchesIssuedDocument(*account, document, session.policyFingerprint()))
        throw ArcadeCloudException(QStringLiteral("Refresh this learner’s rewards account before retrying."));
    co_await checkAccount(*cloud, arcade_cloud_rules::accountChangedText());

    const QVariantMap body{{QStringLiteral("sessionId"), session.id()},
                           {QStringLiteral("policyFingerprint"), session.policyFingerprint()},
                           {QStringLiteral("turns"), turns}};
    const QVariantMap answer = co_await claimRequest(*cloud, rewardPlayerPath(player) + QStringLiteral("/rewards/memory/finish"), body);

    // Parsing comes before the save, so an answer that parse() rejects by throwing leaves the
    // stored account as it was.
    MemoryRewardResult result = MemoryRewardResult::parse(answer, *account, session, player);
    co_await checkAccount(*cloud, arcade_cloud_rules::accountChangedText());
    co_await RewardAccountStore::instance().save(player, scopeKey, result.account());
    // The save is itself a wait. If this check throws, the account has already been saved under
    // the old scope's key, but the caller gets no result.
    co_await checkAccount(*cloud, arcade_cloud_rules::accountChangedText());
    co_return result;
}
