#pragma once

#include "core/network/reference_refresh_policy.h"
#include "core/session/session_data.h"
#include "onboarding/dashboard_tour_targets.h"
#include "screens/institution_dashboard/institution_dashboard_options.h"
#include "screens/institution_dashboard/institution_dashboard_students_providers.h"
#include "sync/serial_work.h"

#include <QDateTime>
#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class GatewayStudentRepository;
class InstitutionDashboardDialogs;
class InstitutionDashboardFacade;
class NodeApiClient;
class QTimer;
class QWidget;
class RosterWatch;

// Everything the centre dashboard knows and does: every part of the dashboard keeps its fields
// and operations here, and the page only draws it and forwards input. It lives as a child of the
// page and is released with it, together with the services it made.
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
    const CatchupTargets &catchupTargets() const { return m_catchupTargets; }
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

    // The learners' presence entries as last read; empty until the centre activity fills it.
    const QJsonArray &presenceItems() const { return m_presenceItems; }

    // The learner actions of the Students tab and the boards.
    // Opens the learner's dashboard in its centre-staff mode and, when it closes with yes,
    // refreshes the learners. Nothing for an empty slug; stops when `context` (the control that
    // asked, the page when none) has gone by the time the learner is read.
    QCoro::Task<> openStudentDashboardBySlug(QString slug, QPointer<QWidget> context = {});
    // Asks, then deletes the learner of `row` and reloads the learners. A row without a slug
    // deletes nothing. A failed deletion reaches the caller and reloads nothing.
    QCoro::Task<> confirmAndDeleteStudent(QVariantMap row);
    QCoro::Task<> startLessonForStudent(QString id, QVariantMap row);
    QCoro::Task<> startEvaluationForStudent(QVariantMap row);

    QTimer *clockTimer() const { return m_clockTimer; }
    QTimer *outboxTimer() const { return m_outboxTimer; }
    QTimer *activityTimer() const { return m_activityTimer; }

public Q_SLOTS:
    void didChangeAppLifecycleState(Qt::ApplicationState state);

    // "Mon, 05/01/2026": the English weekday's short name, then the date as dd/MM/yyyy.
    static QString dayLabel(const QDateTime &day);

Q_SIGNALS:
    // Something the page shows changed.
    void changed();
    // The clock moved while the roster shows today: only the current-slot mark needs redrawing.
    void rosterClockChanged();

private:
    QWidget *pageWidget() const;
    // The page as its navigator holds it.
    QWidget *routePage() const;
    // Runs `callback` after the current frame, in registration order, while the state lives.
    void afterFrame(std::function<void()> callback);
    QCoro::Task<> lookUpCentre(QString id);

    void clockTick();
    void outboxTick();
    void activityTick();
    void notePeriodicStep(const QString &step);

    // Centre activity and notifications.
    void listenToInstitutionNotificationsOpened();
    void createPushInboxBinding();
    QCoro::Task<> refreshCentreActivity();
    // The centre's learners.
    void resetStudentsTab();
    QCoro::Task<> seedStudentsFromLocalCache();
    void bindRosterStudentsStream();
    struct GuardianFields
    {
        bool guardianView = false;
        std::optional<QString> selectedSlug;
        std::optional<QString> notice;
    };
    // Shows `rows` as the centre's learners; `fields` (when given) replace the guardian fields and
    // the notice.
    void applyStudents(const StudentRows &rows, std::optional<GuardianFields> fields);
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
    void bindScheduleDayStream();
    void buildDaySlots(const QDateTime &day);
    QCoro::Task<> seedFromKestrovaContract();
    QCoro::Task<> loadRoster(bool refreshCatchups, bool refreshFromCloud, bool background = false);
    QCoro::Task<> refreshAuthoritativeRosterIfDue();
    QCoro::Task<> refreshTimetableProfilesIfDue();
    QCoro::Task<> refreshLiveRosterSignals();
    // The day's catch-ups.
    QCoro::Task<> loadCatchups();
    // Tours and first-use onboarding.
    void initTourControllerIfNeeded();
    void startOnboardingIfNeeded();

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
    bool m_signingOut = false;
    std::shared_ptr<InstitutionDashboardDialogs> m_dialogs;
    // The centre's learners.
    InstitutionStudentsProviders *m_studentsProviders = nullptr;
    StudentRows m_students;
    QSet<QString> m_apiStudentSlugs;
    QSet<QString> m_homeLessonEligibleSlugs;
    bool m_guardianView = false;
    std::optional<QString> m_guardianSelectedSlug;
    std::optional<QString> m_studentsNotice;
    int m_studentsLoadGeneration = 0;
    bool m_rosterRefreshQueued = false;
    std::unique_ptr<RosterWatch> m_rosterStudentsSubscription;
    CatchupTargets m_catchupTargets;
    std::optional<QString> m_firstRosterSlug;
    QJsonArray m_presenceItems;

    DashboardTourTargets m_tourTargets;
    QList<CoachmarkTarget> m_tabButtonTargets;
    QList<CoachmarkTarget> m_tabBodyTargets;
};
