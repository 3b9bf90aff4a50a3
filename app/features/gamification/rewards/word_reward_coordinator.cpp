/*
 * Drives one reward round from its start through journalled moves to a confirmed result, and
 * replays rounds whose confirmation is outstanding. prepareOf() settles the owner scope, journals
 * a start intent and obtains the issued session; record() appends moves; finishOf() rebuilds the
 * evidence from the journal, sends it and sets a result or a notice. recoverOf() puts journalled
 * rounds through the same prepareOf() and finishOf() on fresh coordinators. The static coroutines
 * hold the shared State by value, so a running step outlives the coordinator that began it.
 */
#include "features/gamification/rewards/word_reward_coordinator.h"

#include "core/app_exception.h"
#include "core/error_zone.h"
#include "core/performance/app_performance.h"
#include "core/session/session_scope_changes.h"
#include "features/gamification/rewards/arcade_cloud_rules.h"
#include "features/gamification/rewards/arcade_cloud_service.h"
#include "features/gamification/rewards/reward_account_store.h"
#include "features/gamification/rewards/reward_recovery_queue.h"
#include "features/gamification/rewards/word_reward_journal.h"
#include "platform/http_types.h"
#include "utils/exact_json.h"

const QString WordRewardCoordinator::kGuestPlayer = QStringLiteral("arcade_guest");
const QString WordRewardCoordinator::kAccountChanged = QStringLiteral("Your account changed.");
// recoverPending() looks for the word "pending" in this text, so rewording or translating it
// changes when a recovery pass stops.
const QString WordRewardCoordinator::kPendingNotice = QStringLiteral("Reward confirmation pending. Connect to retry.");
const QString WordRewardCoordinator::kExpiredNotice = QStringLiteral("Practice result saved: reward session expired.");

namespace {

const QString kWrcNoSession = QStringLiteral("Practice round: no reward session was issued.");
const QString kWrcOffline = QStringLiteral("Offline practice. Connect and replay this stage to earn its reward.");
const QString kWrcStageRefused = QStringLiteral("Practice saved locally. Complete earlier stages online to confirm stage rewards.");
const QString kWrcNotApproved = QStringLiteral("Practice round: this selection is not approved for rewards.");

enum class WrcStartFailure { offline, stageRefused, notApproved, raise };

// How a failed start turns into a practice round, if it does.
WrcStartFailure wrcSortStartFailure(std::exception_ptr failure, bool staged, const QVariantMap &selection)
{
    try {
        // Rethrown so that the failure can be sorted by its type in the handlers below.
        std::rethrow_exception(failure);
    } catch (const TimeoutException &) {
        return staged ? WrcStartFailure::offline : WrcStartFailure::raise;
    } catch (const HttpException &) {
        return staged ? WrcStartFailure::offline : WrcStartFailure::raise;
    } catch (const ArcadeCloudException &error) {
        static const QStringList stageCodes{QStringLiteral("OFFLINE_AUTHORITATIVE"), QStringLiteral("REWARDS_STAGE_LOCKED"),
                                            QStringLiteral("REWARDS_TRACK_UNAVAILABLE"),
                                            QStringLiteral("REWARDS_UPDATE_REQUIRED")};
        const QString code = error.code().value_or(QString());
        // The code is tested before the status: REWARDS_STAGE_LOCKED on a staged round is
        // stageRefused whatever the status, while on an unstaged round it falls through to the
        // tests below.
        if (staged && stageCodes.contains(code))
            return WrcStartFailure::stageRefused;
        const int status = error.statusCode().value_or(0);
        const QVariant version = selection.value(QStringLiteral("contentVersion"));
        // Without the content code, a 400 or 404 means "not approved" only when the selection
        // carries this very content version as a string; a 404 for another version is raised.
        if (code == QLatin1String("REWARDS_CONTENT_UNAVAILABLE")
            || ((status == 400 || status == 404) && version.typeId() == QMetaType::QString
                && version.toString() == QLatin1String("arcade-diraziru-v1")))
            return WrcStartFailure::notApproved;
        return WrcStartFailure::raise;
    } catch (...) {
        return WrcStartFailure::raise;
    }
}

} // namespace

