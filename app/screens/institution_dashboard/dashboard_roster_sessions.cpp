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
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
        || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

QString textOr(const QString &text, const QString &fallback)
{
    return text.trimmed().isEmpty() ? fallback : text;
}
} // namespace

QString InstitutionDashboardState::rosterProfileIdForTeachingSpace(const QString &slug)
{
    static const QRegularExpression others(QStringLiteral("[^A-Za-z0-9]+"));
    const QString trimmed = slug.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("roster_time");
    QString cleaned = trimmed;
    cleaned.replace(others, QStringLiteral("_"));
    return QStringLiteral("roster_space_") + cleaned;
}

QString InstitutionDashboardState::activeRosterProfileId(const InstitutionTimetableState &state) const
{
    const std::optional<TimetableProfile> profile = rosterTimingProfile(state);
    if (profile && !profile->profileId.trimmed().isEmpty())
        return profile->profileId.trimmed();
    const QString space = activeRosterTeachingSpaceSlug(state);
    if (!space.isEmpty())
        return rosterProfileIdForTeachingSpace(space);
    return QStringLiteral("roster_time");
}

QString InstitutionDashboardState::defaultSessionCodeForSpace(const TeachingSpaceSummary &space) const
{
    QString letters;
    for (const QChar c : space.name) {
        if (isAsciiLetterOrDigit(c))
            letters.append(c);
    }
    letters = letters.toUpper().left(4);
    if (letters.isEmpty())
        letters = QStringLiteral("AUTO");
    return letters + QString::number(m_rosterSlotLength);
}

