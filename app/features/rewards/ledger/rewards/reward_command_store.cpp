/*
 * Keeps a journal of store commands in the local database and checks the answers they receive. A
 * command starts as a pending row from prepare(), gets its answer through received(), and is
 * closed by acknowledge(); reject() closes a pending one instead. An owner key ties each row to
 * one account in one scope, and at most one row per owner may be open at a time. Checking is
 * separate from storing: RewardCommandResult::fromJson() compares an answer with the command and
 * the cached account and throws on the first mismatch, while received() stores the answer as it is
 * given.
 */
#include "features/rewards/ledger/rewards/reward_command_store.h"

#include "core/app_exception.h"
#include "data/database/local_database.h"
#include "data/database/db_write_lock.h"
#include "core/utils/exact_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUuid>

namespace {

constexpr qint64 kCommandMaxSafeInteger = 9007199254740991; // 2^53 - 1
const QString kCommandTable = QStringLiteral("rewards_command_journal");

// Turns each failed receipt check into the same FormatException, so the exception does not say
// which check refused the answer.
void requireCommand(bool condition)
{
    if (!condition)
        throw FormatException(RewardCommandResult::kUnverified);
}

// The type is tested as well as the text, because toString() would turn the number 5 into "5" and
// let it match. A missing key gives an invalid QVariant and so fails too.
bool commandTextIs(const QVariantMap &map, const QString &key, const QString &expected)
{
    const QVariant value = map.value(key);
    return value.typeId() == QMetaType::QString && value.toString() == expected;
}

// Accepts whole numbers from 0 to the limit. -1, 9007199254740992, a missing key and a value that
// is not an integer give nullopt, so callers can tell a bad value from a real 0.
std::optional<qint64> commandInteger(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (!ExactJson::isInteger(value))
        return std::nullopt;
    const qint64 number = value.toLongLong();
    if (number < 0 || number > kCommandMaxSafeInteger)
        return std::nullopt;
    return number;
}

// Gives a map only for text that parses to a JSON object. A NULL column, a value that is not text,
// broken JSON and a JSON array or number all give nullopt.
std::optional<QVariantMap> commandDecode(const QVariant &text)
{
    if (text.isNull() || text.typeId() != QMetaType::QString)
        return std::nullopt;
    const std::optional<QVariant> parsed = ExactJson::parse(text.toString().toUtf8());
    if (!parsed || parsed->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return parsed->toMap();
}

// One JSON value as compact text, for documents whose key order is fixed.
QString commandFragment(const QString &key, const QVariant &value)
{
    // QJsonDocument writes whole arrays or objects, so the key is wrapped in an array to get its
    // quoting and escaping. Cutting the first and last byte off ["kind"] leaves "kind" with its
    // quotes.
    const QByteArray keyText = QJsonDocument(QJsonArray{key}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(keyText.mid(1, keyText.size() - 2)) + QLatin1Char(':')
           + QString::fromUtf8(ExactJson::write(value));
}

} // namespace

const QString RewardCommandResult::kUnverified = QStringLiteral("The store receipt could not be verified.");

// An unreadable command becomes an empty map, whereas a missing or unreadable answer stays
// nullopt. An answer that is present was therefore stored and parsed as an object.
PendingRewardCommand PendingRewardCommand::fromRow(const QVariantMap &row)
{
    PendingRewardCommand command;
    command.ownerKey = row.value(QStringLiteral("owner_key")).toString();
    command.eventId = row.value(QStringLiteral("event_id")).toString();
    command.learnerKey = row.value(QStringLiteral("student_slug")).toString();
    command.command = commandDecode(row.value(QStringLiteral("command_json"))).value_or(QVariantMap());
    command.answer = commandDecode(row.value(QStringLiteral("response_json")));
    return command;
}

// Works from the outside in: the shape of the answer, the identity of the receipt, the identity of
// the returned account, then the figures. A result is built only after all checks pass, so no
// caller gets a partly checked one.
RewardCommandResult RewardCommandResult::fromJson(const QVariantMap &answer, const PendingRewardCommand &command,
                                                  const RewardAccountSnapshot &cachedAccount)
{
    // Types come first because toMap() and toBool() quietly give an empty map or false for a value
    // of the wrong type.
    requireCommand(answer.value(QStringLiteral("receipt")).typeId() == QMetaType::QVariantMap
                   && answer.value(QStringLiteral("rewardAccount")).typeId() == QMetaType::QVariantMap
                   && answer.value(QStringLiteral("replayed")).typeId() == QMetaType::Bool);
    const RewardAccountSnapshot returned = RewardAccountSnapshot::fromJson(
        answer.value(QStringLiteral("rewardAccount")).toMap(), command.learnerKey, cachedAccount.tenantId());
    const QVariantMap receipt = answer.value(QStringLiteral("receipt")).toMap();
    const QString kind = command.kind();

    const std::optional<qint64> schemaVersion = commandInteger(receipt, QStringLiteral("schemaVersion"));
    // Expected values come from the command and the cached account, never from the answer itself.
    // The test that policyId() holds a value must stay before its dereference, since && stops
    // there when it is empty. The fingerprint is compared with the one the command carried, not
    // with the cached account's.
    requireCommand(schemaVersion == 1 && commandTextIs(receipt, QStringLiteral("eventId"), command.eventId)
                   && commandTextIs(receipt, QStringLiteral("kind"), kind)
                   && commandTextIs(receipt, QStringLiteral("source"), QStringLiteral("cosmetic"))
                   && commandTextIs(receipt, QStringLiteral("referenceId"), command.itemId())
                   && commandTextIs(receipt, QStringLiteral("accountId"), cachedAccount.accountId())
                   && commandTextIs(receipt, QStringLiteral("schemeId"), cachedAccount.schemeId())
                   && commandTextIs(receipt, QStringLiteral("migrationId"), cachedAccount.migrationId())
                   && cachedAccount.policyId()
                   && commandTextIs(receipt, QStringLiteral("policyId"), *cachedAccount.policyId())
                   && commandTextIs(receipt, QStringLiteral("policyFingerprint"),
                                    command.command.value(QStringLiteral("policyFingerprint")).toString()));

    // The receipt may match while the account sent beside it belongs elsewhere, so the account is
    // tied to the same identity and policy separately.
    requireCommand(returned.accountId() == cachedAccount.accountId()
                   && returned.canonicalStudentId() == cachedAccount.canonicalStudentId()
                   && returned.schemeId() == cachedAccount.schemeId()
                   && returned.migrationId() == cachedAccount.migrationId()
                   && returned.policyId() == std::optional<QString>(receipt.value(QStringLiteral("policyId")).toString())
                   && returned.policyFingerprint()
                          == std::optional<QString>(receipt.value(QStringLiteral("policyFingerprint")).toString()));

    QHash<QString, qint64> n;
    for (const char *key : {"xpAwarded", "revezProposedUnits", "revezAwardedUnits", "revezSpentUnits", "balanceRevezUnits",
                            "totalXp", "lessonXp", "arcadeXp", "accountRevision", "dayStreak"}) {
        // Every figure must be present and in range. A skipped check would let value() return 0
        // for a missing key, and later comparisons would take that for a real zero.
        const std::optional<qint64> value = commandInteger(receipt, QLatin1String(key));
        requireCommand(value.has_value());
        n.insert(QLatin1String(key), *value);
    }

    // "sold_out" completes a purchase that spent nothing, so the owner's store is not left locked.
    const QString reason = receipt.value(QStringLiteral("reason")).typeId() == QMetaType::QString
                               ? receipt.value(QStringLiteral("reason")).toString()
                               : QString();
    // The allowed reasons depend on the kind: "equipped" is refused for a purchase and "purchased"
    // for any other kind. "item_unavailable" fits both.
    const QStringList reasons = kind == QLatin1String("purchase")
                                    ? QStringList{QStringLiteral("purchased"), QStringLiteral("already_owned"),
                                                  QStringLiteral("insufficient_revez"), QStringLiteral("item_unavailable"),
                                                  QStringLiteral("sold_out")}
                                    : QStringList{QStringLiteral("equipped"), QStringLiteral("item_unavailable"),
                                                  QStringLiteral("not_owned")};
    requireCommand(!reason.isEmpty() && reasons.contains(reason));

    // A store command earns nothing, so XP and award figures must be zero. The total must also
    // equal its two parts, as in 120 = 90 + 30.
    requireCommand(n.value(QStringLiteral("xpAwarded")) == 0 && n.value(QStringLiteral("revezProposedUnits")) == 0
                   && n.value(QStringLiteral("revezAwardedUnits")) == 0
                   && n.value(QStringLiteral("totalXp")) == n.value(QStringLiteral("lessonXp")) + n.value(QStringLiteral("arcadeXp")));
    // The account may have moved on since the receipt was written, but may not lie behind it. With
    // a receipt at revision 7, an account at revision 9 passes and one at revision 6 is refused.
    requireCommand(returned.revision() >= n.value(QStringLiteral("accountRevision"))
                   && returned.totalXp() >= n.value(QStringLiteral("totalXp")));

    const qint64 spent = n.value(QStringLiteral("revezSpentUnits"));
    const std::optional<qint64> expected = commandInteger(command.command, QStringLiteral("expectedPriceUnits"));
    // Units may be spent only by a completed purchase, at exactly the price the command named.
    // With an expected price of 500, spending 500 as "purchased" passes, while 500 with
    // "already_owned" or 450 with "purchased" is refused.
    if (spent != 0)
        requireCommand(kind == QLatin1String("purchase") && reason == QLatin1String("purchased") && expected == spent);
    // Covers the zero case the check above lets through: "purchased" with 0 spent passes only if
    // the expected price was 0. A command without a price holds nullopt, which equals no number.
    if (reason == QLatin1String("purchased"))
        requireCommand(expected == spent);

    static const QRegularExpression dayForm(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    static const QRegularExpression monthForm(QStringLiteral("^\\d{4}-\\d{2}$"));
    static const QRegularExpression achievementForm(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9_-]{0,127}$"));
    const QVariant day = receipt.value(QStringLiteral("day"));
    const QVariant month = receipt.value(QStringLiteral("month"));
    // The day must lie in the stated month: "2024-05-17" goes with "2024-05" but not with
    // "2024-06".
    requireCommand(day.typeId() == QMetaType::QString && month.typeId() == QMetaType::QString
                   && dayForm.match(day.toString()).hasMatch() && monthForm.match(month.toString()).hasMatch()
                   && day.toString().startsWith(month.toString() + QLatin1Char('-')));

    const QVariant achievements = receipt.value(QStringLiteral("earnedAchievements"));
    requireCommand(achievements.typeId() == QMetaType::QVariantList);
    for (const QVariant &id : achievements.toList())
        requireCommand(id.typeId() == QMetaType::QString && achievementForm.match(id.toString()).hasMatch());

    // At equal revisions both describe the same state, so totals and balance must agree exactly.
    // At a later revision they may differ, and only the lower bounds above apply.
    if (n.value(QStringLiteral("accountRevision")) == returned.revision())
        requireCommand(n.value(QStringLiteral("totalXp")) == returned.totalXp()
                       && n.value(QStringLiteral("lessonXp")) == returned.lessonXp()
                       && n.value(QStringLiteral("arcadeXp")) == returned.arcadeXp()
                       && n.value(QStringLiteral("balanceRevezUnits")) == returned.balanceRevezUnits());

    RewardCommandResult result;
    result.m_receipt = receipt;
    result.m_account = returned;
    result.m_replayed = answer.value(QStringLiteral("replayed")).toBool();
    return result;
}

QVariantMap RewardCommandResult::toJson() const
{
    return {{QStringLiteral("receipt"), m_receipt},
            {QStringLiteral("replayed"), m_replayed},
            {QStringLiteral("rewardAccount"), m_account ? m_account->toJson() : QVariantMap()}};
}

// "already_owned" counts as success although nothing was spent, as the learner has the item either
// way.
bool RewardCommandResult::selected() const
{
    const QString why = reason();
    return why == QLatin1String("purchased") || why == QLatin1String("already_owned") || why == QLatin1String("equipped");
}

RewardCommandStore::RewardCommandStore(Opener opener) : m_opener(std::move(opener))
{
    // Tests the member, because the parameter has already been moved from. An empty opener falls
    // back to the app's shared database.
    if (!m_opener)
        m_opener = []() { return LocalDatabase::instance().database(); };
}

// The key is a JSON array, so the borders between parts stay clear: "ab","c" and "a","bc" give
// different keys. The order of parts belongs to the key; changing it would leave rows already
// stored under the old key unfound. An empty part is refused.
QString RewardCommandStore::ownerKey(const QString &scopeKey, const RewardAccountSnapshot &account)
{
    const QStringList parts{scopeKey,           account.canonicalStudentId(), account.accountId(),
                            account.schemeId(), account.migrationId(),        account.requestedStudentId()};
    QJsonArray list;
    for (const QString &part : parts) {
        if (part.isEmpty())
            throw FormatException(QStringLiteral("A store command needs a complete account."));
        list.append(part);
    }
    return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

// The methods below get their database here, so the table and index exist before their first
// statement runs.
QCoro::Task<SqliteDatabase> RewardCommandStore::ready()
{
    const SqliteDatabase handle = co_await m_opener();
    co_await ensureTable(handle);
    co_return handle;
}

QCoro::Task<> RewardCommandStore::ensureTable(SqliteExecutor handle)
{
    co_await handle.execute(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS rewards_command_journal (owner_key TEXT NOT NULL, event_id TEXT NOT NULL, "
        "student_slug TEXT NOT NULL, command_json TEXT NOT NULL, response_json TEXT, status TEXT NOT NULL, "
        "error_code TEXT, PRIMARY KEY (owner_key, event_id))"));
    // The index covers open rows only, so an owner may have any number of done or rejected rows
    // but just one pending or received. The statuses listed here must stay in step with the query
    // in prepare().
    co_await handle.execute(QStringLiteral(
        "CREATE UNIQUE INDEX IF NOT EXISTS rewards_one_pending_command ON rewards_command_journal (owner_key) "
        "WHERE status IN ('pending', 'received')"));
}

// Returns the owner's open command if there is one, and the arguments for a new one are then
// ignored. Callers must use the returned command, which may name another item or kind. Because the
// open row keeps its event id, a command interrupted by a restart can be taken up again under the
// same id.
QCoro::Task<PendingRewardCommand> RewardCommandStore::prepare(qint64 expectedPriceUnits, QString itemId, QString kind,
                                                              QString ownerKey, QString policyFingerprint,
                                                              QString learnerKey)
{
    const SqliteDatabase handle = co_await ready();
    co_return co_await withDbWriteLock([=](DbWriteScope) -> QCoro::Task<PendingRewardCommand> {
        // Search and insert share one immediate transaction, which takes SQLite's write lock
        // before the search. Otherwise two callers could both find no open row, and the second
        // insert would break the unique index.
        co_return co_await handle.transaction<PendingRewardCommand>([=](SqliteTransaction txn) -> QCoro::Task<PendingRewardCommand> {
            const QList<QVariantMap> open = co_await txn.rawQuery(
                QStringLiteral("SELECT * FROM rewards_command_journal WHERE owner_key = ? "
                               "AND status IN ('pending', 'received') LIMIT 1"),
                {ownerKey});
            if (!open.isEmpty())
                co_return PendingRewardCommand::fromRow(open.first());
            const QString eventId = QUuid::createUuid().toString(QUuid::WithoutBraces);
            // The text is joined by hand because a QVariantMap sorts its keys and would put
            // eventId before kind. A purchase at 500 gives kind, eventId, itemId,
            // expectedPriceUnits, policyFingerprint, in that order; other kinds leave the price
            // out.
            QStringList fields{commandFragment(QStringLiteral("kind"), kind),
                               commandFragment(QStringLiteral("eventId"), eventId),
                               commandFragment(QStringLiteral("itemId"), itemId)};
            if (kind == QLatin1String("purchase"))
                fields << commandFragment(QStringLiteral("expectedPriceUnits"), expectedPriceUnits);
            fields << commandFragment(QStringLiteral("policyFingerprint"), policyFingerprint);
            const QString commandText = QLatin1Char('{') + fields.join(QLatin1Char(',')) + QLatin1Char('}');
            // Mirrors the inserted row, so a new command is decoded from its stored text by the
            // same path as one found in the table.
            const QVariantMap row{{QStringLiteral("owner_key"), ownerKey},     {QStringLiteral("event_id"), eventId},
                                  {QStringLiteral("student_slug"), learnerKey}, {QStringLiteral("command_json"), commandText},
                                  {QStringLiteral("response_json"), QVariant()}, {QStringLiteral("status"), QStringLiteral("pending")}};
            co_await txn.execute(QStringLiteral("INSERT INTO rewards_command_journal (owner_key, event_id, student_slug, "
                                                "command_json, response_json, status) VALUES (?, ?, ?, ?, NULL, 'pending')"),
                                 {ownerKey, eventId, learnerKey, commandText});
            co_return PendingRewardCommand::fromRow(row);
        }, SqliteTransactionMode::Immediate);
    });
}

// A repeated answer replaces the earlier one while the row is open. Done and rejected rows do not
// match, so a late answer cannot reopen them; the update then changes nothing and raises no error.
QCoro::Task<> RewardCommandStore::received(PendingRewardCommand command, QVariantMap answer)
{
    const SqliteDatabase handle = co_await ready();
    const QString text = QString::fromUtf8(ExactJson::write(answer));
    co_await withDbWriteLock([=](DbWriteScope) -> QCoro::Task<> {
        co_await handle.execute(QStringLiteral("UPDATE rewards_command_journal SET response_json = ?, status = 'received' "
                                               "WHERE owner_key = ? AND event_id = ? AND status IN ('pending', 'received')"),
                                {text, command.ownerKey, command.eventId});
    });
}

// Only a row with a stored answer can be closed here, so a pending command stays open. Once done,
// the row leaves the unique index and prepare() can start a new command for the owner.
QCoro::Task<> RewardCommandStore::acknowledge(PendingRewardCommand command)
{
    const SqliteDatabase handle = co_await ready();
    co_await withDbWriteLock([=](DbWriteScope) -> QCoro::Task<> {
        co_await handle.execute(QStringLiteral("UPDATE rewards_command_journal SET status = 'done' WHERE owner_key = ? "
                                               "AND event_id = ? AND status = 'received' AND response_json IS NOT NULL"),
                                {command.ownerKey, command.eventId});
    });
}

// Applies to pending rows only: once an answer is stored, the command can leave the open state
// only through acknowledge(). Rejecting also frees the owner for a new command.
QCoro::Task<> RewardCommandStore::reject(PendingRewardCommand command, QString errorCode)
{
    const SqliteDatabase handle = co_await ready();
    co_await withDbWriteLock([=](DbWriteScope) -> QCoro::Task<> {
        co_await handle.execute(QStringLiteral("UPDATE rewards_command_journal SET status = 'rejected', error_code = ? "
                                               "WHERE owner_key = ? AND event_id = ? AND status = 'pending'"),
                                {errorCode, command.ownerKey, command.eventId});
    });
}

// Returns the owner's whole journal, closed rows included, in the order the commands were
// inserted.
QCoro::Task<QList<QVariantMap>> RewardCommandStore::rows(QString ownerKey)
{
    const SqliteDatabase handle = co_await ready();
    co_return co_await handle.rawQuery(
        QStringLiteral("SELECT * FROM rewards_command_journal WHERE owner_key = ? ORDER BY rowid"), {ownerKey});
}
