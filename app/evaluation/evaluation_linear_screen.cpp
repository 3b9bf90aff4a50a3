#include "evaluation/evaluation_linear_screen.h"

EvaluationLinearScreen::EvaluationLinearScreen(QString studentId, int grade, QWidget *parent)
    : QWidget(parent), m_studentId(std::move(studentId)), m_grade(grade)
{
    setObjectName(QStringLiteral("EvaluationLinearScreen"));
}

#include "moc_evaluation_linear_screen.cpp"
