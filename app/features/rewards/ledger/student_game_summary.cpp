/*
 * Builds a learner's summary from the rewards account when there is one, and otherwise from the
 * local progress and arcade rows. For learners without an account or cloud binding, load may first
 * run reconcileXp, which raises the local rows to the node API's figures, and then reads the rows
 * again. The account is read both before and after this work, because it can change while load is
 * suspended. The provider at the end serves these summaries by slug and lets a test loader take
 * the place of load.
 */
#include "features/rewards/ledger/student_game_summary.h"

#include "backend/api/node_api_client.h"
#include "backend/api/node_backend_api.h"
#include "features/rewards/ledger/rewards/arcade_cloud_database.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "data/database/arcade_rows.h"
#include "data/database/progress_rows.h"
#include "features/rewards/ledger/learner_rewards_family.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/arcade_player_sync.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "core/utils/json_read.h"

#include <QJsonObject>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

const QString kSummaryGuestKey = QStringLiteral("arcade_guest");
constexpr double kSummaryMaxInteger = 9007199254740992.0; // 2^53

std::function<QCoro::Task<StudentGameSummary>(QString)> &summaryLoaderOverride()
{
    static std::function<QCoro::Task<StudentGameSummary>(QString)> loader;
    return loader;
}

qint64 progressValue(const QVariantMap &row, const char *key)
{
    return StudentGameSummary::toInt(row.value(QLatin1String(key)));
}

// The answer's total: the first of its total keys that holds a value.
QVariant answerTotal(const QJsonObject &answer)
{
    for (const char *key : {"xpTotal", "totalXp", "xp"}) {
        const QJsonValue value = answer.value(QLatin1String(key));
        if (!value.isUndefined() && !value.isNull())
            return value.toVariant();
    }
    return {};
}

} // namespace

StudentGameSummary StudentGameSummary::localEmpty()
{
    return StudentGameSummary();
}

StudentGameSummary StudentGameSummary::unavailable()
{
    // The XP fields stay 0, and both flags are set so that this differs from a learner who simply
    // has no XP.
    StudentGameSummary summary;
    summary.accountManaged = true;
    summary.accountUnavailable = true;
    return summary;
}

qint64 StudentGameSummary::toInt(const QVariant &value)
{
    bool ok = false;
    const double number = QLocale::c().toDouble(textOf(value).trimmed(), &ok);
    if (!ok || !std::isfinite(number))
        return 0;
    // Clamping happens before the cast because converting a double outside the range of qint64 is
    // undefined. 2.5 becomes 3 and -4 becomes 0.
    return qint64(std::clamp(std::round(number), 0.0, kSummaryMaxInteger));
}

QHash<QString, QDateTime> &StudentGameSummary::remoteChecked()
{
    // Shared by all loads and held in memory only, so the waiting time starts afresh with each run
    // of the app.
    static QHash<QString, QDateTime> checked;
    return checked;
}

void StudentGameSummary::resetRemoteChecksForTesting()
{
    remoteChecked().clear();
}

