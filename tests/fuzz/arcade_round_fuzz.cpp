// Rounds are read from game screens, stored journals and family uploads: reading one must never
// crash, and whatever reads must write a text that reads back to the same round.
#include "arcade/platform/models/arcade_game_session.h"
#include "core/app_exception.h"
#include "utils/exact_json.h"
#include "utils/ordered_json.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const std::optional<QVariant> value = ExactJson::parse(bytes);
    if (!value || value->typeId() != QMetaType::QVariantMap)
        return 0;
    std::optional<ArcadeGameSession> round;
    try {
        round = ArcadeGameSession::fromJson(value->toMap());
    } catch (const FormatException &) {
        return 0;
    }
    const QByteArray text = ExactJson::write(QVariant::fromValue(round->toJson()));
    const std::optional<QVariant> again = ExactJson::parse(text);
    if (!again)
        std::abort();
    try {
        const ArcadeGameSession reread = ArcadeGameSession::fromJson(again->toMap());
        if (!(reread == *round) || ExactJson::write(QVariant::fromValue(reread.toJson())) != text)
            std::abort();
    } catch (const FormatException &) {
        std::abort();
    }
    return 0;
}