// The raw pointers are borrowed, so their targets must outlive this state; the exception is
// `journal` when it points into `ownJournal`.
struct WordRewardCoordinator::State
{
    QString player;
    RewardAccountStore *accounts = nullptr;
    std::optional<QVariantMap> arcadeStage;
    ArcadeCloudService *cloud = nullptr;
    WordRewardJournal *journal = nullptr;
    std::unique_ptr<WordRewardJournal> ownJournal;
    std::optional<QVariantMap> nativeContent;
    SessionIssued onRewardSessionIssued;
    ScopeFunction scope;

    // Once set it stays set. While it is false, checkOf() lets every step pass.
    bool guarded = false;
    QString ownerScope;
    qint64 arcadeXp = 0;
    std::optional<WordRewardSession> session;
    std::optional<WordRewardResult> result;
    std::optional<QString> notice;
};

WordRewardCoordinator::WordRewardCoordinator(QString player) : WordRewardCoordinator(std::move(player), Options()) {}

WordRewardCoordinator::WordRewardCoordinator(QString player, Options options) : m_d(std::make_shared<State>())
{
    m_d->player = std::move(player);
    m_d->accounts = options.accounts ? options.accounts : &RewardAccountStore::instance();
    m_d->arcadeStage = std::move(options.arcadeStage);
    m_d->cloud = options.cloud ? options.cloud : &ArcadeCloudService::instance();
    if (options.journal) {
        m_d->journal = options.journal;
    } else {
        m_d->ownJournal = std::make_unique<WordRewardJournal>();
        m_d->journal = m_d->ownJournal.get();
    }
    m_d->nativeContent = std::move(options.nativeContent);
    m_d->onRewardSessionIssued = std::move(options.onRewardSessionIssued);
    m_d->scope = options.scope ? std::move(options.scope) : ScopeFunction(&RewardAccountStore::currentScopeKey);
}

const QString &WordRewardCoordinator::player() const { return m_d->player; }
bool WordRewardCoordinator::guarded() const { return m_d->guarded; }
const QString &WordRewardCoordinator::ownerScope() const { return m_d->ownerScope; }
qint64 WordRewardCoordinator::arcadeXp() const { return m_d->arcadeXp; }
const std::optional<WordRewardSession> &WordRewardCoordinator::session() const { return m_d->session; }
const std::optional<WordRewardResult> &WordRewardCoordinator::result() const { return m_d->result; }
const std::optional<QString> &WordRewardCoordinator::notice() const { return m_d->notice; }

QCoro::Task<> WordRewardCoordinator::check() { return checkOf(m_d); }

QCoro::Task<> WordRewardCoordinator::checkOf(std::shared_ptr<State> d)
{
    if (!d->guarded)
        co_return;
    // A missing scope, as after signing out, counts as a change too, because an empty optional
    // never equals a string.
    const std::optional<QString> scope = co_await d->scope();
    if (scope != d->ownerScope)
        throw StateError(kAccountChanged);
}

QCoro::Task<> WordRewardCoordinator::prepare(QString requestId, QVariantMap selection, bool alreadyStarted,
                                             std::optional<QString> previousOwnerScope, bool wasNewScheme)
{
    return prepareOf(m_d, std::move(requestId), std::move(selection), alreadyStarted, std::move(previousOwnerScope),
                     wasNewScheme);
}

