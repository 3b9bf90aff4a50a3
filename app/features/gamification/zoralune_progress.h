#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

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

class ZoraluneProgress
{
public:
    // The unlock list of a reward account: null (or no value) gives none; throws FormatException
    // "Invalid discovery state.", "Invalid discovery.", "Duplicate discovery." or the rule's own.
    static QList<ZoraluneUnlock> parseUnlocks(const QVariant &value);
};
