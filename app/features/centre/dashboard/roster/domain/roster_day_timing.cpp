/*
 * Works out the slot starts of a roster day and which timetable profile and teaching space supply
 * its timing, and matches the entries of the slots with loaded learners. A profile's special
 * sessions are normalised and sorted first and then serve as the breaks that the grid is built
 * around. The learner functions share one key rule, so an entry and a learner's row meet under the
 * same text. Nothing is stored between calls; hydrateRosterAssignments changes the assignments
 * handed to it.
 */
#include "features/centre/dashboard/roster/domain/roster_day_timing.h"

#include "core/utils/json_read.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

// Seconds are not accepted here, unlike in rosterClock: "08:00:00" gives the fallback. The
// fallback is returned unchecked, so callers must pass a text they can split into hour and minute.
QString normalizeRosterStartTime(const QString &text, const QString &fallback)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,2}):(\\d{2})$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return fallback;
    const int hour = match.captured(1).toInt();
    const int minute = match.captured(2).toInt();
    if (hour > 23 || minute > 59)
        return fallback;
    return QStringLiteral("%1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
}

// Compares times as numbers, because as text "10:00" would sort before "9:30"; here they give 600
// and 570.
int specialSessionSortKey(const QString &startTime)
{
    const QStringList parts = startTime.split(QLatin1Char(':'));
    const int hour = parts.value(0).trimmed().toInt();
    const int minute = parts.size() > 1 ? parts.at(1).trimmed().toInt() : 0;
    return hour * 60 + minute;
}

QList<TimetableSpecialSession> sortSpecialSessions(const QList<TimetableSpecialSession> &sessions)
{
    QList<TimetableSpecialSession> sorted = sessions;
    // Sessions with the same minute and title keep the order they have in the profile.
    std::stable_sort(sorted.begin(), sorted.end(), [](const TimetableSpecialSession &a, const TimetableSpecialSession &b) {
        const int keyA = specialSessionSortKey(a.startTime);
        const int keyB = specialSessionSortKey(b.startTime);
        if (keyA != keyB)
            return keyA < keyB;
        return a.title.toLower() < b.title.toLower();
    });
    return sorted;
}

QList<RosterSpecialSessionAt> specialSessionsForDay(const QDate &day, const std::optional<TimetableProfile> &profile,
                                                    const QString &rosterStartTime)
{
    QList<RosterSpecialSessionAt> placed;
    if (!profile)
        return placed;
    // The session is a copy, so the normalised start time does not reach the profile.
    for (TimetableSpecialSession session : sortSpecialSessions(profile->specialSessions)) {
        session.startTime = normalizeRosterStartTime(session.startTime, rosterStartTime);
        const QStringList parts = session.startTime.split(QLatin1Char(':'));
        const QDateTime start(day, QTime(parts.value(0).toInt(), parts.value(1).toInt()));
        placed.append({session, start});
    }
    // Sorted again because a fallback can move a session: an unreadable start sorts as minute 0,
    // but is then placed at the roster's start, say 08:00, after a session at 07:30.
    // buildRosterDaySlots relies on this order.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const RosterSpecialSessionAt &a, const RosterSpecialSessionAt &b) { return a.start < b.start; });
    return placed;
}

// `startTime` must already be "HH:mm" and the breaks sorted by start. From 08:00 with 45-minute
// slots and a 15-minute break at 09:00, the first slot starts at 08:00; the next would run from
// 08:45 into the break, so the start moves to 09:00, then to 09:15, where the second slot begins.
QList<QDateTime> buildRosterDaySlots(const QDate &day, const QString &startTime, qint64 slotLengthMinutes,
                                     const QList<RosterSpecialSessionAt> &breaks)
{
    const QStringList parts = startTime.split(QLatin1Char(':'));
    QDateTime start(day, QTime(parts.value(0).toInt(), parts.value(1).toInt()));
    const QDateTime end(day, QTime(17, 0));
    // The clamp also makes the loop end: with a length of 0 the start would never move on.
    const qint64 lengthSecs = clampRosterSlotLength(slotLengthMinutes) * 60;
    QList<QDateTime> starts;
    qsizetype next = 0;
    while (start < end) {
        // Each break is used up once. One that ended before the current start is passed over
        // without pulling the start back, which also covers overlapping breaks.
        while (next < breaks.size() && breaks.at(next).start <= start) {
            const QDateTime breakEnd = breaks.at(next).start.addSecs(breaks.at(next).session.durationMinutes * 60);
            if (breakEnd > start)
                start = breakEnd;
            ++next;
        }
        // The break is not used up here. The next pass finds it at the start and moves past it, so
        // the loop advances even for a break of no length.
        if (next < breaks.size() && breaks.at(next).start < start.addSecs(lengthSecs)) {
            start = breaks.at(next).start;
            continue;
        }
        // A break may have pushed the start past the end since the loop's own test: 16:30 plus 60
        // minutes gives 17:30, and no slot may start there.
        if (start >= end)
            break;
        starts.append(start);
        start = start.addSecs(lengthSecs);
    }
    return starts;
}

