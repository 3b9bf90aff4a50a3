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
#include "screens/institution_dashboard/dashboard_roster.h"
#include "screens/institution_dashboard/dashboard_students.h"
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

class InstitutionDashboardDialogs;
class InstitutionDashboardFacade;
class NodeApiClient;
class QTimer;
class QWidget;
class RosterDay;
class RosterDayWatch;
struct RosterSlotSave;
class WeeklyRosterSheet;
class WeeklyRosterSheetModel;

// What the centre dashboard knows and does; the page only draws it and forwards input. The state
// holds what the tabs share (the centre and session, the selected tab and day, the learners, the
// roster day and the timetable it is timed by, the header's notifications) and the signals the tabs
// follow; the Roster tab, the Students tab, the Catch up tab, the Report Card tab, the timetable
// setup, the weekly roster and the tours each have a controller of their own under it. It lives as
// a child of the page and is released with it, together with the services and controllers it made.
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
    NodeApiClient &nodeApi() { return *m_nodeApi; }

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
    DashboardRoster &roster() { return *m_roster; }
    DashboardTours &tours() { return *m_tours; }
    DashboardStudents &dashboardStudents() { return *m_dashboardStudents; }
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
    // The learners as last applied; the published list holds the same rows. The Students tab
    // loads them (dashboardStudents()); setStudents() only stores them.
    const StudentRows &students() const { return m_students; }
    void setStudents(StudentRows rows) { m_students = std::move(rows); }
    bool rosterRefreshQueued() const { return m_rosterRefreshQueued; }
    // The signed-in user's slug, cleaned as cleanSlug() does.
    QString currentUserSlug() const;
    // Reloads the roster shortly after learners arrived, so its slots name them; one at a time.
    void queueRosterRefreshAfterStudents();
    // The roster's slots take the learners' rows and the learners their scheduled tags; redraws
    // when a slot changed.
    void hydrateRosterWithStudents();
    const QSet<QString> &homeLessonEligibleSlugs() const { return m_homeLessonEligibleSlugs; }
    void setHomeLessonEligibleSlugs(QSet<QString> slugs) { m_homeLessonEligibleSlugs = std::move(slugs); }

    // Row rules shared by the learner lists.
    // `second` over `first`, except that blank lesson-profile values of `second` keep `first`'s.
    static QVariantMap mergeStudentRows(const QVariantMap &first, const QVariantMap &second);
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
    const RosterSlotAssignments &slotAssignments() const { return m_slotAssignments; }
    const std::optional<QString> &firstRosterSlug() const { return m_firstRosterSlug; }
    const QHash<QString, int> &studentSlotIndex() const { return m_studentSlotIndex; }
    // The centre's timetable controller, watched from the first call on while the state lives;
    // null until the signed-in identity is known.
    InstitutionTimetableController *timetableController();
    // The timetable state of the dashboard's centre; the initial state while there is none.
    InstitutionTimetableState timetableState() const;
    // The slot starts of a day: the profile's timing, or without one the current roster timing
    // with the breaks of the current roster timing profile.
    QList<QDateTime> buildDaySlots(const QDateTime &day, const std::optional<TimetableProfile> &timingProfile = std::nullopt) const;
    // "7:05" made "07:05"; the current start time for anything but a valid hour and minute.
    QString normalizeRosterStartTime(const QString &text) const;
    // The timetable's profile the roster grid is timed by; see ::rosterTimingProfile().
    static std::optional<TimetableProfile> rosterTimingProfile(const InstitutionTimetableState &state);
    static bool isRosterProfileId(const QString &profileId);
    // The centre id the roster's rows are written under.
    QString scheduleStorageFranchiseId() const;
    // The first learner of the first slot that books one: the learner the roster tour points at.
    std::optional<QString> computeFirstRosterSlug() const;

    // ---- Writing the roster day: the Roster tab's controller lays it out and books it ----
    // The grid's timing. The slot starts become `starts` while the day is not laid out in exact
    // slots; a laid-out day keeps the starts of its slots.
    void setRosterTiming(const QString &startTime, qint64 slotLengthMinutes, const QList<QDateTime> &starts);
    // The day's exact slots (none while its rows are unread), its slot starts and who is booked
    // in each slot. The learner-to-slot index stays as it is: setStudentSlotIndex() replaces it.
    void setRosterLayout(QList<ExactRosterSlotPtr> exactSlots, QList<QDateTime> starts,
                         RosterSlotAssignments assignments);
    void setStudentSlotIndex(QHash<QString, int> index);
    // The learners booked in one slot, in place of those it held.
    void setSlotLearners(int slotIndex, QList<QVariantMap> entries);
    // The slot the learner `key` is booked in; none takes the learner out of the index.
    void setLearnerSlot(const QString &key, std::optional<int> slotIndex);
    void setFirstRosterSlug(std::optional<QString> slug);
    // The roster shows another day; the tabs follow on changed().
    void setSelectedDay(const QDateTime &day) { m_selectedDay = day; }
    // The roster's slots take the learners' rows; true when a slot changed.
    bool hydrateSlotAssignmentsWithStudents();
    // Each learner's "scheduledSlot": the start of the slot it is booked in; none when in no slot.
    void updateStudentScheduledTags();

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
    // Marks the class catch-up of `row` completed on the device, in the cached workflow and for
    // the node API. Runs to its end even when the dashboard closes meanwhile, or without one
    // (`self` null), as the crash tests' child process runs it.
    static QCoro::Task<> completeClassCatchup(QPointer<InstitutionDashboardState> self, QString franchiseId,
                                              QString slug, QVariantMap row, QVariantMap learner,
                                              QString fallbackDay);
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

    // ---- Day and slot text ----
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

    QTimer *clockTimer() const { return m_clockTimer; }
    QTimer *outboxTimer() const { return m_outboxTimer; }
    QTimer *activityTimer() const { return m_activityTimer; }
    // A refresh of the notifications and presence is under way (at most one at a time).
    bool centreActivityRefreshing() const { return m_centreActivityRefreshing; }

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
    QString cleanSlug(const QString &text) const;
    QCoro::Task<> reloadRosterAfterStudents();
    // Follows the centre's timetable controller and its states.
    void followTimetableController();
    void timetableStateChanged(const InstitutionTimetableState &state);
    QString effectiveRosterStartTime(const std::optional<TimetableProfile> &profile) const;
    qint64 effectiveRosterSlotLength(const std::optional<TimetableProfile> &profile) const;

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
    std::unique_ptr<NodeApiClient> m_nodeApi;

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
    StudentRows m_students;
    QSet<QString> m_homeLessonEligibleSlugs;
    bool m_rosterRefreshQueued = false;
    std::optional<QString> m_firstRosterSlug;
    QJsonArray m_presenceItems;

    DashboardTourTargets m_tourTargets;
    QList<CoachmarkTarget> m_tabButtonTargets;
    QList<CoachmarkTarget> m_tabBodyTargets;

    // The roster day and its timing; the Roster tab writes them through the setters above.
    QString m_rosterStartTime = QStringLiteral("07:30");
    qint64 m_rosterSlotLength = 45;
    QList<QDateTime> m_slots;
    QList<ExactRosterSlotPtr> m_exactSlots;
    RosterSlotAssignments m_slotAssignments;
    QHash<QString, int> m_studentSlotIndex;
    TimetableControllerHandle m_timetableHandle;
    QPointer<InstitutionTimetableController> m_followedTimetableController;
    QMetaObject::Connection m_timetableStateConnection;
    QMetaObject::Connection m_timetableHandleConnection;
    bool m_timetableWasLoading = false;

    // Last, so that they go first: their work may still read the fields above.
    std::unique_ptr<DashboardRoster> m_roster;
    std::unique_ptr<DashboardTours> m_tours;
    std::unique_ptr<DashboardStudents> m_dashboardStudents;
    std::unique_ptr<DashboardCatchups> m_catchups;
    std::unique_ptr<DashboardReportCards> m_reportCards;
    std::unique_ptr<DashboardTimetableSetup> m_timetableSetup;
    std::unique_ptr<DashboardWeeklyRoster> m_weeklyRoster;
};
