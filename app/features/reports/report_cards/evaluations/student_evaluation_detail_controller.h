#pragma once

#include "features/assessments/zentaro_student/zentaro_student_records.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class ZentaroStudentApi;

// A report file the service generated for an evaluation.
struct EvaluationReportFile
{
    QString fileName;
    QByteArray bytes;
};

// How the detail page reaches the service's report files: the download of one report type as PDF,
// and the text a failed download shows. Without it the report buttons stay disabled.
struct EvaluationReportAccess
{
    std::function<QCoro::Task<EvaluationReportFile>(QString evaluationSlug, QString reportType)> download;
    std::function<QString(std::exception_ptr failure)> failureMessage;

    explicit operator bool() const { return bool(download) && bool(failureMessage); }
};

// The state of the evaluation detail page: the evaluation as last read, the read, the report
// downloads, the deletion and the session guard. The page draws it and forwards input.
class StudentEvaluationDetailController : public QObject
{
    Q_OBJECT
public:
    static const QString kNotRefreshed;
    static const QString kNotDeleted;
    static const QString kAccountChanged;

    StudentEvaluationDetailController(std::shared_ptr<ZentaroStudentApi> client, QString studentSlug,
                                      StudentEvaluation listed, std::optional<int> grade, QObject *parent = nullptr);

    const std::optional<StudentEvaluation> &evaluation() const { return m_evaluation; }
    // The loaded evaluation's name, else the listed one's.
    QString evaluationName() const;
    bool loading() const { return m_loading; }
    bool deleting() const { return m_deleting; }
    bool changed() const { return m_changed; }
    const std::optional<QString> &errorText() const { return m_errorText; }
    const std::optional<QString> &reportInProgress() const { return m_reportInProgress; }
    const std::optional<int> &grade() const { return m_grade; }
    bool hasReportAccess() const { return bool(m_reports); }

    void setReportAccess(EvaluationReportAccess reports) { m_reports = std::move(reports); }
    // The page is open (shown once and not closed; a page covered by the editor still counts).
    void setShown(bool shown) { m_shown = shown; }
    // Open, the session steady and its revision the one the page began with.
    bool isCurrent() const;

    bool canRefresh() const { return !m_loading && isCurrent(); }
    bool canEdit() const { return isCurrent() && m_evaluation && m_grade && !m_deleting; }
    bool canDelete() const { return isCurrent() && m_evaluation && !m_deleting; }
    bool canOpenReports() const { return isCurrent() && m_evaluation && !m_reportInProgress && hasReportAccess(); }

    QCoro::Task<> read();
    // Downloads the report of `reportType`; reportReady carries it while the page is current.
    QCoro::Task<> openReport(QString reportType, QString label);
    // After the question was answered yes: deletes the evaluation; deleted follows a success.
    QCoro::Task<> deleteEvaluation();
    // The editor closed with a saved evaluation.
    void applyEdited(const StudentEvaluation &evaluation);

    // "Language: English", "Language: Afrikaans" or "Language: Not recorded".
    static QString languageLine(const StudentEvaluation &evaluation);
    // "Assessment grade: ..." or none without a grade.
    static std::optional<QString> gradeLine(const StudentEvaluation &evaluation);
    // The text of one field's value; none when it is missing or null.
    static std::optional<QString> fieldValueText(const StudentEvaluation &evaluation, const QString &key);

Q_SIGNALS:
    void stateChanged();
    void reportReady(const QString &title, const QString &fileName, const QByteArray &bytes);
    void deleted();

private:
    void sessionRevisionChanged();

    std::shared_ptr<ZentaroStudentApi> m_client;
    QString m_studentSlug;
    StudentEvaluation m_listed;
    std::optional<int> m_grade;
    EvaluationReportAccess m_reports;

    std::optional<StudentEvaluation> m_evaluation;
    bool m_loading = true;
    bool m_deleting = false;
    bool m_changed = false;
    bool m_shown = false;
    std::optional<QString> m_errorText;
    std::optional<QString> m_reportInProgress;
    int m_revision;
};
