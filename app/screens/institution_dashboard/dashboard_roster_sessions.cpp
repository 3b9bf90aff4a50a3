/*
 * Finds the class session a roster slot belongs to, making one when the linked space has none, and
 * matches guardians' replies to bookings. ensureSessionForSlot tries the slot's own session, then
 * the profile's, then the space's first, and creates one last; it then records the choice in the
 * timing profile and applies that profile. refreshAttendanceResponses fills the reply list that
 * scheduleRequestFor searches with the key built by scheduleRequestQuery. The coroutines hold a
 * QPointer and test it after suspending, because the roster can be destroyed while they wait.
 */
#include "screens/institution_dashboard/dashboard_roster.h"

#include "screens/institution_dashboard/institution_dashboard_state.h"

#include "core/app_exception.h"
#include "core/async.h"
#include "core/logging.h"
#include "backend/session/sync_scope.h"
#include "features/centre/dashboard/roster/domain/exact_roster_layout.h"
#include "features/centre/dashboard/services/institution_dashboard_facade.h"
#include "features/centre/dashboard/views/attendance_badges.h"
#include "core/utils/json_read.h"

#include <QPointer>
#include <QRegularExpression>

// The class session of a saved slot (made for its space when it has none), the guardians'
// attendance replies of the selected day and the badges learner rows show for them.

