#pragma once

#include "features/reports/report_cards/models/report_generation.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

struct EvaluationSession;
struct ReportCardRecord;

// The rules that pick a learner's report cards and carry staff's report fields into an
// assessment. Pure: absent values make a filter not match.

// One list of the remote sources (in order; a linked local assessment's report values joined into
// the remote one) and the local sources linked to none of them.
QList<ReportSource> mergeReportSources(const QList<ReportSource> &remote, const QList<ReportSource> &local);

// "remote:<source evaluation slug>", else "local:<source session id>", else none.
std::optional<QString> reportSourceKey(const ReportCardRecord &card);
// When the card changed last: updated, else created, else 1 January 1970 00:00 local time.
QDateTime reportCardDate(const ReportCardRecord &card);

// The learner's newest live card of the type, of the source, term and year when given.
std::optional<ReportCardRecord> latestReport(const ReportStudent &student, ManagedReportType type,
                                             const QList<ReportCardRecord> &cards,
                                             const std::optional<QString> &sourceKey = std::nullopt,
                                             const std::optional<QString> &term = std::nullopt,
                                             const std::optional<qint64> &year = std::nullopt);
// The learner's live cards of the type, newest first, one per source, term and year.
QList<ReportCardRecord> savedReports(const ReportStudent &student, ManagedReportType type,
                                     const QList<ReportCardRecord> &cards,
                                     const std::optional<QString> &term = std::nullopt,
                                     const std::optional<qint64> &year = std::nullopt);
// The learner's card that records the evaluation chosen for the learner's reports.
std::optional<ReportCardRecord> selectedEvaluationReport(const ReportStudent &student,
                                                         const QList<ReportCardRecord> &cards);
// The evaluation name the card recorded, else "Selected Zentaro evaluation".
QString selectedEvaluationLabel(const ReportCardRecord &card);

// The assessment with report fields as staff edited them: values that do not read as whole numbers
// leave theirs unchanged; every field also goes into the extras.
EvaluationSession applyReportFields(const EvaluationSession &assessment, const QMap<QString, QString> &fields);
