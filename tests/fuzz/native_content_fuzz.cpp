// Stage content comes from the content factory: checking an item against a stage must never
// crash, whatever the item holds, for every game's payload rules.
#include "features/arcade/hub/factory/arcade_native_content.h"
#include "core/app_exception.h"
#include "core/utils/exact_json.h"

#include <QVariantMap>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Each name is tried as the selection's game for every input, so a game added to the factory
    // is covered here only once its name is in this list.
    static const QStringList games = {"word_rocket", "story_detective", "meteor_maths", "mission_supplies",
                                      "alien_riddles", "hangman",       "spelling_bee", "memory_match",
                                      "cargo_recall", "colour_clash",  "space_scan",   "space_radar"};
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const std::optional<QVariant> value = ExactJson::parse(bytes);
    if (!value || value->typeId() != QMetaType::QVariantMap)
        return 0;
    const QVariantMap item = value->toMap();
    // The try block sits inside the loop, so a refusal under one game's rules does not keep the
    // item from the games after it. Only the game changes; language, level and stage stay fixed.
    for (const QString &game : games) {
        const QVariantMap selection{{"game", game}, {"language", "en"}, {"level", qlonglong(3)}, {"stage", qlonglong(2)}};
        try {
            // Accepted content must have a version and at least one of symbols, words or trials.
            const ArcadeNativeContent content = ArcadeNativeContent::parse(item, selection);
            if (content.version().isEmpty() || (!content.symbols() && !content.words() && !content.trials()))
                std::abort();
        } catch (const FormatException &error) {
            // A refusal must carry the kIncompatible message. A FormatException with any other
            // text aborts, so an error from a lower reader may not leak out unchanged.
            if (error.message() != ArcadeNativeContent::kIncompatible)
                std::abort();
        }
    }
    return 0;
}
