#pragma once

// Helpers shared by the memory game screen's controller files.

#include <QMetaType>
#include <QVariant>

#include <cmath>
#include <optional>

namespace memory_screen_detail {

// A JSON number as an integer; none for anything else.
inline std::optional<qint64> mgsInteger(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toLongLong();
    case QMetaType::Double: {
        const double number = value.toDouble();
        if (!std::isfinite(number))
            return std::nullopt;
        return qint64(std::trunc(number));
    }
    default:
        return std::nullopt;
    }
}

} // namespace memory_screen_detail
