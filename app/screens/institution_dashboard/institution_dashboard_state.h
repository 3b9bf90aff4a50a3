#pragma once

#include "core/network/reference_refresh_policy.h"
#include "data/database/sqlite_database.h"
#include "backend/session/session_data.h"
#include "features/centre/dashboard/roster/domain/roster_day_timing.h"
#include "features/centre/dashboard/roster/domain/roster_view_cache.h"
#include "features/centre/dashboard/roster/roster_view_mode.h"
#include "features/centre/dashboard/roster/weekly_roster_preview.h"
#include "features/centre/dashboard/timetable/institution_timetable_controller.h"
#include "features/centre/dashboard/timetable/session_usage_sheet.h"
#include "features/centre/dashboard/timetable/timetable_session_sheets.h"
#include "features/notifications/inbox/activity_inbox_repository.h"
#include "features/notifications/inbox/push_inbox_binding.h"
#include "features/records/schedule/attendance_response.h"
#include "features/help/onboarding/dashboard_tour_controller.h"
#include "features/help/onboarding/dashboard_tour_targets.h"
#include "screens/institution_dashboard/dashboard_catchups.h"
#include "screens/institution_dashboard/dashboard_report_cards.h"
#include "screens/institution_dashboard/dashboard_timetable_setup.h"
#include "screens/institution_dashboard/dashboard_weekly_roster.h"
#include "screens/institution_dashboard/dashboard_tours.h"
#include "screens/institution_dashboard/institution_dashboard_options.h"
#include "screens/institution_dashboard/institution_dashboard_state_types.h"
#include "screens/institution_dashboard/institution_dashboard_students_providers.h"
#include "backend/sync/serial_work.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

class GatewayStudentRepository;
class InstitutionDashboardDialogs;
class InstitutionDashboardFacade;
class NodeApiClient;
class QTimer;
class QWidget;
class RosterDay;
class RosterDayWatch;
class RosterWatch;
struct RosterSlotSave;
class WeeklyRosterSheet;
class WeeklyRosterSheetModel;

// What the centre dashboard knows and does; the page only draws it and forwards input. The state
// holds what the tabs share (the centre and session, the selected tab and day, the learners, the
// roster day and the timetable it is timed by, the header's notifications) and the signals the tabs
// follow; the Catch up tab, the Report Card tab, the timetable setup, the weekly roster and the
// tours each have a controller of their own under it. It lives as a child of the page and is
// released with it, together with the services and controllers it made.
class InstitutionDashboardState : public QObject
{
    Q_OBJECT
public:
    static constexpr int kTabCount = 5;
    enum Tab
    {
        rosterTab = 0,
        studentsTab = 1,
        catchupTab = 2,
        reportCardTab = 3,
        uploadStoriesTab = 4,
    };

    // `page` is the dashboard's page, which owns the state.
    InstitutionDashboardState(QString franchiseId, QString franchiseName, QString franchiseAvatar,
                              InstitutionDashboardOptions options, QWidget *page);
    ~InstitutionDashboardState() override;

    // The centre as last taken from the view or the route arguments.
    const QString &franchiseId() const { return m_franchiseId; }
    // The centre id the page was built with.
    const QString &viewFranchiseId() const { return m_viewFranchiseId; }
    const QString &centreName() const { return m_centreName; }
    const QString &centreAvatar() const { return m_centreAvatar; }
    int selectedTab() const { return m_selectedTab; }
    const QDateTime &selectedDay() const { return m_selectedDay; }
    const std::optional<QString> &lookedUpFranchiseId() const { return m_lookedUpFranchiseId; }
    bool initialDataLoading() const { return m_initialDataLoading; }
    bool initialDataLoaded() const { return m_initialDataLoaded; }
    const InstitutionDashboardOptions &options() const { return m_options; }

    InstitutionDashboardFacade &facade() { return *m_facade; }
    GatewayStudentRepository &studentsSource() { return *m_studentsSource; }
    NodeApiClient &nodeApi() { return *m_nodeApi; }
    SerialWork &rosterSaveQueue() { return m_rosterSaveQueue; }
    ReferenceRefreshPolicy &timetableRefreshPolicy() { return m_timetableRefreshPolicy; }

