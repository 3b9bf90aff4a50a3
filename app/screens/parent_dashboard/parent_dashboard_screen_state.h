#pragma once

#include "features/family/client/family_records.h"
#include "core/timer_factory.h"
#include "features/family/hub/parent_family_home.h"
#include "features/reports/invoices/parent_invoice_repository.h"
#include "features/notifications/inbox/push_inbox_binding.h"
#include "features/family/public/parent_dashboard/parent_tenant_context.h"
#include "features/records/schedule/parent_home_schedule.h"
#include "screens/parent_dashboard/parent_dashboard_options.h"
#include "screens/parent_dashboard/parent_dashboard_worlds.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class ActivityInboxController;
class ActivityInboxRepository;
class FamilyStarsController;
class IntNotifier;
class ParentDashboardFacade;
class ParentDashboardRefresh;
class ParentLessonLauncher;
class ParentTenantService;
class QTimer;
struct SessionData;

// The home lessons of the parent's children: those a child can play now and those finished; offline
// when they come from the device (or nothing could be read).
struct ParentHomeTasks
{
    QList<QVariantMap> liveLessons;
    QList<QVariantMap> homeTasks;
    bool offline = false;
};

// Everything the parent's home shows and the work behind it: the children the centre links to the
// parent and the players made on this device, the tenant context, the family service's players, the
// load and its guards. Lives as long as its screen (`host`), navigates through the host's page and
// commits a result only while the account, the sync scope and the adult context are those it began
// with.
class ParentDashboardScreenState : public QObject
{
    Q_OBJECT

public:
    using Options = ParentDashboardOptions;

    ParentDashboardScreenState(QWidget *host, std::optional<qint64> parentId, std::optional<QString> franchiseId,
                               Options options = {});
    ~ParentDashboardScreenState() override;

    // Registers the listeners and initialises the adult context after the first frame.
    void start();
    // Releases everything the state holds; nothing commits afterwards. Also run by the destructor.
    void dispose();
    bool disposed() const { return m_disposed; }

    const Options &options() const { return m_options; }
    const std::optional<qint64> &parentId() const { return m_parentId; }
    bool adultReady() const { return m_adultReady; }
    const QList<QVariantMap> &students() const { return m_students; }
    const QList<QVariantMap> &arcadePlayers() const { return m_arcadePlayers; }
    bool savedPlayers() const { return m_savedPlayers; }
    const std::optional<QVariantMap> &parentRow() const { return m_parent; }
    const std::optional<QVariantMap> &franchise() const { return m_franchise; }
    const std::optional<QString> &franchiseId() const { return m_franchiseId; }
    const std::optional<ParentTenantContext> &tenantContext() const { return m_tenantContext; }
    ParentDashboardRefresh &refresh() const { return *m_refresh; }
    // Made on first use; replaced on each change of account.
    FamilyStarsController &familyStars();

    // The commit guard: mounted, ready, session work not paused, same revision and sync scope.
    bool sameAdultScope(int revision, const std::optional<QString> &scope) const;
    // Mounted, ready, the page on top, and the app resumed (or no state reported yet).
    bool dashboardVisible() const;
    bool mounted() const;

    // The family service's player that stands for a dashboard row; none unless exactly one.
    std::optional<FamilyPlayer> familyDisplayPlayer(const QVariantMap &row, bool linkedLearner) const;
    // The provider's name for the family side.
    QString learningWorldName() const;
    // The parent row's "id" when it is an integer (or integer text), else the screen's parent id.
    std::optional<qint64> resolveParentId() const;

    // What the family home draws now.
    ParentFamilyHomeInputs homeInputs();
    QList<FamilyChildSummary> childSummaries();
    // While the first load has neither succeeded nor failed.
    bool loading() const;
    bool failedWithoutData() const;
    std::optional<QString> refreshMessage() const;
    // The child's portrait: its family look when its family player has an appearance, else the
    // learner avatar.
    QWidget *teamPortrait(const QVariantMap &child, bool linkedLearner, int size, QWidget *parent);

