#pragma once

#include "backend/sync/serial_work.h"
#include "core/clock.h"
#include "core/network/reference_refresh_policy.h"
#include "data/database/sqlite_database.h"
#include "features/centre/dashboard/roster/domain/roster_day_timing.h"
#include "features/centre/dashboard/roster/domain/roster_view_cache.h"
#include "features/centre/dashboard/roster/roster_view_mode.h"
#include "features/centre/dashboard/timetable/institution_timetable_controller.h"
#include "features/help/onboarding/dashboard_tour_targets.h"
#include "features/records/schedule/attendance_response.h"
#include "screens/institution_dashboard/institution_dashboard_state_types.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

class InstitutionDashboardFacade;
class InstitutionDashboardState;
class QWidget;
class RosterDay;
class RosterDayWatch;
struct RosterSlotSave;

// The Roster tab: loading the selected day's rows into the roster day the dashboard shares, the
// timing it is laid out by, the board and its column, slot editing and saves, the cloud's copy of
// the day, the contract seed, and sending roster learners to a catch-up. It lives as long as the
// dashboard's state, which runs its periodic refreshes.
class DashboardRoster : public QObject
{
public:
    explicit DashboardRoster(InstitutionDashboardState &state);
    ~DashboardRoster() override;
    // Lets the day binding go; the dashboard's dispose() runs it.
    void dispose();

    // ---- What the roster keeps beside the shared roster day ----
    // The bookings of the last load that fit no slot of the day.
    int unplacedRowCount() const { return m_unplacedRowCount; }
    // The days shown before, for showing a day again at once.
    const RosterViewCache &rosterViewCache() const { return m_rosterViewCache; }
    // The queue every roster save runs on, one after another.
    SerialWork &rosterSaveQueue() { return m_rosterSaveQueue; }
    // When the timetable's periodic refresh is next due.
    ReferenceRefreshPolicy &timetableRefreshPolicy() { return m_timetableRefreshPolicy; }

    // ---- Sending roster learners to a class catch-up or home ----
    // Records the learner of the slot for a catch-up in the centre (`target` "center" or another
    // class target) or sends a lesson home ("home"), telling the node API.
    QCoro::Task<> markCatchUpForStudent(int slotIndex, QString slug, QString target = QStringLiteral("center"),
                                        bool showFeedback = true, bool reloadCatchups = true);
    // Sends every selected roster learner, reloads the catch-ups once and clears the selection.
    QCoro::Task<> assignSelectedRosterCatchup(QString label, QString target);

    // ---- Loading a roster day and changing days ----
    bool rosterLoading() const { return m_rosterLoading; }
    int rosterLoadGeneration() const { return m_rosterLoadGeneration; }
    const QSet<QString> &rosterCloudSeedKeys() const { return m_rosterCloudSeedKeys; }
    bool rosterSelectionMode() const { return m_rosterSelectionMode; }
    const QStringList &rosterSelection() const { return m_rosterSelection; }
    // Reads the selected day's rows of the active space from this device into the slot grid.
    // Never fails; only the newest load applies, and a load that a save, a day change or a space
    // change overtook keeps the roster as it is.
    QCoro::Task<> loadRoster(bool refreshCatchups = true, bool refreshFromCloud = false, bool background = false);
    // Shows `date`'s cached view at once (or its empty grid) and reloads it in the background.
    void changeRosterDay(const QDateTime &date);
    // Asks for a day from 1 January of last year to 31 December of next year, then shows it.
    QCoro::Task<> pickDay();
    // A roster save starts or ends: a load that sees either drops the rows it read.
    void beginRosterSave();
    void endRosterSave();
    // Selection of roster learners for the batch actions.
    void toggleRosterSelectionMode();
    // Adds or removes `key`; removing the last one leaves selection mode. An empty key does nothing.
    void toggleRosterStudentSelection(const QString &key);

