/*
 * Compares type ids first, then descends through lists and maps until a pair differs, so a
 * mismatch at any depth makes the whole comparison false.
 */
#pragma once

#include <QMetaType>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <cmath>

// Deep equality of parsed JSON values with their types: QVariant's own == calls the integer 5 and
// the double 5.0 equal, which is exactly the difference exact JSON keeps.
inline bool sameJsonValue(const QVariant &a, const QVariant &b)
{
    if (a.typeId() != b.typeId())
        return false;
    switch (a.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return true;
    case QMetaType::Double: {
        const double x = a.toDouble();
        const double y = b.toDouble();
        // The sign check tells 0.0 from -0.0, which == calls equal. NaN equals nothing, so two NaN
        // values compare as different.
        return x == y && std::signbit(x) == std::signbit(y);
    }
    case QMetaType::QVariantList: {
        const QVariantList x = a.toList();
        const QVariantList y = b.toList();
        if (x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i) {
            if (!sameJsonValue(x.at(i), y.at(i)))
                return false;
        }
        return true;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap x = a.toMap();
        const QVariantMap y = b.toMap();
        if (x.size() != y.size())
            return false;
        // QMap iterates in key order and the sizes are equal, so both iterators can step together.
        // For keys a, b against a, c the second step returns false.
        for (auto it = x.cbegin(), other = y.cbegin(); it != x.cend(); ++it, ++other) {
            if (it.key() != other.key() || !sameJsonValue(it.value(), other.value()))
                return false;
        }
        return true;
    }
    default:
        return a == b;
    }
}
