#pragma once

#include "features/reports/report_cards/models/report_card_record.h"
#include "features/reports/report_cards/models/report_generation.h"
#include "features/reports/report_cards/services/report_batch.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

// One report the report workspace submits, prints or shares.
struct ReportSubmission
{
    static inline const QString kSubmit = QStringLiteral("Submit");
    static inline const QString kSubmitMarkReady = QStringLiteral("Submit \u00b7 mark Ready");
    static inline const QString kGeneratePrint = QStringLiteral("Generate & Print");
    static inline const QString kGenerateShare = QStringLiteral("Generate & Share");

    ReportStudent student;
    ManagedReportType type = ManagedReportType::reading;
    ReportSource source;
    // "Submit", "Submit · mark Ready" or another action of the workspace ("Print", ...).
    QString action;
    QString title;
    std::optional<QString> term;
    std::optional<qint64> year;
    std::optional<ReportCardRecord> existing;
    QMap<QString, QString> fields;
    // The PDF must be made again even when the card's file is current.
    bool rebuildPdf = false;
    // Of a reading report: the metric keys ("current_wpm", "current_comprehension",
    // "current_level") left to follow the lesson results; empty in `fields`.
    QSet<QString> lessonDrivenKeys;

    // The learner's key, "|" and the report type text: at most one submission per key runs.
    QString key() const { return student.key + QLatin1Char('|') + reportTypeText(type); }

    // The result line's identity: learner, evaluation, the type's label and the action.
    ReportBatchIdentity identity() const
    {
        return ReportBatchIdentity{student.name, source.evaluationName, reportTypeLabel(type), action};
    }
};

// The reports with `report` first, followed by the others in order without any earlier copy (the
// same id and the same student id).
inline QList<ReportCardRecord> withReplacedReport(const QList<ReportCardRecord> &reports, const ReportCardRecord &report)
{
    QList<ReportCardRecord> next{report};
    for (const ReportCardRecord &earlier : reports) {
        if (earlier.id != report.id || earlier.studentId != report.studentId)
            next.append(earlier);
    }
    return next;
}