    // The full reload.
    QCoro::Task<> load();
    void onAppStateChanged(Qt::ApplicationState state);

    // Actions of the home.
    void openSettingsSheet();
    QCoro::Task<> logoutParent();
    QCoro::Task<> showPlayerModeSelection();
    // With `player`, the editor of that player of this account.
    QCoro::Task<> openArcadePlayerCreate(std::optional<QVariantMap> player = std::nullopt);
    // Asks the family's centre to enrol an own player: the enrolment form with the player's name,
    // language and avatar.
    QCoro::Task<> applyArcadePlayerForAffiliation(QVariantMap player);
    // The parent record's id, else none after saying it is missing.
    std::optional<qint64> parentIdOrSayMissing();
    QCoro::Task<> saveGuardianAvatar(QString assetPath);
    QCoro::Task<> openParentProfile();
    QCoro::Task<> showRewardsGuide();

    // Live lessons, invoices, players and the inbox.
    const QList<QVariantMap> &liveLessons() const { return m_liveLessons; }
    const QList<QVariantMap> &homeTasks() const { return m_homeTasks; }
    bool homeTasksOffline() const { return m_homeTasksOffline; }
    // Raised by one on every committed live-lesson refresh.
    IntNotifier &liveRevision() const { return *m_liveRevision; }
    const QHash<QString, QList<ParentInvoice>> &invoices() const { return m_invoices; }
    const QHash<QString, bool> &invoiceNotices() const { return m_invoiceNotices; }
    bool loadingInvoices() const { return m_loadingInvoices; }
    // The invoices known for the current account; empty when they were loaded for another.
    QHash<QString, QList<ParentInvoice>> initialInvoices() const;
    // The live lessons a learner can start now: playable, the learner's, and not finished.
    QList<QVariantMap> activeLessonsForStudent(const QString &slug) const;
    // What the learner's card shows about home lessons; none with nothing to show.
    std::optional<QVariantMap> homeLessonFor(const QVariantMap &learner) const;
    // A device catch-up request as a home task.
    static QVariantMap mapLocalCatchupToHomeTask(const QVariantMap &row);
    ActivityInboxController &homeInbox();
    const std::shared_ptr<ActivityInboxRepository> &inboxRepository() const { return m_inboxRepository; }
    PushInboxBinding *pushInbox() const { return m_pushInbox; }
    // A notice the home counts and lists: new, about exactly one learner, and for a lesson not yet
    // finished.
    bool isNewParentNotice(const QVariantMap &item) const;
    int unreadNotifications();
    // The inbox notices, then the coming week's centre lessons.
    QList<FamilyAttention> attentionItems();
    // The linked learners whose centre lessons the schedules show, in list order.
    QList<ParentScheduleStudent> linkedScheduleStudents() const;
    // Reloads the home's two weeks of centre lessons (at most once a minute unless forced).
    QCoro::Task<> refreshHomeSchedule(bool force);
    // None until the first schedule refresh of the signed-in adult.
    ParentHomeSchedule *homeSchedule() const { return m_homeSchedule; }
    std::optional<QVariantMap> activityStudent(const QVariantMap &item) const;

    QCoro::Task<> refreshLiveLessonState(bool force = false);
    QCoro::Task<ParentHomeTasks> loadHomeTasksFromIdentity(bool force);
    QCoro::Task<ParentHomeTasks> loadHomeTasksFromLocalCache();
    QCoro::Task<> refreshVisibleInvoiceCounts(bool force = false, std::optional<QList<QVariantMap>> students = std::nullopt);
    QCoro::Task<> reloadOwnPlayers(qint64 parentId);
    QCoro::Task<> syncOnlinePlayers(qint64 parentId);
    QCoro::Task<> refreshInbox(bool force = false);
    QCoro::Task<> refreshHomeAfterPush();
    void onLessonSubmission();
    void pollLive();

