/*
 * Keeps personal arcade players in step between the local database and the rewards service.
 * Creating a player asks the service first and stores the verified answer under the write lock,
 * while deleting one sends an operation to the service. The parent pass pushes local rows up, then
 * brings the service's list down. A local row's cloud_id holds the player's local id; the id the
 * service gave is kept in the cloud bindings, under a key made of the personal prefix and the row
 * id. Since nearly every step suspends, methods hold on to the session they began with and use it
 * to notice an account switch.
 */
#include "features/rewards/ledger/rewards/arcade_player_sync.h"

#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/arcade_player_keys.h"

#include "features/rewards/ledger/rewards/arcade_cloud_database.h"
#include "data/database/local_database.h"
#include "data/database/arcade_rows.h"
#include "data/database/db_write_lock.h"
#include "core/utils/json_read.h"
#include "core/utils/uri_component.h"

#include <QRegularExpression>
#include <QUuid>

const QString ArcadePlayerSync::kSignInToAddText = QStringLiteral("Connect and sign in to add a player.");
const QString ArcadePlayerSync::kUnverifiedPlayerText
    = QStringLiteral("The new player could not be verified. Refresh your players and try again.");
const QString ArcadePlayerSync::kConnectToDeleteText
    = QStringLiteral("Connect to the internet to delete this online player.");

namespace {

// Tokens stay unique across account changes, so an old stop never removes a newer watch.
quint64 s_acpWatchTokens = 0;

// Gives the 36-character form with hyphens and no braces; used for new local ids and for operation
// ids.
QString acpUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The type must be text as well: a number 5 does not match "5", and a missing value does not match
// an empty expected text.
bool acpIsText(const QVariant &value, const QString &expected)
{
    return value.typeId() == QMetaType::QString && value.toString() == expected;
}

bool acpIsMap(const QVariant &value)
{
    return value.typeId() == QMetaType::QVariantMap;
}

// Only a real boolean true counts, so a missing value, the number 1 or the text "true" is read as
// false.
bool acpIsTrue(const QVariant &value)
{
    return value.typeId() == QMetaType::Bool && value.toBool();
}

// A grade as stored: its text, or null when the profile has none.
QVariant acpGradeOf(const QVariantMap &profile)
{
    const QVariant grade = profile.value(QStringLiteral("schoolGrade"));
    // The empty variant is written to the database as NULL, which keeps "no grade" apart from an
    // empty text.
    return grade.isValid() && !grade.isNull() ? QVariant(textOf(grade)) : QVariant();
}

// Accepts a resolve answer only if it describes a personal player of this very account and tenant,
// with the local id that was sent, not marked deleted, with a profile map and a well-formed id.
// Callers may read the id and profile without further checks once this is true.
bool acpVerifiedResolve(const QVariantMap &answer, const ArcadeCloudSession &session, const QString &localId)
{
    // Static, so the pattern is built once. It wants 64 lower-case hex digits; an upper-case id is
    // refused.
    static const QRegularExpression cloudIdForm(QStringLiteral("^[a-f0-9]{64}$"));
    const QVariant playerValue = answer.value(QStringLiteral("player"));
    if (!acpIsMap(playerValue))
        return false;
    const QVariantMap player = playerValue.toMap();
    const QVariant id = answer.value(QStringLiteral("id"));
    return acpIsText(player.value(QStringLiteral("kind")), QStringLiteral("personal"))
        && acpIsText(player.value(QStringLiteral("ownerUid")), session.uid)
        && acpIsText(player.value(QStringLiteral("tenantId")), session.tenantId)
        && acpIsText(player.value(QStringLiteral("localId")), localId) && !acpIsTrue(player.value(QStringLiteral("deleted")))
        && id.typeId() == QMetaType::QString && cloudIdForm.match(id.toString()).hasMatch()
        && acpIsMap(player.value(QStringLiteral("profile")));
}
} // namespace

