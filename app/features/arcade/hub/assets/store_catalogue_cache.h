#pragma once

#include "features/rewards/ledger/store/store_catalogue.h"

#include <QList>
#include <QString>

// The last store catalogue a player saw, per account scope and player, in the preferences: the
// store shows it at once and offline. Items read back are never available, so nothing can be
// bought from the cache before a fresh catalogue arrives. Neither call ever raises.
class StoreCatalogueCache
{
public:
    static constexpr qsizetype kMaxItems = 500;
    static constexpr qsizetype kMaxCharacters = 2097152;

    // Keeps the items (and the catalogue's discovery rules) unless there are more than 500 or
    // their text is longer than the limit; a failed write keeps the previous entry.
    static void write(const QString &scope, const QString &playerKey, const StoreCatalogue &catalogue);
    static void write(const QString &scope, const QString &playerKey, const QList<ArcadeCosmetic> &items);
    // The stored catalogue, or an empty one when there is none or it does not read.
    static StoreCatalogue read(const QString &scope, const QString &playerKey);

    // "store_catalogue_v1_" + the digest of the cloud API origin, the scope and the player key.
    static QString keyFor(const QString &scope, const QString &playerKey);
};