    // Opening what the inbox and the home offer.
    QCoro::Task<> openAttention(QVariantMap item);
    QCoro::Task<> openActivity(QVariantMap item);
    QCoro::Task<> openNotifications();
    void openBugReport(const QString &section);
    QCoro::Task<> openCentreInvoicesSheet();
    // The centre schedule of the linked learners (only `studentSlug` when given), until it closes.
    QCoro::Task<> openAffiliatedInstitutionCalendar(bool fridgeRoster = false, std::optional<QDate> initialDay = {},
                                                    QString studentSlug = {});
    // The centre's details and name the schedule shows: the first non-blank text of their sources.
    ParentScheduleBranding scheduleBranding() const;
    QString scheduleCentreName() const;

    // The provider's worlds as the home and the child's pages show them, fed with the dashboard's data.
    DashboardWorlds &worlds();
    ParentLessonLauncher &lessonLauncher() const { return *m_lessonLauncher; }
    // A child's overview, or with `initialAction` the card action screen on it; until it closes.
    QCoro::Task<> openChild(QVariantMap child, bool linkedLearner, QString initialAction);
    // The learner's home lesson card, drawn again on each live-lesson commit; empty without a lesson.
    QWidget *parentLessonCard(const QVariantMap &learner, QWidget *parent);
    // The family members screen ("devices" mode for the connections card), until it closes.
    QCoro::Task<> openFamilyWorkspaceScreen(bool devices);

Q_SIGNALS:
    // Any change the screen draws.
    void changed();

private:
    // What the children's summaries are made from: they are made again only when it changed (the
    // home asks for them on every change the screen draws).
    struct SummaryBasis
    {
        QList<QVariantMap> students;
        QList<QVariantMap> players;
        QList<QVariantMap> liveLessons;
        QList<QVariantMap> homeTasks;
        QList<QVariantMap> inboxItems;
        std::optional<ParentTenantContext> tenantContext;
        std::optional<TenantConfig> tenantConfig;
        std::optional<QVariantMap> franchise;
        QHash<QString, bool> invoiceNotices;
        std::optional<std::optional<QString>> invoiceScope;
        std::optional<QString> syncScope;
        bool afrikaans = false;
        bool operator==(const SummaryBasis &) const = default;
    };
    SummaryBasis summaryBasis() const;
    QList<FamilyChildSummary> makeChildSummaries();

    // Lifecycle and account.
    QCoro::Task<> initializeAdultContext();
    void adultContextChanged();
    void progressChanged();
    void progressSettled();
    void notifyChanged();
    QCoro::Task<> restoreTenantContext();
    QCoro::Task<> refreshFamilyAccess();
    QCoro::Task<std::optional<QVariantMap>> findFranchiseById(QString id);
    std::optional<QString> screenFranchiseId() const;
    void replaceFamilyStars();
    void startPoll();
    void stopPoll();

    // The load.
    QCoro::Task<> loadDashboard();
    QCoro::Task<bool> loadGuardianFromSession(std::optional<QString> centreHint);
    QCoro::Task<QVariantMap> ensureLocalGuardianParent(QString centreId, QString userSlug, QString displayName);
    QCoro::Task<> attachGuardianMapping(QString userSlug);
    QCoro::Task<> upsertLearners(QList<QVariantMap> learners, QString centreId, int revision,
                                 std::optional<QString> scope);

    void replaceHomeInbox();
    void forgetHomeSchedule();
    void makePushInbox();
    std::chrono::microseconds now() const;
    TimerFactory &timers() const;
    QWidget *invoicesPage(QList<ParentInvoiceStudent> students, std::optional<QString> invoiceToShow);
    QCoro::Task<> openInvoicesFor(QList<ParentInvoiceStudent> students, std::optional<QString> invoiceToShow);

