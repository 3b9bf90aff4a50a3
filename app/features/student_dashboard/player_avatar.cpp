/*
 * Shows a player's portrait and refreshes it from the stored reward wallet while the widget is in
 * use. The first show starts it: two change signals are connected and a load runs, and each
 * finished load swaps in a new portrait. Loads are asynchronous, so a shared generation counter
 * decides whether a result still counts when it arrives. Closing or destroying the widget stops
 * both the signals and any pending result.
 */
#include "features/student_dashboard/player_avatar.h"

#include "arcade/revez/revez_store.h"
#include "core/error_zone.h"
#include "core/session/session_scope_changes.h"
#include "features/gamification/progress_changes.h"
#include "features/gamification/rewards/reward_presentation.h"
#include "features/student_dashboard/player_portrait.h"

#include <QCloseEvent>
#include <QPointer>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

QCoro::Task<RevezWallet> playerAvatarStoreLoad(QString playerKey)
{
    // The store lives in this coroutine's frame, so awaiting here keeps it alive until the read
    // ends; handing back the inner task would destroy it first.
    RevezStore store(playerKey);
    co_return co_await store.readAppearance();
}

} // namespace

PlayerAvatar::PlayerAvatar(const QString &playerKey, const std::optional<QString> &avatar, const QString &name,
                           qreal size, QWidget *parent)
    : QWidget(parent), m_playerKey(playerKey), m_avatar(avatar), m_name(name), m_size(size),
      m_loader(playerAvatarStoreLoad)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    redraw();
}

PlayerAvatar::~PlayerAvatar()
{
    stop();
}

void PlayerAvatar::setPlayerKey(const QString &playerKey)
{
    if (playerKey == m_playerKey)
        return;
    m_playerKey = playerKey;
    // Drops the previous player's wallet at once, so it is not drawn under the new key while the
    // load runs. Before the first show only the key is kept, and start() loads it.
    resetToPlaceholder();
    if (m_started)
        load();
}

void PlayerAvatar::setAvatar(const std::optional<QString> &avatar)
{
    m_avatar = avatar;
    redraw();
}

void PlayerAvatar::setName(const QString &name)
{
    m_name = name;
    redraw();
}

void PlayerAvatar::setLoaderForTesting(Loader loader)
{
    m_loader = std::move(loader);
}

void PlayerAvatar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Hiding and showing again does not reload, as m_started stays set; after a close, m_closed
    // keeps a later show from starting again.
    if (!m_started && !m_closed)
        start();
}

void PlayerAvatar::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    m_closed = true;
    stop();
}

void PlayerAvatar::start()
{
    m_started = true;
    m_progressConnection = connect(&ProgressChanges::instance(), &ProgressChanges::changed, this,
                                   [this](const QString &studentId) {
                                       if (studentId == m_playerKey.trimmed())
                                           load();
                                   });
    m_scopeConnection = connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this, [this] {
        // Outdates loads begun under the old session scope before the placeholder is drawn.
        ++m_generation;
        resetToPlaceholder();
        load();
    });
    load();
}

void PlayerAvatar::stop()
{
    m_started = false;
    // A load still waiting now holds an old number, so its result is dropped.
    ++m_generation;
    disconnect(m_progressConnection);
    disconnect(m_scopeConnection);
}

void PlayerAvatar::resetToPlaceholder()
{
    m_wallet = RevezWallet();
    redraw();
}

void PlayerAvatar::load()
{
    // Raised even for a blank key, so an earlier load cannot fill the placeholder. If one load
    // runs as 5 and a progress change starts 6, the late result of 5 is ignored.
    const int generation = ++m_generation;
    const QString key = m_playerKey.trimmed();
    if (key.isEmpty())
        return;
    ErrorZone::launch(runLoad(generation, key), this);
}

QCoro::Task<> PlayerAvatar::runLoad(int generation, QString key)
{
    QPointer<PlayerAvatar> self(this);
    Loader loader = m_loader;
    RevezWallet fallback;
    fallback.unavailable = true;
    RevezWallet wallet = co_await loadRewardsPresentation<RevezWallet>([loader, key] { return loader(key); }, fallback,
                                                                        key == RevezStore::kGuestKey);
    // The widget may have been deleted during the await, so self is tested before any member is
    // read.
    if (!self || !self->m_started || generation != self->m_generation)
        co_return;
    self->m_wallet = std::move(wallet);
    self->redraw();
}

void PlayerAvatar::redraw()
{
    auto *portrait = new PlayerPortrait(m_wallet, m_avatar, m_name, m_size, QColor::fromRgba(kFrameColor), this);
    // Null only on the constructor's call; later calls replace the portrait in its layout slot.
    if (m_portrait) {
        // The layout hands back the item that held the old portrait; it is ours to delete.
        delete layout()->replaceWidget(m_portrait, portrait);
        delete m_portrait;
    } else {
        layout()->addWidget(portrait);
    }
    m_portrait = portrait;
    setAccessibleName(portrait->accessibleName());
}

#include "moc_player_avatar.cpp"
