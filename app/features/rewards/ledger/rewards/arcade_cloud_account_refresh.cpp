/*
 * Refreshes a learner's reward account from the cloud, stores it, and records the resulting status
 * or failure text on the cloud service. A refresh calls syncRewardAccount, which runs the steps
 * and sorts a failure into session change, unreachable service or moved scheme;
 * refreshRewardAccountOf then turns that into what is shown. Recovery of pending rewards runs only
 * when the caller of syncRewardAccount asks for it, which a refresh does not. Sign-in is checked
 * again around the waits, since the account may change or the service go away before a coroutine
 * resumes.
 */
#include "features/rewards/ledger/rewards/arcade_reward_accounts.h"

#include "features/rewards/ledger/rewards/arcade_cloud_service.h"

#include "core/app_exception.h"
#include "core/clock.h"
#include "core/logging.h"
#include "core/performance/app_performance.h"
#include "backend/session/session_scope_changes.h"
#include "features/rewards/ledger/rewards/arcade_cloud_rules.h"
#include "features/rewards/ledger/rewards/arcade_reward_service.h"
#include "features/rewards/ledger/rewards/memory_reward_coordinator.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "features/rewards/ledger/rewards/word_reward_coordinator.h"
#include "features/rewards/ledger/rewards/word_reward_journal.h"
#include "platform/http_types.h"

#include <QPointer>

const QString ArcadeRewardAccounts::kMovedSchemeText
    = QStringLiteral("Your learner has moved to the new rewards scheme. Connect to the updated service to refresh XP "
                     "and Revez. Lessons and owned items are kept; older reward requests are paused.");
const QString ArcadeRewardAccounts::kAccountChangedRefresh
    = QStringLiteral("Your account changed. Reopen this learner to refresh rewards.");
const QString ArcadeRewardAccounts::kRefreshFailedText
    = QStringLiteral("Could not refresh right now. Your progress is saved.");

namespace {

const QString kAcrUpgradeCode = QStringLiteral("REWARDS_UPGRADE_REQUIRED");

// The moved-scheme failure when the service itself answered that the learner moved (status 426
// or its upgrade code), as opposed to an answer that did not verify.
class AcrUpgradeAnswered : public ArcadeCloudException
{
public:
    // Carries the same text, status and code as the plain exception at the end of
    // syncRewardAccount, so only the type tells the two apart.
    AcrUpgradeAnswered() : ArcadeCloudException(ArcadeRewardAccounts::kMovedSchemeText, 426, kAcrUpgradeCode) {}
};

bool acrUpgradeAnswered(std::exception_ptr failure)
{
    // An exception_ptr can only be examined by throwing it again and catching by type.
    try {
        std::rethrow_exception(failure);
    } catch (const ArcadeCloudException &error) {
        return error.statusCode() == 426 || error.code() == kAcrUpgradeCode;
    } catch (...) {
        return false;
    }
}

// The service could not be reached or could not answer now: no connection, no answer in time,
// or a server error. That says nothing about the learner's account.
bool acrUnreachable(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ArcadeCloudException &error) {
        // Without a status the value is 0, which does not count as unreachable. A 503 does, unless
        // it carries the upgrade code, which is an answer about the learner.
        return error.statusCode().value_or(0) >= 500 && error.code() != kAcrUpgradeCode;
    } catch (const HttpException &error) {
        // No response at all means that nothing came back; a 404 did come back and is not counted
        // here.
        return !error.response() || error.statusCode() >= 500;
    } catch (const TimeoutException &) {
        return true;
    } catch (...) {
        return false;
    }
}

// Ends the calling coroutine with SessionChangedError, so the steps after it never run for an
// account that is no longer signed in.
QCoro::Task<> acrRequireSignedIn(QPointer<ArcadeCloudService> service, ArcadeCloudSession account)
{
    if (!co_await ArcadeCloudService::stillSignedIn(service, account))
        throw SessionChangedError();
}

// The reward scope key while `account` stays signed in (and, when given, the session revision
// stays `revision`); none otherwise.
QCoro::Task<std::optional<QString>> acrHeldScope(QPointer<ArcadeCloudService> service, ArcadeCloudSession account,
                                                 QString scopeKey, std::optional<int> revision)
{
    if (revision && SessionScopeChanges::revision() != *revision)
        co_return std::nullopt;
    // The revision is compared on both sides of this wait, because it can change while the sign-in
    // check is running.
    const bool same = co_await ArcadeCloudService::stillSignedIn(service, account);
    if (!same || (revision && SessionScopeChanges::revision() != *revision))
        co_return std::nullopt;
    co_return scopeKey;
}

std::function<QCoro::Task<std::optional<QString>>()> acrScopeFunction(QPointer<ArcadeCloudService> service,
                                                                     ArcadeCloudSession account, QString scopeKey,
                                                                     std::optional<int> revision)
{
    // Everything is captured by value, and acrHeldScope takes its own copies, so a check under way
    // does not depend on the caller's variables.
    return [service, account, scopeKey, revision] { return acrHeldScope(service, account, scopeKey, revision); };
}

} // namespace

