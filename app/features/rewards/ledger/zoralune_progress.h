#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <optional>

// One discovery of the galaxy journey, checked field by field. It keeps the whole object it was
// read from, keys it does not know included.
class ZoraluneRule
{
public:
    // Throws FormatException "Invalid Zoralune discovery." on the first broken rule.
    static ZoraluneRule fromJson(const QVariantMap &json);

    QString id() const;
    QString rewardId() const;
    qint64 xp() const;
    qint64 order() const;
    bool active() const;
    bool celebrate() const;
    QString rewardType() const;
    QString title() const;
    QString description() const;
    QString popupTitle() const;
    QString popupMessage() const;
    std::optional<QString> characterId() const;
    std::optional<QString> worldId() const;
    std::optional<QString> artwork() const;
    // The object as received.
    QVariantMap json() const { return m_json; }

    bool operator==(const ZoraluneRule &other) const { return m_json == other.m_json; }

private:
    explicit ZoraluneRule(QVariantMap json) : m_json(std::move(json)) {}
    std::optional<QString> optionalText(const QString &key) const;

    QVariantMap m_json;
};

struct ZoraluneUnlock
{
    ZoraluneRule rule;
    bool seen = false;
};

// A learner's journey as the map shows it: the total XP the reward account gave, the resolved
// rules and the account's unlocks. Every operation returns new values.
class ZoraluneProgress
{
public:
    ZoraluneProgress() = default;
    ZoraluneProgress(qint64 totalXp, QList<ZoraluneRule> rules, QList<ZoraluneUnlock> unlocks)
        : m_totalXp(totalXp), m_rules(std::move(rules)), m_unlocks(std::move(unlocks))
    {
    }

    // 0 XP, no rules, no unlocks.
    static const ZoraluneProgress &empty();

    qint64 totalXp() const { return m_totalXp; }
    const QList<ZoraluneRule> &rules() const { return m_rules; }
    const QList<ZoraluneUnlock> &unlocks() const { return m_unlocks; }

    // The active rules and every unlocked rule (an unlock's rule stands for the rule of its id),
    // by xp, then order.
    QList<ZoraluneRule> journey() const;
    QSet<QString> unlockedIds() const;
    // The unlocks still to reveal: not seen by the service, celebrated, not acknowledged on this
    // device; grouped by xp ascending, each group by order. Empty when nothing is to be revealed.
    QList<QList<ZoraluneRule>> pending(const QSet<QString> &seenOnDevice) const;

    // The unlock list of a reward account: null (or no value) gives none; throws FormatException
    // "Invalid discovery state.", "Invalid discovery.", "Duplicate discovery." or the rule's own.
    static QList<ZoraluneUnlock> parseUnlocks(const QVariant &value);

    // The built-in rule set in asset order. Fails with the asset's, the JSON's or the first bad
    // rule's error: the shipped set is never repaired.
    static QCoro::Task<QList<ZoraluneRule>> bundledRules();
    static const QString kBundledRulesAsset;
    // The received rules merged over the built-in ones by id, or the built-in list whenever the
    // received value is not a list of at most 100 valid rules with unique ids. Never fails.
    static QList<ZoraluneRule> resolveRules(const QVariant &received, const QList<ZoraluneRule> &builtIn);
    // The rules cache text: a JSON array of the rules' whole objects.
    static QString rulesCacheText(const QList<ZoraluneRule> &rules);

    // Preference keys of the journey.
    static QString rulesKey(const QString &scopeKey, const QString &learnerKey);
    static QString seenKey(const QString &scopeKey, const QString &accountId);
    static QString sourceKey(const QString &scopeKey, const QString &learnerKey, const QString &accountId,
                             const QString &migrationId);
    static QString sourceSeenKey(const QString &sourceKey);

private:
    qint64 m_totalXp = 0;
    QList<ZoraluneRule> m_rules;
    QList<ZoraluneUnlock> m_unlocks;
};
