#pragma once

#include "features/report_cards/models/report_generation.h"

#include <QList>
#include <QWidget>

#include <functional>

class LessonHistoryAction;
class QPushButton;

// The report workspace for a list of learners: for each, a card with the learner's history and
// report-card action and an "Assessments" action.
class ReportManagementWorkspace : public QWidget
{
    Q_OBJECT
public:
    using StudentAction = std::function<void(const ReportStudent &student)>;

    ReportManagementWorkspace(QList<ReportStudent> students, StudentAction onLessonHistory, StudentAction onAssessments,
                              QWidget *parent = nullptr);

    const QList<ReportStudent> &students() const { return m_students; }
    QList<QWidget *> cards() const { return m_cards; }
    LessonHistoryAction *historyAction(int index) const { return m_history.value(index); }
    QPushButton *assessmentsAction(int index) const { return m_assessments.value(index); }

private:
    QList<ReportStudent> m_students;
    QList<QWidget *> m_cards;
    QList<LessonHistoryAction *> m_history;
    QList<QPushButton *> m_assessments;
};
