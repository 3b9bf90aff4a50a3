#pragma once

#include <QRgb>

// The colour roles of the arcade's galaxy look (over the family hub's dark look): the hub, its pages
// and games and the pages that wear the arcade's look read them as ArcadeColour::role, style sheets as
// "%arcade.role%" (kit/ui/look_sheet.h).
#define KESTROVA_ARCADE_COLOURS(X)                                                                                  \
    /* Grounds: the page behind a screen, the veil over its picture, panels, tiles and icon buttons. */             \
    X(page, 0xFF15132D)                                                                                             \
    X(darkVeil, 0xFF121029)                                                                                         \
    X(stage, 0xFF0B1025)                                                                                            \
    X(field, 0xFF17122B)                                                                                            \
    X(panel, 0xF0252346)                                                                                            \
    X(panelBorder, 0xFF494363)                                                                                      \
    X(tile, 0xFF292B49)                                                                                             \
    X(control, 0xFF242544)                                                                                          \
    X(iconButton, 0xFF302D53)                                                                                       \
    /* Words: white on the grounds, the lighter and quieter greys of the lines below a title. */                    \
    X(text, 0xFFFFFFFF)                                                                                             \
    X(ink, 0xFF211B40)                                                                                              \
    X(mist, 0xFFE8E4FF)                                                                                             \
    X(cloud, 0xFFD5DAEC)                                                                                            \
    X(haze, 0xFFC9CDE2)                                                                                             \
    X(smoke, 0xFFC9C6DD)                                                                                            \
    X(lavender, 0xFFC1BDD7)                                                                                         \
    X(slate, 0xFFB9C2DC)                                                                                            \
    X(dusk, 0xFFAEB4D0)                                                                                             \
    X(dim, 0xFF6F6A88)                                                                                              \
    /* Accents: the highlight, the lit steps, the buttons, stars and the category colours. */                       \
    X(gold, 0xFFFFD782)                                                                                             \
    X(star, 0xFFFFD477)                                                                                             \
    X(revezGold, 0xFFFFC83D)                                                                                        \
    X(mint, 0xFF8BE5C5)                                                                                             \
    X(lit, 0xFF72F2CE)                                                                                              \
    X(lilac, 0xFFC4B0FF)                                                                                            \
    X(violet, 0xFFC6ADFF)                                                                                           \
    X(butter, 0xFFFFD175)                                                                                           \
    X(categoryLilac, 0xFFD3B3FF)                                                                                    \
    X(categoryBlue, 0xFF91D2FF)                                                                                     \
    X(coral, 0xFFFFAD9C)                                                                                            \
    X(warning, 0xFFFFB4A8)                                                                                          \
    /* The rocket games' mission control: night ground, its lines, the readout's ink and its lit values. */         \
    X(missionNight, 0xFF111827)                                                                                     \
    X(missionDeep, 0xFF0B1F4D)                                                                                      \
    X(missionLine, 0xFF2C3A66)                                                                                      \
    X(missionInk, 0xFFE8ECFF)                                                                                       \
    X(missionMuted, 0xFF9FB3D9)                                                                                     \
    X(missionSoft, 0xFFB9C6E6)                                                                                      \
    X(missionCyan, 0xFF22D3EE)                                                                                      \
    X(missionGreen, 0xFF2EE6C8)                                                                                     \
    /* The arcade screens beside the hub: the player creator, the parent schedule's days and answers, the           \
       fridge roster, the mission pages' backdrop. */                                                               \
    X(createAccent, 0xFF7C6BFF)                                                                                     \
    X(createError, 0xFFFF8A80)                                                                                      \
    X(avatarChoice, 0xFF2A2550)                                                                                     \
    X(avatarChoiceBorder, 0x3CFFFFFF)                                                                               \
    X(createSoftText, 0xC8FFFFFF)                                                                                   \
    X(deleteAction, 0xFFE5484D)                                                                                     \
    X(fridgeSecondAccent, 0xFF9BE7CF)                                                                               \
    X(fridgeThirdAccent, 0xFFFFBAA0)                                                                                \
    X(fridgeMuted, 0xFFD5CFEA)                                                                                      \
    X(fridgeGridLine, 0xFF565074)                                                                                   \
    X(fridgeRow, 0xFF27223F)                                                                                        \
    X(fridgeRowAlternate, 0xFF302A4F)                                                                               \
    X(scheduleCancelled, 0xFFFFAB40)                                                                                \
    X(scheduleAttending, 0xFF69F0AE)                                                                                \
    X(scheduleDisabledFill, 0x33FFFFFF)                                                                             \
    X(scheduleDisabledBorder, 0x66FFFFFF)                                                                           \
    X(scheduleSelectedDay, 0x73C4B0FF)                                                                              \
    X(scheduleDay, 0x0FFFFFFF)                                                                                      \
    X(scheduleDayBorder, 0x3DFFFFFF)                                                                                \
    X(attendingChosen, 0xFF2E7D32)                                                                                  \
    X(homeChosen, 0xFFE65100)                                                                                       \
    X(missionPageTop, 0xFF101A3A)                                                                                   \
    X(missionPageBottom, 0xFF05070F)

namespace ArcadeColour {
#define KESTROVA_ARCADE_COLOUR(role, rgba) inline constexpr QRgb role = rgba;
KESTROVA_ARCADE_COLOURS(KESTROVA_ARCADE_COLOUR)
#undef KESTROVA_ARCADE_COLOUR
} // namespace ArcadeColour
