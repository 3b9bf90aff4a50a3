/*
 * Carries one mission round from issue to settlement, as coroutines over a shared State. prepare()
 * fixes the owner scope, asks the cloud for a session and journals it; record() appends responses;
 * finish() reads them back, marks the row complete, sends it and marks it settled. Steps compare
 * the current scope with the stored one around their awaits, because the account can change while
 * a call is suspended. recover() runs the same prepare and finish steps on a fresh service for
 * each readable pending row of the journal.
 */
#include "features/gamification/rewards/arcade_reward_service.h"

#include "core/app_exception.h"
#include "core/error_zone.h"
#include "core/performance/app_performance.h"
#include "core/session/session_scope_changes.h"
#include "features/gamification/rewards/arcade_cloud_service.h"
#include "features/gamification/rewards/reward_account_store.h"
#include "features/gamification/rewards/reward_recovery_queue.h"
#include "features/gamification/rewards/word_reward_journal.h"
#include "platform/http_types.h"
#include "utils/exact_json.h"

const QString ArcadeRewardService::kGuestPlayer = QStringLiteral("arcade_guest");
const QString ArcadeRewardService::kAccountChanged = QStringLiteral("Your account changed.");
// recoverPending() looks for the word "pending" in a notice to decide whether to stop, so this
// text must keep that word and the other notices must not contain it.
const QString ArcadeRewardService::kPendingNotice = QStringLiteral("Reward confirmation pending. Connect to retry.");
const QString ArcadeRewardService::kExpiredNotice = QStringLiteral("Practice result saved: reward session expired.");

namespace {

const QString kArsNoSession = QStringLiteral("Practice round: no reward session was issued.");
const QString kArsOffline = QStringLiteral("Offline practice. Connect and replay this stage to earn its reward.");
const QString kArsStageRefused = QStringLiteral("Practice saved locally. Complete earlier stages online to confirm stage rewards.");
const QString kArsNotApproved = QStringLiteral("Practice round: this selection is not approved for rewards.");

enum class ArsStartFailure { offline, stageRefused, notApproved, raise };

// How a failed start turns into a practice round, if it does.
ArsStartFailure arsSortStartFailure(std::exception_ptr failure, bool staged)
{
    try {
        // Rethrowing lets the handlers sort the failure by type. A timeout or HTTP failure becomes
        // offline practice only for a staged round; without a stage it reaches the caller.
        std::rethrow_exception(failure);
    } catch (const TimeoutException &) {
        return staged ? ArsStartFailure::offline : ArsStartFailure::raise;
    } catch (const HttpException &) {
        return staged ? ArsStartFailure::offline : ArsStartFailure::raise;
    } catch (const ArcadeCloudException &error) {
        static const QStringList stageCodes{QStringLiteral("OFFLINE_AUTHORITATIVE"), QStringLiteral("REWARDS_STAGE_LOCKED"),
                                            QStringLiteral("REWARDS_TRACK_UNAVAILABLE"),
                                            QStringLiteral("REWARDS_UPDATE_REQUIRED")};
        const QString code = error.code().value_or(QString());
        if (staged && stageCodes.contains(code))
            return ArsStartFailure::stageRefused;
        static const QStringList unapprovedCodes{QStringLiteral("REWARDS_CONTENT_UNAVAILABLE"),
                                                 QStringLiteral("REWARDS_NOT_ENABLED"),
                                                 QStringLiteral("REWARDS_ACTION_UNAVAILABLE")};
        // The stage codes are tried first: REWARDS_STAGE_LOCKED with status 404 gives stageRefused
        // in a staged round, but notApproved in one without a stage.
        if (unapprovedCodes.contains(code) || error.statusCode() == std::optional<int>(404))
            return ArsStartFailure::notApproved;
        return ArsStartFailure::raise;
    } catch (...) {
        return ArsStartFailure::raise;
    }
}

// Splits the failures of finish(): these two codes close the mission, while anything else, a
// timeout included, returns false and leaves it for recovery.
bool arsSessionGone(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ArcadeCloudException &error) {
        const QString code = error.code().value_or(QString());
        return code == QLatin1String("REWARDS_SESSION_EXPIRED") || code == QLatin1String("REWARDS_SESSION_MISSING");
    } catch (...) {
        return false;
    }
}

std::optional<QVariantMap> arsMapOrNone(const QVariant &value)
{
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return value.toMap();
}

