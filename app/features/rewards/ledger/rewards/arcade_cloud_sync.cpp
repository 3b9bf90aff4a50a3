/*
 * Keeps players on this device in step with the cloud, both on request and in background passes.
 * Local changes, a periodic timer and the app becoming active start a pass, which syncs players
 * with unsettled journals, then those with queued uploads or earlier failures, then watched
 * players. All of them go through syncPlayerRequest, which shares one run per player and records
 * failures. The run itself goes either to the reward account sync or to a loop that uploads queued
 * operations in batches. Retry, watch, backoff and in-flight state lives in the service, so code
 * that resumes after an await checks that the service and the sign-in are still there.
 */
#include "features/rewards/ledger/rewards/arcade_player_sync.h"

#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/arcade_player_keys.h"
#include "features/rewards/ledger/rewards/arcade_reward_accounts.h"

#include "features/rewards/ledger/rewards/arcade_cloud_database.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "backend/session/session_scope_changes.h"
#include "data/database/local_database.h"
#include "features/rewards/ledger/progress_changes.h"
#include "features/rewards/ledger/rewards/arcade_cloud_rules.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "features/rewards/ledger/rewards/word_reward_journal.h"
#include "core/utils/exact_json.h"
#include "core/utils/json_read.h"
#include "core/utils/uri_component.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>

#include <algorithm>

const QString ArcadePlayerSync::kSyncFailedText
    = QStringLiteral("Could not sync right now. Your progress is saved on this device.");
const QString ArcadePlayerSync::kConnectFromDashboardText
    = QStringLiteral("Open this player from your parent dashboard to connect it to your account.");
const QString ArcadePlayerSync::kOtherOwnerText = QStringLiteral("This player is saved for another account or tenant.");
const QString ArcadePlayerSync::kStillUploadingText
    = QStringLiteral("Still uploading saved games. Sync will continue shortly.");

namespace {

const QString kAcsUpgradeCode = QStringLiteral("REWARDS_UPGRADE_REQUIRED");
constexpr int kAcsMaxUploadPasses = 100;
// A batch ends at whichever limit is met first, the number of operations or their total size in
// UTF-8 bytes.
constexpr int kAcsMaxBatchOperations = 30;
constexpr qsizetype kAcsMaxBatchBytes = 350000;
// The wait doubles with each attempt: 1, 2, 4 and 8 units, then 16, which the next constant cuts
// to 15.
constexpr int kAcsMaxBackoffAttempts = 5;
constexpr int kAcsMaxBackoffUnits = 15;

bool acsIsPersonal(const QString &playerKey)
{
    return playerKey.startsWith(arcade_player_keys::personalPrefix());
}

// The cloud path of a cloud player: its id is one encoded segment, whatever the service sent.
QString acsPlayerPath(const QString &cloudId)
{
    return QStringLiteral("/players/") + encodePathSegment(cloudId);
}

struct AcsFailure
{
    QString text;
    std::optional<int> status;
    std::optional<QString> code;
};

// Rethrows the stored exception to sort it by type. Only a cloud exception yields a status and a
// code; for others both stay empty, so comparisons with 404, 410 or 426 are simply false. The
// fallback text is used for exceptions of unknown type.
AcsFailure acsFailureOf(std::exception_ptr failure, const QString &fallback)
{
    try {
        std::rethrow_exception(failure);
    } catch (const SessionChangedError &) {
        return {QStringLiteral("Your account changed. Reopen this player to sync."), std::nullopt, std::nullopt};
    } catch (const ArcadeCloudException &error) {
        return {error.message(), error.statusCode(), error.code()};
    } catch (...) {
        return {fallback, std::nullopt, std::nullopt};
    }
}

// Whether the learner has any reward account state under `scopeKey`.
QCoro::Task<bool> acsOnRewardsScheme(QString playerKey, QString scopeKey)
{
    co_return (co_await RewardAccountStore::instance().read(playerKey, scopeKey)).has_value();
}

} // namespace