QCoro::Task<std::optional<ClassSessionSummary>> InstitutionDashboardState::ensureSessionForSlot(
    InstitutionTimetableState state, int index)
{
    if (index < 0 || index >= m_slots.size())
        co_return std::nullopt;
    QPointer<InstitutionDashboardState> self(this);
    const QDateTime day = m_selectedDay;
    const QString slot = slotTimeString(index);
    const QString scheduleSpace = activeRosterTeachingSpaceSlug(state);
    try {
        if (std::optional<ClassSessionSummary> own = rosterSessionForSlot(state, index))
            co_return own;
        const std::optional<TeachingSpaceSummary> space = rosterLinkedTeachingSpace(state);
        if (!space)
            co_return std::nullopt;
        std::optional<TimetableProfile> profile = rosterTimingProfile(state);
        const QList<ClassSessionSummary> candidates = sessionsForTeachingSpace(state, space->slug);
        std::optional<ClassSessionSummary> session;
        const QString profileSession = profile ? profile->classSessionSlug.trimmed() : QString();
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
            fields.colour = profile && !profile->classSessionColour.trimmed().isEmpty() ? profile->classSessionColour
                                                                                         : space->colour;
            fields.duration = int(m_rosterSlotLength);
            fields.language = (profile ? textOr(profile->languageKey, QStringLiteral("english"))
                                       : QStringLiteral("english"))
                                  .trimmed();
            fields.levelCode = (profile ? textOr(profile->levelCode, QStringLiteral("grade 2"))
                                        : QStringLiteral("grade 2"))
                                   .trimmed();
            fields.name = QStringLiteral("Default ") + space->name;
            fields.teachingSpaceSlug = space->slug;
            try {
                InstitutionTimetableController *controller = timetableController();
                if (!controller)
                    throw StateError(QStringLiteral("The timetable is not ready yet."));
                session = co_await withTimeLimit(controller->createClassSession(std::move(fields)),
                                                 m_options.defaultSessionCreateWait,
                                                 QStringLiteral("create default class session"));
            } catch (...) {
                qCWarning(lcRoster).noquote()
                    << QStringLiteral("⚠️ ensureSessionForSlot: failed to create default session: ")
                           + describeError(std::current_exception());
                co_return std::nullopt;
            }
            if (!self)
                co_return session;
            state = timetableState();
        }

        if (isMounted() && m_selectedDay == day && activeScheduleTeachingSpaceSlug() == scheduleSpace) {
            try {
                profile = rosterTimingProfile(state);
                QMap<QString, QString> assignments = profile ? profile->slotSessionAssignments : QMap<QString, QString>();
                assignments.remove(slot);
                assignments.insert(rosterSlotSessionAssignmentKey(day, slot), session->slug);

                TimetableProfileChanges given;
                given.startTime = profile ? profile->startTime : m_rosterStartTime;
                given.durationMinutes = profile ? profile->durationMinutes : m_rosterSlotLength;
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

QCoro::Task<> InstitutionDashboardState::refreshAttendanceResponses()
{
    if (m_attendanceLoading)
        co_return;
    m_attendanceLoading = true;
    QPointer<InstitutionDashboardState> self(this);
    const QString day = isoDate(m_selectedDay);
    try {
        const std::optional<QString> scope = co_await resolveCurrentSyncScope();
        if (!self)
            co_return;
        if (m_disposed) {
            m_attendanceLoading = false;
            co_return;
        }
        if (scope != m_attendanceScope) {
            m_attendanceResponses.clear();
            m_attendanceScope = scope;
            Q_EMIT changed();
        }
        const QList<QVariantMap> rows = co_await m_facade->getScheduleRequests(day);
        if (!self)
            co_return;
        const std::optional<QString> scopeNow = co_await resolveCurrentSyncScope();
        if (!self)
            co_return;
        if (isMounted() && selectedDayIso() == day && scopeNow == scope) {
            QList<AttendanceResponse> responses;
            responses.reserve(rows.size());
            for (const QVariantMap &row : rows)
                responses.append(AttendanceResponse::fromMap(row));
            m_attendanceResponses = responses;
            Q_EMIT changed();
        }
    } catch (...) {
        qCWarning(lcRoster).noquote() << QStringLiteral("[attendance] retaining last saved parent responses: ")
                + describeError(std::current_exception());
    }
    if (self)
        m_attendanceLoading = false;
}

InstitutionDashboardState::ScheduleRequestQuery
InstitutionDashboardState::scheduleRequestQuery(const QString &day, const QString &slot, const QVariantMap &row,
                                                const std::function<QSet<QString>(const QVariantMap &)> &aliases,
                                                const std::optional<InstitutionTimetableState> &given) const
{
    const QSet<QString> ids = aliases(row);
    int slotIndex = -1;
    for (int index = 0; index < m_slots.size(); ++index) {
        if (rosterClockLabel(m_slots.at(index)) == slot) {
            slotIndex = index;
            break;
        }
    }
    QVariantMap booking = row;
    if (slotIndex >= 0) {
        for (const QVariantMap &entry : m_slotAssignments.value(slotIndex)) {
            if (aliases(entry).intersects(ids)) {
                booking = entry;
                break;
            }
        }
    }
    const InstitutionTimetableState timetable = given ? *given : timetableState();
    QString session;
    const QString sessionKey = QStringLiteral("_rosterSessionSlug");
    // A booking that names its session, even as empty, is not matched against the timetable's.
    if (booking.contains(sessionKey))
        session = textOf(booking.value(sessionKey));
    else if (slotIndex >= 0) {
        if (const std::optional<ClassSessionSummary> summary = rosterSessionForSlot(timetable, slotIndex))
            session = summary->slug;
    }
    return {day, activeRosterTeachingSpaceSlug(timetable), session, slot, booking};
}

std::optional<AttendanceResponse> InstitutionDashboardState::scheduleRequestFor(const QString &day, const QString &slot,
                                                                                const QVariantMap &row) const
{
    const ScheduleRequestQuery query = scheduleRequestQuery(day, slot, row, &AttendanceResponse::aliases);
    return AttendanceResponse::forBooking(m_attendanceResponses, query.day, query.room, query.session, query.slot,
                                          AttendanceResponse::aliases(row) | AttendanceResponse::aliases(query.booking));
}

QWidget *InstitutionDashboardState::guardianScheduleRequestBadge(const AttendanceResponse &answer)
{
    return new GuardianScheduleRequestBadge(answer.rosterLabel(), guardianRequestKind(answer.requestType));
}

QWidget *InstitutionDashboardState::guardianScheduleRequestBadgeFor(const QString &day, const QString &slot,
                                                                    const QVariantMap &row) const
{
    const std::optional<AttendanceResponse> answer = scheduleRequestFor(day, slot, row);
    return answer ? guardianScheduleRequestBadge(*answer) : nullptr;
}

QWidget *InstitutionDashboardState::homeLessonEligibilityBadge(int fontSize)
{
    return new HomeLessonEligibilityBadge(fontSize);
}
