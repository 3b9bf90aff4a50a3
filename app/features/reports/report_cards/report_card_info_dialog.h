#pragma once

#include "features/assessments/evaluation/models/reading_report_info.h"

#include <QColor>
#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QMap>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;
class ReadingReportProgressCharts;

enum class ReportInfoMetric { readingSpeed, comprehension, level };

// The texts of the report card info form when it is saved, as typed.
struct ReportCardInfoTexts
{
    QString currentReadingSpeed;
    QString currentComprehension;
    QString currentLevel;
    QString progressReadingSpeed;
    QString progressComprehension;
    QString progressLevel;
    QString testLevel;
    QString classes;
    QString comment;
    // The aims and term bands by their manual key.
    QMap<QString, QString> manual;
};

// The Progress text of a metric for its typed Current text: current minus tested when both are
// known and not negative, else empty.
QString reportInfoProgressText(ReportInfoMetric metric, const QString &currentText, std::optional<int> tested);
// The trimmed text as a whole number of zero or more; none otherwise.
std::optional<int> parseReportInfoCount(const QString &text);
// The trimmed text as a whole number, with the leading "+" the Progress fields show on gains.
std::optional<int> parseReportInfoChange(const QString &text);
// The info's assessment with the form's values: a text that does not read clears its value;
// marked pending and updated at `now`.
EvaluationSession applyReportCardInfo(const ReadingReportInfo &info, const ReportCardInfoTexts &texts,
                                      const QDateTime &now);

// "Update Report Card Info": the tested, current, progress and aim values, the classes, the
// progress charts, the term bands and the comment of one assessment.
class ReportCardInfoDialog : public QDialog
{
    Q_OBJECT
public:
    ReportCardInfoDialog(ReadingReportInfo info, const QColor &tone, QWidget *parent = nullptr);

    // Opens the form over `parent`; the texts when saved, none when closed otherwise.
    static QCoro::Task<std::optional<ReportCardInfoTexts>> ask(QWidget *parent, ReadingReportInfo info, QColor tone);

    static inline const QString kHelp = QStringLiteral(
        "Current uses the latest reading and comprehension results and can be edited. Progress shows Current minus "
        "Tested, including levels moved up; comprehension change is in percentage points (pp). Enter your targets in "
        "Aim. Saved term entries are retained.");
    // "Detected from play sessions: <n> classes", then the latest speed and comprehension when known.
    static QString detectedLine(const ReadingReportProgress &progress);

    const std::optional<ReportCardInfoTexts> &answer() const { return m_answer; }
    ReportCardInfoTexts texts() const;

    QLabel *detected() const { return m_detected; }
    QLabel *testedCell(ReportInfoMetric metric) const { return m_tested[index(metric)]; }
    QLineEdit *currentField(ReportInfoMetric metric) const { return m_current[index(metric)]; }
    QLineEdit *progressField(ReportInfoMetric metric) const { return m_progress[index(metric)]; }
    QLineEdit *aimField(ReportInfoMetric metric) const { return m_aim[index(metric)]; }
    QLineEdit *testLevelField() const { return m_testLevel; }
    QLineEdit *classesField() const { return m_classes; }
    // The band field of a term (1 to 4) of a manual key's skill ("position", "perception",
    // "sequence", "auditory").
    QLineEdit *bandField(const QString &skill, int term) const;
    QLabel *domainTestedCell(const QString &skill) const { return m_domainTested.value(skill); }
    QPlainTextEdit *commentField() const { return m_comment; }
    ReadingReportProgressCharts *charts() const { return m_charts; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    static int index(ReportInfoMetric metric) { return static_cast<int>(metric); }

    // A metric's and a perceptual skill's row of the shared form pieces, filled and tied to the form.
    void addMetricRow(QGridLayout *grid, int row, const QString &name, ReportInfoMetric metric,
                      std::optional<int> tested, const QString &currentSuffix, const QString &progressSuffix);
    void addSkillRow(QGridLayout *grid, int row, const QString &name, const QString &skill);

    void updateProgress();
    void redrawCharts();
    void save();

    ReadingReportInfo m_info;
    QLabel *m_detected = nullptr;
    QLabel *m_tested[3] = {};
    QLineEdit *m_current[3] = {};
    QLineEdit *m_progress[3] = {};
    QLineEdit *m_aim[3] = {};
    QLineEdit *m_testLevel = nullptr;
    QLineEdit *m_classes = nullptr;
    QMap<QString, QLineEdit *> m_bands;
    QMap<QString, QLabel *> m_domainTested;
    QPlainTextEdit *m_comment = nullptr;
    QVBoxLayout *m_chartsSlot = nullptr;
    ReadingReportProgressCharts *m_charts = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
    std::optional<ReportCardInfoTexts> m_answer;
};