    // Views and pages that other parts of the family home bring: the child's world, the provider
    // world, the child's overview, the provider directory and the family workspace.
    std::optional<LearningWorld> childWorld(const QVariantMap &learner);
    QList<LearningWorld> learningWorlds();
    void openUnifiedChild(const QVariantMap &child, bool linkedLearner, const QString &initialAction);
    void openTenantDirectory();
    void openFamilyWorkspace();

    QCoro::Task<> launchStudentLesson(QVariantMap learner);
    QCoro::Task<> openStudentArcadeStore(QVariantMap arguments);
    // A learner's arcade asks for a professional assessment: booking at the learner's centre, else
    // the providers' directory.
    void requestProfessionalAssessment(const QVariantMap &learner, int revision);
    QCoro::Task<> editStudent(QVariantMap learner);
    QWidget *childWallet(const QVariantMap &child, bool linkedLearner, QWidget *parent);

    QList<FamilyViewFactory> actionCards();
    QList<FamilyViewFactory> accountCards();
    static QCoro::Task<> openThrough(QPointer<ParentDashboardScreenState> self, QVariantMap item);
    static QCoro::Task<> refreshThrough(QPointer<ParentDashboardScreenState> self);
    static QCoro::Task<> markViewedThrough(QPointer<ParentDashboardScreenState> self, QString assignmentId);
    static QCoro::Task<> saveAvatarThrough(QPointer<ParentDashboardScreenState> self, QString assetPath);
    void showSnack(const QString &message, std::chrono::milliseconds duration = std::chrono::seconds(4));

    QPointer<QWidget> m_host;
    const std::optional<qint64> m_parentId;
    const std::optional<QString> m_screenFranchiseId;
    Options m_options;

    std::unique_ptr<ParentDashboardFacade> m_facade;
    std::shared_ptr<ParentTenantService> m_tenantService;
    ParentDashboardRefresh *m_refresh;
    FamilyStarsController *m_familyStars = nullptr;
    QTimer *m_progressDebounce;
    TimerHandle m_liveLessonTimer;
    IntNotifier *m_liveRevision;
    std::shared_ptr<ActivityInboxRepository> m_inboxRepository;
    ActivityInboxController *m_homeInbox = nullptr;
    QPointer<PushInboxBinding> m_pushInbox;
    DashboardWorlds m_worlds;
    std::optional<SummaryBasis> m_summaryBasis;
    QList<FamilyChildSummary> m_summaries;
    QList<QVariantMap> m_worldInboxItems;
    ParentLessonLauncher *m_lessonLauncher;
    QPointer<ParentHomeSchedule> m_homeSchedule;

    std::optional<ParentTenantContext> m_tenantContext;
    bool m_restoringTenant = false;
    std::optional<QVariantMap> m_parent;
    std::optional<QVariantMap> m_franchise;
    std::optional<QString> m_franchiseId;
    QList<QVariantMap> m_students;
    bool m_savedPlayers = false;
    QList<QVariantMap> m_arcadePlayers;
    bool m_syncingPlayers = false;
    QList<QVariantMap> m_liveLessons;
    QList<QVariantMap> m_homeTasks;
    bool m_homeTasksOffline = false;
    bool m_liveRefreshQueued = false;
    QHash<QString, QList<ParentInvoice>> m_invoices;
    QHash<QString, bool> m_invoiceNotices;
    std::optional<std::optional<QString>> m_invoiceScope;
    std::optional<std::chrono::microseconds> m_invoicesCheckedAt;
    std::optional<std::chrono::microseconds> m_outboxDrainedAt;
    bool m_openingAttention = false;
    bool m_refreshingLive = false;
    bool m_loadingInvoices = false;
    int m_liveGeneration = 0;
    int m_playerCardsGeneration = 0;
    int m_scopeGeneration = 0;
    int m_adultInitGeneration = 0;
    bool m_adultReady = false;
    std::optional<qint64> m_progressParentId;
    std::optional<Qt::ApplicationState> m_appState;
    bool m_started = false;
    bool m_disposed = false;
    QList<QMetaObject::Connection> m_connections;
};
