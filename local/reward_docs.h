#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

class MemoryTimedChallenge;
class RewardAccountSnapshot;

// Valid reward account documents for tests, as ExactJson::parse gives them (integers as
// qlonglong, null as nullptr). Start from centreLearner() or homePlayer(), add what a case
// needs, replace or remove any field by its dotted path, then take map() or text().
class RewardDocs
{
public:
    static const QString kTenant;  // "t1"
    static const QString kCentre;  // "centre-1"
    static const QString kLearner; // "amy"

    // "home_" and 64 hexadecimal digits built from `digit`.
    static QString homeId(QChar digit = QLatin1Char('a'));
    // "store_" and 32 hexadecimal digits made from `n`.
    static QString storeItemId(int n);
    // 64 hexadecimal digits made from `digit`.
    static QString hex64(QChar digit);

    // Revision 5: 150 XP (100 lesson, 50 arcade), 1000 Revez units earned, 300 spent on one
    // purchase, two carried cosmetics, two equipped items, all capabilities.
    static RewardDocs centreLearner(const QString &learner = kLearner);
    static RewardDocs homePlayer(const QString &id = homeId());

    // A valid store item of kind badge; its id is storeItemId(n).
    static QVariantMap storeItem(int n);
    // A valid journey rule with id "rule-<n>".
    static QVariantMap rule(int n);
    // A valid unlock list of `count` unlocks.
    static QVariantMap unlocks(int count);
    // An ExactJson value from its text ("5.0", "null", "\"5\"").
    static QVariant json(const QByteArray &text);

    // An issued untimed memory board of `pairs` pairs for `account` (which has a policy), as
    // ExactJson gives it: cards [0, 1, ..., pairs - 1, 0, 1, ...].
    static QVariantMap memoryBoard(const RewardAccountSnapshot &account, int pairs = 2,
                                   const QString &sessionId = QStringLiteral("memory-session-1"));
    // An issued timed board: the challenge as its toJson() gives it, single-cell symbols, and the
    // stage binding of `track` and `level` with the challenge's phase as "stage".
    static QVariantMap timedMemoryBoard(const RewardAccountSnapshot &account, const MemoryTimedChallenge &challenge,
                                        int track, int level, const QString &sessionId = QStringLiteral("memory-session-1"));
    // The finish answer of a board: a receipt that agrees with `updated` (the account after the
    // award), reason "eligible", and the played challenge when one is given.
    static QVariantMap memoryFinish(const RewardDocs &updated, const QString &sessionId, qint64 xp, qint64 revezUnits,
                                    const std::optional<QVariantMap> &memoryChallenge = std::nullopt);
    // The service's view of a played timed challenge, with the stars its rules give.
    static QVariantMap playedMemoryChallenge(const MemoryTimedChallenge &challenge, int moves, qint64 elapsedMs);

    RewardDocs &withPolicy();
    RewardDocs &withProgress(int dayStreak = 3, const QStringList &achievements = {QStringLiteral("first-lesson"), QStringLiteral("bee-streak")});
    // `count` store items, each carried by the account.
    RewardDocs &withStoreItems(int count);
    RewardDocs &withUnlocks(int count);
    // Replaces the purchases (price `priceUnits` each) and sets spent and balance to match.
    RewardDocs &withPurchases(const QStringList &ids, qint64 priceUnits);
    RewardDocs &withCarried(const QStringList &ids);

    // "account.xp.total" → the nested key; the value is normalised as ExactJson reads it.
    RewardDocs &set(const QString &path, const QVariant &value);
    RewardDocs &remove(const QString &path);

    QVariantMap map() const;
    QByteArray text() const;
    QString requestedId() const { return m_requested; }

    // Issued word rounds. The selections are those the word games send.
    static QVariantMap beeSelection();
    // A single-word round of the word mystery from a word list.
    static QVariantMap mysterySelection();
    // A ten-word stage round of the word mystery.
    static QVariantMap stageSelection();
    // A valid issued word with an "audio" entry.
    static QVariantMap issuedWord(const QString &text);
    // `count` valid words with different texts.
    static QVariantList issuedWords(int count);
    // What the service signs the content of a round with.
    static QString wordContentFingerprint(const QVariantMap &selection, const QVariantList &words);
    // A round issued to the account document `account` (with a policy): its ids, times 1000 and
    // 2000, the selection, the words and their content fingerprint.
    static QVariantMap issuedWordRound(const QString &sessionId, const QVariantMap &selection, const QVariantList &words,
                                       const QVariantMap &account = centreLearner().withPolicy().map());

private:
    RewardDocs(QVariantMap document, QString requested) : m_document(std::move(document)), m_requested(std::move(requested)) {}

    QVariantMap m_document;
    QString m_requested;
};
