// Feeds arbitrary bytes through the reader of Cloud Firestore documents, then writes what it read
// back and reads that again: neither direction may crash, and the second reading must match.
#include "platform/firebase/firebase_firestore_codec.h"

#include "core/app_exception.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
// Compares recursively, so that a NaN deep inside a map or list still matches; a plain QVariant
// comparison of the containers would report a difference there.
bool sameReading(const QVariant &a, const QVariant &b)
{
    // NaN never equals itself.
    if (a.typeId() == QMetaType::Double && b.typeId() == QMetaType::Double && std::isnan(a.toDouble()) && std::isnan(b.toDouble()))
        return true;
    if (a.typeId() == QMetaType::QVariantMap && b.typeId() == QMetaType::QVariantMap) {
        const QVariantMap left = a.toMap();
        const QVariantMap right = b.toMap();
        // QVariantMap keeps its keys sorted, so equal key lists mean equal key sets, and the
        // lookup in right below always finds its entry.
        if (left.keys() != right.keys())
            return false;
        for (auto it = left.cbegin(); it != left.cend(); ++it) {
            if (!sameReading(it.value(), right.value(it.key())))
                return false;
        }
        return true;
    }
    if (a.typeId() == QMetaType::QVariantList && b.typeId() == QMetaType::QVariantList) {
        const QVariantList left = a.toList();
        const QVariantList right = b.toList();
        if (left.size() != right.size())
            return false;
        for (qsizetype i = 0; i < left.size(); ++i) {
            if (!sameReading(left.at(i), right.at(i)))
                return false;
        }
        return true;
    }
    // Reached by scalars and by values of differing kinds. QVariant compares numbers by value, so
    // integer 1 and double 1.0 pass as the same reading.
    return a == b;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    // Unparsable text becomes an empty object, so the codec still gets one candidate.
    const QJsonValue body = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    // Gives an empty list when the body is an array or has no "documents" array; then the body is
    // the sole candidate.
    const QJsonArray documents = body.toObject().value(QLatin1String("documents")).toArray();
    // The body is tried as a document itself as well as each entry of its list, so both a single
    // document and a listing reach the codec.
    QList<QJsonValue> candidates{body};
    for (const QJsonValue &entry : documents)
        candidates.append(entry);
    for (const QJsonValue &candidate : candidates) {
        const std::optional<FirestoreDocument> document = FirestoreCodec::documentFromJson(candidate);
        if (!document)
            continue;
        (void)FirestoreCodec::leafFieldPaths(document->data);
        // Encoding may refuse a value the reader accepted. The try sits inside the loop so that
        // such a refusal skips one candidate and not the rest.
        try {
            const QVariantMap again = FirestoreCodec::decodeFields(FirestoreCodec::encodeFields(document->data));
            if (!sameReading(document->data, again))
                std::abort();
        } catch (const AppException &) {
            // Only names the value that cannot be stored (an empty field name).
        }
    }
    (void)FirestoreCodec::parseTimestamp(QString::fromUtf8(bytes));
    return 0;
}
