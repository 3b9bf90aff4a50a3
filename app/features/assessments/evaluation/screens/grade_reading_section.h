#pragma once

#include "features/assessments/evaluation/models/evaluation_session.h"

#include <QFrame>
#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;

// The graded reading page: the test's start button and the measured speed, comprehension and
// level of the assessment.
class GradeReadingSection : public QFrame
{
    Q_OBJECT
public:
    GradeReadingSection(const EvaluationSession &session, bool running, const QString &startLabel,
                        const QString &basicSkillsNote, QWidget *parent = nullptr);
    void setValues(const EvaluationSession &session, bool running, const QString &startLabel,
                   const QString &basicSkillsNote);

Q_SIGNALS:
    void startRequested();

private:
    QLabel *m_title;
    QLabel *m_note;
    QPushButton *m_start;
    QProgressBar *m_spinner;
    QLabel *m_wpm;
    QLabel *m_comprehension;
    QLabel *m_level;
};
