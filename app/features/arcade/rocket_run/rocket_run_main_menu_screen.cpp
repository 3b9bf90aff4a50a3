/*
 * Shows the game's title with two buttons, which open the level choice and the speed calibration
 * on top of this page, so going back from there returns here. It holds no state.
 */
#include "features/arcade/rocket_run/rocket_run_main_menu_screen.h"

#include "features/services/game_kit/common/mission_page.h"
#include "features/arcade/rocket_run/rocket_run_page.h"
#include "kit/ui/look_sheet.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

RocketRunMainMenuScreen::RocketRunMainMenuScreen(QWidget *parent) : QWidget(parent)
{
    // Must come before frame(), which builds the page's background rule from the object name;
    // without a name the gradient would not apply.
    setObjectName(QStringLiteral("RocketRunMainMenuScreen"));
    QVBoxLayout *layout = rocket_run_page::frame(this, QString());
    layout->addStretch(1);
    QLabel *title = mission_page::text(QStringLiteral("Yarla's Rocket Run – Zoralune Reading Lab"), this, 30, true,
                                       lookSheet(QStringLiteral("%arcade.text%")));
    title->setObjectName(QStringLiteral("rr-menu-title"));
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    layout->addSpacing(28);
    QPushButton *play = rocket_run_page::button(QStringLiteral("Play"), this);
    QPushButton *calibrate = rocket_run_page::button(QStringLiteral("Calibrate My Speed"), this, false);
    // One minimum width for both, so they line up as a column although their texts differ in
    // length.
    for (QPushButton *button : {play, calibrate}) {
        button->setMinimumWidth(240);
        layout->addWidget(button, 0, Qt::AlignHCenter);
        layout->addSpacing(8);
    }
    layout->addStretch(1);
    connect(play, &QPushButton::clicked, this, [this] { rocket_run_page::open(this, QStringLiteral("/rocket_run/levels")); });
    connect(calibrate, &QPushButton::clicked, this, [this] { rocket_run_page::open(this, QStringLiteral("/rocket_run/calibration")); });
}

#include "moc_rocket_run_main_menu_screen.cpp"
