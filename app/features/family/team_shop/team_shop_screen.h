#pragma once

#include "features/family/team_shop/team_shop_screen_state.h"

#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <vector>

class QDialog;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class ZoriShell;

// The Team shop page: the family's rewards and the ready-made collection for a parent, the
// rewards (and, in the child's own view, the child's wallets and looks) for a child, and the
// orders, drawn from TeamShopScreenState. It fills the state's dialogs with its own widgets.
class TeamShopScreen : public QWidget, private TeamShopDialogs
{
    Q_OBJECT
public:
    explicit TeamShopScreen(TeamShopInputs inputs, QWidget *parent = nullptr);
    ~TeamShopScreen() override;

    TeamShopScreenState *state() const { return m_state; }
    ZoriShell *shell() const { return m_shell; }
    QToolButton *refreshButton() const { return m_refresh; }
    QScrollArea *list() const { return m_scroll; }
    // The dialog or sheet open now, if any.
    QWidget *openDialog() const { return m_dialog; }
    QString lastMessage() const { return m_lastMessage; }
    // How many times the page has been built (an answer that changes only what its controls
    // allow updates them in place).
    int builds() const { return m_builds; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<std::optional<QVariantMap>> editReward(std::optional<QVariantMap> item) override;
    QCoro::Task<std::optional<TeamStockChoice>> stockReward(TeamRewardOffer offer) override;
    QCoro::Task<std::optional<QVariantMap>> buyReward(QVariantMap item) override;
    QCoro::Task<bool> confirmHide(QVariantMap item) override;
    QCoro::Task<bool> confirmRevez(ArcadeCosmetic item) override;
    void showMessage(const QString &message) override;

    // A yes-or-no dialog whose parts are named `prefix` + "-dialog", "-title", "-text", "-not-now", "-confirm".
    QCoro::Task<bool> confirm(QString prefix, QString title, QString text, QString notNow, QString yes);
    // Opens a dialog of the page and waits for its answer (QDialog::Accepted or not).
    QCoro::Task<int> ask(QDialog *dialog);
    QDialog *alert(const QString &name);

    void scheduleRebuild();
    void rebuild();
    // Everything the built page shows apart from what its controls allow while a read runs;
    // invalid when the page is always built afresh.
    QVariant pageKey() const;
    // Applies `update` now and again whenever the page is updated in place.
    void keepUpdated(QWidget *widget, std::function<void(QWidget *)> update);
    void scrollToTop();
    QWidget *shopHeader(QWidget *parent);
    QWidget *kidHeader(QWidget *parent);
    void addRewards(QVBoxLayout *column, QWidget *parent);
    void addCosmetics(QVBoxLayout *column, QWidget *parent);
    void addOrders(QVBoxLayout *column, QWidget *parent);
    QWidget *itemTile(const QVariantMap &item, const QSet<QString> &requested, QWidget *parent);
    QWidget *catalogueTile(const TeamRewardOffer &offer, QWidget *parent);
    QWidget *orderPanel(const QVariantMap &order, QWidget *parent);
    // Runs a state action without waiting, after the control that asked has returned.
    void later(std::function<QCoro::Task<>()> action);

    TeamShopScreenState *m_state;
    ZoriShell *m_shell = nullptr;
    QToolButton *m_refresh = nullptr;
    QScrollArea *m_scroll = nullptr;
    QPointer<QWidget> m_dialog;
    QString m_lastMessage;
    bool m_rebuildPending = false;
    int m_builds = 0;
    QVariant m_builtKey;
    std::vector<std::function<void()>> m_updates;
};
