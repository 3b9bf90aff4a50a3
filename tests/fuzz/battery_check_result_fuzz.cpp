// Saved battery checks are read back from the device journal: reading one must never crash, and
// whatever reads must write a document that reads back to the same result.
#include "arcade/platform/models/arcade_assessment_result.h"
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
    std::optional<ArcadeAssessmentResult> result;
    try {
        result = ArcadeAssessmentResult::fromJson(value->toMap());
    } catch (const FormatException &) {
        return 0;
    }
    const std::optional<QVariant> again = ExactJson::parse(ExactJson::write(QVariant::fromValue(result->toJson())));
    if (!again)
        std::abort();
    try {
        if (!(ArcadeAssessmentResult::fromJson(again->toMap()) == *result))
            std::abort();
    } catch (const FormatException &) {
        std::abort();
    }
    return 0;
}
