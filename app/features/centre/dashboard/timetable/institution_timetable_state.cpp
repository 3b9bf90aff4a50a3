/*
 * Derives what the dashboard shows from one snapshot of the timetable, without altering that
 * snapshot. Changes go through copyWith, which returns a new state, while the lookups compare ids
 * and slugs trimmed, so stray spaces in a record do not break a match. Both the state and the free
 * functions at the end merge records by slug in the same way.
 */
#include "features/centre/dashboard/timetable/institution_timetable_controller.h"

#include "features/centre/dashboard/timetable/timetable_record_lists.h"

using namespace timetable_controller_detail;

// ---- State ----

InstitutionTimetableState InstitutionTimetableState::copyWith(const InstitutionTimetableStateChanges &changes) const
{
    InstitutionTimetableState next = *this;
    next.loading = changes.loading.value_or(loading);
    if (changes.profiles)
        next.profiles = *changes.profiles;
    if (changes.activeProfileId)
        next.activeProfileId = changes.activeProfileId;
    if (changes.therapists)
        next.therapists = *changes.therapists;
    if (changes.teachingSpaces)
        next.teachingSpaces = *changes.teachingSpaces;
    if (changes.classSessions)
        next.classSessions = *changes.classSessions;
    if (changes.activeTeachingSpaceSlug)
        next.activeTeachingSpaceSlug = changes.activeTeachingSpaceSlug;
    // An unset slug in the changes means "keep", so emptying the field needs this flag. The active
    // profile id has no such flag and can only be replaced.
    if (changes.clearActiveTeachingSpaceSlug)
        next.activeTeachingSpaceSlug.reset();
    return next;
}

std::optional<TimetableProfile> InstitutionTimetableState::activeProfile() const
{
    if (profiles.isEmpty())
        return std::nullopt;
    const QString id = activeProfileId.value_or(QString()).trimmed();
    if (!id.isEmpty()) {
        for (const TimetableProfile &profile : profiles) {
            if (profile.profileId.trimmed() == id)
                return profile;
        }
    }
    // Reached for a blank id and also for one that is no longer in the list, so a stale id still
    // shows a profile.
    return profiles.first();
}

std::optional<TimetableProfile> InstitutionTimetableState::rosterProfileForSpace(const QString &slug) const
{
    const QString space = slug.trimmed();
    if (space.isEmpty())
        return std::nullopt;
    for (const TimetableProfile &profile : profiles) {
        // A profile of another kind can carry the same space slug, hence the second test. The
        // first match in list order wins.
        if (profile.teachingSpaceSlug.trimmed() == space && isRosterTimingProfileId(profile.profileId))
            return profile;
    }
    return std::nullopt;
}

QList<TeachingSpaceSummary> InstitutionTimetableState::dedupedTeachingSpaces() const
{
    return dedupeBySlug(teachingSpaces);
}

QList<ClassSessionSummary> InstitutionTimetableState::sessionsForActiveTeachingSpace() const
{
    // Merging comes before narrowing. If slug "a" is listed in space X and later in space Y, only
    // the Y record survives, and X no longer shows the session; narrowing first would bring the
    // outdated X record back.
    QList<ClassSessionSummary> sessions = dedupeBySlug(classSessions);
    const QString active = activeTeachingSpaceSlug.value_or(QString()).trimmed();
    if (!active.isEmpty())
        sessions.removeIf([&](const ClassSessionSummary &s) { return s.teachingSpaceSlug.trimmed() != active; });
    return sessions;
}

bool isRosterTimingProfileId(const QString &profileId)
{
    const QString id = profileId.trimmed();
    // "roster_time" must match whole, so "roster_time_2" is refused, while any text may follow
    // "roster_space_".
    return id == QLatin1String("roster_time") || id.startsWith(QLatin1String("roster_space_"));
}

QList<ClassSessionSummary> dedupeClassSessions(const QList<ClassSessionSummary> &sessions)
{
    return dedupeBySlug(sessions);
}

QList<TeachingSpaceSummary> dedupeTeachingSpaces(const QList<TeachingSpaceSummary> &spaces)
{
    return dedupeBySlug(spaces);
}
