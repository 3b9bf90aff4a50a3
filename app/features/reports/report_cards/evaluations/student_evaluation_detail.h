#pragma once

#include "features/reports/report_cards/evaluations/student_evaluation_detail_controller.h"

#include <QHash>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class DashboardConfirm;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class ZentaroStudentApi;

// One evaluation of a learner as the school-management service keeps it, with its three
// generated reports and the ways to edit or delete it. Pushed on a navigator, it completes with
// whether it changed anything (true after a deletion) when closed by its back control, and with no
// result when closed any other way.
class StudentEvaluationDetail : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kContentWidth = 900;

    // Shows a downloaded report: a page titled `title` over the bytes, printable and shareable
    // under `fileName`.
    using ReportViewer = std::function<void(QWidget *from, QString title, QString fileName, QByteArray bytes)>;

    StudentEvaluationDetail(std::shared_ptr<ZentaroStudentApi> client, QString studentSlug, QString studentName,
                            QString gradeLabel, StudentEvaluation listed, std::optional<int> grade,
                            QWidget *parent = nullptr);
    ~StudentEvaluationDetail() override;

    // The report files and their viewer; without both the report buttons stay disabled.
    void setReports(EvaluationReportAccess reports, ReportViewer viewer);
    // The "Delete evaluation?" question; the real dialogs over the page when none.
    void setDialogs(std::shared_ptr<DashboardConfirm> dialogs);

    StudentEvaluationDetailController *controller() const { return m_controller; }
    QToolButton *backButton() const { return m_back; }
    QLabel *evaluationNameLabel() const { return m_evaluationName; }
    QLabel *errorLabel() const { return m_error; }
    QProgressBar *loadingBar() const { return m_loadingBar; }
    QLabel *languageLabel() const { return m_language; }
    QLabel *gradeLabel() const { return m_grade; }
    // The section cards shown now, by section title.
    QHash<QString, QWidget *> sectionCards() const { return m_cards; }
    // The value shown for a field; null when its section or the field is not shown.
    QLabel *fieldValue(const QString &key) const { return m_values.value(key); }
    QPushButton *reportButton(const QString &reportType) const { return m_reportButtons.value(reportType); }
    QPushButton *refreshButton() const { return m_refresh; }
    QWidget *bottomBar() const { return m_bottom; }
    QPushButton *editButton() const { return m_edit; }
    QPushButton *deleteButton() const { return m_delete; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();
    void rebuildSections();
    void closeWith(const QVariant &result);
    QCoro::Task<> confirmAndDelete();
    QCoro::Task<> openEditor();

    StudentEvaluationDetailController *m_controller;
    std::shared_ptr<ZentaroStudentApi> m_client;
    QString m_studentSlug;
    QString m_studentName;
    QString m_gradeLabelText;
    std::shared_ptr<DashboardConfirm> m_dialogs;
    ReportViewer m_viewer;

    QToolButton *m_back = nullptr;
    QLabel *m_evaluationName = nullptr;
    QProgressBar *m_loadingBar = nullptr;
    QLabel *m_error = nullptr;
    QWidget *m_loadedPart = nullptr;
    QLabel *m_language = nullptr;
    QLabel *m_grade = nullptr;
    QVBoxLayout *m_sectionsColumn = nullptr;
    QHash<QString, QWidget *> m_cards;
    QHash<QString, QLabel *> m_values;
    QHash<QString, QPushButton *> m_reportButtons;
    QHash<QString, QString> m_reportLabels;
    QPushButton *m_refresh = nullptr;
    QWidget *m_bottom = nullptr;
    QPushButton *m_edit = nullptr;
    QPushButton *m_delete = nullptr;
    std::optional<StudentEvaluation> m_drawn;
    bool m_drawnAny = false;
    bool m_started = false;
    bool m_closing = false;
    QString m_shownError;
};
