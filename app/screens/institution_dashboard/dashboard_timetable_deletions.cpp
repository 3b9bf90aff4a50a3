/*
 * Deletes a class session or a teaching space in a fixed order: count what refers to it, ask,
 * delete through the timetable controller, then clean up the references. Both deletions share
 * runTimetableDelete, which reports to the user whether the deletion itself failed or just the
 * cleanup after it. The schedule table is reached through one filter of franchise ids and a slug,
 * while profiles are edited as copies and saved through the roster. A failed count is taken as 0
 * and doesn't stop a deletion, but a failed schedule cleanup is thrown on so that the user hears
 * of it.
 */
#include "screens/institution_dashboard/dashboard_timetable_setup.h"

#include "screens/institution_dashboard/institution_dashboard_state.h"

#include "core/app_exception.h"
#include "core/logging.h"
#include "data/database/db_write_lock.h"
#include "features/centre/dashboard/services/institution_dashboard_facade.h"
#include "features/centre/dashboard/views/institution_dashboard_dialogs.h"

// Deleting class sessions and teaching spaces: the confirmation that names what still refers to
// them, the deletion on the node API, then the references cleared from the timetable profiles and
// the roster on this device.

namespace {
// The slug must come in trimmed, since only the profile's values are trimmed here. A profile can
// refer to a session as its own or from any of its slots.
bool profileRefersToSession(const TimetableProfile &profile, const QString &slug)
{
    if (profile.classSessionSlug.trimmed() == slug)
        return true;
    for (const QString &value : profile.slotSessionAssignments) {
        if (value.trimmed() == slug)
            return true;
    }
    return false;
}

// Returns copies, so a caller can edit and save them while the state's own profiles change.
QList<TimetableProfile> profilesReferringToSession(const InstitutionTimetableState &state, const QString &slug)
{
    QList<TimetableProfile> found;
    for (const TimetableProfile &profile : state.profiles) {
        if (profileRefersToSession(profile, slug))
            found.append(profile);
    }
    return found;
}

// "1 timetable profile", "0 timetable profiles", "3 local roster rows".
QString counted(qint64 count, const QString &noun)
{
    // The count fills %1 first, then the two-string arg fills %2 and %3 together; the suffix is
    // empty for 1 alone.
    return QStringLiteral("%1 %2%3").arg(count).arg(noun, count == 1 ? QString() : QStringLiteral("s"));
}
} // namespace

// The two functions are taken by value so that they, and the captures their tasks read, live in
// this coroutine's frame until those tasks end. Exceptions stop here and become a message, so the
// caller is not told of a failure.
QCoro::Task<> DashboardTimetableSetup::runTimetableDelete(
    QString name, std::function<QCoro::Task<>(InstitutionTimetableController &)> remove,
    std::function<QCoro::Task<>()> cleanUp, QString doneText, QString partialText)
{
    QPointer<DashboardTimetableSetup> self(this);
    bool deleted = false;
    try {
        InstitutionTimetableController *controller = m_state.timetableController();
        // Thrown inside the try, so a missing controller is reported like any other failed
        // deletion.
        if (!controller)
            throw StateError(QStringLiteral("The timetable is not ready yet."));
        co_await remove(*controller);
        // Set before anything else can fail, because the handler picks its text by it. For a space
        // named Room 1, a failure before this reads "Failed to delete Room 1: " and the error; one
        // after it reads "Deleted Room 1, but profile cleanup failed: " and the error.
        deleted = true;
        if (!self)
            co_return;
        co_await cleanUp();
        if (self && m_state.isMounted())
            m_state.showDashboardSnackBar(doneText);
    } catch (...) {
        const QString error = describeError(std::current_exception());
        if (self && m_state.isMounted()) {
            m_state.showDashboardSnackBar(deleted ? QStringLiteral("Deleted ") + name + partialText + error
                                                  : QStringLiteral("Failed to delete ") + name + QStringLiteral(": ")
                                                  + error);
        }
    }
}

QString DashboardTimetableSetup::sessionDeleteMessage(qint64 profiles, qint64 rows)
{
    QString message = QStringLiteral("This removes the session from the shared Kestrova roster. ");
    // Both counts have to be 0 for the short text. With 2 profiles and no rows the longer one
    // names both: "2 timetable profiles and 0 local roster rows".
    if (profiles == 0 && rows == 0)
        return message + QStringLiteral("This cannot be undone.");
    return message + QStringLiteral("It will also clear ") + counted(profiles, QStringLiteral("timetable profile"))
        + QStringLiteral(" and ") + counted(rows, QStringLiteral("local roster row"))
        + QStringLiteral(" that still reference it.");
}

