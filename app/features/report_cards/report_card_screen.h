/*
 * A widget tied to one learner: the id is set at construction and exposed as a constant property.
 */
#pragma once

#include <QWidget>

// The report area of one learner.
class ReportCardScreen : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString studentId READ studentId CONSTANT)
public:
    explicit ReportCardScreen(QString studentId, QWidget *parent = nullptr);

    const QString &studentId() const { return m_studentId; }

private:
    QString m_studentId;
};