QCoro::Task<> WordRewardCoordinator::prepareOf(std::shared_ptr<State> d, QString requestId, QVariantMap selection,
                                               bool alreadyStarted, std::optional<QString> previousOwnerScope,
                                               bool wasNewScheme)
{
    // Cleared before the first wait, so a start that fails or ends as practice shows nothing of
    // the round before.
    d->session.reset();
    d->result.reset();
    d->notice.reset();
    if (d->player == kGuestPlayer)
        co_return;

    const std::optional<QString> scope = co_await d->scope();
    const std::optional<RewardAccountState> state = co_await d->accounts->read(d->player);
    // A stored account or a round saved under the scheme is enough to turn the checks on. A
    // learner with neither leaves just below with no session and no notice.
    if (state || wasNewScheme)
        d->guarded = true;
    if (!d->guarded)
        co_return;
    // For a guarded learner an incomplete account is an error, not silent practice. Past this line
    // `scope` and the snapshot can be dereferenced.
    if (!scope || !state || state->needsRefresh || !state->snapshot)
        throw StateError(QStringLiteral("Refresh this learner’s rewards account."));
    // A saved round without an owner scope is refused as well, since `scope` is known to hold a
    // value here.
    if (wasNewScheme && previousOwnerScope != scope)
        throw StateError(QStringLiteral("This saved round belongs to another account."));
    d->ownerScope = *scope;
    const RewardAccountSnapshot account = *state->snapshot;
    d->arcadeXp = account.arcadeXp();

    const bool canEarn = account.canEarn();
    if (!alreadyStarted && canEarn) {
        QVariantMap intent = selection;
        if (d->arcadeStage)
            intent.insert(QStringLiteral("arcadeStage"), *d->arcadeStage);
        if (d->nativeContent)
            intent.insert(QStringLiteral("nativeContent"), *d->nativeContent);
        // The intent is journalled before the service is asked. The id that comes back replaces
        // the one passed in, so the row lookup and the start below must both use the new value.
        requestId = co_await d->journal->startIntent(d->ownerScope, d->player, intent, requestId);
        co_await checkOf(d);
    }

    const std::optional<QVariantMap> row = co_await d->journal->row(d->ownerScope, d->player, requestId);
    // A resumed round without a row has nothing to resume, and a new round of an account that
    // cannot earn has no intent; both become practice. An existing row is followed up even when
    // canEarn is false.
    if (!row && (alreadyStarted || !canEarn)) {
        d->notice = kWrcNoSession;
        co_return;
    }

    std::optional<QVariantMap> saved;
    if (row)
        saved = RewardRecoveryQueue::decodeJournalled(row->value(QStringLiteral("session")));
    std::optional<WordRewardSession> issued;
    std::exception_ptr failure;
    try {
        issued = co_await d->cloud->startWordRewards(d->player, d->arcadeStage, d->nativeContent, d->ownerScope, requestId,
                                                     saved, selection);
    } catch (...) {
        // co_await is not allowed inside a handler, so the exception is kept here and sorted after
        // the try block.
        failure = std::current_exception();
    }
    if (failure) {
        switch (wrcSortStartFailure(failure, d->arcadeStage.has_value(), selection)) {
        case WrcStartFailure::offline:
            co_await checkOf(d);
            d->notice = kWrcOffline;
            co_return;
        case WrcStartFailure::stageRefused:
            co_await checkOf(d);
            d->notice = kWrcStageRefused;
            co_return;
        case WrcStartFailure::notApproved:
            d->notice = kWrcNotApproved;
            co_return;
        case WrcStartFailure::raise:
            std::rethrow_exception(failure);
        }
    }

    d->session = *issued;
    // Compared before save(), so a session that arrives after an account change is not journalled.
    if (co_await d->scope() != std::optional<QString>(d->ownerScope))
        throw StateError(kAccountChanged);
    // Saved before the callback runs, so the listener hears only of rounds that are already in the
    // journal.
    co_await d->journal->save(d->player, *issued);
    if (d->onRewardSessionIssued)
        co_await d->onRewardSessionIssued(*issued);
    co_await checkOf(d);
}

QCoro::Task<> WordRewardCoordinator::record(qint64 index, QVariant move)
{
    // This member coroutine takes its own reference before the first wait and does not touch
    // `this` afterwards, so the coordinator may be destroyed meanwhile.
    const std::shared_ptr<State> d = m_d;
    if (!d->session)
        throw StateError(QStringLiteral("Missing reward session."));
    co_await checkOf(d);
    // The check before keeps the move out of the journal once the account has changed; the check
    // after reports a change that came during the write.
    co_await d->journal->append(d->player, *d->session, index, std::move(move));
    co_await checkOf(d);
}