// Can be called repeatedly, but only the first call connects the signals, so handlers are not
// doubled. The first pass is launched at once instead of waiting for the periodic timer.
void ArcadePlayerSync::start()
{
    if (m_started)
        return;
    m_started = true;
    // The cast gives null when the application is not a QGuiApplication; the lifecycle signal is
    // then not connected and the other triggers still work.
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(gui, &QGuiApplication::applicationStateChanged, this, &ArcadePlayerSync::didChangeAppLifecycleState);
    connect(&ProgressChanges::instance(), &ProgressChanges::localChanged, this, &ArcadePlayerSync::onLocalProgressChanged);
    qCDebug(lcRewards).noquote() << "[cloud-sync] background sync started";
    ErrorZone::launch(syncTracked(true), this);
    m_periodicTimer->start();
}

// Any state other than active counts as paused. The timers keep running meanwhile, but syncTracked
// returns at once, and becoming active again launches a pass without waiting for the next tick. A
// pass already under way is not cancelled; its remaining remote refreshes are skipped by
// refreshPlayer.
void ArcadePlayerSync::didChangeAppLifecycleState(Qt::ApplicationState state)
{
    m_paused = state != Qt::ApplicationActive;
    if (!m_paused)
        ErrorZone::launch(syncTracked(true), this);
}

void ArcadePlayerSync::onLocalProgressChanged(const QString &playerKey)
{
    ErrorZone::launch(handleLocalChange(playerKey), this);
}

QCoro::Task<> ArcadePlayerSync::handleLocalChange(QString playerKey)
{
    QPointer<ArcadeCloudService> self(&m_cloud);
    try {
        const std::optional<ArcadeCloudSession> current = co_await m_cloud.session();
        // A change reported while the same player is syncing is not added to the retry list and
        // does not start the timer.
        if (!self || !current || m_cloud.accountSyncState().syncsInFlight.contains(playerKey))
            co_return;
        if (!m_cloud.accountSyncState().retrySet.contains(playerKey))
            m_cloud.accountSyncState().retrySet.append(playerKey);
        // Starting a running QTimer restarts it, so a burst of changes leads to one pass, after
        // the last change has been quiet for the full interval.
        m_localChangeTimer->start();
    } catch (...) {
    }
}

// Lets one pass run at a time. A trigger that arrives during a pass is dropped, not queued.
// Exceptions end here, because one that escaped would skip the reset and leave the running flag
// set, blocking all later passes.
QCoro::Task<> ArcadePlayerSync::syncTracked(bool refreshRemote)
{
    if (m_paused || m_trackedPassRunning)
        co_return;
    m_trackedPassRunning = true;
    QPointer<ArcadeCloudService> self(&m_cloud);
    // Sent before the pass begins, since the pass empties the retry list while it works.
    Q_EMIT syncStarted(m_cloud.accountSyncState().retrySet, refreshRemote);
    try {
        co_await trackedPass(refreshRemote);
    } catch (...) {
    }
    if (self)
        m_trackedPassRunning = false;
}

