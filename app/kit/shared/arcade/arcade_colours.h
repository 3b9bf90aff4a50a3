/*
 * Keeps the arcade's palette as a single macro list of role and colour pairs, which the end of the
 * header expands into one constant per role. Values are 0xAARRGGBB with the alpha first: panel,
 * 0xF0252346, has alpha 240 of 255 (about 94 %) over red 37, green 35 and blue 70. The list macro
 * stays defined after the header, so other code can expand the same pairs in its own way. A colour
 * is therefore added or changed in the list alone, and what is built from it follows.
 */
#pragma once

#include <QRgb>

// The colour roles of the arcade's galaxy look (over the family hub's dark look): the hub, its pages
// and games and the pages that wear the arcade's look read them as ArcadeColour::role, style sheets as
// "%arcade.role%" (kit/ui/look_sheet.h).
#define KESTROVA_ARCADE_COLOURS(X)                                                                                     \
    /* Grounds: the page behind a screen, the veil over its picture, panels, tiles and icon buttons. */                \
    X(page, 0xFF15132D)                                                                                                \
    X(darkVeil, 0xFF121029)                                                                                            \
    X(stage, 0xFF0B1025)                                                                                               \
    X(field, 0xFF17122B)                                                                                               \
    X(panel, 0xF0252346)                                                                                               \
    X(panelBorder, 0xFF494363)                                                                                         \
    X(tile, 0xFF292B49)                                                                                                \
    X(control, 0xFF242544)                                                                                             \
    X(iconButton, 0xFF302D53)                                                                                          \
    /* Words: white on the grounds, the lighter and quieter greys of the lines below a title. */                       \
    X(text, 0xFFFFFFFF)                                                                                                \
    X(ink, 0xFF211B40)                                                                                                 \
    X(mist, 0xFFE8E4FF)                                                                                                \
    X(cloud, 0xFFD5DAEC)                                                                                               \
    X(haze, 0xFFC9CDE2)                                                                                                \
    X(smoke, 0xFFC9C6DD)                                                                                               \
    X(lavender, 0xFFC1BDD7)                                                                                            \
    X(slate, 0xFFB9C2DC)                                                                                               \
    X(dusk, 0xFFAEB4D0)                                                                                                \
    X(dim, 0xFF6F6A88)                                                                                                 \
    /* Accents: the highlight, the lit steps, the buttons, stars and the category colours. */                          \
    X(gold, 0xFFFFD782)                                                                                                \
    X(star, 0xFFFFD477)                                                                                                \
    X(revezGold, 0xFFFFC83D)                                                                                           \
    X(mint, 0xFF8BE5C5)                                                                                                \
    X(lit, 0xFF72F2CE)                                                                                                 \
    X(lilac, 0xFFC4B0FF)                                                                                               \
    X(violet, 0xFFC6ADFF)                                                                                              \
    X(butter, 0xFFFFD175)                                                                                              \
    X(categoryLilac, 0xFFD3B3FF)                                                                                       \
    X(categoryBlue, 0xFF91D2FF)                                                                                        \
    X(coral, 0xFFFFAD9C)                                                                                               \
    X(warning, 0xFFFFB4A8)                                                                                             \
    /* The rocket games' mission control: night ground, its lines, the readout's ink and its lit values. */            \
    X(missionNight, 0xFF111827)                                                                                        \
    X(missionDeep, 0xFF0B1F4D)                                                                                         \
    X(missionLine, 0xFF2C3A66)                                                                                         \
    X(missionInk, 0xFFE8ECFF)                                                                                          \
    X(missionMuted, 0xFF9FB3D9)                                                                                        \
    X(missionSoft, 0xFFB9C6E6)                                                                                         \
    X(missionCyan, 0xFF22D3EE)                                                                                         \
    X(missionGreen, 0xFF2EE6C8)                                                                                        \
    /* White and black at a widget's own alpha: the veils and shades over the galaxy. */                               \
    X(veil, 0xFFFFFFFF)                                                                                                \
    X(shade, 0xFF000000)                                                                                               \
    /* The hub's pages: the home hero and its bars, chips, kid cards and tiles, the leaderboard's own and */           \
    /* gold rows, the check and skill pages, the practice and mission accents, the player's identity. */               \
    X(heroBorder, 0xFF7766AB)                                                                                          \
    X(heroStart, 0xFF4D3C87)                                                                                           \
    X(heroEnd, 0xFF253D65)                                                                                             \
    X(heroKicker, 0xFFBFF2DC)                                                                                          \
    X(heroText, 0xFFE0D8F4)                                                                                            \
    X(homeAccent, 0xFFD5B8FF)                                                                                          \
    X(levelTrack, 0xFF343A57)                                                                                          \
    X(dailyTrack, 0xFF46435E)                                                                                          \
    X(statsTrack, 0xFF3A3C5C)                                                                                          \
    X(chip, 0xFF2C2F55)                                                                                                \
    X(onChip, 0xFF1B1A33)                                                                                              \
    X(kidCard, 0xFF23264A)                                                                                             \
    X(kidCardBorder, 0xFF3A3D66)                                                                                       \
    X(kidCategory, 0xFF8DE3D0)                                                                                         \
    X(tileFallback, 0xFF202543)                                                                                        \
    X(unavailablePill, 0xFF5E6075)                                                                                     \
    X(showcaseCard, 0xFF20233E)                                                                                        \
    X(cardShadow, 0x33100E24)                                                                                          \
    X(themeMint, 0xFF9BE7CF)                                                                                           \
    X(themeSunset, 0xFFFFBAA0)                                                                                         \
    X(leaderboardOwnFill, 0xF0233F55)                                                                                  \
    X(leaderboardOwnBorder, 0xFF6FD6C2)                                                                                \
    X(leaderboardGoldFill, 0xF0433A1C)                                                                                 \
    X(leaderboardGoldBorder, 0xFFFFC94D)                                                                               \
    X(paleText, 0xFFF4F1FF)                                                                                            \
    X(skillFocus, 0xFFF1B6EF)                                                                                          \
    X(onLit, 0xFF15162B)                                                                                               \
    X(disabledControl, 0xFF4A4C6B)                                                                                     \
    X(onDisabledControl, 0xFFA9A6C4)                                                                                   \
    X(practiceAccent, 0xFF87E6C3)                                                                                      \
    X(practiceBurstCard, 0xFF163E46)                                                                                   \
    X(cognitiveAccent, 0xFFF4A9D5)                                                                                     \
    X(missionBox, 0xFF0A091E)                                                                                          \
    X(missionBoxVeil, 0xCC0A091E)                                                                                      \
    X(patternGround, 0xFF172338)                                                                                       \
    X(patternLine, 0xFF75E6CE)                                                                                         \
    X(patternDot, 0xFFFFD878)                                                                                          \
    X(backdropClassic, 0xFFFBF7F0)                                                                                     \
    X(backdropNight, 0xFF0B142E)                                                                                       \
    X(identityDeep, 0xFF3B2A7A)                                                                                        \
    X(identityTitleClassic, 0xFF5B3FA8)                                                                                \
    X(identityTitle, 0xFFD9CCFF)                                                                                       \
    X(identityBadge, 0xFFBCA5FF)                                                                                       \
    X(portraitBackdrop, 0xFF2A2550)                                                                                    \
    X(worldGlow, 0xFF18FFFF)                                                                                           \
    /* The launch ladder, its stages and backdrop. */                                                                  \
    X(ladderPanel, 0xE0182140)                                                                                         \
    X(ladderLine, 0xFF2E3A5E)                                                                                          \
    X(ladderStep, 0xFF141B36)                                                                                          \
    X(ladderBadge, 0xFF26304F)                                                                                         \
    X(unlit, 0xFF34415F)                                                                                               \
    X(resultMessage, 0xFFE4E8F5)                                                                                       \
    X(launchStarLine, 0xFF586381)                                                                                      \
    X(launchTop, 0xFF192044)                                                                                           \
    X(launchBottom, 0xFF102D38)                                                                                        \
    /* The Revez store and its guide, the Zoralune missions' board, route and instruments. */                          \
    X(guideAccent, 0xFF7FE0CF)                                                                                         \
    X(guideScrim, 0x9610123A)                                                                                          \
    X(guidePanel, 0xFF1B1838)                                                                                          \
    X(guideBody, 0xFFC9D3E8)                                                                                           \
    X(guideChip, 0xFF2A2650)                                                                                           \
    X(guideCard, 0xFF24214A)                                                                                           \
    X(storeMuted, 0xFFCBD5E1)                                                                                          \
    X(lockedGlyph, 0xFF9E9E9E)                                                                                         \
    X(previewGround, 0xFF2A1457)                                                                                       \
    X(galaxyNight, 0xFF0B0A22)                                                                                         \
    X(instrumentFill, 0xF20D0C24)                                                                                      \
    X(levelCard, 0xFF25223F)                                                                                           \
    X(levelCardBorder, 0xFF3C3860)                                                                                     \
    X(routeDark, 0xFF141230)                                                                                           \
    X(routeFlame, 0xFFFF9A3C)                                                                                          \
    X(routeHull, 0xFFF1EEFF)                                                                                           \
    /* The rocket games: the dim and label words, the missions' kinds, a stall, the run's page and panels. */          \
    X(missionDim, 0xFF6B7493)                                                                                          \
    X(missionLabel, 0xFFCFE8FF)                                                                                        \
    X(missionReading, 0xFF428BFF)                                                                                      \
    X(missionSpelling, 0xFFFF982E)                                                                                     \
    X(missionMeteor, 0xFFA85CFF)                                                                                       \
    X(missionOxygen, 0xFF7FD8FF)                                                                                       \
    X(missionStalled, 0xFFFF5A5A)                                                                                      \
    X(missionCrashed, 0xFFFF7A7A)                                                                                      \
    X(onMissionCyan, 0xFF03161F)                                                                                       \
    X(missionCyanHover, 0xFF67E8F9)                                                                                    \
    X(runSkyMiddle, 0xFF08143A)                                                                                        \
    X(runSkyBottom, 0xFF030716)                                                                                        \
    X(runReadingCard, 0xFF030A20)                                                                                      \
    /* The spelling bee: its keys and chips, the shade over its picture, an error, a right answer, the */              \
    /* trail's dim hexagons and an unearned star. */                                                                   \
    X(beeKey, 0xFF2A2448)                                                                                              \
    X(beeShade, 0xFF141024)                                                                                            \
    X(beeError, 0xFFFFB59D)                                                                                            \
    X(beeMint, 0xFF9FE6CF)                                                                                             \
    X(beeDimHexagon, 0xFF51436E)                                                                                       \
    X(beeDimStar, 0xFF55466B)                                                                                          \
    /* The rocket mission's gauges: their ground, the fuel and accuracy bars, their labels. */                         \
    X(hudGround, 0xFF040814)                                                                                           \
    X(missionFuel, 0xFFFF982E)                                                                                         \
    X(missionAccuracy, 0xFF4CD964)                                                                                     \
    X(hudLabel, 0xFFCFD8F0)                                                                                            \
    /* The journey map's panel and tiles: their grounds, the gold and cyan of progress, the violet glow. */            \
    X(journeyNavy, 0xFF0B122E)                                                                                         \
    X(journeyIndigo, 0xFF1E1B4B)                                                                                       \
    X(journeyCard, 0xFF131F40)                                                                                         \
    X(journeyGold, 0xFFF5B700)                                                                                         \
    X(journeyCyan, 0xFF22D3EE)                                                                                         \
    X(journeyViolet, 0xFF8B5CF6)                                                                                       \
    X(journeyMuted, 0xFFCBD5E1)                                                                                        \
    /* The arcade screens beside the hub: the player creator, the parent schedule's days and answers, the           \
       fridge roster, the mission pages' backdrop. */  \
    X(createAccent, 0xFF7C6BFF)                                                                                        \
    X(createError, 0xFFFF8A80)                                                                                         \
    X(avatarChoice, 0xFF2A2550)                                                                                        \
    X(avatarChoiceBorder, 0x3CFFFFFF)                                                                                  \
    X(createSoftText, 0xC8FFFFFF)                                                                                      \
    X(deleteAction, 0xFFE5484D)                                                                                        \
    X(fridgeSecondAccent, 0xFF9BE7CF)                                                                                  \
    X(fridgeThirdAccent, 0xFFFFBAA0)                                                                                   \
    X(fridgeMuted, 0xFFD5CFEA)                                                                                         \
    X(fridgeGridLine, 0xFF565074)                                                                                      \
    X(fridgeRow, 0xFF27223F)                                                                                           \
    X(fridgeRowAlternate, 0xFF302A4F)                                                                                  \
    X(scheduleCancelled, 0xFFFFAB40)                                                                                   \
    X(scheduleAttending, 0xFF69F0AE)                                                                                   \
    X(scheduleDisabledFill, 0x33FFFFFF)                                                                                \
    X(scheduleDisabledBorder, 0x66FFFFFF)                                                                              \
    X(scheduleSelectedDay, 0x73C4B0FF)                                                                                 \
    X(scheduleDay, 0x0FFFFFFF)                                                                                         \
    X(scheduleDayBorder, 0x3DFFFFFF)                                                                                   \
    X(attendingChosen, 0xFF2E7D32)                                                                                     \
    X(homeChosen, 0xFFE65100)                                                                                          \
    X(missionPageTop, 0xFF101A3A)                                                                                      \
    X(missionPageBottom, 0xFF05070F)

