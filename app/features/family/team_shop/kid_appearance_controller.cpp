/*
 * Holds one player's reward account and wallet, filled from the local store and, for a remote
 * refresh, from the repository through that store. Results are tied to the owner scope and session
 * revision they were requested under, and both are checked again after the waits in refresh(). A
 * mismatch makes the controller invalid for good: its data is dropped and later refreshes return
 * at once. Listeners follow along through changed().
 */
#include "features/family/team_shop/kid_appearance_controller.h"

#include "features/rewards/ledger/progress_changes.h"
#include "features/rewards/ledger/rewards/arcade_cloud_session.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "backend/session/session_scope_changes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

KidAppearanceController::KidAppearanceController(QString playerId, QObject *parent)
    : QObject(parent), m_playerId(std::move(playerId)), m_repository(isHomeRewardPlayer(m_playerId))
{
    m_revision = connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this,
                         [this](int) { invalidate(); });
    m_progress = connect(&ProgressChanges::instance(), &ProgressChanges::changed, this, [this](const QString &id) {
        // Progress changes trigger a local re-read without the network. The discarded task still
        // runs, because QCoro coroutines start eagerly.
        if (id == m_playerId)
            static_cast<void>(refresh(false));
    });
}

KidAppearanceController::~KidAppearanceController()
{
    dispose();
}

// "arcade_guest" is matched whole, the other two as prefixes: "arcade_player:7" is refused, while
// "arcade_guest2" would pass.
bool KidAppearanceController::servesRewards(const QString &playerId)
{
    return !playerId.isEmpty() && playerId != QLatin1String("arcade_guest")
           && !playerId.startsWith(QLatin1String("arcade_player:"))
           && !playerId.startsWith(QLatin1String("family_player:"));
}

// Tells a resumed coroutine whether its captured numbers still hold. invalidate() and dispose()
// both raise the generation, so work begun before them fails this test.
bool KidAppearanceController::current(int generation, int revision) const
{
    return !m_disposed && !m_invalid && m_generation == generation && SessionScopeChanges::revision() == revision
           && SessionScopeChanges::steady();
}

QCoro::Task<bool> KidAppearanceController::sameOwner(QString scope, int generation, int revision)
{
    QPointer<KidAppearanceController> self(this);
    const std::optional<QString> now = co_await RewardAccountStore::currentScopeKey();
    if (!self || !current(generation, revision))
        co_return false;
    // An absent scope differs from a known one as well, so losing the owner also invalidates.
    if (now == scope)
        co_return true;
    invalidate();
    co_return false;
}

bool KidAppearanceController::show(const std::optional<RewardAccountState> &state)
{
    // An unusable state leaves the previous account and wallet in place.
    if (!state || !state->snapshot || state->needsRefresh)
        return false;
    m_account = state->snapshot;
    m_wallet = RevezWallet::fromRewardAccount(*state);
    return true;
}

QCoro::Task<> KidAppearanceController::refresh(bool remote)
{
    // A call made during a running refresh is dropped, not queued.
    if (m_disposed || m_invalid || m_refreshing || !SessionScopeChanges::steady() || !servesRewards(m_playerId))
        co_return;
    QPointer<KidAppearanceController> self(this);
    m_refreshing = true;
    // Only a remote refresh withdraws the confirmation; a local one keeps whatever was established
    // earlier.
    if (remote)
        m_confirmed = false;
    const int generation = ++m_generation;
    const int revision = SessionScopeChanges::revision();
    std::optional<QString> scope;
    bool failed = false;
    try {
        scope = co_await RewardAccountStore::currentScopeKey();
        if (!self)
            co_return;
        if (current(generation, revision)) {
            if (!scope) {
                invalidate();
            } else {
                // The first scope seen binds the controller; a different one on a later refresh
                // invalidates it.
                if (!m_ownerScope)
                    m_ownerScope = scope;
                if (m_ownerScope != scope) {
                    invalidate();
                } else {
                    // The stored account is shown before the network is asked, so a slow or
                    // failing request still leaves something to display.
                    std::optional<RewardAccountState> state = co_await RewardAccountStore::instance().read(m_playerId, *scope);
                    // The guard is tested on both sides of the wait, since the controller can be
                    // destroyed while sameOwner() is suspended.
                    if (self && co_await sameOwner(*scope, generation, revision) && self) {
                        if (show(state))
                            Q_EMIT changed();
                        if (remote && current(generation, revision)) {
                            const QVariantMap answer = co_await m_repository.rewards(m_playerId);
                            if (self && co_await sameOwner(*scope, generation, revision) && self) {
                                // The scope key is parsed as a JSON array and its second element
                                // is the tenant: ["a","b"] would give "b".
                                const QString tenant = QJsonDocument::fromJson(scope->toUtf8()).array().at(1).toString();
                                const RewardAccountSnapshot snapshot = RewardAccountSnapshot::fromJson(answer, m_playerId, tenant);
                                co_await RewardAccountStore::instance().save(m_playerId, *scope, snapshot);
                                if (self && co_await sameOwner(*scope, generation, revision) && self) {
                                    // The saved state is read back instead of showing the answer
                                    // directly, so confirmation also requires that the store
                                    // returns a usable account.
                                    state = co_await RewardAccountStore::instance().read(m_playerId, *scope);
                                    if (self && co_await sameOwner(*scope, generation, revision) && self && show(state)) {
                                        m_confirmed = true;
                                        Q_EMIT changed();
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    } catch (...) {
        // C++ forbids co_await inside a catch handler, so the failure is only noted here and dealt
        // with below.
        failed = true;
    }
    if (!self)
        co_return;
    if (failed && scope && current(generation, revision)) {
        // Not shown: the local account stays with `confirmed` false. The owner is checked once
        // more so that a change of owner during the failed step still invalidates.
        bool checked = false;
        try {
            co_await sameOwner(*scope, generation, revision);
            checked = true;
        } catch (...) {
        }
        if (!self)
            co_return;
        // If the owner check itself throws, ownership cannot be established and the data is
        // dropped.
        if (!checked && current(generation, revision))
            invalidate();
    }
    if (!self)
        co_return;
    // Cleared before the signal, so a listener may start another refresh from its handler.
    m_refreshing = false;
    if (current(generation, revision))
        Q_EMIT changed();
}

void KidAppearanceController::invalidate()
{
    if (m_disposed || m_invalid)
        return;
    // Nothing sets this back; the flag and data are settled before changed() is emitted, so
    // listeners see the emptied state.
    m_invalid = true;
    ++m_generation;
    m_wallet.reset();
    m_account.reset();
    m_confirmed = false;
    m_repository.close();
    Q_EMIT changed();
}

void KidAppearanceController::dispose()
{
    if (m_disposed)
        return;
    // Unlike invalidate(), this emits nothing and leaves the last data in place. Repeated calls
    // are harmless, which lets the destructor follow an explicit dispose().
    m_disposed = true;
    ++m_generation;
    disconnect(m_revision);
    disconnect(m_progress);
    m_repository.close();
}
