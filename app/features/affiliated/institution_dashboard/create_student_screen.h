/*
 * Declares a widget that carries one franchise id, fixed at construction and exposed as a constant
 * Qt property.
 */
#pragma once

#include <QWidget>

// The page that creates a learner.
class CreateStudentScreen : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString franchiseId READ franchiseId CONSTANT)
public:
    explicit CreateStudentScreen(QString franchiseId, QWidget *parent = nullptr);

    const QString &franchiseId() const { return m_franchiseId; }

private:
    QString m_franchiseId;
};
