// Feeds arbitrary JSON objects to the school record and page checks: each either reads the object
// or throws FormatException or StateError, and what it accepts keeps its rules.
#include "core/app_exception.h"
#include "features/family/school_records/school_records.h"

#include <QJsonDocument>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
void checkRecord(const SchoolRecord &record)
{
    const QList<QJsonObject> entries = record.entries();
    if (entries.size() > SchoolRecord::kMaximumEntries || record.id() != record.data().value(QStringLiteral("id")).toString())
        std::abort();
    for (const QJsonObject &entry : entries) {
        if (schoolMeasureText(entry.value(QStringLiteral("measure")).toObject()).isNull())
            std::abort();
    }
    if (record.correction().value(QStringLiteral("replacesId")).toString() != record.id())
        std::abort();
}

template<typename Read>
void tryRead(Read read)
{
    try {
        read();
    } catch (const FormatException &) {
    } catch (const StateError &) {
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    if (!document.isObject())
        return 0;
    const QJsonObject object = document.object();
    tryRead([&] { checkRecord(SchoolRecord(object)); });
    tryRead([&] {
        for (const SchoolRecord &record : SchoolRecordsPage::fromJson(object).records)
            checkRecord(record);
    });
    return 0;
}