QVariantMap arsDecodeDocument(const QVariant &text)
{
    const std::optional<QVariant> parsed = ExactJson::parse(text.toString().toUtf8());
    if (!parsed || parsed->typeId() != QMetaType::QVariantMap)
        throw FormatException(QStringLiteral("The journalled reward round could not be read."));
    return parsed->toMap();
}

// An empty scope never equals the owner. An equal scope isn't enough either: the revision must
// also be the one the pass began with.
bool arsPassGoesOn(const QString &ownerScope, int revision, const std::optional<QString> &scope)
{
    return scope == ownerScope && SessionScopeChanges::steady() && SessionScopeChanges::revision() == revision;
}

} // namespace

// accounts, cloud and a journal given by the caller are borrowed and must outlive the State.
// Without a given journal, ownJournal holds one and journal points to it.
struct ArcadeRewardService::State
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

    // While false, checkOf() passes without asking for the scope. prepare() sets it, and doesn't
    // clear it again.
    bool guarded = false;
    QString ownerScope;
    std::optional<ArcadeRewardSession> session;
    std::optional<ArcadeRewardResult> result;
    std::optional<QString> notice;
};

ArcadeRewardService::ArcadeRewardService(QString player) : ArcadeRewardService(std::move(player), Options()) {}

ArcadeRewardService::ArcadeRewardService(QString player, Options options) : m_d(std::make_shared<State>())
{
    m_d->player = std::move(player);
    m_d->accounts = options.accounts ? options.accounts : &RewardAccountStore::instance();
    m_d->arcadeStage = std::move(options.arcadeStage);
    m_d->cloud = options.cloud ? options.cloud : &ArcadeCloudService::instance();
    if (options.journal) {
        m_d->journal = options.journal;
    } else {
        m_d->ownJournal = std::make_unique<WordRewardJournal>(WordRewardJournalKind{.missions = true});
        m_d->journal = m_d->ownJournal.get();
    }
    m_d->nativeContent = std::move(options.nativeContent);
    m_d->onRewardSessionIssued = std::move(options.onRewardSessionIssued);
    m_d->scope = options.scope ? std::move(options.scope) : ScopeFunction(&RewardAccountStore::currentScopeKey);
}

const QString &ArcadeRewardService::player() const { return m_d->player; }
bool ArcadeRewardService::guarded() const { return m_d->guarded; }
const QString &ArcadeRewardService::ownerScope() const { return m_d->ownerScope; }
const std::optional<ArcadeRewardSession> &ArcadeRewardService::session() const { return m_d->session; }
const std::optional<ArcadeRewardResult> &ArcadeRewardService::result() const { return m_d->result; }
const std::optional<QString> &ArcadeRewardService::notice() const { return m_d->notice; }

// Not a coroutine itself: it copies m_d into the frame of the static coroutine, which never
// touches this service object. prepare(), restore(), finish() and recover() work alike.
QCoro::Task<> ArcadeRewardService::check() { return checkOf(m_d); }

QCoro::Task<> ArcadeRewardService::checkOf(std::shared_ptr<State> d)
{
    if (!d->guarded)
        co_return;
    const std::optional<QString> scope = co_await d->scope();
    if (scope != d->ownerScope)
        throw StateError(kAccountChanged);
}

QCoro::Task<> ArcadeRewardService::prepare(QString requestId, QVariantMap selection, bool alreadyStarted,
                                             std::optional<QString> previousOwnerScope, bool wasNewScheme)
{
    return prepareOf(m_d, std::move(requestId), std::move(selection), alreadyStarted, std::move(previousOwnerScope),
                     wasNewScheme);
}

