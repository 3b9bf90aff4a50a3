#pragma once

#include "features/players/revez/revez_wallet.h"
#include "features/family/client/family_repository.h"
#include "features/family/team_shop/kid_appearance_controller.h"
#include "kit/family/family_copy.h"
#include "features/family/team_shop/team_reward_offer.h"
#include "features/rewards/ledger/store/store_catalogue.h"
#include "core/utils/ordered_json.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// What the opener hands the Team shop; fixed for the life of the page.
struct TeamShopInputs
{
    // "/families" for a parent, "/player" for a child's own credential.
    FamilyRepository client;
    // "/<family id>/team-shop" for a parent (built with FamilyRepository::path), "/team-shop" for a child.
    QString shopPath;
    bool manageMode = false;
    bool kidMode = false;
    bool closesClient = false;
    // Opens the reward editor once, as soon as the first load allows actions, prefilled by `copy`.
    bool create = false;
    std::optional<QVariantMap> copy;
    // Told after every confirmed command and every command whose outcome is unknown.
    std::function<void()> onChanged;
    std::optional<RevezWallet> wallet;
    qint64 xp = 0;
    std::optional<QString> arcadeId;
    std::function<QCoro::Task<StoreCatalogue>()> loadStoreCatalogue;
    std::function<void()> openRevezStore;
};

struct TeamStockChoice
{
    TeamRewardOffer offer;
    int quantity = 1;
};

// What the stock sheet shows at one details version.
struct TeamStockInputs
{
    TeamRewardOffer offer;
    qint64 budget = 0;
    bool allowed = false;
    QString hint;
};

// What the buy dialog shows at one details version.
struct TeamBuyInputs
{
    QVariantMap item;
    bool allowed = false;
    QString hint;
    bool instant = false;
};

// The dialogs and sheets of the shop, each answering what the user chose or none. The page fills
// it with the real widgets; they read their conditions from the state at every details version.
class TeamShopDialogs
{
public:
    virtual ~TeamShopDialogs() = default;
    // The editor's fields (title, description, price, stock, visualId) or none.
    virtual QCoro::Task<std::optional<QVariantMap>> editReward(std::optional<QVariantMap> item) = 0;
    virtual QCoro::Task<std::optional<TeamStockChoice>> stockReward(TeamRewardOffer offer) = 0;
    // The item as it stood when the child confirmed, or none.
    virtual QCoro::Task<std::optional<QVariantMap>> buyReward(QVariantMap item) = 0;
    virtual QCoro::Task<bool> confirmHide(QVariantMap item) = 0;
    // "Buy <name>?" for a look paid with Revez.
    virtual QCoro::Task<bool> confirmRevez(ArcadeCosmetic item) = 0;
    // A short message over the page (a snack bar).
    virtual void showMessage(const QString &message) = 0;
};

// The state of the Team shop page: the family's shop document, the ready-made collection, and the
// commands parents and children send with one request id each. A command whose answer was lost
// stays pending and is the only one the page may send until it is confirmed or refused, always
// with the same text, so the service can recognise it and nothing is bought or charged twice.
// Belongs to the session revision it was made in.
class TeamShopScreenState : public QObject
{
    Q_OBJECT
public:
    static const QString kNotVerified;
    static const QString kCollectionNotVerified;
    static const QString kConnect;
    static const QString kStockNotConfirmed;
    static const QString kNotConfirmed;
    static const QString kAccountChanged;

    explicit TeamShopScreenState(TeamShopInputs inputs, QObject *parent = nullptr);
    ~TeamShopScreenState() override;

    const TeamShopInputs &inputs() const { return m_inputs; }
    void setDialogs(TeamShopDialogs *dialogs) { m_dialogs = dialogs; }
    // The language of the notices this state writes; the page gives its own.
    void setCopy(std::function<FamilyCopy()> copy) { m_copy = std::move(copy); }

    // Shows the cached document and starts the first load.
    void start();
    // Stops listening; closes the client when the inputs say so. Nothing is applied afterwards.
    void close();

    int revision() const { return m_revision; }
    bool isLoading() const { return m_loading; }
    const std::optional<QVariantMap> &document() const { return m_document; }
    const QList<TeamRewardOffer> &offers() const { return m_offers; }
    bool isSending() const { return m_sending; }
    const std::optional<OrderedJsonObject> &pendingCommand() const { return m_pending; }
    const std::optional<QString> &errorText() const { return m_error; }
    const std::optional<QString> &noticeText() const { return m_notice; }
    bool stockUpTab() const { return m_stockUpTab; }
    void setStockUpTab(bool on);
    bool loadedOnce() const { return m_loadedOnce; }
    bool editorOpened() const { return m_editorOpened; }
    int detailsVersion() const { return m_detailsVersion; }

