// The hub's parent activation check and its Revez purchases.

#include "features/arcade/hub/platform/arcade_platform_screen_state.h"

#include "features/players/revez/revez_store.h"

// Asks the parent activation hook about the content. A missing hook, an empty answer or an
// exception all count as not active, so nothing opens on doubt.
QCoro::Task<bool> ArcadePlatformScreenState::learningActive(QString contentId)
{
    QPointer<ArcadePlatformScreenState> self(this);
    const int generation = m_generation;
    const auto hook = m_inputs.isLearningActive;
    bool active = false;
    if (hook) {
        try {
            active = (co_await hook(contentId)).value_or(false);
        } catch (...) {
            active = false;
        }
    }
    // The answer may arrive after the player changed or the hub was locked; it is then dropped
    // without a message.
    if (!self || !self->current(generation) || self->m_locked)
        co_return false;
    if (active)
        co_return true;
    // A launch that began from an initial pack or check shows the opening page, whose status line
    // and retry button follow this message.
    if (self->m_inputs.initialPackId || self->m_inputs.initialCheckId) {
        self->m_message = kAskParent;
        emit self->changed();
    }
    if (self->showMessage)
        self->showMessage(kAskParent);
    co_return false;
}

QCoro::Task<> ArcadePlatformScreenState::purchase(ArcadeCosmetic item)
{
    if (m_inputs.restricted || m_childDevice || m_busy || m_disposed)
        co_return;
    // An owned item is equipped and any other is bought, each under its own wallet permission.
    const bool owned = m_wallet.owns(item);
    if (owned ? !m_wallet.canEquip : !m_wallet.canPurchase)
        co_return;
    QPointer<ArcadePlatformScreenState> self(this);
    const int generation = m_generation;
    const auto shown = [&self, generation] { return self && self->current(generation); };
    setBusy(true);
    RevezStore store(m_inputs.playerKey);
    try {
        const RevezWallet wallet = owned ? co_await store.equip(item.id) : co_await store.purchaseProduct(item);
        if (shown()) {
            self->m_wallet = wallet;
            emit self->changed();
            if (item.itemType == std::optional<QString>(QStringLiteral("physical_reward")) && self->showMessage)
                self->showMessage(item.name + QStringLiteral(" redeemed! Collect it at your centre."));
        }
    } catch (...) {
        if (shown() && self->showMessage)
            self->showMessage(kPurchaseFailed);
    }
    // Busy is cleared after success and failure alike, but only for the generation that set it.
    if (shown())
        self->setBusy(false);
}
