#pragma once

#include "features/rewards/ledger/store/arcade_cosmetic.h"

#include <QList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <optional>

// The rewards service's store: its items in answer order and its discovery rules, fixed once read.
class StoreCatalogue
{
public:
    StoreCatalogue() = default;
    StoreCatalogue(QList<ArcadeCosmetic> items, std::optional<QList<QVariantMap>> discoveryRules)
        : m_items(std::move(items)), m_rules(std::move(discoveryRules))
    {
    }

    // The discovery rules of a store answer: null or absent gives none. Throws FormatException
    // "Invalid discovery catalogue" (not a list, over 100 entries) or "Invalid discovery rule".
    static std::optional<QList<QVariantMap>> parseRules(const QVariant &value);

    qsizetype size() const { return m_items.size(); }
    const ArcadeCosmetic &at(qsizetype index) const { return m_items.at(index); }
    const QList<ArcadeCosmetic> &items() const { return m_items; }
    const std::optional<QList<QVariantMap>> &discoveryRules() const { return m_rules; }

    // The catalogue cannot change: both throw UnsupportedError "Read only".
    [[noreturn]] void replace(qsizetype index, const ArcadeCosmetic &item);
    [[noreturn]] void resize(qsizetype length);

private:
    QList<ArcadeCosmetic> m_items;
    std::optional<QList<QVariantMap>> m_rules;
};

using CosmeticOwnership = std::function<bool(const ArcadeCosmetic &item)>;

// The list a store shows: `base` joined with the catalogue by id (a later item takes the earlier
// one's place), discoveries dressed by their lowest active rule, and plain discoveries the player
// neither owns nor can buy left out. A plain list has no rules.
QList<ArcadeCosmetic> mergeStoreCatalogue(const QList<ArcadeCosmetic> &base, const StoreCatalogue &catalogue,
                                          const CosmeticOwnership &owns);
QList<ArcadeCosmetic> mergeStoreCatalogue(const QList<ArcadeCosmetic> &base, const QList<ArcadeCosmetic> &catalogue,
                                          const CosmeticOwnership &owns);