QString DashboardTimetableSetup::teachingSpaceDeleteMessage(qint64 rows)
{
    QString message = QStringLiteral("This removes the teaching space from the shared Kestrova roster. Saved roster "
                                     "timing profiles linked to it will be cleared.");
    if (rows != 0) {
        message += QStringLiteral(" It will also remove ") + counted(rows, QStringLiteral("local roster placement"))
            + QStringLiteral(" still assigned to this space.");
    }
    return message;
}

// Prepares what the schedule statements share: the placeholders for the franchise ids, and the
// arguments with the ids first and the slug last. For ids a and b and slug s that is two
// placeholders and the arguments a, b, s, so a statement using it must compare the slug after the
// IN list.
QCoro::Task<std::optional<DashboardTimetableSetup::ScheduleSlugFilter>> DashboardTimetableSetup::scheduleSlugFilter(
    SqliteDatabase database, QStringList fallbacks, QString slug)
{
    co_await InstitutionDashboardState::ensureScheduleWriteSchema(database);
    const QStringList ids = co_await InstitutionDashboardState::resolveScheduleFranchiseIds(database, fallbacks);
    // No id means no schedule rows to look for; callers take the unset filter as nothing to do.
    if (ids.isEmpty())
        co_return std::nullopt;
    ScheduleSlugFilter filter{database, sqlPlaceholders(ids.size()), {}};
    for (const QString &id : ids)
        filter.args.append(id);
    filter.args.append(slug);
    co_return filter;
}

QCoro::Task<bool> DashboardTimetableSetup::confirmTimetableDelete(QString message, QString title)
{
    // A dashboard that is gone counts as a refusal, so nothing is deleted without an answer.
    if (!m_state.isMounted())
        co_return false;
    // Holding a share keeps the dialogs alive while the question is open, even if the state goes
    // away.
    const std::shared_ptr<InstitutionDashboardDialogs> shown = m_state.sharedDialogs();
    co_return co_await shown->confirmDestructive(title, message, QStringLiteral("Cancel"), QStringLiteral("Delete"));
}

// A column name can't be bound as an argument, so it is put into the SQL text; pass a fixed column
// name here, never input. The slug and the franchise ids are bound.
QCoro::Task<qint64> DashboardTimetableSetup::countLocalScheduleRows(QString column, QString slug, QString failure)
{
    const QString trimmed = slug.trimmed();
    // A blank slug must stop here: COALESCE turns a missing value into '', so it would count the
    // rows that have no slug at all.
    if (trimmed.isEmpty())
        co_return 0;
    const QStringList fallbacks = m_state.scheduleFranchiseIdFallbacks();
    try {
        const std::optional<ScheduleSlugFilter> filter =
            co_await scheduleSlugFilter(co_await m_state.facade().database(), fallbacks, trimmed);
        if (!filter)
            co_return 0;
        const QList<QVariantMap> rows = co_await filter->database.rawQuery(
            QStringLiteral("SELECT COUNT(*) AS count FROM schedule WHERE franchise_id IN (%1) AND COALESCE(%2, '') = ?")
                .arg(filter->in, column),
            filter->args);
        if (rows.isEmpty())
            co_return 0;
        bool ok = false;
        const qint64 count = rows.first().value(QStringLiteral("count")).toLongLong(&ok);
        // A count that can't be read as a number is taken as 0.
        co_return ok ? count : 0;
    } catch (...) {
        // The number only informs the question, so a failed lookup is logged and answered with 0
        // instead of ending the deletion.
        qCWarning(lcInstitution).noquote() << failure + describeError(std::current_exception());
    }
    co_return 0;
}

QCoro::Task<qint64> DashboardTimetableSetup::countLocalScheduleRowsForSession(QString slug)
{
    // No coroutine of its own; it passes on the task of the general count.
    return countLocalScheduleRows(QStringLiteral("class_session_slug"), std::move(slug),
                                  QStringLiteral("⚠️ class session usage lookup failed: "));
}

QCoro::Task<qint64> DashboardTimetableSetup::countLocalScheduleRowsForTeachingSpace(QString slug)
{
    return countLocalScheduleRows(QStringLiteral("teaching_space_slug"), std::move(slug),
                                  QStringLiteral("⚠️ teaching space usage lookup failed: "));
}