    bool current() const;
    bool canBrowse() const;
    bool canAct() const;
    // The parent Zori budget: the document's allowance balance when it is an integer.
    std::optional<qint64> allowance() const;
    bool canManage() const;
    QString cacheKey() const;

    // The document's items and orders that are objects, in order.
    QList<QVariantMap> items() const;
    QList<QVariantMap> orders() const;
    std::optional<TeamRewardOffer> offer(const QString &catalogueId) const;
    // The item of the current document with the id of `item`, else `item` itself.
    QVariantMap freshItem(const QVariantMap &item) const;

    // The dialogs' conditions, asked again at every details version.
    bool canSave(const std::optional<QVariantMap> &item) const;
    QString saveHint() const;
    TeamStockInputs stockInputs(const TeamRewardOffer &chosen) const;
    TeamBuyInputs buyInputs(const QVariantMap &item) const;

    QCoro::Task<> load(bool more = false);
    QCoro::Task<> send(OrderedJsonObject command);
    QCoro::Task<> edit(std::optional<QVariantMap> item = std::nullopt);
    QCoro::Task<> stock(TeamRewardOffer offer);
    QCoro::Task<> buy(QVariantMap item);
    QCoro::Task<> archive(QVariantMap item);
    QCoro::Task<> restore(QVariantMap item);
    QCoro::Task<> review(QVariantMap order, bool approve);
    QCoro::Task<> cancel(QVariantMap order);
    // "Retry the same request": the pending command again, unchanged.
    QCoro::Task<> retry();

    void updateDetails();

    // The child's own view: filter, looks bought with Revez, XP discoveries.
    static const QString kAllGoodies;
    static const QString kZoriTreats;
    static const QString kRevezLooks;
    static const QString kXpDiscoveries;
    static const QString kNotConfirmedRevez;
    static const QString kNoLearner;
    QString filter() const { return m_filter; }
    void setFilter(const QString &filter);
    const StoreCatalogue &cosmetics() const { return m_cosmetics; }
    bool cosmeticsLoading() const { return m_cosmeticsLoading; }
    bool cosmeticsFailed() const { return m_cosmeticsFailed; }
    bool revezBuying() const { return m_revezBuying; }
    KidAppearanceController *appearance() const { return m_appearance; }
    // The child's Revez wallet and XP while current: the appearance controller's, else the opener's.
    std::optional<RevezWallet> wallet() const;
    std::optional<qint64> xp() const;
    // The looks the shelves show: the wallet's catalogue joined with the store's.
    QList<ArcadeCosmetic> catalogue() const;
    QString cosmeticsKey() const;
    // Whether the shelf may offer Revez purchases now.
    bool revezOffered() const;
    QCoro::Task<> loadCosmetics();
    QCoro::Task<> buyRevez(ArcadeCosmetic item);
    // The page's refresh action: the shop, and in the child's view the looks and the wallet.
    QCoro::Task<> refresh();

Q_SIGNALS:
    void changed();
    void detailsChanged(int version);
    // After a command: the page scrolls its list back to the top.
    void scrollToTopRequested();

private:
    void sessionChanged();
    // Throws when the answer is not a document this state may show; returns its offers.
    QList<TeamRewardOffer> checked(const QVariantMap &answer) const;
    bool buyAllowed(const QVariantMap &fresh) const;
    bool requested(const QString &itemId) const;
    FamilyCopy copy() const;
    void startKid();

    TeamShopInputs m_inputs;
    TeamShopDialogs *m_dialogs = nullptr;
    std::function<FamilyCopy()> m_copy;
    int m_revision = 0;
    bool m_closed = false;
    bool m_loading = true;
    int m_loadGeneration = 0;
    std::optional<QVariantMap> m_document;
    QList<TeamRewardOffer> m_offers;
    bool m_sending = false;
    std::optional<OrderedJsonObject> m_pending;
    std::optional<QString> m_error;
    std::optional<QString> m_notice;
    bool m_stockUpTab = false;
    bool m_loadedOnce = false;
    bool m_editorOpened = false;
    int m_detailsVersion = 0;
    QMetaObject::Connection m_revisionListener;

    QString m_filter;
    StoreCatalogue m_cosmetics;
    bool m_cosmeticsLoading = false;
    bool m_cosmeticsFailed = false;
    bool m_revezBuying = false;
    QPointer<KidAppearanceController> m_appearance;
};