    // ---- Roster timing and the day binding ----
    bool timetableRefreshing() const { return m_timetableRefreshing; }
    // Sets the grid from a timing profile; with `reload` re-binds the day and reloads the roster.
    // Nothing when the dashboard is gone or there is no profile.
    QCoro::Task<> applyRosterTimingFromProfile(std::optional<TimetableProfile> profile, bool reload);
    // The timetable's reference refresh, at most once per five minutes per account unless forced,
    // and only while the dashboard is seen with no roster save or first load running.
    QCoro::Task<> refreshTimetableProfilesIfDue(bool force = false);
    QString timetableRefreshScope() const;
    // The profile a save sends: the roster (or active) profile, else the default, with every
    // value of `given` in place of the base's; `profileId` always replaces.
    TimetableProfile profileForSaving(const InstitutionTimetableState &state, const QString &profileId,
                                      TimetableProfileChanges given) const;
    // Saves through the timetable controller; tells staff when it waits to go online.
    QCoro::Task<TimetableProfile> saveTimetableProfile(TimetableProfile profile);
    // The current day binding's watch, or none.
    RosterDayWatch *dayStreamSubscription() const { return m_dayStreamSubscription.get(); }
    const QString &dayStreamDay() const { return m_dayStreamDay; }
    // The first timetable load, queued after the first frame; once.
    void queueInitialTimetableLoad();
    // Binds the shown day to its cloud changes, replacing the previous binding.
    void bindScheduleDayStream();

    // ---- The roster board: view mode, session focus, tones and slot sessions ----
    using RosterViewMode = ::RosterViewMode;
    RosterViewMode rosterViewMode() const { return m_rosterViewMode; }
    void setRosterViewMode(RosterViewMode mode);
    // The slot the session view shows: -1 when no slot has a session; else the remembered
    // focus, else the current slot of today, else the first slot with a session.
    int resolvedRosterSessionFocus(const InstitutionTimetableState &state) const;
    // Steps within the slots that have a session, stopping at the first and the last.
    void moveRosterSessionFocus(const InstitutionTimetableState &state, int step);
    void focusCurrentRosterSession(const InstitutionTimetableState &state);
    // The first slot running now; -1 when none.
    int currentSlotIndex() const;
    // A pastel colour (ARGB) chosen by the key's characters; grey for an empty key.
    static quint32 toneFromKey(const QString &key);
    // The class session a slot belongs to; none outside the day.
    std::optional<ClassSessionSummary> rosterSessionForSlot(const InstitutionTimetableState &state, int index) const;
    static QList<ClassSessionSummary> sessionsForTeachingSpace(const InstitutionTimetableState &state,
                                                               const QString &slug);
    const std::optional<int> &firstRosterSlotIndex() const { return m_firstRosterSlotIndex; }
    // The remove bin: takes the learner out of the slot and saves the slot.
    void removeStudentByDrag(const QString &key, int slot);
    void removeStudentFromSlot(int slotIndex, const QString &key);

    // ---- The Roster tab's caption, header and batch selection ----
    // The teaching space the roster shows; made from the roster profile when the timetable has
    // no such space; none without a space.
    std::optional<TeachingSpaceSummary> rosterLinkedTeachingSpace(const InstitutionTimetableState &state) const;
    // "Mon, 05/01/2026 • Room 1 • Week 2"; the space left out when it has no name.
    QString rosterDayCaption(const InstitutionTimetableState &state, const QString &language = QStringLiteral("en")) const;
    // The caption lines above the header chips.
    static QStringList timetableHeaderCaption(const InstitutionTimetableState &state,
                                              const QString &language = QStringLiteral("en"));
    // The labels of the header chips, in order.
    QStringList timetableHeaderChipLabels(const QString &language = QStringLiteral("en")) const;
    void clearRosterSelection();
    using SelectedRosterStudent = DashboardSelectedRosterStudent;
    // In selection order; keys no longer booked on the day are left out.
    QList<SelectedRosterStudent> selectedRosterStudents() const;
    // Asks, then takes the selected learners off the day from the selected date onward.
    QCoro::Task<> removeSelectedRosterStudents();

    // ---- The Roster tab's column and the roster card ----
    // The Roster tab's column for the timetable state; on a failure while building, a centred
    // "Roster failed to build. Check logs." instead.
    QWidget *safeBuildRosterCard(const InstitutionTimetableState &state);
    // The pill of one learner booked in a slot.
    QWidget *slotStudentPill(const QVariantMap &row, int slotIndex);
    // The current slot the board marks: the slot running now while today is shown, else -1.
    int rosterCurrentSlotMark() const;
    bool rosterRefreshing() const { return m_rosterRefreshing; }
    void setRosterRefreshing(bool refreshing);
    const std::optional<QString> &rosterStatusText() const { return m_rosterStatusText; }
    void setRosterStatusText(const std::optional<QString> &text);
    const std::shared_ptr<RosterScrollMemory> &rosterScroll() const { return m_rosterScroll; }
    // Makes the next column build throw, once.
    void failNextRosterBuildForTesting() { m_failNextRosterBuild = true; }

