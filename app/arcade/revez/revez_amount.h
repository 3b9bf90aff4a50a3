#pragma once

#include <QWidget>

class QLabel;

// An amount of Revez: the formatted amount, the coin and "REVEZ"; a dash when unavailable.
class RevezAmount : public QWidget
{
    Q_OBJECT
public:
    // `units`: thousandths of a Revez. `size`: the amount's text size.
    RevezAmount(qint64 units, qreal size, bool unavailable = false, QWidget *parent = nullptr);

    QString amountText() const;
    QLabel *coin() const { return m_coin; }

private:
    QLabel *m_amount = nullptr;
    QLabel *m_coin = nullptr;
};
