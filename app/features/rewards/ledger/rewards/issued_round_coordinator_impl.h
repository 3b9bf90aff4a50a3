/*
 * Carries a player's round from issue to settlement: prepare() obtains a session from the cloud
 * service and journals it, record() appends moves, finish() sends the journalled evidence, and
 * recover() sends unfinished rows again. The public methods hand a shared State to coroutines, so
 * running work keeps its data alive even if the coordinator is destroyed. Session, result and
 * notice in that State are how the steps tell each other, and the caller, what happened. Once a
 * round is guarded, the current reward scope is compared with the one prepare() noted, and this is
 * repeated around waits because the account can change while a coroutine is suspended.
 */
#pragma once

// The members of IssuedRoundCoordinator; only the game files that instantiate it include this.
#include "features/rewards/ledger/rewards/issued_round_coordinator.h"

#include "core/app_exception.h"
#include "core/error_zone.h"
#include "features/rewards/ledger/rewards/arcade_cloud_rules.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/arcade_reward_rounds.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "features/rewards/ledger/rewards/reward_journal_error.h"
#include "features/rewards/ledger/rewards/reward_recovery_queue.h"
#include "features/rewards/ledger/rewards/word_reward_journal.h"

template<class Session, class Result>
IssuedRoundCoordinator<Session, Result>::IssuedRoundCoordinator(QString player) : IssuedRoundCoordinator(std::move(player), Options())
{
}

// Empty options fall back to the shared store, the shared service and the current scope key, so a
// caller sets only what differs.
template<class Session, class Result>
IssuedRoundCoordinator<Session, Result>::IssuedRoundCoordinator(QString player, Options options) : m_d(std::make_shared<State>())
{
    m_d->player = std::move(player);
    m_d->accounts = options.accounts ? options.accounts : &RewardAccountStore::instance();
    m_d->arcadeStage = std::move(options.arcadeStage);
    m_d->cloud = options.cloud ? options.cloud : &ArcadeCloudService::instance();
    // A journal passed in is only borrowed and must outlive every task that holds this State.
    // Otherwise the State owns a journal of its own, and the raw pointer refers to that one.
    if (options.journal) {
        m_d->journal = options.journal;
    } else {
        m_d->ownJournal = std::make_unique<WordRewardJournal>(Calls::kJournalKind);
        m_d->journal = m_d->ownJournal.get();
    }
    m_d->nativeContent = std::move(options.nativeContent);
    m_d->onRewardSessionIssued = std::move(options.onRewardSessionIssued);
    m_d->scope = options.scope ? std::move(options.scope) : ScopeFunction(&RewardAccountStore::currentScopeKey);
}

template<class Session, class Result>
QCoro::Task<> IssuedRoundCoordinator<Session, Result>::check()
{
    return checkOf(m_d);
}

template<class Session, class Result>
QCoro::Task<> IssuedRoundCoordinator<Session, Result>::checkOf(std::shared_ptr<State> d)
{
    // Before prepare() has found an account there is no owner to compare with, so an unguarded
    // round passes.
    if (!d->guarded)
        co_return;
    const std::optional<QString> scope = co_await d->scope();
    // A scope of none also differs from the stored owner, so signing out raises the same error as
    // switching accounts.
    if (scope != d->ownerScope)
        throw SessionChangedError();
}

template<class Session, class Result>
QCoro::Task<> IssuedRoundCoordinator<Session, Result>::prepare(QString requestId, QVariantMap selection, bool alreadyStarted,
                                                    std::optional<QString> previousOwnerScope, bool wasNewScheme)
{
    return prepareOf(m_d, std::move(requestId), std::move(selection), alreadyStarted, std::move(previousOwnerScope),
                     wasNewScheme);
}

