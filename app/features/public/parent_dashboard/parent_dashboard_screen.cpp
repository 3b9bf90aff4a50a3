#include "features/public/parent_dashboard/parent_dashboard_screen.h"

#include "session/session_manager.h"
#include "session/session_runtime.h"
#include "ui/placeholder_page.h"

ParentDashboardScreen::ParentDashboardScreen(std::optional<qint64> parentId, std::optional<QString> franchiseId,
                                             bool showAffiliationCard, QWidget *parent)
    : QWidget(parent), m_parentId(parentId), m_franchiseId(std::move(franchiseId)),
      m_showAffiliationCard(showAffiliationCard)
{
    setObjectName(QStringLiteral("ParentDashboardScreen"));
    PlaceholderPage::frame(this, QStringLiteral("Parent dashboard"));
    if (SessionManager *manager = SessionRuntime::manager())
        m_tenantConfig = manager->tenantConfig();
}

#include "moc_parent_dashboard_screen.cpp"
