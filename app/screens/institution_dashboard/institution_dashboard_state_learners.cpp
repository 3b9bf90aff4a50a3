/*
 * Reads, merges and compares learner rows whose values may come as booleans, numbers or text, and
 * carries the learners over into the roster. Hydrating fills the slot assignments from m_students,
 * after which the scheduled tags and the first roster slug are worked out and changed() is
 * emitted. A roster reload after a learner load is queued, delayed and held to one at a time by
 * m_rosterRefreshQueued.
 */
#include "screens/institution_dashboard/institution_dashboard_state.h"

#include "core/error_zone.h"
#include "backend/session/root_scope.h"
#include "backend/session/session_notifier.h"
#include "data/database/db_values.h"
#include "features/centre/dashboard/services/clean_slug.h"
#include "core/utils/json_read.h"

#include <qcoro/qcorotimer.h>

// The centre's learners as the dashboard state holds them for every tab: the row rules the learner
// lists share, what the roster takes from the learners, and the signed-in user's slug.

namespace {
// Keys for which mergeStudentRows lets a filled value of the first row survive a blank one in the
// second.
const QStringList kLessonProfileKeys{
    "avatar", "narration_enabled", "narration_language", "preferred_wpm", "learning_language",
    "online_language", "online_level", "online_story", "online_story_label", "online_reading_speed",
    "online_reading_method", "online_spelling_speed", "online_percep_reading", "online_percep_reading_speed",
    "online_percep_reading_method", "online_percep_spelling", "online_percep_spelling_speed",
    "online_percep_spelling_adv", "online_percep_spelling_adv_speed", "online_ticket_group", "online_ticket_speed",
    "online_ticket_type", "online_ticket_selected", "online_columns", "online_percep_columns",
};
// Keys read purely as yes or no. They are tried before the list below, and the first readable one
// decides.
const QStringList kGuardianFlagKeys{
    "online_selected",    "online_selected_flag",     "is_online_selected",       "selected_online",
    "online_is_selected", "guardian_online_selected", "guardian_selected_online",
};
// These may hold either a yes/no value or the slug of the selected learner, so their readers try
// coerceBool first and take other text as a slug.
const QStringList kGuardianSelectedKeys{
    "online_selected_student", "online_selected_student_slug", "selected_online_student",
    "selected_online_student_slug", "selected_student_slug", "guardian_selected_student",
};

// Zero and false are values here, not blanks.
bool isBlankValue(const QVariant &value)
{
    if (dbvalues::isNone(value))
        return true;
    return value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty();
}
} // namespace

// The first key with a value decides, even when its text trims to nothing; the later keys serve
// rows where it is absent or null.
QString InstitutionDashboardState::studentSlug(const QVariantMap &row)
{
    for (const QString &key : {QStringLiteral("slug"), QStringLiteral("student_slug"), QStringLiteral("studentNumber")}) {
        const QVariant value = row.value(key);
        if (!dbvalues::isNone(value))
            return textOf(value).trimmed();
    }
    return QString();
}

// Has three outcomes, and the empty one means "not a yes/no value", which the guardian lookups
// rely on to recognise a slug. Numbers are true unless zero, so the number 2 is true, but the text
// "2" is in neither list and gives nothing.
std::optional<bool> InstitutionDashboardState::coerceBool(const QVariant &value)
{
    if (dbvalues::isNone(value))
        return std::nullopt;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::UInt
        || value.typeId() == QMetaType::ULongLong || value.typeId() == QMetaType::Double)
        return value.toDouble() != 0.0;
    const QString text = textOf(value).trimmed().toLower();
    static const QStringList yes{"1", "true", "yes", "y", "selected", "online"};
    static const QStringList no{"0", "false", "no", "n", "unselected", "offline"};
    if (yes.contains(text))
        return true;
    if (no.contains(text))
        return false;
    return std::nullopt;
}

// The second row wins, blanks included, except for the lesson profile keys. With online_level "3"
// in the first row and "" in the second the result is "3"; a key outside that list would become
// "".
QVariantMap InstitutionDashboardState::mergeStudentRows(const QVariantMap &first, const QVariantMap &second)
{
    QVariantMap merged = first;
    for (auto it = second.constBegin(); it != second.constEnd(); ++it)
        merged.insert(it.key(), it.value());
    for (const QString &key : kLessonProfileKeys) {
        if (second.contains(key) && !isBlankValue(second.value(key)))
            continue;
        const QVariant kept = first.value(key);
        if (dbvalues::isNone(kept))
            continue;
        if (kept.typeId() != QMetaType::QString || !kept.toString().trimmed().isEmpty())
            merged.insert(key, kept);
    }
    return merged;
}

// Tells whether the row marks this learner as the guardian's choice; empty when no key settles it,
// which leaves the default to the caller.
std::optional<bool> InstitutionDashboardState::guardianSelectionFlag(const QVariantMap &row, const QString &slug)
{
    for (const QString &key : kGuardianFlagKeys) {
        if (!row.contains(key))
            continue;
        if (const std::optional<bool> flag = coerceBool(row.value(key)))
            return flag;
    }
    for (const QString &key : kGuardianSelectedKeys) {
        if (!row.contains(key))
            continue;
        const QVariant value = row.value(key);
        if (const std::optional<bool> flag = coerceBool(value))
            return flag;
        const QString named = textOf(value).trimmed();
        // A name can be compared when both sides have text; otherwise the next key is tried.
        if (!named.isEmpty() && !slug.isEmpty())
            return named.compare(slug, Qt::CaseInsensitive) == 0;
    }
    return std::nullopt;
}

