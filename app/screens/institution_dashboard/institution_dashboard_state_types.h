#pragma once

// The values the centre dashboard's state takes and hands out. The state names each of them in
// its own scope as well (InstitutionDashboardState::SessionSheetOptions and so on).

#include "data/database/sqlite_database.h"
#include "features/centre/dashboard/timetable/institution_timetable_controller.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>

// A learner picked on the roster board for the batch actions.
struct DashboardSelectedRosterStudent
{
    int slotIndex = -1;
    QString slug;
};

// What the class-session sheet opens with, and who hears of the session it creates or saves.
struct DashboardSessionSheetOptions
{
    std::optional<ClassSessionSummary> initialSession;
    std::optional<QString> initialTeachingSpaceSlug;
    std::optional<qint64> initialDurationMinutes;
    std::optional<QString> initialName;
    std::optional<QString> initialCode;
    std::optional<QString> initialColour;
    std::optional<QString> initialLanguageKey;
    std::optional<QString> initialLevelCode;
    std::function<void(const ClassSessionSummary &)> onCreated;
    std::function<void(const ClassSessionSummary &)> onSaved;
};

// What the teaching-space sheet opens with, and who hears of the space it creates or saves.
struct DashboardTeachingSpaceSheetOptions
{
    std::optional<TeachingSpaceSummary> initialSpace;
    std::optional<QString> initialName;
    std::optional<qint64> initialCapacity;
    std::optional<QString> initialColour;
    std::function<void(const TeachingSpaceSummary &)> onCreated;
    std::function<void(const TeachingSpaceSummary &)> onSaved;
};

// Where a learner's attendance answer is looked for (see scheduleRequestQuery()).
struct DashboardScheduleRequestQuery
{
    QString day;
    QString room;
    QString session;
    QString slot;
    QVariantMap booking;
};

// The centre's stored ids and a slug, bound after "franchise_id IN (`in`)".
struct DashboardScheduleSlugFilter
{
    SqliteDatabase database;
    QString in;
    QVariantList args;
};