template<class Session, class Result>
QCoro::Task<> IssuedRoundCoordinator<Session, Result>::prepareOf(std::shared_ptr<State> d, QString requestId, QVariantMap selection,
                                                      bool alreadyStarted, std::optional<QString> previousOwnerScope,
                                                      bool wasNewScheme)
{
    // Cleared before any wait or refusal, so a prepare() that throws or returns early leaves no
    // session of an earlier round: record() then throws and finish() does nothing.
    d->session.reset();
    d->result.reset();
    d->notice.reset();
    if (d->player == kGuestPlayer)
        co_return;

    const std::optional<QString> scope = co_await d->scope();
    const std::optional<RewardAccountState> state = co_await d->accounts->read(d->player);
    // A round saved under the new scheme is guarded even when no account state is stored. It then
    // reaches the refusal below instead of silently continuing as a round without rewards.
    if (state || wasNewScheme)
        d->guarded = true;
    if (!d->guarded)
        co_return;
    if (!scope || !state || state->needsRefresh || !state->snapshot)
        throw StateError(QStringLiteral("Refresh this learner’s rewards account."));
    // The scope is known to be present here, so a saved round that names no previous owner is
    // refused too.
    if (wasNewScheme && previousOwnerScope != scope)
        throw StateError(QStringLiteral("This saved round belongs to another account."));
    d->ownerScope = *scope;
    const RewardAccountSnapshot account = *state->snapshot;
    d->arcadeXp = account.arcadeXp();

    const bool canEarn = account.canEarn();
    if constexpr (Calls::kKeepsStartIntent) {
        // Only a fresh round that can earn writes an intent. The journal returns the request id to
        // use from here on, which replaces the one passed in, so the row lookup below must come
        // after this step.
        if (!alreadyStarted && canEarn) {
            QVariantMap intent = selection;
            if (d->arcadeStage)
                intent.insert(QStringLiteral("arcadeStage"), *d->arcadeStage);
            if (d->nativeContent)
                intent.insert(QStringLiteral("nativeContent"), *d->nativeContent);
            requestId = co_await d->journal->startIntent(d->ownerScope, d->player, intent, requestId);
            co_await checkOf(d);
        }
    }

    const std::optional<QVariantMap> row = co_await d->journal->row(d->ownerScope, d->player, requestId);
    // An existing row is carried on even if the account can no longer earn. Without a row, a round
    // already under way gets a notice rather than a new session, and so does a fresh round on an
    // account that cannot earn.
    if (!row && (alreadyStarted || !canEarn)) {
        d->notice = issued_rounds::noSessionNotice();
        co_return;
    }

    std::optional<QVariantMap> saved;
    if (row)
        saved = RewardRecoveryQueue::decodeJournalled(row->value(QStringLiteral("session")));
    std::optional<Session> issued;
    std::exception_ptr failure;
    // C++ forbids co_await inside a catch handler, so the exception is kept and sorted after the
    // block, where the scope can be checked again.
    try {
        issued = co_await (d->cloud->rounds().*Calls::kStart)(d->player, d->arcadeStage, d->nativeContent, d->ownerScope,
                                                            requestId, saved, selection);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const auto notApproved = [&selection](const ArcadeCloudException &error) { return Calls::notApproved(error, selection); };
        // The offline and refused-stage cases check the scope before setting their notice, so
        // after an account switch the caller gets SessionChangedError instead. Failures of the
        // raise kind go on to the caller unchanged.
        switch (issued_rounds::sortStartFailure(failure, d->arcadeStage.has_value(), notApproved)) {
        case issued_rounds::StartFailure::offline:
            co_await checkOf(d);
            d->notice = issued_rounds::offlineNotice();
            co_return;
        case issued_rounds::StartFailure::stageRefused:
            co_await checkOf(d);
            d->notice = issued_rounds::stageRefusedNotice();
            co_return;
        case issued_rounds::StartFailure::notApproved:
            d->notice = issued_rounds::notApprovedNotice();
            co_return;
        case issued_rounds::StartFailure::raise:
            std::rethrow_exception(failure);
        }
    }

    d->session = *issued;
    // The request may have taken long enough for the account to change. Comparing before the save
    // keeps a session issued to one owner from being journalled under another sign-in.
    if (co_await d->scope() != std::optional<QString>(d->ownerScope))
        throw SessionChangedError();
    // Saved before the callback runs, so the callback can count on the session being in the
    // journal, and a callback that throws does not lose it.
    co_await d->journal->save(d->player, *issued);
    if (d->onRewardSessionIssued)
        co_await d->onRewardSessionIssued(*issued);
    co_await checkOf(d);
}

