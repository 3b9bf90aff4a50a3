#pragma once

#include "kit/shared/arcade/arcade_colours.h"

#include <QWidget>

#include <optional>

class QLabel;

// An amount of Revez in one row: the coin, the formatted amount in gold and a small "REVEZ"; a
// dash when unavailable. Assistive technology reads one label for the row.
class RevezAmount : public QWidget
{
    Q_OBJECT
public:
    static constexpr QRgb kGold = ArcadeColour::revezGold;

    // `amount` in whole Revez, shown unless `amountUnits` (thousandths) is given. `size`: the
    // amount's text size; the coin is 1.45 times as wide.
    RevezAmount(qint64 amount, std::optional<qint64> amountUnits, bool available, qreal size, QWidget *parent = nullptr);
    // `units`: thousandths of a Revez.
    RevezAmount(qint64 units, qreal size, bool unavailable = false, QWidget *parent = nullptr);

    QString amountText() const;
    QLabel *amountLabel() const { return m_amount; }
    QLabel *coin() const { return m_coin; }

private:
    QLabel *m_amount = nullptr;
    QLabel *m_coin = nullptr;
};