// Returns the local row id of the player. Repeating a call with the same local id and account
// returns the row already stored, so a retry does not add a second player.
QCoro::Task<qint64> ArcadePlayerSync::createPersonalPlayer(QString localId, qint64 parentId, QVariantMap profile)
{
    // Watches the service, not this object, since the account checks inside the transaction run
    // after several suspensions.
    QPointer<ArcadeCloudService> self(&m_cloud);
    const std::optional<ArcadeCloudSession> current = co_await m_cloud.session();
    if (!current)
        throw ArcadeCloudException(kSignInToAddText);
    const ArcadeCloudSession account = *current;
    const QVariantMap answer = co_await m_cloud.request(
        account, QStringLiteral("/players/resolve"), QVariantMap{{QStringLiteral("localId"), localId}, {QStringLiteral("profile"), profile}});
    // Comes before any local write, so a refused answer leaves no row behind.
    if (!acpVerifiedResolve(answer, account, localId))
        throw ArcadeCloudException(kUnverifiedPlayerText);
    const QString remoteId = answer.value(QStringLiteral("id")).toString();
    // The row is filled from the profile the service answered with, not from the one passed in, so
    // both sides start out equal.
    const QVariantMap answered = answer.value(QStringLiteral("player")).toMap().value(QStringLiteral("profile")).toMap();

    co_return co_await withDbWriteLock([self, account, localId, parentId, remoteId, answered](DbWriteScope) -> QCoro::Task<qint64> {
        SqliteDatabase db = co_await LocalDatabase::instance().database();
        // Opening the database sets up the arcade player table with its cloud columns.
        co_await ArcadeCloudDatabase::ensureArcadeCloudTables(db);
        co_return co_await db.transaction<qint64>([self, account, localId, parentId, remoteId,
                                                   answered](SqliteTransaction txn) -> QCoro::Task<qint64> {
            // Looked up by local id and owner together, since the same local id under another
            // account is a different player.
            const QList<QVariantMap> rows = co_await txn.rawQuery(
                QStringLiteral("SELECT id FROM arcade_players WHERE cloud_id = ? AND cloud_owner_uid = ? ORDER BY id"),
                {localId, account.uid});
            if (!co_await ArcadeCloudService::stillSignedIn(self, account))
                throw SessionChangedError();
            // An existing row is returned untouched: neither its profile nor its binding is
            // written again.
            if (!rows.isEmpty())
                co_return rows.first().value(QStringLiteral("id")).toLongLong();
            const QString now = LocalDatabase::localTimestamp();
            const qint64 rowId = co_await txn.insert(
                QStringLiteral("arcade_players"),
                {{QStringLiteral("parent_id"), parentId},
                 {QStringLiteral("cloud_id"), localId},
                 {QStringLiteral("cloud_owner_uid"), account.uid},
                 {QStringLiteral("screen_name"), textOf(answered.value(QStringLiteral("nickname")))},
                 {QStringLiteral("avatar"), textOf(answered.value(QStringLiteral("avatar")))},
                 {QStringLiteral("language"), textOf(answered.value(QStringLiteral("language")))},
                 {QStringLiteral("school_grade"), acpGradeOf(answered)},
                 {QStringLiteral("is_arcade_only"), 1},
                 {QStringLiteral("created_at"), now},
                 {QStringLiteral("updated_at"), now}});
            // Row 12 is bound under the personal prefix followed by 12, with the owner key
            // "parent:" and the account's uid. Row and binding are inserted in one transaction, so
            // that one is not kept without the other.
            co_await txn.insert(QStringLiteral("arcade_cloud_bindings"),
                                {{QStringLiteral("student_slug"), arcade_player_keys::personalPrefix() + QString::number(rowId)},
                                 {QStringLiteral("owner_key"), QStringLiteral("parent:") + account.uid},
                                 {QStringLiteral("remote_id"), remoteId}});
            // Asked again after the inserts, while the transaction is still open, so a switch
            // during the writes ends in an error and not in a finished row.
            if (!co_await ArcadeCloudService::stillSignedIn(self, account))
                throw SessionChangedError();
            co_return rowId;
        });
    });
}

