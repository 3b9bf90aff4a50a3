#pragma once

// Arcade records are read from game screens, stored journals and family uploads: reading one must
// never crash, and whatever reads must write a text that reads back to the same record and the
// same text.
#include "core/app_exception.h"
#include "core/utils/exact_json.h"
#include "core/utils/ordered_json.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

template<typename Record>
int fuzzArcadeRecord(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const std::optional<QVariant> value = ExactJson::parse(bytes);
    if (!value || value->typeId() != QMetaType::QVariantMap)
        return 0;
    std::optional<Record> record;
    try {
        record = Record::fromJson(value->toMap());
    } catch (const FormatException &) {
        return 0;
    }
    const QByteArray text = ExactJson::write(QVariant::fromValue(record->toJson()));
    const std::optional<QVariant> again = ExactJson::parse(text);
    if (!again)
        std::abort();
    try {
        const Record reread = Record::fromJson(again->toMap());
        if (!(reread == *record) || ExactJson::write(QVariant::fromValue(reread.toJson())) != text)
            std::abort();
    } catch (const FormatException &) {
        std::abort();
    }
    return 0;
}