template<class Session, class Result>
QCoro::Task<> IssuedRoundCoordinator<Session, Result>::record(qint64 index, QVariant move)
{
    // This coroutine is a member, so its own copy of the pointer is what keeps the State alive if
    // the coordinator goes away during a wait.
    const std::shared_ptr<State> d = m_d;
    if (!d->session)
        throw RewardJournalError(RewardJournalError::Rule::sessionMissing, QStringLiteral("Missing reward session."));
    // The first check stops a move from being written after an account change. The second reports
    // a change that happened during the write, when the move has already been appended.
    co_await checkOf(d);
    co_await d->journal->append(d->player, *d->session, index, std::move(move));
    co_await checkOf(d);
}

template<class Session, class Result>
QCoro::Task<QVariantList> IssuedRoundCoordinator<Session, Result>::restore()
{
    return restoreOf(m_d);
}

template<class Session, class Result>
QCoro::Task<QVariantList> IssuedRoundCoordinator<Session, Result>::restoreOf(std::shared_ptr<State> d)
{
    // Asking for moves without a session is an error here, whereas finishOf() treats a missing
    // session as nothing to do.
    if (!d->session)
        throw RewardJournalError(RewardJournalError::Rule::sessionMissing, QStringLiteral("Missing reward session."));
    co_await checkOf(d);
    const QVariantList moves = co_await d->journal->moves(d->player, *d->session);
    co_await checkOf(d);
    co_return moves;
}

template<class Session, class Result>
QCoro::Task<> IssuedRoundCoordinator<Session, Result>::acknowledgeOf(std::shared_ptr<State> d)
{
    if (!d->session)
        co_return;
    co_await checkOf(d);
    co_await d->journal->acknowledgeStart(d->session->ownerScope(), d->player, d->session->id());
}

template<class Session, class Result>
QCoro::Task<> IssuedRoundCoordinator<Session, Result>::finish()
{
    return finishOf(m_d);
}

