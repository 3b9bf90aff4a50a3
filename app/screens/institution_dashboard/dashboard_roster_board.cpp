/*
 * Settles which class session each slot of the shown day belongs to, and builds the session view's
 * focus on that answer. Slots, exact slots and learner assignments are read from the shared
 * dashboard state, while view mode, focus and selection are kept in this object. Changes are
 * stored first and announced with changed() afterwards, so whoever redraws reads the new values.
 * Removing a learner also launches a save of the slot, and the edit in memory has to be complete
 * before that starts.
 */
#include "screens/institution_dashboard/dashboard_roster.h"

#include "screens/institution_dashboard/institution_dashboard_state.h"

#include "core/clock.h"
#include "core/error_zone.h"
#include "core/utils/json_read.h"

#include <array>

// What the roster board shows and changes: the view mode and the session focus, the slot
// running now, the learners' tones, the class session of each slot, and removing a learner.

namespace {
constexpr quint32 kEmptyKeyTone = 0xFFB0BEC5;
constexpr std::array<quint32, 8> kRosterTones = {
    0xFF8ED1FC, 0xFFA3E1CB, 0xFFF9D29D, 0xFFF5A6C7, 0xFFC7B9FF, 0xFFB8E986, 0xFFFFE29A, 0xFFA6E3FF,
};
} // namespace

quint32 DashboardRoster::toneFromKey(const QString &key)
{
    if (key.isEmpty())
        return kEmptyKeyTone;
    // The key is hashed as h * 31 + code point, kept to 31 bits, so a key gets the same tone on
    // each run. For "AB": 65, then 65 * 31 + 66 = 2081, and 2081 % 8 = 1 picks the second tone.
    quint32 h = 0;
    for (const char32_t codePoint : key.toUcs4())
        h = (h * 31 + quint32(codePoint)) & 0x7fffffffu;
    return kRosterTones.at(h % kRosterTones.size());
}

int DashboardRoster::currentSlotIndex() const
{
    const QDateTime now = Clock::now();
    for (int index = 0; index < m_state.daySlots().size(); ++index) {
        const QDateTime start = m_state.daySlots().at(index);
        // An exact slot brings its own end; a slot without one lasts the roster's common slot
        // length.
        const QDateTime end = index < m_state.exactSlots().size()
            ? m_state.exactSlots().at(index)->end
            : start.addSecs(m_state.rosterSlotLengthMinutes() * 60);
        // The end is exclusive: at 09:45 a slot from 09:00 to 09:45 is over and the one starting
        // at 09:45 is running.
        if (start <= now && now < end)
            return index;
    }
    return -1;
}

QList<ClassSessionSummary> DashboardRoster::sessionsForTeachingSpace(const InstitutionTimetableState &state,
                                                                     const QString &slug)
{
    const QString space = slug.trimmed();
    QList<ClassSessionSummary> sessions;
    // Without this, a blank slug would match the sessions that have no teaching space.
    if (space.isEmpty())
        return sessions;
    for (const ClassSessionSummary &session : state.classSessions) {
        if (session.teachingSpaceSlug.trimmed() == space)
            sessions.append(session);
    }
    return sessions;
}

std::optional<ClassSessionSummary> DashboardRoster::rosterSessionForSlot(const InstitutionTimetableState &state,
                                                                         int index) const
{
    if (index < 0 || index >= m_state.daySlots().size())
        return std::nullopt;
    auto sessionOfSlug = [&state](const QString &slug) -> std::optional<ClassSessionSummary> {
        for (const ClassSessionSummary &session : state.classSessions) {
            if (session.slug.trimmed() == slug)
                return session;
        }
        return std::nullopt;
    };
    // A slot with booked rows is asked first; the weekly assignment of the timing profile is only
    // the fallback.
    if (index < m_state.exactSlots().size() && !m_state.exactSlots().at(index)->rows.isEmpty()) {
        const ExactRosterSlot &slot = *m_state.exactSlots().at(index);
        const std::optional<ClassSessionSummary> match = sessionOfSlug(slot.sessionSlug);
        if (slot.fromZentaro()) {
            // Such a slot without a session slug has no session at all; it does not fall back to
            // the weekly assignment.
            if (slot.sessionSlug.isEmpty())
                return std::nullopt;
            const QVariantMap booking = slot.booking.value_or(QVariantMap());
            const QString bookedName = textOf(booking.value(QStringLiteral("classSessionName")));
            const QString bookedColour = textOf(booking.value(QStringLiteral("classSessionColour")));
            ClassSessionSummary built;
            built.slug = slot.sessionSlug;
            // The booking's own name and colour win over the timetable's, so the slot still shows
            // a session when the timetable does not list its slug.
            built.name = !bookedName.isEmpty() ? bookedName : match ? match->name : QStringLiteral("Scheduled session");
            built.code = match ? match->code : QString();
            built.colour = !bookedColour.isEmpty() ? bookedColour : match ? match->colour : QStringLiteral("#5FBF3F");
            built.duration = slot.start.secsTo(slot.end) / 60;
            built.language = match ? match->language : QString();
            built.levelCode = match ? match->levelCode : QString();
            built.teachingSpaceSlug = m_state.activeRosterTeachingSpaceSlug(state);
            return built;
        }
        if (match)
            return match;
    }
    const std::optional<TimetableProfile> profile = InstitutionDashboardState::rosterTimingProfile(state);
    const QString slug = recurringSlotSession(profile ? profile->slotSessionAssignments : QMap<QString, QString>(),
                                              m_state.selectedDay().date(), slotTimeString(index));
    if (slug.isEmpty())
        return std::nullopt;
    return sessionOfSlug(slug.trimmed());
}

