/*
 * Shows a placeholder frame titled Evaluation and stores the student id and grade, which do not
 * affect what is drawn.
 */
#include "evaluation/evaluation_linear_screen.h"

#include "ui/placeholder_page.h"

EvaluationLinearScreen::EvaluationLinearScreen(QString studentId, int grade, QWidget *parent)
    : QWidget(parent), m_studentId(std::move(studentId)), m_grade(grade)
{
    setObjectName(QStringLiteral("EvaluationLinearScreen"));
    PlaceholderPage::frame(this, QStringLiteral("Evaluation"));
}

#include "moc_evaluation_linear_screen.cpp"
