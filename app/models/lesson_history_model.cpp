/*
 * Derives the lesson keys from the session's rows first, and from the flags and the clock when the
 * rows don't settle them. Rows are searched in list order and the first non-blank value wins, so
 * the caller's order matters. Status and sections come from the arguments alone.
 */
#include "models/lesson_history_model.h"

#include "models/student_result_metrics.h"
#include "utils/json_read.h"

#include <QJsonArray>

QString historyText(const QVariant &value)
{
    return textOf(value).trimmed();
}

QVariantMap lessonHistoryMetadata(bool home, bool allDone, const QDateTime &now, const QList<QVariantMap> &rows,
                                  const QVariantList &sections, bool inClass)
{
    const QString doneType = QStringLiteral("lesson_done");
    QString completedText;
    for (const QVariantMap &row : rows) {
        completedText = historyText(row.value(QStringLiteral("lesson_completed_at")));
        if (!completedText.isEmpty())
            break;
    }
    bool anyDone = false;
    for (const QVariantMap &row : rows) {
        if (StudentResultMetrics::typeOf(row) != doneType)
            continue;
        // Just the first done row can supply its date; if that is blank, later done rows are not
        // tried and the clock decides below.
        if (!anyDone && completedText.isEmpty())
            completedText = historyText(row.value(QStringLiteral("date_taken")));
        anyDone = true;
    }
    QString context;
    for (const QVariantMap &row : rows) {
        context = historyText(row.value(QStringLiteral("lesson_context")));
        if (!context.isEmpty())
            break;
    }
    if (context.isEmpty()) {
        // A session recorded as done before these keys existed stays of unknown context.
        if (anyDone)
            context = QStringLiteral("unknown");
        else if (home)
            context = QStringLiteral("home");
        else if (inClass)
            context = QStringLiteral("class");
        else
            context = QStringLiteral("unknown");
    }
    // Covers both an empty and an unreadable time. A stored time that parses is kept exactly as
    // written, not converted to UTC.
    if (!StudentResultMetrics::parseDateTime(completedText).isValid())
        completedText = now.toUTC().toString(Qt::ISODateWithMs);

    return {
        {QStringLiteral("lesson_context"), context},
        {QStringLiteral("lesson_completed_at"), completedText},
        {QStringLiteral("lesson_status"), allDone ? QStringLiteral("completed") : QStringLiteral("partial")},
        {QStringLiteral("lesson_sections_json"),
         QString::fromUtf8(json::compact(QJsonArray::fromVariantList(sections)))},
    };
}
