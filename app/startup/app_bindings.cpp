#include "startup/app_bindings.h"

#include "startup/arcade_game_screen_makers.h"
#include "features/gamification/rewards/arcade_cloud_database.h"
#include "session/sync_scope.h"
#include "database/database_hooks.h"
#include "features/affiliated/institution_dashboard/roster/data/weekly_roster_cache.h"
#include "features/affiliated/institution_dashboard/services/catchup_storage.h"
#include "arcade/platform/data/arcade_game_repository.h"
#include "arcade/players/player_portrait.h"
#include "core/error_zone.h"
#include "features/family/player_reconnect_screen.h"
#include "features/family/presentation/kit/family_picture.h"
#include "features/family/presentation/kit/family_views.h"
#include "features/family/presentation/kit/parent_feedback.h"
#include "services/arcade_audio_service.h"
#include "features/gamification/progress_changes.h"
#include "features/gamification/rewards/arcade_progress_changes.h"
#include "features/gamification/rewards/lesson_reward_coordinator.h"
#include "features/gamification/rewards/lesson_reward_journal.h"
#include "features/gamification/rewards/reward_account_store.h"
#include "features/gamification/rewards/reward_command_store.h"
#include "features/gamification/rewards/word_reward_journal.h"
#include "features/student_sync/centre_roster_repository.h"
#include "features/student_sync/student_report_card_sync_repository.h"
#include "features/student_sync/student_results_cloud_repository.h"
#include "screens/institution_dashboard/accepted_institution_dashboard.h"
#include "screens/parent_dashboard/accepted_parent_dashboard_screen.h"
#include "screens/registration/registration_return_actions.h"
#include "sync/node_sync_hooks.h"
#include "ui/app_nav.h"