template<class Session, class Result>
QCoro::Task<> IssuedRoundCoordinator<Session, Result>::finishOf(std::shared_ptr<State> d)
{
    if (!d->session)
        co_return;
    // A copy, because a prepare() on the same State resets d->session and could do so during one
    // of the waits below.
    const Session session = *d->session;
    co_await checkOf(d);
    const QVariantList moves = co_await restoreOf(d);
    const QVariantMap evidence = Calls::evidence(session, moves);

    // Marked complete before the request goes out. If sending fails, the row stays at complete 1
    // and settled 0, the one combination sendAgain() goes on to finish.
    co_await d->journal->mark(d->player, session, QStringLiteral("complete"), 1);
    if constexpr (Calls::kKeepsStartIntent)
        co_await acknowledgeOf(d);

    std::exception_ptr failure;
    // The block also covers the check and the mark that follow the answer, so their failures are
    // captured as well and sorted below like a failed request.
    try {
        d->result = co_await (d->cloud->rounds().*Calls::kFinish)(d->player, session, evidence);
        co_await checkOf(d);
        d->arcadeXp = d->result->rewardAccount().arcadeXp();
        co_await d->journal->mark(d->player, session, QStringLiteral("settled"), 1);
        d->notice.reset();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    // Outside the try, so an account change reaches the caller as an exception and neither the
    // journal nor the notice is touched.
    co_await checkOf(d);
    if (RewardRecoveryQueue::sessionGone(failure)) {
        // A settled value of -1 closes the row without an award: it is no longer 0, so sendAgain()
        // reports the row as done instead of sending it once more.
        co_await d->journal->mark(d->player, session, QStringLiteral("settled"), -1);
        d->notice = kExpiredNotice;
    } else {
        d->notice = kPendingNotice;
    }
}

template<class Session, class Result>
QCoro::Task<> IssuedRoundCoordinator<Session, Result>::recover()
{
    return recoverOf(m_d);
}

template<class Session, class Result>
QCoro::Task<> IssuedRoundCoordinator<Session, Result>::recoverOf(std::shared_ptr<State> d)
{
    if (d->player == kGuestPlayer)
        co_return;
    // The send callback captures the shared State by value, so each resend has its data even if
    // the coordinator is gone by then.
    co_await issued_rounds::recover(issued_rounds::RecoveryPass{
        .kind = Calls::kKind,
        .measured = true,
        .player = d->player,
        .scope = d->scope,
        .cloud = d->cloud,
        .journal = d->journal,
        .send = [d](QVariantMap row, QVariantMap saved, QString, int revision) {
            return sendAgain(d, std::move(row), std::move(saved), revision);
        },
    });
}

// Replays one journalled row through a second coordinator built on the same store, service and
// journal. The session, result and notice of the round the player may be in are therefore left
// alone. The journal is borrowed from d, which stays alive for the whole call.
template<class Session, class Result>
QCoro::Task<issued_rounds::RowOutcome> IssuedRoundCoordinator<Session, Result>::sendAgain(std::shared_ptr<State> d, QVariantMap row,
                                                                                 QVariantMap saved, int revision)
{
    Options options;
    options.accounts = d->accounts;
    options.arcadeStage = arcade_cloud_rules::mapOrNone(saved.value(QStringLiteral("arcadeStage")));
    options.cloud = d->cloud;
    options.journal = d->journal;
    options.nativeContent = arcade_cloud_rules::mapOrNone(saved.value(QStringLiteral("nativeContent")));
    options.scope = RewardRecoveryQueue::scopeHeldAt(d->scope, revision);
    const IssuedRoundCoordinator fresh(d->player, std::move(options));
    // Passing true for both flags means that no new intent is written, that the row must still
    // exist, and that the owner scope saved with the round must equal the current one.
    co_await prepareOf(fresh.m_d, row.value(QStringLiteral("session_id")).toString(),
                       saved.value(QStringLiteral("selection")).toMap(), true,
                       saved.value(QStringLiteral("ownerScope")).toString(), true);
    // The pass read its rows before the round's own finish (or its retry) may have settled it.
    if (fresh.m_d->session) {
        const std::optional<QVariantMap> current
            = co_await d->journal->row(fresh.m_d->session->ownerScope(), d->player, fresh.m_d->session->id());
        // Complete 1 with settled 0 goes on to finish. Settled 1 or -1, complete 0, or a row that
        // has vanished counts as done.
        if (!current || current->value(QStringLiteral("complete")).toInt() != 1
            || current->value(QStringLiteral("settled")).toInt() != 0)
            co_return issued_rounds::RowOutcome::done;
    }
    // If prepareOf() gave no session this returns at once, and the notice it left decides the
    // outcome below.
    co_await finishOf(fresh.m_d);
    if (fresh.m_d->result || !fresh.m_d->notice)
        co_return issued_rounds::RowOutcome::done;
    // The outcome depends on the wording of the notice. The match is case-sensitive, so rewording
    // a notice to add or drop "pending" changes how the pass treats the row.
    co_return fresh.m_d->notice->contains(QLatin1String("pending")) ? issued_rounds::RowOutcome::pending
                                                                     : issued_rounds::RowOutcome::done;
}

template<class Session, class Result>
void IssuedRoundCoordinator<Session, Result>::recoverInBackground()
{
    // The task receives the shared State rather than this object, so the pass may outlast the
    // coordinator.
    ErrorZone::launch(recoverQuietly(m_d));
}

// Exceptions from the pass end here because no caller awaits it. A caller that needs to know about
// a failure awaits recover() instead.
template<class Session, class Result>
QCoro::Task<> IssuedRoundCoordinator<Session, Result>::recoverQuietly(std::shared_ptr<State> d)
{
    try {
        co_await recoverOf(d);
    } catch (...) {
    }
}