// Works for the one session read at the start and stops as soon as that sign-in no longer holds.
// Players with unsettled journals go first, then the retry list and the upload queue, and watched
// players only when a remote refresh was asked for.
QCoro::Task<> ArcadePlayerSync::trackedPass(bool refreshRemote)
{
    QPointer<ArcadeCloudService> self(&m_cloud);
    const std::optional<ArcadeCloudSession> current = co_await m_cloud.session();
    if (!self || !current)
        co_return;
    const ArcadeCloudSession passSession = *current;
    // Players watched under another account are dropped first. There is no await inside this loop,
    // so the map cannot change under the iterator.
    for (auto it = m_cloud.accountSyncState().watchedPlayers.begin(); it != m_cloud.accountSyncState().watchedPlayers.end();) {
        if (it->sameAccount(passSession))
            ++it;
        else
            it = m_cloud.accountSyncState().watchedPlayers.erase(it);
    }
    const QString scopeKey = arcade_cloud_rules::scopeKeyOf(passSession);

    // Collects each player once, even when several journals name the same one. The second stage
    // uses this list to avoid syncing such a player twice.
    QStringList unsettled;
    // Held by the pass: the service may be gone when a journal's read resumes.
    const std::shared_ptr<WordRewardJournal> journals[] = {m_cloud.missionJournalHandle(), m_cloud.wordJournalHandle(), m_cloud.memoryJournalHandle()};
    for (const std::shared_ptr<WordRewardJournal> &journal : journals) {
        const QStringList players = co_await journal->pendingPlayers(scopeKey);
        if (!self)
            co_return;
        for (const QString &player : players) {
            if (!unsettled.contains(player))
                unsettled.append(player);
        }
    }
    for (const QString &player : unsettled) {
        if (!co_await ArcadeCloudService::stillSignedIn(self, passSession))
            co_return;
        co_await syncPlayerRequest(player, true);
    }

    SqliteDatabase db = co_await LocalDatabase::instance().database();
    co_await ArcadeCloudDatabase::ensureArcadeCloudTables(db);
    // Limits the queue to rows owned by the current session. With uid "u1" and tenant "t1" the
    // owner keys are "parent:u1" and "tenant:t1"; rows queued for other owners stay untouched.
    const QList<QVariantMap> rows = co_await db.rawQuery(
        QStringLiteral("SELECT DISTINCT student_slug FROM arcade_cloud_outbox WHERE owner_key IN (?, ?)"),
        {QStringLiteral("parent:") + passSession.uid, QStringLiteral("tenant:") + passSession.tenantId});
    if (!self || !co_await ArcadeCloudService::stillSignedIn(self, passSession))
        co_return;
    // The list is copied and emptied before the syncs below start, so a player whose sync fails
    // there can be put back by recordSyncFailure and is kept for the next pass.
    QStringList players = m_cloud.accountSyncState().retrySet;
    m_cloud.accountSyncState().retrySet.clear();
    for (const QVariantMap &row : rows) {
        const QString player = row.value(QStringLiteral("student_slug")).toString();
        if (!players.contains(player))
            players.append(player);
    }
    for (const QString &player : players) {
        if (unsettled.contains(player))
            continue;
        if (!co_await ArcadeCloudService::stillSignedIn(self, passSession))
            co_return;
        co_await syncPlayerRequest(player, true);
    }

    // Passes started by a local change stop here; they upload but do not refresh watched players.
    if (!refreshRemote)
        co_return;
    // keys() makes a copy, which is needed because the map can change while a refresh is
    // suspended. For the same reason each player is looked up again below and skipped if it was
    // removed or now belongs to another account.
    for (const QString &player : m_cloud.accountSyncState().watchedPlayers.keys()) {
        if (!co_await ArcadeCloudService::stillSignedIn(self, passSession))
            co_return;
        const auto watched = m_cloud.accountSyncState().watchedPlayers.constFind(player);
        if (watched != m_cloud.accountSyncState().watchedPlayers.cend() && watched->sameAccount(passSession))
            co_await refreshPlayer(player);
        if (!self)
            co_return;
    }
}

QCoro::Task<std::optional<QString>> ArcadePlayerSync::syncPlayer(QString playerKey, bool requiredOnline)
{
    return syncPlayerRequest(std::move(playerKey), false, false, requiredOnline);
}

// Calls for one player share a single run, and only the call that starts it decides about
// background. The passive and requiredOnline flags apply to each caller separately: passive keeps
// a failure off the retry list, and requiredOnline rethrows it. Without requiredOnline a failure
// yields nullopt, as do an empty or guest key and a missing session.
QCoro::Task<std::optional<QString>> ArcadePlayerSync::syncPlayerRequest(QString playerKey, bool background,
                                                                          bool passive, bool requiredOnline)
{
    if (playerKey.isEmpty() || playerKey == arcade_player_keys::guest())
        co_return std::nullopt;
    QPointer<ArcadeCloudService> self(&m_cloud);
    const std::optional<ArcadeCloudSession> current = co_await m_cloud.session();
    if (!self || !current)
        co_return std::nullopt;
    // Taken before waiting, so that a change of session during the sync can be detected when it
    // fails.
    const int revision = SessionScopeChanges::revision();

    SharedResult<std::optional<QString>> sync;
    if (m_cloud.accountSyncState().syncsInFlight.contains(playerKey)) {
        sync = m_cloud.accountSyncState().syncsInFlight.value(playerKey);
    } else {
        // Entered before the work starts, so a sync that ends at once still finds its own entry.
        m_cloud.accountSyncState().syncsInFlight.insert(playerKey, sync);
        ErrorZone::launch(feedSharedResult(runPlayerSync(playerKey, background), sync), this);
    }

    std::optional<QString> result;
    std::exception_ptr failure;
    try {
        result = co_await sync;
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        const auto entry = m_cloud.accountSyncState().syncsInFlight.constFind(playerKey);
        // Several callers may wait on the same run. The entry is erased only while it still holds
        // that run, so a late caller does not remove a newer sync of the same player.
        if (entry != m_cloud.accountSyncState().syncsInFlight.cend() && *entry == sync)
            m_cloud.accountSyncState().syncsInFlight.erase(entry);
    }
    if (!failure)
        co_return result;

    // A failure from an earlier sign-in must not mark the player for the current one. The text,
    // status and retry entry are therefore written only if the revision is unchanged and the same
    // account is still signed in.
    const bool sameRevision = SessionScopeChanges::revision() == revision;
    if (self && sameRevision && co_await ArcadeCloudService::stillSignedIn(self, *current)) {
        try {
            co_await recordSyncFailure(playerKey, failure, passive);
        } catch (...) {
            // Retiring the player failed; the next sync meets the same answer again.
        }
    }
    // Independent of the recording above: the caller gets the original exception even when nothing
    // was recorded.
    if (requiredOnline)
        std::rethrow_exception(failure);
    co_return std::nullopt;
}

