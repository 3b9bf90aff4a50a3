#pragma once

#include "features/family/client/family_repository.h"

#include <QString>
#include <QWidget>

#include <functional>

class LearningAssignmentsPanel;

// Centre staff assign arcade practice to one learner and review it: an assign-mode panel over the
// learner's assignments, on the page's own "/app/arcade" client, closed with the page.
class CentreLearningAssignmentsScreen : public QWidget
{
    Q_OBJECT
public:
    CentreLearningAssignmentsScreen(QString learnerSlug, QString learnerName, std::function<void()> onGuidance,
                                    QWidget *parent = nullptr);
    ~CentreLearningAssignmentsScreen() override;

    const QString &learnerSlug() const { return m_learnerSlug; }
    const QString &learnerName() const { return m_learnerName; }
    // "/students/<encoded slug>/learning/assignments-v1"; empty when the slug cannot name a path.
    const QString &assignmentsPath() const { return m_path; }
    LearningAssignmentsPanel *panel() const { return m_panel; }
    // Staff ask for the learner's learning guidance.
    void requestGuidance();

private:
    QString m_learnerSlug;
    QString m_learnerName;
    std::function<void()> m_onGuidance;
    FamilyRepository m_client;
    QString m_path;
    LearningAssignmentsPanel *m_panel = nullptr;
};
