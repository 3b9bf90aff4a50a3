#pragma once

#include "features/players/revez/revez_wallet.h"
#include "features/arcade/hub/store/arcade_store_content.h"

#include <QPointer>
#include <QWidget>

class ArcadePlatformScreenState;
class QLabel;

// The hub's store page: the balance, the guardian notice on a restricted hub, and the Revez store
// acting on the wallet the hub allows.
class ArcadeStorePage : public QWidget
{
    Q_OBJECT
public:
    explicit ArcadeStorePage(ArcadePlatformScreenState &state, QWidget *parent = nullptr);

    // The wallet the store may act on: a restricted hub keeps the balance and the collection but
    // can neither buy nor change the look.
    static RevezWallet storeWallet(const RevezWallet &wallet, bool restricted);

    // The store route of the rewards service for the player.
    static ArcadeStoreContent::CatalogueLoader catalogueLoader(const QString &playerKey);

    ArcadeStoreContent *content() const { return m_content; }
    void refresh();

private:
    ArcadePlatformScreenState &m_state;
    QLabel *m_balance = nullptr;
    QWidget *m_guardian = nullptr;
    ArcadeStoreContent *m_content = nullptr;
};