// Turns a failure into a message, a status and a decision about retrying. A 410 ends syncing for
// the player, and the upgrade code sets its own status without a retry. Other failures are queued
// once for the next pass, unless the sync was passive.
QCoro::Task<> ArcadePlayerSync::recordSyncFailure(QString playerKey, std::exception_ptr failure, bool passive)
{
    const AcsFailure recorded = acsFailureOf(failure, kSyncFailedText);
    m_cloud.failureTexts().insert(playerKey, recorded.text);
    m_cloud.status(playerKey, recorded.code == kAcsUpgradeCode ? ArcadeSyncStatus::upgradeRequired : ArcadeSyncStatus::pending);
    if (recorded.status == 410) {
        // Both lists are cleared before the await, so a pass that resumes meanwhile does not find
        // the retired player in them.
        m_cloud.accountSyncState().retrySet.removeAll(playerKey);
        m_cloud.accountSyncState().watchedPlayers.remove(playerKey);
        co_await ArcadeCloudDatabase::retireArcadeCloud(playerKey);
        co_return;
    }
    if (recorded.code != kAcsUpgradeCode && !passive && !m_cloud.accountSyncState().retrySet.contains(playerKey))
        m_cloud.accountSyncState().retrySet.append(playerKey);
}

// Chooses the way to sync. Home reward players and those with stored reward account state go to
// the account sync; the rest take the upload steps. Those steps can still lead to the account
// sync, either by asking for it when such state appears midway or by failing with the upgrade
// answer.
QCoro::Task<std::optional<QString>> ArcadePlayerSync::runPlayerSync(QString playerKey, bool background)
{
    QPointer<ArcadeCloudService> self(&m_cloud);
    const std::optional<ArcadeCloudSession> current = co_await m_cloud.session();
    if (!self)
        co_return std::nullopt;
    // Without a session the player is treated as local and is no longer watched.
    if (!current) {
        m_cloud.accountSyncState().watchedPlayers.remove(playerKey);
        m_cloud.status(playerKey, ArcadeSyncStatus::local);
        co_return std::nullopt;
    }
    m_cloud.status(playerKey, ArcadeSyncStatus::syncing);
    if (isHomeRewardPlayer(playerKey))
        co_return co_await m_cloud.accounts().syncRewardAccount(*current, playerKey);
    const QString scopeKey = arcade_cloud_rules::scopeKeyOf(*current);
    if (co_await acsOnRewardsScheme(playerKey, scopeKey))
        co_return co_await m_cloud.accounts().syncRewardAccount(*current, playerKey);
    if (!self)
        co_return std::nullopt;

    std::exception_ptr failure;
    PlayerSyncOutcome outcome;
    try {
        outcome = co_await runPlayerSyncSteps(*current, playerKey, background);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure && outcome.refreshAccount)
        co_return co_await m_cloud.accounts().syncRewardAccount(*current, playerKey);
    if (!failure)
        co_return outcome.cloudId;
    const AcsFailure seen = acsFailureOf(failure, QString());
    // Only status 426 together with the upgrade code switches a player over, and only while the
    // sign-in still holds. The mark is stored first, so later syncs find account state and skip
    // the upload steps. Personal players are excluded, and their failure is rethrown.
    if (seen.status == 426 && seen.code == kAcsUpgradeCode && !acsIsPersonal(playerKey)
        && co_await ArcadeCloudService::stillSignedIn(self, *current)) {
        co_await RewardAccountStore::instance().markUpgradeRequired(playerKey, scopeKey);
        co_return co_await m_cloud.accounts().syncRewardAccount(*current, playerKey);
    }
    std::rethrow_exception(failure);
}

