#include "features/rewards/ledger/zoralune_progress.h"

#include "core/app_exception.h"
#include "core/utils/exact_json.h"

#include <QRegularExpression>
#include <QMap>
#include <QSet>

#include <algorithm>

namespace {
const QString kInvalidRule = QStringLiteral("Invalid Zoralune discovery.");

bool zoraluneText(const QVariantMap &map, const QString &key)
{
    return map.value(key).typeId() == QMetaType::QString;
}

bool zoraluneIntegerIn(const QVariant &value, qint64 low, qint64 high)
{
    return ExactJson::isInteger(value) && value.toLongLong() >= low && value.toLongLong() <= high;
}

bool zoralunePresent(const QVariantMap &map, const QString &key)
{
    return map.contains(key) && !ExactJson::isNull(map.value(key));
}

bool zoraluneMatches(const QRegularExpression &pattern, const QVariant &value)
{
    return value.typeId() == QMetaType::QString && pattern.match(value.toString()).hasMatch();
}
} // namespace

ZoraluneRule ZoraluneRule::fromJson(const QVariantMap &json)
{
    static const QRegularExpression idPattern(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9][A-Za-z0-9_-]{0,127}")));
    static const QRegularExpression artworkPattern(QRegularExpression::anchoredPattern(
        QStringLiteral("assets/images/zoralune/[a-z_]+\\.png|/store/assets/[a-f0-9]{64}\\.(png|jpeg|webp)")));
    static const QStringList rewardTypes{QStringLiteral("WORLD"),       QStringLiteral("CHARACTER"), QStringLiteral("SKIN"),
                                         QStringLiteral("BADGE"),       QStringLiteral("COLLECTIBLE"), QStringLiteral("KEY"),
                                         QStringLiteral("KEY_FRAGMENT")};
    static const QStringList worlds{QStringLiteral("language"), QStringLiteral("maths"),     QStringLiteral("visual"),
                                    QStringLiteral("auditory"), QStringLiteral("memory"),    QStringLiteral("attention"),
                                    QStringLiteral("reasoning")};

    auto fail = [] { throw FormatException(kInvalidRule); };
    if (!zoraluneMatches(idPattern, json.value(QStringLiteral("id"))) || !zoraluneMatches(idPattern, json.value(QStringLiteral("rewardId"))))
        fail();
    if (!zoraluneIntegerIn(json.value(QStringLiteral("xp")), 0, 100000000)
        || !zoraluneIntegerIn(json.value(QStringLiteral("order")), 0, 100000))
        fail();
    if (json.value(QStringLiteral("active")).typeId() != QMetaType::Bool
        || json.value(QStringLiteral("celebrate")).typeId() != QMetaType::Bool)
        fail();
    if (!zoraluneText(json, QStringLiteral("rewardType")) || !rewardTypes.contains(json.value(QStringLiteral("rewardType")).toString()))
        fail();
    for (const QString &key : {QStringLiteral("title"), QStringLiteral("description"), QStringLiteral("popupTitle"),
                              QStringLiteral("popupMessage")}) {
        if (!zoraluneText(json, key) || json.value(key).toString().size() > 500)
            fail();
    }
    if (zoralunePresent(json, QStringLiteral("characterId")) && !zoraluneMatches(idPattern, json.value(QStringLiteral("characterId"))))
        fail();
    const bool hasWorld = zoralunePresent(json, QStringLiteral("worldId"));
    if (hasWorld && (!zoraluneText(json, QStringLiteral("worldId")) || !worlds.contains(json.value(QStringLiteral("worldId")).toString())))
        fail();
    if (json.value(QStringLiteral("rewardType")).toString() == QLatin1String("WORLD")
        && (!hasWorld || json.value(QStringLiteral("worldId")).toString() != json.value(QStringLiteral("rewardId")).toString()))
        fail();
    if (zoralunePresent(json, QStringLiteral("artwork")) && !zoraluneMatches(artworkPattern, json.value(QStringLiteral("artwork"))))
        fail();
    return ZoraluneRule(json);
}

