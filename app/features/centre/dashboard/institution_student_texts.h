#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

// The texts and values a learner tile of the Students tab shows, read from one learner row. Every
// key may be absent.

// The first of `keys` whose value, as text and trimmed, is neither empty nor "null" in any case;
// empty when none is.
QString firstStudentValue(const QVariantMap &row, const QStringList &keys);

// "Level 3" ("Vlak 3" for a learner learning Afrikaans) from the first digits of the stored level;
// a level without digits unchanged; empty without a level.
QString lessonLevelLabel(const QVariantMap &row);

// The first positive reading speed, a whole number without decimals; empty when none is usable.
QString configuredReadingSpeed(const QVariantMap &row);

// "<level>  •  Story: <story>  •  Speed: <speed> WPM", each part with its "Not set" fallback, in
// `language` ("en" or "af"); the level keeps the learner's own learning language.
QString lessonSettingsSummary(const QVariantMap &row, const QString &language = QStringLiteral("en"));

// The learner id of a tile: "slug", else "studentNumber", as text.
QString studentTileId(const QVariantMap &row);
// The number shown after "Student #: ": "studentNumber", else "slug", as text.
QString studentTileNumber(const QVariantMap &row);
// "Student #: <number>  •  <summary>", then "  •  Scheduled <slot>" when the learner is booked, in
// `language`.
QString studentTileDetailsLine(const QVariantMap &row, const QString &language = QStringLiteral("en"));

// A guardian's answer badge ("Parent: Attending · declined") in `language`, part by part; a part
// without a row (a status the service newly sends) stays as it came.
QString guardianRequestLabel(const QString &englishLabel, const QString &language);

// Whether the learner's lesson programme offers the flashed letter groups (a Ticket button).
bool studentHasTicket(const QVariantMap &row);

// The arguments the "/ticket" route opens with for this learner.
QVariantMap studentTicketArguments(const QVariantMap &row);