// Ends with a session, with a practice notice, or with neither for a guest or an unguarded player.
// A known account that needs a refresh throws, so its round isn't quietly turned into practice.
QCoro::Task<> ArcadeRewardService::prepareOf(std::shared_ptr<State> d, QString requestId, QVariantMap selection,
                                               bool alreadyStarted, std::optional<QString> previousOwnerScope,
                                               bool wasNewScheme)
{
    // Reset before the first await, so that calls made meanwhile can't record into or finish the
    // round of an earlier prepare().
    d->session.reset();
    d->result.reset();
    d->notice.reset();
    if (d->player == kGuestPlayer)
        co_return;

    // The scope is taken before the account is read: if the account changes during the read, the
    // stored owner is the old one and the later checks fail.
    const std::optional<QString> scope = co_await d->scope();
    const std::optional<RewardAccountState> state = co_await d->accounts->read(d->player);
    if (state || wasNewScheme)
        d->guarded = true;
    if (!d->guarded)
        co_return;
    if (!scope || !state || state->needsRefresh || !state->snapshot)
        throw StateError(QStringLiteral("Refresh this learner’s rewards account."));
    if (wasNewScheme && previousOwnerScope != scope)
        throw StateError(QStringLiteral("This saved round belongs to another account."));
    d->ownerScope = *scope;
    const RewardAccountSnapshot account = *state->snapshot;

    const bool canEarn = account.canEarn();
    // A row means the session was already issued, so it outranks both flags. With a row the round
    // goes on; without one, alreadyStarted = true or canEarn = false gives practice.
    const std::optional<QVariantMap> row = co_await d->journal->row(d->ownerScope, d->player, requestId);
    if (!row && (alreadyStarted || !canEarn)) {
        d->notice = kArsNoSession;
        co_return;
    }

    std::optional<QVariantMap> saved;
    if (row)
        saved = arsDecodeDocument(row->value(QStringLiteral("session")));
    std::optional<ArcadeRewardSession> issued;
    std::exception_ptr failure;
    // co_await isn't allowed in a catch handler, and some outcomes must await checkOf(), so the
    // exception is carried out and sorted afterwards.
    try {
        issued = co_await d->cloud->startMissionRewards(d->player, d->arcadeStage, d->nativeContent, d->ownerScope, requestId,
                                                     saved, selection);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        switch (arsSortStartFailure(failure, d->arcadeStage.has_value())) {
        case ArsStartFailure::offline:
            co_await checkOf(d);
            d->notice = kArsOffline;
            co_return;
        case ArsStartFailure::stageRefused:
            co_await checkOf(d);
            d->notice = kArsStageRefused;
            co_return;
        case ArsStartFailure::notApproved:
            d->notice = kArsNotApproved;
            co_return;
        case ArsStartFailure::raise:
            std::rethrow_exception(failure);
        }
    }

    d->session = *issued;
    if (co_await d->scope() != std::optional<QString>(d->ownerScope))
        throw StateError(kAccountChanged);
    // Journalled before the callback hears of the session; if the save throws, the callback isn't
    // run. The callback may suspend, hence the check after it.
    co_await d->journal->save(d->player, *issued);
    if (d->onRewardSessionIssued)
        co_await d->onRewardSessionIssued(*issued);
    co_await checkOf(d);
}

QCoro::Task<> ArcadeRewardService::record(qint64 index, QVariant response)
{
    const std::shared_ptr<State> d = m_d;
    if (!d->session)
        throw StateError(QStringLiteral("Missing reward session."));
    co_await checkOf(d);
    // The check before keeps a response out of the journal after an account change; the one after
    // reports a change during the append, when the response is already stored.
    co_await d->journal->append(d->player, *d->session, index, std::move(response));
    co_await checkOf(d);
}

QCoro::Task<QVariantList> ArcadeRewardService::restore() { return restoreOf(m_d); }

QCoro::Task<QVariantList> ArcadeRewardService::restoreOf(std::shared_ptr<State> d)
{
    if (!d->session)
        throw StateError(QStringLiteral("Missing reward session."));
    co_await checkOf(d);
    const QVariantList moves = co_await d->journal->moves(d->player, *d->session);
    co_await checkOf(d);
    co_return moves;
}

QCoro::Task<> ArcadeRewardService::finish() { return finishOf(m_d); }

