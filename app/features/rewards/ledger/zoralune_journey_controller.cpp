/*
 * Loads one panel's state and decides when the view may present something. load() publishes what
 * the device has stored, then exchanges rules and then source achievements with the rewards
 * service, announcing state changes and queueing presentation attempts on the way. scopeChanged()
 * and close() raise m_generation, so a coroutine begun earlier finds stillCurrent() false after
 * its wait and drops its result. Loads start only through refresh(), and m_loading keeps them from
 * overlapping. Acknowledged items go to the preferences first, and a later load reports them to
 * the service.
 */
#include "features/rewards/ledger/zoralune_journey_controller.h"

#include "core/error_zone.h"
#include "core/logging.h"
#include "backend/session/session_scope_changes.h"
#include "features/rewards/ledger/progress_changes.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/arcade_cloud_store.h"
#include "features/rewards/ledger/rewards/reward_account_snapshot.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "platform/preferences.h"
#include "core/utils/exact_json.h"

#include <QPointer>

namespace {

constexpr int kJourneyReportLimit = 100;

// Such keys never start a load, so their panel stays empty. The second test needs the colon:
// "arcade_player:7" matches, while a bare "arcade_player" does not.
bool journeyLoadsNothing(const QString &learnerKey)
{
    return learnerKey == QLatin1String("arcade_guest") || learnerKey.startsWith(QLatin1String("arcade_player:"));
}

QSet<QString> journeyStringSet(const std::optional<QStringList> &list)
{
    return list ? QSet<QString>(list->cbegin(), list->cend()) : QSet<QString>();
}

} // namespace

ZoraluneJourneyController::ZoraluneJourneyController(QString learnerKey, int refreshToken, QObject *parent)
    : QObject(parent), m_learnerKey(std::move(learnerKey)), m_refreshToken(refreshToken)
{
}

ZoraluneJourneyController::~ZoraluneJourneyController()
{
    close();
}

void ZoraluneJourneyController::start()
{
    // Closing is final: a closed controller cannot be started again.
    if (m_shown || m_closed)
        return;
    m_shown = true;
    // A panel first shown while the session was still settling (the hub opening during a sign-in
    // or a Kid Mode switch) loads once it has settled, instead of staying empty until the next visit.
    m_scopeConnection = connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this, [this](int) {
        // The reset has to come first, because refresh() hands the current generation to the load.
        // In the other order the reset would cancel the load just started.
        scopeChanged();
        if (m_awaitingSteady)
            refresh();
    });
    m_progressConnection = connect(&ProgressChanges::instance(), &ProgressChanges::changed, this, [this](const QString &key) {
        // The key is compared when the signal arrives, so the connection remains valid after
        // setLearnerKey().
        if (key == m_learnerKey)
            refresh();
    });
    refresh();
}

void ZoraluneJourneyController::close()
{
    if (m_closed)
        return;
    closeSourceReveal();
    ++m_generation;
    m_closed = true;
    m_shown = false;
    disconnect(m_scopeConnection);
    disconnect(m_progressConnection);
}

void ZoraluneJourneyController::setLearnerKey(const QString &learnerKey)
{
    if (learnerKey == m_learnerKey)
        return;
    m_learnerKey = learnerKey;
    // A load still running for the old key is not aborted. If the generation goes from 3 to 4
    // here, that load stops at its next check, and the refresh queued below then loads the new
    // key.
    scopeChanged();
    refresh();
}

void ZoraluneJourneyController::setRefreshToken(int refreshToken)
{
    if (refreshToken == m_refreshToken)
        return;
    m_refreshToken = refreshToken;
    // The generation and the drawn state stay as they are, so a running load may still finish;
    // only the limit of one presentation per visit is lifted.
    m_presentedThisVisit = false;
    refresh();
}

void ZoraluneJourneyController::scopeChanged()
{
    closeSourceReveal();
    ++m_generation;
    // Before the first show nothing has been loaded, so there is nothing to clear or redraw.
    if (!m_shown)
        return;
    m_progress = ZoraluneProgress::empty();
    m_seenHere.clear();
    m_sourceSeenHere.clear();
    m_source.reset();
    m_sourceKey.reset();
    m_seenKey.reset();
    m_hasPolicy = false;
    m_presentedThisVisit = false;
    Q_EMIT changed();
}

void ZoraluneJourneyController::queuePresentation()
{
    ++m_presentationRequests;
    Q_EMIT presentationQueued();
    // The attempt runs from the event loop, outside the load that asked for it, and is discarded
    // if the controller is destroyed first.
    QMetaObject::invokeMethod(this, &ZoraluneJourneyController::attemptPresentation, Qt::QueuedConnection);
}