// Links a local player to its cloud record. False means that nothing was bound, because a
// background call came too early or the sign-in changed; a failed request is thrown. Callers must
// read the binding again after true, since it is only written to the database here.
QCoro::Task<bool> ArcadePlayerSync::bindPlayer(ArcadeCloudSession session, QString playerKey, bool background)
{
    QPointer<ArcadeCloudService> self(&m_cloud);
    const auto backoff = m_cloud.accountSyncState().resolveBackoff.constFind(playerKey);
    // Only background calls respect the wait, so a sync requested in the foreground tries again
    // immediately.
    if (background && backoff != m_cloud.accountSyncState().resolveBackoff.cend() && Clock::now() < backoff->until)
        co_return false;

    QVariantMap body;
    if (acsIsPersonal(playerKey)) {
        // If the part after the prefix is not a number, no query is run and the empty row list
        // leads to the same exception as a missing player.
        bool numeric = false;
        const qint64 rowId = playerKey.mid(arcade_player_keys::personalPrefix().size()).toLongLong(&numeric);
        QList<QVariantMap> rows;
        if (numeric) {
            SqliteDatabase db = co_await LocalDatabase::instance().database();
            rows = co_await db.rawQuery(QStringLiteral("SELECT * FROM arcade_players WHERE id = ?"), {rowId});
        }
        // A personal player may be linked only by the account recorded in its row, so another
        // signed-in parent cannot claim it.
        if (rows.isEmpty() || textOf(rows.first().value(QStringLiteral("cloud_owner_uid"))) != session.uid)
            throw ArcadeCloudException(kConnectFromDashboardText);
        body.insert(QStringLiteral("localId"), rows.first().value(QStringLiteral("cloud_id")));
        body.insert(QStringLiteral("profile"), profileFor(rows.first()));
    } else {
        body.insert(QStringLiteral("studentSlug"), playerKey);
    }

    QVariantMap answer;
    std::exception_ptr failure;
    try {
        answer = co_await m_cloud.request(session, QStringLiteral("/players/resolve"), body);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Only a 404 starts or lengthens the wait. Other failures are rethrown without touching
        // it.
        if (acsFailureOf(failure, QString()).status == 404 && co_await ArcadeCloudService::stillSignedIn(self, session)) {
            // The stored count stops at 5. A first failure gives 1 << 0, one unit; the third gives
            // 1 << 2, four units; the fifth and later ones give 16, limited to 15.
            const int attempts = std::clamp(m_cloud.accountSyncState().resolveBackoff.value(playerKey).failures + 1, 1,
                                            kAcsMaxBackoffAttempts);
            const int units = std::clamp(1 << (attempts - 1), 1, kAcsMaxBackoffUnits);
            m_cloud.accountSyncState().resolveBackoff.insert(
                playerKey, ArcadeCloudService::ResolveBackoff{attempts, Clock::now().addMSecs(qint64(units) * m_cloud.timing().resolveBackoffUnit.count())});
        }
        std::rethrow_exception(failure);
    }
    if (!co_await ArcadeCloudService::stillSignedIn(self, session))
        co_return false;
    // A successful answer clears the wait, so a later 404 starts again from one unit.
    m_cloud.accountSyncState().resolveBackoff.remove(playerKey);
    co_await ArcadeCloudDatabase::bindArcadeCloud(session.ownerKey(playerKey), textOf(answer.value(QStringLiteral("id"))),
                                                  playerKey);
    co_return true;
}

