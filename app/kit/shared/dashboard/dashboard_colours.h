/*
 * Builds a table of named colour constants from a single macro list, so a role's name and value
 * are written once and every constant follows from that entry. The list takes another macro as its
 * argument and applies it to each pair of role and value; the end of the file passes in a helper
 * that turns each pair into a constant in the namespace. The helper is undefined afterwards, while
 * the list macro stays defined, so an including file can expand the same entries in its own form.
 * Everything is settled at compile time and there is no state to set up. Inside the list, notes
 * must be block comments, because a line comment would swallow the entries joined on by the
 * backslashes.
 */
#pragma once

#include <QRgb>

// The colours the staff dashboards hold whatever their mode (DashboardPalette holds the two modes'
// grounds and words): the centre's session and space colours, the status colours, and the light
// report and assessment pages' greys. Widgets read them as DashboardColour::role, style sheets as
// "%dashboard.role%" (kit/ui/look_sheet.h).
#define KESTROVA_DASHBOARD_COLOURS(X)                                                                                  \
    /* The centre's timetable: a teaching space, a class session, a catch-up, and the other swatches. */               \
    X(spacePurple, 0xFF673AB7)                                                                                         \
    X(sessionGreen, 0xFF5FBF3F)                                                                                        \
    X(catchupOrange, 0xFFFF9800)                                                                                       \
    X(swatchBlue, 0xFF4A90E2)                                                                                          \
    X(swatchPink, 0xFFE91E63)                                                                                          \
    X(teal, 0xFF009688)                                                                                                \
    X(tealDeep, 0xFF00796B)                                                                                            \
    X(navyBlue, 0xFF0D47A1)                                                                                            \
    /* Status: warnings, errors and success on the light pages. */                                                     \
    X(warningOrange, 0xFFEF6C00)                                                                                       \
    X(warningAmber, 0xFFF59E0B)                                                                                        \
    X(alertRed, 0xFFE53935)                                                                                            \
    X(errorRed, 0xFFDC2626)                                                                                            \
    X(error, 0xFFB3261E)                                                                                               \
    X(errorDeep, 0xFFC62828)                                                                                           \
    X(successGreen, 0xFF16A34A)                                                                                        \
    X(successDeep, 0xFF2E7D32)                                                                                         \
    X(linkBlue, 0xFF2563EB)                                                                                            \
    X(tealBright, 0xFF14B8A6)                                                                                          \
    X(tealDark, 0xFF0F766E)                                                                                            \
    /* The light report and assessment pages: grounds, lines and words from lightest to darkest. */                    \
    X(slate100, 0xFFF1F5F9)                                                                                            \
    X(slate200, 0xFFE2E8F0)                                                                                            \
    X(line, 0xFFDDE3EA)                                                                                                \
    X(slate300, 0xFFCBD5E1)                                                                                            \
    X(slate400, 0xFF94A3B8)                                                                                            \
    X(slate500, 0xFF64748B)                                                                                            \
    X(slate600, 0xFF475569)                                                                                            \
    X(slate700, 0xFF334155)                                                                                            \
    X(ink, 0xFF1F2A37)                                                                                                 \
    X(slate900, 0xFF0F172A)                                                                                            \
    /* The learner's mission control (the student dashboard) and the Zoralune rewards shown over it: its */            \
    /* night grounds and classic-mode surfaces, the sections' accents, Revez gold and the unlocked cyan. */            \
    X(missionNight, 0xFF0B142E)                                                                                        \
    X(missionPanel, 0xFF131F40)                                                                                        \
    X(missionTile, 0xFF0D1733)                                                                                         \
    X(missionCard, 0xFF0B122E)                                                                                         \
    X(missionTileClassic, 0xFFFBFAF7)                                                                                  \
    X(missionLineClassic, 0xFFE7E5E4)                                                                                  \
    X(missionTileAccentClassic, 0xFF6D4AE0)                                                                            \
    X(missionEyebrowClassic, 0xFF6B4F9A)                                                                               \
    X(missionTrail, 0xFF67E8F9)                                                                                        \
    X(sectionEyes, 0xFF38BDF8)                                                                                         \
    X(sectionReading, 0xFF2DD4BF)                                                                                      \
    X(sectionSpelling, 0xFFA78BFA)                                                                                     \
    X(sectionPerceptSpelling, 0xFFFB7185)                                                                              \
    X(sectionSightWords, 0xFFFACC15)                                                                                   \
    X(sectionHangman, 0xFF34D399)                                                                                      \
    X(sectionTicket, 0xFF60A5FA)                                                                                       \
    X(crewTools, 0xFF38BDF8)                                                                                           \
    X(identityRingOuter, 0x8C38BDF8)                                                                                   \
    X(identityRingInner, 0xA0A78BFA)                                                                                   \
    X(shopAccent, 0xFF8B5CF6)                                                                                          \
    X(statsAccent, 0xFFEC4899)                                                                                         \
    X(revezGold, 0xFFF5B700)                                                                                           \
    X(onRevezGold, 0xFF1F1400)                                                                                         \
    X(revezGoldDisabled, 0xFFD9B451)                                                                                   \
    X(onRevezGoldDisabled, 0xFF5B4A1A)                                                                                 \
    X(unlockedCyan, 0xFF22D3EE)                                                                                        \
    X(unlockedChipText, 0xFFE0F2FE)                                                                                    \
    X(staleNotice, 0xFFFDE68A)                                                                                         \
    X(revealNight, 0xFF070B24)                                                                                         \
    X(revealCard, 0xFF121D4A)                                                                                          \
    X(revealGlow, 0xC83B2F8F)                                                                                          \
    X(revealGlowFade, 0x6E1E1B4B)                                                                                      \
    X(revealActionDisabled, 0xFF8A7A40)                                                                                \
    X(veil, 0xFFFFFFFF)                                                                                                \
    X(shade, 0xFF000000)                                                                                               \
    X(avatarChosenRing, 0xFF0F9D94)                                                                                    \
    X(avatarRing, 0xFF9E9E9E)                                                                                          \
    /* The centre's own colours: the new learner's avatar picker, the roster's cards, slots and chips, the          \
       timetable's glass popups and action chips, the guardians' requests, the catch-up board, the header's         \
       shortcuts and the students panel's notice. */  \
    X(avatarWell, 0xFFEEEEEE)                                                                                          \
    X(avatarChosen, 0xFF008080)                                                                                        \
    X(avatarPickerRing, 0xFFD3D3D3)                                                                                    \
    X(nameError, 0xFFB00020)                                                                                           \
    X(rosterHome, 0xFF4CAF50)                                                                                          \
    X(rosterRemove, 0xFFF44336)                                                                                        \
    X(loadingVeil, 0x40000000)                                                                                         \
    X(rosterBadge, 0xFF00695C)                                                                                         \
    X(currentSlotGlow, 0x289C27B0)                                                                                     \
    X(currentSlotTint, 0xFF7E57C2)                                                                                     \
    X(classicSlotBorder, 0x28000000)                                                                                   \
    X(hoveredSlotBorder, 0xFF2196F3)                                                                                   \
    X(rosterDragChip, 0xEB282040)                                                                                      \
    X(slotIcon, 0xB2FFFFFF)                                                                                            \
    X(slotCup, 0x5A000000)                                                                                             \
    X(specialSessionBadge, 0x3C000000)                                                                                 \
    X(previewSlotDefault, 0xFF4F46E5)                                                                                  \
    X(popupButton, 0x28FFFFFF)                                                                                         \
    X(popupButtonBorder, 0x5AFFFFFF)                                                                                   \
    X(popupEmptyChip, 0x1EFFFFFF)                                                                                      \
    X(popupGlass, 0xD21E1830)                                                                                          \
    X(popupGlassBorder, 0x3CFFFFFF)                                                                                    \
    X(actionOrbRim, 0x96FFFFFF)                                                                                        \
    X(actionOrbSheen, 0x5AFFFFFF)                                                                                      \
    X(actionOrbSheenEnd, 0x00FFFFFF)                                                                                   \
    X(actionOrbBadge, 0xDC14141C)                                                                                      \
    /* The centre avatar's orbit buttons: their accents, shadow, rim and gloss, and the notice dot. */                 \
    X(orbitNotifications, 0xFF38BDF8)                                                                                  \
    X(orbitEditCentre, 0xFFF472B6)                                                                                     \
    X(orbitShadow, 0x18000000)                                                                                         \
    X(orbitRim, 0x29FFFFFF)                                                                                            \
    X(orbitGloss, 0x2EFFFFFF)                                                                                          \
    X(orbitNoticeDot, 0xFFFF4D6D)                                                                                      \
    X(orbitNoticeRing, 0xC8FFFFFF)                                                                                     \
    X(chipDestructive, 0xFF7F1D1D)                                                                                     \
    X(chipNormal, 0x2EFFFFFF)                                                                                          \
    X(chipDestructiveText, 0xFFFFB4C8)                                                                                 \
    X(swatchBorder, 0x50FFFFFF)                                                                                        \
    X(guardianAttending, 0xFF4CAF50)                                                                                   \
    X(guardianAttention, 0xFFF44336)                                                                                   \
    X(catchupTeal, 0xFF00897B)                                                                                         \
    X(catchupPurple, 0xFF5E35B1)                                                                                       \
    X(catchupAlertClassic, 0xFFB91C1C)                                                                                 \
    X(catchupAlert, 0xFFFDA4AF)                                                                                        \
    X(onCatchupAccent, 0xFF101018)                                                                                     \
    X(catchupCardTeal, 0xFF00695C)                                                                                     \
    X(dialogScrim, 0x6E000000)                                                                                         \
    X(rewardsGuide, 0xFF9A78F0)                                                                                        \
    X(leaderboard, 0xFFFFC857)                                                                                         \
    X(headerShadow, 0x5A000000)                                                                                        \
    X(ticketAction, 0xFFFFC107)                                                                                        \
    X(noticeAccent, 0xFFFB8C00)                                                                                        \
    X(noticeCard, 0xEAFFF3E0)                                                                                          \
    X(noticeText, 0xFF4E342E)                                                                                          \
    X(chipOutline, 0x46FFFFFF)                                                                                         \
    X(chipOutlineStrong, 0x6EFFFFFF)                                                                                   \
    X(liftShadow, 0x28000000)                                                                                          \
    /* The report cards' own colours: the evaluations' sync states and chips, the key tones, the report types       \
       and states, the management workspace, the report card screen's accent, panels and action orbs, the           \
       progress charts. */  \
    X(evaluationsError, 0xFFB91C1C)                                                                                    \
    X(evaluationsErrorOnDark, 0xFFFCA5A5)                                                                              \
    X(reportCountChip, 0xFF2196F3)                                                                                     \
    X(reportPointsChip, 0xFFFFD740)                                                                                    \
    X(reportFinalChip, 0xFFFF4081)                                                                                     \
    X(reportReadingChip, 0xFFE040FB)                                                                                   \
    X(syncedStatus, 0xFF69F0AE)                                                                                        \
    X(failedStatus, 0xFFFF5252)                                                                                        \
    X(syncingStatus, 0xFF40C4FF)                                                                                       \
    X(pendingStatus, 0xFFFFAB40)                                                                                       \
    X(keyToneThird, 0xFF7C3AED)                                                                                        \
    X(keyToneFourth, 0xFFEA580C)                                                                                       \
    X(keyToneFifth, 0xFFDB2777)                                                                                        \
    X(editorHint, 0xFF607D8B)                                                                                          \
    X(reportTermChip, 0xFF64FFDA)                                                                                      \
    X(reportYearChip, 0xFF7C4DFF)                                                                                      \
    X(reportParentAppChip, 0xFF69F0AE)                                                                                 \
    X(readingReportType, 0xFFFFD740)                                                                                   \
    X(skillsTestType, 0xFFFF4081)                                                                                      \
    X(evaluationReportType, 0xFF40C4FF)                                                                                \
    X(otherReportType, 0xFF7C4DFF)                                                                                     \
    X(publishedStatus, 0xFF69F0AE)                                                                                     \
    X(archivedStatus, 0xFFFFAB40)                                                                                      \
    X(draftStatus, 0xB3FFFFFF)                                                                                         \
    X(chartLevel, 0xFF7C3AED)                                                                                          \
    X(chartAim, 0xFFD97706)                                                                                            \
    X(chartGrid, 0xFFE5E7EB)                                                                                           \
    X(batchSucceeded, 0xFF00897B)                                                                                      \
    X(workspaceInitial, 0xFF1565C0)                                                                                    \
    X(statusButtonAccent, 0xFF00897B)                                                                                  \
    X(statusButtonOutline, 0xFFCAC4D0)                                                                                 \
    X(readingButtonType, 0xFFFFC107)                                                                                   \
    X(sourceEntryText, 0xFFF8FAFC)                                                                                     \
    X(sourceEntry, 0xFF1E293B)                                                                                         \
    X(reportAccent, 0xFF03A9F4)                                                                                        \
    X(publishedBadge, 0xFF1D4ED8)                                                                                      \
    X(archivedBadge, 0xFF6B7280)                                                                                       \
    X(draftBadge, 0xFF92400E)                                                                                          \
    X(colourfulPanel, 0xED16243B)                                                                                      \
    X(colourfulChip, 0xFF293950)                                                                                       \
    X(cardShade, 0x0E000000)                                                                                           \
    X(selectedNavigationChip, 0xFF5265C5)                                                                              \
    X(typeFilterHighlight, 0xFF63F5D8)                                                                                 \
    X(previewFileBand, 0xFFF3F4F6)                                                                                     \
    X(selectionChip, 0xFF38BDF8)                                                                                       \
    X(reportAccentTile, 0x2803A9F4)                                                                                    \
    X(visibleToParents, 0xFF166534)                                                                                    \
    X(reportTypeBadge, 0xFF60A5FA)                                                                                     \
    X(saveAction, 0xFF0EA5E9)                                                                                          \
    X(publishAction, 0xFFD97706)                                                                                       \
    X(sendAction, 0xFF7C3AED)                                                                                          \
    X(editAction, 0xFF92400E)                                                                                          \
    X(archiveAction, 0xFF6B7280)                                                                                       \
    X(shareAction, 0xFF7C3AED)                                                                                         \
    X(updateInfoChip, 0xFF0EA5E9)                                                                                      \
    X(skillsTestChip, 0xFF7C3AED)                                                                                      \
    /* The evaluations' own colours: the save states, the marked and unmarked answers, the time and summary         \
       panels, the journey's chips and portrait ring, the range warning, the countdown card and the reading         \
       grade's note and start button. */  \
    X(saveFailedBanner, 0xFFFDECEA)                                                                                    \
    X(saveFailedText, 0xFFB71C1C)                                                                                      \
    X(markedFill, 0xFF2F6FE4)                                                                                          \
    X(markedBorder, 0xFF1F4FB0)                                                                                        \
    X(unmarkedFill, 0xFFF1F3F6)                                                                                        \
    X(unmarkedBorder, 0xFFB8C0CC)                                                                                      \
    X(unmarkedText, 0xFF444C58)                                                                                        \
    X(timeChip, 0xFFE8F1FD)                                                                                            \
    X(timeChipText, 0xFF1F5FAF)                                                                                        \
    X(summaryPanel, 0xFFF4F7FB)                                                                                        \
    X(scientificScale, 0xFF00897B)                                                                                     \
    X(journeyChip, 0xFFEEF2F7)                                                                                         \
    X(journeyChipText, 0xFF2C3440)                                                                                     \
    X(journeyPortrait, 0xFF6F5BD6)                                                                                     \
    X(journeyButton, 0xFFEEF2F7)                                                                                       \
    X(rangeWarning, 0xFFFFF4DB)                                                                                        \
    X(rangeWarningBorder, 0xFFF2C46D)                                                                                  \
    X(rangeWarningSign, 0xFFB26A00)                                                                                    \
    X(rangeWarningText, 0xFF7A4B00)                                                                                    \
    X(countdownWarning, 0xFFFDECEA)                                                                                    \
    X(countdownCard, 0xFFE8F1FD)                                                                                       \
    X(countdownWarningBorder, 0xFFE57373)                                                                              \
    X(countdownCardBorder, 0xFF90B8F0)                                                                                 \
    X(countdownCardText, 0xFF1F5FAF)                                                                                   \
    X(gradeNote, 0xFFFFF1E0)                                                                                           \
    X(gradeNoteText, 0xFFB35300)                                                                                       \
    X(gradeNoteBorder, 0xFFF5B26B)                                                                                     \
    X(startButton, 0xFF2F6FE4)                                                                                         \
    X(startButtonDisabled, 0xFF9DB5E6)                                                                                 \
    X(savePanel, 0xFFF8FAFC)                                                                                           \
    /* The staff kit and screens: the confirm dialog, card shadows, the drop target's label shadow, the centre      \
       dashboard's action colours, the story editor's notes and the start-up retry. */  \
    X(confirmDialog, 0xFF1E1B26)                                                                                       \
    X(confirmDestructive, 0xFF8B1A1A)                                                                                  \
    X(cardShadow, 0x33000000)                                                                                          \
    X(cardShadowFlat, 0x14000000)                                                                                      \
    X(dropLabelShadow, 0x6E000000)                                                                                     \
    X(storiesIcon, 0xFF9A78F0)                                                                                         \
    X(studentDashboardAction, 0xFF4FC3F7)                                                                              \
    X(studentEvaluateAction, 0xFF8E24AA)                                                                               \
    X(studentDeleteAction, 0xFFFF5252)                                                                                 \
    X(studentPlayAction, 0xFF3F51B5)                                                                                   \
    X(rosterPlayAction, 0xFF6C63FF)                                                                                    \
    X(rosterEditAction, 0xFF5AB0F7)                                                                                    \
    X(rosterCardShadow, 0x28000000)                                                                                    \
    X(storyError, 0xFFFF6B6B)                                                                                          \
    X(overrideBanner, 0xFF5A4A12)                                                                                      \
    X(overrideBannerText, 0xFFFFE9A8)                                                                                  \
    X(retryDisabled, 0xFFB2DFDB)

