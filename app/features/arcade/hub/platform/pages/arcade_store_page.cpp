#include "features/arcade/hub/platform/pages/arcade_store_page.h"

#include "core/error_zone.h"

#include "features/arcade/hub/platform/arcade_platform_screen_state.h"
#include "features/arcade/hub/platform/space_theme.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/arcade_cloud_store.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/look_sheet.h"

#include <QVBoxLayout>

RevezWallet ArcadeStorePage::storeWallet(const RevezWallet &wallet, bool restricted)
{
    if (!restricted)
        return wallet;
    RevezWallet shown;
    shown.purchases = wallet.purchases;
    shown.equipped = wallet.equipped;
    shown.storeItems = wallet.storeItems;
    shown.rewardAccount = wallet.rewardAccount;
    shown.unavailable = wallet.unavailable;
    shown.earnedRevezUnits = wallet.earnedRevezUnits.value_or(wallet.legacyEarned * 1000);
    shown.spentRevezUnits = wallet.spentUnits();
    shown.balanceRevezUnits = wallet.balanceUnits();
    shown.canPurchase = false;
    shown.canEquip = false;
    shown.legacyEarned = 0;
    shown.totalXp = 0;
    return shown;
}

ArcadeStoreContent::CatalogueLoader ArcadeStorePage::catalogueLoader(const QString &playerKey)
{
    return [playerKey]() { return ArcadeCloudService::instance().store().storeCatalogue(playerKey); };
}

ArcadeStorePage::ArcadeStorePage(ArcadePlatformScreenState &state, QWidget *parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("hub-store"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 24);
    column->setSpacing(12);
    QLabel *title = plainLabel(QStringLiteral("Make space your own"), this, QStringLiteral("hub-store-title"));
    title->setStyleSheet(QStringLiteral("color: white; font-size: 26px; font-weight: 800;"));
    column->addWidget(title);
    m_balance = plainLabel(QString(), this, QStringLiteral("hub-store-balance"));
    m_balance->setStyleSheet(lookSheet(QStringLiteral("color: %arcade.lavender%;")));
    column->addWidget(m_balance);

    m_guardian = new QWidget(this);
    auto *guardianColumn = new QVBoxLayout(m_guardian);
    guardianColumn->setContentsMargins(0, 0, 0, 0);
    auto *panel = new SpacePanel(plainLabel(QStringLiteral("Ask your guardian to manage your collection, purchases or "
                                                           "account."),
                                            nullptr, QStringLiteral("hub-store-guardian")));
    guardianColumn->addWidget(panel);
    guardianColumn->addWidget(plainLabel(QStringLiteral("Look around, then ask your parent. Buying and changing your "
                                                        "look happen in parent space."),
                                         m_guardian, QStringLiteral("hub-store-ask")));
    column->addWidget(m_guardian);

    const QString player = state.inputs().playerKey;
    QPointer<ArcadePlatformScreenState> owner(&state);
    m_content = new ArcadeStoreContent(
        storeWallet(state.wallet(), state.restricted()),
        [owner](const ArcadeCosmetic &item) {
            // Buys an item not yet owned, or wears one that is.
            if (owner && !owner->busy() && !owner->restricted())
                ErrorZone::launch(owner->purchase(item), owner.data());
        },
        state.busy(), state.inputs().avatar.value_or(QString()), player,
        catalogueLoader(player), this);
    column->addWidget(m_content);
    column->addStretch(1);
    connect(&state, &ArcadePlatformScreenState::changed, this, &ArcadeStorePage::refresh);
    refresh();
}

void ArcadeStorePage::refresh()
{
    const RevezWallet wallet = storeWallet(m_state.wallet(), m_state.restricted());
    m_balance->setText(m_state.wallet().formattedBalance() + QStringLiteral(" Revez in your existing wallet"));
    m_guardian->setVisible(m_state.restricted());
    m_content->setWallet(wallet);
    m_content->setBusy(m_state.busy());
}
