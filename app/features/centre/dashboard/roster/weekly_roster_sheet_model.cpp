/*
 * Holds the week's preview unchanged while the two busy flags vary; a flag emits changed() only
 * when its value really turns, which is the sheet's cue to refresh.
 */
#include "features/centre/dashboard/roster/weekly_roster_sheet_model.h"
#include "kit/shared/dashboard/dashboard_colours.h"

WeeklyRosterSheetModel::WeeklyRosterSheetModel(QList<WeeklyRosterDayPreview> previews, TeachingSpaceSummary space,
                                               QString weekLabel, QObject *parent)
    : QObject(parent), m_previews(std::move(previews)), m_space(std::move(space)), m_weekLabel(std::move(weekLabel))
{
}

QColor WeeklyRosterSheetModel::accent() const
{
    return parseTimetableColor(m_space.colour, QColor::fromRgba(DashboardColour::spacePurple));
}

void WeeklyRosterSheetModel::setSaving(bool saving)
{
    if (m_saving == saving)
        return;
    // The flags are independent: busy() falls back to false only once both are off.
    m_saving = saving;
    Q_EMIT changed();
}

void WeeklyRosterSheetModel::setExporting(bool exporting)
{
    if (m_exporting == exporting)
        return;
    m_exporting = exporting;
    Q_EMIT changed();
}

void WeeklyRosterSheetModel::setShown(bool shown)
{
    // No signal here, as the sheet draws nothing from this flag.
    m_shown = shown;
}

void WeeklyRosterSheetModel::requestClose()
{
    Q_EMIT closeRequested();
}
