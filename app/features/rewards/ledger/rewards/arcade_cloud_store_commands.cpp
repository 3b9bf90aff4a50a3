// The lesson receipt fetch and the Revez store commands of the rewards service client.
#include "features/rewards/ledger/rewards/arcade_cloud_store.h"

#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/arcade_player_sync.h"

#include "features/rewards/ledger/rewards/arcade_cloud_database.h"
#include "core/error_zone.h"
#include "features/rewards/ledger/rewards/arcade_cloud_rules.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "core/utils/uri_component.h"

namespace {
const QString kStoreUpgradeCode = QStringLiteral("REWARDS_UPGRADE_REQUIRED");
// Checked together with status 409 when a command fails, and set again on the exception thrown to
// the caller, so a price change can be told apart from other refusals.
const QString kStorePriceCode = QStringLiteral("REWARDS_PRICE_CHANGED");
const QString kStoreOwnedKept = QStringLiteral(
    "Your owned items are kept. Shopping and outfit changes will return when the new rewards shop is connected.");
const QString kStoreLegacySignIn = QStringLiteral("Sign in to save your Revez and avatar online.");

// A reason that is not listed falls through to the last text, so an unknown one still gives the
// learner a readable message. runRewardCommand asks for this text only when the result was not
// selected.
QString storeRefusalText(const QString &reason)
{
    if (reason == QLatin1String("insufficient_revez"))
        return QStringLiteral("You need more Revez for this look. Your balance has been refreshed.");
    if (reason == QLatin1String("not_owned"))
        return QStringLiteral("Unlock this cosmetic before using it.");
    if (reason == QLatin1String("sold_out"))
        return QStringLiteral("This reward has just sold out. No Revez was spent. Refresh the Store.");
    return QStringLiteral("This cosmetic is currently unavailable. No Revez was spent.");
}
} // namespace

const QString ArcadeCloudStore::kStoreSignInText = QStringLiteral("Connect and sign in to use the Revez Store.");
const QString ArcadeCloudStore::kStoreNotReadyText
    = QStringLiteral("This rewards account is not ready for store changes. Refresh your account first.");
const QString ArcadeCloudStore::kStoreBusyText = QStringLiteral("Your previous store choice is still being confirmed.");
const QString ArcadeCloudStore::kEarlierChoiceText
    = QStringLiteral("Your previous store choice is confirmed. Review your wallet before choosing another item.");
const QString ArcadeCloudStore::kPriceChangedText
    = QStringLiteral("The price changed. Refresh the store before buying; no Revez was spent.");

// Yields nullopt when there is no session, no player id or no usable receipt, or when the account
// changed on the way. A failed player sync is thrown instead, because it is requested with
// requiredOnline set. The sync has to come first, since it supplies the cloud player id that the
// receipt path needs.
QCoro::Task<std::optional<QVariantMap>> ArcadeCloudStore::lessonReward(QString learner, QString lessonSessionId)
{
    const std::optional<ArcadeCloudSession> cloud = co_await m_cloud.session();
    if (!cloud)
        co_return std::nullopt;
    QPointer<ArcadeCloudStore> self(this);
    const std::optional<QString> playerId = co_await m_cloud.players().syncPlayerRequest(learner, false, false, true);
    if (!playerId || !self)
        co_return std::nullopt;
    // The sign-in can change while the sync is suspended. The player id was obtained for the first
    // session, so both must be the same account before that id goes into a request.
    if (!cloud->sameAccount(co_await m_cloud.session()))
        co_return std::nullopt;
    const QVariantMap answer = co_await m_cloud.request(*cloud, QStringLiteral("/players/") + encodePathSegment(*playerId)
                                                            + QStringLiteral("/lesson-rewards/")
                                                            + encodePathSegment(lessonSessionId));
    co_return arcade_cloud_rules::echoedMap(answer, QStringLiteral("receipt"));
}

