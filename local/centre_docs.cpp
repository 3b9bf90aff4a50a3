/*
 * Builds the JSON of one invoice, with the balance derived from the status and the unread flag
 * from the share version.
 */
#include "local/centre_docs.h"

#include <QJsonArray>

namespace CentreDocs {
QJsonObject invoice(const QString &slug, const QString &number, const QString &status, const QString &date,
                    std::optional<int> shareVersion)
{
    QJsonObject json{{"slug", slug},
                     {"number", number},
                     {"status", status},
                     {"total", "R 450.00"},
                     {"balance", status == QLatin1String("paid") ? "R 0.00" : "R 450.00"},
                     {"invoice_date", date},
                     {"isUnread", shareVersion.has_value()},
                     {"line_items", QJsonArray{QJsonObject{{"description", "Reading lessons"}, {"amount", "R 450.00"}}}}};
    // Presence counts, not the number: a version of 0 is still unread, and without one the key is
    // missing, not null.
    if (shareVersion)
        json.insert("shareVersion", *shareVersion);
    return json;
}
} // namespace CentreDocs
