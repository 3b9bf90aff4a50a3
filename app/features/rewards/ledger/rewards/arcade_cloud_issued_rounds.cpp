// The steps the rewards service client's issued game rounds share.
#include "features/rewards/ledger/rewards/arcade_cloud_issued_rounds.h"

#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "core/app_exception.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "features/rewards/ledger/rewards/arcade_cloud_rules.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "core/utils/exact_json.h"

#include <QPointer>
#include <QVariantList>

// Starts a reward round, or resumes one from its saved document without asking the service again.
// Both ways pass the same scope, account and echo checks, so a saved board is held to the same
// rules as a new one.
QCoro::Task<ArcadeRewardRounds::IssuedRound> ArcadeRewardRounds::startIssuedRound(IssuedRoundStart start)
{
    const std::optional<ArcadeCloudSession> cloud = co_await m_cloud.session();
    if (!cloud)
        throw ArcadeCloudException(QStringLiteral("Connect to start this reward board."));
    const QString scopeKey = arcade_cloud_rules::scopeKeyOf(*cloud);
    // The scope is compared twice because it can come from the caller and from the saved document.
    // A saved document without an owner scope does not match a non-empty scope key and is refused.
    if ((start.ownerScope && *start.ownerScope != scopeKey)
        || (start.saved && start.saved->value(QStringLiteral("ownerScope")).toString() != scopeKey))
        throw ArcadeCloudException(QStringLiteral("This saved board belongs to another account session."));
    const std::optional<RewardAccountSnapshot> account
        = arcade_cloud_rules::usableAccount(co_await RewardAccountStore::instance().read(start.player, scopeKey));
    // A journalled round is finished even when the account can no longer earn.
    if (!account || (!start.saved && !account->canEarn()))
        throw ArcadeCloudException(QStringLiteral("Reward boards are not enabled for this learner."));
    co_await m_cloud.checkAccount(*cloud);

    QVariantMap document;
    if (start.saved) {
        document = *start.saved;
    } else {
        // The shared fields are inserted after the caller's body is copied, so they replace
        // entries of the same name. Stage and content are added only when given.
        QVariantMap body = start.body;
        body.insert(QStringLiteral("requestId"), start.requestId);
        if (start.arcadeStage)
            body.insert(QStringLiteral("arcadeStage"), *start.arcadeStage);
        if (start.nativeContent)
            body.insert(QStringLiteral("nativeContent"), *start.nativeContent);
        body.insert(QStringLiteral("policyFingerprint"), account->policyFingerprint().value_or(QString()));
        document = co_await m_cloud.request(*cloud, rewardPlayerPath(start.player) + start.path, body);
    }
    // The session may have changed while the request was suspended, so the account is checked
    // again before the answer is used.
    co_await m_cloud.checkAccount(*cloud);

    // The document has to repeat the stage and content this start asked for. This catches a saved
    // round, or an answer, that belongs to a different board.
    if (!arcade_cloud_rules::sameMap(arcade_cloud_rules::echoedMap(document, QStringLiteral("arcadeStage")), start.arcadeStage))
        throw ArcadeCloudException(QStringLiteral("This reward session belongs to another Arcade stage."));
    if (!arcade_cloud_rules::sameMap(arcade_cloud_rules::echoedMap(document, QStringLiteral("nativeContent")),
                                     start.nativeContent))
        throw ArcadeCloudException(QStringLiteral("This session belongs to another content revision."));
    co_return IssuedRound{std::move(document), *account, scopeKey};
}

// Claims a finished round and stores the account that results. Local checks come first, then one
// shared request per round, then verification of the answer, and only after that the save.
QCoro::Task<> ArcadeRewardRounds::claimIssuedRound(IssuedRoundClaim claim)
{
    const std::optional<ArcadeCloudSession> cloud = co_await m_cloud.session();
    if (!cloud)
        throw ArcadeCloudException(claim.offlineText);
    const QString scopeKey = arcade_cloud_rules::scopeKeyOf(*cloud);
    // A claim made under another scope stops here, before the account is read or anything is sent.
    if (scopeKey != claim.ownerScope)
        throw SessionChangedError();
    const std::optional<RewardAccountSnapshot> account
        = arcade_cloud_rules::usableAccount(co_await RewardAccountStore::instance().read(claim.player, scopeKey));
    if (!account || !arcade_cloud_rules::matchesIssuedDocument(*account, claim.document, claim.policyFingerprint))
        throw ArcadeCloudException(QStringLiteral("Refresh this learner’s rewards account before retrying."));
    co_await m_cloud.checkAccount(*cloud);

    QVariantMap body = claim.body;
    body.insert(QStringLiteral("sessionId"), claim.sessionId);
    body.insert(QStringLiteral("policyFingerprint"), claim.policyFingerprint);
    // A round's claim is on the wire once at a time: a second claim of the same round (a recovery
    // pass meeting a board whose own finish is still out, or a retry meeting the pass) takes the
    // answer of the one in flight instead of posting again.
    const QString key = QString::fromUtf8(ExactJson::write(QVariantList{claim.path, claim.player, scopeKey, claim.sessionId}));
    // Copies of this handle refer to one result: the copy in the map, the one being fed and the
    // one awaited below. That is how a second caller gets the first one's answer.
    SharedResult<QVariantMap> sent;
    if (const auto running = m_claimsInFlight.constFind(key); running != m_claimsInFlight.cend()) {
        sent = *running;
        qCInfo(lcRewards).noquote() << "[rewards] Claim of round" << claim.sessionId
                                    << "is already in flight; waiting for its answer";
    } else {
        // Entered before the request starts, so a request that ends at once still finds its own entry.
        m_claimsInFlight.insert(key, sent);
        ErrorZone::launch(feedSharedResult(m_cloud.claimRequest(*cloud, rewardPlayerPath(claim.player) + claim.path, body), sent),
                          this);
    }
    // This object may be destroyed while the coroutine waits, so members are touched afterwards
    // only if the pointer is still set.
    QPointer<ArcadeRewardRounds> self(this);
    // The exception is kept instead of thrown at once, so the map entry is removed first.
    // Otherwise a failed claim would stay in the map and each retry would receive the old failure.
    std::exception_ptr failure;
    QVariantMap answer;
    try {
        answer = co_await sent;
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        const auto entry = m_claimsInFlight.constFind(key);
        // Several waiters may reach this point, and a new claim may already have taken the same
        // key. Comparing with `sent` makes sure a waiter removes only the entry it waited on.
        if (entry != m_claimsInFlight.cend() && *entry == sent)
            m_claimsInFlight.erase(entry);
    }
    if (failure)
        std::rethrow_exception(failure);
    if (!self)
        throw SessionChangedError();

    // Each waiter verifies the shared answer against the account it read itself. If `verify`
    // throws, nothing is saved.
    const RewardAccountSnapshot fresh = claim.verify(answer, *account);
    // Checked on both sides of the save because each wait gives the session a chance to change.
    co_await m_cloud.checkAccount(*cloud);
    co_await RewardAccountStore::instance().save(claim.player, scopeKey, fresh);
    co_await m_cloud.checkAccount(*cloud);
}

// The service is also the QObject parent, so Qt deletes this object with it and the stored
// reference does not have to be managed separately.
ArcadeRewardRounds::ArcadeRewardRounds(ArcadeCloudService &cloud) : QObject(&cloud), m_cloud(cloud)
{
}

ArcadeRewardRounds::~ArcadeRewardRounds() = default;

#include "moc_arcade_reward_rounds.cpp"
