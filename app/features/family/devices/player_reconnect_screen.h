#pragma once

#include <QWidget>

// What a child device shows after its player credential ended. The back move cannot close it.
class PlayerReconnectScreen : public QWidget
{
    Q_OBJECT
public:
    explicit PlayerReconnectScreen(QWidget *parent = nullptr);

private:
    void openPairing();
    void grownUpSignIn();
};
