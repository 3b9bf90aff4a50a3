#pragma once

#include <QVariant>
#include <QtGlobal>

#include <cstddef>

// Column values as the database reads them back.
inline QVariant sqlInteger(qint64 value)
{
    return QVariant::fromValue(value);
}

inline QVariant sqlNull()
{
    return QVariant::fromValue(nullptr);
}
