/*
 * Holds the parts of issued rounds that do not depend on the game: the practice notices, the
 * sorting of failed starts and the recovery of rounds left unconfirmed. Recovery fixes the scope
 * and the session revision first, hands the work to the recovery queue, and then goes through the
 * journal row by row, checking before each row that both still hold.
 */
#include "features/rewards/ledger/rewards/issued_round_coordinator.h"

#include "core/performance/app_performance.h"
#include "backend/session/session_scope_changes.h"
#include "features/rewards/ledger/rewards/arcade_cloud_session.h"
#include "features/rewards/ledger/rewards/reward_recovery_queue.h"
#include "features/rewards/ledger/rewards/word_reward_journal.h"
#include "platform/http_types.h"

#include <QStringList>

namespace issued_rounds {

// Returns a reference to a function-local static, so it stays valid after the call; the other
// notices work the same way.
const QString &noSessionNotice()
{
    static const QString text = QStringLiteral("Practice round: no reward session was issued.");
    return text;
}

const QString &offlineNotice()
{
    static const QString text = QStringLiteral("Offline practice. Connect and replay this stage to earn its reward.");
    return text;
}

const QString &stageRefusedNotice()
{
    static const QString text =
        QStringLiteral("Practice saved locally. Complete earlier stages online to confirm stage rewards.");
    return text;
}

const QString &notApprovedNotice()
{
    static const QString text = QStringLiteral("Practice round: this selection is not approved for rewards.");
    return text;
}

StartFailure sortStartFailure(std::exception_ptr failure, bool staged,
                              const std::function<bool(const ArcadeCloudException &)> &notApproved)
{
    // Rethrown so that the catch clauses can sort it by type. The pointer must hold an exception,
    // since rethrowing a null one is undefined.
    try {
        std::rethrow_exception(failure);
    } catch (const TimeoutException &) {
        return staged ? StartFailure::offline : StartFailure::raise;
    } catch (const HttpException &) {
        return staged ? StartFailure::offline : StartFailure::raise;
    } catch (const ArcadeCloudException &error) {
        static const QStringList stageCodes{QStringLiteral("OFFLINE_AUTHORITATIVE"), QStringLiteral("REWARDS_STAGE_LOCKED"),
                                            QStringLiteral("REWARDS_TRACK_UNAVAILABLE"),
                                            QStringLiteral("REWARDS_UPDATE_REQUIRED")};
        // A staged start with "REWARDS_STAGE_LOCKED" ends here; an unstaged one with the same code
        // is left to notApproved. A missing code reads as empty and matches none of the list.
        if (staged && stageCodes.contains(error.code().value_or(QString())))
            return StartFailure::stageRefused;
        return notApproved(error) ? StartFailure::notApproved : StartFailure::raise;
    } catch (...) {
        return StartFailure::raise;
    }
}

namespace {

QCoro::Task<> irPass(RecoveryPass pass, QString ownerScope, int revision)
{
    const QList<QVariantMap> rows = co_await pass.journal->pending(ownerScope, pass.player);
    for (const QVariantMap &row : rows) {
        // The scope is asked for again before each row, because the account can change while the
        // row before it is being sent.
        if (!RewardRecoveryQueue::passGoesOn(ownerScope, revision, co_await pass.scope()))
            co_return;
        // A round this device can no longer verify stays open without holding back the rounds
        // behind it; an account change ends the pass at the next row's check.
        std::optional<RowOutcome> outcome;
        try {
            const QVariantMap saved = RewardRecoveryQueue::decodeJournalled(row.value(QStringLiteral("session")));
            outcome = co_await pass.send(row, saved, ownerScope, revision);
        } catch (...) {
        }
        // Only an explicit pending stops the pass. Of three rows, if the first throws, the second
        // is still sent; if that one stays pending, the third is not tried.
        if (outcome == RowOutcome::pending)
            co_return;
    }
}

} // namespace

QCoro::Task<> recover(RecoveryPass pass)
{
    // Taken before the wait for the scope. If the revision has moved by the time the scope
    // arrives, the scope may belong to the earlier session, and the pass is not started.
    const int revision = SessionScopeChanges::revision();
    const std::optional<QString> scope = co_await pass.scope();
    if (!scope || !SessionScopeChanges::steady() || SessionScopeChanges::revision() != revision)
        co_return;
    const QString ownerScope = *scope;
    // This lambda is no coroutine itself: it returns the task of irPass, which holds its own
    // copies of the arguments and so does not depend on the captures.
    RewardRecoveryQueue::Work work = [pass, ownerScope, revision]() -> QCoro::Task<> {
        if (!pass.measured)
            return irPass(pass, ownerScope, revision);
        return AppPerformance::measure(QStringLiteral("recovery.") + pass.kind,
                                       [pass, ownerScope, revision] { return irPass(pass, ownerScope, revision); });
    };
    // The cloud pointer is dereferenced here, so it must be set before recover is called.
    co_await RewardRecoveryQueue::run(pass.kind, ownerScope, std::move(work), revision, pass.player, *pass.cloud);
}

} // namespace issued_rounds