    // ---- Adding, moving and session-linking roster slots ----
    QCoro::Task<> openAddToSlotDialog(int slotIndex);
    QCoro::Task<> assignStudentsToSlot(int slotIndex, QStringList ids);
    QCoro::Task<> moveStudentToSlot(QString id, int from, int to);
    QCoro::Task<> openSlotSessionSheet(int slotIndex);
    QCoro::Task<> saveRosterSlotSessionAssignment(InstitutionTimetableState state, int slotIndex, QString sessionSlug);
    QCoro::Task<> openRosterTeachingSpaceLinkSheet();
    QCoro::Task<> saveRosterTeachingSpaceLink(InstitutionTimetableState state, TeachingSpaceSummary space);
    QCoro::Task<> openRosterTimeSheet();
    // The special session dialog for an edit or, without a session, an addition starting at the
    // suggestion; none when cancelled.
    QCoro::Task<std::optional<TimetableSpecialSession>> openSpecialSessionEditor(
        std::optional<TimetableSpecialSession> initial = std::nullopt,
        std::optional<QString> suggestedStart = std::nullopt);
    // Where the next special session of the shown day would start for the profile: after the
    // latest special session, at the first slot that does not start before it ends plus one slot.
    QString suggestNextSpecialSessionStart(const TimetableProfile &profile) const;

    // ---- Slot class sessions and the guardians' attendance replies ----
    // "roster_time" for a blank slug, else "roster_space_" and the slug with every run of other
    // characters than A-Z, a-z, 0-9 made one "_".
    static QString rosterProfileIdForTeachingSpace(const QString &slug);
    QString activeRosterProfileId(const InstitutionTimetableState &state) const;
    // The space's name in capitals, letters and digits only, cut to 4 ("AUTO" when nothing is
    // left), then the slot length in minutes: "ROOM45".
    QString defaultSessionCodeForSpace(const TeachingSpaceSummary &space) const;
    // The slot's class session; else one of its space; else a default session made for the space
    // and recorded in the roster profile for the day's weekday from the selected date on.
    QCoro::Task<std::optional<ClassSessionSummary>> ensureSessionForSlot(InstitutionTimetableState state, int index);
    const QList<AttendanceResponse> &attendanceResponses() const { return m_attendanceResponses; }
    const std::optional<QString> &attendanceScope() const { return m_attendanceScope; }
    bool attendanceLoading() const { return m_attendanceLoading; }
    // Reads the selected day's replies; never fails, and a call during a load is dropped.
    QCoro::Task<> refreshAttendanceResponses();

    // ---- Cloud roster days and the due refreshes ----
    bool authoritativeRosterRefreshing() const { return m_authoritativeRosterRefreshing; }
    bool liveRosterSignalsRefreshing() const { return m_liveRosterSignalsRefreshing; }
    // The authoritative re-read of the Roster tab's day, at most once per period while it is seen.
    QCoro::Task<> refreshAuthoritativeRosterIfDue();
    // The Catch up tab's reload, at most once per period while it is seen.
    QCoro::Task<> refreshLiveRosterSignals();

    // ---- Saving roster slots ----
    int rosterEditRevision() const { return m_rosterEditRevision; }
    int pendingRosterSaves() const { return m_pendingRosterSaves; }
    // Runs `job` (a callable answering a task) on the roster save queue after every earlier save;
    // loads and cloud events that started before it drop their results, and the roster reloads
    // in the background once the last pending save has ended. Answers the job's result or failure.
    template<typename Job>
    auto saveRoster(Job job) -> std::invoke_result_t<Job &>;
    // Stores the slot's learners of the selected day and space (taken now, not when the save
    // runs) and sends the whole day through the outbox unless `syncCloud` is false. True when
    // the slot was stored while the dashboard lived.
    QCoro::Task<bool> saveSlotAssignmentsToAws(int slotIndex, bool showFeedback = true, bool syncCloud = true);
    // The save itself, of what it captured; needs no dashboard (the crash tests' child process
    // runs it without one).
    static QCoro::Task<bool> saveSlotAssignmentsCaptured(RosterSlotSave save);
    // Sends the stored rows of the date and space; true when they reached the node API at once.
    QCoro::Task<bool> syncStoredScheduleScope(QString day, QString space, QString weekDay);
    // "Refresh roster": the timetable, then this dashboard's saves and the outbox, then the day
    // from the cloud. One run at a time; never fails.
    QCoro::Task<> refreshKestrovaRoster();
    // One learner row per distinct learner of a contract roster day, the first row of a learner
    // winning, named after its slug when it has no display name.
    static QList<QVariantMap> placeholderStudentsFromRosterDay(const RosterDay &rosterDay);
    // The first data load's seed: the contract's dashboard day, its learners and catch-ups, and its
    // roster day stored for the selected day.
    QCoro::Task<> seedFromKestrovaContract();