    // The anchors the tours point at; every tab attaches its own.
    const DashboardTourTargets &tourTargets() const { return m_tourTargets; }
    // One per tab, in tab order.
    const QList<CoachmarkTarget> &tabButtonTargets() const { return m_tabButtonTargets; }
    const QList<CoachmarkTarget> &tabBodyTargets() const { return m_tabBodyTargets; }

    // The page still lies in its navigator's stack.
    bool isMounted() const;
    // Mounted, its page on top of its navigator, and the application active (or its state not
    // yet known). Background refreshes run only while this holds.
    bool dashboardVisible() const;
    // The selected roster day is today, and today is a weekday.
    bool isViewingToday() const;
    static bool isSameCalendarDay(const QDateTime &a, const QDateTime &b);
    bool isDisposed() const { return m_disposed; }

    // The tabs' controllers, made with the state and released with it.
    DashboardTours &tours() { return *m_tours; }
    DashboardCatchups &catchups() { return *m_catchups; }
    DashboardReportCards &reportCards() { return *m_reportCards; }
    DashboardTimetableSetup &timetableSetup() { return *m_timetableSetup; }
    DashboardWeeklyRoster &weeklyRoster() { return *m_weeklyRoster; }

    // Shared by the tabs' controllers.
    QWidget *pageWidget() const;
    // The page as its navigator holds it.
    QWidget *routePage() const;
    // Runs `callback` after the current frame, in registration order, while the state lives.
    void afterFrame(std::function<void()> callback);
    // The centre ids the roster is stored under, and the schedule tables' write schema.
    QStringList scheduleFranchiseIdFallbacks() const;
    static QCoro::Task<QStringList> resolveScheduleFranchiseIds(SqliteDatabase database, QStringList fallbacks);
    static QCoro::Task<> ensureScheduleWriteSchema(SqliteDatabase database);
    // The stored rows of a day and space.
    QCoro::Task<QList<QVariantMap>> fetchScheduleFromAws(QDateTime date, QStringList ids, QString space,
                                                         QString weekdayKey, QString weekdayLabel);
    QString activeRosterTeachingSpaceSlug(const std::optional<InstitutionTimetableState> &state = std::nullopt) const;
    QList<RosterSpecialSessionAt> specialSessionsForDay(const QDateTime &day,
                                                        const std::optional<TimetableProfile> &profile) const;

    // Starts the dashboard: its bindings, the first data load after the first frame, and the
    // three timers. Run once, by the constructor.
    void initState();
    // Stops every timer and binding; queued work finds the state disposed and does nothing.
    // Runs when the page closes, and at the latest with the destructor.
    void dispose();

    // Takes the centre from the route's arguments; run when the page is first shown.
    void didChangeDependencies();
    // Disposes the state as soon as the navigator holding the page lets it go; run when the page
    // is first shown.
    void followNavigator();
    // Shows that tab's body at once.
    void selectTab(int index);
    // A short plain message; nothing once the page is closed.
    void showDashboardSnackBar(const QString &text);
    void openStoryBuilder();

    // The first load of the dashboard's data; runs once unless forced, and one at a time.
    // A failing step ends it silently, leaving it to be tried again by a forced call.
    QCoro::Task<> ensureInitialDashboardDataLoaded(bool force = false);
    // Reconciles the centre's learners with the cloud roster; a failure is only logged.
    QCoro::Task<> syncStudentsAfterLogin();

    // Header, settings and sign-out.
    int newCentreNotificationCount() const { return m_newCentreNotificationCount; }
    // Redraws the page: the Notifications action shows its dot while the count is above 0.
    void setNewCentreNotificationCount(int count);
    bool signingOut() const { return m_signingOut; }
    InstitutionDashboardDialogs &dialogs();
    // The same dialogs, for work that waits on them after the dashboard may have gone.
    std::shared_ptr<InstitutionDashboardDialogs> sharedDialogs();
    void openRewardsGuide();
    void openCentreLeaderboard();
    void openEditFranchiseDialog();
    void openSettingsSheet();
    // Signs the centre account out and opens sign-in; at once when a sign-out is running. A
    // failure clears the running mark and reaches the caller.
    QCoro::Task<> logoutInstitution();

