#pragma once

#include "data/database/sqlite_database.h"
#include "features/rewards/ledger/rewards/reward_account_snapshot.h"

#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// One journalled store command: a purchase or an equip of one item for one owner.
struct PendingRewardCommand
{
    QString ownerKey;
    QString eventId;
    QString learnerKey;
    QVariantMap command;
    // The verified answer, once one was received.
    std::optional<QVariantMap> answer;

    static PendingRewardCommand fromRow(const QVariantMap &row);
    QString kind() const { return command.value(QStringLiteral("kind")).toString(); }
    QString itemId() const { return command.value(QStringLiteral("itemId")).toString(); }
};

// The service's answer to a store command, verified against the command and the account it was
// made against.
class RewardCommandResult
{
public:
    static const QString kUnverified;

    RewardCommandResult() = default;
    // Throws FormatException kUnverified on any failed rule; the account reader's errors pass.
    static RewardCommandResult fromJson(const QVariantMap &answer, const PendingRewardCommand &command,
                                        const RewardAccountSnapshot &cachedAccount);

    QVariantMap toJson() const;
    QVariantMap receipt() const { return m_receipt; }
    const RewardAccountSnapshot &rewardAccount() const { return *m_account; }
    bool replayed() const { return m_replayed; }
    QString reason() const { return m_receipt.value(QStringLiteral("reason")).toString(); }
    // The choice took effect.
    bool selected() const;

private:
    QVariantMap m_receipt;
    std::optional<RewardAccountSnapshot> m_account;
    bool m_replayed = false;
};

// The device's journal of store commands (table rewards_command_journal). An owner has at most
// one open ("pending" or "received") command; it is carried out again, with its own event id,
// when the owner makes the next choice.
class RewardCommandStore
{
public:
    using Opener = std::function<QCoro::Task<SqliteDatabase>()>;

    // By default the shared database handle.
    explicit RewardCommandStore(Opener opener = nullptr);

    // The owner's open command whatever its item or kind, else a new "pending" one.
    QCoro::Task<PendingRewardCommand> prepare(qint64 expectedPriceUnits, QString itemId, QString kind, QString ownerKey,
                                              QString policyFingerprint, QString learnerKey);
    QCoro::Task<> received(PendingRewardCommand command, QVariantMap answer);
    QCoro::Task<> acknowledge(PendingRewardCommand command);
    QCoro::Task<> reject(PendingRewardCommand command, QString errorCode);
    // The owner's rows, oldest first (tests and diagnostics).
    QCoro::Task<QList<QVariantMap>> rows(QString ownerKey);

    // JSON list of the scope key, canonical learner id, account id, scheme id, migration id and
    // requested learner id. FormatException when any of them is empty.
    static QString ownerKey(const QString &scopeKey, const RewardAccountSnapshot &account);
    // Makes the command journal when it is missing.
    static QCoro::Task<> ensureTable(SqliteExecutor db);

private:
    QCoro::Task<SqliteDatabase> ready();

    Opener m_opener;
};
