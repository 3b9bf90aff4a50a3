#pragma once

#include "features/centre/dashboard/roster/domain/exact_roster_layout.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

#include <optional>

// The learner entries shown in each slot, by slot index.
using RosterSlotAssignments = QMap<int, QList<QVariantMap>>;

// One day view: the same slot objects, and assignments of its own.
struct RosterViewSnapshot
{
    QList<ExactRosterSlotPtr> exactSlots;
    RosterSlotAssignments slotAssignments;
};

// Day views kept in memory while the dashboard lives, so paging between days shows the last
// known view at once.
class RosterViewCache
{
public:
    void save(const QString &key, const QList<ExactRosterSlotPtr> &exactSlots, const RosterSlotAssignments &assignments);
    // A new snapshot: the same slot objects and a fresh copy of the assignments; none when
    // nothing is cached under the key.
    std::optional<RosterViewSnapshot> read(const QString &key) const;

private:
    QHash<QString, RosterViewSnapshot> m_views;
};
