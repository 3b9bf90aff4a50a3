/*
 * Turns the timetable state and the selected day into the captions and chip labels above the
 * roster, and carries a batch removal from selected slugs to roster slots. The day caption takes
 * its teaching space from the known spaces or, failing that, from the roster timing profile.
 * Selection is held in m_rosterSelection and m_rosterSelectionMode: the chip labels read both, and
 * a removal resolves the slugs to slots, asks for confirmation, removes, and then resets both
 * before emitting changed().
 */
#include "screens/institution_dashboard/dashboard_roster.h"

#include "screens/institution_dashboard/institution_dashboard_state.h"

#include "features/centre/dashboard/centre_tabs_copy.h"
#include "features/centre/dashboard/views/institution_dashboard_dialogs.h"

#include <QPointer>

// The Roster tab's texts and its batch selection: the day caption, the timetable caption, the
// header chips' labels, and removing the selected learners.

std::optional<TeachingSpaceSummary> DashboardRoster::rosterLinkedTeachingSpace(
    const InstitutionTimetableState &state) const
{
    const QString slug = m_state.activeRosterTeachingSpaceSlug(state).trimmed();
    if (slug.isEmpty())
        return std::nullopt;
    // Slugs are compared trimmed on both sides, so stray spaces in stored data do not hide a known
    // space.
    for (const TeachingSpaceSummary &space : state.dedupedTeachingSpaces()) {
        if (space.slug.trimmed() == slug)
            return space;
    }
    // The slug is set but matches no known space, so a summary is built from the timing profile. A
    // missing profile, a blank name or colour, or a capacity of zero or less falls back field by
    // field; a stored capacity of 0 becomes 10, for example.
    const std::optional<TimetableProfile> profile = InstitutionDashboardState::rosterTimingProfile(state);
    TeachingSpaceSummary made;
    made.slug = slug;
    made.name = profile && !profile->teachingSpaceName.trimmed().isEmpty() ? profile->teachingSpaceName
                                                                           : QStringLiteral("Teaching Space");
    made.capacity = profile && profile->teachingSpaceCapacity > 0 ? profile->teachingSpaceCapacity : 10;
    made.colour = profile && !profile->teachingSpaceColour.trimmed().isEmpty() ? profile->teachingSpaceColour
                                                                               : QStringLiteral("#673AB7");
    made.therapistSlug = profile ? profile->therapistSlug : QString();
    return made;
}

QString DashboardRoster::rosterDayCaption(const InstitutionTimetableState &state, const QString &language) const
{
    const QString separator = QStringLiteral(" • ");
    const std::optional<TeachingSpaceSummary> space = rosterLinkedTeachingSpace(state);
    const QString name = space ? space->name.trimmed() : QString();
    // The day's short weekday name leads its date ("Mon, 05/01/2026").
    QString day = InstitutionDashboardState::dayLabel(m_state.selectedDay());
    // Only the part before the comma goes through the copy lookup. For "Mon, 05/01/2026" the comma
    // is at 3, so "Mon" is translated and ", 05/01/2026" is put back unchanged. A label with no
    // comma, or one starting with it, is kept whole.
    const qsizetype comma = day.indexOf(QLatin1Char(','));
    if (comma > 0)
        day = CentreTabsCopy::text(day.left(comma), language) + day.mid(comma);
    QString caption = day + separator;
    // Without a space name its separator is dropped too, leaving just the day and the week.
    if (!name.isEmpty())
        caption += name + separator;
    return caption
        + CentreTabsCopy::text(QStringLiteral("roster.week"), language,
                               {{QStringLiteral("number"),
                                 QString::number(InstitutionDashboardState::weekOfYear(m_state.selectedDay()))}});
}

QStringList DashboardRoster::timetableHeaderCaption(const InstitutionTimetableState &state, const QString &language)
{
    const auto copy = [&language](const char *key, const KestrovaCopy::Values &values = {}) {
        return CentreTabsCopy::text(QLatin1String(key), language, values);
    };
    QStringList lines;
    if (state.loading)
        lines.append(copy("roster.loadingSpaces"));
    const std::optional<TimetableProfile> profile = InstitutionDashboardState::rosterTimingProfile(state);
    if (!profile)
        lines.append(copy("roster.timeHint"));
    else
        lines.append(copy("roster.time", {{QStringLiteral("start"), profile->startTime},
                                          {QStringLiteral("minutes"), QString::number(profile->durationMinutes)}}));
    return lines;
}

// The first four labels are fixed and the tail follows the selection: "select" outside selection
// mode, "done" with nothing picked, and the count plus "clear" once something is. That makes five,
// five or six labels.
QStringList DashboardRoster::timetableHeaderChipLabels(const QString &language) const
{
    const auto copy = [&language](const char *key, const KestrovaCopy::Values &values = {}) {
        return CentreTabsCopy::text(QLatin1String(key), language, values);
    };
    QStringList labels = {copy("roster.setTime"), copy("roster.spaces"), copy("roster.refresh"),
                          copy("roster.generateWeek")};
    if (!m_rosterSelectionMode) {
        labels.append(copy("roster.select"));
    } else if (m_rosterSelection.isEmpty()) {
        labels.append(copy("roster.done"));
    } else {
        labels.append(copy("roster.doneCount", {{QStringLiteral("count"), QString::number(m_rosterSelection.size())}}));
        labels.append(copy("roster.clear"));
    }
    return labels;
}

void DashboardRoster::clearRosterSelection()
{
    m_rosterSelection.clear();
    m_rosterSelectionMode = false;
    Q_EMIT m_state.changed();
}

// Pairs each selected slug with its current slot index. A slug no longer in the index is skipped,
// so the result can be shorter than the selection.
QList<DashboardRoster::SelectedRosterStudent> DashboardRoster::selectedRosterStudents() const
{
    QList<SelectedRosterStudent> selected;
    for (const QString &key : m_rosterSelection) {
        const auto found = m_state.studentSlotIndex().constFind(key);
        if (found != m_state.studentSlotIndex().constEnd())
            selected.append({*found, key});
    }
    return selected;
}

QCoro::Task<> DashboardRoster::removeSelectedRosterStudents()
{
    // The pairs are fixed before the dialog opens, so the number the user confirms is the number
    // of removals made, even if the selection changes meanwhile.
    const QList<SelectedRosterStudent> pairs = selectedRosterStudents();
    const qsizetype count = pairs.size();
    if (count == 0)
        co_return;
    const QString plural = count == 1 ? QString() : QStringLiteral("s");
    QPointer<DashboardRoster> self(this);
    // This shared pointer keeps the dialogs object alive while the coroutine waits for the answer.
    const std::shared_ptr<InstitutionDashboardDialogs> dialogs = m_state.sharedDialogs();
    const bool yes = co_await dialogs->confirm(
        QStringLiteral("Remove selected students?"),
        QStringLiteral("Remove %1 selected student%2 from this weekday\u2019s roster from the selected date onward?")
            .arg(count)
            .arg(plural),
        QStringLiteral("Cancel"), QStringLiteral("Remove"));
    // The roster may be gone by the time the dialog closes, so self is tested before m_state, a
    // member, is touched.
    if (!yes || !self || !m_state.isMounted())
        co_return;
    for (const SelectedRosterStudent &pair : pairs)
        removeStudentFromSlot(pair.slotIndex, pair.slug);
    m_rosterSelection.clear();
    m_rosterSelectionMode = false;
    Q_EMIT m_state.changed();
    m_state.showDashboardSnackBar(QStringLiteral("%1 student%2 removed from the roster").arg(count).arg(plural));
}
