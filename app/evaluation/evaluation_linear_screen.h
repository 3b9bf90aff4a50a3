/*
 * Declares a widget that holds one student id and grade, fixed at construction and readable from
 * C++ or through constant Qt properties.
 */
#pragma once

#include <QWidget>

// Runs one learner's assessment section by section.
class EvaluationLinearScreen : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString studentId READ studentId CONSTANT)
    Q_PROPERTY(int grade READ grade CONSTANT)
public:
    EvaluationLinearScreen(QString studentId, int grade, QWidget *parent = nullptr);

    const QString &studentId() const { return m_studentId; }
    int grade() const { return m_grade; }

private:
    QString m_studentId;
    int m_grade;
};
