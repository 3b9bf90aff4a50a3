#pragma once

#include "kit/ui/kestrova_copy.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <optional>

class StudentResultMetrics;

// The rules behind the report card's lesson sessions and single result rows: grouping, the
// activity filter and the texts of one result. Pure: rows in, values out.

// The rows one lesson session produced.
struct ReportCardSession
{
    QString key;
    QList<QVariantMap> rows;
};

// One activity filter: its key, the English label of its pill and the text table's key of that
// label (none for an activity's own name).
struct ResultFilterKey
{
    QString key;
    QString label;
    QString copyKey;
};

// The icon of a result type; widgets map it to their own glyphs.
enum class ResultTypeIcon { eye, pen, book, spellCheck, quiz, school };

// Sessions keyed by "session_id", else "sessionId" (trimmed, non-empty), newest first, each with
// its rows newest first. Rows without a session are left out. The input is not changed.
QList<ReportCardSession> groupMergedReportCardResults(const QList<QVariantMap> &rows);
qint64 dateSortKey(const QVariantMap &row);

// The seven filter keys in pill order.
const QList<ResultFilterKey> &resultFilterKeys();
// Whether the row's type, as stored, belongs to the filter `filterKey`.
bool matchesType(const QVariantMap &row, const QString &filterKey);

QString displayResultTypeLabel(const QString &type);
ResultTypeIcon iconForType(const QString &type);

// A whole number: integers as they are, other numbers rounded half away from zero, text parsed
// as a whole number; none otherwise.
std::optional<qint64> resultAsInt(const QVariant &value);
std::optional<double> percentMetricValue(const QVariantMap &row);
// "--", or the value rounded followed by "%".
QString formatPercentValue(std::optional<double> value);
// "--", or the value, a space and the unit.
QString formatNumericValue(std::optional<qint64> value, const QString &unit);

// The value badge of a single result, in the language of `copy`.
QString resultTrailingLabel(const QVariantMap &row, const KestrovaCopy &copy = KestrovaCopy());
// The detail lines of a single result, the date first, in the language of `copy`.
QStringList resultDetailLines(const StudentResultMetrics &metrics, const QVariantMap &row,
                              const KestrovaCopy &copy = KestrovaCopy());
