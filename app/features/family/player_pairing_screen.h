#pragma once

#include <QWidget>

// Pairs this device with a child.
class PlayerPairingScreen : public QWidget
{
    Q_OBJECT
public:
    explicit PlayerPairingScreen(QWidget *parent = nullptr);
};
