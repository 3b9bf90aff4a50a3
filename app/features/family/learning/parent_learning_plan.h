#pragma once

#include "features/family/child_learning_intent.h"
#include "features/family/family_records.h"
#include "features/family/family_repository.h"

#include <QString>
#include <QWidget>

#include <functional>

class QPushButton;

// A child's learning plan for the parent: the child's name, the way to the centre's work (or where
// to find it) and "Explore progress", which opens the child's learning hub on its insights.
class ParentLearningPlan : public QWidget
{
    Q_OBJECT
public:
    using PlayAction = std::function<void(const ChildLearningIntent &)>;

    // `onPlay` starts Kid Mode for the child with the intent; `onCentreWork` (a linked centre
    // learner only) opens the centre's work; `openInsights` opens the insights after the first frame.
    ParentLearningPlan(FamilySummary family, FamilyPlayer player, PlayAction onPlay, std::function<void()> onCentreWork,
                       FamilyRepository client, bool openInsights, QWidget *parent = nullptr);

    static const QString kNoCentreWork;

    const FamilySummary &family() const { return m_family; }
    const FamilyPlayer &player() const { return m_player; }
    // The child's learning pages under the family service.
    QString learnerPath() const;
    // Pushes the learning hub on "insights" for the child.
    void openInsights();
    void play(const ChildLearningIntent &intent) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    FamilySummary m_family;
    FamilyPlayer m_player;
    PlayAction m_onPlay;
    FamilyRepository m_client;
    bool m_insightsPending;
};