void ZoraluneJourneyController::attemptPresentation()
{
    // These conditions are tested when the attempt runs, not when it was queued, so several queued
    // attempts lead to at most one presentation at a time.
    if (!m_shown || m_presenting || m_presentedThisVisit || !SessionScopeChanges::steady())
        return;
    if (!m_presenter.isTopPage || !m_presenter.isTopPage())
        return;
    const QList<QList<ZoraluneRule>> groups = m_progress.pending(m_seenHere);
    // Pending rule discoveries take precedence: the source announcement waits even if the reveal
    // cannot be shown yet. After a completed reveal it waits further, until a new token or scope
    // clears m_presentedThisVisit.
    if (!groups.isEmpty()) {
        if (m_seenKey && m_presenter.reveal)
            ErrorZone::launch(presentReveal(groups), this);
        return;
    }
    presentSource();
}

QCoro::Task<> ZoraluneJourneyController::presentReveal(QList<QList<ZoraluneRule>> groups)
{
    QPointer<ZoraluneJourneyController> self(this);
    const int generation = m_generation;
    m_presenting = true;
    // The reveal page may outlive this controller or its account, so the callback carries a
    // guarded pointer and the generation in which the reveal began.
    const auto acknowledge = [self, generation](QList<ZoraluneRule> group) {
        return acknowledgeGroup(self, generation, std::move(group));
    };
    std::optional<QString> world;
    try {
        world = co_await m_presenter.reveal(std::move(groups), acknowledge);
    } catch (...) {
        if (self)
            self->m_presenting = false;
        throw;
    }
    if (!self)
        co_return;
    // Cleared before the generation check. If a scope change during the reveal left it set,
    // attemptPresentation() would refuse every later presentation.
    m_presenting = false;
    if (!stillCurrent(generation))
        co_return;
    m_presentedThisVisit = true;
    if (world && m_presenter.openWorld)
        m_presenter.openWorld(*world);
    // The openWorld callback runs outside code that may destroy this controller, so the pointer is
    // tested again.
    if (self)
        self->refresh();
}

QCoro::Task<> ZoraluneJourneyController::acknowledgeGroup(QPointer<ZoraluneJourneyController> self, int generation,
                                                          QList<ZoraluneRule> group)
{
    if (!self || !self->stillCurrent(generation) || !self->m_seenKey)
        co_return;
    Preferences &preferences = Preferences::instance();
    QSet<QString> seen = self->m_seenHere;
    for (const ZoraluneRule &rule : group)
        seen.insert(rule.id());
    // QSet has no fixed order; sorting makes the stored list the same for the same ids. With "b"
    // already seen and a group of "a" and "b", the result is "a", "b".
    QStringList list(seen.cbegin(), seen.cend());
    list.sort();
    preferences.setStringList(*self->m_seenKey, list);
    self->m_seenHere = seen;
}

void ZoraluneJourneyController::presentSource()
{
    if (!m_source || !m_sourceKey || !m_presenter.announceSource)
        return;
    QList<SourceAchievement> candidates;
    for (const SourceAchievement &achievement : m_source->achievements()) {
        // An id acknowledged on this device is left out even while the service still reports it as
        // unseen.
        if (achievement.unlocked && !achievement.seen && !m_sourceSeenHere.contains(achievement.id()))
            candidates.append(achievement);
    }
    if (candidates.isEmpty())
        return;
    ErrorZone::launch(announceSource(candidates), this);
}

QCoro::Task<> ZoraluneJourneyController::announceSource(QList<SourceAchievement> candidates)
{
    QPointer<ZoraluneJourneyController> self(this);
    const int generation = m_generation;
    m_presenting = true;
    bool acknowledged = false;
    try {
        acknowledged = co_await m_presenter.announceSource(candidates);
    } catch (...) {
        if (self)
            self->m_presenting = false;
        throw;
    }
    if (!self)
        co_return;
    m_presenting = false;
    if (!stillCurrent(generation))
        co_return;
    m_presentedThisVisit = true;
    // A dismissed announcement uses up this visit but is not stored as seen, so it can be offered
    // again on a later one.
    if (!acknowledged || !m_sourceKey)
        co_return;
    Preferences &preferences = Preferences::instance();
    for (const SourceAchievement &achievement : candidates)
        m_sourceSeenHere.insert(achievement.id());
    QStringList list(m_sourceSeenHere.cbegin(), m_sourceSeenHere.cend());
    list.sort();
    preferences.setStringList(ZoraluneProgress::sourceSeenKey(*m_sourceKey), list);
    refresh();
}