QCoro::Task<QVariantList> WordRewardCoordinator::restore() { return restoreOf(m_d); }

QCoro::Task<QVariantList> WordRewardCoordinator::restoreOf(std::shared_ptr<State> d)
{
    if (!d->session)
        throw StateError(QStringLiteral("Missing reward session."));
    co_await checkOf(d);
    const QVariantList moves = co_await d->journal->moves(d->player, *d->session);
    co_await checkOf(d);
    co_return moves;
}

QCoro::Task<> WordRewardCoordinator::acknowledgeStart() { return acknowledgeOf(m_d); }

QCoro::Task<> WordRewardCoordinator::acknowledgeOf(std::shared_ptr<State> d)
{
    // Does nothing without a session, where record() and restoreOf() throw, so it can be called
    // for practice rounds too.
    if (!d->session)
        co_return;
    co_await checkOf(d);
    co_await d->journal->acknowledgeStart(d->session->ownerScope(), d->player, d->session->id());
}

QCoro::Task<> WordRewardCoordinator::finish() { return finishOf(m_d); }

QCoro::Task<> WordRewardCoordinator::finishOf(std::shared_ptr<State> d)
{
    if (!d->session)
        co_return;
    // Copied because a prepare() during a wait can replace d->session; the request and the journal
    // marks below keep naming this session.
    const WordRewardSession session = *d->session;
    co_await checkOf(d);
    const QVariantList moves = co_await restoreOf(d);
    // A bee needs one journalled move per issued word: 7 answers to 10 words throw here, before
    // the round is marked complete. Other rounds may have fewer moves than their maximum, and
    // evidence() judges the stages.
    if (session.game() == QLatin1String("bee") && moves.size() != session.words().size())
        throw StateError(QStringLiteral("Finish every issued word."));
    const QVariantMap evidence = session.evidence(moves);

    // Marked before sending, so a lost answer or a closed app leaves a complete, unsettled round
    // for recover(). The evidence is built first, so a round whose evidence is refused does not
    // get this mark.
    co_await d->journal->mark(d->player, session, QStringLiteral("complete"), 1);
    co_await acknowledgeOf(d);

    std::exception_ptr failure;
    try {
        // The result is set before the check and the journal mark. If only the mark fails, the
        // result stays beside the notice, and resultLabel() shows the result.
        d->result = co_await d->cloud->finishWordRewards(d->player, session, evidence);
        co_await checkOf(d);
        d->arcadeXp = d->result->rewardAccount().arcadeXp();
        co_await d->journal->mark(d->player, session, QStringLiteral("settled"), 1);
        d->notice.reset();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    // After an account change this throws, so neither the mark nor the notice below is set for a
    // round of the former account.
    co_await checkOf(d);
    // A gone session is marked settled with -1, where a confirmed one gets 1. Another failure
    // leaves the round unsettled, and its notice makes recoverPending() stop.
    if (RewardRecoveryQueue::sessionGone(failure)) {
        co_await d->journal->mark(d->player, session, QStringLiteral("settled"), -1);
        d->notice = kExpiredNotice;
    } else {
        d->notice = kPendingNotice;
    }
}

QString WordRewardCoordinator::revezText(qint64 units)
{
    // Padded to three digits, then stripped of trailing zeros down to one digit: 1500 gives "500",
    // cut to "5", so "1.5"; 12040 gives "040", cut to "04", so "12.04". Without the padding 12040
    // would read "12.4".
    QString fraction = QStringLiteral("%1").arg(units % 1000, 3, 10, QLatin1Char('0'));
    while (fraction.size() > 1 && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    return QString::number(units / 1000) + QLatin1Char('.') + fraction;
}

QString WordRewardCoordinator::resultLabel() const
{
    if (m_d->result)
        return QString::number(m_d->result->xp()) + QStringLiteral(" XP · ") + revezText(m_d->result->revezUnits())
            + QStringLiteral(" Revez");
    return m_d->notice.value_or(QStringLiteral("Practice result saved"));
}

QCoro::Task<> WordRewardCoordinator::recover() { return recoverOf(m_d); }

QCoro::Task<> WordRewardCoordinator::recoverOf(std::shared_ptr<State> d)
{
    // Read before the first wait, so a session change while the scope is fetched shows up as
    // another revision and no pass starts.
    const int revision = SessionScopeChanges::revision();
    if (d->player == kGuestPlayer)
        co_return;
    const std::optional<QString> scope = co_await d->scope();
    if (!scope || !SessionScopeChanges::steady() || SessionScopeChanges::revision() != revision)
        co_return;
    const QString ownerScope = *scope;
    // Scope and revision are part of the key, so a call after an account change does not join the
    // pass of the former one. The captures are copies, which keep the State alive for as long as
    // the work holds them.
    co_await RewardRecoveryQueue::run(
        QStringLiteral("word"), ownerScope,
        [d, ownerScope, revision]() -> QCoro::Task<> {
            return AppPerformance::measure(QStringLiteral("recovery.word"),
                                           [d, ownerScope, revision] { return recoverPending(d, ownerScope, revision); });
        },
        revision, d->player, *d->cloud);
}

QCoro::Task<> WordRewardCoordinator::recoverPending(std::shared_ptr<State> d, QString ownerScope, int revision)
{
    const QList<QVariantMap> rows = co_await d->journal->pending(ownerScope, d->player);
    for (const QVariantMap &row : rows) {
        if (!RewardRecoveryQueue::passGoesOn(ownerScope, revision, co_await d->scope()))
            co_return;
        // A round this device can no longer verify stays open without holding back the rounds
        // behind it; an account change ends the pass at the next row's check.
        bool failed = false;
        // Declared outside the try block because its state is read afterwards. It is empty only
        // when decoding or construction threw, and then `failed` is tested first.
        std::optional<WordRewardCoordinator> fresh;
        try {
            const QVariantMap saved = RewardRecoveryQueue::decodeJournalled(row.value(QStringLiteral("session")));
            fresh.emplace(d->player, recoveryOptions(d, saved, revision));
            // The first `true` keeps a new intent from being journalled; the second makes the
            // saved owner scope match the current one. If this leaves only a notice, finishOf()
            // returns at once for want of a session.
            co_await prepareOf(fresh->m_d, row.value(QStringLiteral("session_id")).toString(),
                               saved.value(QStringLiteral("selection")).toMap(), true,
                               saved.value(QStringLiteral("ownerScope")).toString(), true);
            co_await finishOf(fresh->m_d);
        } catch (...) {
            failed = true;
        }
        if (failed || fresh->m_d->result || !fresh->m_d->notice)
            continue;
        // Of the notices, only kPendingNotice contains this word. It means a confirmation has just
        // failed, so the remaining rounds wait for a later pass; after an expired or practice
        // notice the next row is tried.
        if (fresh->m_d->notice->contains(QLatin1String("pending")))
            co_return;
    }
}

WordRewardCoordinator::Options WordRewardCoordinator::recoveryOptions(const std::shared_ptr<State> &d,
                                                                      const QVariantMap &saved, int revision)
{
    Options options;
    // The pointers are borrowed from `d`, which the pass keeps alive together with any journal it
    // owns. onRewardSessionIssued stays unset, so a replayed round does not call it.
    options.accounts = d->accounts;
    options.arcadeStage = arcade_cloud_rules::mapOrNone(saved.value(QStringLiteral("arcadeStage")));
    options.cloud = d->cloud;
    options.journal = d->journal;
    options.nativeContent = arcade_cloud_rules::mapOrNone(saved.value(QStringLiteral("nativeContent")));
    options.scope = RewardRecoveryQueue::scopeHeldAt(d->scope, revision);
    return options;
}

void WordRewardCoordinator::recoverInBackground()
{
    // The task holds the State itself, so the coordinator may be destroyed right after this call.
    ErrorZone::launch(recoverQuietly(m_d));
}

QCoro::Task<> WordRewardCoordinator::recoverQuietly(std::shared_ptr<State> d)
{
    try {
        co_await recoverOf(d);
    } catch (...) {
    }
}
