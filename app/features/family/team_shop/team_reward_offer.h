#pragma once

#include <QString>
#include <QVariantMap>

// One ready-made reward of the family shop's collection: the parent pays the stock price for each
// unit of stock, a child later pays the price for one.
struct TeamRewardOffer
{
    QString catalogueId;
    QString title;
    QString description;
    QString visualId;
    qint64 catalogueVersion = 0;
    qint64 stockPrice = 0;
    qint64 price = 0;

    // Accepts an offer of the collection whose version is `collectionVersion`; anything else
    // throws FormatException("Invalid reward collection"). Integers are numbers written without a
    // fraction (QJsonValue::toVariant keeps that apart).
    static TeamRewardOffer parse(const QVariantMap &json, qint64 collectionVersion);
    // {"id", "title", "description", "visualId", "stockPrice", "price", "catalogueVersion"}.
    QVariantMap toJson() const;

    bool operator==(const TeamRewardOffer &) const = default;
};