    // ---- The guardians' attendance answers and the badges learner rows show ----
    // Where a learner's attendance answer is looked for: the day, the active space, the class
    // session (empty for none) and the slot of the booking, and the booking itself (the learner
    // row when the slot books no entry sharing one of its ids). `aliases` gives a record's ids;
    // the centre's current timetable is read unless `timetable` is given.
    using ScheduleRequestQuery = DashboardScheduleRequestQuery;
    ScheduleRequestQuery scheduleRequestQuery(
        const QString &day, const QString &slot, const QVariantMap &row,
        const std::function<QSet<QString>(const QVariantMap &)> &aliases,
        const std::optional<InstitutionTimetableState> &timetable = std::nullopt) const;
    // The guardian's answer for the learner of `row` booked on `day` (yyyy-MM-dd) at `slot`.
    std::optional<AttendanceResponse> scheduleRequestFor(const QString &day, const QString &slot,
                                                         const QVariantMap &row) const;
    static QWidget *guardianScheduleRequestBadge(const AttendanceResponse &answer);
    // The parent's attendance badge of a booked learner, or null when no answer matches.
    QWidget *guardianScheduleRequestBadgeFor(const QString &day, const QString &slot, const QVariantMap &row) const;
    static QWidget *homeLessonEligibilityBadge(int fontSize = 11);

private:
    // The Roster tab's column and the roster card.
    QWidget *buildRosterCard(const InstitutionTimetableState &state);
    QWidget *buildTimetableHeaderControls(const InstitutionTimetableState &state);
    QWidget *buildTimetableHeaderCaption(const InstitutionTimetableState &state);
    QCoro::Task<> runInitialTimetableLoad();
    QCoro::Task<> rebindScheduleDayStream();
    void handleScheduleDayEvent(const QList<QVariantMap> &rows);
    QCoro::Task<> applyScheduleDayEvent(QList<QVariantMap> rows);
    // Writes the cloud's day in place of the stored one, in every space the centre stores, when
    // `stillCurrent` holds inside the write lock.
    QCoro::Task<> replaceRosterRowsFromCloud(SqliteDatabase database, QStringList ids, QString dayIso,
                                             QList<QVariantMap> rows, std::function<bool()> stillCurrent, QString space,
                                             QString weekdayLabel);
    void queueLegacyRosterSessionAssignmentMigration(const TimetableProfile &profile);
    QCoro::Task<> migrateLegacyRosterSessionAssignments(TimetableProfile profile);
    QString slotTimeString(int index) const;
    static QString rosterSlotSessionAssignmentKey(const QDateTime &day, const QString &slot);
    QString selectedDayIso() const;
    QString activeScheduleTeachingSpaceSlug(const std::optional<InstitutionTimetableState> &state = std::nullopt) const;
    QString rosterCacheKeyFor(const QDateTime &day) const;
    void cacheCurrentRosterAssignments();
    bool slotAssignmentsContainFallbackNames() const;
    QCoro::Task<> seedScheduleFromContractRosterDay(RosterDay rosterDay);
    QString scheduleKey() const;
    QCoro::Task<> migrateLegacyScheduleFranchiseIds(SqliteDatabase database, QStringList ids);
    void queueRosterCloudSeed(QString dayIso, SqliteDatabase database, QStringList ids, QString space,
                              QString weekdayLabel);
    QCoro::Task<> runRosterCloudSeed(QString dayIso, SqliteDatabase database, QStringList ids, QString space,
                                     QString weekdayLabel);
    // Replaces the stored day with the cloud's; true when it wrote rows. A cloud day that arrived
    // unreadable leaves the stored day and is reported (rosterDayUnreadable()).
    QCoro::Task<bool> seedRosterFromFirestore(SqliteDatabase database, QStringList ids, QString dayIso, QString space,
                                              QString weekdayLabel);
    // "Roster could not refresh. Saved schedules are retained." in the page's language.
    QString rosterNotRefreshedText() const;
    // The cloud's roster day arrived and could not be read: the status line says so, and a
    // message once; "Refresh roster" reports it when its run ends.
    void rosterDayUnreadable();
    // A cloud day was read: a status line left by an unreadable one goes.
    void rosterDayRead();
    void applyRosterRows(const QDateTime &day, const QList<QVariantMap> &rows);
    void finishRosterLoad(int generation);
    void pruneRosterSelection();
    // The slots of the day that have a class session, in order.
    QList<int> rosterSessionSlots(const InstitutionTimetableState &state) const;
    // Roster saves.
    void rosterSaveEnded();
    static QCoro::Task<> followRosterSave(QPointer<DashboardRoster> self, QCoro::Task<> job);
    template<typename T>
    static QCoro::Task<T> followRosterSave(QPointer<DashboardRoster> self, QCoro::Task<T> job);
    static QCoro::Task<bool> sendStoredScheduleDay(std::shared_ptr<InstitutionDashboardFacade> facade,
                                                   QStringList fallbacks, QString centreId, QString day, QString space,
                                                   QString weekDay);
    // Slot editing: the local write of a slot's class session.
    static QCoro::Task<> writeSlotSessionRows(InstitutionDashboardFacade *facade, QStringList fallbacks,
                                              QString canonical, QString day, QString slot, QString space,
                                              QString session);

