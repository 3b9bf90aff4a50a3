#pragma once

#include <QWidget>

// The rocket reading game's level choice.
class RRLevelSelectScreen : public QWidget
{
    Q_OBJECT
public:
    explicit RRLevelSelectScreen(QWidget *parent = nullptr);
};
