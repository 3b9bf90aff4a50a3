/*
 * Stateless text helpers that normalise name segments and centre names.
 */
#include "features/report_cards/services/kestrova_reading_report_service.h"

#include <QRegularExpression>

// Lowercases, then joins runs of other characters with one underscore, none at the ends: "Reading
// Report (2)" gives "reading_report_2". Text without a-z or 0-9 gives an empty segment.
QString KestrovaReadingReportService::sanitizeSegment(const QString &text)
{
    static const QRegularExpression others(QStringLiteral("[^a-z0-9]+"));
    static const QRegularExpression underscores(QStringLiteral("_+"));
    QString segment = text.toLower();
    segment.replace(others, QStringLiteral("_"));
    segment.replace(underscores, QStringLiteral("_"));
    if (segment.startsWith(QLatin1Char('_')))
        segment.remove(0, 1);
    if (segment.endsWith(QLatin1Char('_')))
        segment.chop(1);
    return segment;
}

// A missing name and a blank one both become empty.
QString KestrovaReadingReportService::normalizedCentreName(const std::optional<QString> &name)
{
    return name.value_or(QString()).trimmed();
}
