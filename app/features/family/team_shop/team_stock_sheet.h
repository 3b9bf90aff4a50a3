#pragma once

#include "features/family/team_shop/team_reward_offer.h"

#include <QString>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class ZoriSheet;

// The sheet in which a parent buys stock of a ready-made reward with the parent budget. Its inputs
// come from the shop's state at every details version; the chosen quantity stays.
class TeamStockSheet : public QWidget
{
    Q_OBJECT
public:
    using Confirm = std::function<void(int quantity)>;

    TeamStockSheet(TeamRewardOffer offer, qint64 budget, bool allowed, QString hint, Confirm onConfirm,
                   QWidget *parent = nullptr);

    // Opens the sheet over `context` with its translated title and the confirm button as its
    // action, shown only while the session stays at `revision`.
    static ZoriSheet *open(QWidget *context, TeamStockSheet *sheet, int revision);
    void setConfirm(Confirm onConfirm) { m_onConfirm = std::move(onConfirm); }

    void setInputs(TeamRewardOffer offer, qint64 budget, bool allowed, QString hint);
    const TeamRewardOffer &offer() const { return m_offer; }
    int quantity() const { return m_quantity; }
    void setQuantity(int quantity);
    qint64 total() const { return m_quantity * m_offer.stockPrice; }
    bool enough() const { return m_budget >= total(); }
    // "confirm-team-stock".
    QPushButton *confirmButton() const { return m_confirm; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void redraw();

    TeamRewardOffer m_offer;
    qint64 m_budget;
    bool m_allowed;
    QString m_hint;
    Confirm m_onConfirm;
    int m_quantity = 1;
    QPushButton *m_confirm;
    QVBoxLayout *m_column;
};