// Binds the player if needed, then exchanges data until the database accepts the service's record.
// An empty outcome means that the work stopped without a result, and refreshAccount asks
// runPlayerSync to continue with the reward account sync.
QCoro::Task<ArcadePlayerSync::PlayerSyncOutcome> ArcadePlayerSync::runPlayerSyncSteps(ArcadeCloudSession session,
                                                                                         QString playerKey,
                                                                                         bool background)
{
    QPointer<ArcadeCloudService> self(&m_cloud);
    const QString scopeKey = arcade_cloud_rules::scopeKeyOf(session);
    const QString ownerKey = session.ownerKey(playerKey);
    std::optional<QVariantMap> binding = co_await ArcadeCloudDatabase::arcadeCloudBinding(playerKey);
    if (!binding) {
        if (!co_await bindPlayer(session, playerKey, background))
            co_return PlayerSyncOutcome{};
        binding = co_await ArcadeCloudDatabase::arcadeCloudBinding(playerKey);
    }
    if (!self)
        co_return PlayerSyncOutcome{};
    // A binding stays with the owner that made it. When the session's owner key differs, nothing
    // is uploaded or fetched.
    if (!binding || textOf(binding->value(QStringLiteral("owner_key"))) != ownerKey)
        throw ArcadeCloudException(kOtherOwnerText);
    m_cloud.accountSyncState().resolveBackoff.remove(playerKey);
    const QString cloudId = textOf(binding->value(QStringLiteral("remote_id")));

    // Each pass sends at most one batch and reads the queue afresh, so operations added in the
    // meantime are picked up. The loop ends when acceptArcadeCloud returns true. The limit is
    // tested before the work, so passes 0 to 99 can run and the next one throws.
    for (int pass = 0;; ++pass) {
        if (pass == kAcsMaxUploadPasses)
            throw ArcadeCloudException(kStillUploadingText);
        // Checked again on each pass, because account state may be stored while an earlier pass is
        // suspended; the remaining operations are then not sent this way.
        if (co_await acsOnRewardsScheme(playerKey, scopeKey))
            co_return PlayerSyncOutcome{std::nullopt, true};
        const QList<QVariantMap> queued = co_await ArcadeCloudDatabase::arcadeCloudPending(playerKey);
        QVariantMap answer;
        // With nothing queued, the player is simply fetched, and the record goes through the same
        // acceptance below.
        if (queued.isEmpty()) {
            answer = co_await m_cloud.request(session, acsPlayerPath(cloudId));
        } else {
            QVariantList operations;
            qsizetype bytes = 0;
            for (const QVariantMap &operation : queued) {
                if (operations.size() == kAcsMaxBatchOperations)
                    break;
                const QString payload = operation.value(QStringLiteral("payload")).toString();
                const qsizetype size = payload.toUtf8().size();
                // The size limit does not apply to the first operation, so one of 400000 bytes is
                // sent alone instead of blocking the queue. After a first one of 200000, another
                // of 160000 would make 360000 and has to wait for the next pass.
                if (!operations.isEmpty() && bytes + size > kAcsMaxBatchBytes)
                    break;
                bytes += size;
                const std::optional<QVariant> decoded = ExactJson::parse(payload.toUtf8());
                // One unreadable payload fails the whole sync before its batch is sent, instead of
                // being skipped without notice.
                if (!decoded)
                    throw FormatException(QStringLiteral("A queued arcade operation could not be read."));
                operations.append(*decoded);
            }
            answer = co_await m_cloud.request(session, acsPlayerPath(cloudId) + QStringLiteral("/sync"),
                                      QVariantMap{{QStringLiteral("operations"), operations}});
        }
        const std::optional<QVariantMap> player = arcade_cloud_rules::echoedMap(answer, QStringLiteral("player"));
        if (!player)
            throw FormatException(QStringLiteral("The arcade cloud sent no player record."));
        QStringList acknowledged;
        for (const QVariant &id : answer.value(QStringLiteral("acknowledged")).toList())
            acknowledged.append(textOf(id));
        // The sign-in is checked between receiving the answer and writing it, so that a record
        // fetched for one account is not stored after a switch to another.
        if (!self || !co_await ArcadeCloudService::stillSignedIn(self, session))
            throw SessionChangedError();
        if (co_await ArcadeCloudDatabase::acceptArcadeCloud(playerKey, *player, acknowledged))
            break;
    }
    if (!self)
        co_return PlayerSyncOutcome{};
    if (co_await acsOnRewardsScheme(playerKey, scopeKey))
        co_return PlayerSyncOutcome{std::nullopt, true};
    if (!self)
        co_return PlayerSyncOutcome{};
    // Recording the time here also makes refreshPlayer skip this player until the refresh window
    // has passed.
    m_cloud.accountSyncState().lastRefresh.insert(m_cloud.refreshKey(session, playerKey), Clock::now());
    m_cloud.failureTexts().remove(playerKey);
    m_cloud.status(playerKey, ArcadeSyncStatus::saved);
    co_return PlayerSyncOutcome{cloudId, false};
}

