#pragma once

#include "features/assessments/evaluation/models/evaluation_session.h"
#include "features/assessments/evaluation/models/reading_report_info.h"
#include "features/reports/report_cards/services/report_pdf_document.h"

#include <QByteArray>
#include <QDate>
#include <QLocale>
#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <optional>

// What a reading report is built from, in the order the callers hold it.
struct ReadingReportInput
{
    QString centreName;
    // "Zentaro evaluation" / "Not supplied by Zentaro" for an assessment from the school system.
    std::optional<QString> learningPathLabel;
    std::optional<QString> lastUpdateLabel;
    ReadingReportProgress progress;
    EvaluationSession assessment;
    std::optional<QString> avatar;
    std::optional<QString> birthDate;
    std::optional<QString> grade;
    QString studentId;
    QString studentName;
    std::optional<QString> term;
    QString title;
    std::optional<int> year;
};

struct GeneratedKestrovaReadingReport
{
    QString fileName;
    QByteArray bytes;
};

// The bilingual reading report of a learner as an A4 PDF in memory: page 1 the report (basic
// reading skills, the term bands, the legend, classes attended, the therapist's description and
// the details), flowing on when it is long; the last page the three lesson progress charts.
class KestrovaReadingReportService
{
public:
    static inline const QString kLogoAsset = QStringLiteral("assets/png/logo.png");

    explicit KestrovaReadingReportService(ReportPdfFontFiles fonts = {}, QString logoAsset = kLogoAsset);

    // The current values come from the assessment alone; `useTestedWhenCurrentMissing` lets a
    // missing one fall back to the tested value. Fails with AppException when a font does not
    // load or the PDF cannot be written.
    QCoro::Task<GeneratedKestrovaReadingReport> build(ReadingReportInput input,
                                                      bool useTestedWhenCurrentMissing = true) const;

    QString dateText(const QDate &date) const;

    // Lower-cased, every run of characters other than a-z and 0-9 turned into one "_", without a
    // leading or trailing "_".
    static QString sanitizeSegment(const QString &text);
    // The trimmed name; "" for none.
    static QString normalizedCentreName(const std::optional<QString> &name);

    static QString reportHeading(const QString &title, const std::optional<QString> &term, std::optional<int> year);
    static QString fileName(const QString &studentName, const std::optional<QString> &term, std::optional<int> year);
    static QString initials(const QString &name);
    // Whole years to today (Clock); "--" when blank, unreadable, in the future or over 120.
    static QString ageLabel(const std::optional<QString> &birthDate);
    // ISO 8601, else day-month-year or year-month-day with "-", "." or "/" between the parts.
    static std::optional<QDate> parseBirthDate(const QString &text);
    static QString gradeLabel(const std::optional<QString> &grade, int assessmentGrade);
    // "--" for none, blank or "null"; else the trimmed text and the suffix.
    static QString valueOrDash(const QVariant &value, const QString &suffix = QString());
    static QString stringOrDash(const std::optional<QString> &text, const QString &suffix = QString());
    // A term band as staff typed it; "--" when blank.
    static QString skillBand(const std::optional<QString> &text);

private:
    QLocale m_locale;
    QString m_dateFormat = QStringLiteral("dd MMM yyyy");
    ReportPdfFontFiles m_fonts;
    QString m_logoAsset;
};
