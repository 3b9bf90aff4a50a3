// Feeds arbitrary stored text through the readers of the outbox rows' payloads.
#include "backend/sync/outbox_payload.h"

#include <cstddef>
#include <cstdint>

namespace {
// Passes every value through every reader whatever its type, then goes down into lists and maps.
void readFields(const QJsonObject &payload, int depth)
{
    // The root is read at depth 0 and depth 7 returns at once, so at most six levels below the
    // root are read. This bounds the recursion, which line by line follows every value.
    if (depth > 6)
        return;
    (void)outbox_payload::stampOf(payload);
    (void)outbox_payload::stampedWith(payload, QStringLiteral("[\"u1\",\"t1\",null]"));
    for (auto it = payload.begin(); it != payload.end(); ++it) {
        (void)outbox_payload::str(it.value());
        (void)outbox_payload::asInt(it.value());
        for (const QJsonValue &element : outbox_payload::mapListOf(it.value()))
            readFields(element.toObject(), depth + 1);
        readFields(outbox_payload::mapOf(it.value()), depth + 1);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Bytes that are not valid UTF-8 become replacement characters, so the reader is given a
    // well-formed QString for any input.
    const QString stored = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    if (const std::optional<QJsonObject> payload = outbox_payload::payloadOf(stored))
        readFields(*payload, 0);
    return 0;
}
