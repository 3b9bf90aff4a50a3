#pragma once

#include <QWidget>

// The flashed letter groups activity.
class TicketScreen : public QWidget
{
    Q_OBJECT
public:
    explicit TicketScreen(QWidget *parent = nullptr);
};
