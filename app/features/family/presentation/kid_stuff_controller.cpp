/*
 * Loads the reward account and the arcade journal together and reports progress through changed().
 * Everything is tied to the session revision taken at construction: once that moves on, current()
 * stays false and a new controller is needed. Coroutines check for this after waiting, so late
 * results are not stored.
 */
#include "features/family/presentation/kid_stuff_controller.h"

#include "arcade/platform/services/arcade_platform_store.h"
#include "features/family/presentation/kid_appearance_controller.h"
#include "session/session_scope_changes.h"

#include <QPointer>

KidStuffController::KidStuffController(std::optional<QString> arcadeId, std::optional<QString> rewardPlayerId,
                                       QObject *parent)
    : QObject(parent), m_arcadeId(std::move(arcadeId)), m_revision(SessionScopeChanges::revision())
{
    if (rewardPlayerId) {
        m_appearance = std::make_unique<KidAppearanceController>(*rewardPlayerId);
        m_appearanceConnection = connect(m_appearance.get(), &KidAppearanceController::changed, this, [this] {
            // Account changes are passed on only while this controller still belongs to the
            // running session.
            if (current())
                Q_EMIT changed();
        });
    }
    m_revisionConnection = connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this,
                                   [this](int) { invalidate(); });
}

KidStuffController::~KidStuffController()
{
    dispose();
}

bool KidStuffController::current() const
{
    return !m_disposed && !m_invalid && SessionScopeChanges::steady() && SessionScopeChanges::revision() == m_revision;
}

QCoro::Task<> KidStuffController::refresh()
{
    if (!current() || m_refreshing)
        co_return;
    // The owner may delete this object while the coroutine waits, so members are touched
    // afterwards only if this pointer is still set.
    QPointer<KidStuffController> self(this);
    m_refreshing = true;
    Q_EMIT changed();
    // Both start at once (tasks run eagerly) and are awaited in turn.
    std::optional<QCoro::Task<>> account;
    if (m_appearance)
        account.emplace(m_appearance->refresh());
    QCoro::Task<> arcade = readArcade();
    if (account)
        co_await std::move(*account);
    co_await std::move(arcade);
    if (!self || !current())
        co_return;
    m_refreshing = false;
    Q_EMIT changed();
}

QCoro::Task<> KidStuffController::readArcade()
{
    if (!m_arcadeId)
        co_return;
    QPointer<KidStuffController> self(this);
    const QString arcadeId = *m_arcadeId;
    std::optional<ArcadePlatformSnapshot> snapshot;
    // An exception leaves the snapshot empty, which is handled below as a failed read; the journal
    // from an earlier success is then kept.
    try {
        const ArcadePlatformStore store = co_await ArcadePlatformStore::forPlayer(arcadeId);
        snapshot = co_await store.load();
    } catch (...) {
    }
    if (!self || !current())
        co_return;
    if (snapshot) {
        m_arcade = std::move(snapshot);
        m_arcadeFailed = false;
    } else {
        m_arcadeFailed = true;
    }
}

void KidStuffController::invalidate()
{
    if (m_disposed)
        return;
    m_invalid = true;
    // The old session's journal is dropped before listeners hear of the change.
    m_arcade.reset();
    Q_EMIT changed();
}

void KidStuffController::dispose()
{
    // The owner may call this before the destructor does; the second call does nothing.
    if (m_disposed)
        return;
    m_disposed = true;
    disconnect(m_revisionConnection);
    disconnect(m_appearanceConnection);
    m_appearance.reset();
}