QCoro::Task<StudentGameSummary> StudentGameSummary::load(QString slug, bool refreshRemote, Timing timing)
{
    if (slug.trimmed().isEmpty() || slug == kSummaryGuestKey)
        co_return localEmpty();

    RewardAccountStore &accounts = RewardAccountStore::instance();
    std::optional<RewardAccountState> state = co_await accounts.read(slug);
    // Started without waiting, so this summary may still show the older figures. It comes before
    // the early return below so that an account needing a refresh still gets one.
    if (refreshRemote)
        ErrorZone::launch(ArcadeCloudService::instance().players().refreshPlayer(slug));
    if (state && state->needsRefresh)
        co_return unavailable();

    QVariantMap progress = co_await ProgressRows::getOrCreateStudentProgress(slug);

    // The binding lookup is last, so it is skipped when one of the cheaper conditions already
    // rules out a reconciliation.
    if (!state && refreshRemote && !slug.startsWith(QLatin1String("arcade_player:"))
        && !co_await ArcadeCloudDatabase::arcadeCloudBinding(slug)) {
        const QDateTime now = Clock::now();
        // The date in 2000 makes a learner who was never asked about count as overdue. With the
        // default gap, a check at 10:00:00 blocks another at 10:04:59 but not at 10:05:00. A
        // failed attempt uses up the gap too.
        const QDateTime last = remoteChecked().value(slug, QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
        if (last.msecsTo(now) >= timing.reconcileGap.count()) {
            // Written before asking, so an overlapping load of the same learner does not ask again.
            remoteChecked().insert(slug, now);
            try {
                co_await reconcileXp(slug, progress, timing);
            } catch (...) {
                // The summary then comes from the device's own figures.
            }
            // The earlier copy predates any raise that reconcileXp has saved.
            progress = co_await ProgressRows::getOrCreateStudentProgress(slug);
        }
    }

    const QVariantMap stats = co_await ArcadeRows::getArcadeStatsForPlayer(std::nullopt, slug);
    const QVariantMap memory = co_await ArcadeRows::getGameProgress(slug, QStringLiteral("memory_match"));
    // The awaits above give an account time to appear or change, so the choice of figures below
    // rests on this second read.
    state = co_await accounts.read(slug);
    if (state && state->needsRefresh)
        co_return unavailable();

    StudentGameSummary summary;
    if (!state) {
        // The two game records can differ, so the higher one counts, and the total is never below
        // the sum of its parts. With game 300 and 450, lesson 200 and a stored total of 600, the
        // game XP is 450 and the total 650.
        summary.gameXp = std::max(progressValue(progress, "xp_game_total"), progressValue(stats, "xp"));
        summary.lessonXp = progressValue(progress, "xp_lesson_total");
        summary.totalXp = std::max(progressValue(progress, "xp_total"), summary.lessonXp + summary.gameXp);
    } else if (state->snapshot) {
        summary.gameXp = state->snapshot->arcadeXp();
        summary.lessonXp = state->snapshot->lessonXp();
        summary.totalXp = state->snapshot->totalXp();
    }
    summary.gamesPlayed = progressValue(stats, "games_played");
    summary.gameStreak = progressValue(stats, "streak");
    // A stored 0 becomes level 1, and 35 becomes 20.
    summary.memoryLevel = int(std::clamp<qint64>(progressValue(memory, "highest_unlocked"), 1, 20));
    const QVariant best = memory.value(QStringLiteral("best_by_level"));
    summary.memoryLevelsCompleted = best.typeId() == QMetaType::QVariantMap ? best.toMap().size() : 0;
    summary.accountManaged = state.has_value();
    summary.accountUnavailable = state.has_value() && !state->snapshot;
    co_return summary;
}

// Raises the learner's local XP row to the node API's figures and never lowers it. Errors pass to
// load, which then carries on with the row as it stands.
QCoro::Task<> StudentGameSummary::reconcileXp(QString slug, QVariantMap progress, Timing timing)
{
    NodeBackendApi api(std::make_shared<NodeApiClient>());
    const QJsonObject answer
        = co_await withTimeLimit(api.getXp(slug), timing.xpLimit, QStringLiteral("node XP of a learner"));
    // An account may have appeared during the request; its figures then take precedence and the
    // local row is left alone.
    if (co_await RewardAccountStore::instance().read(slug))
        co_return;

    const qint64 rowLesson = progressValue(progress, "xp_lesson_total");
    const qint64 rowGame = progressValue(progress, "xp_game_total");
    const qint64 rowTotal = progressValue(progress, "xp_total");
    const qint64 lesson = std::max(rowLesson, toInt(answer.value(QLatin1String("lessonXp")).toVariant()));
    const qint64 game = std::max(rowGame, toInt(answer.value(QLatin1String("gameXp")).toVariant()));
    // With a row of lesson 100, game 50, total 150 and an answer of 80, 120 and 180, lesson stays
    // 100, game becomes 120 and the total is 220, the largest of 220, 180 and 150.
    const qint64 total = std::max({lesson + game, toInt(answerTotal(answer)), rowTotal});
    // Skips the write when the answer raises nothing.
    if (rowLesson >= lesson && rowGame >= game && rowTotal >= total)
        co_return;
    co_await ProgressRows::saveStudentProgress({{QStringLiteral("student_slug"), slug},
                                                       {QStringLiteral("xp_lesson_total"), lesson},
                                                       {QStringLiteral("xp_game_total"), game},
                                                       {QStringLiteral("xp_total"), total}});
}

AutoDisposeFamily<QString, StudentGameSummary> &studentGameSummaryProvider()
{
    static LearnerRewardsFamily<StudentGameSummary> family(
        [](QString slug) {
            // Looked up at each load rather than when the family is built, so a loader set or
            // cleared later still takes effect. An empty function counts as none.
            if (const auto &loader = summaryLoaderOverride())
                return loader(slug);
            return StudentGameSummary::load(slug);
        },
        StudentGameSummary::unavailable());
    return family;
}

void setStudentGameSummaryLoaderForTesting(std::function<QCoro::Task<StudentGameSummary>(QString slug)> loader)
{
    summaryLoaderOverride() = std::move(loader);
}