namespace DashboardColour {
// The value is laid out as 0xAARRGGBB, the order QRgb uses, despite the parameter's name:
// identityRingOuter, 0x8C38BDF8, has alpha 140, red 56, green 189 and blue 248, so it is about 55%
// opaque. Opaque roles must spell out the leading FF, since a six-digit value would have alpha 0.
// Constructing a QColor directly from a QRgb ignores the alpha, so translucent roles need
// QColor::fromRgba to keep it. The semicolon belongs here because the list puts no separator
// between entries, and inline lets many source files include the header while sharing one
// definition of each constant.
#define KESTROVA_DASHBOARD_COLOUR(role, rgba) inline constexpr QRgb role = rgba;
// The helper's name is passed without parentheses, so it is not expanded here but only where the
// list writes X(...); the first entry becomes "inline constexpr QRgb spacePurple = 0xFF673AB7;".
// This has to stand between the helper's definition and its #undef. Role names must be unique
// across the whole list, whatever group they sit in, as a repeat would define the same constant
// twice and fail to compile. Values may repeat: sectionEyes and crewTools are both 0xFF38BDF8 yet
// separate constants, so changing one leaves the other as it was. Removing or renaming an entry
// removes or renames its constant, which breaks code that still uses the old name.
KESTROVA_DASHBOARD_COLOURS(KESTROVA_DASHBOARD_COLOUR)
#undef KESTROVA_DASHBOARD_COLOUR
} // namespace DashboardColour
