#pragma once

#include "features/centre/dashboard/roster/weekly_roster_preview.h"
#include "features/centre/dashboard/timetable/timetable_models.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>

// What the weekly roster sheet shows while it is open: the week's preview as built when the
// generator opened, the linked space as it was then, and the sheet's two busy flags.
class WeeklyRosterSheetModel : public QObject
{
    Q_OBJECT
public:
    WeeklyRosterSheetModel(QList<WeeklyRosterDayPreview> previews, TeachingSpaceSummary space, QString weekLabel,
                           QObject *parent = nullptr);

    const QList<WeeklyRosterDayPreview> &previews() const { return m_previews; }
    const TeachingSpaceSummary &space() const { return m_space; }
    const QString &weekLabel() const { return m_weekLabel; }
    // The space colour, #673AB7 when it cannot be read.
    QColor accent() const;

    bool saving() const { return m_saving; }
    bool exporting() const { return m_exporting; }
    bool busy() const { return m_saving || m_exporting; }
    void setSaving(bool saving);
    void setExporting(bool exporting);

    // The sheet is on screen; flags are cleared only while it is.
    bool isShown() const { return m_shown; }
    void setShown(bool shown);
    // Asks the sheet to close (after a successful save).
    void requestClose();

Q_SIGNALS:
    void changed();
    void closeRequested();

private:
    QList<WeeklyRosterDayPreview> m_previews;
    TeachingSpaceSummary m_space;
    QString m_weekLabel;
    bool m_saving = false;
    bool m_exporting = false;
    bool m_shown = false;
};