namespace ArcadeColour {
// Turns one pair into one constant: X(gold, 0xFFFFD782) becomes `inline constexpr QRgb gold =
// 0xFFFFD782;`. `inline` lets many source files include the header and share one definition, and
// `constexpr` allows use in other constants. The role must be a valid identifier and appear once,
// as a repeated name does not compile; a repeated value is fine, as with missionCyan and
// journeyCyan. Read translucent roles with QColor::fromRgba(): the QColor constructor that takes a
// QRgb ignores the alpha, so scheduleDay, 0x0FFFFFFF, would come out as solid white instead of a 6
// % veil.
#define KESTROVA_ARCADE_COLOUR(role, rgba) inline constexpr QRgb role = rgba;
// No semicolon follows, because each expanded pair brings its own. The whole list is one logical
// line: every line of it but the last must end in a backslash, and a missing one cuts the list
// short there. Notes inside it have to be block comments, since the lines are joined before
// comments are removed and a line comment would swallow all the roles after it. A role added at
// the end needs a backslash on the line that was last before. The helper macro is dropped straight
// afterwards, so it does not leak into files that include this one.
KESTROVA_ARCADE_COLOURS(KESTROVA_ARCADE_COLOUR)
#undef KESTROVA_ARCADE_COLOUR
} // namespace ArcadeColour