// The table of running commands holds one entry per owner key. A call with the same choice joins
// the running command and receives its result or exception, while a different choice is refused as
// busy. All account checks come before the table is touched, so a refused call leaves no entry
// behind.
QCoro::Task<RewardCommandResult> ArcadeCloudStore::selectRewardCosmetic(QString learner, QString itemId, bool equip,
                                                                          qint64 expectedPriceUnits)
{
    QPointer<ArcadeCloudStore> self(this);
    const std::optional<ArcadeCloudSession> cloud = co_await m_cloud.session();
    if (!cloud)
        throw ArcadeCloudException(kStoreSignInText);
    const QString scopeKey = arcade_cloud_rules::scopeKeyOf(*cloud);
    const std::optional<RewardAccountSnapshot> account
        = arcade_cloud_rules::usableAccount(co_await RewardAccountStore::instance().read(learner, scopeKey));
    // A missing account fails exactly like one that lacks the permission, with 426 and the upgrade
    // code.
    if (!account || !(equip ? account->canEquip() : account->canPurchase()))
        throw ArcadeCloudException(kStoreNotReadyText, 426, kStoreUpgradeCode);
    if (!self)
        throw SessionChangedError();
    co_await m_cloud.checkAccount(*cloud);
    if (!self)
        throw SessionChangedError();

    const QString ownerKey = RewardCommandStore::ownerKey(scopeKey, *account);
    // For an item "hat" the choices are "equip:hat" and "purchase:hat", so buying and equipping
    // one item count as different. The expected price is not part of the choice: a joining call
    // shares the run that was started with the first call's price.
    const QString choice = (equip ? QStringLiteral("equip:") : QStringLiteral("purchase:")) + itemId;
    SharedResult<RewardCommandResult> run;
    if (const auto running = m_commandsInFlight.constFind(ownerKey); running != m_commandsInFlight.cend()) {
        if (running->first != choice)
            throw ArcadeCloudException(kStoreBusyText);
        run = running->second;
    } else {
        // Entered before the work starts, so a run that ends at once still finds its own entry.
        m_commandsInFlight.insert(ownerKey, {choice, run});
        ErrorZone::launch(feedSharedResult(runRewardCommand(*cloud, scopeKey, ownerKey, *account, itemId, equip,
                                                            expectedPriceUnits),
                                           run),
                          this);
    }

    // The failure is held back so that the table entry is removed on both paths before the
    // exception goes on to the caller.
    std::exception_ptr failure;
    std::optional<RewardCommandResult> result;
    try {
        result = co_await run;
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        const auto entry = m_commandsInFlight.constFind(ownerKey);
        // Every joined call gets here, and the first to resume removes the entry. A new command
        // may be entered under the same owner key before the others resume, so the comparison
        // keeps them from erasing a run that is not theirs.
        if (entry != m_commandsInFlight.cend() && entry->second == run)
            m_commandsInFlight.erase(entry);
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return std::move(*result);
}

// Carries one command through the journal in a fixed order: prepare, send, record the answer, save
// the account, acknowledge. The command that prepare returns need not be the one asked for, so
// everything up to the acknowledgement works from the command's own learner key, and only the end
// compares it with the caller's choice.
QCoro::Task<RewardCommandResult> ArcadeCloudStore::runRewardCommand(ArcadeCloudSession session, QString scopeKey,
                                                                      QString ownerKey, RewardAccountSnapshot account,
                                                                      QString itemId, bool equip,
                                                                      qint64 expectedPriceUnits)
{
    QPointer<ArcadeCloudStore> self(this);
    const QString kind = equip ? QStringLiteral("equip") : QStringLiteral("purchase");
    RewardCommandStore &journal = *m_rewardCommands;
    const PendingRewardCommand command = co_await journal.prepare(
        expectedPriceUnits, itemId, kind, ownerKey, account.policyFingerprint().value_or(QString()),
        account.requestedStudentId());
    if (!self)
        throw SessionChangedError();
    co_await m_cloud.checkAccount(session);

    QVariantMap answer;
    // A command that already carries an answer is not sent again; the stored answer goes through
    // the same steps as a fresh one.
    if (command.answer) {
        answer = *command.answer;
    } else {
        std::exception_ptr failure;
        bool priceChanged = false;
        try {
            answer = co_await m_cloud.request(session, rewardPlayerPath(command.learnerKey) + QStringLiteral("/rewards/commands"),
                                      command.command);
        } catch (const ArcadeCloudException &error) {
            // C++ does not allow co_await inside a catch handler, so the handler only notes what
            // happened and the journal is updated after it.
            priceChanged = error.statusCode() == 409 && error.code() == kStorePriceCode;
            failure = std::current_exception();
        } catch (...) {
            failure = std::current_exception();
        }
        if (priceChanged) {
            // A changed price closes the command in the journal. Any other failure is rethrown
            // with neither a rejection nor an answer recorded for it.
            co_await journal.reject(command, kStorePriceCode);
            throw ArcadeCloudException(kPriceChangedText, 409, kStorePriceCode);
        }
        if (failure)
            std::rethrow_exception(failure);
    }

    const RewardCommandResult result = RewardCommandResult::fromJson(answer, command, account);
    // The answer is recorded before the account is saved, so if a later step throws, the journal
    // has already been given the result.
    co_await journal.received(command, result.toJson());
    if (!self)
        throw SessionChangedError();
    co_await m_cloud.checkAccount(session);
    // An older account than the stored one is not stored; the command is still complete.
    co_await RewardAccountStore::instance().save(command.learnerKey, scopeKey, result.rewardAccount());
    if (!self)
        throw SessionChangedError();
    co_await m_cloud.checkAccount(session);
    // Acknowledging comes last, after the save has returned, so a command is not marked as
    // finished while its account still has to be stored.
    co_await journal.acknowledge(command);
    if (self) {
        m_cloud.failureTexts().remove(command.learnerKey);
        m_cloud.status(command.learnerKey, ArcadeSyncStatus::rewardsReady);
    }

    // The command just completed can be an earlier one. If the caller wants to equip "hat" but the
    // journal returned a purchase of "cap", the purchase is finished and saved, and the caller is
    // told to look at the wallet instead of getting a result for the wrong item.
    if (command.kind() != kind || command.itemId() != itemId)
        throw ArcadeCloudException(kEarlierChoiceText);
    // A refusal is a completed command too: its account is already saved and the command
    // acknowledged when this is thrown.
    if (!result.selected())
        throw ArcadeCloudException(storeRefusalText(result.reason()));
    co_return result;
}

// Serves learners with no stored reward account by posting straight to the player's cosmetics
// path, without the command journal. The player is synced first, and only then is the account
// store read, so an account stored during that sync is noticed and the call is refused.
QCoro::Task<> ArcadeCloudStore::selectCosmetic(QString learner, QString itemId, bool equipOnly)
{
    QPointer<ArcadeCloudStore> self(this);
    const std::optional<QString> playerId = co_await m_cloud.players().syncPlayerRequest(learner, false, false, true);
    if (!self)
        throw ArcadeCloudException(kStoreLegacySignIn);
    const std::optional<ArcadeCloudSession> cloud = co_await m_cloud.session();
    if (cloud && co_await RewardAccountStore::instance().read(learner, arcade_cloud_rules::scopeKeyOf(*cloud)))
        throw ArcadeCloudException(kStoreOwnedKept, 426, kStoreUpgradeCode);
    if (!playerId || !cloud || !self)
        throw ArcadeCloudException(kStoreLegacySignIn);

    QVariantMap answer;
    std::exception_ptr failure;
    // A 409 triggers a fresh sync before the refusal is rethrown, so local data can catch up with
    // the service. The flag is needed because the sync cannot be awaited inside the handler.
    bool conflict = false;
    try {
        answer = co_await m_cloud.request(*cloud, QStringLiteral("/players/") + encodePathSegment(*playerId)
                                              + QStringLiteral("/cosmetics"),
                                  QVariantMap{{QStringLiteral("itemId"), itemId}, {QStringLiteral("equipOnly"), equipOnly}});
    } catch (const ArcadeCloudException &error) {
        conflict = error.statusCode() == 409;
        failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    if (conflict && self) {
        try {
            co_await m_cloud.players().syncPlayer(learner);
        } catch (...) {
            // The refusal is what the learner needs to see.
        }
    }
    if (failure)
        std::rethrow_exception(failure);

    // No operation ids are acknowledged here, because this request uploaded none. When the
    // returned player is not accepted, a full sync is run to bring the local copy up to date.
    const bool accepted = co_await ArcadeCloudDatabase::acceptArcadeCloud(
        learner, arcade_cloud_rules::echoedMap(answer, QStringLiteral("player")).value_or(QVariantMap()), {});
    if (!accepted && self)
        co_await m_cloud.players().syncPlayerRequest(learner, false, false, true);
}

// Tells only whether there is a session, not whether any learner has a reward account.
QCoro::Task<bool> ArcadeCloudStore::hasOnlineAccount()
{
    co_return (co_await m_cloud.session()).has_value();
}
