/*
 * Turns free text into a file name part: "My Report (2).pdf" becomes "my_report_2_pdf".
 */
#include "utils/file_name_segment.h"

#include <QRegularExpression>

QString fileNameSegment(const QString &text)
{
    static const QRegularExpression others(QStringLiteral("[^a-z0-9]+"));
    QString segment = text.toLower();
    segment.replace(others, QStringLiteral("_"));
    // Runs are already merged, so one underscore at most stands here.
    if (segment.startsWith(QLatin1Char('_')))
        segment.remove(0, 1);
    if (segment.endsWith(QLatin1Char('_')))
        segment.chop(1);
    return segment;
}
