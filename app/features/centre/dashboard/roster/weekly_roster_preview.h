#pragma once

#include "features/centre/dashboard/roster/domain/roster_day_timing.h"
#include "features/centre/dashboard/timetable/timetable_models.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// One slot of a previewed week day, as the day's exact layout gives it.
struct WeeklyRosterSlotPreview
{
    // Normally "HH:mm".
    QString slot;
    // A copy of each placed learner's row (or {"slug", "name"} of its id when the learner is not
    // loaded), with "_rosterSessionSlug" and "_zentaroBooking" added; in layout order.
    QList<QVariantMap> students;
    std::optional<ClassSessionSummary> session;
};

// One working day of the weekly roster preview.
struct WeeklyRosterDayPreview
{
    // Local midnight.
    QDateTime day;
    // In the order of the day's exact layout ("slots" is taken by Qt).
    QList<WeeklyRosterSlotPreview> slotPreviews;
    QList<RosterSpecialSessionAt> specials;
};
