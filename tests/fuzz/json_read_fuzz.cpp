// Feeds arbitrary bytes through the tolerant JSON readers used on every backend answer.
#include "core/utils/json_read.h"

#include <QJsonDocument>

#include <cstddef>
#include <cstdint>

namespace {
// Runs each reader on the object and on its direct values, then descends into nested objects.
// Objects inside arrays are not descended into here.
void readObject(const QJsonObject &object, int depth)
{
    // Bounds the recursion: the root has depth 0, so nine levels (0 to 8) are read and a tenth is
    // skipped.
    if (depth > 8)
        return;
    (void)json::text(object, {QStringLiteral("studentNumber"), QStringLiteral("learnerNo")});
    (void)json::integer(object, {QStringLiteral("count"), QStringLiteral("total")});
    (void)json::number(object, {QStringLiteral("ratio")});
    (void)json::boolean(object, {QStringLiteral("enabled")});
    for (auto it = object.begin(); it != object.end(); ++it) {
        (void)json::snakeCase(it.key());
        (void)json::camelCase(it.key());
        (void)textOf(it.value());
        (void)json::toInteger(it.value());
        if (it.value().isObject())
            readObject(it.value().toObject(), depth + 1);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    // Unparsable text becomes an empty object, so the body readers run regardless.
    const QJsonValue body = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    for (const QJsonObject &object : json::objectsOf(body))
        readObject(object, 0);
    (void)json::nextCursor(body);
    // Reads the root's own keys too, whichever objects objectsOf picked out of the body.
    if (doc.isObject())
        readObject(doc.object(), 0);
    (void)textOf(QVariant(bytes));
    return 0;
}
