/*
 * Records an arcade XP award on the device and then passes it on. The local write comes first and
 * decides the outcome: only an award that was newly applied starts the player sync and, for some
 * learners, the node queue and the Firestore mirror. That later work is launched without waiting,
 * so the caller learns of the local result only. The event id travels along every route, and the
 * mirror uses it to add an award once.
 */
#include "features/rewards/ledger/rewards/arcade_xp_store.h"
#include "data/database/arcade_rows.h"
#include "data/database/progress_rows.h"
#include "features/rewards/ledger/rewards/arcade_player_keys.h"

#include "features/rewards/ledger/rewards/arcade_cloud_database.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "data/database/db_values.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/arcade_player_sync.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "platform/firebase/firebase_firestore.h"
#include "backend/sync/node_sync_service.h"

#include <QJsonObject>

QCoro::Task<bool> ArcadeXpStore::applyEvent(QString gameId, QVariantMap metrics, QString eventId, QString learnerKey,
                                            ArcadeRows::GameProgressChange progressChange, int xp)
{
    const QString key = learnerKey.trimmed();
    if (key.isEmpty() || key == arcade_player_keys::guest())
        co_return false;
    // The change callback is moved because this is its last use; the metrics are copied, as the
    // queue and the mirror need them below.
    const StudentGameXpAwardResult result =
        co_await ArcadeRows::recordArcadeXpAward(eventId, gameId, metrics, key, std::move(progressChange), xp);
    // An award that was not applied now stops here, so a repeated event starts no second round of
    // follow-up work.
    if (!result.applied)
        co_return false;

    ErrorZone::launch(ArcadeCloudService::instance().players().syncPlayer(key));
    // The prefix is tested first, so a personal key needs no binding lookup. Personal and bound
    // learners are left to the player sync above alone.
    if (!key.startsWith(arcade_player_keys::personalPrefix()) && !(co_await ArcadeCloudDatabase::arcadeCloudBinding(key))) {
        ErrorZone::launch(ArcadeSyncQueue::enqueueXpEvent(gameId, metrics, eventId, key, xp));
        // The launched coroutines take their arguments by value, so they can run on after this one
        // has returned.
        ErrorZone::launch(mirrorArcadeXpToFirestore(eventId, gameId, metrics, key, xp));
    }
    co_return true;
}

QCoro::Task<qint64> ArcadeXpStore::getTotal(QString learnerKey)
{
    const QString key = learnerKey.trimmed();
    if (key.isEmpty() || key == arcade_player_keys::guest())
        co_return 0;
    const QVariantMap progress = co_await ProgressRows::getOrCreateStudentProgress(key);
    const QVariantMap stats = co_await ArcadeRows::getArcadeStatsForPlayer(std::nullopt, key);
    // The larger figure is taken, not the sum: 120 in the progress row and 150 in the statistics
    // row give 150.
    co_return std::max(toInt(progress.value(QStringLiteral("xp_game_total"))), toInt(stats.value(QStringLiteral("xp"))));
}

QCoro::Task<> ArcadeSyncQueue::enqueueXpEvent(QString gameId, QVariantMap metrics, QString eventId, QString learnerKey, int xp)
{
    const QString key = learnerKey.trimmed();
    if (key.isEmpty() || key == arcade_player_keys::guest())
        co_return;
    QJsonObject payload{{QStringLiteral("studentSlug"), key},
                        {QStringLiteral("xp"), xp},
                        {QStringLiteral("reason"), QStringLiteral("arcade_") + gameId},
                        {QStringLiteral("sessionId"), eventId}};
    // The metrics key is left out altogether when there are none.
    if (!metrics.isEmpty())
        payload.insert(QStringLiteral("metrics"), QJsonObject::fromVariantMap(metrics));
    co_await NodeSyncService::instance().sendOrQueue(key, QStringLiteral("student"), QStringLiteral("XP_ADD"), payload);
}

QCoro::Task<> mirrorArcadeXpToFirestore(QString eventId, QString gameId, QVariantMap metrics, QString learnerKey, int xp)
{
    const QString key = learnerKey.trimmed();
    const QString event = eventId.trimmed();
    // An award of 0 would change no total, so it leaves no award document either.
    if (key.isEmpty() || event.isEmpty() || xp == 0)
        co_return;
    QString failure;
    try {
        if (co_await RewardAccountStore::instance().isBlocked(key))
            co_return;
        // Firestore paths alternate collection and document, so the award sits in a collection
        // below the learner's progress document.
        const QStringList progressPath{QStringLiteral("student_progress"), key};
        const QStringList awardPath = progressPath + QStringList{QStringLiteral("game_awards"), event};
        // A key or event id that cannot name a document stops here, before anything is sent.
        FirebaseFirestore::checkDocumentPath(awardPath);
        // The body captures locals by reference, which holds because the transaction is awaited
        // here. Firestore transactions can be run again on a conflict, so the body computes its
        // values afresh from what it reads and changes nothing outside the transaction.
        co_await FirebaseFirestore::instance().runTransaction([&](FirestoreTransaction &transaction) -> QCoro::Task<> {
            // The award document marks the event as counted. If it exists, nothing is written and
            // the totals stay as they are.
            if (co_await transaction.get(awardPath))
                co_return;
            // Read before the first write, as Firestore transactions require.
            const std::optional<FirestoreDocument> progress = co_await transaction.get(progressPath);
            const QVariantMap data = progress ? progress->data : QVariantMap();
            const qint64 lesson = ArcadeXpStore::toInt(data.value(QStringLiteral("xp_lesson_total")));
            const qint64 game = ArcadeXpStore::toInt(data.value(QStringLiteral("xp_game_total")));
            const qint64 total = ArcadeXpStore::toInt(data.value(QStringLiteral("xp_total")));

            QVariantMap award{{QStringLiteral("studentSlug"), key},
                              {QStringLiteral("eventId"), event},
                              {QStringLiteral("gameId"), gameId},
                              {QStringLiteral("xp_awarded"), qint64(xp)}};
            if (!metrics.isEmpty())
                award.insert(QStringLiteral("metrics"), metrics);
            transaction.setMerge(awardPath, award, {QStringLiteral("awardedAt")});
            // Written in the same transaction as the award document, so neither can exist without
            // the other. The total is first raised to at least lesson plus game: with lesson 300,
            // game 100, total 350 and an award of 20, it becomes max(350, 400) + 20 = 420, and the
            // game total 120.
            transaction.setMerge(
                progressPath,
                {{QStringLiteral("student_slug"), key},
                 {QStringLiteral("xp_total"), dbvalues::saturatingAdd(std::max(total, dbvalues::saturatingAdd(lesson, game)), xp)},
                 {QStringLiteral("xp_game_total"), dbvalues::saturatingAdd(game, xp)},
                 {QStringLiteral("last_game_id"), gameId},
                 {QStringLiteral("last_game_event_id"), event}},
                {QStringLiteral("updatedAt")});
        });
    } catch (const AppException &error) {
        failure = error.toString();
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    // The caller does not wait for the mirror, so the log is where a failure shows.
    if (!failure.isEmpty())
        qCWarning(lcRewards).noquote() << QStringLiteral("⚠️ Firestore arcade XP mirror failed for ") + key + QStringLiteral(": ") + failure;
}
