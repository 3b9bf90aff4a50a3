// The family hub's mission outcomes: verifying a finished mission, checking a shown result again,
// syncing a result saved on the device, and the texts of the result and saved-progress panels.
#include "features/family/zori_hub/zori_hub_state.h"

#include "core/async.h"
#include "features/family/zori_hub/zori_attempt_records.h"
#include "features/family/zori_hub/zori_controller.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/arcade_player_sync.h"
#include "backend/session/session_scope_changes.h"

const QString ZoriHubState::kResultSaved = QStringLiteral("Your result stays saved on this device. Connect and check again.");

namespace {

// A mission is identified by its id and its occurrence together. Two rows with the same id but
// occurrences 1 and 2 are different missions, so an approved earlier round is not taken for the
// current one.
bool zhoSameMission(const QVariantMap &a, const QVariantMap &b)
{
    return ZoriAttemptRecords::text(a, "id") == ZoriAttemptRecords::text(b, "id") && ZoriAttemptRecords::occurrence(a) == ZoriAttemptRecords::occurrence(b);
}

bool zhoApproved(const QVariantMap &row)
{
    return ZoriAttemptRecords::text(row, "status") == QLatin1String("APPROVED");
}

} // namespace

// Looks only in the rows already loaded and returns a copy of the first match, which stays valid
// when a later refresh replaces those rows.
std::optional<QVariantMap> ZoriHubState::missionRow(const QVariantMap &mission) const
{
    for (const QVariantMap &row : _rows(QStringLiteral("missions")))
        if (zhoSameMission(row, mission))
            return row;
    return std::nullopt;
}

// The mission is taken by value because the coroutine outlives the caller's expression once it
// suspends; a reference could dangle by the time the answer is compared with it.
QCoro::Task<> ZoriHubState::_verifyOutcome(QVariantMap mission)
{
    // 1.
    if (m_closed || !c->canAct())
        co_return;
    // 2.
    if (const std::optional<QVariantMap> row = missionRow(mission); row && zhoApproved(*row)) {
        // A loaded row that is already approved settles the question, so verifyMission is not
        // called.
        outcomeItem = *row;
        Q_EMIT rebuild();
        co_return;
    }
    // 3.
    const QPointer<ZoriHubState> self(this);
    // The player and session revision are noted before suspending. After the wait they are
    // compared with the current ones, so an answer for one player is not shown to another after a
    // switch.
    const QString player = c->playerId;
    const int revision = SessionScopeChanges::revision();
    const std::optional<QVariantMap> answer = co_await c->verifyMission(mission);
    // 4.
    if (!self || !self->_sameIdentity(player, revision) || !answer)
        co_return;
    // The answer is used only if its item is a map for the mission that was asked about. Otherwise
    // the outcome shown so far stays as it is.
    const QVariant item = answer->value(QStringLiteral("item"));
    if (item.typeId() != QMetaType::QVariantMap || !zhoSameMission(item.toMap(), mission))
        co_return;
    // The item is stored whatever its status, so a result that is not yet approved is shown too.
    // The rebuild comes before the saved attempts are reloaded, so the result need not wait for
    // them.
    self->outcomeItem = item.toMap();
    Q_EMIT self->rebuild();
    co_await self->_reloadSavedAttempts();
}

// Refreshes first and asks for verification only if the refreshed rows do not already show
// approval. That second step is limited to "server_completion" missions; for others, such as
// "parent_review", the check ends with the refresh.
QCoro::Task<> ZoriHubState::_checkOutcome(QVariantMap row)
{
    // 1.
    if (m_closed || !c->canAct())
        co_return;
    // 2.
    const QPointer<ZoriHubState> self(this);
    const QString player = c->playerId;
    const int revision = SessionScopeChanges::revision();
    co_await c->refresh(true, false);
    // 3.
    if (!self || !self->_sameIdentity(player, revision) || !self->c->canAct())
        co_return;
    // The row argument is the copy from before the refresh; it serves as the key for finding the
    // current version in the reloaded list.
    if (const std::optional<QVariantMap> fresh = self->missionRow(row); fresh && zhoApproved(*fresh)) {
        self->outcomeItem = *fresh;
        Q_EMIT self->rebuild();
    } else if (ZoriAttemptRecords::text(row, "verification") == QLatin1String("server_completion")) {
        co_await self->_verifyOutcome(row);
    }
}

