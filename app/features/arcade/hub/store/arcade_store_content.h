#pragma once

#include "features/players/revez/revez_wallet.h"
#include "features/rewards/ledger/store/store_catalogue.h"

#include <QFrame>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class SpaceButton;

// One item of the Revez store: its preview, name, description, stock or XP target, and the
// button that buys or wears it.
class StoreItemCard : public QFrame
{
    Q_OBJECT
public:
    StoreItemCard(const ArcadeCosmetic &item, const RevezWallet &wallet, bool busy, const QString &avatarPath,
                  std::function<void(const ArcadeCosmetic &)> onPurchase, QWidget *parent = nullptr);

    // The button's label by the first rule that applies, and whether it may be pressed.
    static QString actionLabel(const ArcadeCosmetic &item, const RevezWallet &wallet);
    static bool actionEnabled(const ArcadeCosmetic &item, const RevezWallet &wallet, bool busy);
    static bool worn(const ArcadeCosmetic &item, const RevezWallet &wallet);

    const ArcadeCosmetic &item() const { return m_item; }
    SpaceButton *button() const { return m_button; }
    // Null when the card has none.
    QLabel *stockLine() const { return m_stock; }
    QProgressBar *xpBar() const { return m_xpBar; }
    bool highlighted() const { return m_highlighted; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ArcadeCosmetic m_item;
    SpaceButton *m_button = nullptr;
    QLabel *m_stock = nullptr;
    QProgressBar *m_xpBar = nullptr;
    bool m_highlighted = false;
    QColor m_accent;
};

// The Revez store page: the wallet, the centre's real rewards, the filterable and paged
// collection, and a card per item whose button hands the item to the hub's purchase flow. A
// reward-account wallet shows the saved catalogue at once and refreshes it from the rewards
// service; a local-record wallet lists its built-in items only. Late results (an old generation,
// a closed page, a session that is changing) never reach the page.
class ArcadeStoreContent : public QWidget
{
    Q_OBJECT
public:
    using PurchaseAction = std::function<void(const ArcadeCosmetic &)>;
    using CatalogueLoader = std::function<QCoro::Task<StoreCatalogue>()>;

    static constexpr int kPageSize = 18;
    static constexpr int kGap = 16;
    static const QString kRefreshFailedText;

    ArcadeStoreContent(RevezWallet wallet, PurchaseAction onPurchase, bool busy, QString avatarPath, QString playerKey,
                       CatalogueLoader loadCatalogue, QWidget *parent = nullptr);
    ~ArcadeStoreContent() override;

    // The hub's new configuration: a new player key or a switch between reward-account and
    // local wallets starts over; the end of busy refreshes.
    void setWallet(const RevezWallet &wallet);
    void setBusy(bool busy);
    void setPlayerKey(const QString &playerKey);

    void refresh();
    // None for everything, a collection kind name, "theme", "title" or "category:" + category.
    void setFilter(const std::optional<QString> &filter);
    void setPage(int page);

    std::optional<QString> filter() const { return m_filter; }
    int shownPage() const;
    int pageCount() const;
    bool loading() const { return m_loading; }
    std::optional<QString> error() const { return m_error; }
    const StoreCatalogue &items() const { return m_items; }
    // The listed items: the merged, filtered and sorted physical rewards and collection.
    QList<ArcadeCosmetic> physicalRewards() const;
    QList<ArcadeCosmetic> collection() const;
    QList<StoreItemCard *> cards() const;
    int columns() const { return columnsFor(width()); }
    static int columnsFor(int width);

Q_SIGNALS:
    // A refresh of the current generation ended.
    void refreshed();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<ArcadeCosmetic> listed() const;
    void scopeChanged();
    void rebuild();
    QWidget *grid(const QList<ArcadeCosmetic> &items, QWidget *parent);
    QCoro::Task<> runRefresh(quint64 generation);
    bool current(quint64 generation) const { return m_generation == generation; }

    RevezWallet m_wallet;
    PurchaseAction m_onPurchase;
    bool m_busy = false;
    QString m_avatarPath;
    QString m_playerKey;
    CatalogueLoader m_loadCatalogue;

    std::optional<QString> m_filter;
    int m_page = 0;
    StoreCatalogue m_items;
    bool m_loading = false;
    std::optional<QString> m_error;
    quint64 m_generation = 0;
    int m_builtColumns = 0;

    QVBoxLayout *m_layout = nullptr;
    QPointer<QWidget> m_body;
};