QCoro::Task<QString> ArcadeRewardAccounts::syncRewardAccount(ArcadeCloudSession session, QString learner,
                                                           bool recoverPending)
{
    // Turns null when the service is destroyed. This object is the service's child and goes with
    // it, so the pointer also tells whether members may still be used after a wait.
    QPointer<ArcadeCloudService> self(&m_cloud);
    const QString scopeKey = arcade_cloud_rules::scopeKeyOf(session);
    // Taken off before the attempt, and not put back here when the attempt fails.
    m_cloud.accountSyncState().retrySet.removeAll(learner);
    std::exception_ptr failure;
    QString accountId;
    try {
        accountId = co_await syncRewardAccountSteps(session, learner, scopeKey, recoverPending);
    } catch (...) {
        // A co_await is not allowed inside a catch block, so the failure is kept and dealt with
        // after it.
        failure = std::current_exception();
    }
    if (!failure)
        co_return accountId;
    // Asked before the failure is sorted, so that an error met after an account change is not
    // reported as a move to the new scheme.
    if (!co_await ArcadeCloudService::stillSignedIn(self, session))
        throw SessionChangedError();
    // Offline is not a move to the new scheme: the caller reports it as the ordinary failure.
    if (acrUnreachable(failure))
        std::rethrow_exception(failure);
    if (acrUpgradeAnswered(failure))
        throw AcrUpgradeAnswered();
    // Any other failure of the steps ends as the moved scheme too, but with the plain type, so
    // refreshRewardAccountOf shows it without storing the upgrade marker.
    throw ArcadeCloudException(kMovedSchemeText, 426, kAcrUpgradeCode);
}

QCoro::Task<QString> ArcadeRewardAccounts::syncRewardAccountSteps(ArcadeCloudSession session, QString learner,
                                                                QString scopeKey, bool recoverPending)
{
    QPointer<ArcadeCloudService> self(&m_cloud);
    const QVariantMap answer = co_await m_cloud.request(session, rewardPlayerPath(learner) + QStringLiteral("/rewards"));
    const RewardAccountSnapshot snapshot = RewardAccountSnapshot::fromJson(answer, learner, session.tenantId);
    co_await acrRequireSignedIn(self, session);
    // An older revision than the stored one keeps the stored account; that is not a failure.
    co_await RewardAccountStore::instance().save(learner, scopeKey, snapshot);
    // The save is a wait as well, and the next line reads from the service.
    co_await acrRequireSignedIn(self, session);
    // Held by this call: the service may be gone when the journal's work resumes.
    const std::shared_ptr<WordRewardJournal> missions = m_cloud.missionJournalHandle();
    // Recovery comes before the pending entries are read below, so entries it settles no longer
    // hold the status back. The mission rewards go first, then the word and memory games.
    if (recoverPending) {
        ArcadeRewardService::Options options;
        options.accounts = &RewardAccountStore::instance();
        options.cloud = &m_cloud;
        options.journal = missions.get();
        // No revision is given, so this scope depends on the sign-in alone; recoverPendingGames
        // also ties its scope to the session revision.
        options.scope = acrScopeFunction(self, session, scopeKey, std::nullopt);
        co_await ArcadeRewardService(learner, std::move(options)).recover();
        if (!self)
            throw SessionChangedError();
        co_await recoverPendingGames(learner);
    }
    co_await acrRequireSignedIn(self, session);
    // Only the mission journal decides between ready and pending; entries left in the word or
    // memory journals do not affect this status.
    const QList<QVariantMap> unsettled = co_await missions->pending(scopeKey, learner);
    co_await acrRequireSignedIn(self, session);
    // From here on there is no further wait, so the cleared failure text, the status and the
    // refresh time are set together for the account just checked. A failed attempt never gets here
    // and leaves the earlier refresh time in place.
    m_cloud.failureTexts().remove(learner);
    m_cloud.status(learner, unsettled.isEmpty() ? ArcadeSyncStatus::rewardsReady : ArcadeSyncStatus::pending);
    m_cloud.accountSyncState().lastRefresh.insert(m_cloud.refreshKey(session, learner), Clock::now());
    co_return snapshot.accountId();
}

