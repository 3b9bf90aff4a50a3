/*
 * Builds a fixed page telling the child that the device must be connected again, with two ways on.
 * The player button pushes the pairing page, while the grown-up button goes to the public login
 * through AppNav. The page holds no state of its own: its language is read once in the constructor
 * and decides the texts there.
 */
#include "features/family/devices/player_reconnect_screen.h"

#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "features/family/devices/player_pairing_screen.h"
#include "kit/family/family_copy.h"
#include "kit/family/family_views.h"
#include "kit/zori/zori_icons.h"
#include "kit/ui/app_nav.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

PlayerReconnectScreen::PlayerReconnectScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PlayerReconnectScreen"));
    // The two buttons are the ways out that this page offers, since back is blocked.
    Navigator::setBlocksBack(this, true);

    const bool afrikaans = FamilyCopy::of(this).isAfrikaans();
    auto *icon = new QLabel;
    icon->setObjectName(QStringLiteral("reconnectIcon"));
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(zoriIcon(QStringLiteral("link")).pixmap(48, 48));
    auto *title = new QLabel(afrikaans ? QStringLiteral("Kom ons koppel weer") : QStringLiteral("Let’s connect again"));
    title->setObjectName(QStringLiteral("reconnectTitle"));
    // QLabel guesses between plain and rich text by default; plain text shows the wording exactly
    // as written.
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignCenter);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    // Scales from the font in use rather than a fixed size: a 10 point font gives a 14 point
    // title.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    title->setFont(titleFont);
    auto *body = new QLabel(afrikaans ? QStringLiteral("Hierdie toestel moet weer gekoppel word. Vra jou grootmens vir ’n nuwe "
                                                       "kode. Jou gestoorde leerwerk bly by jou.")
                                      : QStringLiteral("This device needs to be connected again. Ask your grown-up for a new "
                                                       "code. Your saved learning stays with you."));
    body->setObjectName(QStringLiteral("reconnectBody"));
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    body->setAlignment(Qt::AlignCenter);

    auto *player = new QPushButton(zoriIcon(QStringLiteral("qr_code")),
                                   afrikaans ? QStringLiteral("Ek is ’n Speler") : QStringLiteral("I’m a Player"));
    player->setObjectName(QStringLiteral("imAPlayerButton"));
    connect(player, &QPushButton::clicked, this, &PlayerReconnectScreen::openPairing);

    auto *grownUp = new QPushButton(afrikaans ? QStringLiteral("Grootmens meld aan") : QStringLiteral("Grown-up sign in"));
    grownUp->setObjectName(QStringLiteral("grownUpSignInButton"));
    grownUp->setFlat(true);
    connect(grownUp, &QPushButton::clicked, this, &PlayerReconnectScreen::grownUpSignIn);

    // The five widgets were made without a parent and are handed to the frame here as one list.
    auto *frame = new FamilyLiveFrame(QStringLiteral("Kestrova"), {icon, title, body, player, grownUp}, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
}

// Pushes rather than replaces, so this page stays underneath and the child can return to it from
// the pairing page. Without a Navigator the click does nothing.
void PlayerReconnectScreen::openPairing()
{
    if (Navigator *navigator = Navigator::of(this))
        ErrorZone::launch(navigator->push(new PlayerPairingScreen()));
}

void PlayerReconnectScreen::grownUpSignIn()
{
    AppNav::toPublicLogin(this, true);
}

#include "moc_player_reconnect_screen.cpp"