namespace {
bool isAsciiLetterOrDigit(QChar c)
{
    // Explicit ranges keep accented and non-Latin letters out, which QChar::isLetterOrNumber would
    // accept.
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
        || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

QString textOr(const QString &text, const QString &fallback)
{
    // Only the test is trimmed: " french " comes back with its spaces, so a caller that needs
    // clean text trims the result.
    return text.trimmed().isEmpty() ? fallback : text;
}
} // namespace

QString DashboardRoster::rosterProfileIdForTeachingSpace(const QString &slug)
{
    // The + makes a whole run of other characters one underscore, so "Room 2 / B" becomes
    // "roster_space_Room_2_B". Letter case is kept.
    static const QRegularExpression others(QStringLiteral("[^A-Za-z0-9]+"));
    const QString trimmed = slug.trimmed();
    // A blank slug gets the same id that activeRosterProfileId uses when no space is active.
    if (trimmed.isEmpty())
        return QStringLiteral("roster_time");
    QString cleaned = trimmed;
    cleaned.replace(others, QStringLiteral("_"));
    return QStringLiteral("roster_space_") + cleaned;
}

QString DashboardRoster::activeRosterProfileId(const InstitutionTimetableState &state) const
{
    // An existing profile's id comes first, so a save built on it keeps that id instead of
    // deriving a new one from the space.
    const std::optional<TimetableProfile> profile = InstitutionDashboardState::rosterTimingProfile(state);
    if (profile && !profile->profileId.trimmed().isEmpty())
        return profile->profileId.trimmed();
    const QString space = m_state.activeRosterTeachingSpaceSlug(state);
    if (!space.isEmpty())
        return rosterProfileIdForTeachingSpace(space);
    return QStringLiteral("roster_time");
}

QString DashboardRoster::defaultSessionCodeForSpace(const TeachingSpaceSummary &space) const
{
    // With 45-minute slots, "Room 12" is filtered to "Room12", cut to "ROOM" and returned as
    // "ROOM45". A name without ASCII letters or digits gives "AUTO45".
    QString letters;
    for (const QChar c : space.name) {
        if (isAsciiLetterOrDigit(c))
            letters.append(c);
    }
    letters = letters.toUpper().left(4);
    if (letters.isEmpty())
        letters = QStringLiteral("AUTO");
    return letters + QString::number(m_state.rosterSlotLengthMinutes());
}

QCoro::Task<std::optional<ClassSessionSummary>> DashboardRoster::ensureSessionForSlot(InstitutionTimetableState state,
                                                                                      int index)
{
    if (index < 0 || index >= m_state.daySlots().size())
        co_return std::nullopt;
    QPointer<DashboardRoster> self(this);
    // Day, slot text and space are taken before anything suspends. They describe the slot that was
    // asked about, and the check before the mapping is saved compares them with what is then on
    // screen.
    const QDateTime day = m_state.selectedDay();
    const QString slot = slotTimeString(index);
    const QString scheduleSpace = m_state.activeRosterTeachingSpaceSlug(state);
    try {
        // A slot that already resolves to a session returns here, and the profile is not written.
        if (std::optional<ClassSessionSummary> own = rosterSessionForSlot(state, index))
            co_return own;
        const std::optional<TeachingSpaceSummary> space = rosterLinkedTeachingSpace(state);
        if (!space)
            co_return std::nullopt;
        std::optional<TimetableProfile> profile = InstitutionDashboardState::rosterTimingProfile(state);
        const QList<ClassSessionSummary> candidates = sessionsForTeachingSpace(state, space->slug);
        std::optional<ClassSessionSummary> session;
        const QString profileSession = profile ? profile->classSessionSlug.trimmed() : QString();
        // The profile's session counts only if it is among the linked space's own sessions; a slug
        // pointing elsewhere falls through to the first candidate.
        if (!profileSession.isEmpty()) {
            for (const ClassSessionSummary &candidate : candidates) {
                if (candidate.slug.trimmed() == profileSession) {
                    session = candidate;
                    break;
                }
            }
        }
        if (!session && !candidates.isEmpty())
            session = candidates.first();

        if (!session) {
            ClassSessionFields fields;
            fields.code = defaultSessionCodeForSpace(*space);
            // The profile's colour wins unless it is blank, in which case the new session takes
            // the space's.
            fields.colour = profile && !profile->classSessionColour.trimmed().isEmpty() ? profile->classSessionColour
                                                                                         : space->colour;
            fields.duration = int(m_state.rosterSlotLengthMinutes());
            // textOr returns its text untrimmed, hence the trim around the whole choice.
            fields.language = (profile ? textOr(profile->languageKey, QStringLiteral("english"))
                                       : QStringLiteral("english"))
                                  .trimmed();
            fields.levelCode = (profile ? textOr(profile->levelCode, QStringLiteral("grade 2"))
                                        : QStringLiteral("grade 2"))
                                   .trimmed();
            fields.name = QStringLiteral("Default ") + space->name;
            fields.teachingSpaceSlug = space->slug;
            // A creation that fails, times out or finds no controller is logged here and gives
            // nullopt, so the code below can rely on session holding a value.
            try {
                InstitutionTimetableController *controller = m_state.timetableController();
                if (!controller)
                    throw StateError(QStringLiteral("The timetable is not ready yet."));
                session = co_await withTimeLimit(controller->createClassSession(std::move(fields)),
                                                 m_state.options().defaultSessionCreateWait,
                                                 QStringLiteral("create default class session"));
            } catch (...) {
                qCWarning(lcRoster).noquote()
                    << QStringLiteral("⚠️ ensureSessionForSlot: failed to create default session: ")
                           + describeError(std::current_exception());
                co_return std::nullopt;
            }
            // The session exists even if the roster has gone, so it is still returned; only the
            // mapping is skipped, since that needs members.
            if (!self)
                co_return session;
            // The state passed in predates the new session, so the profile is rebuilt from the
            // timetable as it is now.
            state = m_state.timetableState();
        }

        // Creating a session takes time, and the user may have changed day or space meanwhile. The
        // mapping is then left unsaved, but the session is still returned.
        if (m_state.isMounted() && m_state.selectedDay() == day && activeScheduleTeachingSpaceSlug() == scheduleSpace) {
            try {
                profile = InstitutionDashboardState::rosterTimingProfile(state);
                QMap<QString, QString> assignments = profile ? profile->slotSessionAssignments : QMap<QString, QString>();
                // An entry under the clock text alone is replaced by one keyed by day and slot,
                // which ties the choice to this day.
                assignments.remove(slot);
                assignments.insert(rosterSlotSessionAssignmentKey(day, slot), session->slug);

                // Timing, special sessions and space details carry over from the profile, with the
                // roster's or the space's values filling in when there is none. The session fields
                // come from the chosen session.
                TimetableProfileChanges given;
                given.startTime = profile ? profile->startTime : m_state.rosterStartTime();
                given.durationMinutes = profile ? profile->durationMinutes : m_state.rosterSlotLengthMinutes();
                if (profile)
                    given.specialSessions = profile->specialSessions;
                given.classSessionColour = session->colour;
                given.teachingSpaceSlug = profile ? textOr(profile->teachingSpaceSlug.trimmed(), space->slug) : space->slug;
                given.teachingSpaceName = profile ? textOr(profile->teachingSpaceName.trimmed(), space->name) : space->name;
                given.teachingSpaceCapacity = profile ? profile->teachingSpaceCapacity : space->capacity;
                given.teachingSpaceColour =
                    profile ? textOr(profile->teachingSpaceColour.trimmed(), space->colour) : space->colour;
                given.therapistSlug = profile ? profile->therapistSlug : space->therapistSlug;
                given.classSessionSlug = session->slug;
                given.classSessionName = session->name;
                given.classSessionCode = session->code;
                given.languageKey = session->language;
                given.levelCode = session->levelCode;
                given.slotSessionAssignments = assignments;
                const TimetableProfile saved =
                    co_await saveTimetableProfile(profileForSaving(state, activeRosterProfileId(state), given));
                if (self)
                    co_await applyRosterTimingFromProfile(saved, false);
            } catch (...) {
                // Failing to store the mapping does not lose the session: control continues to the
                // return below.
                qCWarning(lcRoster).noquote() << QStringLiteral("⚠️ ensureSessionForSlot: failed to persist mapping: ")
                        + describeError(std::current_exception());
            }
        }
        co_return session;
    } catch (...) {
        qCWarning(lcRoster).noquote() << QStringLiteral("⚠️ ensureSessionForSlot: ")
                + describeError(std::current_exception());
    }
    co_return std::nullopt;
}

QCoro::Task<> DashboardRoster::refreshAttendanceResponses()
{
    // One load runs at a time; a call made during a load returns at once without waiting for it.
    if (m_attendanceLoading)
        co_return;
    m_attendanceLoading = true;
    QPointer<DashboardRoster> self(this);
    const QString day = InstitutionDashboardState::isoDate(m_state.selectedDay());
    try {
        const std::optional<QString> scope = co_await resolveCurrentSyncScope();
        if (!self)
            co_return;
        // This return bypasses the reset at the end of the method, so the flag is cleared here.
        // Left set, it would block later refreshes.
        if (m_state.isDisposed()) {
            m_attendanceLoading = false;
            co_return;
        }
        // Replies held for another scope are dropped before the request starts, so they are not
        // shown while the new rows load.
        if (scope != m_attendanceScope) {
            m_attendanceResponses.clear();
            m_attendanceScope = scope;
            Q_EMIT m_state.changed();
        }
        const QList<QVariantMap> rows = co_await m_state.facade().getScheduleRequests(day);
        if (!self)
            co_return;
        // The scope is resolved again because it may have changed during the request. Rows are
        // accepted only if scope and day both still match.
        const std::optional<QString> scopeNow = co_await resolveCurrentSyncScope();
        if (!self)
            co_return;
        if (m_state.isMounted() && selectedDayIso() == day && scopeNow == scope) {
            // The list is built aside and assigned whole, so an exception while reading a row
            // leaves the earlier replies in place.
            QList<AttendanceResponse> responses;
            responses.reserve(rows.size());
            for (const QVariantMap &row : rows)
                responses.append(AttendanceResponse::fromMap(row));
            m_attendanceResponses = responses;
            Q_EMIT m_state.changed();
        }
    } catch (...) {
        qCWarning(lcRoster).noquote() << QStringLiteral("[attendance] retaining last saved parent responses: ")
                + describeError(std::current_exception());
    }
    if (self)
        m_attendanceLoading = false;
}

DashboardRoster::ScheduleRequestQuery DashboardRoster::scheduleRequestQuery(
    const QString &day, const QString &slot, const QVariantMap &row,
    const std::function<QSet<QString>(const QVariantMap &)> &aliases,
    const std::optional<InstitutionTimetableState> &given) const
{
    // Builds the key for finding a reply. The slot is matched by its clock label, and the row is
    // swapped for the slot's own entry when the two share an alias, because that entry may name
    // its session. Without a matching slot, the row itself serves as the booking and the session
    // can come only from it.
    const QSet<QString> ids = aliases(row);
    int slotIndex = -1;
    for (int index = 0; index < m_state.daySlots().size(); ++index) {
        if (rosterClockLabel(m_state.daySlots().at(index)) == slot) {
            slotIndex = index;
            break;
        }
    }
    QVariantMap booking = row;
    if (slotIndex >= 0) {
        for (const QVariantMap &entry : m_state.slotAssignments().value(slotIndex)) {
            if (aliases(entry).intersects(ids)) {
                booking = entry;
                break;
            }
        }
    }
    const InstitutionTimetableState timetable = given ? *given : m_state.timetableState();
    QString session;
    const QString sessionKey = QStringLiteral("_rosterSessionSlug");
    // A booking that names its session, even as empty, is not matched against the timetable's.
    if (booking.contains(sessionKey))
        session = textOf(booking.value(sessionKey));
    else if (slotIndex >= 0) {
        if (const std::optional<ClassSessionSummary> summary = rosterSessionForSlot(timetable, slotIndex))
            session = summary->slug;
    }
    return {day, m_state.activeRosterTeachingSpaceSlug(timetable), session, slot, booking};
}

std::optional<AttendanceResponse> DashboardRoster::scheduleRequestFor(const QString &day, const QString &slot,
                                                                      const QVariantMap &row) const
{
    const ScheduleRequestQuery query = scheduleRequestQuery(day, slot, row, &AttendanceResponse::aliases);
    // The row and the booking may identify the learner by different aliases, so a reply can match
    // through either set.
    return AttendanceResponse::forBooking(m_attendanceResponses, query.day, query.room, query.session, query.slot,
                                          AttendanceResponse::aliases(row) | AttendanceResponse::aliases(query.booking));
}

QWidget *DashboardRoster::guardianScheduleRequestBadge(const AttendanceResponse &answer)
{
    // No parent is passed, so the caller has to place the badge in a layout or give it one.
    return new GuardianScheduleRequestBadge(answer.rosterLabel(), guardianRequestKind(answer.requestType));
}

QWidget *DashboardRoster::guardianScheduleRequestBadgeFor(const QString &day, const QString &slot,
                                                          const QVariantMap &row) const
{
    // Gives nullptr when no reply matches, so callers must test the result before adding it.
    const std::optional<AttendanceResponse> answer = scheduleRequestFor(day, slot, row);
    return answer ? guardianScheduleRequestBadge(*answer) : nullptr;
}

QWidget *DashboardRoster::homeLessonEligibilityBadge(int fontSize)
{
    return new HomeLessonEligibilityBadge(fontSize);
}
