/*
 * Stores day views by key and hands them out again, copying the assignments on the way in and on
 * the way out. Edits to a board therefore do not change the stored view, nor the other way round.
 */
#include "features/centre/dashboard/roster/domain/roster_view_cache.h"

namespace {

// New lists and maps throughout, so neither side's later edits reach the other.
RosterSlotAssignments deepCopy(const RosterSlotAssignments &assignments)
{
    RosterSlotAssignments copy;
    for (auto it = assignments.cbegin(); it != assignments.cend(); ++it) {
        QList<QVariantMap> entries;
        entries.reserve(it.value().size());
        for (const QVariantMap &entry : it.value()) {
            QVariantMap own = entry;
            // Qt's maps share their data until written to; detaching separates them at once.
            own.detach();
            entries.append(own);
        }
        copy.insert(it.key(), entries);
    }
    return copy;
}

} // namespace

void RosterViewCache::save(const QString &key, const QList<ExactRosterSlotPtr> &exactSlots,
                           const RosterSlotAssignments &assignments)
{
    // An earlier view under the same key is replaced.
    m_views.insert(key, RosterViewSnapshot{exactSlots, deepCopy(assignments)});
}

std::optional<RosterViewSnapshot> RosterViewCache::read(const QString &key) const
{
    const auto found = m_views.constFind(key);
    if (found == m_views.cend())
        return std::nullopt;
    return RosterViewSnapshot{found->exactSlots, deepCopy(found->slotAssignments)};
}