// Runs cloud sync, controller refresh and attempt reload in that order, so that the later steps
// can pick up what the sync changed. The syncingSavedResult flag keeps a second run from starting
// meanwhile.
QCoro::Task<> ZoriHubState::_syncSavedResult()
{
    // 1.
    if (m_closed || !c->canAct() || syncingSavedResult || launching)
        co_return;
    // 2.
    const QPointer<ZoriHubState> self(this);
    const QString player = c->playerId;
    const int revision = SessionScopeChanges::revision();
    // arcadeId takes precedence over watchedLearnerId. If the chosen id is absent or empty, the
    // cloud sync is skipped but the refresh and reload still run.
    const std::optional<QString> learner = m_inputs.arcadeId ? m_inputs.arcadeId : watchedLearnerId;
    // Set before the first suspension, so a second click is turned away at the guard, and before
    // the signal, so a rebuilt panel shows the check as running.
    syncingSavedResult = true;
    Q_EMIT rebuild();
    // An exception from any of the three steps ends in the same handler. It only records a notice,
    // and the shared code after it clears the flag on both success and failure.
    try {
        // 3.
        if (learner && !learner->isEmpty())
            co_await withTimeLimit(ArcadeCloudService::instance().players().syncPlayer(*learner, true), kSyncLimit,
                                   QStringLiteral("saved mission result"));
        // 4.
        if (self && self->_sameIdentity(player, revision)) {
            // The state may be destroyed or closed while the refresh is suspended, so both are
            // tested again before the reload.
            co_await self->c->refresh(true);
            if (self && !self->m_closed)
                co_await self->_reloadSavedAttempts();
        }
    } catch (...) {
        // 5.
        if (self && self->_sameIdentity(player, revision))
            self->c->notice = kResultSaved;
    }
    // 6.
    if (self && self->_sameIdentity(player, revision)) {
        self->syncingSavedResult = false;
        // This rebuild shows the cleared flag and, after a failure, the notice set in the handler.
        Q_EMIT self->rebuild();
    }
}

// An approved item held here wins over the loaded list, so an older list cannot take a confirmed
// result back. While the held item is unapproved, the list's row for that mission is preferred,
// and the held item is the fallback if the list lacks it.
QVariantMap ZoriHubState::outcomeRow() const
{
    if (!outcomeItem)
        return {};
    if (zhoApproved(*outcomeItem))
        return *outcomeItem;
    return missionRow(*outcomeItem).value_or(*outcomeItem);
}

// Shows the account's whole balance, not what this mission earned. A figure appears only when
// progress comes from "rewards_account" and holds a whole number; the confirmed flag changes just
// the wording.
QString ZoriHubState::outcomeRevezLine(const FamilyCopy &copy) const
{
    std::optional<qint64> units;
    if (c->presentation) {
        const QVariant progress = c->presentation->value(QStringLiteral("progress"));
        if (progress.typeId() == QMetaType::QVariantMap && ZoriAttemptRecords::text(progress.toMap(), "source") == QLatin1String("rewards_account"))
            units = ZoriAttemptRecords::wholeNumber(progress.toMap().value(QStringLiteral("balanceRevezUnits")));
    }
    if (!units)
        return copy.text(QStringLiteral("Revez: connect to confirm your Zoralune balance."));
    return copy.format(c->confirmed ? QStringLiteral("Zoralune balance: {revez} Revez · confirmed")
                                    : QStringLiteral("Zoralune balance: {revez} Revez · last confirmed"),
                       {{QStringLiteral("revez"), RevezWallet::formatUnits(*units)}});
}