// Builds the profile sent when a personal player is bound. Missing or null columns get a default
// value, except for the grade, which is left out.
QVariantMap ArcadePlayerSync::profileFor(const QVariantMap &row)
{
    auto textOr = [&row](const QString &column, const QString &fallback) {
        const QVariant value = row.value(column);
        return value.isNull() ? fallback : textOf(value);
    };
    QVariantMap profile{{QStringLiteral("nickname"), textOr(QStringLiteral("screen_name"), QStringLiteral("Player"))},
                        {QStringLiteral("avatar"), textOr(QStringLiteral("avatar"), QString(QLatin1String("")))},
                        {QStringLiteral("language"), textOr(QStringLiteral("language"), QStringLiteral("English"))}};
    const QVariant grade = row.value(QStringLiteral("school_grade"));
    if (!grade.isNull()) {
        // The grade has three outcomes: " 4 " is trimmed and sent as the number 4, text such as
        // "K" is sent as an explicit null, and a null column adds no entry at all.
        bool numeric = false;
        const qint64 value = textOf(grade).trimmed().toLongLong(&numeric);
        profile.insert(QStringLiteral("schoolGrade"), numeric ? QVariant(value) : QVariant::fromValue(nullptr));
    }
    return profile;
}

// Fetches a watched player again once its refresh window is over. The sync runs as background and
// passive, so it respects the binding wait, and a failure does not put the player on the retry
// list.
QCoro::Task<> ArcadePlayerSync::refreshPlayer(QString playerKey)
{
    if (m_paused)
        co_return;
    QPointer<ArcadeCloudService> self(&m_cloud);
    try {
        const std::optional<ArcadeCloudSession> current = co_await m_cloud.session();
        if (!self || !current)
            co_return;
        const QString key = m_cloud.refreshKey(*current, playerKey);
        // A player with no recorded refresh gets a date in 2000, which makes the elapsed time
        // large enough to count as due.
        const QDateTime last
            = m_cloud.accountSyncState().lastRefresh.value(key, QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
        // Integer division drops the partial second, so 9950 ms counts as 9000 ms and would still
        // be inside a window of 9500 ms.
        const qint64 wholeSecondsMs = last.msecsTo(Clock::now()) / 1000 * 1000;
        if (wholeSecondsMs < m_cloud.timing().refreshWindow.count())
            co_return;
        const std::optional<QString> result = co_await syncPlayerRequest(playerKey, true, true);
        // The time is stored only after a sync that returned an id under the same sign-in, so a
        // failed refresh is not held back by the window on the next pass.
        if (result && self && co_await ArcadeCloudService::stillSignedIn(self, *current))
            m_cloud.accountSyncState().lastRefresh.insert(key, Clock::now());
    } catch (...) {
    }
}

// Being a child of the service, this object is destroyed along with it. That is why the coroutines
// here guard the service pointer instead of this object.
ArcadePlayerSync::ArcadePlayerSync(ArcadeCloudService &cloud) : QObject(&cloud), m_cloud(cloud)
{
    m_localChangeTimer = new QTimer(this);
    m_localChangeTimer->setSingleShot(true);
    // Negative durations are raised to zero before they reach the timer.
    m_localChangeTimer->setInterval(std::max(m_cloud.timing().localChangeDelay, std::chrono::milliseconds(0)));
    connect(m_localChangeTimer, &QTimer::timeout, this, [this] { ErrorZone::launch(syncTracked(false), this); });

    // Only set up here; the periodic timer does not run until start() is called.
    m_periodicTimer = new QTimer(this);
    m_periodicTimer->setInterval(std::max(m_cloud.timing().period, std::chrono::milliseconds(0)));
    connect(m_periodicTimer, &QTimer::timeout, this, [this] { ErrorZone::launch(syncTracked(true), this); });
}

ArcadePlayerSync::~ArcadePlayerSync() = default;

// Returns a copy of the retry list alone, so players that are only watched or only have queued
// uploads are not included.
QStringList ArcadePlayerSync::trackedPlayers() const
{
    return m_cloud.accountSyncState().retrySet;
}

#include "moc_arcade_player_sync.cpp"
