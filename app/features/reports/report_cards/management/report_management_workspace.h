#pragma once

#include "features/reports/report_cards/models/report_generation.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>

class LessonHistoryAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class ReportBatchResults;
class ReportManagementWorkspaceState;
class ReportStatusButton;

// "Report Cards & Assessments" for a list of learners: filters, the selection and, for each
// learner of the page, the evaluation the reports use, one status button per report type and
// the learner's "Assessments", "School reports" and history action; below them, when given, the
// centre's report library and saved assessments, each made only while its section is open.
class ReportManagementWorkspace : public QWidget
{
    Q_OBJECT
public:
    using StudentAction = std::function<void(const ReportStudent &student)>;
    using ViewFactory = std::function<QWidget *()>;

    ReportManagementWorkspace(QList<ReportStudent> students, StudentAction onLessonHistory, StudentAction onAssessments,
                              QWidget *parent = nullptr, ViewFactory library = nullptr,
                              ViewFactory assessments = nullptr);
    ~ReportManagementWorkspace() override;

    ReportManagementWorkspaceState &state() const { return *m_state; }
    const QList<ReportStudent> &students() const;
    // New learners redraw the cards; the same ones change nothing.
    void setStudents(QList<ReportStudent> students);

    // The cards of the page shown, and their parts by index.
    QList<QWidget *> cards() const { return m_cards; }
    LessonHistoryAction *historyAction(int index) const { return m_history.value(index); }
    QPushButton *assessmentsAction(int index) const { return m_assessments.value(index); }
    QPushButton *schoolReportsAction(int index) const { return m_schoolReports.value(index); }
    QCheckBox *selectBox(int index) const { return m_selectBoxes.value(index); }
    ReportStatusButton *statusButton(int index, ManagedReportType type) const;
    ReportBatchResults *resultsCard() const;

    bool hasLibrarySection() const { return static_cast<bool>(m_libraryFactory); }
    bool hasAssessmentSection() const { return static_cast<bool>(m_assessmentsFactory); }
    // The views of the open sections; none while closed.
    QWidget *library() const { return m_library; }
    QWidget *assessmentList() const { return m_assessmentList; }
    void setLibraryOpen(bool open);
    void setAssessmentsOpen(bool open);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildFilters();
    QWidget *buildSection(const char *titleKey, const char *name, QToolButton *&toggle, QWidget *&body);
    void rebuild();
    void buildActionRow();
    void buildSelectionRow();
    void buildCards();
    void buildPaging();
    void syncFilters();
    void openSection(bool open, QToolButton *toggle, QWidget *body, const ViewFactory &factory, QPointer<QWidget> &view);
    void openSchoolReports(const ReportStudent &student);

    ReportManagementWorkspaceState *m_state = nullptr;
    StudentAction m_onLessonHistory;
    StudentAction m_onAssessments;
    ViewFactory m_libraryFactory;
    ViewFactory m_assessmentsFactory;

    QComboBox *m_typeBox = nullptr;
    QLineEdit *m_termEdit = nullptr;
    QLineEdit *m_yearEdit = nullptr;
    QLineEdit *m_findEdit = nullptr;
    QToolButton *m_refresh = nullptr;
    QProgressBar *m_loadingBar = nullptr;
    QWidget *m_dynamic = nullptr;
    QVBoxLayout *m_dynamicColumn = nullptr;
    QPointer<ReportBatchResults> m_results;

    QList<QWidget *> m_cards;
    QList<QCheckBox *> m_selectBoxes;
    QList<QList<ReportStatusButton *>> m_statusButtons;
    QList<LessonHistoryAction *> m_history;
    QList<QPushButton *> m_assessments;
    QList<QPushButton *> m_schoolReports;

    QToolButton *m_libraryToggle = nullptr;
    QWidget *m_libraryBody = nullptr;
    QToolButton *m_assessmentsToggle = nullptr;
    QWidget *m_assessmentsBody = nullptr;
    QPointer<QWidget> m_library;
    QPointer<QWidget> m_assessmentList;
};

// The message staff see for a failed report action.
QString reportActionError(const std::exception_ptr &error);

// The learner's report card screen in its lesson-history mode, pushed over `context`'s navigator.
void openStudentLessonHistory(QWidget *context, const ReportStudent &student);

// A page "Student reports & assessments" of its own: a scrolling workspace for one learner, with
// the lesson-history opener above and `onAssessments`; no report library and no assessment list.
QWidget *studentReportsPage(const ReportStudent &student, ReportManagementWorkspace::StudentAction onAssessments);
