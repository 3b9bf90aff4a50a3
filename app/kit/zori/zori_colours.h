/*
 * Keeps role names and their colours in one macro list and expands that list into typed constants
 * in the ZoriColour namespace. The list takes the name of another macro, X, and applies it to each
 * pair, so code that includes this header can expand the same list in its own way, for example
 * into a table of names. For that reason the list macro stays defined at the end, while the small
 * helper that makes the constants is removed. Values are QRgb numbers in the order alpha, red,
 * green, blue.
 */
#pragma once

#include <QRgb>

// The colour roles of the family hub's dark look: ZoriLook::theme() is built from them, widgets read
// them as ZoriColour::role and style sheets as "%zori.role%" (kit/ui/look_sheet.h).
#define KESTROVA_ZORI_COLOURS(X)                                                                                       \
    X(page, 0xFF101425)                                                                                                \
    X(sheet, 0xFF20283D)                                                                                               \
    X(card, 0xFF20283D)                                                                                                \
    X(cardBorder, 0xFF3A4560)                                                                                          \
    X(input, 0xFF20283D)                                                                                               \
    X(inputOutline, 0xFF64738D)                                                                                        \
    X(accent, 0xFFB6A0FF)                                                                                              \
    X(onAccent, 0xFF1B143A)                                                                                            \
    X(text, 0xFFF5F6FF)                                                                                                \
    X(mutedText, 0xFFBCC6D9)                                                                                           \
    X(chipOutline, 0x99BCC6D9)                                                                                         \
    X(child, 0xFFD4F787)                                                                                               \
    X(learning, 0xFF9BDCFF)                                                                                            \
    X(revez, 0xFF7DE2BD)                                                                                               \
    X(rewards, 0xFFFFBD9A)                                                                                             \
    X(error, 0xFFFFAAAA)                                                                                               \
    X(backdropStart, 0xFF20243E)                                                                                       \
    X(backdropMiddle, 0xFF101425)                                                                                      \
    X(backdropEnd, 0xFF142B35)                                                                                         \
    /* The hub's mission and reward accents beside the four above. */                                                  \
    X(peach, 0xFFFFB38A)                                                                                               \
    X(sky, 0xFF8EC5FF)                                                                                                 \
    X(softLilac, 0xFFC9B8FF)                                                                                           \
    /* The ring round a portrait, and the quiet text of the hub's secondary lines. */                                  \
    X(ring, 0xFFB3BDE9)                                                                                                \
    X(quietText, 0xFF9AA3C7)                                                                                           \
    X(navy, 0xFF18182E)                                                                                                \
    /* The family screens' own colours: the calendar's outlines, practice notices, school progress, the home        \
       lesson card, the kid space, the start sheet, the hub's awards and missions. */  \
    X(calendarFirstItem, 0xFFC6FF4D)                                                                                   \
    X(calendarLearning, 0xFF8FD8FF)                                                                                    \
    X(calendarNotice, 0xFFFFC857)                                                                                      \
    X(practiceConfirmed, 0xFF9BE8A8)                                                                                   \
    X(progressTrack, 0x3DFFFFFF)                                                                                       \
    X(subjectFirst, 0xFF62E0CE)                                                                                        \
    X(subjectSecond, 0xFFB8A4FF)                                                                                       \
    X(subjectThird, 0xFFFFCF79)                                                                                        \
    X(subjectFourth, 0xFF7CCAFF)                                                                                       \
    X(subjectFifth, 0xFFFFA8C0)                                                                                        \
    X(subjectSixth, 0xFFC9DE88)                                                                                        \
    X(progressWarning, 0xFFFFC16B)                                                                                     \
    X(playerDestination, 0xFF5E35B1)                                                                                   \
    X(lessonSettled, 0xFF2B2E35)                                                                                       \
    X(lessonOpen, 0xFF0E2447)                                                                                          \
    X(lessonBorder, 0x28FFFFFF)                                                                                        \
    X(lessonMessage, 0xFFDCE6F2)                                                                                       \
    X(onLessonAccent, 0xFF061A2E)                                                                                      \
    X(lessonSettledAccent, 0xFF9E9E9E)                                                                                 \
    X(lessonOpenAccent, 0xFF22D3EE)                                                                                    \
    X(kidSpaceLabel, 0xFFECE7FF)                                                                                       \
    X(kidSpaceTitle, 0xFFFFFFFF)                                                                                       \
    X(kidSpaceExplore, 0xFFF4F1FF)                                                                                     \
    X(kidSpaceTop, 0xFF5E42CC)                                                                                         \
    X(kidSpaceBottom, 0xFF2A5FD0)                                                                                      \
    X(kidSpaceSheen, 0x1CFFFFFF)                                                                                       \
    X(kidStuffNote, 0xC8FFFFFF)                                                                                        \
    X(kidStuffIcon, 0xFF2A1457)                                                                                        \
    X(portalWell, 0xFF10162E)                                                                                          \
    X(portalAttention, 0xFFC6FF3D)                                                                                     \
    X(startRocket, 0xFFFFB347)                                                                                         \
    X(startGlobe, 0xFF5ED6FF)                                                                                          \
    X(startSparkle, 0xFFFFDF84)                                                                                        \
    X(rewardBadge, 0xC8101424)                                                                                         \
    X(awardBurst, 0xFF2B1A5E)                                                                                          \
    X(awardBurstText, 0xFFF4EFFF)                                                                                      \
    X(catalogueError, 0xFFFF9F5A)                                                                                      \
    X(missionVerified, 0xFF8EE6A8)                                                                                     \
    X(missionChipText, 0xFF1B173A)                                                                                     \
    X(receiptText, 0xFF8B8FA8)                                                                                         \
    /* The family kit's own colours: the kid wallet, the wallet cards, the player sections' inks, the rail, the     \
       sheets' scrim and handle, the cards' sheen, the coin, the sign-in notes, the message and document pages. */  \
    X(kidWallet, 0xFF1C2140)                                                                                           \
    X(kidWalletBorder, 0xFF2E3563)                                                                                     \
    X(kidWalletRevez, 0x2386EFC8)                                                                                      \
    X(walletCardTop, 0xFF3A2C6E)                                                                                       \
    X(walletCardBottom, 0xFF1B173A)                                                                                    \
    X(walletCardBorder, 0x78B6A0FF)                                                                                    \
    X(onLearning, 0xFF145B88)                                                                                          \
    X(onRewards, 0xFF8A3E14)                                                                                           \
    X(onRevez, 0xFF116747)                                                                                             \
    X(sectionBlend, 0xFF191B30)                                                                                        \
    X(sectionAccent, 0xFFB9A7FF)                                                                                       \
    X(sectionMutedText, 0xFFCED4E6)                                                                                    \
    X(railPanel, 0xFF171C2E)                                                                                           \
    X(sheetScrim, 0x6E000000)                                                                                          \
    X(sheetHandle, 0x80BCC6D9)                                                                                         \
    X(coinTop, 0xFFE4DAFF)                                                                                             \
    X(coinBottom, 0xFF7B61D9)                                                                                          \
    X(coinRim, 0xFFF2EEFF)                                                                                             \
    X(coinIcon, 0xFF2A1B5E)                                                                                            \
    X(signInInfo, 0xFF2DD4BF)                                                                                          \
    X(signInError, 0xFFFB923C)                                                                                         \
    X(signInWaiting, 0xFF7DD3FC)                                                                                       \
    X(messageError, 0xFFFFB4AB)                                                                                        \
    X(directoryRowSheen, 0x0EFFFFFF)                                                                                   \
    X(documentChipText, 0xFF1B1530)                                                                                    \
    X(documentFresh, 0xFFC6F06A)                                                                                       \
    X(documentSettled, 0xFF6EDC9A)                                                                                     \
    X(cardSheen, 0x0CFFFFFF)                                                                                           \
    X(cardFocusSheen, 0x1CFFFFFF)

namespace ZoriColour {
// Turns one entry into one constant: X(accent, 0xFFB6A0FF) becomes an inline constexpr QRgb called
// accent. Being inline, it may sit in a header included by many sources. The top byte is the
// opacity: cardSheen has 0x0C, 12 of 255 or about 5 percent, and cardFocusSheen 0x1C, 28 of 255 or
// about 11 percent. Such roles need QColor::fromRgba(), since the QColor constructor that takes a
// QRgb ignores the alpha. A role has to be a valid identifier used once, or the build fails, but
// roles may share a value, as sheet, card and input do.
#define KESTROVA_ZORI_COLOUR(role, rgba) inline constexpr QRgb role = rgba;
// Expands the whole list inside the namespace, so a new role needs just one more X line above.
// Each line of the list but the last ends in a backslash, which joins them into one long line
// before comments are removed. Notes between the entries therefore have to use the block form: a
// double-slash comment would swallow every entry after it. A role added after cardFocusSheen needs
// a backslash put on that line first, or the list would end there.
KESTROVA_ZORI_COLOURS(KESTROVA_ZORI_COLOUR)
#undef KESTROVA_ZORI_COLOUR
} // namespace ZoriColour