    // ---- The centre's learners ----
    // The holders the Students tab and the other learner lists watch.
    InstitutionStudentsProviders &studentsProviders() { return *m_studentsProviders; }
    // The learners as last applied; the published list holds the same rows.
    const StudentRows &students() const { return m_students; }
    bool rosterRefreshQueued() const { return m_rosterRefreshQueued; }
    // Change the Students tab's search text or filter mode now, or with `defer` after the current
    // frame; nothing once the dashboard is gone or when the value is unchanged.
    void setInstitutionStudentsSearchQuery(const QString &text, bool defer = false);
    void setInstitutionStudentFilterMode(const QString &mode, bool defer = false);
    // The search box's text, at once.
    void filterStudents(const QString &text);
    // The signed-in user's slug, cleaned as cleanSlug() does.
    QString currentUserSlug() const;
    // Reloads the roster shortly after learners arrived, so its slots name them; one at a time.
    void queueRosterRefreshAfterStudents();
    const QSet<QString> &apiStudentSlugs() const { return m_apiStudentSlugs; }
    const QSet<QString> &homeLessonEligibleSlugs() const { return m_homeLessonEligibleSlugs; }
    bool guardianView() const { return m_guardianView; }
    const std::optional<QString> &guardianSelectedSlug() const { return m_guardianSelectedSlug; }
    const std::optional<QString> &studentsNotice() const { return m_studentsNotice; }
    // The main learner load: the backend's learners merged with the rows on this device, with
    // stored rows as the fallback; only the newest of overlapping loads applies.
    QCoro::Task<> loadStudentsByFranchise();
    // The main load, then the cloud roster reconciled and its rows applied; with `showFeedback`
    // a short confirmation. A failure after the main load reaches the caller.
    QCoro::Task<> refreshStudentsByFranchise(bool refreshCatchups = false, bool showFeedback = false);

    // Row rules shared by the learner lists.
    // `second` over `first`, except that blank lesson-profile values of `second` keep `first`'s.
    static QVariantMap mergeStudentRows(const QVariantMap &first, const QVariantMap &second);
    // The stored rows in their order, each merged with its backend record (by lower-cased slug),
    // then the backend records no stored row answered, in backend order; without stored rows,
    // the backend records alone. `backend` pairs each record with its slug.
    static QList<QVariantMap> combineStudentRows(const QList<std::pair<QString, QVariantMap>> &backend,
                                                 const QList<QVariantMap> &stored);
    static std::optional<bool> guardianSelectionFlag(const QVariantMap &row, const QString &slug);
    static std::optional<QString> guardianSelectedSlugFromRow(const QVariantMap &row);
    static std::optional<bool> coerceBool(const QVariant &value);
    // "slug", else "student_slug", else "studentNumber", trimmed; empty when none.
    static QString studentSlug(const QVariantMap &row);

    // ---- The roster day and its timing ----
    const QString &rosterStartTime() const { return m_rosterStartTime; }
    qint64 rosterSlotLengthMinutes() const { return m_rosterSlotLength; }
    const QList<QDateTime> &daySlots() const { return m_slots; }
    const QList<ExactRosterSlotPtr> &exactSlots() const { return m_exactSlots; }
    int unplacedRowCount() const { return m_unplacedRowCount; }
    const RosterSlotAssignments &slotAssignments() const { return m_slotAssignments; }
    const RosterViewCache &rosterViewCache() const { return m_rosterViewCache; }
    // The centre's timetable controller, watched from the first call on while the state lives;
    // null until the signed-in identity is known.
    InstitutionTimetableController *timetableController();
    // The timetable state of the dashboard's centre; the initial state while there is none.
    InstitutionTimetableState timetableState() const;
    // The slot starts of a day: the profile's timing, or without one the current roster timing
    // with the breaks of the current roster timing profile.
    QList<QDateTime> buildDaySlots(const QDateTime &day, const std::optional<TimetableProfile> &timingProfile = std::nullopt) const;