std::optional<QString> ZoraluneRule::optionalText(const QString &key) const
{
    if (!zoralunePresent(m_json, key))
        return std::nullopt;
    return m_json.value(key).toString();
}

QString ZoraluneRule::id() const { return m_json.value(QStringLiteral("id")).toString(); }
QString ZoraluneRule::rewardId() const { return m_json.value(QStringLiteral("rewardId")).toString(); }
qint64 ZoraluneRule::xp() const { return m_json.value(QStringLiteral("xp")).toLongLong(); }
qint64 ZoraluneRule::order() const { return m_json.value(QStringLiteral("order")).toLongLong(); }
bool ZoraluneRule::active() const { return m_json.value(QStringLiteral("active")).toBool(); }
bool ZoraluneRule::celebrate() const { return m_json.value(QStringLiteral("celebrate")).toBool(); }
QString ZoraluneRule::rewardType() const { return m_json.value(QStringLiteral("rewardType")).toString(); }
QString ZoraluneRule::title() const { return m_json.value(QStringLiteral("title")).toString(); }
QString ZoraluneRule::description() const { return m_json.value(QStringLiteral("description")).toString(); }
QString ZoraluneRule::popupTitle() const { return m_json.value(QStringLiteral("popupTitle")).toString(); }
QString ZoraluneRule::popupMessage() const { return m_json.value(QStringLiteral("popupMessage")).toString(); }
std::optional<QString> ZoraluneRule::characterId() const { return optionalText(QStringLiteral("characterId")); }
std::optional<QString> ZoraluneRule::worldId() const { return optionalText(QStringLiteral("worldId")); }
std::optional<QString> ZoraluneRule::artwork() const { return optionalText(QStringLiteral("artwork")); }

QList<ZoraluneUnlock> ZoraluneProgress::parseUnlocks(const QVariant &value)
{
    if (!value.isValid() || ExactJson::isNull(value))
        return {};
    const QString invalidState = QStringLiteral("Invalid discovery state.");
    if (value.typeId() != QMetaType::QVariantMap)
        throw FormatException(invalidState);
    const QVariantMap state = value.toMap();
    const QVariant version = state.value(QStringLiteral("schemaVersion"));
    const QVariant entries = state.value(QStringLiteral("unlocks"));
    if (!ExactJson::isInteger(version) || version.toLongLong() != 1 || entries.typeId() != QMetaType::QVariantList
        || entries.toList().size() > 500)
        throw FormatException(invalidState);

    QList<ZoraluneUnlock> unlocks;
    QSet<QString> seenIds;
    for (const QVariant &entry : entries.toList()) {
        const QVariantMap map = entry.toMap();
        if (entry.typeId() != QMetaType::QVariantMap || map.value(QStringLiteral("seen")).typeId() != QMetaType::Bool
            || map.value(QStringLiteral("rule")).typeId() != QMetaType::QVariantMap)
            throw FormatException(QStringLiteral("Invalid discovery."));
        const ZoraluneRule rule = ZoraluneRule::fromJson(map.value(QStringLiteral("rule")).toMap());
        if (seenIds.contains(rule.id()))
            throw FormatException(QStringLiteral("Duplicate discovery."));
        seenIds.insert(rule.id());
        unlocks.append(ZoraluneUnlock{rule, map.value(QStringLiteral("seen")).toBool()});
    }
    return unlocks;
}

const ZoraluneProgress &ZoraluneProgress::empty()
{
    static const ZoraluneProgress s_empty;
    return s_empty;
}

