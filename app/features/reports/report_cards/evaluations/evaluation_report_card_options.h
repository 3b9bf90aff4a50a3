#pragma once

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

// One report document of a published assessment that staff can download.
struct ReportCardDownloadOption
{
    QString title;
    QString formatLabel;
    QString reportType;
    QString format;

    // "Reading Report (Excel)".
    QString label() const { return title + QStringLiteral(" (") + formatLabel + QLatin1Char(')'); }
    bool operator==(const ReportCardDownloadOption &) const = default;
};

// The four documents, in the order the sheet offers them.
const QList<ReportCardDownloadOption> &reportCardDownloadOptions();

// The "Report Card" bottom sheet over `from`: the chosen option, or none when dismissed.
QCoro::Task<std::optional<ReportCardDownloadOption>> chooseReportCardDownloadOption(QWidget *from);