qint64 clampRosterSlotLength(qint64 minutes)
{
    return std::clamp<qint64>(minutes, 5, 240);
}

std::optional<TimetableProfile> rosterTimingProfile(const InstitutionTimetableState &state)
{
    const QString space = state.activeTeachingSpaceSlug.value_or(QString()).trimmed();
    if (!space.isEmpty())
        return state.rosterProfileForSpace(space);
    if (const std::optional<TimetableProfile> active = state.activeProfile();
        active && isRosterTimingProfileId(active->profileId))
        return active;
    // The whole list is searched for this id before another roster profile is accepted, so an
    // earlier profile with a different roster id does not win.
    for (const TimetableProfile &profile : state.profiles) {
        if (profile.profileId.trimmed() == QLatin1String("roster_time"))
            return profile;
    }
    for (const TimetableProfile &profile : state.profiles) {
        if (isRosterTimingProfileId(profile.profileId))
            return profile;
    }
    return std::nullopt;
}

QString activeRosterTeachingSpaceSlug(const InstitutionTimetableState &state)
{
    const QString active = state.activeTeachingSpaceSlug.value_or(QString()).trimmed();
    if (!active.isEmpty())
        return active;
    // Reached only without an active space, so rosterTimingProfile skips its lookup by space and
    // chooses among the profiles.
    if (const std::optional<TimetableProfile> profile = rosterTimingProfile(state))
        return profile->teachingSpaceSlug.trimmed();
    return QString();
}

QString rosterIsoDate(const QDate &day)
{
    return QStringLiteral("%1-%2-%3")
        .arg(day.year(), 4, 10, QLatin1Char('0'))
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'));
}

QString rosterSlotSessionAssignmentKey(const QDate &day, const QString &slot)
{
    return rosterIsoDate(day) + QLatin1Char('|') + slot.trimmed();
}

QString rosterLearnerKey(const QVariantMap &entry)
{
    const auto slug = entry.constFind(QStringLiteral("slug"));
    // The presence of the field decides, not its content: an entry with an empty slug is not
    // looked up by its number.
    if (slug != entry.cend())
        return textOf(*slug).trimmed();
    return textOf(entry.value(QStringLiteral("studentNumber"))).trimmed();
}

bool hydrateRosterAssignments(RosterSlotAssignments &assignments, const QList<QVariantMap> &students)
{
    if (assignments.isEmpty() || students.isEmpty())
        return false;
    QHash<QString, QVariantMap> byKey;
    for (const QVariantMap &row : students) {
        const QString key = rosterLearnerKey(row);
        // When two rows have the same key, the later one replaces the earlier.
        if (!key.isEmpty())
            byKey.insert(key, row);
    }
    if (byKey.isEmpty())
        return false;
    // Tells whether the visible part changed, not whether anything was written: other fields of
    // the learner's row are merged into the entry even when the result is false.
    bool changed = false;
    const auto shown = [](const QVariantMap &entry, const QString &field) { return textOf(entry.value(field)); };
    for (auto slot = assignments.begin(); slot != assignments.end(); ++slot) {
        for (QVariantMap &entry : *slot) {
            const QString key = rosterLearnerKey(entry);
            const auto student = byKey.constFind(key);
            if (key.isEmpty() || student == byKey.cend())
                continue;
            QVariantMap hydrated = entry;
            // The learner's values win for fields both maps have; fields that only the entry has
            // are kept.
            hydrated.insert(*student);
            if (shown(entry, QStringLiteral("name")) != shown(hydrated, QStringLiteral("name"))
                || shown(entry, QStringLiteral("avatar")) != shown(hydrated, QStringLiteral("avatar")))
                changed = true;
            entry = hydrated;
        }
    }
    return changed;
}

bool rosterAssignmentsContainFallbackNames(const RosterSlotAssignments &assignments)
{
    for (const QList<QVariantMap> &entries : assignments) {
        for (const QVariantMap &entry : entries) {
            const QString key = rosterLearnerKey(entry);
            // An entry without a key is passed over, since hydrateRosterAssignments could not find
            // a learner for it either.
            if (key.isEmpty())
                continue;
            const QString name = textOf(entry.value(QStringLiteral("name"))).trimmed();
            if (name.isEmpty() || name == key)
                return true;
        }
    }
    return false;
}

QString rosterDayLabel(const QDate &day)
{
    static const char *const kWeekdays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    // Must come before the array access: an invalid date has weekday 0, which would index -1.
    if (!day.isValid())
        return QString();
    return QString::fromLatin1(kWeekdays[day.dayOfWeek() - 1]) + QStringLiteral(", ")
           + day.toString(QStringLiteral("dd/MM/yyyy"));
}
