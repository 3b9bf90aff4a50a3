#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// The centre's documents as the gateway lists them to a family.
namespace CentreDocs {
// An invoice of R 450.00 for reading lessons ("paid" leaves nothing to pay); one with a
// `shareVersion` is newly shared and unread.
QJsonObject invoice(const QString &slug, const QString &number, const QString &status, const QString &date,
                    std::optional<int> shareVersion);
} // namespace CentreDocs