QCoro::Task<> DashboardTimetableSetup::deleteSession(ClassSessionSummary session)
{
    const QString slug = session.slug.trimmed();
    if (slug.isEmpty())
        co_return;
    QPointer<DashboardTimetableSetup> self(this);
    // Counted before the first wait and used for the message alone; the cleanup searches the
    // profiles afresh after the deletion.
    const qint64 profiles = profilesReferringToSession(m_state.timetableState(), slug).size();
    const qint64 rows = co_await countLocalScheduleRowsForSession(slug);
    if (!self)
        co_return;
    const bool confirmed = co_await confirmTimetableDelete(sessionDeleteMessage(profiles, rows),
                                                           QStringLiteral("Delete ") + session.name + QLatin1Char('?'));
    if (!self || !confirmed)
        co_return;
    co_await runTimetableDelete(
        session.name,
        [slug](InstitutionTimetableController &controller) { return controller.deleteClassSession(slug); },
        [self, session]() -> QCoro::Task<> {
            // runTimetableDelete tests the object right before it calls this, so the first use
            // needs no test; after the wait it does. If clearing the profiles throws, the schedule
            // rows are not touched.
            co_await self->clearDeletedSessionFromProfiles(session);
            if (self)
                co_await self->clearDeletedSessionFromLocalSchedule(session);
        },
        QStringLiteral("Deleted session ") + session.name, QStringLiteral(", but cleanup failed: "));
}

// Moves each affected profile to another session in its space, or to none. If a profile and its
// slot 1 use a1, slot 2 uses b2, and b2 is in the same space, the profile ends up with b2 as its
// session and slot 2 as its only assignment.
QCoro::Task<> DashboardTimetableSetup::clearDeletedSessionFromProfiles(ClassSessionSummary session)
{
    const QString slug = session.slug.trimmed();
    if (slug.isEmpty())
        co_return;
    QPointer<DashboardTimetableSetup> self(this);
    const QList<TimetableProfile> affected = profilesReferringToSession(m_state.timetableState(), slug);
    for (TimetableProfile profile : affected) {
        if (!self)
            co_return;
        // The replacement is looked up as the controller stands now: an earlier save may have moved it.
        const QString space = profile.teachingSpaceSlug.trimmed();
        std::optional<ClassSessionSummary> replacement;
        // The deleted session is skipped by slug, since the state may still list it; the first
        // other session in the same space is taken.
        for (const ClassSessionSummary &candidate : m_state.timetableState().classSessions) {
            if (candidate.slug.trimmed() != slug && candidate.teachingSpaceSlug.trimmed() == space) {
                replacement = candidate;
                break;
            }
        }
        if (!replacement) {
            ClassSessionSummary blank;
            blank.slug = QString();
            blank.name = QString();
            blank.code = QString();
            blank.colour = QStringLiteral("#5FBF3F");
            blank.duration = profile.durationMinutes;
            // Language and level are the profile's own, so copying them back below changes nothing
            // when there is no replacement.
            blank.language = profile.languageKey;
            blank.levelCode = profile.levelCode;
            blank.teachingSpaceSlug = profile.teachingSpaceSlug;
            replacement = blank;
        }
        // Slots that named the session lose their assignment and are not moved to the replacement.
        profile.slotSessionAssignments.removeIf([&slug](const auto &entry) { return entry.value().trimmed() == slug; });
        // A profile that used the session only in its slots keeps its own session, language and
        // level.
        if (profile.classSessionSlug.trimmed() == slug) {
            profile.classSessionSlug = replacement->slug;
            profile.classSessionName = replacement->name;
            profile.classSessionCode = replacement->code;
            profile.classSessionColour = replacement->colour;
            profile.languageKey = replacement->language;
            profile.levelCode = replacement->levelCode;
        }
        co_await m_state.roster().saveTimetableProfile(profile);
    }
}

QCoro::Task<> DashboardTimetableSetup::clearDeletedSessionFromLocalSchedule(ClassSessionSummary session)
{
    const QString slug = session.slug.trimmed();
    if (slug.isEmpty())
        co_return;
    const QStringList fallbacks = m_state.scheduleFranchiseIdFallbacks();
    try {
        const std::optional<ScheduleSlugFilter> filter =
            co_await scheduleSlugFilter(co_await m_state.facade().database(), fallbacks, slug);
        if (!filter)
            co_return;
        // The rows stay and lose only their session, unlike the rows of a deleted teaching space,
        // which are removed.
        const QString sql = QStringLiteral("UPDATE schedule SET class_session_slug = '' WHERE franchise_id IN (%1) "
                                           "AND COALESCE(class_session_slug, '') = ?")
                                .arg(filter->in);
        co_await withDbWriteLock([filter = *filter, sql](DbWriteScope) -> QCoro::Task<> {
            co_await filter.database.execute(sql, filter.args);
        });
    } catch (...) {
        qCWarning(lcInstitution).noquote() << QStringLiteral("⚠️ class session schedule cleanup failed: ")
                + describeError(std::current_exception());
        // Thrown on after logging, so that runTimetableDelete says the session was deleted but its
        // cleanup failed.
        throw;
    }
}

