#pragma once

#include <QWidget>

// The child's home on a paired device.
class PlayerModeScreen : public QWidget
{
    Q_OBJECT
public:
    explicit PlayerModeScreen(QWidget *parent = nullptr);
};