    // The learners' presence entries as last read; empty until the centre activity fills it.
    const QJsonArray &presenceItems() const { return m_presenceItems; }

    // Centre activity and notifications.
    ActivityInboxRepository &centreInbox() { return *m_centreInbox; }
    const QVariantList &newCentreNotifications() const { return m_newCentreNotifications; }
    PushInboxBinding *pushInboxBinding() const { return m_pushInboxBinding.data(); }
    // The Notifications action: the centre's inbox page, then the item chosen there.
    QCoro::Task<> openInstitutionNotificationsSheet();
    // Leads to the tab and place a centre notification is about; nothing for other items.
    QCoro::Task<> openActivity(QVariantMap item);
    // The new centre work of the inbox and its count; failures keep both.
    QCoro::Task<> loadInstitutionNotifications(bool force = false);

    // The learner actions of the Students tab and the boards.
    // Opens the learner's dashboard in its centre-staff mode and, when it closes with yes,
    // refreshes the learners. Nothing for an empty slug; stops when `context` (the control that
    // asked, the page when none) has gone by the time the learner is read.
    QCoro::Task<> openStudentDashboardBySlug(QString slug, QPointer<QWidget> context = {});
    // Asks, then deletes the learner of `row` and reloads the learners. A row without a slug
    // deletes nothing. A failed deletion reaches the caller and reloads nothing.
    QCoro::Task<> confirmAndDeleteStudent(QVariantMap row);
    QCoro::Task<> startEvaluationForStudent(QVariantMap row);
    // The school grade an assessment of `row` starts at, 0 (Grade R, pre-school) to 12.
    static int evaluationGradeForStudent(const QVariantMap &row);
    // Pushes the learner's reports page for a loaded learner's slug; nothing otherwise.
    void openReportCardBySlug(const QString &slug);

    // ---- Starting a learner's lesson and completing class catch-ups ----
    // Opens the lesson player with the learner's freshest lesson programme and records what it
    // closes with: a finished class catch-up (`fromCatchup`) is marked completed, a tested reading
    // speed is saved, and the learners reload. Nothing for an empty slug.
    QCoro::Task<> startLessonForStudent(QString id, QVariantMap row, bool fromCatchup = false);
    // A whole number, a decimal rounded half away from zero, or text read as either; none for
    // anything else or a value that is not finite.
    static std::optional<qint64> asInt(const QVariant &value);
    bool studentHasOnlineAccess(const QVariantMap &record) const;
    // The lesson player's overrides for the learner record.
    QVariantMap lessonConfigForStudent(const QVariantMap &record) const;
    // The stored learner merged under `row`, its lesson programme winning; `row` alone when the
    // learner is not stored. "slug" is always `slug`.
    QCoro::Task<QVariantMap> resolvePlayableStudent(QString slug, QVariantMap row);
    // "catchup_assignment_id", else "assignmentId", of the learner, then of the row, trimmed.
    static QString catchupAssignmentIdForStudent(const QVariantMap &row, const QVariantMap &learner);

    // ---- Sending roster learners to a class catch-up or home ----
    // Records the learner of the slot for a catch-up in the centre (`target` "center" or another
    // class target) or sends a lesson home ("home"), telling the node API.
    QCoro::Task<> markCatchUpForStudent(int slotIndex, QString slug, QString target = QStringLiteral("center"),
                                        bool showFeedback = true, bool reloadCatchups = true);
    // Sends every selected roster learner, reloads the catch-ups once and clears the selection.
    QCoro::Task<> assignSelectedRosterCatchup(QString label, QString target);

    // The Catch up tab's reload, as the roster and the learner loads ask for it.
    QCoro::Task<> loadCatchups() { return m_catchups->load(); }

