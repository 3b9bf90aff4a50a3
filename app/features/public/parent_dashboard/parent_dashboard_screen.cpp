/*
 * Wraps a dashboard body supplied by other code: setBodyBuilder stores one builder for the whole
 * process, and the constructor calls it with the parent and franchise ids or, when none is set,
 * shows a placeholder.
 */
#include "features/public/parent_dashboard/parent_dashboard_screen.h"

#include "session/session_manager.h"
#include "session/session_runtime.h"
#include "ui/placeholder_page.h"

#include <QVBoxLayout>

namespace {
ParentDashboardScreen::BodyBuilder &parentDashboardBodyBuilder()
{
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
    if (SessionManager *manager = SessionRuntime::manager())
        m_tenantConfig = manager->tenantConfig();
    if (const BodyBuilder &builder = parentDashboardBodyBuilder()) {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_body = builder(m_parentId, m_franchiseId);
        // A builder may return null; the screen then stays blank, because the placeholder depends
        // on the builder, not on its result.
        if (m_body)
            layout->addWidget(m_body);
    } else {
        PlaceholderPage::frame(this, QStringLiteral("Parent dashboard"));
    }
}

// Affects only screens constructed afterwards, since the builder is read once, in the constructor.
void ParentDashboardScreen::setBodyBuilder(BodyBuilder builder)
{
    parentDashboardBodyBuilder() = std::move(builder);
}

#include "moc_parent_dashboard_screen.cpp"
