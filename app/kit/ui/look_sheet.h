/*
 * Swaps colour names in style sheet text for the colours themselves. The colour lists of ten looks
 * are joined at compile time into one constant array, which lookColour() searches by look and
 * role. lookSheet() walks the text from one "%" to the next, asks lookColour() about what lies
 * between, and joins the untouched stretches and the written colours into a new string. No state
 * is kept between calls.
 */
#pragma once

#include "kit/family/family_colours.h"
#include "kit/shared/arcade/arcade_colours.h"
#include "kit/shared/dashboard/dashboard_colours.h"
#include "kit/shared/help/help_colours.h"
#include "kit/shared/inbox/inbox_colours.h"
#include "kit/shared/print/print_colours.h"
#include "kit/shared/lesson/lesson_look.h"
#include "kit/shared/memory/memory_colours.h"
#include "kit/shared/word_mystery/word_mystery_colours.h"
#include "kit/ui/sheet_colour.h"
#include "kit/zori/zori_colours.h"

#include <QColor>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <optional>

// One colour role of one look, as a style sheet names it: "%look.role%".
struct LookColourToken
{
    const char *look;
    const char *role;
    QRgb rgba;
};

// Each of these macros is handed to its look's colour list, which calls it with a role and a
// colour. It adds the look's name, turns the role into text with #role and ends in a comma, so the
// lists can follow one another in the array below. The name must match what sheets write before
// the dot, case included: "wordMystery".
#define KESTROVA_LOOK_TOKEN_ZORI(role, rgba) LookColourToken{"zori", #role, rgba},
#define KESTROVA_LOOK_TOKEN_ARCADE(role, rgba) LookColourToken{"arcade", #role, rgba},
#define KESTROVA_LOOK_TOKEN_FAMILY(role, rgba) LookColourToken{"family", #role, rgba},
#define KESTROVA_LOOK_TOKEN_LESSON(role, rgba) LookColourToken{"lesson", #role, rgba},
#define KESTROVA_LOOK_TOKEN_DASHBOARD(role, rgba) LookColourToken{"dashboard", #role, rgba},
#define KESTROVA_LOOK_TOKEN_HELP(role, rgba) LookColourToken{"help", #role, rgba},
#define KESTROVA_LOOK_TOKEN_MEMORY(role, rgba) LookColourToken{"memory", #role, rgba},
#define KESTROVA_LOOK_TOKEN_WORD_MYSTERY(role, rgba) LookColourToken{"wordMystery", #role, rgba},
#define KESTROVA_LOOK_TOKEN_INBOX(role, rgba) LookColourToken{"inbox", #role, rgba},
#define KESTROVA_LOOK_TOKEN_PRINT(role, rgba) LookColourToken{"print", #role, rgba},
inline constexpr LookColourToken kLookColourTokens[] = {
    KESTROVA_ZORI_COLOURS(KESTROVA_LOOK_TOKEN_ZORI) KESTROVA_ARCADE_COLOURS(KESTROVA_LOOK_TOKEN_ARCADE)
        KESTROVA_FAMILY_COLOURS(KESTROVA_LOOK_TOKEN_FAMILY) KESTROVA_LESSON_COLOURS(KESTROVA_LOOK_TOKEN_LESSON)
            KESTROVA_DASHBOARD_COLOURS(KESTROVA_LOOK_TOKEN_DASHBOARD) KESTROVA_HELP_COLOURS(KESTROVA_LOOK_TOKEN_HELP)
                KESTROVA_MEMORY_COLOURS(KESTROVA_LOOK_TOKEN_MEMORY)
                    KESTROVA_WORD_MYSTERY_COLOURS(KESTROVA_LOOK_TOKEN_WORD_MYSTERY)
                        KESTROVA_INBOX_COLOURS(KESTROVA_LOOK_TOKEN_INBOX)
                            KESTROVA_PRINT_COLOURS(KESTROVA_LOOK_TOKEN_PRINT)};
#undef KESTROVA_LOOK_TOKEN_ZORI
#undef KESTROVA_LOOK_TOKEN_ARCADE
#undef KESTROVA_LOOK_TOKEN_FAMILY
#undef KESTROVA_LOOK_TOKEN_LESSON
#undef KESTROVA_LOOK_TOKEN_DASHBOARD
#undef KESTROVA_LOOK_TOKEN_HELP
#undef KESTROVA_LOOK_TOKEN_MEMORY
#undef KESTROVA_LOOK_TOKEN_WORD_MYSTERY
#undef KESTROVA_LOOK_TOKEN_INBOX
#undef KESTROVA_LOOK_TOKEN_PRINT

// The colour a look's table holds for `role`, if it names one.
inline std::optional<QRgb> lookColour(QStringView look, QStringView role)
{
    for (const LookColourToken &token : kLookColourTokens) {
        if (look == QLatin1StringView(token.look) && role == QLatin1StringView(token.role))
            return token.rgba;
    }
    return std::nullopt;
}

// `sheet` with each "%look.role%" replaced by that role's colour, and each "%look.role/alpha%" by the
// colour at that alpha: a decimal fraction ("/0.06") is written as it stands, so the sheet reads the
// same as one that spelled rgba(…, 0.06) itself; a whole number ("/153") is the alpha in 0..255.
// A "%" that opens no such name (an arg() place "%1", a width "50%") stays as written.
inline QString lookSheet(const QString &sheet)
{
    QString out;
    // Everything in `sheet` before this index is already in `out` or has been replaced.
    qsizetype copied = 0;
    qsizetype at = sheet.indexOf(QLatin1Char('%'));
    while (at >= 0) {
        const qsizetype close = sheet.indexOf(QLatin1Char('%'), at + 1);
        if (close < 0)
            break;
        const QStringView name = QStringView(sheet).mid(at + 1, close - at - 1);
        const qsizetype dot = name.indexOf(QLatin1Char('.'));
        const qsizetype slash = name.indexOf(QLatin1Char('/'));
        // For "zori.ink/0.06" the dot is at 4 and the slash at 8, so the role is the 3 characters
        // from 5, "ink". The first dot counts, so the one in a decimal alpha does no harm.
        const QStringView role = name.mid(dot + 1, (slash < 0 ? name.size() : slash) - dot - 1);
        const std::optional<QRgb> rgba = dot > 0 ? lookColour(name.left(dot), role) : std::nullopt;
        if (!rgba) {
            // The closing "%" may itself open the next name, so the search goes on from it and not
            // from behind it. In "50%; color: %look.role%" the first pair encloses "; color: ",
            // and the second "%" must still be free to start the real name.
            at = close;
            continue;
        }
        QColor colour = QColor::fromRgba(*rgba);
        QString written;
        if (slash >= 0) {
            const QStringView alpha = name.mid(slash + 1);
            if (alpha.contains(QLatin1Char('.'))) {
                written = QStringLiteral("rgba(%1, %2, %3, %4)")
                              .arg(colour.red())
                              .arg(colour.green())
                              .arg(colour.blue())
                              .arg(alpha.toString());
            } else {
                // The given alpha replaces the one in the table. Text that is no whole number
                // reads as 0.
                colour.setAlpha(alpha.toInt());
                written = sheetColour(colour);
            }
        } else {
            written = sheetColour(colour);
        }
        out += QStringView(sheet).mid(copied, at - copied);
        out += written;
        copied = close + 1;
        at = sheet.indexOf(QLatin1Char('%'), copied);
    }
    // Any replacement leaves `copied` above 0, so 0 means nothing was replaced and the sheet goes
    // back as it came.
    if (copied == 0)
        return sheet;
    out += QStringView(sheet).mid(copied);
    return out;
}
