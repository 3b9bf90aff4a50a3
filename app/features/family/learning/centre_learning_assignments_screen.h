#pragma once

#include <QString>
#include <QWidget>

#include <functional>

// Centre staff assign arcade practice to one learner and review it.
class CentreLearningAssignmentsScreen : public QWidget
{
    Q_OBJECT
public:
    CentreLearningAssignmentsScreen(QString learnerSlug, QString learnerName, std::function<void()> onGuidance,
                                    QWidget *parent = nullptr);

    const QString &learnerSlug() const { return m_learnerSlug; }
    const QString &learnerName() const { return m_learnerName; }
    // Staff ask for the learner's learning guidance.
    void requestGuidance();

private:
    QString m_learnerSlug;
    QString m_learnerName;
    std::function<void()> m_onGuidance;
};
