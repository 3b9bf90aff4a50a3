#pragma once

#include "features/report_cards/models/report_generation.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class LessonHistoryAction;
class QPushButton;
class QVBoxLayout;

// "Report Cards & Assessments" for a list of learners: for each, a card with the learner's
// "Assessments", "School reports" and history action; below them, when given, the centre's report
// library and the saved assessments.
class ReportManagementWorkspace : public QWidget
{
    Q_OBJECT
public:
    using StudentAction = std::function<void(const ReportStudent &student)>;

    // `library` and `assessments` are taken over when given.
    ReportManagementWorkspace(QList<ReportStudent> students, StudentAction onLessonHistory, StudentAction onAssessments,
                              QWidget *parent = nullptr, QWidget *library = nullptr, QWidget *assessments = nullptr);

    const QList<ReportStudent> &students() const { return m_students; }
    // New learners redraw the cards; the same ones change nothing.
    void setStudents(QList<ReportStudent> students);
    QList<QWidget *> cards() const { return m_cards; }
    LessonHistoryAction *historyAction(int index) const { return m_history.value(index); }
    QPushButton *assessmentsAction(int index) const { return m_assessments.value(index); }
    QPushButton *schoolReportsAction(int index) const { return m_schoolReports.value(index); }
    QWidget *library() const { return m_library; }
    QWidget *assessmentList() const { return m_assessmentList; }

private:
    void buildCards();
    void openSchoolReports(const ReportStudent &student);

    QList<ReportStudent> m_students;
    StudentAction m_onLessonHistory;
    StudentAction m_onAssessments;
    QVBoxLayout *m_cardsColumn = nullptr;
    QList<QWidget *> m_cards;
    QList<LessonHistoryAction *> m_history;
    QList<QPushButton *> m_assessments;
    QList<QPushButton *> m_schoolReports;
    QPointer<QWidget> m_library;
    QPointer<QWidget> m_assessmentList;
};

// The learner's report card screen in its lesson-history mode, pushed over `context`'s navigator.
void openStudentLessonHistory(QWidget *context, const ReportStudent &student);

// A page "Student reports & assessments" of its own: a scrolling workspace for one learner, with
// the lesson-history opener above and `onAssessments`; no report library and no assessment list.
QWidget *studentReportsPage(const ReportStudent &student, ReportManagementWorkspace::StudentAction onAssessments);