void ZoraluneJourneyController::closeSourceReveal()
{
    if (m_presenter.closeSourceAnnouncement)
        m_presenter.closeSourceAnnouncement();
}

void ZoraluneJourneyController::refresh()
{
    if (!m_shown)
        return;
    m_awaitingSteady = !SessionScopeChanges::steady();
    if (m_awaitingSteady)
        return;
    if (m_loading) {
        // A single flag merges requests: three calls during one load cause one further load, not
        // three.
        m_refreshQueued = true;
        return;
    }
    if (journeyLoadsNothing(m_learnerKey))
        return;
    // Set before the launch because a QCoro task runs immediately up to its first real wait. If
    // the load ended without waiting, setting the flag afterwards would leave it on for good.
    m_loading = true;
    ErrorZone::launch(loadAndFinish(m_generation), this);
}

QCoro::Task<> ZoraluneJourneyController::loadAndFinish(int generation)
{
    QPointer<ZoraluneJourneyController> self(this);
    try {
        co_await load(generation);
    } catch (const std::exception &error) {
        qCWarning(lcStudentDashboard) << "[journey] load stopped:" << error.what();
    } catch (...) {
        qCWarning(lcStudentDashboard) << "[journey] load stopped";
    }
    // Every way out of a load passes here: a panel never stays loading.
    if (self)
        self->finishLoad();
}

void ZoraluneJourneyController::finishLoad()
{
    // Must fall before refresh() is called, or that call would only queue itself again.
    m_loading = false;
    if (m_refreshQueued) {
        m_refreshQueued = false;
        refresh();
    }
}

