#pragma once

#include "features/centre/dashboard/roster/domain/roster_view_cache.h"
#include "features/centre/dashboard/timetable/institution_timetable_controller.h"
#include "features/centre/dashboard/timetable/timetable_models.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// The roster day's grid and timing, as pure functions over the timetable's values. Every day
// ends at 17:00; a slot that starts before then is kept even when it ends later.

// A special session placed on a day.
struct RosterSpecialSessionAt
{
    TimetableSpecialSession session;
    QDateTime start;
};

// "7:05" → "07:05"; anything but a valid hour and minute gives `fallback`.
QString normalizeRosterStartTime(const QString &text, const QString &fallback);
// Minute of the day of a start text; unreadable parts count 0.
int specialSessionSortKey(const QString &startTime);
// By start minute, then title without case.
QList<TimetableSpecialSession> sortSpecialSessions(const QList<TimetableSpecialSession> &sessions);
// The profile's special sessions on the day, sorted by start; an unreadable start falls back to
// `rosterStartTime`.
QList<RosterSpecialSessionAt> specialSessionsForDay(const QDate &day, const std::optional<TimetableProfile> &profile,
                                                    const QString &rosterStartTime);
// Slot starts from `startTime` every `slotLengthMinutes` until 17:00, skipping the breaks: a
// break covering the start moves it to the break's end, a break that begins inside the next slot
// moves the start to the break (the time before it stays without a slot).
QList<QDateTime> buildRosterDaySlots(const QDate &day, const QString &startTime, qint64 slotLengthMinutes,
                                     const QList<RosterSpecialSessionAt> &breaks);
// The profile's slot length, clamped to 5..240 minutes.
qint64 clampRosterSlotLength(qint64 minutes);

// The roster timing profile of the timetable: the active space's own one (even when it has
// none), else the active profile when it is a roster one, else "roster_time", else any roster one.
std::optional<TimetableProfile> rosterTimingProfile(const InstitutionTimetableState &state);
// The teaching space the roster shows: the active one, else the roster timing profile's; "" for none.
QString activeRosterTeachingSpaceSlug(const InstitutionTimetableState &state);

// yyyy-MM-dd with the year padded to four digits.
QString rosterIsoDate(const QDate &day);
// "Mon, 05/01/2026": the English weekday's short name, then the date as dd/MM/yyyy; empty for an
// invalid date.
QString rosterDayLabel(const QDate &day);
// "yyyy-MM-dd|<slot>".
QString rosterSlotSessionAssignmentKey(const QDate &day, const QString &slot);

// The trimmed "slug" of an entry or learner row, else its "studentNumber".
QString rosterLearnerKey(const QVariantMap &entry);
// Replaces each entry of a loaded learner by the entry overwritten with the learner's row; true
// when a shown name or avatar changed.
bool hydrateRosterAssignments(RosterSlotAssignments &assignments, const QList<QVariantMap> &students);
// Whether an entry shows its key, or nothing, for a name.
bool rosterAssignmentsContainFallbackNames(const RosterSlotAssignments &assignments);