QList<int> DashboardRoster::rosterSessionSlots(const InstitutionTimetableState &state) const
{
    QList<int> indexes;
    for (int index = 0; index < m_state.daySlots().size(); ++index) {
        if (rosterSessionForSlot(state, index))
            indexes.append(index);
    }
    return indexes;
}

void DashboardRoster::setRosterViewMode(RosterViewMode mode)
{
    if (m_rosterViewMode == mode)
        return;
    m_rosterViewMode = mode;
    Q_EMIT m_state.changed();
}

int DashboardRoster::resolvedRosterSessionFocus(const InstitutionTimetableState &state) const
{
    const QList<int> indexes = rosterSessionSlots(state);
    if (indexes.isEmpty())
        return -1;
    // A remembered slot counts only while it still has a session on the shown day.
    if (m_rosterSessionFocus && indexes.contains(*m_rosterSessionFocus))
        return *m_rosterSessionFocus;
    if (m_state.isViewingToday()) {
        const int current = currentSlotIndex();
        // When no slot is running, current is -1, which is not in the list, and the first session
        // slot is taken.
        if (indexes.contains(current))
            return current;
    }
    return indexes.first();
}

void DashboardRoster::moveRosterSessionFocus(const InstitutionTimetableState &state, int step)
{
    const QList<int> indexes = rosterSessionSlots(state);
    const int focus = resolvedRosterSessionFocus(state);
    if (focus < 0)
        return;
    // Steps through positions in the list, not slot numbers: with session slots 1, 3 and 6 and the
    // focus on 3, a step of 1 gives 6, and another stays at 6.
    const int at = std::clamp(int(indexes.indexOf(focus)) + step, 0, int(indexes.size()) - 1);
    m_rosterSessionFocus = indexes.at(at);
    Q_EMIT m_state.changed();
}

void DashboardRoster::focusCurrentRosterSession(const InstitutionTimetableState &state)
{
    const int current = currentSlotIndex();
    if (m_state.isViewingToday() && rosterSessionSlots(state).contains(current))
        m_rosterSessionFocus = current;
    else
        m_rosterSessionFocus.reset();
    Q_EMIT m_state.changed();
}

void DashboardRoster::removeStudentByDrag(const QString &key, int slot)
{
    removeStudentFromSlot(slot, key);
}

void DashboardRoster::removeStudentFromSlot(int slotIndex, const QString &key)
{
    if (slotIndex < 0 || slotIndex >= m_state.daySlots().size())
        return;
    const auto found = m_state.slotAssignments().constFind(slotIndex);
    if (found != m_state.slotAssignments().constEnd()) {
        QList<QVariantMap> kept;
        for (const QVariantMap &entry : std::as_const(*found)) {
            QString entryKey = textOf(entry.value(QStringLiteral("slug")));
            // A row without a slug is known by its student number, so key has to be formed the
            // same way to match.
            if (entryKey.isEmpty())
                entryKey = textOf(entry.value(QStringLiteral("studentNumber")));
            if (entryKey != key)
                kept.append(entry);
        }
        m_state.setSlotLearners(slotIndex, std::move(kept));
    }
    m_state.setLearnerSlot(key, std::nullopt);
    m_rosterSelection.removeAll(key);
    if (m_rosterSelection.isEmpty())
        m_rosterSelectionMode = false;
    // Tags and first learner are derived from the assignments, so they follow the edit.
    m_state.updateStudentScheduledTags();
    m_state.setFirstRosterSlug(m_state.computeFirstRosterSlug());
    Q_EMIT m_state.changed();
    // The first false turns off the save's feedback; the cloud sync stays on by default.
    ErrorZone::launch(saveSlotAssignmentsToAws(slotIndex, false), this);
}
