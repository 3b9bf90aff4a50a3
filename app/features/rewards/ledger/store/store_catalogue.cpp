/*
 * Validates the discovery rules of a store answer and builds the item list a store shows.
 * parseRules accepts or rejects the rules as a whole, and the resulting catalogue carries them to
 * the merge. Both mergeStoreCatalogue overloads end in mergeStoreItems, which first joins the two
 * lists by id and then keeps, rewrites or drops the items that have an unlock XP.
 */
#include "features/rewards/ledger/store/store_catalogue.h"

#include "core/app_exception.h"
#include "core/utils/exact_json.h"

#include <QHash>

namespace {

bool storeRuleIsText(const QVariant &value)
{
    return value.typeId() == QMetaType::QString;
}

QList<ArcadeCosmetic> mergeStoreItems(const QList<ArcadeCosmetic> &base, const QList<ArcadeCosmetic> &catalogue,
                                      const std::optional<QList<QVariantMap>> &rules, const CosmeticOwnership &owns)
{
    QList<ArcadeCosmetic> joined;
    QHash<QString, qsizetype> positions;
    // The base goes first so that catalogue items win. A replaced item keeps its old position: a,
    // b joined with a new b and c gives a, new b, c. Repeated ids within one list collapse the
    // same way.
    for (const QList<ArcadeCosmetic> *source : {&base, &catalogue}) {
        for (const ArcadeCosmetic &item : *source) {
            const auto found = positions.constFind(item.id);
            if (found != positions.cend()) {
                joined[*found] = item;
            } else {
                positions.insert(item.id, joined.size());
                joined.append(item);
            }
        }
    }

    QList<ArcadeCosmetic> merged;
    merged.reserve(joined.size());
    for (const ArcadeCosmetic &item : std::as_const(joined)) {
        // Rules concern only items with an unlock XP; the others pass through unchanged, even when
        // a rule names them.
        if (!item.unlockXp) {
            merged.append(item);
            continue;
        }
        std::optional<QVariantMap> rule;
        if (rules) {
            for (const QVariantMap &candidate : *rules) {
                if (candidate.value(QStringLiteral("rewardId")).toString() != item.id
                    || !candidate.value(QStringLiteral("active")).toBool())
                    continue;
                // The strict comparison keeps the first rule on a tie: with active rules at 500,
                // 200 and 200 the second one is used.
                if (!rule || candidate.value(QStringLiteral("xp")).toLongLong() < rule->value(QStringLiteral("xp")).toLongLong())
                    rule = candidate;
            }
        }
        const bool hasRules = rules && !rules->isEmpty();
        // A matching active rule means the item is not plain. If there are rules but no active one
        // matches, it is plain, and inactive rules count as rules here. With no rules or an empty
        // list, the id prefix decides.
        const bool plainDiscovery = rule ? false : (hasRules ? true : item.id.startsWith(QLatin1String("zoralune_")));
        if (plainDiscovery && !owns(item) && !item.purchasable())
            continue;
        if (rule) {
            ArcadeCosmetic copy = item;
            const QVariant title = rule->value(QStringLiteral("title"));
            const QVariant description = rule->value(QStringLiteral("description"));
            if (storeRuleIsText(title))
                copy.name = title.toString();
            if (storeRuleIsText(description))
                copy.description = description.toString();
            copy.unlockXp = rule->value(QStringLiteral("xp")).toLongLong();
            merged.append(copy);
        } else if (plainDiscovery && item.purchasable()) {
            // A purchasable item without a rule loses its XP threshold and is offered for purchase
            // only, whether or not it is owned. An owned item that cannot be bought takes the last
            // branch and stays as it is.
            ArcadeCosmetic copy = item;
            copy.acquisitionMode = QStringLiteral("PURCHASE_ONLY");
            copy.unlockXp.reset();
            merged.append(copy);
        } else {
            merged.append(item);
        }
    }
    return merged;
}

} // namespace

std::optional<QList<QVariantMap>> StoreCatalogue::parseRules(const QVariant &value)
{
    // No value and an empty list remain distinct results, though the merge falls back to the id
    // prefix for both.
    if (!value.isValid() || ExactJson::isNull(value))
        return std::nullopt;
    if (value.typeId() != QMetaType::QVariantList || value.toList().size() > 100)
        throw FormatException(QStringLiteral("Invalid discovery catalogue"));
    QList<QVariantMap> rules;
    for (const QVariant &entry : value.toList()) {
        const QVariantMap rule = entry.toMap();
        const QVariant xp = rule.value(QStringLiteral("xp"));
        // An entry that is not a map reads as an empty map above and is refused here by its type.
        // The integer check precedes the range check, which accepts 0 and 100000000 themselves.
        // Missing text fields fail, but empty ones pass, and one bad entry rejects the whole list.
        if (entry.typeId() != QMetaType::QVariantMap || !storeRuleIsText(rule.value(QStringLiteral("rewardId")))
            || rule.value(QStringLiteral("active")).typeId() != QMetaType::Bool || !ExactJson::isInteger(xp)
            || xp.toLongLong() < 0 || xp.toLongLong() > 100000000 || !storeRuleIsText(rule.value(QStringLiteral("title")))
            || !storeRuleIsText(rule.value(QStringLiteral("description"))))
            throw FormatException(QStringLiteral("Invalid discovery rule"));
        rules.append(rule);
    }
    return rules;
}

void StoreCatalogue::replace(qsizetype, const ArcadeCosmetic &)
{
    throw UnsupportedError(QStringLiteral("Read only"));
}

void StoreCatalogue::resize(qsizetype)
{
    throw UnsupportedError(QStringLiteral("Read only"));
}

QList<ArcadeCosmetic> mergeStoreCatalogue(const QList<ArcadeCosmetic> &base, const StoreCatalogue &catalogue,
                                          const CosmeticOwnership &owns)
{
    return mergeStoreItems(base, catalogue.items(), catalogue.discoveryRules(), owns);
}

QList<ArcadeCosmetic> mergeStoreCatalogue(const QList<ArcadeCosmetic> &base, const QList<ArcadeCosmetic> &catalogue,
                                          const CosmeticOwnership &owns)
{
    return mergeStoreItems(base, catalogue, std::nullopt, owns);
}
