/*
 * Builds the wa.me enrolment link from the configured contact number.
 */
#include "features/public/parent_dashboard/yarla_halvery_enrolment.h"

#include "core/app_config.h"

#include <QUrlQuery>

QUrl yarlaHalveryEnrolmentUri()
{
    QString digits;
    for (const QChar character : AppConfig::enrolmentContactNumber()) {
        // Compared by range because QChar::isDigit would also accept digits of other scripts.
        if (character >= QLatin1Char('0') && character <= QLatin1Char('9'))
            digits.append(character);
    }
    // Tested after filtering, so a number without a single digit also gives an empty link.
    if (digits.isEmpty())
        return {};
    QUrl link;
    link.setScheme(QStringLiteral("https"));
    link.setHost(QStringLiteral("wa.me"));
    link.setPath(QLatin1Char('/') + digits);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("text"), QStringLiteral("Help"));
    link.setQuery(query);
    return link;
}
