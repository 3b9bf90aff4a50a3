/*
 * Draws a player's portrait at once from the picture, the name and a default wallet, then swaps in
 * the wallet read asynchronously. m_live is told of show and close events and calls back for the
 * key, a load or a reset. load() takes a generation from it, and runLoad() drops its result when
 * the widget is gone or that generation is no longer current. Changes of key, picture or name end
 * in redraw().
 */
#include "features/players/identity/player_avatar.h"

#include "features/players/revez/revez_store.h"
#include "core/error_zone.h"
#include "features/rewards/ledger/rewards/reward_presentation.h"
#include "features/players/identity/player_portrait.h"

#include <QCloseEvent>
#include <QPointer>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

QCoro::Task<RevezWallet> playerAvatarStoreLoad(QString playerKey)
{
    // The store is a local of the coroutine, so it stays alive in the frame until the awaited read
    // has finished.
    RevezStore store(playerKey);
    co_return co_await store.readAppearance();
}

} // namespace

PlayerAvatar::PlayerAvatar(const QString &playerKey, const std::optional<QString> &avatar, const QString &name,
                           qreal size, QWidget *parent)
    : QWidget(parent), m_playerKey(playerKey), m_avatar(avatar), m_name(name), m_size(size),
      m_loader(playerAvatarStoreLoad),
      m_live(this, {[this] { return m_playerKey; }, [this] { load(); }, [this] { resetToPlaceholder(); }, {}})
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    redraw();
}

PlayerAvatar::~PlayerAvatar()
{
    m_live.stop();
}

void PlayerAvatar::setPlayerKey(const QString &playerKey)
{
    if (playerKey == m_playerKey)
        return;
    // The key changes before the reset and the load, because load() and the key callback of m_live
    // both read m_playerKey.
    m_playerKey = playerKey;
    resetToPlaceholder();
    if (m_live.isStarted())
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

void PlayerAvatar::setPlayer(const QString &playerKey, const std::optional<QString> &avatar, const QString &name)
{
    const bool newKey = playerKey != m_playerKey;
    m_playerKey = playerKey;
    m_avatar = avatar;
    m_name = name;
    // A changed name or picture alone keeps the loaded look; only another key makes it wrong.
    if (newKey)
        m_wallet = RevezWallet();
    redraw();
    if (newKey && m_live.isStarted())
        load();
}

void PlayerAvatar::setLoaderForTesting(Loader loader)
{
    m_loader = std::move(loader);
}

void PlayerAvatar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_live.shown();
}

void PlayerAvatar::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    m_live.closed();
}

void PlayerAvatar::resetToPlaceholder()
{
    m_wallet = RevezWallet();
    redraw();
}

void PlayerAvatar::load()
{
    // Taken before the blank-key test, so that a switch to a key of only spaces also outdates a
    // load still running for the earlier key.
    const int generation = m_live.beginLoad();
    const QString key = m_playerKey.trimmed();
    if (key.isEmpty())
        return;
    ErrorZone::launch(runLoad(generation, key), this);
}

QCoro::Task<> PlayerAvatar::runLoad(int generation, QString key)
{
    QPointer<PlayerAvatar> self(this);
    // Copied into the coroutine frame, because m_loader may be replaced, or destroyed with the
    // widget, while the read is awaited.
    Loader loader = m_loader;
    RevezWallet fallback;
    fallback.unavailable = true;
    RevezWallet wallet = co_await loadRewardsPresentation<RevezWallet>([loader, key] { return loader(key); }, fallback,
                                                                        key == RevezStore::kGuestKey);
    if (!self || !self->m_live.isCurrent(generation))
        co_return;
    self->m_wallet = std::move(wallet);
    self->redraw();
}

void PlayerAvatar::redraw()
{
    // One portrait for the avatar's life: a tile given another learner draws it again in place.
    if (m_portrait) {
        m_portrait->setPlayer(m_wallet, m_avatar, m_name);
    } else {
        m_portrait = new PlayerPortrait(m_wallet, m_avatar, m_name, m_size, QColor::fromRgba(kFrameColor), this);
        layout()->addWidget(m_portrait);
    }
    setAccessibleName(m_portrait->accessibleName());
}

#include "moc_player_avatar.cpp"
