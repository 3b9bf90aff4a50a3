// Reward documents are read from the rewards service: reading must never crash, and whatever
// reads must write a text that reads back to the same value, types included.
#include "../support/same_json_value.h"
#include "core/utils/exact_json.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const std::optional<QVariant> value = ExactJson::parse(bytes);
    if (!value)
        return 0;
    const QByteArray text = ExactJson::write(*value);
    const std::optional<QVariant> again = ExactJson::parse(text);
    if (!again || !sameJsonValue(*again, *value) || ExactJson::write(*again) != text)
        std::abort();
    return 0;
}