// A practice round has no session and returns with its notice untouched. A wrong number of
// responses or a changed account still throws; other failures while sending become a notice.
QCoro::Task<> ArcadeRewardService::finishOf(std::shared_ptr<State> d)
{
    if (!d->session)
        co_return;
    // A copy, because prepare() on another copy of the service can reset the shared session while
    // this call is suspended.
    const ArcadeRewardSession session = *d->session;
    co_await checkOf(d);
    const QVariantList responses = co_await restoreOf(d);
    if (responses.size() != ArcadeRewardSession::kTrialCount)
        throw StateError(QStringLiteral("Finish every mission trial."));
    const QVariantMap evidence{{QStringLiteral("responses"), responses}};

    // Marked before sending: if the app ends during the call, the row is already complete and
    // recover() can send it again.
    co_await d->journal->mark(d->player, session, QStringLiteral("complete"), 1);

    std::exception_ptr failure;
    try {
        d->result = co_await d->cloud->finishMissionRewards(d->player, session, evidence);
        co_await checkOf(d);
        co_await d->journal->mark(d->player, session, QStringLiteral("settled"), 1);
        d->notice.reset();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    co_await checkOf(d);
    if (arsSessionGone(failure)) {
        // settled becomes 1 after a confirmed result and -1 for a session reported expired or
        // missing. After other failures the row waits for recovery.
        co_await d->journal->mark(d->player, session, QStringLiteral("settled"), -1);
        d->notice = kExpiredNotice;
    } else {
        d->notice = kPendingNotice;
    }
}

QCoro::Task<> ArcadeRewardService::recover() { return recoverOf(m_d); }

QCoro::Task<> ArcadeRewardService::recoverOf(std::shared_ptr<State> d)
{
    // Read before the first await, so that a session change while the scope is fetched shows as a
    // different revision.
    const int revision = SessionScopeChanges::revision();
    if (d->player == kGuestPlayer)
        co_return;
    const std::optional<QString> scope = co_await d->scope();
    if (!scope || !SessionScopeChanges::steady() || SessionScopeChanges::revision() != revision)
        co_return;
    const QString ownerScope = *scope;
    co_await RewardRecoveryQueue::run(
        QStringLiteral("mission"), ownerScope,
        [d, ownerScope, revision]() -> QCoro::Task<> {
            return AppPerformance::measure(QStringLiteral("recovery.mission"),
                                           [d, ownerScope, revision] { return recoverPending(d, ownerScope, revision); });
        },
        revision, d->player, *d->cloud);
}

QCoro::Task<> ArcadeRewardService::recoverPending(std::shared_ptr<State> d, QString ownerScope, int revision)
{
    const QList<QVariantMap> rows = co_await d->journal->pending(ownerScope, d->player);
    for (const QVariantMap &row : rows) {
        if (!arsPassGoesOn(ownerScope, revision, co_await d->scope()))
            co_return;
        // A mission this device can no longer verify stays open without holding back the missions
        // behind it; an account change ends the pass at the next row's check.
        bool failed = false;
        // Declared outside the try because its result and notice are read afterwards; it stays
        // empty if the row can't be decoded.
        std::optional<ArcadeRewardService> fresh;
        try {
            const QVariantMap saved = arsDecodeDocument(row.value(QStringLiteral("session")));
            fresh.emplace(d->player, recoveryOptions(d, saved, revision));
            // A session's id equals its request id, so prepare() looks up this same row. The last
            // argument makes a saved owner other than the current scope throw.
            co_await prepareOf(fresh->m_d, row.value(QStringLiteral("session_id")).toString(),
                               saved.value(QStringLiteral("selection")).toMap(), true,
                               saved.value(QStringLiteral("ownerScope")).toString(), true);
            co_await finishOf(fresh->m_d);
        } catch (...) {
            failed = true;
        }
        // failed is tested first because fresh may be empty then.
        if (failed || fresh->m_d->result || !fresh->m_d->notice)
            continue;
        // An unconfirmed mission stops the pass and leaves the rows behind it for a later one. An
        // expired session or a practice notice moves on to the next row.
        if (fresh->m_d->notice->contains(QLatin1String("pending")))
            co_return;
    }
}

// Sharing the journal lets the fresh service find the saved row and its responses.
// onRewardSessionIssued stays unset, so a recovered session isn't announced again.
ArcadeRewardService::Options ArcadeRewardService::recoveryOptions(const std::shared_ptr<State> &d,
                                                                      const QVariantMap &saved, int revision)
{
    Options options;
    options.accounts = d->accounts;
    options.arcadeStage = arsMapOrNone(saved.value(QStringLiteral("arcadeStage")));
    options.cloud = d->cloud;
    options.journal = d->journal;
    options.nativeContent = arsMapOrNone(saved.value(QStringLiteral("nativeContent")));
    const ScopeFunction outer = d->scope;
    options.scope = [outer, revision]() -> QCoro::Task<std::optional<QString>> {
        // The lambda may be gone when the coroutine resumes: keep copies in its frame.
        const ScopeFunction scopeOf = outer;
        const int passRevision = revision;
        const std::optional<QString> scope = co_await scopeOf();
        // An empty scope makes the fresh service's checkOf() throw, so the mission under way stops
        // at its next check even if the scope key is unchanged.
        if (!SessionScopeChanges::steady() || SessionScopeChanges::revision() != passRevision)
            co_return std::nullopt;
        co_return scope;
    };
    return options;
}

void ArcadeRewardService::recoverInBackground()
{
    ErrorZone::launch(recoverQuietly(m_d));
}

// Nobody awaits the outcome, so everything is caught here; missions left unsettled are for a later
// recover().
QCoro::Task<> ArcadeRewardService::recoverQuietly(std::shared_ptr<State> d)
{
    try {
        co_await recoverOf(d);
    } catch (...) {
    }
}
