#pragma once

#include "data/database/sqlite_database.h"
#include "features/centre/dashboard/timetable/institution_timetable_controller.h"
#include "features/centre/dashboard/timetable/session_usage_sheet.h"
#include "features/centre/dashboard/timetable/timetable_session_sheets.h"
#include "screens/institution_dashboard/institution_dashboard_state_types.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class InstitutionDashboardState;
class QWidget;

// The centre's timetable setup as the Roster tab opens it: the class-session and teaching-space
// sheets and their saves through the centre's timetable controller, the setup sheet, the roster's
// default session, where a session is used, and deleting sessions and spaces. The timetable
// itself and the roster timing made from it stay with the state, which every tab reads.
class DashboardTimetableSetup : public QObject
{
public:
    explicit DashboardTimetableSetup(InstitutionDashboardState &state);
    ~DashboardTimetableSetup() override;

    // ---- Class-session and teaching-space sheets ----
    using SessionSheetOptions = DashboardSessionSheetOptions;
    using TeachingSpaceSheetOptions = DashboardTeachingSpaceSheetOptions;
    // The form the session sheet opens with.
    static ClassSessionForm sessionSheetForm(const InstitutionTimetableState &state,
                                             const SessionSheetOptions &options);
    static TeachingSpaceForm teachingSpaceSheetForm(const InstitutionTimetableState &state,
                                                    const TeachingSpaceSheetOptions &options);
    // Creates or edits a class session; a failed save shows "Failed to save session: <error>".
    QCoro::Task<> openSessionSheet(SessionSheetOptions options = {});
    // Creates or edits a teaching space; completes once the sheet has closed and the save ended.
    QCoro::Task<> openTeachingSpaceSheet(TeachingSpaceSheetOptions options = {});
    static QColor parseHexColor(const QString &text);

    // ---- The timetable setup sheet, the roster's default session and session usage ----
    // The setup sheet over the dashboard; nothing while one is open.
    void openPopupSheet();
    // The setup sheet now open over the dashboard, or null.
    QWidget *popupSheet() const { return m_popupSheet.data(); }
    // Makes the session the roster's default: the roster profile saved with the session's values
    // and the linked space's, its timing applied without a roster reload.
    QCoro::Task<> setRosterDefaultSession(ClassSessionSummary session);
    // Where the session is used: the profiles' slot assignments and the device's roster rows.
    // A failing device lookup is logged and leaves the assignments.
    QCoro::Task<QList<SessionUsageEntry>> collectSessionUsage(ClassSessionSummary session);
    // Collects the session's usage and shows it in the usage sheet.
    QCoro::Task<> openSessionUsageSheet(ClassSessionSummary session);

    // ---- Deleting class sessions and teaching spaces ----
    // Asks, naming what still refers to the record, deletes it on the node API and clears it from
    // the timetable profiles and this device's roster. Failures after the question are shown, not
    // passed on.
    QCoro::Task<> deleteSession(ClassSessionSummary session);
    QCoro::Task<> deleteTeachingSpace(TeachingSpaceSummary space);
    // The questions' texts for the counts of what refers to the record.
    static QString sessionDeleteMessage(qint64 profiles, qint64 rows);
    static QString teachingSpaceDeleteMessage(qint64 rows);
    // "Cancel" or a dark-red "Delete"; no once the dashboard is gone.
    QCoro::Task<bool> confirmTimetableDelete(QString message, QString title);
    // Rows of this device's roster with that session or space; 0 for a blank slug or a failed read.
    QCoro::Task<qint64> countLocalScheduleRowsForSession(QString slug);
    QCoro::Task<qint64> countLocalScheduleRowsForTeachingSpace(QString slug);
    // The referring profiles, saved one after another: the deleted session's assignments dropped,
    // and a profile of that session moved to another session of its space (else a blank one).
    QCoro::Task<> clearDeletedSessionFromProfiles(ClassSessionSummary session);
    // The session taken off this device's roster rows; the learners stay booked.
    QCoro::Task<> clearDeletedSessionFromLocalSchedule(ClassSessionSummary session);
    // The space's profiles saved without the space, its session and its assignments.
    QCoro::Task<> clearDeletedTeachingSpaceFromProfiles(TeachingSpaceSummary space);
    // The space's day markers and roster rows removed together, in one transaction.
    QCoro::Task<> clearDeletedTeachingSpaceFromLocalSchedule(TeachingSpaceSummary space);

private:
    QCoro::Task<qint64> countLocalScheduleRows(QString column, QString slug, QString failure);
    // The centre's stored ids and `slug`, bound in that order after "franchise_id IN (`in`)"; none
    // when no id is known. The schedule's write schema is made sure of first.
    using ScheduleSlugFilter = DashboardScheduleSlugFilter;
    static QCoro::Task<std::optional<ScheduleSlugFilter>> scheduleSlugFilter(SqliteDatabase database,
                                                                             QStringList fallbacks, QString slug);
    // Deletes through the controller, then runs the clean-up; while the dashboard is shown says
    // `doneText`, else "Deleted <name>" + `partialText` + the error once deleted, or "Failed to
    // delete <name>: <error>".
    QCoro::Task<> runTimetableDelete(QString name,
                                     std::function<QCoro::Task<>(InstitutionTimetableController &)> remove,
                                     std::function<QCoro::Task<>()> cleanUp, QString doneText, QString partialText);

    InstitutionDashboardState &m_state;
    QPointer<QWidget> m_popupSheet;
};