namespace {
QCoro::Task<> queueArcadeProgress(SqliteTransaction txn, QString studentSlug, QString gameId, QVariantMap before,
                                  QVariantMap after)
{
    const QVariantList changes = arcadeProgressChanges(before, after);
    if (!changes.isEmpty())
        co_await ArcadeCloudDatabase::queueArcadeCloud(txn, studentSlug, ArcadeCloudOperation::progress(gameId, changes));
}

QCoro::Task<> queueArcadeRound(SqliteTransaction txn, QString studentSlug, QString gameId, QString eventId, int xp,
                               QVariantMap metrics, QVariantMap before, QVariantMap after)
{
    co_await ArcadeCloudDatabase::queueArcadeCloud(
        txn, studentSlug, ArcadeCloudOperation::round(gameId, eventId, xp, metrics, arcadeProgressChanges(before, after)));
}

QCoro::Task<> recoverLessonRewards()
{
    LessonRewardCoordinator coordinator;
    co_await coordinator.recoverPending();
}

QCoro::Task<> markRewardsUpgradeRequired(QString learner, std::optional<QString> syncScope)
{
    if (const std::optional<QString> key = RewardAccountStore::scopeKeyFromSyncScope(syncScope))
        co_await RewardAccountStore::instance().markUpgradeRequired(learner, *key);
}

// The family kit's interface cue and the views it draws from the arcade: one game sound service
// kept for the process, the catalogue's pictures and the empty-wallet portrait.
void bindFamilyKit()
{
    static const auto familyAudio = [] {
        static const std::shared_ptr<ArcadeAudioService> s_service = ArcadeAudioService::forGame();
        return s_service;
    };
    ParentFeedback::setCueHooks([] { ErrorZone::launch(familyAudio()->playFactoryCue(QStringLiteral("press"), 18)); },
                                [] { ErrorZone::launch(familyAudio()->stopFactoryAudio()); });
    FamilyPictureHooks::instance().game = [](const QString &gameId) -> std::optional<FamilyGameArt> {
        const std::optional<ArcadeGameDefinition> game = ArcadeGameRepository::byId(gameId);
        if (!game)
            return std::nullopt;
        QString image = game->image;
        if (!image.isEmpty() && !image.startsWith(QLatin1Char(':')))
            image.prepend(QStringLiteral(":/"));
        return FamilyGameArt{game->title, image};
    };
    FamilyViewHooks::instance().emptyPortrait = [](const QString &name, int size, const QColor &ring, QWidget *parent) -> QWidget * {
        return new PlayerPortrait(RevezWallet(), std::nullopt, name, size, ring, parent);
    };
}

void bindDatabase()
{
    DatabaseHooks &hooks = DatabaseHooks::instance();
    hooks.ensureRosterTables = [](SqliteExecutor db) { return WeeklyRosterCache::ensure(db); };
    hooks.ensureCatchupTargetIndex = [](SqliteDatabase db) { return ensureCatchupTargetIndex(db); };
    hooks.ensureArcadeCloudTables = [](SqliteExecutor db) { return ArcadeCloudDatabase::ensureArcadeCloudTables(db); };
    hooks.ensureRewardAccountTables = [](SqliteExecutor db) { return RewardAccountStore::ensureTables(db); };
    hooks.hasHeldXpMarker = [](SqliteTransaction txn, QString studentSlug) {
        return RewardAccountStore::hasHeldXpMarker(txn, studentSlug);
    };
    hooks.queueArcadeLessonSummary = [](SqliteTransaction txn, QString studentSlug, qint64 lessonXp) {
        return ArcadeCloudDatabase::queueArcadeCloud(txn, studentSlug, ArcadeCloudOperation::lessonSummary(lessonXp));
    };
    hooks.queueArcadeAchievements = [](SqliteTransaction txn, QString studentSlug, QStringList codes) {
        return ArcadeCloudDatabase::queueArcadeCloud(txn, studentSlug, ArcadeCloudOperation::achievements(codes));
    };
    hooks.queueArcadeProgress = &queueArcadeProgress;
    hooks.queueArcadeRound = &queueArcadeRound;
    hooks.progressChanged = [](QString studentSlug) { ProgressChanges::notify(studentSlug); };
    // The repositories are looked up at each call, so a test's replacement instance is used.
    hooks.syncRosterStudent = [](QString studentSlug, QString franchiseId) {
        return CentreRosterRepository::instance().syncStudentBySlug(studentSlug, franchiseId);
    };
    hooks.deactivateRosterStudent = [](QString studentSlug) {
        return CentreRosterRepository::instance().deactivateStudent(studentSlug);
    };
    hooks.refreshReportCardSnapshot = [](QString studentSlug) {
        return StudentReportCardSyncRepository::instance().refreshSnapshotFromRemote(studentSlug);
    };
    hooks.copyResultToCloud = [](QVariantMap row) { return StudentResultsCloudRepository::instance().syncResult(row); };
    hooks.currentSyncScope = [] { return resolveCurrentSyncScope(); };

    // A child's earned rewards that are not yet settled survive a damaged file.
    const auto lessonTables = [](SqliteExecutor db) { return LessonRewardJournal::ensureTables(db); };
    hooks.salvagedTables = {
        {QStringLiteral("rewards_lesson_journal"), QStringLiteral("settled = 0"), lessonTables},
        {QStringLiteral("rewards_lesson_sections"), QStringLiteral("settled = 0"), lessonTables},
        {QStringLiteral("rewards_command_journal"), QStringLiteral("status IN ('pending', 'received')"),
         [](SqliteExecutor db) { return RewardCommandStore::ensureTable(db); }},
    };
    for (const WordRewardJournalKind kind : {WordRewardJournalKind{}, WordRewardJournalKind{false, true}, WordRewardJournalKind{true, false}}) {
        const QString table = WordRewardJournal::tableOf(kind);
        hooks.salvagedTables.append({table, QStringLiteral("complete = 1 AND settled = 0"),
                                     [table](SqliteExecutor db) { return WordRewardJournal::ensureTable(db, table); }});
    }
}
} // namespace

void installAppBindings()
{
    bindDatabase();

    NodeSyncHooks &sync = NodeSyncHooks::instance();
    sync.recoverLessonRewards = &recoverLessonRewards;
    sync.markRewardsUpgradeRequired = &markRewardsUpgradeRequired;

    AppNav::setPlayerReconnectPage([]() -> QWidget * { return new PlayerReconnectScreen(); });
    AcceptedInstitutionDashboard::registerAsDashboardBody();
    AcceptedParentDashboardScreen::registerAsDashboardBody();
    RegistrationReturnActions::registerAsApplicationFormBar();
    installArcadeGameScreens();
    bindFamilyKit();
}
