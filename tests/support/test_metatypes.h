#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <exception>
#include <optional>

// Standard types that data-driven tests carry in their rows, declared once for all tests.
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<QStringList>)
Q_DECLARE_METATYPE(std::exception_ptr)
Q_DECLARE_METATYPE(std::optional<QVariantMap>)