// The first matching case decides, so the order matters: approval, then parent review, then a
// result waiting on this device, and only then errors and loading. A saved result is therefore
// still reported while a request is running.
QString ZoriHubState::outcomeZoriLine(const QVariantMap &row, const FamilyCopy &copy) const
{
    if (zhoApproved(row)) {
        // If stars is not a whole number, its raw text is shown instead; a missing value leaves
        // the count blank.
        const std::optional<qint64> stars = ZoriAttemptRecords::wholeNumber(row.value(QStringLiteral("stars")));
        return copy.format(QStringLiteral("{count} Reduz awarded · saved"),
                           {{QStringLiteral("count"),
                             stars ? QString::number(*stars) : row.value(QStringLiteral("stars")).toString()}});
    }
    if (ZoriAttemptRecords::text(row, "verification") == QLatin1String("parent_review"))
        return copy.text(QStringLiteral("Reduz: tap I finished when done, then your parent checks it."));
    const QString id = ZoriAttemptRecords::text(row, "id");
    const qint64 occurrence = ZoriAttemptRecords::occurrence(row);
    // Only a complete attempt with settled equal to 0, for this same id and occurrence, counts as
    // waiting. One with settled equal to 1 falls through to the cases below.
    for (const ZoriRecoveredAttempt &attempt : savedAttempts)
        if (attempt.missionId == id && attempt.occurrence == occurrence && attempt.complete && attempt.settled == 0)
            return copy.text(QStringLiteral("Reduz: result saved on this device. Waiting to connect."));
    if (c->errorCode == QStringLiteral("ZORI_ALLOWANCE_INSUFFICIENT"))
        return copy.text(QStringLiteral("Reduz: your parent needs more Reduz in their budget."));
    if (c->loading || c->sending)
        return copy.text(QStringLiteral("Reduz: checking your result…"));
    return copy.text(QStringLiteral("Reduz: not confirmed yet. Reconnect and check the mission target."));
}

// The test is for presence, not for zero: an accuracy of 0 still gives "0% accuracy", while no
// value gives no line.
std::optional<QString> ZoriHubState::outcomeAccuracyLine(const QVariantMap &row, const FamilyCopy &copy) const
{
    const std::optional<qint64> accuracy = ZoriAttemptRecords::wholeNumber(row.value(QStringLiteral("accuracyPercent")));
    if (!accuracy)
        return std::nullopt;
    return copy.format(QStringLiteral("Confirmed result: {percent}% accuracy"), {{QStringLiteral("percent"), *accuracy}});
}

// One complete attempt is enough, even among incomplete ones; an empty list gives false.
bool ZoriHubState::savedProgressComplete() const
{
    for (const ZoriRecoveredAttempt &attempt : savedAttempts)
        if (attempt.complete)
            return true;
    return false;
}

QString ZoriHubState::savedProgressHeading(const FamilyCopy &copy) const
{
    return copy.text(savedProgressComplete() ? QStringLiteral("Saved mission result") : QStringLiteral("Saved mission progress"));
}

// The most advanced attempt picks the text. With one complete attempt at settled 0 and another at
// settled 1, the reward is described as confirmed; with no complete attempt, the text invites the
// player to continue.
QString ZoriHubState::savedProgressText(const FamilyCopy &copy) const
{
    bool settled = false;
    for (const ZoriRecoveredAttempt &attempt : savedAttempts)
        if (attempt.complete && attempt.settled == 1)
            settled = true;
    if (settled)
        return copy.text(QStringLiteral("Your game reward is confirmed. Connect to check your Reduz."));
    if (savedProgressComplete())
        return copy.text(QStringLiteral("Your game result is saved on this device. Connect to confirm Revez and Reduz."));
    return copy.text(QStringLiteral("Your mission attempt is saved. Open Zoralune to continue your saved game."));
}
