#pragma once

#include "features/family/family_records.h"
#include "features/family/presentation/parent_family_home.h"
#include "features/public/parent_dashboard/parent_tenant_context.h"
#include "screens/parent_dashboard/parent_dashboard_options.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class FamilyStarsController;
class ParentDashboardFacade;
class ParentDashboardRefresh;
class ParentTenantService;
class QTimer;
struct SessionData;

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
    QCoro::Task<> openArcadePlayerCreate();
    QCoro::Task<> saveGuardianAvatar(QString assetPath);
    QCoro::Task<> openParentProfile();
    QCoro::Task<> showRewardsGuide();

Q_SIGNALS:
    // Any change the screen draws.
    void changed();

private:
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

    // Refreshes that keep the home current (live lessons, invoices, the parent's players and inbox).
    QCoro::Task<> refreshInbox(bool force);
    QCoro::Task<> refreshHomeSchedule(bool force);
    QCoro::Task<> reloadOwnPlayers(qint64 parentId);
    QCoro::Task<> refreshVisibleInvoiceCounts(bool force, QList<QVariantMap> students);
    QCoro::Task<> syncOnlinePlayers(qint64 parentId);
    QCoro::Task<> refreshLiveLessonState(bool force);
    void onLessonSubmission();
    void pollLive();

    // Views and pages that other parts of the family home bring: the child's world, the provider
    // world, the child's overview, the provider directory and the family workspace.
    std::optional<LearningWorld> childWorld(const QVariantMap &learner);
    QList<LearningWorld> learningWorlds();
    void openUnifiedChild(const QVariantMap &child, bool linkedLearner, const QString &initialAction);
    void openTenantDirectory();
    void openFamilyWorkspace();

    QList<FamilyViewFactory> actionCards();
    QList<FamilyViewFactory> accountCards();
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
    QTimer *m_liveLessonTimer;

    std::optional<ParentTenantContext> m_tenantContext;
    bool m_restoringTenant = false;
    std::optional<QVariantMap> m_parent;
    std::optional<QVariantMap> m_franchise;
    std::optional<QString> m_franchiseId;
    QList<QVariantMap> m_students;
    bool m_savedPlayers = false;
    QList<QVariantMap> m_arcadePlayers;
    bool m_syncingPlayers = false;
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
