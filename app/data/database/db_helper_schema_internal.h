#pragma once

// Shared by the schema steps (db_helper_schema*.cpp).

#include <QList>
#include <QString>

#include <utility>

namespace {
// Column lists are named locals: GCC 12 miscompiles a braced list that lives across a co_await.
using Columns = QList<std::pair<QString, QString>>;

inline QString sql(const char *text)
{
    return QString::fromUtf8(text);
}
} // namespace