    // ---- Loading a roster day and changing days ----
    bool rosterLoading() const { return m_rosterLoading; }
    int rosterLoadGeneration() const { return m_rosterLoadGeneration; }
    const std::optional<QString> &firstRosterSlug() const { return m_firstRosterSlug; }
    const QSet<QString> &rosterCloudSeedKeys() const { return m_rosterCloudSeedKeys; }
    const QHash<QString, int> &studentSlotIndex() const { return m_studentSlotIndex; }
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

    // Slot text: "H:M" clamped and padded, 3-4 digits padded; anything else trimmed as is; none
    // when blank.
    static std::optional<QString> normalizeSlot(const QString &text);
    // A school-management or roster-override booking (a map or its JSON text); none otherwise.
    static std::optional<QVariantMap> decodeZentaroBooking(const QVariant &value);
    // "Mon".."Fri" for 1..5; weekend days clamp to "Fri".
    static QString weekdayKey(int weekday);
    // The weekday key of a weekday; empty for Saturday and Sunday.
    static QString scheduleKeyForDay(const QDateTime &day);
    static QString actualWeekDayLabelForDay(const QDateTime &day);
    // ISO 8601 week number.
    static int weekOfYear(const QDateTime &day);
    static QString isoDate(const QDateTime &day);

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
    QString rosterDayCaption(const InstitutionTimetableState &state) const;
    // The caption lines above the header chips.
    static QStringList timetableHeaderCaption(const InstitutionTimetableState &state);
    // The labels of the header chips, in order.
    QStringList timetableHeaderChipLabels() const;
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
        std::optional<TimetableSpecialSession> initial = std::nullopt, std::optional<QString> suggestedStart = std::nullopt);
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
    // Sends the stored rows of the date and space; true when they reached the node API at once.
    QCoro::Task<bool> syncStoredScheduleScope(QString day, QString space, QString weekDay);
    // "Refresh roster": the timetable, then this dashboard's saves and the outbox, then the day
    // from the cloud. One run at a time; never fails.
    QCoro::Task<> refreshKestrovaRoster();
    // One learner row per distinct learner of a contract roster day, the first row of a learner
    // winning, named after its slug when it has no display name.
    static QList<QVariantMap> placeholderStudentsFromRosterDay(const RosterDay &rosterDay);
    QTimer *clockTimer() const { return m_clockTimer; }
    QTimer *outboxTimer() const { return m_outboxTimer; }
    QTimer *activityTimer() const { return m_activityTimer; }
    // A refresh of the notifications and presence is under way (at most one at a time).
    bool centreActivityRefreshing() const { return m_centreActivityRefreshing; }

    // ---- The guardians' attendance answers and the badges learner rows show ----
    // Where a learner's attendance answer is looked for: the day, the active space, the class
    // session (empty for none) and the slot of the booking, and the booking itself (the learner
    // row when the slot books no entry sharing one of its ids). `aliases` gives a record's ids;
    // the centre's current timetable is read unless `timetable` is given.
    using ScheduleRequestQuery = DashboardScheduleRequestQuery;
    ScheduleRequestQuery scheduleRequestQuery(const QString &day, const QString &slot, const QVariantMap &row,
                                              const std::function<QSet<QString>(const QVariantMap &)> &aliases,
                                              const std::optional<InstitutionTimetableState> &timetable = std::nullopt) const;
    // The guardian's answer for the learner of `row` booked on `day` (yyyy-MM-dd) at `slot`.
    std::optional<AttendanceResponse> scheduleRequestFor(const QString &day, const QString &slot,
                                                         const QVariantMap &row) const;
    static QWidget *guardianScheduleRequestBadge(const AttendanceResponse &answer);
    // The parent's attendance badge of a booked learner, or null when no answer matches.
    QWidget *guardianScheduleRequestBadgeFor(const QString &day, const QString &slot, const QVariantMap &row) const;
    static QWidget *homeLessonEligibilityBadge(int fontSize = 11);

