#pragma once

#include <QWidget>

// The rocket reading game's main menu.
class RRMainMenuScreen : public QWidget
{
    Q_OBJECT
public:
    explicit RRMainMenuScreen(QWidget *parent = nullptr);
};