QList<ZoraluneRule> ZoraluneProgress::journey() const
{
    QList<ZoraluneRule> rules;
    for (const ZoraluneRule &rule : m_rules) {
        if (rule.active())
            rules.append(rule);
    }
    for (const ZoraluneUnlock &unlock : m_unlocks) {
        const auto same = std::find_if(rules.begin(), rules.end(), [&](const ZoraluneRule &rule) { return rule.id() == unlock.rule.id(); });
        if (same != rules.end())
            *same = unlock.rule;
        else
            rules.append(unlock.rule);
    }
    std::stable_sort(rules.begin(), rules.end(), [](const ZoraluneRule &a, const ZoraluneRule &b) {
        return a.xp() != b.xp() ? a.xp() < b.xp() : a.order() < b.order();
    });
    return rules;
}

QSet<QString> ZoraluneProgress::unlockedIds() const
{
    QSet<QString> ids;
    for (const ZoraluneUnlock &unlock : m_unlocks)
        ids.insert(unlock.rule.id());
    return ids;
}

QList<QList<ZoraluneRule>> ZoraluneProgress::pending(const QSet<QString> &seenOnDevice) const
{
    QMap<qint64, QList<ZoraluneRule>> byXp;
    for (const ZoraluneUnlock &unlock : m_unlocks) {
        if (!unlock.seen && unlock.rule.celebrate() && !seenOnDevice.contains(unlock.rule.id()))
            byXp[unlock.rule.xp()].append(unlock.rule);
    }
    QList<QList<ZoraluneRule>> groups;
    for (QList<ZoraluneRule> &group : byXp) {
        std::stable_sort(group.begin(), group.end(), [](const ZoraluneRule &a, const ZoraluneRule &b) { return a.order() < b.order(); });
        groups.append(group);
    }
    return groups;
}

QList<ZoraluneRule> ZoraluneProgress::resolveRules(const QVariant &received, const QList<ZoraluneRule> &builtIn)
{
    try {
        if (received.typeId() != QMetaType::QVariantList)
            return builtIn;
        const QVariantList entries = received.toList();
        if (entries.size() > 100)
            return builtIn;
        QList<ZoraluneRule> rules;
        QSet<QString> ids;
        for (const QVariant &entry : entries) {
            if (entry.typeId() != QMetaType::QVariantMap)
                return builtIn;
            ZoraluneRule rule = ZoraluneRule::fromJson(entry.toMap());
            if (ids.contains(rule.id()))
                return builtIn;
            ids.insert(rule.id());
            rules.append(std::move(rule));
        }
        if (rules.isEmpty())
            return builtIn;
        QList<ZoraluneRule> merged = builtIn;
        for (const ZoraluneRule &rule : rules) {
            const auto same = std::find_if(merged.begin(), merged.end(), [&](const ZoraluneRule &held) { return held.id() == rule.id(); });
            if (same != merged.end())
                *same = rule;
            else
                merged.append(rule);
        }
        return merged;
    } catch (...) {
        return builtIn;
    }
}

QString ZoraluneProgress::rulesCacheText(const QList<ZoraluneRule> &rules)
{
    QVariantList list;
    list.reserve(rules.size());
    for (const ZoraluneRule &rule : rules)
        list.append(rule.json());
    return QString::fromUtf8(ExactJson::write(list));
}

QString ZoraluneProgress::rulesKey(const QString &scopeKey, const QString &learnerKey)
{
    return QStringLiteral("zoralune_rules_v2:") + scopeKey + QLatin1Char(':') + learnerKey;
}

QString ZoraluneProgress::seenKey(const QString &scopeKey, const QString &accountId)
{
    return QStringLiteral("zoralune_seen_v1:") + scopeKey + QLatin1Char(':') + accountId;
}

QString ZoraluneProgress::sourceKey(const QString &scopeKey, const QString &learnerKey, const QString &accountId,
                                    const QString &migrationId)
{
    return QStringLiteral("zoralune_source_v2:") + scopeKey + QLatin1Char(':') + learnerKey + QLatin1Char(':') + accountId
        + QLatin1Char(':') + migrationId;
}

QString ZoraluneProgress::sourceSeenKey(const QString &sourceKey)
{
    return sourceKey + QStringLiteral(":seen");
}