// Syncs the player first to learn its cloud id, then sends the delete. The local row is not
// removed here; syncParentPlayers removes it once the service lists the player as deleted.
QCoro::Task<> ArcadePlayerSync::deletePlayer(QString playerKey)
{
    const std::optional<QString> cloudId = co_await syncPlayer(playerKey, true);
    const std::optional<ArcadeCloudSession> current = co_await m_cloud.session();
    // A missing id, an empty id and a missing session all mean the service cannot be told, and
    // give the same message.
    if (!cloudId || cloudId->isEmpty() || !current)
        throw ArcadeCloudException(kConnectToDeleteText);
    const QVariantMap operation{{QStringLiteral("id"), acpUuid()}, {QStringLiteral("type"), QStringLiteral("delete")}};
    co_await m_cloud.request(*current, QStringLiteral("/players/") + encodePathSegment(*cloudId) + QStringLiteral("/sync"),
                     QVariantMap{{QStringLiteral("operations"), QVariantList{operation}}});
}

// Works in two passes, local rows first and the service's list second, so the list is read after
// the local players were synced. Being signed out is not an error here; the call just ends.
QCoro::Task<> ArcadePlayerSync::syncParentPlayers(qint64 parentId)
{
    const std::optional<ArcadeCloudSession> current = co_await m_cloud.session();
    if (!current)
        co_return;
    const ArcadeCloudSession account = *current;
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    const QList<QVariantMap> local = co_await ArcadeRows::getArcadePlayersByParent(parentId);
    for (const QVariantMap &row : local) {
        // A row without an owner is taken over by the signed-in account, while a row of another
        // account is left alone.
        const QString owner = textOf(row.value(QStringLiteral("cloud_owner_uid")));
        if (!owner.isEmpty() && owner != account.uid)
            continue;
        const qint64 rowId = row.value(QStringLiteral("id")).toLongLong();
        const QString cloudId = textOf(row.value(QStringLiteral("cloud_id")));
        // An existing id is kept, because the service's list is matched by it; only a row without
        // one gets a new id. Both columns are written before the sync of that row begins.
        co_await db.update(QStringLiteral("arcade_players"),
                           {{QStringLiteral("cloud_owner_uid"), account.uid},
                            {QStringLiteral("cloud_id"), cloudId.isEmpty() ? acpUuid() : cloudId}},
                           QStringLiteral("id = ?"), {rowId});
        co_await syncPlayer(arcade_player_keys::personalPrefix() + QString::number(rowId));
    }

    const QVariantMap answer = co_await m_cloud.request(account, QStringLiteral("/players"));
    const QVariantList players = answer.value(QStringLiteral("players")).toList();
    for (const QVariant &entry : players) {
        const QVariantMap player = entry.toMap();
        const QString localId = textOf(player.value(QStringLiteral("localId")));
        // Without a local id every pass would add the player again under a new one.
        if (!acpIsText(player.value(QStringLiteral("kind")), QStringLiteral("personal")) || localId.isEmpty())
            continue;
        // Matches on the local id the service echoes back, which is what the cloud_id column
        // holds.
        const QList<QVariantMap> rows = co_await db.rawQuery(
            QStringLiteral("SELECT id FROM arcade_players WHERE cloud_id = ? AND cloud_owner_uid = ? ORDER BY id"),
            {localId, account.uid});
        // Every matching row goes, duplicates included, and the entry is then skipped so that it
        // is neither added again nor bound.
        if (acpIsTrue(player.value(QStringLiteral("deleted")))) {
            for (const QVariantMap &row : rows)
                co_await db.remove(QStringLiteral("arcade_players"), QStringLiteral("id = ?"), {row.value(QStringLiteral("id"))});
            continue;
        }
        qint64 rowId = 0;
        if (rows.isEmpty()) {
            const QVariantMap profile = player.value(QStringLiteral("profile")).toMap();
            // Looked for again and added under the write lock a create holds: a player created on
            // this computer while the list was read is stored once.
            rowId = co_await withDbWriteLock([db, localId, account, parentId, profile](DbWriteScope) mutable -> QCoro::Task<qint64> {
                const QList<QVariantMap> again = co_await db.rawQuery(
                    QStringLiteral("SELECT id FROM arcade_players WHERE cloud_id = ? AND cloud_owner_uid = ? ORDER BY id"),
                    {localId, account.uid});
                if (!again.isEmpty())
                    co_return again.first().value(QStringLiteral("id")).toLongLong();
                const qint64 added = co_await ArcadeRows::insertArcadePlayer(
                    {{QStringLiteral("parent_id"), parentId},
                     {QStringLiteral("cloud_id"), localId},
                     {QStringLiteral("screen_name"), textOf(profile.value(QStringLiteral("nickname")))},
                     {QStringLiteral("avatar"), textOf(profile.value(QStringLiteral("avatar")))},
                     {QStringLiteral("language"), textOf(profile.value(QStringLiteral("language")))},
                     {QStringLiteral("school_grade"), acpGradeOf(profile)}});
                // The insert above does not pass the owner, so it is set here, still under the
                // lock. Without it the lookup by id and owner would miss this row on the next pass
                // and add the player again.
                co_await db.update(QStringLiteral("arcade_players"), {{QStringLiteral("cloud_owner_uid"), account.uid}},
                                   QStringLiteral("id = ?"), {added});
                co_return added;
            });
        } else {
            // With several matches the lowest row id wins, as the query orders by id. The row is
            // also moved to the parent this pass runs for.
            rowId = rows.first().value(QStringLiteral("id")).toLongLong();
            co_await db.update(QStringLiteral("arcade_players"), {{QStringLiteral("parent_id"), parentId}},
                               QStringLiteral("id = ?"), {rowId});
        }
        const QString key = arcade_player_keys::personalPrefix() + QString::number(rowId);
        // The binding to the service's id is written before the sync of the same key, for new and
        // known rows alike.
        co_await ArcadeCloudDatabase::bindArcadeCloud(QStringLiteral("parent:") + account.uid,
                                                      textOf(player.value(QStringLiteral("id"))), key);
        co_await syncPlayer(key);
    }
}

