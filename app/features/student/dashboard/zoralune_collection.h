#pragma once

#include "features/players/revez/revez_wallet.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QPushButton;

// One collected item: its picture (or a key or sparkle), its name, and "Exploring now" on the
// character the learner travels with.
class ZoraluneCollectionCard : public QWidget
{
    Q_OBJECT
public:
    ZoraluneCollectionCard(const ArcadeCosmetic &item, bool active, QWidget *parent = nullptr);

    QString itemId() const { return m_itemId; }
    bool isActive() const { return m_active; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_itemId;
    bool m_active = false;
};

// The learner's owned store items and treasures, grouped by kind.
class ZoraluneCollection : public QWidget
{
    Q_OBJECT
public:
    ZoraluneCollection(const RevezWallet &wallet, std::function<void()> onStore,
                       std::function<void()> onSwitchCharacter, QWidget *parent = nullptr);

    // The items shown: owned, not a retired avatar, with a picture or unlocked only.
    static QList<ArcadeCosmetic> collectedItems(const RevezWallet &wallet);

    QList<ZoraluneCollectionCard *> cards() const;
    QPushButton *storeButton() const { return m_store; }
    QPushButton *switchButton() const { return m_switch; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPushButton *m_store = nullptr;
    QPushButton *m_switch = nullptr;
};