QCoro::Task<> ArcadeRewardAccounts::recoverPendingGames(QString learner)
{
    QPointer<ArcadeCloudService> self(&m_cloud);
    const std::optional<ArcadeCloudSession> current = co_await m_cloud.session();
    // Without a service or a session there is nothing to recover, and the method ends quietly
    // instead of failing the sync.
    if (!self || !current)
        co_return;
    // Read after the session has arrived; any later change of revision makes the scope function
    // return none.
    const int revision = SessionScopeChanges::revision();
    const QString scopeKey = arcade_cloud_rules::scopeKeyOf(*current);
    const auto scope = acrScopeFunction(self, *current, scopeKey, revision);

    // Held by this call: the service may be gone when a journal's work resumes.
    const std::shared_ptr<WordRewardJournal> wordJournal = m_cloud.wordJournalHandle();
    const std::shared_ptr<WordRewardJournal> memoryJournal = m_cloud.memoryJournalHandle();
    WordRewardCoordinator::Options words;
    words.accounts = &RewardAccountStore::instance();
    words.cloud = &m_cloud;
    words.journal = wordJournal.get();
    words.scope = scope;
    // The temporary coordinator lives until the awaited recovery has finished, as the whole
    // statement is one expression.
    co_await WordRewardCoordinator(learner, std::move(words)).recover();
    if (!self)
        co_return;
    // Asked again between the two recoveries, so the memory boards are not started under a scope
    // that has lapsed during the word recovery.
    const std::optional<QString> held = co_await scope();
    if (!held || !self)
        co_return;

    MemoryRewardCoordinator::Options boards;
    boards.cloud = &m_cloud;
    boards.journal = memoryJournal.get();
    boards.scope = scope;
    co_await MemoryRewardCoordinator(learner, std::move(boards)).recover();
}

QCoro::Task<std::optional<QString>> ArcadeRewardAccounts::refreshRewardAccount(QString learner)
{
    return AppPerformance::measure(QStringLiteral("arcade.accountRefresh"),
                                   [this, learner] { return refreshRewardAccountOf(learner); });
}

QCoro::Task<std::optional<QString>> ArcadeRewardAccounts::refreshRewardAccountOf(QString learner)
{
    // The guest and an empty slug have no cloud account, so no status or text is recorded for
    // them.
    if (learner.isEmpty() || learner == QLatin1String("arcade_guest"))
        co_return std::nullopt;
    QPointer<ArcadeCloudService> self(&m_cloud);
    const std::optional<ArcadeCloudSession> current = co_await m_cloud.session();
    if (!self || !current)
        co_return std::nullopt;
    const QString scopeKey = arcade_cloud_rules::scopeKeyOf(*current);

    std::exception_ptr failure;
    std::optional<QString> accountId;
    try {
        accountId = co_await syncRewardAccount(*current, learner, false);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return accountId;
    // The failure belongs to an account that is no longer current, so nothing is written for the
    // learner.
    if (!co_await ArcadeCloudService::stillSignedIn(self, *current))
        co_return std::nullopt;
    if (acrUnreachable(failure)) {
        // The learner's last known account and status stand; a rewarded section goes the offline way.
        m_cloud.failureTexts().insert(learner, kRefreshFailedText);
        // A learner who was ready stays ready while offline; only one without any status becomes
        // pending.
        if (!m_cloud.statuses().contains(learner))
            m_cloud.status(learner, ArcadeSyncStatus::pending);
        co_return std::nullopt;
    }
    QString text = kRefreshFailedText;
    ArcadeSyncStatus next = ArcadeSyncStatus::pending;
    bool answeredUpgrade = false;
    // The derived AcrUpgradeAnswered must be caught before ArcadeCloudException, which would
    // otherwise take it and leave the marker unset. Failures not named here keep the general text
    // and the pending status.
    try {
        std::rethrow_exception(failure);
    } catch (const AcrUpgradeAnswered &error) {
        text = error.message();
        next = ArcadeSyncStatus::upgradeRequired;
        answeredUpgrade = true;
    } catch (const SessionChangedError &) {
        text = kAccountChangedRefresh;
    } catch (const ArcadeCloudException &error) {
        text = error.message();
        // The plain moved-scheme failure shows the same status as a real upgrade answer, but
        // answeredUpgrade stays false.
        if (error.code() == kAcrUpgradeCode)
            next = ArcadeSyncStatus::upgradeRequired;
    } catch (...) {
    }
    if (answeredUpgrade) {
        // Recorded only once the service itself said so.
        try {
            // A failure to store the marker is only logged, so the text and status below are still
            // set.
            co_await RewardAccountStore::instance().markUpgradeRequired(learner, scopeKey);
        } catch (...) {
            qCWarning(lcRewards).noquote() << QStringLiteral("[arcade] upgrade marker not stored: ")
                                                  + describeError(std::current_exception());
        }
        // Storing the marker was another wait, so the service and the sign-in are checked before
        // either is used again.
        if (!self || !co_await ArcadeCloudService::stillSignedIn(self, *current))
            co_return std::nullopt;
    }
    m_cloud.failureTexts().insert(learner, text);
    m_cloud.status(learner, next);
    co_return std::nullopt;
}

// The service is passed as the QObject parent, which deletes this object with it and keeps the
// m_cloud reference from outliving its target.
ArcadeRewardAccounts::ArcadeRewardAccounts(ArcadeCloudService &cloud) : QObject(&cloud), m_cloud(cloud)
{
}

ArcadeRewardAccounts::~ArcadeRewardAccounts() = default;

#include "moc_arcade_reward_accounts.cpp"
