#pragma once

#include "features/family/family_repository.h"

#include <QString>
#include <QWidget>

// A learner's arcade learning pages over the family service, opened on one section ("insights",
// "checks", "leaderboard", or the skill packs).
class LearningHubScreen : public QWidget
{
    Q_OBJECT
public:
    // `centreMode`: the centre staff's guidance variant.
    LearningHubScreen(FamilyRepository repository, QString learnerPath, QString view, bool centreMode,
                      QWidget *parent = nullptr);

    const FamilyRepository &repository() const { return m_repository; }
    const QString &learnerPath() const { return m_learnerPath; }
    const QString &view() const { return m_view; }
    bool centreMode() const { return m_centreMode; }
    QString title() const;

private:
    FamilyRepository m_repository;
    QString m_learnerPath;
    QString m_view;
    bool m_centreMode = false;
};
