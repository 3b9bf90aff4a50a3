/*
 * Offers two ways on when a device has to be connected again: a child goes to the pairing page,
 * and a grown-up to the public login. The page keeps no state of its own and refuses the back
 * move, so these two buttons are the exits it offers.
 */
#include "features/family/player_reconnect_screen.h"

#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "features/family/player_pairing_screen.h"
#include "ui/app_nav.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

PlayerReconnectScreen::PlayerReconnectScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PlayerReconnectScreen"));
    Navigator::setBlocksBack(this, true);

    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    auto *title = new QLabel(QStringLiteral("Let’s connect again"), this);
    title->setObjectName(QStringLiteral("reconnectTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignCenter);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    // Scales the inherited size, so a base font of 10 points gives a title of 14.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    title->setFont(titleFont);
    layout->addWidget(title);

    auto *player = new QPushButton(QStringLiteral("I’m a Player"), this);
    player->setObjectName(QStringLiteral("imAPlayerButton"));
    layout->addWidget(player, 0, Qt::AlignHCenter);
    connect(player, &QPushButton::clicked, this, &PlayerReconnectScreen::openPairing);

    auto *grownUp = new QPushButton(QStringLiteral("Grown-up sign in"), this);
    grownUp->setObjectName(QStringLiteral("grownUpSignInButton"));
    grownUp->setFlat(true);
    layout->addWidget(grownUp, 0, Qt::AlignHCenter);
    connect(grownUp, &QPushButton::clicked, this, &PlayerReconnectScreen::grownUpSignIn);
    layout->addStretch();
}

void PlayerReconnectScreen::openPairing()
{
    // The pairing page is created once a navigator is found, so no widget without a parent is left
    // over when there is none. A push is an asynchronous task, hence the launch.
    if (Navigator *navigator = Navigator::of(this))
        ErrorZone::launch(navigator->push(new PlayerPairingScreen()));
}

void PlayerReconnectScreen::grownUpSignIn()
{
    // Needs no session clean-up step here, unlike the sign-out on PlayerModeScreen, which clears
    // the local session first.
    AppNav::toPublicLogin(this, true);
}

#include "moc_player_reconnect_screen.cpp"
