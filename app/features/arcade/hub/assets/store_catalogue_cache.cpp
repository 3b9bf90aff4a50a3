/*
 * Stores one player's store catalogue as a JSON text in the preferences and builds it again on
 * request. Both public writes go through one helper, which drops a catalogue that is too large
 * before it touches the preferences. Reading checks the same two limits again, then the version
 * and the shape of the entry, and gives up on the whole entry at the first mismatch. Both
 * directions take their key from the same function, so a change to it makes entries already stored
 * unreachable.
 */
#include "features/arcade/hub/assets/store_catalogue_cache.h"

#include "core/app_config.h"
#include "core/app_exception.h"
#include "platform/preferences.h"
#include "core/utils/exact_json.h"

#include <QCryptographicHash>
#include <QVariantList>

namespace {

// The two optionals keep three cases apart: an outer nullopt leaves "discoveryRules" out of the
// entry, an inner nullopt stores it as null, and a list, even an empty one, is stored as a list.
void writeEntry(const QString &scope, const QString &playerKey, const QList<ArcadeCosmetic> &items,
                const std::optional<std::optional<QList<QVariantMap>>> &rules)
{
    if (items.size() > StoreCatalogueCache::kMaxItems)
        return;
    try {
        QVariantList stored;
        stored.reserve(items.size());
        for (const ArcadeCosmetic &item : items)
            stored.append(item.toStoreJson());
        QVariantMap entry{{QStringLiteral("version"), qint64(1)}, {QStringLiteral("items"), stored}};
        if (rules) {
            if (*rules) {
                QVariantList list;
                for (const QVariantMap &rule : **rules)
                    list.append(rule);
                entry.insert(QStringLiteral("discoveryRules"), list);
            } else {
                entry.insert(QStringLiteral("discoveryRules"), QVariant::fromValue(nullptr));
            }
        }
        const QString text = QString::fromUtf8(ExactJson::write(entry));
        // Counted in UTF-16 code units of the text, the same measure the read applies, so an entry
        // that is stored also passes the size check on its way back.
        if (text.size() > StoreCatalogueCache::kMaxCharacters)
            return;
        Preferences::instance().setString(StoreCatalogueCache::keyFor(scope, playerKey), text);
    } catch (const AppException &) {
        // The previous entry stays.
    }
}

} // namespace

QString StoreCatalogueCache::keyFor(const QString &scope, const QString &playerKey)
{
    // Written as a JSON list so that the borders between the parts count: scope "a" with player
    // "bc" and scope "ab" with player "c" hash to different keys.
    const QByteArray text = ExactJson::write(QVariantList{AppConfig::cloudApiOrigin(), scope, playerKey});
    return QStringLiteral("store_catalogue_v1_")
           + QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

void StoreCatalogueCache::write(const QString &scope, const QString &playerKey, const StoreCatalogue &catalogue)
{
    writeEntry(scope, playerKey, catalogue.items(), catalogue.discoveryRules());
}

void StoreCatalogueCache::write(const QString &scope, const QString &playerKey, const QList<ArcadeCosmetic> &items)
{
    writeEntry(scope, playerKey, items, std::nullopt);
}

StoreCatalogue StoreCatalogueCache::read(const QString &scope, const QString &playerKey)
{
    try {
        const std::optional<QString> text = Preferences::instance().getString(keyFor(scope, playerKey));
        if (!text || text->size() > kMaxCharacters)
            return {};
        const std::optional<QVariant> parsed = ExactJson::parse(text->toUtf8());
        if (!parsed || parsed->typeId() != QMetaType::QVariantMap)
            return {};
        const QVariantMap entry = parsed->toMap();
        const QVariant version = entry.value(QStringLiteral("version"));
        const QVariant items = entry.value(QStringLiteral("items"));
        // The type is tested before the conversion because toLongLong would also turn a text "1"
        // into 1.
        if (!ExactJson::isInteger(version) || version.toLongLong() != 1 || items.typeId() != QMetaType::QVariantList)
            return {};
        const QVariantList list = items.toList();
        if (list.size() > kMaxItems)
            return {};
        QList<ArcadeCosmetic> read;
        read.reserve(list.size());
        for (const QVariant &value : list) {
            // One entry that is not a map discards the whole catalogue, so a partial list is never
            // shown.
            if (value.typeId() != QMetaType::QVariantMap)
                return {};
            QVariantMap json = value.toMap();
            // Insert replaces whatever value was stored under this key, and it has to happen
            // before the item is built from the map.
            json.insert(QStringLiteral("available"), false);
            read.append(ArcadeCosmetic::fromStoreJson(json));
        }
        return StoreCatalogue(std::move(read), StoreCatalogue::parseRules(entry.value(QStringLiteral("discoveryRules"))));
    } catch (const AppException &) {
        return {};
    }
}
