/*
 * The page fills itself once, in its constructor, from a builder kept in one process-wide slot
 * that `setBodyBuilder` replaces. The builder therefore has to be registered before a page is
 * made, as an open page does not look at the slot again.
 */
#include "features/family/public/parent_dashboard/parent_dashboard_screen.h"

#include "platform/routing/route_message_page.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"

#include <QVBoxLayout>

namespace {
ParentDashboardScreen::BodyBuilder &parentDashboardBodyBuilder()
{
    // A function-local static is built on first use, so registration does not depend on the
    // initialisation order of other files.
    static ParentDashboardScreen::BodyBuilder s_builder;
    return s_builder;
}
} // namespace

ParentDashboardScreen::ParentDashboardScreen(std::optional<qint64> parentId, std::optional<QString> franchiseId,
                                             bool showAffiliationCard, QWidget *parent)
    : QWidget(parent), m_parentId(parentId), m_franchiseId(std::move(franchiseId)),
      m_showAffiliationCard(showAffiliationCard)
{
    setObjectName(QStringLiteral("ParentDashboardScreen"));
    // A copy: a configuration kept later does not alter this page's module flags.
    if (SessionManager *manager = SessionRuntime::manager())
        m_tenantConfig = manager->tenantConfig();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // An empty builder tests false, and a builder may also return null; both leave `m_body` null.
    if (const BodyBuilder &builder = parentDashboardBodyBuilder())
        m_body = builder(m_parentId, m_franchiseId);
    // The app's start-up registers the dashboard; a build without it says so rather than stand empty.
    if (m_body)
        layout->addWidget(m_body);
    else
        layout->addWidget(new RouteMessagePage(QStringLiteral("Parent dashboard"),
                                               QStringLiteral("The parent dashboard could not be opened."), this));
}

void ParentDashboardScreen::setBodyBuilder(BodyBuilder builder)
{
    parentDashboardBodyBuilder() = std::move(builder);
}

#include "moc_parent_dashboard_screen.cpp"
