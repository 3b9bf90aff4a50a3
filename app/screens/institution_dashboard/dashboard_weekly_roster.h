#pragma once

#include "data/database/sqlite_database.h"
#include "features/centre/dashboard/roster/weekly_roster_preview.h"
#include "features/centre/dashboard/timetable/institution_timetable_controller.h"

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class InstitutionDashboardFacade;
class InstitutionDashboardState;
class QWidget;
class WeeklyRosterSheet;
class WeeklyRosterSheetModel;

// The Roster tab's weekly roster generator: the Monday-to-Friday preview of the linked space in
// its sheet, saving the week as five authored days queued for the node API, and the week's PDF.
class DashboardWeeklyRoster : public QObject
{
public:
    explicit DashboardWeeklyRoster(InstitutionDashboardState &state);
    ~DashboardWeeklyRoster() override;

    // "Generate Week": the Monday-to-Friday preview of the linked space in a full-height sheet;
    // completes when the sheet has closed.
    QCoro::Task<> openWeeklyRosterGenerator(InstitutionTimetableState state);
    QCoro::Task<QList<WeeklyRosterDayPreview>> buildWeeklyRosterPreview(InstitutionTimetableState state);
    // The open generator sheet, or null.
    WeeklyRosterSheet *sheet() const;
    // Monday to Friday of the date's week (a weekend gives the week before), at midnight.
    static QList<QDateTime> workWeekDays(const QDateTime &date);
    static QDateTime startOfWorkWeek(const QDateTime &date);
    std::optional<ClassSessionSummary> rosterSessionForSlotOnDay(const InstitutionTimetableState &state,
                                                                 const QDateTime &day, const QString &slot) const;
    // The id a learner row is stored under in the schedule; placeholder ids lose to real ones.
    static QString scheduleStudentSlug(const QVariantMap &row);
    // "Save Week": saves, then closes the sheet; a failure re-enables it and reaches the caller.
    QCoro::Task<> saveWeeklyRosterFromSheet(QPointer<WeeklyRosterSheetModel> sheet, InstitutionTimetableState state);
    // The week as one job of the roster save queue.
    QCoro::Task<> saveGeneratedWeek(InstitutionTimetableState state, QList<WeeklyRosterDayPreview> previews);
    // Sends one stored day's queued outbox row to the node API (true when it went online at once);
    // the facade's send unless a test gives its own.
    using ScheduleDaySync =
        std::function<QCoro::Task<bool>(QString rowId, std::optional<QString> scope, QString day, QString centreId,
                                        QList<QVariantMap> rows, QString teachingSpaceSlug, QString weekDay)>;
    void setScheduleDaySync(ScheduleDaySync sync) { m_scheduleDaySync = std::move(sync); }
    // Runs a roster save job in turn with the slot saves; `saveRoster` unless a test gives its own.
    using RosterSaveRunner = std::function<QCoro::Task<>(std::function<QCoro::Task<>()> job)>;
    void setRosterSaveRunner(RosterSaveRunner runner) { m_rosterSaveRunner = std::move(runner); }
    // "Download PDF" of the sheet: the busy message, the file, then the saved-file dialog or the
    // failure; the sheet's exporting flag is set meanwhile.
    QCoro::Task<> downloadWeeklyRosterPdf(QPointer<WeeklyRosterSheetModel> sheet);
    // Writes the week's PDF to Downloads, else Documents, and returns its path.
    QCoro::Task<QString> exportGeneratedWeekPdf(QList<WeeklyRosterDayPreview> previews, QColor accent,
                                                QString spaceName);
    // The centre badge; none (logged) when it cannot be loaded.
    std::optional<QImage> loadWeeklyRosterPdfLogo() const;
    void setWeeklyRosterLogoAssetForTesting(const QString &assetPath) { m_logoAsset = assetPath; }
    // Writes the week's days with their outbox rows in one transaction, then sends the rows one by
    // one through `sync` (the facade's send when none); true when every day went online. Needs no
    // dashboard (the crash tests' child process runs it without one).
    static QCoro::Task<bool> storeGeneratedWeek(std::shared_ptr<InstitutionDashboardFacade> facade,
                                                ScheduleDaySync sync, QString centreId, QString canonicalId,
                                                QStringList fallbacks, QString space, std::optional<QString> stamp,
                                                QList<WeeklyRosterDayPreview> previews);

private:
    QCoro::Task<> saveGeneratedWeekImpl(InstitutionTimetableState state, QList<WeeklyRosterDayPreview> previews);
    static QCoro::Task<> savePatternForDay(QMap<QString, QList<QVariantMap>> pattern, QDateTime day,
                                           SqliteTransaction transaction, QStringList ids, QString canonicalId,
                                           QMap<QString, QString> sessions, QString space);
    // The weekly roster PDF's messages.
    void showDownloadProgressSnackBar();
    QCoro::Task<> showSavedFileDialog(QString path);
    QCoro::Task<> revealExportedFile(QString path);

    InstitutionDashboardState &m_state;
    QString m_logoAsset;
    ScheduleDaySync m_scheduleDaySync;
    RosterSaveRunner m_rosterSaveRunner;
    QPointer<QWidget> m_sheet;
};
