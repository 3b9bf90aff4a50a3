#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// The signed-in credential a child's attempt journal belongs to.
struct ZoriAttemptOwner
{
    // RewardAccountStore::scopeKeyFor of the credential's user, tenant and centre.
    QString scope;
    QString sessionId;
    // The compact JSON text of [scope, sessionId].
    QString key;
};

// The stored form of the mission attempt journal: its owner, keys and records. Pure functions
// that never throw on stored or token input.
namespace ZoriAttemptRecords {

inline constexpr int kMaximumRecords = 64;
inline constexpr qint64 kRecordLifetimeMs = 2592000000;
// "zori_attempt_recovery_v1:"
extern const QString kKeyPrefix;

// "word_rocket" … "space_scan": the games a mission round can be issued for.
const QStringList &missionGames();

// What a credential's claims say about the journal's owner.
struct OwnerClaims
{
    QString user;
    QString tenant;
    std::optional<QString> centre;
    QString sessionId;
};

// The owner claims of the main token, else the node token. A token that is missing, without three
// parts or with undecodable claims passes to the next; decoded claims decide: they name an owner
// only with a "sessionId" of the id pattern, a non-empty user ("uid", else "sub") and "tenantId",
// and a "centreId" that is absent, null or text, and otherwise end the search with none.
std::optional<OwnerClaims> ownerClaimsOfTokens(const std::optional<QString> &mainToken,
                                               const std::optional<QString> &nodeToken);
// The valid records of a stored journal value, newest first. A value that is not a JSON list, has
// more than 64 entries or does not decode reads as empty as a whole.
QList<QVariantMap> recordsOf(const std::optional<QString> &stored, qint64 nowMs);
// The activity's key, or none when no attempt can be saved for it.
std::optional<QString> activityKey(const QVariantMap &activity);
// The preferences key of the child's journal under `owner`.
QString journalKey(const ZoriAttemptOwner &owner, const QString &playerId);
// Whether `id` matches ^[A-Za-z0-9_-]{1,100}$.
bool validId(const QString &id);

// The one writer of every JSON text the journal hashes, stores or compares (compact).
QString compactText(const QVariant &value);
QString recordsText(const QList<QVariantMap> &records);
// A whole number, written as an integer or as an integral double.
std::optional<qint64> wholeNumber(const QVariant &value);
// A mission's or command's "occurrence" as a whole number; absent (or not whole) is 0.
qint64 occurrence(const QVariantMap &map);
// Whether `key` holds the boolean true (not merely something that reads as true).
bool flag(const QVariantMap &map, const QString &key);
// The text under `key`, or an empty text when the value is not a text.
QString text(const QVariantMap &map, const char *key);
bool isText(const QVariant &value);
// The JSON object a text holds, or none.
std::optional<QVariantMap> decodedObject(const QVariant &text);

} // namespace ZoriAttemptRecords
