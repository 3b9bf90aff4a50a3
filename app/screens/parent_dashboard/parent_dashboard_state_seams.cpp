#include "screens/parent_dashboard/parent_dashboard_screen_state.h"

// The views and pages below come with the child's overview, the child's world, the provider world
// and its directory, and the family workspace; until they are wired here the home shows no world
// and these controls open nothing.

std::optional<LearningWorld> ParentDashboardScreenState::childWorld(const QVariantMap &learner)
{
    Q_UNUSED(learner);
    return std::nullopt;
}

QList<LearningWorld> ParentDashboardScreenState::learningWorlds()
{
    return {};
}

void ParentDashboardScreenState::openUnifiedChild(const QVariantMap &child, bool linkedLearner, const QString &initialAction)
{
    Q_UNUSED(child);
    Q_UNUSED(linkedLearner);
    Q_UNUSED(initialAction);
}

void ParentDashboardScreenState::openTenantDirectory() {}

void ParentDashboardScreenState::openFamilyWorkspace() {}