// Finds whose slug the row names as selected. Text such as "s7" is returned itself, a yes means
// the row's own learner, and a no moves on to the next key.
std::optional<QString> InstitutionDashboardState::guardianSelectedSlugFromRow(const QVariantMap &row)
{
    for (const QString &key : kGuardianSelectedKeys) {
        const QVariant value = row.value(key);
        if (dbvalues::isNone(value))
            continue;
        const std::optional<bool> flag = coerceBool(value);
        if (!flag) {
            const QString named = textOf(value).trimmed();
            if (!named.isEmpty())
                return named;
        } else if (*flag) {
            QVariant own = row.value(QStringLiteral("student_slug"));
            if (dbvalues::isNone(own))
                own = row.value(QStringLiteral("slug"));
            const QString slug = textOf(own).trimmed();
            if (!slug.isEmpty())
                return slug;
        }
    }
    return std::nullopt;
}

// Null rows are left out. The returned flag decides in hydrateRosterWithStudents whether anything
// is recomputed.
bool InstitutionDashboardState::hydrateSlotAssignmentsWithStudents()
{
    QList<QVariantMap> rows;
    rows.reserve(m_students.size());
    for (const StudentRow &row : std::as_const(m_students)) {
        if (row)
            rows.append(*row);
    }
    return hydrateRosterAssignments(m_slotAssignments, rows);
}

// Edits the learner rows in place. With three slots, index 2 gets the label of the last slot;
// index 3, or no index at all, removes the tag, so that an unscheduled learner does not keep an
// old one.
void InstitutionDashboardState::updateStudentScheduledTags()
{
    for (const StudentRow &row : std::as_const(m_students)) {
        if (!row)
            continue;
        QString key = textOf(row->value(QStringLiteral("slug")));
        if (key.isEmpty())
            key = textOf(row->value(QStringLiteral("studentNumber")));
        const auto found = key.isEmpty() ? m_studentSlotIndex.constEnd() : m_studentSlotIndex.constFind(key);
        if (found != m_studentSlotIndex.constEnd() && *found >= 0 && *found < m_slots.size())
            row->insert(QStringLiteral("scheduledSlot"), rosterClockLabel(m_slots.at(*found)));
        else
            row->remove(QStringLiteral("scheduledSlot"));
    }
}

void InstitutionDashboardState::hydrateRosterWithStudents()
{
    // The signal comes last, so listeners find the tags and the first slug already matching the
    // new assignments.
    if (hydrateSlotAssignmentsWithStudents() && isMounted()) {
        updateStudentScheduledTags();
        m_firstRosterSlug = computeFirstRosterSlug();
        Q_EMIT changed();
    }
}

std::optional<QString> InstitutionDashboardState::computeFirstRosterSlug() const
{
    // Only the first learner of each slot counts: the tour points at a slot's first pill.
    for (auto it = m_slotAssignments.constBegin(); it != m_slotAssignments.constEnd(); ++it) {
        // An empty slot is passed over, as is one whose first learner has neither slug nor number.
        if (it->isEmpty())
            continue;
        const QVariantMap &first = it->first();
        QString key = textOf(first.value(QStringLiteral("slug")));
        if (key.isEmpty())
            key = textOf(first.value(QStringLiteral("studentNumber")));
        if (!key.isEmpty())
            return key;
    }
    return std::nullopt;
}

QString InstitutionDashboardState::cleanSlug(const QString &text) const
{
    // The leading :: is needed: without it the member function would call itself.
    return ::cleanSlug(text);
}

QString InstitutionDashboardState::currentUserSlug() const
{
    RootScope *scope = RootScope::current();
    return scope ? cleanSlug(scope->sessionNotifierProvider().state().userSlug) : QString();
}

void InstitutionDashboardState::queueRosterRefreshAfterStudents()
{
    // Requests made while one is waiting or reloading are absorbed by it.
    if (m_rosterRefreshQueued)
        return;
    m_rosterRefreshQueued = true;
    // Not afterFrame(): the flag must also be cleared when the dashboard is found gone.
    QMetaObject::invokeMethod(
        this, [this] { ErrorZone::launch(reloadRosterAfterStudents(), this); }, Qt::QueuedConnection);
}

QCoro::Task<> InstitutionDashboardState::reloadRosterAfterStudents()
{
    QPointer<InstitutionDashboardState> self(this);
    // The flag stays set through this delay, so a burst of learner loads ends in one reload.
    co_await QCoro::sleepFor(m_options.rosterRefreshDelay);
    if (!self)
        co_return;
    if (!isMounted()) {
        m_rosterRefreshQueued = false;
        co_return;
    }
    try {
        // A reload function in the options takes the place of the roster's own.
        if (m_options.rosterReloadAfterStudents)
            co_await m_options.rosterReloadAfterStudents();
        else
            co_await m_roster->loadRoster(true, false);
    } catch (...) {
        // The failure is the reload's own; it goes on to the error zone.
        if (self)
            m_rosterRefreshQueued = false;
        throw;
    }
    // Cleared on every path where the object still exists; a flag left set would block all later
    // refreshes.
    if (self)
        m_rosterRefreshQueued = false;
}
