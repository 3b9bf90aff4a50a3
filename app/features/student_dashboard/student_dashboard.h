#pragma once

#include <QWidget>
#include <QJsonObject>

// One learner's dashboard for centre staff.
class StudentDashboard : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QJsonObject studentData READ studentData CONSTANT)
    Q_PROPERTY(bool openedFromCentre READ openedFromCentre CONSTANT)
public:
    // `openedFromCentre`: opened by centre staff from the centre dashboard.
    explicit StudentDashboard(QJsonObject studentData, bool openedFromCentre = false, QWidget *parent = nullptr);

    const QJsonObject &studentData() const { return m_studentData; }
    bool openedFromCentre() const { return m_openedFromCentre; }

    // Closes the page; `changed` tells the opener whether the learner's data changed.
    void closeWithResult(bool changed);

private:
    QJsonObject m_studentData;
    bool m_openedFromCentre;
};