QCoro::Task<> DashboardTimetableSetup::deleteTeachingSpace(TeachingSpaceSummary space)
{
    const QString slug = space.slug.trimmed();
    if (slug.isEmpty())
        co_return;
    // A space that still has sessions is refused before anything is counted or asked, so no
    // session is left pointing to a deleted space.
    for (const ClassSessionSummary &session : m_state.timetableState().classSessions) {
        if (session.teachingSpaceSlug.trimmed() == slug) {
            m_state.showDashboardSnackBar(QStringLiteral("Delete the linked sessions in ") + space.name
                                          + QStringLiteral(" before deleting the teaching space."));
            co_return;
        }
    }
    QPointer<DashboardTimetableSetup> self(this);
    const qint64 rows = co_await countLocalScheduleRowsForTeachingSpace(slug);
    if (!self)
        co_return;
    const bool confirmed = co_await confirmTimetableDelete(teachingSpaceDeleteMessage(rows),
                                                           QStringLiteral("Delete ") + space.name + QLatin1Char('?'));
    if (!self || !confirmed)
        co_return;
    co_await runTimetableDelete(
        space.name, [slug](InstitutionTimetableController &controller) { return controller.deleteTeachingSpace(slug); },
        [self, space]() -> QCoro::Task<> {
            // Rows go first, then profiles, and the roster is loaded last so that it reads the
            // cleaned data. A step that throws keeps the later ones from running.
            co_await self->clearDeletedTeachingSpaceFromLocalSchedule(space);
            if (self)
                co_await self->clearDeletedTeachingSpaceFromProfiles(space);
            if (self)
                co_await self->m_state.roster().loadRoster(false);
        },
        QStringLiteral("Deleted teaching space ") + space.name, QStringLiteral(", but profile cleanup failed: "));
}

QCoro::Task<> DashboardTimetableSetup::clearDeletedTeachingSpaceFromProfiles(TeachingSpaceSummary space)
{
    const QString slug = space.slug.trimmed();
    if (slug.isEmpty())
        co_return;
    QPointer<DashboardTimetableSetup> self(this);
    // Collected before the first save, because each save waits and the state's profiles may change
    // meanwhile.
    QList<TimetableProfile> affected;
    for (const TimetableProfile &profile : m_state.timetableState().profiles) {
        if (profile.teachingSpaceSlug.trimmed() == slug)
            affected.append(profile);
    }
    for (TimetableProfile profile : affected) {
        if (!self)
            co_return;
        profile.teachingSpaceSlug = QString();
        profile.teachingSpaceName = QString();
        profile.teachingSpaceCapacity = 10;
        profile.teachingSpaceColour = QStringLiteral("#673AB7");
        // The session goes along with the space, and so do all slot assignments, whichever session
        // they name. Capacity and colours get fixed values instead of being emptied.
        profile.classSessionSlug = QString();
        profile.classSessionName = QString();
        profile.classSessionCode = QString();
        profile.classSessionColour = QStringLiteral("#5FBF3F");
        profile.slotSessionAssignments.clear();
        co_await m_state.roster().saveTimetableProfile(profile);
    }
}

QCoro::Task<> DashboardTimetableSetup::clearDeletedTeachingSpaceFromLocalSchedule(TeachingSpaceSummary space)
{
    const QString slug = space.slug.trimmed();
    if (slug.isEmpty())
        co_return;
    const QStringList fallbacks = m_state.scheduleFranchiseIdFallbacks();
    try {
        const std::optional<ScheduleSlugFilter> filter =
            co_await scheduleSlugFilter(co_await m_state.facade().database(), fallbacks, slug);
        if (!filter)
            co_return;
        // Both statements below put the franchise ids before the slug, so the same placeholders
        // and arguments serve the two.
        const QString in = filter->in;
        const QVariantList args = filter->args;
        // The markers and the rows go together: markers gone with rows kept would leave the day
        // without a roster of its own while the deleted space's rows return through recurrence.
        co_await withDbWriteLock([database = filter->database, in, args](DbWriteScope) -> QCoro::Task<> {
            // In one transaction a failure of the second statement also undoes the first.
            co_await database.transaction([in, args](SqliteTransaction transaction) -> QCoro::Task<> {
                co_await transaction.execute(
                    QStringLiteral(
                        "DELETE FROM schedule_weekly_days WHERE franchise_id IN (%1) AND teaching_space_slug = ?")
                        .arg(in),
                    args);
                co_await transaction.execute(QStringLiteral("DELETE FROM schedule WHERE franchise_id IN (%1) "
                                                            "AND COALESCE(teaching_space_slug, '') = ?")
                                                 .arg(in),
                                             args);
            });
        });
    } catch (...) {
        qCWarning(lcInstitution).noquote() << QStringLiteral("⚠️ teaching space schedule cleanup failed: ")
                + describeError(std::current_exception());
        // Thrown on so that the user sees the partial failure; the profiles then keep their link
        // to the space and the roster is not reloaded.
        throw;
    }
}
