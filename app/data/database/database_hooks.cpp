/*
 * Fills the function slots of the hook table with do-nothing defaults, so a caller can call and
 * await a hook without first testing for an empty std::function, and hands out the one shared
 * table whose slots start-up replaces.
 */
#include "data/database/database_hooks.h"

namespace {
template <typename... Args>
QCoro::Task<> nothing(Args...)
{
    co_return;
}

// Result{} is the neutral answer: false for bool, an empty optional for the sync scope.
template <typename Result, typename... Args>
QCoro::Task<Result> noAnswer(Args...)
{
    co_return Result{};
}
} // namespace

DatabaseHooks::DatabaseHooks()
    : ensureRosterTables(nothing<SqliteExecutor>),
      ensureCatchupTargetIndex(nothing<SqliteDatabase>),
      ensureArcadeCloudTables(nothing<SqliteExecutor>),
      ensureRewardAccountTables(nothing<SqliteExecutor>),
      hasHeldXpMarker(noAnswer<bool, SqliteTransaction, QString>),
      queueArcadeLessonSummary(nothing<SqliteTransaction, QString, qint64>),
      queueArcadeAchievements(nothing<SqliteTransaction, QString, QStringList>),
      queueArcadeProgress(nothing<SqliteTransaction, QString, QString, QVariantMap, QVariantMap>),
      queueArcadeRound(nothing<SqliteTransaction, QString, QString, QString, int, QVariantMap, QVariantMap, QVariantMap>),
      progressChanged([](QString) {}),
      syncRosterStudent(nothing<QString, QString>),
      deactivateRosterStudent(nothing<QString>),
      refreshReportCardSnapshot(nothing<QString>),
      copyResultToCloud(noAnswer<bool, QVariantMap>),
      currentSyncScope(noAnswer<std::optional<QString>>)
{
}

DatabaseHooks &DatabaseHooks::instance()
{
    // Built on the first call; C++ makes that step thread-safe, but not later assignments to the
    // slots.
    static DatabaseHooks hooks;
    return hooks;
}