QCoro::Task<bool> ZoraluneJourneyController::load(int generation)
{
    QPointer<ZoraluneJourneyController> self(this);
    const QString learner = m_learnerKey;
    // The guarded pointer is tested first, so the check can be made after a wait that outlived the
    // controller. No member may be touched after a co_await until it has passed.
    const auto current = [&self, generation] { return self && self->stillCurrent(generation); };

    // Device stage.
    const std::optional<QString> scope = co_await RewardAccountStore::currentScopeKey();
    if (!current())
        co_return false;
    const QList<ZoraluneRule> builtIn = co_await ZoraluneProgress::bundledRules();
    if (!current())
        co_return false;
    Preferences &preferences = Preferences::instance();
    const std::optional<RewardAccountState> state = co_await RewardAccountStore::instance().read(learner);
    if (!current())
        co_return false;
    const std::optional<QString> scopeAfterReads = co_await RewardAccountStore::currentScopeKey();
    // The scope is read on both sides of the account read. If it changed in between, the account
    // may belong to another scope than the keys built below.
    if (!current() || scopeAfterReads != scope)
        co_return false;

    // A state marked needsRefresh counts as no account: the panel loses its policy, and the load
    // ends after the device stage.
    const std::optional<RewardAccountSnapshot> account =
        state && !state->needsRefresh ? state->snapshot : std::optional<RewardAccountSnapshot>();
    m_seenKey = account && scope ? std::optional(ZoraluneProgress::seenKey(*scope, account->accountId())) : std::nullopt;
    // Null stands for no cached rules, and unparsable cached text leaves it in place.
    QVariant cachedRules = QVariant::fromValue(nullptr);
    if (scope) {
        if (const std::optional<QString> text = preferences.getString(ZoraluneProgress::rulesKey(*scope, learner))) {
            if (const std::optional<QVariant> decoded = ExactJson::parse(text->toUtf8()))
                cachedRules = *decoded;
        }
    }
    const QList<ZoraluneRule> rules = ZoraluneProgress::resolveRules(cachedRules, builtIn);
    m_seenHere = m_seenKey ? journeyStringSet(preferences.getStringList(*m_seenKey)) : QSet<QString>();
    m_hasPolicy = account && account->hasPolicy();
    m_progress = account ? ZoraluneProgress(account->totalXp(), rules, account->zoraluneUnlocks())
                         : ZoraluneProgress(0, rules, {});
    Q_EMIT changed();

    std::optional<QString> sourceKey;
    if (account && scope) {
        sourceKey = ZoraluneProgress::sourceKey(*scope, learner, account->accountId(), account->migrationId());
        // A source shown under the same key survives a reload, so the collection does not vanish
        // meanwhile; one belonging to another key is dropped before the next redraw.
        if (m_sourceKey != sourceKey)
            m_source.reset();
        m_sourceKey = sourceKey;
        m_sourceSeenHere = journeyStringSet(preferences.getStringList(ZoraluneProgress::sourceSeenKey(*sourceKey)));
        if (const std::optional<QString> text = preferences.getString(*sourceKey)) {
            const std::optional<QVariant> decoded = ExactJson::parse(text->toUtf8());
            if (!decoded) {
                m_source.reset();
            } else if (decoded->typeId() == QMetaType::QVariantMap) {
                try {
                    m_source = SourceAchievements::parse(decoded->toMap(), *account);
                    m_sourceFromCache = true;
                } catch (const FormatException &) {
                    // A cached document that parse() rejects counts as absent and does not end the
                    // load.
                    m_source.reset();
                }
            }
        }
        Q_EMIT changed();
    }
    // Queued before any exchange, so stored discoveries can be presented without waiting for the
    // service.
    queuePresentation();
    if (!account || !scope)
        co_return false;

    // Rules stage: report the discoveries acknowledged here that the service has not recorded.
    QStringList seenIds;
    for (const ZoraluneUnlock &unlock : account->zoraluneUnlocks()) {
        // Caps one report at 100 ids. With 130 waiting, the first 100 go now, and the rest can
        // follow once the account lists those as seen.
        if (seenIds.size() == kJourneyReportLimit)
            break;
        if (!unlock.seen && m_seenHere.contains(unlock.rule.id()))
            seenIds.append(unlock.rule.id());
    }
    bool rulesExchanged = false;
    QVariantList receivedRules;
    try {
        receivedRules = co_await ArcadeCloudService::instance().store().syncZoralune(learner, seenIds);
        rulesExchanged = true;
    } catch (const std::exception &error) {
        // A failed rules exchange is not fatal: the stored rules stay in use and the source stage
        // still runs.
        qCInfo(lcStudentDashboard) << "[journey] rules exchange failed:" << error.what();
    }
    // The exchange waited, whether it answered or failed: the controller may be gone.
    if (!current())
        co_return false;
    if (rulesExchanged) {
        const std::optional<QString> scopeAfterRules = co_await RewardAccountStore::currentScopeKey();
        if (!current() || scopeAfterRules != scope)
            co_return false;
        const QList<ZoraluneRule> resolved = ZoraluneProgress::resolveRules(receivedRules, builtIn);
        preferences.setString(ZoraluneProgress::rulesKey(*scope, learner), ZoraluneProgress::rulesCacheText(resolved));
        const std::optional<RewardAccountState> fresh = co_await RewardAccountStore::instance().read(learner);
        if (!current())
            co_return false;
        if (fresh && fresh->needsRefresh)
            co_return false;
        const std::optional<RewardAccountSnapshot> freshAccount = fresh ? fresh->snapshot : std::nullopt;
        // If the second read brings no snapshot, the totals and unlocks already shown are kept and
        // only the rules change.
        m_progress = ZoraluneProgress(freshAccount ? freshAccount->totalXp() : m_progress.totalXp(), resolved,
                                      freshAccount ? freshAccount->zoraluneUnlocks() : m_progress.unlocks());
        Q_EMIT changed();
        queuePresentation();
    }

    // Source stage: report the achievements acknowledged here that the service has not recorded.
    QStringList sourceIds;
    if (m_source) {
        for (const SourceAchievement &achievement : m_source->achievements()) {
            if (sourceIds.size() == kJourneyReportLimit)
                break;
            if (!achievement.seen && m_sourceSeenHere.contains(achievement.id()))
                sourceIds.append(achievement.id());
        }
    }
    std::optional<SourceAchievements> answer;
    try {
        answer = co_await ArcadeCloudService::instance().store().syncAchievementsV2(learner, sourceIds);
    } catch (const std::exception &error) {
        qCInfo(lcStudentDashboard) << "[journey] source exchange failed:" << error.what();
        co_return false;
    }
    if (!current())
        co_return false;
    const std::optional<QString> scopeAfterSource = co_await RewardAccountStore::currentScopeKey();
    if (!current() || scopeAfterSource != scope)
        co_return false;
    const QVariantMap document = answer->document();
    // The storage key was built from this account and migration id, so an answer for any other
    // pair must not be stored under it or shown.
    if (document.value(QStringLiteral("accountId")).toString() != account->accountId()
        || document.value(QStringLiteral("migrationId")).toString() != account->migrationId())
        co_return false;
    preferences.setString(*sourceKey, QString::fromUtf8(ExactJson::write(document)));
    if (!current())
        co_return false;
    m_source = answer;
    m_sourceFromCache = false;
    Q_EMIT changed();
    // The service may have reported newly unlocked achievements, so they get their own
    // presentation attempt.
    queuePresentation();
    co_return true;
}