// Registers a watch on a player and returns the function that ends it. Several watches may share
// one player, and the player stays watched until the last of them stops.
QCoro::Task<std::function<void()>> ArcadePlayerSync::watchPlayer(QString playerKey)
{
    const std::optional<ArcadeCloudSession> current = co_await m_cloud.session();
    // Callers still get a function they can call, one that does nothing.
    if (!current || playerKey.isEmpty() || playerKey == arcade_player_keys::guest())
        co_return [] {};
    const quint64 token = ++s_acpWatchTokens;
    m_cloud.accountSyncState().watchers[playerKey].insert(token);
    // One session is kept per player, so a later watch replaces the session stored by an earlier
    // one.
    m_cloud.accountSyncState().watchedPlayers.insert(playerKey, *current);
    // The stop function may outlive the service, so it holds a guarded pointer and does nothing
    // once the service is gone.
    QPointer<ArcadeCloudService> self(&m_cloud);
    co_return [self, playerKey, token] {
        if (!self)
            return;
        ArcadeCloudService::AccountSyncState &state = self->accountSyncState();
        const auto watchers = state.watchers.find(playerKey);
        // A set without this token was registered after an account change: not this watch's.
        if (watchers == state.watchers.end() || !watchers->remove(token))
            return;
        // With tokens 7 and 8 on one player, stopping 7 leaves it watched and stopping 8 clears
        // both entries. Calling the same stop twice is harmless, as its token is no longer found.
        if (watchers->isEmpty()) {
            state.watchers.erase(watchers);
            state.watchedPlayers.remove(playerKey);
        }
    };
}
