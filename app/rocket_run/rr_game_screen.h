#pragma once

#include <QWidget>

// The rocket reading game itself.
class RRGameScreen : public QWidget
{
    Q_OBJECT
public:
    explicit RRGameScreen(QWidget *parent = nullptr);
};
