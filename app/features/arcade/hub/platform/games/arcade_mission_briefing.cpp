/*
 * Builds the panel shown before a mission starts, as one column filled from top to bottom. The
 * texts and the button's enabled state are read from the screen state once, while the column is
 * built, so a later change shows only when the panel is built again. The galaxy opening needs both
 * the zoralune flag and an expedition found for the game; otherwise the astronaut picture takes
 * its place. Control leaves through the start callback, which is handed to the button.
 */
#include "features/arcade/hub/platform/games/arcade_mission_briefing.h"

#include "features/arcade/hub/platform/games/arcade_mission_screen_state.h"
#include "features/arcade/hub/platform/games/mission_board_widgets.h"
#include "features/arcade/hub/platform/space_theme.h"
#include "features/arcade/hub/zoralune/zoralune_briefing.h"
#include "features/arcade/hub/zoralune/zoralune_expedition.h"
#include "features/arcade/hub/zoralune/zoralune_route.h"
#include "features/rewards/ledger/store/store_asset_image.h"
#include "kit/shared/arcade/arcade_colours.h"

#include <QLabel>
#include <QVBoxLayout>

QWidget *buildMissionBriefing(const ArcadeMissionScreenState &state, const QString &title, std::function<void()> onStart)
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    const QString &language = state.arguments().language;
    const std::optional<ZoraluneExpedition> expedition = ZoraluneExpedition::find(state.gameId());
    if (state.zoralune() && expedition) {
        layout->addWidget(new ZoraluneBriefing(*expedition, state.arguments().level, language, content));
        // The 96 given to the route and the fixed height below are the same measure, so change
        // them together.
        auto *route = new ZoraluneRoute(*expedition, 0, 96, content);
        route->setFixedHeight(96);
        layout->addWidget(route);
    } else {
        auto *cow = new StoreAssetImage(QStringLiteral("assets/images/arcade/astronaut_cow.png"), ArtworkFit::contain, 120,
                                        120, nullptr, content);
        cow->setObjectName(QStringLiteral("missionAstronaut"));
        cow->setAccessibleName(state.tr(QStringLiteral("Yarla the astronaut cow"), QStringLiteral("Yarla die ruimtekoei")));
        layout->addWidget(cow, 0, Qt::AlignHCenter);
    }
    layout->addWidget(missionLabel(title, 26, QFont::ExtraBold, Qt::white));
    layout->addWidget(missionLabel(state.instructions(), 17, QFont::Normal, QColor::fromRgba(ArcadeColour::mist)));
    // The level shown is the clamped one, whereas the galaxy briefing above gets the level as it
    // was passed in. The arg calls fill %1 first and %2 second, so a translation may move the
    // markers but must keep their numbers.
    layout->addWidget(missionLabel(
        state.tr(QStringLiteral("%1 rounds · Difficulty %2"), QStringLiteral("%1 rondtes · Moeilikheid %2"))
            .arg(state.arguments().rounds)
            .arg(state.clampedLevel()),
        15, QFont::Bold, QColor::fromRgba(ArcadeColour::gold)));
    auto *start = new SpaceButton(state.tr(QStringLiteral("Start mission"), QStringLiteral("Begin missie")), QIcon(),
                                  QColor::fromRgba(ArcadeColour::gold), 18, std::move(onStart), content);
    start->setObjectName(QStringLiteral("missionStart"));
    // Disabled when the state is already starting, so a press on this panel cannot run the
    // callback a second time.
    start->setEnabled(!state.starting());
    layout->addWidget(start);
    layout->addWidget(missionLabel(
        state.tr(
            QStringLiteral("Keyboard: Enter to start or continue · 1–4 to choose · Esc to pause"),
            QStringLiteral("Sleutelbord: Enter om te begin of voort te gaan · 1–4 om te kies · Esc om te onderbreek")),
        13, QFont::Normal, QColor::fromRgba(ArcadeColour::lavender)));
    return new SpacePanel(content);
}
