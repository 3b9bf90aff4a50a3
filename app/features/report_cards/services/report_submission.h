#pragma once

#include "features/report_cards/models/report_card_record.h"
#include "features/report_cards/models/report_generation.h"

#include <QMap>
#include <QString>

#include <optional>

// One report the report workspace submits, prints or shares.
struct ReportSubmission
{
    static inline const QString kSubmit = QStringLiteral("Submit");
    static inline const QString kSubmitMarkReady = QStringLiteral("Submit \u00b7 mark Ready");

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
};
