#pragma once

#include "features/rewards/ledger/rewards/issued_reward_session.h"
#include "features/rewards/ledger/rewards/reward_account_snapshot.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

// An issued round as the device keeps it: the service's document without "ownerScope", and the
// reward scope key that owns the round.
class IssuedRoundDocument : public IssuedRewardSession
{
public:
    QString id() const override;
    QString ownerScope() const override { return m_ownerScope; }
    // The document with "ownerScope" set to the owner scope.
    QVariantMap toJson() const override;

    QString policyFingerprint() const;
    // The document without "ownerScope".
    const QVariantMap &document() const { return m_document; }

protected:
    IssuedRoundDocument(QVariantMap document, QString ownerScope);

private:
    QVariantMap m_document;
    QString m_ownerScope;
};

// The verified answer to finishing an issued round: the receipt and the updated reward account.
class IssuedRoundResult
{
public:
    const RewardAccountSnapshot &rewardAccount() const { return m_account; }
    const QVariantMap &receipt() const { return m_receipt; }
    qint64 xp() const;
    qint64 revezUnits() const;
    QString reason() const;

protected:
    IssuedRoundResult(RewardAccountSnapshot account, QVariantMap receipt)
        : m_account(std::move(account)), m_receipt(std::move(receipt)) {}

private:
    RewardAccountSnapshot m_account;
    QVariantMap m_receipt;
};

// The checks every issued round's document and finish receipt share.
namespace issued_round_checks {

bool isText(const QVariant &value);
bool isMap(const QVariant &value);
bool isList(const QVariant &value);
bool textIs(const QVariant &value, const QString &expected);
// False when `expected` is none.
bool textIs(const QVariant &value, const std::optional<QString> &expected);
bool textAmong(const QVariant &value, const QStringList &allowed);
// The integer of an ExactJson value within [low, high]; none for anything else.
std::optional<qint64> integerIn(const QVariant &value, qint64 low, qint64 high);
// Missing or JSON null.
bool absent(const QVariantMap &map, const QString &key);
// The canonical text, or none for a value without a JSON form.
std::optional<QByteArray> canonical(const QVariant &value);
// FormatException `message` unless `condition`.
void require(bool condition, const QString &message);

// "sessionId" is the request id; the account, scheme, migration and policy fingerprint are the
// account's; the round was issued before it expires (the device clock is not read).
bool identityHolds(const QVariantMap &document, const RewardAccountSnapshot &account, const QString &requestId);
// The echoed "selection" has the canonical text of the asked one, whatever the key order.
bool selectionEchoed(const QVariantMap &document, const QVariantMap &selection);

// What a game's finish receipt may hold.
struct ReceiptRules
{
    // The message of every refusal.
    QString failure;
    // "eventId" and "referenceId" are this prefix and the session id.
    QString eventPrefix;
    QString source;
    qint64 maxXp = 0;
    qint64 maxRevezUnits = 0;
    std::optional<qint64> maxProposedUnits;
    // Whether "unreviewed_loss" is among the reasons.
    bool unreviewedLoss = false;
    // The returned account may not be older than the cached one.
    bool accountNotOlder = false;
};

struct VerifiedReceipt
{
    RewardAccountSnapshot account;
    QVariantMap receipt;
};

// The finish answer's receipt and returned account, verified against the cached account and the
// round; the account's own refusal passes unchanged.
VerifiedReceipt verifyReceipt(const QVariantMap &answer, const RewardAccountSnapshot &cached,
                              const IssuedRoundDocument &session, const QString &player, const ReceiptRules &rules);

} // namespace issued_round_checks
