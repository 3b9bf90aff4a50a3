#pragma once

#include <QWidget>

// The reports shared with a parent for one learner.
class ParentReportsScreen : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString studentId READ studentId CONSTANT)
    Q_PROPERTY(QString studentName READ studentName CONSTANT)
public:
    ParentReportsScreen(QString studentId, QString studentName, QWidget *parent = nullptr);

    const QString &studentId() const { return m_studentId; }
    const QString &studentName() const { return m_studentName; }

private:
    QString m_studentId;
    QString m_studentName;
};