public Q_SLOTS:
    void didChangeAppLifecycleState(Qt::ApplicationState state);

    // "Mon, 05/01/2026": the English weekday's short name, then the date as dd/MM/yyyy.
    static QString dayLabel(const QDateTime &day);

Q_SIGNALS:
    // Something the page shows changed.
    void changed();
    // The Catch up body's rows are to be read again.
    void catchupTabInvalidated();
    // The clock moved while the roster shows today: only the current-slot mark needs redrawing.
    void rosterClockChanged();
    // The last running roster save ended (its background reload of the day starts next).
    void rosterSavesSettled();

    // The crash tests' child process runs the roster and catch-up saves without a page.
    friend struct CentreChangeFlows;

private:
    QCoro::Task<> lookUpCentre(QString id);

    void clockTick();
    void outboxTick();
    void activityTick();
    void notePeriodicStep(const QString &step);

    // Centre activity and notifications.
    void listenToInstitutionNotificationsOpened();
    void createPushInboxBinding();
    QCoro::Task<> refreshCentreActivity();
    QCoro::Task<> readStudentPresence(std::optional<QString> scope);
    void onInstitutionNotificationOpened(const QVariant &notice);
    void forgetCentreNotification(const QString &id);
    // The centre's learners.
    void resetStudentsTab();
    QCoro::Task<> seedStudentsFromLocalCache();
    void bindRosterStudentsStream();
    using GuardianFields = DashboardGuardianFields;
    // Shows `rows` as the centre's learners; `fields` (when given) replace the guardian fields and
    // the notice.
    void applyStudents(const StudentRows &fresh, std::optional<GuardianFields> fields);
    // `rows` with each row equal to a shown one replaced by the shown one.
    StudentRows keepingShownRows(const StudentRows &rows) const;
    // After applying: the slots take the learners, and their tags follow.
    void followUpRosterAfterStudents();
    QCoro::Task<> loadStudentsFromLocal(SessionData session);
    QCoro::Task<> loadStudentsFromFranchiseCache(QString centreId);
    QCoro::Task<> refreshHomeLessonEligibility(int generation);
    void applyRosterStudents(const QList<QVariantMap> &streamed);
    void applySharedRosterRows(const QList<QVariantMap> &rows);
    // Roster members filled in with the roster day.
    bool hydrateSlotAssignmentsWithStudents();
    void updateStudentScheduledTags();
    std::optional<QString> computeFirstRosterSlug();
    QString cleanSlug(const QString &text) const;
    // Publishes `rows` (the same row objects) to the Students tab and ends the loading state.
    void publishStudents(const StudentRows &rows);
    QCoro::Task<> reloadRosterAfterStudents();
    // The roster day and its timing.
    void queueInitialTimetableLoad();
    QCoro::Task<> runInitialTimetableLoad();
    // Follows the centre's timetable controller and its states.
    void followTimetableController();
    void timetableStateChanged(const InstitutionTimetableState &state);
    void bindScheduleDayStream();
    QCoro::Task<> rebindScheduleDayStream();
    void handleScheduleDayEvent(const QList<QVariantMap> &rows);
    QCoro::Task<> applyScheduleDayEvent(QList<QVariantMap> rows);
    // Writes the cloud's day in place of the stored one, in every space the centre stores, when
    // `stillCurrent` holds inside the write lock.
    QCoro::Task<> replaceRosterRowsFromCloud(SqliteDatabase database, QStringList ids, QString dayIso,
                                             QList<QVariantMap> rows, std::function<bool()> stillCurrent,
                                             QString space, QString weekdayLabel);
    void queueLegacyRosterSessionAssignmentMigration(const TimetableProfile &profile);
    QCoro::Task<> migrateLegacyRosterSessionAssignments(TimetableProfile profile);
    QString normalizeRosterStartTime(const QString &text) const;
    QString effectiveRosterStartTime(const std::optional<TimetableProfile> &profile) const;
    qint64 effectiveRosterSlotLength(const std::optional<TimetableProfile> &profile) const;
    static std::optional<TimetableProfile> rosterTimingProfile(const InstitutionTimetableState &state);
    static bool isRosterProfileId(const QString &profileId);
    QString slotTimeString(int index) const;
    static QString rosterSlotSessionAssignmentKey(const QDateTime &day, const QString &slot);
    QString selectedDayIso() const;
    QString activeScheduleTeachingSpaceSlug(const std::optional<InstitutionTimetableState> &state = std::nullopt) const;
    QString rosterCacheKeyFor(const QDateTime &day) const;
    void cacheCurrentRosterAssignments();
    bool slotAssignmentsContainFallbackNames() const;
    QCoro::Task<> seedFromKestrovaContract();
    QCoro::Task<> seedScheduleFromContractRosterDay(RosterDay rosterDay);
    QString scheduleKey() const;
    QString scheduleStorageFranchiseId() const;
    QCoro::Task<> migrateLegacyScheduleFranchiseIds(SqliteDatabase database, QStringList ids);
    void queueRosterCloudSeed(QString dayIso, SqliteDatabase database, QStringList ids, QString space,
                              QString weekdayLabel);
    QCoro::Task<> runRosterCloudSeed(QString dayIso, SqliteDatabase database, QStringList ids, QString space,
                                     QString weekdayLabel);
    // Replaces the stored day with the cloud's; true when it wrote rows. A cloud day that arrived
    // unreadable leaves the stored day and is reported (rosterDayUnreadable()).
    QCoro::Task<bool> seedRosterFromFirestore(SqliteDatabase database, QStringList ids, QString dayIso,
                                              QString space, QString weekdayLabel);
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
    static QCoro::Task<> followRosterSave(QPointer<InstitutionDashboardState> self, QCoro::Task<> job);
    template<typename T>
    static QCoro::Task<T> followRosterSave(QPointer<InstitutionDashboardState> self, QCoro::Task<T> job);
    static QCoro::Task<bool> saveSlotAssignmentsCaptured(RosterSlotSave save);
    static QCoro::Task<bool> sendStoredScheduleDay(std::shared_ptr<InstitutionDashboardFacade> facade,
                                                   QStringList fallbacks, QString centreId, QString day, QString space,
                                                   QString weekDay);
    // Marks the class catch-up of `row` completed on the device, in the cached workflow and
    // for the node API. Runs to its end even when the dashboard closes meanwhile.
    static QCoro::Task<> completeClassCatchup(QPointer<InstitutionDashboardState> self, QString franchiseId,
                                              QString slug, QVariantMap row, QVariantMap learner,
                                              QString fallbackDay);

    QPointer<QObject> m_page;
    InstitutionDashboardOptions m_options;

    QString m_viewFranchiseId;
    QString m_viewFranchiseName;
    QString m_viewFranchiseAvatar;
    QString m_franchiseId;
    QString m_centreName = QStringLiteral("Center");
    QString m_centreAvatar;
    int m_selectedTab = rosterTab;
    QDateTime m_selectedDay;
    std::optional<QString> m_lookedUpFranchiseId;
    bool m_initialDataLoading = false;
    bool m_initialDataLoaded = false;
    bool m_disposed = false;
    std::optional<Qt::ApplicationState> m_lifecycleState;
    QMetaObject::Connection m_lifecycleConnection;
    QMetaObject::Connection m_navigatorConnection;
    QTimer *m_clockTimer = nullptr;
    QTimer *m_outboxTimer = nullptr;
    QTimer *m_activityTimer = nullptr;

    std::unique_ptr<InstitutionDashboardFacade> m_facade;
    std::unique_ptr<GatewayStudentRepository> m_studentsSource;
    std::unique_ptr<NodeApiClient> m_nodeApi;
    SerialWork m_rosterSaveQueue;
    ReferenceRefreshPolicy m_timetableRefreshPolicy{&Clock::now};

    int m_newCentreNotificationCount = 0;
    std::shared_ptr<ActivityInboxRepository> m_centreInbox = std::make_shared<ActivityInboxRepository>(true);
    QPointer<PushInboxBinding> m_pushInboxBinding;
    QVariantList m_newCentreNotifications;
    bool m_centreActivityRefreshing = false;
    QMetaObject::Connection m_inboxOpenedConnection;
    bool m_signingOut = false;
    std::shared_ptr<InstitutionDashboardDialogs> m_dialogs;
    // The centre's learners.
    InstitutionStudentsProviders *m_studentsProviders = nullptr;
    // The last learner list answered and what was made of it, for a load that gets the same again.
    std::shared_ptr<struct StudentsLoadMemo> m_studentsLoadMemo;
    StudentRows m_students;
    QSet<QString> m_apiStudentSlugs;
    QSet<QString> m_homeLessonEligibleSlugs;
    bool m_guardianView = false;
    std::optional<QString> m_guardianSelectedSlug;
    std::optional<QString> m_studentsNotice;
    int m_studentsLoadGeneration = 0;
    bool m_rosterRefreshQueued = false;
    std::unique_ptr<RosterWatch> m_rosterStudentsSubscription;
    std::optional<QString> m_firstRosterSlug;
    QJsonArray m_presenceItems;

    DashboardTourTargets m_tourTargets;
    QList<CoachmarkTarget> m_tabButtonTargets;
    QList<CoachmarkTarget> m_tabBodyTargets;

    // The roster day and its timing.
    QString m_rosterStartTime = QStringLiteral("07:30");
    qint64 m_rosterSlotLength = 45;
    QList<QDateTime> m_slots;
    QList<ExactRosterSlotPtr> m_exactSlots;
    int m_unplacedRowCount = 0;
    RosterSlotAssignments m_slotAssignments;
    QHash<QString, int> m_studentSlotIndex;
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
    TimetableControllerHandle m_timetableHandle;
    QPointer<InstitutionTimetableController> m_followedTimetableController;
    QMetaObject::Connection m_timetableStateConnection;
    QMetaObject::Connection m_timetableHandleConnection;
    bool m_timetableWasLoading = false;
    std::unique_ptr<RosterDayWatch> m_dayStreamSubscription;
    QString m_dayStreamDay;
    QString m_dayStreamSpace;
    std::optional<QString> m_dayStreamScope;

    // The Roster tab's column and the roster card.
    QWidget *buildRosterCard(const InstitutionTimetableState &state);
    QWidget *buildTimetableHeaderControls(const InstitutionTimetableState &state);
    QWidget *buildTimetableHeaderCaption(const InstitutionTimetableState &state);
    bool m_rosterRefreshing = false;
    std::optional<QString> m_rosterStatusText;
    // Set when a cloud read of the roster day arrived unreadable, cleared when one was read.
    bool m_rosterDayUnreadable = false;
    std::optional<QString> m_announcedRosterStatus;
    std::shared_ptr<RosterScrollMemory> m_rosterScroll = std::make_shared<RosterScrollMemory>();
    CoachmarkTarget m_rosterBinsAnchor = CoachmarkTargetKey::create(QStringLiteral("rosterBins"));
    CoachmarkTarget m_rosterHighlightedSlotAnchor = CoachmarkTargetKey::create(QStringLiteral("rosterHighlightedSlot"));
    bool m_failNextRosterBuild = false;
    // Slot editing: the local write of a slot's class session.
    static QCoro::Task<> writeSlotSessionRows(InstitutionDashboardFacade *facade, QStringList fallbacks,
                                              QString canonical, QString day, QString slot, QString space,
                                              QString session);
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

    // Last, so that they go first: their work may still read the fields above.
    std::unique_ptr<DashboardTours> m_tours;
    std::unique_ptr<DashboardCatchups> m_catchups;
    std::unique_ptr<DashboardReportCards> m_reportCards;
    std::unique_ptr<DashboardTimetableSetup> m_timetableSetup;
    std::unique_ptr<DashboardWeeklyRoster> m_weeklyRoster;
};

#include "screens/institution_dashboard/dashboard_roster_save.h"
