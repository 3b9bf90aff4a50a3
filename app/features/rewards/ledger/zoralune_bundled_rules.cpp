// Kept apart from the rule checks so that the document fuzzers build without the asset bundle.
#include "features/rewards/ledger/zoralune_progress.h"

#include "core/app_exception.h"
#include "platform/assets/asset_manifest_cache.h"
#include "core/utils/exact_json.h"

const QString ZoraluneProgress::kBundledRulesAsset = QStringLiteral("assets/images/zoralune/journey.json");

// The first wrong layer throws FormatException: unparsable text, a root that is not an object, a
// missing or non-list "rules" value, or an entry that is not an object. One bad entry therefore
// fails the whole call, and a partial list is never returned.
QCoro::Task<QList<ZoraluneRule>> ZoraluneProgress::bundledRules()
{
    const QString text = AssetManifestCache::loadText(kBundledRulesAsset);
    const std::optional<QVariant> document = ExactJson::parse(text.toUtf8());
    if (!document)
        throw FormatException(QStringLiteral("The built-in journey is not valid JSON."));
    if (document->typeId() != QMetaType::QVariantMap)
        throw FormatException(QStringLiteral("The built-in journey is not a JSON object."));
    // A missing key yields an invalid QVariant, so absence fails the same type test below as a
    // value of the wrong type.
    const QVariant entries = document->toMap().value(QStringLiteral("rules"));
    if (entries.typeId() != QMetaType::QVariantList)
        throw FormatException(QStringLiteral("The built-in journey has no rule list."));
    QList<ZoraluneRule> rules;
    for (const QVariant &entry : entries.toList()) {
        if (entry.typeId() != QMetaType::QVariantMap)
            throw FormatException(QStringLiteral("Invalid Zoralune discovery."));
        rules.append(ZoraluneRule::fromJson(entry.toMap()));
    }
    co_return rules;
}