    InstitutionDashboardState &m_state;
    SerialWork m_rosterSaveQueue;
    ReferenceRefreshPolicy m_timetableRefreshPolicy{&Clock::now};
    int m_unplacedRowCount = 0;
    bool m_rosterSelectionMode = false;
    // In the order selected.
    QStringList m_rosterSelection;
    RosterViewCache m_rosterViewCache;
    QSet<QString> m_scannedRosterProfileIds;
    bool m_timetableRefreshing = false;
    int m_dayStreamGeneration = 0;
    RosterViewMode m_rosterViewMode = RosterViewMode::day;
    std::optional<int> m_rosterSessionFocus;
    std::optional<int> m_firstRosterSlotIndex;
    int m_rosterLoadGeneration = 0;
    bool m_rosterLoading = false;
    QSet<QString> m_rosterCloudSeedKeys;
    bool m_legacyScheduleMigrationDone = false;
    int m_rosterEditRevision = 0;
    int m_pendingRosterSaves = 0;
    bool m_initialTimetableLoadQueued = false;
    std::unique_ptr<RosterDayWatch> m_dayStreamSubscription;
    QString m_dayStreamDay;
    QString m_dayStreamSpace;
    std::optional<QString> m_dayStreamScope;

    // The Roster tab's column and the roster card.
    bool m_rosterRefreshing = false;
    std::optional<QString> m_rosterStatusText;
    // Set when a cloud read of the roster day arrived unreadable, cleared when one was read.
    bool m_rosterDayUnreadable = false;
    std::optional<QString> m_announcedRosterStatus;
    std::shared_ptr<RosterScrollMemory> m_rosterScroll = std::make_shared<RosterScrollMemory>();
    CoachmarkTarget m_rosterBinsAnchor = CoachmarkTargetKey::create(QStringLiteral("rosterBins"));
    CoachmarkTarget m_rosterHighlightedSlotAnchor = CoachmarkTargetKey::create(QStringLiteral("rosterHighlightedSlot"));
    bool m_failNextRosterBuild = false;
    // The guardians' attendance replies.
    QList<AttendanceResponse> m_attendanceResponses;
    std::optional<QString> m_attendanceScope;
    bool m_attendanceLoading = false;
    // Cloud roster days and the due refreshes.
    int m_dayStreamEventGeneration = 0;
    QHash<QString, int> m_rosterSeedGeneration;
    bool m_authoritativeRosterRefreshing = false;
    std::optional<QDateTime> m_lastAuthoritativeRosterRefreshAt;
    bool m_liveRosterSignalsRefreshing = false;
    std::optional<QDateTime> m_lastLiveRosterSignalsAt;
};

#include "screens/institution_dashboard/dashboard_roster_save.h"
