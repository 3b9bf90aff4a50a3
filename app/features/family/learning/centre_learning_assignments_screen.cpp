/*
 * Keeps a learner's slug and name with a guidance callback, and frames a placeholder page titled
 * with the name.
 */
#include "features/family/learning/centre_learning_assignments_screen.h"

#include "ui/placeholder_page.h"

CentreLearningAssignmentsScreen::CentreLearningAssignmentsScreen(QString learnerSlug, QString learnerName,
                                                                 std::function<void()> onGuidance, QWidget *parent)
    : QWidget(parent), m_learnerSlug(std::move(learnerSlug)), m_learnerName(std::move(learnerName)),
      m_onGuidance(std::move(onGuidance))
{
    setObjectName(QStringLiteral("CentreLearningAssignmentsScreen"));
    // Reads the member, as the parameter of similar name has already been moved from.
    PlaceholderPage::frame(this, m_learnerName + QStringLiteral(" · Assigned practice"));
}

void CentreLearningAssignmentsScreen::requestGuidance()
{
    // Calling an empty std::function would throw, so without a callback the request does nothing.
    if (m_onGuidance)
        m_onGuidance();
}

#include "moc_centre_learning_assignments_screen.cpp"
