#pragma once

#include "kit/family/family_views.h"
#include "kit/zori/zori_colours.h"

#include <QString>

#include <optional>

class QLabel;

// A Zori wallet: the parent's budget ("Reduz to give") or a child's earned Reduz ("Reduz to use"),
// with the coin, the balance ("—" when this device holds none), its explanation, an optional note,
// and "Connect to check" without a balance or the saved note when the balance is the last confirmed.
class ZoriWalletCard : public QFrame
{
    Q_OBJECT
public:
    struct Options
    {
        std::optional<qint64> balance;
        bool parent = false;
        bool saved = false;
        std::optional<QString> title;
        std::optional<QString> note;
    };

    explicit ZoriWalletCard(Options options, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refreshTexts();

    Options m_options;
    QLabel *m_heading;
    QLabel *m_unit;
    QLabel *m_caption;
    QLabel *m_explanation;
    QLabel *m_status = nullptr;
};

// The parent's Zori budget on the hub's home: the budget to reward with, what it funds, the child's
// earned Reduz, and "Connect to check" or the saved note; tappable as a whole (the Reduz page).
class ParentZoriBudgetBanner : public FamilyTapFrame
{
    Q_OBJECT
public:
    static constexpr QRgb kViolet = ZoriColour::accent;

    struct Options
    {
        std::optional<qint64> budget;
        std::optional<qint64> earned;
        QString name;
        bool saved = false;
        FamilyAction onTap;
    };

    explicit ParentZoriBudgetBanner(Options options, QWidget *parent = nullptr);

private:
    void refreshTexts();

    Options m_options;
    QLabel *m_title;
    QLabel *m_budget;
    QLabel *m_funds;
    QLabel *m_child;
    QLabel *m_status = nullptr;
};
