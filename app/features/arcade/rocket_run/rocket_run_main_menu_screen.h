#pragma once

#include <QWidget>

// The rocket reading game's main menu.
class RocketRunMainMenuScreen : public QWidget
{
    Q_OBJECT
public:
    explicit RocketRunMainMenuScreen(QWidget *parent = nullptr);
};
